#pragma once

#include <memory>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "scenes/scenes.h"

// The game scene as a player sees it most: the first level running, its briefing open over the
// walking HUD.
inline std::unique_ptr<momsim::Engine> BusyGameScene() {
    auto engine = std::make_unique<momsim::Engine>();
    momsim::scenes::RegisterAll(*engine);
    engine->prefs().WriteString(momsim::keys::ModeName, "NewIsComming");
    engine->LoadSceneNow("MainGame");
    engine->RunFrames(7 * 30);
    return engine;
}
