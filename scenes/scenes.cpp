#include "scenes/scenes.h"

#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim::scenes {
void RegisterAll(Engine& engine) {
    engine.RegisterScene(scene_names::MainGame, BuildMainGame);
    engine.RegisterScene(scene_names::levelComplete, BuildLevelComplete);
}
}  // namespace momsim::scenes
