#include "world/player_movement.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim {

void PlayerMovement::Update() {
    auto* controller = gameObject().GetComponent<CharacterController>();
    const float dt = Time().deltaTime;
    if (!controller || dt <= 0) return;

    Transform& t = transform();
    // She stays upright whatever turned her last (facing an item above the floor tilts her).
    // One read of the rotation for both of its axes.
    const Quaternion facing = t.rotation();
    Vector3 forward = facing * Vector3::forward();
    forward.y = 0;
    forward = forward.magnitude() > 1e-4f ? forward.normalized() : Vector3::forward();
    if ((facing * Vector3::up()).y < 0.9999f) t.SetRotation(Quaternion::LookRotation(forward));
    const Vector3 right = Vector3::Cross(Vector3::up(), forward);

    const InputState& in = Input();
    Vector3 walk = right * in.horizontal + forward * in.vertical;  // the two axes
    if (walk.magnitude() > 1) walk = walk.normalized();

    // Standing on something ends the fall; without this the speed grows for as long as she
    // stands, and the first step off a ledge drops her like a stone.
    if (controller->isGrounded) fallVelocity_ = 0;
    fallVelocity_ += gravity * dt;
    controller->Move(walk * (speed * dt) + Vector3::up() * (fallVelocity_ * dt));
}

}  // namespace momsim
