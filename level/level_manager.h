#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// One level: its chain of objectives, the optional cutscenes around it and its briefing. The game
// scene holds one per level of every mode; GameManager activates one, which starts it.
class LevelManager : public Component {
public:
    enum class playableCharacter { mother, father, nurse };

    struct Objectives {
        enum class requiredMother {
            blueTrackSuit,
            casual,
            yellowTrackSuit,
            PantShirt,
            MiniSkirt,
            TrackSuit,
            FatherSuit,
            FatherNew,
            Nurse
        };
        enum class requireFather { officeWear, trackSuit };
        enum class requireNurse { uniform1, uniform2 };

        // Its first child carries the popup's Tween (forward brings it in, backward out).
        Ref<CanvasGroup> MainGameObjectivePopup;
        std::string ObjectiveText;
        // Its object carries the TypingText that types ObjectiveText.
        Ref<Text> ObjectiveTextPopup;
        // The checkpoint, carrying an ObjectiveHandler.
        Ref<GameObject> Objective;
        requiredMother currentMotherRequirement = requiredMother::blueTrackSuit;
        requireFather currentFatherRequirement = requireFather::officeWear;
        requireNurse currentNurseRequirement = requireNurse::uniform1;
        // Empty: the player stays where the previous action left them.
        Ref<GameObject> spawnPoint;
    };

    // Scene settings.
    std::vector<Objectives> levelObjectives;  // at least requiredObjectives + 1 entries
    int requiredObjectives = 0;
    bool HasVCamCutscene = false;
    std::vector<Ref<GameObject>> Vcam;
    bool HasDoctorRoomGateOpenAnimation = false;
    Ref<GameObject> DoctorRoomGateOpenAnimation;  // carries a Tween
    bool DoctorRoomDiscussionPanel = false;
    Ref<CanvasGroup> DoctorRoomDiscussion;  // first child: a Tween and an AudioSource
    bool hasStartingCutscene = false;
    Ref<GameObject> startingCutscene;
    float startingCutsceneTime = 0;
    bool HasEndingCutscene = false;
    Ref<GameObject> EndingCutscene;
    float GivenEndingCutsceneTime = 0;
    bool HasEndingOtherObject = false;
    Ref<GameObject> EndingCutsceneOtherObject;
    playableCharacter currentCharacter = playableCharacter::mother;
    int currentLevel = 0;  // kept for the scene; nothing reads it

    // Level start.
    void OnEnable() override;

    void ChangeObjective();
    void Calling();
    void ShowPlayableCharacter();
    void AssignCameraTargets(const Ref<GameObject>& newTarget);
    void ShowObjective();
    void SetObjectives();
    void StartCutscene();
    Sequence WaitBeforeGameStart();
    // Skip buttons of the cutscenes.
    void CloseStartingCutScene();
    void CloseEndingCutScene();

    int currentObjective() const { return currentObjective_; }
    const std::vector<std::string>& objectives() const { return objectives_; }
    bool cutsceneSkipped() const { return cutsceneSkipped_; }
    SequenceHandle gameStartCoroutine() const { return gameStartCoroutine_; }

    // The saved level-index key of a mode ("levelselectionNew"...), or null for any other name.
    static const char* LevelIndexKey(const std::string& mode);
    // The briefing texts of a mode, empty for any other name.
    static std::vector<std::string> BriefingTexts(const std::string& mode);
    // The motherClothes index an outfit puts on, or -1 when it keeps the current player.
    static int OutfitIndex(Objectives::requiredMother outfit);

private:
    Objectives* Entry(int index);
    Sequence StartingCutSceneSkip();
    Sequence LevelCompletedSequence();
    Sequence EndingCutSceneSkip();
    // What both ways into the first objective share once the cutscene is over.
    void BeginFirstObjective(bool showMother);

    int currentObjective_ = 0;
    std::vector<std::string> objectives_;
    SequenceHandle gameStartCoroutine_;
    bool cutsceneSkipped_ = false;
};

}  // namespace momsim
