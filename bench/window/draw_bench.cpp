// One frame of the game scene drawn at 1280x720 by Mesa's software renderer, offscreen, up to
// GL having finished it (target: under 16 ms). Wall time is what a player waits; the process's
// CPU time counts the renderer's threads too.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/window/scene_fixture.h"
#include "window/window_app.h"

namespace {

void BM_DrawGameScene720p(benchmark::State& state) {
    momsim::window::Offscreen offscreen;
    std::string why;
    if (!offscreen.Open(1280, 720, why)) {
        state.SkipWithError(("nothing can be drawn here: " + why).c_str());
        return;
    }
    auto engine = BusyGameScene();
    for (auto _ : state)
        offscreen.Draw(*engine);
    offscreen.Draw(*engine);
}
BENCHMARK(BM_DrawGameScene720p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawGameScene720p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
