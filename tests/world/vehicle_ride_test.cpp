/*
 * Drives a car component frame by frame and checks its speed, sound, light and particles against
 * the clock. Car() builds the scene, Hold() sets the accelerate key and Seconds() runs the engine,
 * so most tests read as a timeline of those calls with checks in between. The expected speeds
 * follow one ramp: 2 units per second gained each second, up to 15 after 7.5 s. A sound preference
 * is written before Car(), because Car() already runs the first frame.
 */
#include "world/vehicle_ride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {
namespace {

// Seconds() turns time into frames with this, so it has to match the time the engine advances per
// frame.
constexpr int kFps = 30;

class VehicleRideTest : public ::testing::Test {
protected:
    // A car on a long straight road, waiting at its start.
    RapidInputDemo& Car(bool withMover = true) {
        // Car(false) leaves `mover` null, so a test that reads it must keep the default.
        GameObject& g = engine.CreateObject("Car");
        if (withMover) {
            mover = &g.AddComponent<PathMover>();
            mover->points = {{0, 0, 0}, {0, 0, 1000}};
        }
        auto& drive = g.AddComponent<RapidInputDemo>();
        source = &g.AddComponent<AudioSource>();
        drive.audioSource = source;
        drive.idleSound = MakeClip("idle", 2);
        drive.speedUpSound = MakeClip("speedUp", 2);
        drive.Light = &engine.CreateObject("Light", &g);
        for (int i = 0; i < 2; ++i)
            drive.speedParticles.push_back(
                &engine.CreateObject("speedParticles", &g).AddComponent<ParticleSystem>());
        // The first frame runs only after the clips, light and particles are set, so start-up code
        // finds them in place.
        engine.Step();
        return drive;
    }
    void Hold(bool held) {
        if (held)
            engine.input().keysHeld.insert(RapidInputDemo::kAccelerateKey);
        else
            engine.input().keysHeld.erase(RapidInputDemo::kAccelerateKey);
    }
    // Rounds to whole frames: 0.3 s is 9 frames, and 3.75 s (112.5) becomes 113.
    void Seconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * kFps))); }
    // Compares the whole text of a log entry; part of a line does not match.
    bool Logged(const std::string& line) const {
        for (const auto& e : engine.trace())
            if (e.kind == "log" && e.fields.value("text", "") == line) return true;
        return false;
    }

    Engine engine;
    PathMover* mover = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(VehicleRideTest, WaitsAtTheStartOfItsRoad) {
    Car();
    Seconds(2);
    EXPECT_FALSE(mover->isPlaying());
    EXPECT_EQ(mover->speed, 0);
    EXPECT_EQ(mover->gameObject().transform.position(), Vector3(0, 0, 0));
}

TEST_F(VehicleRideTest, ReachesTopSpeedAfterSevenAndAHalfSecondsAndStaysThere) {
    RapidInputDemo& car = Car();
    Hold(true);
    Seconds(7.0);
    EXPECT_LT(car.currentSpeed(), 15);
    EXPECT_NEAR(car.currentSpeed(), 14, 0.1);
    Seconds(0.5);
    EXPECT_NEAR(car.currentSpeed(), 15, 1e-3);
    // One frame more than the 7.5 s ramp absorbs rounding in the summed steps, so the cap can be
    // compared tightly from here on.
    Seconds(1.0 / kFps);
    EXPECT_FLOAT_EQ(car.currentSpeed(), 15);
    Seconds(3);
    EXPECT_FLOAT_EQ(car.currentSpeed(), 15);
    EXPECT_FLOAT_EQ(mover->speed, 15);
    EXPECT_TRUE(car.isAccelerating());
    EXPECT_GT(mover->gameObject().transform.position().z, 50);
}

TEST_F(VehicleRideTest, ReleasingCoastsToAStopOverHalfASecondAfterItsDelay) {
    engine.prefs().WriteFloat(keys::sound, 1);
    RapidInputDemo& car = Car();
    Hold(true);
    Seconds(3);  // speed 6
    ASSERT_NEAR(car.currentSpeed(), 6, 0.05);
    EXPECT_TRUE(car.speedParticles[0]->isPlaying());
    EXPECT_FALSE(car.Light->activeSelf());
    Hold(false);
    // The release is followed by a 0.05 s delay and a 0.5 s ramp. After 0.25 s of the ramp half of
    // the 6 is left, about 3.
    Seconds(0.05 + 0.25);
    EXPECT_TRUE(car.isSlowingDown());
    // Part way down the ramp (each wait ends at the first frame past its time).
    EXPECT_GT(car.currentSpeed(), 2.5f);
    EXPECT_LT(car.currentSpeed(), 4.5f);
    EXPECT_FALSE(car.speedParticles[0]->isPlaying());
    EXPECT_TRUE(car.Light->activeSelf());
    // Now 0.6 s after the release, past the 0.55 s that delay and ramp take together.
    Seconds(0.3);
    EXPECT_EQ(car.currentSpeed(), 0);
    EXPECT_EQ(mover->speed, 0);
    Seconds(0.6);
    EXPECT_EQ(source->clip, car.idleSound);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(VehicleRideTest, PressingDuringTheCoastStillEndsAtZeroThenSpeedsUpAgain) {
    RapidInputDemo& car = Car();
    Hold(true);
    Seconds(3);
    Hold(false);
    Seconds(0.2);
    // The key is down again 0.2 s after the release, yet the speed is 0 at 0.6 s: the press does
    // not cut the ramp short. The next second then gains 2 from standstill.
    Hold(true);
    Seconds(0.4);
    EXPECT_EQ(car.currentSpeed(), 0);
    Seconds(1);
    EXPECT_NEAR(car.currentSpeed(), 2, 0.1);
}

TEST(VehiclePitch, FollowsTheSpeedBetweenItsLimits) {
    struct Case {
        float speed, pitch;
    };
    // The limits lie 1 apart, so the pitch is 0.65 + speed / 15: 7.5 gives 1.15. Speeds of 30 and
    // -3 are held to the limits.
    const Case cases[] = {{0, 0.65f}, {7.5f, 1.15f}, {15, 1.65f}, {30, 1.65f}, {-3, 0.65f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RapidInputDemo::PitchFor(c.speed, 15, 0.65f, 1.65f), c.pitch) << c.speed;
    // A top speed of 0 yields the lower limit instead of a division by zero.
    EXPECT_FLOAT_EQ(RapidInputDemo::PitchFor(5, 0, 0.65f, 1.65f), 0.65f);
}

TEST_F(VehicleRideTest, TheSpeedUpLoopPlaysAtThePitchOfTheSpeed) {
    engine.prefs().WriteFloat(keys::sound, 1);
    RapidInputDemo& car = Car();
    EXPECT_EQ(source->clip, car.idleSound);
    Hold(true);
    Seconds(3.75);  // half the top speed, after the idle loop has faded out
    // 113 frames bring the speed to about 7.53 and the pitch to about 1.152, inside the 0.02
    // allowed below.
    EXPECT_EQ(source->clip, car.speedUpSound);
    EXPECT_NEAR(source->pitch, 1.15f, 0.02f);
}

TEST_F(VehicleRideTest, WithSoundOffNothingPlaysAndTheCarStillMoves) {
    engine.prefs().WriteFloat(keys::sound, 0);
    RapidInputDemo& car = Car();
    Hold(true);
    Seconds(2);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_GT(car.currentSpeed(), 3.5f);
    EXPECT_GT(mover->gameObject().transform.position().z, 1);
}

TEST_F(VehicleRideTest, AMissingMoverIsLoggedAndTheControlDoesNothing) {
    RapidInputDemo& car = Car(false);
    EXPECT_TRUE(Logged("Car missing movement script!"));
    Hold(true);
    Seconds(1);
    EXPECT_EQ(car.currentSpeed(), 0);
}

TEST_F(VehicleRideTest, ATopSpeedOrSlowTimeOfZeroIsRefusedOnce) {
    struct Case {
        const char* name;
        float RapidInputDemo::*field;
        float value;
    };
    const Case cases[] = {{"NoTop", &RapidInputDemo::topSpeed, 0},
                          {"NegativeTop", &RapidInputDemo::topSpeed, -1},
                          {"NoSlow", &RapidInputDemo::slowTime, 0}};
    std::vector<RapidInputDemo*> cars;
    for (const Case& c : cases) {
        GameObject& g = engine.CreateObject(c.name);
        g.AddComponent<PathMover>().points = {{0, 0, 0}, {0, 0, 100}};
        cars.push_back(&g.AddComponent<RapidInputDemo>());
        // Set before the next frame runs, so the component's first frame already meets the refused
        // value.
        cars.back()->*c.field = c.value;
    }
    Hold(true);
    Seconds(1);
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cars[i]->currentSpeed(), 0);
        const std::string line =
            std::string(cases[i].name) + ": topSpeed and slowTime must be above 0";
        // 30 frames have run with the key held, so a message repeated on each frame would be
        // counted about 30 times.
        int lines = 0;
        for (const auto& e : engine.trace())
            if (e.kind == "log" && e.fields.value("text", "") == line) ++lines;
        EXPECT_EQ(lines, 1);
    }
}

TEST_F(VehicleRideTest, TheMoverStopsAtTheEndOfItsRoad) {
    GameObject& g = engine.CreateObject("Mover");
    auto& path = g.AddComponent<PathMover>();
    path.points = {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}};
    path.speed = 10;
    path.StartMove();
    // The road is 3 + 4 = 7 units long, 0.7 s at speed 10, so 2 s is ample. The exact position
    // shows that the mover ends on the last point and does not overshoot.
    Seconds(2);
    EXPECT_TRUE(path.atEnd());
    EXPECT_EQ(g.transform.position(), Vector3(4, 0, 3));
}

}  // namespace
}  // namespace momsim
