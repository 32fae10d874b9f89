#pragma once

#include <span>

#include "platform/object.h"
#include "scenes/layouts.h"

namespace momsim::scenes {

// The menu scene's screens, below its "MainMenu" root: the main menu, the mode panel, the store,
// the exit question, the rate-us frame and the loading cover (the level and settings panels and
// the rate-us dialog lay out their own).
void LayOutMainMenu(GameObject& mainMenu);
std::span<const LayoutRow> MainMenuLayout();

// The promotion link of the mode panel.
inline constexpr const char* kPromotionLink = "https://momsim.example/moonvale";

}  // namespace momsim::scenes
