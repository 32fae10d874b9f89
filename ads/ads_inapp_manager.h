#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>

#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

// Adverts, rewards and analytics behind one facade. No advert network or analytics service is
// wired yet: interstitial requests only hold the caller for the wait time, rewarded requests show
// the "no ad" notice, and analytics are dropped until the services report ready.
//
// Continuations usually call a member of a screen that may be gone by the time they run, so
// callers capture a Ref and test it:
//     [self = Ref<MainMenu>(this)] { if (self) self->playfunctionalityafterad(); }
// A continuation that throws is logged as an error and the facade carries on.
class AdsInappManager : public Component {
public:
    static inline Ref<AdsInappManager> instance;

    Ref<GameObject> LoadingAdPanel, NoAdAvailablePanel, BannerBackImage, noInternetNotification;
    bool isDebugging = false, isTesting = false;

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
    void GetReward();  // runs the handler of the last rewarded request's key

    void Awake() override;

    // Set by the start-up once analytics and crash reporting are up (and by tests).
    void SetServicesReady(bool ready) { IsFirebaseInitialize = ready; }
    bool servicesReady() const { return IsFirebaseInitialize; }

    bool interstitialBusy() const { return interstitialLoadingAndShowingCalled; }
    // Wishes recorded for when a banner network exists.
    bool bannerShowing() const { return isBannerShowing; }
    bool mrecShowing() const { return isMrecShowing; }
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

private:
    enum class Placement { Allowed, SwitchedOff, OutOfRange };
    Placement CheckPlacement(int noOfLocation);
    Sequence InterstitialAfterWait(int noOfLocation, std::function<void()> callBack,
                                   float waitTime);
    void FinishInterstitial(const std::function<void()>& callBack, int noOfLocation,
                            const char* reason);
    bool InterstitialsReady() const { return false; }  // no advert network yet
    bool RewardedReady() const { return false; }
    void NoAdHidePanel();
    Sequence HideNoAdNotice();
    void OpenPublisherPage(bool privacy);
    Sequence HideNoInternetNotification();
    void SendCrashLine(const std::string& line);
    void DebugLog(const std::string& text) const;

    bool IsFirebaseInitialize = false;
    bool interstitialLoadingAndShowingCalled = false;
    bool isBannerShowing = false;
    bool isMrecShowing = false;
    bool showingNotification = false;
    std::string sName;
    int temp = 0;
    std::map<std::string, RewardHandler> rewardHandlers_;
    std::string moreGamesURL, privacyURL;
    std::string deviceModel_;
};

}  // namespace momsim
