/*
 * Runs one level from its opening to the completion screen. OnEnable either plays the starting
 * cutscene or goes straight to the first objective; both ways meet in BeginFirstObjective, which
 * calls ChangeObjective. Later calls to ChangeObjective move the chain on by one entry, show its
 * checkpoint and popup, and start the completion sequence once the chain is used up. Saved prefs
 * steer this: ModeName and the mode's level index pick the briefing, while FirstObjective decides
 * whether a call shows the current entry or advances. Timed steps are coroutines, so state is
 * checked again after waits.
 */
#include "level/level_manager.h"

#include <array>
#include <span>

#include "ads/ads_inapp_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "level/game_manager.h"
#include "level/utility.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

// The level briefings, by level index of the mode.
constexpr std::array<const char*, 7> kNewIsCommingBriefings = {
    "Wake up your husband and kids.",
    "Book an appointment online with a doctor",
    "Walk your way to the car and drive to the hospital.",
    "Confirm your appointment at the reception and proceed to the doctor’s room.",
    "Complete your tests in the radiology room and return to the doctor.",
    "Your doctor has confirmed your pregnancy. Visit the pharmacy to pick up your prescription and "
    "buy the medicines you need!",
    "Complete your shopping and bring home a special surprise",
};

constexpr std::array<const char*, 7> kGoodNewsBriefings = {
    "Cook a Celebration Feast to Announce the Big News!.",
    "Get ready to surprise someone special by preparing yourself with a fresh look and a touch of "
    "beauty!",
    "Share a special moment at dinner by delivering exciting news to John with a heartfelt card "
    "and flower!",
    "Embrace your day by preparing yourself and supporting John as he heads to work, while also "
    "taking care of your own well-being.",
    "Quench your thirst in the kitchen, then grab the parcel at the door. Take it to the bedroom "
    "and discover what’s inside!",
    "Prepare for a refreshing day as you get organized and ready in your new outfit!",
    "Take care of yourself by picking up your pill and hydrating, then head to the bedroom to meet "
    "John!",
};

constexpr std::array<const char*, 6> kAngelBriefings = {
    "Successfully shop for groceries and return home with your purchases!.",
    "Relax and enjoy quality time with John while watching a movie together!",
    "Prepare for the exciting arrival of Alice's baby by taking your pill and staying ready for "
    "the emergency!",
    "Rush to the ambulance and drive to the hospital to ensure everyone’s safety!",
    "Visit Dr. Lily for your prescription, pick up the medicine from the pharmacy, and then bring "
    "back baby clothes as She requested!",
    "Get ready for a heartfelt moment as you prepare to meet your baby at the hospital",
};

// Ties a mode name to the pref that stores its level index and to its briefings, so LevelIndexKey
// and BriefingTexts work from one table. A new mode needs a row here, or both treat it as unknown.
struct ModeRow {
    const char* mode;
    const char* levelIndexKey;
    // A view, not a copy: it points at one of the static arrays above, whose lengths differ (7, 7
    // and 6), so an index valid in one mode can be out of range in another.
    std::span<const char* const> briefings;
};

constexpr std::array<ModeRow, 3> kModes = {{
    {modes::NewIsComming, keys::levelselectionNew, kNewIsCommingBriefings},
    {modes::GoodNews, keys::levelselectionGoodnew, kGoodNewsBriefings},
    {modes::Angel, keys::levelselectionAngel, kAngelBriefings},
}};

// Compares the text of the names, not pointers. The returned row lives in a static table, so
// callers may keep the pointer; an unknown or empty mode gives null.
const ModeRow* FindMode(const std::string& mode) {
    for (const ModeRow& row : kModes)
        if (mode == row.mode) return &row;
    return nullptr;
}

// motherClothes index by requiredMother; -1 keeps the current player.
constexpr std::array<int, 9> kOutfitIndex = {2, 1, 0, 3, 4, 5, 6, 7, -1};

GameManager* Gm() {
    return GameManager::instance.get();
}

// The tween of a popup lives on the popup's first child.
Tween* FirstChildTween(const Component* owner) {
    // A popup without children has no tween, and callers treat the null result as nothing to
    // animate.
    if (!owner || owner->gameObject().childCount() == 0) return nullptr;
    GameObject* child = owner->gameObject().GetChild(0);
    return child ? child->GetComponent<Tween>() : nullptr;
}

Tween* PopupTween(const Ref<CanvasGroup>& popup) {
    return FirstChildTween(popup.get());
}

void FadeIn() {
    if (Gm()) Gm()->FadeIn();
}

void FadeOut() {
    if (Gm()) Gm()->FadeOut();
}

void HidePauseButtons() {
    if (!Gm()) return;
    SetActive(Gm()->CarPauseButton, false);
    SetActive(Gm()->GamePauseButton, false);
}

// Types a line through the TypingText on the label; a label without one shows the line at once.
void TypeLine(const Ref<Text>& label, const std::string& line) {
    if (!label) return;
    // Clearing first keeps the previous objective's line from staying visible until the typing
    // starts.
    label->text.clear();
    if (auto* typing = label->gameObject().GetComponent<TypingText>())
        typing->SetEndText(line);
    else
        label->text = line;
}

}  // namespace

const char* LevelManager::LevelIndexKey(const std::string& mode) {
    const ModeRow* row = FindMode(mode);
    return row ? row->levelIndexKey : nullptr;
}

std::vector<std::string> LevelManager::BriefingTexts(const std::string& mode) {
    const ModeRow* row = FindMode(mode);
    if (!row) return {};
    return {row->briefings.begin(), row->briefings.end()};
}

// The enum order and the motherClothes order differ in the first three places: blueTrackSuit (0)
// gives 2, casual (1) gives 1 and yellowTrackSuit (2) gives 0. PantShirt to FatherNew map to their
// own numbers, and Nurse gives -1.
int LevelManager::OutfitIndex(Objectives::requiredMother outfit) {
    // A negative enum value turns into a huge size_t here, so the one upper bound test below
    // rejects it as well.
    auto i = static_cast<size_t>(outfit);
    return i < kOutfitIndex.size() ? kOutfitIndex[i] : -1;
}

// The pointer goes straight into levelObjectives and is valid only while that vector is not
// resized, which is why callers look entries up again instead of keeping the pointer across a
// wait.
LevelManager::Objectives* LevelManager::Entry(int index) {
    if (index < 0 || static_cast<size_t>(index) >= levelObjectives.size()) return nullptr;
    return &levelObjectives[static_cast<size_t>(index)];
}

void LevelManager::OnEnable() {
    // Every checkpoint waits hidden until its objective comes up.
    for (const Objectives& e : levelObjectives)
        SetActive(e.Objective, false);
    if (hasStartingCutscene) {
        StartCutscene();
    } else {
        // False leaves MotherActive as it is; the two cutscene paths pass true to switch it on.
        BeginFirstObjective(false);
        Invoke(
            [self = Ref<LevelManager>(this)] {
                if (self) self->ShowObjective();
            },
            3.5f);
        if (Objectives* e = Entry(currentObjective_))
            if (Tween* tween = PopupTween(e->MainGameObjectivePopup)) tween->PlayForward();
    }
    Utility::Invoke(
        *this, [] { FadeOut(); }, 1);
}

// Picks the outfit before ChangeObjective runs, because ChangeObjective calls
// ShowPlayableCharacter only for an entry with a spawnPoint. Without this call a first entry
// lacking one would start with whatever currentPlayer was set before.
void LevelManager::BeginFirstObjective(bool showMother) {
    ShowPlayableCharacter();
    // Zero makes the next change show the current objective instead of advancing.
    Prefs().WriteInt(keys::FirstObjective, 0);
    ChangeObjective();
    if (showMother && Gm()) SetActive(Gm()->MotherActive, true);
}

void LevelManager::ShowPlayableCharacter() {
    GameManager* gm = Gm();
    if (!gm) return;
    if (currentCharacter == playableCharacter::mother) {
        if (Objectives* e = Entry(currentObjective_)) {
            int index = OutfitIndex(e->currentMotherRequirement);
            // An index of -1 skips the swap without an error, whereas an index missing from
            // motherClothes is logged and also leaves currentPlayer unchanged.
            if (index >= 0) {
                if (static_cast<size_t>(index) < gm->motherClothes.size() &&
                    gm->motherClothes[static_cast<size_t>(index)])
                    gm->currentPlayer = gm->motherClothes[static_cast<size_t>(index)];
                else
                    LogError("LevelManager: motherClothes has no outfit " + std::to_string(index));
            }
        }
    }
    SetActive(gm->playerCamera, true);
    CanvasGroup_On_Off(gm->playerControls, true);
}

// With requiredObjectives at 3 the chain needs entries 0 to 3. The first call shows entry 0, the
// next three advance to 1, 2 and 3, and the fifth finds i equal to n and completes the level. That
// is why levelObjectives must hold one entry more than requiredObjectives.
void LevelManager::ChangeObjective() {
    const int i = currentObjective_;
    const int n = requiredObjectives;
    if (i < n) {
        // The flag is a saved pref and still holds 1 from earlier play, so BeginFirstObjective has
        // to reset it before the first call. Otherwise the level would open on entry 1.
        const bool advance = Prefs().ReadInt(keys::FirstObjective) != 0;
        const int next = advance ? i + 1 : i;
        // A chain shorter than the level's count would run off its end.
        if (!Entry(next)) {
            LogError("LevelManager: levelObjectives has no entry " + std::to_string(next) +
                     " (requiredObjectives " + std::to_string(n) + ")");
            return;
        }
        // Hiding comes before showing because on the first call the old and the next entry are the
        // same object; in the reverse order its checkpoint would end up hidden.
        if (Objectives* old = Entry(i)) SetActive(old->Objective, false);
        if (advance)
            currentObjective_ = next;
        else
            Prefs().WriteInt(keys::FirstObjective, 1);

        // Sends the popup out now; Calling brings it back in one second later, so each change of
        // objective is seen as a fresh popup.
        if (Tween* tween = PopupTween(Entry(next)->MainGameObjectivePopup)) tween->PlayBackward();
        PlayObjectiveSound();
        Invoke(
            [self = Ref<LevelManager>(this)] {
                if (self) self->Calling();
            },
            1);
        SetActive(Entry(next)->Objective, true);

        GameManager* gm = Gm();
        Ref<GameObject> spawn = Entry(next)->spawnPoint;
        if (spawn && gm) {
            // All outfits go off first since the new entry may require another one, and the old
            // outfit would otherwise remain in the scene beside it. currentObjective_ has already
            // moved, so ShowPlayableCharacter reads the new entry's requirement.
            for (const Ref<GameObject>& outfit : gm->motherClothes)
                SetActive(outfit, false);
            ShowPlayableCharacter();
            if (gm->currentPlayer) {
                gm->currentPlayer->transform.SetPosition(spawn->transform.position());
                gm->currentPlayer->transform.SetRotation(spawn->transform.rotation());
                gm->currentPlayer->SetActive(true);
            }
            gm->ShowPlayer();
            AssignCameraTargets(gm->currentPlayer);
        }
    } else if (i == n) {
        if (Objectives* e = Entry(i)) CanvasGroup_On_Off(e->MainGameObjectivePopup, false);
        HidePauseButtons();
        StartSequence(LevelCompletedSequence());
    }

    // Reads the index again because it may have advanced above, so the text typed belongs to the
    // new entry.
    if (Objectives* e = Entry(currentObjective_)) {
        CanvasGroup_On_Off(e->MainGameObjectivePopup, true);
        TypeLine(e->ObjectiveTextPopup, e->ObjectiveText);
    }
    // Checkpoint actions switch the controls off and mostly rely on this line to get them back
    // when they advance the chain.
    if (Gm()) CanvasGroup_On_Off(Gm()->playerControls, true);
}

// Runs a second after ChangeObjective and looks up the entry that is current at that moment, not
// the one current when the call was scheduled.
void LevelManager::Calling() {
    if (Objectives* e = Entry(currentObjective_))
        if (Tween* tween = PopupTween(e->MainGameObjectivePopup)) tween->PlayForward();
    PlayObjectiveSound();
}

// Has to follow each change of outfit: every outfit is its own object, so the camera would
// otherwise keep tracking one that was just hidden.
void LevelManager::AssignCameraTargets(const Ref<GameObject>& newTarget) {
    GameManager* gm = Gm();
    if (!gm || !gm->virtualCamera) return;
    gm->virtualCamera->LookAt = newTarget;
    gm->virtualCamera->Follow = newTarget;
}

void LevelManager::SetObjectives() {
    std::vector<std::string> texts = BriefingTexts(Prefs().ReadString(keys::ModeName));
    // An unknown mode keeps the texts loaded earlier instead of emptying them.
    if (!texts.empty()) objectives_ = std::move(texts);
    if (Gm()) SetActive(Gm()->PLayerJoystick, true);
}

void LevelManager::ShowObjective() {
    SetObjectives();
    const char* key = LevelIndexKey(Prefs().ReadString(keys::ModeName));
    if (!key) return;
    const int index = Prefs().ReadInt(key);
    // A saved index outside the mode's list shows no briefing; index 6 is valid for the modes with
    // seven texts but not for the one with six. The joystick is already on by then, so play goes
    // on.
    if (objectives_.empty() || index < 0 || static_cast<size_t>(index) >= objectives_.size())
        return;
    GameManager* gm = Gm();
    if (!gm) return;
    CanvasGroup_On_Off(gm->ObjectivePopupPanel, true);
    if (Tween* tween = PopupTween(gm->ObjectivePopupPanel)) tween->Restart();
    if (gm->ObjectivePopupMassage) {
        gm->ObjectivePopupMassage->gameObject().SetActive(true);
        TypeLine(gm->ObjectivePopupMassage, objectives_[static_cast<size_t>(index)]);
    }
}

void LevelManager::StartCutscene() {
    // The handle is kept so that StartingCutSceneSkip can stop this sequence in the middle of a
    // wait.
    gameStartCoroutine_ = StartSequence(WaitBeforeGameStart());
}

Sequence LevelManager::WaitBeforeGameStart() {
    FadeIn();
    co_await WaitSeconds(1);
    FadeOut();
    if (cutsceneSkipped_) co_return;
    SetActive(startingCutscene, true);

    if (HasVCamCutscene) {
        // Each camera comes on two seconds after the one before, and the first also waits two, so
        // three cameras add six seconds. The index is tested again after the wait in case Vcam
        // shrank meanwhile.
        for (size_t i = 0; i < Vcam.size(); ++i) {
            co_await WaitSeconds(2);
            if (i < Vcam.size()) SetActive(Vcam[i], true);
        }
        if (HasDoctorRoomGateOpenAnimation && DoctorRoomGateOpenAnimation)
            if (auto* gate = DoctorRoomGateOpenAnimation->GetComponent<Tween>())
                gate->PlayForward();
    }

    if (cutsceneSkipped_) co_return;
    if (DoctorRoomDiscussionPanel && DoctorRoomDiscussion) {
        DoctorRoomDiscussion->gameObject().SetActive(true);
        CanvasGroup_On_Off(DoctorRoomDiscussion, true);
        if (Tween* tween = FirstChildTween(DoctorRoomDiscussion.get())) tween->PlayForward();
        if (DoctorRoomDiscussion->gameObject().childCount() > 0)
            if (auto* voice =
                    DoctorRoomDiscussion->gameObject().GetChild(0)->GetComponent<AudioSource>())
                voice->Play();
        if (cutsceneSkipped_) co_return;
    }

    // Counts from the end of the camera steps, so the whole cutscene lasts longer than
    // startingCutsceneTime when HasVCamCutscene is set.
    co_await WaitSeconds(startingCutsceneTime);

    if (HasDoctorRoomGateOpenAnimation && DoctorRoomGateOpenAnimation)
        if (auto* gate = DoctorRoomGateOpenAnimation->GetComponent<Tween>()) gate->PlayBackward();
    if (cutsceneSkipped_) co_return;
    FadeIn();
    co_await WaitSeconds(1);

    SetActive(startingCutscene, false);
    // Comes after the cutscene object is hidden and before the fade out, so the first objective is
    // set up while the fade is still in place.
    BeginFirstObjective(true);
    FadeOut();
    co_await WaitSeconds(3);

    ShowObjective();
}

void LevelManager::CloseStartingCutScene() {
    PlayClickSound();
    // A blocked press still makes the click sound but starts no skip sequence.
    if (TouchGuardBlocks()) return;
    StartSequence(StartingCutSceneSkip());
}

Sequence LevelManager::StartingCutSceneSkip() {
    if (HasDoctorRoomGateOpenAnimation && DoctorRoomGateOpenAnimation)
        if (auto* gate = DoctorRoomGateOpenAnimation->GetComponent<Tween>()) gate->PlayBackward();
    FadeIn();
    co_await WaitSeconds(1);

    // Flag and stop work together: StopSequence ends the waiting opening, and the flag makes its
    // later checks return should it still resume.
    cutsceneSkipped_ = true;
    Engine::Get().SetTimeScale(1);
    StopSequence(gameStartCoroutine_);
    SetActive(startingCutscene, false);
    co_await WaitSeconds(1);

    // The same ending as WaitBeforeGameStart, so a skipped and a watched cutscene leave the level
    // in the same state.
    BeginFirstObjective(true);
    FadeOut();
    co_await WaitSeconds(2);

    ShowObjective();
}

Sequence LevelManager::LevelCompletedSequence() {
    // Requested before anything else, so loading can run during the ending cutscene rather than
    // after it.
    if (AdsInappManager::instance) AdsInappManager::instance->LoadApplovinInterstitial();
    if (!HasEndingCutscene) {
        if (Gm()) Gm()->ShowLevelComplete();
        co_return;
    }
    if (!Gm()) co_return;
    FadeIn();
    co_await WaitSeconds(1);

    FadeOut();
    if (Gm()) Gm()->HidePlayer();
    if (HasEndingOtherObject) SetActive(EndingCutsceneOtherObject, false);
    SetActive(EndingCutscene, true);
    co_await WaitSeconds(GivenEndingCutsceneTime);

    SetActive(EndingCutscene, false);
    FadeIn();
    co_await WaitSeconds(1);

    // A skip may have got here first; GameManager loads the completion screen only once.
    if (Gm()) Gm()->ShowLevelComplete();
}

void LevelManager::CloseEndingCutScene() {
    if (TouchGuardBlocks()) return;
    StartSequence(EndingCutSceneSkip());
}

Sequence LevelManager::EndingCutSceneSkip() {
    PlayClickSound();
    FadeIn();
    co_await WaitSeconds(1);

    // A wait in LevelCompletedSequence that has not begun yet then takes no time. That sequence is
    // not stopped here and still runs to its own end.
    GivenEndingCutsceneTime = 0;
    SetActive(EndingCutscene, false);
    if (Gm()) Gm()->ShowLevelComplete();
    if (Objectives* e = Entry(currentObjective_))
        CanvasGroup_On_Off(e->MainGameObjectivePopup, false);
    HidePauseButtons();
}

}  // namespace momsim
