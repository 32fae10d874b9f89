/*
 * Runs short scenario scripts against the advert, analytics, crash-log and remote-settings
 * services and checks the exit code and error text that come back. RunServices hands a script to a
 * ScenarioRunner, which passes the lines that begin with "game" to Game; Game calls the services
 * as game code would and reports a mismatch through the runner. Each table script gets a new
 * runner and new streams, while inside one script earlier lines affect later ones through the
 * engine: subscriptions, the trace and the fetched values. Order within a script therefore
 * matters, for example load, wait, show. The last test sets a data directory and reads the written
 * files back once the runner is gone.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario_runner.h"
#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "platform/remote_settings.h"
#include "platform/sequence.h"

namespace momsim {
namespace {

// Shows the loaded rewarded advert a second of game time after it wakes.
class ShowLater : public Component {
public:
    // Only hands the coroutine over; the delay itself is in Run, so the script line that created
    // the object finishes at once and the advert comes up inside a later wait.
    void Start() override { StartSequence(Run()); }

private:
    Sequence Run() {
        // This second is part of the scripts' arithmetic. With "ads duration 4" the advert ends
        // about 5 seconds after the object starts, inside an 8 second wait-until; with a duration
        // of 9 it ends at about 10, too late for it.
        co_await WaitSeconds(1);
        // The id is fixed, so a script must have loaded "rewarded r" before it uses show-later.
        Engine::Get().ads().ShowRewardedAd("r");
    }
};

// What the game would do with the services, as script lines, so scripts can drive them:
//   game load|show|create FORMAT ID, game log NAME [PARAM VALUE]..., game crash TEXT,
//   game fetch, game activate, game listen, game deps, game start,
//   game expect-value KEY TEXT, game expect-density D HEIGHT, game expect-fetch STATUS
void Game(ScenarioRunner& r, const std::vector<std::string>& a) {
    Engine& e = r.engine();
    AdSdk& ads = e.ads();
    // The arguments start after the word "game", so a[0] is the subcommand. Required words are
    // read with at(), which throws on a line that is too short instead of reading past the end.
    const std::string& what = a.at(0);
    AdFormat f{};
    // The second word is a format only for create, load and show. For the other lines it is a
    // name, key or number, so the result of the parse is ignored and f is not looked at.
    if (a.size() > 1) ParseAdFormat(a[1], f);
    if (what == "create" && f == AdFormat::Banner) {
        // Scripts cannot choose a position: a banner goes to the top centre and an MREC to the
        // bottom left.
        ads.CreateBanner(a.at(2), AdViewPosition::TopCenter);
    } else if (what == "create") {
        ads.CreateMRec(a.at(2), AdViewPosition::BottomLeft);
    } else if (what == "load") {
        const std::string& id = a.at(2);
        // These are separate ifs, but f holds a single format, so at most one call is made for a
        // line.
        if (f == AdFormat::Banner) ads.LoadBanner(id);
        if (f == AdFormat::Mrec) ads.LoadMRec(id);
        if (f == AdFormat::Interstitial) ads.LoadInterstitial(id);
        if (f == AdFormat::Rewarded) ads.LoadRewardedAd(id);
        if (f == AdFormat::AppOpen) ads.LoadAppOpenAd(id);
    } else if (what == "show") {
        // Showing does not load first; the script has to do that. The full-screen scripts leave 2
        // seconds between load and show, while click_banner_shown shows its banner straight after
        // the load.
        const std::string& id = a.at(2);
        if (f == AdFormat::Banner) ads.ShowBanner(id);
        if (f == AdFormat::Mrec) ads.ShowMRec(id);
        if (f == AdFormat::Interstitial) ads.ShowInterstitial(id);
        if (f == AdFormat::Rewarded) ads.ShowRewardedAd(id);
        if (f == AdFormat::AppOpen) ads.ShowAppOpenAd(id);
    } else if (what == "start") {
        // Not the same as the bare "start" line that the runner handles itself. In sdk_latency the
        // SDK takes 2 seconds: the mark is set at 1 second and the check comes at 2.1, so the
        // start has to fall after the mark to be found.
        ads.InitializeSdk();
    } else if (what == "show-later") {
        e.CreateObject("ShowLater").AddComponent<ShowLater>();
    } else if (what == "reward-panel") {
        // An object the reward brings up, for wait-until to wait for.
        GameObject& panel = e.CreateObject("Rewarded");
        // Starts inactive, so "wait-until active #Rewarded" cannot succeed before a reward
        // arrives. The line must run before the reward does, because the handler is added only
        // here.
        panel.SetActive(false);
        // The handler stays subscribed and may outlast the object, so it keeps a Ref that can be
        // tested instead of the plain reference.
        Ref<GameObject> shown(&panel);
        ads.events(AdFormat::Rewarded)
            .rewardReceived.Add([shown](const std::string&, const AdReward&, const AdInfo&) {
                if (shown) shown->SetActive(true);
            });
    } else if (what == "log") {
        std::vector<AnalyticsParameter> params;
        // Names and values are taken in pairs after the event name. "log ad_impression ad_platform
        // AppLovin value 0.5 currency USD" has 8 words, so i is 2, 4 and 6. A last name without a
        // value is left out, and an event with no pairs is logged with an empty list.
        for (size_t i = 2; i + 1 < a.size(); i += 2) {
            double d;
            std::istringstream in(a[i + 1]);
            // A value counts as a number only if the whole word was read: 0.5 ends at the end of
            // the stream and is stored as a double, while 3rd leaves letters behind and stays
            // text. Without the eof test it would be logged as 3.
            if (in >> d && in.eof())
                params.push_back({a[i], d});
            else
                params.push_back({a[i], a[i + 1]});
        }
        e.analytics().LogEvent(a.at(1), params);
    } else if (what == "crash") {
        // Only adds a line to the crash log; the run carries on, which lets the script check for
        // the line afterwards.
        e.crashLog().Log(a.at(1));
    } else if (what == "fetch") {
        // Nothing here waits for the fetch or reports its end. The script lets time pass, then
        // asks with expect-fetch or activates and reads a value.
        e.remoteSettings().FetchAsync(0, {});
    } else if (what == "activate") {
        // Fetching and activating are separate steps, and the scripts run a frame after this one
        // before they read the value.
        e.remoteSettings().ActivateAsync({});
    } else if (what == "listen") {
        // Activates as soon as an update is announced, so a script that listens needs no activate
        // line of its own. Each "game listen" adds another handler.
        e.remoteSettings().configUpdated.Add(
            [&e](const ConfigUpdate&) { e.remoteSettings().ActivateAsync({}); });
    } else if (what == "deps") {
        // The answer comes through a callback, so it is written to the trace as a "game" event for
        // expect-deps to find. Scripts run a frame between the two lines.
        e.analytics().CheckAndFixDependenciesAsync([&e](DependencyStatus s) {
            e.Emit("game", {{"deps", DependencyStatusName(s)}});
        });
    } else if (what == "expect-value") {
        const std::string got = e.remoteSettings().GetValue(a.at(1)).StringValue();
        // The at(2) in the test has already thrown if the word is missing, so a[2] can be used
        // directly in the message.
        if (got != a.at(2)) r.Fail("remote value " + a[2], got);
    } else if (what == "expect-density") {
        // Density is compared as text with six decimals, so smaller float differences do not
        // count; the height has to be exactly equal. For "2.625 64" both sides must print 2.625000
        // and the height must be 64.
        if (std::to_string(ads.GetScreenDensity()) != std::to_string(std::stof(a.at(1))) ||
            ads.GetAdaptiveBannerHeight() != std::stof(a.at(2)))
            r.Fail("density " + a[1] + " and height " + a[2],
                   std::to_string(ads.GetScreenDensity()) + " and " +
                       std::to_string(ads.GetAdaptiveBannerHeight()));
    } else if (what == "expect-deps") {
        bool found = false;
        // Searches the whole trace, not just the part since the last mark, and one matching answer
        // is enough. Events without a deps field give an empty string here instead of throwing.
        for (const TraceEvent& t : e.trace())
            found |= t.kind == "game" && t.fields.value("deps", "") == a.at(1);
        // The search does not remember other answers, so the message cannot tell a different
        // answer from no answer.
        if (!found) r.Fail("dependencies " + a[1], "another answer or none");
    } else if (what == "expect-fetch") {
        const FetchStatus s = e.remoteSettings().info().lastFetchStatus;
        // Any status that is neither success nor failure becomes "other". That is how
        // remote_fetch_ok sees a fetch still under way: with a latency of 2 seconds it reads
        // "other" after 1 second and can activate after 2.1.
        const std::string got = s == FetchStatus::Success   ? "success"
                                : s == FetchStatus::Failure ? "failure"
                                                            : "other";
        if (got != a.at(1)) r.Fail("fetch " + a[1], got);
    } else {
        // Goes through Error and not Fail, because the line itself is wrong; Fail is for a valid
        // check that found something else.
        r.Error("unknown game line");
    }
}

// In the tables below, code is 0 when the script passes, 1 when an expectation is not met and 2
// when a line is malformed. err holds all the error text of the run.
struct Outcome {
    int code;
    std::string err;
};

Outcome RunServices(const std::string& script) {
    RunnerOptions options;
    // The scene is empty, so no game code calls the services and what the script sees comes from
    // its own lines. The name must match firstScene.
    options.registerScenes = [](Engine& e) { e.RegisterScene("Empty", [] {}); };
    options.firstScene = "Empty";
    options.quiet = true;
    options.commands["game"] = Game;
    // Declared before the runner, which is given both, so they are destroyed after it. The text in
    // out is not looked at.
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    // Braced initialisers are evaluated from left to right, so err is read after the script has
    // run. Written as arguments of an ordinary function call, the two could run in either order.
    return {runner.RunText("t.scn", script), err.str()};
}

// One row is one test. name becomes the end of the test's name, so it has to be unique in its
// suite and use only letters, digits and underscores.
struct ScriptCase {
    const char* name;
    // Lines end in \n and are counted from 1, which is where the number in messages such as
    // "t.scn:2" comes from. Adding a line above the failing one means changing message too.
    const char* script;
    int code;
    const char* message;  // part of stderr; empty when the script passes
};

// Has no state of its own; it lets both tables share one test body.
class ServiceScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ServiceScriptTest, RunsAsWritten) {
    const ScriptCase& c = GetParam();
    const Outcome o = RunServices(c.script);
    EXPECT_EQ(o.code, c.code) << o.err;
    // find returns position 0 for an empty message, so rows without one are decided by the exit
    // code alone.
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
}

// Broken lines: exit 2 with the file, the line and the usage.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ServiceScriptTest,
    ::testing::Values(
        ScriptCase{"ads_alone", "ads\n", 2, "t.scn:1: error: usage: ads fill"},
        ScriptCase{"ads_unknown", "ads colour red\n", 2, "t.scn:1: error: usage: ads fill"},
        ScriptCase{"fill_format", "start\nads fill video on\n", 2,
                   "t.scn:2: error: usage: ads fill FORMAT on|off (FORMAT is banner|mrec|"},
        ScriptCase{"fill_word", "ads fill banner yes\n", 2, "usage: ads fill FORMAT on|off"},
        ScriptCase{"fill_short", "ads fill banner\n", 2, "usage: ads fill FORMAT on|off"},
        ScriptCase{"latency_word", "ads latency rewarded soon\n", 2,
                   "usage: ads latency FORMAT SECONDS|never (got \"soon\""},
        ScriptCase{"latency_negative", "ads latency rewarded -1\n", 2,
                   "usage: ads latency FORMAT SECONDS|never"},
        ScriptCase{"error_code", "ads error banner 2.5\n", 2, "usage: ads error FORMAT CODE"},
        ScriptCase{"player", "ads player skip\n", 2, "usage: ads player reward|close|fail|manual"},
        ScriptCase{"network_missing", "ads network\n", 2, "usage: ads network NAME"},
        ScriptCase{"revenue_negative", "ads revenue -0.1\n", 2, "usage: ads revenue VALUE"},
        ScriptCase{"sdk_word", "ads sdk maybe\n", 2, "usage: ads sdk ok|never|latency SECONDS"},
        ScriptCase{"sdk_latency_missing", "ads sdk latency\n", 2, "usage: ads sdk ok|never"},
        ScriptCase{"sdk_latency_word", "ads sdk latency x\n", 2, "usage: ads sdk ok|never"},
        ScriptCase{"reward_order", "ads reward-order first\n", 2,
                   "usage: ads reward-order before|after"},
        ScriptCase{"duplicate", "ads duplicate-reward yes\n", 2,
                   "usage: ads duplicate-reward on|off"},
        ScriptCase{"duration", "ads duration long\n", 2, "usage: ads duration SECONDS"},
        ScriptCase{"ad_alone", "ad\n", 2, "usage: ad close | ad finish | ad click"},
        ScriptCase{"ad_close_extra", "ad close now\n", 2, "usage: ad close"},
        ScriptCase{"ad_click_format", "ad click video\n", 2, "usage: ad click [banner|"},
        ScriptCase{"ad_click_all", "ad click all\n", 2, "usage: ad click [banner|"},
        ScriptCase{"remote_alone", "remote\n", 2, "usage: remote set KEY VALUE"},
        ScriptCase{"remote_set_short", "remote set KEY\n", 2, "usage: remote set KEY VALUE"},
        ScriptCase{"remote_fetch", "remote fetch maybe\n", 2, "usage: remote fetch ok|fail"},
        ScriptCase{"remote_latency", "remote latency -2\n", 2, "usage: remote latency SECONDS"},
        ScriptCase{"remote_push", "remote push later\n", 2, "usage: remote set"},
        ScriptCase{"analytics", "analytics deps maybe\n", 2, "usage: analytics deps ok|fail"},
        ScriptCase{"analytics_other", "analytics events ok\n", 2, "usage: analytics deps"},
        ScriptCase{"screen_zero", "screen 0 1080 2\n", 2, "usage: screen WIDTH HEIGHT DENSITY"},
        ScriptCase{"screen_density", "screen 1920 1080 0\n", 2,
                   "usage: screen WIDTH HEIGHT DENSITY"},
        ScriptCase{"screen_short", "screen 1920 1080\n", 2, "usage: screen WIDTH HEIGHT DENSITY"},
        ScriptCase{"expect_crash", "expect crash\n", 2, "usage: expect crash \"TEXT\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole runs through the services.
INSTANTIATE_TEST_SUITE_P(
    Runs, ServiceScriptTest,
    ::testing::Values(
        // The advert pauses the game; the wait goes on in frames once it is over, so its close
        // and reward reach the game within the same wait.
        ScriptCase{"rewarded_watched",
                   "start\nads duration 4\ngame load rewarded r\nwait 2\nexpect ad rewarded "
                   "loaded\nmark\ngame show rewarded r\nexpect ad rewarded show\nwait 6\n"
                   "expect ad app paused\nexpect ad app resumed\nexpect ad rewarded reward\n"
                   "expect ad rewarded hidden\n",
                   0, ""},
        // An advert that comes up in the middle of a wait: the wait counts real time through it.
        ScriptCase{"advert_during_wait",
                   "start\nads duration 4\ngame load rewarded r\nwait 2\nmark\n"
                   "game show-later\nwait 6\nexpect ad rewarded show\nexpect ad rewarded hidden\n",
                   0, ""},
        ScriptCase{"wait_until_through_advert",
                   "start\nads duration 4\ngame load rewarded r\nwait 2\n"
                   "game show-later\ngame reward-panel\nwait-until active #Rewarded 8\n",
                   0, ""},
        ScriptCase{"wait_until_advert_outlasts_it",
                   "start\nads duration 9\ngame load rewarded r\nwait 2\n"
                   "game show-later\ngame reward-panel\nwait-until active #Rewarded 8\n",
                   1, "t.scn:7: expected active \"#Rewarded\" within 8 s, got not active"},
        ScriptCase{"wait_until_paused_by_script", "start\napp pause\nwait-until scene Other 1\n", 1,
                   "t.scn:3: expected scene Other within 1 s, got the game is paused"},
        ScriptCase{"nothing_heard_while_paused",
                   "start\ngame load rewarded r\nwait 2\nmark\ngame show rewarded r\nwait 3\n"
                   "expect ad rewarded displayed\n",
                   1, "t.scn:7: expected advert call rewarded displayed since the last mark"},
        ScriptCase{"manual_finish",
                   "start\nads player manual\ngame load interstitial i\nwait 2\ngame show "
                   "interstitial i\nwait 100\nad click\nad finish\nwait 1\nexpect ad "
                   "interstitial clicked\nexpect ad interstitial hidden\n",
                   0, ""},
        ScriptCase{"frames_while_paused_resume",
                   "start\nads duration 1\ngame load appopen a\nwait 2\ngame show appopen a\n"
                   "frames 60\nexpect ad appopen hidden\n",
                   0, ""},
        // The advert covers the screen: no tap or touch reaches the game under it.
        ScriptCase{"tap_under_advert",
                   "start\nads player manual\ngame reward-panel\ngame load interstitial i\n"
                   "wait 2\ngame show interstitial i\nwait 1\ntap #Rewarded\n",
                   1, "t.scn:8: expected a tap on #Rewarded, got covered by a full-screen advert"},
        ScriptCase{"tap_after_advert",
                   "start\nads player manual\ngame reward-panel\ngame load interstitial i\n"
                   "wait 2\ngame show interstitial i\nwait 1\nad finish\nwait 1\ntap #Rewarded\n",
                   1, "t.scn:10: expected a button at #Rewarded, got an object without a button"},
        ScriptCase{"close_without_advert", "start\nad close\n", 1,
                   "t.scn:2: expected a full-screen advert on screen to close, got none"},
        ScriptCase{"click_banner_not_shown",
                   "start\ngame create banner b\ngame load banner b\nwait 2\nad click banner\n", 1,
                   "t.scn:5: expected a banner advert on screen to click"},
        ScriptCase{"click_banner_shown",
                   "start\nads network \"Google AdMob\"\ngame create banner b\ngame load banner b\n"
                   "game show banner b\nwait 2\nad click banner\nwait 0.1\nexpect ad banner "
                   "clicked\n",
                   0, ""},
        ScriptCase{"no_fill_then_error",
                   "start\nads fill all off\ngame load rewarded r\nads error interstitial 3\n"
                   "game load interstitial i\nads latency appopen never\ngame load appopen a\n"
                   "wait 3\nexpect ad rewarded load-failed\nexpect ad interstitial load-failed\n"
                   "expect ad appopen loaded\n",
                   1, "t.scn:11: expected advert call appopen loaded"},
        ScriptCase{"sdk_latency",
                   "start\nads sdk latency 2\ngame start\nwait 1\nmark\nwait 1.1\nexpect ad sdk "
                   "started\n",
                   0, ""},
        ScriptCase{"sdk_never",
                   "start\nads sdk never\ngame start\nwait 30\nexpect ad sdk started\n", 1,
                   "expected advert call sdk started"},
        // One parameter among several, a number written as the script writes it.
        ScriptCase{"event_among_params",
                   "start\ngame log ad_impression ad_platform AppLovin value 0.5 currency USD\n"
                   "expect event ad_impression currency USD\nexpect event ad_impression value "
                   "0.50\nexpect no-event ad_impression value 0.6\n",
                   0, ""},
        ScriptCase{"event_one_param_missing",
                   "start\ngame log MainMenu ButtonClick PlayButton\nexpect event MainMenu "
                   "ButtonClick ExitPanelOpen\n",
                   1, "t.scn:3: expected event \"MainMenu\" ButtonClick=\"ExitPanelOpen\""},
        ScriptCase{"crash_line", "start\ngame crash \"a line\"\nexpect crash \"a line\"\n", 0, ""},
        ScriptCase{"crash_line_missing",
                   "start\ngame crash \"a line\"\nmark\nexpect crash \"a line\"\n", 1,
                   "t.scn:4: expected crash-log line \"a line\" since the last mark, got none"},
        ScriptCase{"remote_fetch_ok",
                   "start\nremote clear\nremote set show_banner_ad false\nremote latency 2\n"
                   "game fetch\nwait 1\ngame expect-fetch other\nwait 1.1\ngame activate\n"
                   "frames 1\ngame expect-value show_banner_ad false\n",
                   0, ""},
        ScriptCase{"remote_fetch_fail",
                   "start\nremote set k v\nremote fetch fail\ngame fetch\nwait 2\ngame activate\n"
                   "frames 1\ngame expect-fetch failure\ngame expect-value k \"\"\n",
                   0, ""},
        ScriptCase{"remote_push",
                   "start\ngame listen\nremote set k pushed\nremote push\nframes 2\n"
                   "game expect-value k pushed\n",
                   0, ""},
        ScriptCase{"remote_push_error",
                   "start\ngame listen\nremote set k pushed\nremote push error\nframes 2\n"
                   "game expect-value k pushed\n",
                   1, "expected remote value pushed, got "},
        ScriptCase{"remote_kept_after_restart",
                   "start\nremote set k kept\ngame fetch\nwait 2\ngame activate\nframes 1\n"
                   "app restart\nremote clear\ngame expect-value k kept\n",
                   0, ""},
        // The world outside the game stays as the script set it when the game restarts.
        ScriptCase{"network_outlives_restart",
                   "start\nads fill rewarded off\nads latency rewarded 3\napp restart\n"
                   "game load rewarded r\nwait 2\nmark\nwait 1.1\n"
                   "expect ad rewarded load-failed\n",
                   0, ""},
        ScriptCase{"server_outlives_kill",
                   "start\nremote clear\nremote set k v\nanalytics deps fail\napp kill\n"
                   "app restart\ngame fetch\nwait 2\ngame activate\nframes 1\n"
                   "game expect-value k v\ngame deps\nframes 1\ngame expect-deps "
                   "UnavailableOther\n",
                   0, ""},
        ScriptCase{"deps_fail",
                   "start\nanalytics deps fail\ngame deps\nframes 1\n"
                   "game expect-deps UnavailableOther\n",
                   0, ""},
        ScriptCase{"deps_ok", "start\ngame deps\nframes 1\ngame expect-deps Available\n", 0, ""},
        ScriptCase{"screen", "screen 1080 2340 2.625\ngame expect-density 2.625 64\n", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceRunnerTest, AnalyticsLinesLandInTheDataDirectory) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "momsim_svc_XXXXXX").string();
    // mkdtemp writes the generated name over the X characters in the string itself, so the path
    // can be built only after this call. It returns null on failure, which ends the test here.
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const std::filesystem::path dir = tmpl;
    RunnerOptions options;
    options.registerScenes = [](Engine& e) { e.RegisterScene("Empty", [] {}); };
    options.firstScene = "Empty";
    options.quiet = true;
    // The table tests leave this unset; here it decides where the two log files are looked for.
    options.dataDir = dir;
    options.commands["game"] = Game;
    std::ostringstream out, err;
    {
        // The inner block destroys the runner before the files are opened, so they are read only
        // after it has finished with them.
        ScenarioRunner runner(options, out, err);
        EXPECT_EQ(runner.RunText("t.scn",
                                 "start\ngame log LevelProgression LevelStart "
                                 "FristModeLevel0\ngame crash boom\n"),
                  0)
            << err.str();
    }
    std::ifstream in(dir / "analytics.jsonl");
    std::string line;
    // Reads the first line only, which works because the empty scene logs nothing ahead of the
    // script's event. It is an ASSERT because parsing a missing line would throw.
    ASSERT_TRUE(std::getline(in, line));
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["name"], "LevelProgression");
    // The script's spelling must be repeated exactly. The word does not start as a number, so Game
    // logs it as text, and LevelStart with this value is the first and only pair.
    EXPECT_EQ(j["params"][0]["value"], "FristModeLevel0");
    EXPECT_TRUE(std::filesystem::exists(dir / "crashlog.jsonl"));
    // The stream is still open at this point; POSIX allows an open file to be removed.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace momsim
