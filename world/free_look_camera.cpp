/*
 * Turns the followed object and tilts the rig by the panel's look vector, scaled by frame time.
 */
#include "world/free_look_camera.h"

#include <algorithm>
#include <string>

#include "platform/engine.h"

namespace momsim {

void FreeLookCamera::OnEnable() {
    // The clamp in Update needs its lower bound at or below the upper one, or its result is
    // undefined.
    if (minPitch > maxPitch) {
        LogError("FreeLookCamera on " + name() + ": minPitch " + std::to_string(minPitch) +
                 " is above maxPitch " + std::to_string(maxPitch) + "; using -10 and 60");
        minPitch = -10;
        maxPitch = 60;
    }
}

void FreeLookCamera::Update() {
    if (!lookPanel || !rig) return;
    const Vector3 look = lookPanel->lookVector();
    if (look.x == 0 && look.y == 0) return;
    const float dt = Time().deltaTime;
    if (GameObject* player = rig->Follow.get()) {
        Transform& t = player->transform;
        // The yaw is multiplied on the left, so she turns about the world's up axis even when
        // tilted.
        t.SetRotation(Quaternion::Euler(0, look.x * turnSpeed * dt, 0) * t.rotation());
    }
    // Dragging up looks up: the eye drops behind her.
    rig->pitch = std::clamp(rig->pitch - look.y * tiltSpeed * dt, minPitch, maxPitch);
}

}  // namespace momsim
