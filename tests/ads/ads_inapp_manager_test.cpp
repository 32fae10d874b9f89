/*
 * Checks what the ad manager does when no advert becomes available: callers still get their
 * continuation, notices come up and go down, and rewards reach the right handler. The fixture
 * gives its tests a fresh engine and manager; a test then calls the manager, steps frames by hand,
 * and reads the outcome from the engine's trace, the stored preferences and the panels' active
 * flags. Rewards are paid by calling GetReward directly in place of a watched advert, so
 * FetchAndCheckRewardedAd must come first to set the key and value it uses.
 */
#include "ads/ads_inapp_manager.h"

#include <limits>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "level/game_manager.h"
#include "platform/engine.h"
#include "scenes/reward_wiring.h"

namespace momsim {
namespace {

class AdsTest : public ::testing::Test {
protected:
    // The panels start inactive, so one found active later was raised by the manager or by the
    // test itself. WireRewards needs the finished component; tests that want other behaviour
    // replace its handlers with SetRewardHandler.
    AdsTest() {
        ads = &engine.CreateObject("AdsInappManager").AddComponent<AdsInappManager>();
        ads->LoadingAdPanel = Panel("LoadingAdPanel");
        ads->NoAdAvailablePanel = Panel("NoAdAvailablePanel");
        ads->BannerBackImage = Panel("BannerBackImage");
        ads->noInternetNotification = Panel("noInternetNotification");
        scenes::WireRewards(*ads);
    }

    GameObject& Panel(const std::string& name) {
        GameObject& g = engine.CreateObject(name);
        g.SetActive(false);
        return g;
    }

    // Copies the fields of the matching entries, so a result stays valid while later steps add to
    // the trace.
    std::vector<nlohmann::json> Trace(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : engine.trace())
            if (e.kind == kind) out.push_back(e.fields);
        return out;
    }
    // Counts over the whole trace, not just what the last call added, so expected numbers grow
    // through a test.
    int CountAd(const std::string& format, const std::string& action) const {
        int n = 0;
        for (const auto& f : Trace("ad"))
            if (f.value("format", "") == format && f.value("action", "") == action) ++n;
        return n;
    }
    // Compares the entire text, not a part of it; an entry without a "text" field reads as empty
    // and does not throw.
    bool Logged(const std::string& text) const {
        for (const auto& f : Trace("log"))
            if (f.value("text", "") == text) return true;
        return false;
    }
    // Real time moves on even with the time scale at 0, unlike time().time, so waits are measured
    // with it.
    double Real() const { return engine.time().realtimeSinceStartup; }
    // A remote setting as the remote-settings cache leaves it, read back into the manager.
    void Cache(const std::string& key, const std::string& value) {
        engine.prefs().WriteString(key, value);
        ads->UpdatedFirebaseKeys();
    }

    // A continuation that counts its runs and notes the real time of the last one.
    std::function<void()> Counter(int& runs, double* at = nullptr) {
        // The counter is held by reference and `at` by pointer, so the caller's variables must
        // still exist whenever the manager runs the continuation, which can be several frames
        // after the request.
        return [this, &runs, at] {
            ++runs;
            if (at) *at = Real();
        };
    }

    // Declared before the reference, so it is constructed first and is ready when the fixture's
    // constructor creates objects; it is also destroyed after the reference.
    Engine engine;
    Ref<AdsInappManager> ads;
};

// The length of one step, and so the most by which a wait can overshoot: a 0.1 s wait ends between
// 0.1 and about 0.133 s.
constexpr double kFrame = 1.0 / 30.0;

// ---- interstitial requests

TEST_F(AdsTest, ContinuationRunsOnceAfterWaitInRealTimeWhileGameIsFrozen) {
    // With game time frozen, only a wait counted in real seconds can end. The later check that
    // time().time is still 0 confirms that the frames did not move it.
    engine.SetTimeScale(0);
    int runs = 0;
    double at = -1;
    const double requested = Real();
    ads->LoadAndShowInterstitial(false, 8, 4, Counter(runs, &at), 0.1f);
    EXPECT_TRUE(ads->interstitialBusy());
    EXPECT_EQ(runs, 0);

    // 90 frames are 3 s, far beyond the 0.1 s wait, so a second run of the continuation would show
    // in the count.
    engine.RunFrames(90);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ads->interstitialBusy());
    EXPECT_GE(at - requested, 0.1 - 1e-6);
    EXPECT_LT(at - requested, 0.1 + kFrame + 1e-6);
    EXPECT_EQ(engine.time().time, 0);
    EXPECT_EQ(CountAd("interstitial", "request"), 1);
    EXPECT_EQ(CountAd("interstitial", "continue"), 1);
    // With no advert the loading cover never comes up, custom loading or not.
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
}

// The request names a 6 s loading time, but with no advert to show here it must not apply: the
// continuation comes after the 0.1 s wait, well inside the ten frames (about 0.33 s).
TEST_F(AdsTest, CustomLoadingWithoutAdvertsStillEndsAfterTheWait) {
    int runs = 0;
    double at = -1;
    const double requested = Real();
    ads->LoadAndShowInterstitial(true, 1, 6, Counter(runs, &at), 0.1f);
    engine.RunFrames(10);
    EXPECT_EQ(runs, 1);
    EXPECT_LT(at - requested, 0.1 + kFrame + 1e-6);
}

// A request made while another is pending is dropped, not queued. Its continuation is lost for
// good, so a caller that must go on cannot rely on a second request.
TEST_F(AdsTest, RequestWhileBusyIsIgnoredAndItsContinuationNeverRuns) {
    int first = 0, second = 0;
    ads->isDebugging = true;
    ads->LoadAndShowInterstitial(false, 2, 4, Counter(first), 0.1f);
    ads->LoadAndShowInterstitial(false, 3, 4, Counter(second), 0.1f);
    EXPECT_TRUE(Logged("ADSMANAGER:           BOOL IS NOT FALSE AGAIN"));
    EXPECT_EQ(CountAd("interstitial", "ignored"), 1);

    engine.RunFrames(60);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Free again once the first continuation has run.
    int third = 0;
    ads->LoadAndShowInterstitial(false, 4, 4, Counter(third), 0.1f);
    engine.RunFrames(10);
    EXPECT_EQ(third, 1);
}

// The debug flag controls only the log line. The second request is ignored either way, so the
// counter shared by both ends at 1 and not 2.
TEST_F(AdsTest, IgnoredRequestDoesNotNeedDebugging) {
    int runs = 0;
    ads->LoadAndShowInterstitial(false, 2, 4, Counter(runs), 0.1f);
    ads->LoadAndShowInterstitial(false, 2, 4, Counter(runs), 0.1f);
    EXPECT_FALSE(Logged("ADSMANAGER:           BOOL IS NOT FALSE AGAIN"));
    engine.RunFrames(10);
    EXPECT_EQ(runs, 1);
}

// One placement list, one request and what must follow from them. Locations count from 1, so in
// "1_1_0" location 3 reads the "0". `atOnce` means that the continuation runs inside the call
// itself; otherwise it comes after the wait. A null `warning` leaves the log unchecked for that
// row.
struct PlacementCase {
    const char* list;  // nullptr: no list cached
    int location;
    bool testing;
    bool atOnce;
    const char* reason;
    const char* warning;
};

// GoogleTest finds this function through the parameter's namespace and uses it to name a failing
// row; without it the struct would be printed as raw bytes. A null list is handled apart because a
// std::string cannot be built from a null pointer.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << "list " << (c.list ? '"' + std::string(c.list) + '"' : std::string("none"))
        << ", location " << c.location << (c.testing ? ", testing" : "");
}

// Joins the fixture with the parameter interface, so a TEST_P body can use both the manager and
// GetParam().
class AdsPlacementTest : public AdsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(AdsPlacementTest, PlacementListDecidesWhenTheContinuationRuns) {
    const PlacementCase& c = GetParam();
    if (c.list) Cache("adLocations", c.list);
    ads->isTesting = c.testing;
    int runs = 0;
    ads->LoadAndShowInterstitial(false, c.location, 4, Counter(runs), 0.1f);
    EXPECT_EQ(runs, c.atOnce ? 1 : 0);
    // A request turned away by the list must not occupy the manager, so busy is the exact opposite
    // of `atOnce`. If it stayed set, the next request would be ignored.
    EXPECT_EQ(ads->interstitialBusy(), !c.atOnce);
    engine.RunFrames(10);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ads->interstitialBusy());
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());

    // The continuation must be the last advert event traced, and its reason names the rule that
    // decided. It is read after the ten frames, so that a delayed continuation has been traced
    // too.
    auto cont = Trace("ad").back();
    EXPECT_EQ(cont.value("action", ""), "continue");
    EXPECT_EQ(cont.value("reason", ""), c.reason);
    if (c.warning) {
        EXPECT_TRUE(Logged(c.warning)) << c.warning;
    }
}

constexpr const char* kOutOfRange =
    "DEV ISSUE:- LOCATION NOT DEFINED PROPERLY. PLEASE CHECK YOUR IMPLEMENTATION";

// With testing on, the list does not decide: location 3 is switched off in "1_1_0" and location 7
// lies beyond its three entries, yet both wait as an allowed location does. With no list stored,
// location 11 is let through as well, but with a warning in the log.
INSTANTIATE_TEST_SUITE_P(
    Ads, AdsPlacementTest,
    ::testing::Values(
        PlacementCase{"1_1_0", 3, false, true, "location-off",
                      "not allowed to show interstitial at location: 3"},
        PlacementCase{"1_1_0", 1, false, false, "no-ad", "Showing Interstitial at Location: 1"},
        PlacementCase{"1_1_0", 4, false, true, "out-of-range", kOutOfRange},
        // No caller passes 0, but it must not read before the list.
        PlacementCase{"1_1_0", 0, false, true, "out-of-range", kOutOfRange},
        PlacementCase{"1_1_0", 3, true, false, "no-ad", nullptr},
        PlacementCase{"1_1_0", 7, true, false, "no-ad", nullptr},
        // Only the exact text "0" switches a location off; empty entries are kept.
        PlacementCase{"1__0", 2, false, false, "no-ad", nullptr},
        PlacementCase{"1__0", 3, false, true, "location-off", nullptr},
        PlacementCase{"00_false", 2, false, false, "no-ad", nullptr},
        PlacementCase{"", 1, false, false, "no-ad", nullptr},
        PlacementCase{"", 2, false, true, "out-of-range", kOutOfRange},
        PlacementCase{nullptr, 11, false, false, "no-ad",
                      "Your location is not present in the array. Either firebase is not "
                      "initialized or your location no number is greater then you have given11"}));

// Location 5 lies beyond the two entries, so each call returns free and the second is not ignored.
// The first report is lost, not held back until the services are ready, which is why the count is
// 1. A null continuation is accepted.
TEST_F(AdsTest, OutOfRangeLocationReportsToTheCrashLogOnceServicesAreReady) {
    Cache("adLocations", "1_1");
    ads->LoadAndShowInterstitial(false, 5, 4, nullptr, 0.1f);
    EXPECT_TRUE(Trace("crashlog").empty());
    ads->SetServicesReady(true);
    ads->LoadAndShowInterstitial(false, 5, 4, nullptr, 0.1f);
    ASSERT_EQ(Trace("crashlog").size(), 1u);
    EXPECT_EQ(Trace("crashlog")[0]["line"],
              "DEV ISSUE:- ARRAY OUT OF BOUNDS ERROR WHILE CALLING INTERSTITIAL");
}

TEST_F(AdsTest, ContinuationMayAskForTheNextAdvertAtOnce) {
    // The flag is cleared before the continuation runs, so a chained request is accepted.
    Cache("adLocations", "0_1");
    // Location 1 is off, so the outer continuation runs within the first call and the request for
    // location 2 arrives nested inside it. That inner request is the one that leaves the manager
    // busy afterwards.
    int second = 0;
    ads->LoadAndShowInterstitial(
        false, 1, 4,
        [this, &second] { ads->LoadAndShowInterstitial(false, 2, 4, Counter(second), 0.1f); },
        0.1f);
    EXPECT_EQ(CountAd("interstitial", "ignored"), 0);
    EXPECT_TRUE(ads->interstitialBusy());
    engine.RunFrames(10);
    EXPECT_EQ(second, 1);
}

// An exception from a continuation must neither escape into the frame loop, where it would fail
// this test, nor leave the busy flag set, which would block later requests. The second request
// proves that the manager still works.
TEST_F(AdsTest, FailingContinuationIsLoggedAndLeavesTheManagerFree) {
    ads->LoadAndShowInterstitial(
        false, 3, 4, [] { throw std::runtime_error("screen gone"); }, 0.1f);
    engine.RunFrames(10);
    EXPECT_FALSE(ads->interstitialBusy());
    bool error = false;
    for (const auto& f : Trace("log"))
        if (f.value("level", "") == "error" &&
            f.value("text", "").find("screen gone") != std::string::npos)
            error = true;
    EXPECT_TRUE(error);

    int runs = 0;
    ads->LoadAndShowInterstitial(false, 3, 4, Counter(runs), 0.1f);
    engine.RunFrames(10);
    EXPECT_EQ(runs, 1);
}

// Each wait must be over within three frames, or 0.1 s. NaN needs its own case because ordered
// comparisons with it are false: a test such as "now >= end" would never come true and the caller
// would hang.
TEST_F(AdsTest, BadWaitTimesDoNotHoldTheCaller) {
    for (float wait : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        int runs = 0;
        ads->LoadAndShowInterstitial(false, 2, 4, Counter(runs), wait);
        engine.RunFrames(3);
        EXPECT_EQ(runs, 1) << wait;
    }
}

// No frame is stepped before the check: with the manager's object inactive, the continuation has
// to run inside the call and not be left to a later update.
TEST_F(AdsTest, InactiveManagerStillRunsTheContinuation) {
    ads->gameObject().SetActive(false);
    int runs = 0;
    ads->LoadAndShowInterstitial(false, 2, 4, Counter(runs), 0.1f);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ads->interstitialBusy());
}

// A preload is traced but must not set the busy flag, or the next request to show an advert would
// be ignored.
TEST_F(AdsTest, PreloadDoesNothingWithoutInterstitials) {
    ads->LoadApplovinInterstitial();
    EXPECT_EQ(CountAd("interstitial", "preload"), 1);
    EXPECT_FALSE(ads->interstitialBusy());
}

// Eleven rows and a hit for each number from 1 to 11 leave no room for a duplicate. Location 1
// alone has custom loading; locations 1 and 6 load for 6 s and the others for 4 s. The numbers
// just outside the range give null.
TEST_F(AdsTest, LocationTableCoversEveryPlacementOnce) {
    auto table = AdsInappManager::AdLocationTable();
    ASSERT_EQ(table.size(), 11u);
    for (int n = 1; n <= 11; ++n) {
        const auto* row = AdsInappManager::FindAdLocation(n);
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->customLoading, n == 1) << n;
        EXPECT_EQ(row->loadingTime, n == 1 || n == 6 ? 6 : 4) << n;
    }
    EXPECT_EQ(AdsInappManager::FindAdLocation(0), nullptr);
    EXPECT_EQ(AdsInappManager::FindAdLocation(12), nullptr);
}

// ---- rewarded requests and rewards

TEST_F(AdsTest, RewardedRequestShowsTheNoAdNoticeForOneAndAHalfRealSeconds) {
    // Online and offline must give the same result. The cover is raised by hand before each
    // request, to show that the request takes it down when it puts up the notice.
    for (auto reach :
         {NetworkReachability::ReachableViaLocalAreaNetwork, NetworkReachability::NotReachable}) {
        engine.app().reachability = reach;
        engine.SetTimeScale(0);
        ads->LoadingAdPanel->SetActive(true);
        const double requested = Real();
        ads->FetchAndCheckRewardedAd("UnlockToPlay_GoodNews", 3);
        EXPECT_EQ(ads->rewardKey(), "UnlockToPlay_GoodNews");
        EXPECT_EQ(ads->rewardValue(), 3);
        EXPECT_TRUE(ads->NoAdAvailablePanel->activeSelf());
        EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());

        // The 5 s limit keeps a notice that never closes from hanging the test; the upper bound
        // below then fails instead.
        while (ads->NoAdAvailablePanel->activeSelf() && Real() - requested < 5)
            engine.Step();
        EXPECT_GE(Real() - requested, 1.5 - 1e-6);
        EXPECT_LT(Real() - requested, 1.5 + kFrame + 1e-6);
    }
    // A request that finds no advert is traced as "no-ad". "dropped" belongs to a GetReward call
    // that no handler accepts, so it stays at 0 here.
    EXPECT_EQ(CountAd("rewarded", "no-ad"), 2);
    EXPECT_EQ(CountAd("rewarded", "granted"), 0);
    EXPECT_EQ(CountAd("rewarded", "dropped"), 0);
}

// 90 frames are 3 s, past the end of the 1.5 s notice, so a reward paid when the notice closes
// would also be caught.
TEST_F(AdsTest, RewardedRequestGrantsNothingWithoutAnAdvert) {
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    engine.RunFrames(90);
    EXPECT_FALSE(engine.prefs().Contains(keys::Coins2kNnmber));
    EXPECT_EQ(CountAd("rewarded", "granted"), 0);
}

TEST_F(AdsTest, RewardTableHoldsEachKeyOfTheGameOnce) {
    const std::vector<std::string> expected = {"UnlockLevel_DoctorVisit",
                                               "UnlockToPlay_DoctorVisit",
                                               "UnlockLevel_GoodNews",
                                               "UnlockToPlay_GoodNews",
                                               "UnlockLevel_BabyArrival",
                                               "UnlockToPlay_BabyArrival",
                                               "Coins2k",
                                               "Coins4k",
                                               "MenuStore50Coins",
                                               "OneTymTrySpin",
                                               "SecondMode",
                                               "ThirdMode",
                                               "SpinerDoubleRewarded",
                                               "CompleteSpiner",
                                               "GivenCurrentCoins",
                                               "requiredWatchAdCoins"};
    // The set comparison finds missing and unexpected keys but would hide a key listed twice; the
    // size comparison after it finds that.
    std::set<std::string> keys;
    for (const auto& row : AdsInappManager::RewardTable())
        keys.insert(row.key);
    EXPECT_EQ(keys, std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(AdsInappManager::RewardTable().size(), expected.size());
}

// Which registered handler ran, and with what: the dispatch must reach exactly one.
std::vector<std::pair<std::string, int>>& Dispatched() {
    // Lives as long as the test program, so a test has to clear it before use. The handlers
    // capture nothing and reach it through this function.
    static std::vector<std::pair<std::string, int>> seen;
    return seen;
}

TEST_F(AdsTest, EveryKeyReachesItsOwnHandlerOnceWithTheRequestsValue) {
    Dispatched().clear();
    for (const auto& row : AdsInappManager::RewardTable())
        ASSERT_TRUE(ads->SetRewardHandler(row.key, [](int v) {
            Dispatched().emplace_back(AdsInappManager::instance->rewardKey(), v);
            return true;
        }));
    // The value goes up by one for each row, so one left over from an earlier request could not
    // match. The handler reads the key from the manager while it runs, so the key must not be
    // cleared before the dispatch.
    int value = 0;
    for (const auto& row : AdsInappManager::RewardTable()) {
        Dispatched().clear();
        ads->FetchAndCheckRewardedAd(row.key, ++value);
        ads->GetReward();
        ASSERT_EQ(Dispatched().size(), 1u) << row.key;
        EXPECT_EQ(Dispatched()[0], std::make_pair(std::string(row.key), value));
    }
    EXPECT_EQ(CountAd("rewarded", "granted"), 16);
    // A key the table does not know has nothing to register.
    EXPECT_FALSE(ads->SetRewardHandler("Coins8k", [](int) { return true; }));
}

// Keys must match exactly: a different case, a trailing space and a bare prefix all miss. The
// preferences are copied beforehand and compared as a whole, which catches a write under any name,
// and each of the four tries is traced as dropped.
TEST_F(AdsTest, UnknownRewardKeyGrantsNothing) {
    const auto before = engine.prefs().values();
    for (const char* key : {"", "coins2k", "Coins2k ", "UnlockLevel_"}) {
        ads->FetchAndCheckRewardedAd(key, 1);
        ads->GetReward();
    }
    EXPECT_EQ(engine.prefs().values(), before);
    EXPECT_EQ(CountAd("rewarded", "granted"), 0);
    EXPECT_EQ(CountAd("rewarded", "dropped"), 4);
}

// The handler adds the screen's amount to the stored coins: 10 + 150 = 160. GetReward is then
// repeated with the same key directly after Destroy, with no frame between, so a destroyed screen
// must count as gone at once and the coins stay at 160.
TEST_F(AdsTest, RewardReachesTheLiveGameScreenAndIsDroppedOnceItIsGone) {
    engine.prefs().WriteInt(keys::Coins, 10);
    GameObject& screen = engine.CreateObject("GameManager");
    screen.AddComponent<GameManager>().requiredWatchAdCoins = 150;

    ads->FetchAndCheckRewardedAd("requiredWatchAdCoins", 0);
    ads->GetReward();
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 160);
    EXPECT_EQ(CountAd("rewarded", "granted"), 1);

    engine.Destroy(screen);
    ads->GetReward();
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 160);
    EXPECT_EQ(CountAd("rewarded", "dropped"), 1);
}

// A reward key, the view counter it must raise, and the other offer's counter, which must not
// appear in the store.
struct CounterCase {
    const char* key;
    const char* counter;
    const char* other;
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.key;
}

class AdsCounterTest : public AdsTest, public ::testing::WithParamInterface<CounterCase> {};

// The counter starts out missing and must read 1, then 2. The store not being dirty after each
// view shows that the new count was flushed within GetReward and does not depend on a later save.
TEST_P(AdsCounterTest, ViewCounterIsRaisedAndSavedBeforeTheHandler) {
    const CounterCase& c = GetParam();
    ads->SetRewardHandler(c.key, [](int) { return true; });
    for (int view = 1; view <= 2; ++view) {
        ads->FetchAndCheckRewardedAd(c.key, 0);
        ads->GetReward();
        EXPECT_EQ(engine.prefs().ReadInt(c.counter), view);
        EXPECT_FALSE(engine.prefs().dirty());  // flushed
    }
    EXPECT_FALSE(engine.prefs().Contains(c.other));
}

INSTANTIATE_TEST_SUITE_P(Ads, AdsCounterTest,
                         ::testing::Values(CounterCase{"Coins2k", "Coins2kNnmber", "Coins4kNnmber"},
                                           CounterCase{"Coins4k", "Coins4kNnmber",
                                                       "Coins2kNnmber"}));

// A handler that returns false reports that nobody took the reward. The view must then not count:
// the counter keeps its 1, nothing is left unsaved, and the reward is traced as dropped.
TEST_P(AdsCounterTest, ViewCounterStaysWhenTheOfferScreenIsGone) {
    const CounterCase& c = GetParam();
    engine.prefs().WriteInt(c.counter, 1);
    ads->SetRewardHandler(c.key, [](int) { return false; });
    ads->FetchAndCheckRewardedAd(c.key, 0);
    ads->GetReward();
    EXPECT_EQ(engine.prefs().ReadInt(c.counter), 1);
    EXPECT_FALSE(engine.prefs().dirty());
    EXPECT_EQ(CountAd("rewarded", "dropped"), 1);
}

// There is one slot for the key, not a queue. The second request overwrites the first, so the
// single GetReward raises the Coins4k counter and leaves the other absent.
TEST_F(AdsTest, RewardUsesTheLatestRequestsKey) {
    ads->SetRewardHandler("Coins2k", [](int) { return true; });
    ads->SetRewardHandler("Coins4k", [](int) { return true; });
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    ads->FetchAndCheckRewardedAd("Coins4k", 0);
    ads->GetReward();
    EXPECT_FALSE(engine.prefs().Contains(keys::Coins2kNnmber));
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins4kNnmber), 1);
}

// Checked on both sides of GetReward, so that the line is known to come from the reward and not
// from the request.
TEST_F(AdsTest, MenuStoreRewardWritesItsLogLine) {
    ads->FetchAndCheckRewardedAd("MenuStore50Coins", 0);
    EXPECT_FALSE(Logged("500 Coins Rewarded"));
    ads->GetReward();
    EXPECT_TRUE(Logged("500 Coins Rewarded"));
}

// ---- banner and MREC

TEST_F(AdsTest, BannerAndMrecOnlyRecordTheWish) {
    // The back image is raised by hand so that HideBanner has something to take down. Showing and
    // hiding otherwise change the recorded wish, with one trace entry for each call.
    ads->BannerBackImage->SetActive(true);
    ads->ShowBanner();
    ads->ShowMREC();
    EXPECT_TRUE(ads->bannerShowing());
    EXPECT_TRUE(ads->mrecShowing());
    ads->HideBanner();
    EXPECT_FALSE(ads->bannerShowing());
    EXPECT_FALSE(ads->BannerBackImage->activeSelf());
    ads->HideMREC();
    EXPECT_FALSE(ads->mrecShowing());
    for (const char* format : {"banner", "mrec"}) {
        EXPECT_EQ(CountAd(format, "show"), 1) << format;
        EXPECT_EQ(CountAd(format, "hide"), 1) << format;
    }
}

// ---- analytics and crash log

TEST_F(AdsTest, AnalyticsAreDroppedUntilServicesAreReady) {
    // What is sent too early is dropped for good: after the switch only the two new events appear.
    // Of the two similarly named crash calls, one adds an entry to the crash log, so the count is
    // 1 although both have run by then.
    ads->isDebugging = true;
    ads->FirebaseLogEventInGame("MainMenu");
    ads->FirebaseLogEventInGame("MainMenu", "ButtonClick", "RateusButton");
    ads->CrashLyticsLog("early");
    EXPECT_TRUE(Trace("analytics").empty());
    EXPECT_TRUE(Trace("crashlog").empty());
    EXPECT_FALSE(Logged("In Crashlytics Function"));

    ads->SetServicesReady(true);
    ads->FirebaseLogEventInGame("LevelProgression");
    ads->FirebaseLogEventInGame("MainMenu", "ButtonClick", "RateusButton");
    ads->CrashLyticsLog("line one");
    ads->CrashlyticsLogs("HandleMode");
    const auto events = Trace("analytics");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value("name", ""), "LevelProgression");
    EXPECT_FALSE(events[0].contains("param"));
    EXPECT_EQ(events[1].value("name", ""), "MainMenu");
    EXPECT_EQ(events[1].value("param", ""), "ButtonClick");
    EXPECT_EQ(events[1].value("value", ""), "RateusButton");
    ASSERT_EQ(Trace("crashlog").size(), 1u);
    EXPECT_EQ(Trace("crashlog")[0].value("line", ""), "line one");
    EXPECT_TRUE(Logged("In Crashlytics Function"));
}

// ---- creation

TEST(AdsCreation, FirstManagerIsKeptAndACopyIsDestroyedAtOnce) {
    // Built without the fixture, because here the manager has to be made by a scene load. The
    // builder of "first" runs on each load of that scene, which is how the second manager comes
    // about.
    Engine engine;
    engine.app().deviceModel = "Pixel 7";
    engine.RegisterScene("first", [] {
        auto& a = Engine::Get().CreateObject("AdsInappManager").AddComponent<AdsInappManager>();
        a.isDebugging = true;
    });
    engine.RegisterScene("other", [] {});
    ASSERT_TRUE(engine.LoadSceneNow("first"));
    Ref<AdsInappManager> kept = AdsInappManager::instance;
    ASSERT_TRUE(kept);
    EXPECT_TRUE(engine.app().keepAwake);
    EXPECT_EQ(kept->deviceModel(), "Pixel 7");
    int given = 0;
    for (const auto& e : engine.trace())
        if (e.kind == "log" &&
            e.fields.value("text", "") == "ADSMANAGER:           INSTANCE HAS BEEN GIVEN")
            ++given;
    EXPECT_EQ(given, 1);

    // The manager must outlive the scene that made it, or the game would lose its advert state
    // with each scene change.
    ASSERT_TRUE(engine.LoadSceneNow("other"));
    EXPECT_TRUE(kept);
    ASSERT_TRUE(engine.LoadSceneNow("first"));  // brings a second copy
    EXPECT_TRUE(kept);
    // The copy must not take over the shared instance, or callers would be left with a manager
    // that is being destroyed.
    EXPECT_EQ(AdsInappManager::instance, kept);
    int managers = 0;
    // A destroyed object may still be listed, so those marked as being destroyed are not counted.
    for (GameObject* g : engine.AllObjects())
        if (g->GetComponent<AdsInappManager>() && !g->destroying()) ++managers;
    EXPECT_EQ(managers, 1);
}

// ---- links and network

TEST_F(AdsTest, RateUsOpensTheStorePageOnAndroidOnly) {
    // The second call, made as an iPhone, must add nothing, so the list holds the one address from
    // the first.
    engine.app().identifier = "com.example.momsim";
    ads->RateUs();
    engine.app().platform = RuntimePlatform::IPhonePlayer;
    ads->RateUs();
    EXPECT_EQ(engine.app().openedUrls,
              std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.example.momsim"});
}

TEST_F(AdsTest, LinksWithoutAKnownPublisherShowTheNoInternetBar) {
    ads->MoreGames();
    EXPECT_TRUE(ads->noInternetNotification->activeSelf());
    engine.RunFrames(30);
    ads->MoreGames();  // bar still up, nothing stored yet: nothing opens
    ads->PrivacyPolicy();
    EXPECT_TRUE(engine.app().openedUrls.empty());
    // The bar went up 30 frames earlier, so its start is reckoned back from now. Measuring 2.8 s
    // from there also shows that the two later calls did not restart it.
    const double shown = Real() - 30 * kFrame;
    while (ads->noInternetNotification->activeSelf() && Real() - shown < 5)
        engine.Step();
    EXPECT_NEAR(Real() - shown, 2.8, kFrame + 1e-6);

    Cache("store_name", "unknown");
    ads->PrivacyPolicy();
    EXPECT_TRUE(ads->noInternetNotification->activeSelf());
    EXPECT_TRUE(engine.app().openedUrls.empty());
}

TEST_F(AdsTest, LinksOpenTheCachedPublishersPages) {
    // A publisher may have no developer page. MoreGames then raises the bar and opens nothing,
    // while PrivacyPolicy, called with that bar still up, must open the publisher's page all the
    // same.
    for (const auto& p : AdsInappManager::PublisherTable()) {
        Cache("store_name", p.code);
        engine.app().openedUrls.clear();
        ads->MoreGames();
        ads->PrivacyPolicy();
        std::vector<std::string> want;
        if (*p.developerPage) want.push_back(p.developerPage);
        want.push_back(p.privacyPage);
        EXPECT_EQ(engine.app().openedUrls, want) << p.code;
        EXPECT_EQ(ads->noInternetNotification->activeSelf(), !*p.developerPage) << p.code;
        // 90 frames are 3 s, just over the 2.8 s for which a bar stays; without them it would
        // still be up for the next publisher.
        engine.RunFrames(90);  // let a bar go down again
    }
}

// Three calls open two addresses: the middle one finds no publisher and only raises the bar.
TEST_F(AdsTest, WhileTheBarIsUpALinkReopensTheLastAddress) {
    Cache("store_name", "pp");
    ads->PrivacyPolicy();
    Cache("store_name", "");
    ads->PrivacyPolicy();  // bar
    ads->PrivacyPolicy();  // bar up: the stored address again
    ASSERT_EQ(engine.app().openedUrls.size(), 2u);
    EXPECT_EQ(engine.app().openedUrls[0], engine.app().openedUrls[1]);
}

TEST_F(AdsTest, DeviceListMatchesTheDeviceWhateverItsSpaces) {
    ASSERT_EQ(ads->deviceModel(), engine.app().deviceModel);
    struct Case {
        const char* list;
        bool access;
    };
    const std::string model = engine.app().deviceModel;  // "momsim headless"
    // Being on the list takes access away. Entries are compared as wholes with their spaces
    // removed, so "momsim headless" and " momsimheadless " both match the device, while "momsim"
    // alone does not. Stray commas do no harm.
    for (Case c : {Case{"Pixel 7, momsim headless", false}, Case{" momsimheadless ", false},
                   Case{"Pixel 7", true}, Case{"", true}, Case{"momsim", true},
                   Case{",,momsim  headless,", false}}) {
        Cache("device_model", c.list);
        EXPECT_EQ(ads->GiveAccess(), c.access) << '"' << c.list << '"';
    }
}

// Only NotReachable counts as offline; a carrier connection is as good as a local network.
TEST_F(AdsTest, NetworkCheckFollowsReachability) {
    struct Case {
        NetworkReachability reach;
        bool available;
    };
    for (Case c : {Case{NetworkReachability::NotReachable, false},
                   Case{NetworkReachability::ReachableViaCarrierDataNetwork, true},
                   Case{NetworkReachability::ReachableViaLocalAreaNetwork, true}}) {
        engine.app().reachability = c.reach;
        EXPECT_EQ(ads->CheckNetworkAvailablity(), c.available);
    }
}

}  // namespace
}  // namespace momsim
