#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// The controller of the menu scene: one panel shown at a time, the choreographed moves between
// them (some with an interstitial in the middle), the coin balance, the store's rewarded coins,
// the mode locks and the level start.
class MainMenu : public Component {
public:
    static inline Ref<MainMenu> instance;

    std::vector<Ref<GameObject>> menuPanelUIElements, modePanelUI, StoreUI;
    Ref<CanvasGroup> menupanel, modePanel, exitpanel, settingpanel, storepanel, rateuspanel;
    Ref<GameObject> loadingPanel;
    Ref<GameObject> modecontainer, exitcontainer, settingcontainer, storecontainer, rateuscontainer;
    std::vector<Ref<Text>> coins;
    std::string PANELNAME;

    Ref<CanvasGroup> levelpanelnew, levelpanelgoodnews, levelpanelangel;
    Ref<GameObject> levelcontainernew, levelcontainergoodnews, levelcontainerangel;
    std::vector<Ref<GameObject>> levelUInew, levelUIgoodnews, levelUIangel;

    std::vector<Ref<GameObject>> modeonly;

    // Panel operations.
    void CanvasGroup_On_Off(const Ref<CanvasGroup>& panel, bool on);
    void EnablingObjects(const Ref<CanvasGroup>& activepanel,
                         const Ref<CanvasGroup>& deactivepanel);
    void on(const Ref<CanvasGroup>& activepanel);
    void OnEnabless(const Ref<CanvasGroup>& deactivepanel);

    // Buttons.
    void Play();
    void openExitPanel();
    void closeExitPanel();
    void exitPanelYesBtn();
    void GameQuit();
    void openSettingPanel();
    void saveBtnSetting();
    void openStoreFromMainMenu();
    void openStoreFromMode();
    void openStoreFromLevelSelectionNew();
    void openStoreFromLevelSelectionPregancyIsTouch();
    void openStoreFromLevelSelectionAngelIsArriving();
    void backFromStorePanel();
    void OpenRateUsPanel();
    void backFromModeSelection();
    void backFromLevelPanelNew();
    void backFromLevelPanelPregancyIsTouch();
    void backFromLevelPanelAngelIsArriving();
    void Coins50();
    void MoreGame();
    void PrivacyPolicy();
    void OpenModePanel();

    // Called by other screens.
    void COINS(int addcoins);
    void DeductAmount(int coins);
    void Coins500Before();
    void CloseRateus();
    void newIsComming();
    void GoodNews();
    void AngelIsArriving();

    // Modes.
    void ModeLocked();
    void CareerMode(const std::string& name);
    void ModeSelection(int WatchAdToUnlock);
    void SecondMode();
    void ThirdMode();
    void SelectMode(int container);
    void AdCalling(const std::string& url);

    // The level start of each mode, after the carousel stored the chosen level.
    void SceneLoadNew();
    void SceneLoadPregancyIsTouch();
    void SceneLoadAngel();

    // The store's way back, by the panel it was opened from (`PANELNAME`).
    void StoreBackDelay();

    // A move that asks for an interstitial holds the whole menu until its continuation has
    // played out; moves and level taps made meanwhile are ignored.
    bool busy() const { return lockedParts_ > 0; }

    void Start() override;
    void OnDestroy() override;

    struct MoveRow;
    struct Step;

private:
    void RunMove(const char* handler);
    Sequence RunSteps(const MoveRow* row, std::span<const Step> steps, bool releasesLock);
    void ApplyStep(const MoveRow& row, const Step& step);
    void RequestAdvert(const MoveRow& row, const Step& step);
    Sequence RequestWhenFacadeFree(const MoveRow* row, const Step* step);
    void AfterAdvert(const MoveRow& row);
    void ReleasePart();
    void ShowCoins();
    void OpenModeEntry(size_t entry);
    void Event(const char* screen, const std::string& value) const;

    int lockedParts_ = 0;  // parts of the locking move still to finish
};

}  // namespace momsim
