// The cost of one frame: components that update and sequences that wait.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine.h"

namespace {

std::atomic<long> g_allocations{0};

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

void BuildWorld(momsim::Engine& engine, int updaters, int waiters) {
    for (int i = 0; i < updaters; ++i)
        engine.CreateObject("Spinner").AddComponent<Spinner>();
    for (int i = 0; i < waiters; ++i)
        engine.CreateObject("Waiter").AddComponent<Waiter>();
    engine.RunFrames(60);  // past Start and the first waits
}

void BM_FrameStep(benchmark::State& state) {
    momsim::Engine engine;
    const int updaters = static_cast<int>(state.range(0));
    const int waiters = static_cast<int>(state.range(1));
    BuildWorld(engine, updaters, waiters);
    long frames = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        engine.Step();
        ++frames;
    }
    long allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
    state.counters["ns_per_component_update"] =
        benchmark::Counter(static_cast<double>(frames) * (updaters + waiters),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameStep)->Args({1000, 1000})->Args({1000, 0})->Args({0, 1000});

}  // namespace

// Count heap allocations made by the frame, the goal being none in a steady state.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
