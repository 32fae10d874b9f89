/*
 * Runs the end of a level: it pays coins, raises the unlock counter, shows the result and leads to
 * the next scene. Start puts up the loading cover and starts AskForAdvert, whose end calls
 * startloadAfterBufferFunction, and that pays through HandleMode before AdvanceUnlock runs. Mode
 * and level are read from the preferences at each step, so the level key has to keep the finished
 * level until NextLevel moves it on. The rows of kModes hold what differs between modes. Two flags
 * guard the flow: paid_ stops a second payment, and leaving_ lets one exit button win.
 */
#include "economy/complete_manager.h"
#include "ads/analytics_events.h"

#include <limits>

#include "ads/ads_inapp_manager.h"
#include "core/coins.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "economy/fortune_wheel.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

using Row = completeManager::ModeRow;
using End = completeManager::AtLastLevel;

// Packs level indices into a bit mask that IsSpinLevel reads back by shifting. Levels({0, 4, 6})
// gives 1 + 16 + 64 = 81, and 81 >> 4 & 1 is 1, so level 4 is a wheel level. Indices have to stay
// within 0 to 31.
constexpr uint32_t Levels(std::initializer_list<int> levels) {
    uint32_t bits = 0;
    for (int l : levels)
        bits |= 1u << l;
    return bits;
}

// The nextMode entries form a ring: NewIsComming, GoodNews, Angel and back to NewIsComming.
// lastIndex is zero-based, so 6 means seven levels. Null log lines are allowed because Breadcrumb
// skips them.
constexpr Row kModes[] = {
    {modes::NewIsComming, keys::levelselectionNew, keys::levellockedNew, keys::CenterLevelPlayNew,
     events::FristModeLevel, modes::GoodNews, 6, Levels({0, 4, 6}), true, "if_NewIsComming",
     "else_NewIsComming", "End_NewIsComming", "startloadAfterBufferFunction_first_if",
     End::RaiseModeLock},
    {modes::GoodNews, keys::levelselectionGoodnew, keys::levellockedgoodnews,
     keys::CenterLevelPlayGoodnew, events::SecondModeLevel, modes::Angel, 6, Levels({3, 6}), false,
     nullptr, nullptr, nullptr, "startloadAfterBufferFunction_Second_if", End::RaiseModeLock},
    {modes::Angel, keys::levelselectionAngel, keys::levellockedangel, keys::CenterLevelPlayAngel,
     events::ThirdModeLevel, modes::NewIsComming, 5, Levels({3, 5}), false, "elseif_Angel",
     "elseif_Angel", nullptr, "startloadAfterBufferFunction_Third_if", End::PullBack},
};

constexpr int kAdLocation = 10;
constexpr float kAdLoadingTime = 4;
constexpr float kAdWait = 0.1f;

// An empty reference or an object without a Tween is passed over, so a scene may leave the
// container unset.
void PlayBackwardAny(const Ref<GameObject>& object) {
    if (GameObject* g = object.get())
        if (auto* t = g->GetComponent<Tween>()) t->PlayBackward();
}

// A prize the wheel won but has not credited yet is paid before the screen is left.
void SettleWheel() {
    if (FortuneWheel* wheel = FortuneWheel::Instance()) wheel->SettlePrize();
}

}  // namespace

std::span<const Row> completeManager::ModeTable() {
    return kModes;
}

// Compares the text with each row and returns a pointer into the static table, which stays valid
// for the whole run. An unknown mode gives null, and the callers then skip the mode's coins,
// unlocks and level change.
const Row* completeManager::FindMode(const std::string& mode) {
    for (const Row& r : kModes)
        if (mode == r.mode) return &r;
    return nullptr;
}

// The first screen to wake keeps the slot; a later one does not replace it.
void completeManager::Awake() {
    if (!Instance) Instance = this;
}

// Clears the slot just when it holds this object, so destroying a second screen leaves the
// registered one in place.
void completeManager::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

void completeManager::Breadcrumb(const char* line) const {
    if (line && AdsInappManager::instance) AdsInappManager::instance->CrashlyticsLogs(line);
}

void completeManager::Event(const std::string& value) const {
    if (AdsInappManager::instance)
        AdsInappManager::instance->FirebaseLogEventInGame(events::LevelCompletePanel,
                                                          events::ButtonClick, value);
}

// The cover goes up before the sequence starts because HandleMode, at the far end of that
// sequence, is what takes it down.
void completeManager::Start() {
    const float volume = Prefs().ReadFloat(keys::sound, keys::kSoundDefault);
    for (const Ref<AudioSource>& v : Voice)
        if (v) v->volume = volume;
    SetActive(loadingpanel, true);
    if (AdsInappManager::instance && AdsInappManager::instance->isDebugging)
        LogError("Ad location 10");
    StartSequence(AskForAdvert());
    if (AdsInappManager::instance) AdsInappManager::instance->ShowBanner();
    if (NEXT) NEXT->interactable = true;
}

Sequence completeManager::AskForAdvert() {
    // An interstitial still running from the level would swallow this request, and the screen
    // would wait on its loading cover for good: ask once it is over.
    if (AdsInappManager::instance && AdsInappManager::instance->interstitialBusy())
        co_await WaitUntil([] {
            // A vanished manager also ends the wait; otherwise the condition could no longer come
            // true.
            return !AdsInappManager::instance || !AdsInappManager::instance->interstitialBusy();
        });
    // Checked again here since the manager may have gone during the wait. With no advert to wait
    // for, the level is paid at once and the cover comes off.
    if (!AdsInappManager::instance) {
        startloadAfterBufferFunction();
        co_return;
    }
    AdsInappManager::instance->LoadAndShowInterstitial(
        false, kAdLocation, kAdLoadingTime,
        [self = Ref<completeManager>(this)] {
            // The reference is tested because the screen may be gone by the time the advert calls
            // back.
            if (self) self->startloadAfterBufferFunction();
        },
        kAdWait);
}

// The one entry to payment and unlocking. The flag is set before the work starts, so a repeated
// callback ends in the warning and adds no coins.
void completeManager::startloadAfterBufferFunction() {
    if (paid_) {
        LogWarning("completeManager: this level is already paid");
        return;
    }
    paid_ = true;
    HandleMode();
    AdvanceUnlock();
    if (SoundManager::instance) SoundManager::instance->PlayLevlCompSound();
    if (const Row* row = FindMode(Prefs().ReadString(keys::ModeName)))
        if (AdsInappManager::instance)
            AdsInappManager::instance->FirebaseLogEventInGame(
                events::LevelProgression, events::LevelStart,
                row->eventPrefix + std::to_string(Prefs().ReadInt(row->levelKey)));
}

// For NewIsComming at level 0 this pays total100 and opens the wheel, as bit 0 is set; at level 1
// it pays total and opens the completion panel. With an unknown mode nothing is paid, but spin
// stays false, so the cover still gives way to the completion panel.
void completeManager::HandleMode() {
    Breadcrumb("HandleMode");
    const Row* row = FindMode(Prefs().ReadString(keys::ModeName));
    bool spin = false;
    if (row) {
        const int level = Prefs().ReadInt(row->levelKey);
        spin = IsSpinLevel(*row, level);
        const int32_t amount = row->firstLevelPaysMore && level == 0 ? total100 : total;
        AddCoins(amount, CoinCause::Payout);
        if (totalincome) totalincome->text = std::to_string(amount);
        Breadcrumb(level == 0 ? row->payLogFirst : row->payLogOther);
        Breadcrumb(row->payLogEnd);
        Engine::Get().Emit("level-paid",
                           {{"mode", row->mode}, {"level", level}, {"coins", amount}});
    }
    SetActive(loadingpanel, false);
    Breadcrumb("loadingpanel");
    if (!spin && CompletePanel) {
        CompletePanel->SetActive(true);
        Breadcrumb("CompletePanel");
    }
    if (spin && SpainWheelPanel) {
        SpainWheelPanel->SetActive(true);
        Breadcrumb("SpainWheelPanel");
    }
    Prefs().Flush();
    Breadcrumb("End_HandleMode");
}

// Finishing the newest level opens the following one: level 2 with unlock counter 2 writes 3.
// Replaying level 1 with the counter at 3 leaves it at 3.
void completeManager::AdvanceUnlock() {
    const Row* row = FindMode(Prefs().ReadString(keys::ModeName));
    if (!row) return;
    const int level = Prefs().ReadInt(row->levelKey);
    const int unlocked = Prefs().ReadInt(row->unlockKey);
    if (level < row->lastIndex && level == unlocked) {
        Prefs().WriteInt(row->unlockKey, level + 1);
    } else if (row->atLastLevel == End::RaiseModeLock) {
        if (unlocked >= row->lastIndex) {
            const int32_t open = Prefs().ReadInt(keys::MODELOCKED);
            // Adding one to the largest int32_t would be signed overflow, so the counter stops
            // there.
            if (open < std::numeric_limits<int32_t>::max())
                Prefs().WriteInt(keys::MODELOCKED, open + 1);
        }
    } else if (unlocked > row->lastIndex) {
        // Angel has lastIndex 5, so a stored 6 is pulled back to 5.
        Prefs().WriteInt(row->unlockKey, row->lastIndex);
    }
    Prefs().Flush();
    Breadcrumb(row->unlockLog);
}

// Asks for the advert and logs the press; opening the wheel is left to SpinTrunOffAftarRwarded.
void completeManager::SpinTrunOff() {
    if (!AdsInappManager::instance) return;
    AdsInappManager::instance->FetchAndCheckRewardedAd("CompleteSpiner", 0);
    Event(events::SpinerButton);
}

void completeManager::SpinTrunOffAftarRwarded() {
    SetActive(CompletePanel, false);
    SetActive(SpainWheelPanel, true);
    if (GameObject* b = SpainWheelButton.get()) {
        b->SetActive(true);
        if (auto* button = b->GetComponent<Button>()) button->interactable = true;
    }
    // A wheel left earlier animated its buttons out; one advert buys one usable spin.
    if (FortuneWheel* wheel = FortuneWheel::Instance()) wheel->ShowSpinnerButtons();
    if (PopUpManager::instance) PopUpManager::instance->showPopUpForUnlockSpin();
    Event(events::AftarRewarded_SpinerButton);
}

void completeManager::NoThanksBtn() {
    PlayClickSound();
    Tween::PlayOn(TWOBTN, "TWO", false);
    Event(events::NothanksButton);
    // The buttons are swapped 0.3 seconds after the tween starts, which gives the outgoing pair
    // time to move.
    Invoke(
        [self = Ref<completeManager>(this)] {
            if (!self) return;
            SetActive(self->NOTHANKS, false);
            SetActive(self->XBUTTON, false);
            SetActive(self->MENU, true);
            SetActive(self->REPLAY, true);
            if (self->NEXT) self->NEXT->gameObject().SetActive(true);
        },
        0.3f);
}

// The background load replaces this scene, and this screen with it, once it is done; nothing
// here holds on to it.
bool completeManager::StartLoad(const char* scene) {
    return Engine::Get().LoadSceneAsync(scene) != nullptr;
}

// Shared by the menu, replay and next buttons. The first press takes the claim and later ones get
// false, so two exit sequences cannot overlap. A load that fails to start gives the claim back.
bool completeManager::ClaimLeave() {
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

void completeManager::GoToMenu() {
    if (!ClaimLeave()) return;
    StartSequence(Leave(events::HomeButton, scene_names::mainMenu));
}

void completeManager::GoToReplay() {
    if (!ClaimLeave()) return;
    StartSequence(Leave(events::ReplayButton, scene_names::MainGame));
}

// Two half-second waits put the load one second after the press. The wheel is settled before the
// first of them, so its prize does not depend on the sequence reaching its end.
Sequence completeManager::Leave(const char* logValue, const char* scene) {
    PlayClickSound();
    SettleWheel();
    Tween::PlayOn(COMPLETEUI, "COMPLETE", false);
    co_await WaitSeconds(0.5);
    PlayBackwardAny(completecontainer);
    co_await WaitSeconds(0.5);
    Event(logValue);
    if (!StartLoad(scene)) leaving_ = false;  // nothing to go to; the other buttons work again
}

void completeManager::GoToNextLevel() {
    Prefs().WriteInt(keys::MainGameShowPopupButtonAd, 1);
    Prefs().Flush();
    if (TouchGuardBlocks()) return;
    if (!ClaimLeave()) return;
    if (NEXT) NEXT->interactable = false;
    PlayClickSound();
    SettleWheel();
    Tween::PlayOn(COMPLETEUI, "COMPLETE", false);
    StartSequence(NextLevel());
}

// Waits 0.3 and then 0.7 seconds for the closing animation before the cover returns and the saved
// position moves on.
Sequence completeManager::NextLevel() {
    co_await WaitSeconds(0.3);
    PlayBackwardAny(completecontainer);
    co_await WaitSeconds(0.7);
    SetActive(conpletepanel, true);
    SetActive(loadingpanel, true);

    const Row* row = FindMode(Prefs().ReadString(keys::ModeName));
    // The trial branch returns before the level key is touched, so a trial does not advance the
    // player.
    if (row && Prefs().ReadInt(row->trialKey) == 1) {
        // A trial play ends on the menu; no trial outlives it, in any mode.
        for (const Row& r : kModes)
            Prefs().WriteInt(r.trialKey, 0);
        Prefs().Flush();
        Event(events::NextButton);
        if (!Engine::Get().LoadScene(scene_names::mainMenu)) leaving_ = false;
        co_return;
    }
    if (row) {
        const int level = Prefs().ReadInt(row->levelKey);
        // Level 2 becomes 3 in the same mode. Past the last index the next mode starts at 0, so
        // NewIsComming level 6 leads to GoodNews level 0. The unlock counters are not changed
        // here.
        if (level < row->lastIndex) {
            Prefs().WriteInt(row->levelKey, level + 1);
        } else if (const Row* next = FindMode(row->nextMode)) {
            Prefs().WriteString(keys::ModeName, next->mode);
            Prefs().WriteInt(next->levelKey, 0);
        }
    }
    // Saved before the load: once the next scene takes over this sequence is gone.
    Prefs().Flush();
    Event(events::NextButton);
    if (!StartLoad(scene_names::MainGame)) leaving_ = false;
}

}  // namespace momsim
