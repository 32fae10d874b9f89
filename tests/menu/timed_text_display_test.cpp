/*
 * Checks a component that shows a panel with a message once the engine's wall clock has reached a
 * time of day given as text. A test sets the clock, builds the objects through Place, runs frames
 * and then looks at the panel. A time already past today shows the message at once, while text
 * that is no valid time shows nothing.
 */
#include "menu/timed_text_display.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace momsim {
namespace {

// Builds a moment on 10 March 2026; tm_mon counts from 0, so 2 is March. timegm reads the fields
// as UTC, which keeps the result the same in every time zone.
std::time_t At(int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 10;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return timegm(&tm);
}

struct TimeCase {
    const char* what;
    std::time_t startedAt;
    const char* targetTime;
    double secondsRun;
    bool shown;
};

const TimeCase kCases[] = {
    {"a second early, not yet", At(14, 29, 59), "14:30:00", 0.5, false},
    {"a second early, then on time", At(14, 29, 59), "14:30:00", 1.05, true},
    {"half an hour early, not shown meanwhile", At(14, 0, 0), "14:30:00", 60, false},
    {"after the time, at once", At(15, 0, 0), "14:30:00", 0.05, true},
    {"exactly on time, at once", At(14, 30, 0), "14:30:00", 0.05, true},
    {"midnight has passed today, never the next day", At(10, 0, 0), "00:00:00", 0.05, true},
    {"one-digit hours", At(8, 59, 59), "9:00:00", 1.05, true},
    {"no time of day", At(14, 29, 59), "half past two", 3, false},
    {"hour out of range", At(14, 29, 59), "25:00:00", 3, false},
    {"minutes out of range", At(14, 29, 59), "14:60:00", 3, false},
    {"seconds missing", At(14, 29, 59), "14:30", 3, false},
    {"trailing words", At(14, 29, 59), "14:30:00 pm", 3, false},
    {"negative", At(14, 29, 59), "-1:30:00", 3, false},
    {"empty", At(14, 29, 59), "", 3, false},
};

class TimedText : public ::testing::TestWithParam<TimeCase> {
protected:
    TimedTextDisplay& Place(const char* targetTime) {
        GameObject& root = engine.CreateObject("TimedTextDisplay");
        // The root stays inactive until its fields are filled in, so the component does not start
        // with an empty target or without its widgets.
        root.SetActive(false);
        panel = &engine.CreateObject("panel", &root);
        panel->SetActive(false);
        text = &engine.CreateObject("displayText", panel).AddComponent<Text>();
        auto& display = root.AddComponent<TimedTextDisplay>();
        display.panel = panel;
        display.displayText = text;
        display.targetTime = targetTime;
        root.SetActive(true);
        return display;
    }

    Engine engine;
    GameObject* panel = nullptr;
    Text* text = nullptr;
};

TEST_P(TimedText, ShowsItsMessageOnceTheTimeOfDayHasCome) {
    const TimeCase& c = GetParam();
    engine.SetWallClock(c.startedAt);
    Place(c.targetTime);
    // The extra frame carries the run past the moment under test. From 14:29:59, 0.5 s is 16
    // frames and still early, while 1.05 s is 32 frames and just past 14:30:00.
    engine.RunFrames(static_cast<int>(c.secondsRun * 30) + 1);
    EXPECT_EQ(panel->activeSelf(), c.shown);
    EXPECT_EQ(text->text, c.shown ? "It's time to display this message!" : "");
}

INSTANTIATE_TEST_SUITE_P(Times, TimedText, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string s = info.param.what;
    // gtest names allow letters, digits and underscores. The cast matters because isalnum is
    // undefined for a negative char.
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

// The fixture takes parameters, but a plain TEST_F may use it as long as it does not call
// GetParam.
TEST_F(TimedText, ShowsNothingWithoutItsTextWidget) {
    engine.SetWallClock(At(15, 0, 0));
    TimedTextDisplay& display = Place("14:30:00");
    // Taken away before the first frame, at an hour when the panel would otherwise show at once.
    display.displayText = {};
    engine.RunFrames(3);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(TimedText, FollowsTheClockWhenItIsMovedOn) {
    engine.SetWallClock(At(9, 0, 0));
    Place("14:30:00");
    engine.RunFrames(30);
    ASSERT_FALSE(panel->activeSelf());
    // Five and a half hours after 9:00:01 is 14:30:01, just past the target. The 31 frames that
    // follow give the component a little over a second to notice.
    engine.AdvanceWallClock(5.5 * 3600);
    engine.RunFrames(31);
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
}  // namespace momsim
