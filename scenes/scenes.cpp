/*
 * Binds each scene name to the function that builds it, so a load by name can run that builder;
 * registering passes the functions on and calls none.
 */
#include "scenes/scenes.h"

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "scenes/props.h"

namespace momsim::scenes {
void RegisterAll(Engine& engine) {
    engine.RegisterScene(scene_names::mainMenu, BuildMainMenu);
    engine.RegisterScene(scene_names::MainGame, BuildMainGame);
    engine.RegisterScene(scene_names::levelComplete, BuildLevelComplete);
    engine.RegisterScene(scene_names::splash, BuildSplash);
    engine.RegisterScene(kStructure01, BuildStructure01);
    engine.RegisterScene(kStructure02, BuildStructure02);
}
}  // namespace momsim::scenes
