/*
 * Exercises the simulated advert SDK from its start through loading, showing, clicking, rewards
 * and revenue to closing. The fixture subscribes to the events of all the formats and writes each
 * one down as a line of text with its frame number. A test makes its calls, lets time pass with
 * Run and compares the lines that Take hands over; what raises no event is looked up in the
 * engine's trace through Calls. Events arrive in a frame and not within the call that causes them,
 * so time must pass before a test looks.
 */
#include "platform/ad_sdk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace momsim {
namespace {

// Serves both as the list of formats to listen to and as the parameters of the load and click
// suites, so those suites cover just what the fixture can hear.
constexpr AdFormat kAll[] = {AdFormat::Banner, AdFormat::Mrec, AdFormat::Interstitial,
                             AdFormat::Rewarded, AdFormat::AppOpen};

// Every advert event the game would hear, as "format event detail", with the frame it came in.
class AdSdkTest : public ::testing::Test {
protected:
    Engine engine;
    // Refers into the engine above, so it must stay declared after it: members are initialised in
    // the order of declaration.
    AdSdk& ads = engine.ads();
    // Runs in step with the frame numbers below: the event at index i came in frame frames[i].
    std::vector<std::string> heard;
    std::vector<uint64_t> frames;

    // Subscribes before the test body runs, so each list of handlers already holds the fixture's
    // own when a test adds another.
    AdSdkTest() {
        for (AdFormat f : kAll)
            Listen(f);
        ads.sdkInitialized.Add([this] { Hear("sdk started"); });
        ads.applicationStateChanged.Add(
            [this](bool paused) { Hear(paused ? "app paused" : "app resumed"); });
    }

    void Hear(const std::string& what) {
        heard.push_back(what);
        frames.push_back(engine.time().frameCount);
    }

    void Listen(AdFormat f) {
        // The handlers outlive this call, so they capture the name by value.
        const std::string n = AdFormatName(f);
        AdFormatEvents& on = ads.events(f);
        on.loaded.Add(
            [this, n](const std::string& id, const AdInfo&) { Hear(n + " loaded " + id); });
        on.loadFailed.Add([this, n](const std::string&, const AdError& e) {
            Hear(n + " load-failed " + std::to_string(e.code));
        });
        on.displayed.Add([this, n](const std::string&, const AdInfo&) { Hear(n + " displayed"); });
        on.clicked.Add([this, n](const std::string&, const AdInfo& i) {
            Hear(n + " clicked " + i.networkName);
        });
        on.revenuePaid.Add([this, n](const std::string&, const AdInfo&) { Hear(n + " revenue"); });
        on.hidden.Add([this, n](const std::string&, const AdInfo&) { Hear(n + " hidden"); });
        on.displayFailed.Add([this, n](const std::string&, const AdError& e, const AdInfo&) {
            Hear(n + " display-failed " + std::to_string(e.code));
        });
        on.rewardReceived.Add(
            [this, n](const std::string&, const AdReward&, const AdInfo&) { Hear(n + " reward"); });
    }

    // Time passes as the runner's `wait` passes it: on the real clock alone while the game is
    // paused, in frames otherwise.
    void Run(double seconds) {
        if (engine.app().paused) {
            // An advert may end partway through the wait and resume the game. The call returns the
            // seconds left over, and those are then spent in frames: 10 s with 3 s of advert left
            // gives 7 s of frames.
            seconds = engine.AdvanceRealTime(seconds);
            // Still paused means that the whole wait went by on the real clock, so no frame may
            // run.
            if (engine.app().paused) return;
        }
        // Rounds to the nearest whole frame, so 2 s is 60 frames even if the division comes out
        // slightly under.
        engine.RunFrames(static_cast<int>(std::llround(seconds / engine.fixedStep())));
    }

    // A banner or mrec is a view that must be created before it can load; the full-screen formats
    // load by unit id alone. A second Load with the same id repeats the creation too.
    void Load(AdFormat f, const std::string& id) {
        switch (f) {
            case AdFormat::Banner:
                ads.CreateBanner(id, AdViewPosition::BottomCenter);
                ads.LoadBanner(id);
                break;
            case AdFormat::Mrec:
                ads.CreateMRec(id, AdViewPosition::BottomLeft);
                ads.LoadMRec(id);
                break;
            case AdFormat::Interstitial:
                ads.LoadInterstitial(id);
                break;
            case AdFormat::Rewarded:
                ads.LoadRewardedAd(id);
                break;
            case AdFormat::AppOpen:
                ads.LoadAppOpenAd(id);
                break;
        }
    }

    void Show(AdFormat f, const std::string& id) {
        switch (f) {
            case AdFormat::Banner:
                ads.ShowBanner(id);
                break;
            case AdFormat::Mrec:
                ads.ShowMRec(id);
                break;
            case AdFormat::Interstitial:
                ads.ShowInterstitial(id);
                break;
            case AdFormat::Rewarded:
                ads.ShowRewardedAd(id);
                break;
            case AdFormat::AppOpen:
                ads.ShowAppOpenAd(id);
                break;
        }
    }

    // Empties both lists together so that their indexes still match afterwards. Most tests also
    // call it halfway, to drop the events of the setup and compare only what follows.
    std::vector<std::string> Take() {
        frames.clear();
        return std::exchange(heard, {});
    }

    // The SDK's records of one action, in the trace.
    std::vector<nlohmann::json> Calls(const std::string& action) const {
        std::vector<nlohmann::json> out;
        // The trace is not emptied by Take, so the result covers the whole test so far.
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "ad" && e.fields.value("action", "") == action) out.push_back(e.fields);
        return out;
    }
};

// --- what a load answers

enum class Network { Fill, NoFill, Error500 };

class LoadOutcomeTest : public AdSdkTest,
                        public ::testing::WithParamInterface<std::tuple<AdFormat, Network>> {};

TEST_P(LoadOutcomeTest, AnswersAsTheNetworkIsSet) {
    const auto [format, network] = GetParam();
    if (network == Network::NoFill) ads.SetFill(format, false);
    if (network == Network::Error500) ads.SetError(format, 500);
    Load(format, "unit");
    // Two seconds is longer than the default delay of a load in any format.
    Run(2);
    const std::string n = AdFormatName(format);
    // A load without fill reports code 204, and a set error reports its own code, here 500.
    const std::string want = network == Network::Fill     ? n + " loaded unit"
                             : network == Network::NoFill ? n + " load-failed 204"
                                                          : n + " load-failed 500";
    EXPECT_EQ(Take(), std::vector<std::string>{want});
    // Fill back on: the next load succeeds whatever code failed the last.
    ads.SetFill(format, true);
    Load(format, "unit");
    Run(2);
    EXPECT_EQ(Take(), std::vector<std::string>{n + " loaded unit"});
}

std::string OutcomeName(const ::testing::TestParamInfo<std::tuple<AdFormat, Network>>& info) {
    // The index is the value of the enum, so the names must keep the order of Network. Rewarded
    // with NoFill becomes "rewarded_nofill".
    static const char* kNames[] = {"fill", "nofill", "error500"};
    return std::string(AdFormatName(std::get<0>(info.param))) + "_" +
           kNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(kAll),
                                            ::testing::Values(Network::Fill, Network::NoFill,
                                                              Network::Error500)),
                         OutcomeName);

TEST_F(AdSdkTest, OtherFormatsKeepTheirOwnFill) {
    ads.SetFill(AdFormat::Rewarded, false);
    Load(AdFormat::Interstitial, "i");
    Load(AdFormat::Rewarded, "r");
    Run(2);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"interstitial loaded i", "rewarded load-failed 204"}));
}

TEST_F(AdSdkTest, ALoadIsAnsweredAsTheNetworkStoodWhenAsked) {
    Load(AdFormat::Interstitial, "i");
    // Switched off while the first request is still waiting. The answer stays a success because
    // the outcome was settled when the load was asked for.
    ads.SetFill(AdFormat::Interstitial, false);
    Run(2);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial loaded i"});
}

TEST_F(AdSdkTest, AViewThatWasNeverCreatedDoesNotLoad) {
    ads.LoadBanner("b");
    Run(2);
    // The refusal raises no event, not even a failed load, so the trace is the one place where it
    // can be seen.
    EXPECT_TRUE(Take().empty());
    ASSERT_EQ(Calls("load").size(), 1u);
    EXPECT_EQ(Calls("load")[0].value("result", ""), "not-created");
}

// --- latency

struct LatencyCase {
    const char* name;
    // No value means that the answer never comes, which differs from 0, where it comes in the next
    // frame.
    std::optional<double> latency;
    std::optional<uint64_t> frame;  // the frame the answer arrives in
};

class LatencyTest : public AdSdkTest, public ::testing::WithParamInterface<LatencyCase> {};

// The expected frame is the latency times 30, rounded up: 0.5 s gives frame 15, and 0.51 s gives
// 15.3 and so frame 16. A latency of 0 still waits for frame 1.
TEST_P(LatencyTest, AnswersAtTheFirstFrameItsTimeHasPassed) {
    const LatencyCase& c = GetParam();
    ads.SetLatency(AdFormat::Rewarded, c.latency);
    ads.LoadRewardedAd("r");
    EXPECT_TRUE(Take().empty()) << "never within the call";
    Run(20);
    if (!c.frame) {
        EXPECT_TRUE(heard.empty());
        // Still waiting: a second request adds nothing.
        ads.LoadRewardedAd("r");
        // One request for a unit may wait at a time, and a further one is turned away and not
        // queued.
        EXPECT_EQ(Calls("load").back().value("result", ""), "busy");
        return;
    }
    ASSERT_EQ(heard, std::vector<std::string>{"rewarded loaded r"});
    EXPECT_EQ(frames[0], *c.frame);
}

INSTANTIATE_TEST_SUITE_P(Cases, LatencyTest,
                         ::testing::Values(LatencyCase{"zero", 0.0, 1},
                                           LatencyCase{"half_second", 0.5, 15},
                                           LatencyCase{"two_seconds", 2.0, 60},
                                           LatencyCase{"between_frames", 0.51, 16},
                                           LatencyCase{"never", std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- SDK start

struct StartCase {
    const char* name;
    AdSdkStart mode;
    double latency;
    // A latency of 3 s at 30 frames a second gives frame 90. No value means that the SDK does not
    // start at all.
    std::optional<uint64_t> frame;
};

class SdkStartTest : public AdSdkTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SdkStartTest, StartsOnceAsSet) {
    const StartCase& c = GetParam();
    ads.SetSdkStart(c.mode, c.latency);
    // Called twice on purpose: both calls are traced, the second marked "again", but the game
    // hears of one start.
    ads.InitializeSdk();
    ads.InitializeSdk();
    // Holds even with no latency, since the start too is completed in a frame.
    EXPECT_FALSE(ads.IsInitialized());
    Run(10);
    EXPECT_EQ(ads.IsInitialized(), c.frame.has_value());
    if (c.frame) {
        ASSERT_EQ(heard, std::vector<std::string>{"sdk started"});
        EXPECT_EQ(frames[0], *c.frame);
    } else {
        EXPECT_TRUE(heard.empty());
    }
    const auto starts = Calls("start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].value("result", ""), "again");
}

INSTANTIATE_TEST_SUITE_P(Modes, SdkStartTest,
                         ::testing::Values(StartCase{"ok", AdSdkStart::Ok, 0, 1},
                                           StartCase{"latency", AdSdkStart::Latency, 3, 90},
                                           StartCase{"never", AdSdkStart::Never, 0, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a full-screen advert on screen

struct PlayerCase {
    const char* name;
    AdPlayer player;
    // Decides whether the reward comes before or after the hidden event. It has no effect when the
    // advert is closed early, as no reward is given then.
    bool rewardFirst;
    bool duplicate;
    const char* manual;              // "close" or "finish" for the manual player
    std::vector<std::string> after;  // what the game hears once the advert is over
};

class PlayerTest : public AdSdkTest, public ::testing::WithParamInterface<PlayerCase> {};

// Takes one rewarded advert from load to end under each kind of player. The checks made right
// after the show see the state at once, while the events are compared at the end, when frames have
// delivered them.
TEST_P(PlayerTest, RewardedAdvertEndsAsThePlayerDoes) {
    const PlayerCase& c = GetParam();
    ads.SetPlayer(c.player);
    ads.SetRewardBeforeClose(c.rewardFirst);
    ads.SetDuplicateReward(c.duplicate);
    ads.LoadRewardedAd("r");
    Run(2);
    // Drops the loaded event, so that the final list begins with the show.
    Take();
    ads.ShowRewardedAd("r");
    // The advert is used up when the show begins and not when it closes, so another needs a new
    // load.
    EXPECT_FALSE(ads.IsRewardedAdReady("r")) << "an advert is shown once";
    // When the display fails nothing covers the game, so it must not be left paused.
    if (c.player == AdPlayer::Fail) {
        EXPECT_FALSE(engine.app().paused);
        EXPECT_FALSE(ads.showing());
    } else {
        EXPECT_TRUE(engine.app().paused) << "the advert takes the screen on Android";
        ASSERT_TRUE(ads.showing());
        EXPECT_EQ(ads.showing()->format, AdFormat::Rewarded);
    }
    if (c.player == AdPlayer::Manual) {
        Run(60);
        EXPECT_TRUE(engine.app().paused) << "the manual player waits for the script";
        // The countdown runs on below zero, because the manual player does not end the advert when
        // its time is up.
        EXPECT_LT(ads.showing()->secondsLeft, 0);
        EXPECT_TRUE(std::string(c.manual) == "close" ? ads.PlayerClose() : ads.PlayerFinish());
    }
    // For an advert still running, this first passes real time to its end and then runs frames.
    // For one already over or failed, it simply runs the frames that deliver the waiting events.
    Run(10);
    EXPECT_FALSE(engine.app().paused);
    EXPECT_FALSE(ads.showing());
    EXPECT_FALSE(ads.PlayerClose()) << "nothing left to close";
    EXPECT_EQ(Take(), c.after);
}

// What each advert that reaches the screen has in common. The resume comes before the reward and
// hidden events, which wait for a frame after the game goes on.
const std::vector<std::string> kShown = {"app paused", "rewarded displayed", "rewarded revenue",
                                         "app resumed"};

// Puts the common beginning in front of the part that differs between the cases.
std::vector<std::string> Shown(std::vector<std::string> tail) {
    std::vector<std::string> all = kShown;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

// Finishing by hand gives the same events as a watched advert, and closing by hand the same as one
// closed early. The case closed early asks for a duplicate reward and still gets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerTest,
    ::testing::Values(
        PlayerCase{"watched_reward_first", AdPlayer::Reward, true, false, "",
                   Shown({"rewarded reward", "rewarded hidden"})},
        PlayerCase{"watched_reward_after_close", AdPlayer::Reward, false, false, "",
                   Shown({"rewarded hidden", "rewarded reward"})},
        PlayerCase{"watched_duplicate_reward", AdPlayer::Reward, true, true, "",
                   Shown({"rewarded reward", "rewarded reward", "rewarded hidden"})},
        PlayerCase{"watched_duplicate_after_close", AdPlayer::Reward, false, true, "",
                   Shown({"rewarded hidden", "rewarded reward", "rewarded reward"})},
        PlayerCase{"closed_early", AdPlayer::Close, true, true, "", Shown({"rewarded hidden"})},
        PlayerCase{
            "display_failure", AdPlayer::Fail, true, false, "", {"rewarded display-failed -4205"}},
        PlayerCase{"manual_finish", AdPlayer::Manual, false, false, "finish",
                   Shown({"rewarded hidden", "rewarded reward"})},
        PlayerCase{"manual_close", AdPlayer::Manual, true, false, "close",
                   Shown({"rewarded hidden"})}),
    [](const auto& info) { return std::string(info.param.name); });

// The advert's time runs on the real clock while the game stands still. Of the 4 s, the first call
// uses 1 and hands back 0; the second uses the other 3 of its 10 and hands back 7.
TEST_F(AdSdkTest, AWatchedAdvertResumesTheGameAtItsEndAndHandsBackTheRest) {
    ads.SetShowSeconds(4);
    ads.LoadInterstitial("i");
    Run(2);
    Take();
    ads.ShowInterstitial("i");
    ASSERT_TRUE(engine.app().paused);
    EXPECT_NEAR(ads.showing()->secondsLeft, 4, 1e-9);
    EXPECT_NEAR(engine.AdvanceRealTime(1), 0, 1e-9);
    EXPECT_NEAR(ads.showing()->secondsLeft, 3, 1e-9);
    EXPECT_NEAR(engine.AdvanceRealTime(10), 7, 1e-9) << "resumed after 3 of the 10 seconds";
    EXPECT_FALSE(engine.app().paused);
    // The hidden event waits for a frame, and none has run since the game resumed.
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"app paused", "interstitial displayed",
                                                "interstitial revenue", "app resumed",
                                                "interstitial hidden"}))
        << "an interstitial gives no reward";
}

TEST_F(AdSdkTest, ClosedEarlyEndsAtHalfTheShowTime) {
    ads.SetShowSeconds(6);
    ads.SetPlayer(AdPlayer::Close);
    ads.LoadAppOpenAd("a");
    Run(2);
    ads.ShowAppOpenAd("a");
    // Half of 6 s is 3 s, so 7 of the 10 seconds are handed back.
    EXPECT_NEAR(engine.AdvanceRealTime(10), 7, 1e-9);
}

TEST_F(AdSdkTest, OffAndroidTheGameIsNotPaused) {
    // Set before the show, since the platform decides whether the advert pauses the game.
    engine.app().platform = RuntimePlatform::IPhonePlayer;
    ads.LoadRewardedAd("r");
    Run(2);
    Take();
    ads.ShowRewardedAd("r");
    EXPECT_FALSE(engine.app().paused);
    Run(1);
    EXPECT_TRUE(ads.showing()) << "still on screen, the game running beneath it";
    // The game was not paused, so both waits run in frames, and the advert's time passes with
    // them. The list below therefore has no pause or resume in it.
    Run(5);
    EXPECT_EQ(Take(), (std::vector<std::string>{"rewarded displayed", "rewarded revenue",
                                                "rewarded reward", "rewarded hidden"}));
}

TEST_F(AdSdkTest, ShowWithNothingLoadedFailsToDisplay) {
    ads.ShowInterstitial("i");
    ads.ShowRewardedAd("r");
    Run(1);
    // The code here, -24, tells a show without an advert from a player that fails, which gives
    // -4205.
    EXPECT_EQ(Take(), (std::vector<std::string>{"interstitial display-failed -24",
                                                "rewarded display-failed -24"}));
    EXPECT_FALSE(engine.app().paused);
}

TEST_F(AdSdkTest, ApplicationStateFollowsEveryPauseOfTheGame) {
    engine.Pause();
    // Both changes fall before the next frame. They are kept apart and delivered in order,
    // although the game ends up in the state it began in.
    engine.Resume();
    EXPECT_TRUE(Take().empty()) << "delivered in a frame, not within the pause";
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"app paused", "app resumed"}));
}

// --- clicks and revenue

class ClickTest : public AdSdkTest, public ::testing::WithParamInterface<AdFormat> {};

// A click is refused before the load and again before the show, and accepted once the advert is
// up, even though a full-screen format has paused the game by then.
TEST_P(ClickTest, OnlyAnAdvertOnScreenCanBeClicked) {
    const AdFormat f = GetParam();
    const std::string n = AdFormatName(f);
    ads.SetNetworkName("Google AdMob");
    // The manual player keeps a full-screen advert up until the test ends it, so it cannot close
    // before the click.
    ads.SetPlayer(AdPlayer::Manual);
    ads.SetRevenue(0.25);
    EXPECT_FALSE(ads.PlayerClick(f));
    Load(f, "u");
    Run(2);
    EXPECT_FALSE(ads.PlayerClick(f)) << "loaded but not shown";
    Take();
    Show(f, "u");
    EXPECT_TRUE(ads.IsOnScreen(f));
    EXPECT_TRUE(ads.PlayerClick(f));
    // A full-screen advert holds the game paused, and without frames no event would arrive. Views
    // leave the game running and need no end.
    if (IsFullScreen(f)) ads.PlayerFinish();
    Run(1);
    const auto got = Take();
    EXPECT_NE(std::find(got.begin(), got.end(), n + " clicked Google AdMob"), got.end());
    EXPECT_EQ(std::count(got.begin(), got.end(), n + " revenue"), 1);
    // The revenue carries what the game reports on: value, network, unit and format.
    const auto paid = Calls("revenue");
    ASSERT_EQ(paid.size(), 1u);
    // 0.25 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(paid[0].value("value", 0.0), 0.25);
    EXPECT_EQ(paid[0].value("network", ""), "Google AdMob");
    EXPECT_EQ(paid[0].value("adUnitId", ""), "u");
}

INSTANTIATE_TEST_SUITE_P(Formats, ClickTest, ::testing::ValuesIn(kAll),
                         [](const auto& info) { return std::string(AdFormatName(info.param)); });

TEST_F(AdSdkTest, RevenueInfoNamesTheFormatAsTheNetworkDoes) {
    AdInfo got;
    ads.events(AdFormat::Banner).revenuePaid.Add([&](const std::string&, const AdInfo& i) {
        got = i;
    });
    ads.SetNetworkName("Meta");
    ads.SetRevenue(0.5);
    Load(AdFormat::Banner, "b");
    // Shown while the load is still waiting: the revenue is paid once the advert arrives, without
    // a second show.
    ads.ShowBanner("b");
    Run(2);
    EXPECT_EQ(got.adUnitIdentifier, "b");
    // The info spells the format in capitals, unlike the lower-case name used in the trace and in
    // the fixture's lines.
    EXPECT_EQ(got.adFormat, "BANNER");
    EXPECT_EQ(got.networkName, "Meta");
    EXPECT_EQ(got.revenue, 0.5);
}

TEST_F(AdSdkTest, AViewPaysOncePerLoadHoweverOftenItIsShown) {
    Load(AdFormat::Mrec, "m");
    Run(2);
    for (int i = 0; i < 3; ++i) {
        ads.ShowMRec("m");
        ads.HideMRec("m");
    }
    EXPECT_FALSE(ads.IsOnScreen(AdFormat::Mrec));
    Run(1);
    // Three shows and one revenue, because payment goes with the load. A view also raises no
    // displayed or hidden event, unlike the full-screen formats.
    EXPECT_EQ(Take(), (std::vector<std::string>{"mrec loaded m", "mrec revenue"}));
}

// --- the record of calls

struct CallCase {
    const char* name;
    std::function<void(AdSdk&)> call;
    const char* format;
    const char* action;
    const char* field;  // one value the record carries, "key=value"
};

class CallRecordTest : public AdSdkTest, public ::testing::WithParamInterface<CallCase> {};

// Each call is made on a fresh SDK where nothing has been created or loaded, so a record is due
// even for a call that has nothing to act on.
TEST_P(CallRecordTest, EveryCallIsTraced) {
    const CallCase& c = GetParam();
    c.call(ads);
    const auto records = Calls(c.action);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("format", ""), c.format);
    const std::string field = c.field;
    const auto eq = field.find('=');
    // The text before the first equals sign is the key, and it must be one that the record has.
    const auto& value = records[0][field.substr(0, eq)];
    // A string is compared without its JSON quotes. Other values are compared as JSON text, so the
    // colour must read "[0.0,0.0,0.0,1.0]", with no spaces.
    EXPECT_EQ(value.is_string() ? value.get<std::string>() : value.dump(), field.substr(eq + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallRecordTest,
    ::testing::Values(
        CallCase{"create_banner", [](AdSdk& a) { a.CreateBanner("b", AdViewPosition::TopCenter); },
                 "banner", "create", "position=top_center"},
        CallCase{"extra",
                 [](AdSdk& a) { a.SetBannerExtraParameter("b", "adaptive_banner", "true"); },
                 "banner", "extra", "key=adaptive_banner"},
        CallCase{"colour",
                 [](AdSdk& a) {
                     a.SetBannerBackgroundColor("b", {0, 0, 0, 1});
                 },
                 "banner", "colour", "colour=[0.0,0.0,0.0,1.0]"},
        CallCase{"banner_position",
                 [](AdSdk& a) { a.UpdateBannerPosition("b", AdViewPosition::BottomRight); },
                 "banner", "position", "position=bottom_right"},
        CallCase{"hide_banner", [](AdSdk& a) { a.HideBanner("b"); }, "banner", "hide",
                 "adUnitId=b"},
        CallCase{"create_mrec", [](AdSdk& a) { a.CreateMRec("m", AdViewPosition::BottomLeft); },
                 "mrec", "create", "position=bottom_left"},
        CallCase{"mrec_position",
                 [](AdSdk& a) { a.UpdateMRecPosition("m", AdViewPosition::Centered); }, "mrec",
                 "position", "position=centered"},
        CallCase{"show_mrec", [](AdSdk& a) { a.ShowMRec("m"); }, "mrec", "show", "adUnitId=m"},
        CallCase{"load_interstitial", [](AdSdk& a) { a.LoadInterstitial("i"); }, "interstitial",
                 "load", "adUnitId=i"},
        CallCase{"show_rewarded", [](AdSdk& a) { a.ShowRewardedAd("r"); }, "rewarded", "show",
                 "adUnitId=r"},
        CallCase{"load_appopen", [](AdSdk& a) { a.LoadAppOpenAd("a"); }, "appopen", "load",
                 "adUnitId=a"},
        CallCase{"start", [](AdSdk& a) { a.InitializeSdk(); }, "sdk", "start", "by=sdk"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- screen

struct HeightCase {
    const char* name;
    int screenWidth;
    float density;
    // In density-independent pixels; -1 asks for the full width of the screen.
    float widthDp;
    float height;
};

class AdaptiveHeightTest : public AdSdkTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(AdaptiveHeightTest, FollowsTheWidthWithinTheBannerLimits) {
    const HeightCase& c = GetParam();
    engine.app().screenWidth = c.screenWidth;
    // A density of 1 stands for 160 dots per inch, so 2.625 is 420 dpi.
    engine.app().dpi = c.density * 160;
    EXPECT_FLOAT_EQ(ads.GetScreenDensity(), c.density);
    EXPECT_FLOAT_EQ(ads.GetAdaptiveBannerHeight(c.widthDp), c.height);
}

// The full widths are pixels over density: 1080 / 2.625 is about 411 and gives a height of 64,
// while 1920 / 2 is 960 and is held at the upper limit of 90. A width of 200 is raised to the
// lower limit of 50.
INSTANTIATE_TEST_SUITE_P(Screens, AdaptiveHeightTest,
                         ::testing::Values(HeightCase{"phone_portrait_full_width", 1080, 2.625f, -1,
                                                      64},
                                           HeightCase{"landscape_capped", 1920, 2, -1, 90},
                                           HeightCase{"narrow_floor", 1920, 2, 200, 50},
                                           HeightCase{"classic_width", 640, 2, 320, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- delivery

class Owner : public Component {};

TEST_F(AdSdkTest, AHandlerGoesWithItsOwner) {
    GameObject& g = engine.CreateObject("Manager");
    Owner& owner = g.AddComponent<Owner>();
    int calls = 0;
    ads.sdkInitialized.Add(owner, [&] { ++calls; });
    // The fixture's own handler and the one just added.
    EXPECT_EQ(ads.sdkInitialized.size(), 2u);
    // Destroyed before the SDK starts. A handler left behind would still count the start, though
    // its owner is gone.
    engine.Destroy(g);
    ads.InitializeSdk();
    Run(1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ads.sdkInitialized.size(), 1u);
}

// The throwing handler joins the fixture's own on the same event. The rewarded line shows that
// delivery goes on after the exception, both to other handlers and to later events.
TEST_F(AdSdkTest, AHandlerThatThrowsIsLoggedAndTheRestStillHear) {
    ads.events(AdFormat::Interstitial).loaded.Add([](const std::string&, const AdInfo&) {
        throw std::runtime_error("boom");
    });
    Load(AdFormat::Interstitial, "i");
    Load(AdFormat::Rewarded, "r");
    Run(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"interstitial loaded i", "rewarded loaded r"}));
    bool logged = false;
    // Searches inside the text, since the log may put more around the exception's message.
    for (const TraceEvent& e : engine.trace())
        logged |= e.kind == "log" && e.fields.value("text", "").find("boom") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Answers reach the game after the frame's Start calls and before its Update.
class FrameProbe : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void Start() override { log->push_back("Start"); }
    void Update() override { log->push_back("Update"); }
};

TEST_F(AdSdkTest, AnswersArriveBetweenStartAndUpdate) {
    std::vector<std::string> order;
    ads.sdkInitialized.Add([&] { order.push_back("started"); });
    GameObject& g = engine.CreateObject("Probe");
    // The pointer has to be set before the first frame, as Start and Update both write through it.
    g.AddComponent<FrameProbe>().log = &order;
    ads.InitializeSdk();
    // One frame is enough: with no latency set, the start is answered in the first frame, the same
    // one in which the new probe gets its Start.
    engine.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"Start", "started", "Update"}));
}

}  // namespace
}  // namespace momsim
