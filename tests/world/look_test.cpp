#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/follow_camera.h"
#include "platform/physics.h"
#include "world/free_look_camera.h"
#include "world/touch_look_panel.h"

namespace momsim {
namespace {

// One frame of the look panel's input and what the vector is after it.
struct LookFrame {
    int frames;          // this many frames alike
    int fingers;         // 0: lifted; 1: finger 0; 2: fingers 0 and 1
    float dx, dy;        // finger 0's motion this frame, pixels
    float otherDx;       // finger 1's motion
    float lookX, lookY;  // expected after the last of these frames
};

struct LookCase {
    const char* name;
    double step;  // frame time
    bool enabled;
    std::vector<LookFrame> frames;
};

void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.name;
}

class LookVector : public ::testing::TestWithParam<LookCase> {};

// While the finger drags, the vector moves towards the drag by frame time x 5 (at most all the
// way) each frame; it drops to zero when the finger lifts, and two game seconds after the
// finger stops moving.
TEST_P(LookVector, FollowsTheDrag) {
    const LookCase& c = GetParam();
    EngineOptions options;
    options.fixedStep = c.step;
    Engine engine(options);
    auto& panel = engine.CreateObject("TouchPanel").AddComponent<TouchLookPanel>();
    panel.lookEnabled = c.enabled;
    int frame = 0;
    for (const LookFrame& f : c.frames) {
        for (int i = 0; i < f.frames; ++i) {
            InputState& in = engine.input();
            in.touchCount = f.fingers;
            in.touches.assign(static_cast<size_t>(f.fingers), Touch{});
            for (int k = 0; k < f.fingers; ++k)
                in.touches[static_cast<size_t>(k)].fingerId = k;
            if (f.fingers > 0) in.touches[0].deltaPosition = {f.dx, f.dy, 0};
            if (f.fingers > 1) in.touches[1].deltaPosition = {f.otherDx, 0, 0};
            engine.Step();
            ++frame;
        }
        EXPECT_NEAR(panel.lookVector().x, f.lookX, 1e-4f) << "after frame " << frame;
        EXPECT_NEAR(panel.lookVector().y, f.lookY, 1e-4f) << "after frame " << frame;
    }
}

constexpr double k30 = 1.0 / 30;

INSTANTIATE_TEST_SUITE_P(
    Cases, LookVector,
    ::testing::Values(
        // A sixth of the way at 30 frames a second.
        LookCase{"drag_eases_in",
                 k30,
                 true,
                 {{1, 1, 12, -6, 0, 2, -1}, {1, 1, 12, -6, 0, 2 + 10.0f / 6, -1 - 5.0f / 6}}},
        // A frame of half a second would overshoot: it goes all the way and no further.
        LookCase{"long_frame_goes_all_the_way", 0.5, true, {{1, 1, 12, -6, 0, 12, -6}}},
        LookCase{"lift_drops_it", k30, true, {{1, 1, 12, 0, 0, 2, 0}, {1, 0, 0, 0, 0, 0, 0}}},
        // Still from frame 2: the vector holds until two seconds (60 frames) have passed.
        LookCase{"still_for_two_seconds",
                 k30,
                 true,
                 {{1, 1, 12, 0, 0, 2, 0}, {60, 1, 0, 0, 0, 2, 0}, {1, 1, 0, 0, 0, 0, 0}}},
        // Moving again starts the two seconds over.
        LookCase{"moving_again_restarts_the_wait",
                 k30,
                 true,
                 {{1, 1, 12, 0, 0, 2, 0},
                  {45, 1, 0, 0, 0, 2, 0},
                  {1, 1, 2, 0, 0, 2, 0},
                  {45, 1, 0, 0, 0, 2, 0}}},
        // The second finger is not the one it follows.
        LookCase{
            "second_finger_ignored",
            k30,
            true,
            {{1, 1, 6, 0, 0, 1, 0}, {1, 2, 0, 0, 30, 1, 0}, {1, 2, 6, 0, 30, 1 + 5.0f / 6, 0}}},
        LookCase{"switched_off", k30, false, {{10, 1, 12, -6, 0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The look panel drives the follow camera: the eye stands behind and above the player, a drag
// to the right turns her right, a drag up lowers the eye, and a wall behind her pulls the eye
// in front of it.
class FollowRig : public ::testing::Test {
protected:
    void SetUp() override {
        player = &engine.CreateObject("Player");
        eye = &engine.CreateObject("Eye");
        GameObject& rigObject = engine.CreateObject("Rig");
        look = &rigObject.AddComponent<TouchLookPanel>();
        rig = &rigObject.AddComponent<FollowCamera>();
        rig->Follow = player;
        rig->LookAt = player;
        rig->eye = eye;
        auto& freeLook = rigObject.AddComponent<FreeLookCamera>();
        freeLook.lookPanel = look;
        freeLook.rig = rig;
    }
    void Drag(float dx, float dy, int frames) {
        for (int i = 0; i < frames; ++i) {
            InputState& in = engine.input();
            in.touchCount = 1;
            in.touches.assign(1, Touch{});
            in.touches[0].deltaPosition = {dx, dy, 0};
            engine.Step();
        }
        engine.input().touchCount = 0;
        engine.input().touches.clear();
    }
    // Where the eye should be for a player at the origin facing `heading`.
    Vector3 Expected(float heading) const {
        const Vector3 back = -(Quaternion::Euler(rig->pitch, heading, 0) * Vector3::forward());
        return Vector3{0, rig->height, 0} + back * rig->distance;
    }

    Engine engine;
    GameObject* player = nullptr;
    GameObject* eye = nullptr;
    TouchLookPanel* look = nullptr;
    FollowCamera* rig = nullptr;
};

TEST_F(FollowRig, EyeStandsBehindAndAboveTheFacing) {
    for (float heading : {0.0f, 90.0f, -135.0f}) {
        player->transform.SetLocalRotation(Quaternion::Euler(0, heading, 0));
        engine.Step();
        EXPECT_NEAR(Vector3::Distance(eye->transform.position(), Expected(heading)), 0, 1e-4f)
            << heading;
        EXPECT_GT(eye->transform.position().y, rig->height);
        // It looks at her.
        const Vector3 toHer = (Vector3{0, rig->height, 0} - eye->transform.position()).normalized();
        EXPECT_NEAR(Vector3::Dot(eye->transform.forward(), toHer), 1, 1e-5f) << heading;
    }
}

TEST_F(FollowRig, DragTurnsHerAndTiltsTheEye) {
    engine.Step();
    const float pitch = rig->pitch;
    Drag(20, 0, 15);
    const Vector3 f = player->transform.forward();
    EXPECT_GT(f.x, 0.1f) << "a drag to the right turns her right (east of north)";
    EXPECT_NEAR(f.y, 0, 1e-5f);
    EXPECT_FLOAT_EQ(rig->pitch, pitch);
    Drag(0, 20, 15);
    EXPECT_LT(rig->pitch, pitch);
    Drag(0, 400, 60);
    EXPECT_FLOAT_EQ(rig->pitch, -10) << "the tilt has its limits";
    // Once the finger lifts nothing turns any more.
    engine.RunFrames(61);
    const Vector3 settled = player->transform.forward();
    engine.RunFrames(30);
    EXPECT_NEAR(Vector3::Distance(player->transform.forward(), settled), 0, 1e-6f);
}

TEST_F(FollowRig, WallBehindPullsTheEyeIn) {
    GameObject& wall = engine.CreateObject("Wall");
    wall.transform.SetLocalPosition({0, 1.5f, -2});
    wall.AddComponent<Collider>().size = {10, 3, 0.2f};
    engine.Step();
    const Vector3 p = eye->transform.position();
    EXPECT_GT(p.z, -1.9f) << "in front of the wall's face";
    EXPECT_LT(p.z, 0.0f) << "still behind her";
    // Her own collider never counts as a wall.
    player->AddComponent<Collider>().size = {0.8f, 1.8f, 0.8f};
    wall.SetActive(false);
    engine.Step();
    EXPECT_NEAR(Vector3::Distance(eye->transform.position(), Expected(0)), 0, 1e-4f);
}

// The rig keeps how far the walls let the eye go, its sweep and its aim while nothing changes;
// after each change the eye must stand and look, to the bit, as a camera that kept nothing has
// it. `before` sets the scene up before the rig settles.
struct ReachCase {
    const char* name;
    std::function<void(GameObject& wall, GameObject& player, FollowCamera& rig)> change;
    std::function<void(GameObject& player, FollowCamera& rig)> before = nullptr;
};

class FollowRigReach : public FollowRig, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(FollowRigReach, TheEyeStandsWhereAFreshLookPutsIt) {
    GameObject& wall = engine.CreateObject("Wall");
    wall.transform.SetLocalPosition({0, 1.5f, -2});
    wall.AddComponent<Collider>().size = {10, 3, 0.2f};
    if (GetParam().before) GetParam().before(*player, *rig);
    engine.RunFrames(3);
    GetParam().change(wall, *player, *rig);
    for (int frame = 0; frame < 3; ++frame) {
        engine.Step();
        FollowCamera fresh;
        fresh.Follow = rig->Follow;
        fresh.LookAt = rig->LookAt;
        fresh.distance = rig->distance;
        fresh.height = rig->height;
        fresh.pitch = rig->pitch;
        fresh.yaw = rig->yaw;
        fresh.nearest = rig->nearest;
        Vector3 position;
        Quaternion rotation;
        ASSERT_TRUE(fresh.Place(position, rotation));
        const Vector3 seen = eye->transform.position();
        EXPECT_EQ(std::memcmp(&seen, &position, sizeof seen), 0)
            << "frame " << frame << ": " << seen.z << " against " << position.z;
        const Quaternion turned = eye->transform.rotation();
        EXPECT_EQ(std::memcmp(&turned, &rotation, sizeof turned), 0) << "frame " << frame;
    }
}

GameObject& Aside(GameObject& player) {
    GameObject& other = Engine::Get().CreateObject("Other");
    other.transform.SetLocalPosition(player.transform.position() + Vector3{2, 0, 1});
    return other;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FollowRigReach,
    ::testing::Values(
        ReachCase{"Nothing", [](GameObject&, GameObject&, FollowCamera&) {}},
        ReachCase{"WallCloser",
                  [](GameObject& wall, GameObject&, FollowCamera&) {
                      wall.transform.SetLocalPosition({0, 1.5f, -1});
                  }},
        ReachCase{"WallOff",
                  [](GameObject& wall, GameObject&, FollowCamera&) { wall.SetActive(false); }},
        ReachCase{"WallTakenByHerWhereItStands",
                  [](GameObject& wall, GameObject& player, FollowCamera&) {
                      // The same world bounds, but now hers: no wall behind her any
                      // more.
                      wall.SetParent(&player);
                  }},
        ReachCase{"FartherBack",
                  [](GameObject&, GameObject&, FollowCamera& rig) { rig.distance = 8; }},
        ReachCase{"NearestFarther",
                  [](GameObject&, GameObject&, FollowCamera& rig) { rig.nearest = 3; }},
        ReachCase{"SecondWallNearer",
                  [](GameObject&, GameObject&, FollowCamera&) {
                      GameObject& near = Engine::Get().CreateObject("Near");
                      near.transform.SetLocalPosition({0, 1.5f, -1});
                      near.AddComponent<Collider>().size = {10, 3, 0.2f};
                  }},
        ReachCase{"SheStepsAside",
                  [](GameObject&, GameObject& player, FollowCamera&) {
                      player.transform.SetLocalPosition({1, 0, 0.5f});
                  }},
        ReachCase{"SheTurns",
                  [](GameObject&, GameObject& player, FollowCamera&) {
                      player.transform.SetLocalRotation(Quaternion::Euler(0, 30, 0));
                  }},
        ReachCase{"SteeperAndRound",
                  [](GameObject&, GameObject&, FollowCamera& rig) {
                      rig.pitch = 45;
                      rig.yaw = 20;
                  }},
        ReachCase{"Higher", [](GameObject&, GameObject&, FollowCamera& rig) { rig.height = 2.5f; }},
        ReachCase{"LooksAtAnother", [](GameObject&, GameObject& player,
                                       FollowCamera& rig) { rig.LookAt = &Aside(player); }},
        ReachCase{"TheOneSheLooksAtMoves",
                  [](GameObject&, GameObject&, FollowCamera& rig) {
                      rig.LookAt->transform.SetLocalPosition({-2, 0, 3});
                  },
                  [](GameObject& player, FollowCamera& rig) { rig.LookAt = &Aside(player); }},
        ReachCase{"FollowsAnother", [](GameObject&, GameObject& player,
                                       FollowCamera& rig) { rig.Follow = &Aside(player); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Once settled the rig stops writing the same place into the eye; an eye moved behind its back,
// or put under another parent, is still put back where the rig wants it.
TEST_F(FollowRig, AnEyeMovedBehindTheRigsBackIsPutBack) {
    engine.RunFrames(5);
    const Vector3 settled = eye->transform.position();
    eye->transform.SetLocalPosition({100, 0, 0});
    engine.Step();
    EXPECT_EQ(eye->transform.position(), settled);
    engine.RunFrames(5);
    GameObject& mount = engine.CreateObject("Mount");
    mount.transform.SetLocalPosition({5, 0, 0});
    eye->SetParent(&mount);
    engine.Step();
    EXPECT_NEAR(Vector3::Distance(eye->transform.position(), settled), 0, 1e-5f);
    engine.RunFrames(5);
    mount.transform.SetLocalPosition({-5, 2, 0});
    engine.Step();
    EXPECT_NEAR(Vector3::Distance(eye->transform.position(), settled), 0, 1e-5f);
}

// Tilt limits the wrong way round are refused with a log line, like the orbit camera's.
TEST(FreeLook, InvertedTiltLimitsAreRefused) {
    Engine engine;
    GameObject& g = engine.CreateObject("Rig");
    g.SetActive(false);
    auto& freeLook = g.AddComponent<FreeLookCamera>();
    freeLook.minPitch = 70;
    freeLook.maxPitch = 10;
    g.SetActive(true);
    EXPECT_EQ(freeLook.minPitch, -10);
    EXPECT_EQ(freeLook.maxPitch, 60);
    bool logged = false;
    for (const TraceEvent& e : engine.trace())
        logged |=
            e.kind == "log" && e.fields.value("text", "").find("minPitch 70") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace momsim
