#pragma once

#include <string>
#include <vector>

#include "platform/follow_camera.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

class LevelManager;

// The controller of the "MainGame" scene: starts the chosen level and owns what every objective
// shares (player, camera, controls, fader, coins, pause menus, briefing and coins popups).
class GameManager : public Component {
public:
    static inline Ref<GameManager> instance;

    // Levels by index: "NewIsComming", "GoodNews", "Angel".
    std::vector<Ref<LevelManager>> LevelArray, LevelArray1, LevelArray2;
    int LevelIndex = 0;  // kept for the scene; nothing reads it
    // Shared action buttons: each a CanvasGroup with a Button and a Tween.
    Ref<GameObject> pickButton, workWithItemButton;
    std::vector<Ref<GameObject>> motherClothes;  // one player object per outfit, at least eight
    std::vector<Ref<GameObject>> fatherClothes, nurseClothes;
    Ref<GameObject> currentPlayer;
    Ref<FollowCamera> virtualCamera;
    Ref<GameObject> playerCamera;
    Ref<CanvasGroup> playerControls;
    Ref<GameObject> doctorPanel;
    int givenCoins = 0;
    Ref<GameObject> MotherActive;
    Ref<GameObject> completePanel, winPanel, doubleRewardButton;
    Ref<CanvasGroup> PasuePanel, PausingPanel, PasuePanel2, PausingPanel2;
    std::vector<Ref<Text>> AllCoinsText;
    Ref<GameObject> PLayerJoystick;
    Ref<GameObject> CarControlTouch;
    Ref<CanvasGroup> FaderPanel;
    float fadeDuration = 3;
    Ref<CanvasGroup> ObjectivePopupPanel;  // first child carries the popup's Tween
    Ref<GameObject> GamePauseButton, CarPauseButton;
    Ref<Text> ObjectivePopupMassage;  // its object carries a TypingText
    Ref<GameObject> CameraButton;
    Ref<GameObject> CoinsPopup;
    int requiredWatchAdCoins = 0;

    void Awake() override;
    // Scene start.
    void Start() override;

    Ref<LevelManager> currentLevel() const { return currentLevel_; }

    // The level the saved choice names: its mode's list (none for an unknown mode) and its
    // index. Start plays it, and the scene builds it.
    struct ChosenLevel {
        std::vector<Ref<LevelManager>> GameManager::*levels = nullptr;
        const char* analyticsPrefix = nullptr;  // followed by the index in the progression event
        std::string mode;
        int index = 0;
    };
    static ChosenLevel Chosen();

    void GetAllCoins();
    void ShowPlayer();
    void HidePlayer();
    void FadeIn();
    void FadeOut();
    // Real time, so it runs while the game is frozen.
    Sequence FadeCanvasGroup(Ref<CanvasGroup> cg, float start, float end, float lerpTime);
    void ShowLevelComplete();
    // Loads "levelComplete", at most once per scene.
    Sequence CompleteLevel();

    // Buttons of the walking and the driving pause menus, bound with the button's name.
    void PauseButton(const std::string& PauseButtonName);
    void PauseButton2(const std::string& PauseButtonName);
    // Continuations of the pause advert.
    void PausingDelayAfterBufferFunctionality();
    void Pausing2DelayAfterBufferFunctionality();
    Sequence MainMenuLoadScene();

    // Buttons.
    void ClosePopUpPanel();
    void ClosedoctorPanel();
    void WatchAdForRequiredCoins();
    void AftarWatchAdForRequiredCoins();
    void CloseForRequiredCoins();
    void ShowingForRequiredCoins();

    bool levelCompleteLoading() const { return levelCompleteLoading_; }

private:
    struct PauseMenu {
        Ref<CanvasGroup> GameManager::*pausePanel;
        Ref<CanvasGroup> GameManager::*pausingPanel;
        void (GameManager::*afterAd)();
    };
    static const PauseMenu kWalkingPause;
    static const PauseMenu kDrivingPause;
    void PauseMenuButton(const PauseMenu& menu, const std::string& name);
    void OpenPauseMenu(const PauseMenu& menu);
    Sequence ClosePopUpPanelLoad();
    void SetPauseButtons(bool shown);

    Ref<LevelManager> currentLevel_;
    bool levelCompleteLoading_ = false;
    bool leaving_ = false;  // Replay or Home has started the next scene's load
};

}  // namespace momsim
