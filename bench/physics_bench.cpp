// What the trigger step and the walking controller cost as a house fills with walls and furniture.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine.h"
#include "platform/follow_camera.h"
#include "platform/physics.h"

namespace {

using momsim::Collider;
using momsim::GameObject;
using momsim::Vector3;

// Static solid boxes in rooms of 25 under one house, spaced on a grid 3 units apart, with a
// floor under all of it; a few trigger volumes (checkpoints) among them. Marked static or not.
void BuildHouse(momsim::Engine& engine, int statics, bool marked = true) {
    GameObject& house = engine.CreateObject("House");
    GameObject* room = nullptr;
    int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(statics)))));
    for (int i = 0; i < statics; ++i) {
        if (i % 25 == 0) room = &engine.CreateObject("Room", &house);
        GameObject& wall = engine.CreateObject("Wall", room);
        wall.transform.SetLocalPosition({3.0f * static_cast<float>(i % side - side / 2), 1,
                                         3.0f * static_cast<float>(i / side - side / 2)});
        Collider& box = wall.AddComponent<Collider>();
        box.size = {1, 2, 1};
        box.isStatic = marked;
    }
    GameObject& floor = engine.CreateObject("Floor", &house);
    floor.transform.SetLocalPosition({0, -0.5f, 0});
    Collider& ground = floor.AddComponent<Collider>();
    ground.size = {1000, 1, 1000};
    ground.isStatic = marked;
    for (int i = 0; i < 8; ++i) {
        GameObject& checkpoint = engine.CreateObject("Checkpoint", &house);
        checkpoint.transform.SetLocalPosition({4.5f * static_cast<float>(i - 4), 1, 1.5f});
        Collider& volume = checkpoint.AddComponent<Collider>();
        volume.isTrigger = true;
        volume.size = {1.5f, 2, 1.5f};
        volume.isStatic = marked;
    }
}

// Walkers with a solid body, going round circles of their own.
struct Walkers {
    std::vector<GameObject*> bodies;
    float angle = 0;

    void Make(momsim::Engine& engine, int count) {
        for (int i = 0; i < count; ++i) {
            GameObject& g = engine.CreateObject("Walker");
            g.AddComponent<Collider>().size = {0.8f, 1.8f, 0.8f};
            bodies.push_back(&g);
        }
    }
    void Move() {
        angle += 0.05f;
        for (size_t i = 0; i < bodies.size(); ++i) {
            float r = 2.0f + static_cast<float>(i % 7);
            float a = angle + static_cast<float>(i);
            bodies[i]->transform.SetLocalPosition({r * std::cos(a), 0.9f, r * std::sin(a)});
        }
    }
};

void PhysicsSteps(benchmark::State& state, momsim::Engine& engine, Walkers& walkers) {
    // Past the first steps, and once round the circles so every cell they visit exists.
    for (int i = 0; i < 200; ++i) {
        walkers.Move();
        engine.physics().Step();
    }
    long steps = 0, before = g_allocations.load();
    for (auto _ : state) {
        walkers.Move();
        engine.physics().Step();
        ++steps;
    }
    state.counters["allocs_per_step"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(steps));
    state.counters["colliders"] = static_cast<double>(engine.physics().colliderCount());
}

// One walker among more and more static boxes: the step should not grow with them. The second
// argument is whether the scene marks them isStatic; unmarked, each costs a look per step.
void BM_PhysicsStepStatics(benchmark::State& state) {
    momsim::Engine engine;
    BuildHouse(engine, static_cast<int>(state.range(0)), state.range(1) != 0);
    Walkers walkers;
    walkers.Make(engine, 1);
    PhysicsSteps(state, engine, walkers);
}
BENCHMARK(BM_PhysicsStepStatics)->ArgsProduct({{0, 100, 400, 1600}, {1, 0}});

// More and more walkers among 400 static boxes.
void BM_PhysicsStepMovers(benchmark::State& state) {
    momsim::Engine engine;
    BuildHouse(engine, 400);
    Walkers walkers;
    walkers.Make(engine, static_cast<int>(state.range(0)));
    PhysicsSteps(state, engine, walkers);
}
BENCHMARK(BM_PhysicsStepMovers)->Arg(1)->Arg(10)->Arg(100);

// A whole frame with one walker: the physics step plus the engine's own passes.
void BM_FrameStatics(benchmark::State& state) {
    momsim::Engine engine;
    BuildHouse(engine, static_cast<int>(state.range(0)));
    Walkers walkers;
    walkers.Make(engine, 1);
    engine.RunFrames(2);
    for (auto _ : state) {
        walkers.Move();
        engine.Step();
    }
}
BENCHMARK(BM_FrameStatics)->Arg(0)->Arg(100)->Arg(400)->Arg(1600);

// The walking controller's move among more and more static boxes.
void BM_CharacterMoveStatics(benchmark::State& state) {
    momsim::Engine engine;
    BuildHouse(engine, static_cast<int>(state.range(0)));
    GameObject& mom = engine.CreateObject("Mom");
    mom.transform.SetLocalPosition({1.5f, 0, 1.5f});
    auto& controller = mom.AddComponent<momsim::CharacterController>();
    engine.RunFrames(2);
    float angle = 0;
    for (auto _ : state) {
        angle += 0.05f;
        controller.Move({0.15f * std::cos(angle), -0.01f, 0.15f * std::sin(angle)});
    }
}
BENCHMARK(BM_CharacterMoveStatics)->Arg(0)->Arg(100)->Arg(400)->Arg(1600);

// A whole frame of a walker going and standing by turns among more and more static boxes, a
// follow camera trailing her: her move, the camera's look for walls and the step.
void BM_WalkWithFollowCamera(benchmark::State& state) {
    momsim::Engine engine;
    BuildHouse(engine, static_cast<int>(state.range(0)));
    GameObject& mom = engine.CreateObject("Mom");
    mom.transform.SetLocalPosition({1.5f, 0, 1.5f});
    mom.AddComponent<Collider>().size = {0.8f, 1.8f, 0.8f};
    auto& controller = mom.AddComponent<momsim::CharacterController>();
    GameObject& eye = engine.CreateObject("Eye");
    auto& rig = engine.CreateObject("Rig").AddComponent<momsim::FollowCamera>();
    rig.Follow = rig.LookAt = &mom;
    rig.eye = &eye;
    engine.RunFrames(2);
    long frame = 0;
    float angle = 0;
    for (auto _ : state) {
        // Half a second on, half a second still pressing into the floor.
        const bool walking = (frame++ / 30) % 2 == 0;
        if (walking) angle += 0.02f;
        controller.Move(walking ? Vector3{0.15f * std::cos(angle), -0.01f, 0.15f * std::sin(angle)}
                                : Vector3{0, -0.01f, 0});
        engine.Step();
    }
}
BENCHMARK(BM_WalkWithFollowCamera)->Arg(0)->Arg(400)->Arg(1600);

}  // namespace

BENCHMARK_MAIN();
