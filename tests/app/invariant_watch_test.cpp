/*
 * Checks that the invariant watch fails a run for states the game must not reach and stays silent
 * in ordinary play. Options() gives the runner two tiny scenes and extra commands that cause the
 * faults on demand; each table row is a script built from them. The test puts two lines before
 * that script, one attaching the watch and one starting the room, then compares the exit code and
 * the error text.
 */
#include "app/invariant_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/scenario_runner.h"
#include "core/coins.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {
namespace {

// A room with one button to press and one that cannot be pressed, an empty scene where she is
// stuck, and commands that do what a faulty game might.
RunnerOptions Options() {
    RunnerOptions o;
    o.quiet = true;
    o.registerScenes = [](Engine& e) {
        e.RegisterScene("room", [] {
            GameObject& room = Engine::Get().CreateObject("room");
            room.AddComponent<Button>().Bind("Go", "", [] {});
            // This button is there for a tap that must fail, so that a case can wrap the tap in
            // `try`. The empty handler does not matter, as the button is not interactable.
            Button& locked = Engine::Get().CreateObject("Locked", &room).AddComponent<Button>();
            locked.Bind("Locked", "", [] {});
            locked.interactable = false;
        });
        e.RegisterScene("empty", [] { Engine::Get().CreateObject("nothing"); });
    };
    o.commands["check invariants"] = [](ScenarioRunner& r, const std::vector<std::string>&) {
        r.Watch(std::make_unique<InvariantWatch>(r));
    };
    // Writes the stored value directly instead of going through AddCoins, which is the difference
    // the watch has to notice.
    o.commands["rogue-coins"] = [](ScenarioRunner& r, const std::vector<std::string>& a) {
        r.engine().prefs().WriteInt(keys::Coins, std::stoi(a.at(0)));
    };
    o.commands["pay"] = [](ScenarioRunner&, const std::vector<std::string>& a) {
        // A word other than `purchase` or `charge` counts as a payout, so a misspelt cause in a
        // script would not be reported.
        const CoinCause cause = a.at(0) == "purchase" ? CoinCause::Purchase
                                : a.at(0) == "charge" ? CoinCause::Charge
                                                      : CoinCause::Payout;
        AddCoins(std::stoll(a.at(1)), cause);
    };
    o.commands["log-error"] = [](ScenarioRunner&, const std::vector<std::string>& a) {
        LogError(a.at(0));
    };
    o.commands["throw"] = [](ScenarioRunner&, const std::vector<std::string>&) {
        throw std::runtime_error("boom");
    };
    // The disk loses what was saved: another file in its place.
    o.commands["tamper"] = [](ScenarioRunner& r, const std::vector<std::string>&) {
        // The stream is a temporary, closed at the end of the statement, so the new contents are
        // on disk before the script's next line runs. The file then holds A = 5 and nothing else.
        std::ofstream(r.engine().prefs().file(), std::ios::trunc)
            << PrefsStore::Encode({{"A", int32_t{5}}});
    };
    o.commands["ask-load"] = [](ScenarioRunner& r, const std::vector<std::string>& a) {
        r.engine().Emit("scene-load-async", {{"scene", a.at(0)}});
    };
    return o;
}

struct WatchCase {
    const char* name;
    const char* script;  // after the watch is turned on in the room
    int code;
    const char* says;  // in the error output, or empty
};

void PrintTo(const WatchCase& c, std::ostream* os) {
    *os << c.name;
}

class InvariantWatchTest : public ::testing::TestWithParam<WatchCase> {};

TEST_P(InvariantWatchTest, FailsOnlyWhatMustNeverHappen) {
    const WatchCase& c = GetParam();
    std::ostringstream out, err;
    ScenarioRunner runner(Options(), out, err);
    const int code =
        runner.RunText("t.scn", std::string("check invariants\nstart room\n") + c.script);
    EXPECT_EQ(code, c.code) << err.str();
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
}

// Most faults have a harmless neighbour here: a purchase below zero fails while a charge to -500
// passes, and 31 s in the empty scene fails while 29 s there and 29 s in the room pass, since the
// room has a button to press. In the kill case A was saved by the pause and B was not, so losing B
// is no fault; with the file tampered, A comes back as 5 instead of the saved 1, and that is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvariantWatchTest,
    ::testing::Values(
        WatchCase{"plain_play", "frames 100\ntap @Go\nframes 1\n", 0, ""},
        WatchCase{"coins_written_outside_the_coin_paths", "rogue-coins 50\nframes 1\n", 1,
                  "t.scn:3: expected \"Coins\" to change only through the game's coin paths (0), "
                  "got 50"},
        WatchCase{"a_payout", "pay payout 100\nframes 1\n", 0, ""},
        WatchCase{"a_purchase_past_the_balance", "pay purchase -100\n", 1,
                  "expected no purchase taking the wallet below zero"},
        WatchCase{"a_charge_may_go_below_zero", "pay charge -500\nframes 1\n", 0, ""},
        WatchCase{"a_payout_that_takes", "pay payout -5\n", 1, "expected a payout to give coins"},
        WatchCase{"the_script_sets_the_wallet", "set-pref int Coins 7\nframes 2\npay payout 1\n", 0,
                  ""},
        WatchCase{"an_error_line", "frames 1\nlog-error \"it broke\"\n", 1,
                  "t.scn:4: expected no unexpected error in the log, got \"it broke\""},
        WatchCase{"an_exception", "throw\n", 1,
                  "t.scn:3: expected no exception from the game, got \"boom\""},
        WatchCase{"a_kill_loses_only_what_was_not_saved",
                  "set-pref int A 1\napp pause\napp resume\nset-pref int B 2\napp kill\n"
                  "app restart\nframes 1\nexpect pref missing B\n",
                  0, ""},
        WatchCase{"a_restart_keeps_everything",
                  "set-pref int B 2\napp restart\nexpect pref int B 2\n", 0, ""},
        WatchCase{"the_disk_lost_a_save",
                  "set-pref int A 1\napp pause\napp resume\ntamper\napp kill\napp restart\n", 1,
                  "t.scn:8: expected the store to load every value saved before the run ended, "
                  "got \"A\" = 5, not 1"},
        WatchCase{"stuck_for_30_s", "start empty\nwait 31\n", 1,
                  "expected something the player can do within 30 s, got nothing for 30 s in "
                  "scene \"empty\""},
        WatchCase{"stuck_for_less", "start empty\nwait 29\nstart room\nwait 29\n", 0, ""},
        WatchCase{"a_load_that_never_comes", "ask-load nowhere\nwait 11\n", 1,
                  "expected the scene \"nowhere\" asked for to load"},
        WatchCase{"an_attempt_on_a_button_that_cannot_be_pressed", "try tap room/Locked\n", 0, ""},
        WatchCase{"an_attempt_that_fails_a_check_still_counts", "try tap room/Missing\nframes 1\n",
                  0, ""},
        WatchCase{"only_inputs_can_be_attempts", "try frames 1\n", kExitMalformed,
                  "t.scn:3: error: usage: try"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
