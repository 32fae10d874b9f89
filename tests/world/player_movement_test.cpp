#include "world/player_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"
#include "scenes/places.h"

namespace momsim {
namespace {

constexpr int kFps = 30;

class WalkTest : public ::testing::Test {
protected:
    GameObject& Floor(const Vector3& center, const Vector3& size) {
        GameObject& g = engine.CreateObject("Floor");
        g.transform.SetLocalPosition(center);
        g.AddComponent<Collider>().size = size;
        return g;
    }
    PlayerMovement& Player(const Vector3& at, float yaw = 0) {
        GameObject& g = engine.CreateObject("Player");
        g.tag = "Player";
        g.transform.SetLocalPosition(at);
        g.transform.SetLocalRotation(Quaternion::Euler(0, yaw, 0));
        g.AddComponent<CharacterController>();
        return g.AddComponent<PlayerMovement>();
    }
    void Stick(float h, float v) {
        engine.input().horizontal = h;
        engine.input().vertical = v;
    }
    void Seconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * kFps))); }

    Engine engine;
};

struct StickCase {
    const char* name;
    float yaw, h, v;
    float dx, dz;  // after one second
};

void PrintTo(const StickCase& c, std::ostream* os) {
    *os << c.name;
}

class WalkRelativeToFacing : public WalkTest, public ::testing::WithParamInterface<StickCase> {};

// Five units a second at full stick, forward being where she faces and right her right; a
// diagonal is no faster than straight on.
TEST_P(WalkRelativeToFacing, FiveUnitsASecond) {
    const StickCase& c = GetParam();
    Floor({0, -0.5f, 0}, {200, 1, 200});
    PlayerMovement& walker = Player({0, 0, 0}, c.yaw);
    engine.Step();  // lands
    const Vector3 start = walker.transform().position();
    Stick(c.h, c.v);
    Seconds(1);
    const Vector3 end = walker.transform().position();
    EXPECT_NEAR(end.x - start.x, c.dx, 1e-3f);
    EXPECT_NEAR(end.z - start.z, c.dz, 1e-3f);
    EXPECT_FLOAT_EQ(end.y, 0) << "she walks on the floor";
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkRelativeToFacing,
                         ::testing::Values(StickCase{"north_forward", 0, 0, 1, 0, 5},
                                           StickCase{"east_forward", 90, 0, 1, 5, 0},
                                           StickCase{"south_forward", 180, 0, 1, 0, -5},
                                           StickCase{"north_right", 0, 1, 0, 5, 0},
                                           StickCase{"east_right", 90, 1, 0, 0, -5},
                                           StickCase{"north_back", 0, 0, -1, 0, -5},
                                           StickCase{"diagonal", 0, 1, 1, 3.5355339f, 3.5355339f},
                                           StickCase{"half_stick", 0, 0.5f, 0, 2.5f, 0},
                                           StickCase{"still", 45, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Half a second north at full stick, then turned or given another stick: the second half goes
// the new way at once.
struct ChangeCase {
    const char* name;
    float yaw, h, v;  // for the second half
    float dx, dz;     // after the whole second
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class WalkChangingWay : public WalkTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(WalkChangingWay, TheSecondHalfGoesTheNewWay) {
    const ChangeCase& c = GetParam();
    Floor({0, -0.5f, 0}, {200, 1, 200});
    PlayerMovement& walker = Player({0, 0, 0});
    engine.Step();
    const Vector3 start = walker.transform().position();
    Stick(0, 1);
    Seconds(0.5);
    walker.transform().SetLocalRotation(Quaternion::Euler(0, c.yaw, 0));
    Stick(c.h, c.v);
    Seconds(0.5);
    const Vector3 end = walker.transform().position();
    EXPECT_NEAR(end.x - start.x, c.dx, 1e-3f);
    EXPECT_NEAR(end.z - start.z, c.dz, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkChangingWay,
                         ::testing::Values(ChangeCase{"same", 0, 0, 1, 0, 5},
                                           ChangeCase{"turned_east", 90, 0, 1, 2.5f, 2.5f},
                                           ChangeCase{"turned_back", 180, 0, 1, 0, 0},
                                           ChangeCase{"stick_right", 0, 1, 0, 2.5f, 2.5f},
                                           ChangeCase{"let_go", 0, 0, 0, 0, 2.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Facing something above the floor tilts her; she is stood upright and still walks level at
// full speed.
TEST_F(WalkTest, WalksLevelAfterLookingUp) {
    Floor({0, -0.5f, 0}, {200, 1, 200});
    PlayerMovement& walker = Player({0, 0, 0});
    engine.Step();
    walker.transform().LookAt({0, 1, 1});
    Stick(0, 1);
    Seconds(1);
    EXPECT_NEAR(walker.transform().position().z, 5, 1e-3f);
    EXPECT_FLOAT_EQ(walker.transform().position().y, 0);
    EXPECT_NEAR(walker.transform().up().y, 1, 1e-5f);
}

// Standing does not wind up the fall: when she steps off a ledge after a long stand she starts
// falling from rest, and lands on the floor below instead of dropping through it.
TEST_F(WalkTest, StandingKeepsTheFallSpeedAtRest) {
    Floor({0, -0.5f, 0}, {200, 1, 200});
    Floor({0, 0.5f, 0}, {4, 1, 4});  // a step one unit high, 2 units each side of the origin
    PlayerMovement& walker = Player({0, 1, 1.2f});
    Seconds(10);
    EXPECT_FLOAT_EQ(walker.transform().position().y, 1);
    EXPECT_NEAR(walker.fallVelocity(), -15.0f / kFps, 1e-4f);

    Stick(0, 1);
    // Her back edge leaves the step once she is past 2.4.
    while (walker.transform().position().z <= 2.4f)
        engine.Step();
    engine.RunFrames(2);
    EXPECT_GT(walker.transform().position().y, 0.8f) << "she starts to fall from rest";
    Seconds(2);
    EXPECT_FLOAT_EQ(walker.transform().position().y, 0);
}

// A long fall onto the real bedroom floor ends standing on it, and she stays there.
TEST_F(WalkTest, LongFallLandsOnTheHouseFloor) {
    scenes::BuildPlaces();
    const Vector3 bedroom = scenes::WorldPoint({scenes::RoomId::bedroom, 7, 2});
    PlayerMovement& walker = Player(bedroom + Vector3{0, 300, 0});
    Seconds(10);
    EXPECT_FLOAT_EQ(walker.transform().position().y, 0);
    EXPECT_NEAR(walker.transform().position().x, bedroom.x, 1e-4f);
    EXPECT_NEAR(walker.transform().position().z, bedroom.z, 1e-4f);
    Seconds(10);
    EXPECT_FLOAT_EQ(walker.transform().position().y, 0);
    EXPECT_NEAR(walker.fallVelocity(), -15.0f / kFps, 1e-4f);
}

struct WallCase {
    const char* name;
    scenes::Spot from;   // heading: the way she walks
    float stopX, stopZ;  // where she ends, world units; NAN: that axis is free
    scenes::RoomId endsIn;
};

void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

class WallsOfTheHouse : public WalkTest, public ::testing::WithParamInterface<WallCase> {};

// Walking into a wall of the house stops her at its face; a door lets her through.
TEST_P(WallsOfTheHouse, StopAtWallsPassDoors) {
    const WallCase& c = GetParam();
    scenes::BuildPlaces();
    PlayerMovement& walker = Player(scenes::WorldPoint(c.from), c.from.heading);
    Stick(0, 1);
    Seconds(4);
    const Vector3 p = walker.transform().position();
    if (!std::isnan(c.stopX)) {
        EXPECT_NEAR(p.x, c.stopX, 1e-3f);
    }
    if (!std::isnan(c.stopZ)) {
        EXPECT_NEAR(p.z, c.stopZ, 1e-3f);
    }
    EXPECT_FLOAT_EQ(p.y, 0);
    const scenes::RoomRow* room = scenes::FindRoom(c.endsIn);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(p.x > room->x0 && p.x < room->x1 && p.z > room->z0 && p.z < room->z1)
        << "ends at " << p.x << ", " << p.z << " outside " << room->name;
}

using enum scenes::RoomId;
// The bedroom spans x 0..10 and z 7..14; its walls are 0.2 thick, she is 0.4 round.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallsOfTheHouse,
    ::testing::Values(WallCase{"bedroom_north_wall", {bedroom, 6, 3.5f, 0}, 6, 13.4f, bedroom},
                      WallCase{"bedroom_west_wall", {bedroom, 3, 2, 270}, 0.6f, 9, bedroom},
                      // Through the bedroom door, then against the hall's far wall beside the
                      // living-room door, which is half a step further east.
                      WallCase{"bedroom_door_to_hall", {bedroom, 5, 2, 180}, 5, 4.6f, hall},
                      // Out of the front door and across the driveway to its fence.
                      WallCase{"hall_front_door", {hall, 4, 1.5f, 270}, -8.4f, 5.5f, driveway}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
