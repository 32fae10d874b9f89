// The ad manager against the simulated advert network, remote settings and analytics.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "ads/firebase_rc.h"
#include "core/prefs_keys.h"
#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/remote_settings.h"
#include "platform/ui.h"

namespace momsim {
namespace {

using F = AdFormat;

// A remote configuration that starts every format and allows every location.
const std::map<std::string, std::string> kServer = {
    {"show_banner_ad", "true"},
    {"show_appopen_ad", "true"},
    {"show_mrec_ad", "true"},
    {"show_interstitial_ad", "true"},
    {"show_rewarded_ad", "true"},
    {"banner_ad_retry_delay", "10"},
    {"interstitialRetryDelay", "10"},
    {"rewardedRetryDelay", "10"},
    {"device_model", "none"},
    {"applovin_banner_id", "unit-banner"},
    {"applovin_interstitial_id", "unit-inter"},
    {"applovin_rewarded_id", "unit-rewarded"},
    {"applovin_appopen_id", "unit-appopen"},
    {"applovin_mrec_id", "unit-mrec"},
    {"stopRequestingBannerAfterNofill", "false"},
    {"stopRequestingInterstitialAfterNofill", "false"},
    {"stopRequestingAppopenAfterNofill", "false"},
    {"stopRequestingRewardedAfterNofill", "false"},
    {"stopRequestingMrecAfterNofill", "false"},
    {"usingAdaptiveBanner", "true"},
    {"show_black_image", "true"},
    {"banner_position", "bottom_center"},
    {"banner_retry_delay_attempt_times", "3"},
    {"requestInterstitialOnInitialize", "true"},
    {"requestRewardedOnInitialize", "false"},
    {"sendInterstitialRequestAfterShowingAd", "true"},
    {"sendRewardedRequestAfterShowingAd", "false"},
    {"adLocations", "1_1_1_1_1_1_1_1_1_0_1"},
    {"store_name", "ms"},
};

// Rewards seen by the handlers below: key and value, in order.
std::vector<std::pair<std::string, int>>& Paid() {
    // Shared by the tests of one run, so the fixture's constructor empties it. The handlers
    // capture nothing and reach it through this function.
    static std::vector<std::pair<std::string, int>> paid;
    return paid;
}

// Runs the manager against a network that answers. The constructor only sets the server's values;
// a test that wants other values, or another fill, latency or error, sets them before StartUp so
// that they take part in the start-up chain. Build makes the objects, and the chain then runs in
// the frames that follow.
class AdsNetworkTest : public ::testing::Test {
protected:
    AdsNetworkTest() {
        Paid().clear();
        for (const auto& [k, v] : kServer)
            engine.remoteSettings().SetServerValue(k, v);
        // The settings arrive without a simulated delay, so the fetch adds nothing to the start-up
        // times that the tests measure.
        engine.remoteSettings().SetFetchLatency(0);
    }

    // The manager as the first scene builds it; the chain starts at its first update.
    void Build() {
        // The panels are children of the manager's object and start inactive. The banner's back
        // image also gets a RectTransform, which the tests of the strip's position and size read.
        // The handlers accept every reward and note the manager's current key with the value.
        GameObject& root = engine.CreateObject("AdsInappManager");
        ads = &root.AddComponent<AdsInappManager>();
        ads->FRC = &root.AddComponent<FirebaseRC>();
        ads->LoadingAdPanel = &Panel(root, "LoadingAdPanel");
        ads->NoAdAvailablePanel = &Panel(root, "NoAdAvailablePanel");
        ads->BannerBackImage = &Panel(root, "BannerBackImage");
        ads->BannerBackImage->AddComponent<RectTransform>();
        ads->noInternetNotification = &Panel(root, "noInternetNotification");
        for (const auto& row : AdsInappManager::RewardTable())
            ads->SetRewardHandler(row.key, [](int v) {
                Paid().emplace_back(AdsInappManager::instance->rewardKey(), v);
                return true;
            });
    }
    // Built, then run until every format has had its first look (the SDK is started by then).
    void StartUp(double seconds = 3) {
        // The last format is looked at 2 s after the SDK starts, so the default of 3 s covers all
        // five.
        Build();
        RunReal(seconds);
    }

    GameObject& Panel(GameObject& parent, const std::string& name) {
        GameObject& g = engine.CreateObject(name, &parent);
        g.SetActive(false);
        return g;
    }

    // Runs for a span of real time. In a paused app the clock is moved by hand instead of stepping
    // the game; this is decided anew on each pass because the state can change during the run. The
    // 1e-9 keeps a rounding error from adding one more step.
    void RunReal(double seconds) {
        const double until = Real() + seconds;
        while (Real() < until - 1e-9) {
            if (engine.app().paused)
                engine.AdvanceRealTime(engine.fixedStep());
            else
                engine.Step();
        }
    }
    double Real() const { return engine.time().realtimeSinceStartup; }

    // Advert calls and answers of the SDK.
    int Sdk(F format, const std::string& action) const {
        // The manager traces advert entries of its own under the same kind, so only those marked
        // as coming from the SDK are counted. The count covers the whole trace.
        int n = 0;
        for (const auto& e : engine.trace())
            if (e.kind == "ad" && e.fields.value("by", "") == "sdk" &&
                e.fields.value("format", "") == AdFormatName(format) &&
                e.fields.value("action", "") == action)
                ++n;
        return n;
    }
    // Returns copies of the fields, in the order in which the events were sent.
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : engine.trace())
            if (e.kind == "analytics" && e.fields.value("name", "") == name)
                out.push_back(e.fields);
        return out;
    }

    Engine engine;
    Ref<AdsInappManager> ads;
};

// ---- start-up

TEST_F(AdsNetworkTest, OnlineStartCreatesTheFormatsInTurnAfterTheSdkStarts) {
    // Steps frame by frame and notes the game time at which each format is first seen as created;
    // later frames leave that time alone. The delays count from the start of the SDK, not from the
    // start of the engine, so a slower start-up moves them all together.
    Build();
    double sdkStarted = -1;
    std::map<F, double> created;
    while (Real() < 5) {
        engine.Step();
        if (sdkStarted < 0 && ads->sdkStarted()) sdkStarted = engine.time().time;
        for (const auto& row : AdsInappManager::FormatTable())
            if (ads->formatCreated(row.format) && !created.count(row.format))
                created[row.format] = engine.time().time;
    }
    ASSERT_GE(sdkStarted, 0);
    ASSERT_EQ(created.size(), 5u);
    const std::map<F, double> after = {{F::Banner, 0.1},
                                       {F::Interstitial, 0.5},
                                       {F::AppOpen, 1.0},
                                       {F::Mrec, 1.5},
                                       {F::Rewarded, 2.0}};
    for (const auto& [format, delay] : after)
        EXPECT_NEAR(created[format] - sdkStarted, delay, engine.fixedStep() + 1e-6)
            << AdFormatName(format);
    EXPECT_TRUE(ads->servicesReady());
    // The fetched settings are also written to the preferences, where a later run can find them.
    EXPECT_EQ(engine.prefs().ReadString("applovin_banner_id"), "unit-banner");
    // The banner asks for its advert at once; the MREC waits for the first show.
    EXPECT_EQ(Sdk(F::Banner, "load"), 1);
    EXPECT_EQ(Sdk(F::Mrec, "load"), 0);
    EXPECT_EQ(Sdk(F::Interstitial, "load"), 1);  // asked for on start
    EXPECT_EQ(Sdk(F::Rewarded, "load"), 0);
}

TEST_F(AdsNetworkTest, TheCheckerHasOneRowPerFormatInStartOrder) {
    const auto table = AdsInappManager::FormatTable();
    ASSERT_EQ(table.size(), 5u);
    const F order[] = {F::Banner, F::Interstitial, F::AppOpen, F::Mrec, F::Rewarded};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].format, order[i]);
        // Compares addresses, not contents: Row must hand out the table's own entry and not a
        // copy.
        EXPECT_EQ(&AdsInappManager::Row(order[i]), &table[i]);
        // Each row asks for its own switch and an ad-unit id.
        bool hasSwitch = false, hasUnit = false;
        // rfind with position 0 can match only at the very start, so it tests whether the key
        // begins with "applovin_".
        for (const char* key : table[i].texts) {
            hasSwitch = hasSwitch || std::string(key) == table[i].switchKey;
            hasUnit = hasUnit || std::string(key).rfind("applovin_", 0) == 0;
        }
        EXPECT_TRUE(hasSwitch) << table[i].name;
        EXPECT_TRUE(hasUnit) << table[i].name;
    }
    // Copied into vectors so that the length and the values are compared in one go.
    EXPECT_EQ(std::vector<float>(AdsInappManager::StartRetryDelays().begin(),
                                 AdsInappManager::StartRetryDelays().end()),
              (std::vector<float>{5, 14, 27, 44, 65, 90}));
}

// Each format in turn misses one of its settings: it is retried 5, 14, 27, 44, 65 and 90 s
// after each attempt, then created with what it has (or, without an ad unit, left off).
class AdsRetryTest : public AdsNetworkTest, public ::testing::WithParamInterface<F> {};

TEST_P(AdsRetryTest, MissingSettingsAreRetriedOnTheSchedule) {
    const F format = GetParam();
    const auto& row = AdsInappManager::Row(format);
    // A text other than the unit id and the switch, so the format can start in the end.
    std::string missing;
    // The loop does not stop at a match, so the last suitable key of the row is the one taken
    // away.
    for (const char* key : row.texts)
        if (std::string(key) != row.switchKey && std::string(key).rfind("applovin_", 0) != 0)
            missing = key;
    ASSERT_FALSE(missing.empty());
    engine.remoteSettings().SetServerValue(missing, "");
    Build();
    while (!ads->sdkStarted())
        engine.Step();
    const double started = engine.time().time;

    std::vector<double> attempts;
    int seen = 0;
    // 260 s leave room for the latest case: 2 s until the first look at the rewarded format, and
    // 245 s of retries.
    while (engine.time().time - started < 260 && !ads->formatCreated(format)) {
        engine.Step();
        // The multiplier changes with each look that finds a setting missing, so a change marks an
        // attempt. The look that creates the format ends the loop without adding one.
        if (ads->checkerMultiplier(format) != seen) {
            seen = ads->checkerMultiplier(format);
            attempts.push_back(engine.time().time - started);
        }
    }
    ASSERT_TRUE(ads->formatCreated(format));
    const double created = engine.time().time - started;
    // The first look, then six retries, each after the growing interval.
    ASSERT_EQ(attempts.size(), 6u);
    // For the banner, first looked at after 0.1 s, the unsuccessful looks fall at 0.1, 5.1, 19.1,
    // 46.1, 90.1 and 155.1 s. The last delay of 90 s then leads to its creation at 245.1 s.
    double at = row.afterSdkStarted;
    for (size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_NEAR(attempts[i], at, engine.fixedStep() + 1e-6) << i;
        at += AdsInappManager::StartRetryDelays()[i];
    }
    // 245 is the sum of the six delays, 5 + 14 + 27 + 44 + 65 + 90. The tolerance is two steps
    // here because small overshoots add up over the retries.
    EXPECT_NEAR(created, row.afterSdkStarted + 245, 2 * engine.fixedStep());
}

INSTANTIATE_TEST_SUITE_P(Ads, AdsRetryTest,
                         ::testing::Values(F::Banner, F::Interstitial, F::AppOpen, F::Mrec,
                                           F::Rewarded),
                         [](const auto& info) { return std::string(AdFormatName(info.param)); });

TEST_F(AdsNetworkTest, ASwitchStoredAsFalseKeepsItsFormatOffForTheRun) {
    for (const auto& row : AdsInappManager::FormatTable())
        engine.remoteSettings().SetServerValue(row.switchKey, "false");
    engine.remoteSettings().SetServerValue("show_banner_ad", "FALSE");  // only "false" is off
    // 300 s go past the whole retry schedule, so a format that was merely late would be created by
    // now and fail the test.
    StartUp(300);
    for (const auto& row : AdsInappManager::FormatTable()) {
        const bool banner = row.format == F::Banner;
        EXPECT_EQ(ads->formatCreated(row.format), banner) << row.name;
        // The banner, whose "FALSE" counts as on, is created at its first look and keeps a
        // multiplier of 0. A format that is switched off is set to 99 and not retried.
        EXPECT_EQ(ads->checkerMultiplier(row.format), banner ? 0 : 99) << row.name;
    }
}

// The text "false" in place of an ad unit means that there is none. Such a format is not created
// even after the retries have run out, which the 300 s allow for.
TEST_F(AdsNetworkTest, AFormatWithoutAUsableUnitStaysOff) {
    engine.remoteSettings().SetServerValue("applovin_mrec_id", "false");
    engine.remoteSettings().SetServerValue("applovin_rewarded_id", "");
    StartUp(300);
    EXPECT_FALSE(ads->formatCreated(F::Mrec));
    EXPECT_FALSE(ads->formatCreated(F::Rewarded));
    EXPECT_TRUE(ads->formatCreated(F::Banner));
    EXPECT_EQ(Sdk(F::Mrec, "create"), 0);
    // The wish to show is still recorded, but without a created format no load may go out to the
    // network.
    ads->ShowMREC();
    EXPECT_TRUE(ads->mrecShowing());
    EXPECT_EQ(Sdk(F::Mrec, "load"), 0);
}

// On iOS the settings are read under names that begin with "ios_", apart from the device list. The
// MREC unit is stored as "false", which keeps that format off, and the stored publisher stays
// "old" although the server has a value under both names.
TEST_F(AdsNetworkTest, IosStartsLikeAndroidWithoutAnMrecOrAPublisher) {
    engine.app().platform = RuntimePlatform::IPhonePlayer;
    for (const auto& [k, v] : kServer)
        engine.remoteSettings().SetServerValue(k == "device_model" ? k : "ios_" + k, v);
    engine.prefs().WriteString("store_name", "old");
    StartUp();
    EXPECT_EQ(engine.prefs().ReadString("applovin_mrec_id"), "false");
    EXPECT_EQ(engine.prefs().ReadString("store_name"), "old");
    EXPECT_FALSE(engine.prefs().dirty());
    EXPECT_TRUE(ads->sdkStarted());
    EXPECT_TRUE(ads->formatCreated(F::Banner));
    EXPECT_TRUE(ads->formatCreated(F::Rewarded));
    EXPECT_FALSE(ads->formatCreated(F::Mrec));
}

// On an unsupported platform nothing is fetched or stored and the SDK is not started. An
// interstitial request then falls back to its plain 0.1 s wait, so 0.2 s are enough for the
// continuation.
TEST_F(AdsNetworkTest, OtherPlatformsShowNoAdverts) {
    engine.app().platform = RuntimePlatform::Other;
    StartUp(10);
    EXPECT_FALSE(ads->sdkStarted());
    EXPECT_FALSE(engine.prefs().Contains("show_banner_ad"));
    int runs = 0;
    ads->LoadAndShowInterstitial(
        false, 2, 4, [&] { ++runs; }, 0.1f);
    RunReal(0.2);
    EXPECT_EQ(runs, 1);
}

TEST_F(AdsNetworkTest, UnusableRemoteNumbersCannotMakeTheBannerRetryWithoutEnd) {
    engine.remoteSettings().SetServerValue("banner_retry_delay_attempt_times", "1e300");
    engine.remoteSettings().SetServerValue("banner_ad_retry_delay", "-5");
    // Every banner load fails from here on, so each further load counted below is a retry.
    engine.ads().SetFill(F::Banner, false);
    engine.ads().SetError(F::Banner, 500);
    StartUp(3600);
    // Not a float: read as not fetched, so the banner started late and with no retries at all.
    EXPECT_EQ(engine.prefs().ReadFloat("banner_retry_delay_attempt_times"), -1.0f);
    EXPECT_EQ(Sdk(F::Banner, "load"), 1);

    // The server now asks for 100000 attempts. After another hour the total, with the earlier load
    // included, must still be at most 22, so the number from the server cannot be used without a
    // limit.
    engine.remoteSettings().SetServerValue("banner_retry_delay_attempt_times", "100000");
    engine.remoteSettings().PushUpdate();
    RunReal(1);
    ads->LoadApplovinBannerAd();  // a banner load allowed again, as after a failure
    RunReal(3600);
    EXPECT_LE(Sdk(F::Banner, "load"), 22);
}

// An ad unit is taken over when its format is created. The manager's settings already hold the new
// id after the update, yet the calls made for the running banner must keep the old one.
TEST_F(AdsNetworkTest, ALiveUpdateChangesLaterDecisionsButNotTheUnitsAlreadyInUse) {
    StartUp();
    engine.remoteSettings().SetServerValue("applovin_banner_id", "unit-banner-2");
    engine.remoteSettings().SetServerValue("adLocations", "0");
    engine.remoteSettings().PushUpdate();
    RunReal(0.5);
    EXPECT_EQ(ads->settings().applovin_banner_id, "unit-banner-2");
    // Hiding and showing the banner makes the manager call the SDK after the update, so the units
    // collected below include calls made with the new settings in place.
    ads->HideBanner();
    ads->ShowBanner();
    std::vector<std::string> units;
    for (const auto& e : engine.trace())
        if (e.kind == "ad" && e.fields.value("by", "") == "sdk" &&
            e.fields.value("format", "") == "banner" && e.fields.contains("adUnitId"))
            units.push_back(e.fields.value("adUnitId", ""));
    ASSERT_FALSE(units.empty());
    for (const std::string& unit : units)
        EXPECT_EQ(unit, "unit-banner");
    // The placement list is the new one at once: location 1 is off, 2 lies beyond it.
    int runs = 0;
    // The new list has a single entry, "0". Both requests are turned away and run their
    // continuations inside the call, so the count reaches 2 without stepping a frame.
    ads->LoadAndShowInterstitial(
        false, 1, 4, [&] { ++runs; }, 0.1f);
    ads->LoadAndShowInterstitial(
        false, 2, 4, [&] { ++runs; }, 0.1f);
    EXPECT_EQ(runs, 2);
}

TEST_F(AdsNetworkTest, TheBannerSitsWhereTheSettingsSayAndItsStripFollows) {
    struct Case {
        const char* text;
        AdViewPosition position;
        float edge;  // the strip's anchor and pivot height
    };
    // The order of the rows matters, because one manager goes through all of them: "middle"
    // expects the position left by the row before it.
    const Case cases[] = {
        {"top_left", AdViewPosition::TopLeft, 1},
        {"top_center", AdViewPosition::TopCenter, 1},
        {"top_right", AdViewPosition::TopRight, 1},
        {"bottom_left", AdViewPosition::BottomLeft, 0},
        {"bottom_center", AdViewPosition::BottomCenter, 0},
        {"bottom_right", AdViewPosition::BottomRight, 0},
        {"middle", AdViewPosition::BottomRight, 0},  // unknown: the last one stands
        {"", AdViewPosition::BottomRight, 0},
    };
    Build();
    auto* strip = ads->BannerBackImage->GetComponent<RectTransform>();
    for (const Case& c : cases) {
        // Written straight to the store and read back by UpdatedFirebaseKeys, so no fetch and no
        // frame is needed between rows.
        engine.prefs().WriteString("banner_position", c.text);
        ads->UpdatedFirebaseKeys();
        EXPECT_EQ(ads->currentBannerPosition(), c.position) << c.text;
        EXPECT_EQ(strip->anchorMin.y, c.edge) << c.text;
        EXPECT_EQ(strip->anchorMax.y, c.edge) << c.text;
        EXPECT_EQ(strip->pivot.y, c.edge) << c.text;
        // Only the height of the anchors follows the position; from left to right the strip spans
        // the full width in every case.
        EXPECT_EQ(strip->anchorMin.x, 0);
        EXPECT_EQ(strip->anchorMax.x, 1);
    }
}

// A screen and the strip height expected on it. The density is the dpi divided by 160, so 320
// gives 2 and 160 gives 1.
struct StripCase {
    int width, height;
    float dpi;
    float stripHeight;  // 0: left as it was
};

class AdsStripTest : public AdsNetworkTest, public ::testing::WithParamInterface<StripCase> {};

// On the 720 px screen the banner's 135 canvas units plus the margin of 20 give the expected 155.
// A screen height of 0 offers nothing to scale by, so the banner is still created but the strip
// must keep the size it had.
TEST_P(AdsStripTest, TheStripIsSizedFromTheAdaptiveHeightOnlyWithAScreen) {
    const StripCase& c = GetParam();
    engine.app().screenWidth = c.width;
    engine.app().screenHeight = c.height;
    engine.app().dpi = c.dpi;
    Build();
    auto* strip = ads->BannerBackImage->GetComponent<RectTransform>();
    // Read before any frame runs, since the strip is resized in the course of start-up.
    const Vector3 before = strip->sizeDelta;
    RunReal(3);
    ASSERT_TRUE(ads->formatCreated(F::Banner));
    if (c.stripHeight == 0) {
        EXPECT_EQ(strip->sizeDelta.x, before.x);
        EXPECT_EQ(strip->sizeDelta.y, before.y);
        return;
    }
    EXPECT_FLOAT_EQ(strip->sizeDelta.x, static_cast<float>(c.width));
    EXPECT_FLOAT_EQ(strip->sizeDelta.y, c.stripHeight);
}

// 1920 px at density 2 are 960 units: a 90-unit banner, 180 px of 1080 on the 1080-high canvas,
// plus 20. At density 1 on 720 px the same 90 units are 135 canvas units.
INSTANTIATE_TEST_SUITE_P(Ads, AdsStripTest,
                         ::testing::Values(StripCase{1920, 1080, 320, 200},
                                           StripCase{1280, 720, 160, 155},
                                           StripCase{1920, 0, 320, 0}));

// ---- interstitials

TEST_F(AdsNetworkTest, AnInterstitialWithinItsWindowIsShownOnceWithItsContinuation) {
    engine.ads().SetShowSeconds(3);  // over before a custom loading screen of 6 s ends
    StartUp();
    RunReal(2);  // the interstitial asked for on start has loaded
    // The plain request continues when the advert is shown, at 0.1 + 1.5 = 1.6 s, and does not
    // wait for its 3 s to pass. The custom one continues at 0.1 + 6 = 6.1 s, after the advert has
    // closed at about 4.6 s.
    for (bool custom : {false, true}) {
        int runs = 0;
        double at = -1;
        const double asked = Real();
        // The trace keeps the shows of the earlier pass, so the count is compared with its value
        // from before the request.
        const int shows = Sdk(F::Interstitial, "show");
        ads->LoadAndShowInterstitial(
            custom, 1, 6,
            [&] {
                ++runs;
                at = Real();
            },
            0.1f);
        RunReal(12);
        EXPECT_EQ(runs, 1) << custom;
        EXPECT_EQ(Sdk(F::Interstitial, "show"), shows + 1) << custom;
        // Shown at the first look (0.1 + 1.5 s); a custom loading screen runs to its end.
        EXPECT_NEAR(at - asked, custom ? 6.1 : 1.6, 2 * engine.fixedStep()) << custom;
        EXPECT_FALSE(ads->interstitialBusy());
        EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
        RunReal(12);  // reloaded after its retry delay
    }
}

// Without an advert the continuation comes at the end of the loading window: the wait plus the
// loading time, kept between 4 (for none) and 6 seconds.
TEST_F(AdsNetworkTest, TheLoadingWindowIsBounded) {
    engine.ads().SetFill(F::Interstitial, false);
    StartUp();
    struct Case {
        float loading;
        bool custom;
        double end;
    };
    // A loading time of 10 is cut to 6, so the window ends at 6.1 s with the 0.1 s wait. 0, -1 and
    // NaN all become 4 and end at 4.1 s. NaN is listed because an ordinary comparison with a limit
    // would let it through.
    for (Case c : {Case{10, false, 6.1}, Case{0, false, 4.1}, Case{-1, false, 4.1},
                   Case{std::nanf(""), false, 4.1}, Case{6, true, 6.1}, Case{4, false, 4.1}}) {
        int runs = 0;
        double at = -1;
        bool cover = false;
        const double asked = Real();
        ads->LoadAndShowInterstitial(
            c.custom, 1, c.loading,
            [&] {
                ++runs;
                at = Real();
            },
            0.1f);
        // The cover is looked at after 1 s, inside even the shortest window. The further 7 s bring
        // the run to 8 s, past the longest one, so a second run of the continuation would be
        // counted.
        RunReal(1);
        cover = ads->LoadingAdPanel->activeSelf();
        RunReal(7);
        EXPECT_EQ(runs, 1) << c.loading;
        EXPECT_NEAR(at - asked, c.end, engine.fixedStep() + 1e-6) << c.loading;
        // A custom loading screen is the caller's: the cover comes only with an advert.
        EXPECT_EQ(cover, !c.custom) << c.loading;
        EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
    }
}

TEST_F(AdsNetworkTest, NoInterstitialInTimeHidesTheCoverBeforeTheContinuation) {
    // Without a latency the load never answers, so only the end of the window, at 4.1 s, can
    // release the caller.
    engine.ads().SetLatency(F::Interstitial, std::nullopt);
    StartUp();
    bool coverAtContinuation = true;
    int runs = 0;
    ads->LoadAndShowInterstitial(
        false, 2, 4,
        [&] {
            ++runs;
            coverAtContinuation = ads->LoadingAdPanel->activeSelf();
            // The continuation may raise the cover for a screen of its own. If the manager took
            // its cover down after the continuation and not before, it would hide this one, and
            // the last check of the panel would fail.
            ads->LoadingAdPanel->SetActive(true);  // the screen's own
        },
        0.1f);
    RunReal(1);
    EXPECT_TRUE(ads->LoadingAdPanel->activeSelf());
    RunReal(4);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(coverAtContinuation);
    EXPECT_TRUE(ads->LoadingAdPanel->activeSelf());
    EXPECT_EQ(Sdk(F::Interstitial, "show"), 0);
}

// ---- app-open adverts

TEST_F(AdsNetworkTest, AppOpenAdvertOnResumeButNotJustAfterAnInterstitial) {
    StartUp();
    RunReal(2);
    // A return after 10 s away must bring exactly one advert: loaded, shown and closed within the
    // 9 s that follow.
    engine.Pause();
    engine.AdvanceRealTime(10);
    engine.Resume();
    RunReal(9);
    EXPECT_EQ(Sdk(F::AppOpen, "load"), 1);
    EXPECT_EQ(Sdk(F::AppOpen, "show"), 1);
    EXPECT_EQ(Sdk(F::AppOpen, "hidden"), 1);
    RunReal(4);
    // Its own return does not bring another.
    EXPECT_EQ(Sdk(F::AppOpen, "load"), 1);

    // An interstitial closes, and a short absence follows. That return must not load an app-open
    // advert, so the count stays at 1, but the block is lifted by the end and later returns can
    // bring one again.
    ads->LoadAndShowInterstitial(false, 2, 4, nullptr, 0.1f);
    RunReal(9);
    ASSERT_EQ(Sdk(F::Interstitial, "hidden"), 1);
    engine.Pause();
    engine.AdvanceRealTime(1);
    engine.Resume();
    RunReal(9);
    EXPECT_EQ(Sdk(F::AppOpen, "load"), 1);
    EXPECT_TRUE(ads->appOpenAllowed());
}

TEST_F(AdsNetworkTest, AnAppOpenLoadThatNeverAnswersLeavesNoCover) {
    // This load never answers. The cover that goes up on the return has to come down through the
    // time limit alone, which must have passed 6.5 s after the return.
    engine.ads().SetLatency(F::AppOpen, std::nullopt);
    StartUp();
    engine.SetTimeScale(0);  // a paused game: the answer limit still counts real seconds
    engine.Pause();
    engine.Resume();
    RunReal(0.5);
    EXPECT_TRUE(ads->LoadingAdPanel->activeSelf());
    RunReal(6);
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
    // A second return while that load is still out does not wait for it.
    engine.Pause();
    engine.Resume();
    RunReal(0.5);
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
}

// ---- rewarded adverts

TEST_F(AdsNetworkTest, ARewardedAdvertPaysItsKeyOnceWhenWatchedAndNothingWhenClosed) {
    // The network reports the reward twice for one advert, and the key must still be paid once.
    // The list is compared as a whole, so a second entry would fail.
    engine.ads().SetDuplicateReward(true);
    StartUp();
    ads->FetchAndCheckRewardedAd("requiredWatchAdCoins", 7);
    EXPECT_TRUE(ads->LoadingAdPanel->activeSelf());
    RunReal(10);
    EXPECT_EQ(Paid(), (std::vector<std::pair<std::string, int>>{{"requiredWatchAdCoins", 7}}));
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());

    // The player now closes the advert early. It is shown and hidden like the first, which makes
    // two, but nothing is paid and the view counter is not even created.
    engine.ads().SetPlayer(AdPlayer::Close);
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    RunReal(10);
    EXPECT_EQ(Paid().size(), 1u);
    EXPECT_EQ(Sdk(F::Rewarded, "hidden"), 2);
    EXPECT_FALSE(engine.prefs().Contains(keys::Coins2kNnmber));
}

TEST_F(AdsNetworkTest, ALateRewardedAnswerComesAfterTheNoticeAndWaitsForTheNextRequest) {
    // The answer takes 8 s, longer than the 6 s a request waits. The notice comes at 6 s and is
    // gone at 7.5 s, the advert arrives at 8 s, and the test looks at about 9.5 s.
    engine.ads().SetLatency(F::Rewarded, 8);
    StartUp();
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    RunReal(6 + engine.fixedStep());
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
    EXPECT_TRUE(ads->NoAdAvailablePanel->activeSelf());
    RunReal(1.5);
    EXPECT_FALSE(ads->NoAdAvailablePanel->activeSelf());
    RunReal(2);  // loaded now, not shown
    EXPECT_EQ(Sdk(F::Rewarded, "loaded"), 1);
    EXPECT_EQ(Sdk(F::Rewarded, "show"), 0);

    // The advert kept from the first request is shown at once. It pays the key of the request that
    // shows it, Coins4k, and not the key for which it was loaded.
    ads->FetchAndCheckRewardedAd("Coins4k", 0);
    RunReal(0.1);
    EXPECT_EQ(Sdk(F::Rewarded, "show"), 1);
    EXPECT_EQ(Sdk(F::Rewarded, "load"), 1);  // no new load
    RunReal(8);
    EXPECT_EQ(Paid(), (std::vector<std::pair<std::string, int>>{{"Coins4k", 0}}));
}

TEST_F(AdsNetworkTest, ARequestJoiningARunningLoadHasItsOwnAnswerLimit) {
    engine.ads().SetLatency(F::Rewarded, std::nullopt);
    StartUp();
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    // The first request's limit ends at 6 s. The second, made at 4 s, has until 10 s, so the look
    // just after 6 s must still find the cover up, and the one after 10 s must find the notice in
    // its place.
    RunReal(4);
    ads->FetchAndCheckRewardedAd("Coins4k", 0);  // joins the load still out
    RunReal(2 + engine.fixedStep());
    // The first request's limit is stale: the newer one still waits.
    EXPECT_TRUE(ads->LoadingAdPanel->activeSelf());
    EXPECT_FALSE(ads->NoAdAvailablePanel->activeSelf());
    RunReal(4);
    EXPECT_FALSE(ads->LoadingAdPanel->activeSelf());
    EXPECT_TRUE(ads->NoAdAvailablePanel->activeSelf());
    // Both requests shared one load: the second must not start another while the first is
    // unanswered.
    EXPECT_EQ(Sdk(F::Rewarded, "load"), 1);
}

TEST_F(AdsNetworkTest, ABackgroundLoadFailsQuietly) {
    // The rewarded format now loads on its own during start-up. That load fails, but no player is
    // waiting for it, so no notice may appear.
    engine.remoteSettings().SetServerValue("requestRewardedOnInitialize", "true");
    engine.ads().SetFill(F::Rewarded, false);
    StartUp(5);
    EXPECT_EQ(Sdk(F::Rewarded, "load-failed"), 1);
    EXPECT_FALSE(ads->NoAdAvailablePanel->activeSelf());
    // This request starts a new load, the second to fail. Since a player asked for it, its failure
    // does bring up the notice.
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    RunReal(1.5);
    EXPECT_EQ(Sdk(F::Rewarded, "load-failed"), 2);
    EXPECT_TRUE(ads->NoAdAvailablePanel->activeSelf());
}

// ---- the click limit

TEST_F(AdsNetworkTest, TenAdMobClicksHoldEveryFormatBackUntilTheDayIsOver) {
    engine.SetWallClock(1'700'000'000);  // 2023-11-14 22:13:20 UTC
    Build();
    const AdInfo admob{"unit", "INTER", AdsInappManager::kAdMobNetwork, 0.01};
    const AdInfo other{"unit", "INTER", "AppLovin", 0.01};
    // Nine AdMob clicks are one short of the limit, and the five from another network do not count
    // towards it, so no time is stored yet.
    for (int i = 0; i < 9; ++i)
        ads->ClickCount_for_Ad(admob);
    for (int i = 0; i < 5; ++i)
        ads->ClickCount_for_Ad(other);
    EXPECT_FALSE(engine.prefs().Contains(keys::LastTime));
    // The tenth click stores the current time and flushes it, so the limit outlasts a restart, and
    // sets the counter back to 0 for the next round.
    ads->ClickCount_for_Ad(admob);
    EXPECT_EQ(engine.prefs().ReadString(keys::LastTime), "1700000000");
    EXPECT_FALSE(engine.prefs().dirty());
    EXPECT_EQ(ads->clickCounter(), 0);

    // The frame is counted in whole hours: 22:00 the next day frees the formats again.
    struct Step {
        double advance;
        bool over;
    };
    // Counted from 22:00, the limit ends at 22:00 the next day. The steps reach 21:13:20, then
    // 21:59:59 after 2799 s, both still held back, and one second more frees the formats.
    for (Step s :
         {Step{0, false}, Step{23 * 3600.0, false}, Step{2800 - 1, false}, Step{1, true}}) {
        engine.AdvanceWallClock(s.advance);
        EXPECT_EQ(ads->CheckTimeDifference(), s.over) << engine.wallClock();
    }
}

TEST_F(AdsNetworkTest, ALimitTimeThatCannotBeReadOrLiesAheadDoesNotHoldAdvertsBack) {
    engine.SetWallClock(1'700'000'000);
    Build();
    // Words, a trailing letter, a fraction and a number too large to hold cannot be read, and
    // 1800000000 lies in the future. Each must count as over, or a damaged entry or a clock set
    // back could keep adverts off for a very long time.
    for (const char* stored :
         {"", "soon", "17000000x", "1700000000.5", "9999999999999999999999", "1800000000"}) {
        engine.prefs().WriteString(keys::LastTime, stored);
        EXPECT_TRUE(ads->CheckTimeDifference()) << stored;
    }
    // A readable time 1000 s in the past still holds adverts back, which shows that the loop above
    // did not pass merely because the check accepts everything.
    engine.prefs().WriteString(keys::LastTime, "1699999000");
    EXPECT_FALSE(ads->CheckTimeDifference());
}

TEST_F(AdsNetworkTest, ARunStartedWithinTheLimitStartsNoFormat) {
    engine.SetWallClock(1'700'000'000);
    // The limit was reached 10000 s, or under three hours, before this start. The 300 s run goes
    // past all the retries and still ends well within the day, so no format may have been created.
    engine.prefs().WriteString(keys::LastTime, "1699990000");
    StartUp(300);
    for (const auto& row : AdsInappManager::FormatTable())
        EXPECT_FALSE(ads->formatCreated(row.format)) << row.name;
}

// ---- analytics

TEST_F(AdsNetworkTest, EveryPaidImpressionIsReportedWithItsSixParameters) {
    StartUp();
    ads->ShowBanner();
    RunReal(2);
    const auto impressions = Events("ad_impression");
    ASSERT_EQ(impressions.size(), 1u);
    // The six parameters are compared as one array, so their order counts as well as their names.
    // The value must be the number 0.01; the text "0.01" would not be equal.
    const nlohmann::json want = nlohmann::json::array({
        {{"name", "ad_platform"}, {"value", "AppLovin"}},
        {{"name", "ad_source"}, {"value", "AppLovin"}},
        {{"name", "ad_unit_name"}, {"value", "unit-banner"}},
        {{"name", "ad_format"}, {"value", "BANNER"}},
        {{"name", "value"}, {"value", 0.01}},
        {{"name", "currency"}, {"value", "USD"}},
    });
    EXPECT_EQ(impressions[0]["params"], want);
}

TEST_F(AdsNetworkTest, NoEventsWhileTheServicesAreNotUp) {
    // Offline, the start-up chain cannot bring up the services, so the event sent after 5 s is
    // dropped and must not appear later.
    engine.app().reachability = NetworkReachability::NotReachable;
    StartUp(5);
    ads->FirebaseLogEventInGame("MainMenu", "ButtonClick", "PlayButton");
    EXPECT_FALSE(ads->servicesReady());
    EXPECT_TRUE(Events("MainMenu").empty());
    // Back online: the first advert request starts the chain again.
    engine.app().reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    // This request still ends in the notice, because no advert can be ready yet. Its use is to set
    // the chain going again, and 3 s later the services and the SDK are up.
    ads->FetchAndCheckRewardedAd("Coins2k", 0);
    EXPECT_TRUE(ads->NoAdAvailablePanel->activeSelf());
    RunReal(3);
    EXPECT_TRUE(ads->servicesReady());
    EXPECT_TRUE(ads->sdkStarted());
}

}  // namespace
}  // namespace momsim
