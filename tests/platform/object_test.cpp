#include "platform/object.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim {
namespace {

// activeInHierarchy by its definition: it and every ancestor active.
bool ActiveByDefinition(const GameObject& g) {
    for (const GameObject* p = &g; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// --- the cached activity

// A small tree, A > B > C and A > D, plus a lone root E; each step changes it, and every object
// must then read as active exactly when the definition says so.
// A under nothing, B and D under A, C under B, and E on its own.
std::map<std::string, GameObject*> SmallTree(Engine& engine) {
    std::map<std::string, GameObject*> o;
    o["A"] = &engine.CreateObject("A");
    o["B"] = &engine.CreateObject("B", o["A"]);
    o["C"] = &engine.CreateObject("C", o["B"]);
    o["D"] = &engine.CreateObject("D", o["A"]);
    o["E"] = &engine.CreateObject("E");
    return o;
}

struct ActivityCase {
    const char* what;
    std::function<void(std::map<std::string, GameObject*>&)> steps;
    std::vector<std::string> inactive;  // expected afterwards
};

class ActivityCacheTest : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(ActivityCacheTest, FollowsSetActiveAndSetParent) {
    const ActivityCase& c = GetParam();
    Engine engine;
    std::map<std::string, GameObject*> o = SmallTree(engine);
    c.steps(o);
    std::vector<std::string> inactive;
    for (auto& [name, g] : o) {
        EXPECT_EQ(g->activeInHierarchy(), ActiveByDefinition(*g)) << c.what << ": " << name;
        if (!g->activeInHierarchy()) inactive.push_back(name);
    }
    EXPECT_EQ(inactive, c.inactive) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ActivityCacheTest,
    ::testing::Values(ActivityCase{"nothing changed", [](auto&) {}, {}},
                      ActivityCase{"a root off takes its whole tree",
                                   [](auto& o) { o["A"]->SetActive(false); },
                                   {"A", "B", "C", "D"}},
                      ActivityCase{"a middle object off takes only its subtree",
                                   [](auto& o) { o["B"]->SetActive(false); },
                                   {"B", "C"}},
                      ActivityCase{"back on again",
                                   [](auto& o) {
                                       o["A"]->SetActive(false);
                                       o["A"]->SetActive(true);
                                   },
                                   {}},
                      ActivityCase{"a child off stays off when its parent comes back",
                                   [](auto& o) {
                                       o["C"]->SetActive(false);
                                       o["A"]->SetActive(false);
                                       o["A"]->SetActive(true);
                                   },
                                   {"C"}},
                      ActivityCase{"moved under an inactive parent",
                                   [](auto& o) {
                                       o["E"]->SetActive(false);
                                       o["B"]->SetParent(o["E"]);
                                   },
                                   {"B", "C", "E"}},
                      ActivityCase{"moved out from under an inactive parent",
                                   [](auto& o) {
                                       o["A"]->SetActive(false);
                                       o["B"]->SetParent(o["E"]);
                                   },
                                   {"A", "D"}},
                      ActivityCase{"made a root while its old parent is off",
                                   [](auto& o) {
                                       o["B"]->SetActive(false);
                                       o["C"]->SetParent(nullptr);
                                   },
                                   {"B"}},
                      ActivityCase{"an inactive object moved keeps its own state",
                                   [](auto& o) {
                                       o["C"]->SetActive(false);
                                       o["C"]->SetParent(o["E"]);
                                       o["E"]->SetActive(false);
                                       o["E"]->SetActive(true);
                                   },
                                   {"C"}},
                      ActivityCase{"a parent switched off after its child moved away",
                                   [](auto& o) {
                                       o["B"]->SetParent(o["D"]);
                                       o["A"]->SetActive(false);
                                       o["B"]->SetParent(o["E"]);
                                   },
                                   {"A", "D"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Meddles from inside its object's teardown: switches its grandparent off while it goes, and
// leaves a new child on itself, which lives on as a root.
class TeardownMeddler : public Component {
public:
    Ref<GameObject> grandparent;
    Ref<GameObject>* orphan = nullptr;
    bool* sawActive = nullptr;
    bool* orphanSawActive = nullptr;
    void OnDestroy() override {
        grandparent->SetActive(false);
        *sawActive = gameObject().activeInHierarchy();
        GameObject& g = Engine::Get().CreateObject("Orphan", &gameObject());
        *orphan = &g;
        *orphanSawActive = g.activeInHierarchy();
    }
};

// A child destroyed with its parent is taken off the parent's list before its hooks run, so the
// grandparent's SetActive cannot reach it: what it and the objects left read must still be right.
TEST(ActivityCacheTeardown, ObjectsReadTheirRealActivityDuringAndAfterATeardown) {
    Engine engine;
    GameObject& root = engine.CreateObject("Root");
    GameObject& parent = engine.CreateObject("Parent", &root);
    GameObject& kept = engine.CreateObject("Kept", &root);
    GameObject& child = engine.CreateObject("Child", &parent);
    Ref<GameObject> orphan;
    bool sawActive = true, orphanSawActive = true;
    auto& meddler = child.AddComponent<TeardownMeddler>();
    meddler.grandparent = &root;
    meddler.orphan = &orphan;
    meddler.sawActive = &sawActive;
    meddler.orphanSawActive = &orphanSawActive;
    engine.Step();
    engine.Destroy(parent);
    EXPECT_FALSE(sawActive) << "its grandparent was switched off while it went";
    EXPECT_FALSE(orphanSawActive) << "made under an object whose grandparent is off";
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->parent(), nullptr);
    EXPECT_TRUE(orphan->activeInHierarchy());
    EXPECT_FALSE(root.activeInHierarchy());
    EXPECT_FALSE(kept.activeInHierarchy());
    root.SetActive(true);
    EXPECT_TRUE(kept.activeInHierarchy());
}

// --- paths

// An object's path joins the names from its root down, however deep it sits and whatever its
// names' lengths; an object destroyed keeps that path for the handles that pointed at it.
TEST(ObjectPath, JoinsTheNamesFromTheRootAtAnyDepth) {
    const char* names[] = {"Canvas", "", "a_name_longer_than_any_short_string_keeps", "B[3]"};
    for (size_t depth : {1u, 2u, 31u, 32u, 33u, 64u, 65u, 100u}) {
        SCOPED_TRACE(depth);
        Engine engine;
        GameObject* g = nullptr;
        std::string expected;
        for (size_t i = 0; i < depth; ++i) {
            std::string name = names[i % std::size(names)];
            expected += (i ? "/" : "") + name;
            g = &engine.CreateObject(name, g);
        }
        EXPECT_EQ(g->path(), expected);
        const uint32_t slot = g->slot(), generation = g->generation();
        GameObject* root = g;
        while (root->parent())
            root = root->parent();
        engine.Destroy(*root);
        EXPECT_EQ(ObjectRegistry::Get().DescribeEmpty(slot, generation),
                  "its target \"" + expected + "\" was destroyed");
    }
}

// A destroyed object's parent writes its path once and lends it to the children that go after;
// a tree that changed shape since must not lend a path from before.
struct KeptPathCase {
    const char* what;
    const char* target;
    std::function<void(Engine&, std::map<std::string, GameObject*>&)> steps;
    std::string expected;
};

class KeptPathTest : public ::testing::TestWithParam<KeptPathCase> {};

TEST_P(KeptPathTest, NamesThePathTheObjectHadWhenItWent) {
    const KeptPathCase& c = GetParam();
    Engine engine;
    std::map<std::string, GameObject*> o = SmallTree(engine);
    const Ref<GameObject> target = o[c.target];
    const uint32_t slot = target->slot(), generation = target->generation();
    // C goes first, so A's and B's paths are written while the tree has its first shape.
    engine.Destroy(*o["C"]);
    c.steps(engine, o);
    ASSERT_FALSE(target) << c.what;
    EXPECT_EQ(ObjectRegistry::Get().DescribeEmpty(slot, generation),
              "its target \"" + c.expected + "\" was destroyed")
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KeptPathTest,
    ::testing::Values(KeptPathCase{"the first to go", "C", [](auto&, auto&) {}, "A/B/C"},
                      KeptPathCase{"a sibling of the tree as it was", "D",
                                   [](Engine& e, auto& o) { e.Destroy(*o["D"]); }, "A/D"},
                      KeptPathCase{"moved under another parent", "B",
                                   [](Engine& e, auto& o) {
                                       o["B"]->SetParent(o["E"]);
                                       e.Destroy(*o["B"]);
                                   },
                                   "E/B"},
                      KeptPathCase{"made a root", "B",
                                   [](Engine& e, auto& o) {
                                       o["B"]->SetParent(nullptr);
                                       e.Destroy(*o["B"]);
                                   },
                                   "B"},
                      KeptPathCase{"under a parent that moved", "D",
                                   [](Engine& e, auto& o) {
                                       o["A"]->SetParent(o["E"]);
                                       e.Destroy(*o["E"]);
                                   },
                                   "E/A/D"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// --- the store of blocks

#if defined(__SANITIZE_ADDRESS__)
// Objects come from the engine's store, not the heap; under AddressSanitizer the store still
// catches what the heap would: a block handed back twice, or an object read after it went.
TEST(ObjectStoreDeathTest, CatchesWhatTheHeapWould) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* block = TakeBlock(48);
            GiveBlock(block, 48);
            GiveBlock(block, 48);
        },
        "handed back twice");
    EXPECT_DEATH(
        {
            Engine engine;
            GameObject* gone = &engine.CreateObject("Gone");
            engine.Destroy(*gone);
            std::printf("%d\n", gone->activeSelf() ? 1 : 0);
        },
        "use-after-poison");
}
#endif
// --- the kept world values

Transform::World WorldByDefinition(const GameObject& g) {
    const GameObject* p = g.parent();
    if (!p)
        return {g.transform.localPosition(), g.transform.localRotation(), g.transform.localScale()};
    return g.transform.Under(WorldByDefinition(*p));
}

bool SameBits(const Transform::World& a, const Transform::World& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same tree as above, every world value read once before each change, so that each read
// afterwards comes from what the transforms kept: it must be the definition's to the bit, and
// the stamps must move for exactly the objects whose world may have changed.
struct WorldCase {
    const char* what;
    std::function<void(std::map<std::string, GameObject*>&)> change;
    std::vector<std::string> moved;  // whose stamps move on
};

class WorldCacheTest : public ::testing::TestWithParam<WorldCase> {};

TEST_P(WorldCacheTest, KeptValuesFollowEveryChange) {
    const WorldCase& c = GetParam();
    Engine engine;
    std::map<std::string, GameObject*> o = SmallTree(engine);
    o["A"]->transform.SetLocalPosition({1, 2, 3});
    o["A"]->transform.SetLocalRotation(Quaternion::Euler(10, 20, 30));
    o["B"]->transform.SetLocalPosition({0.5f, 0, -2});
    o["B"]->transform.SetLocalScale({2, 2, 0.5f});
    o["C"]->transform.SetLocalPosition({1, 1, 1});
    o["D"]->transform.SetLocalRotation(Quaternion::Euler(0, 90, 0));
    o["E"]->transform.SetLocalPosition({-4, 0, 7});
    std::map<std::string, uint32_t> stamps;
    for (auto& [name, g] : o) {
        EXPECT_TRUE(SameBits(g->transform.world(), WorldByDefinition(*g))) << name;
        stamps[name] = g->transform.changeStamp();
    }
    c.change(o);
    // The rotation and the position read alone, before any read has worked the kept values out
    // again.
    for (auto& [name, g] : o) {
        const Quaternion alone = g->transform.rotationAlone();
        const Vector3 at = g->transform.positionAlone();
        const Transform::World defined = WorldByDefinition(*g);
        EXPECT_EQ(std::memcmp(&alone, &defined.rotation, sizeof alone), 0)
            << c.what << ": " << name;
        EXPECT_EQ(std::memcmp(&at, &defined.position, sizeof at), 0) << c.what << ": " << name;
    }
    std::vector<std::string> moved;
    for (auto& [name, g] : o) {
        EXPECT_TRUE(SameBits(g->transform.world(), WorldByDefinition(*g)))
            << c.what << ": " << name;
        EXPECT_EQ(g->transform.position(), WorldByDefinition(*g).position)
            << c.what << ": " << name;
        if (g->transform.changeStamp() != stamps[name]) moved.push_back(name);
    }
    EXPECT_EQ(moved, c.moved) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, WorldCacheTest,
    ::testing::Values(
        WorldCase{"nothing changed", [](auto&) {}, {}},
        WorldCase{"the same values written again",
                  [](auto& o) {
                      Transform& t = o["B"]->transform;
                      t.SetLocalPosition(t.localPosition());
                      t.SetLocalRotation(t.localRotation());
                      t.SetLocalScale(t.localScale());
                  },
                  {}},
        WorldCase{"a root moved takes its whole tree",
                  [](auto& o) {
                      o["A"]->transform.SetLocalPosition({0, 0, 1});
                  },
                  {"A", "B", "C", "D"}},
        WorldCase{"a middle object turned takes its subtree",
                  [](auto& o) { o["B"]->transform.SetLocalRotation(Quaternion::Euler(0, 5, 0)); },
                  {"B", "C"}},
        WorldCase{"a middle object scaled takes its subtree",
                  [](auto& o) {
                      o["B"]->transform.SetLocalScale({1, 1, 1});
                  },
                  {"B", "C"}},
        WorldCase{"a leaf placed in world space",
                  [](auto& o) {
                      o["C"]->transform.SetPosition({9, 9, 9});
                  },
                  {"C"}},
        WorldCase{"moved twice with no read between",
                  [](auto& o) {
                      o["B"]->transform.SetLocalPosition({3, 0, 0});
                      o["A"]->transform.SetLocalPosition({0, 3, 0});
                  },
                  {"A", "B", "C", "D"}},
        WorldCase{"read between two moves",
                  [](auto& o) {
                      o["A"]->transform.SetLocalPosition({0, 3, 0});
                      o["C"]->transform.world();
                      o["A"]->transform.SetLocalPosition({0, 4, 0});
                  },
                  {"A", "B", "C", "D"}},
        WorldCase{
            "moved under another parent", [](auto& o) { o["B"]->SetParent(o["E"]); }, {"B", "C"}},
        WorldCase{"the new parent moved after a reparent",
                  [](auto& o) {
                      o["B"]->SetParent(o["E"]);
                      o["C"]->transform.world();
                      o["E"]->transform.SetLocalPosition({0, 0, 0});
                  },
                  {"B", "C", "E"}},
        WorldCase{"the old parent moved after a reparent",
                  [](auto& o) {
                      o["B"]->SetParent(nullptr);
                      o["C"]->transform.world();
                      o["A"]->transform.SetLocalPosition({5, 5, 5});
                  },
                  {"A", "B", "C", "D"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A child left on its parent when the parent is deleted becomes a root: its world values are
// its local ones from then on.
TEST(WorldCache, AChildOfADeletedParentStandsWhereItsLocalValuesSay) {
    Engine engine;
    auto parent = std::make_unique<GameObject>("Parent", 0);
    parent->transform.SetLocalPosition({10, 0, 0});
    GameObject& child = engine.CreateObject("Child");
    child.SetParent(parent.get());
    child.transform.SetLocalPosition({1, 0, 0});
    EXPECT_EQ(child.transform.position(), (Vector3{11, 0, 0}));
    const uint32_t stamp = child.transform.changeStamp();
    parent.reset();
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(child.transform.position(), (Vector3{1, 0, 0}));
    EXPECT_NE(child.transform.changeStamp(), stamp);
}

// Moves its grandparent from inside its own teardown, when it is no longer on its parent's
// list, and reads where it stands.
class TeardownMover : public Component {
public:
    Ref<GameObject> grandparent;
    Vector3* seen = nullptr;
    void OnDestroy() override {
        grandparent->transform.SetLocalPosition({100, 0, 0});
        *seen = transform().position();
    }
};

TEST(WorldCache, AnObjectGoingReadsWhereItStandsAfterItsGrandparentMoved) {
    Engine engine;
    GameObject& root = engine.CreateObject("Root");
    GameObject& parent = engine.CreateObject("Parent", &root);
    GameObject& child = engine.CreateObject("Child", &parent);
    child.transform.SetLocalPosition({1, 0, 0});
    Vector3 seen;
    auto& mover = child.AddComponent<TeardownMover>();
    mover.grandparent = &root;
    mover.seen = &seen;
    engine.Step();
    EXPECT_EQ(child.transform.position(), (Vector3{1, 0, 0}));
    engine.Destroy(parent);
    EXPECT_EQ(seen, (Vector3{101, 0, 0}));
}

// --- exact component types

class Base : public Component {};
class Derived final : public Base {};
class Other final : public Component {};

TEST(IsExactly, TellsTheClassAComponentWasMadeAs) {
    Engine engine;
    GameObject& g = engine.CreateObject("G");
    Component& base = g.AddComponent<Base>();
    Component& derived = g.AddComponent<Derived>();
    Component& collider = g.AddComponent<Collider>();
    Derived loose;  // made without AddComponent: told by its dynamic type
    struct Row {
        const Component& c;
        bool base, derived, collider;
    } rows[] = {
        {base, true, false, false},
        {derived, false, true, false},
        {collider, false, false, true},
        {loose, false, true, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsExactly<Base>(r.c), r.base);
        EXPECT_EQ(IsExactly<Derived>(r.c), r.derived);
        EXPECT_EQ(IsExactly<Collider>(r.c), r.collider);
        EXPECT_FALSE(IsExactly<Other>(r.c));
    }
    EXPECT_EQ(g.GetComponent<Derived>(), &derived);
    EXPECT_EQ(g.GetComponent<Collider>(), &collider);
    EXPECT_EQ(g.GetComponent<Base>(), &base);  // the first that is one, by dynamic_cast
    EXPECT_EQ(g.GetComponent<Other>(), nullptr);
}

}  // namespace
}  // namespace momsim
