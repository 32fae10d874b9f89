/*
 * Swings or slides a door between the rest pose recorded in Awake and an open pose. Open and Close
 * pick an animation and hand it to Restart, which stops the one still running, so a door can turn
 * back midway from wherever it stands. Every animation goes through Animate, which also sets the
 * open flag and wakes the leaf. DoorTrigger drives Open and Close as colliders enter and leave its
 * volume.
 */
#include "level/door.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace momsim {

namespace {

constexpr float kDeg = 180.0f / 3.14159265358979f;

// fmod keeps the sign, so -90 stays -90 and becomes 270 here. A tiny negative such as -1e-9 rounds
// to exactly 360 when 360 is added, and the last line turns that into 0.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360;
    return d >= 360 ? 0 : d;
}

}  // namespace

Vector3 EulerAngles(const Quaternion& q) {
    // Rounding can push this sine just past 1, where asin would return NaN.
    const float sx = std::clamp(2 * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) > 0.9999f) {
        // Looking straight up or down: the turn about y takes it all.
        y = std::atan2(2 * (q.w * q.y - q.x * q.z), 1 - 2 * (q.y * q.y + q.z * q.z));
        z = 0;
    } else {
        y = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
        z = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.x * q.x + q.z * q.z));
    }
    return {Wrap360(x * kDeg), Wrap360(y * kDeg), Wrap360(z * kDeg)};
}

namespace {

// The blend between two rotations, with what does not depend on how far along worked out once:
// a door turns between the same two every frame of a swing.
class Blend {
public:
    Blend(const Quaternion& a, const Quaternion& to) : a_(a), b_(to) {
        float dot = a.x * b_.x + a.y * b_.y + a.z * b_.z + a.w * b_.w;
        // A quaternion and its negation are the same rotation. Flipping the target when the dot
        // product is negative makes the blend take the shorter way round.
        if (dot < 0) {
            b_ = {-b_.x, -b_.y, -b_.z, -b_.w};
            dot = -dot;
        }
        // For nearly equal rotations the sine is close to 0 and At would divide by it, so plain
        // linear weights are used instead.
        linear_ = dot > 0.9995f;
        if (!linear_) angle_ = std::acos(dot), sine_ = std::sin(angle_);
    }

    Quaternion At(float t) const {
        float wa, wb;
        if (linear_) {
            wa = 1 - t, wb = t;
        } else {
            // A 90 degree swing is 45 degrees between the quaternions, so halfway along both
            // weights are sin 22.5 / sin 45, about 0.54.
            wa = std::sin((1 - t) * angle_) / sine_;
            wb = std::sin(t * angle_) / sine_;
        }
        const Quaternion& a = a_;
        const Quaternion& b = b_;
        Quaternion r{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                     wa * a.w + wb * b.w};
        // Linear weights leave the result slightly shorter than 1, and a rotation must have unit
        // length.
        const float m = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        return m > 0 ? Quaternion{r.x / m, r.y / m, r.z / m, r.w / m} : b;
    }

private:
    Quaternion a_, b_;
    bool linear_ = true;
    float angle_ = 0, sine_ = 0;
};

}  // namespace

// ---- Door

void Door::Awake() {
    StartRotation_ = EulerAngles(transform().rotation());
    Forward_ = transform().right();
    StartPosition_ = transform().position();
    leaf_ = gameObject().GetComponentInChildren<Collider>(true);
    SetMoving(false);
}

void Door::SetMoving(bool moving) {
    moving_ = moving;
    Collider* leaf = leaf_.get();
    if (!leaf) return;
    if (moving)
        leaf->Wake();
    else
        leaf->isStatic = true;
}

void Door::Restart(Sequence animation) {
    if (AnimationCoroutine) StopSequence(AnimationCoroutine);
    AnimationCoroutine = StartSequence(std::move(animation));
}

void Door::Open(const Vector3& UserPosition) {
    if (IsOpen_) return;
    if (!IsRotatingDoor) {
        Restart(DoSlidingOpen());
        return;
    }
    const Vector3 toUser = UserPosition - transform().position();
    // An opener standing on the hinge has no direction; the zero vector gives a dot product of 0
    // instead of a division by zero.
    const Vector3 d = toUser.magnitude() > 0.00001f ? toUser / toUser.magnitude() : Vector3{};
    Restart(DoRotationOpen(Vector3::Dot(Forward_, d)));
}

void Door::Close() {
    if (!IsOpen_) return;
    Restart(IsRotatingDoor ? DoRotationClose() : DoSlidingClose());
}

Sequence Door::DoRotationOpen(float ForwardAmount) {
    // With a rest turn of 270 and an amount of 90, an opener on the Forward_ side sends the door
    // to 360, one on the other side to 180.
    const float turn = ForwardAmount >= ForwardDirection ? RotationAmount : -RotationAmount;
    return Animate(true, true, Quaternion::Euler(0, StartRotation_.y + turn, 0), {});
}

Sequence Door::DoSlidingOpen() {
    return Animate(true, false, {}, StartPosition_ + SlideDirection * SlideAmount);
}

Sequence Door::DoRotationClose() {
    return Animate(false, true,
                   Quaternion::Euler(StartRotation_.x, StartRotation_.y, StartRotation_.z), {});
}

Sequence Door::DoSlidingClose() {
    return Animate(false, false, {}, StartPosition_);
}

Sequence Door::Animate(bool opening, bool rotation, Quaternion endRotation, Vector3 endPosition) {
    Transform& t = transform();
    const Quaternion startRotation = t.rotation();
    const Vector3 startPosition = t.position();
    // Set before any movement, so a Close that comes mid-swing is not turned away as already
    // closed.
    IsOpen_ = opening;
    SetMoving(true);
    // Without a speed the door would never get there: it goes straight to its end pose.
    if (!(Speed > 0)) {
        rotation ? t.SetRotation(endRotation) : t.SetPosition(endPosition);
        SetMoving(false);
        co_return;
    }
    const Blend turn(startRotation, endRotation);
    float progress = 0;
    while (progress < 1) {
        if (rotation)
            t.SetRotation(turn.At(progress));
        else
            t.SetPosition(
                Vector3::Lerp(startPosition, endPosition, std::clamp(progress, 0.0f, 1.0f)));
        co_await NextFrame();
        // At Speed 2 with frames of 0.125 s, progress runs 0, 0.25, 0.5, 0.75 and reaches 1 after
        // 0.5 s, which ends the loop.
        progress += Time().deltaTime * Speed;
    }
    SetMoving(false);
}

// ---- DoorTrigger

bool DoorTrigger::Leaf(const Collider& other) {
    // The collider may sit on a child of the door object, so its parents are searched as well.
    for (const GameObject* g = &other.gameObject(); g; g = g->parent())
        if (g->GetComponent<momsim::Door>()) return true;
    return false;
}

void DoorTrigger::OnTriggerEnter(Collider& other) {
    if (!Door || Leaf(other)) return;
    // IsOpen is already true while the door is opening, so a second arrival does not restart the
    // swing.
    if (!Door->IsOpen()) Door->Open(other.transform().position());
}

void DoorTrigger::OnTriggerExit(Collider& other) {
    if (!Door || Leaf(other)) return;
    if (Door->IsOpen()) Door->Close();
}

}  // namespace momsim
