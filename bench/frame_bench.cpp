// The cost of one frame: components that update and sequences that wait.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine.h"

namespace {

class Spinner : public momsim::Component {
public:
    void Update() override { angle += momsim::Time().deltaTime * 90.0f; }
    float angle = 0;
};

class Waiter : public momsim::Component {
public:
    void Start() override { StartSequence(Loop(this)); }
    static momsim::Sequence Loop(Waiter* self) {
        for (;;) {
            co_await momsim::WaitSeconds(0.5);
            ++self->ticks;
        }
    }
    int ticks = 0;
};

// Many sequences on one component, with periods of two to four seconds: few are due in a frame.
class Crowd : public momsim::Component {
public:
    explicit Crowd(int sequences) : sequences_(sequences) {}
    void Start() override {
        for (int i = 0; i < sequences_; ++i)
            StartSequence(Loop(this, 2.0 + (i % 61) / 30.0, i % 4 == 0));
    }
    static momsim::Sequence Loop(Crowd* self, double period, bool real) {
        for (;;) {
            if (real)
                co_await momsim::WaitRealSeconds(period);
            else
                co_await momsim::WaitSeconds(period);
            ++self->ticks;
        }
    }
    int ticks = 0;

private:
    int sequences_;
};

void BuildWorld(momsim::Engine& engine, int updaters, int waiters) {
    for (int i = 0; i < updaters; ++i)
        engine.CreateObject("Spinner").AddComponent<Spinner>();
    for (int i = 0; i < waiters; ++i)
        engine.CreateObject("Waiter").AddComponent<Waiter>();
    engine.RunFrames(60);  // past Start and the first waits
}

// Steps the engine for the whole benchmark and reports allocations and the cost per item.
void RunFrames(benchmark::State& state, momsim::Engine& engine, long items,
               const char* perItem = "ns_per_component_update") {
    long frames = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        engine.Step();
        ++frames;
    }
    long allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
    state.counters[perItem] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(items),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameStep(benchmark::State& state) {
    momsim::Engine engine;
    const int updaters = static_cast<int>(state.range(0));
    const int waiters = static_cast<int>(state.range(1));
    BuildWorld(engine, updaters, waiters);
    RunFrames(state, engine, updaters + waiters);
}
BENCHMARK(BM_FrameStep)->Args({1000, 1000})->Args({1000, 0})->Args({0, 1000})->Args({0, 10000});

// Spinners under chains of empty parents: how far a check of activity has to look up.
void BM_FrameStepNested(benchmark::State& state) {
    momsim::Engine engine;
    const int depth = static_cast<int>(state.range(0));
    constexpr int kChains = 100, kPerChain = 10;
    for (int c = 0; c < kChains; ++c) {
        momsim::GameObject* parent = nullptr;
        for (int d = 0; d < depth; ++d)
            parent = &engine.CreateObject("Level", parent);
        for (int i = 0; i < kPerChain; ++i)
            engine.CreateObject("Spinner", parent).AddComponent<Spinner>();
    }
    engine.RunFrames(60);
    RunFrames(state, engine, kChains * kPerChain);
}
BENCHMARK(BM_FrameStepNested)->Arg(0)->Arg(4);

// Waits for a press, as a tap-to-open prop does: frames without one pass it over.
class PressWaiter final : public momsim::Component {
public:
    static constexpr momsim::UpdateNeeds kUpdateNeeds = momsim::UpdateNeeds::pointerDown;
    void Update() override { ++presses; }
    int presses = 0;
};

// A hundred spinners among idle press waiters: what the waiters add to a frame without a press.
void BM_FrameWithPressWaiters(benchmark::State& state) {
    momsim::Engine engine;
    const int waiters = static_cast<int>(state.range(0));
    BuildWorld(engine, 100, 0);
    for (int i = 0; i < waiters; ++i)
        engine.CreateObject("Prop").AddComponent<PressWaiter>();
    engine.RunFrames(60);
    RunFrames(state, engine, 100, "ns_per_spinner_update");
}
BENCHMARK(BM_FrameWithPressWaiters)->Arg(0)->Arg(1000);

// Waiting sequences alone: what a frame costs while nearly all of them are still waiting.
void BM_WaitingSequences(benchmark::State& state) {
    momsim::Engine engine;
    const int sequences = static_cast<int>(state.range(0));
    engine.CreateObject("Crowd").AddComponent<Crowd>(sequences);
    engine.RunFrames(60);
    RunFrames(state, engine, sequences, "ns_per_waiting_sequence");
}
BENCHMARK(BM_WaitingSequences)->Arg(1000)->Arg(10000);

// Loading the next scene over one of N objects, each with an updater and a waiting sequence
// under a few roots: the cost per object should not grow with N.
void BM_SceneTeardown(benchmark::State& state) {
    momsim::Engine engine;
    const int objects = static_cast<int>(state.range(0));
    engine.RegisterScene("empty", [] {});
    engine.RegisterScene("full", [objects] {
        momsim::Engine& e = momsim::Engine::Get();
        momsim::GameObject* root = nullptr;
        for (int i = 0; i < objects; ++i) {
            if (i % 100 == 0) root = &e.CreateObject("Room");
            momsim::GameObject& g = e.CreateObject("Thing", root);
            g.AddComponent<Spinner>();
            g.AddComponent<Waiter>();
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        engine.LoadSceneNow("full");
        engine.RunFrames(2);
        state.ResumeTiming();
        engine.LoadSceneNow("empty");
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneTeardown)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
