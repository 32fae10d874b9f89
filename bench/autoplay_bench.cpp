// The whole game played by the bot from the logo, headless: how much faster than real time it
// runs (simulated seconds over wall seconds) and the memory the process needed at its peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bot/autoplay.h"

namespace {

void BM_AutoplayWholeGame(benchmark::State& state) {
    double sim = 0, wall = 0;
    int completed = 0;
    for (auto _ : state) {
        momsim::bot::AutoplayOptions options;
        options.adverts = state.range(0) != 0;
        options.remoteServerFile = MOMSIM_REMOTE_SETTINGS_FILE;
        const momsim::bot::AutoplayResult r = momsim::bot::Autoplay(options);
        sim += r.simSeconds;
        wall += r.wallSeconds;
        for (const auto& l : r.levels)
            completed += l.completed ? 1 : 0;
        benchmark::DoNotOptimize(r.exitCode);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double runs = static_cast<double>(state.iterations());
    state.counters["sim_s"] = sim / runs;
    state.counters["sim_over_wall"] = wall > 0 ? sim / wall : 0;
    state.counters["levels_done"] = completed / runs;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_AutoplayWholeGame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("adverts")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
