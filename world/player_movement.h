#pragma once

#include "platform/math.h"
#include "platform/memo.h"
#include "platform/object.h"

namespace momsim {

// Walks the player on the ground from the "Horizontal" and "Vertical" axes (the joystick),
// relative to the way she faces, through the CharacterController on the same object.
class PlayerMovement : public Component {
public:
    float speed = 5;      // units per second at full stick
    float gravity = -15;  // units per second squared

    void Update() override;

    float fallVelocity() const { return fallVelocity_; }

private:
    float fallVelocity_ = 0;
    // The stick read in her frame, from the way she faces and the two axes: she mostly walks
    // straight or stands, so it is asked the same frame after frame.
    struct Stride {
        Vector3 walk;
        bool tilted = false;  // not upright: she is stood up to `upright`
        Quaternion upright;
    };
    Memo<6, Stride> stride_;
};

}  // namespace momsim
