/*
 * Tests the scenario runner from outside: scripts go in as text, and the exit code, the trace on
 * the output stream and the error text come out. RunScript does this for most tests, over one
 * small scene whose buttons raise a counter, so a script can prove a tap arrived by reading
 * #Count. Tables cover failed checks, malformed lines, clock fractions, store faults and buttons
 * that change between taps. The last tests drive a runner line by line instead, where Open comes
 * first, then Line for each line, then Close.
 */
#include "app/scenario_runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/prefs_store.h"
#include "platform/ui.h"

namespace momsim {
namespace {

// A scene with one button of each kind of unclickable, and one that works.
void BuildButtons() {
    // The scene has to be built the same way on each start, with the counter back at 0, since
    // tests tell a reloaded scene from the old one by that number.
    Engine& e = Engine::Get();
    GameObject& canvas = e.CreateObject("Canvas");
    auto& count = e.CreateObject("Count", &canvas).AddComponent<Text>();
    count.text = "0";
    // The handlers run long after this function has returned, so they capture a Ref by value and
    // not the local reference.
    Ref<Text> countRef(count);
    // The text itself is the counter: a press reads "0" and writes "1". No other state exists, so
    // `expect text #Count` sees all that the taps did.
    auto bump = [countRef] { countRef->text = std::to_string(std::stoi(countRef->text) + 1); };
    e.CreateObject("Ok", &canvas).AddComponent<Button>().Bind("Press", "ok", bump);
    GameObject& hidden = e.CreateObject("Hidden", &canvas);
    hidden.AddComponent<Button>().Bind("Press", "hidden", bump);
    hidden.SetActive(false);
    // Left without a handler, this button can be reached by its path alone.
    e.CreateObject("Disabled", &canvas).AddComponent<Button>().interactable = false;
    // Inner's own button stays interactable and active; it is the group on its parent that blocks
    // it. That is why the expected message names Canvas/Locked and not the button.
    GameObject& locked = e.CreateObject("Locked", &canvas);
    locked.AddComponent<CanvasGroup>().interactable = false;
    e.CreateObject("Inner", &locked).AddComponent<Button>().Bind("Press", "locked", bump);
    // Two siblings with one name make Canvas/Twin ambiguous, which must be an error and not a
    // silent choice of the first.
    e.CreateObject("Twin", &canvas);
    e.CreateObject("Twin", &canvas);
}

struct Outcome {
    int code;
    std::string out, err;
};

// The wall clock in whole seconds since the run's fixed start, for the clock checks below.
void ExpectWallSeconds(ScenarioRunner& runner, const std::vector<std::string>& args) {
    // The bounds of 2^40 seconds either way are far wider than the largest step tested, a year of
    // 31536000 s, and small enough that the subtraction below cannot overflow.
    const long long want =
        runner.Integer(args.at(0), -(1LL << 40), 1LL << 40, "expect wall-seconds N");
    // tm_year counts from 1900 and tm_mon stays 0 for January, so this is 2026-01-01 12:00:00.
    // timegm reads it as UTC, which keeps the result free of the machine's time zone.
    std::tm start{};
    start.tm_year = 126;
    start.tm_mday = 1;
    start.tm_hour = 12;
    const long long got = runner.engine().wallClock() - timegm(&start);
    if (got != want)
        runner.Fail(std::to_string(want) + " s on the wall clock", std::to_string(got));
}

// `configure` runs after the defaults are set and before the runner is built, so a test can
// replace a default, add commands or choose a store. Without it the options leave the data
// directory alone.
Outcome RunScript(const std::string& script,
                  const std::function<void(RunnerOptions&)>& configure = {}) {
    RunnerOptions options;
    options.registerScenes = [](Engine& e) { e.RegisterScene("Buttons", BuildButtons); };
    options.firstScene = "Buttons";
    options.commands["expect wall-seconds"] = ExpectWallSeconds;
    if (configure) configure(options);
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    int code = runner.RunText("t.scn", script);
    return {code, out.str(), err.str()};
}

// Owns a fresh directory for one test and removes it with its contents at the end of the scope.
// Anything that uses the directory should be declared after it, so that it is destroyed first.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "momsim_run_XXXXXX").string();
        // mkdtemp replaces the X's in the buffer with the name it made, so it needs writable
        // storage, and `tmpl` holds the real path only after the call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code is used because an exception leaving a destructor would
        // end the process; a failed removal is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(RunnerTest, PassingScriptExitsZero) {
    // The same button is tapped once by its handler and once by its path. A count of 2 shows that
    // both ways of naming it reach the one object.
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

// The script is given whole, with no line put before it, so the numbers in the expected messages
// count from the case's own first line.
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
        FailureCase{"bad_number", "frames many\n", 2, "t.scn:1: error: usage: frames N (got"},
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
        FailureCase{"service_bad_word", "ads fill all maybe\n", 2,
                    "t.scn:1: error: usage: ads fill FORMAT on|off"},
        FailureCase{"volume_without_source", "start\nexpect volume #Count 1\n", 1,
                    "t.scn:2: expected an audio source at #Count, got none"},
        FailureCase{"volume_past_one", "start\nexpect volume #Count 2\n", 2,
                    "t.scn:2: error: usage: expect volume PATH VALUE"},
        FailureCase{"after_kill", "start\napp kill\nexpect scene Buttons\n", 2,
                    "t.scn:3: error: the run has ended"}),
    [](const auto& info) { return std::string(info.param.name); });

// One broken line after `start`: each must be refused as malformed, naming its line.
struct MalformedCase {
    const char* name;
    // A std::string and not a char pointer, because one case holds a NUL byte that must reach the
    // runner.
    std::string line;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class RunnerMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RunnerMalformedTest, ExitsTwoNamingTheLine) {
    // The line after the broken one would pass, so a runner that skipped what it could not read
    // would end with 0 and be caught here.
    auto r = RunScript("start\n" + GetParam().line + "\nexpect text #Count \"0\"\n");
    EXPECT_EQ(r.code, kExitMalformed) << r.err;
    EXPECT_NE(r.err.find("t.scn:2: error: "), std::string::npos) << r.err;
}

// Many of these sit one step past a limit. A week is 604800 s, or 18144000 frames at 30 a second,
// so 604801 and 18144001 are refused; 2147483648 and 4294967296 are one more than a signed and an
// unsigned 32-bit number can hold; 1e39 is beyond a float. The first case gives its length, 13,
// because without it the string would end at the NUL and become the valid `frames 1`.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RunnerMalformedTest,
    ::testing::Values(
        MalformedCase{"frames_nul_tail", std::string("frames 1\0junk", 13)},
        MalformedCase{"frames_fraction", "frames 1.5"},
        MalformedCase{"frames_negative", "frames -1"},
        MalformedCase{"frames_past_a_week", "frames 18144001"},
        MalformedCase{"frames_plus_sign", "frames +1"}, MalformedCase{"wait_hex", "wait 0x10"},
        MalformedCase{"wait_inf", "wait inf"}, MalformedCase{"wait_nan", "wait nan"},
        MalformedCase{"wait_huge", "wait 1e300"}, MalformedCase{"wait_past_a_week", "wait 604801"},
        MalformedCase{"wait_negative", "wait -0.5"},
        MalformedCase{"wait_leading_space", "wait \" 1\""},
        MalformedCase{"wait_trailing_unit", "wait 1s"},
        MalformedCase{"wait_until_huge", "wait-until scene Buttons 1e9"},
        MalformedCase{"set_pref_float_overflow", "set-pref float k 1e39"},
        MalformedCase{"set_pref_int_overflow", "set-pref int k 2147483648"},
        MalformedCase{"set_pref_int_hex", "set-pref int k 0x10"},
        MalformedCase{"expect_pref_int_junk", "expect pref int k 1x"},
        MalformedCase{"expect_alpha_past_one", "expect alpha #Count 2"},
        MalformedCase{"clock_set_trailing_words", "clock set \"2026-01-01 12:00:00 later\""},
        MalformedCase{"clock_set_no_such_day", "clock set \"2026-02-30 12:00:00\""},
        MalformedCase{"clock_set_extra_word", "clock set \"2026-01-01 12:00:00\" x"},
        MalformedCase{"clock_advance_overflow", "clock advance 9.2e18"},
        MalformedCase{"clock_advance_inf", "clock advance -inf"},
        MalformedCase{"seed_negative", "seed -1"},
        MalformedCase{"seed_past_32_bits", "seed 4294967296"},
        MalformedCase{"touches_too_many", "touches 11"}, MalformedCase{"axis_past_one", "axis 2 0"},
        MalformedCase{"drag_huge", "drag 1e7 0"}, MalformedCase{"scroll_nan", "scroll nan"},
        MalformedCase{"slider_overflow", "slider #Count 1e39"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bad syntax in a path is a malformed line, unlike a well-formed path that finds nothing, which
// fails with code 1. The last case holds `wait-until` to the same rule: it must refuse the path
// and not wait for it until the time is up.
INSTANTIATE_TEST_SUITE_P(
    Paths, RunnerMalformedTest,
    ::testing::Values(MalformedCase{"handler_unclosed", "tap @Press("},
                      MalformedCase{"handler_unclosed_arg", "tap @Press(ok"},
                      MalformedCase{"handler_text_after", "tap @Press(ok)x"},
                      MalformedCase{"handler_without_name", "tap @(ok)"},
                      MalformedCase{"handler_alone", "tap @"}, MalformedCase{"hash_alone", "tap #"},
                      MalformedCase{"hash_then_slash", "tap #/Ok"},
                      MalformedCase{"empty_part", "tap Canvas//Ok"},
                      MalformedCase{"leading_slash", "tap /Canvas"},
                      MalformedCase{"trailing_slash", "expect active Canvas/ true"},
                      MalformedCase{"empty_path", "dump \"\""},
                      MalformedCase{"wait_until_broken", "wait-until active @Press( 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The edges of what the strict reader still takes.
class RunnerAcceptedTest : public ::testing::TestWithParam<MalformedCase> {};

// Here `line` holds a whole script and no `start` is put before it. The byte order mark case
// depends on that, since the mark has to be the very first bytes of the text.
TEST_P(RunnerAcceptedTest, RunsToTheEnd) {
    auto r = RunScript(GetParam().line);
    EXPECT_EQ(r.code, 0) << r.err;
}

// These are the near sides of the limits above: 4294967295 is the largest 32-bit seed, -2147483648
// the smallest int, and 3.4e38 still fits a float. A clock moved back a day reads -86400 against
// the fixed start.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerAcceptedTest,
    ::testing::Values(
        MalformedCase{"byte_order_mark", "\xEF\xBB\xBFstart\nexpect scene Buttons\n"},
        MalformedCase{"zero_counts", "start\nframes 0\nwait 0\ntouches 0\n"},
        MalformedCase{"exponent", "start\nwait 5e-1\nset-pref float k 3.4e38\n"},
        MalformedCase{"range_ends", "seed 4294967295\naxis -1 1\nset-pref int k -2147483648\n"},
        MalformedCase{"clock_back_a_day", "clock advance -86400\nexpect wall-seconds -86400\n"},
        MalformedCase{"handler_with_empty_arg", "start\ntap @Press(ok)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The wall clock moves by exactly what `wait` and `clock advance` add, fractions included.
struct ClockCase {
    const char* name;
    const char* script;
    long long seconds;
};

class RunnerClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(RunnerClockTest, KeepsFractions) {
    auto r = RunScript(std::string("start\n") + GetParam().script + "\nexpect wall-seconds " +
                       std::to_string(GetParam().seconds) + "\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// In the first case 0.9 + 1 + 0.1 makes 2 s; dropping the fraction at each step would give 0 + 1 +
// 0, only 1. In the last, the clock is set 10 s past the start and 0.6 + 0.4 brings it to 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerClockTest,
    ::testing::Values(
        ClockCase{"advance_after_part_of_a_second", "wait 0.9\nclock advance 1\nwait 0.1", 2},
        ClockCase{"two_half_seconds", "clock advance 0.5\nclock advance 0.5", 1},
        ClockCase{"half_then_wait", "clock advance 0.5\nwait 0.5", 1},
        ClockCase{"a_year", "clock advance 31536000", 31536000},
        ClockCase{"set_then_advance",
                  "clock set \"2026-01-01 12:00:10\"\nwait 0.6\nclock advance 0.4", 11}),
    [](const auto& info) { return std::string(info.param.name); });

// A save that fails is an error of its own, on standard error, unless the script looked for it.
TEST(RunnerStoreTest, FailedSaveExitsThreeUnlessExpected) {
    TempDir tmp;
    const auto blocked = tmp.path() / "not-a-directory";
    // A plain file where the data directory should be makes every save fail with "Not a
    // directory". Unlike a directory without write permission, this also holds for a test run as
    // root.
    std::ofstream(blocked) << "x";
    const std::string line = std::string(PrefsStore::kSaveFailed) +
                             (blocked / "prefs.json").string() + ": cannot create directory " +
                             blocked.string() + ": Not a directory";
    // Without a pause the value is still saved when the run ends, so that failure counts too.
    // `expect log` with the exact line accounts for the failure and brings the code back to 0.
    // After a failed check the store's code wins over the check's 1, and a run that set nothing
    // has no save to fail.
    const struct {
        const char* name;
        std::string script;
        int code;
    } cases[] = {
        {"unexpected", "set-pref int a 1\napp pause\n", kExitStore},
        {"only_at_the_end", "set-pref int a 1\n", kExitStore},
        {"expected", "set-pref int a 1\napp pause\nexpect log \"" + line + "\"\n", 0},
        {"nothing_to_save", "start\nframes 2\n", 0},
        {"after_a_failed_check", "set-pref int a 1\nexpect pref int a 2\n", kExitStore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `quiet` keeps the trace off the output, which must stay empty, while the errors must
        // still be written.
        auto r = RunScript(c.script, [&](RunnerOptions& o) {
            o.dataDir = blocked;
            o.quiet = true;
        });
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        if (c.code == kExitStore) {
            EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("t.scn: error: a save failed"), std::string::npos) << r.err;
        }
    }
}

// The store loads while the engine is built, before the trace is attached; its lines still show.
TEST(RunnerStoreTest, LoadErrorsReachTheTraceAndStandardError) {
    TempDir tmp;
    std::ofstream(tmp.path() / "prefs.json") << "garbage";
    // A store file that cannot be read does not stop the run: the code stays 0, so the log line
    // naming prefs.json.bad-1 is the only sign of it in the trace and on standard error.
    auto r = RunScript("start\n", [&](RunnerOptions& o) { o.dataDir = tmp.path(); });
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string aside = (tmp.path() / "prefs.json.bad-1").string();
    EXPECT_NE(r.out.find("\"kind\":\"log\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(aside), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("prefs: error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(aside), std::string::npos) << r.err;
}

TEST(RunnerStoreTest, DataDirectoryInUseIsRefusedWithOneLine) {
    TempDir tmp;
    // The store holds its directory for as long as it lives, so `holder` has to outlast the run.
    // Both are in one process, which means the refusal must work there too and not just between
    // processes.
    PrefsStore holder(tmp.path());
    auto r = RunScript("start\n", [&](RunnerOptions& o) { o.dataDir = tmp.path(); });
    EXPECT_EQ(r.code, kExitStore);
    // The whole error text is compared, so a second line would fail the test. The message has no
    // line number because no line of the script is to blame.
    EXPECT_EQ(r.err, "t.scn: error: the data directory " + tmp.path().string() +
                         " is in use by another running game\n");
}

// A run in memory keeps its store for the run and leaves nothing behind; a restart, which would
// come back to a store that is gone, is refused.
TEST(RunnerStoreTest, MemoryStoreKeepsValuesAndWritesNothing) {
    TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // run; after that `old` serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    // Temporary files would go to this empty directory, so a store that quietly used one instead
    // of memory would show up in the is_empty check. `tmp` has to be created first, or it would be
    // placed by the changed variable.
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const struct {
        const char* name;
        const char* script;
        int code;
    } cases[] = {
        {"kept", "set-pref int a 1\napp pause\napp resume\nstart\nframes 3\nexpect pref int a 1\n",
         0},
        {"restart", "set-pref int a 1\napp restart\n", kExitMalformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = RunScript(c.script, [](RunnerOptions& o) {
            o.memoryStore = true;
            o.quiet = true;
        });
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code) {
            EXPECT_NE(r.err.find("keeps its store in memory"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    }
    // The environment belongs to the whole process, and TempDir follows TMPDIR. Left as it is, it
    // would send later tests to a directory that is removed when this one ends. The checks above
    // are EXPECT and not ASSERT, so a failed one still gets here.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(RunnerFileTest, MissingOrDirectoryScriptExitsTwo) {
    TempDir tmp;
    const struct {
        std::filesystem::path file;
        const char* message;
    } cases[] = {
        {tmp.path() / "nope.scn", ": error: no such script"},
        {tmp.path(), ": error: a directory, not a script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::ostringstream out, err;
        // Default options without any scene are enough, since neither path gets as far as running
        // a line.
        ScenarioRunner runner(RunnerOptions{}, out, err);
        EXPECT_EQ(runner.RunFile(c.file), kExitMalformed);
        EXPECT_EQ(err.str(), c.file.string() + c.message + "\n");
    }
}

// `@Handler` reads from buttons gathered earlier; whatever changed since must show.
struct HandlerChangeCase {
    const char* name;
    const char* script;  // after a first `tap @Press(ok)` has gathered the buttons
    int code;
    const char* message;  // part of the error line, or nothing
};

class RunnerHandlerChangeTest : public ::testing::TestWithParam<HandlerChangeCase> {};

TEST_P(RunnerHandlerChangeTest, TapSeesTheButtonsAsTheyAreNow) {
    const HandlerChangeCase& c = GetParam();
    auto r = RunScript(std::string("start\ntap @Press(ok)\n") + c.script, [](RunnerOptions& o) {
        // Sets the field directly instead of calling Bind, so nothing announces the change and the
        // next lookup has to find it by itself.
        o.commands["rebind"] = [](ScenarioRunner& runner, const std::vector<std::string>& a) {
            runner.Resolve(a.at(0)).GetComponent<Button>()->handler = a.at(1);
        };
        o.commands["destroy"] = [](ScenarioRunner& runner, const std::vector<std::string>& a) {
            runner.engine().Destroy(runner.Resolve(a.at(0)));
        };
        // The new button raises the same counter as the scene's own, so a tap on it takes #Count
        // from 1 to 2.
        o.commands["add-button"] = [](ScenarioRunner& runner, const std::vector<std::string>& a) {
            GameObject& canvas = runner.Resolve("Canvas");
            Ref<Text> count(runner.Resolve("Canvas/Count").GetComponent<Text>());
            runner.engine()
                .CreateObject(a.at(0), &canvas)
                .AddComponent<Button>()
                .Bind(a.at(1), "",
                      [count] { count->text = std::to_string(std::stoi(count->text) + 1); });
        };
    });
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

// A count of 2 means the same scene answered both taps, and a count of 1 means a new scene began
// again from 0. The restarted case has no second `start`, so the restart itself must bring the
// scene back. For the twin, `@Press` without an argument matches both buttons and is refused, with
// both paths listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerHandlerChangeTest,
    ::testing::Values(
        HandlerChangeCase{"rebound_away", "rebind Canvas/Ok Other\ntap @Press(ok)\n", 1,
                          "t.scn:4: expected an object at @Press(ok), got no button is bound"},
        HandlerChangeCase{"rebound_to",
                          "rebind Canvas/Ok Other\ntap @Other(ok)\nexpect text #Count \"2\"\n", 0,
                          ""},
        HandlerChangeCase{"destroyed", "destroy Canvas/Ok\ntap @Press(ok)\n", 1,
                          "t.scn:4: expected an object at @Press(ok), got no button is bound"},
        HandlerChangeCase{"added", "add-button New Fresh\ntap @Fresh\nexpect text #Count \"2\"\n",
                          0, ""},
        HandlerChangeCase{"added_twin", "add-button New Press\ntap @Press\n", 1,
                          "one object at @Press, got 2: \"Canvas/Ok\" (active), \"Canvas/New\""},
        // The scene built again: the old buttons are gone, the new ones answer.
        HandlerChangeCase{"scene_reloaded", "start\ntap @Press(ok)\nexpect text #Count \"1\"\n", 0,
                          ""},
        // A new engine counts its components from nothing, up to the same count as the old.
        HandlerChangeCase{"restarted", "app restart\ntap @Press(ok)\nexpect text #Count \"1\"\n", 0,
                          ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A command's line is traced without its JSON until read; it must print as if it had it.
TEST(RunnerTest, CommandLinesPrintAsJson) {
    // The first line loses its leading spaces in the trace. The second, which is meant to fail,
    // holds an escaped quote and a byte that is not valid UTF-8; the quotes and the backslash must
    // be escaped again, and the byte becomes the replacement character U+FFFD.
    auto r = RunScript("  frames 0\nexpect text #Count \"\\\"\xff\"\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("{\"frame\":0,\"time\":0.0,\"real\":0.0,\"kind\":\"command\",\"line\":1,"
                         "\"text\":\"frames 0\"}\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"kind\":\"command\",\"line\":2,\"text\":\"expect text #Count "
                         "\\\"\\\\\\\"\ufffd\\\"\"}\n"),
              std::string::npos)
        << r.out;
}

// Nothing from the machine's own clock or from memory addresses may reach the trace, or the two
// texts would differ.
TEST(RunnerTest, TracesOfTwoRunsAreIdentical) {
    const char* script = "start\nframes 3\ntap @Press(ok)\nwait 1.5\nexpect text #Count \"1\"\n";
    auto a = RunScript(script);
    auto b = RunScript(script);
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
}

TEST(RunnerTest, PrefsSurviveRestartButNotKill) {
    // A restart saves first, so 7 comes back; a kill does not, so 9 is lost and 7 is read again.
    // The last line shows that keys are matched by case: `Coins` exists and `coins` does not.
    auto r = RunScript(
        "set-pref int Coins 7\napp restart\nexpect pref int Coins 7\n"
        "set-pref int Coins 9\napp kill\napp restart\nexpect pref int Coins 7\n"
        "expect pref missing coins\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(RunnerTest, WaitWhilePausedMovesOnlyRealTime) {
    // The two paused seconds add no frames either, so the single frame after the resume is frame
    // 1.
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

// The limit counts every frame of the run, whichever command asks for them, and stops the run at
// the first frame over it.
TEST(RunnerTest, FrameLimitStopsTheRunAtTheFrameOverIt) {
    struct Case {
        const char* script;
        int code;
        const char* message;
    };
    // With a limit of 5, 3 + 2 frames are allowed and one more is not. `wait 1` needs 30 frames,
    // so after 4 it stops partway, and the error names the line that was running.
    const Case cases[] = {
        {"start\nframes 3\nframes 2\n", 0, ""},
        {"start\nframes 3\nframes 2\nframes 1\n", kExitMalformed,
         "t.scn:4: error: the run is past its limit of 5 frames"},
        {"start\nframes 4\nwait 1\n", kExitMalformed,
         "t.scn:3: error: the run is past its limit of 5 frames"},
    };
    for (const Case& c : cases) {
        auto r = RunScript(c.script, [](RunnerOptions& o) { o.frameLimit = 5; });
        EXPECT_EQ(r.code, c.code) << c.script << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << r.err;
    }
}

// Each line's words are written over the last line's: a word shorter, longer, quoted or the
// same as the one before it in its place, or after a line that could not be split, comes out
// whole.
TEST(RunnerTest, LineByLineEachLineReadsItsOwnWords) {
    struct Step {
        const char* line;
        bool fails;
        const char* stored;  // the pref after the line
    };
    // A line that fails here does not end the run: the unclosed quote leaves the value as it was,
    // and the next line works. The two neighbouring `abc` lines cover a word equal to the one
    // before it, and the long word one that outgrows the earlier storage.
    const Step steps[] = {
        {"set-pref string Key abcdef", false, "abcdef"},
        {"set-pref string Key abc", false, "abc"},
        {"set-pref string Key abc", false, "abc"},
        {"set-pref string Key abcdefghijklmnopqrstuvwxyz", false, "abcdefghijklmnopqrstuvwxyz"},
        {"set-pref string Key \"two words\"", false, "two words"},
        {"set-pref string Key two", false, "two"},
        {"set-pref string Key \"\"", false, ""},
        {"frames 1", false, ""},
        {"set-pref string Key \"open", true, ""},
        {"set-pref string Key x", false, "x"},
        {"  # a note", false, "x"},
        {"set-pref string Key \"q\\\"\"", false, "q\""},
        {"set-pref  string  Key  y", false, "y"},
    };
    std::ostringstream out, err;
    RunnerOptions options;
    options.memoryStore = true;
    options.quiet = true;
    ScenarioRunner runner(options, out, err);
    ASSERT_EQ(runner.Open("driven"), 0) << err.str();
    for (const Step& s : steps) {
        const auto failure = runner.Line(s.line);
        EXPECT_EQ(failure.has_value(), s.fails) << s.line;
        // The fallback "-" differs from the empty string, so a value stored as empty cannot be
        // mistaken for a missing key.
        EXPECT_EQ(runner.engine().prefs().ReadString("Key", "-"), s.stored) << s.line;
    }
    EXPECT_EQ(runner.Close(0), 0) << err.str();
}

// A program that hands over a line with its words already split gets what the same line as
// text gets: the same trace, the same line numbers, the same failure.
TEST(RunnerTest, LineWithItsWordsRunsAsTheLineItself) {
    // `words` has to be what the tokenizer would make of `text`, written out by hand.
    struct Said {
        std::string text;
        std::vector<std::string> words;
        bool fails;
    };
    const std::vector<Said> lines = {
        {"start", {"start"}, false},
        {"frames 2", {"frames", "2"}, false},
        {"set-pref string Key abc", {"set-pref", "string", "Key", "abc"}, false},
        {"tap @Press(ok)", {"tap", "@Press(ok)"}, false},
        {"tap @Press(hidden)", {"tap", "@Press(hidden)"}, true},
        {"axis 0.5 -1", {"axis", "0.5", "-1"}, false},
        {"frames 1", {"frames", "1"}, false},
    };
    // Each call gets its own runner and engine, so both runs count lines and frames from the
    // beginning. The failure messages are gathered first and the trace is added after them, which
    // lets one string comparison cover both.
    auto run = [&](bool split) {
        std::ostringstream out, err;
        RunnerOptions options;
        options.registerScenes = [](Engine& e) { e.RegisterScene("Buttons", BuildButtons); };
        options.firstScene = "Buttons";
        options.memoryStore = true;
        options.quiet = true;
        ScenarioRunner runner(options, out, err);
        EXPECT_EQ(runner.Open("driven"), 0) << err.str();
        std::string seen;
        for (const Said& l : lines) {
            const auto failure = split ? runner.Line(l.text, l.words) : runner.Line(l.text);
            EXPECT_EQ(failure.has_value(), l.fails) << l.text;
            if (failure) seen += failure->message + "\n";
        }
        for (const TraceEvent& e : runner.engine().trace())
            seen += std::to_string(e.frame) + " " + e.kind + " " + e.fields.dump() + "\n";
        runner.Close(0);
        return seen;
    };
    const std::string asText = run(false);
    // Makes sure the trace really holds the command lines with their numbers; otherwise two empty
    // traces would be equal and the next check would prove nothing.
    EXPECT_NE(asText.find("\"line\":4,\"text\":\"tap @Press(ok)\""), std::string::npos) << asText;
    EXPECT_EQ(run(true), asText);
}

}  // namespace
}  // namespace momsim
