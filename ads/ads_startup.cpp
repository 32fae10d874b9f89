// The start-up chain (analytics, remote settings, the ad SDK, then each format) and the two view
// formats, banner and MREC.
#include <algorithm>
#include <array>
#include <cmath>

#include "ads/ads_inapp_manager.h"
#include "ads/analytics_events.h"
#include "ads/firebase_rc.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

namespace {

using F = AdFormat;

// The text lists hold the keys CanWeInitialized looks up in the cache before the format may start.
// A switch key is tested here only for having some text, so a switch that is cached but off passes
// this list and is stopped later by the flag in the format's row.
constexpr const char* kBannerTexts[] = {
    "show_banner_ad",      "applovin_banner_id", "stopRequestingBannerAfterNofill",
    "usingAdaptiveBanner", "show_black_image",   "banner_position"};
constexpr const char* kBannerNumbers[] = {"banner_retry_delay_attempt_times",
                                          "banner_ad_retry_delay"};
// The MREC has no list of numbers: its load failure handler books no timed retry, so it needs no
// delay setting. Its row passes an empty span and the number loop in CanWeInitialized does
// nothing.
constexpr const char* kMrecTexts[] = {"show_mrec_ad", "stopRequestingMrecAfterNofill",
                                      "applovin_mrec_id"};
// The interstitial also waits for adLocations, so it cannot pass the check before the placement
// setting has been cached.
constexpr const char* kInterstitialTexts[] = {"show_interstitial_ad",
                                              "applovin_interstitial_id",
                                              "stopRequestingInterstitialAfterNofill",
                                              "sendInterstitialRequestAfterShowingAd",
                                              "requestInterstitialOnInitialize",
                                              "adLocations"};
constexpr const char* kInterstitialNumbers[] = {"interstitialRetryDelay"};
constexpr const char* kRewardedTexts[] = {"show_rewarded_ad", "stopRequestingRewardedAfterNofill",
                                          "applovin_rewarded_id", "requestRewardedOnInitialize",
                                          "sendRewardedRequestAfterShowingAd"};
constexpr const char* kRewardedNumbers[] = {"rewardedRetryDelay"};
constexpr const char* kAppOpenTexts[] = {"show_appopen_ad", "stopRequestingAppopenAfterNofill",
                                         "applovin_appopen_id"};

using Row = AdsInappManager::FormatStart;
using S = AdSettings;

// In the order the steps are first tried after the SDK has started.
const std::array<Row, kAdFormats> kStarts{{
    {F::Banner, "banner", "InitializeBannerAds", 0.1f, "show_banner_ad", &S::show_banner_ad,
     kBannerTexts, kBannerNumbers,
     "APP BANNER AD INITIALIZATION IS FAILED BECAUSE FIREBASE VALUES ARE NOT FETCHED YET"},
    {F::Interstitial, "interstitial", "InitializeApplovinInterstitialAds", 0.5f,
     "show_interstitial_ad", &S::show_interstitial_ad, kInterstitialTexts, kInterstitialNumbers,
     "INTERSTITIAL AD INITIALIZATION IS FAILED BECAUSE FIREBASE VALUES ARE NOT FETCHED YET"},
    {F::AppOpen,
     "appopen",
     "AppOpenAdInitialize",
     1.0f,
     "show_appopen_ad",
     &S::show_appopen_ad,
     kAppOpenTexts,
     {},
     "APP OPEN AD INITIALIZATION IS FAILED BECAUSE FIREBASE VALUES ARE NOT FETCHED YET"},
    {F::Mrec,
     "mrec",
     "InitializeMRecAds",
     1.5f,
     "show_mrec_ad",
     &S::show_mrec_ad,
     kMrecTexts,
     {},
     "MREC AD INITIALIZATION IS FAILED BECAUSE FIREBASE VALUES ARE NOT FETCHED YET"},
    {F::Rewarded, "rewarded", "InitializeApplovinRewardedAds", 2.0f, "show_rewarded_ad",
     &S::show_rewarded_ad, kRewardedTexts, kRewardedNumbers,
     "REWARDED AD INITIALIZATION IS FAILED BECAUSE FIREBASE VALUES ARE NOT FETCHED YET"},
}};

// A format that keeps finding its settings missing is tried again this many times.
constexpr int kStartRetries = 6;
// Stored in StartState::multiplier to mark a format as given up for the run. It must stay above
// kStartRetries so that it can't be mistaken for a retry count. InitializeFormat returns at once
// when it finds it, and checkerMultiplier shows it to callers.
constexpr int kSwitchedOff = 99;
constexpr float kFirstRecall = 5;
// Added to the recall after each booked retry. The wait is recall times attempt number, so the
// gaps widen faster than linearly.
constexpr float kRecallStep = 2;
// The waits that InitializeFormat works out for itself: 5x1, 7x2, 9x3, 11x4, 13x5 and 15x6, 245
// seconds in total. InitializeFormat does not read this table, so a change to the first recall,
// the step or the retry count must be repeated here.
constexpr std::array<float, kStartRetries> kRetryDelays{5, 14, 27, 44, 65, 90};

// Whatever the remote settings say, a failing banner is retried a bounded number of times and
// never faster than this.
constexpr float kMaxBannerRetries = 20;
// Lower limit in seconds: a configured delay of 0.2 becomes 1, and a zero or negative one can't
// turn failed loads into a tight request loop.
constexpr float kMinRetryDelay = 1;

// Ties the text of the banner_position setting to the SDK's position and to the screen edge the
// background strip is anchored to.
struct PositionRow {
    const char* text;
    AdViewPosition position;
    bool top;
};
constexpr PositionRow kPositions[] = {
    {"top_left", AdViewPosition::TopLeft, true},
    {"top_center", AdViewPosition::TopCenter, true},
    {"top_right", AdViewPosition::TopRight, true},
    {"bottom_left", AdViewPosition::BottomLeft, false},
    {"bottom_center", AdViewPosition::BottomCenter, false},
    {"bottom_right", AdViewPosition::BottomRight, false},
};

// The reference canvas the screens are laid out on.
constexpr float kCanvasHeight = 1080;

// Looks the SDK up through the engine on each use, so no pointer to it is kept between calls.
AdSdk& Sdk() {
    return Engine::Get().ads();
}

// What the screens want of the banner and the MREC, beside what the SDK is asked.
void EmitWish(const char* format, const char* action) {
    EmitAd({{"format", format}, {"action", action}});
}

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const AdsInappManager::FormatStart> AdsInappManager::FormatTable() {
    return kStarts;
}

// Linear search by format, because the table is in start order and not in enum order; never index
// it with Index(format). All five formats have a row, so the final return only gives the compiler
// and an out-of-range value a valid reference.
const AdsInappManager::FormatStart& AdsInappManager::Row(Format format) {
    for (const auto& row : kStarts)
        if (row.format == format) return row;
    return kStarts[0];
}

std::span<const float> AdsInappManager::StartRetryDelays() {
    return kRetryDelays;
}

// Reads the flag that each format's creation sets. InitializeFormat relies on it to avoid creating
// a format twice when a late retry and a direct call overlap.
bool AdsInappManager::formatCreated(Format f) const {
    switch (f) {
        case F::Banner:
            return isBannerInitialized;
        case F::Mrec:
            return isMrecInitialize;
        case F::Interstitial:
            return isInterstitialInitialized;
        case F::Rewarded:
            return isRewardedInitialized;
        case F::AppOpen:
            return isAppOpenAdInitialized;
    }
    return false;
}

// ---- the chain

void AdsInappManager::Update() {
    // The flag is set before any work, so the chain is begun from here once, even if Update is
    // called again.
    if (started_) return;
    started_ = true;
    // Only this first update has work. The base hook notes that the hook is empty, which takes
    // the manager out of the frame's updates for good.
    Component::Update();
    if (isDebugging) {
        LogInfo(
            "Changelogs_1 # ( Ad Limit ) If User Click Admob Ads Ten Times Then Ads Will Not Show "
            "Next 24 Hours");
        LogInfo("Changelogs_2 # ( Record Ad Impression )");
        LogInfo(
            "Changelogs_3 # ( Interstitial, Rewarded, AppOpen Ad Request Sends By Developers )");
    }
    AnalyticsInitialize();
}

void AdsInappManager::AnalyticsInitialize() {
    const NetworkReachability reach = Engine::Get().app().reachability;
    // Being offline ends the chain here without booking a retry. It is picked up again by
    // CheckNetworkAvailablity, which calls this method once the network is back and the SDK has
    // still not started.
    if (reach == NetworkReachability::NotReachable) {
        DebugLog("ADSMANAGER:               FIREBASE IS NOT INITIALIZED BECAUSE OF NO INTERNET");
        return;
    }
    // The answer comes through a callback that may run after the manager is gone, hence the Ref
    // test before the member call.
    Engine::Get().analytics().CheckAndFixDependenciesAsync(
        [self = Ref<AdsInappManager>(*this)](DependencyStatus status) {
            if (self)
                self->OnDependencies(status == DependencyStatus::Available,
                                     DependencyStatusName(status));
        });
}

// The step between analytics and the remote settings. On failure IsFirebaseInitialize keeps its
// value and the remote settings are not started, so the chain goes no further from here.
void AdsInappManager::OnDependencies(bool available, const std::string& status) {
    if (!available) {
        LogError("Could not resolve all Firebase dependencies: " + status);
        return;
    }
    Engine::Get().crashLog().SetReportUncaughtExceptionsAsFatal(true);
    // Set before the remote settings start, so anything FirebaseRCInit triggers already sees
    // servicesReady() as true. Without an FRC the chain stops after this line.
    IsFirebaseInitialize = true;
    if (FRC) FRC->FirebaseRCInit();
}

void AdsInappManager::AdsInitialize() {
    // CheckNetworkAvailablity can run the earlier steps more than once before the SDK is up. This
    // guard keeps a repeated arrival from subscribing again and starting the SDK a second time.
    if (isAdsInitialized) return;
    isAdsInitialized = true;
    // Subscribe before InitializeSdk, or a started event raised during that call would be missed
    // and no format would ever be booked.
    Sdk().sdkInitialized.Add(*this, [self = Ref<AdsInappManager>(*this)] {
        if (self) self->OnSdkInitialized();
    });
    Sdk().InitializeSdk();
}

void AdsInappManager::OnSdkInitialized() {
    // A repeated started event would otherwise book a second set of first tries for the five
    // formats.
    if (isMaxSDKInitialized) return;
    isMaxSDKInitialized = true;
    for (const auto& row : kStarts) {
        const Format format = row.format;
        // The first tries are staggered from 0.1 seconds for the banner to 2.0 for rewarded, so
        // the formats do not all start together. From then on each format follows its own retry
        // count in starts_.
        Invoke([this, format] { InitializeFormat(format); }, row.afterSdkStarted);
    }
}

bool AdsInappManager::CheckNetworkAvailablity() {
    const bool reachable = Engine::Get().app().reachability != NetworkReachability::NotReachable;
    DebugLog(reachable ? "Net Available_hai" : "Net Available_nahi");
    // More than a query: while the SDK has not started, a positive answer also restarts the chain
    // from analytics. This lets a game launched offline get its adverts later, when some caller
    // asks about the network.
    if (reachable && !isMaxSDKInitialized) AnalyticsInitialize();
    return reachable;
}

// ---- the format start-up checker

bool AdsInappManager::CanWeInitialized(Format format) const {
    if (!isMaxSDKInitialized) return false;
    const FormatStart& row = Row(format);
    const PrefsStore& prefs = Engine::Get().prefs();
    for (const char* key : row.texts)
        if (prefs.ReadString(key).empty()) return false;
    for (const char* key : row.numbers)
        if (prefs.ReadFloat(key, 0) == kNotFetched) return false;
    // Reads the AdSettings switch that the row names through a pointer to member, which lets one
    // function serve all five formats.
    return settings_.*row.on;
}

// Each call is one attempt, and a failed one books the next. For a banner whose settings never
// arrive, the tries fall about 0.1, 5.1, 19.1, 46.1, 90.1, 155.1 and 245.1 seconds after the SDK
// started. By the seventh the multiplier is 6, so the retry branch is skipped and CreateFormat
// decides, giving up if there is no unit id.
void AdsInappManager::InitializeFormat(Format format) {
    const FormatStart& row = Row(format);
    StartState& state = starts_[Index(format)];
    if (state.multiplier == kSwitchedOff || formatCreated(format)) return;
    if (!CanWeInitialized(format) && state.multiplier < kStartRetries) {
        // Separates "not known yet" from "switched off". A missing switch key, or a switch that is
        // on while something else is missing, is worth waiting for. A cached switch that is off is
        // final, and the format is marked as given up without using its retries.
        if (!Prefs().Contains(row.switchKey) || settings_.*row.on) {
            // Raised before the delay is computed, so the first retry multiplies by 1 and not by
            // 0: 5 x 1 = 5 seconds, then 7 x 2 = 14.
            ++state.multiplier;
            const float delay = state.recall * static_cast<float>(state.multiplier);
            Invoke([this, format] { InitializeFormat(format); }, delay);
            state.recall += kRecallStep;
            DebugLog(row.retryLine);
            DebugLog("WILL FETCH AFTER: " + std::to_string(delay) + "SECONDS");
        } else {
            state.multiplier = kSwitchedOff;
        }
        return;
    }
    // If either check fails, no further try is booked and the format is not marked as given up, so
    // a later call of InitializeFormat can still create it.
    if (CheckTimeDifference() && CheckNetworkAvailablity()) CreateFormat(format);
}

// Picks the unit id from the settings, rejects an unusable one, stores a copy and then runs the
// format's own creation. The result is false only when there is no usable id; the text "false"
// counts as none.
bool AdsInappManager::CreateFormat(Format format) {
    const std::string* id = nullptr;
    switch (format) {
        case F::Banner:
            id = &settings_.applovin_banner_id;
            break;
        case F::Mrec:
            id = &settings_.applovin_mrec_id;
            break;
        case F::Interstitial:
            id = &settings_.applovin_interstitial_id;
            break;
        case F::Rewarded:
            id = &settings_.applovin_rewarded_id;
            break;
        case F::AppOpen:
            id = &settings_.applovin_appopen_id;
            break;
    }
    // No unit to ask for: the format stays off for the run.
    if (id->empty() || *id == "false") {
        DebugLog(std::string("ADSMANAGER:      NO AD UNIT FOR ") + Row(format).name);
        starts_[Index(format)].multiplier = kSwitchedOff;
        return false;
    }
    // The unit stays the format's for the run, whatever later settings say.
    units_[static_cast<size_t>(Index(format))] = *id;
    // The id must be in units_ by now, because the creation methods and later load, show and hide
    // calls read it through Unit() and not from the settings.
    switch (format) {
        case F::Banner:
            CreateBanner();
            break;
        case F::Mrec:
            CreateMrec();
            break;
        case F::Interstitial:
            CreateInterstitial();
            break;
        case F::Rewarded:
            CreateRewarded();
            break;
        case F::AppOpen:
            CreateAppOpen();
            break;
    }
    return true;
}

// ---- banner

void AdsInappManager::SetBannerPosition() {
    for (const PositionRow& p : kPositions) {
        if (settings_.banner_position != p.text) continue;
        currentBannerPosition_ = p.position;
        if (BannerBackImage)
            if (auto* rt = BannerBackImage->GetComponent<RectTransform>()) {
                // Anchors and pivot share one vertical edge, 1 for top and 0 for bottom, and the
                // offset is zero. The strip therefore sits against that edge and grows into the
                // screen when SizeBannerStrip sets its height.
                const float edge = p.top ? 1.0f : 0.0f;
                rt->anchorMin = {0, edge, 0};
                rt->anchorMax = {1, edge, 0};
                rt->pivot = {0.5f, edge, 0};
                rt->anchoredPosition = {0, 0, 0};
            }
        return;
    }
}

void AdsInappManager::SizeBannerStrip() {
    const ApplicationState& app = Engine::Get().app();
    auto* rt = BannerBackImage ? BannerBackImage->GetComponent<RectTransform>() : nullptr;
    // Without a screen there is nothing to measure against yet.
    if (!rt || app.screenHeight <= 0) return;
    // Used when the strip has no parent, the parent has no RectTransform, or its height is not
    // positive.
    float parentHeight = kCanvasHeight;
    if (GameObject* parent = BannerBackImage->parent())
        if (auto* prt = parent->GetComponent<RectTransform>())
            if (prt->sizeDelta.y > 0) parentHeight = prt->sizeDelta.y;
    // Height times density gives pixels, dividing by the screen height gives a share of the
    // screen, and the parent's height turns that into layout units. For example 50 x 3 = 150
    // pixels on a 2400 pixel screen is 0.0625, which is 67.5 units of 1080; with the 20 added
    // below the strip is 87.5 high.
    const float h = Sdk().GetAdaptiveBannerHeight() * Sdk().GetScreenDensity() /
                    static_cast<float>(app.screenHeight) * parentHeight;
    // An unusable measurement keeps the strip's present size. Zero is accepted and leaves just the
    // 20 unit margin.
    if (!std::isfinite(h) || h < 0) return;
    rt->sizeDelta = {static_cast<float>(app.screenWidth), h + 20, 0};
    LogInfo(std::to_string(h));
    LogInfo("AFTER: " + std::to_string(rt->sizeDelta.x) + "x" + std::to_string(rt->sizeDelta.y));
}

// The order matters: the banner exists before it is configured, the handlers are attached before
// the first load so that its result is not missed, and isBannerInitialized is set before
// LoadApplovinBannerAd, which returns early without it.
void AdsInappManager::CreateBanner() {
    const std::string& id = Unit(F::Banner);
    Sdk().CreateBanner(id, currentBannerPosition_);
    if (settings_.usingAdaptiveBanner) Sdk().SetBannerExtraParameter(id, "adaptive_banner", "true");
    SizeBannerStrip();
    isBannerInitialized = true;
    Sdk().SetBannerBackgroundColor(id, AdColor{0, 0, 0, 1});
    Subscribe(F::Banner);
    DebugLog("BANNER IS INITIALIZED");
    LoadApplovinBannerAd();
}

void AdsInappManager::LoadApplovinBannerAd() {
    // isBannerAllowedToLoadAd works as a latch. It closes when a request goes out, stays closed
    // after a successful load and is reopened by a failed one, so overlapping calls can't send a
    // second request.
    if (!isBannerAllowedToLoadAd || !isBannerInitialized) return;
    isBannerAllowedToLoadAd = false;
    DebugLog("ADSMANAGER:      loading Aplovin banner ad");
    Sdk().LoadBanner(Unit(AdFormat::Banner));
}

void AdsInappManager::OnBannerAdLoadedEvent() {
    isBannerAllowedToLoadAd = false;
    isBannerLoaded = true;
    if (settings_.show_black_image) SetActive(BannerBackImage, true);
    Sdk().ShowBanner(Unit(AdFormat::Banner));
    // isBannerShowing holds what the screens want, not what is visible. A banner that loads while
    // none wants it is shown and then hidden again, which also switches off the strip enabled
    // above; one requested before it loaded stays up.
    if (!isBannerShowing) HideBanner();
    DebugLog("ADSMANAGER:    BANNER AD LOADED");
}

void AdsInappManager::OnBannerAdLoadFailedEvent(const AdError& error) {
    isBannerAllowedToLoadAd = true;
    isBannerLoaded = false;
    // With a setting of 3, the first three failures find 0, 1 and 2 attempts used and may retry,
    // and the fourth finds 3 and stops. A setting of 50 is cut to 20, and 0 allows none. A
    // successful load does not reset the count.
    const float allowed = std::min(settings_.banner_retry_delay_attempt_times, kMaxBannerRetries);
    if (allowed > static_cast<float>(bannerRetryAttempt)) {
        ++bannerRetryAttempt;
        // With this setting on, a no-fill answer ends the timed retries. The attempt has been
        // counted and the latch is open, so a direct call of LoadApplovinBannerAd can still send a
        // request.
        if (error.code == kAdErrorNoFill && settings_.stopRequestingBannerAfterNofill) {
            DebugLog("ADSMANAGER:       No Fill Error Occured and Now request will Not Be Sent");
            return;
        }
        const float delay = std::max(settings_.banner_ad_retry_delay, kMinRetryDelay);
        Invoke([this] { LoadApplovinBannerAd(); }, delay);
        DebugLog("ADSMANAGER:          Banner is Failed To load and will send request after== " +
                 std::to_string(delay));
        return;
    }
    DebugLog("ADSMANAGER:           RETRY DELAY IS EXHAUSTED NOW REQUEST WILL NOT BE SENT");
}

void AdsInappManager::OnBannerAdClickedEvent(const AdInfo& info) {
    FirebaseLogEventInGame(events::ad_banner_clicked);
    ClickCount_for_Ad(info);
    DebugLog("ADSMANAGER:   INTERSITIAL AD CLICK");
}

void AdsInappManager::OnBannerAdRevenuePaidEvent(const AdInfo& info) {
    LogImpression(info);
}

void AdsInappManager::ShowBanner() {
    DebugLog("ADSMANAGER:               show banner ad");
    // Before the first load only the wish is recorded, and OnBannerAdLoadedEvent acts on it when
    // the advert arrives.
    if (isBannerLoaded) {
        Sdk().ShowBanner(Unit(AdFormat::Banner));
        if (settings_.show_black_image) SetActive(BannerBackImage, true);
    }
    isBannerShowing = true;
    EmitWish("banner", "show");
}

void AdsInappManager::HideBanner() {
    isBannerShowing = false;
    SetActive(BannerBackImage, false);
    // Before creation there is no unit to hide, so the SDK call is skipped. The wish is cleared
    // all the same, and a banner loading later stays hidden.
    if (isBannerInitialized) Sdk().HideBanner(Unit(AdFormat::Banner));
    DebugLog("ADSMANAGER:           BANNER AD HIDE IS CALLED");
    EmitWish("banner", "hide");
}

// ---- MREC

void AdsInappManager::CreateMrec() {
    // Unlike CreateBanner, this makes no load call of its own; ShowMREC sends a request when
    // nothing is loaded.
    isMrecInitialize = true;
    Sdk().CreateMRec(Unit(AdFormat::Mrec), AdViewPosition::BottomLeft);
    Subscribe(F::Mrec);
    DebugLog("ADSMANAGER:             MREC AD INITIALIZED");
}

void AdsInappManager::LoadMRECAd() {
    if (!isMrecAllowedToLoadAd || !isMrecInitialize) return;
    isMrecAllowedToLoadAd = false;
    DebugLog("ADSMANAGER:    MREC AD LOAD REQUEST");
    Sdk().LoadMRec(Unit(AdFormat::Mrec));
}

void AdsInappManager::OnMRecAdLoadedEvent() {
    isMrecAllowedToLoadAd = false;
    isMrecLoaded = true;
    Sdk().ShowMRec(Unit(AdFormat::Mrec));
    // The same rule as for the banner: an MREC that arrives after its screen has called HideMREC
    // is hidden again at once.
    if (!isMrecShowing) HideMREC();
}

void AdsInappManager::OnMRecAdLoadFailedEvent(const AdError&) {
    // Nothing is retried on a timer. Reopening the latch and clearing isMrecLoaded makes the next
    // ShowMREC send a new request.
    isMrecAllowedToLoadAd = true;
    isMrecLoaded = false;
    DebugLog("ADSMANAGER:    MREC AD FAILED TO LOAD");
}

void AdsInappManager::OnMRecAdClickedEvent(const AdInfo& info) {
    FirebaseLogEventInGame(events::ad_mrec_clicked);
    ClickCount_for_Ad(info);
    DebugLog("ADSMANAGER:   MREC AD CLICKED");
}

void AdsInappManager::OnMrecAdRevenuePaidEvent(const AdInfo& info) {
    LogImpression(info);
}

void AdsInappManager::ShowMREC() {
    // The wish is set before any load is requested, so the loaded event finds it and leaves the
    // MREC on screen, however quickly it comes.
    isMrecShowing = true;
    EmitWish("mrec", "show");
    if (isMrecLoaded) {
        DebugLog("ADSMANAGER:      MREC AD SHOW CALLED");
        Sdk().ShowMRec(Unit(AdFormat::Mrec));
    } else {
        DebugLog("ADSMANAGER:      MREC AD LOAD REQUEST SENT");
        LoadMRECAd();
    }
}

void AdsInappManager::HideMREC() {
    // isMrecLoaded is left alone, so a loaded MREC can be shown again without a new request.
    isMrecShowing = false;
    EmitWish("mrec", "hide");
    if (isMrecInitialize) {
        DebugLog("ADSMANAGER:      MREC AD HIDE CALLED");
        Sdk().HideMRec(Unit(AdFormat::Mrec));
    }
}

// ---- the SDK's events, per format

void AdsInappManager::Subscribe(Format format) {
    // Connects one format's SDK events to the On... methods. Call it once per format, since a
    // second call would register the handlers again and count clicks and revenue twice. The events
    // are already separated by format, so the handlers ignore the unit id they receive.
    AdFormatEvents& ev = Sdk().events(format);
    Ref<AdsInappManager> self(*this);
    // Each handler checks the manager is still there; the SDK also drops them once it is gone.
    switch (format) {
        case F::Banner:
            ev.revenuePaid.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnBannerAdRevenuePaidEvent(i);
            });
            ev.loaded.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnBannerAdLoadedEvent();
            });
            ev.loadFailed.Add(*this, [self](const std::string&, const AdError& e) {
                if (self) self->OnBannerAdLoadFailedEvent(e);
            });
            ev.clicked.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnBannerAdClickedEvent(i);
            });
            break;
        case F::Mrec:
            ev.revenuePaid.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnMrecAdRevenuePaidEvent(i);
            });
            ev.loaded.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnMRecAdLoadedEvent();
            });
            ev.loadFailed.Add(*this, [self](const std::string&, const AdError& e) {
                if (self) self->OnMRecAdLoadFailedEvent(e);
            });
            ev.clicked.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnMRecAdClickedEvent(i);
            });
            break;
        // The full-screen formats also listen for hidden and displayFailed, the two ways a show
        // can end; the banner and MREC cases above have no such handlers.
        case F::Interstitial:
            ev.revenuePaid.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnInterstitialAdRevenuePaidEvent(i);
            });
            ev.loaded.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnInterstitialLoadedEvent();
            });
            ev.loadFailed.Add(*this, [self](const std::string&, const AdError& e) {
                if (self) self->OnInterstitialLoadFailedEvent(e);
            });
            ev.clicked.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnInterstitialClickedEvent(i);
            });
            ev.hidden.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnInterstitialHiddenEvent();
            });
            ev.displayFailed.Add(*this, [self](const std::string&, const AdError&, const AdInfo&) {
                if (self) self->OnInterstitialAdFailedToDisplayEvent();
            });
            break;
        case F::AppOpen:
            ev.revenuePaid.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnAppOpenAdRevenuePaidEvent(i);
            });
            ev.hidden.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnAppOpenDismissedEvent();
            });
            ev.clicked.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnAdClickedEvent(i);
            });
            ev.loaded.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnAdLoadedEvent();
            });
            ev.loadFailed.Add(*this, [self](const std::string&, const AdError& e) {
                if (self) self->OnAdLoadfailedEvent(e);
            });
            ev.displayFailed.Add(*this, [self](const std::string&, const AdError&, const AdInfo&) {
                if (self) self->OnAdDisplayfailedEvent();
            });
            break;
        case F::Rewarded:
            ev.loaded.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnRewardedAdLoadedEvent();
            });
            ev.loadFailed.Add(*this, [self](const std::string&, const AdError& e) {
                if (self) self->OnRewardedAdLoadFailedEvent(e);
            });
            ev.clicked.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnRewardedAdClickedEvent(i);
            });
            ev.revenuePaid.Add(*this, [self](const std::string&, const AdInfo& i) {
                if (self) self->OnRewardedAdRevenuePaidEvent(i);
            });
            // The reward has its own event, apart from hidden, so closing the advert does not by
            // itself reach the reward handler.
            ev.rewardReceived.Add(*this,
                                  [self](const std::string&, const AdReward&, const AdInfo&) {
                                      if (self) self->OnRewardedAdReceivedRewardEvent();
                                  });
            ev.hidden.Add(*this, [self](const std::string&, const AdInfo&) {
                if (self) self->OnRewardedAdHiddenEvent();
            });
            ev.displayFailed.Add(*this, [self](const std::string&, const AdError&, const AdInfo&) {
                if (self) self->OnRewardedAdFailedToDisplayEvent();
            });
            break;
    }
}

}  // namespace momsim
