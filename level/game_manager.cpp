#include "level/game_manager.h"
#include "ads/analytics_events.h"

#include <algorithm>
#include <array>

#include "ads/ads_inapp_manager.h"
#include "core/coins.h"
#include "core/main_game_sound.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "economy/doctor_manager.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

struct ModeLevels {
    const char* mode;
    std::vector<Ref<LevelManager>> GameManager::*levels;
    const char* analyticsPrefix;  // followed by the level index in the progression event
};

constexpr std::array<ModeLevels, 3> kModeLevels = {{
    {modes::NewIsComming, &GameManager::LevelArray, events::FristModeLevel},
    {modes::GoodNews, &GameManager::LevelArray1, events::SecondModeLevel},
    {modes::Angel, &GameManager::LevelArray2, events::ThirdModeLevel},
}};

// Ad locations of the pause menu and of the briefing's close.
constexpr int kPauseAdLocation = 8;
constexpr int kBriefingAdLocation = 9;
constexpr float kAdLoadingTime = 4;
constexpr float kAdWaitTime = 0.1f;

AdsInappManager* Ads() {
    return AdsInappManager::instance.get();
}

}  // namespace

const GameManager::PauseMenu GameManager::kWalkingPause = {
    &GameManager::PasuePanel, &GameManager::PausingPanel,
    &GameManager::PausingDelayAfterBufferFunctionality};
const GameManager::PauseMenu GameManager::kDrivingPause = {
    &GameManager::PasuePanel2, &GameManager::PausingPanel2,
    &GameManager::Pausing2DelayAfterBufferFunctionality};

void GameManager::Awake() {
    // Claimed this early so every level and checkpoint that wakes in the scene finds it.
    if (!instance) instance = this;
}

void GameManager::Start() {
    if (!instance) instance = this;
    // No coins popup is open when a level starts; a flag left by a level that was quit with the
    // popup open would otherwise stop every pick of this one.
    Prefs().WriteInt(keys::requiredCoinsSucces, 0);

    const ChosenLevel chosen = Chosen();
    const int index = chosen.index;
    if (chosen.levels) {
        const auto& levels = this->*(chosen.levels);
        if (index >= 0 && static_cast<size_t>(index) < levels.size() &&
            levels[static_cast<size_t>(index)]) {
            currentLevel_ = levels[static_cast<size_t>(index)];
            currentLevel_->gameObject().SetActive(true);
        } else {
            LogWarning("GameManager: no level " + std::to_string(index) + " in mode " +
                       chosen.mode);
        }
    }

    SetPauseButtons(false);
    Engine::Get().app().targetFrameRate = 30;
    GetAllCoins();
    if (Ads()) Ads()->ShowBanner();
    if (chosen.levels && Ads())
        Ads()->FirebaseLogEventInGame(events::LevelProgression, events::LevelComplete,
                                      chosen.analyticsPrefix + std::to_string(index));
}

GameManager::ChosenLevel GameManager::Chosen() {
    ChosenLevel chosen;
    chosen.mode = Prefs().ReadString(keys::ModeName);
    for (const ModeLevels& r : kModeLevels) {
        if (chosen.mode != r.mode) continue;
        chosen.levels = r.levels;
        chosen.analyticsPrefix = r.analyticsPrefix;
        chosen.index = Prefs().ReadInt(LevelManager::LevelIndexKey(chosen.mode));
    }
    return chosen;
}

void GameManager::SetPauseButtons(bool shown) {
    SetActive(GamePauseButton, shown);
    SetActive(CarPauseButton, shown);
}

void GameManager::GetAllCoins() {
    const std::string shown = std::to_string(Prefs().ReadInt(keys::Coins)) + "$";
    for (const Ref<Text>& label : AllCoinsText)
        if (label) label->text = shown;
}

void GameManager::ShowPlayer() {
    SetActive(currentPlayer, true);
    SetActive(playerCamera, true);
    CanvasGroup_On_Off(playerControls, true);
}

void GameManager::HidePlayer() {
    SetActive(playerCamera, false);
    SetActive(currentPlayer, false);
    CanvasGroup_On_Off(playerControls, false);
}

// ---- fader

void GameManager::FadeIn() {
    if (FaderPanel) StartSequence(FadeCanvasGroup(FaderPanel, FaderPanel->alpha, 1, fadeDuration));
}

void GameManager::FadeOut() {
    if (FaderPanel) StartSequence(FadeCanvasGroup(FaderPanel, FaderPanel->alpha, 0, fadeDuration));
}

Sequence GameManager::FadeCanvasGroup(Ref<CanvasGroup> cg, float start, float end, float lerpTime) {
    // The same slack the scheduler allows, so a fade ends on the frame its time is up.
    constexpr double kEpsilon = 1e-7;
    const double t0 = Time().realtimeSinceStartup;
    for (;;) {
        if (!cg) co_return;
        // A fade of no length (or a nonsense one) lands at once instead of dividing by zero.
        const double p =
            lerpTime > 0 ? (Time().realtimeSinceStartup - t0) / static_cast<double>(lerpTime) : 1;
        if (!(p < 1 - kEpsilon)) {
            cg->alpha = end;
            co_return;
        }
        cg->alpha = start + (end - start) * static_cast<float>(std::clamp(p, 0.0, 1.0));
        co_await NextFrame();
    }
}

// ---- completion

void GameManager::ShowLevelComplete() {
    StartSequence(CompleteLevel());
}

Sequence GameManager::CompleteLevel() {
    // The ending's skip and its own sequence can both get here; the level pays only once.
    if (levelCompleteLoading_) co_return;
    levelCompleteLoading_ = true;
    FadeOut();
    co_await WaitSeconds(1);
    if (!Engine::Get().LoadSceneAsync(scene_names::levelComplete)) levelCompleteLoading_ = false;
}

// ---- pause menus

void GameManager::PauseButton(const std::string& PauseButtonName) {
    PauseMenuButton(kWalkingPause, PauseButtonName);
}

void GameManager::PauseButton2(const std::string& PauseButtonName) {
    PauseMenuButton(kDrivingPause, PauseButtonName);
}

void GameManager::PauseMenuButton(const PauseMenu& menu, const std::string& name) {
    PlayClickSound();
    if (name == "GamePauseButton") {
        // The facade refuses a request while another advert attempt is under way, and the
        // menu would never open: the press only clicks, and the player presses again later.
        if (Ads() && Ads()->interstitialBusy()) return;
        if (MainGameSound::Instance) MainGameSound::Instance->ON_Pause();
        if (!Ads()) {
            // Without the ad manager there is no advert step to wait for.
            (this->*menu.afterAd)();
            return;
        }
        Ads()->LoadAndShowInterstitial(
            false, kPauseAdLocation, kAdLoadingTime,
            [self = Ref<GameManager>(this), afterAd = menu.afterAd] {
                if (self) (self.get()->*afterAd)();
            },
            kAdWaitTime);
    } else if (name == "ResumeButton") {
        CanvasGroup_On_Off(this->*menu.pausePanel, false);
        if (MainGameSound::Instance) MainGameSound::Instance->ON_Resume();
        Engine::Get().SetTimeScale(1);
    } else if (name == "ReplayButton" || name == "HomeButton") {
        Prefs().WriteInt(keys::MainMenuLoadScene,
                         name == "ReplayButton" ? keys::kLoadSceneReplay : keys::kLoadSceneHome);
        Engine::Get().SetTimeScale(1);
        leaving_ = true;
        StartSequence(MainMenuLoadScene());
    } else if (name == "PrivacyPolicy") {
        Engine::Get().SetTimeScale(1);
        if (Ads()) Ads()->PrivacyPolicy();
    } else if (name == "MoreGames") {
        Engine::Get().SetTimeScale(1);
        if (Ads()) Ads()->MoreGames();
    }
}

void GameManager::OpenPauseMenu(const PauseMenu& menu) {
    // Time stays stopped across a load, so a pause whose advert step ends once the next scene is
    // on its way would freeze that scene with no pause menu to lift it.
    if (leaving_ || levelCompleteLoading_) return;
    CanvasGroup_On_Off(this->*menu.pausingPanel, false);
    CanvasGroup_On_Off(this->*menu.pausePanel, true);
    Engine::Get().SetTimeScale(0);
}

void GameManager::PausingDelayAfterBufferFunctionality() {
    OpenPauseMenu(kWalkingPause);
}

void GameManager::Pausing2DelayAfterBufferFunctionality() {
    OpenPauseMenu(kDrivingPause);
}

Sequence GameManager::MainMenuLoadScene() {
    if (MainGameSound::Instance) MainGameSound::Instance->ON_Resume();
    const int choice = Prefs().ReadInt(keys::MainMenuLoadScene);
    const char* scene = choice == keys::kLoadSceneReplay ? scene_names::MainGame
                        : choice == keys::kLoadSceneHome ? scene_names::mainMenu
                                                         : nullptr;
    if (!scene) co_return;
    std::shared_ptr<AsyncOperation> load = Engine::Get().LoadSceneAsync(scene);
    while (load && !load->isDone())
        co_await NextFrame();
}

// ---- briefing, doctor panel and coins popup

void GameManager::ClosePopUpPanel() {
    PlayClickSound();
    StartSequence(ClosePopUpPanelLoad());
}

Sequence GameManager::ClosePopUpPanelLoad() {
    if (ObjectivePopupPanel && ObjectivePopupPanel->gameObject().childCount() > 0)
        if (auto* tween = ObjectivePopupPanel->gameObject().GetChild(0)->GetComponent<Tween>())
            tween->PlayBackward();
    SetPauseButtons(true);
    if (Ads()) Ads()->LoadApplovinInterstitial();
    co_await WaitSeconds(1);

    CanvasGroup_On_Off(ObjectivePopupPanel, false);
    SetActive(MotherActive, true);
    // Set by Next on the completion screen; cleared here so the advert shows once.
    if (Prefs().ReadInt(keys::MainGameShowPopupButtonAd) == 1) {
        if (Ads())
            Ads()->LoadAndShowInterstitial(false, kBriefingAdLocation, kAdLoadingTime, nullptr,
                                           kAdWaitTime);
        Prefs().WriteInt(keys::MainGameShowPopupButtonAd, 0);
        Prefs().Flush();
    }
}

void GameManager::ClosedoctorPanel() {
    PlayClickSound();
    SetActive(doctorPanel, false);
    ShowPlayer();
    CanvasGroup_On_Off(playerControls, true);
}

void GameManager::WatchAdForRequiredCoins() {
    PlayClickSound();
    if (Ads()) Ads()->FetchAndCheckRewardedAd("requiredWatchAdCoins", 0);
}

void GameManager::AftarWatchAdForRequiredCoins() {
    AddCoins(requiredWatchAdCoins, CoinCause::Reward);
    GetAllCoins();
    Prefs().WriteInt(keys::requiredCoinsSucces, 0);
    if (PopUpManager::instance) PopUpManager::instance->ShowPopUpForCoins(requiredWatchAdCoins);
    CloseForRequiredCoins();
}

void GameManager::CloseForRequiredCoins() {
    PlayClickSound();
    SetActive(CoinsPopup, false);
    Prefs().WriteInt(keys::requiredCoinsSucces, 0);
    ShowPlayer();
    CanvasGroup_On_Off(playerControls, true);
}

void GameManager::ShowingForRequiredCoins() {
    PlayClickSound();
    SetActive(doctorPanel, true);
    if (DoctorManager* store = DoctorManager::instance.get()) {
        store->SelectItems(0);
        store->SetButtonState();
    }
    SetActive(CoinsPopup, false);
    Prefs().WriteInt(keys::requiredCoinsSucces, 0);
}

}  // namespace momsim
