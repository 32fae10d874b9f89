// The full-screen formats: interstitials at their locations, app-open adverts on return to the
// game, rewarded adverts, and the click limit that keeps every format from starting for a day.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "ads/ads_inapp_manager.h"
#include "ads/analytics_events.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

namespace {

// Looked up on each call, so no reference to the SDK is kept here.
AdSdk& Sdk() {
    return Engine::Get().ads();
}

// Ceiling for the loadingTime a caller asks for: 9 becomes 6, while 5 stays 5.
constexpr float kMaxLoadingTime = 6;
// Stands in when the caller's loadingTime is zero, negative, infinite or NaN.
constexpr float kDefaultLoadingTime = 4;
constexpr float kFirstCheck = 1.5f;
constexpr float kShowDelay = 0.01f;
constexpr float kAnswerLimit = 6;  // real seconds a player waits for a load to answer
// Real seconds between the end of a full-screen advert and the moment an app-open advert may start
// again.
constexpr float kPermitDelay = 3;
constexpr float kNoticeSeconds = 1.5f;
// A reload after a close never comes sooner than this, whatever the remote delay says.
constexpr float kMinReloadDelay = 1;

}  // namespace

// ---- timers

Sequence AdsInappManager::RealTimer(float seconds, std::function<void()> action) {
    // Both parameters are taken by value, so the suspended coroutine owns the action until it
    // runs; a reference would point at a caller's object that may be gone by then.
    co_await WaitRealSeconds(seconds);
    action();
}

// There is no handle to cancel a timer with. Callers that may be overtaken capture a number
// instead and compare it when the action runs, as PermitToShowAppOpen and the two answer limits
// do.
void AdsInappManager::AfterRealSeconds(float seconds, std::function<void()> action) {
    StartSequence(RealTimer(seconds, std::move(action)));
}

// ---- interstitial requests

void AdsInappManager::LoadAndShowInterstitial(bool hasCustomLoading, int noOfLocation,
                                              float loadingTime, std::function<void()> callBack,
                                              float waitTime) {
    // One request at a time. A second one is dropped whole: its callBack is neither run nor kept,
    // so a caller must not rely on it for progress while another request is open.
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
    // Only a debugging aid: the table is compared with the call and differences are logged, but
    // the request goes on with the caller's own values either way.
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

    // Both refusals leave through FinishInterstitial, because the flag set above has to be cleared
    // and the caller continued. A bare return would make every later request count as a repeat.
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
    // callBack can be moved here because the manager was just found active; after this line only
    // the sequence holds it and has to see that it runs.
    StartSequence(InterstitialSequence(hasCustomLoading, noOfLocation, loadingTime,
                                       std::move(callBack), waitTime));
}

// Decides from the remote list whether a location may show. Locations count from 1 and the list
// from 0, so location 3 reads entry 2, and with 11 entries location 12 is out of range.
AdsInappManager::Placement AdsInappManager::CheckPlacement(int noOfLocation) {
    if (isTesting) return Placement::Allowed;
    const std::string n = std::to_string(noOfLocation);
    // Without a remote list the answer is yes, so settings that have not arrived do not switch the
    // adverts off.
    if (!settings_.hasAdLocations) {
        LogWarning(
            "Your location is not present in the array. Either firebase is not initialized or "
            "your location no number is greater then you have given" +
            n);
        return Placement::Allowed;
    }
    const std::vector<std::string>& entries = settings_.noOfAdLocations;
    // Numbers below 1 have no entry either; treating them as allowed would index before the list.
    if (noOfLocation < 1 || static_cast<size_t>(noOfLocation) > entries.size()) {
        LogWarning("DEV ISSUE:- LOCATION NOT DEFINED PROPERLY. PLEASE CHECK YOUR IMPLEMENTATION");
        SendCrashLine(events::kOutOfBoundsLine);
        return Placement::OutOfRange;
    }
    if (!PlacementAllows(entries[static_cast<size_t>(noOfLocation) - 1])) {
        LogWarning("not allowed to show interstitial at location: " + n);
        return Placement::SwitchedOff;
    }
    LogWarning("Showing Interstitial at Location: " + n);
    return Placement::Allowed;
}

// Waits out waitTime, raises the cover unless the caller has its own, starts a load if none is
// ready or out, then looks three times for a loaded advert. Each way out runs FinishInterstitial
// once, so the caller continues whether or not an advert was shown.
Sequence AdsInappManager::InterstitialSequence(bool hasCustomLoading, int noOfLocation,
                                               float loadingTime, std::function<void()> callBack,
                                               float waitTime) {
    const double asked = Time().realtimeSinceStartup;
    co_await WaitRealSeconds(waitTime);
    // Tested after the wait, so it is the state at that moment that counts and not the one at the
    // request.
    if (!CheckNetworkAvailablity() || !isInterstitialInitialized) {
        DebugLog("**SHOW INTERSTITIAL FUNCTION**: RUNNING NO AD FUNCTIONALITY");
        FinishInterstitial(callBack, noOfLocation, "no-ad");
        co_return;
    }
    float L = loadingTime;
    // Infinity falls in this first branch, so it becomes 4 and not the maximum of 6. NaN has to be
    // caught here too, since it fails each comparison and would pass through to the look times.
    if (!std::isfinite(L) || L <= 0)
        L = kDefaultLoadingTime;
    else if (L > kMaxLoadingTime)
        L = kMaxLoadingTime;
    if (!hasCustomLoading) SetActive(LoadingAdPanel, true);
    // Blocked from the loading window on, so that a return to the game in the middle of it does
    // not start an app-open advert as well.
    BlockAppOpen();
    if (isInterstitialAllowedToLoadAd && !isInterstitialLoaded) LoadApplovinInterstitial();

    // Three looks at the loading window, timed from the request so an advert on screen (the game
    // paused meanwhile) does not push the later ones back. An advert is shown at the first look
    // that finds one, and only once: with custom loading the later looks only wait for the end.
    const double looks[] = {waitTime + kFirstCheck, waitTime + 0.75 + L * 0.5, waitTime + L};
    // With no waitTime and L = 4 the looks fall at 1.5, 2.75 and 4 seconds; with L = 6 at 1.5,
    // 3.75 and 6. The middle one is halfway between the first and the last.
    bool shown = false;
    for (int check = 0; check < 3; ++check) {
        // The wait is what is left until the look's own time. If an advert shown at 1.5 seconds
        // holds the game until second 20, the look due at 2.75 gets a negative wait instead of
        // another 1.25 seconds.
        co_await WaitRealSeconds(
            static_cast<float>(asked + looks[check] - Time().realtimeSinceStartup));
        if (!shown && isInterstitialLoaded) {
            ShowInterstitial();
            shown = true;
            // Without custom loading the caller continues as soon as the show has been started,
            // not when the advert closes. With custom loading it continues only at the last look,
            // so the caller's own loading screen gets its full time.
            if (!hasCustomLoading || check == 2) {
                FinishInterstitial(callBack, noOfLocation, "shown");
                co_return;
            }
        }
    }
    // Reached with custom loading when the advert was found at the first or second look and the
    // window has now run out.
    if (shown) {
        FinishInterstitial(callBack, noOfLocation, "shown");
        co_return;
    }
    DebugLog("**SHOW INTERSTITIAL FUNCTION**: NO AD IS FOUND BETTER TRY NEXT TIME");
    // Hidden first, so a continuation that raises a cover of its own keeps it.
    if (!hasCustomLoading) SetActive(LoadingAdPanel, false);
    FinishInterstitial(callBack, noOfLocation, "no-ad");
}

// The common end of both interstitial sequences and of the refusals before them. An empty callBack
// is allowed, and an exception from it is logged here instead of travelling into the sequence or
// the caller.
void AdsInappManager::FinishInterstitial(const std::function<void()>& callBack, int noOfLocation,
                                         const char* reason) {
    // Cleared before the continuation runs, so that the continuation itself may ask for another
    // interstitial.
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

// Shares the in-progress flag with LoadAndShowInterstitial, so the two cannot overlap; a call made
// while either is open is dropped without running callBack. No location is checked, and 0 is
// reported in its place.
void AdsInappManager::ShowInterstitialAfterBuffer(bool isloading, std::function<void()> callBack,
                                                  float waitTime) {
    if (interstitialLoadingAndShowingCalled) return;
    interstitialLoadingAndShowingCalled = true;
    LogInfo("Starting interstitial show buffer.");
    if (!std::isfinite(waitTime) || waitTime < 0) waitTime = 0;
    // callBack is copied into the sequence and not moved, because it is still needed here when the
    // sequence cannot start.
    if (!StartSequence(BufferSequence(isloading, callBack, waitTime)))
        FinishInterstitial(callBack, 0, "no-ad");
}

// Same idea as InterstitialSequence but with fixed waits. They run one after another, so time
// spent behind a paused game is not made up for.
Sequence AdsInappManager::BufferSequence(bool isloading, std::function<void()> callBack,
                                         float waitTime) {
    if (!CheckNetworkAvailablity() || !isInterstitialInitialized) {
        SetActive(LoadingAdPanel, false);
        FinishInterstitial(callBack, 0, "no-ad");
        co_return;
    }
    if (isloading) SetActive(LoadingAdPanel, true);
    co_await WaitRealSeconds(waitTime);
    // A load already out is left alone; the checks below pick up its advert just the same.
    if (isInterstitialAllowedToLoadAd && !isInterstitialLoaded) LoadApplovinInterstitial();
    struct Check {
        float wait;
        const char* line;
    };
    // Each wait starts where the previous one ended: 0.5, then 0.5 + 2.75 = 3.25, then 3.25 + 2.75
    // = 6 seconds after waitTime, which are the totals named in the log lines.
    constexpr Check checks[] = {{0.5f, "**BUFFER FUNCTION**: SHOWING AD AFTER 0.5 SECONDS"},
                                {2.75f, "**BUFFER FUNCTION**: SHOWING AD AFTER 3.25 SECONDS"},
                                {2.75f, "**BUFFER FUNCTION**: SHOWING AD AFTER 6 SECONDS"}};
    for (const Check& c : checks) {
        co_await WaitRealSeconds(c.wait);
        if (isInterstitialLoaded) {
            DebugLog(c.line);
            ShowInterstitial();
            FinishInterstitial(callBack, 0, "shown");
            co_return;
        }
    }
    // Lowered even when isloading was false, so the cover is down before the continuation runs.
    SetActive(LoadingAdPanel, false);
    FinishInterstitial(callBack, 0, "no-ad");
}

// Keeps at most one load out. The allowed flag falls when the request is sent and rises again in
// the loaded and load-failed events; an advert already loaded also cancels the request.
void AdsInappManager::LoadApplovinInterstitial() {
    if (isInterstitialAllowedToLoadAd && isInterstitialInitialized && !isInterstitialLoaded) {
        isInterstitialAllowedToLoadAd = false;
        DebugLog("ADSMANAGER:           Requesting interstitial ad load.");
        EmitAd({{"format", "interstitial"}, {"action", "preload"}, {"result", "requested"}});
        Sdk().LoadInterstitial(Unit(AdFormat::Interstitial));
        return;
    }
    DebugLog("ADSMANAGER:               Interstitial Ad Load Cancelled: Condition not met.");
    EmitAd({{"format", "interstitial"}, {"action", "preload"}, {"result", "cancelled"}});
}

void AdsInappManager::CreateInterstitial() {
    // Set before the optional preload below, which LoadApplovinInterstitial would otherwise cancel
    // as not initialized.
    isInterstitialInitialized = true;
    Subscribe(AdFormat::Interstitial);
    DebugLog("ADSMANAGER:       INTERSTITIAL AD INITIALIZED");
    if (settings_.requestInterstitialOnInitialize) {
        DebugLog("SENDING REQUEST OF INTERSTITIAL ON INITIALIZED");
        LoadApplovinInterstitial();
    }
}

// Covers the game and hands over to the delayed show. The cover stays up under the advert and is
// lowered by the hidden or failed-to-display event.
void AdsInappManager::ShowInterstitial() {
    SetActive(LoadingAdPanel, true);
    StartSequence(ShowInterstitialSoon());
}

// The short wait separates raising the cover from the SDK call. App-open adverts are blocked again
// right before the show, since a permit from an earlier advert may have run out in the meantime.
Sequence AdsInappManager::ShowInterstitialSoon() {
    co_await WaitRealSeconds(kShowDelay);
    BlockAppOpen();
    Sdk().ShowInterstitial(Unit(AdFormat::Interstitial));
}

// Only records the result. The running sequence finds it at its next look, so an advert that
// arrives after the last look stays loaded for the next request.
void AdsInappManager::OnInterstitialLoadedEvent() {
    isInterstitialAllowedToLoadAd = true;
    isInterstitialLoaded = true;
}

// Loading is allowed again but not retried here; the next request or scheduled reload starts it.
void AdsInappManager::OnInterstitialLoadFailedEvent(const AdError&) {
    isInterstitialAllowedToLoadAd = true;
    isInterstitialLoaded = false;
}

void AdsInappManager::OnInterstitialClickedEvent(const AdInfo& info) {
    FirebaseLogEventInGame(events::ad_interstitial_clicked);
    ClickCount_for_Ad(info);
}

void AdsInappManager::OnInterstitialAdRevenuePaidEvent(const AdInfo& info) {
    LogImpression(info);
}

// The loaded flag has to fall before the reload runs, because LoadApplovinInterstitial refuses
// while an advert counts as loaded. A remote delay of 0.2 is raised to 1 second, and 5 stays 5.
void AdsInappManager::OnInterstitialHiddenEvent() {
    PermitToShowAppOpen();
    isInterstitialLoaded = false;
    interstitialLoadingAndShowingCalled = false;
    SetActive(LoadingAdPanel, false);
    if (settings_.sendInterstitialRequestAfterShowingAd)
        Invoke([this] { LoadApplovinInterstitial(); },
               std::max(settings_.interstitialRetryDelay, kMinReloadDelay));
}

// Undoes what the show had set up, but unlike the hidden event schedules no reload; the next
// request loads again.
void AdsInappManager::OnInterstitialAdFailedToDisplayEvent() {
    PermitToShowAppOpen();
    SetActive(LoadingAdPanel, false);
    isInterstitialLoaded = false;
    interstitialLoadingAndShowingCalled = false;
}

// ---- app-open permission

void AdsInappManager::BlockAppOpen() {
    allowToShowAppOpen = false;
    ++appOpenPermit_;  // a permit already counting down is for an advert that is over
}

// Gives the permission back after kPermitDelay unless BlockAppOpen ran in between. If the number
// is 7 now and another advert raises it to 8, this timer finds a mismatch and leaves the block to
// the newer advert's own permit.
void AdsInappManager::PermitToShowAppOpen() {
    const uint64_t permit = appOpenPermit_;
    AfterRealSeconds(kPermitDelay, [this, permit] {
        if (permit == appOpenPermit_) allowToShowAppOpen = true;
    });
}

// ---- click limit

void AdsInappManager::ClickCount_for_Ad(const AdInfo& info) {
    if (info.networkName != kAdMobNetwork) return;
    DebugLog("Google Ad Clicked");
    if (++clickcounter < kClickLimit) return;
    // Counting starts over once the limit is reached; from here on the stored time carries the
    // limit, so it outlasts a restart of the game.
    clickcounter = 0;
    Prefs().WriteString(keys::LastTime, std::to_string(Engine::Get().wallClock()));
    Prefs().Flush();
}

// Gives the stored time of the last limit, or nothing when none was stored or the text is not a
// whole number.
std::optional<std::time_t> AdsInappManager::LastLimitTime() const {
    if (!Prefs().Contains(keys::LastTime)) return std::nullopt;
    const std::string text = Prefs().ReadString(keys::LastTime);
    long long seconds = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, seconds);
    // The entire text has to be consumed: "1700x" parses as 1700 but stops before the end, so it
    // is refused and not half used.
    if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

// True means no click limit is in force, either because none was stored or because its time has
// passed.
bool AdsInappManager::CheckTimeDifference() const {
    const std::optional<std::time_t> last = LastLimitTime();
    if (!last) return true;
    const long long t0 = *last;
    const long long t1 = Engine::Get().wallClock();
    // A limit stored ahead of the clock cannot be waited out: it counts as over.
    if (t0 > t1) return true;
    switch (selectTimeFrame) {
        case TimeFrame::Hours:
            // Whole clock hours are compared, not elapsed seconds. With time = 24, limits stored
            // at second 3600 and at second 7199 both lie in hour 1 and both end at second 90000,
            // after 24 hours for the first and just over 23 for the second.
            return t1 / 3600 >= t0 / 3600 + time;
        case TimeFrame::Minutes:
            return t1 / 60 > t0 / 60 + time;
        case TimeFrame::Seconds:
            return t1 > t0 + time;
    }
    return true;
}

// ---- app-open adverts

void AdsInappManager::CreateAppOpen() {
    isAppOpenAdInitialized = true;
    Subscribe(AdFormat::AppOpen);
    DebugLog("APP OPEN AD IS INITIALIZED");
}

// Only the return to the game matters; going to the background does nothing here.
void AdsInappManager::OnAppStateChange(bool IsPause) {
    if (!IsPause) ShowAppOpenAd();
}

// Shows a loaded advert at once, or starts a load whose answer shows it. Either way the cover goes
// up first, and the events or the answer limit take it down.
void AdsInappManager::ShowAppOpenAd() {
    if (!allowToShowAppOpen) {
        DebugLog("ADSMANAGER:           APP OPEN AD IS NOT ALLOWED TO SHOW");
        return;
    }
    if (!isAppOpenAdInitialized || !CheckNetworkAvailablity()) {
        DebugLog("ADSMANGER:            APPOPENAD IS NOT ALLOWED TO SHOW");
        return;
    }
    // This flag is what makes OnAdLoadedEvent show the advert instead of just keeping it.
    showingAppOpenAd = true;
    SetActive(LoadingAdPanel, true);
    if (isAppOpenAdLoaded) {
        StartSequence(ShowAppOpenSoon());
        return;
    }
    if (!isAppOpenAdAllowedToLoad) {
        // A load of an earlier return is still out; this return does not wait for it.
        SetActive(LoadingAdPanel, false);
        // With the flag cleared, the outstanding load is kept when it arrives and shown on a later
        // return. LoadAppOpenAd below then only logs that it may not load.
        showingAppOpenAd = false;
    }
    LoadAppOpenAd();
}

// A call here means show when loaded, not a silent preload: it raises the cover and sets
// showingAppOpenAd itself.
void AdsInappManager::LoadAppOpenAd() {
    if (!isAppOpenAdAllowedToLoad || isAppOpenAdLoaded) {
        DebugLog("ADSMANAGER:        APPOPENAD IS NOT ALLOWED TO LOAD");
        return;
    }
    SetActive(LoadingAdPanel, true);
    isAppOpenAdAllowedToLoad = false;
    showingAppOpenAd = true;
    Sdk().LoadAppOpenAd(Unit(AdFormat::AppOpen));
    // Each load gets its own number, so the timer started for it can tell whether that load is
    // still the current matter.
    const uint64_t request = ++appOpenRequest_;
    AfterRealSeconds(kAnswerLimit, [this, request] { StopShowingAppOpenAd(request); });
}

Sequence AdsInappManager::ShowAppOpenSoon() {
    co_await WaitRealSeconds(kShowDelay);
    // Banner and MREC are noted only if they were visible and taken down here, so
    // RestoreAfterAppOpen does not bring up one the game had hidden itself.
    if (isBannerShowing) {
        HideBanner();
        bannerHiddenForAppOpenAd = true;
    }
    if (isMrecShowing) {
        HideMREC();
        mrecHiddenForAppOpenAd = true;
    }
    // The return from this advert must not bring another one straight away.
    BlockAppOpen();
    // Makes the pending answer limit stale; otherwise it would fire during or after the advert and
    // clear showingAppOpenAd.
    ++appOpenRequest_;
    Sdk().ShowAppOpenAd(Unit(AdFormat::AppOpen));
}

// Ends the wait for a load. A later load, a started show or a failed load has raised the number by
// then, and the timer does nothing.
void AdsInappManager::StopShowingAppOpenAd(uint64_t request) {
    if (request != appOpenRequest_) return;
    showingAppOpenAd = false;
    // Still not allowed to load means that the request has no answer yet, so the cover is replaced
    // by the notice. If the advert arrives afterwards it stays loaded and is not shown unasked.
    if (!isAppOpenAdAllowedToLoad) {
        NoAdHidePanel();
        DebugLog("AD REQUEST IS ANSWERED AFTER 6 SECONDS NOW THE AD WILL NOT SHOW");
    }
}

// The advert is shown only while a return is still waiting for it; after the answer limit it is
// just kept.
void AdsInappManager::OnAdLoadedEvent() {
    isAppOpenAdLoaded = true;
    isAppOpenAdAllowedToLoad = true;
    if (showingAppOpenAd) StartSequence(ShowAppOpenSoon());
}

void AdsInappManager::OnAdLoadfailedEvent(const AdError&) {
    isAppOpenAdLoaded = false;
    isAppOpenAdAllowedToLoad = true;
    SetActive(LoadingAdPanel, false);
    showingAppOpenAd = false;
    // The failure is the answer, so the timer of this load has nothing left to do.
    ++appOpenRequest_;
}

// Called on both ends of an app-open advert, closed or failed to display. Each note is cleared
// before its view comes back, so a second call changes nothing.
void AdsInappManager::RestoreAfterAppOpen() {
    if (isBannerInitialized && bannerHiddenForAppOpenAd) {
        bannerHiddenForAppOpenAd = false;
        ShowBanner();
    }
    if (mrecHiddenForAppOpenAd) {
        mrecHiddenForAppOpenAd = false;
        ShowMREC();
    }
}

void AdsInappManager::OnAppOpenDismissedEvent() {
    SetActive(LoadingAdPanel, false);
    showingAppOpenAd = false;
    isAppOpenAdLoaded = false;
    RestoreAfterAppOpen();
    PermitToShowAppOpen();
}

void AdsInappManager::OnAdDisplayfailedEvent() {
    RestoreAfterAppOpen();
    PermitToShowAppOpen();
    SetActive(LoadingAdPanel, false);
    showingAppOpenAd = false;
}

void AdsInappManager::OnAdClickedEvent(const AdInfo& info) {
    FirebaseLogEventInGame(events::ad_appopenclicked);
    ClickCount_for_Ad(info);
}

void AdsInappManager::OnAppOpenAdRevenuePaidEvent(const AdInfo& info) {
    LogImpression(info);
}

// ---- rewarded adverts

void AdsInappManager::CreateRewarded() {
    isRewardedInitialized = true;
    Subscribe(AdFormat::Rewarded);
    DebugLog("ADSMANAGER:             REWARDED AD INITIALIZED");
    if (settings_.requestRewardedOnInitialize) {
        DebugLog("SENDING REQUEST OF REWARDED ON INITIALIZED");
        LoadApplovinRewardedAd();
    }
}

// Entry point for a player who asked for a rewarded advert. The key and value stay in sName and
// temp until the reward event, where GetReward reads them.
void AdsInappManager::FetchAndCheckRewardedAd(const std::string& rewardID, int rewardint) {
    sName = rewardID;
    temp = rewardint;
    EmitAd(
        {{"format", "rewarded"}, {"action", "request"}, {"key", rewardID}, {"value", rewardint}});
    if (!CheckNetworkAvailablity() || !isRewardedInitialized) {
        DebugLog(
            "ADSMANAGER:           **REWARDED FETCH AND CHECK FUNCTIONALITY**: REWARDED AD IS "
            "NOT INITIALIZED ");
        NoAdHidePanel();
        PermitToShowAppOpen();
        return;
    }
    // Two flags with different jobs: showingRewarded lets a finished load go straight to the
    // screen, and isInsideRewardedFetchAndCheck records that a player is waiting and is owed a
    // notice if nothing comes.
    showingRewarded = true;
    isInsideRewardedFetchAndCheck = true;
    SetActive(LoadingAdPanel, true);
    // A new number also retires the timer of an earlier request, so pressing again gives the
    // player the full six seconds.
    const uint64_t request = ++rewardedRequest_;
    if (isRewardedAdLoaded) {
        ShowRewardedAd();
        return;
    }
    // Whether this request starts the load or joins one already out, it waits a bounded time.
    LoadApplovinRewardedAd();
    AfterRealSeconds(kAnswerLimit, [this, request] { StopShowingRewardedAd(request); });
}

// Does nothing unless it can really start a load, so it is called freely: for a preload, for a
// waiting player and after a close. A load already out is not doubled.
void AdsInappManager::LoadApplovinRewardedAd() {
    if (!isRewardedAllowedToLoad || !isRewardedInitialized || isRewardedAdLoaded ||
        !CheckNetworkAvailablity())
        return;
    BlockAppOpen();
    isRewardedAllowedToLoad = false;
    isRewardedAdLoaded = false;
    DebugLog("ADSMANAGER:            LOADING REWARD AD");
    Sdk().LoadRewardedAd(Unit(AdFormat::Rewarded));
}

// Gives up on a request that is still current. showingRewarded falls first, so an advert arriving
// later is kept for the next request and does not appear over the game.
void AdsInappManager::StopShowingRewardedAd(uint64_t request) {
    if (request != rewardedRequest_) return;
    showingRewarded = false;
    if (!isInsideRewardedFetchAndCheck) return;
    isInsideRewardedFetchAndCheck = false;
    NoAdHidePanel();
    DebugLog("ADSMANAGER:           THE TO ANSWER TO AD REQUEST IS NOT ANSWERED AFTER 7 SECONDS");
}

void AdsInappManager::ShowRewardedAd() {
    ++rewardedRequest_;  // the advert is coming: this request's answer limit is over
    StartSequence(ShowRewardedSoon());
}

Sequence AdsInappManager::ShowRewardedSoon() {
    co_await WaitRealSeconds(kShowDelay);
    BlockAppOpen();
    // Raised only when an advert is really being shown, since this is what entitles the player to
    // one payout.
    rewardDue_ = true;
    Sdk().ShowRewardedAd(Unit(AdFormat::Rewarded));
}

// Swaps the cover for the notice, which HideNoAdNotice takes down after 1.5 real seconds. The
// answer limit of the app-open advert uses it as well.
void AdsInappManager::NoAdHidePanel() {
    SetActive(LoadingAdPanel, false);
    SetActive(NoAdAvailablePanel, true);
    EmitAd({{"format", "rewarded"}, {"action", "no-ad"}, {"key", sName}});
    // Overlapping notices each hide the panel at their own end. A manager that cannot run the
    // timer does not leave the notice up for good.
    if (!StartSequence(HideNoAdNotice())) SetActive(NoAdAvailablePanel, false);
}

Sequence AdsInappManager::HideNoAdNotice() {
    co_await WaitRealSeconds(kNoticeSeconds);
    SetActive(NoAdAvailablePanel, false);
}

void AdsInappManager::OnRewardedAdLoadedEvent() {
    isRewardedAllowedToLoad = true;
    isRewardedAdLoaded = true;
    // False for a preload and for a request that has timed out; the advert then waits for the next
    // FetchAndCheckRewardedAd.
    if (showingRewarded) {
        DebugLog("ADSMANAGER:           SHOWING REWARDED AD AFTER LOAD");
        ShowRewardedAd();
    }
}

void AdsInappManager::OnRewardedAdLoadFailedEvent(const AdError&) {
    isRewardedAllowedToLoad = true;
    isRewardedAdLoaded = false;
    // Only a player who is waiting hears of it; a load in the background fails quietly.
    ++rewardedRequest_;
    showingRewarded = false;
    if (!isInsideRewardedFetchAndCheck) return;
    isInsideRewardedFetchAndCheck = false;
    NoAdHidePanel();
}

void AdsInappManager::OnRewardedAdReceivedRewardEvent() {
    // The flag falls before GetReward, so a second report for the same advert finds nothing due.
    // OnRewardedAdHiddenEvent leaves it alone, so a reward reported after the advert has closed
    // still counts.
    DebugLog("ADSMANAGER:      REWARD GRANTED");
    // One reward per advert shown, however often the network reports it.
    if (!rewardDue_) return;
    rewardDue_ = false;
    GetReward();
}

void AdsInappManager::OnRewardedAdClickedEvent(const AdInfo& info) {
    FirebaseLogEventInGame(events::ad_rewarded_clicked);
    ClickCount_for_Ad(info);
}

void AdsInappManager::OnRewardedAdRevenuePaidEvent(const AdInfo& info) {
    LogImpression(info);
}

// Closing the advert does not pay anything; that is left to the reward event. The loaded flag is
// cleared before the reload is scheduled, as the load refuses while an advert counts as loaded.
void AdsInappManager::OnRewardedAdHiddenEvent() {
    SetActive(LoadingAdPanel, false);
    PermitToShowAppOpen();
    isRewardedAdLoaded = false;
    showingRewarded = false;
    if (settings_.sendRewardedRequestAfterShowingAd) {
        const float delay = std::max(settings_.rewardedRetryDelay, kMinReloadDelay);
        Invoke([this] { LoadApplovinRewardedAd(); }, delay);
        DebugLog("SENDING REQUEST OF REWARDED AD AFTER INTERSTITIAL AD IS CLOSED AFTER " +
                 std::to_string(delay) + " SECONDS");
    }
    isInsideRewardedFetchAndCheck = false;
}

void AdsInappManager::OnRewardedAdFailedToDisplayEvent() {
    SetActive(LoadingAdPanel, false);
    PermitToShowAppOpen();
    isRewardedAdLoaded = false;
    showingRewarded = false;
    isInsideRewardedFetchAndCheck = false;
    // The advert was never seen, so a reward reported for it afterwards is not paid.
    rewardDue_ = false;
}

}  // namespace momsim
