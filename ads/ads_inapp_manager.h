#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/remote_keys.h"
#include "platform/ad_sdk.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

class FirebaseRC;

// Traces an "ad" event of the game's own with these fields.
void EmitAd(nlohmann::json fields);

// Adverts, rewards and analytics behind one facade. Start-up runs analytics, then the remote
// settings, then the ad SDK and its five formats; until then interstitial requests only hold the
// caller for the wait time, rewarded requests show the "no ad" notice and analytics are dropped.
//
// Continuations usually call a member of a screen that may be gone by the time they run, so
// callers capture a Ref and test it:
//     [self = Ref<MainMenu>(this)] { if (self) self->playfunctionalityafterad(); }
// A continuation that throws is logged as an error and the facade carries on.
class AdsInappManager : public Component {
public:
    static inline Ref<AdsInappManager> instance;

    Ref<GameObject> LoadingAdPanel, NoAdAvailablePanel, BannerBackImage, noInternetNotification;
    Ref<FirebaseRC> FRC;
    bool isDebugging = false, isTesting = false;
    // The store's web host the rating page is opened on (http or https, ending in "/").
    std::string storeHost = "https://play.google.com/";

    // ---- what the screens call
    void LoadAndShowInterstitial(bool hasCustomLoading, int noOfLocation, float loadingTime,
                                 std::function<void()> callBack, float waitTime);
    void LoadApplovinInterstitial();
    void FetchAndCheckRewardedAd(const std::string& rewardID, int rewardint);
    void ShowBanner();
    void HideBanner();
    void ShowMREC();
    void HideMREC();
    void FirebaseLogEventInGame(const std::string& Log1);
    void FirebaseLogEventInGame(const std::string& Log1, const std::string& Log2,
                                const std::string& Log3);
    void CrashLyticsLog(const std::string& Message);
    void CrashlyticsLogs(const std::string& Log1);
    void MoreGames();
    void PrivacyPolicy();
    void RateUs();
    bool CheckNetworkAvailablity();
    void InitializeAdsThroughFirebase() { AdsInitialize(); }
    void GetReward();  // runs the handler of the last rewarded request's key

    // ---- remote settings
    void UpdatedFirebaseKeys();  // reads the cached settings back into the fields
    bool GiveAccess() const;
    const AdSettings& settings() const { return settings_; }

    // ---- start-up
    void AnalyticsInitialize();
    void AdsInitialize();
    using Format = AdFormat;
    bool CanWeInitialized(Format format) const;
    bool CanWeInitializedBanner() const { return CanWeInitialized(Format::Banner); }
    bool CanWeInitializedMREC() const { return CanWeInitialized(Format::Mrec); }
    bool CanWeInitializedInterstitial() const { return CanWeInitialized(Format::Interstitial); }
    bool CanWeInitializedRewarded() const { return CanWeInitialized(Format::Rewarded); }
    bool CanWeInitializedAppOpenAd() const { return CanWeInitialized(Format::AppOpen); }
    // One start-up attempt of a format: create it, retry later, or give up for the run.
    void InitializeFormat(Format format);
    void InitializeBannerAds() { InitializeFormat(Format::Banner); }
    void InitializeMRecAds() { InitializeFormat(Format::Mrec); }
    void InitializeApplovinInterstitialAds() { InitializeFormat(Format::Interstitial); }
    void InitializeApplovinRewardedAds() { InitializeFormat(Format::Rewarded); }
    void AppOpenAdInitialize() { InitializeFormat(Format::AppOpen); }

    // The start-up row of each format: the keys its settings must have before it starts.
    struct FormatStart {
        Format format;
        const char* name;
        const char* step;       // the start-up step's name
        float afterSdkStarted;  // game seconds from the SDK's started event to the first try
        const char* switchKey;
        bool AdSettings::*on;
        std::span<const char* const> texts;    // must be non-empty in the cache
        std::span<const char* const> numbers;  // must not be the not-fetched mark
        const char* retryLine;
    };
    static std::span<const FormatStart> FormatTable();
    static const FormatStart& Row(Format format);
    // Seconds to each start-up retry of a format that keeps failing: 5, 14, 27, 44, 65, 90.
    static std::span<const float> StartRetryDelays();
    int checkerMultiplier(Format f) const { return starts_[Index(f)].multiplier; }
    bool formatCreated(Format f) const;

    // ---- banner and MREC
    void SetBannerPosition();
    void LoadApplovinBannerAd();
    void LoadMRECAd();
    void OnBannerAdLoadedEvent();
    void OnBannerAdLoadFailedEvent(const AdError& error);
    void OnBannerAdClickedEvent(const AdInfo& info);
    void OnBannerAdRevenuePaidEvent(const AdInfo& info);
    void OnMRecAdLoadedEvent();
    void OnMRecAdLoadFailedEvent(const AdError& error);
    void OnMRecAdClickedEvent(const AdInfo& info);
    void OnMrecAdRevenuePaidEvent(const AdInfo& info);
    AdViewPosition currentBannerPosition() const { return currentBannerPosition_; }

    // ---- interstitial, app-open and the click limit
    void ClickCount_for_Ad(const AdInfo& info);
    bool CheckTimeDifference() const;
    void ShowAppOpenAd();
    void LoadAppOpenAd();
    void OnAppStateChange(bool IsPause);
    void OnInterstitialLoadedEvent();
    void OnInterstitialLoadFailedEvent(const AdError& error);
    void OnInterstitialClickedEvent(const AdInfo& info);
    void OnInterstitialAdRevenuePaidEvent(const AdInfo& info);
    void OnInterstitialHiddenEvent();
    void OnInterstitialAdFailedToDisplayEvent();
    void OnAdLoadedEvent();
    void OnAdLoadfailedEvent(const AdError& error);
    void OnAdClickedEvent(const AdInfo& info);
    void OnAppOpenAdRevenuePaidEvent(const AdInfo& info);
    void OnAppOpenDismissedEvent();
    void OnAdDisplayfailedEvent();
    void ShowInterstitialAfterBuffer(bool isloading, std::function<void()> callBack,
                                     float waitTime);
    enum class TimeFrame { Hours, Minutes, Seconds };
    int time = 24;
    TimeFrame selectTimeFrame = TimeFrame::Hours;
    static constexpr const char* kAdMobNetwork = "Google AdMob";
    static constexpr int kClickLimit = 10;

    // ---- rewarded
    void LoadApplovinRewardedAd();
    void OnRewardedAdLoadedEvent();
    void OnRewardedAdLoadFailedEvent(const AdError& error);
    void OnRewardedAdClickedEvent(const AdInfo& info);
    void OnRewardedAdRevenuePaidEvent(const AdInfo& info);
    void OnRewardedAdReceivedRewardEvent();
    void OnRewardedAdHiddenEvent();
    void OnRewardedAdFailedToDisplayEvent();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Set by the start-up once analytics and crash reporting are up (and by tests).
    void SetServicesReady(bool ready) { IsFirebaseInitialize = ready; }
    bool servicesReady() const { return IsFirebaseInitialize; }
    bool sdkStarted() const { return isMaxSDKInitialized; }

    bool interstitialBusy() const { return interstitialLoadingAndShowingCalled; }
    bool bannerShowing() const { return isBannerShowing; }
    bool mrecShowing() const { return isMrecShowing; }
    bool appOpenAllowed() const { return allowToShowAppOpen; }
    int clickCounter() const { return clickcounter; }
    const std::string& rewardKey() const { return sName; }
    int rewardValue() const { return temp; }
    const std::string& deviceModel() const { return deviceModel_; }

    // The interstitial placements the screens use, 1 to 11.
    struct AdLocation {
        int number;
        const char* caller;
        bool customLoading;
        float loadingTime;
    };
    static std::span<const AdLocation> AdLocationTable();
    static const AdLocation* FindAdLocation(int number);

    // What each reward key grants. The facade's own part (counter, log line) runs first; then
    // the handler its screen registered, which returns false when that screen has no live
    // instance. A key with no handler belongs to a screen that is not built yet.
    struct RewardRow {
        const char* key;
        const char* counter;  // saved view counter raised and flushed first, or null
        const char* logLine;  // engine log line written first, or null
        const char* handlerName;
    };
    static std::span<const RewardRow> RewardTable();
    static const RewardRow* FindReward(const std::string& key);
    using RewardHandler = bool (*)(int temp);
    // Screens register their rows here (wired in the scenes), so the facade includes none of
    // them. False for a key the table does not know.
    bool SetRewardHandler(const std::string& key, RewardHandler handler);
    // The reward of `key`, exactly as a rewarded advert watched to the end gives it.
    void GrantReward(const std::string& key, int value);

    // The publisher pages behind "store_name"; an empty address means the code has none.
    struct Publisher {
        const char* code;
        const char* developerPage;
        const char* privacyPage;
    };
    static std::span<const Publisher> PublisherTable();
    // The rating page of this game, or empty when the host or the identifier is not usable.
    std::string StorePage() const;

private:
    static constexpr int Index(Format f) { return static_cast<int>(f); }
    struct StartState {
        int multiplier = 0;
        float recall = 5;
    };

    // start-up
    void OnDependencies(bool available, const std::string& status);
    void OnSdkInitialized();
    bool CreateFormat(Format format);
    void CreateBanner();
    void CreateMrec();
    void CreateInterstitial();
    void Subscribe(Format format);
    void CreateAppOpen();
    void CreateRewarded();
    void SizeBannerStrip();

    // interstitial
    enum class Placement { Allowed, SwitchedOff, OutOfRange };
    Placement CheckPlacement(int noOfLocation);
    Sequence InterstitialSequence(bool hasCustomLoading, int noOfLocation, float loadingTime,
                                  std::function<void()> callBack, float waitTime);
    Sequence BufferSequence(bool isloading, std::function<void()> callBack, float waitTime);
    void FinishInterstitial(const std::function<void()>& callBack, int noOfLocation,
                            const char* reason);
    void ShowInterstitial();
    Sequence ShowInterstitialSoon();
    void PermitToShowAppOpen();
    void BlockAppOpen();
    Sequence ShowAppOpenSoon();
    void StopShowingAppOpenAd(uint64_t request);
    void RestoreAfterAppOpen();

    // rewarded
    void ShowRewardedAd();
    Sequence ShowRewardedSoon();
    void StopShowingRewardedAd(uint64_t request);
    void NoAdHidePanel();
    Sequence HideNoAdNotice();

    // timers in real seconds that belong to one request
    Sequence RealTimer(float seconds, std::function<void()> action);
    void AfterRealSeconds(float seconds, std::function<void()> action);

    void OpenPublisherPage(bool privacy);
    void ShowNoInternetBar();
    Sequence HideNoInternetNotification();
    void SendCrashLine(const std::string& line);
    void LogImpression(const AdInfo& info);
    void DebugLog(const std::string& text) const;
    std::optional<std::time_t> LastLimitTime() const;

    const std::string& Unit(Format f) const { return units_[static_cast<size_t>(Index(f))]; }

    AdSettings settings_;
    std::array<std::string, kAdFormats> units_;  // the ad-unit id each format was created with
    std::array<StartState, kAdFormats> starts_{};
    bool started_ = false;  // the first update has begun the chain

    bool IsFirebaseInitialize = false;
    bool isAdsInitialized = false;
    bool isMaxSDKInitialized = false;

    bool isBannerInitialized = false, isBannerAllowedToLoadAd = true, isBannerLoaded = false,
         isBannerShowing = false;
    int bannerRetryAttempt = 0;
    AdViewPosition currentBannerPosition_ = AdViewPosition::TopLeft;
    bool isMrecInitialize = false, isMrecAllowedToLoadAd = true, isMrecLoaded = false,
         isMrecShowing = false;

    bool isInterstitialInitialized = false, isInterstitialAllowedToLoadAd = true,
         isInterstitialLoaded = false;
    bool interstitialLoadingAndShowingCalled = false;
    int clickcounter = 0;

    bool isAppOpenAdInitialized = false, allowToShowAppOpen = true, isAppOpenAdLoaded = false,
         isAppOpenAdAllowedToLoad = true, showingAppOpenAd = false;
    bool bannerHiddenForAppOpenAd = false, mrecHiddenForAppOpenAd = false;
    uint64_t appOpenRequest_ = 0;
    uint64_t appOpenPermit_ = 0;  // moves on whenever app-open adverts are blocked
    int appStateToken_ = 0;

    bool isRewardedInitialized = false, isRewardedAllowedToLoad = true, isRewardedAdLoaded = false,
         showingRewarded = false, isInsideRewardedFetchAndCheck = false;
    bool rewardDue_ = false;  // the advert on screen may still pay its reward, once
    uint64_t rewardedRequest_ = 0;
    std::string sName;
    int temp = 0;
    std::map<std::string, RewardHandler> rewardHandlers_;

    bool showingNotification = false;
    std::string moreGamesURL, privacyURL;
    std::string deviceModel_;
};

}  // namespace momsim
