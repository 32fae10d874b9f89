#pragma once

#include "platform/object.h"

namespace momsim {

// A camera rig that keeps its eye on one object and trails another. Headless, it only holds the
// two targets; the scenarios read them back.
class FollowCamera : public Component {
public:
    Ref<GameObject> LookAt;
    Ref<GameObject> Follow;
};

}  // namespace momsim
