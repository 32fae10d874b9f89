/*
 * Opens and closes doors in a running Engine and checks the poses and flags that result. A test
 * places a door, sets its public fields, calls Open or Close, and lets Engine::Step carry the
 * motion. Later fixtures work a door through a trigger volume, and a tween-driven mechanism
 * through hand-made enter and exit calls. Fields must be set before Open, since a door without
 * speed finishes its move inside that call.
 */
#include "level/door.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "level/door_mechanism.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace momsim::level_test {
namespace {

// Read back from 0 up to 360, so a quarter turn to the left shows as 270. Near zero, rounding can
// land just under 360, so such values are compared through AngleBetween.
float Yaw(const Transform& t) {
    return EulerAngles(t.rotation()).y;
}

// The difference of two angles in degrees, the short way round.
float AngleBetween(float a, float b) {
    // The remainder is below 360, and anything over 180 is the long way round. For 350 and 10 the
    // difference is 340, which becomes 20; for 450 and 90 it is 360, which becomes 0.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

class DoorTest : public ::testing::Test {
protected:
    // The pose is set before the Door is added and activated, so the door comes to life there and
    // later closes back to it. The engine holds the object; the reference is good until the test
    // destroys it.
    Door& MakeDoor(const Vector3& at, const Vector3& euler = {}) {
        GameObject& g = engine.CreateObject("Leaf");
        g.transform.SetPosition(at);
        g.transform.SetRotation(Quaternion::Euler(euler.x, euler.y, euler.z));
        Door& door = g.AddComponent<Door>();
        engine.ActivatePending();
        return door;
    }
    Engine engine;
};

TEST(DoorAngles, EulerAnglesUndoEulerEachInZeroTo360) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{0, 90, 0}, {0, 90, 0}},       {{0, -90, 0}, {0, 270, 0}},
        {{10, 200, 0}, {10, 200, 0}}, {{-20, 45, 30}, {340, 45, 30}}, {{0, 450, 0}, {0, 90, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 e = EulerAngles(Quaternion::Euler(c.in.x, c.in.y, c.in.z));
        // AngleBetween accepts 359.9999 for 0, but it would equally accept -90 for 270. The range
        // check below closes that gap.
        EXPECT_NEAR(AngleBetween(e.x, c.out.x), 0, 1e-3f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(AngleBetween(e.y, c.out.y), 0, 1e-3f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(AngleBetween(e.z, c.out.z), 0, 1e-3f) << c.in.x << "," << c.in.y;
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0);
            EXPECT_LT(v, 360);
        }
    }
}

// The swing side comes from the opener's side of the door's right-hand axis, measured against
// ForwardDirection; the end pose is upright whatever the door's tilt.
TEST_F(DoorTest, SwingsAwayByTheOpenersSideAndEndsUpright) {
    // The opener's offset is scaled to length one before it meets the threshold. {1, 0, 2} gives 1
    // / 2.236 = 0.447, under 0.5, so the door turns to -90, read as 270; {2, 0, 1} gives 0.894 and
    // turns to 90. A tie counts as reaching the threshold, hence 90 for an opener at the door with
    // threshold 0.
    struct Case {
        const char* what;
        float startYaw;
        Vector3 opener;  // from the door
        float forwardDirection;
        float endYaw;
    } cases[] = {
        {"opener on the right", 0, {2, 0, 0}, 0, 90},
        {"opener on the left", 0, {-2, 0, 0}, 0, 270},
        {"opener in the door's plane counts as the right", 0, {0, 0, 3}, 0, 90},
        {"opener exactly at the door", 0, {0, 0, 0}, 0, 90},
        {"at the door, a positive threshold turns it the other way", 0, {0, 0, 0}, 0.1f, 270},
        {"right but under the threshold", 0, {1, 0, 2}, 0.5f, 270},
        {"right and over the threshold", 0, {2, 0, 1}, 0.5f, 90},
        {"a door turned east: its right is south", 90, {0, 0, -2}, 0, 180},
        {"a door turned east, opener north", 90, {0, 0, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Away from the origin, so the side has to come from the opener's offset: the opener on
        // the left stands at x = 3, still positive in world space.
        const Vector3 at{5, 0, 5};
        Door& door = MakeDoor(at, {0, c.startYaw, 0});
        door.Speed = 0;  // straight to the end pose
        door.ForwardDirection = c.forwardDirection;
        door.Open(at + c.opener);
        EXPECT_TRUE(door.IsOpen());
        EXPECT_NEAR(AngleBetween(Yaw(door.transform()), c.endYaw), 0, 1e-3f);
        engine.Destroy(door.gameObject());
        engine.Step();
    }

    // A tilted door is set upright as it opens, and closes back to its tilt.
    Door& tilted = MakeDoor({0, 0, 0}, {10, 30, 5});
    tilted.Speed = 0;
    tilted.Open({1, 0, 0});
    const Vector3 open = EulerAngles(tilted.transform().rotation());
    EXPECT_NEAR(AngleBetween(open.x, 0), 0, 1e-3f);
    EXPECT_NEAR(AngleBetween(open.z, 0), 0, 1e-3f);
    // The open pose has lost the tilt, so the door has to keep its full starting rotation to find
    // its way back.
    tilted.Close();
    const Vector3 closed = EulerAngles(tilted.transform().rotation());
    EXPECT_NEAR(AngleBetween(closed.x, 10), 0, 1e-2f);
    EXPECT_NEAR(AngleBetween(closed.y, 30), 0, 1e-2f);
    EXPECT_NEAR(AngleBetween(closed.z, 5), 0, 1e-2f);
}

// The pose is written before the progress moves on, so at 30 frames per second the door stops
// one frame's worth short of its end pose and stays there.
TEST_F(DoorTest, StopsJustShortOfTheEndPose) {
    // At speed 2 the progress gains 2/30 a frame, so the poses run 0, 6, 12 and on to 84: fourteen
    // changes after the first pose. The next gain brings the progress to 1, which ends the move
    // with no further pose written.
    struct Case {
        float speed;
        float endAngle;
        int framesMoving;  // frames after the one it opened in
    } cases[] = {
        {1, 87, 29},  // 29/30 of 90
        {2, 84, 14},  // 14/15 of 90
        {3, 81, 9},   // 9/10 of 90
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        Door& door = MakeDoor({0, 0, 0});
        door.Speed = c.speed;
        door.Open({1, 0, 0});
        int moved = 0;
        float last = Yaw(door.transform());
        EXPECT_NEAR(last, 0, 1e-3f) << "the first pose is where it stood";
        for (int i = 0; i < 120; ++i) {
            engine.Step();
            const float now = Yaw(door.transform());
            if (std::fabs(now - last) > 1e-4f) ++moved;
            last = now;
        }
        EXPECT_NEAR(last, c.endAngle, 0.05f);
        EXPECT_EQ(moved, c.framesMoving);
        EXPECT_TRUE(door.IsOpen());
        EXPECT_FALSE(door.moving());
        engine.Destroy(door.gameObject());
        engine.Step();
    }
}

TEST_F(DoorTest, WithoutSpeedItJumpsToTheEndPose) {
    // Progress grows with Speed, so at zero it would stand still and below zero run backwards.
    // Such a door finishes within the call instead, and no frame is run before the checks.
    for (float speed : {0.0f, -1.0f}) {
        Door& door = MakeDoor({0, 0, 0});
        door.Speed = speed;
        door.Open({1, 0, 0});
        EXPECT_NEAR(Yaw(door.transform()), 90, 1e-3f) << speed;
        EXPECT_FALSE(door.moving());
        door.Close();
        EXPECT_NEAR(AngleBetween(Yaw(door.transform()), 0), 0, 1e-3f) << speed;
        engine.Destroy(door.gameObject());
        engine.Step();
    }
}

// A leave during the opening reverses the door from wherever it stands, without a jump.
TEST_F(DoorTest, ClosingMidSwingReversesFromThePoseItReached) {
    Door& door = MakeDoor({0, 0, 0});
    door.Open({1, 0, 0});
    // Fifteen frames at the default speed are 15/30 of 90 degrees, hence 45.
    engine.RunFrames(15);
    const float reached = Yaw(door.transform());
    EXPECT_NEAR(reached, 45, 0.5f);
    door.Close();
    EXPECT_FALSE(door.IsOpen());
    EXPECT_NEAR(Yaw(door.transform()), reached, 1e-3f);
    engine.Step();
    EXPECT_LT(Yaw(door.transform()), reached);
    EXPECT_GT(Yaw(door.transform()), reached - 3);
    engine.RunFrames(60);
    EXPECT_NEAR(Yaw(door.transform()), 1.5f, 0.1f) << "29/30 of the way back from 45";

    // Open again at once from the other side: it turns the other way from where it is.
    door.Open({-1, 0, 0});
    engine.RunFrames(60);
    // The target is 90 degrees from the closed pose, not from where the door stood. The sweep from
    // 1.5 to -90 is 91.5 degrees, and its last 1/30, 3.05, is left undone. A target counted from
    // 1.5 would end about 4.5 away and fail.
    EXPECT_NEAR(AngleBetween(Yaw(door.transform()), 270), 0, 3.5f);
}

TEST_F(DoorTest, OpeningAnOpenDoorOrClosingAClosedOneChangesNothing) {
    Door& door = MakeDoor({0, 0, 0});
    door.Close();
    EXPECT_FALSE(door.moving());
    door.Open({1, 0, 0});
    engine.RunFrames(10);
    const float reached = Yaw(door.transform());
    door.Open({-1, 0, 0});  // no restart, no turn to the other side
    engine.Step();
    EXPECT_GT(Yaw(door.transform()), reached);
}

// A sliding door travels along SlideDirection in world space, whatever its own turn.
TEST_F(DoorTest, SlidesAlongItsWorldDirectionAndBack) {
    struct Case {
        float yaw;
        Vector3 direction;
        float amount;
    } cases[] = {
        {0, {0, 0, -1}, 1.9f},
        {90, {0, 0, -1}, 1.9f},
        {30, {1, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw));
        const Vector3 at{3, 0, 4};
        Door& door = MakeDoor(at, {0, c.yaw, 0});
        door.IsRotatingDoor = false;
        door.SlideDirection = c.direction;
        door.SlideAmount = c.amount;
        door.Open({100, 0, 100});
        engine.RunFrames(60);
        const Vector3 want = at + c.direction * (c.amount * 29 / 30);
        EXPECT_NEAR(Vector3::Distance(door.transform().position(), want), 0, 1e-3f);
        EXPECT_NEAR(Yaw(door.transform()), std::fmod(c.yaw + 360, 360), 1e-2f);
        door.Close();
        engine.RunFrames(60);
        // The way back starts at 29/30 of the amount and again leaves 1/30 of that, about 0.032 of
        // the amount, inside the limit of 0.04.
        EXPECT_LT(Vector3::Distance(door.transform().position(), at), c.amount / 25);
        engine.Destroy(door.gameObject());
        engine.Step();
    }
}

// ---- DoorTrigger: any collider but the door's own opens it, leaving closes it

class DoorTriggerTest : public DoorTest {
protected:
    // The volume is an object of its own, tied to the door by the trigger's Door field. Raised to
    // 1.5, it spans heights 0.5 to 2.5 and takes in part of the leaf, so the door's own collider
    // overlaps it from the start.
    void SetUp() override {
        door = &MakeDoor({0, 0, 0});
        Collider& leaf = door->gameObject().AddComponent<Collider>();
        leaf.size = {0.1f, 2, 1.6f};
        GameObject& volume = engine.CreateObject("Volume");
        auto& box = volume.AddComponent<Collider>();
        box.isTrigger = true;
        box.size = {3, 2, 3};
        box.center = {0, 1.5f, 0};
        volume.AddComponent<DoorTrigger>().Door = door;
        visitor = &engine.CreateObject("Visitor");
        visitor->AddComponent<Collider>().size = {0.5f, 0.5f, 0.5f};
        visitor->transform.SetPosition({20, 0, 0});
        engine.Step();
    }
    Door* door = nullptr;
    GameObject* visitor = nullptr;
};

TEST_F(DoorTriggerTest, AnyColliderOpensItAndLeavingClosesIt) {
    EXPECT_FALSE(door->IsOpen()) << "its own leaf, inside the volume, does not open it";
    visitor->transform.SetPosition({1, 1, 0});  // untagged, on the right
    engine.Step();
    EXPECT_TRUE(door->IsOpen());
    engine.RunFrames(40);
    EXPECT_NEAR(Yaw(door->transform()), 87, 0.1f);
    EXPECT_TRUE(door->IsOpen()) << "the swinging leaf does not close it";
    visitor->transform.SetPosition({20, 0, 0});
    engine.Step();
    EXPECT_FALSE(door->IsOpen());
}

TEST_F(DoorTriggerTest, ALeafOfAnotherDoorDoesNotOpenIt) {
    // The Door sits on the twin and the collider on its child, so the trigger has to look above
    // the collider's own object to see that it belongs to a door.
    GameObject& twin = engine.CreateObject("Twin");
    twin.transform.SetPosition({0, 0, 1});
    twin.AddComponent<Door>();
    GameObject& panel = engine.CreateObject("Panel", &twin);
    panel.AddComponent<Collider>().size = {0.1f, 2, 1.6f};
    engine.RunFrames(2);
    EXPECT_FALSE(door->IsOpen());
}

// ---- DoorMechanism: opens through its tweens, alternating outside and inside

class DoorMechanismTest : public ::testing::Test {
protected:
    // Both colliders share one object and are told apart by the mechanism's two fields. The tweens
    // are told apart by id, so these strings must match the ones the mechanism plays.
    void SetUp() override {
        GameObject& trigger = engine.CreateObject("FrontDoor");
        mechanism = &trigger.AddComponent<DoorMechanism>();
        outside = &trigger.AddComponent<Collider>();
        inside = &trigger.AddComponent<Collider>();
        mechanism->outsideCollider = outside;
        mechanism->insideCollider = inside;
        GameObject& door = engine.CreateObject("doorObject");
        for (const char* id : {"OpenFromOutside", "OpenFromInside"}) {
            Tween& t = door.AddComponent<Tween>();
            t.id = id;
            t.property = TweenProperty::Rotation;
            t.duration = 1;
            t.toVector = {0, std::string(id) == "OpenFromOutside" ? 90.0f : -90.0f, 0};
        }
        mechanism->doorObject = &door;
        player = &engine.CreateObject("Player");
        player->tag = "Player";
        body = &player->AddComponent<Collider>();
        engine.Step();
    }
    Tween& TweenWithId(const std::string& id) {
        for (const auto& c : mechanism->doorObject->components())
            if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->id == id) return *t;
        throw std::runtime_error("no tween " + id);
    }
    std::vector<std::string> LogsSince(size_t from) const {
        std::vector<std::string> lines;
        for (size_t i = from; i < engine.trace().size(); ++i)
            if (engine.trace()[i].kind == "log")
                lines.push_back(engine.trace()[i].fields.value("text", ""));
        return lines;
    }

    Engine engine;
    DoorMechanism* mechanism = nullptr;
    Collider *outside = nullptr, *inside = nullptr, *body = nullptr;
    GameObject* player = nullptr;
};

TEST_F(DoorMechanismTest, OpeningsAlternateOutsideAndInsideWithTheirLogLines) {
    // The rows are one continuous story and can't be reordered. The from-flags outlive a closing
    // and decide the next side: fromOutside stays true while closed, so the next enter opens from
    // inside. Opening switches off that side's collider; closing leaves both on.
    struct Step {
        bool enter;
        std::vector<std::string> lines;
        const char* tween;  // the tween it plays
        bool forward;
        bool outsideOn, insideOn;
        bool fromOutside, fromInside, open;
    } steps[] = {
        {true, {"Door Open From Outside"}, "OpenFromOutside", true, false, true, true, false, true},
        {true, {}, nullptr, true, false, true, true, false, true},  // already open
        {false,
         {"Door Closed From Outside", "Door Closed"},
         "OpenFromOutside",
         false,
         true,
         true,
         true,
         false,
         false},
        {false, {}, nullptr, false, true, true, true, false, false},  // already closed
        {true, {"Door Open From Inide"}, "OpenFromInside", true, true, false, false, true, true},
        {false,
         {"Door Closed From Inside", "Door Closed"},
         "OpenFromInside",
         false,
         true,
         true,
         false,
         true,
         false},
        {true, {"Door Open From Outside"}, "OpenFromOutside", true, false, true, true, false, true},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        const size_t mark = engine.trace().size();
        // The handlers are called directly, so a collider the mechanism has switched off doesn't
        // keep the next step from arriving.
        s.enter ? mechanism->OnTriggerEnter(*body) : mechanism->OnTriggerExit(*body);
        EXPECT_EQ(LogsSince(mark), s.lines);
        if (s.tween) {
            EXPECT_TRUE(TweenWithId(s.tween).playing());
            EXPECT_EQ(TweenWithId(s.tween).forward(), s.forward);
        }
        EXPECT_EQ(outside->enabled(), s.outsideOn);
        EXPECT_EQ(inside->enabled(), s.insideOn);
        EXPECT_EQ(mechanism->isDoorOpenFromOutside, s.fromOutside);
        EXPECT_EQ(mechanism->isDoorOpenFromInside, s.fromInside);
        EXPECT_EQ(mechanism->isDoorOpen, s.open);
        // Forty frames outlast the tween's one second, so playing() in the next row can't be left
        // over from this one.
        engine.RunFrames(40);  // the tween plays out
    }
}

TEST_F(DoorMechanismTest, OnlyThePlayerCounts) {
    player->tag = "Untagged";
    mechanism->OnTriggerEnter(*body);
    EXPECT_FALSE(mechanism->isDoorOpen);
    EXPECT_TRUE(outside->enabled());
}

}  // namespace
}  // namespace momsim::level_test
