#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// The checkpoint of one objective: a trigger volume that offers the shared pick or work button
// (or acts at once), and the settings of the action that button runs. Each action ends by
// advancing the current level's objective chain.
class ObjectiveHandler : public Component {
public:
    enum class objectiveType {
        itemPicker,
        itemDrop,
        workWithItem,
        pickItemAndOpenPanel,
        enterCar,
        exitCar,
        MrimachineCutScene,
        ClothSelect,
        DinnerTime,
        levelComplete,
        DrinkingWater,
        NextStep
    };

    // The first handler that became active in the scene.
    static inline Ref<ObjectiveHandler> instance;

    Ref<GameObject> ReturnPickObject;
    Ref<GameObject> ReturnPickTransform;
    Ref<GameObject> NextCheckPointLookat;
    Ref<GameObject> target;
    Ref<GameObject> ItemToDrop;
    Ref<GameObject> itemParentWhenItemIsDroper;
    Ref<GameObject> itemDropPosWhenMoveToParent;
    bool itemToPick_False = false;
    bool itemToPick_True = false;
    Ref<GameObject> itemToPick;
    Ref<GameObject> itemParentWhenItemIsPicked;
    Ref<GameObject> itemPosWhenMoveToParent;
    Ref<GameObject> itemEffectingWhenWork;
    Ref<GameObject> itemToHideWhenPlayerAnimation;
    Ref<GameObject> itemToShowWhenPlayerAnimation;
    bool DoctorPanelToActive = false;
    Ref<GameObject> panelToActive;
    bool DoctorRoomGateOpen = false;
    Ref<GameObject> DoctorRoomGateOpenAnimation;
    bool HasNurseGivenPaperSlip = false;
    Ref<GameObject> NurseGivenPaperSlip;
    bool HasPharmacyMedicines = false;
    Ref<GameObject> CoinsAnimation;
    bool hasDinnerTime = false;
    std::vector<Ref<GameObject>> DinnerTimeStart;
    bool Has_Bool_ShopKeeper = false;
    std::vector<Ref<GameObject>> ShopKeeperItems;  // three stages of the hand-over
    bool hasSupplement = false;
    bool hasDrinkingWater = false;
    bool Has_Bool_Parcel = false;
    bool Has_Bool_Hanger = false;
    bool AngleLevel = false;
    bool hasParticles = false;
    Ref<AudioSource> CarSound;
    bool hasTryCatch = false;
    std::string animationToPlayOnPlayer;
    std::string animationToPlayOnItem;
    ClipRef soundToPlayOnItem;
    ClipRef soundToPlayOnPlayer;
    Ref<GameObject> carCamera;
    Ref<CanvasGroup> carControlPanel;
    objectiveType currentObjective = objectiveType::itemPicker;
    bool HasObjectiveStartingCutscene = false;
    Ref<GameObject> objectiveStartCutscene;
    float startingCutsceneTime = 0;
    float four = 1;
    float five = 2;
    float Frist = 8;
    float Second = 1;
    float Third = 2;

    // First activation: claim instance, face the next checkpoint.
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    using Action = void (ObjectiveHandler::*)();
    void HandleItemInteraction(const Ref<GameObject>& button, const std::string& actionName,
                               Action action, const Ref<GameObject>& item);
    void HandleButtonAction(const Ref<GameObject>& button, const std::string& actionName,
                            Action action);
    void HandleButtonExit(const Ref<GameObject>& button);

    // Actions of the shared buttons and of the trigger entry.
    void PlayPickAnimation();
    void PlayDropAnimation();
    void WorkWithItem();
    void PlayPickAnimationAndShowPanel();
    void StartMrimachineCutScene();
    void Dinner();
    Sequence LoadNext();
    Sequence LoadNextStep();
    // Skip button of the objective cutscene.
    void CutSceneClose();

    // Item sequences.
    Sequence PickItem();
    Sequence PickParcel();
    Sequence DrinkingWater();
    Sequence DropItem();
    Sequence WaitBeforeWorkWithItem();
    // Started by a changing point on its own object; reads nothing of the handler, so it is
    // safe whichever checkpoint holds `instance`.
    static Sequence CurrentClothSelectload(std::string changingPointTag);

    // Panel hand-over, objective cutscene, car and dinner sequences.
    Sequence PickItemAndShowPanel();
    void ItemToReturnPick();
    Sequence WaitBeforeobjectiveStartCutscene();
    Sequence CutSceneIEnumerator();
    Sequence EnterCar();
    Sequence ExitCar();
    Sequence DinnerDelay();

    bool cutsceneSkipped() const { return cutsceneSkipped_; }
    SequenceHandle gameStartCoroutine() const { return gameStartCoroutine_; }

    // The coins a pharmacy pick costs in a mode at a level index.
    static int PharmacyPrice(const std::string& mode, int levelIndex);

private:
    struct TypeRow;
    static const TypeRow* FindRow(objectiveType type);
    void DinnerEntry();
    void StartLoadNext();
    void StartLoadNextStep();
    void StartEnterCar();
    void StartExitCar();
    void FaceTarget() const;
    void AttachPickedItem() const;
    static void HideBothButtons();
    static void Advance();
    bool IsCurrentObjective() const;
    // Stores whether the panel or this step advances; true when this step does.
    bool ApplyPanelRule(bool cutscene, bool* panelDriven) const;
    void AdvanceOnce();
    void ChargeCutsceneOnce();

    static constexpr int kCutsceneCharge = 500;
    SequenceHandle gameStartCoroutine_;
    bool cutsceneSkipped_ = false;
    bool cutsceneStarted_ = false;
    bool charged_ = false;
    bool advanced_ = false;
};

}  // namespace momsim
