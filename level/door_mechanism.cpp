/*
 * Plays one of two ready-made tweens as an object tagged Player enters and leaves, remembering
 * which one opened the door. Entering plays it forward and switches off that side's collider;
 * leaving plays the same one backward and switches the collider on again. The side flags outlive
 * the closing, and that is what makes the next entry take the other tween.
 */
#include "level/door_mechanism.h"

#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

constexpr const char* kOpenFromOutside = "OpenFromOutside";
constexpr const char* kOpenFromInside = "OpenFromInside";

void Switch(const Ref<Collider>& collider, bool on) {
    if (Collider* c = collider.get()) c->SetEnabled(on);
}

}  // namespace

void DoorMechanism::PlayDoorTween(const char* id, bool forward) const {
    Tween::PlayOn({&doorObject, 1}, id, forward);
}

void DoorMechanism::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player" || isDoorOpen) return;
    // From the default flags the first entry goes outside, the second finds that flag set and goes
    // inside, and the third finds it cleared again.
    if (!isDoorOpenFromOutside) {
        PlayDoorTween(kOpenFromOutside, true);
        isDoorOpenFromOutside = true;
        isDoorOpenFromInside = false;
        Switch(outsideCollider, false);
        LogInfo("Door Open From Outside");
    } else if (!isDoorOpenFromInside) {
        PlayDoorTween(kOpenFromInside, true);
        isDoorOpenFromOutside = false;
        isDoorOpenFromInside = true;
        Switch(insideCollider, false);
        LogInfo("Door Open From Inide");
    }
    isDoorOpen = true;
}

void DoorMechanism::OnTriggerExit(Collider& other) {
    if (other.gameObject().tag != "Player" || !isDoorOpen) return;
    if (isDoorOpenFromOutside) {
        PlayDoorTween(kOpenFromOutside, false);
        Switch(outsideCollider, true);
        LogInfo("Door Closed From Outside");
    } else if (isDoorOpenFromInside) {
        PlayDoorTween(kOpenFromInside, false);
        Switch(insideCollider, true);
        LogInfo("Door Closed From Inside");
    }
    LogInfo("Door Closed");
    isDoorOpen = false;
}

}  // namespace momsim
