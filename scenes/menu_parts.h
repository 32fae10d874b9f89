#pragma once

#include <cstddef>
#include <span>

#include "platform/object.h"
#include "scenes/layouts.h"

namespace momsim {
class MainMenu;
}

namespace momsim::scenes {
// The three level panels (each with its carousel) and the settings panel of the menu scene,
// built under `canvas` and wired into the menu's fields.
void BuildLevelPanels(GameObject& canvas, MainMenu& menu);
void BuildSettingPanel(GameObject& canvas, MainMenu& menu);

// How many levels each page of a carousel holds.
inline constexpr size_t kLevelsPerPage = 4;

// The looks of a level panel, one row per part, each applied to that part's own object (the
// parts' names differ between the modes): the panel, its card, the title, the pages' frame, a
// page, the page arrows, the hint line and the back and store buttons.
struct LevelPanelLook {
    LayoutRow panel, container, title, pagesFrame, page, forward, backward, hint, back, store;
};
const LevelPanelLook& LevelPanelLayout();
// One level entry and its children, applied to the entry; then its place on the page.
std::span<const LayoutRow> LevelEntryLayout();
float LevelEntryX(size_t slot, size_t onPage);
// The settings panel, below "settingpanel".
std::span<const LayoutRow> SettingPanelLayout();
}  // namespace momsim::scenes
