#include "platform/object.h"

#include <cstdio>
#include <functional>
#include <map>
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
struct ActivityCase {
    const char* what;
    std::function<void(std::map<std::string, GameObject*>&)> steps;
    std::vector<std::string> inactive;  // expected afterwards
};

class ActivityCacheTest : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(ActivityCacheTest, FollowsSetActiveAndSetParent) {
    const ActivityCase& c = GetParam();
    Engine engine;
    std::map<std::string, GameObject*> o;
    o["A"] = &engine.CreateObject("A");
    o["B"] = &engine.CreateObject("B", o["A"]);
    o["C"] = &engine.CreateObject("C", o["B"]);
    o["D"] = &engine.CreateObject("D", o["A"]);
    o["E"] = &engine.CreateObject("E");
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
