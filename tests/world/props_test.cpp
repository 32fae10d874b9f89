/*
 * Tests the openable prop, the pointer ray and camera conversions, the fan, the timer label and
 * the scene switch in small engines built by hand. A tap is made by projecting a world point to
 * the screen, putting the pointer there with the button down and stepping one frame; the prop's
 * state, animator, tween and log lines are then read. The pointer queries are also tested by
 * themselves, with distances that can be worked out on paper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/camera_view.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "world/fan.h"
#include "world/openable_prop.h"
#include "world/scene_switch.h"
#include "world/timer_script.h"

namespace momsim {
namespace {

using Kind = OpenableProp::Kind;

// A prop at the origin with its collider and animator, a camera looking at it from the south,
// and the player's rigs (the first one in play).
class PropTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject& g = engine.CreateObject("Curtains");
        auto& box = g.AddComponent<Collider>();
        // The collider spans x from -0.9 to 0.9 and y from 0 to 2, so the default tap hits its
        // middle and a tap at x = 3 misses.
        box.center = {0, 1, 0};
        box.size = {1.8f, 2, 0.2f};
        prop = &g.AddComponent<OpenableProp>();
        animator = &g.AddComponent<Animator>();
        prop->animator = animator;
        GameObject& drape = engine.CreateObject("CurtainLeft", &g);
        motion = &drape.AddComponent<Tween>();
        motion->property = TweenProperty::Position;
        motion->toVector = {-1, 0, 0};
        prop->motion = {motion};
        for (int i = 0; i < 2; ++i) {
            GameObject& rig = engine.CreateObject("motherClothes[" + std::to_string(i) + "]");
            // The active rig is the second one, so a prop that simply measured from the first
            // entry would fail the reach test.
            rig.SetActive(i == 1);
            prop->player.push_back(&rig);
        }
        eye = &engine.CreateObject("playerCamera");
        eye->transform.SetPosition({0, 1, -8});
        eye->AddComponent<Camera>();
        engine.Step();
    }
    // Stays the second rig even after a test has switched to the first.
    GameObject& Player() const { return *prop->player[1]; }
    // A finger down this frame where the prop's collider shows.
    void Tap(const Vector3& world = {0, 1, 0}) {
        Vector3 at;
        // A failed assert here leaves only Tap, not the test that called it.
        ASSERT_TRUE(WorldToScreenPoint(*eye->GetComponent<Camera>(), world,
                                       engine.app().screenWidth, engine.app().screenHeight, at));
        engine.input().pointerPosition = at;
        engine.input().buttonDown = true;
        engine.Step();
    }
    // Reads the trace from its start, so callers compare with an earlier count to find the new
    // lines.
    std::vector<std::string> Logs() const {
        std::vector<std::string> lines;
        for (const auto& e : engine.trace())
            if (e.kind == "log") lines.push_back(e.fields.value("text", ""));
        return lines;
    }

    Engine engine;
    OpenableProp* prop = nullptr;
    Animator* animator = nullptr;
    Tween* motion = nullptr;
    GameObject* eye = nullptr;
};

// Each kind plays its own states and says its own lines; two taps in two frames open and close
// it again, nothing blocks the second.
TEST_F(PropTest, EachKindOpensAndClosesWithItsStatesAndLines) {
    struct Case {
        Kind kind;
        const char *open, *close, *openText, *closeText;
    } cases[] = {
        {Kind::curtain, "H_Curtain_Open", "H_Curtain_Close", "you are opening the door",
         "you are closing the door"},
        {Kind::doubleDoor, "ddopen", "ddclose", "you are opening the door",
         "you are closing the door"},
        {Kind::stretcher, "stretcherdrop", "stretcherlift", "you dropping it",
         "you are lifting it"},
    };
    // Ties the table to the list of kinds, so a new kind fails here until it gets a case.
    ASSERT_EQ(OpenableProp::Kinds().size(), std::size(cases));
    Player().transform.SetPosition({0, 0, -3});
    // One prop serves all the cases: each ends closed, so the next one's first tap opens it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        prop->kind = c.kind;
        const size_t logs = Logs().size();
        Tap();
        EXPECT_TRUE(prop->open());
        EXPECT_EQ(animator->state(), c.open);
        EXPECT_TRUE(motion->playing() && motion->forward());
        // The tween is still on its way out, so this tap has to turn it round instead of waiting
        // for its end.
        Tap();
        EXPECT_FALSE(prop->open());
        EXPECT_EQ(animator->state(), c.close);
        EXPECT_FALSE(motion->forward());
        const auto lines = Logs();
        // One line per tap, asserted before indexing so that a missing line cannot cause a read
        // past the end.
        ASSERT_EQ(lines.size(), logs + 2);
        EXPECT_EQ(lines[logs], c.openText);
        EXPECT_EQ(lines[logs + 1], c.closeText);
    }
}

// The reach is strictly under 15 units. The state carries over between cases, so each compares
// with the state before its tap: the first opens the prop, the next two leave it open and the last
// closes it.
TEST_F(PropTest, OnlyATapFromWithinReachCounts) {
    struct Case {
        const char* what;
        Vector3 player;
        bool toggles;
    } cases[] = {
        {"14.9 away", {0, 0, -14.9f}, true},
        {"15 away", {0, 0, -15}, false},
        {"20 away, to the side", {20, 0, 0}, false},
        {"beside it", {1, 0, -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player().transform.SetPosition(c.player);
        const bool before = prop->open();
        Tap();
        EXPECT_EQ(prop->open() != before, c.toggles);
    }
}

// Each refused tap must leave the prop closed for the next check to mean anything. The final tap
// does open it, which shows that the refusals came from the conditions and not from a broken
// setup.
TEST_F(PropTest, NothingCountsWithoutAFingerDownOverItOrWithoutAPlayer) {
    Player().transform.SetPosition({0, 0, -3});
    // The pointer rests over it, no finger goes down.
    engine.input().pointerPosition = {960, 400, 0};
    engine.RunFrames(3);
    EXPECT_FALSE(prop->open());
    // A finger down beside it.
    Tap({3, 1, 0});
    EXPECT_FALSE(prop->open());
    // A wall between the eye and the prop takes the tap.
    GameObject& wall = engine.CreateObject("Wall");
    // Halfway between the eye at z = -8 and the prop at z = 0, covering the line of sight at
    // height 1.
    wall.transform.SetPosition({0, 1, -4});
    wall.AddComponent<Collider>().size = {4, 4, 0.2f};
    engine.Step();
    Tap();
    EXPECT_FALSE(prop->open());
    // Left standing, the wall would block the next tap too and hide whether the missing rig does.
    engine.Destroy(wall);
    engine.Step();
    // No rig in play: no reach to measure.
    Player().SetActive(false);
    // The first rig has been inactive since SetUp, so none is active now.
    Tap();
    EXPECT_FALSE(prop->open());
    prop->player[0]->SetActive(true);  // she changed outfits: the rig in play measures
    prop->player[0]->transform.SetPosition({0, 0, -2});
    Tap();
    EXPECT_TRUE(prop->open());
}

// ---- the pointer query

TEST(PointerQuery, TheRayMeetsTheNearestSolidAndTriggersLetItPass) {
    // The shapes keep their default size of one unit across, so the ball's near side is at 6 - 0.5
    // = 5.5 and the crate's at 9 - 0.5 = 8.5. The nearer trigger at z = 2 must not be returned.
    Engine engine;
    struct Body {
        const char* name;
        Vector3 at;
        ColliderShape shape;
        bool trigger;
    } bodies[] = {
        {"Volume", {0, 0, 2}, ColliderShape::Box, true},
        {"Ball", {0, 0, 6}, ColliderShape::Sphere, false},
        {"Crate", {0, 0, 9}, ColliderShape::Box, false},
        {"Aside", {5, 0, 4}, ColliderShape::Box, false},
    };
    for (const Body& b : bodies) {
        GameObject& g = engine.CreateObject(b.name);
        g.transform.SetPosition(b.at);
        auto& c = g.AddComponent<Collider>();
        c.shape = b.shape;
        c.isTrigger = b.trigger;
    }
    engine.Step();
    // Distances are in world units whatever the direction's length. The ray offset by (0.4, 0.4)
    // runs about 0.57 from the axis, outside the ball's radius of 0.5 but inside the crate's half
    // width. The ray towards (5, 0, 4) enters Aside at 0.9 of the way to its centre, and 0.9 times
    // 6.403 is about 5.76.
    struct Case {
        Vector3 origin, direction;
        float maxDistance;
        const char* hit;  // null: nothing
        float distance;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 100, "Ball", 5.5f},
        {{0, 0, 0}, {0, 0, 5}, 100, "Ball", 5.5f},         // any length of direction
        {{0, 0, 0}, {0, 0, 1}, 5, nullptr, 0},             // out of reach
        {{0.4f, 0.4f, 0}, {0, 0, 1}, 100, "Crate", 8.5f},  // past the ball's curve
        {{0, 0, 0}, {5, 0, 4}, 100, "Aside", 5.76f},       // in at x = 4.5
        {{0, 0, 0}, {0, 0, -1}, 100, nullptr, 0},
        {{0, 0, 9}, {0, 0, 1}, 100, "Crate", 0},  // from inside
        {{0, 0, 0}, {0, 0, 0}, 100, nullptr, 0},  // no direction
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool met = engine.physics().Raycast(c.origin, c.direction, hit, c.maxDistance);
        ASSERT_EQ(met, c.hit != nullptr) << (c.hit ? c.hit : "nothing");
        if (!met) continue;
        EXPECT_EQ(hit.collider->gameObject().name, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 0.05f) << c.hit;
    }
}

// A box turns with its object: a door leaf swung round is met where it stands.
TEST(PointerQuery, ATurnedBoxIsMetWhereItStands) {
    // The extents are those of the world-aligned box round the turned leaf: at 90 degrees 2 and
    // 0.2 change places, and at 45 both become 2.2 divided by the square root of 2, about 1.556.
    struct Case {
        float yaw;
        Vector3 extents;
    } cases[] = {{0, {2, 1, 0.2f}}, {90, {0.2f, 1, 2}}, {45, {1.556f, 1, 1.556f}}};
    for (const Case& c : cases) {
        Engine engine;
        GameObject& leaf = engine.CreateObject("Panel");
        leaf.transform.SetRotation(Quaternion::Euler(0, c.yaw, 0));
        leaf.AddComponent<Collider>().size = {2, 1, 0.2f};
        engine.Step();
        const Bounds b = leaf.GetComponent<Collider>()->bounds();
        const Vector3 size = b.max - b.min;
        EXPECT_NEAR(size.x, c.extents.x, 1e-3f) << c.yaw;
        EXPECT_NEAR(size.z, c.extents.z, 1e-3f) << c.yaw;
        RaycastHit hit;
        const bool met = engine.physics().Raycast({0.8f, 0, -5}, {0, 0, 1}, hit);
        // The ray runs north at x = 0.8. The leaf reaches 1.0 to the side at yaw 0 and is hit, but
        // only 0.1 at 90 degrees and about 0.78 at 45, so it is missed.
        EXPECT_EQ(met, c.extents.x / 2 > 0.8f) << c.yaw;
    }
}

TEST(PointerQuery, TheEyeIsTheLiveCameraOfHighestDepthAndPointsRoundTrip) {
    Engine engine;
    EXPECT_EQ(ActiveCamera(engine), nullptr);
    auto camera = [&](const char* name, int depth, bool active, bool enabled) -> Camera& {
        GameObject& g = engine.CreateObject(name);
        auto& c = g.AddComponent<Camera>();
        c.depth = depth;
        c.SetEnabled(enabled);
        g.SetActive(active);
        return c;
    };
    // Hidden and Off have the greatest depths but are ruled out, one by its inactive object, the
    // other by its disabled component. Top and TieLoses share depth 3, and the one created first
    // wins.
    Camera& low = camera("Low", 0, true, true);
    camera("Hidden", 5, false, true);
    camera("Off", 6, true, false);
    Camera& top = camera("Top", 3, true, true);
    camera("TieLoses", 3, true, true);
    engine.Step();
    EXPECT_EQ(ActiveCamera(engine), &top);
    (void)low;

    top.transform().SetPosition({2, 3, -5});
    top.transform().SetRotation(Quaternion::Euler(20, 30, 0));
    const int w = 1280, h = 720;
    // The ray back through the projected pixel must point at the same world point, so the two unit
    // vectors have a dot product of 1. The moved and turned eye makes both conversions depend on
    // its position and rotation.
    for (Vector3 p : {Vector3{2, 1, 3}, Vector3{4, 2, 6}, Vector3{0, 0, 2}}) {
        Vector3 screen;
        ASSERT_TRUE(WorldToScreenPoint(top, p, w, h, screen));
        const Ray ray = ScreenPointToRay(top, screen, w, h);
        const Vector3 toPoint = (p - ray.origin).normalized();
        EXPECT_NEAR(Vector3::Dot(toPoint, ray.direction), 1, 1e-5f);
    }
    Vector3 screen;
    EXPECT_FALSE(WorldToScreenPoint(top, {2, 3, -10}, w, h, screen)) << "behind the eye";
    // The middle of the screen looks straight ahead; the top of the screen looks up.
    const Ray middle = ScreenPointToRay(top, {640, 360, 0}, w, h);
    EXPECT_NEAR(Vector3::Dot(middle.direction, top.transform().forward()), 1, 1e-5f);
    // Screen y is 0 at the top edge, so this ray must lean towards the camera's up axis.
    const Ray up = ScreenPointToRay(top, {640, 0, 0}, w, h);
    EXPECT_GT(Vector3::Dot(up.direction, top.transform().up()), 0.4f);
}

// ---- the fan, the timer label and the scene switch

TEST(Fan, TurnsItsSpeedEveryFrameAboutItsOwnUpAxis) {
    Engine engine;
    GameObject& g = engine.CreateObject("CeilingFan");
    g.transform.SetLocalRotation(Quaternion::Euler(90, 0, 0));  // hung on a wall: up is north
    g.AddComponent<Fan>().spinSpeed = 10;
    // The speed is in degrees per frame: nine frames at 10 make a quarter turn, which takes the
    // right axis off world x. Turning about the world's up axis would instead swing the fan's own
    // up away from north.
    engine.RunFrames(9);
    const Vector3 up = g.transform.up();
    EXPECT_NEAR(up.z, 1, 1e-4f) << "it turns about its own axis, which stays put";
    const Vector3 right = g.transform.right();
    EXPECT_NEAR(right.x, 0, 1e-4f) << "90 degrees in nine frames";
}

// Seconds are cut down, not rounded, so 59.99 still shows 00:59. No hours are split off: 6005
// seconds are 100 minutes and 5 seconds.
TEST(TimerScript, ShowsWholeMinutesAndSecondsAsTwoDigits) {
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {
        {0, "00:00"},  {59.99f, "00:59"}, {60, "01:00"},
        {65, "01:05"}, {600.5f, "10:00"}, {6005, "100:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimerScript::Format(c.seconds), c.shown) << c.seconds;

    Engine engine;
    GameObject& label = engine.CreateObject("Timetext");
    Text& text = label.AddComponent<Text>();
    auto& timer = engine.CreateObject("TimerScript").AddComponent<TimerScript>();
    timer.Timetext = &text;
    // One frame beyond 65 seconds at 30 frames a second, so the label is not read right at the
    // change from 01:04.
    engine.RunFrames(65 * 30 + 1);
    EXPECT_EQ(text.text, "01:05");
}

TEST(SceneSwitch, KeysOneAndTwoLoadTheTestScenesAndEscapeQuits) {
    struct Case {
        const char* key;
        const char* scene;  // null: quits
    } cases[] = {{"Alpha1", "Structure_01"}, {"Alpha2", "Structure_02"}, {"Escape", nullptr}};
    for (const Case& c : cases) {
        Engine engine;
        // The builder captures nothing and reaches the engine through Engine::Get(), so the same
        // one can be registered for all three scenes.
        auto build = [] { Engine::Get().CreateObject("SceneSwitch").AddComponent<SceneSwitch>(); };
        engine.RegisterScene("Structure_01", build);
        engine.RegisterScene("Structure_02", build);
        engine.RegisterScene("Other", build);
        // Starting in a third scene makes a switch to either target show in the active name.
        ASSERT_TRUE(engine.LoadSceneNow("Other"));
        engine.Step();
        engine.input().keysDown.insert(c.key);
        engine.Step();
        // The second frame leaves room for a load asked for in the first to finish.
        engine.Step();
        EXPECT_EQ(engine.activeSceneName(), c.scene ? c.scene : "Other") << c.key;
        // Quitting shows as a flag on the app: Escape must raise it and stay in the same scene,
        // and the number keys must not raise it.
        EXPECT_EQ(engine.app().quitRequested, c.scene == nullptr) << c.key;
    }
}

}  // namespace
}  // namespace momsim
