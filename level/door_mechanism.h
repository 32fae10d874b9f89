#pragma once

#include "platform/object.h"
#include "platform/physics.h"

namespace momsim {

// A door opened by its own ready-made tweens ("OpenFromOutside", "OpenFromInside") as the
// player comes and goes, alternating between the two: outside, inside, outside, and so on.
// The trigger she opened it from is switched off until it closes, so she is not seen leaving
// it.
class DoorMechanism final : public Component {
public:
    Ref<GameObject> doorObject;
    Ref<Collider> outsideCollider;
    Ref<Collider> insideCollider;
    bool isDoorOpenFromOutside = false;
    bool isDoorOpenFromInside = false;
    bool isDoorOpen = false;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void PlayDoorTween(const char* id, bool forward) const;
};

}  // namespace momsim
