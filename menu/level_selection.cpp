/*
 * Runs three level lists through one shared implementation, each fed by a table row of preference
 * keys, reward names and a menu entry point. A tap enters levelSelect, which starts an open level
 * or requests a rewarded advert; the reward handlers then save the new counter or the trial choice
 * and raise the popup. The unlock counter lives in the preferences and is read again for each
 * decision, so no copy can go stale. Start must run before the popup is used, because it fetches
 * the popup's background and container.
 */
#include "menu/level_selection.h"

#include <algorithm>
#include <array>

#include "ads/ads_inapp_manager.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "menu/main_menu.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

// clang-format off
constexpr std::array<CarouselMode, 3> kModes{{
    {1, modes::NewIsComming, keys::levellockedNew, keys::levelselectionNew,
     keys::CenterLevelPlayNew, "UnlockLevel_DoctorVisit", "UnlockToPlay_DoctorVisit", "LEVELNEW",
     &MainMenu::SceneLoadNew, true},
    {2, modes::GoodNews, keys::levellockedgoodnews, keys::levelselectionGoodnew,
     keys::CenterLevelPlayGoodnew, "UnlockLevel_GoodNews", "UnlockToPlay_GoodNews", "LEVELTOUCH",
     &MainMenu::SceneLoadPregancyIsTouch, true},
    {3, modes::Angel, keys::levellockedangel, keys::levelselectionAngel,
     keys::CenterLevelPlayAngel, "UnlockLevel_BabyArrival", "UnlockToPlay_BabyArrival",
     "LEVELANGEL", &MainMenu::SceneLoadAngel, false},
}};
// clang-format on

// Whether the menu is in the middle of a move that waits for an interstitial: a level tapped then
// would overwrite the level that move is about to start. An attempt of another screen counts too.
bool MenuWaitsForInterstitial() {
    if (MainMenu::instance && MainMenu::instance->busy()) return true;
    return AdsInappManager::instance && AdsInappManager::instance->interstitialBusy();
}

void RequestRewarded(const char* key, int number) {
    if (AdsInappManager::instance) AdsInappManager::instance->FetchAndCheckRewardedAd(key, number);
}

// Looks at direct children only, and casts each of their components because one child may carry
// several tweens with different ids.
void RestartPageTweens(const CanvasGroup& page, const std::string& id) {
    for (const Ref<GameObject>& child : page.gameObject().children())
        if (GameObject* g = child.get())
            for (const auto& c : g->components())
                if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->id == id) t->Restart();
}

}  // namespace

std::span<const CarouselMode> LevelSelection::ModeTable() {
    return kModes;
}

LevelSelection* LevelSelection::ForMode(int mode) {
    switch (mode) {
        case 1:
            return LevelSelectionNew::instance.get();
        case 2:
            return LevelSelectionGoodNews::instance.get();
        case 3:
            return LevelSelectionAngel::instance.get();
        default:
            return nullptr;
    }
}

// The base class keeps a reference to its row, so rows must have static storage, as kModes does.
// Row index is the mode number minus one.
LevelSelectionNew::LevelSelectionNew() : LevelSelection(kModes[0]) {}
LevelSelectionGoodNews::LevelSelectionGoodNews() : LevelSelection(kModes[1]) {}
LevelSelectionAngel::LevelSelectionAngel() : LevelSelection(kModes[2]) {}

void LevelSelection::Start() {
    ClaimInstance();
    Refresh();
    SetActive(backwardbutton, false);
    if (PopUpManager* popUp = PopUpManager::instance.get()) {
        popupcanvas_ = popUp->bg ? popUp->bg->GetComponent<CanvasGroup>() : nullptr;
        popupcontainer_ = popUp->container;
    }
}

int LevelSelection::unlockedUpTo() {
    // A counter past the list (never written by the game) reads as every level open; the saved
    // value is left as it is.
    const int last = std::max(entryCount() - 1, 0);
    // With 10 entries, a saved 12 reads as 9 and a saved -1 as 0. For an empty list the max above
    // keeps the upper bound at 0, since std::clamp is undefined when it lies below the lower one.
    return std::clamp(Prefs().ReadInt(row_.unlockKey), 0, last);
}

GameObject* LevelSelection::Part(int entry, size_t child) {
    if (entry < 0 || entry >= entryCount()) return nullptr;
    GameObject* g = entries()[static_cast<size_t>(entry)].get();
    return g ? g->GetChild(child) : nullptr;
}

bool LevelSelection::Shown(int entry, size_t child) {
    GameObject* g = Part(entry, child);
    return g && g->activeInHierarchy();
}

void LevelSelection::SetPart(int entry, size_t child, bool shown) {
    if (GameObject* g = Part(entry, child)) g->SetActive(shown);
}

// With a counter of 2 and five entries, 0 to 2 lose their cover and badges, 3 offers the unlock,
// and 4 stays as the scene laid it out. Covers are never put back, so this suits a counter that
// only grows.
void LevelSelection::Refresh() {
    const int count = entryCount();
    const int unlocked = unlockedUpTo();
    for (int i = 0; i < count; ++i) {
        if (i <= unlocked) {
            SetPart(i, kLockCover, false);
            SetPart(i, kUnlockBadge, false);
            SetPart(i, kTrialBadge, false);
        } else if (i == unlocked + 1) {
            // The next level keeps its cover and offers the unlock instead of a trial.
            SetPart(i, kUnlockBadge, true);
            SetPart(i, kTrialBadge, false);
        }
    }
    if (row_.reapplyModeLocks && MainMenu::instance) MainMenu::instance->ModeLocked();
}

// Both rejections come before the sound and the marker change, so an ignored tap leaves the screen
// as it was.
void LevelSelection::levelSelect(int currentLevel) {
    if (MenuWaitsForInterstitial()) return;
    if (currentLevel < 0 || currentLevel >= entryCount()) return;
    PlayClickSound();
    for (int i = 0; i < entryCount(); ++i)
        SetPart(i, kMarker, false);
    SetPart(currentLevel, kMarker, true);

    // Decided by the index, so a badge the scene forgot cannot give a locked level away.
    const int unlocked = unlockedUpTo();
    // With a counter of 2, tapping 1 starts it, 3 requests the unlock advert, and 4 requests a
    // trial if its badge is showing; otherwise only the marker moves.
    if (currentLevel <= unlocked) {
        StartLevel(currentLevel);
    } else if (currentLevel == unlocked + 1) {
        RequestRewarded(row_.unlockReward, currentLevel);
    } else if (Shown(currentLevel, kTrialBadge)) {
        RequestRewarded(row_.trialReward, currentLevel);
    }
}

void LevelSelection::StartLevel(int level) {
    // A trial left unfinished (Home, a killed game) must not turn this normal play into one.
    Prefs().WriteInt(row_.trialKey, 0);
    Prefs().WriteInt(row_.levelKey, level);
    if (MainMenu* menu = MainMenu::instance.get()) (menu->*row_.levelStart)();
}

// Takes no level: each call opens one more, so 3 becomes 4. At the last entry nothing is written,
// but the popup still appears. Refresh follows the write because it reads the saved counter.
void LevelSelection::WatchAdToUnLockLevel() {
    const int unlocked = unlockedUpTo();
    if (unlocked < entryCount() - 1) Prefs().WriteInt(row_.unlockKey, unlocked + 1);
    Refresh();
    ShowPopupBackground();
    if (PopUpManager::instance) PopUpManager::instance->showPopUpForRewardedUnlockLevel();
}

// Leaves the unlock counter alone, so the level stays locked afterwards. StartLevel would not do
// here, as it clears the trial key.
void LevelSelection::WatchAdToPlaylevel(int i) {
    Prefs().WriteInt(row_.levelKey, i);
    ShowPopupBackground();
    if (PopUpManager::instance) PopUpManager::instance->showPopUpForRewardedTrialPlay();
    Prefs().WriteInt(row_.trialKey, 1);
}

void LevelSelection::ShowPopupBackground() {
    if (GameObject* box = popupcontainer_.get())
        if (Tween* t = box->GetComponent<Tween>()) t->PlayForward();
    Objects(popupcanvas_);
}

void LevelSelection::OkBtn() {
    PlayClickSound();
    if (GameObject* box = popupcontainer_.get())
        if (Tween* t = box->GetComponent<Tween>()) t->PlayBackward();
    StartSequence(HideBackgroundAfterTween());
}

Sequence LevelSelection::HideBackgroundAfterTween() {
    // Keeps the background up for half a second while the box's tween plays backward.
    co_await WaitSeconds(0.5);
    EnablingObjects(popupcanvas_);
}

void LevelSelection::Objects(const Ref<CanvasGroup>& panel) {
    CanvasGroup_On_Off(panel, true);
}

// Hides the panel, despite the name; Objects is the call that shows one.
void LevelSelection::EnablingObjects(const Ref<CanvasGroup>& panel) {
    CanvasGroup_On_Off(panel, false);
}

void LevelSelection::ForwardBtn() {
    TurnPage(1);
}

void LevelSelection::OnBackwardButtonClick() {
    TurnPage(-1);
}

void LevelSelection::TurnPage(int step) {
    PlayClickSound();
    // Not clamped: an index outside the list leaves every page hidden.
    levelcounting_ += step;
    for (const Ref<CanvasGroup>& page : pages()) {
        if (!page) continue;
        RestartPageTweens(*page, row_.pageTweenId);
        EnablingObjects(page);
    }
    if (levelcounting_ >= 0 && levelcounting_ < static_cast<int>(pages().size())) {
        const Ref<CanvasGroup>& page = pages()[static_cast<size_t>(levelcounting_)];
        if (page) {
            RestartPageTweens(*page, row_.pageTweenId);
            Objects(page);
        }
    }
    // The swap assumes two pages: forward from 0 reaches 1 and leaves only the back button, and
    // going back reverses that. A third page would need new conditions, since forward disappears
    // at 1.
    if (step > 0 && levelcounting_ == 1) {
        SetActive(forwardbutton, false);
        SetActive(backwardbutton, true);
    } else if (step < 0 && levelcounting_ == 0) {
        SetActive(backwardbutton, false);
        SetActive(forwardbutton, true);
    }
}

}  // namespace momsim
