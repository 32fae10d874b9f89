// The game over the engine: a whole playthrough (its speed and the memory it holds at most), one
// frame of the game scene, a reload of it, and what objects that are built but inactive cost a
// frame.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace {

using namespace momsim;

struct Mode {
    const char* name;
    int levels;
};
const Mode kModes[] = {{modes::NewIsComming, 7}, {modes::GoodNews, 7}, {modes::Angel, 6}};

void LoadLevel(Engine& engine, const char* mode, int index) {
    scenes::RegisterAll(engine);
    engine.prefs().WriteInt(keys::Coins, 5000);
    engine.prefs().WriteString(keys::ModeName, mode);
    if (const char* key = LevelManager::LevelIndexKey(mode)) engine.prefs().WriteInt(key, index);
    engine.LoadSceneNow(scene_names::MainGame);
}

void RunSeconds(Engine& engine, double s) {
    engine.RunFrames(static_cast<int>(std::ceil(s * 30)));
}

Button* Offered(const Ref<GameObject>& object) {
    Button* b = object ? object->GetComponent<Button>() : nullptr;
    return b && b->CanClick() && b->listenerCount() > 0 ? b : nullptr;
}

Button* CloseButton(Engine& engine) {
    for (GameObject* g : engine.AllObjects())
        if (auto* b = g->GetComponent<Button>(); b && b->handler == "ClosePopUpPanel") return b;
    return nullptr;
}

// Plays one level as a player would: to each checkpoint, press what it offers, wait for the
// next objective, until the completion screen. Returns the frames run.
uint64_t PlayLevel(const char* mode, int index) {
    Engine engine;
    LoadLevel(engine, mode, index);
    GameManager* gm = GameManager::instance.get();
    RunSeconds(engine, 4);
    LevelManager* level = gm->currentLevel().get();
    // Read now: the level goes with the game scene when the completion screen comes.
    const int required = level->requiredObjectives;
    if (Button* close = CloseButton(engine)) close->Click();
    RunSeconds(engine, 1.5);
    for (int expected = 0; expected <= required; ++expected) {
        if (engine.activeSceneName() != scene_names::MainGame) break;
        const auto& e = level->levelObjectives[static_cast<size_t>(expected)];
        gm->currentPlayer->transform.SetPosition(e.Objective->transform.position());
        engine.RunFrames(2);
        if (Button* b = Offered(gm->pickButton))
            b->Click();
        else if (Button* w = Offered(gm->workWithItemButton))
            w->Click();
        for (int f = 0; f < 30 * 15; ++f) {
            if (engine.activeSceneName() != scene_names::MainGame) break;
            if (level->currentObjective() != expected) break;
            engine.Step();
        }
    }
    RunSeconds(engine, 3);
    return engine.time().frameCount;
}

// Every level of every mode in one process; "x_real_time" is game seconds played per second.
void BM_PlayAllLevels(benchmark::State& state) {
    uint64_t frames = 0;
    for (auto _ : state)
        for (const Mode& mode : kModes)
            for (int i = 0; i < mode.levels; ++i)
                frames += PlayLevel(mode.name, i);
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayAllLevels)->Unit(benchmark::kMillisecond);

// What the playthrough holds at most: the heap's peak over the run (from operator new, above
// what was live before it) and the process's peak resident size.
void BM_PlayAllLevelsPeakMemory(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        StartCountingBytes();
        for (const Mode& mode : kModes)
            for (int i = 0; i < mode.levels; ++i)
                PlayLevel(mode.name, i);
        peak = std::max(peak, StopCountingBytes());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PlayAllLevelsPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReportFrames(benchmark::State& state, Engine& engine) {
    long frames = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        engine.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
}

// One frame of the game scene: the first level built and being played, its briefing closed and
// the player standing still.
void BM_MainGameFrame(benchmark::State& state) {
    Engine engine;
    LoadLevel(engine, modes::NewIsComming, 0);
    RunSeconds(engine, 4);
    if (Button* close = CloseButton(engine)) close->Click();
    RunSeconds(engine, 5);
    ReportFrames(state, engine);
}
BENCHMARK(BM_MainGameFrame)->Unit(benchmark::kMicrosecond);

// The game scene loaded again over itself, as a replay does: the old one taken down, the new one
// built and woken.
void BM_MainGameReload(benchmark::State& state) {
    Engine engine;
    LoadLevel(engine, modes::GoodNews, 3);
    engine.Step();
    for (auto _ : state)
        engine.LoadSceneNow(scene_names::MainGame);
}
BENCHMARK(BM_MainGameReload)->Unit(benchmark::kMicrosecond);

class Spinner : public Component {
public:
    void Update() override { angle += Time().deltaTime * 90.0f; }
    void LateUpdate() override { angle *= 0.5f; }
    float angle = 0;
};

// A hundred active updaters beside a number of built but inactive ones (levels not played):
// the frame should cost the same whatever that number is.
void BM_FrameAgainstInactiveObjects(benchmark::State& state) {
    Engine engine;
    GameObject& shelf = engine.CreateObject("Shelf");
    for (long i = 0; i < state.range(0); ++i)
        engine.CreateObject("Idle", &shelf).AddComponent<Spinner>();
    for (int i = 0; i < 100; ++i)
        engine.CreateObject("Active").AddComponent<Spinner>();
    engine.RunFrames(2);
    shelf.SetActive(false);
    engine.RunFrames(2);
    ReportFrames(state, engine);
}
BENCHMARK(BM_FrameAgainstInactiveObjects)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
