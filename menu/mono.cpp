/*
 * Plays the menu elements' tweens backward and swaps the two panels, unless the touch guard blocks
 * the call.
 */
#include "menu/mono.h"

#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

void mono::ShowLevelSelection() {
    if (TouchGuardBlocks()) return;
    PlayMenuAnimationBackward();
    StartSequence(ChangePanels(menuPanel, levelSelectionPanel, false));
}

void mono::PlayMenuAnimationBackward() {
    for (const Ref<GameObject>& element : menuPanelUIElements)
        if (GameObject* g = element.get())
            if (auto* tween = g->GetComponent<Tween>()) tween->PlayBackward();
}

Sequence mono::ChangePanels(Ref<GameObject> panel1, Ref<GameObject> panel2, bool isShowing) {
    SetActive(panel1, false);
    // ShowLevelSelection passes false, so both panels switch with no wait between; true puts a
    // zero-second wait before the second.
    if (isShowing) co_await WaitSeconds(0);
    SetActive(panel2, true);
}

}  // namespace momsim
