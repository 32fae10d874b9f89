// The monkey's pace: lines made up from the screen and run under the invariant watch, per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "app/game_registry.h"
#include "app/monkey.h"

namespace {

using namespace momsim;

void BM_MonkeyEvents(benchmark::State& state) {
    RunnerOptions options;
    // One set of options serves the monkeys of all iterations.
    ConfigureRunner(options);
    const auto seed = static_cast<uint32_t>(state.range(0));
    int64_t events = 0;
    for (auto _ : state) {
        // Nothing pauses the timer, so building the monkey, Begin and End are timed along with the
        // steps.
        Monkey monkey(options, seed, std::cerr);
        monkey.Begin();
        for (int i = 0; i < 2000; ++i) {
            // A failing step leaves before the increment, so it is not counted; End still runs.
            if (monkey.Step() != 0) {
                state.SkipWithError("the monkey found a fault; run `momsim monkey` on this seed");
                break;
            }
            ++events;
        }
        monkey.End();
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
// The argument is the seed.
BENCHMARK(BM_MonkeyEvents)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
