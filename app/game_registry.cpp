#include "app/game_registry.h"

#include "app/scenario_runner.h"
#include "platform/engine.h"
#include "scenes/scenes.h"

namespace momsim {

void RegisterGameScenes(Engine& engine) {
    scenes::RegisterAll(engine);
}

void ConfigureRunner(RunnerOptions& options) {
    options.registerScenes = RegisterGameScenes;
    options.firstScene = scenes::kFirstScene;
}

}  // namespace momsim
