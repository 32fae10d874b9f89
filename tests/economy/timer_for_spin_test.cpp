/*
 * Checks the daily free spin by moving the engine's wall clock and reading back the saved stamp,
 * the label and the log. The clock can jump by hours, but the timer only reacts once a frame runs,
 * so each jump is followed by at least one frame. A saved stamp has to be in the preferences
 * before the screen opens, because the timer starts from it.
 */
#include <ctime>
#include <string>

#include "economy/timer_for_spin.h"
#include "tests/economy/completion_fixture.h"

namespace momsim::economy_test {
namespace {

std::time_t At(const char* text) {
    // EXPECT is used because ASSERT cannot return from a function with a result; a bad stamp is
    // reported and the test goes on.
    std::time_t t = 0;
    EXPECT_TRUE(TimerForSpin::ParseStamp(text, t)) << text;
    return t;
}

constexpr const char* kNow = "2026-03-10 12:00:00";

// The free-spin timer as the wheel of a spin level shows it.
class FreeSpin : public CompletionScreen {
protected:
    void OpenAt(const char* now) {
        // The clock is set before the screen opens, so the timer's first comparison already uses
        // `now`.
        engine.SetWallClock(At(now));
        Open("NewIsComming", 0);
        RunSeconds(0.5);
        ASSERT_TRUE(Active("timer4Spin"));
    }
    std::string Stamp() const { return Prefs().ReadString(keys::TIMER_KEY); }
    // Counts over the whole trace and matches only the start of the message, as the text after it
    // may vary.
    size_t FreeSpins() const {
        size_t n = 0;
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "log" &&
                e.fields.value("text", "").starts_with("TimerForSpin: free spin at"))
                ++n;
        return n;
    }
};

struct StartCase {
    const char* what;
    const char* saved;  // null: never saved
    bool freeSpin;
    const char* stampAfter;
    const char* labelAfterASecond;
};

// The day is over at exactly 24 hours: a stamp from 12:01 yesterday still has 60 s to go, 0:00:59
// a second later, while one from 12:00 gives the spin. Years away still give just one. A stamp
// ahead of the clock is replaced without a spin, an unreadable one with a spin.
const StartCase kStarts[] = {
    {"first run saves now", nullptr, false, kNow, "23:59:59"},
    {"an hour old", "2026-03-10 11:00:00", false, "2026-03-10 11:00:00", "22:59:59"},
    {"a minute short of a day", "2026-03-09 12:01:00", false, "2026-03-09 12:01:00", "0:00:59"},
    {"exactly a day old", "2026-03-09 12:00:00", true, kNow, "23:59:59"},
    {"25 hours old", "2026-03-09 11:00:00", true, kNow, "23:59:59"},
    {"years old", "2020-01-01 00:00:00", true, kNow, "23:59:59"},
    {"in the future after the clock went back", "2026-03-11 09:00:00", false, kNow, "23:59:59"},
    {"unreadable", "tomorrow-ish", true, kNow, "23:59:59"},
    {"a date that does not exist", "2026-02-30 10:00:00", true, kNow, "23:59:59"},
};

class TimerStart : public FreeSpin, public ::testing::WithParamInterface<StartCase> {};

TEST_P(TimerStart, FromTheSavedStamp) {
    const StartCase& c = GetParam();
    // A null leaves the key unset, which is what makes it the first-run case.
    if (c.saved) Prefs().WriteString(keys::TIMER_KEY, c.saved);
    OpenAt(kNow);
    EXPECT_EQ(FreeSpins(), c.freeSpin ? 1u : 0u);
    EXPECT_EQ(Stamp(), c.stampAfter);
    engine.AdvanceWallClock(1);
    engine.RunFrames(1);
    EXPECT_EQ(TextOf("timerText"), c.labelAfterASecond);
    EXPECT_EQ(FreeSpins(), c.freeSpin ? 1u : 0u) << "the countdown starts over";
}

INSTANTIATE_TEST_SUITE_P(Timer, TimerStart, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return CaseName(info.param.what);
                         });

// A day after a won spin took the spin button away, the free spin brings it back.
TEST_F(FreeSpin, ADayLaterTheSpinButtonComesBack) {
    OpenAt(kNow);
    engine.Seed(SeedFor(3));
    ASSERT_TRUE(Click("spinButton"));
    // Covers the five-second turn and the credit after it.
    RunSeconds(9);
    ASSERT_FALSE(Active("spinButton"));
    engine.AdvanceWallClock(24 * 3600 - 20);
    engine.RunFrames(1);
    EXPECT_FALSE(Active("spinButton"));
    // About 9.5 s of frames and the jump of 86,380 s leave some 10.5 s of the day, shown as 11;
    // the 12 s that follow carry it past the end.
    EXPECT_EQ(TextOf("timerText"), "0:00:11");
    RunSeconds(12);
    EXPECT_TRUE(Active("spinButton"));
    EXPECT_EQ(FreeSpins(), 1u);
    EXPECT_TRUE(Click("spinButton"));
}

TEST_F(FreeSpin, TheClockMovedBackWhileCountingStartsTheDayOver) {
    OpenAt(kNow);
    engine.AdvanceWallClock(3 * 3600);
    engine.RunFrames(1);
    EXPECT_EQ(TextOf("timerText"), "21:00:00");
    engine.SetWallClock(At("2026-03-10 10:00:00"));
    engine.RunFrames(1);
    // The new time is earlier than the stamp taken at 12:00, so it becomes the stamp and the full
    // 24 hours show again.
    EXPECT_EQ(Stamp(), "2026-03-10 10:00:00");
    EXPECT_EQ(TextOf("timerText"), "24:00:00");
    EXPECT_EQ(FreeSpins(), 0u);
}

TEST_F(FreeSpin, PauseSavesTheStamp) {
    Prefs().WriteString(keys::TIMER_KEY, "2026-03-10 08:00:00");
    OpenAt(kNow);
    // Pausing must write the stamp the timer holds, not keep whatever the preferences contain by
    // then.
    Prefs().WriteString(keys::TIMER_KEY, "overwritten elsewhere");
    engine.Pause();
    EXPECT_EQ(Stamp(), "2026-03-10 08:00:00");
    engine.Resume();
}

// Negative time is shown as zero, hours have no leading zero, and a full day stays 24:00:00
// instead of wrapping to 0.
TEST(TimerText, NeverBelowZero) {
    EXPECT_EQ(TimerForSpin::FormatRemaining(-5), "0:00:00");
    EXPECT_EQ(TimerForSpin::FormatRemaining(0), "0:00:00");
    EXPECT_EQ(TimerForSpin::FormatRemaining(3661), "1:01:01");
    EXPECT_EQ(TimerForSpin::FormatRemaining(24 * 3600), "24:00:00");
}

}  // namespace
}  // namespace momsim::economy_test
