/*
 * Times what a cutscene object does once it is shown: when it hides itself and when its props
 * start to move. Enabling the object starts a sequence that waits and then deactivates it. The
 * props are cued separately from Start, by two delayed calls that end in PlayItem.
 */
#include "level/cutscene_manager.h"

#include "level/utility.h"
#include "platform/tween.h"

namespace momsim {

namespace {

constexpr float kFirstItemDelay = 0.5f;
constexpr float kSecondItemDelay = 1.0f;

}  // namespace

void CutsceneManager::OnEnable() {
    StartSequence(StartCutscene(endTime));
}

Sequence CutsceneManager::StartCutscene(float time) {
    gameObject().SetActive(true);
    co_await WaitSeconds(time);
    gameObject().SetActive(false);
}

void CutSceneController::Start() {
    // Start runs once, the first time the object is active, as the props' cue should.
    Ref<CutSceneController> self(this);
    if (firstItem)
        Utility::Invoke(
            *this,
            [self] {
                // The controller may be destroyed during the delay, so the call goes through a Ref
                // that is tested first.
                if (self) self->PlayItem(self->firstItem);
            },
            kFirstItemDelay);
    if (secondItem)
        Utility::Invoke(
            *this,
            [self] {
                if (self) self->PlayItem(self->secondItem);
            },
            kSecondItemDelay);
}

void CutSceneController::PlayItem(const Ref<GameObject>& item) {
    if (GameObject* g = item.get())
        if (Tween* tween = g->GetComponent<Tween>()) tween->PlayForward();
}

}  // namespace momsim
