/*
 * Drives the sequence scheduler through a real engine and checks which step runs in which frame,
 * in what order, and whether coroutine frames are freed. Sequence bodies append "what@frame"
 * entries to a shared log, the tests advance the engine by whole frames, then take the log and
 * compare it with an exact list. A second shared counter follows locals living in sequence frames,
 * so a leaked or twice freed frame shows as a wrong count. The expected numbers rest on 30 frames
 * per second: a wait of 0.1 s lasts three frames.
 */
#include "platform/sequence.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace momsim {
namespace {

// Shared by the sequence bodies and the tests, so entries left over from one test would appear in
// the next one's comparison unless cleared.
std::vector<std::string> gLog;
int gAlive = 0;  // locals of sequence frames still alive

// Adds the bare text without a frame number, for entries that are counted and not placed in time.
void Note(const std::string& what) {
    gLog.push_back(what);
}
// "what@frame": when a step ran matters as much as that it ran.
void Mark(const std::string& what) {
    Note(what + "@" + std::to_string(Time().frameCount));
}
// Hands over the log and leaves it empty, so a second call in the same test sees just what
// happened since the first.
std::vector<std::string> Take() {
    return std::exchange(gLog, {});
}
// Counts exact matches, so a test can demand that an entry occurs once without listing the rest of
// the log.
size_t CountOf(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// Lives in a sequence frame; tells whether stopped sequences free their frames.
struct Witness {
    // The count goes up when the body reaches the declaration, not when the coroutine is created,
    // so a sequence whose body never starts adds nothing.
    Witness() { ++gAlive; }
    ~Witness() { --gAlive; }
    // A copy would run the destructor without having run the counting constructor, and the balance
    // would drift below the real number of frames.
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;
};

// What a step does to its own sequence before running on to its next wait.
enum class SelfEnd { HideObject, HideParent, StopHandle, StopAll, DestroyObject };

// Supplies the sequence bodies that the tests start. Their parameters are taken by value because a
// coroutine copies them into its frame; a reference to a caller's temporary would dangle after the
// first wait.
class Actor : public Component {
public:
    // Read by EndsItself and by a predicate after StartSequence has returned; until the test
    // assigns it, it refers to no sequence.
    SequenceHandle handle;

    // Marks a step before each wait, so count steps need count waits before the end mark. With
    // count 2 and wait 0.1 from frame 2 the log reads tag0@2, tag1@5, tag-end@8.
    Sequence Steps(std::string tag, int count, double wait) {
        Witness w;
        for (int i = 0; i < count; ++i) {
            Mark(tag + std::to_string(i));
            co_await WaitSeconds(wait);
        }
        Mark(tag + "-end");
    }

    Sequence RealSteps(std::string tag, double wait) {
        co_await WaitRealSeconds(wait);
        Mark(tag);
    }

    // Ends its own sequence from within a running step and then carries on. The step must still
    // reach its next wait with its locals and component intact, after which the frame goes.
    Sequence EndsItself(SelfEnd how, bool atOnce) {
        Witness w;
        // Without this wait the action runs inside the StartSequence call; with it, in a later
        // step resumed by the engine.
        if (!atOnce) co_await NextFrame();
        Mark("acting");
        switch (how) {
            case SelfEnd::HideObject:
                gameObject().SetActive(false);
                break;
            case SelfEnd::HideParent:
                // Needs an object that has a parent, since the pointer is used unchecked; the test
                // creates the actor's object under one.
                gameObject().parent()->SetActive(false);
                break;
            case SelfEnd::StopHandle:
                // Needs the handle stored beforehand. A first step runs before StartSequence
                // returns, so this way of ending is paired with a delayed start in the case table.
                StopSequence(handle);
                break;
            case SelfEnd::StopAll:
                StopAllSequences();
                break;
            case SelfEnd::DestroyObject:
                Engine::Get().Destroy(gameObject());
                break;
        }
        Mark("ran-on:" + name());  // its component is still there
        co_await NextFrame();
        // Reached only if the sequence were resumed after ending itself, which would add an entry
        // the expected log does not have.
        Mark("never");
    }

    Sequence Thrower(std::string message) {
        Witness w;
        // Puts the throw in a resumed step, so the exception arises in the engine's frame and not
        // inside StartSequence.
        co_await NextFrame();
        Mark("throwing");
        throw std::runtime_error(message);
    }

    Sequence Child(std::string tag) {
        Witness w;
        Mark(tag + "-in");
        co_await NextFrame();
        Mark(tag + "-out");
    }

    // Awaiting another sequence runs it in place: the child's first step follows at once, and the
    // parent goes on in the same frame in which the child finishes.
    Sequence Parent() {
        Witness w;
        Mark("parent-begin");
        co_await Child("a");
        Mark("parent-middle");
        co_await Nested();
        Mark("parent-end");
    }

    // Adds a second level of nesting and two children in a row, which shows that passing from one
    // child to the next costs no extra frame.
    Sequence Nested() {
        Mark("nested-begin");
        co_await Child("b");
        co_await Child("c");
        Mark("nested-end");
    }

    // Tests that an exception from a child comes out of the co_await, where an ordinary try block
    // can catch it.
    Sequence ParentOfThrower(bool catchIt) {
        Witness w;
        try {
            co_await Thrower("deep trouble");
        } catch (const std::exception& e) {
            // Rethrowing lets the error leave the outermost body, so it ends the sequence and is
            // logged; the catching variant goes on to its next wait.
            if (!catchIt) throw;
            Mark(std::string("caught ") + e.what());
        }
        co_await NextFrame();
        Mark("parent-after");
    }

    // The predicate is a by-value parameter, so its captured state lives as long as this coroutine
    // frame.
    Sequence Until(std::function<bool()> ready) {
        Witness w;
        co_await WaitUntil(ready);
        Mark("ready");
    }

    Sequence Instant() {
        Mark("instant");
        co_return;
    }

    // One wait on the chosen clock, then one mark. It writes nothing at the start, so the log
    // holds only the order in which waits end.
    Sequence Once(std::string tag, double seconds, bool real) {
        if (real)
            co_await WaitRealSeconds(seconds);
        else
            co_await WaitSeconds(seconds);
        Mark(tag);
    }

    // Waits a frame at a time, so its last wait begins in the frame before it ends.
    Sequence FrameByFrame(std::string tag, uint64_t frame) {
        while (Time().frameCount < frame)
            co_await NextFrame();
        Mark(tag);
    }

    // Waits anew right after being let through, which puts the predicate back in the queue while
    // others are still waiting.
    Sequence UntilEachTime(std::function<bool()> ready, int times) {
        for (int i = 0; i < times; ++i)
            co_await WaitUntil(ready);
    }
};

class SequenceTest : public ::testing::Test {
protected:
    // Clears what earlier tests may have left: the fixture's engine is destroyed after TearDown,
    // so frames freed then can still change the counter.
    void SetUp() override {
        gLog.clear();
        gAlive = 0;
    }
    void TearDown() override { gLog.clear(); }

    // Collects the texts of error-level log events from the engine's trace. A field that is absent
    // falls back to an empty string and so does not match as an error.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "log" && e.fields.value("level", "") == "error")
                out.push_back(e.fields.value("text", ""));
        return out;
    }

    // Declared before holder and actor because members are initialised in declaration order and
    // both initialisers need the engine.
    Engine engine;
    GameObject& holder = engine.CreateObject("Holder");
    Actor& actor = holder.AddComponent<Actor>();
};

// Starts at frame 2 to show that waits count from the moment they begin, not from frame 0: 0.1 s
// is three frames, so the steps fall in frames 2, 5 and 8.
TEST_F(SequenceTest, RunsAtOnceUpToTheFirstWait) {
    engine.RunFrames(2);
    SequenceHandle h = actor.StartSequence(actor.Steps("s", 2, 0.1));
    EXPECT_EQ(Take(), std::vector<std::string>{"s0@2"}) << "the first step runs inside the call";
    EXPECT_TRUE(h);
    EXPECT_TRUE(engine.scheduler().Running(h));
    engine.RunFrames(10);
    EXPECT_EQ(Take(), (std::vector<std::string>{"s1@5", "s-end@8"}));
    EXPECT_FALSE(engine.scheduler().Running(h));
    EXPECT_EQ(engine.scheduler().active(), 0u);
    EXPECT_EQ(gAlive, 0);
}

// The body completes before StartSequence returns, so the handle it gives back already refers to a
// finished sequence.
TEST_F(SequenceTest, ASequenceWithoutWaitsFinishesInsideTheCall) {
    SequenceHandle h = actor.StartSequence(actor.Instant());
    EXPECT_EQ(Take(), std::vector<std::string>{"instant@0"});
    EXPECT_FALSE(engine.scheduler().Running(h));
    EXPECT_EQ(engine.scheduler().active(), 0u);
}

TEST_F(SequenceTest, StopSequenceEndsItAndFreesItsFrame) {
    SequenceHandle h = actor.StartSequence(actor.Steps("s", 5, 0));
    // The zero wait lasts until the next frame, so this one step produces s1@1 and leaves the
    // sequence waiting again when it is stopped.
    engine.Step();
    actor.StopSequence(h);
    EXPECT_EQ(gAlive, 0) << "stopping frees the frame at once outside a frame";
    engine.RunFrames(5);
    EXPECT_EQ(Take(), (std::vector<std::string>{"s0@0", "s1@1"}));
    actor.StopSequence(h);  // a second stop is harmless
    EXPECT_EQ(engine.scheduler().active(), 0u);
}

TEST_F(SequenceTest, AStaleHandleDoesNotStopANewerSequence) {
    SequenceHandle old = actor.StartSequence(actor.Steps("old", 5, 0));
    actor.StopSequence(old);
    SequenceHandle fresh = actor.StartSequence(actor.Steps("new", 3, 0));
    // Handles must differ even when the newer sequence takes over the stopped one's place;
    // otherwise the second stop below would end the wrong sequence.
    EXPECT_NE(old, fresh);
    actor.StopSequence(old);
    EXPECT_TRUE(engine.scheduler().Running(fresh));
    engine.RunFrames(4);
    EXPECT_EQ(CountOf(Take(), "new-end@3"), 1u);
}

// Three sequences and one delayed call share the scheduler. Stopping by owner must leave the other
// component's sequence and this component's own delayed call in place, the latter due in frame 3.
TEST_F(SequenceTest, StopAllSequencesStopsOnlyThisComponentsSequences) {
    Actor& other = engine.CreateObject("Other").AddComponent<Actor>();
    actor.StartSequence(actor.Steps("a", 5, 0));
    actor.StartSequence(actor.Steps("b", 5, 0));
    actor.Invoke([] { Mark("invoked"); }, 0.1f);
    other.StartSequence(other.Steps("o", 2, 0));
    actor.StopAllSequences();
    engine.RunFrames(5);
    std::vector<std::string> log = Take();
    EXPECT_EQ(log,
              (std::vector<std::string>{"a0@0", "b0@0", "o0@0", "o1@1", "o-end@2", "invoked@3"}))
        << "a delayed call is not a sequence";
    EXPECT_EQ(gAlive, 0);
}

// One way for a sequence to end itself, together with when it does so and whether its object
// survives to be switched on again.
struct SelfEndCase {
    const char* name;
    SelfEnd how;
    bool atOnce;      // in the first step, inside StartSequence and outside any frame
    bool reactivate;  // the object can be switched on again afterwards
};

void PrintTo(const SelfEndCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceSelfEndTest : public SequenceTest,
                            public ::testing::WithParamInterface<SelfEndCase> {};

TEST_P(SequenceSelfEndTest, RunsOnToItsNextWaitThenEnds) {
    GameObject& parent = engine.CreateObject("Parent");
    // The actor sits on a child object so that hiding the parent can take it down indirectly.
    GameObject& child = engine.CreateObject("Child", &parent);
    Actor& a = child.AddComponent<Actor>();
    Ref<Actor> self = &a;  // gone already when it destroyed itself in the first step
    SequenceHandle h = a.StartSequence(a.EndsItself(GetParam().how, GetParam().atOnce));
    // In the delayed cases this runs before the first resumed step, so the stored handle is ready
    // when the step in frame 1 stops itself.
    if (self) self->handle = h;
    EXPECT_EQ(bool(self), GetParam().how != SelfEnd::DestroyObject || !GetParam().atOnce);
    engine.RunFrames(4);
    // The action falls in frame 0 when it is part of the first step, and in frame 1 after a single
    // NextFrame wait.
    int f = GetParam().atOnce ? 0 : 1;
    EXPECT_EQ(Take(), (std::vector<std::string>{"acting@" + std::to_string(f),
                                                "ran-on:Child@" + std::to_string(f)}));
    EXPECT_EQ(engine.scheduler().active(), 0u);
    EXPECT_EQ(gAlive, 0) << "the frame is freed once the step is over";
    if (GetParam().reactivate) {
        // Switches both objects on whichever one was hidden, so the same check serves hiding the
        // object and hiding its parent.
        parent.SetActive(true);
        child.SetActive(true);
        engine.RunFrames(3);
        EXPECT_TRUE(Take().empty()) << "reactivating does not resume it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, SequenceSelfEndTest,
    ::testing::Values(SelfEndCase{"HideObject", SelfEnd::HideObject, false, true},
                      SelfEndCase{"HideParent", SelfEnd::HideParent, false, true},
                      SelfEndCase{"StopHandle", SelfEnd::StopHandle, false, true},
                      SelfEndCase{"StopAll", SelfEnd::StopAll, false, true},
                      SelfEndCase{"DestroyObject", SelfEnd::DestroyObject, false, false},
                      SelfEndCase{"HideObjectAtOnce", SelfEnd::HideObject, true, true},
                      SelfEndCase{"StopAllAtOnce", SelfEnd::StopAll, true, true},
                      SelfEndCase{"DestroyObjectAtOnce", SelfEnd::DestroyObject, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Being hidden counts as a stop, not a pause: the frame is freed at once, and after reactivation
// the log stays at the two steps taken before.
TEST_F(SequenceTest, DeactivatingFromOutsideStopsForGood) {
    actor.StartSequence(actor.Steps("s", 10, 0));
    engine.Step();
    holder.SetActive(false);
    EXPECT_EQ(gAlive, 0);
    engine.Step();
    holder.SetActive(true);
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"s0@0", "s1@1"}));
}

// Sequences hang on the object being active, not on the component being enabled, so the two
// remaining steps come in frames 1 and 2 as usual.
TEST_F(SequenceTest, DisablingTheComponentLeavesItsSequencesRunning) {
    actor.StartSequence(actor.Steps("s", 2, 0));
    actor.SetEnabled(false);
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"s0@0", "s1@1", "s-end@2"}));
}

// The handle comes back empty and even the first step is skipped, hence no log entry and no
// counted local.
TEST_F(SequenceTest, StartingOnAnInactiveObjectDoesNothing) {
    holder.SetActive(false);
    SequenceHandle h = actor.StartSequence(actor.Steps("s", 2, 0));
    EXPECT_FALSE(h);
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(gAlive, 0);
}

TEST_F(SequenceTest, AThrowingStepIsLoggedAndEndsOnlyItsSequence) {
    actor.StartSequence(actor.Thrower("boom"));
    actor.StartSequence(actor.Steps("calm", 3, 0));
    engine.RunFrames(5);
    // The throwing sequence began first, so its step comes before calm1 in frame 1; the calm one
    // going on in that same frame shows that the error did not cut the frame short.
    EXPECT_EQ(Take(), (std::vector<std::string>{"calm0@0", "throwing@1", "calm1@1", "calm2@2",
                                                "calm-end@3"}));
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Holder"), std::string::npos) << "names the owner: " << errors[0];
    EXPECT_EQ(gAlive, 0);
}

TEST_F(SequenceTest, AThrowingDelayedCallIsLoggedAndTheRestGoOn) {
    // Both calls have a zero delay and fall due in frame 1, the throwing one first, so the good
    // one runs only if the error is contained.
    actor.Invoke([] { throw std::runtime_error("bad call"); }, 0);
    actor.Invoke([] { Mark("good call"); }, 0);
    engine.RunFrames(2);
    EXPECT_EQ(Take(), std::vector<std::string>{"good call@1"});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("bad call"), std::string::npos);
}

// Each child waits for one frame, and the three children run one after another, so the whole tree
// ends in frame 3. Marks sharing a frame number show which steps follow on without a wait.
TEST_F(SequenceTest, ChildSequencesRunInsideTheParent) {
    actor.StartSequence(actor.Parent());
    engine.RunFrames(5);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"parent-begin@0", "a-in@0", "a-out@1", "parent-middle@1",
                                        "nested-begin@1", "b-in@1", "b-out@2", "c-in@2", "c-out@3",
                                        "nested-end@3", "parent-end@3"}));
    EXPECT_EQ(engine.scheduler().active(), 0u);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(SequenceTest, StoppingTheParentStopsTheChildInside) {
    // The first step has already entered the child, so two counted locals exist and a stop must
    // free the nested frame as well as the outer one.
    SequenceHandle h = actor.StartSequence(actor.Parent());
    EXPECT_EQ(gAlive, 2) << "parent and child frames";
    actor.StopSequence(h);
    EXPECT_EQ(gAlive, 0);
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"parent-begin@0", "a-in@0"}));
}

// Runs the same failure twice side by side: one parent catches it and resumes in frame 2, the
// other lets it escape and ends in frame 1.
TEST_F(SequenceTest, AChildsErrorReachesTheParent) {
    actor.StartSequence(actor.ParentOfThrower(true));
    actor.StartSequence(actor.ParentOfThrower(false));
    engine.RunFrames(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"throwing@1", "caught deep trouble@1", "throwing@1",
                                                "parent-after@2"}));
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << "only the uncaught one is an error";
    EXPECT_NE(errors[0].find("deep trouble"), std::string::npos);
    EXPECT_EQ(gAlive, 0);
}

// The wait begins in frame 2 and the predicate turns true at frame 6, so it is asked in frames 3,
// 4, 5 and 6 and not again once it has passed.
TEST_F(SequenceTest, WaitUntilChecksOncePerFrameFromTheNextFrame) {
    std::vector<uint64_t> checks;
    engine.RunFrames(2);
    actor.StartSequence(actor.Until([&checks] {
        checks.push_back(Time().frameCount);
        return Time().frameCount >= 6;
    }));
    EXPECT_TRUE(checks.empty()) << "not checked in the frame it began";
    engine.RunFrames(8);
    EXPECT_EQ(checks, (std::vector<uint64_t>{3, 4, 5, 6}));
    EXPECT_EQ(Take(), std::vector<std::string>{"ready@6"});
}

TEST_F(SequenceTest, APredicateThatThrowsEndsOnlyItsSequence) {
    // The predicate is first asked in frame 1, so the error arises while the engine is deciding
    // whom to resume and not in the sequence's own body.
    actor.StartSequence(actor.Until([]() -> bool { throw std::runtime_error("no idea"); }));
    actor.StartSequence(actor.Steps("calm", 2, 0));
    engine.RunFrames(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"calm0@0", "calm1@1", "calm-end@2"}));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("no idea"), std::string::npos);
    EXPECT_EQ(engine.scheduler().active(), 0u);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(SequenceTest, APredicateThatStopsItsOwnSequence) {
    // A pointer to the field and not a copy of the handle, because the predicate is built before
    // StartSequence returns the value stored there.
    SequenceHandle* self = &actor.handle;
    Actor* owner = &actor;
    // The predicate lives in the sequence's frame and still uses its own state after the stop.
    actor.handle = actor.StartSequence(actor.Until([self, owner, checks = 0]() mutable {
        owner->StopSequence(*self);
        // Answers true after the stop, so a scheduler that acted on the answer without checking
        // again would resume a stopped sequence and log "ready".
        return ++checks > 0;
    }));
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(engine.scheduler().active(), 0u);
    EXPECT_EQ(gAlive, 0);
}

// A wait of some length begun in startFrame, with the frame in which it must end. The end is
// startFrame plus the seconds times 30, rounded up, and at least one frame later.
struct WaitCase {
    const char* name;
    int startFrame;
    double seconds;
    bool real;
    uint64_t endFrame;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceWaitTest : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SequenceWaitTest, EndsAtTheFirstFrameItsTimeHasPassed) {
    const WaitCase& c = GetParam();
    // Moves the clocks on first, so a wait measured from zero would end too early: 1 s begun in
    // frame 7 must end in frame 37.
    engine.RunFrames(c.startFrame);
    if (c.real)
        actor.StartSequence(actor.RealSteps("done", c.seconds));
    else
        actor.StartSequence(actor.Steps("s", 1, c.seconds));
    // Runs well past the latest expected end, frame 75, so a wait that ends late gives a mark with
    // the wrong frame and not merely none.
    engine.RunFrames(120);
    std::string want = (c.real ? "done@" : "s-end@") + std::to_string(c.endFrame);
    EXPECT_EQ(CountOf(Take(), want), 1u) << want;
}

// Zero, negative and tiny waits end in the next frame. 0.11 s is 3.3 frames and rounds up to frame
// 4, while an exact 0.1 s must not slip from frame 3 to 4 through rounding error.
INSTANTIATE_TEST_SUITE_P(Sequence, SequenceWaitTest,
                         ::testing::Values(WaitCase{"Zero", 0, 0, false, 1},
                                           WaitCase{"Negative", 4, -1, false, 5},
                                           WaitCase{"Tiny", 4, 1e-9, false, 5},
                                           WaitCase{"OneFrame", 4, 1.0 / 30, false, 5},
                                           WaitCase{"TenthSecond", 0, 0.1, false, 3},
                                           WaitCase{"JustOverTenth", 0, 0.11, false, 4},
                                           WaitCase{"OneSecondLater", 7, 1.0, false, 37},
                                           WaitCase{"TwoAndAHalf", 0, 2.5, false, 75},
                                           WaitCase{"RealZero", 2, 0, true, 3},
                                           WaitCase{"RealTiny", 2, 1e-9, true, 3},
                                           WaitCase{"RealSecond", 3, 1.0, true, 33}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started inside a frame, before the sequence stage: a tiny wait must still last a frame.
class TinyWaiter : public Actor {
public:
    void Update() override {
        // Acts in a single frame, since starting the pair again in later updates would fill the
        // log with repeats.
        if (Time().frameCount != 2) return;
        StartSequence(Steps("game", 1, 1e-9));
        StartSequence(RealSteps("real", 1e-9));
    }
};

TEST_F(SequenceTest, NoWaitEndsInTheFrameItBegan) {
    engine.CreateObject("T").AddComponent<TinyWaiter>();
    engine.RunFrames(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"game0@2", "game-end@3", "real@3"}));
}

TEST_F(SequenceTest, DueStepsResumeInTheOrderTheyBecameDue) {
    actor.StartSequence(actor.Steps("late", 1, 0.5));    // due at 0.5
    // 0.49 s is 14.7 frames, so it ends in frame 15 together with the 0.5 s waits; its earlier due
    // time must still put it ahead of them.
    actor.StartSequence(actor.Steps("early", 1, 0.49));  // due at 0.49, same frame
    actor.StartSequence(actor.Steps("tie", 1, 0.5));     // due with "late", began after it
    engine.RunFrames(15);
    std::vector<std::string> log = Take();
    // Skips the three marks written at the start, late0, early0 and tie0, and compares just the
    // endings.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
              (std::vector<std::string>{"early-end@15", "late-end@15", "tie-end@15"}));
}

// Mixes frame waits, a predicate, a delayed call and timed waits on both clocks in one frame. The
// untimed ones come out in the order they were started, then the timed ones by due time, whatever
// their kind.
TEST_F(SequenceTest, UntimedStepsGoFirstThenDueTimesAcrossBothClocks) {
    // All of these become due in frame 15, when both clocks read 0.5 s.
    actor.StartSequence(actor.Once("game0.5", 0.5, false));
    actor.StartSequence(actor.Once("real0.48", 0.48, true));
    actor.Invoke([] { Mark("invoke0.47"); }, 0.47f);
    actor.StartSequence(actor.Once("real0.5", 0.5, true));  // ties with game0.5, began after it
    actor.StartSequence(actor.Once("game0.49", 0.49, false));
    actor.StartSequence(actor.Until([] { return Time().frameCount >= 15; }));
    actor.StartSequence(actor.FrameByFrame("frames", 15));
    // Stops one frame short of the common end, so the empty log proves that nothing ended early.
    engine.RunFrames(14);
    EXPECT_TRUE(Take().empty());
    actor.StartSequence(actor.Once("zero", 0, false));  // the last to begin waiting
    engine.Step();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"ready@15", "frames@15", "zero@15", "invoke0.47@15",
                                        "real0.48@15", "game0.49@15", "game0.5@15", "real0.5@15"}));
}

TEST_F(SequenceTest, ManyWaitsEndInDueOrderAndStoppedOnesNever) {
    // Keeps the expected frame and the stopped flag beside the handle, so the expected log can be
    // worked out afterwards without asking the scheduler.
    struct Wait {
        std::string tag;
        double seconds;
        uint64_t frame;
        SequenceHandle handle;
        bool stopped;
    };
    std::vector<Wait> waits;
    for (int i = 0; i < 300; ++i) {
        // Frames 1 to 40 in a scattered order, with ties inside a frame, on both clocks.
        uint64_t frame = 1 + static_cast<uint64_t>(i * 37 % 40);
        // Aims a quarter or half a frame past the frame before, away from a boundary where
        // rounding could decide. For i = 1 the frame is 1 + 37 = 38 and the wait 37.5 / 30 = 1.25
        // s, which ends between frames 37 and 38.
        double seconds = (static_cast<double>(frame) - 1 + (i % 3 == 0 ? 0.25 : 0.5)) / 30.0;
        Wait w{"w" + std::to_string(i), seconds, frame, {}, false};
        // Odd indices wait on the real clock and even ones on the game clock; with no pause here
        // the two advance together, so due times can be compared directly.
        w.handle = actor.StartSequence(actor.Once(w.tag, seconds, i % 2 == 1));
        // Stopping at once frees the record for the next start and leaves its old wait behind.
        if (i % 5 == 0) {
            actor.StopSequence(w.handle);
            w.stopped = true;
        }
        waits.push_back(w);
    }
    engine.RunFrames(10);
    // A second round of stops hits waits that have been queued for ten frames, unlike the first
    // round, which stops them straight after the start.
    for (size_t i = 0; i < waits.size(); i += 7) {
        if (waits[i].frame <= 10) continue;  // over already; the stale handle does nothing
        actor.StopSequence(waits[i].handle);
        waits[i].stopped = true;
    }
    // Brings the engine to frame 50, past the last planned end in frame 40, so the scheduler must
    // then be empty.
    engine.RunFrames(40);

    std::vector<const Wait*> ended;
    for (const Wait& w : waits)
        if (!w.stopped) ended.push_back(&w);
    // Started in index order, so ties go by index.
    std::stable_sort(ended.begin(), ended.end(),
                     [](const Wait* a, const Wait* b) { return a->seconds < b->seconds; });
    std::vector<std::string> want;
    for (const Wait* w : ended)
        want.push_back(w->tag + "@" + std::to_string(w->frame));
    // Compares the whole log at once, so a stopped wait that still fires, a missing one or a
    // swapped pair each fail here.
    EXPECT_EQ(Take(), want);
    EXPECT_EQ(engine.scheduler().active(), 0u);
}

// A stopped wait and the wait that follows it in the same record. Since both begin in frame 0, a
// leftover of the first would show as the second ending in the wrong frame.
struct ReuseCase {
    const char* name;
    double first;  // the stopped sequence's wait
    bool firstReal;
    double second;  // the wait of the sequence that takes over its record
    bool secondReal;
    uint64_t secondEnds;
};

void PrintTo(const ReuseCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceReuseTest : public SequenceTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(SequenceReuseTest, AStoppedWaitNeverWakesTheRecordsNextSequence) {
    const ReuseCase& c = GetParam();
    SequenceHandle first = actor.StartSequence(actor.Once("first", c.first, c.firstReal));
    actor.StopSequence(first);
    SequenceHandle second = actor.StartSequence(actor.Once("second", c.second, c.secondReal));
    // Without reuse of the record the rest would prove nothing, so the test ends here if the index
    // differs.
    ASSERT_EQ(second.index, first.index) << "the record is reused";
    // Leaves the engine at frame 40, before an old 2 s wait would fall due in frame 60. If that
    // leftover woke the third sequence, it would end then and not in frame 70.
    engine.RunFrames(40);
    // Started when the second may be over and its record free again; ends at frame 70.
    actor.StartSequence(actor.Once("third", 1.0, c.secondReal));
    engine.RunFrames(100);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"second@" + std::to_string(c.secondEnds), "third@70"}));
}

INSTANTIATE_TEST_SUITE_P(Sequence, SequenceReuseTest,
                         ::testing::Values(ReuseCase{"LongerAfterShorter", 0.5, false, 1, false,
                                                     30},
                                           ReuseCase{"ShorterAfterLonger", 2, false, 1, false, 30},
                                           ReuseCase{"GameAfterReal", 0.5, true, 1, false, 30},
                                           ReuseCase{"RealAfterGame", 2, false, 1, true, 30},
                                           ReuseCase{"UntimedAfterTimed", 1.5, false, 0, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, WaitsThatCannotEndStayOutOfTheWayOfOthers) {
    // A NaN compares false with everything, so it could upset a queue ordered by due time. It is
    // started ahead of the ordinary waits, which must still end in order.
    SequenceHandle nan = actor.StartSequence(actor.Once("nan", std::nan(""), false));
    SequenceHandle inf =
        actor.StartSequence(actor.Once("inf", std::numeric_limits<double>::infinity(), true));
    actor.StartSequence(actor.Once("later", 0.2, false));
    actor.StartSequence(actor.Once("sooner", 0.1, true));
    actor.Invoke([] { Mark("invoke"); }, std::nanf(""));
    engine.RunFrames(60);
    EXPECT_EQ(Take(), (std::vector<std::string>{"sooner@3", "later@6"}));
    EXPECT_TRUE(engine.scheduler().Running(nan));
    EXPECT_TRUE(engine.scheduler().Running(inf));
    // The two sequences and the delayed call with a NaN delay are still pending, so delayed calls
    // count as active too.
    EXPECT_EQ(engine.scheduler().active(), 3u);
}

TEST_F(SequenceTest, AStoppedWaitUntilIsNeverAskedAgain) {
    int oldAsks = 0, newAsks = 0;
    SequenceHandle old = actor.StartSequence(actor.Until([&oldAsks] {
        ++oldAsks;
        return false;
    }));
    engine.RunFrames(2);
    actor.StopSequence(old);  // frees the frame its predicate lives in
    SequenceHandle fresh = actor.StartSequence(actor.Until([&newAsks] {
        ++newAsks;
        return Time().frameCount >= 5;
    }));
    ASSERT_EQ(fresh.index, old.index) << "the record is reused";
    engine.RunFrames(5);
    // The old predicate was asked in frames 1 and 2. The new one begins in frame 2 and is asked in
    // frames 3, 4 and 5, so the counts show that neither takes over the other's turns.
    EXPECT_EQ(oldAsks, 2);
    EXPECT_EQ(newAsks, 3);
    EXPECT_EQ(Take(), std::vector<std::string>{"ready@5"});
}

// The first sequence's later waits begin after the second's only wait, yet it is still asked first
// in frames 2 and 3: the order follows the start of the sequence, not of the wait.
TEST_F(SequenceTest, WaitUntilPredicatesAreAskedInTheOrderTheirSequencesBegan) {
    // The first one waits again each time it is let through; the second never is.
    actor.StartSequence(actor.UntilEachTime(
        [] {
            Mark("first");
            return true;
        },
        3));
    actor.StartSequence(actor.Until([] {
        Mark("second");
        return false;
    }));
    engine.RunFrames(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"first@1", "second@1", "first@2", "second@2",
                                                "first@3", "second@3"}));
}

// A nested start runs its first step in the middle of the starting step, so inner0 lands between
// the two outer marks. Its zero wait then lasts until frame 2, although the scheduler is still
// busy with frame 1.
TEST_F(SequenceTest, SequenceStartedByAStepWaitsItsOwnTurn) {
    struct Starter : Actor {
        Sequence Outer() {
            co_await NextFrame();
            Mark("outer");
            StartSequence(Steps("inner", 1, 0));
            Mark("outer-after");
        }
    };
    auto& s = engine.CreateObject("S").AddComponent<Starter>();
    s.StartSequence(s.Outer());
    engine.RunFrames(3);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"outer@1", "inner0@1", "outer-after@1", "inner-end@2"}));
}

// A delay in seconds and the frame in which the call must run; a zero delay still means the next
// frame, not the spot.
struct InvokeCase {
    const char* name;
    float delay;
    uint64_t frame;
};

void PrintTo(const InvokeCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceInvokeTest : public SequenceTest, public ::testing::WithParamInterface<InvokeCase> {};

TEST_P(SequenceInvokeTest, RunsOnceAfterItsDelay) {
    actor.Invoke([] { Mark("call"); }, GetParam().delay);
    // Goes on for 30 frames after the latest due frame, 60, so a call that ran again would add a
    // second entry.
    engine.RunFrames(90);
    EXPECT_EQ(Take(), std::vector<std::string>{"call@" + std::to_string(GetParam().frame)});
}

INSTANTIATE_TEST_SUITE_P(Sequence, SequenceInvokeTest,
                         ::testing::Values(InvokeCase{"Zero", 0, 1}, InvokeCase{"Half", 0.5f, 15},
                                           InvokeCase{"Second", 1, 30}, InvokeCase{"Two", 2, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, InvokeIsDroppedWhenItsComponentGoesFirst) {
    GameObject& doomed = engine.CreateObject("Doomed");
    Actor& a = doomed.AddComponent<Actor>();
    // Both calls are due after 0.2 s, in frame 6, which leaves room to destroy their owner first.
    a.Invoke([] { Mark("outside"); }, 0.2f);
    a.Invoke([] { Mark("inside"); }, 0.2f);
    engine.Step();
    struct Killer : Component {
        Ref<GameObject> target;
        void Update() override {
            // The reference turns empty once its target is gone, so the updates that follow do not
            // destroy it a second time.
            if (target) Engine::Get().Destroy(*target);
        }
    };
    // Destroyed in a frame: the call still waiting must not run.
    engine.CreateObject("Killer").AddComponent<Killer>().target = &doomed;
    engine.RunFrames(10);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(engine.scheduler().active(), 0u);

    // The second way to drop a call: its component lives on but cancels it before it falls due in
    // frame 3.
    actor.Invoke([] { Mark("cancelled"); }, 0.1f);
    actor.CancelInvoke();
    engine.RunFrames(5);
    EXPECT_TRUE(Take().empty());
}

// A way for the owner to go, given as a function on its object, so that destroying and
// deactivating share one test body.
struct DropCase {
    const char* name;
    std::function<void(GameObject&)> act;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceDropTest : public SequenceTest, public ::testing::WithParamInterface<DropCase> {};

// In the very frame the call falls due, its owner goes before the sequence stage: the call and
// the sequence waiting beside it both end with the owner, after its OnDisable.
TEST_P(SequenceDropTest, DelayedCallsEndWithTheirOwnerLikeSequences) {
    struct Noter : Actor {
        // Leaves the one mark the test expects, which shows that the owner really went in frame 3
        // and that nothing of it ran afterwards.
        void OnDisable() override { Mark("disabled"); }
    };
    GameObject& doomed = engine.CreateObject("Doomed");
    Noter& a = doomed.AddComponent<Noter>();
    struct Killer : Component {
        Ref<GameObject> target;
        std::function<void(GameObject&)> act;
        void Update() override {
            // Strikes in frame 3 exactly, when the call and the sequence are due; a frame earlier
            // would test an ordinary early removal.
            if (Time().frameCount == 3 && target) act(*target);
        }
    };
    // Made after the target, so its Update comes in the target's last frame.
    Killer& killer = engine.CreateObject("Killer").AddComponent<Killer>();
    killer.target = &doomed;
    killer.act = GetParam().act;
    a.Invoke([] { Mark("call"); }, 0.1f);  // due in frame 3
    a.StartSequence(a.Once("sequence", 0.1, false));
    engine.RunFrames(6);
    EXPECT_EQ(Take(), std::vector<std::string>{"disabled@3"});
    EXPECT_EQ(engine.scheduler().active(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, SequenceDropTest,
    ::testing::Values(DropCase{"Destroyed", [](GameObject& g) { Engine::Get().Destroy(g); }},
                      DropCase{"Deactivated", [](GameObject& g) { g.SetActive(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts delayed calls from a sequence frame's destructor, enough of them to grow the record
// table while the frame is being freed.
struct CallsOnTheWayOut {
    // A plain pointer, used in the destructor, so the component has to outlive the sequence frame
    // that holds this object.
    Component* owner;
    ~CallsOnTheWayOut() {
        for (int i = 0; i < 200; ++i)
            owner->Invoke([] { Note("late call"); }, 0);
    }
};

Sequence LeavesCalls(Component* owner) {
    // Built directly in the frame and not copied, so the destructor leaves its 200 calls once.
    CallsOnTheWayOut guard{owner};
    // Far longer than the test runs, so the frame ends by being freed and not by running to its
    // end.
    co_await WaitSeconds(100);
}

struct FreeCase {
    const char* name;
    // Ends the waiting sequence, or does nothing and leaves that to the engine's destructor.
    std::function<void(Engine&, Actor&, SequenceHandle)> end;
    size_t calls;  // the delayed calls left by the frame that run
};

void PrintTo(const FreeCase& c, std::ostream* os) {
    *os << c.name;
}

// Does without the shared fixture because the engine itself must be destroyed inside the test
// body.
class SequenceFreeTest : public ::testing::TestWithParam<FreeCase> {};

TEST_P(SequenceFreeTest, AFramesDestructorMayStartMoreWhileItIsFreed) {
    gLog.clear();
    {
        Engine engine;
        Actor& a = engine.CreateObject("A").AddComponent<Actor>();
        SequenceHandle h = a.StartSequence(LeavesCalls(&a));
        engine.Step();
        GetParam().end(engine, a, h);
        // The calls have a zero delay, so they run in the frame after the sequence is stopped,
        // well within these two.
        engine.RunFrames(2);
        // Checked while the engine still exists. In the teardown case the sequence is still
        // waiting here, so the count is 0; the destructor's calls are made when the scope below
        // closes.
        EXPECT_EQ(CountOf(gLog, "late call"), GetParam().calls);
    }
    gLog.clear();
}

// Stopping all sequences still gives 200, because delayed calls are not sequences and the ones
// left by the destructor belong to a living component.
INSTANTIATE_TEST_SUITE_P(
    Sequence, SequenceFreeTest,
    ::testing::Values(
        FreeCase{"StopSequence", [](Engine&, Actor& a, SequenceHandle h) { a.StopSequence(h); },
                 200},
        FreeCase{"StopAll", [](Engine&, Actor& a, SequenceHandle) { a.StopAllSequences(); }, 200},
        // Teardown: the engine stops everything, including what the destructor started.
        FreeCase{"EngineEnd", [](Engine&, Actor&, SequenceHandle) {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClockCase {
    const char* name;
    double paused;  // real seconds the game was paused, after the waits began
    std::vector<std::string> want;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceClockOrderTest : public SequenceTest,
                               public ::testing::WithParamInterface<ClockCase> {};

// An earlier pause has moved the real clock ahead of game time; waits on the two clocks still
// resume in the order they fell due, ties by who began waiting first.
TEST_P(SequenceClockOrderTest, WaitsOnBothClocksResumeInTheOrderTheyFellDue) {
    // Sets the clocks five seconds apart before the waits begin, so comparing raw clock readings
    // across the two would put them in the wrong order.
    engine.Step();
    engine.Pause();
    engine.AdvanceRealTime(5);
    engine.Resume();
    engine.RunFrames(2);
    // The waits begin in frame 3, so 0.5 s ends in frame 18 and a single frame's length in frame
    // 4.
    actor.StartSequence(actor.Once("real", 0.5, true));
    actor.StartSequence(actor.Once("game", 0.5, false));
    actor.StartSequence(actor.Once("frame-game", 1.0 / 30, false));
    if (GetParam().paused > 0) {
        engine.Pause();
        // Passes real time with the game standing still: after 1 s the 0.5 s real wait has run
        // out, while the game waits have not moved.
        engine.AdvanceRealTime(GetParam().paused);
        engine.Resume();
    }
    // Ends exactly in frame 18, the last expected one, so a resume one frame late would be missing
    // from the log.
    engine.RunFrames(15);
    EXPECT_EQ(Take(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, SequenceClockOrderTest,
    ::testing::Values(
        // Both half-second waits fall due together: the real one began first.
        ClockCase{"Together", 0, {"frame-game@4", "real@18", "game@18"}},
        // The real wait ran out during the pause, before the game's next frame.
        ClockCase{"RealRanOutInAPause", 1, {"real@4", "frame-game@4", "game@18"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, DestroyingTheOwnerFreesWaitingSequences) {
    GameObject& g = engine.CreateObject("G");
    Actor& a = g.AddComponent<Actor>();
    a.StartSequence(a.Parent());
    a.StartSequence(a.Until([] { return false; }));
    a.StartSequence(a.Steps("s", 3, 10));
    // Parent and its child hold one each, the predicate wait one and the timed steps one; the
    // nested sequence has not been reached yet.
    EXPECT_EQ(gAlive, 4);
    engine.Destroy(g);
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(engine.scheduler().active(), 0u);
    // Runs on so that a wait left in a queue would get the chance to touch a freed frame.
    engine.RunFrames(2);
}

TEST(SequenceTeardown, EngineEndFreesWaitingSequences) {
    // No fixture resets the counter here, so the test does it before the engine exists.
    gAlive = 0;
    {
        Engine engine;
        Actor& a = engine.CreateObject("A").AddComponent<Actor>();
        a.StartSequence(a.Parent());
        a.StartSequence(a.Steps("s", 3, 10));
        engine.Step();
        // After one frame the parent has finished its first child and is inside the one started by
        // the nested sequence: two counted locals, plus one for the timed steps.
        EXPECT_EQ(gAlive, 3);
    }
    EXPECT_EQ(gAlive, 0);
    gLog.clear();
}

}  // namespace
}  // namespace momsim

namespace momsim {
namespace {

// A sequence that waits on its own scene's background load is destroyed with that scene, while
// the wait's predicate still holds the load. Each way of writing the wait must let go of it
// exactly once.
struct LoadWaiter : Component {
    // Picks how the predicate is written; it has to be set before Start runs, because Wait reads
    // it in its first step.
    int form = 0;
    void Start() override { StartSequence(Wait()); }
    Sequence Wait() {
        // This local shares ownership of the load for as long as the frame lives, which also keeps
        // the plain pointer in the last form valid.
        std::shared_ptr<AsyncOperation> op = Engine::Get().LoadSceneAsync("Next");
        if (form == 0) {
            // The lambda holds its own share of the load and is a named local, so it has to be
            // converted to whatever type the wait stores, while the original stays in the frame.
            auto loaded = [op] { return op->isDone(); };
            co_await WaitUntil(loaded);
        } else if (form == 1) {
            // Already a std::function before it reaches the wait, so no conversion from a lambda
            // takes place there, but there are again owners in the frame and in the predicate.
            std::function<bool()> loaded = [op] { return op->isDone(); };
            co_await WaitUntil(loaded);
        } else {
            // Owning nothing, a temporary is safe.
            AsyncOperation* raw = op.get();
            co_await WaitUntil([raw] { return raw->isDone(); });
        }
        // Not expected to run: finishing the load replaces the scene, and the component goes with
        // it before the wait can let the sequence on.
        LogInfo("never: the scene goes first");
    }
};

class SequenceSceneLoadTest : public ::testing::TestWithParam<int> {};

TEST_P(SequenceSceneLoadTest, AWaitOnItsOwnScenesLoadLetsGoOfItOnce) {
    Engine engine;
    const int form = GetParam();
    engine.RegisterScene("First", [form] {
        Engine::Get().CreateObject("Waiter").AddComponent<LoadWaiter>().form = form;
    });
    engine.RegisterScene("Next", [] { Engine::Get().CreateObject("Empty"); });
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    // Enough frames for the load to finish and the scene to change, which frees the waiting frame.
    // Letting go of the load twice would be undefined behaviour and may surface here as a crash.
    engine.RunFrames(10);
    EXPECT_EQ(engine.activeSceneName(), "Next");
}

// 0 and 1 pick the two owning forms; 2 falls into the last branch, with the plain pointer.
INSTANTIATE_TEST_SUITE_P(Forms, SequenceSceneLoadTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace momsim
