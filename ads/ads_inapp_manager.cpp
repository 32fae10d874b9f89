/*
 * Holds the fixed tables of interstitial locations, rewards and publisher pages, and the parts of
 * the manager that all advert formats share. A reward travels by key: a screen registers a handler
 * for a table row, a request leaves key and value in sName and temp, and GetReward finds the row,
 * counts it if it has a counter and calls the handler. Analytics and crash lines pass only once
 * Firebase is marked as initialized, and are dropped before that. Awake has to run first, since it
 * claims the single instance and sets the device model and the click limit's length.
 */
#include "ads/ads_inapp_manager.h"

#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <vector>

#include "ads/analytics_events.h"
#include "ads/firebase_rc.h"
#include "core/persistent_singleton.h"
#include "core/prefs_keys.h"
#include "platform/analytics.h"
#include "platform/engine.h"

namespace momsim {

namespace {

// The path of a game's page on the Android store's web host.
constexpr const char* kStorePath = "store/apps/details?id=";

// Each row gives the number, the caller, whether the caller shows its own loading screen, and the
// loading time in seconds. LoadAndShowInterstitial compares these with a call only while
// debugging; whether a location may show is decided by the remote list, so a new row here does not
// switch one on.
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

}  // namespace

// Puts every advert report under the one event name "ad"; the fields tell format and action apart.
void EmitAd(nlohmann::json fields) {
    Engine::Get().Emit("ad", std::move(fields));
}

// The view points at a constant table that lives as long as the program, so it may be kept.
std::span<const AdsInappManager::AdLocation> AdsInappManager::AdLocationTable() {
    return kAdLocations;
}

// Searches by the number in the row, not by position, so rows may be reordered. Null means the
// number is unknown, and callers have to test for it.
const AdsInappManager::AdLocation* AdsInappManager::FindAdLocation(int number) {
    for (const auto& row : kAdLocations)
        if (row.number == number) return &row;
    return nullptr;
}

std::span<const AdsInappManager::RewardRow> AdsInappManager::RewardTable() {
    return kRewards;
}

// The key must match exactly, capitals and odd spellings included: "Coins2k" is found, "coins2k"
// gives null.
const AdsInappManager::RewardRow* AdsInappManager::FindReward(const std::string& key) {
    for (const auto& row : kRewards)
        if (key == row.key) return &row;
    return nullptr;
}

std::span<const AdsInappManager::Publisher> AdsInappManager::PublisherTable() {
    return kPublishers;
}

void AdsInappManager::Awake() {
    // A manager that does not get the instance stops here and leaves the settings below untouched.
    if (!ClaimPersistentInstance(instance, *this)) return;
    DebugLog("ADSMANAGER:           INSTANCE HAS BEEN GIVEN");
    Engine::Get().app().keepAwake = true;
    deviceModel_ = Engine::Get().app().deviceModel;
    // The click limit lasts 24 hours. CheckTimeDifference reads number and unit together, so
    // changing one without the other changes the length.
    time = 24;
    selectTimeFrame = TimeFrame::Hours;
}

void AdsInappManager::OnEnable() {
    // A non-zero token means the handler is already attached; adding a second one would handle
    // each return to the game twice.
    if (appStateToken_) return;
    appStateToken_ = Engine::Get().ads().applicationStateChanged.Add(
        *this, [self = Ref<AdsInappManager>(*this)](bool paused) {
            if (self) self->OnAppStateChange(paused);
        });
}

void AdsInappManager::OnDisable() {
    if (!appStateToken_) return;
    Engine::Get().ads().applicationStateChanged.Remove(appStateToken_);
    // Back to zero, or the next OnEnable would believe it was still attached and skip the
    // registration.
    appStateToken_ = 0;
}

void AdsInappManager::DebugLog(const std::string& text) const {
    if (isDebugging) LogInfo(text);
}

// ---- remote settings

void AdsInappManager::UpdatedFirebaseKeys() {
    std::vector<std::string> echo;
    ReadSettings(Prefs(), settings_, isDebugging ? &echo : nullptr);
    for (const std::string& line : echo)
        LogInfo(line);
    SetBannerPosition();
}

// False for a device named in the comma-separated stored list. Blanks, tabs and line breaks are
// removed on both sides, so "Pixel 7" matches an entry " Pixel7", but upper and lower case still
// count.
bool AdsInappManager::GiveAccess() const {
    auto normalise = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        return s;
    };
    const std::string device = normalise(deviceModel_);
    for (const std::string& entry : SplitKeepingEmpty(Prefs().ReadString("device_model"), ','))
        if (normalise(entry) == device) return false;
    return true;
}

// ---- rewards

void AdsInappManager::GetReward() {
    const RewardRow* row = FindReward(sName);
    if (!row) {
        EmitAd({{"format", "rewarded"},
                {"action", "dropped"},
                {"key", sName},
                {"reason", "unknown-key"}});
        return;
    }
    auto handler = rewardHandlers_.find(row->key);
    // An entry with an empty handler counts as not registered, so it is not called and the counter
    // stays as it was.
    const bool registered = handler != rewardHandlers_.end() && handler->second;
    // The handler reads the counter, so it is saved before the handler runs; a handler whose
    // screen is gone gives the view back.
    int32_t before = 0;
    if (row->counter && registered) {
        before = Prefs().ReadInt(row->counter);
        // With 3 stored, the handler already reads 4. If it returns false, the 3 kept in before is
        // written back below, so a reward that was not given leaves no trace in the count.
        Prefs().WriteInt(row->counter, before + 1);
        Prefs().Flush();
    }
    if (row->logLine) LogInfo(row->logLine);
    const bool granted = registered && handler->second(temp);
    if (row->counter && registered && !granted) {
        Prefs().WriteInt(row->counter, before);
        Prefs().Flush();
    }
    DebugLog(std::string("ADSMANAGER:           REWARD ") + row->key +
             (granted ? " GIVEN BY " : " DROPPED, NO ") + row->handlerName);
    EmitAd({{"format", "rewarded"},
            {"action", granted ? "granted" : "dropped"},
            {"key", sName},
            {"value", temp}});
}

// Refuses keys that are not in the reward table, so a misspelt key shows up at registration and
// not when a player is due a reward. Registering again replaces the earlier handler of that key.
bool AdsInappManager::SetRewardHandler(const std::string& key, RewardHandler handler) {
    const RewardRow* row = FindReward(key);
    if (!row) {
        LogError("no reward key \"" + key + "\" to register a handler for");
        return false;
    }
    rewardHandlers_[row->key] = handler;
    return true;
}

// Takes the same path as a watched advert but without one. GetReward reads sName and temp, so this
// key and value replace those left by the last request.
void AdsInappManager::GrantReward(const std::string& key, int value) {
    sName = key;
    temp = value;
    GetReward();
}

// ---- analytics and crash log

void AdsInappManager::FirebaseLogEventInGame(const std::string& Log1) {
    if (!IsFirebaseInitialize) return;
    Engine::Get().analytics().LogEvent(Log1);
}

void AdsInappManager::FirebaseLogEventInGame(const std::string& Log1, const std::string& Log2,
                                             const std::string& Log3) {
    if (!IsFirebaseInitialize) return;
    Engine::Get().analytics().LogEvent(Log1, Log2, Log3);
}

// Called from the revenue events of the full-screen formats. The platform and currency are fixed;
// network, unit, format and revenue come from the advert itself.
void AdsInappManager::LogImpression(const AdInfo& info) {
    if (!IsFirebaseInitialize) return;
    Engine::Get().analytics().LogEvent(events::ad_impression,
                                       std::vector<AnalyticsParameter>{
                                           {events::ad_platform, std::string(events::AppLovin)},
                                           {events::ad_source, info.networkName},
                                           {events::ad_unit_name, info.adUnitIdentifier},
                                           {events::ad_format, info.adFormat},
                                           {events::value, info.revenue},
                                           {events::currency, std::string(events::USD)},
                                       });
}

void AdsInappManager::CrashLyticsLog(const std::string& Message) {
    if (!IsFirebaseInitialize) return;
    SendCrashLine(Message);
    DebugLog("In Crashlytics Function");
}

void AdsInappManager::CrashlyticsLogs(const std::string&) {}

// Repeats the test made in CrashLyticsLog because CheckPlacement calls it directly.
void AdsInappManager::SendCrashLine(const std::string& line) {
    if (IsFirebaseInitialize) Engine::Get().crashLog().Log(line);
}

// ---- links

void AdsInappManager::MoreGames() {
    OpenPublisherPage(false);
}

void AdsInappManager::PrivacyPolicy() {
    OpenPublisherPage(true);
}

// Opens the page of the publisher whose code the remote store_name carries, and remembers it
// separately for games and privacy pages.
void AdsInappManager::OpenPublisherPage(bool privacy) {
    const std::string& code = settings_.store_name;
    std::string& last = privacy ? privacyURL : moreGamesURL;
    for (const auto& p : kPublishers) {
        const std::string address = privacy ? p.privacyPage : p.developerPage;
        // A matching row without an address is passed over too: "pp" has a privacy page but no
        // games page, so only PrivacyPolicy finds something to open.
        if (code != p.code || address.empty()) continue;
        last = address;
        DebugLog("Store Name is: " + code);
        Engine::Get().OpenURL(address);
        return;
    }
    if (!showingNotification) {
        ShowNoInternetBar();
        CheckNetworkAvailablity();
        return;
    }
    if (!last.empty()) Engine::Get().OpenURL(last);
}

// Raises the notice and its flag together. If the timer cannot start, both are undone at once; a
// flag left standing would keep RateUs from ever raising the notice again.
void AdsInappManager::ShowNoInternetBar() {
    showingNotification = true;
    SetActive(noInternetNotification, true);
    if (!StartSequence(HideNoInternetNotification())) {
        SetActive(noInternetNotification, false);
        showingNotification = false;
    }
}

Sequence AdsInappManager::HideNoInternetNotification() {
    // In real seconds, so the notice also goes away while game time stands still.
    co_await WaitRealSeconds(2.8);
    SetActive(noInternetNotification, false);
    showingNotification = false;
}

// Builds the address of the game's store page, or returns an empty string when the host or the app
// identifier is unusable. Callers test for empty before opening it.
std::string AdsInappManager::StorePage() const {
    const bool web = storeHost.rfind("https://", 0) == 0 || storeHost.rfind("http://", 0) == 0;
    // The index of the first character after the scheme, 8 for https and 7 for http. Without "://"
    // the sum wraps round to 2, which does no harm because web is then false and the next line
    // returns.
    const size_t scheme = storeHost.find("://") + 3;
    if (!web || storeHost.size() <= scheme) return {};
    // The host part only: no spaces, quotes or anything a browser would read as more.
    for (size_t i = scheme; i < storeHost.size(); ++i) {
        const char c = storeHost[i];
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '/' &&
            c != ':')
            return {};
    }
    const std::string& id = Engine::Get().app().identifier;
    if (id.empty()) return {};
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return {};
    std::string host = storeHost;
    // back() is valid because the length test above guarantees at least one character after the
    // scheme. The slash is added only if missing, so the path is joined by exactly one.
    if (host.back() != '/') host += '/';
    return host + kStorePath + id;
}

// Does nothing on platforms other than Android, as the page is one of the Android store. Without a
// usable address the player gets the notice instead, unless it is already up.
void AdsInappManager::RateUs() {
    if (Engine::Get().app().platform != RuntimePlatform::Android) return;
    const std::string page = StorePage();
    if (page.empty()) {
        if (!showingNotification) ShowNoInternetBar();
        return;
    }
    Engine::Get().OpenURL(page);
}

}  // namespace momsim
