/*
 * Drives the engine step by step and checks its 3D physics from outside: trigger callbacks, the
 * character controller, collider bounds and solid queries. Probes on the colliders write each
 * callback into one shared log, which a test empties with Take() after the steps it cares about,
 * so an assertion sees just what came since the last Take(). Character tests call Move directly or
 * let a Walker component do it in its Update. The random tests run a plain model or a fresh query
 * beside the engine and demand the same answer, since cached results are where a stale value would
 * show.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace momsim {
namespace {

// Shared by every probe in the running test, in the order the callbacks came. It lives outside the
// fixture, so the fixture has to empty it between tests.
std::vector<std::string> gLog;

// Hands over the log and leaves it empty in the same move. Even a bare Take() or Take().size()
// consumes the entries, so a second call straight after sees nothing.
std::vector<std::string> Take() {
    return std::exchange(gLog, {});
}

size_t CountOf(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// Writes "enter:Self<-Other(tag)" and "exit:Self<-Other(tag)".
class TriggerProbe : public Component {
public:
    // Optional reaction to an enter. The entry is logged before it runs, so a callback that hides
    // or destroys an object cannot lose its own record.
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        gLog.push_back("enter:" + name() + "<-" + other.gameObject().name + "(" +
                       other.gameObject().tag + ")");
        // An empty std::function throws when called, hence the test first.
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override {
        gLog.push_back("exit:" + name() + "<-" + other.gameObject().name + "(" +
                       other.gameObject().tag + ")");
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Clearing on both sides keeps one test's entries out of the next. The engine member outlives
    // TearDown, so anything logged while it is being destroyed is dropped by the next SetUp.
    void SetUp() override { gLog.clear(); }
    void TearDown() override { gLog.clear(); }

    // Builds an object with a box collider and a probe. The place is set as a local position, so
    // under a parent it is relative to that parent. With the default size two volumes side by side
    // on one axis overlap when their centres are less than 1 apart, which is what most of the
    // distances in these tests rely on.
    Collider& Volume(const std::string& name, Vector3 at, bool trigger, Vector3 size = {1, 1, 1},
                     GameObject* parent = nullptr) {
        GameObject& g = engine.CreateObject(name, parent);
        g.transform.SetLocalPosition(at);
        Collider& c = g.AddComponent<Collider>();
        c.isTrigger = trigger;
        c.size = size;
        g.AddComponent<TriggerProbe>();
        return c;
    }

    Engine engine;
};

class TriggerTest : public PhysicsTest {};

// Unit boxes first overlap at a distance below 1, so walking in from 3 the enter falls at 0.9 and
// the exit at -1.5, the first place past -1. The steps between, -0.9 included, must stay silent.
// The position is cut to four characters: 0.9 gives "0.90" and -1.5 gives "-1.5".
TEST_F(TriggerTest, EnterOnceWhileInsideExitOnceOnLeaving) {
    Volume("Door", {0, 0, 0}, true);
    Collider& walker = Volume("Mom", {3, 0, 0}, false);
    walker.gameObject().tag = "Player";
    Transform& t = walker.transform();
    std::vector<std::string> seen;
    for (float x : {3.0f, 1.5f, 0.9f, 0.5f, 0.0f, -0.5f, -0.9f, -1.5f, -3.0f}) {
        t.SetLocalPosition({x, 0, 0});
        engine.Step();
        for (auto& e : Take())
            seen.push_back(std::to_string(x).substr(0, 4) + " " + e);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0.90 enter:Door<-Mom(Player)", "0.90 enter:Mom<-Door(Untagged)",
                        "-1.5 exit:Door<-Mom(Player)", "-1.5 exit:Mom<-Door(Untagged)"}));
}

// The two boxes overlap by half a unit, but a pair needs at least one trigger to be reported.
TEST_F(TriggerTest, SolidsAloneNeverReport) {
    Volume("A", {0, 0, 0}, false);
    Volume("B", {0.5f, 0, 0}, false);
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty());
}

// Each trigger could find the other, so the pair must not be counted twice. Sorting leaves the
// order of the two callbacks out of this check.
TEST_F(TriggerTest, TwoTriggersMeetOnceEach) {
    Volume("A", {0, 0, 0}, true);
    Volume("B", {0.5f, 0, 0}, true);
    engine.RunFrames(3);
    std::vector<std::string> log = Take();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"enter:A<-B(Untagged)", "enter:B<-A(Untagged)"}));
}

// The crate's corner is at (0.5, 0.5) and the ball's centre at (0.9, 0.9), so the gap is 0.4 on
// both axes, or 0.57 across. The ball's bounds start at 0.4 and do cut the crate's. Moved to y = 0
// it faces the crate's side from 0.4 away, within its radius.
TEST_F(TriggerTest, SphereMissesTheBoxCornerItsBoundsWouldTouch) {
    Collider& ball = Volume("Ball", {0.9f, 0.9f, 0}, true);
    ball.shape = ColliderShape::Sphere;
    ball.radius = 0.5f;
    Volume("Crate", {0, 0, 0}, false);
    engine.Step();
    EXPECT_TRUE(Take().empty()) << "0.57 from the corner, radius 0.5";
    ball.transform().SetLocalPosition({0.9f, 0, 0});
    engine.Step();
    EXPECT_EQ(CountOf(Take(), "enter:Ball<-Crate(Untagged)"), 1u);
}

// The probe is switched off here, not the collider. The overlap therefore still happens and Mom
// still hears of it.
TEST_F(TriggerTest, ADisabledListenerHearsNothingButTheOtherSideDoes) {
    Volume("Door", {0, 0, 0}, true).gameObject().GetComponent<TriggerProbe>()->SetEnabled(false);
    Volume("Mom", {0, 0, 0}, false);
    engine.RunFrames(2);
    EXPECT_EQ(Take(), std::vector<std::string>{"enter:Mom<-Door(Untagged)"});
}

// The ghost is hidden before the first step, so it is never seen live, although it stands exactly
// on the door.
TEST_F(TriggerTest, InactiveObjectsTakeNoPart) {
    Volume("Door", {0, 0, 0}, true);
    Collider& ghost = Volume("Ghost", {0, 0, 0}, false);
    ghost.gameObject().SetActive(false);
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty());
}

struct EndCase {
    const char* name;
    // Switches one side off or on again. It must be reversible, since the tests call it with false
    // and later with true and expect the pair to meet anew.
    std::function<void(Collider& trigger, Collider& other, bool on)> set;
};

// googletest finds this overload by argument type and uses it to print a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerEndTest : public PhysicsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TriggerEndTest, SwitchingOffEndsTheOverlapSilentlyAndOnAgainReenters) {
    // The door hangs under a room so that the case which hides the trigger's parent has a parent
    // to hide. The other cases leave the room alone.
    GameObject& room = engine.CreateObject("Room");
    Collider& door = Volume("Door", {0, 0, 0}, true, {1, 1, 1}, &room);
    Collider& mom = Volume("Mom", {0, 0, 0}, false);
    engine.Step();
    // One enter on each side. Reading the size also empties the log, so the next Take() starts
    // from here.
    EXPECT_EQ(Take().size(), 2u);

    GetParam().set(door, mom, false);
    engine.RunFrames(3);
    EXPECT_TRUE(Take().empty()) << "no exit for a collider switched off";
    // Walking out and back while off is not seen either.
    mom.transform().SetLocalPosition({5, 0, 0});
    engine.Step();
    mom.transform().SetLocalPosition({0, 0, 0});
    engine.Step();
    EXPECT_TRUE(Take().empty());

    GetParam().set(door, mom, true);
    engine.Step();
    std::vector<std::string> log = Take();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log,
              (std::vector<std::string>{"enter:Door<-Mom(Untagged)", "enter:Mom<-Door(Untagged)"}));
    // The pair that came back has to be recorded like any other, so leaving now gives an exit to
    // both.
    mom.transform().SetLocalPosition({5, 0, 0});
    engine.Step();
    EXPECT_EQ(Take().size(), 2u) << "and a normal exit once it is back";
}

TEST_P(TriggerEndTest, OffAndOnAgainBetweenTwoStepsStillReenters) {
    GameObject& room = engine.CreateObject("Room");
    Collider& door = Volume("Door", {0, 0, 0}, true, {1, 1, 1}, &room);
    Collider& mom = Volume("Mom", {0, 0, 0}, false);
    engine.Step();
    EXPECT_EQ(Take().size(), 2u);

    // At the next step both colliders are live and overlapping, just as at the last one. Comparing
    // the two steps alone would show no change, so switching off must itself end the recorded
    // overlap for a new enter to come.
    GetParam().set(door, mom, false);
    GetParam().set(door, mom, true);
    engine.Step();
    std::vector<std::string> log = Take();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log,
              (std::vector<std::string>{"enter:Door<-Mom(Untagged)", "enter:Mom<-Door(Untagged)"}));
    engine.Step();
    EXPECT_TRUE(Take().empty()) << "once, not every step";
}

// The last argument turns each case's name into part of the test's name. googletest allows just
// letters, digits and underscores there, and no two cases of one suite may share a name.
INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerEndTest,
    ::testing::Values(
        EndCase{"DisableTrigger", [](Collider& t, Collider&, bool on) { t.SetEnabled(on); }},
        EndCase{"DisableOther", [](Collider&, Collider& o, bool on) { o.SetEnabled(on); }},
        EndCase{"HideTrigger",
                [](Collider& t, Collider&, bool on) { t.gameObject().SetActive(on); }},
        EndCase{"HideOther", [](Collider&, Collider& o, bool on) { o.gameObject().SetActive(on); }},
        EndCase{"HideTriggersParent",
                [](Collider& t, Collider&, bool on) { t.gameObject().parent()->SetActive(on); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Bounds are cached between steps: any change that moves a collider's volume, whether to its
// own object, to one above it, or to the collider's own fields, must reach the next step.
struct MoveCase {
    const char* name;
    // Gets all three levels of the chain and changes one thing that brings Mom's volume into the
    // door.
    std::function<void(GameObject& grand, GameObject& parent, Collider& mom)> move;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerMoveTest : public PhysicsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TriggerMoveTest, AChangeAnywhereUpTheChainIsSeen) {
    // A long door along z; Mom three units off it, two levels down.
    Volume("Door", {0, 0, 0}, true, {1, 1, 10});
    // The door covers x from -0.5 to 0.5 and z from -5 to 5. Mom starts with x from 2.5 to 3.5,
    // leaving a gap of 2 that each case must close by itself.
    GameObject& grand = engine.CreateObject("Grand");
    GameObject& parent = engine.CreateObject("Parent", &grand);
    Collider& mom = Volume("Mom", {3, 0, 0}, false, {1, 1, 1}, &parent);
    // Two quiet steps first, so that whatever is kept between steps already holds the old place
    // when the change comes.
    engine.RunFrames(2);
    EXPECT_TRUE(Take().empty());

    GetParam().move(grand, parent, mom);
    engine.Step();
    std::vector<std::string> log = Take();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log,
              (std::vector<std::string>{"enter:Door<-Mom(Untagged)", "enter:Mom<-Door(Untagged)"}));
}

// Each change is enough for an overlap. A shift of -3 at any level puts Mom's centre at x = 0, and
// her own move to z = 3 stays within the door's length.
INSTANTIATE_TEST_SUITE_P(
    Trigger, TriggerMoveTest,
    ::testing::Values(MoveCase{"OwnPosition",
                               [](GameObject&, GameObject&, Collider& m) {
                                   m.transform().SetLocalPosition({0, 0, 3});
                               }},
                      MoveCase{"ParentPosition",
                               [](GameObject&, GameObject& p, Collider&) {
                                   p.transform.SetLocalPosition({-3, 0, 0});
                               }},
                      MoveCase{"GrandparentPosition",
                               [](GameObject& g, GameObject&, Collider&) {
                                   g.transform.SetLocalPosition({-3, 0, 0});
                               }},
                      MoveCase{"GrandparentRotation",
                               [](GameObject& g, GameObject&, Collider&) {
                                   // The turn swings Mom from three units along x to three along
                                   // z, inside the door's reach of 5 on either side.
                                   g.transform.SetLocalRotation(Quaternion::Euler(0, -90, 0));
                               }},
                      MoveCase{"GrandparentScale",
                               [](GameObject& g, GameObject&, Collider&) {
                                   // Scaling the grandparent shrinks the offset as well as the
                                   // box: the centre comes to 0.3 and the half size to 0.05, so
                                   // Mom spans 0.25 to 0.35.
                                   g.transform.SetLocalScale({0.1f, 0.1f, 0.1f});
                               }},
                      MoveCase{"Reparented",
                               [](GameObject&, GameObject&, Collider& m) {
                                   GameObject& shelf = Engine::Get().CreateObject("Shelf");
                                   shelf.transform.SetLocalPosition({-3, 0, 0});
                                   // The overlap comes about because her local place of 3 is kept
                                   // under the new parent: -3 + 3 = 0.
                                   m.gameObject().SetParent(&shelf);
                               }},
                      MoveCase{"Center",
                               [](GameObject&, GameObject&, Collider& m) {
                                   m.center = {-3, 0, 0};
                               }},
                      MoveCase{"Size",
                               [](GameObject&, GameObject&, Collider& m) {
                                   // The centre stays at 3, but a half size of 3.5 reaches back to
                                   // x = -0.5, right through the door.
                                   m.size = {7, 1, 1};
                               }},
                      MoveCase{"Shape",
                               [](GameObject&, GameObject&, Collider& m) {
                                   m.shape = ColliderShape::Sphere;
                                   // From a centre at 3 this radius reaches x = 0, past the door's
                                   // face at 0.5. The box size no longer counts.
                                   m.radius = 3;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The two boxes overlap throughout and nothing moves, so the flag alone has to start and end the
// meeting.
TEST_F(TriggerTest, ASolidTurnedTriggerStartsReporting) {
    Volume("Rug", {0, 0, 0}, false);
    Collider& mat = Volume("Mat", {0.5f, 0, 0}, false);
    engine.RunFrames(2);
    EXPECT_TRUE(Take().empty());
    mat.isTrigger = true;
    engine.Step();
    // Not sorted this time: the trigger hears first, although the rug was made before it.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"enter:Mat<-Rug(Untagged)", "enter:Rug<-Mat(Untagged)"}));
    mat.isTrigger = false;
    engine.Step();
    EXPECT_EQ(Take().size(), 2u) << "two solids no longer meet: an exit";
}

// A reference step (every pair, every step, the rule written out plainly) against the engine's,
// over a crowd that moves, grows, switches off and on, is destroyed and made anew. Volumes run
// from a hand's width to larger than a house, so some span many cells of any grid.
TEST_F(TriggerTest, MatchesAnAllPairsStepCallbackForCallback) {
    // A fixed seed repeats the same run each time, so a failing step can be reached again.
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    std::vector<GameObject*> groups;
    for (int i = 0; i < 3; ++i)
        groups.push_back(&engine.CreateObject("Group" + std::to_string(i)));
    // Entries stay in place after their collider is destroyed and the Ref then reads as null, so
    // an index keeps standing for the order of creation. The loops below therefore check for null
    // first.
    std::vector<Ref<Collider>> crowd;  // creation order, as the callbacks go
    // Numbers the names, so that a logged line points to a single collider.
    int made = 0;
    auto make = [&] {
        // One under a group is never made static below: groups move while their children are on,
        // and a static collider must stay put while it is on.
        GameObject* parent = chance(0.5) ? groups[random() % groups.size()] : nullptr;
        Vector3 size = chance(0.05) ? Vector3{300, 2, 300}
                                    : Vector3{uniform(0.2f, 6), uniform(0.2f, 3), uniform(0.2f, 6)};
        Collider& c =
            Volume("C" + std::to_string(made++),
                   {uniform(-20, 20), uniform(-2, 2), uniform(-20, 20)}, chance(0.3), size, parent);
        if (chance(0.2)) {
            c.shape = ColliderShape::Sphere;
            c.radius = uniform(0.2f, 3);
        }
        // Walls and furniture: they move only while off.
        c.isStatic = !parent && chance(0.3);
        crowd.push_back(c);
    };
    for (int i = 0; i < 40; ++i)
        make();

    using Pair = std::pair<Ref<Collider>, Ref<Collider>>;
    // The pairs that met at the last step, the reporting trigger first. This is the model's whole
    // memory, and the exits and enters below are the difference between it and the new pairs.
    std::vector<Pair> overlaps;
    // Switching off or destroying a collider ends its overlaps with no exit. Dropping its pairs
    // here keeps the model from expecting one, and makes it expect an enter if the collider
    // returns in the same place.
    auto endSilently = [&](Collider& c) {
        std::erase_if(overlaps, [&](const Pair& p) { return p.first == &c || p.second == &c; });
    };
    // Must build the very text TriggerProbe writes, since the two logs are compared as strings.
    auto line = [](const char* what, Collider& self, Collider& other) {
        return std::string(what) + ":" + self.gameObject().name + "<-" + other.gameObject().name +
               "(" + other.gameObject().tag + ")";
    };
    for (int step = 0; step < 300; ++step) {
        for (size_t i = 0; i < crowd.size(); ++i) {
            Collider* c = crowd[i].get();
            if (!c) continue;
            // A static collider that is on may not move or change size here. Once switched off it
            // is free to, and has to be found at its new place when it comes back.
            bool still = c->isStatic && c->live();
            if (!still && chance(0.15))
                c->transform().SetLocalPosition(c->transform().localPosition() +
                                                Vector3{uniform(-2, 2), 0, uniform(-2, 2)});
            if (!still && chance(0.02)) c->size = Vector3::Scale(c->size, {1.5f, 1, 1.5f});
            if (chance(0.03)) {
                bool on = !c->enabled();
                // Done at the switch and not at the step: the same collider may be on again before
                // the step runs, and the overlap must have ended even so.
                if (!on) endSilently(*c);
                c->SetEnabled(on);
            }
            if (chance(0.02)) {
                bool on = !c->gameObject().activeSelf();
                if (!on) endSilently(*c);
                c->gameObject().SetActive(on);
            }
            if (chance(0.005)) {
                // Pairs are dropped while the collider can still be compared by address, before it
                // is destroyed.
                endSilently(*c);
                engine.Destroy(c->gameObject());
            }
        }
        if (chance(0.1)) {
            // Moves every collider under this group without touching any of them, so the change
            // has to be noticed through the parent.
            Transform& t = groups[random() % groups.size()]->transform;
            t.SetLocalPosition(t.localPosition() + Vector3{3, 0, 0});
        }
        if (chance(0.05)) make();

        std::vector<Pair> now;
        // Visits the triggers in creation order and, for each, its partners in creation order. The
        // engine's callbacks are compared in sequence, so this order is part of the rule and not a
        // convenience.
        for (size_t i = 0; i < crowd.size(); ++i) {
            Collider* t = crowd[i].get();
            if (!t || !t->isTrigger || !t->live()) continue;
            for (size_t j = 0; j < crowd.size(); ++j) {
                Collider* o = crowd[j].get();
                // Colliders on one and the same object do not meet each other.
                if (j == i || !o || !o->live() || &o->gameObject() == &t->gameObject()) continue;
                // A pair of triggers belongs to the one made first: triggers 2 and 5 give the pair
                // (2, 5) and not (5, 2) as well. A solid partner is taken whether it was made
                // earlier or later, as it leads no pair itself.
                if (o->isTrigger && j < i) continue;
                if (t->Overlaps(*o)) now.emplace_back(t, o);
            }
        }
        // All exits come before any enter. Exits follow the order of the last step's pairs, enters
        // that of the new ones, and within a pair the trigger hears first.
        std::vector<std::string> expected;
        for (auto& p : overlaps)
            if (std::find(now.begin(), now.end(), p) == now.end()) {
                expected.push_back(line("exit", *p.first, *p.second));
                expected.push_back(line("exit", *p.second, *p.first));
            }
        for (auto& p : now)
            if (std::find(overlaps.begin(), overlaps.end(), p) == overlaps.end()) {
                expected.push_back(line("enter", *p.first, *p.second));
                expected.push_back(line("enter", *p.second, *p.first));
            }
        overlaps = now;
        engine.Step();
        // Stops at the first difference, because the later steps would build on a state that no
        // longer agrees.
        ASSERT_EQ(Take(), expected) << "step " << step;
    }
}

// A static collider is promised not to move while it is on, so its place need not be looked at
// again. Switching it off and on must lift that promise, or the wardrobe would still be sought at
// x = 5.
TEST_F(TriggerTest, AStaticColliderMovedWhileOffIsFoundWhereItNowIs) {
    Volume("Door", {0, 0, 0}, true);
    Collider& wardrobe = Volume("Wardrobe", {5, 0, 0}, false);
    wardrobe.isStatic = true;
    engine.RunFrames(2);
    wardrobe.SetEnabled(false);
    wardrobe.transform().SetLocalPosition({0, 0, 0});
    wardrobe.SetEnabled(true);
    engine.Step();
    EXPECT_EQ(Take().size(), 2u);
}

// A door leaf: static at rest, woken to swing into a volume, static again once there.
TEST_F(TriggerTest, AWokenStaticColliderIsFollowedUntilItRestsAgain) {
    Volume("Door", {0, 0, 0}, true);
    Collider& leaf = Volume("Leaf", {5, 0, 0}, false);
    leaf.isStatic = true;
    engine.RunFrames(2);
    // Waking clears the static flag, which allows the move that follows.
    leaf.Wake();
    EXPECT_FALSE(leaf.isStatic);
    leaf.transform().SetLocalPosition({0, 0, 0});
    engine.Step();
    EXPECT_EQ(Take().size(), 2u);  // enter, on both sides
    // A step passes with the leaf at rest inside the door, so the second Wake starts from a
    // collider that has settled as static at its new place.
    leaf.isStatic = true;
    engine.Step();
    leaf.Wake();
    leaf.transform().SetLocalPosition({5, 0, 0});
    engine.Step();
    EXPECT_EQ(Take().size(), 2u);  // and the exit once it swings away
}

#ifndef NDEBUG
// Release builds trust the promise and never look; debug builds catch the scene that breaks it.
TEST(PhysicsDeathTest, AStaticColliderMovedWhileOnFailsLoudly) {
    // In this style the child process runs the test binary anew up to this statement instead of
    // carrying on from a fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The wall itself is not touched. Moving the house moves it in the world, which breaks the
    // promise just as well, and the message names the wall by its path. The engine is made inside
    // the statement, so it lives and dies in the child process.
    EXPECT_DEATH(
        {
            Engine engine;
            GameObject& house = engine.CreateObject("House");
            GameObject& wall = engine.CreateObject("Wall", &house);
            wall.AddComponent<Collider>().isStatic = true;
            engine.Step();
            house.transform.SetLocalPosition({1, 0, 0});
            engine.Step();
        },
        "static collider on \"House/Wall\" moved");
}
#endif

TEST_F(TriggerTest, VolumesMeetFarOutAndPastTheGridsEdge) {
    // One everyday place and two very far ones. At 1e9 neighbouring floats are 64 apart, so adding
    // 0.5 changes nothing and both boxes stand on the same spot, which still has to count as an
    // overlap.
    for (float x : {-4.0f, 1e9f, -1e12f}) {
        Collider& door = Volume("Door", {x, 0, 0}, true);
        Collider& mom = Volume("Mom", {x + 0.5f, 0, 0}, false);
        engine.Step();
        EXPECT_EQ(Take().size(), 2u) << x;
        // Halving x and taking off 10 leaves the door in each round: -4 gives -12, and the huge
        // values end up half their distance away.
        mom.transform().SetLocalPosition({x * 0.5f - 10, 0, 0});
        engine.Step();
        EXPECT_EQ(Take().size(), 2u) << x << ": the exit";
        // Both go before the next round, so each count of two belongs to one pair alone.
        engine.Destroy(door.gameObject());
        engine.Destroy(mom.gameObject());
    }
    // A volume at no place at all meets nothing and breaks nothing.
    Volume("Door", {0, 0, 0}, true);
    // Ordered comparisons with NaN are false, so code that sorts or files by coordinates must cope
    // with a place that is neither below nor above any other.
    Volume("Lost", {std::nanf(""), 0, 0}, false);
    engine.RunFrames(2);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, DestroyedPartnerEndsTheOverlapWithoutAnExit) {
    Volume("Door", {0, 0, 0}, true);
    Collider& mom = Volume("Mom", {0, 0, 0}, false);
    engine.Step();
    Take();
    // The door is left with a partner that no longer exists. It must forget it quietly and still
    // be able to meet the next one in the same spot.
    engine.Destroy(mom.gameObject());
    engine.RunFrames(2);
    EXPECT_TRUE(Take().empty());
    Volume("Kid", {0, 0, 0}, false);
    engine.Step();
    EXPECT_EQ(Take().size(), 2u);
}

// Both sides act inside the callback: the coin destroys itself, and Mom then hides the coin she is
// handed. Each must still hear of the meeting, and neither gets an exit afterwards.
TEST_F(TriggerTest, APickupThatRemovesItselfOnEnter) {
    for (int i = 0; i < 3; ++i) {
        Collider& coin = Volume("Coin" + std::to_string(i), {3.0f * i, 0, 0}, true);
        coin.gameObject().GetComponent<TriggerProbe>()->onEnter =
            [self = Ref<GameObject>(coin.gameObject())](Collider&) {
                Engine::Get().Destroy(*self);
            };
    }
    Collider& mom = Volume("Mom", {-3, 0, 0}, false);
    mom.gameObject().GetComponent<TriggerProbe>()->onEnter = [](Collider& other) {
        other.gameObject().SetActive(false);  // hides what it touches as well
    };
    // Takes Mom from -3 to 9 in half steps, past the coins at 0, 3 and 6 and out the other side,
    // so a missing exit cannot be put down to her stopping inside one.
    for (int i = 0; i <= 24; ++i) {
        mom.transform().SetLocalPosition({-3 + 0.5f * static_cast<float>(i), 0, 0});
        engine.Step();
    }
    std::vector<std::string> log = Take();
    for (int i = 0; i < 3; ++i) {
        std::string coin = "Coin" + std::to_string(i);
        EXPECT_EQ(CountOf(log, "enter:" + coin + "<-Mom(Untagged)"), 1u) << coin;
        EXPECT_EQ(CountOf(log, "exit:" + coin + "<-Mom(Untagged)"), 0u) << coin;
    }
    // Three coins with one enter on either side make six, which also rules out stray entries.
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(engine.RootObjects(engine.activeSceneId()).size(), 1u) << "only Mom is left";
}

// --- the character controller

class PhysicsCharacterTest : public PhysicsTest {
protected:
    // Makes a character with a solid box on the same object and no probe, so it writes nothing to
    // the log. The position given is where the feet stand.
    CharacterController& Character(Vector3 feet) {
        GameObject& g = engine.CreateObject("Mom");
        g.transform.SetLocalPosition(feet);
        // Its own solid body must not stop it.
        g.AddComponent<Collider>().size = {0.8f, 1.8f, 0.8f};
        return g.AddComponent<CharacterController>();
    }
    // A static solid box given by its corners.
    Collider& Solid(Vector3 min, Vector3 max, bool trigger = false) {
        // Turns corners into centre and size: (2, -1, -5) to (3, 3, 5) becomes a box at (2.5, 1,
        // 0) sized 1 by 4 by 10.
        Collider& c = Volume("Solid", (min + max) * 0.5f, trigger, max - min);
        return c;
    }
};

// The same move from the same place ends where it ended, and the controller keeps that end: an
// object put back where it started the move, however, is still taken to the end.
struct PutBackCase {
    const char* name;
    // Must bring Mom's world position back to exactly start. The test asserts that with equality
    // before it moves her again.
    std::function<void(GameObject& mom, const Vector3& start)> putBack;
};

class PhysicsPutBackTest : public PhysicsCharacterTest,
                           public ::testing::WithParamInterface<PutBackCase> {};

TEST_P(PhysicsPutBackTest, TheSameMoveStillTakesItToTheEnd) {
    GameObject& holder = engine.CreateObject("Holder");
    holder.transform.SetLocalPosition({1, 0, 0});
    CharacterController& mom = Character({0, 0, 0});
    mom.gameObject().SetParent(&holder);
    // Read after the change of parent, since that can shift where she stands in the world.
    const Vector3 start = mom.transform().position();
    const Vector3 fall{0, -0.5f, 0};  // nothing below: the whole way down
    mom.Move(fall);
    const Vector3 end = mom.transform().position();
    // Halves are exact in floats, so equality is fair here and no tolerance is needed.
    ASSERT_EQ(end.y, start.y - 0.5f);
    // The second round starts from an end that was itself reached after a put back, so the repeat
    // is checked as well as the first return.
    for (int i = 0; i < 2; ++i) {
        GetParam().putBack(mom.gameObject(), start);
        ASSERT_EQ(mom.transform().position(), start);
        mom.Move(fall);
        EXPECT_EQ(mom.transform().position(), end) << "move " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsPutBackTest,
    ::testing::Values(
        PutBackCase{"Placed", [](GameObject& mom,
                                 const Vector3& start) { mom.transform.SetPosition(start); }},
        PutBackCase{"UnderAnotherHolder",
                    [](GameObject& mom, const Vector3& start) {
                        GameObject& other = Engine::Get().CreateObject("Other");
                        other.transform.SetLocalPosition({-3, 0, 2});
                        // Her world position ends up the same while her local one differs, so
                        // comparing local places alone would not recognise the start.
                        mom.SetParent(&other);
                        mom.transform.SetPosition(start);
                    }},
        PutBackCase{"ByItsHolder",
                    [](GameObject& mom, const Vector3&) {
                        // Her own place as it was; the holder lifts her back up.
                        Transform& holder = mom.parent()->transform;
                        // Her local height is -0.5 after the first fall, and raising the holder by
                        // 0.5 brings the sum to 0. In the second round it is -1 against a holder
                        // at 1. Nothing is set on Mom herself, so the change must be seen through
                        // her parent.
                        holder.SetLocalPosition(holder.localPosition() + Vector3{0, 0.5f, 0});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsCharacterTest, WalksUpToAWallAndStops) {
    CharacterController& mom = Character({0, 0, 0});
    Solid({2, -1, -5}, {3, 3, 5});
    // Asks for four units in all, twice the distance to the wall, so most of these moves push from
    // contact or close to it.
    for (int i = 0; i < 40; ++i)
        mom.Move({0.1f, 0, 0});
    float front = mom.transform().position().x + mom.radius;
    // The front may stop slightly short of the wall, but may pass it by no more than rounding.
    EXPECT_LE(front, 2.0f + 1e-4f);
    EXPECT_GT(front, 1.9f);
    mom.Move({-1, 0, 0});
    EXPECT_NEAR(mom.transform().position().x + mom.radius, front - 1, 1e-4f) << "free to back off";
}

TEST_F(PhysicsCharacterTest, ALongStepDoesNotPassThroughAThinWall) {
    CharacterController& mom = Character({0, 0, 0});
    Solid({2, -1, -5}, {2.1f, 3, 5});
    // The end of this step lies clear of the wall on its far side, so checking the end alone would
    // let her through. The way there has to be checked too.
    mom.Move({5, 0, 0});
    EXPECT_LE(mom.transform().position().x + mom.radius, 2.0f + 1e-4f);
    // A move of nothing and then a push from contact: neither may slip her into the wall or past
    // it.
    mom.Move({0, 0, 0});
    mom.Move({0.5f, 0, 0});
    EXPECT_LE(mom.transform().position().x + mom.radius, 2.0f + 1e-4f) << "not from contact";
}

TEST_F(PhysicsCharacterTest, SlidesAlongAWall) {
    CharacterController& mom = Character({1.5f, 0, 0});
    Solid({2, -1, -50}, {3, 3, 50});
    // Each move asks for 0.3 along both axes. The wall stops x after 0.1 in all, while z keeps its
    // full share: ten times 0.3 is 3.
    for (int i = 0; i < 10; ++i)
        mom.Move({0.3f, 0, 0.3f});
    EXPECT_LE(mom.transform().position().x + mom.radius, 2.0f + 1e-4f);
    EXPECT_NEAR(mom.transform().position().z, 3.0f, 1e-4f);
}

// Standing still presses into the floor the same way every frame, and the controller keeps that
// answer: whatever happens to the floor meanwhile must end it.
struct StandCase {
    const char* name;
    std::function<void(Collider& floor)> change;
    // Tells whether the changed floor still lies under her feet at the old height.
    bool stillStanding;
};

class PhysicsStandTest : public PhysicsCharacterTest,
                         public ::testing::WithParamInterface<StandCase> {};

TEST_P(PhysicsStandTest, TheSamePressSeesTheFloorChange) {
    CharacterController& mom = Character({0, 0, 0});
    Collider& floor = Solid({-5, -1, -5}, {5, 0, 5});
    // Lets the engine take in the floor before the first press.
    engine.Step();
    const Vector3 press{0, -0.01f, 0};
    // The same press from the same place three times, so an answer kept from the first has been
    // used before the floor changes.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mom.Move(press), kCollidedBelow);
    GetParam().change(floor);
    // No step lies between the change and this press, so the controller may not wait for one to
    // learn of it.
    const uint8_t flags = mom.Move(press);
    if (GetParam().stillStanding) {
        EXPECT_EQ(flags, kCollidedBelow);
        EXPECT_TRUE(mom.isGrounded);
        EXPECT_EQ(mom.transform().position().y, 0.0f);
    } else {
        EXPECT_EQ(flags, kCollidedNone);
        EXPECT_FALSE(mom.isGrounded);
        EXPECT_EQ(mom.transform().position().y, -0.01f);
    }
}

// Lowered puts the top at -0.5, far beyond a press of 0.01. Narrowed leaves a small box still
// centred under her feet, so she stands on although the floor did change. MovedAway starts the
// floor at x = 5, out of her reach.
INSTANTIATE_TEST_SUITE_P(
    Floors, PhysicsStandTest,
    ::testing::Values(
        StandCase{"Unchanged", [](Collider&) {}, true},
        StandCase{"Lowered",
                  [](Collider& floor) {
                      floor.transform().SetLocalPosition({0, -1, 0});
                  },
                  false},
        StandCase{"Narrowed",
                  [](Collider& floor) {
                      floor.size = {1, 1, 0.5f};
                  },
                  true},
        StandCase{"MovedAway",
                  [](Collider& floor) {
                      floor.transform().SetLocalPosition({10, -0.5f, 0});
                  },
                  false},
        StandCase{"SwitchedOff", [](Collider& floor) { floor.SetEnabled(false); }, false},
        StandCase{"MadeATrigger", [](Collider& floor) { floor.isTrigger = true; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PassCase {
    const char* name;
    // Changes the wall so that it should no longer block. It runs before the first move.
    std::function<void(Collider&)> make;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsPassThroughTest : public PhysicsCharacterTest,
                               public ::testing::WithParamInterface<PassCase> {};

TEST_P(PhysicsPassThroughTest, OnlyLiveSolidBoxesBlock) {
    CharacterController& mom = Character({0, 0, 0});
    GetParam().make(Solid({2, -1, -5}, {3, 3, 5}));
    // Ten half steps go through the place where the wall stands, and arriving at the full 5 shows
    // that it did not slow her at all.
    for (int i = 0; i < 10; ++i)
        mom.Move({0.5f, 0, 0});
    EXPECT_NEAR(mom.transform().position().x, 5.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsPassThroughTest,
    ::testing::Values(PassCase{"Trigger", [](Collider& c) { c.isTrigger = true; }},
                      PassCase{"Disabled", [](Collider& c) { c.SetEnabled(false); }},
                      PassCase{"Inactive", [](Collider& c) { c.gameObject().SetActive(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the feet stand after one move, and what the move ran into.
struct GroundCase {
    const char* name;
    Vector3 feet, move;
    // Grounded and flags answer different questions: whether there is ground under the feet
    // afterwards, and what this move ran into. Standing still is grounded with no flags, while
    // pressing down sets kCollidedBelow as well.
    bool grounded;
    uint8_t flags;
    Vector3 end;
};

void PrintTo(const GroundCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsGroundTest : public PhysicsCharacterTest,
                          public ::testing::WithParamInterface<GroundCase> {};

TEST_P(PhysicsGroundTest, OneMove) {
    const GroundCase& k = GetParam();
    Solid({-5, -1, -5}, {5, 0, 5});   // the floor, top at 0
    Solid({2, 2.5f, -5}, {5, 3, 5});  // a low ceiling over part of it
    Solid({-5, 0, -5}, {-4, 3, 5});   // a wall
    CharacterController& mom = Character(k.feet);
    uint8_t flags = mom.Move(k.move);
    EXPECT_EQ(mom.isGrounded, k.grounded);
    EXPECT_EQ(flags, k.flags);
    // The controller keeps the same flags it returned, for callers that read them later.
    EXPECT_EQ(mom.collisionFlags, k.flags);
    Vector3 p = mom.transform().position();
    EXPECT_NEAR(p.x, k.end.x, 1e-4f);
    EXPECT_NEAR(p.y, k.end.y, 1e-4f);
    EXPECT_NEAR(p.z, k.end.z, 1e-4f);
}

// The ends follow from a radius of 0.4 and a height of 1.8: the ceiling at 2.5 stops the feet at
// 0.7 and the wall at -4 stops the centre at -3.6, with z still moving its full 0.25. On the edge
// at 5.3 the body reaches back to 4.9, over the floor, while at 5.5 it reaches just 5.1. A gap of
// 0.0005 still counts as standing, one of 0.1 does not.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsGroundTest,
    ::testing::Values(
        GroundCase{"StandingStill", {0, 0, 0}, {0, 0, 0}, true, kCollidedNone, {0, 0, 0}},
        GroundCase{"WalkingOnIt", {0, 0, 0}, {0.5f, 0, 0.5f}, true, kCollidedNone, {0.5f, 0, 0.5f}},
        GroundCase{"PressingDown", {0, 0, 0}, {0, -0.5f, 0}, true, kCollidedBelow, {0, 0, 0}},
        GroundCase{"Jumping", {0, 0, 0}, {0, 0.5f, 0}, false, kCollidedNone, {0, 0.5f, 0}},
        GroundCase{"HeadIntoTheCeiling", {3, 0, 0}, {0, 1, 0}, false, kCollidedAbove, {3, 0.7f, 0}},
        GroundCase{"OffTheEdge", {4.5f, 0, 0}, {1, 0, 0}, false, kCollidedNone, {5.5f, 0, 0}},
        GroundCase{"OnTheEdge", {5.3f, 0, 0}, {0, 0, 0}, true, kCollidedNone, {5.3f, 0, 0}},
        GroundCase{"AHairAbove", {0, 0.0005f, 0}, {0, 0, 0}, true, kCollidedNone, {0, 0.0005f, 0}},
        GroundCase{"WellAbove", {0, 0.1f, 0}, {0, 0, 0}, false, kCollidedNone, {0, 0.1f, 0}},
        GroundCase{
            "IntoTheWall", {-3, 0, 0}, {-1, 0, 0.25f}, true, kCollidedSides, {-3.6f, 0, 0.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks on and keeps a record of its footing, falling the way walking code does.
class Walker : public Component {
public:
    enum Fall {
        kSimpleMove,     // the controller's own gravity
        kResetOnGround,  // gravity -15, no fall speed while grounded
        kNeverReset,     // gravity -15, the fall speed growing for ever
    };
    Fall fall = kSimpleMove;
    Vector3 velocity;
    float fallSpeed = 0;
    // One entry per frame, taken after that frame's move, so the test can look at the whole walk
    // and not just its end.
    std::vector<bool> grounded;
    void Update() override {
        auto* cc = gameObject().GetComponent<CharacterController>();
        float dt = Time().deltaTime;
        if (fall == kSimpleMove) {
            // Takes a speed and not a distance, so it is not multiplied by the frame time, unlike
            // the Move below.
            cc->SimpleMove(velocity);
        } else {
            // Uses isGrounded as the last move left it. While she stands, the fall speed is 0 and
            // the move is level, so the controller must find the ground without being pressed into
            // it. In the never reset case the speed keeps growing, by 0.5 a frame at 30 frames a
            // second, even on the floor.
            fallSpeed = fall == kResetOnGround && cc->isGrounded ? 0 : fallSpeed - 15 * dt;
            cc->Move(Vector3{velocity.x, fallSpeed, velocity.z} * dt);
        }
        grounded.push_back(cc->isGrounded);
    }
};

struct FloorCase {
    const char* name;
    float startHeight;
    float thickness;  // of the floor
    float side;       // of the floor; a whole house's floor sits in every cell of any grid
    Walker::Fall fall;
    int frames;
};

void PrintTo(const FloorCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsFloorTest : public PhysicsCharacterTest,
                         public ::testing::WithParamInterface<FloorCase> {};

TEST_P(PhysicsFloorTest, LandsAndStaysOnTheFloor) {
    const FloorCase& k = GetParam();
    CharacterController& mom = Character({0, k.startHeight, 0});
    // The top of the floor is at 0 whatever its thickness, so one expected height serves all
    // cases.
    Solid({-k.side / 2, -k.thickness, -k.side / 2}, {k.side / 2, 0, k.side / 2});
    Walker& w = mom.gameObject().AddComponent<Walker>();
    w.fall = k.fall;
    w.velocity = {1, 0, 0};
    engine.RunFrames(k.frames);
    Vector3 p = mom.transform().position();
    EXPECT_NEAR(p.y, 0, 1e-4f) << "came down to it and did not sink in";
    // One unit a second at 30 frames a second: 90 frames make 3 units. Falling and landing must
    // not cost any of the way.
    EXPECT_NEAR(p.x, static_cast<float>(k.frames) / 30, 1e-3f) << "walked along it";
    // Once down it keeps its footing every frame.
    auto first = std::find(w.grounded.begin(), w.grounded.end(), true);
    // std::all_of is true for an empty range, so a walker that never landed would pass the next
    // check without this one.
    ASSERT_NE(first, w.grounded.end());
    EXPECT_TRUE(std::all_of(first, w.grounded.end(), [](bool g) { return g; }));
}

// Falling 300 units takes about 190 frames and ends at over 3 units a frame, far more than a floor
// 0.02 thick, so the fall has to be checked along its way. Without a reset the speed reaches 10
// units a frame by the 600th, pressed against that same thin floor. The frame counts leave time to
// walk on after landing.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsFloorTest,
    ::testing::Values(
        FloorCase{"FromAbove", 1, 1, 100, Walker::kSimpleMove, 90},
        FloorCase{"StandingOnIt", 0, 1, 100, Walker::kSimpleMove, 90},
        FloorCase{"StandingOnItResetWhileGrounded", 0, 1, 100, Walker::kResetOnGround, 90},
        FloorCase{"LongFall", 300, 1, 100, Walker::kResetOnGround, 300},
        FloorCase{"LongFallOntoAThinFloor", 300, 0.02f, 100, Walker::kResetOnGround, 300},
        FloorCase{"FallSpeedNeverReset", 300, 0.02f, 100, Walker::kNeverReset, 600},
        FloorCase{"HouseFloor", 300, 1, 2000, Walker::kSimpleMove, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsCharacterTest, WalkingStopsAtAWall) {
    Solid({-50, -1, -50}, {50, 0, 50});
    Solid({3, 0, -50}, {3.2f, 3, 50});
    CharacterController& mom = Character({0, 0, 0});
    Walker& w = mom.gameObject().AddComponent<Walker>();
    // With no fall speed on the ground the last move is level, so the flags at the end show the
    // wall alone and not the floor.
    w.fall = Walker::kResetOnGround;
    w.velocity = {5, 0, 0};
    engine.RunFrames(60);  // ten units' worth
    Vector3 p = mom.transform().position();
    EXPECT_NEAR(p.x + mom.radius, 3, 1e-4f);
    EXPECT_NEAR(p.y, 0, 1e-4f);
    EXPECT_EQ(mom.collisionFlags, kCollidedSides);
    // She starts on the floor, so unlike in the falling cases every frame counts from the first
    // one.
    EXPECT_TRUE(std::all_of(w.grounded.begin(), w.grounded.end(), [](bool g) { return g; }));
}

TEST_F(PhysicsCharacterTest, AWallFarFromTheOriginStopsItToo) {
    Solid({1000, -1, -5}, {1000.5f, 3, 5});
    CharacterController& mom = Character({990, 0, 0});
    // The tolerance below is wider than near the origin because floats around 1000 are about
    // 0.00006 apart.
    mom.Move({40, 0, 0});
    EXPECT_NEAR(mom.transform().position().x + mom.radius, 1000, 1e-3f);
}

// A turned box's bounds reach as far as its turned half axes do together, to the bit as the
// full quaternion turn of each half axis gives them: whole turns, quarter turns (zeros in the
// quaternion), negative zeros and skewed ones, under a scaled and turned parent.
TEST_F(PhysicsTest, ATurnedBoxReachesAsFarAsItsTurnedHalfAxes) {
    std::mt19937 random(5);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    // Picked turns come first, with zeros and negative zeros in the quaternion, as a shortened
    // calculation could differ there in the sign of a zero. Random ones follow.
    std::vector<Quaternion> turns = {Quaternion::identity(),       {-0.0f, -0.0f, -0.0f, 1},
                                     Quaternion::Euler(0, 90, 0),  Quaternion::Euler(90, 0, 0),
                                     Quaternion::Euler(0, 0, -90), Quaternion::Euler(0, 180, 0)};
    for (int i = 0; i < 200; ++i)
        turns.push_back(
            Quaternion::Euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180)));
    GameObject& parent = engine.CreateObject("Parent");
    // Unequal scales and a turn on the parent make the box's own turn act on half axes that were
    // stretched first.
    parent.transform.SetLocalScale({1.5f, 0.5f, 2});
    parent.transform.SetLocalRotation(Quaternion::Euler(0, 30, 0));
    Collider& box = Volume("Leaf", {1, 0, -2}, false, {0.1f, 2, 1.2f}, &parent);
    box.center = {0.3f, 1, -0.2f};
    for (const Quaternion& turn : turns) {
        box.transform().SetLocalRotation(turn);
        const Transform::World t = box.transform().world();
        // Scale is applied to the half size before the turn. The reach along a world axis is then
        // the sum of what each turned half axis adds to it: a flat square with half side 1 turned
        // 45 degrees reaches 0.707 + 0.707 = 1.414.
        const Vector3 h = Vector3::Scale(t.scale, box.size) * 0.5f;
        const Vector3 ax = t.rotation * Vector3{h.x, 0, 0}, ay = t.rotation * Vector3{0, h.y, 0},
                      az = t.rotation * Vector3{0, 0, h.z};
        const Vector3 half{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                           std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                           std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
        // The centre offset takes the same path, scaled and then turned, before the position is
        // added.
        const Vector3 c = t.position + t.rotation * Vector3::Scale(t.scale, box.center);
        const Bounds want{c - half, c + half}, got = box.bounds();
        // Compares bytes, so even a zero of the other sign fails.
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0)
            << turn.x << " " << turn.y << " " << turn.z << " " << turn.w;
    }
}

// The step files each collider at its bounds as they are now, keeping how far it reaches while
// its object only moves: after each change the bounds it filed are, to the bit, bounds().
struct FiledCase {
    const char* name;
    // Applied after the leaf's own move in the same step, so a reach kept from earlier steps can
    // be out of date in both ways at once.
    std::function<void(Collider& leaf, GameObject& parent)> change;
};

class PhysicsFiledTest : public PhysicsTest, public ::testing::WithParamInterface<FiledCase> {};

TEST_P(PhysicsFiledTest, TheFiledBoundsAreThoseOfNow) {
    GameObject& parent = engine.CreateObject("Parent");
    parent.transform.SetLocalRotation(Quaternion::Euler(0, 30, 0));
    Collider& leaf = Volume("Leaf", {1, 0, -2}, false, {0.1f, 2, 1.2f}, &parent);
    leaf.center = {0.3f, 1, -0.2f};
    leaf.transform().SetLocalRotation(Quaternion::Euler(0, 50, 0));
    // Step 0 only moves the leaf, so a reach is on file before the first change. For a case that
    // sets a fixed value, step 2 repeats it and so checks that plain moving works with the new
    // reach.
    for (int step = 0; step < 3; ++step) {
        // Walking on with the change made each time: a kept reach must follow all of it.
        leaf.transform().SetLocalPosition(leaf.transform().localPosition() + Vector3{0.25f, 0, 0});
        if (step > 0) GetParam().change(leaf, parent);
        engine.Step();
        const Bounds now = leaf.bounds(), filed = leaf.filedBounds();
        ASSERT_EQ(std::memcmp(&now, &filed, sizeof now), 0) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PhysicsFiledTest,
    ::testing::Values(FiledCase{"OnlyMoved", [](Collider&, GameObject&) {}},
                      FiledCase{"Turned",
                                [](Collider& leaf, GameObject&) {
                                    leaf.transform().SetLocalRotation(
                                        leaf.transform().localRotation() *
                                        Quaternion::Euler(0, 20, 0));
                                }},
                      FiledCase{"ParentTurned",
                                [](Collider&, GameObject& parent) {
                                    parent.transform.SetLocalRotation(Quaternion::Euler(10, 75, 0));
                                }},
                      FiledCase{"ParentScaled",
                                [](Collider&, GameObject& parent) {
                                    parent.transform.SetLocalScale({1.5f, 0.5f, 2});
                                }},
                      FiledCase{"Resized",
                                [](Collider& leaf, GameObject&) {
                                    leaf.size = {2, 1, 0.5f};
                                }},
                      FiledCase{"Recentred",
                                [](Collider& leaf, GameObject&) {
                                    leaf.center = {-1, 0, 2};
                                }},
                      FiledCase{
                          "MadeASphere",
                          [](Collider& leaf, GameObject&) { leaf.shape = ColliderShape::Sphere; }},
                      FiledCase{"SphereGrown",
                                [](Collider& leaf, GameObject&) {
                                    leaf.shape = ColliderShape::Sphere;
                                    // Grows again each time, so the reach must follow the radius
                                    // even when the shape was a sphere already.
                                    leaf.radius += 0.5f;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Boxes far apart over a wide field, negative coordinates included, fill hundreds of grid
// cells: a query over each box finds it and nothing else, and one moved is found where it went.
TEST_F(PhysicsTest, AQueryFindsEachBoxOfAWideFieldAndNoOther) {
    // Places run from -108 to 99 on both axes, 9 apart. A query reaches 1 from a box's centre
    // while the next box's near face is 8.5 away, so finding a second one would be an error.
    constexpr int kSide = 24;  // 576 boxes, each in cells of its own
    std::vector<Collider*> boxes;
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z)
            boxes.push_back(
                &Volume("Box", {(x - kSide / 2) * 9.0f, 0, (z - kSide / 2) * 9.0f}, false));
    engine.Step();
    // One query object serves every place in turn, so nothing of an earlier answer may linger in
    // found().
    SolidQuery query;
    for (Collider* box : boxes) {
        const Vector3 at = box->transform().position();
        engine.physics().SolidColliders({at - Vector3{1, 1, 1}, at + Vector3{1, 1, 1}}, query);
        ASSERT_EQ(query.found(), std::vector<Collider*>{box}) << at.x << "," << at.z;
    }
    Collider& moved = *boxes.front();
    // Goes far outside the field the others fill, to a place where nothing was filed before.
    moved.transform().SetLocalPosition({1000, 0, -1000});
    engine.Step();
    engine.physics().SolidColliders({{999, -1, -1001}, {1001, 1, -999}}, query);
    EXPECT_EQ(query.found(), std::vector<Collider*>{&moved});
}

// A box stepped onto, just short of and just past the grid's cell edges (either side of zero)
// is filed where it now stands: a small query at each place finds it, and a kept one drifting
// with it too.
TEST_F(PhysicsTest, ABoxSteppedOverCellEdgesIsFoundWhereItStands) {
    // Half of 0.5 is 0.25, so at 3.75 the box ends exactly at 4, and at 4.25 it begins there. The
    // places around 8 and below zero do the same at other edges.
    Collider& box = Volume("Box", {0, 0, 0}, false, {0.5f, 1, 0.5f});
    // The closest floats on either side of 4, to catch rounding that would file the box one cell
    // off.
    const float below4 = std::nextafter(4.0f, 0.0f), above4 = std::nextafter(4.0f, 8.0f);
    const float places[] = {0.0f,  -0.0f,   0.25f,   -0.25f, 3.75f,  below4 - 0.25f,
                            3.75f, 4.25f,   above4,  4.0f,   -3.75f, -4.25f,
                            -4.0f, -below4, -above4, 7.75f,  8.25f,  -8.25f};
    SolidQuery kept;
    for (const float x : places) {
        // Using -x for z crosses an edge upwards on one axis and downwards on the other in the
        // same step.
        box.transform().SetLocalPosition({x, 0, -x});
        engine.Step();
        const Vector3 at = box.transform().position();
        // The query's half size of 0.1 lies inside the box, so it must find it wherever it stands.
        const Bounds near{at - Vector3{0.1f, 0.1f, 0.1f}, at + Vector3{0.1f, 0.1f, 0.1f}};
        engine.physics().SolidColliders(near, kept);
        EXPECT_EQ(kept.found(), std::vector<Collider*>{&box}) << x;
        // Asked after the kept query at the same place, so an error in just one of them shows
        // which route went wrong.
        SolidQuery fresh;
        engine.physics().SolidColliders(near, fresh);
        EXPECT_EQ(fresh.found(), std::vector<Collider*>{&box}) << x;
    }
}

// A kept query must answer exactly as a fresh one would, whatever changed between two asks:
// boxes moving between steps (found by the query itself), switched off and on, destroyed,
// turned into triggers or spheres and back, parents moving, static ones woken; regions that
// stand and regions that drift, within their cells and across them. When it says the answer
// is the last one, the boxes and their bounds are those it gave last time.
TEST_F(PhysicsTest, AKeptQueryAnswersAsAFreshOne) {
    std::mt19937 random(11);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    GameObject& group = engine.CreateObject("Group");
    // A destroyed collider leaves its Ref behind reading as null, which meddle skips.
    std::vector<Ref<Collider>> crowd;
    auto make = [&] {
        GameObject* parent = chance(0.3) ? &group : nullptr;
        Collider& c =
            Volume("C", {uniform(-10, 10), uniform(-1, 1), uniform(-10, 10)}, chance(0.15),
                   {uniform(0.2f, 4), uniform(0.2f, 2), uniform(0.2f, 4)}, parent);
        if (chance(0.1)) c.shape = ColliderShape::Sphere;
        // Never static under the group, which moves while its children are on.
        c.isStatic = !parent && chance(0.4);
        crowd.push_back(c);
    };
    for (int i = 0; i < 60; ++i)
        make();
    // The last region is wide enough to cover the whole starting crowd, so changes to almost any
    // box touch at least one kept answer.
    const Bounds standing[] = {{{-3, -1, -3}, {3, 2, 3}},
                               {{-9, 0, 2}, {-1, 1, 4}},
                               {{4, -2, -8}, {5, 2, 8}},
                               {{-30, -5, -30}, {30, 5, 30}}};
    // As a camera's sweep trails a walker: a small step each ask, a cell boundary now and then.
    struct Drift {
        Bounds start;
        Vector3 step;
    };
    // Two asks a step over 400 steps make 800, so the first region drifts 40 units along x and the
    // second 32 along z, from one side of the crowd to the other.
    const Drift drifting[] = {{{{-10, 0, -1}, {-9, 2, 3}}, {0.05f, 0, 0}},
                              {{{2, -1, 9}, {6, 1, 10}}, {0, 0, -0.04f}}};
    constexpr size_t kRegions = std::size(standing) + std::size(drifting);
    SolidQuery kept[kRegions];
    // Each kept answer as it was given, its boxes' bounds read then (a box may be gone since).
    std::vector<Collider*> lastFound[kRegions];
    std::vector<Bounds> lastBounds[kRegions];
    int reused = 0;
    int asks = 0;
    auto ask = [&](int step) {
        ++asks;
        for (size_t r = 0; r < kRegions; ++r) {
            Bounds region =
                r < std::size(standing) ? standing[r] : drifting[r - std::size(standing)].start;
            if (r >= std::size(standing)) {
                // Worked out from the start and the number of asks instead of added up, so
                // rounding does not build up over the run.
                const Vector3 by =
                    drifting[r - std::size(standing)].step * static_cast<float>(asks);
                region = {region.min + by, region.max + by};
            }
            // A true result claims that nothing changed since this query's last answer, so a
            // caller may go on using what it derived from it. That claim is checked against the
            // saved boxes, in order, and their saved bounds.
            if (engine.physics().SolidColliders(region, kept[r])) {
                ++reused;
                ASSERT_EQ(kept[r].found(), lastFound[r]) << "step " << step << ", region " << r;
                for (size_t i = 0; i < lastFound[r].size(); ++i)
                    ASSERT_EQ(kept[r].found()[i]->filedBounds(), lastBounds[r][i])
                        << "step " << step << ", region " << r;
            }
            // Saved after every ask, reused or not, so the next comparison is with the answer just
            // before it.
            lastFound[r] = kept[r].found();
            lastBounds[r].clear();
            for (const Collider* c : lastFound[r])
                lastBounds[r].push_back(c->filedBounds());
            // Has no past answer to reuse, so it must search anew and serves as the reference.
            SolidQuery fresh;
            engine.physics().SolidColliders(region, fresh);
            // As sets: a query files anew what the one before it found moved, so the grid's
            // order may differ from one ask to the next.
            auto a = kept[r].found(), b = fresh.found();
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "step " << step << ", region " << r;
        }
    };
    auto meddle = [&] {
        for (Ref<Collider>& ref : crowd) {
            Collider* c = ref.get();
            if (!c) continue;
            // A live static box is left in place and keeps its shape, but it may still be woken,
            // switched off or destroyed. After any of these the other changes are open to it.
            const bool still = c->isStatic && c->live();
            if (!still && chance(0.04))
                c->transform().SetLocalPosition(c->transform().localPosition() +
                                                Vector3{uniform(-1, 1), 0, uniform(-1, 1)});
            if (!still && chance(0.01)) c->isTrigger = !c->isTrigger;
            if (!still && chance(0.01))
                c->shape =
                    c->shape == ColliderShape::Box ? ColliderShape::Sphere : ColliderShape::Box;
            if (still && chance(0.01)) c->Wake();
            if (chance(0.01)) c->SetEnabled(!c->enabled());
            // Last for this collider, as nothing may use it once it is destroyed.
            if (chance(0.002)) engine.Destroy(c->gameObject());
        }
        // Shifts all the boxes under the group at once without a change to any box itself.
        if (chance(0.03))
            group.transform.SetLocalPosition(group.transform.localPosition() +
                                             Vector3{uniform(-2, 2), 0, 0});
        if (chance(0.02)) make();
    };
    for (int step = 0; step < 400; ++step) {
        meddle();
        // An ASSERT inside the lambda ends just that call. The loop goes on, so one fault may be
        // reported for several steps, and the first is the one to look at.
        ask(step);  // between steps, as a camera or a walk asks in the frame
        engine.Step();
        ask(step);
    }
    // With 800 asks over six regions there are 4800 chances to reuse an answer. Without this check
    // a query that always searched anew would pass, and the comparison with the saved answers
    // would never run.
    EXPECT_GT(reused, 100) << "the answers were kept often enough to be tested";
}

}  // namespace
}  // namespace momsim
