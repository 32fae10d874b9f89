/*
 * Drives a simulated engine frame by frame and checks what tweens, typed-out text, animators and
 * particle systems have done after an exact number of steps. A test builds objects, sets fields,
 * starts playback and runs frames, then compares progress, the driven value, the completion count
 * and the events in the engine's trace. Time moves only through Step and RunFrames, so expected
 * values can be written as fractions of a frame count. Parameterized suites push a table of rows
 * through one body, with the row holding the frames and the expected result. The UTF-8 tests at
 * the typing section's end call plain functions and need no engine.
 */
#include "platform/tween.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {
namespace {

// The default step is 1/30 s: a 0.3 s tween takes 9 frames.
constexpr float kDuration = 0.3f;
constexpr int kFrames = 9;

// Returns copies in trace order, so a test can count the events of one kind and index them even if
// the engine records more afterwards.
std::vector<TraceEvent> EventsOf(const Engine& engine, const std::string& kind) {
    std::vector<TraceEvent> out;
    for (const auto& e : engine.trace())
        if (e.kind == kind) out.push_back(e);
    return out;
}

// GoogleTest builds a new fixture for each test, so the engine, its trace and the completion count
// start fresh and no tween carries over.
class TweenTest : public ::testing::Test {
protected:
    // A panel fading in from 0 to 1.
    Tween& Fader(const std::string& name, const std::string& id = "") {
        // The object belongs to the engine. The returned reference is good only until that object
        // is destroyed, so tests that destroy it must hold a Ref or stop using the reference.
        GameObject& g = engine.CreateObject(name);
        g.AddComponent<CanvasGroup>().alpha = 0;
        auto& t = g.AddComponent<Tween>();
        // With the default empty id the tween stays out of reach of the by-id calls, which the
        // test for nameless tweens relies on.
        t.id = id;
        t.duration = kDuration;
        // Faders share this one counter. A test that needs another callback overwrites onComplete,
        // and the tween then no longer counts here.
        t.onComplete = [this] { ++completions; };
        return t;
    }
    // Dereferences the group without a check, so it may only be given tweens whose object has a
    // CanvasGroup, as Fader's do.
    static float Alpha(const Tween& t) { return t.gameObject().GetComponent<CanvasGroup>()->alpha; }

    Engine engine;
    int completions = 0;
};

TEST_F(TweenTest, ForwardRunsItsDurationThenStopsAndCompletesOnce) {
    Tween& t = Fader("Panel");
    t.PlayForward();
    engine.RunFrames(4);
    // Four of nine frames gives about 0.444. The tween's own progress and the group's alpha are
    // checked apart, since the second also proves the value was written to the target.
    EXPECT_NEAR(t.progress(), 4.0f / kFrames, 1e-4);
    EXPECT_NEAR(Alpha(t), 4.0f / kFrames, 1e-4);
    EXPECT_TRUE(t.playing());

    // 4 + (9 - 5) makes 8 frames, one short of the end, so the single Step below has to be the
    // finishing one.
    engine.RunFrames(kFrames - 5);
    EXPECT_TRUE(t.playing()) << "one frame early";
    EXPECT_EQ(completions, 0);
    engine.Step();
    EXPECT_FALSE(t.playing());
    // Compared exactly, not within a tolerance: the last frame must land on 1 itself rather than
    // on a sum of nine rounded steps.
    EXPECT_EQ(t.progress(), 1);
    EXPECT_EQ(Alpha(t), 1);
    EXPECT_EQ(completions, 1);

    // Frames after the end must not fire the callback a second time.
    engine.RunFrames(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, BackwardReturnsToTheStart) {
    Tween& t = Fader("Panel");
    // Sample puts the tween at its end without playing it, so the way back is full length: three
    // frames leave 6/9. The final count of 1 shows that arriving at the start also completes, and
    // that Sample did not.
    t.Sample(1);
    t.PlayBackward();
    engine.RunFrames(3);
    EXPECT_NEAR(Alpha(t), 6.0f / kFrames, 1e-4);
    engine.RunFrames(kFrames - 3);
    EXPECT_FALSE(t.playing());
    EXPECT_EQ(Alpha(t), 0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, TurningBackMidwayGoesBackFromWhereItIs) {
    Tween& t = Fader("Panel");
    t.PlayForward();
    engine.RunFrames(6);
    // Six frames forward and two back leave 4/9. Had turning jumped to the end first, this would
    // read 7/9, and a turn must not count as a completion.
    t.PlayBackward();
    engine.RunFrames(2);
    EXPECT_NEAR(t.progress(), 4.0f / kFrames, 1e-4);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, PauseHoldsAndPlayForwardResumes) {
    Tween& t = Fader("Panel");
    t.PlayForward();
    engine.RunFrames(3);
    t.Pause();
    // Twenty frames are more than the whole tween lasts, so a pause that still let time through
    // would show up clearly. The six frames after resuming are exactly what was left.
    engine.RunFrames(20);
    EXPECT_FALSE(t.playing());
    EXPECT_NEAR(t.progress(), 3.0f / kFrames, 1e-4);

    t.PlayForward();
    engine.RunFrames(kFrames - 3);
    EXPECT_EQ(t.progress(), 1);
    EXPECT_EQ(completions, 1);
}

// The delay uses 3 frames and the tween 9, so completion belongs on frame 12. The second
// PlayForward comes at frame 2. If it restarted the delay, movement would begin two frames late
// and the last Step would find the tween still playing.
TEST_F(TweenTest, RepeatedPlayForwardDoesNotRestartTheDelay) {
    Tween& t = Fader("Panel");
    t.delay = 0.1f;  // 3 frames
    t.PlayForward();
    engine.RunFrames(2);
    t.PlayForward();
    engine.Step();
    // Frame 3 only uses up the delay, so progress is still 0 here. Eight more frames leave the
    // tween one short of its end.
    EXPECT_NEAR(t.progress(), 0, 1e-4);
    engine.RunFrames(kFrames - 1);
    EXPECT_TRUE(t.playing());
    engine.Step();
    EXPECT_FALSE(t.playing());
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, RestartJumpsToTheStartAtOnce) {
    Tween& t = Fader("Panel");
    t.PlayForward();
    engine.RunFrames(5);
    // No frame runs between Restart and the checks, so Restart itself must write the start value
    // to the group instead of leaving it to the next step. The five frames already played are
    // forgotten: it takes nine more to complete.
    t.Restart();
    EXPECT_EQ(t.progress(), 0);
    EXPECT_EQ(Alpha(t), 0);
    EXPECT_TRUE(t.playing());
    EXPECT_TRUE(t.forward());
    engine.RunFrames(kFrames);
    EXPECT_EQ(completions, 1);
}

// Hides the object, then disables the component, each for 18 frames, twice the tween's length.
// Neither may move it or cancel the play request, since nine frames after both are lifted it
// finishes without a new PlayForward.
TEST_F(TweenTest, InactiveOrDisabledTweenStandsStill) {
    Tween& t = Fader("Panel");
    t.PlayForward();
    t.gameObject().SetActive(false);
    engine.RunFrames(kFrames * 2);
    EXPECT_EQ(t.progress(), 0);
    t.gameObject().SetActive(true);
    t.SetEnabled(false);
    engine.RunFrames(kFrames * 2);
    EXPECT_EQ(t.progress(), 0);
    t.SetEnabled(true);
    engine.RunFrames(kFrames);
    EXPECT_EQ(t.progress(), 1);
}

TEST_F(TweenTest, RealTimeTweenRunsWhileTheGameIsFrozen) {
    Tween& scaled = Fader("Game");
    Tween& real = Fader("PauseMenu");
    // Only this tween takes unscaled time. At scale 0 the other one stays at 0 yet still counts as
    // playing, so it would go on once the scale is raised.
    real.ignoreTimeScale = true;
    engine.SetTimeScale(0);
    scaled.PlayForward();
    real.PlayForward();
    engine.RunFrames(kFrames);
    EXPECT_EQ(scaled.progress(), 0);
    EXPECT_TRUE(scaled.playing());
    EXPECT_EQ(real.progress(), 1);
    EXPECT_FALSE(real.playing());
}

// Nine frames at scale 0.5 are worth 4.5 frames of game time, half of the tween. The next nine
// bring the rest.
TEST_F(TweenTest, HalfTimeScaleTakesTwiceAsLong) {
    Tween& t = Fader("Panel");
    engine.SetTimeScale(0.5f);
    t.PlayForward();
    engine.RunFrames(kFrames);
    EXPECT_NEAR(t.progress(), 0.5f, 1e-4);
    engine.RunFrames(kFrames);
    EXPECT_EQ(t.progress(), 1);
}

TEST_F(TweenTest, ByIdReachesOnlyLiveTweensWithThatId) {
    Tween& a = Fader("A", "menu");
    Tween& b = Fader("B", "menu");
    Tween& other = Fader("C", "shop");
    Tween& unnamed = Fader("D");
    // No frame is running, so the object goes at once. From here on b refers to nothing and must
    // not be used, and the id lookup must not return it.
    engine.Destroy(b.gameObject());

    Tween::PlayForwardAll("menu");
    EXPECT_TRUE(a.playing());
    EXPECT_FALSE(other.playing());
    EXPECT_FALSE(unnamed.playing());
    // Comparing the whole vector rules out leftovers of the destroyed tween as well as tweens with
    // another id or none.
    EXPECT_EQ(Tween::WithId("menu"), std::vector<Tween*>{&a});
    // Nameless tweens are not addressable, not a group of their own.
    Tween::PlayForwardAll("");
    EXPECT_FALSE(unnamed.playing());

    auto events = EventsOf(engine, "tween");
    // A single event also proves that the call with the empty id traced nothing, not just that it
    // moved nothing.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fields["path"], "A");
    EXPECT_EQ(events[0].fields["id"], "menu");
    EXPECT_EQ(events[0].fields["action"], "forward");

    engine.RunFrames(3);
    Tween::PauseAll("menu");
    EXPECT_FALSE(a.playing());
    // Works on a paused tween: it turns the direction round, and the Restart that follows has to
    // turn it forward again besides going back to 0.
    Tween::PlayBackwardAll("menu");
    EXPECT_FALSE(a.forward());
    Tween::RestartAll("menu");
    EXPECT_EQ(a.progress(), 0);
    EXPECT_TRUE(a.forward());
    EXPECT_FALSE(other.playing());

    std::vector<std::string> actions;
    for (const auto& e : EventsOf(engine, "tween"))
        actions.push_back(e.fields["action"]);
    // One event per call, in call order. The list starts with the forward from the top of the test
    // because the trace is never cleared.
    EXPECT_EQ(actions, (std::vector<std::string>{"forward", "pause", "backward", "restart"}));
}

// A by-id call must find tweens on hidden objects and leave them playing but still. Nine hidden
// frames give no progress, and nine shown ones give all of it.
TEST_F(TweenTest, ByIdReachesTweensOnInactiveObjectsWhichWaitUntilShown) {
    Tween& t = Fader("Hidden", "intro");
    t.gameObject().SetActive(false);
    Tween::PlayForwardAll("intro");
    engine.RunFrames(kFrames);
    EXPECT_EQ(t.progress(), 0);
    t.gameObject().SetActive(true);
    engine.RunFrames(kFrames);
    EXPECT_EQ(t.progress(), 1);
}

TEST_F(TweenTest, ByIdSurvivesTweensDestroyedWhileItWalks) {
    // Held by Ref because both objects are destroyed during the call, and a Ref tests false
    // afterwards where a plain reference would dangle. The third survives, so a reference will do.
    Ref<Tween> first = Fader("First", "menu");
    Ref<Tween> second = Fader("Second", "menu");
    Tween& third = Fader("Third", "menu");
    // Outside a frame a destroy is immediate: the one being played and the next one go at once,
    // and the walk must neither touch them nor skip the one after.
    engine.SetTraceSink([&](const TraceEvent& e) {
        // The sink is called from within PlayForwardAll, as First's event is recorded, so both
        // destroys fall in the middle of the walk. The path check keeps Third's event from
        // destroying anything again.
        if (e.kind != "tween" || e.fields["path"] != "First") return;
        engine.Destroy(first->gameObject());
        engine.Destroy(second->gameObject());
    });
    Tween::PlayForwardAll("menu");
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(third.playing());
    // First was traced before it went and Third after it. Second was destroyed before its turn
    // came and must leave no event.
    EXPECT_EQ(EventsOf(engine, "tween").size(), 2u);
}

TEST_F(TweenTest, CompletionMayDestroyTheTweenAndMayThrow) {
    Tween& keeps = Fader("Keeps");
    Tween& goes = Fader("Goes");
    // The exception must not leave RunFrames. It becomes one error log entry, and the tween keeps
    // its finished progress of 1.
    keeps.onComplete = [] { throw std::runtime_error("bad callback"); };
    goes.onComplete = [&] { engine.Destroy(goes.gameObject()); };
    keeps.PlayForward();
    goes.PlayForward();
    // The frame past the end shows that a throwing callback is not called again: a retry would add
    // a second log entry and break the count below.
    engine.RunFrames(kFrames + 1);
    EXPECT_EQ(engine.FindByPath("Goes"), nullptr);
    EXPECT_EQ(keeps.progress(), 1);
    ASSERT_EQ(EventsOf(engine, "log").size(), 1u);
    EXPECT_EQ(EventsOf(engine, "log")[0].fields["level"], "error");
}

// A tween played from another's completion, inside the animation step: one made after the
// finished one moves in that same step, one made before it waits for the next step.
struct ChainCase {
    const char* name;
    // Creation order decides the turn within a step. True makes the next tween ahead of the
    // finishing one, so its turn has already passed when it is told to play.
    bool nextMadeFirst;
    float progressInThatStep;
};

// Deriving from TweenTest as well as the parameter interface keeps Fader and the engine available
// to the parameterized body.
class TweenChain : public TweenTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(TweenChain, NextTweenStartsInTheStepItsTurnComesIn) {
    const ChainCase& c = GetParam();
    // A pointer, because the row decides whether it is created before or after First. It is set
    // either way by the time the callback captures it.
    Tween* next = c.nextMadeFirst ? &Fader("Next") : nullptr;
    Tween& first = Fader("First");
    if (!next) next = &Fader("Next");
    // Replaces Fader's counting callback, so the fixture's completion count says nothing about
    // First. The pointer is copied into the lambda and stays good as long as the engine keeps the
    // object.
    first.onComplete = [next] { next->PlayForward(); };
    // Both have stood idle a while before either plays.
    engine.RunFrames(3);
    first.PlayForward();
    engine.RunFrames(kFrames);
    ASSERT_FALSE(first.playing());
    EXPECT_TRUE(next->playing());
    // Made after, it has already moved one frame, 1/9. Made before, it is playing but still at 0,
    // though the step is the same one.
    EXPECT_NEAR(next->progress(), c.progressInThatStep, 1e-4);
    // Nine more frames are enough for both rows: the tween at 1/9 needs eight of them, the one at
    // 0 needs all nine.
    engine.RunFrames(kFrames);
    EXPECT_EQ(next->progress(), 1);
}

// GoogleTest builds test names from the string the last argument returns, so the row names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Order, TweenChain,
                         ::testing::Values(ChainCase{"MadeAfter", false, 1.0f / kFrames},
                                           ChainCase{"MadeBefore", true, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row says how many frames to run and where the tween must then be, including its direction,
// which tells a rising 3/9 from a falling one.
struct StyleCase {
    const char* name;
    TweenStyle style;
    int frames;
    float progress;
    bool forward;
};

class TweenStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(TweenStyles, KeepsPlayingPastTheEnd) {
    const StyleCase& c = GetParam();
    Engine engine;
    // Scale is driven through the object's transform, so no further component has to be added.
    auto& t = engine.CreateObject("Pulse").AddComponent<Tween>();
    t.property = TweenProperty::Scale;
    t.duration = kDuration;
    t.style = c.style;
    t.PlayForward();
    engine.RunFrames(c.frames);
    EXPECT_TRUE(t.playing());
    EXPECT_NEAR(t.progress(), c.progress, 1e-4);
    EXPECT_EQ(t.forward(), c.forward);
}

// Twelve frames are nine to the end and three beyond. Loop jumps to the start and reads 3/9,
// PingPong comes back down from 9 to 6/9. Twenty-one frames are nine up, nine down and three up
// again, so the last row reads 3/9 going forward.
INSTANTIATE_TEST_SUITE_P(
    Tween, TweenStyles,
    ::testing::Values(StyleCase{"LoopWraps", TweenStyle::Loop, kFrames + 3, 3.0f / kFrames, true},
                      StyleCase{"PingPongTurns", TweenStyle::PingPong, kFrames + 3, 6.0f / kFrames,
                                false},
                      StyleCase{"PingPongTurnsAgain", TweenStyle::PingPong, 2 * kFrames + 3,
                                3.0f / kFrames, true}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

// Each property lands on its own target: at half time the target holds the midpoint.
struct TargetCase {
    const char* name;
    TweenProperty property;
    // Adds the components the row needs. It runs before the tween is added, so the target is
    // already there when the tween arrives.
    std::function<void(GameObject&)> add;
    // Receives the object after three of the six frames. Besides the midpoint, most rows check a
    // neighbouring value that must have kept its default.
    std::function<void(const GameObject&)> check;
};

class TweenTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TweenTargets, HalfwayValueLandsOnTheRightTarget) {
    const TargetCase& c = GetParam();
    Engine engine;
    GameObject& g = engine.CreateObject("Target");
    c.add(g);
    auto& t = g.AddComponent<Tween>();
    t.property = c.property;
    t.duration = 0.2f;  // 6 frames
    // Both pairs of ends are filled in whatever the property, so a row also proves the right pair
    // is used. Halfway, the plain value is 0.4 and the vector is (1, 2, 45).
    t.fromValue = 0.2f;
    t.toValue = 0.6f;
    t.fromVector = {0, 0, 0};
    t.toVector = {2, 4, 90};
    t.PlayForward();
    engine.RunFrames(3);
    c.check(g);
}

INSTANTIATE_TEST_SUITE_P(
    Tween, TweenTargets,
    ::testing::Values(TargetCase{"AlphaPrefersCanvasGroup", TweenProperty::Alpha,
                                 [](GameObject& g) {
                                     // The image is added first, so a tween that simply took the
                                     // earliest component with an alpha would fail this row.
                                     g.AddComponent<Image>();
                                     g.AddComponent<CanvasGroup>();
                                 },
                                 [](const GameObject& g) {
                                     EXPECT_NEAR(g.GetComponent<CanvasGroup>()->alpha, 0.4f, 1e-4);
                                     EXPECT_EQ(g.GetComponent<Image>()->alpha, 1);
                                 }},
                      TargetCase{"AlphaFallsBackToImage", TweenProperty::Alpha,
                                 [](GameObject& g) { g.AddComponent<Image>(); },
                                 [](const GameObject& g) {
                                     EXPECT_NEAR(g.GetComponent<Image>()->alpha, 0.4f, 1e-4);
                                     // Alpha and fill live on the same component. This row and the
                                     // next one make sure that driving one leaves the other at 1.
                                     EXPECT_EQ(g.GetComponent<Image>()->fillAmount, 1);
                                 }},
                      TargetCase{"FillDrivesFillAmount", TweenProperty::Fill,
                                 [](GameObject& g) { g.AddComponent<Image>(); },
                                 [](const GameObject& g) {
                                     EXPECT_NEAR(g.GetComponent<Image>()->fillAmount, 0.4f, 1e-4);
                                     EXPECT_EQ(g.GetComponent<Image>()->alpha, 1);
                                 }},
                      TargetCase{"ScaleIsLocal", TweenProperty::Scale, [](GameObject&) {},
                                 [](const GameObject& g) {
                                     EXPECT_NEAR(g.transform.localScale().x, 1, 1e-4);
                                     EXPECT_NEAR(g.transform.localScale().y, 2, 1e-4);
                                     EXPECT_EQ(g.transform.localPosition(), Vector3{});
                                 }},
                      TargetCase{"PositionIsLocal", TweenProperty::Position, [](GameObject&) {},
                                 [](const GameObject& g) {
                                     EXPECT_NEAR(g.transform.localPosition().y, 2, 1e-4);
                                     EXPECT_NEAR(g.transform.localPosition().z, 45, 1e-3);
                                     EXPECT_EQ(g.transform.localScale(), Vector3::one());
                                 }},
                      TargetCase{"RotationInDegrees", TweenProperty::Rotation, [](GameObject&) {},
                                 [](const GameObject& g) {
                                     // The expectation is built from the halved angles. Comparing
                                     // the four parts one by one also fixes the sign, since a
                                     // quaternion and its negative describe the same rotation but
                                     // would not match here.
                                     Quaternion want = Quaternion::Euler(1, 2, 45);
                                     Quaternion got = g.transform.localRotation();
                                     EXPECT_NEAR(got.x, want.x, 1e-4);
                                     EXPECT_NEAR(got.y, want.y, 1e-4);
                                     EXPECT_NEAR(got.z, want.z, 1e-4);
                                     EXPECT_NEAR(got.w, want.w, 1e-4);
                                 }}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// --- typing

class TweenTypingText : public ::testing::Test {
protected:
    TypingText& Typer(const std::string& text) {
        GameObject& g = engine.CreateObject("Dialog");
        // The label and the callback are in place before the text is set, so nothing typed or
        // completed can be missed. The tests start stepping right after this, without a
        // PlayForward.
        label = &g.AddComponent<Text>();
        auto& typer = g.AddComponent<TypingText>();
        typer.onComplete = [this] { ++completions; };
        typer.SetEndText(text);
        return typer;
    }

    Engine engine;
    // Points at a component the engine owns, set by the latest Typer call and null before it.
    Text* label = nullptr;
    int completions = 0;
};

TEST_F(TweenTypingText, RevealsWholeCodePointsOneAFrame) {
    // One, two, three and four byte letters.
    TypingText& typer = Typer("aé✓😀b");
    EXPECT_EQ(label->text, "");
    // The shown text grows to 1, 3, 6, 10 and 11 bytes, one letter a frame. Cutting by bytes would
    // show half a letter in the second frame.
    const std::vector<std::string> frames = {"a", "aé", "aé✓", "aé✓😀", "aé✓😀b"};
    for (const auto& want : frames) {
        // Asked before each step, so it is the fifth step, and no earlier one, that finishes the
        // typing.
        EXPECT_FALSE(typer.done());
        engine.Step();
        EXPECT_EQ(label->text, want);
    }
    EXPECT_TRUE(typer.done());
    EXPECT_EQ(completions, 1);
    engine.RunFrames(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTypingText, LongTextShowsEachLetterInTurnAcrossManyBytes) {
    // Fifteen letters in 25 bytes, with the long ones at uneven places. The text runs over several
    // eight-byte steps, which the counting further down works in, and still has to grow by one
    // letter a frame.
    const std::vector<std::string> letters = {
        "C",        "\xC3\xA7", "a",        " ", "\xE2\x9C\x93", "v", "a", "\xF0\x9F\x98\x80", "b",
        "\xC3\xA9", "b",        "\xC3\xA9", " ", "\xE2\x82\xAC", "!"};
    std::string text;
    for (const auto& l : letters)
        text += l;
    TypingText& typer = Typer(text);
    std::string want;
    for (const auto& l : letters) {
        EXPECT_FALSE(typer.done());
        engine.Step();
        want += l;
        EXPECT_EQ(label->text, want);
    }
    EXPECT_TRUE(typer.done());
    EXPECT_EQ(typer.shownCharacters(), letters.size());
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTypingText, SlowerRateHoldsEachLetterLonger) {
    TypingText& typer = Typer("héllo");
    // At 1/30 s a frame, ten letters a second is one every three frames. The first shows at frame
    // 3 and the second at frame 6, so frame 5 still has only "h".
    typer.charactersPerSecond = 10;  // 3 frames a letter
    engine.RunFrames(5);
    EXPECT_EQ(label->text, "h");
    engine.Step();
    EXPECT_EQ(label->text, "hé");
    // Counts letters, not bytes: the text shown is three bytes long.
    EXPECT_EQ(typer.shownCharacters(), 2u);
}

TEST_F(TweenTypingText, SetEndTextStartsOverFromEmpty) {
    TypingText& typer = Typer("first line");
    engine.RunFrames(4);
    EXPECT_EQ(label->text, "firs");
    // Called midway, with four letters out. The label empties at once, without a step, and the new
    // text takes five frames for its five letters, not six for its six bytes.
    typer.SetEndText("ça va");
    EXPECT_EQ(label->text, "");
    EXPECT_FALSE(typer.done());
    engine.RunFrames(2);
    EXPECT_EQ(label->text, "ça");
    engine.RunFrames(3);
    EXPECT_TRUE(typer.done());
    EXPECT_EQ(label->text, "ça va");
}

TEST_F(TweenTypingText, CompleteShowsAllAndFinishesOnce) {
    TypingText& typer = Typer("Bonjour");
    engine.Step();
    // One letter is out when this is called. It fills in the rest and fires the callback right
    // away, and neither a second call nor further frames may fire it again.
    typer.Complete();
    EXPECT_EQ(label->text, "Bonjour");
    EXPECT_TRUE(typer.done());
    EXPECT_EQ(completions, 1);
    typer.Complete();
    engine.RunFrames(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTypingText, PauseKeepsWhatIsShownAndPlayForwardGoesOn) {
    TypingText& typer = Typer("abcdef");
    engine.RunFrames(2);
    typer.Pause();
    engine.RunFrames(5);
    EXPECT_EQ(label->text, "ab");
    typer.PlayForward();
    engine.Step();
    EXPECT_EQ(label->text, "abc");
    // Clears the label without waiting for a frame, as SetEndText does.
    typer.Restart();
    EXPECT_EQ(label->text, "");
}

TEST_F(TweenTypingText, GameTimeUnlessToldOtherwise) {
    TypingText& typer = Typer("abc");
    engine.SetTimeScale(0);
    engine.RunFrames(5);
    EXPECT_EQ(label->text, "");
    // Switched while typing is under way and obeyed from the next frame. The five frozen frames
    // are not made up for, or "abc" would be complete by now.
    typer.ignoreTimeScale = true;
    engine.RunFrames(2);
    EXPECT_EQ(label->text, "ab");
}

TEST(TweenTypingTextScene, StartsOnItsOwnWhenBuiltWithAText) {
    Engine engine;
    Text* label = nullptr;
    engine.RegisterScene("Intro", [&] {
        GameObject& g = Engine::Get().CreateObject("Story");
        label = &g.AddComponent<Text>();
        label->text = "placeholder";
        // The text is assigned after AddComponent has returned, so the component has to read it
        // later than its own creation. The label's placeholder must be gone before the first
        // letter shows.
        g.AddComponent<TypingText>().endText = "Hi";
    });
    // An assertion that stops the test, because the label stays null unless the scene's builder
    // has run.
    ASSERT_TRUE(engine.LoadSceneNow("Intro"));
    EXPECT_EQ(label->text, "");
    engine.RunFrames(2);
    EXPECT_EQ(label->text, "Hi");
}

// Letters are counted eight bytes at a time; texts whose multi-byte letters straddle those
// eight-byte steps, or sit in the tail, must count as letter by letter.
TEST(Utf8Test, LengthCountsCodePointsWhereverTheyFall) {
    struct Case {
        const char* text;
        size_t letters;
    };
    // Seven plain letters stay in the tail and eight fill a step exactly. The row with two
    // four-byte letters has 1 + 6 + 1 + 1 = 9 letters in 15 bytes, and the last row has 4 * 4 + 3
    // = 19 in 23.
    const Case cases[] = {
        {"", 0},
        {"abcdefg", 7},
        {"abcdefgh", 8},
        {"abcdefg\xC3\xA9", 8},                       // a two-byte letter across the first step
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 3},  // three-byte letters in and past a step
        {"\xF0\x9F\x8D\xBC baby \xF0\x9F\x8D\xBC!", 9},
        {"caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9", 19},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Length(c.text), c.letters) << c.text;
        // Asking for exactly as many letters as there are must return the whole text, including
        // the trailing bytes of a multi-byte last letter.
        EXPECT_EQ(Utf8Prefix(c.text, c.letters), c.text) << c.text;
    }
}

// A prefix is cut eight bytes at a time too: it must end just before letter `count` wherever
// that letter starts, and take everything when there are fewer letters.
TEST(Utf8Test, PrefixEndsBeforeTheLetterCountedWhereverItFalls) {
    struct Case {
        const char* text;
        size_t count;
        const char* prefix;
    };
    // In "abcdefg\xC3\xA9x" the two-byte letter fills bytes 7 and 8, counting from 0. Seven
    // letters therefore end at byte 7 and eight at byte 9, never at 8, which would split it. Nine
    // letters of the longer accented text come to 11 bytes.
    const Case cases[] = {
        {"", 0, ""},
        {"", 3, ""},
        {"abcdefgh", 0, ""},
        {"abcdefgh", 7, "abcdefg"},
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefghij", 8, "abcdefgh"},       // ends on a step
        {"abcdefg\xC3\xA9x", 7, "abcdefg"},  // the letter straddles the step
        {"abcdefg\xC3\xA9x", 8, "abcdefg\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 2, "\xE2\x82\xAC\xE2\x82\xAC"},
        {"caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9", 9, "caf\xC3\xA9 caf\xC3\xA9"},
        {"caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9", 99, "caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9"},
        {"\x80\x80"
         "abc",
         0, "\x80\x80"},  // stray continuation bytes belong to no letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Prefix(c.text, c.count), c.prefix) << c.text << " " << c.count;
        // The byte count must describe the same cut as the returned text, so callers can use
        // either one.
        EXPECT_EQ(Utf8PrefixBytes(c.text, c.count), std::string(c.prefix).size()) << c.text;
    }
}

// --- animator and particles

TEST(AnimatorTest, RecordsAndTracesWhatWasAskedInOrder) {
    Engine engine;
    auto& holder = engine.CreateObject("Mom");
    auto& anim = holder.AddComponent<Animator>();
    anim.SetTrigger("Wave");
    anim.SetBool("Walking", true);
    anim.SetBool("Walking", false);
    anim.Play("Idle");
    // The trigger is gone afterwards, yet both the setting and the resetting stay in the history,
    // which records requests and not the current state.
    anim.ResetTrigger("Wave");

    // The history and the trace must hold the same strings in the same order, including the second
    // SetBool, which only puts the flag back.
    const std::vector<std::string> want = {"trigger:Wave", "bool:Walking=true",
                                           "bool:Walking=false", "play:Idle", "reset:Wave"};
    EXPECT_EQ(anim.history, want);
    std::vector<std::string> traced;
    for (const auto& e : engine.trace()) {
        if (e.kind != "animator") continue;
        EXPECT_EQ(e.fields["path"], "Mom");
        traced.push_back(e.fields["what"]);
    }
    EXPECT_EQ(traced, want);
    EXPECT_EQ(anim.state(), "Idle");
    EXPECT_FALSE(anim.GetBool("Walking"));
    // A flag that was never set reads as false instead of failing.
    EXPECT_FALSE(anim.GetBool("Never"));
    EXPECT_FALSE(anim.HasTrigger("Wave"));
}

TEST(AnimatorTest, TriggerStaysUntilAMatchingTransitionTakesIt) {
    Engine engine;
    auto& anim = engine.CreateObject("Door").AddComponent<Animator>();
    // The arguments are the state to leave, the trigger that allows it and the state to enter.
    anim.AddTransition("Open", "Close", "Closed");
    anim.Play("Closed");
    anim.SetTrigger("Close");
    engine.RunFrames(3);
    // No transition from Closed on Close: it waits.
    EXPECT_TRUE(anim.HasTrigger("Close"));
    EXPECT_EQ(anim.state(), "Closed");

    // Now the state fits the trigger set three frames earlier, so only the disabled component
    // holds the transition back. Enabling it again lets the next step take it.
    anim.Play("Open");
    anim.SetEnabled(false);
    engine.Step();
    EXPECT_TRUE(anim.HasTrigger("Close")) << "a disabled animator takes nothing";
    anim.SetEnabled(true);
    engine.Step();
    EXPECT_FALSE(anim.HasTrigger("Close"));
    EXPECT_EQ(anim.state(), "Closed");
    // A state reached by a transition is recorded as "enter", which tells it from one asked for
    // through Play.
    EXPECT_EQ(anim.history.back(), "enter:Closed");
}

TEST(AnimatorTest, OneTransitionPerStep) {
    Engine engine;
    auto& anim = engine.CreateObject("Kid").AddComponent<Animator>();
    // The empty source state lets Jump fire on an animator that has not been told to play
    // anything.
    anim.AddTransition("", "Jump", "Air");
    anim.AddTransition("Air", "Land", "Ground");
    // Both triggers are set before the first step, Land even earlier than Jump. Once in Air, Land
    // would match at once, but it has to wait for the next step.
    anim.SetTrigger("Land");
    anim.SetTrigger("Jump");
    engine.Step();
    EXPECT_EQ(anim.state(), "Air");
    EXPECT_TRUE(anim.HasTrigger("Land"));
    engine.Step();
    EXPECT_EQ(anim.state(), "Ground");
}

TEST(ParticleTest, TimedSystemStopsAfterItsDurationLoopingOneDoesNot) {
    Engine engine;
    auto& timed = engine.CreateObject("Confetti").AddComponent<ParticleSystem>();
    // Its duration is left alone, and it still plays after 115 frames. Only Stop ends it.
    auto& looping = engine.CreateObject("Steam").AddComponent<ParticleSystem>();
    timed.duration = 0.5f;  // 15 frames
    timed.Play();
    looping.Play();
    engine.RunFrames(14);
    EXPECT_TRUE(timed.isPlaying());
    engine.Step();
    EXPECT_FALSE(timed.isPlaying());
    engine.RunFrames(100);
    EXPECT_TRUE(looping.isPlaying());
    looping.Stop();
    EXPECT_FALSE(looping.isPlaying());
}

TEST(ParticleTest, RunsInGameTime) {
    Engine engine;
    auto& p = engine.CreateObject("Sparks").AddComponent<ParticleSystem>();
    // Three frames' worth of time, so ten frames would be more than enough to end it if the time
    // scale were ignored.
    p.duration = 0.1f;
    p.Play();
    engine.SetTimeScale(0);
    engine.RunFrames(10);
    EXPECT_TRUE(p.isPlaying());
}

TEST(ParticleTest, InactiveSystemDoesNotPlayAndHidingStopsIt) {
    Engine engine;
    auto& parent = engine.CreateObject("Fx");
    // The system sits on a child, so hiding and showing go through the parent's active state and
    // not its own.
    auto& p = engine.CreateObject("Smoke", &parent).AddComponent<ParticleSystem>();
    parent.SetActive(false);
    p.Play();
    EXPECT_FALSE(p.isPlaying());
    parent.SetActive(true);
    p.Play();
    EXPECT_TRUE(p.isPlaying());
    // Hiding stops a running system at once, with no frame in between.
    parent.SetActive(false);
    EXPECT_FALSE(p.isPlaying());
    // playOnAwake starts it again each time it is shown.
    p.playOnAwake = true;
    // The flag was set long after the component was added, so it has to be read when the object is
    // shown.
    parent.SetActive(true);
    EXPECT_TRUE(p.isPlaying());
}

}  // namespace
}  // namespace momsim
