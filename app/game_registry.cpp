#include "app/game_registry.h"

#include <cstdint>

#include "app/scenario_runner.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "scenes/scenes.h"

namespace momsim {

namespace {

// The level being played, or a failed check naming why there is none.
LevelManager& PlayedLevel(ScenarioRunner& runner, const std::string& what) {
    if (!GameManager::instance) runner.Fail(what, "no game scene is running");
    Ref<LevelManager> level = GameManager::instance->currentLevel();
    if (!level) runner.Fail(what, "no level is being played");
    return *level;
}

void WalkToObjective(ScenarioRunner& runner, const std::vector<std::string>& args) {
    if (!args.empty()) runner.Error("usage: walk-to objective");
    LevelManager& level = PlayedLevel(runner, "a current objective");
    int index = level.currentObjective();
    if (index < 0 || index >= static_cast<int>(level.levelObjectives.size()))
        runner.Fail("a current objective", "index " + std::to_string(index) + " has no entry");
    const Ref<GameObject>& target = level.levelObjectives[static_cast<size_t>(index)].Objective;
    if (!target) runner.Fail("a world object for objective " + std::to_string(index), "none");
    runner.PlacePlayerAt(target->transform.position());
}

void ExpectObjective(ScenarioRunner& runner, const std::vector<std::string>& args) {
    if (args.size() != 1) runner.Error("usage: expect objective INDEX");
    const long long want = runner.Integer(args[0], 0, INT32_MAX, "expect objective INDEX");
    LevelManager& level = PlayedLevel(runner, "objective " + args[0]);
    if (level.currentObjective() != want)
        runner.Fail("objective " + args[0], std::to_string(level.currentObjective()));
}

}  // namespace

void RegisterGameScenes(Engine& engine) {
    scenes::RegisterAll(engine);
}

void ConfigureRunner(RunnerOptions& options) {
    options.registerScenes = RegisterGameScenes;
    options.firstScene = scenes::kFirstScene;
    options.commands["walk-to objective"] = WalkToObjective;
    options.commands["expect objective"] = ExpectObjective;
}

}  // namespace momsim
