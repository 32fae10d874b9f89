/*
 * On a frame with a press, the collider under the pointer is looked up and, if it belongs to this
 * prop, the tap is checked for an active player rig within reach. A tap that passes flips the open
 * state. That state and the prop's kind then select the log line and animator state, while the
 * tweens simply run forward or backward.
 */
#include "world/openable_prop.h"

#include <array>

#include "platform/camera_view.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim {

namespace {

// Of() indexes this by the enum's value, so the rows must keep the order of Kind.
constexpr std::array<OpenableKind, 3> kKinds = {{
    {"curtain", "H_Curtain_Open", "H_Curtain_Close", "you are opening the door",
     "you are closing the door"},
    {"double door", "ddopen", "ddclose", "you are opening the door", "you are closing the door"},
    {"stretcher", "stretcherdrop", "stretcherlift", "you dropping it", "you are lifting it"},
}};

// Climbs from the hit object to the top, so a collider on a child counts as the prop itself.
bool Within(const GameObject& g, const GameObject& root) {
    for (const GameObject* p = &g; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

}  // namespace

std::span<const OpenableKind> OpenableProp::Kinds() {
    return kKinds;
}

const OpenableKind& OpenableProp::Of(Kind kind) {
    return kKinds[static_cast<size_t>(kind)];
}

const GameObject* OpenableProp::PlayerInPlay() const {
    for (const Ref<GameObject>& rig : player)
        if (rig && rig->activeInHierarchy()) return rig.get();
    return nullptr;
}

void OpenableProp::Update() {
    Engine& engine = Engine::Get();
    // Only a frame with a press can toggle, so the pick is not looked for otherwise.
    if (!engine.input().buttonDown) return;
    const Collider* under = ColliderAtScreenPoint(engine, engine.input().pointerPosition);
    if (under && Within(under->gameObject(), gameObject())) PointerOver();
}

void OpenableProp::PointerOver() {
    const GameObject* who = PlayerInPlay();
    if (!who) return;
    // Exactly kReach away is already too far.
    if (!(Vector3::Distance(who->transform.position(), transform().position()) < kReach)) return;
    // Checked here as well because this method is public and can be reached without going through
    // Update.
    if (!Input().buttonDown) return;
    const OpenableKind& k = Of(kind);
    // The asset's half-second wait after a toggle holds nothing back, so there is none here.
    open_ = !open_;
    LogInfo(open_ ? k.openText : k.closeText);
    if (Animator* a = animator.get()) a->Play(open_ ? k.openState : k.closeState);
    for (const Ref<Tween>& part : motion)
        if (Tween* t = part.get()) open_ ? t->PlayForward() : t->PlayBackward();
}

}  // namespace momsim
