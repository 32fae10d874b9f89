/*
 * Shows one shared message box with a heading, a text and a single button. A show call picks a
 * Message, whose value indexes the table of texts, and one of two helpers fills the widgets and
 * opens the box. OkBtn closes it again; Oktrybtn closes it and then starts the load that belongs
 * to the saved mode. There is no queue, so a message shown while another is open overwrites it.
 */
#include "core/pop_up_manager.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/persistent_singleton.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "menu/main_menu.h"
#include "platform/engine.h"

namespace momsim {

namespace {

// The values are indexes into kMessages, so a new entry needs a row at the same position and a
// larger array size. With the size raised but the row left out, the last row would hold null
// pointers, and a std::string cannot be built from those.
enum class Message : std::size_t {
    Coins,
    RewardedUnlockLevel,
    RewardedTrialPlay,
    UnlockSpin,
    WatchAdsSecondMode,
    NewModeUnlock,
    NotEnoughCash,
    Achievement,
    BusUnlock,
    UnlockAllBuses,
};

struct MessageRow {
    const char* heading;
    const char* message;
};

constexpr std::string_view kAmount = "{amount}";

// Indexed by Message.
constexpr std::array<MessageRow, 10> kMessages = {{
    {"CONGRATULATION", "You have received {amount} coins as a reward."},
    {"CONGRATULATION", "You have unlocked a new level."},
    {"CONGRATULATION", "You can now play a trial of this level."},
    {"CONGRATULATION", "You have been rewarded with the free spinner."},
    {"CONGRATULATION", "The mode has been unlocked successfully!"},
    {"CONGRATULATION", "You have unlocked a new mode!"},
    {"SORRY", "YOU DON'T HAVE ENOUGH COINS AT THE TIME"},
    {"CONGRATULATION", "YOU HAVE ACHIEVE A NEW THINGS"},
    {"CONGRATULATION", "YOU ARE UNLOCK A NEW BUS"},
    {"CONGRATULATION", "YOU HAVE UNLOCK ALL THE BIKES"},
}};

// Pairs a saved mode name with the MainMenu method that loads it, held as a member pointer and
// called on the live instance.
struct ModeLoad {
    const char* mode;
    void (MainMenu::*load)();
};

constexpr std::array<ModeLoad, 3> kModeLoads = {{
    {modes::NewIsComming, &MainMenu::SceneLoadNew},
    {modes::GoodNews, &MainMenu::SceneLoadPregancyIsTouch},
    {modes::Angel, &MainMenu::SceneLoadAngel},
}};

void ShowText(const Ref<Text>& widget, const std::string& text) {
    if (widget) widget->text = text;
}

void ShowTextObject(const Ref<Text>& widget) {
    if (widget) widget->gameObject().SetActive(true);
}

// Replaces the first placeholder only: Coins with 500 gives "You have received 500 coins as a
// reward." A text without the placeholder comes back unchanged, so the default amount of 0 is
// never seen.
std::string MessageText(Message which, int amount) {
    std::string text = kMessages[static_cast<std::size_t>(which)].message;
    if (auto at = text.find(kAmount); at != std::string::npos)
        text.replace(at, kAmount.size(), std::to_string(amount));
    return text;
}

// Every message but the trial one: OK button, box shown last.
void ShowStandard(PopUpManager& popUp, Message which, int amount = 0) {
    if (popUp.popUpContainerAnimation) popUp.popUpContainerAnimation->Restart();
    ShowTextObject(popUp.headingText);
    ShowTextObject(popUp.messageText);
    // Both buttons are set on each show, because the message before may have left the other one
    // on.
    SetActive(popUp.PlayTry, false);
    SetActive(popUp.okButton, true);
    ShowText(popUp.headingText, kMessages[static_cast<std::size_t>(which)].heading);
    ShowText(popUp.messageText, MessageText(which, amount));
    CanvasGroup_On_Off(popUp.popUpContainer, true);
}

// The trial message: box shown first, trial-play button last.
void ShowTrial(PopUpManager& popUp, Message which) {
    if (popUp.popUpContainerAnimation) popUp.popUpContainerAnimation->Restart();
    CanvasGroup_On_Off(popUp.popUpContainer, true);
    ShowTextObject(popUp.headingText);
    ShowTextObject(popUp.messageText);
    SetActive(popUp.okButton, false);
    ShowText(popUp.headingText, kMessages[static_cast<std::size_t>(which)].heading);
    ShowText(popUp.messageText, MessageText(which, 0));
    SetActive(popUp.PlayTry, true);
}

}  // namespace

void PopUpManager::Awake() {
    // Held apart: a duplicate may already be gone when the claim returns.
    Ref<GameObject> playTry = PlayTry, ok = okButton;
    // The result can be ignored, since the lines below use only the two local references and no
    // member.
    ClaimPersistentInstance(instance, *this);
    SetActive(playTry, false);
    SetActive(ok, false);
}

void PopUpManager::ShowPopUpForCoins(int amount) {
    ShowStandard(*this, Message::Coins, amount);
}

void PopUpManager::showPopUpForRewardedUnlockLevel() {
    ShowStandard(*this, Message::RewardedUnlockLevel);
}

void PopUpManager::showPopUpForRewardedTrialPlay() {
    ShowTrial(*this, Message::RewardedTrialPlay);
}

void PopUpManager::showPopUpForUnlockSpin() {
    ShowStandard(*this, Message::UnlockSpin);
}

void PopUpManager::WatchAdsSecondMode() {
    ShowStandard(*this, Message::WatchAdsSecondMode);
}

void PopUpManager::NewModeUnlock() {
    ShowStandard(*this, Message::NewModeUnlock);
}

void PopUpManager::NotEnoughCash() {
    ShowStandard(*this, Message::NotEnoughCash);
}

void PopUpManager::ShowPopUpForAchievement() {
    ShowStandard(*this, Message::Achievement);
}

void PopUpManager::BusUnlock() {
    ShowStandard(*this, Message::BusUnlock);
}

void PopUpManager::ShowPopUpForUnlockAllBuses() {
    ShowStandard(*this, Message::UnlockAllBuses);
}

void PopUpManager::OkBtn() {
    PlayClickSound();
    // Only the container is switched off; texts and buttons keep their last state until the next
    // message sets them anew.
    CanvasGroup_On_Off(popUpContainer, false);
}

void PopUpManager::Oktrybtn() {
    PlayClickSound();
    // Closed before the load starts, because this object is kept over scene loads and does not go
    // away with the menu.
    CanvasGroup_On_Off(popUpContainer, false);
    LogInfo("playbuttonClick");
    // The carousel stored the trial level before showing the popup; only the mode picks the load.
    std::string mode = Prefs().ReadString(keys::ModeName);
    // Compares text, not pointers, as mode is a std::string. The first match ends the search; an
    // empty or unlisted mode closes the box and loads nothing.
    for (const ModeLoad& row : kModeLoads) {
        if (mode != row.mode) continue;
        // This box can outlive the menu, so the menu is checked first; without one the load is
        // skipped but the mode is still logged.
        if (MainMenu::instance) (MainMenu::instance.get()->*row.load)();
        LogInfo(mode);
        return;
    }
}

}  // namespace momsim
