/*
 * Multiplies a kept one-frame turn onto the local rotation, so the pace follows the frame rate.
 */
#include "world/fan.h"

namespace momsim {

void Fan::Update() {
    if (spinSpeed != turnSpeed_) {
        turnSpeed_ = spinSpeed;
        turn_ = Quaternion::Euler(0, spinSpeed, 0);
    }
    transform().SetLocalRotation(transform().localRotation() * turn_);
}

}  // namespace momsim
