#pragma once

#include <vector>

#include "platform/object.h"

namespace momsim {

// A camera rig that keeps its eye on one object and trails another: each frame it puts `eye`
// behind `Follow` (by the way Follow faces, turned by `yaw`), raised by `pitch`, aimed at
// `LookAt`, and pulled in front of any solid box between the two. Without an eye it only holds
// the targets.
class FollowCamera : public Component {
public:
    Ref<GameObject> LookAt;
    Ref<GameObject> Follow;
    Ref<GameObject> eye;
    float distance = 4.5f;  // behind the aim point
    float height = 1.5f;    // aim point above the targets' feet
    float pitch = 20;       // degrees the eye looks down
    float yaw = 0;          // degrees round from straight behind
    float nearest = 0.4f;   // how close a wall may push the eye

    void LateUpdate() override;

    // Where the eye goes this frame; false when there is nothing to follow.
    bool Place(Vector3& position, Quaternion& rotation) const;

private:
    mutable std::vector<Collider*> near_;  // kept between frames so a frame does not allocate
};

}  // namespace momsim
