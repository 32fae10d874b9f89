/*
 * Steps engines through frames and checks the order in which components' hooks run, along with the
 * clocks, scene loads, deferred destruction and the trace. Small components write their hooks to
 * one shared log; a test builds objects, runs frames, then takes the log and compares it with the
 * expected lines. Taking the log empties it, so tests clear or take it before the part they
 * measure, above all after the early frames that use up Start. Scene builders and hooks reach the
 * running engine through Engine::Get. Many cases change the hierarchy from inside an Update,
 * because that is where the order is hardest to keep.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/sequence.h"

namespace momsim {
namespace {

// Every probe writes here; each test starts from an empty log.
std::vector<std::string> gLog;

void Note(const std::string& what) {
    gLog.push_back(what);
}

// Records its hooks as "Hook:objectName".
class Probe : public Component {
public:
    void Awake() override { Note("Awake:" + name()); }
    void OnEnable() override { Note("OnEnable:" + name()); }
    void Start() override { Note("Start:" + name()); }
    void Update() override { Note("Update:" + name()); }
    void LateUpdate() override { Note("LateUpdate:" + name()); }
    void OnDisable() override { Note("OnDisable:" + name()); }
    void OnDestroy() override { Note("OnDestroy:" + name()); }
    // One hook serves both directions, so the argument picks the prefix and the log tells a pause
    // from a resume.
    void OnApplicationPause(bool paused) override {
        Note(std::string(paused ? "Pause:" : "Resume:") + name());
    }
};

// The duplicate-manager rule: the second copy removes itself while waking.
class SelfDestroyer : public Component {
public:
    void Awake() override {
        Note("Awake:" + name());
        // The notes on either side of this call show that Awake runs on to its end and that the
        // object can still be read: Destroy marks it here and does not delete it under the running
        // hook.
        Engine::Get().Destroy(gameObject());
        Note("AfterDestroy:" + name());
    }
    void OnEnable() override { Note("OnEnable:" + name()); }
    void Start() override { Note("Start:" + name()); }
    void Update() override { Note("Update:" + name()); }
    void LateUpdate() override { Note("LateUpdate:" + name()); }
    void OnDisable() override { Note("OnDisable:" + name()); }
    void OnDestroy() override { Note("OnDestroy:" + name()); }
};

// The exchange hands over the entries and leaves the log empty, so a second Take returns what was
// noted since the first. An empty result therefore means that nothing ran in between.
std::vector<std::string> Take() {
    return std::exchange(gLog, {});
}

// A missing entry gives log.size(), which is past any real index. So a missing left side makes
// EXPECT_LT fail, and comparing with log.size() tests for absence. A missing right side counts as
// coming after everything, so presence needs its own check where it matters, by a count or by the
// size of the log.
size_t IndexOf(const std::vector<std::string>& log, const std::string& entry) {
    auto it = std::find(log.begin(), log.end(), entry);
    return it == log.end() ? log.size() : static_cast<size_t>(it - log.begin());
}

size_t CountOf(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// value() with a default lets events that lack a field pass through as an empty string, where a
// plain lookup followed by a conversion could throw.
std::vector<std::string> ErrorLines(const Engine& engine) {
    std::vector<std::string> out;
    for (const TraceEvent& e : engine.trace())
        if (e.kind == "log" && e.fields.value("level", "") == "error")
            out.push_back(e.fields.value("text", ""));
    return out;
}

// Outside a scene build the probe wakes inside this call, so "Awake" and "OnEnable" are in the log
// when it returns. Inside a build they come after the builder has ended, which leaves it time to
// disable the probe or hide its object first.
GameObject& ProbeObject(Engine& engine, const std::string& name, GameObject* parent = nullptr) {
    GameObject& g = engine.CreateObject(name, parent);
    g.AddComponent<Probe>();
    return g;
}

class EngineTest : public ::testing::Test {
protected:
    // The engine is a member and is destroyed after TearDown, so whatever is noted during its
    // destruction is still in the log afterwards. This clear is the one that gives the next test
    // an empty log.
    void SetUp() override { gLog.clear(); }
    void TearDown() override { gLog.clear(); }
    Engine engine;
};

// --- the frame

// One component that leaves a mark in every stage it can see.
class StageProbe : public Component {
public:
    // Puts the component in the Tick stage from its construction. AwakeTicker below takes the
    // other way, a SetTicking call from a hook.
    StageProbe() { ticks_ = true; }
    Ref<GameObject> victim;
    Ref<Collider> mover;

    // The sequence waits for a frame before its first note, so it is silent in the frame of its
    // Start and marks the sequence stage from the next one on.
    void Start() override { StartSequence(EveryFrame()); }
    void Update() override {
        uint64_t f = Time().frameCount;
        if (Input().GetKeyDown("jump")) Note("input");
        Note("update");
        if (f == 2) {
            // Set up everything that should land in frame 3.
            mover->transform().SetLocalPosition({0, 0, 0});
            Engine::Get().LoadSceneAsync("next");
        }
        if (f == 3) {
            // The delay is 0, yet the call does not run in this frame's sequence stage, which is
            // still to come. It waits for the next frame, so the log of frame 3 has no "invoke".
            Invoke([] { Note("invoke"); }, 0);
            // The victim gets its OnDisable inside this call and its OnDestroy at the end of the
            // frame. It was created after this component, so its own Update was still to come and
            // is dropped.
            Engine::Get().Destroy(*victim);
        }
    }
    void LateUpdate() override {
        Note("late");
        // The ref still holds in the LateUpdate of the frame that destroyed its object: it empties
        // when the destroy completes, not when it is asked for.
        if (Time().frameCount == 3 && victim) Note("victim-still-there");
    }
    void OnTriggerEnter(Collider&) override { Note("trigger"); }

protected:
    void Tick(float, float) override { Note("tick"); }

private:
    Sequence EveryFrame() {
        for (;;) {
            co_await NextFrame();
            Note("sequence");
        }
    }
};

TEST(EngineFrame, StepRunsItsStagesInOrder) {
    gLog.clear();
    EngineOptions options;
    // With one load frame, the load asked for in the Update of frame 2 is swapped in at the start
    // of frame 3, the frame under test.
    options.asyncLoadFrames = 1;
    Engine engine(options);
    engine.RegisterScene("first", [] {});
    engine.RegisterScene("next", [] { ProbeObject(Engine::Get(), "Fresh"); });
    engine.LoadSceneNow("first");

    GameObject& stage = engine.CreateObject("Stage");
    // The three objects of the test are made persistent, or the swap in frame 3 would destroy them
    // along with the scene "first". It also puts them ahead of "Fresh" in the Update pass, since
    // the persistent scene goes first.
    engine.DontDestroyOnLoad(stage);
    auto& trigger = stage.AddComponent<Collider>();
    trigger.isTrigger = true;
    auto& probe = stage.AddComponent<StageProbe>();

    GameObject& other = engine.CreateObject("Other");
    engine.DontDestroyOnLoad(other);
    other.transform.SetLocalPosition({10, 0, 0});
    probe.mover = &other.AddComponent<Collider>();

    GameObject& victim = engine.CreateObject("Victim");
    engine.DontDestroyOnLoad(victim);
    victim.AddComponent<Probe>();
    probe.victim = &victim;

    // Frames 1 and 2 use up Start, begin the sequence and set the stage for frame 3. The key is
    // pressed after them, so that its edge falls in frame 3.
    engine.RunFrames(2);
    gLog.clear();
    engine.input().keysDown.insert("jump");
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "Awake:Fresh", "OnEnable:Fresh", "Start:Fresh",         // 2. swap, Start
                          "trigger",                                              // 3. triggers
                          "input", "update", "OnDisable:Victim", "Update:Fresh",  // 4. Update
                          "sequence",                                             // 5. sequences
                          "late", "victim-still-there", "LateUpdate:Fresh",       // 6. LateUpdate
                          "tick",                                                 // 7. Tick
                          "OnDestroy:Victim"}));                                  // 8. destroys
    EXPECT_FALSE(probe.victim);
    EXPECT_TRUE(engine.input().keysDown.empty()) << "edges last one frame";

    // The call queued with no delay runs in the next frame's sequence stage.
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_LT(IndexOf(log, "Update:Fresh"), IndexOf(log, "invoke"));
    EXPECT_LT(IndexOf(log, "invoke"), IndexOf(log, "late"));
    EXPECT_EQ(CountOf(log, "invoke"), 1u);
}

// Joins the frame's animation step from its own Awake, and may hide its object right after.
class AwakeTicker : public Component {
public:
    bool hide = false;
    void Awake() override {
        // Ticking is switched on before the object may be hidden, so the hidden case has a
        // component that joined the stage and must still be left out of it.
        SetTicking(true);
        if (hide) gameObject().SetActive(false);
    }

protected:
    void Tick(float, float) override { Note("Tick:" + name()); }
};

struct AwakeTickCase {
    const char* name;
    bool hide;
    std::vector<std::string> want;  // over two frames
};

void PrintTo(const AwakeTickCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineAwakeTickTest : public EngineTest,
                            public ::testing::WithParamInterface<AwakeTickCase> {};

// Only an active object advances; shown again, it advances from then on.
TEST_P(EngineAwakeTickTest, TicksOnlyWhileItsObjectIsActive) {
    const bool hide = GetParam().hide;
    engine.RegisterScene("room", [hide] {
        // In a scene build AddComponent returns before Awake has run. That is why hide can be set
        // on its result and still be seen by Awake.
        Engine::Get().CreateObject("T").AddComponent<AwakeTicker>().hide = hide;
    });
    engine.LoadSceneNow("room");
    engine.RunFrames(2);
    EXPECT_EQ(Take(), GetParam().want);
    // In the shown case the object is active already and this changes nothing; in the hidden case
    // it brings the object back. Both must then tick exactly once in the next frame. FindByPath
    // has to find the inactive object for this to work.
    engine.FindByPath("T")->SetActive(true);
    engine.Step();
    EXPECT_EQ(Take(), std::vector<std::string>{"Tick:T"});
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineAwakeTickTest,
                         ::testing::Values(AwakeTickCase{"Shown", false, {"Tick:T", "Tick:T"}},
                                           AwakeTickCase{"HidesItselfWhileWaking", true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, UpdatesThePersistentSceneFirstThenCreationOrder) {
    engine.RegisterScene("room", [] {
        Engine& e = Engine::Get();
        ProbeObject(e, "A");
        GameObject& keeper = ProbeObject(e, "Keeper");
        e.DontDestroyOnLoad(keeper);
        // The inner call runs first, as its result is the argument of the outer one, so Parent is
        // created before B and comes before it in the expected order.
        ProbeObject(e, "B", &ProbeObject(e, "Parent"));
    });
    engine.LoadSceneNow("room");
    // This frame uses up the Starts. The next one holds only Update and LateUpdate, and shows
    // Keeper ahead of A although A was created first.
    engine.Step();
    gLog.clear();
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Update:Keeper", "Update:A", "Update:Parent",
                                                "Update:B", "LateUpdate:Keeper", "LateUpdate:A",
                                                "LateUpdate:Parent", "LateUpdate:B"}));
}

// Runs one change of the hierarchy in its next Update.
class Mover : public Component {
public:
    std::function<void()> act;
    void Update() override {
        if (!act) return;
        Note("move");
        // The member is emptied before the function runs, so the change is made once even though
        // Update comes back in the next frame. The function itself lives on in the temporary while
        // it runs.
        std::exchange(act, nullptr)();
    }
};

struct SceneMoveCase {
    const char* name;
    std::function<void(Engine&)> act;
    std::vector<std::string> want;
};

void PrintTo(const SceneMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineSceneMoveTest : public EngineTest, public ::testing::WithParamInterface<SceneMoveCase> {
protected:
    // Loads "room", then runs the case's act from the keeper's Update in the second frame and
    // returns what that frame did.
    std::vector<std::string> ActInSecondFrame() {
        engine.LoadSceneNow("room");
        // The first frame uses up the Starts. The act is set after it, so it runs from the
        // keeper's Update in the frame that is measured.
        engine.Step();
        gLog.clear();
        engine.FindByPath("Keeper")->GetComponent<Mover>()->act = [this] {
            GetParam().act(engine);
        };
        engine.Step();
        return Take();
    }
};

// An object that changes scene during the Update pass is run by the scene it is in when its turn
// in that scene's pass comes.
TEST_P(EngineSceneMoveTest, AnObjectMovedMidFrameUpdatesWithItsNewScene) {
    // Creation order is A, Keeper, B, Kept. With two of them persistent, a frame without any
    // change would run Keeper, Kept, A, B; the cases show how one move alters that order. The
    // Mover sits before the Probe on Keeper, so "move" comes before "Update:Keeper".
    engine.RegisterScene("room", [] {
        Engine& e = Engine::Get();
        ProbeObject(e, "A");
        GameObject& keeper = e.CreateObject("Keeper");
        keeper.AddComponent<Mover>();
        keeper.AddComponent<Probe>();
        e.DontDestroyOnLoad(keeper);
        ProbeObject(e, "B");
        e.DontDestroyOnLoad(ProbeObject(e, "Kept"));
    });
    EXPECT_EQ(ActInSecondFrame(), GetParam().want);
}

// A moved object takes its creation turn in the new scene, not a place at the end. B joins the
// persistent scene between Keeper and Kept. A was created before Keeper, so its turn there has
// passed when it arrives: it gets no Update in this frame but comes first in LateUpdate. Kept, put
// under A, leaves the persistent pass and runs after B, because it was created last.
INSTANTIATE_TEST_SUITE_P(
    Engine, EngineSceneMoveTest,
    ::testing::Values(
        SceneMoveCase{"KeepALaterObject",
                      [](Engine& e) { e.DontDestroyOnLoad(*e.FindByPath("B")); },
                      {"move", "Update:Keeper", "Update:B", "Update:Kept", "Update:A",
                       "LateUpdate:Keeper", "LateUpdate:B", "LateUpdate:Kept", "LateUpdate:A"}},
        SceneMoveCase{"KeepAnEarlierObject",  // past its turn in the first pass, not in the second
                      [](Engine& e) { e.DontDestroyOnLoad(*e.FindByPath("A")); },
                      {"move", "Update:Keeper", "Update:Kept", "Update:B", "LateUpdate:A",
                       "LateUpdate:Keeper", "LateUpdate:Kept", "LateUpdate:B"}},
        SceneMoveCase{"ParentUnderAKeptObject",
                      [](Engine& e) { e.FindByPath("B")->SetParent(e.FindByPath("Keeper")); },
                      {"move", "Update:Keeper", "Update:B", "Update:Kept", "Update:A",
                       "LateUpdate:Keeper", "LateUpdate:B", "LateUpdate:Kept", "LateUpdate:A"}},
        SceneMoveCase{"ParentAKeptObjectUnderTheScene",
                      [](Engine& e) { e.FindByPath("Kept")->SetParent(e.FindByPath("A")); },
                      {"move", "Update:Keeper", "Update:A", "Update:B", "Update:Kept",
                       "LateUpdate:Keeper", "LateUpdate:A", "LateUpdate:B", "LateUpdate:Kept"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The persistent scene's pass ends after its last entry; one that becomes its last while the
// pass runs, by a move or by waking, still takes its turn there.
class EngineLateKeptTest : public EngineSceneMoveTest {};

TEST_P(EngineLateKeptTest, ALaterEntryOfThePersistentSceneRunsInItsPass) {
    engine.RegisterScene("room", [] {
        Engine& e = Engine::Get();
        GameObject& keeper = e.CreateObject("Keeper");
        keeper.AddComponent<Mover>();
        keeper.AddComponent<Probe>();
        e.DontDestroyOnLoad(keeper);
        ProbeObject(e, "A");
        ProbeObject(e, "B");
        GameObject& late = ProbeObject(e, "Late");
        // Still inside the build, the probe is disabled before it would wake, so it gets its
        // OnEnable only when a case switches it on. The object stays active, so Awake belongs to
        // the load and is not part of the measured frame.
        late.GetComponent<Probe>()->SetEnabled(false);
        e.DontDestroyOnLoad(late);
    });
    EXPECT_EQ(ActInSecondFrame(), GetParam().want);
}

// Keeper is the last enabled entry of the persistent scene while its Mover runs. In the first case
// B joins behind it by a move, in the second Late joins by being enabled. Both run before A, so
// the pass has to look for its end again after each entry and not fix it beforehand. Late also
// gets its Start right before its first Update.
INSTANTIATE_TEST_SUITE_P(
    Engine, EngineLateKeptTest,
    ::testing::Values(
        SceneMoveCase{"KeepTheLastSceneObject",
                      [](Engine& e) { e.DontDestroyOnLoad(*e.FindByPath("B")); },
                      {"move", "Update:Keeper", "Update:B", "Update:A", "LateUpdate:Keeper",
                       "LateUpdate:B", "LateUpdate:A"}},
        SceneMoveCase{
            "EnableALaterKeptObject",
            [](Engine& e) { e.FindByPath("Late")->GetComponent<Probe>()->SetEnabled(true); },
            {"move", "OnEnable:Late", "Update:Keeper", "Start:Late", "Update:Late", "Update:A",
             "Update:B", "LateUpdate:Keeper", "LateUpdate:Late", "LateUpdate:A", "LateUpdate:B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A component added while the frame runs is awake at once and joins the next frame's Update.
class Spawner : public Component {
public:
    void Update() override {
        // The frame check keeps this to one object. Without it the second frame would spawn
        // another and add its hooks to the log.
        if (Time().frameCount == 1) Engine::Get().CreateObject("Spawned").AddComponent<Probe>();
    }
};

TEST_F(EngineTest, ComponentAddedDuringUpdateWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    engine.CreateObject("Spawner").AddComponent<Spawner>();
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_LT(IndexOf(log, "Awake:Spawned"), log.size());
    // No Update in the frame that made it, one in the next. This differs from a component that
    // existed asleep and is woken in the middle of the pass, which does update in that same frame
    // when its turn is still ahead.
    EXPECT_EQ(CountOf(log, "Update:Spawned"), 0u);
    engine.Step();
    log = Take();
    EXPECT_EQ(CountOf(log, "Start:Spawned"), 0u) << "started once already";
    EXPECT_EQ(CountOf(log, "Update:Spawned"), 1u);
}

// --- lifecycle

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, SceneObjectsAllWakeBeforeAnyStarts) {
    engine.RegisterScene("room", [] {
        Engine& e = Engine::Get();
        GameObject& a = ProbeObject(e, "A");
        ProbeObject(e, "B", &a);
        ProbeObject(e, "C");
    });
    // Nothing has started when the load returns: the log holds Awake and OnEnable in pairs, object
    // by object in creation order. The Starts come with the first frame, all three ahead of the
    // first Update.
    ASSERT_TRUE(engine.LoadSceneNow("room"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"Awake:A", "OnEnable:A", "Awake:B", "OnEnable:B",
                                                "Awake:C", "OnEnable:C"}));
    engine.Step();
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(log, (std::vector<std::string>{"Start:A", "Start:B", "Start:C", "Update:A",
                                             "Update:B", "Update:C", "LateUpdate:A", "LateUpdate:B",
                                             "LateUpdate:C", "Update:A", "Update:B", "Update:C",
                                             "LateUpdate:A", "LateUpdate:B", "LateUpdate:C"}));
}

// Fields set by the builder are visible in Awake, because waking waits for the build to end.
class ReadsFieldInAwake : public Component {
public:
    int value = 0;
    void Awake() override { Note("Awake value " + std::to_string(value)); }
};

TEST_F(LifecycleTest, BuilderSetsFieldsBeforeAwake) {
    engine.RegisterScene("room", [] {
        // The default of 0 would be noted if the component woke inside AddComponent. The 7 shows
        // that waking waits for the builder.
        Engine::Get().CreateObject("X").AddComponent<ReadsFieldInAwake>().value = 7;
    });
    engine.LoadSceneNow("room");
    EXPECT_EQ(Take(), std::vector<std::string>{"Awake value 7"});
}

TEST_F(LifecycleTest, InactiveObjectWakesOnlyWhenActivated) {
    engine.RegisterScene("room", [] {
        Engine& e = Engine::Get();
        GameObject& parent = e.CreateObject("Parent");
        parent.SetActive(false);
        ProbeObject(e, "Child", &parent);
        // The object is hidden after its probe was added. Inside a build that is early enough to
        // keep the probe asleep; outside one the probe would have woken already.
        ProbeObject(e, "Hidden").SetActive(false);
    });
    engine.LoadSceneNow("room");
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty()) << "no hook at all for an inactive object";

    GameObject* hidden = engine.FindByPath("Hidden");
    ASSERT_NE(hidden, nullptr);
    hidden->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Awake:Hidden", "OnEnable:Hidden"}));
    engine.Step();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Start:Hidden", "Update:Hidden", "LateUpdate:Hidden"}));

    // Activating the parent wakes the child below it.
    engine.FindByPath("Parent")->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Awake:Child", "OnEnable:Child"}));
}

TEST_F(LifecycleTest, EnableAndDisableFollowBothObjectAndComponent) {
    GameObject& parent = ProbeObject(engine, "P");
    GameObject& child = ProbeObject(engine, "C", &parent);
    // Uses up Start for both objects, so the table below sees nothing but enable and disable
    // hooks, and the check at the end can count a Start as a second one.
    engine.Step();
    gLog.clear();
    Probe& probe = *child.GetComponent<Probe>();

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> want;
    };
    // The rows share one pair of objects and start from what the row before left, so their order
    // matters. A hook comes when the combined state changes, which is on only if the component is
    // enabled and its object and the parents above are active. Switching the object off while the
    // component is disabled changes nothing, nor does enabling it under an inactive object;
    // activating the object then completes the state and gives OnEnable.
    std::vector<Case> cases = {
        {"disable component", [&] { probe.SetEnabled(false); }, {"OnDisable:C"}},
        {"disable again is quiet", [&] { probe.SetEnabled(false); }, {}},
        {"deactivate while disabled", [&] { child.SetActive(false); }, {}},
        {"enable while inactive", [&] { probe.SetEnabled(true); }, {}},
        {"activate", [&] { child.SetActive(true); }, {"OnEnable:C"}},
        {"deactivate parent", [&] { parent.SetActive(false); }, {"OnDisable:P", "OnDisable:C"}},
        {"child off under inactive parent", [&] { child.SetActive(false); }, {}},
        {"parent on, child still off", [&] { parent.SetActive(true); }, {"OnEnable:P"}},
        {"child on", [&] { child.SetActive(true); }, {"OnEnable:C"}},
        {"reparent to root", [&] { child.SetParent(nullptr); }, {}},
    };
    for (auto& c : cases) {
        c.act();
        EXPECT_EQ(Take(), c.want) << c.what;
    }
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "Start:C"), 0u) << "Start runs once in a lifetime";
}

// Changes made by an earlier component's Update count for the later ones in the same frame.
TEST(LifecycleActivity, UpdatesFollowActivityChangedMidFrame) {
    struct Case {
        const char* what;
        std::function<void(Engine&)> act;
        std::vector<std::string> thisFrame;
        std::vector<std::string> nextFrame;
    };
    // Objects are looked up by path inside the act, when it runs, since the engine and its objects
    // are new for each case.
    auto find = [](Engine& e, const char* path) { return e.FindByPath(path); };
    const std::vector<std::string> leafRuns = {"Update:Leaf", "LateUpdate:Leaf"};
    std::vector<Case> cases = {
        {"deactivate the root",
         [&](Engine& e) { find(e, "Root")->SetActive(false); },
         {"move", "OnDisable:Leaf"},
         {}},
        {"deactivate and reactivate the root",
         [&](Engine& e) {
             // The two hooks come at once, inside the calls. Leaf is back before its turn, so it
             // still gets its Update in this frame.
             find(e, "Root")->SetActive(false);
             find(e, "Root")->SetActive(true);
         },
         {"move", "OnDisable:Leaf", "OnEnable:Leaf", "Update:Leaf", "LateUpdate:Leaf"},
         leafRuns},
        {"move the middle under an inactive object",
         [&](Engine& e) { find(e, "Root/Mid")->SetParent(find(e, "Off")); },
         {"move", "OnDisable:Leaf"},
         {}},
        {"move the leaf out from under an inactive middle",
         [&](Engine& e) {
             // Switching Mid off disables Leaf through its parent. Making Leaf a root takes it out
             // from under Mid and enables it again, without touching its own flag.
             find(e, "Root/Mid")->SetActive(false);
             find(e, "Root/Mid/Leaf")->SetParent(nullptr);
         },
         {"move", "OnDisable:Leaf", "OnEnable:Leaf", "Update:Leaf", "LateUpdate:Leaf"},
         leafRuns},
        {"detach the leaf, then deactivate its old root",
         [&](Engine& e) {
             // With the order the other way round from the case above, Leaf has left before Root
             // goes dark, so it gets no hook and runs as usual.
             find(e, "Root/Mid/Leaf")->SetParent(nullptr);
             find(e, "Root")->SetActive(false);
         },
         {"move", "Update:Leaf", "LateUpdate:Leaf"},
         leafRuns},
        {"move a sleeping branch under the active root",
         [&](Engine& e) { find(e, "Off/Sub")->SetParent(find(e, "Root")); },
         {"move", "Awake:Sleeper", "OnEnable:Sleeper", "Update:Leaf", "Start:Sleeper",
          "Update:Sleeper", "LateUpdate:Leaf", "LateUpdate:Sleeper"},
         {"Update:Leaf", "Update:Sleeper", "LateUpdate:Leaf", "LateUpdate:Sleeper"}},
        {"activate the sleeping branch's root",
         [&](Engine& e) { find(e, "Off")->SetActive(true); },
         {"move", "Awake:Sleeper", "OnEnable:Sleeper", "Update:Leaf", "Start:Sleeper",
          "Update:Sleeper", "LateUpdate:Leaf", "LateUpdate:Sleeper"},
         {"Update:Leaf", "Update:Sleeper", "LateUpdate:Leaf", "LateUpdate:Sleeper"}},
    };
    // Each case gets an engine of its own, because the acts rearrange the tree. This test has no
    // fixture to empty the log, so it does so itself, before each case and once more after the
    // last engine has gone.
    for (const Case& c : cases) {
        gLog.clear();
        Engine engine;
        // Mover is created first, so its act runs before the turn of any other object and can
        // still decide who takes part in the rest of the pass.
        Mover& mover = engine.CreateObject("Mover").AddComponent<Mover>();
        GameObject& root = engine.CreateObject("Root");
        ProbeObject(engine, "Leaf", &engine.CreateObject("Mid", &root));
        GameObject& off = engine.CreateObject("Off");
        off.SetActive(false);
        // Sub sits under an inactive object before the probe is added, so Sleeper does not wake.
        // The last two cases bring it to life in the middle of a frame and expect Awake, OnEnable,
        // Start and Update there.
        ProbeObject(engine, "Sleeper", &engine.CreateObject("Sub", &off));
        engine.RunFrames(2);
        gLog.clear();
        mover.act = [&] { c.act(engine); };
        engine.Step();
        EXPECT_EQ(Take(), c.thisFrame) << c.what;
        engine.Step();
        EXPECT_EQ(Take(), c.nextFrame) << c.what << ", next frame";
    }
    gLog.clear();
}

// Leaves a child on its own object while that object is destroyed, then switches the object off.
class Abandoner : public Component {
public:
    // Points at a ref owned by the test, since the component itself is gone when the test wants to
    // look at the child.
    Ref<GameObject>* left = nullptr;
    void OnDestroy() override {
        *left = &ProbeObject(Engine::Get(), "Orphan", &gameObject());
        // The child exists by now, so this makes it inactive through its parent. Once the parent
        // is gone the child has to count as active again, by its own flag.
        gameObject().SetActive(false);
    }
};

TEST_F(LifecycleTest, AChildLeftOnADestroyedObjectBecomesARootOfItsOwnActivity) {
    GameObject& parent = engine.CreateObject("Parent");
    Ref<GameObject> orphan;
    parent.AddComponent<Abandoner>().left = &orphan;
    engine.Step();
    // Outside a frame the destroy completes inside this call, OnDestroy included. That is why
    // orphan is filled on the next line, and why parent must not be used any more.
    engine.Destroy(parent);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->parent(), nullptr);
    EXPECT_TRUE(orphan->activeInHierarchy());
    gLog.clear();
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "Update:Orphan"), 1u);
    EXPECT_EQ(CountOf(log, "LateUpdate:Orphan"), 1u);
}

TEST_F(LifecycleTest, StartWaitsForTheComponentToBeEnabled) {
    GameObject& g = engine.CreateObject("G");
    Probe& probe = g.AddComponent<Probe>();
    // The probe woke inside AddComponent, so this comes after its OnEnable. Two frames then pass
    // without a Start, which is kept back until the component is enabled again.
    probe.SetEnabled(false);
    engine.RunFrames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Awake:G", "OnEnable:G", "OnDisable:G"}));
    probe.SetEnabled(true);
    engine.Step();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"OnEnable:G", "Start:G", "Update:G", "LateUpdate:G"}));
}

TEST_F(LifecycleTest, DestroyGivesDisableThenDestroyAndEmptiesRefs) {
    GameObject& parent = ProbeObject(engine, "P");
    GameObject& child = ProbeObject(engine, "C", &parent);
    GameObject& sleeper = engine.CreateObject("S", &parent);
    // The object is switched off before it gets its probe, so that probe never wakes. It is
    // destroyed with the rest but has no hooks to show for it, which leaves four entries:
    // OnDisable and OnDestroy for P and for C.
    sleeper.SetActive(false);
    sleeper.AddComponent<Probe>();
    engine.Step();
    gLog.clear();
    // Refs are taken before the destroy because the plain references dangle after it. A ref
    // empties itself and can be tested safely.
    Ref<GameObject> parentRef = &parent, childRef = &child, sleeperRef = &sleeper;
    Ref<Probe> probeRef = child.GetComponent<Probe>();

    // Outside a frame the destroy completes at once.
    engine.Destroy(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(sleeperRef);
    EXPECT_FALSE(probeRef);
    std::vector<std::string> log = Take();
    EXPECT_LT(IndexOf(log, "OnDisable:C"), IndexOf(log, "OnDestroy:C"));
    EXPECT_LT(IndexOf(log, "OnDisable:P"), IndexOf(log, "OnDestroy:P"));
    EXPECT_EQ(IndexOf(log, "OnDestroy:S"), log.size()) << "never woke, so no OnDestroy";
    EXPECT_EQ(log.size(), 4u);
    EXPECT_TRUE(engine.AllObjects().empty());
}

// Destroys a target from one of its hooks.
class Destroyer : public Component {
public:
    Ref<GameObject> target;
    bool inUpdate = false;
    bool inDisable = false;
    void Update() override {
        if (inUpdate && target) Engine::Get().Destroy(*target);
    }
    // Reads the ref in the stage after Update, which tells whether an object destroyed in this
    // frame's Update can still be reached.
    void LateUpdate() override { Note(target ? "target-alive" : "target-gone"); }
    void OnDisable() override {
        Note("OnDisable:" + name());
        if (inDisable && target) Engine::Get().Destroy(*target);
    }
};

TEST_F(LifecycleTest, DestroyInsideAFrameCompletesAtItsEnd) {
    GameObject& target = ProbeObject(engine, "T");
    // D is created after T, so T has had its Update when D destroys it. What T loses is its
    // LateUpdate; OnDestroy is the last entry, after D's own LateUpdate note.
    Destroyer& d = engine.CreateObject("D").AddComponent<Destroyer>();
    d.target = &target;
    d.inUpdate = true;
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "target-alive"), 1u) << "still readable for the rest of the frame";
    EXPECT_EQ(CountOf(log, "LateUpdate:T"), 0u) << "but it left the frame";
    EXPECT_EQ(log.back(), "OnDestroy:T");
    EXPECT_FALSE(d.target);
}

TEST_F(LifecycleTest, DestroyFromAnotherObjectsDisableOutsideAFrame) {
    GameObject& target = ProbeObject(engine, "T");
    GameObject& host = engine.CreateObject("D");
    Destroyer& d = host.AddComponent<Destroyer>();
    d.target = &target;
    d.inDisable = true;
    Ref<GameObject> targetRef = &target;
    engine.Step();
    gLog.clear();
    // The second destroy starts inside the first, from the host's OnDisable. Both must be complete
    // when this call returns: one OnDestroy for T and no object left. From here on d, host and
    // target dangle, so the checks use the ref and the log.
    engine.Destroy(host);
    EXPECT_FALSE(targetRef);
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "OnDestroy:T"), 1u);
    EXPECT_TRUE(engine.AllObjects().empty());
}

struct SelfDestroyCase {
    const char* name;
    int how;  // 0: in a scene build, 1: added outside a frame, 2: added during Update
};

void PrintTo(const SelfDestroyCase& c, std::ostream* os) {
    *os << c.name;
}

class AddsSelfDestroyer : public Component {
public:
    void Update() override {
        if (!done) {
            // The flag is set before the object is made, so later frames add no second copy and
            // the counts of 1 hold.
            done = true;
            Engine::Get().CreateObject("Dup").AddComponent<SelfDestroyer>();
        }
    }
    bool done = false;
};

class LifecycleSelfDestroyTest : public ::testing::TestWithParam<SelfDestroyCase> {
protected:
    void SetUp() override { gLog.clear(); }
    Engine engine;
};

TEST_P(LifecycleSelfDestroyTest, DestroyingItselfInAwakeSkipsStartUpdateAndLateUpdate) {
    Ref<GameObject> dup;
    switch (GetParam().how) {
        case 0:
            engine.RegisterScene("room", [] {
                Engine& e = Engine::Get();
                ProbeObject(e, "First");
                GameObject& g = e.CreateObject("Dup");
                g.AddComponent<SelfDestroyer>();
                g.AddComponent<Probe>();  // a sibling after it never wakes
            });
            engine.LoadSceneNow("room");
            break;
        case 1:
            // Only this case fills dup. The SelfDestroyer destroys its object inside AddComponent,
            // outside any frame. In the other cases dup stays empty, and the lookup by path is the
            // check that counts.
            dup = &engine.CreateObject("Dup");
            dup->AddComponent<SelfDestroyer>();
            break;
        case 2:
            engine.CreateObject("Adder").AddComponent<AddsSelfDestroyer>();
            break;
    }
    engine.RunFrames(3);
    std::vector<std::string> log = Take();
    // A Probe notes its Awake with the same text. In the scene build case Dup carries one as well,
    // so a count of 1 also shows that this sibling did not wake.
    EXPECT_EQ(CountOf(log, "Awake:Dup"), 1u);
    EXPECT_EQ(CountOf(log, "AfterDestroy:Dup"), 1u);
    EXPECT_EQ(CountOf(log, "OnDestroy:Dup"), 1u);
    for (const char* hook : {"OnEnable:Dup", "Start:Dup", "Update:Dup", "LateUpdate:Dup"})
        EXPECT_EQ(CountOf(log, hook), 0u) << hook;
    EXPECT_EQ(engine.FindByPath("Dup"), nullptr);
    EXPECT_FALSE(dup);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, LifecycleSelfDestroyTest,
                         ::testing::Values(SelfDestroyCase{"InSceneBuild", 0},
                                           SelfDestroyCase{"AddedOutsideFrame", 1},
                                           SelfDestroyCase{"AddedDuringUpdate", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- hierarchy changes made by hooks

// Moves its own object under another parent when switched off.
class Leaver : public Component {
public:
    Ref<GameObject> to;
    void OnDisable() override {
        Note("OnDisable:" + name());
        if (GameObject* target = to.get()) {
            // The ref is emptied before the move, so an OnDisable that comes again, during the
            // move or later, does not move the object a second time.
            to.reset();
            gameObject().SetParent(target);
        }
    }
    void OnDestroy() override { Note("OnDestroy:" + name()); }
};

// Notes each frame its sequence runs.
class Ticker : public Component {
public:
    // This Tick is the coroutine below, without parameters, and not the frame's Tick(float,
    // float). Its first note comes in the frame after Start.
    void Start() override { StartSequence(Tick()); }

private:
    Sequence Tick() {
        for (;;) {
            co_await NextFrame();
            Note("tick:" + name());
        }
    }
};

struct SiblingCase {
    const char* name;
    std::function<void(Engine&, GameObject& parent)> act;  // run from an Update
    std::vector<std::string> thisFrame;
    std::vector<std::string> nextFrame;
};

void PrintTo(const SiblingCase& c, std::ostream* os) {
    *os << c.name;
}

class LifecycleSiblingTest : public EngineTest,
                             public ::testing::WithParamInterface<SiblingCase> {};

// Parent/Leaver, Parent/S1, Parent/S2: the first child leaves while its parent is switched off or
// destroyed; the siblings after it are still taken along.
TEST_P(LifecycleSiblingTest, AChildLeavingFromItsDisableSkipsNoSibling) {
    const SiblingCase& c = GetParam();
    Mover& mover = engine.CreateObject("Mover").AddComponent<Mover>();
    GameObject& elsewhere = engine.CreateObject("Elsewhere");
    GameObject& parent = engine.CreateObject("Parent");
    GameObject& leaver = engine.CreateObject("L", &parent);
    // L is the first child, so it leaves the list of children while the engine is going through
    // it. An index or iterator that was not prepared for that would step over S1.
    leaver.AddComponent<Leaver>().to = &elsewhere;
    GameObject& s1 = ProbeObject(engine, "S1", &parent);
    s1.AddComponent<Ticker>();
    ProbeObject(engine, "S2", &parent);
    // In the destroy case the plain references dangle after the frame, and these refs tell the two
    // outcomes apart. parent is used again only if refs[0] still holds.
    Ref<GameObject> refs[] = {&parent, &leaver, &s1};
    engine.RunFrames(2);
    gLog.clear();
    mover.act = [&] { c.act(engine, parent); };
    engine.Step();
    EXPECT_EQ(Take(), c.thisFrame);
    engine.Step();
    EXPECT_EQ(Take(), c.nextFrame);
    if (refs[0]) {
        parent.SetActive(true);
        EXPECT_EQ(Take(), (std::vector<std::string>{"OnEnable:S1", "OnEnable:S2"}));
    } else {
        for (const Ref<GameObject>& r : refs)
            EXPECT_FALSE(r);
        // Six objects were made. Parent, S1, S2 and also L are gone, although L had moved under
        // Elsewhere: the destroy had already claimed it.
        EXPECT_EQ(engine.AllObjects().size(), 2u) << "only the mover and Elsewhere are left";
    }
}

// The ticker on S1 leaves no note in either frame, so its sequence stops with its object. In the
// destroy case OnDisable runs from L to S2 and OnDestroy the other way round, from S2 to L.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, LifecycleSiblingTest,
    ::testing::Values(SiblingCase{"Hide",
                                  [](Engine&, GameObject& p) { p.SetActive(false); },
                                  {"move", "OnDisable:L", "OnDisable:S1", "OnDisable:S2"},
                                  {}},
                      SiblingCase{"Destroy",
                                  [](Engine& e, GameObject& p) { e.Destroy(p); },
                                  {"move", "OnDisable:L", "OnDisable:S1", "OnDisable:S2",
                                   "OnDestroy:S2", "OnDestroy:S1", "OnDestroy:L"},
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DetachCase {
    const char* name;
    std::function<void(Engine&, GameObject& child)> detach;
};

void PrintTo(const DetachCase& c, std::ostream* os) {
    *os << c.name;
}

class LifecycleDetachTest : public EngineTest, public ::testing::WithParamInterface<DetachCase> {};

// A subtree marked for destruction goes whole, wherever its members moved before the frame ended.
TEST_P(LifecycleDetachTest, AChildDetachedAfterItsParentsDestroyStillGoes) {
    Mover& mover = engine.CreateObject("Mover").AddComponent<Mover>();
    ProbeObject(engine, "Other");
    GameObject& parent = engine.CreateObject("Parent");
    GameObject& child = ProbeObject(engine, "Child", &parent);
    ProbeObject(engine, "Grandchild", &child);
    Ref<GameObject> childRef = &child;
    engine.RunFrames(2);
    mover.act = [&] {
        // Inside a frame the destroy only marks the parent and the two objects below it, so child
        // is still a valid reference for the detach that follows. Where it ends up must not save
        // it or Grandchild.
        engine.Destroy(parent);
        GetParam().detach(engine, child);
    };
    gLog.clear();
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_FALSE(childRef);
    for (const char* name : {"Child", "Grandchild"}) {
        EXPECT_EQ(CountOf(log, std::string("OnDestroy:") + name), 1u) << name;
        // Mover runs first in the pass, so both were marked before their turn and get no Update in
        // the frame that destroys them.
        EXPECT_EQ(CountOf(log, std::string("Update:") + name), 0u) << name;
    }
    EXPECT_EQ(engine.AllObjects().size(), 2u) << "the mover and Other are left";
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, LifecycleDetachTest,
    ::testing::Values(DetachCase{"ToARoot", [](Engine&, GameObject& c) { c.SetParent(nullptr); }},
                      DetachCase{
                          "UnderALiveObject",
                          [](Engine& e, GameObject& c) { c.SetParent(e.FindByPath("Other")); }},
                      DetachCase{"ToThePersistentScene",
                                 [](Engine& e, GameObject& c) {
                                     // The child is made a root first, so that DontDestroyOnLoad
                                     // applies to it alone and not to a tree that is already on
                                     // its way out.
                                     c.SetParent(nullptr);
                                     e.DontDestroyOnLoad(c);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a Start: nothing else in the frame calls it.
class StartOnly : public Component {
public:
    void Start() override { Note("Start:" + name()); }
};

struct ReturnCase {
    const char* name;
    std::function<void(GameObject& first)> leave;
    std::function<void(GameObject& first)> back;
};

void PrintTo(const ReturnCase& c, std::ostream* os) {
    *os << c.name;
}

class LifecycleReturnTest : public EngineTest, public ::testing::WithParamInterface<ReturnCase> {};

// The first of three objects leaves the frame for a frame or more and comes back: it takes its
// old turn, before the others, not the end of the line.
TEST_P(LifecycleReturnTest, AComponentBackInTheFrameKeepsItsCreationTurn) {
    GameObject& off = engine.CreateObject("Off");
    off.SetActive(false);
    GameObject& first = ProbeObject(engine, "First");
    ProbeObject(engine, "Second");
    ProbeObject(engine, "Third");
    engine.RunFrames(2);
    GetParam().leave(first);
    // Two frames go by with First out of the frame, long enough for any list of running components
    // to be updated without it.
    engine.RunFrames(2);
    GetParam().back(first);
    // Drops the hooks of the return itself, so the log holds one plain frame. Its Starts were used
    // up before First left.
    gLog.clear();
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Update:First", "Update:Second", "Update:Third",
                                                "LateUpdate:First", "LateUpdate:Second",
                                                "LateUpdate:Third"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, LifecycleReturnTest,
    ::testing::Values(ReturnCase{"ComponentDisabled",
                                 [](GameObject& g) { g.GetComponent<Probe>()->SetEnabled(false); },
                                 [](GameObject& g) { g.GetComponent<Probe>()->SetEnabled(true); }},
                      ReturnCase{"ObjectHidden", [](GameObject& g) { g.SetActive(false); },
                                 [](GameObject& g) { g.SetActive(true); }},
                      ReturnCase{
                          "UnderAnInactiveParent",
                          [](GameObject& g) { g.SetParent(Engine::Get().FindByPath("Off")); },
                          [](GameObject& g) { g.SetParent(nullptr); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A component with only a Start, woken in the middle of the Update pass, starts in its turn
// there, before the components made after it update.
TEST_F(LifecycleTest, AStartOnlyComponentWokenMidFrameStartsInItsTurn) {
    Mover& mover = engine.CreateObject("Mover").AddComponent<Mover>();
    GameObject& sleeper = engine.CreateObject("Sleeper");
    sleeper.SetActive(false);
    // The object is inactive, so the component sleeps until the act wakes it. It has no Update or
    // LateUpdate of its own, so its Start is the one sign that it was given a turn in the pass.
    sleeper.AddComponent<StartOnly>();
    ProbeObject(engine, "After");
    engine.RunFrames(2);
    mover.act = [&] { sleeper.SetActive(true); };
    gLog.clear();
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"move", "Start:Sleeper", "Update:After",
                                                "LateUpdate:After"}));
}

// The frame leaves out the hooks a class does not declare: whichever way a class comes by its
// Start, Update and LateUpdate, they still run.
class HiddenHooks : public Component {
public:
    void Start() override { Note("Start:" + name()); }

private:
    // Access is checked against the class named in the call, not the override that runs. Private
    // overrides are therefore reached through Component, but a test of whether a class declares
    // the hook may not be able to name them.
    void Update() override { Note("Update:" + name()); }
    void LateUpdate() override { Note("LateUpdate:" + name()); }
};
// Declares nothing itself; all its hooks come from Probe.
class InheritsHooks : public Probe {};
// Overrides Start in the open while its Update and LateUpdate are private in the base, so what is
// found for one hook must not be taken to hold for the others.
class InheritsHiddenHooks : public HiddenHooks {
public:
    void Start() override { Note("Start:" + name()); }
};
class UpdateOnly : public Component {
public:
    void Update() override { Note("Update:" + name()); }
};
// Members of a class are private by default, so this Start is hidden without saying so.
class HiddenStart : public Component {
    void Start() override { Note("Start:" + name()); }
};
class InheritsHiddenStart : public HiddenStart {};

TEST(LifecycleHooks, HooksRunHoweverAClassComesByThem) {
    struct Row {
        const char* name;
        std::function<void(GameObject&)> add;
        std::vector<std::string> frames;  // the first frame, then the second
    };
    const Row rows[] = {
        {"Private",
         [](GameObject& g) { g.AddComponent<HiddenHooks>(); },
         {"Start:A", "Update:A", "LateUpdate:A", "Update:A", "LateUpdate:A"}},
        {"FromABase",
         [](GameObject& g) { g.AddComponent<InheritsHooks>(); },
         {"Start:A", "Update:A", "LateUpdate:A", "Update:A", "LateUpdate:A"}},
        {"PrivateFromABase",
         [](GameObject& g) { g.AddComponent<InheritsHiddenHooks>(); },
         {"Start:A", "Update:A", "LateUpdate:A", "Update:A", "LateUpdate:A"}},
        {"UpdateAlone",
         [](GameObject& g) { g.AddComponent<UpdateOnly>(); },
         {"Update:A", "Update:A"}},
        {"NoneAtAll", [](GameObject& g) { g.AddComponent<StartOnly>(); }, {"Start:A"}},
        {"PrivateStartFromABase",
         [](GameObject& g) { g.AddComponent<InheritsHiddenStart>(); },
         {"Start:A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Engine engine;
        row.add(engine.CreateObject("A"));
        // The row that derives from Probe has also noted its Awake and OnEnable. Clearing them
        // here lets the rows list Start, Update and LateUpdate alone.
        gLog.clear();
        engine.RunFrames(2);
        EXPECT_EQ(Take(), row.frames);
    }
}

// Classes whose Update needs some input to do anything: the frame leaves them out without it.
// Here they note every call, so a call the frame should have left out shows.
class NeedsPress final : public Component {
public:
    // States for the whole class which input its Update depends on. Start is not covered by it and
    // runs with or without a press.
    static constexpr UpdateNeeds kUpdateNeeds = UpdateNeeds::pointerDown;
    void Start() override { Note("Start:" + name()); }
    void Update() override { Note("Update:" + name()); }
};
class NeedsKey final : public Component {
public:
    static constexpr UpdateNeeds kUpdateNeeds = UpdateNeeds::keyDown;
    void Update() override { Note("Update:" + name()); }
};

TEST(LifecycleHooks, AnUpdateThatNeedsInputRunsOnlyWithItInItsTurn) {
    struct Row {
        const char* name;
        bool press, key;
        std::vector<std::string> frame;
    };
    const Row rows[] = {
        {"Quiet", false, false, {"Update:A", "Update:Z"}},
        {"Press", true, false, {"Update:A", "Update:P", "Update:Z"}},
        {"Key", false, true, {"Update:A", "Update:K", "Update:Z"}},
        {"Both", true, true, {"Update:A", "Update:P", "Update:K", "Update:Z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Engine engine;
        engine.CreateObject("A").AddComponent<UpdateOnly>();
        engine.CreateObject("P").AddComponent<NeedsPress>();
        engine.CreateObject("K").AddComponent<NeedsKey>();
        engine.CreateObject("Z").AddComponent<UpdateOnly>();
        // Starts the components without any input, so the measured frame holds Updates alone.
        engine.Step();
        gLog.clear();
        // Set between frames, the input counts for the next frame and is over after it. A and Z
        // need none and run on either side of P and K, which shows that the two take their
        // creation turn and are not run in a separate pass.
        engine.input().buttonDown = row.press;
        if (row.key) engine.input().keysDown.insert("Escape");
        engine.Step();
        EXPECT_EQ(Take(), row.frame);
        engine.Step();  // the frame's input is over
        EXPECT_EQ(Take(), (std::vector<std::string>{"Update:A", "Update:Z"}));
    }
}

// One woken in the middle of the Update pass starts in its turn either way; its Update waits for
// the press.
TEST(LifecycleHooks, AnUpdateThatNeedsInputStillStartsInItsTurnWithout) {
    for (bool press : {false, true}) {
        SCOPED_TRACE(press ? "press" : "quiet");
        Engine engine;
        Mover& mover = engine.CreateObject("Mover").AddComponent<Mover>();
        GameObject& sleeper = engine.CreateObject("Sleeper");
        sleeper.SetActive(false);
        sleeper.AddComponent<NeedsPress>();
        engine.CreateObject("After").AddComponent<UpdateOnly>();
        // The sleeper is inactive during these frames, so its Start is still due when the act
        // wakes it. Mover comes before it and After behind it, which pins the Start to the
        // sleeper's own turn.
        engine.RunFrames(2);
        mover.act = [&] { sleeper.SetActive(true); };
        gLog.clear();
        engine.input().buttonDown = press;
        engine.Step();
        std::vector<std::string> expected = {"move", "Start:Sleeper"};
        if (press) expected.push_back("Update:Sleeper");
        expected.push_back("Update:After");
        EXPECT_EQ(Take(), expected);
    }
}

// Takes a persistent object under its own scene object in its Update.
class Adopter : public Component {
public:
    Ref<GameObject> kept;
    void Update() override {
        if (kept) kept->SetParent(&gameObject());
        // Emptied after the first frame, so the object is moved once.
        kept.reset();
    }
};

TEST_F(LifecycleTest, AnObjectAdoptedIntoTheSceneAfterItsUpdateIsNotUpdatedAgain) {
    engine.RegisterScene("room", [] {
        Engine& e = Engine::Get();
        Adopter& adopter = e.CreateObject("Adopter").AddComponent<Adopter>();
        GameObject& kept = ProbeObject(e, "Kept");
        e.DontDestroyOnLoad(kept);
        // Kept is created after Adopter and updates in the persistent pass, which goes first.
        // Adopter then pulls it into the scene's pass, where its creation turn is still ahead. It
        // has had its Update for this frame, so a second one there would be wrong.
        adopter.kept = &kept;
    });
    engine.LoadSceneNow("room");
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "Update:Kept"), 1u);
    EXPECT_EQ(CountOf(log, "LateUpdate:Kept"), 1u);
    ASSERT_NE(engine.FindByPath("Adopter/Kept"), nullptr);
    EXPECT_EQ(engine.FindByPath("Adopter/Kept")->scene(), engine.activeSceneId());
}

// --- time

class TimeTest : public EngineTest {};

TEST_F(TimeTest, FixedStepWithoutDrift) {
    engine.Step();
    EXPECT_FLOAT_EQ(engine.time().deltaTime, 1.0f / 30.0f);
    EXPECT_EQ(engine.time().frameCount, 1u);
    // With the frame above this makes 30000 steps of 1/30 s, which are 1000 s. Adding a float step
    // 30000 times would miss the tolerance of 1e-9 by far, so the clock cannot be a running sum of
    // deltaTime.
    engine.RunFrames(30000 - 1);
    EXPECT_NEAR(engine.time().time, 1000.0, 1e-9);
    EXPECT_NEAR(engine.time().unscaledTime, 1000.0, 1e-9);
    EXPECT_NEAR(engine.time().realtimeSinceStartup, 1000.0, 1e-9);
}

TEST_F(TimeTest, TimeScaleSegmentsStayExact) {
    engine.RunFrames(30);
    engine.SetTimeScale(0);
    engine.RunFrames(30);
    EXPECT_NEAR(engine.time().time, 1.0, 1e-9);
    EXPECT_EQ(engine.time().deltaTime, 0.0f);
    EXPECT_NEAR(engine.time().unscaledTime, 2.0, 1e-9);
    engine.SetTimeScale(0.5f);
    // 3000 frames at half speed add 50 s to the 1 s from before the freeze, hence 51. The frozen
    // 30 frames added nothing to game time but a full second to the unscaled clock.
    for (int i = 0; i < 3000; ++i)
        engine.Step();
    EXPECT_NEAR(engine.time().time, 51.0, 1e-9);
    engine.SetTimeScale(-3);
    EXPECT_EQ(engine.time().timeScale, 0.0f) << "negative scales clamp to zero";
}

// The notes carry the frame number, so a test can name the exact frame in which a wait ended. The
// clock is the only difference between the two sequences.
class WaitRecorder : public Component {
public:
    Sequence Game(double s) {
        co_await WaitSeconds(s);
        Note("game@" + std::to_string(Time().frameCount));
    }
    Sequence Real(double s) {
        co_await WaitRealSeconds(s);
        Note("real@" + std::to_string(Time().frameCount));
    }
};

TEST_F(TimeTest, FrozenGameTimeHoldsGameWaitsAndInvokesButNotRealWaits) {
    auto& w = engine.CreateObject("W").AddComponent<WaitRecorder>();
    engine.SetTimeScale(0);
    w.StartSequence(w.Game(0.5));
    w.StartSequence(w.Real(0.5));
    w.Invoke([] { Note("invoke@" + std::to_string(Time().frameCount)); }, 0.5f);
    // Half a second is 15 frames, so the real wait ends in frame 15 although game time stands
    // still. The game wait and the invoke have 0.5 s left after 60 frozen frames and end 15 frames
    // later, in frame 75.
    engine.RunFrames(60);
    EXPECT_EQ(Take(), std::vector<std::string>{"real@15"});
    engine.SetTimeScale(1);
    engine.RunFrames(15);
    EXPECT_EQ(Take(), (std::vector<std::string>{"game@75", "invoke@75"}));
}

TEST_F(TimeTest, PauseStopsFramesAndMovesOnlyTheRealClock) {
    GameObject& g = ProbeObject(engine, "G");
    auto& w = g.AddComponent<WaitRecorder>();
    engine.RunFrames(3);
    w.StartSequence(w.Real(1.0));
    w.StartSequence(w.Game(1.0));
    gLog.clear();

    engine.Pause();
    EXPECT_EQ(Take(), std::vector<std::string>{"Pause:G"});
    // A copy, not a reference, so it keeps the values from the moment of the pause for the
    // comparisons below.
    TimeState before = engine.time();
    // While paused this runs no frame and moves no clock: the real clock ends exactly 2.0 s
    // further on, all of it from AdvanceRealTime.
    engine.RunFrames(10);
    engine.AdvanceRealTime(2.0);
    EXPECT_TRUE(Take().empty()) << "no frame runs while paused";
    EXPECT_EQ(engine.time().frameCount, before.frameCount);
    EXPECT_EQ(engine.time().time, before.time);
    EXPECT_EQ(engine.time().unscaledTime, before.unscaledTime);
    EXPECT_NEAR(engine.time().realtimeSinceStartup, before.realtimeSinceStartup + 2.0, 1e-9);

    engine.Resume();
    EXPECT_EQ(Take(), std::vector<std::string>{"Resume:G"});
    // Frame 4. The real wait of 1 s was outlasted by the 2 s of the pause and ends in the first
    // frame that runs. The game wait began after frame 3 and needs 30 running frames, so it ends
    // in frame 33, which is 29 frames after this one.
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "real@4"), 1u) << "the real wait ran out during the pause";
    EXPECT_NEAR(engine.time().time, 4.0 / 30.0, 1e-9) << "game time did not jump";
    engine.RunFrames(29);
    EXPECT_EQ(CountOf(Take(), "game@33"), 1u);

    // Pausing twice sends one message; so does resuming.
    engine.Pause();
    engine.Pause();
    engine.Resume();
    engine.Resume();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Pause:G", "Resume:G"}));
    std::vector<std::string> states;
    // The trace holds both pauses and both resumes of this test. The repeated calls add no event,
    // just as they send no message.
    for (const TraceEvent& e : engine.trace())
        if (e.kind == "app") states.push_back(e.fields.value("state", ""));
    EXPECT_EQ(states, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
}

// --- scenes

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        // The override replaces the base version, so it has to be called to empty the log.
        EngineTest::SetUp();
        engine.RegisterScene("old", [] { ProbeObject(Engine::Get(), "OldThing"); });
        engine.RegisterScene("new", [] { ProbeObject(Engine::Get(), "NewThing"); });
    }
};

TEST_F(SceneTest, LoadSceneInsideAFrameSwapsAtItsEnd) {
    engine.LoadSceneNow("old");
    GameObject& keeper = engine.CreateObject("Keeper");
    engine.DontDestroyOnLoad(keeper);
    struct Loader : Component {
        void Update() override {
            // Asks once, in frame 2. Keeper is persistent, so "asked" comes before the old scene's
            // Update, and the old scene still runs that frame to its end. The swap follows in the
            // same frame, but Start of the new objects waits for the next one.
            if (Time().frameCount == 2) Note(Engine::Get().LoadScene("new") ? "asked" : "refused");
        }
    };
    keeper.AddComponent<Loader>();
    engine.Step();
    Ref<GameObject> old = engine.FindByPath("OldThing");
    gLog.clear();
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"asked", "Update:OldThing", "LateUpdate:OldThing",
                                                "OnDisable:OldThing", "OnDestroy:OldThing",
                                                "Awake:NewThing", "OnEnable:NewThing"}));
    EXPECT_FALSE(old);
    EXPECT_EQ(engine.activeSceneName(), "new");
    EXPECT_NE(engine.FindByPath("Keeper"), nullptr);
    engine.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Start:NewThing", "Update:NewThing",
                                                "LateUpdate:NewThing"}));
}

// Leaves something behind for the next scene as its own scene goes.
class Bequeather : public Component {
public:
    void OnDestroy() override { ProbeObject(Engine::Get(), "Heir").AddComponent<Ticker>(); }
};

TEST_F(SceneTest, AnObjectMadeWhileTheOldSceneGoesBelongsToTheNewOne) {
    engine.RegisterScene("with-will",
                         [] { Engine::Get().CreateObject("Old").AddComponent<Bequeather>(); });
    engine.LoadSceneNow("with-will");
    engine.Step();
    gLog.clear();
    // Outside a frame the whole swap happens in this call: the old scene is torn down, its
    // OnDestroy makes Heir, then the new scene is built. If Heir were still counted to the scene
    // that is going, it would be destroyed with it or left without an owner.
    engine.LoadSceneNow("new");
    GameObject* heir = engine.FindByPath("Heir");
    ASSERT_NE(heir, nullptr);
    EXPECT_EQ(heir->scene(), engine.activeSceneId());
    // It wakes with the new scene's objects, once they are built.
    EXPECT_EQ(CountOf(Take(), "Awake:Heir"), 1u);
    engine.RunFrames(2);
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "Update:Heir"), 2u);
    // Start runs in the first of the two frames and begins the sequence, whose first note comes a
    // frame later. Two Updates and one tick therefore show that Heir runs as a full member of the
    // new scene.
    EXPECT_EQ(CountOf(log, "tick:Heir"), 1u);
}

// A splash that moves on to the menu as soon as it is built.
class Splash : public Component {
public:
    void Awake() override { Engine::Get().LoadScene("old"); }
};

TEST_F(SceneTest, ANewerLoadCancelsOneStillWaiting) {
    engine.RegisterScene("splash",
                         [] { Engine::Get().CreateObject("Splash").AddComponent<Splash>(); });
    engine.LoadSceneNow("splash");
    // The splash asked for "old" while waking, inside the running load, and that request is still
    // waiting here. It must not swap the scene under the load that is being finished.
    EXPECT_EQ(engine.activeSceneName(), "splash");
    engine.LoadSceneNow("new");
    // Long enough for the waiting request to come through, if the second load had not cancelled
    // it.
    engine.RunFrames(3);
    EXPECT_EQ(engine.activeSceneName(), "new");
    EXPECT_NE(engine.FindByPath("NewThing"), nullptr);
}

class SceneAsyncTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { gLog.clear(); }
};

TEST_P(SceneAsyncTest, ReportsDoneForAFrameBeforeTheSwap) {
    EngineOptions options;
    // The number of frames a load takes, and the parameter of these tests. The load is asked for
    // between frames here, so it is done after exactly that many steps.
    options.asyncLoadFrames = GetParam();
    Engine engine(options);
    engine.RegisterScene("old", [] { ProbeObject(Engine::Get(), "OldThing"); });
    engine.RegisterScene("new", [] { ProbeObject(Engine::Get(), "NewThing"); });
    engine.LoadSceneNow("old");
    GameObject& keeper = ProbeObject(engine, "Keeper");
    engine.DontDestroyOnLoad(keeper);
    engine.Step();

    auto op = engine.LoadSceneAsync("new");
    ASSERT_NE(op, nullptr);
    for (int i = 0; i < GetParam(); ++i) {
        EXPECT_FALSE(op->isDone()) << "frame " << i;
        EXPECT_LT(op->progress(), 1.0f);
        engine.Step();
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine.activeSceneName(), "old") << "done, but the old scene is still there";
    EXPECT_NE(engine.FindByPath("OldThing"), nullptr);
    gLog.clear();
    // The step after the one that reported done. A caller thus has a frame in which the load is
    // finished and the old scene is still in place.
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(engine.activeSceneName(), "new");
    EXPECT_EQ(engine.FindByPath("OldThing"), nullptr);
    EXPECT_NE(engine.FindByPath("Keeper"), nullptr) << "survives the load";
    // The swap comes first in the frame: the new scene wakes and starts before any Update.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
              (std::vector<std::string>{"OnDisable:OldThing", "OnDestroy:OldThing",
                                        "Awake:NewThing", "OnEnable:NewThing", "Start:NewThing"}));
    // Keeper is persistent and updates first, yet its Update comes after the whole swap. That no
    // OldThing updates shows that the old scene has no part in the frame that removes it.
    EXPECT_LT(IndexOf(log, "Update:Keeper"), IndexOf(log, "Update:NewThing"));
    EXPECT_EQ(CountOf(log, "Update:OldThing"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scene, SceneAsyncTest, ::testing::Values(1, 3, 5));

// A scene that goes straight on to the next one from its Awake, as a splash screen does.
class ChainLoader : public Component {
public:
    // Set by the builder on the result of AddComponent, in time for Awake because waking waits for
    // the build to end.
    std::string next;
    void Awake() override { Engine::Get().LoadSceneAsync(next); }
};

TEST_F(SceneTest, AsyncLoadStartedWhileAnAsyncSceneWakes) {
    engine.RegisterScene("splash", [] {
        Engine::Get().CreateObject("Splash").AddComponent<ChainLoader>().next = "old";
    });
    engine.RegisterScene("boot", [] {
        Engine::Get().CreateObject("Boot").AddComponent<ChainLoader>().next = "splash";
    });
    engine.LoadSceneNow("boot");
    // The second load is requested from inside the swap that completes the first. An engine that
    // cleared its pending load after waking the new scene would lose that request and stay on
    // "splash". The frames have to cover two loads of default length.
    engine.RunFrames(12);
    EXPECT_EQ(engine.activeSceneName(), "old");
    EXPECT_NE(engine.FindByPath("OldThing"), nullptr);
}

TEST_F(SceneTest, DontDestroyOnLoadKeepsTheWholeTree) {
    engine.LoadSceneNow("old");
    GameObject& root = ProbeObject(engine, "Root");
    ProbeObject(engine, "Leaf", &root);
    engine.DontDestroyOnLoad(root);
    Ref<GameObject> leaf = engine.FindByPath("Root/Leaf");
    ASSERT_TRUE(leaf);
    engine.Step();
    engine.LoadSceneNow("new");
    engine.Step();
    auto op = engine.LoadSceneAsync("old");
    // The loop ends when the load reports done, which is a frame before the swap; the extra step
    // after it makes the change.
    while (!op->isDone())
        engine.Step();
    engine.Step();
    EXPECT_EQ(engine.activeSceneName(), "old");
    EXPECT_TRUE(leaf);
    // Leaf is persistent too but sits below Root, so it is not counted among the roots.
    EXPECT_EQ(engine.RootObjects(Engine::kPersistentScene).size(), 1u);
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "OnDestroy:Root") + CountOf(log, "OnDestroy:Leaf"), 0u);
    // Scene "old" was loaded twice. Its first OldThing was destroyed by the move to "new"; the
    // second is alive at this point, so one OnDestroy is right.
    EXPECT_EQ(CountOf(log, "OnDestroy:OldThing"), 1u);
    EXPECT_EQ(CountOf(log, "OnDestroy:NewThing"), 1u);
}

TEST_F(SceneTest, ObjectsMadeBeforeAnySceneGoWithTheFirstLoad) {
    // No scene has been loaded yet, but the object still runs. It belongs to whatever is active
    // before the first load and is not persistent, so that load takes it away.
    GameObject& loose = ProbeObject(engine, "Loose");
    Ref<GameObject> ref = &loose;
    engine.Step();
    EXPECT_EQ(CountOf(Take(), "Update:Loose"), 1u);
    engine.LoadSceneNow("old");
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "OnDestroy:Loose"), 1u);
    EXPECT_FALSE(ref);
}

struct UnknownLoad {
    const char* name;
    std::function<bool(Engine&)> load;  // true when the call reported success
};

void PrintTo(const UnknownLoad& c, std::ostream* os) {
    *os << c.name;
}

class SceneUnknownTest : public ::testing::TestWithParam<UnknownLoad> {};

TEST_P(SceneUnknownTest, LogsAnErrorNamingTheSceneAndKeepsTheCurrentOne) {
    Engine engine;
    engine.RegisterScene("old", [] { Engine::Get().CreateObject("OldThing"); });
    engine.LoadSceneNow("old");
    engine.Step();
    EXPECT_FALSE(GetParam().load(engine));
    // Gives a request that was wrongly accepted time to take effect. The single error line at the
    // end also shows that the failed load is not tried again in later frames.
    engine.RunFrames(5);
    EXPECT_EQ(engine.activeSceneName(), "old");
    EXPECT_NE(engine.FindByPath("OldThing"), nullptr);
    std::vector<std::string> errors = ErrorLines(engine);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Atlantis"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Scene, SceneUnknownTest,
    ::testing::Values(
        UnknownLoad{"LoadScene", [](Engine& e) { return e.LoadScene("Atlantis"); }},
        UnknownLoad{"LoadSceneNow", [](Engine& e) { return e.LoadSceneNow("Atlantis"); }},
        UnknownLoad{"LoadSceneAsync",
                    [](Engine& e) { return e.LoadSceneAsync("Atlantis") != nullptr; }},
        UnknownLoad{"LoadSceneInFrame",
                    [](Engine& e) {
                        struct Asker : Component {
                            // result starts as true, so the test fails if Update did not run or
                            // the load was not refused.
                            bool asked = false, result = true;
                            void Update() override {
                                // The exchange returns the old value and sets the flag, so the
                                // load is asked for once in the six frames and logs a single
                                // error.
                                if (!std::exchange(asked, true))
                                    result = Engine::Get().LoadScene("Atlantis");
                            }
                        };
                        auto& a = e.CreateObject("Asker").AddComponent<Asker>();
                        e.Step();
                        return a.result;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// LoadSceneNow from inside a frame must not pull the scene out from under the running loop.
class NowLoader : public Component {
public:
    void Update() override {
        Note("Update:" + name());
        // First asks in the middle of the pass, with Second and Third still to come. Their Updates
        // in this frame show that the pass went on over live objects.
        if (Time().frameCount == 2 && name() == "First") Engine::Get().LoadSceneNow("new");
    }
};

TEST_F(SceneTest, LoadSceneNowInsideAFrameWaitsForTheFrameToEnd) {
    engine.RegisterScene("crowd", [] {
        Engine& e = Engine::Get();
        for (const char* n : {"First", "Second", "Third"})
            e.CreateObject(n).AddComponent<NowLoader>();
    });
    engine.LoadSceneNow("crowd");
    engine.Step();
    gLog.clear();
    engine.Step();
    std::vector<std::string> log = Take();
    EXPECT_EQ(CountOf(log, "Update:First"), 1u);
    EXPECT_EQ(CountOf(log, "Update:Second"), 1u);
    EXPECT_EQ(CountOf(log, "Update:Third"), 1u);
    EXPECT_EQ(engine.activeSceneName(), "new");
    engine.Step();
    EXPECT_EQ(CountOf(Take(), "Update:NewThing"), 1u);
}

// --- determinism

// Wanders at random, meets triggers and writes all it sees to the trace.
class Wanderer : public Component {
public:
    void Start() override { StartSequence(Hop()); }
    void Update() override {
        // The draws come from the engine, not from a global generator, so a new engine starts the
        // same series again. The order of the draws matters as well: components that updated in
        // another order would swap their values.
        float dx = Engine::Get().RandomRange(-0.2f, 0.2f);
        transform().Translate({dx, 0, 0});
    }
    void OnTriggerEnter(Collider& other) override {
        Engine::Get().Emit("enter", {{"self", name()}, {"other", other.gameObject().name}});
    }
    void OnTriggerExit(Collider& other) override {
        Engine::Get().Emit("exit", {{"self", name()}, {"other", other.gameObject().name}});
    }

private:
    Sequence Hop() {
        for (int i = 0; i < 20; ++i) {
            // A draw from 1 to 10 over 30 gives waits of about one to ten frames, so the sequences
            // of the four objects end in mixed order and test how the engine orders them.
            co_await WaitSeconds(Engine::Get().RandomRange(1, 10) / 30.0);
            Engine::Get().Emit("hop", {{"who", name()}, {"x", transform().position().x}});
        }
    }
};

using TraceRow = std::tuple<uint64_t, std::string, std::string>;

std::vector<TraceRow> RunWanderers() {
    Engine engine;
    engine.RegisterScene("field", [] {
        Engine& e = Engine::Get();
        for (int i = 0; i < 4; ++i) {
            GameObject& g = e.CreateObject("W" + std::to_string(i));
            // The centres lie 0.6 apart with boxes of size 0.5, and a step moves up to 0.2 either
            // way, so neighbours soon meet. Without such contacts the traces would say nothing
            // about the order of trigger events.
            g.transform.SetLocalPosition({static_cast<float>(i) * 0.6f, 0, 0});
            auto& c = g.AddComponent<Collider>();
            c.isTrigger = true;
            c.size = {0.5f, 1, 1};
            g.AddComponent<Wanderer>();
        }
    });
    engine.LoadSceneNow("field");
    engine.RunFrames(200);
    std::vector<TraceRow> rows;
    // The fields are written out as text, so the rows can outlive the engine, which ends with this
    // function, and compare by value.
    for (const TraceEvent& e : engine.trace())
        rows.emplace_back(e.frame, e.kind, e.fields.dump());
    return rows;
}

TEST(EngineDeterminism, IdenticalRunsGiveIdenticalTraces) {
    // Leave the object registry in a different state before the second run.
    {
        Engine engine;
        for (int i = 0; i < 50; ++i)
            engine.CreateObject("noise").AddComponent<Probe>();
    }
    gLog.clear();
    std::vector<TraceRow> first = RunWanderers();
    {
        Engine engine;
        std::vector<GameObject*> made;
        for (int i = 0; i < 30; ++i)
            made.push_back(&engine.CreateObject("noise"));
        // Destroying every second object leaves gaps in what the engine has handed out. If ids,
        // slots or addresses from an earlier engine affected the order, the second run would
        // differ from the first.
        for (size_t i = 0; i < made.size(); i += 2)
            engine.Destroy(*made[i]);
    }
    std::vector<TraceRow> second = RunWanderers();
    gLog.clear();
    size_t enters = 0;
    for (auto& r : first)
        enters += std::get<1>(r) == "enter";
    EXPECT_GT(enters, 0u) << "the run should exercise triggers";
    // The sizes are compared with an assert, as the loop below uses one index for both lists.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "row " << i;
}

// An event sent as a number and a text reads, copied or not, as the one sent as JSON.
TEST(EngineTrace, NumberAndTextReadAsTheirJson) {
    const struct {
        int64_t number;
        std::string text;
    } cases[] = {
        {1, "frames 1"}, {0, ""}, {-7, "tap @levelSelect(3) \"two words\" \xe2\x82\xac \xff"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Engine engine;
        std::vector<TraceEvent> sunk;
        engine.SetTraceSink([&](const TraceEvent& e) { sunk.push_back(e); });
        // The same event is sent twice, first as JSON and then as names and values. The first is
        // the model; the second must read like it in the trace, in a copy and in what the sink
        // kept.
        engine.Emit("command", {{"line", c.number}, {"text", c.text}});
        engine.Emit("command", "line", c.number, "text", c.text);
        const auto& t = engine.trace();
        ASSERT_EQ(t.size(), 2u);
        // The values may be held in plain form until somebody reads them as JSON, as the last
        // check of the loop suggests. Copying first makes sure that the plain form itself survives
        // a copy.
        const TraceEvent copy = t[1];  // before anyone read it
        const auto dump = [](const TraceFields& f) {
            // One text ends in the byte 0xFF, which is not valid UTF-8. The default handler would
            // throw on it; this one writes a replacement character in its place.
            return f.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        const TraceFields* const read[] = {&t[1].fields, &copy.fields, &sunk[1].fields};
        for (const TraceFields* f : read) {
            EXPECT_EQ(dump(*f), dump(t[0].fields));
            EXPECT_EQ(f->value("text", "?"), c.text);
            EXPECT_EQ(f->value("line", 0), c.number);
            EXPECT_TRUE(f->contains("line"));
            // A missing name reads as null on a const object and does not add the field, which the
            // list of names below confirms.
            EXPECT_TRUE((*f)["missing"].is_null());
            std::vector<std::string> keys;
            for (const auto& [k, v] : f->items())
                keys.push_back(k);
            EXPECT_EQ(keys, (std::vector<std::string>{"line", "text"}));
        }
        EXPECT_EQ(dump(t[1].fields), dump(t[0].fields));  // read again, once built
    }
}

// Plain fields read, copied or not, as the JSON that was sent before them: numbers, reals kept
// as the float they came from, texts of any bytes, and in any order of adding.
TEST(EngineTrace, PlainFieldsReadAsTheirJson) {
    // 0.3f widened to double is not the double 0.3. The JSON above holds the widened value, so
    // Real must keep that one and not a rounded or reparsed 0.3.
    const float level = 0.3f;
    const struct {
        const char* what;
        nlohmann::json json;
        std::function<void(TraceFields&)> add;
    } cases[] = {
        {"none", nlohmann::json::object(), [](TraceFields&) {}},
        {"a sound",
         {{"path", "House/Radio"}, {"clip", "tune"}, {"action", "play"}, {"volume", level}},
         [&](TraceFields& f) {
             f.Text("path", "House/Radio").Text("clip", "tune").Text("action", "play");
             f.Real("volume", level);
         }},
        {"texts side by side, one empty",
         {{"b", ""}, {"a", "x\xe2\x82\xac \xff"}, {"c", "long enough to leave any small buffer"}},
         [](TraceFields& f) {
             // The names are added out of alphabetical order, while the JSON object lists them
             // sorted. The empty text between two others checks that the ends of neighbouring
             // texts are kept apart.
             f.Text("b", "").Text("a", "x\xe2\x82\xac \xff");
             f.Text("c", "long enough to leave any small buffer");
         }},
        {"numbers and reals",
         {{"n", -7}, {"r", 0.1}, {"z", 0}},
         [](TraceFields& f) { f.Number("n", -7).Real("r", 0.1).Number("z", 0); }},
    };
    const auto dump = [](const TraceFields& f) {
        return f.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        std::vector<TraceEvent> sunk;
        engine.SetTraceSink([&](const TraceEvent& e) { sunk.push_back(e); });
        engine.Emit("sent", c.json);
        // Plain fields are collected in an object of their own and then moved into the event, so
        // fields is not used again after the emit.
        TraceFields fields = TraceFields::Plain();
        c.add(fields);
        engine.EmitPlain("sent", std::move(fields));
        const auto& t = engine.trace();
        ASSERT_EQ(t.size(), 2u);
        const TraceEvent copy = t[1];  // before anyone read it
        const TraceFields* const read[] = {&t[1].fields, &copy.fields, &sunk[1].fields};
        for (const TraceFields* f : read) {
            // Two comparisons, since each misses something. The dump tells the integer 0 from the
            // real 0.0, which compare equal as JSON values. The JSON comparison sees the raw bytes
            // of texts, where the dump would show the same replacement character for different
            // invalid bytes.
            EXPECT_EQ(dump(*f), dump(t[0].fields));
            EXPECT_EQ(f->json(), t[0].fields.json());
        }
        EXPECT_EQ(dump(t[1].fields), dump(t[0].fields));  // read again, once built
    }
}

TEST(EngineTraceDeath, MorePlainFieldsThanRoomFor) {
    TraceFields fields = TraceFields::Plain();
    for (size_t i = 0; i < TraceFields::kMaxPlain; ++i)
        fields.Number("n", 1);
    // The statement runs in a child process, so the abort does not end the test program, and the
    // text is matched against what the child wrote to standard error.
    EXPECT_DEATH(fields.Number("one more", 1), "too many plain fields");
}

}  // namespace
}  // namespace momsim
