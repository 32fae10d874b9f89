#include "scenes/menu_parts.h"

#include "menu/main_menu.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

using namespace kit;

// Bare panels until the carousels and the settings are built.
void BuildLevelPanels(GameObject& canvas, MainMenu& menu) {
    menu.levelpanelnew = &Panel(canvas, "levelpanelnew", false);
    menu.levelpanelgoodnews = &Panel(canvas, "levelpanelgoodnews", false);
    menu.levelpanelangel = &Panel(canvas, "levelpanelangel", false);
}

void BuildSettingPanel(GameObject& canvas, MainMenu& menu) {
    menu.settingpanel = &Panel(canvas, "settingpanel", false);
}

}  // namespace momsim::scenes
