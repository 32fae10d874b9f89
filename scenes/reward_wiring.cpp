/*
 * Connects reward keys to the screens that pay them out. WireRewards walks one constant table and
 * registers each key with its handler on the ads manager. A handler holds no screen pointer: when
 * it runs, it looks up the current instance, returns false if there is none, and otherwise
 * forwards the call. Wiring can therefore come before the screens exist, and a rebuilt screen
 * needs no new registration.
 */
#include "scenes/reward_wiring.h"

#include "ads/ads_inapp_manager.h"
#include "economy/complete_manager.h"
#include "economy/doctor_manager.h"
#include "economy/fortune_wheel.h"
#include "level/game_manager.h"
#include "menu/level_selection.h"
#include "menu/main_menu.h"

namespace momsim::scenes {

namespace {

struct RewardWire {
    const char* key;
    // Handlers capture nothing, which lets the table be constexpr; whatever one needs must come
    // from its int argument or a lookup made inside it.
    AdsInappManager::RewardHandler handler;
};

// The carousel of a mode opens its next level, or grants the trial of level `temp`.
template <int mode>
bool UnlockLevel(int) {
    LevelSelection* carousel = LevelSelection::ForMode(mode);
    if (!carousel) return false;
    carousel->WatchAdToUnLockLevel();
    return true;
}

// The table row fixes the mode, while the level arrives with the call: "UnlockToPlay_GoodNews"
// invoked with 4 looks up the carousel of mode 2 and passes it 4.
template <int mode>
bool TrialLevel(int temp) {
    LevelSelection* carousel = LevelSelection::ForMode(mode);
    if (!carousel) return false;
    carousel->WatchAdToPlaylevel(temp);
    return true;
}

// One row per reward whose screen is built; later screens add theirs here.
constexpr RewardWire kWires[] = {
    {"requiredWatchAdCoins",
     [](int) {
         if (!GameManager::instance) return false;
         GameManager::instance->AftarWatchAdForRequiredCoins();
         return true;
     }},
    {"CompleteSpiner",
     [](int) {
         if (!completeManager::Instance) return false;
         completeManager::Instance->SpinTrunOffAftarRwarded();
         return true;
     }},
    {"OneTymTrySpin",
     [](int) {
         FortuneWheel* wheel = FortuneWheel::Instance();
         // The wheel's own result is passed on here, so false can also come from a wheel that
         // exists; the rows returning a plain true report only that the call was made.
         return wheel && wheel->SpinGetReward();
     }},
    {"SpinerDoubleRewarded",
     [](int) {
         FortuneWheel* wheel = FortuneWheel::Instance();
         return wheel && wheel->SpinerDoubleRewarded();
     }},
    {"Coins2k",
     [](int) {
         if (!DoctorManager::instance) return false;
         // This string, not the table key, tells the shared method which of the two coin rewards
         // was watched.
         DoctorManager::instance->AftarShowRewarded("Coins2kTry");
         return true;
     }},
    {"Coins4k",
     [](int) {
         if (!DoctorManager::instance) return false;
         DoctorManager::instance->AftarShowRewarded("Coins4kTry");
         return true;
     }},
    {"GivenCurrentCoins",
     [](int) {
         if (!DoctorManager::instance) return false;
         DoctorManager::instance->AftarGiveCoinsFormWatchAd();
         return true;
     }},
    {"MenuStore50Coins",
     [](int) {
         if (!MainMenu::instance) return false;
         MainMenu::instance->Coins500Before();
         return true;
     }},
    {"SecondMode",
     [](int) {
         if (!MainMenu::instance) return false;
         MainMenu::instance->SecondMode();
         return true;
     }},
    {"ThirdMode",
     [](int) {
         if (!MainMenu::instance) return false;
         MainMenu::instance->ThirdMode();
         return true;
     }},
    {"UnlockLevel_DoctorVisit", UnlockLevel<1>},
    {"UnlockLevel_GoodNews", UnlockLevel<2>},
    {"UnlockLevel_BabyArrival", UnlockLevel<3>},
    {"UnlockToPlay_DoctorVisit", TrialLevel<1>},
    {"UnlockToPlay_GoodNews", TrialLevel<2>},
    {"UnlockToPlay_BabyArrival", TrialLevel<3>},
};

}  // namespace

void WireRewards(AdsInappManager& ads) {
    for (const RewardWire& w : kWires)
        ads.SetRewardHandler(w.key, w.handler);
}

}  // namespace momsim::scenes
