#pragma once

#include "platform/object.h"

namespace momsim {
class MainMenu;
}

namespace momsim::scenes {
// The three level panels (each with its carousel) and the settings panel of the menu scene,
// built under `canvas` and wired into the menu's fields.
void BuildLevelPanels(GameObject& canvas, MainMenu& menu);
void BuildSettingPanel(GameObject& canvas, MainMenu& menu);
}  // namespace momsim::scenes
