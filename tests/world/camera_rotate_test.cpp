#include "world/camera_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "platform/engine.h"

namespace momsim {
namespace {

// An orbit camera round a target at the origin, looking at it from its default distance.
class CameraRotateTest : public ::testing::Test {
protected:
    // The scene's settings go in before the camera wakes, as a scene builder sets them.
    CameraRotate& Make(float yaw = 0, float pitch = 0,
                       const std::function<void(CameraRotate&)>& settings = {}) {
        target = &engine.CreateObject("Target");
        GameObject& eye = engine.CreateObject("Eye");
        eye.SetActive(false);
        eye.transform.SetLocalRotation(Quaternion::Euler(pitch, yaw, 0));
        eye.transform.SetLocalPosition(-(eye.transform.localRotation() * Vector3::forward()) *
                                       5.0f);
        auto& orbit = eye.AddComponent<CameraRotate>();
        orbit.targetObject = target;
        if (settings) settings(orbit);
        eye.SetActive(true);
        return orbit;
    }
    // A finger down, moving by (dx, dy) pixels this frame.
    void Drag(float dx, float dy) {
        InputState& in = engine.input();
        in.touchCount = 1;
        in.touches.assign(1, Touch{});
        in.pointerDelta = {dx, dy, 0};
        in.touches[0].deltaPosition = in.pointerDelta;
    }
    void Lift() {
        engine.input().touchCount = 0;
        engine.input().touches.clear();
    }
    bool Logged(const std::string& part) const {
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "log" && e.fields.value("text", "").find(part) != std::string::npos)
                return true;
        return false;
    }

    Engine engine;
    GameObject* target = nullptr;
};

struct PitchCase {
    const char* name;
    float dragY;  // pixels per frame, screen y up
    int32_t yMin, yMax;
    float expected;
};

void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << c.name;
}

class PitchLimit : public CameraRotateTest, public ::testing::WithParamInterface<PitchCase> {};

// However far the drag goes, the pitch stops at its limit, and the camera turns no further.
TEST_P(PitchLimit, StopsAtTheLimit) {
    const PitchCase& c = GetParam();
    CameraRotate& orbit = Make(0, 0, [&](CameraRotate& o) {
        o.yMinLimit = c.yMin;
        o.yMaxLimit = c.yMax;
    });
    engine.Step();
    for (int i = 0; i < 120; ++i) {
        Drag(0, c.dragY);
        engine.Step();
        ASSERT_GE(orbit.yDeg(), static_cast<float>(c.yMin));
        ASSERT_LE(orbit.yDeg(), static_cast<float>(c.yMax));
    }
    EXPECT_FLOAT_EQ(orbit.yDeg(), c.expected);
    // Held still, the camera settles on the limit: its forward dips by the pitch.
    for (int i = 0; i < 200; ++i) {
        Drag(0, 0);
        engine.Step();
    }
    const float pitch = std::asin(-orbit.transform().forward().y) * 180 / 3.14159265f;
    EXPECT_NEAR(pitch, c.expected, 0.05f);
    // And it still looks at the target from the current distance.
    EXPECT_NEAR(Vector3::Distance(orbit.transform().position(), target->transform.position()),
                orbit.currentDistance(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchLimit,
                         ::testing::Values(PitchCase{"down_past_80", -50, -80, 80, 80},
                                           PitchCase{"up_past_minus_80", 50, -80, 80, -80},
                                           PitchCase{"scene_limits", -50, -20, 45, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IdleCase {
    const char* name;
    float rotateOnOff;
    int firstTurn;  // the idle frame on which the yaw first moves; 0: never
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoTurn : public CameraRotateTest, public ::testing::WithParamInterface<IdleCase> {};

// The auto-turn waits until the idle timer passes rotateOnOff (in 0.02 steps a frame), then
// ramps in: the ramp grows every frame and the camera keeps turning the same way.
TEST_P(AutoTurn, StartsAfterTheIdleTimeAndRampsIn) {
    const IdleCase& c = GetParam();
    CameraRotate& orbit = Make(0, 0, [&](CameraRotate& o) { o.rotateOnOff = c.rotateOnOff; });
    float last = orbit.xDeg(), lastSmooth = 0;
    int first = 0;
    for (int frame = 1; frame <= 200; ++frame) {
        engine.Step();
        if (orbit.xDeg() != last && first == 0) first = frame;
        if (first != 0) {
            EXPECT_GT(orbit.xDeg(), last) << "frame " << frame;
            EXPECT_GT(orbit.idleSmooth(), lastSmooth) << "frame " << frame;
        }
        EXPECT_LE(orbit.idleSmooth(), 1.0f);
        last = orbit.xDeg();
        lastSmooth = orbit.idleSmooth();
    }
    if (c.firstTurn == 0) {
        EXPECT_EQ(first, 0);
    } else {
        // Summing 0.02 per frame may land a hair either side of the limit.
        EXPECT_GE(first, c.firstTurn);
        EXPECT_LE(first, c.firstTurn + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoTurn,
                         ::testing::Values(IdleCase{"one_second", 1, 50},
                                           IdleCase{"half_second", 0.5f, 25},
                                           IdleCase{"zero_is_off", 0, 0},
                                           IdleCase{"negative_is_off", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Any drag, even one that does not move, starts the idle wait over and drops the ramp.
TEST_F(CameraRotateTest, AnyDragResetsTheAutoTurn) {
    CameraRotate& orbit = Make();
    engine.RunFrames(120);
    ASSERT_GT(orbit.idleSmooth(), 0.0f);
    Drag(0, 0);
    engine.Step();
    EXPECT_EQ(orbit.idleTimer(), 0.0f);
    EXPECT_EQ(orbit.idleSmooth(), 0.0f);
    Lift();
    const float yaw = orbit.xDeg();
    engine.RunFrames(49);
    EXPECT_EQ(orbit.xDeg(), yaw) << "the wait starts again from nothing";
    engine.RunFrames(5);
    EXPECT_NE(orbit.xDeg(), yaw);
}

struct ZoomCase {
    const char* name;
    float scroll;  // wheel notches per frame, towards the target when positive
    bool middleDrag;
    float expected;
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoomLimit : public CameraRotateTest, public ::testing::WithParamInterface<ZoomCase> {};

// Neither the wheel nor the middle-button drag brings the camera nearer than 0.6 or farther
// than 20, and the camera stands at that distance from its target.
TEST_P(ZoomLimit, StaysWithinTheLimits) {
    const ZoomCase& c = GetParam();
    CameraRotate& orbit = Make();
    engine.Step();
    const float yaw = orbit.xDeg(), pitch = orbit.yDeg();
    for (int i = 0; i < 300; ++i) {
        InputState& in = engine.input();
        in.scroll = c.scroll;
        if (c.middleDrag) {
            in.keysHeld = {"Mouse2", "LeftAlt", "LeftControl"};
            in.pointerDelta = {0, c.scroll > 0 ? 40.0f : -40.0f, 0};
            in.scroll = 0;
        }
        engine.Step();
        ASSERT_GE(orbit.desiredDistance(), 0.6f);
        ASSERT_LE(orbit.desiredDistance(), 20.0f);
        ASSERT_GE(orbit.currentDistance(), 0.6f - 1e-5f);
        ASSERT_LE(orbit.currentDistance(), 20.0f + 1e-5f);
    }
    EXPECT_FLOAT_EQ(orbit.desiredDistance(), c.expected);
    EXPECT_NEAR(orbit.currentDistance(), c.expected, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(orbit.transform().position(), target->transform.position()),
                c.expected, 1e-3f);
    if (c.middleDrag) {
        EXPECT_EQ(orbit.xDeg(), yaw) << "the zoom drag does not turn the camera";
        EXPECT_EQ(orbit.yDeg(), pitch);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomLimit,
                         ::testing::Values(ZoomCase{"wheel_in", 5, false, 0.6f},
                                           ZoomCase{"wheel_out", -5, false, 20},
                                           ZoomCase{"middle_drag_in", 1, true, 0.6f},
                                           ZoomCase{"middle_drag_out", -1, true, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    float yaw, pitch;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstFrame : public CameraRotateTest, public ::testing::WithParamInterface<StartCase> {};

// The angles start from the camera's own signed yaw and pitch, so the first frames blend
// towards where it already looks: it does not swing round (a camera turned left or looking
// up would, if it took the unsigned angles between its axes and the world's).
TEST_P(FirstFrame, KeepsTheCamerasOwnSignedAngles) {
    const StartCase& c = GetParam();
    CameraRotate& orbit = Make(c.yaw, c.pitch);
    const Vector3 forward = orbit.transform().forward();
    engine.Step();
    EXPECT_NEAR(orbit.xDeg(), c.yaw, 1e-3f);
    EXPECT_NEAR(orbit.yDeg(), c.pitch, 1e-3f);
    engine.RunFrames(10);
    EXPECT_NEAR(Vector3::Dot(orbit.transform().forward(), forward), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(orbit.transform().position(),
                                  target->transform.position() - forward * 5.0f),
                0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstFrame,
                         ::testing::Values(StartCase{"level", 0, 0},
                                           StartCase{"left_and_up", -90, -30},
                                           StartCase{"behind_and_down", 135, 20},
                                           StartCase{"right_and_steep", 60, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

// Limits the wrong way round in the scene are refused with a log line, and the camera keeps to
// the usual ones instead of clamping into an empty range.
TEST_F(CameraRotateTest, InvertedLimitsAreRefused) {
    CameraRotate& orbit = Make(0, 0, [](CameraRotate& o) {
        o.yMinLimit = 50;
        o.yMaxLimit = -50;
        o.minDistance = 30;
        o.maxDistance = 2;
    });
    engine.Step();
    EXPECT_TRUE(Logged("yMinLimit 50 is above yMaxLimit -50"));
    EXPECT_TRUE(Logged("minDistance"));
    EXPECT_EQ(orbit.yMinLimit, -80);
    EXPECT_EQ(orbit.yMaxLimit, 80);
    for (int i = 0; i < 60; ++i) {
        Drag(0, -50);
        engine.input().scroll = -5;
        engine.Step();
    }
    EXPECT_FLOAT_EQ(orbit.yDeg(), 80);
    EXPECT_FLOAT_EQ(orbit.desiredDistance(), 20);
}

// Without a target it makes one in front of itself and orbits that.
TEST_F(CameraRotateTest, MakesItsTargetWhenNoneIsSet) {
    GameObject& eye = engine.CreateObject("Eye");
    eye.SetActive(false);
    eye.transform.SetLocalPosition({1, 2, 3});
    auto& orbit = eye.AddComponent<CameraRotate>();
    orbit.averageDistance = 7;
    eye.SetActive(true);
    engine.Step();
    ASSERT_TRUE(orbit.targetObject);
    EXPECT_EQ(orbit.targetObject->name, "Cam Target");
    EXPECT_NEAR(Vector3::Distance(orbit.targetObject->transform.position(), {1, 2, 10}), 0, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(eye.transform.position(), {1, 2, 3}), 0, 1e-4f);
}

TEST(ClampAngle, WrapsOnceThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {-370, -80, 80, -10}, {370, -80, 80, 10}, {100, -80, 80, 80},
        {-100, -80, 80, -80}, {45, -80, 80, 45},  {-730, -360, 360, -360},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraRotate::ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
}

}  // namespace
}  // namespace momsim
