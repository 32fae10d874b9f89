#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/memo.h"
#include "platform/object.h"
#include "platform/physics.h"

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
    // How far back the walls let the eye go, and what that was worked out from: it holds while
    // the walls found are the same (near_ reused), the sweep's line and limits are the same to
    // the bit and no wall was moved or given another parent since.
    struct Reach {
        bool valid = false;
        Ref<GameObject> follow, look;
        Vector3 pivot, back;
        float distance = 0, nearest = 0;
        std::vector<uint32_t> stamps;  // of each wall's transform, as near_ lists them
        float value = 0;
        // Inline: each frame asks, from Place alone.
        [[gnu::always_inline]] inline bool Holds(const FollowCamera& camera, const Vector3& pivot,
                                                 const Vector3& back) const;
        [[gnu::always_inline]] inline void Keep(const FollowCamera& camera, const Vector3& pivot,
                                                const Vector3& back, float reach);
    };

    mutable SolidQuery near_;  // the walls round the sweep, kept while they stand
    mutable Reach reach_;
    struct Orbit {
        Quaternion turn;
        Vector3 back;  // the way from the aim point to the eye
    };
    mutable Memo<4, Orbit> orbit_;     // from the target's facing, pitch and yaw
    mutable Memo<3, Quaternion> aim_;  // from the eye's line to the aim point

    // The sweep and the aim as the last call worked them out, and what from: the targets, their
    // stamps (which move on with their world values) and the settings, to the bit.
    struct Sight {
        bool valid = false;
        Ref<GameObject> follow, look;
        uint32_t followStamp = 0, lookStamp = 0;
        std::array<float, 4> settings{};  // pitch, yaw, distance, height
        Vector3 pivot, back, aim;
        Quaternion orbit;
        Bounds sweep;
    };
    mutable Sight sight_;
};

}  // namespace momsim
