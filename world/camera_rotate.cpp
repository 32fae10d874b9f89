#include "world/camera_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine.h"

namespace momsim {

namespace {

constexpr float kDegrees = 180.0f / 3.14159265358979f;

// The pointer and the wheel as a mouse axis reads them: a tenth of a pixel of motion, a tenth
// of a wheel notch.
constexpr float kAxisPerPixel = 0.1f;
constexpr float kAxisPerNotch = 0.1f;

// Normalized linear blend along the shorter way round.
[[gnu::always_inline]] inline Quaternion Blend(const Quaternion& a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                 a.w + (b.w - a.w) * t};
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 1e-12f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : b;
}

}  // namespace

float CameraRotate::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    // Written out rather than std::clamp, which has no answer for min above max.
    return std::min(std::max(angle, min), max);
}

void CameraRotate::OnEnable() {
    Init();
}

void CameraRotate::RefuseInvertedLimits() {
    if (yMinLimit > yMaxLimit) {
        LogError("CameraRotate on " + name() + ": yMinLimit " + std::to_string(yMinLimit) +
                 " is above yMaxLimit " + std::to_string(yMaxLimit) + "; using -80 and 80");
        yMinLimit = -80;
        yMaxLimit = 80;
    }
    if (!(minDistance <= maxDistance)) {
        LogError("CameraRotate on " + name() + ": minDistance " + std::to_string(minDistance) +
                 " is above maxDistance " + std::to_string(maxDistance) + "; using 0.6 and 20");
        minDistance = 0.6f;
        maxDistance = 20;
    }
}

void CameraRotate::Init() {
    RefuseInvertedLimits();
    Transform& t = transform();
    if (!targetObject) {
        GameObject& target = Engine::Get().CreateObject("Cam Target");
        target.transform.SetPosition(t.position() + t.forward() * averageDistance);
        targetObject = &target;
    }
    currentDistance_ = desiredDistance_ = averageDistance;
    position_ = t.position();
    rotation_ = currentRotation_ = desiredRotation_ = t.rotation();

    // The camera's own signed yaw and pitch, so the first frame blends from where it stands.
    // (The unsigned angles between the world's and the camera's axes would swing a camera that
    // looks up or to the left over to the other side.)
    Vector3 right = t.right(), up = t.up(), forward = t.forward();
    xDeg_ = std::atan2(-right.z, right.x) * kDegrees;
    yDeg_ = std::atan2(-forward.y, up.y) * kDegrees;

    position_ = targetObject->transform.position() -
                (rotation_ * Vector3::forward() * currentDistance_ + targetOffset);
}

inline void CameraRotate::Orbit(float blend) {
    yDeg_ = ClampAngle(yDeg_, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    // Euler(yDeg_, xDeg_, 0) factor by factor, the tilt kept: it mostly holds while the yaw turns.
    const Quaternion& tilt =
        tilt_.Get({yDeg_}, [&] { return Quaternion::AxisTurn(Vector3::right(), yDeg_); });
    desiredRotation_ = Quaternion::AxisTurn(Vector3::up(), xDeg_) * tilt *
                       Quaternion::AxisTurn(Vector3::forward(), 0);
#ifndef NDEBUG
    const Quaternion euler = Quaternion::Euler(yDeg_, xDeg_, 0);
    MOMSIM_CHECK(std::memcmp(&euler, &desiredRotation_, sizeof euler) == 0,
                 "the kept tilt disagrees with Euler");
#endif
    // Mostly nothing else reads this transform between frames: keeping all its world values
    // would be work for nothing.
    currentRotation_ = transform().rotationAlone();
    rotation_ = Blend(currentRotation_, desiredRotation_, blend);
    transform().SetRotation(rotation_);
}

void CameraRotate::LateUpdate() {
    const InputState& in = Input();
    const float motionX = in.pointerDelta.x * kAxisPerPixel;
    const float motionY = in.pointerDelta.y * kAxisPerPixel;

    // Most frames hold no key at all: no name lookups then.
    if (!in.keysHeld.empty() && in.GetKey("Mouse2") && in.GetKey("LeftAlt") &&
        in.GetKey("LeftControl")) {
        desiredDistance_ += std::fabs(desiredDistance_) * (motionY * -kStep * zoomSpeed * 0.125f);
    } else if (in.buttonHeld || in.touchCount > 0) {
        xDeg_ += motionX * xSpeed * kStep;
        yDeg_ -= motionY * ySpeed * kStep;
        Orbit(zoomDampening * kStep);
        idleTimer_ = 0;
        idleSmooth_ = 0;
    } else {
        idleTimer_ += kStep;
        if (rotateOnOff > 0 && idleTimer_ > rotateOnOff) {
            idleSmooth_ = std::clamp(idleSmooth_ + (idleSmooth_ + kStep) * 0.005f, 0.0f, 1.0f);
            xDeg_ += xSpeed * 0.001f * idleSmooth_;
        }
        Orbit(zoomDampening * kStep * 2);
    }

    desiredDistance_ -= in.scroll * kAxisPerNotch * kStep * zoomSpeed * std::fabs(desiredDistance_);
    desiredDistance_ = std::clamp(desiredDistance_, minDistance, maxDistance);
    currentDistance_ +=
        (desiredDistance_ - currentDistance_) * std::clamp(zoomDampening * kStep, 0.0f, 1.0f);
    const GameObject* targetNow = targetObject.get();
    const Vector3 target = targetNow ? targetNow->transform.position() : Vector3{};
    position_ = target - (rotation_ * Vector3::forward() * currentDistance_ + targetOffset);
    transform().SetPosition(position_);
}

}  // namespace momsim
