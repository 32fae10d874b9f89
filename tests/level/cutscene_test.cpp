/*
 * Drives two cutscene components by whole frames, at 30 to the second, and checks what has
 * happened by a given moment. The first hides its own object when its time is up, counting scaled
 * time from each showing. The second starts up to two prop tweens at fixed moments of its first
 * showing.
 */
#include "level/cutscene_manager.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {
namespace {

constexpr int kFps = 30;

class CutsceneTest : public ::testing::Test {
protected:
    CutsceneTest() {
        auto& manager = scene.AddComponent<CutsceneManager>();
        manager.endTime = 5;
        // Hidden before pending objects are activated, so the first showing is the one each test
        // makes itself.
        scene.SetActive(false);
        engine.ActivatePending();
    }
    // Must stay above `scene`, which is created from it during construction.
    Engine engine;
    GameObject& scene = engine.CreateObject("objectiveStartCutscene");
};

TEST_F(CutsceneTest, HidesItselfAfterItsTimeAndStandsStillWhilePaused) {
    scene.SetActive(true);
    engine.RunFrames(2 * kFps);
    engine.SetTimeScale(0);
    engine.RunFrames(10 * kFps);
    EXPECT_TRUE(scene.activeSelf());
    engine.SetTimeScale(1);
    // The 300 paused frames do not count: 60 + 88 makes 148 of the 150 frames in five seconds, and
    // three more pass the end.
    engine.RunFrames(3 * kFps - 2);
    EXPECT_TRUE(scene.activeSelf());
    engine.RunFrames(3);
    EXPECT_FALSE(scene.activeSelf());
}

TEST_F(CutsceneTest, EachShowingCountsAgainFromTheStart) {
    scene.SetActive(true);
    engine.RunFrames(4 * kFps);
    scene.SetActive(false);  // hidden early by the level: the count ends with it
    scene.SetActive(true);
    // Eight seconds shown in total; a count carried over from the first showing would have hidden
    // it one second into this one.
    engine.RunFrames(4 * kFps);
    EXPECT_TRUE(scene.activeSelf());
    engine.RunFrames(kFps + 1);
    EXPECT_FALSE(scene.activeSelf());
}

struct PropCase {
    const char* name;
    bool first, second;
};

// Found by GoogleTest through the argument's namespace, so failures print the case name instead of
// raw bytes.
void PrintTo(const PropCase& c, std::ostream* os) {
    *os << c.name;
}

class CutSceneControllerTest : public ::testing::TestWithParam<PropCase> {};

Tween& Prop(Engine& engine, const char* name) {
    auto& tween = engine.CreateObject(name).AddComponent<Tween>();
    // Far longer than the test's checks, so a tween that was started is still playing when looked
    // at.
    tween.duration = 10;
    return tween;
}

// Each prop plays at its own moment, and only the first showing cues them.
TEST_P(CutSceneControllerTest, PlaysItsPropsAtHalfASecondAndASecond) {
    const PropCase& c = GetParam();
    Engine engine;
    Tween& first = Prop(engine, "firstItem");
    Tween& second = Prop(engine, "secondItem");
    GameObject& scene = engine.CreateObject("cutscene");
    auto& controller = scene.AddComponent<CutSceneController>();
    // An unset prop stays null in the controller, yet its tween exists and can be checked for not
    // playing.
    if (c.first) controller.firstItem = &first.gameObject();
    if (c.second) controller.secondItem = &second.gameObject();

    // Multiplying first keeps the integer division exact: 120 / 10 is 12 frames, whereas 4 / 10
    // alone would be 0.
    engine.RunFrames(kFps * 4 / 10);  // 0.4 s
    EXPECT_FALSE(first.playing());
    engine.RunFrames(kFps * 3 / 10);  // 0.7 s
    EXPECT_EQ(first.playing(), c.first);
    EXPECT_FALSE(second.playing());
    engine.RunFrames(kFps * 4 / 10);  // 1.1 s
    EXPECT_EQ(second.playing(), c.second);

    // Both are stopped so that `playing()` can only turn true again through a new cue; the two
    // seconds below cover both cue times.
    first.Pause();
    second.Pause();
    scene.SetActive(false);
    scene.SetActive(true);
    engine.RunFrames(2 * kFps);
    EXPECT_FALSE(first.playing());
    EXPECT_FALSE(second.playing());
}

INSTANTIATE_TEST_SUITE_P(Cases, CutSceneControllerTest,
                         ::testing::Values(PropCase{"both", true, true},
                                           PropCase{"first_only", true, false},
                                           PropCase{"second_only", false, true},
                                           PropCase{"none", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
