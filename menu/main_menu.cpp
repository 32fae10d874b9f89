#include "menu/main_menu.h"

#include "platform/engine.h"

namespace momsim {

void MainMenu::SceneLoadNew() {
    LogInfo("MainMenu::SceneLoadNew: the level carousels are not built yet");
}

void MainMenu::SceneLoadPregancyIsTouch() {
    LogInfo("MainMenu::SceneLoadPregancyIsTouch: the level carousels are not built yet");
}

void MainMenu::SceneLoadAngel() {
    LogInfo("MainMenu::SceneLoadAngel: the level carousels are not built yet");
}

}  // namespace momsim
