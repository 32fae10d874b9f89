#pragma once

namespace momsim {
class Engine;
namespace scenes {
// The scene a bare `start` loads.
inline constexpr const char* kFirstScene = "Example";
void RegisterAll(Engine& engine);
void BuildExample();
}  // namespace scenes
}  // namespace momsim
