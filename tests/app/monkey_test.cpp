#include "app/monkey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "platform/engine.h"

namespace momsim {
namespace {

RunnerOptions GameOptions() {
    RunnerOptions o;
    ConfigureRunner(o);
    o.quiet = true;
    o.commands["log-error"] = [](ScenarioRunner&, const std::vector<std::string>& a) {
        LogError(a.at(0));
    };
    return o;
}

std::vector<std::string> Lines(uint32_t seed, int count) {
    std::ostringstream err;
    Monkey monkey(GameOptions(), seed, err);
    monkey.Begin();
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(monkey.Step(), 0) << err.str();
        lines.push_back(monkey.line());
    }
    monkey.End();
    return lines;
}

// A replay needs the same lines from the same seed, and other seeds must explore otherwise.
TEST(Monkey, ASeedAlwaysMakesTheSameRun) {
    const auto first = Lines(7, 300);
    EXPECT_EQ(first, Lines(7, 300));
    EXPECT_NE(first, Lines(8, 300));
}

// Everything the monkey writes is a line the runner takes, and the run replays as a script.
TEST(Monkey, ItsRunIsAScript) {
    std::vector<std::string> script = Monkey::Preamble();
    const auto lines = Lines(3, 400);
    script.insert(script.end(), lines.begin(), lines.end());
    const Replay r = ReplayLines(GameOptions(), script, false);
    EXPECT_FALSE(r.failed()) << r.message;
}

// A dead end needs its 30 s of frames, which are kept but read as one line.
TEST(Monkey, ShrinkingJoinsTheFramesAFailureNeeds) {
    std::vector<std::string> script = {"check invariants", "start empty"};
    for (int i = 0; i < 40; ++i)
        script.push_back(i % 4 ? "frames 40" : "axis 0 0");
    RunnerOptions o = GameOptions();
    o.registerScenes = [](Engine& e) {
        e.RegisterScene("empty", [] { Engine::Get().CreateObject("nothing"); });
    };
    const Replay full = ReplayLines(o, script, true);
    ASSERT_TRUE(full.failed());
    const auto shortest = Shrink(o, script, full.Kind(), 300);
    ASSERT_EQ(shortest.size(), 3u);
    EXPECT_EQ(shortest[1], "start empty");
    long long frames = 0;
    ASSERT_EQ(std::sscanf(shortest[2].c_str(), "frames %lld", &frames), 1) << shortest[2];
    EXPECT_GT(frames, 30 * 30);
}

TEST(Monkey, ShrinkingKeepsOnlyWhatTheFailureNeeds) {
    std::vector<std::string> script = Monkey::Preamble();
    for (int i = 0; i < 20; ++i)
        script.push_back(i % 3 ? "frames 2" : "axis 0.5 0.5");
    script.push_back("log-error \"it broke\"");
    for (int i = 0; i < 10; ++i)
        script.push_back("frames 1");
    const Replay full = ReplayLines(GameOptions(), script, true);
    ASSERT_TRUE(full.failed());
    EXPECT_EQ(full.failedLine, 23);
    const auto shortest = Shrink(GameOptions(), script, full.Kind(), 200);
    std::vector<std::string> want = Monkey::Preamble();
    want.push_back("log-error \"it broke\"");
    EXPECT_EQ(shortest, want);
}

// A failure that is another kind of fault does not stand in for the one being shrunk.
TEST(Monkey, AFailureOfAnotherKindIsNotTheSame) {
    Replay error{1, 0, 4, "monkey.scn:4: expected no unexpected error in the log, got \"a\""};
    Replay other{1, 0, 9, "monkey.scn:9: expected no unexpected error in the log, got \"b\""};
    Replay stuck{1, 0, 4, "monkey.scn:4: expected something the player can do within 30 s, got x"};
    Replay crash{0, 11, 0, "the game was killed by signal 11"};
    EXPECT_EQ(error.Kind(), other.Kind());
    EXPECT_NE(error.Kind(), stuck.Kind());
    EXPECT_NE(error.Kind(), crash.Kind());
}

}  // namespace
}  // namespace momsim
