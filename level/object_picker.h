#pragma once

#include "platform/object.h"
#include "platform/physics.h"

namespace momsim {

// Takes a guitar (tag "PickableGuitar") that touches it and holds it at guitarPos.
class ObjectPicker : public Component {
public:
    Ref<GameObject> guitarPos;

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace momsim
