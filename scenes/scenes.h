#pragma once

namespace momsim {
class Engine;
namespace scenes {
// The scene a bare `start` loads.
inline constexpr const char* kFirstScene = "MainGame";
void RegisterAll(Engine& engine);
// The game scene: the main game controller, its players and panels, and every level.
void BuildMainGame();
// The menu: its panels and the moves between them, the mode choice and the level panels.
void BuildMainMenu();
// The completion screen: payment, the completion panel and the fortune wheel.
void BuildLevelComplete();
// The first scene of a launch: the logo, the tap-to-play screen and the loading panel.
void BuildSplash();
}  // namespace scenes
}  // namespace momsim
