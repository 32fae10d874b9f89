#pragma once

#include "platform/object.h"

namespace momsim {

// A keyboard switch between the two test scenes of the places: key 1 and key 2 load them, and
// Escape (the back key) quits.
class SceneSwitch : public Component {
public:
    void Update() override;
};

}  // namespace momsim
