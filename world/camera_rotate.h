#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/memo.h"
#include "platform/object.h"

namespace momsim {

// An orbit camera: circles its target with a drag, zooms with the wheel, and turns by itself once
// nobody has touched it for a while. Angles and zoom move by a fixed 0.02 per frame, not by the
// frame time, as the game has always had it.
class CameraRotate : public Component {
public:
    // Scene settings.
    Ref<GameObject> targetObject;  // made at Init when missing ("Cam Target")
    Vector3 targetOffset;
    float averageDistance = 5;
    float maxDistance = 20;
    float minDistance = 0.6f;
    float xSpeed = 200;
    float ySpeed = 200;
    int32_t yMinLimit = -80;
    int32_t yMaxLimit = 80;
    float zoomSpeed = 40;
    float panSpeed = 0.3f;  // kept for the scene; nothing reads it
    float zoomDampening = 5;
    float rotateOnOff = 1;  // idle seconds (in 0.02 steps) before the auto-turn; <= 0 turns it off

    void OnEnable() override;
    void LateUpdate() override;

    static float ClampAngle(float angle, float min, float max);

    float xDeg() const { return xDeg_; }
    float yDeg() const { return yDeg_; }
    float currentDistance() const { return currentDistance_; }
    float desiredDistance() const { return desiredDistance_; }
    float idleTimer() const { return idleTimer_; }
    float idleSmooth() const { return idleSmooth_; }
    const Quaternion& rotation() const { return rotation_; }
    const Vector3& position() const { return position_; }

    // The fixed step of every angular and zoom update.
    static constexpr float kStep = 0.02f;

private:
    void Init();
    void RefuseInvertedLimits();
    [[gnu::always_inline]] inline void Orbit(float blend);  // each frame, from LateUpdate

    float xDeg_ = 0, yDeg_ = 0;
    float currentDistance_ = 0, desiredDistance_ = 0;
    Quaternion currentRotation_, desiredRotation_, rotation_;
    Vector3 position_;
    float idleTimer_ = 0, idleSmooth_ = 0;
    Memo<1, Quaternion> tilt_;  // the pitch's factor of the desired rotation
};

}  // namespace momsim
