// The UI layout pass alone over every element of the game scene (target: under 50 us).
#include <benchmark/benchmark.h>

#include "bench/window/scene_fixture.h"
#include "platform/ui_layout.h"

namespace {

void BM_UiLayoutGameScene(benchmark::State& state) {
    auto engine = BusyGameScene();
    momsim::UiLayout layout;
    for (auto _ : state) {
        momsim::LayoutUiInto(*engine, 1280, 720, layout);
        benchmark::DoNotOptimize(layout.elements.data());
    }
    state.counters["elements"] = static_cast<double>(layout.elements.size());
    state.counters["objects"] = static_cast<double>(engine->AllObjects().size());
}
BENCHMARK(BM_UiLayoutGameScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
