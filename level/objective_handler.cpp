/*
 * Turns the player's arrival at a checkpoint into that checkpoint's action. OnTriggerEnter looks
 * up the row for the checkpoint's type and either runs the action at once or binds it to one of
 * two buttons that all checkpoints share through GameManager. The action usually starts a timed
 * sequence that moves items, plays animations, cutscenes or panels, and ends by asking the current
 * level for its next objective. Since sequences can overlap or finish late, flags such as
 * advanced_, charged_ and cutsceneSkipped_ limit the chain step and the coin charge to one each.
 */
#include "level/objective_handler.h"

#include <array>

#include "core/coins.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "economy/doctor_manager.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "level/utility.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/visual.h"
#include "world/vehicle_ride.h"

namespace momsim {

namespace {

GameManager* Gm() {
    return GameManager::instance.get();
}

void FadeIn() {
    if (Gm()) Gm()->FadeIn();
}

void FadeOut() {
    if (Gm()) Gm()->FadeOut();
}

void ShowControls(bool shown) {
    if (Gm()) CanvasGroup_On_Off(Gm()->playerControls, shown);
}

// Returns an empty Ref without a GameManager; the button helpers below accept that and do nothing.
Ref<GameObject> PickButton() {
    return Gm() ? Gm()->pickButton : Ref<GameObject>();
}

Ref<GameObject> WorkButton() {
    return Gm() ? Gm()->workWithItemButton : Ref<GameObject>();
}

// Works on the button's CanvasGroup and leaves its handler bound, so hiding a button does not
// unbind it; RemoveHandlers does that.
void ShowButton(const Ref<GameObject>& button, bool shown) {
    if (button) CanvasGroup_On_Off(button->GetComponent<CanvasGroup>(), shown);
}

void RemoveHandlers(const Ref<GameObject>& button) {
    if (!button) return;
    if (auto* b = button->GetComponent<Button>()) {
        b->RemoveAllListeners();
        b->handler.clear();
        b->argument.clear();
    }
}

// The item's box collider, or its only collider when it has no box.
Collider* ItemCollider(const Ref<GameObject>& item) {
    if (!item) return nullptr;
    Collider* any = nullptr;
    for (const auto& c : item->components())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) {
            if (collider->shape == ColliderShape::Box) return collider;
            // With several colliders and no box, the first in component order is used. A box found
            // later in the list still wins over it.
            if (!any) any = collider;
        }
    return any;
}

void EnableCollider(const Ref<GameObject>& item, bool enabled) {
    if (Collider* c = ItemCollider(item)) c->SetEnabled(enabled);
}

// Puts the item under a new parent at a given place; a parent inside the item itself is refused.
void PlaceUnder(const Ref<GameObject>& item, const Ref<GameObject>& parent,
                const Ref<GameObject>& place) {
    if (!item) return;
    if (parent) {
        // Walks from the parent up to the root. Meeting the item on the way, or as the parent
        // itself, means the new link would close a loop, and later walks up the parents would
        // never end.
        for (GameObject* g = parent.get(); g; g = g->parent())
            if (g == item.get()) {
                LogError("ObjectiveHandler: cannot put " + item->name + " inside itself");
                return;
            }
        // Without a parent the item stays where it hangs in the hierarchy and is only moved to the
        // place.
        item->SetParent(parent.get());
    }
    // Set after the parent, so the item ends exactly at the place whatever the change of parent
    // did to its position.
    if (place) {
        item->transform.SetPosition(place->transform.position());
        item->transform.SetRotation(place->transform.rotation());
    }
}

// Looked up on every use because currentPlayer changes with the outfit, and a stored Animator
// could belong to an outfit that is now hidden.
Animator* PlayerAnimator() {
    if (!Gm() || !Gm()->currentPlayer) return nullptr;
    return Gm()->currentPlayer->GetComponentInChildren<Animator>(true);
}

AudioSource* PlayerAudio() {
    if (!Gm() || !Gm()->currentPlayer) return nullptr;
    return Gm()->currentPlayer->GetComponent<AudioSource>();
}

void PlayerTrigger(const char* name) {
    if (Animator* a = PlayerAnimator()) a->SetTrigger(name);
}

void PlayerBool(const std::string& name, bool value) {
    // An empty name means the checkpoint has no player animation configured.
    if (name.empty()) return;
    if (Animator* a = PlayerAnimator()) a->SetBool(name, value);
}

void PlayTween(const Ref<GameObject>& object, bool restart) {
    if (!object) return;
    if (auto* tween = object->GetComponent<Tween>())
        restart ? tween->Restart() : tween->PlayForward();
}

// Only one level is priced apart: the last pharmacy visit of the first mode.
struct PriceRow {
    const char* mode;
    int levelIndex;
    int price;
};
// The price wherever no row in kPharmacyPrices matches.
constexpr int kPharmacyPrice = 500;
constexpr std::array<PriceRow, 1> kPharmacyPrices = {{{modes::NewIsComming, 6, 2000}}};

// What a changing point puts on, by its tag.
struct ChangingPoint {
    const char* tag;
    size_t outfit;  // motherClothes index
};
constexpr std::array<ChangingPoint, 2> kChangingPoints = {
    {{keys::DressOne, 7}, {keys::DressTwo, 4}}};

// Names a shared button without holding it, so the static table of types can be built before any
// GameManager exists.
enum class Offer { None, Pick, Work };

Ref<GameObject> ButtonFor(Offer offer) {
    switch (offer) {
        case Offer::Pick:
            return PickButton();
        case Offer::Work:
            return WorkButton();
        default:
            return {};
    }
}

}  // namespace

// ---- what each checkpoint type does when the player walks in and out

struct ObjectiveHandler::TypeRow {
    objectiveType type;
    Offer offer;             // the shared button entering offers; None runs the action at once
    const char* actionName;  // shown on the button, for the trace
    Action action;           // null: entering only plays the checkpoint sound
    Ref<GameObject> ObjectiveHandler::*requiredItem;  // no button while this is unset
    Offer withdraw;                                   // the button leaving takes back
    Ref<GameObject> ObjectiveHandler::*withdrawItem;  // only while this is set
};

const ObjectiveHandler::TypeRow* ObjectiveHandler::FindRow(objectiveType type) {
    using T = objectiveType;
    using OH = ObjectiveHandler;
    // Built once, on first use. Every difference between the types sits in these rows, so a new
    // type needs a row and a raised array size; a type without one only plays the checkpoint
    // sound.
    static const std::array<TypeRow, 12> kRows = {{
        {T::itemPicker, Offer::Pick, "PlayPickAnimation", &OH::PlayPickAnimation, &OH::itemToPick,
         Offer::Pick, &OH::itemToPick},
        {T::itemDrop, Offer::Pick, "PlayDropAnimation", &OH::PlayDropAnimation, &OH::ItemToDrop,
         Offer::Pick, nullptr},
        {T::workWithItem, Offer::Work, "WorkWithItem", &OH::WorkWithItem, nullptr, Offer::Work,
         nullptr},
        {T::pickItemAndOpenPanel, Offer::Work, "PlayPickAnimationAndShowPanel",
         &OH::PlayPickAnimationAndShowPanel, nullptr, Offer::Work, nullptr},
        {T::enterCar, Offer::None, "EnterCar", &OH::StartEnterCar, nullptr, Offer::None, nullptr},
        {T::exitCar, Offer::None, "ExitCar", &OH::StartExitCar, nullptr, Offer::None, nullptr},
        {T::MrimachineCutScene, Offer::None, "StartMrimachineCutScene",
         &OH::StartMrimachineCutScene, nullptr, Offer::None, nullptr},
        // The changing points act there.
        {T::ClothSelect, Offer::None, nullptr, nullptr, nullptr, Offer::None, nullptr},
        {T::DinnerTime, Offer::None, "Dinner", &OH::DinnerEntry, nullptr, Offer::None, nullptr},
        {T::levelComplete, Offer::None, "LoadNext", &OH::StartLoadNext, nullptr, Offer::None,
         nullptr},
        {T::DrinkingWater, Offer::Pick, "PlayPickAnimation", &OH::PlayPickAnimation,
         &OH::itemToPick, Offer::Pick, nullptr},
        {T::NextStep, Offer::None, "LoadNextStep", &OH::StartLoadNextStep, nullptr, Offer::None,
         nullptr},
    }};
    for (const TypeRow& row : kRows)
        if (row.type == type) return &row;
    // OnTriggerEnter and OnTriggerExit both accept null, so an unlisted type binds and withdraws
    // no button.
    return nullptr;
}

void ObjectiveHandler::Start() {
    // The first handler to start becomes the instance; later ones leave it alone.
    if (!instance) instance = this;
    GameManager* gm = Gm();
    if (gm && gm->currentPlayer && NextCheckPointLookat)
        gm->currentPlayer->transform.LookAt(NextCheckPointLookat->transform.position());
}

void ObjectiveHandler::OnTriggerEnter(Collider& other) {
    // Items and other objects with colliders also pass through the trigger, so only the tagged
    // player counts.
    if (other.gameObject().tag != "Player") return;
    PlayCheckpointSound();
    const TypeRow* row = FindRow(currentObjective);
    if (!row || !row->action) return;
    // Types without a button act the moment the player walks in, and can therefore fire again if
    // the player leaves and returns while the first sequence is still waiting.
    if (row->offer == Offer::None) {
        (this->*row->action)();
        return;
    }
    const Ref<GameObject> button = ButtonFor(row->offer);
    if (row->requiredItem)
        HandleItemInteraction(button, row->actionName, row->action, this->*row->requiredItem);
    else
        HandleButtonAction(button, row->actionName, row->action);
}

void ObjectiveHandler::OnTriggerExit(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    const TypeRow* row = FindRow(currentObjective);
    // For itemPicker the button is taken back only while itemToPick is set; the other types with a
    // button have no such condition. Taking it back also unbinds the action, so it cannot be
    // pressed from a distance.
    if (row && row->withdraw != Offer::None && (!row->withdrawItem || this->*row->withdrawItem))
        HandleButtonExit(ButtonFor(row->withdraw));
    GameManager* gm = Gm();
    if (!gm) return;
    // Applies to every checkpoint type, including those that offered no button.
    CanvasGroup_On_Off(gm->playerControls, true);
    for (const Ref<GameObject>& button : {gm->pickButton, gm->workWithItemButton})
        if (button)
            if (auto* tween = button->GetComponent<Tween>()) tween->Pause();
}

void ObjectiveHandler::HandleItemInteraction(const Ref<GameObject>& button,
                                             const std::string& actionName, Action action,
                                             const Ref<GameObject>& item) {
    if (item) HandleButtonAction(button, actionName, action);
}

void ObjectiveHandler::HandleButtonAction(const Ref<GameObject>& button,
                                          const std::string& actionName, Action action) {
    if (!button) return;
    // The two buttons are shared by all checkpoints, so the last one entered owns the button until
    // it is pressed or withdrawn.
    if (auto* b = button->GetComponent<Button>()) {
        // The only handler, so a press never runs two checkpoints' actions.
        b->RemoveAllListeners();
        // The callback tests its Ref before calling, since the press may come long after the
        // binding.
        b->Bind(actionName, "", [self = Ref<ObjectiveHandler>(this), action] {
            if (self) (self.get()->*action)();
        });
    }
    ShowButton(button, true);
}

void ObjectiveHandler::HandleButtonExit(const Ref<GameObject>& button) {
    RemoveHandlers(button);
    ShowButton(button, false);
}

// ---- button and entry actions

void ObjectiveHandler::HideBothButtons() {
    ShowButton(PickButton(), false);
    ShowButton(WorkButton(), false);
}

// The level decides what advancing means: the next objective, or completion when the chain is used
// up.
void ObjectiveHandler::Advance() {
    if (Gm() && Gm()->currentLevel())
        Gm()->currentLevel()->ChangeObjective();
    else
        LogWarning("ObjectiveHandler: no current level to advance");
}

void ObjectiveHandler::PlayPickAnimation() {
    if (TouchGuardBlocks()) return;
    // Off for the length of the sequence; ChangeObjective switches the controls back on when the
    // sequence advances.
    ShowControls(false);
    PlayItemPickSound();
    HideBothButtons();
    // The order settles mixed settings: a parcel or hanger wins over water, and a plain pick is
    // what remains.
    if (Has_Bool_Parcel || Has_Bool_Hanger)
        StartSequence(PickParcel());
    else if (hasDrinkingWater)
        StartSequence(DrinkingWater());
    else
        StartSequence(PickItem());
}

void ObjectiveHandler::PlayDropAnimation() {
    if (TouchGuardBlocks()) return;
    ShowControls(false);
    HideBothButtons();
    StartSequence(DropItem());
}

void ObjectiveHandler::WorkWithItem() {
    if (TouchGuardBlocks()) return;
    ShowControls(false);
    PlayItemPickSound();
    // The work button is still visible here; the sequence hides it as one of its first steps.
    StartSequence(WaitBeforeWorkWithItem());
}

void ObjectiveHandler::PlayPickAnimationAndShowPanel() {
    if (TouchGuardBlocks()) return;
    if (HasObjectiveStartingCutscene && cutsceneStarted_) {
        // The cutscene plays once; a second press brings back its panel, or at least leaves her
        // controls in place.
        if (DoctorPanelToActive && panelToActive)
            panelToActive->SetActive(true);
        else
            ShowControls(true);
        return;
    }
    ShowControls(false);
    HideBothButtons();
    if (!HasObjectiveStartingCutscene) {
        StartSequence(PickItemAndShowPanel());
        return;
    }
    // Set before the sequence starts, so a second press during the cutscene takes the branch above
    // instead of starting another one.
    cutsceneStarted_ = true;
    gameStartCoroutine_ = StartSequence(WaitBeforeobjectiveStartCutscene());
}

void ObjectiveHandler::StartMrimachineCutScene() {
    if (TouchGuardBlocks()) return;
    ShowControls(false);
    HideBothButtons();
    // The slip is put away for the scene and shown again at the end of the sequence that follows.
    if (HasNurseGivenPaperSlip) SetActive(NurseGivenPaperSlip, false);
    PlayPickAnimationAndShowPanel();
}

void ObjectiveHandler::Dinner() {
    ShowControls(false);
    StartSequence(DinnerDelay());
}

void ObjectiveHandler::DinnerEntry() {
    FadeIn();
    // Scheduled beside the dinner sequence, so this fade out comes one second in, while
    // DinnerDelay is already moving the family.
    Utility::Invoke(
        *this, [] { FadeOut(); }, 1);
    Dinner();
}

void ObjectiveHandler::StartLoadNext() {
    StartSequence(LoadNext());
}

void ObjectiveHandler::StartLoadNextStep() {
    StartSequence(LoadNextStep());
}

void ObjectiveHandler::StartEnterCar() {
    StartSequence(EnterCar());
}

void ObjectiveHandler::StartExitCar() {
    StartSequence(ExitCar());
}

Sequence ObjectiveHandler::LoadNext() {
    FadeOut();
    co_await WaitSeconds(1);
    // Whether this completes the level depends on the chain: completion starts only when the
    // current index already equals requiredObjectives, otherwise the next objective comes up.
    Advance();
}

Sequence ObjectiveHandler::LoadNextStep() {
    FadeIn();
    co_await WaitSeconds(1);
    FadeOut();
    Advance();
}

// ---- item sequences

void ObjectiveHandler::FaceTarget() const {
    GameManager* gm = Gm();
    if (gm && gm->currentPlayer && target)
        gm->currentPlayer->transform.LookAt(target->transform.position());
}

void ObjectiveHandler::AttachPickedItem() const {
    PlaceUnder(itemToPick, itemParentWhenItemIsPicked, itemPosWhenMoveToParent);
    // Switched off once the item is attached, so that it does not push against or trigger things
    // while being carried.
    EnableCollider(itemToPick, false);
}

// For modes::NewIsComming, index 6 gives 2000 and index 5 falls through to 500; every index of any
// other mode gives 500.
int ObjectiveHandler::PharmacyPrice(const std::string& mode, int levelIndex) {
    for (const PriceRow& row : kPharmacyPrices)
        if (mode == row.mode && levelIndex == row.levelIndex) return row.price;
    return kPharmacyPrice;
}

Sequence ObjectiveHandler::PickItem() {
    if (Has_Bool_ShopKeeper) {
        if (ShopKeeperItems.size() >= 3) {
            // Copies of the three Refs, so the hand-over keeps its items across the waits even if
            // ShopKeeperItems changes.
            const Ref<GameObject> a = ShopKeeperItems[0], b = ShopKeeperItems[1],
                                  c = ShopKeeperItems[2];
            SetActive(a, true);
            SetActive(b, true);
            SetActive(c, true);
            co_await WaitSeconds(2);
            PlayTween(a, false);
            SetActive(b, true);
            SetActive(a, false);
            co_await WaitSeconds(2);
            PlayTween(b, true);
            PlayTween(c, false);
            co_await WaitSeconds(2);
            SetActive(c, false);
        } else {
            LogWarning("ObjectiveHandler: the shopkeeper hand-over needs three ShopKeeperItems");
        }
        // Cleared so that a pick repeated after the coins popup skips the six seconds of
        // hand-over.
        Has_Bool_ShopKeeper = false;
    }
    if (itemToPick_False) SetActive(itemToPick, false);

    if (HasPharmacyMedicines) {
        const std::string mode = Prefs().ReadString(keys::ModeName);
        const char* levelKey = LevelManager::LevelIndexKey(mode);
        // A mode without a level key is priced as index 0, which gives the standard price.
        const int price = PharmacyPrice(mode, levelKey ? Prefs().ReadInt(levelKey) : 0);
        const int coins = Prefs().ReadInt(keys::Coins);
        // Having exactly the price is enough: 500 coins at a price of 500 pay and leave 0, while
        // 499 open the popup and nothing is deducted.
        if (coins < price) {
            if (Gm()) {
                Gm()->requiredWatchAdCoins = price;
                SetActive(Gm()->CoinsPopup, true);
            }
            Prefs().WriteInt(keys::requiredCoinsSucces, 1);
            if (Gm()) Gm()->HidePlayer();
        } else {
            AddCoins(-price, CoinCause::Purchase);
            SetActive(CoinsAnimation, true);
            if (Gm()) Gm()->GetAllCoins();
            // Marks the medicines as paid, so running this sequence again does not charge a second
            // time.
            HasPharmacyMedicines = false;
        }
    }
    // The coins popup is open: the pick waits for another press.
    if (Prefs().ReadInt(keys::requiredCoinsSucces) != 0) co_return;

    FaceTarget();
    PlayerTrigger("PickUp");
    if (hasSupplement) {
        PlayerTrigger("Supplement");
        co_await WaitSeconds(2);
        // A supplement disappears after its two seconds, yet the steps below still attach it and
        // advance as for any other item.
        SetActive(itemToPick, false);
    }
    ShowButton(PickButton(), false);
    co_await WaitSeconds(0.5);
    // On for half a second only; AttachPickedItem switches it off again once the item is in its
    // new place.
    EnableCollider(itemToPick, true);
    co_await WaitSeconds(0.5);
    AttachPickedItem();
    co_await WaitSeconds(1);
    // Unbound before advancing, so the next checkpoint does not inherit this pick on the shared
    // button.
    RemoveHandlers(PickButton());
    Advance();
}

Sequence ObjectiveHandler::PickParcel() {
    if (itemToPick_False) SetActive(itemToPick, false);
    FaceTarget();
    // Unlike the PickUp trigger these bools stay true, which keeps the carrying pose until
    // DropItem sets them to false.
    if (Has_Bool_Hanger) PlayerBool("HangerPick", true);
    if (Has_Bool_Parcel) PlayerBool("ParcelPick", true);
    ShowButton(PickButton(), false);
    co_await WaitSeconds(0.5);
    EnableCollider(itemToPick, true);
    co_await WaitSeconds(0.5);
    AttachPickedItem();
    co_await WaitSeconds(1);
    RemoveHandlers(PickButton());
    Advance();
}

Sequence ObjectiveHandler::DrinkingWater() {
    ShowControls(false);
    FaceTarget();
    PlayerTrigger("PickUp");
    ShowButton(PickButton(), false);
    co_await WaitSeconds(0.5);
    EnableCollider(itemToPick, true);
    co_await WaitSeconds(0.5);
    AttachPickedItem();
    // AttachPickedItem has just disabled the collider; drinking, unlike the other picks, wants it
    // enabled while the item is held.
    EnableCollider(itemToPick, true);
    co_await WaitSeconds(1);
    if (hasDrinkingWater) PlayerTrigger("DrinkingWater");
    if (itemToPick_True) SetActive(itemToPick, true);
    // Leaves time for the drinking animation. With the two seconds before it, the whole sequence
    // takes nine.
    co_await WaitSeconds(7);
    if (itemToPick_False) SetActive(itemToPick, false);
    ShowControls(true);
    Advance();
}

Sequence ObjectiveHandler::DropItem() {
    PlayItemPickSound();
    FaceTarget();
    if (Has_Bool_Hanger) PlayerBool("HangerPick", false);
    if (Has_Bool_Parcel) PlayerBool("ParcelPick", false);
    ShowButton(PickButton(), false);
    co_await WaitSeconds(0.5);
    // Off while the item is moved and on again once it lies in place, the reverse of a pick.
    EnableCollider(ItemToDrop, false);
    co_await WaitSeconds(0.5);
    PlaceUnder(ItemToDrop, itemParentWhenItemIsDroper, itemDropPosWhenMoveToParent);
    EnableCollider(ItemToDrop, true);
    co_await WaitSeconds(1);
    RemoveHandlers(PickButton());
    Advance();
}

Sequence ObjectiveHandler::WaitBeforeWorkWithItem() {
    FaceTarget();
    ShowButton(WorkButton(), false);
    PlayerBool(animationToPlayOnPlayer, true);
    SetActive(itemToHideWhenPlayerAnimation, false);
    SetActive(itemToShowWhenPlayerAnimation, true);
    // The voice and the change of controls depend on soundToPlayOnPlayer; without a sound the
    // controls stay off until the level advances.
    if (AudioSource* voice = PlayerAudio(); voice && soundToPlayOnPlayer) {
        voice->clip = nullptr;
        voice->clip = soundToPlayOnPlayer;
        voice->loop = true;
        voice->Play();
        ShowControls(false);
    }
    co_await WaitSeconds(1);
    co_await WaitSeconds(3);

    PlayerBool(animationToPlayOnPlayer, false);
    // Looked up again because four seconds have passed and currentPlayer may be another outfit
    // with its own AudioSource. Loop was set above, so without the stop the sound would go on.
    if (AudioSource* voice = PlayerAudio(); voice && soundToPlayOnPlayer) {
        voice->clip = nullptr;
        voice->loop = false;
        voice->Stop();
        ShowControls(true);
    }
    co_await WaitSeconds(1.7);

    // The item reacts only after the player's animation has ended and 1.7 seconds have passed: its
    // own animation starts, its particles stop and its sound plays once.
    if (itemEffectingWhenWork) {
        GameObject& item = *itemEffectingWhenWork;
        if (!animationToPlayOnItem.empty())
            if (auto* animator = item.GetComponent<Animator>())
                animator->SetBool(animationToPlayOnItem, true);
        if (auto* particles = item.GetComponentInChildren<ParticleSystem>()) particles->Stop();
        if (auto* sound = item.GetComponent<AudioSource>(); sound && soundToPlayOnItem) {
            sound->clip = nullptr;
            sound->clip = soundToPlayOnItem;
            sound->loop = false;
            sound->Play();
        }
    }
    SetActive(itemToHideWhenPlayerAnimation, true);
    SetActive(itemToShowWhenPlayerAnimation, false);
    RemoveHandlers(WorkButton());
    co_await WaitSeconds(1);
    Advance();
}

// Takes the tag by value: the coroutine outlives the call, and a reference could point at a string
// already gone after the first wait.
Sequence ObjectiveHandler::CurrentClothSelectload(std::string changingPointTag) {
    co_await WaitSeconds(1.5);
    GameManager* gm = Gm();
    if (!gm) co_return;
    gm->HidePlayer();
    HideBothButtons();
    // The changing point that started the change decides the outfit, not whichever saved key
    // was set first.
    for (const ChangingPoint& point : kChangingPoints) {
        // DressOne selects motherClothes index 7 and DressTwo index 4. A tag matching neither
        // keeps the current outfit, and the objective still advances.
        if (changingPointTag != point.tag) continue;
        if (point.outfit < gm->motherClothes.size() && gm->motherClothes[point.outfit]) {
            for (const Ref<GameObject>& outfit : gm->motherClothes)
                SetActive(outfit, false);
            gm->currentPlayer = gm->motherClothes[point.outfit];
        } else {
            LogError("ObjectiveHandler: motherClothes has no outfit " +
                     std::to_string(point.outfit));
        }
    }
    // The outfit is set before this call. If the next entry has a spawnPoint, the level may pick
    // another outfit from that entry's own requirement.
    Advance();
    if (Gm()) {
        Gm()->ShowPlayer();
        Gm()->FadeOut();
    }
}

// ---- panel hand-over, objective cutscene, car and dinner

bool ObjectiveHandler::IsCurrentObjective() const {
    // Compares the level's current checkpoint object with this one by identity, so two checkpoints
    // of the same type are told apart. No level or an index out of range counts as not current.
    GameManager* gm = Gm();
    if (!gm || !gm->currentLevel()) return false;
    const LevelManager& level = *gm->currentLevel();
    const int i = level.currentObjective();
    return i >= 0 && static_cast<size_t>(i) < level.levelObjectives.size() &&
           level.levelObjectives[static_cast<size_t>(i)].Objective.get() == &gameObject();
}

// Returns true when the checkpoint itself should advance the chain, and false when the panel is to
// do it. The answer is also saved in OnNextCheckPoint: 0 for the panel rule, 1 for the other known
// rules.
bool ObjectiveHandler::ApplyPanelRule(bool cutscene, bool* panelDriven) const {
    const std::string mode = Prefs().ReadString(keys::ModeName);
    const char* levelKey = LevelManager::LevelIndexKey(mode);
    const int level = levelKey ? Prefs().ReadInt(levelKey) : 0;
    const int entry = Gm() && Gm()->currentLevel() ? Gm()->currentLevel()->currentObjective() : 0;
    const auto rule = DoctorManager::PanelDriven(mode, level, entry, cutscene);
    if (panelDriven) *panelDriven = rule == DoctorManager::PanelRule::Panel;
    // For an unknown mode the saved value is left as it was, and it alone decides the result.
    if (rule != DoctorManager::PanelRule::UnknownMode)
        Prefs().WriteInt(keys::OnNextCheckPoint, rule == DoctorManager::PanelRule::Panel ? 0 : 1);
    return Prefs().ReadInt(keys::OnNextCheckPoint) == 1;
}

void ObjectiveHandler::AdvanceOnce() {
    // A late step of an objective already left behind must not move the chain again.
    if (advanced_ || !IsCurrentObjective()) return;
    // Set before advancing and never reset here, so this handler moves the chain through
    // AdvanceOnce one time at most.
    advanced_ = true;
    Advance();
}

void ObjectiveHandler::ChargeCutsceneOnce() {
    // Both the watched and the skipped cutscene come through here, and charged_ makes sure only
    // the first of them takes the coins.
    if (!AngleLevel || charged_) return;
    charged_ = true;
    AddCoins(-kCutsceneCharge, CoinCause::Charge);
    SetActive(CoinsAnimation, true);
    if (Gm()) Gm()->GetAllCoins();
}

void ObjectiveHandler::ItemToReturnPick() {
    SetActive(itemToPick, true);
    EnableCollider(itemToPick, true);
    // The same object serves as parent and as place, so the item lands exactly on it.
    PlaceUnder(itemToPick, ReturnPickTransform, ReturnPickTransform);
}

Sequence ObjectiveHandler::PickItemAndShowPanel() {
    PlayItemPickSound();
    FaceTarget();
    PlayerTrigger("PickUp");
    HideBothButtons();
    co_await WaitSeconds(0.5);
    EnableCollider(itemToPick, true);
    co_await WaitSeconds(0.5);
    AttachPickedItem();
    co_await WaitSeconds(1);
    if (DoctorPanelToActive) SetActive(panelToActive, true);
    if (HasNurseGivenPaperSlip) {
        SetActive(NurseGivenPaperSlip, true);
        // The picked item hangs under this parent, so hiding the parent hides the item too while
        // the slip is shown.
        SetActive(itemParentWhenItemIsPicked, false);
    }
    if (itemToPick_False) SetActive(itemToPick, false);
    co_await WaitSeconds(1);
    RemoveHandlers(PickButton());
    bool panelDriven = false;
    const bool advance = ApplyPanelRule(false, &panelDriven);
    // When the panel decides the next step the item goes back to its return place, active and with
    // its collider on, ready to be picked again.
    if (panelDriven) ItemToReturnPick();
    // Three seconds have passed since the press, so the objective may have changed by other means;
    // the check keeps a late finish from skipping an entry.
    if (advance && IsCurrentObjective()) Advance();
}

Sequence ObjectiveHandler::WaitBeforeobjectiveStartCutscene() {
    PlayItemPickSound();
    if (!Gm()) co_return;
    FadeIn();
    co_await WaitSeconds(1);

    if (Gm()) Gm()->HidePlayer();
    SetActive(objectiveStartCutscene, true);
    FaceTarget();
    ShowButton(WorkButton(), false);
    if (HasNurseGivenPaperSlip) SetActive(NurseGivenPaperSlip, false);
    // The waits four, startingCutsceneTime and five are fields, not constants, because
    // CutSceneIEnumerator sets them to zero on a skip.
    co_await WaitSeconds(four);

    if (cutsceneSkipped_) co_return;
    FadeOut();
    HideBothButtons();
    ShowControls(false);
    co_await WaitSeconds(startingCutsceneTime);

    // Placed before the skip test, so the cutscene is charged even if it was skipped by this
    // point.
    ChargeCutsceneOnce();
    if (cutsceneSkipped_) co_return;
    FadeIn();
    SetActive(objectiveStartCutscene, false);
    co_await WaitSeconds(five);

    if (cutsceneSkipped_) co_return;
    if (DoctorPanelToActive) SetActive(panelToActive, true);
    ShowControls(true);
    if (HasNurseGivenPaperSlip) SetActive(NurseGivenPaperSlip, true);
    RemoveHandlers(PickButton());
    if (Gm()) Gm()->ShowPlayer();
    FadeOut();
    // The panel is already open here; if the rule leaves the next step to it, the chain stays put.
    if (ApplyPanelRule(true, nullptr)) AdvanceOnce();
}

void ObjectiveHandler::CutSceneClose() {
    if (TouchGuardBlocks()) return;
    StartSequence(CutSceneIEnumerator());
}

Sequence ObjectiveHandler::CutSceneIEnumerator() {
    PlayClickSound();
    FadeIn();
    co_await WaitSeconds(0.5);

    SetActive(objectiveStartCutscene, false);
    startingCutsceneTime = 0;
    four = 0;
    five = 0;
    cutsceneSkipped_ = true;
    // A skip can arrive before the cutscene sequence has hidden the player, so it is done here as
    // well; ShowPlayer below is the counterpart.
    if (Gm()) Gm()->HidePlayer();
    if (HasNurseGivenPaperSlip) SetActive(NurseGivenPaperSlip, true);
    // Stops the watched sequence in its wait, so its ending does not run after this one and open
    // the panel a second time.
    if (gameStartCoroutine_) StopSequence(gameStartCoroutine_);
    ChargeCutsceneOnce();
    co_await WaitSeconds(1);

    ShowControls(true);
    RemoveHandlers(PickButton());
    FadeOut();
    if (Gm()) Gm()->ShowPlayer();
    if (DoctorPanelToActive) SetActive(panelToActive, true);
    // The same rule as for a watched cutscene, so skipping does not change who moves the chain on.
    if (ApplyPanelRule(true, nullptr)) AdvanceOnce();
}

namespace {

// The touch layer of a control set: the walking joystick or the car's accelerate button.
void SetTouchControl(const Ref<GameObject>& controls, bool enabled) {
    SetActive(controls, enabled);
}

void SetCarCamera(const Ref<GameObject>& carCamera, bool enabled) {
    if (!carCamera) return;
    carCamera->SetActive(enabled);
    // The object and its Camera component are switched separately: activating the object alone
    // would leave a disabled component off.
    if (auto* camera = carCamera->GetComponent<Camera>()) camera->SetEnabled(enabled);
}

}  // namespace

Sequence ObjectiveHandler::EnterCar() {
    PlayItemPickSound();
    ShowControls(false);
    FadeIn();
    co_await WaitSeconds(3);

    SetCarCamera(carCamera, true);
    CanvasGroup_On_Off(carControlPanel, true);
    if (Gm()) {
        Gm()->HidePlayer();
        SetTouchControl(Gm()->CarControlTouch, true);
        // ChangeObjective turns playerControls back on when the chain advances but does not touch
        // the joystick, so it stays off through the call below.
        SetTouchControl(Gm()->PLayerJoystick, false);
    }
    // Walking in again during the three second wait starts a second EnterCar; only the first to
    // get here moves the chain.
    AdvanceOnce();
    FadeOut();
    if (hasParticles && CarSound) CarSound->mute = false;
}

Sequence ObjectiveHandler::ExitCar() {
    FadeIn();
    co_await WaitSeconds(1);

    // The player comes back through ChangeObjective, which calls ShowPlayer when the next entry
    // has a spawnPoint.
    if (Gm()) Gm()->HidePlayer();
    CanvasGroup_On_Off(carControlPanel, false);
    SetCarCamera(carCamera, false);
    if (Gm()) {
        SetTouchControl(Gm()->CarControlTouch, false);
        SetTouchControl(Gm()->PLayerJoystick, true);
    }
    AdvanceOnce();
    FadeOut();
}

Sequence ObjectiveHandler::DinnerDelay() {
    PlayItemPickSound();
    for (const Ref<GameObject>& member : DinnerTimeStart) {
        // Empty slots in the list are skipped, and a member may have an Animator, a PathMover,
        // both or neither.
        if (!member) continue;
        if (auto* animator = member->GetComponent<Animator>()) animator->SetEnabled(true);
        if (auto* mover = member->GetComponent<PathMover>()) {
            mover->SetEnabled(true);
            mover->StartMove();
        }
    }
    // Time for the members to walk along their paths before the fade; Second and Third are the
    // waits before and after the cutscene.
    co_await WaitSeconds(Frist);

    FadeIn();
    if (Gm()) Gm()->HidePlayer();
    // The members who walked in are hidden before the cutscene object comes on, so they are not on
    // screen beside it.
    for (const Ref<GameObject>& member : DinnerTimeStart)
        SetActive(member, false);
    co_await WaitSeconds(Second);

    FadeOut();
    SetActive(objectiveStartCutscene, true);
    co_await WaitSeconds(startingCutsceneTime);

    FadeIn();
    SetActive(objectiveStartCutscene, false);
    co_await WaitSeconds(Third);

    FadeOut();
    if (Gm()) Gm()->ShowPlayer();
    // This also brings back the controls that Dinner switched off, since ChangeObjective shows
    // them again.
    AdvanceOnce();
}

}  // namespace momsim
