#pragma once

namespace momsim {
class Engine;
struct RunnerOptions;
// Registers every scene of the game with the engine.
void RegisterGameScenes(Engine& engine);
// The game's scenes, first scene and runner commands.
void ConfigureRunner(RunnerOptions& options);
}  // namespace momsim
