#include "ads/ads_inapp_manager.h"

#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "core/persistent_singleton.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

namespace {

// Remote-settings cache keys this facade already reads.
constexpr const char* kAdLocationsKey = "adLocations";
constexpr const char* kStoreNameKey = "store_name";

constexpr const char* kAndroidStorePage = "https://play.google.com/store/apps/details?id=";

constexpr std::array<AdsInappManager::AdLocation, 11> kAdLocations{{
    {1, "MainMenu.playDelay", true, 6},
    {2, "MainMenu.beforebufferfunctionalityexit", false, 4},
    {3, "MainMenu.saveBtnSetting", false, 4},
    {4, "MainMenu.storeexitanim", false, 4},
    {5, "MainMenu.backFromModeSelectiondelay", false, 4},
    {6, "MainMenu level chosen (mode 1, 2 or 3)", false, 6},
    {7, "MainMenu back from a level carousel", false, 4},
    {8, "GameManager.PauseButton", false, 4},
    {9, "GameManager.ClosePopUpPanelLoad", false, 4},
    {10, "completeManager start-up", false, 4},
    {11, "Rating.CloseRateUs", false, 4},
}};

// Each screen registers the handlers of its rows (level carousels, doctor and shop, main menu,
// fortune wheel, completion screen, the game scene); a key nobody registered grants nothing.
constexpr std::array<AdsInappManager::RewardRow, 16> kRewards{{
    {"UnlockLevel_DoctorVisit", nullptr, nullptr, "LevelSelectionNew.WatchAdToUnLockLevel"},
    {"UnlockToPlay_DoctorVisit", nullptr, nullptr, "LevelSelectionNew.WatchAdToPlaylevel"},
    {"UnlockLevel_GoodNews", nullptr, nullptr, "LevelSelectionGoodNews.WatchAdToUnLockLevel"},
    {"UnlockToPlay_GoodNews", nullptr, nullptr, "LevelSelectionGoodNews.WatchAdToPlaylevel"},
    {"UnlockLevel_BabyArrival", nullptr, nullptr, "LevelSelectionAngel.WatchAdToUnLockLevel"},
    {"UnlockToPlay_BabyArrival", nullptr, nullptr, "LevelSelectionAngel.WatchAdToPlaylevel"},
    {"Coins2k", keys::Coins2kNnmber, nullptr, "DoctorManager.AftarShowRewarded(Coins2kTry)"},
    {"Coins4k", keys::Coins4kNnmber, nullptr, "DoctorManager.AftarShowRewarded(Coins4kTry)"},
    {"MenuStore50Coins", nullptr, "500 Coins Rewarded", "MainMenu.Coins500Before"},
    {"OneTymTrySpin", nullptr, nullptr, "FortuneWheel.SpinGetReward"},
    {"SecondMode", nullptr, nullptr, "MainMenu.SecondMode"},
    {"ThirdMode", nullptr, nullptr, "MainMenu.ThirdMode"},
    {"SpinerDoubleRewarded", nullptr, nullptr, "FortuneWheel.SpinerDoubleRewarded"},
    {"CompleteSpiner", nullptr, nullptr, "completeManager.SpinTrunOffAftarRwarded"},
    {"GivenCurrentCoins", nullptr, nullptr, "DoctorManager.AftarGiveCoinsFormWatchAd"},
    {"requiredWatchAdCoins", nullptr, nullptr, "GameManager.AftarWatchAdForRequiredCoins"},
}};

// Placeholder publisher pages on a reserved domain until the publisher hands over its own; the
// codes match what the remote "store_name" may carry.
constexpr std::array<AdsInappManager::Publisher, 12> kPublishers{{
    {"ms", "https://momsim.example/ms/games", "https://momsim.example/ms/privacy"},
    {"msg", "https://momsim.example/msg/games", "https://momsim.example/msg/privacy"},
    {"mf", "https://momsim.example/mf/games", "https://momsim.example/mf/privacy"},
    {"lp", "https://momsim.example/lp/games", "https://momsim.example/lp/privacy"},
    {"hc", "https://momsim.example/hc/games", "https://momsim.example/hc/privacy"},
    {"bb", "https://momsim.example/bb/games", "https://momsim.example/bb/privacy"},
    {"ns", "https://momsim.example/ns/games", "https://momsim.example/ns/privacy"},
    {"dl", "https://momsim.example/dl/games", "https://momsim.example/dl/privacy"},
    {"sh", "https://momsim.example/sh/games", "https://momsim.example/sh/privacy"},
    {"cg", "https://momsim.example/cg/games", "https://momsim.example/cg/privacy"},
    {"tg", "https://momsim.example/tg/games", "https://momsim.example/tg/privacy"},
    {"pp", "", "https://momsim.example/pp/privacy"},
}};

// Empty entries are kept: "" is one entry, "1__0" three.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

void EmitAd(nlohmann::json fields) {
    Engine::Get().Emit("ad", std::move(fields));
}

}  // namespace

std::span<const AdsInappManager::AdLocation> AdsInappManager::AdLocationTable() {
    return kAdLocations;
}

const AdsInappManager::AdLocation* AdsInappManager::FindAdLocation(int number) {
    for (const auto& row : kAdLocations)
        if (row.number == number) return &row;
    return nullptr;
}

std::span<const AdsInappManager::RewardRow> AdsInappManager::RewardTable() {
    return kRewards;
}

const AdsInappManager::RewardRow* AdsInappManager::FindReward(const std::string& key) {
    for (const auto& row : kRewards)
        if (key == row.key) return &row;
    return nullptr;
}

std::span<const AdsInappManager::Publisher> AdsInappManager::PublisherTable() {
    return kPublishers;
}

void AdsInappManager::Awake() {
    if (!ClaimPersistentInstance(instance, *this)) return;
    DebugLog("ADSMANAGER:           INSTANCE HAS BEEN GIVEN");
    Engine::Get().app().keepAwake = true;
    deviceModel_ = Engine::Get().app().deviceModel;
}

void AdsInappManager::DebugLog(const std::string& text) const {
    if (isDebugging) LogInfo(text);
}

// ---- interstitials

void AdsInappManager::LoadAndShowInterstitial(bool hasCustomLoading, int noOfLocation,
                                              float loadingTime, std::function<void()> callBack,
                                              float waitTime) {
    if (interstitialLoadingAndShowingCalled) {
        DebugLog("ADSMANAGER:           BOOL IS NOT FALSE AGAIN");
        EmitAd({{"format", "interstitial"}, {"action", "ignored"}, {"location", noOfLocation}});
        return;
    }
    interstitialLoadingAndShowingCalled = true;
    EmitAd({{"format", "interstitial"},
            {"action", "request"},
            {"location", noOfLocation},
            {"customLoading", hasCustomLoading},
            {"loadingTime", loadingTime},
            {"waitTime", waitTime}});
    if (isDebugging) {
        const AdLocation* known = FindAdLocation(noOfLocation);
        if (!known) {
            LogInfo("ADSMANAGER:           LOCATION " + std::to_string(noOfLocation) +
                    " IS NOT ONE OF THE GAME'S PLACEMENTS");
        } else {
            LogInfo("ADSMANAGER:           INTERSTITIAL REQUESTED AT LOCATION " +
                    std::to_string(noOfLocation) + " BY " + known->caller);
            if (known->customLoading != hasCustomLoading || known->loadingTime != loadingTime)
                LogInfo("ADSMANAGER:           LOCATION " + std::to_string(noOfLocation) +
                        " CALLED WITH OTHER LOADING THAN ITS PLACEMENT");
        }
    }

    switch (CheckPlacement(noOfLocation)) {
        case Placement::SwitchedOff:
            FinishInterstitial(callBack, noOfLocation, "location-off");
            return;
        case Placement::OutOfRange:
            FinishInterstitial(callBack, noOfLocation, "out-of-range");
            return;
        case Placement::Allowed:
            break;
    }
    // A NaN or negative wait would never end (or end oddly); the caller must not be held.
    if (!std::isfinite(waitTime) || waitTime < 0) waitTime = 0;
    // An inactive manager runs no sequences; the caller still gets its continuation.
    if (!gameObject().activeInHierarchy() || gameObject().destroying()) {
        FinishInterstitial(callBack, noOfLocation, "no-ad");
        return;
    }
    StartSequence(InterstitialAfterWait(noOfLocation, std::move(callBack), waitTime));
}

AdsInappManager::Placement AdsInappManager::CheckPlacement(int noOfLocation) {
    if (isTesting) return Placement::Allowed;
    const std::string n = std::to_string(noOfLocation);
    if (!Prefs().Contains(kAdLocationsKey)) {
        LogWarning(
            "Your location is not present in the array. Either firebase is not initialized or "
            "your location no number is greater then you have given" +
            n);
        return Placement::Allowed;
    }
    const std::vector<std::string> entries =
        SplitKeepingEmpty(Prefs().ReadString(kAdLocationsKey), '_');
    // Numbers below 1 have no entry either; treating them as allowed would index before the list.
    if (noOfLocation < 1 || static_cast<size_t>(noOfLocation) > entries.size()) {
        LogWarning("DEV ISSUE:- LOCATION NOT DEFINED PROPERLY. PLEASE CHECK YOUR IMPLEMENTATION");
        SendCrashLine("DEV ISSUE:- ARRAY OUT OF BOUNDS ERROR WHILE CALLING INTERSTITIAL");
        return Placement::OutOfRange;
    }
    if (entries[noOfLocation - 1] == "0") {
        LogWarning("not allowed to show interstitial at location: " + n);
        return Placement::SwitchedOff;
    }
    LogWarning("Showing Interstitial at Location: " + n);
    return Placement::Allowed;
}

Sequence AdsInappManager::InterstitialAfterWait(int noOfLocation, std::function<void()> callBack,
                                                float waitTime) {
    co_await WaitRealSeconds(waitTime);
    if (!CheckNetworkAvailablity() || !InterstitialsReady()) {
        DebugLog("**SHOW INTERSTITIAL FUNCTION**: RUNNING NO AD FUNCTIONALITY");
        FinishInterstitial(callBack, noOfLocation, "no-ad");
        co_return;
    }
}

void AdsInappManager::FinishInterstitial(const std::function<void()>& callBack, int noOfLocation,
                                         const char* reason) {
    interstitialLoadingAndShowingCalled = false;
    EmitAd({{"format", "interstitial"},
            {"action", "continue"},
            {"location", noOfLocation},
            {"reason", reason}});
    if (!callBack) return;
    // The continuation may destroy this manager; nothing of it is touched afterwards.
    try {
        callBack();
    } catch (const std::exception& e) {
        LogError("ADSMANAGER: continuation of interstitial location " +
                 std::to_string(noOfLocation) + " failed: " + e.what());
    } catch (...) {
        LogError("ADSMANAGER: continuation of interstitial location " +
                 std::to_string(noOfLocation) + " failed");
    }
}

void AdsInappManager::LoadApplovinInterstitial() {
    // Interstitials are never started in this build, so the load condition is never met.
    DebugLog("ADSMANAGER:               Interstitial Ad Load Cancelled: Condition not met.");
    EmitAd({{"format", "interstitial"}, {"action", "preload"}, {"result", "cancelled"}});
}

// ---- rewarded

void AdsInappManager::FetchAndCheckRewardedAd(const std::string& rewardID, int rewardint) {
    sName = rewardID;
    temp = rewardint;
    EmitAd(
        {{"format", "rewarded"}, {"action", "request"}, {"key", rewardID}, {"value", rewardint}});
    if (CheckNetworkAvailablity() && RewardedReady()) return;
    DebugLog(
        "ADSMANAGER:           **REWARDED FETCH AND CHECK FUNCTIONALITY**: REWARDED AD IS NOT "
        "INITIALIZED ");
    NoAdHidePanel();
}

void AdsInappManager::NoAdHidePanel() {
    SetActive(LoadingAdPanel, false);
    SetActive(NoAdAvailablePanel, true);
    EmitAd({{"format", "rewarded"}, {"action", "no-ad"}, {"key", sName}});
    // Overlapping notices each hide the panel at their own end. A manager that cannot run the
    // timer does not leave the notice up for good.
    if (!StartSequence(HideNoAdNotice())) SetActive(NoAdAvailablePanel, false);
}

Sequence AdsInappManager::HideNoAdNotice() {
    co_await WaitRealSeconds(1.5);
    SetActive(NoAdAvailablePanel, false);
}

void AdsInappManager::GetReward() {
    const RewardRow* row = FindReward(sName);
    if (!row) {
        EmitAd({{"format", "rewarded"},
                {"action", "dropped"},
                {"key", sName},
                {"reason", "unknown-key"}});
        return;
    }
    // The handler reads the counter, so it is saved before the handler runs.
    if (row->counter) {
        Prefs().WriteInt(row->counter, Prefs().ReadInt(row->counter) + 1);
        Prefs().Flush();
    }
    if (row->logLine) LogInfo(row->logLine);
    auto handler = rewardHandlers_.find(row->key);
    const bool granted = handler != rewardHandlers_.end() && handler->second(temp);
    DebugLog(std::string("ADSMANAGER:           REWARD ") + row->key +
             (granted ? " GIVEN BY " : " DROPPED, NO ") + row->handlerName);
    EmitAd({{"format", "rewarded"},
            {"action", granted ? "granted" : "dropped"},
            {"key", sName},
            {"value", temp}});
}

bool AdsInappManager::SetRewardHandler(const std::string& key, RewardHandler handler) {
    const RewardRow* row = FindReward(key);
    if (!row) {
        LogError("no reward key \"" + key + "\" to register a handler for");
        return false;
    }
    rewardHandlers_[row->key] = handler;
    return true;
}

void AdsInappManager::GrantReward(const std::string& key, int value) {
    sName = key;
    temp = value;
    GetReward();
}

// ---- banner and MREC: only the wish is kept until a banner network exists

void AdsInappManager::ShowBanner() {
    DebugLog("ADSMANAGER:               show banner ad");
    isBannerShowing = true;
    EmitAd({{"format", "banner"}, {"action", "show"}});
}

void AdsInappManager::HideBanner() {
    isBannerShowing = false;
    SetActive(BannerBackImage, false);
    DebugLog("ADSMANAGER:           BANNER AD HIDE IS CALLED");
    EmitAd({{"format", "banner"}, {"action", "hide"}});
}

void AdsInappManager::ShowMREC() {
    isMrecShowing = true;
    DebugLog("ADSMANAGER:      MREC AD LOAD REQUEST SENT");
    EmitAd({{"format", "mrec"}, {"action", "show"}});
}

void AdsInappManager::HideMREC() {
    isMrecShowing = false;
    EmitAd({{"format", "mrec"}, {"action", "hide"}});
}

// ---- analytics and crash log

void AdsInappManager::FirebaseLogEventInGame(const std::string& Log1) {
    if (!IsFirebaseInitialize) return;
    Engine::Get().Emit("analytics", {{"name", Log1}});
}

void AdsInappManager::FirebaseLogEventInGame(const std::string& Log1, const std::string& Log2,
                                             const std::string& Log3) {
    if (!IsFirebaseInitialize) return;
    Engine::Get().Emit("analytics", {{"name", Log1}, {"param", Log2}, {"value", Log3}});
}

void AdsInappManager::CrashLyticsLog(const std::string& Message) {
    if (!IsFirebaseInitialize) return;
    SendCrashLine(Message);
    DebugLog("In Crashlytics Function");
}

void AdsInappManager::CrashlyticsLogs(const std::string&) {}

void AdsInappManager::SendCrashLine(const std::string& line) {
    if (IsFirebaseInitialize) Engine::Get().Emit("crashlog", {{"line", line}});
}

// ---- links

void AdsInappManager::MoreGames() {
    OpenPublisherPage(false);
}

void AdsInappManager::PrivacyPolicy() {
    OpenPublisherPage(true);
}

void AdsInappManager::OpenPublisherPage(bool privacy) {
    const std::string code = Prefs().ReadString(kStoreNameKey);
    std::string& last = privacy ? privacyURL : moreGamesURL;
    for (const auto& p : kPublishers) {
        const std::string address = privacy ? p.privacyPage : p.developerPage;
        if (code != p.code || address.empty()) continue;
        last = address;
        DebugLog("Store Name is: " + code);
        Engine::Get().OpenURL(address);
        return;
    }
    if (!showingNotification) {
        showingNotification = true;
        SetActive(noInternetNotification, true);
        if (!StartSequence(HideNoInternetNotification())) {
            SetActive(noInternetNotification, false);
            showingNotification = false;
        }
        CheckNetworkAvailablity();
        return;
    }
    if (!last.empty()) Engine::Get().OpenURL(last);
}

Sequence AdsInappManager::HideNoInternetNotification() {
    co_await WaitRealSeconds(2.8);
    SetActive(noInternetNotification, false);
    showingNotification = false;
}

void AdsInappManager::RateUs() {
    if (Engine::Get().app().platform != RuntimePlatform::Android) return;
    Engine::Get().OpenURL(kAndroidStorePage + Engine::Get().app().identifier);
}

bool AdsInappManager::CheckNetworkAvailablity() {
    const bool reachable = Engine::Get().app().reachability != NetworkReachability::NotReachable;
    DebugLog(reachable ? "Net Available_hai" : "Net Available_nahi");
    return reachable;
}

}  // namespace momsim
