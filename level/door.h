#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sequence.h"

namespace momsim {

// A door leaf that swings away from whoever opens it, or slides, over 1 / Speed seconds. The
// object is the hinge (a swinging door turns about its own position); its right-hand axis is
// the side an opener's position is measured against.
class Door final : public Component {
public:
    bool IsRotatingDoor = true;
    float Speed = 1;
    float RotationAmount = 90;  // degrees
    float ForwardDirection = 0;
    Vector3 SlideDirection{0, 0, -1};  // world space, whatever the door's own turn
    float SlideAmount = 1.9f;

    void Awake() override;

    void Open(const Vector3& UserPosition);
    void Close();

    // Open or opening; it turns false as soon as a closing starts.
    bool IsOpen() const { return IsOpen_; }
    // An opening or closing is under way.
    bool moving() const { return moving_; }
    const Vector3& StartRotation() const { return StartRotation_; }
    const Vector3& StartPosition() const { return StartPosition_; }
    const Vector3& Forward() const { return Forward_; }

    Sequence DoRotationOpen(float ForwardAmount);
    Sequence DoSlidingOpen();
    Sequence DoRotationClose();
    Sequence DoSlidingClose();

private:
    // The one loop of all four animations: from the pose now to `end`, writing the pose before
    // moving on, so the last pose written is the one just short of the end.
    Sequence Animate(bool opening, bool rotation, Quaternion endRotation, Vector3 endPosition);
    void Restart(Sequence animation);
    // A leaf at rest costs the physics step nothing; it is woken before it moves.
    void SetMoving(bool moving);

    bool IsOpen_ = false;
    bool moving_ = false;
    Vector3 StartRotation_, StartPosition_, Forward_;
    SequenceHandle AnimationCoroutine;
    Ref<Collider> leaf_;
};

// A volume that opens its door when anything comes in and closes it when anything leaves. Door
// leaves never count, its own or a twin's, so a leaf swinging through the volume cannot hold it
// open.
class DoorTrigger : public Component {
public:
    Ref<momsim::Door> Door;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    static bool Leaf(const Collider& other);
};

// Euler angles in degrees (applied z, then x, then y) of a rotation, each in 0..360.
Vector3 EulerAngles(const Quaternion& q);

}  // namespace momsim
