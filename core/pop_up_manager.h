/*
 * Declares the shared message box, whose show calls all write to the same two texts and differ in
 * wording and in which button they offer.
 */
#pragma once

#include "platform/object.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace momsim {

// The one message box of the game; lives across scenes (one per run).
class PopUpManager : public Component {
public:
    static inline Ref<PopUpManager> instance;

    Ref<Text> headingText, messageText;
    Ref<CanvasGroup> popUpContainer;
    Ref<Tween> popUpContainerAnimation;
    // A shown message has either okButton or PlayTry on, not both: PlayTry for the trial message,
    // okButton for the others.
    Ref<GameObject> okButton, PlayTry, bg, container;

    void ShowPopUpForCoins(int amount);
    void showPopUpForRewardedUnlockLevel();
    void showPopUpForRewardedTrialPlay();
    void showPopUpForUnlockSpin();
    void WatchAdsSecondMode();
    void NewModeUnlock();
    void NotEnoughCash();
    void ShowPopUpForAchievement();
    void BusUnlock();
    void ShowPopUpForUnlockAllBuses();
    void OkBtn();
    void Oktrybtn();

    void Awake() override;
};

}  // namespace momsim
