#pragma once

#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

// Adverts, rewards and analytics behind one facade. No advert network or analytics service is
// wired yet: interstitial requests only hold the caller for the wait time, rewarded requests show
// the "no ad" notice, and analytics are dropped until the services report ready.
//
// Continuations usually call a member of a screen; callers capture a Ref to it and check it
// first (`[self = Ref<Menu>(this)] { if (self) self->Next(); }`), since the screen may be gone
// by the time the wait ends.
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
    void SetServicesReady(bool ready);
    bool servicesReady() const { return IsFirebaseInitialize; }

    // Wishes recorded for when a banner network exists.
    bool bannerShowing() const { return isBannerShowing; }
    bool mrecShowing() const { return isMrecShowing; }
    bool interstitialBusy() const { return interstitialLoadingAndShowingCalled; }
    const std::string& deviceModel() const { return deviceModel_; }
    const std::string& rewardKey() const { return sName; }
    int rewardValue() const { return temp; }

private:
    Sequence ContinueAfter(std::function<void()> callBack, float waitTime);
    Sequence HideNoAdNotice();
    bool LocationEnabled(int noOfLocation) const;
    void RunContinuation(const std::function<void()>& callBack, int noOfLocation);
    void DebugLog(const std::string& text) const;

    bool IsFirebaseInitialize = false;
    bool interstitialLoadingAndShowingCalled = false;
    bool isBannerShowing = false;
    bool isMrecShowing = false;
    std::string sName;
    int temp = 0;
    std::string deviceModel_;
    SequenceHandle noAdNotice_;
};

}  // namespace momsim
