#include "app/scenario_runner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui.h"

namespace momsim {
namespace {

// A scene with one button of each kind of unclickable, and one that works.
void BuildButtons() {
    Engine& e = Engine::Get();
    GameObject& canvas = e.CreateObject("Canvas");
    auto& count = e.CreateObject("Count", &canvas).AddComponent<Text>();
    count.text = "0";
    Ref<Text> countRef(count);
    auto bump = [countRef] { countRef->text = std::to_string(std::stoi(countRef->text) + 1); };
    e.CreateObject("Ok", &canvas).AddComponent<Button>().Bind("Press", "ok", bump);
    GameObject& hidden = e.CreateObject("Hidden", &canvas);
    hidden.AddComponent<Button>().Bind("Press", "hidden", bump);
    hidden.SetActive(false);
    e.CreateObject("Disabled", &canvas).AddComponent<Button>().interactable = false;
    GameObject& locked = e.CreateObject("Locked", &canvas);
    locked.AddComponent<CanvasGroup>().interactable = false;
    e.CreateObject("Inner", &locked).AddComponent<Button>().Bind("Press", "locked", bump);
    e.CreateObject("Twin", &canvas);
    e.CreateObject("Twin", &canvas);
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome RunScript(const std::string& script) {
    RunnerOptions options;
    options.registerScenes = [](Engine& e) { e.RegisterScene("Buttons", BuildButtons); };
    options.firstScene = "Buttons";
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    int code = runner.RunText("t.scn", script);
    return {code, out.str(), err.str()};
}

TEST(RunnerTest, PassingScriptExitsZero) {
    auto r = RunScript("start\ntap @Press(ok)\ntap Canvas/Ok\nexpect text #Count \"2\"\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"kind\":\"click\""), std::string::npos);
}

struct FailureCase {
    const char* name;
    const char* script;
    int code;
    const char* message;  // part of the first error line
};

class RunnerFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunnerFailureTest, NamesFileAndLine) {
    const FailureCase& c = GetParam();
    auto r = RunScript(c.script);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerFailureTest,
    ::testing::Values(
        FailureCase{"failed_expectation", "start\n# comment\n\nexpect text #Count \"5\"\n", 1,
                    "t.scn:4: expected text \"5\", got \"0\""},
        FailureCase{"unknown_command", "start\nfly away\n", 2, "t.scn:2: error: unknown command"},
        FailureCase{"bad_number", "frames many\n", 2, "t.scn:1: error: usage: frames N"},
        FailureCase{"unterminated_quote", "expect text #Count \"0\n", 2,
                    "t.scn:1: error: unterminated"},
        FailureCase{"bad_escape", "expect text #Count \"a\\n\"\n", 2, "t.scn:1: error: only"},
        FailureCase{"tap_hidden", "start\ntap Canvas/Hidden\n", 1, "t.scn:2: expected a clickable"},
        FailureCase{"tap_disabled", "start\ntap Canvas/Disabled\n", 1, "not interactable"},
        FailureCase{"tap_locked_group", "start\ntap Canvas/Locked/Inner\n", 1,
                    "canvas group on Canvas/Locked"},
        FailureCase{"handler_not_clickable", "start\ntap @Press(hidden)\n", 1,
                    "bound but not clickable now: Canvas/Hidden"},
        FailureCase{"missing_path", "start\ntap Canvas/Nope\n", 1, "children are: \"Count\""},
        FailureCase{"ambiguous_path", "start\nexpect active Canvas/Twin true\n", 1,
                    "one object at Canvas/Twin, got 2"},
        FailureCase{"unknown_scene", "start Nowhere\n", 2, "no scene \"Nowhere\""},
        FailureCase{"unknown_platform", "platform windows\n", 2,
                    "t.scn:1: error: usage: platform android|ios|other"},
        FailureCase{"unknown_network", "network fibre\n", 2, "usage: network none|wifi|carrier"},
        FailureCase{"service_not_built", "ads fill all on\n", 2, "not available"},
        FailureCase{"after_kill", "start\napp kill\nexpect scene Buttons\n", 2,
                    "t.scn:3: error: the run has ended"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerTest, TracesOfTwoRunsAreIdentical) {
    const char* script = "start\nframes 3\ntap @Press(ok)\nwait 1.5\nexpect text #Count \"1\"\n";
    auto a = RunScript(script);
    auto b = RunScript(script);
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
}

TEST(RunnerTest, PrefsSurviveRestartButNotKill) {
    auto r = RunScript(
        "set-pref int Coins 7\napp restart\nexpect pref int Coins 7\n"
        "set-pref int Coins 9\napp kill\napp restart\nexpect pref int Coins 7\n"
        "expect pref missing coins\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(RunnerTest, WaitWhilePausedMovesOnlyRealTime) {
    auto r = RunScript("start\napp pause\nwait 2\napp resume\nframes 1\nmark\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // After one frame: frame 1, game time 1/30, real time 2 + 1/30.
    EXPECT_NE(r.out.find("\"frame\":1,\"time\":0.033333,\"real\":2.033333"), std::string::npos)
        << r.out;
}

TEST(RunnerTest, TokenizerKeepsQuotedWordsAndEscapes) {
    std::string error;
    auto words = ScenarioRunner::Tokenize(R"(expect text  #A "two words" "q\"\\")", error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(words, (std::vector<std::string>{"expect", "text", "#A", "two words", "q\"\\"}));
}

}  // namespace
}  // namespace momsim
