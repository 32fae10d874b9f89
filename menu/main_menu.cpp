#include "menu/main_menu.h"

#include "platform/engine.h"

namespace momsim {

// Stand-ins until the menu is built.
void MainMenu::CanvasGroup_On_Off(const Ref<CanvasGroup>&, bool) {}
void MainMenu::EnablingObjects(const Ref<CanvasGroup>&, const Ref<CanvasGroup>&) {}
void MainMenu::on(const Ref<CanvasGroup>&) {}
void MainMenu::OnEnabless(const Ref<CanvasGroup>&) {}
void MainMenu::Play() {}
void MainMenu::openExitPanel() {}
void MainMenu::closeExitPanel() {}
void MainMenu::exitPanelYesBtn() {}
void MainMenu::GameQuit() {}
void MainMenu::openSettingPanel() {}
void MainMenu::saveBtnSetting() {}
void MainMenu::openStoreFromMainMenu() {}
void MainMenu::openStoreFromMode() {}
void MainMenu::openStoreFromLevelSelectionNew() {}
void MainMenu::openStoreFromLevelSelectionPregancyIsTouch() {}
void MainMenu::openStoreFromLevelSelectionAngelIsArriving() {}
void MainMenu::backFromStorePanel() {}
void MainMenu::OpenRateUsPanel() {}
void MainMenu::backFromModeSelection() {}
void MainMenu::backFromLevelPanelNew() {}
void MainMenu::backFromLevelPanelPregancyIsTouch() {}
void MainMenu::backFromLevelPanelAngelIsArriving() {}
void MainMenu::Coins50() {}
void MainMenu::MoreGame() {}
void MainMenu::PrivacyPolicy() {}
void MainMenu::OpenModePanel() {}
void MainMenu::COINS(int) {}
void MainMenu::DeductAmount(int) {}
void MainMenu::Coins500Before() {}
void MainMenu::CloseRateus() {}
void MainMenu::newIsComming() {}
void MainMenu::GoodNews() {}
void MainMenu::AngelIsArriving() {}
void MainMenu::ModeLocked() {}
void MainMenu::CareerMode(const std::string&) {}
void MainMenu::ModeSelection(int) {}
void MainMenu::SecondMode() {}
void MainMenu::ThirdMode() {}
void MainMenu::SelectMode(int) {}
void MainMenu::AdCalling(const std::string&) {}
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
