#pragma once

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
};

}  // namespace momsim
