/*
 * Builds a small playable scene inside an in-memory engine and gives the level tests the means to
 * drive it and read it back. The constructor creates the objects and wires them into a GameManager
 * without running a frame, so a test can still add levels, sounds or prefs before StartScene takes
 * the first step. From then on time moves when a helper steps the engine, and results are read
 * from object state or counted in the engine's trace. Objects belong to the engine, and the
 * pointers kept here merely refer to them.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/follow_camera.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "scenes/reward_wiring.h"

namespace momsim::level_test {

constexpr int kOutfits = 8;
constexpr int kStartOutfit = 2;  // the player object the scene starts with
// Checkpoints stand on the x axis at x = 20, 40 and so on, so a player 50 units back on z touches
// none of them.
const Vector3 kAway{0, 0, -50};

// A minimal game scene: GameManager with its player objects (one per outfit, tagged "Player",
// each with a collider, animator and audio source), camera, controls, fader, pause panels, coin
// texts, briefing popup, coins popup and the two shared buttons. Levels are added with MakeLevel
// and started with StartScene, which runs the scene's first frame.
class LevelFixture : public ::testing::Test {
protected:
    // No frame runs in here. A test that must change the scene before its first frame does so
    // between construction and StartScene.
    LevelFixture() {
        GameObject& root = engine.CreateObject("GameManager");
        gm = &root.AddComponent<GameManager>();
        for (int i = 0; i < kOutfits; ++i) {
            GameObject& outfit = engine.CreateObject("motherClothes[" + std::to_string(i) + "]");
            outfit.tag = "Player";
            outfit.transform.SetPosition(kAway);
            outfit.AddComponent<Collider>();
            outfit.AddComponent<Animator>();
            outfit.AddComponent<AudioSource>();
            // Exactly one outfit is active at the start, and currentPlayer below has to name that
            // same one.
            outfit.SetActive(i == kStartOutfit);
            gm->motherClothes.push_back(&outfit);
        }
        gm->currentPlayer = gm->motherClothes[kStartOutfit];
        gm->playerCamera = &Object("playerCamera");
        gm->virtualCamera = &Object("virtualCamera").AddComponent<FollowCamera>();
        gm->playerControls = &Panel("playerControls", true);
        gm->FaderPanel = &Panel("FaderPanel", true);
        gm->PasuePanel = &Panel("PasuePanel", false);
        gm->PausingPanel = &Panel("PausingPanel", true);
        gm->PasuePanel2 = &Panel("PasuePanel2", false);
        gm->PausingPanel2 = &Panel("PausingPanel2", true);
        for (int i = 0; i < 2; ++i)
            gm->AllCoinsText.push_back(
                &Object("AllCoinsText[" + std::to_string(i) + "]").AddComponent<Text>());
        gm->ObjectivePopupPanel = &PopupWithTween("ObjectivePopupPanel");
        GameObject& message = Object("ObjectivePopupMassage", false);
        gm->ObjectivePopupMassage = &message.AddComponent<Text>();
        // With the rate at 0 the tests expect the whole text after a single step, not letter by
        // letter.
        message.AddComponent<TypingText>().charactersPerSecond = 0;
        gm->CoinsPopup = &Object("CoinsPopup", false);
        gm->doctorPanel = &Object("doctorPanel", false);
        gm->MotherActive = &Object("MotherActive", false);
        gm->PLayerJoystick = &Object("PLayerJoystick", false);
        gm->GamePauseButton = &Object("GamePauseButton");
        gm->CarPauseButton = &Object("CarPauseButton");
        gm->pickButton = &ActionButton("pickButton");
        gm->workWithItemButton = &ActionButton("workWithItemButton");

        // One popup and one text line serve the entries of all levels, so a test reads the latest
        // objective from the same two pointers.
        GameObject& popup = engine.CreateObject("MainGameObjectivePopup");
        objectivePopup = &popup.AddComponent<CanvasGroup>();
        engine.CreateObject("Box", &popup).AddComponent<Tween>();
        GameObject& line = engine.CreateObject("ObjectiveTextPopup", &popup);
        objectiveLine = &line.AddComponent<Text>();
        line.AddComponent<TypingText>().charactersPerSecond = 0;
    }

    GameObject& Object(const std::string& name, bool active = true) {
        GameObject& g = engine.CreateObject(name);
        g.SetActive(active);
        return g;
    }
    // Visibility here is the CanvasGroup's state. The object itself stays active even when the
    // panel starts hidden.
    CanvasGroup& Panel(const std::string& name, bool shown) {
        auto& group = Object(name).AddComponent<CanvasGroup>();
        CanvasGroup_On_Off(&group, shown);
        return group;
    }
    CanvasGroup& PopupWithTween(const std::string& name) {
        CanvasGroup& panel = Panel(name, false);
        engine.CreateObject("Box", &panel.gameObject()).AddComponent<Tween>();
        return panel;
    }
    // The group, Button and Tween sit on one object, which is what lets ButtonShown and ButtonOf
    // work from the same reference.
    GameObject& ActionButton(const std::string& name) {
        CanvasGroup& panel = Panel(name, false);
        panel.gameObject().AddComponent<Button>();
        panel.gameObject().AddComponent<Tween>();
        return panel.gameObject();
    }

    // A level of `entries` objectives whose last entry is the closing one. Each entry's checkpoint
    // is an inactive object with a trigger box and an ObjectiveHandler, 20 units apart.
    LevelManager& MakeLevel(int entries, const std::string& name = "Level") {
        // The level starts inactive, so finding it active after StartScene shows that it was the
        // one chosen.
        GameObject& g = Object(name, false);
        auto& level = g.AddComponent<LevelManager>();
        // Four entries give 3 here: entries 0 to 2 are played and entry 3 closes the level.
        level.requiredObjectives = entries - 1;
        for (int i = 0; i < entries; ++i) {
            LevelManager::Objectives e;
            e.MainGameObjectivePopup = objectivePopup;
            e.ObjectiveText = "Objective " + std::to_string(i);
            e.ObjectiveTextPopup = objectiveLine;
            GameObject& checkpoint = Object(name + ".Objective[" + std::to_string(i) + "]", false);
            // Entry 0 lands at x = 20 and entry 1 at x = 40. The boxes are 2 units wide, so a
            // player cannot stand in two at once.
            checkpoint.transform.SetPosition({20.0f * static_cast<float>(i + 1), 0, 0});
            auto& trigger = checkpoint.AddComponent<Collider>();
            trigger.isTrigger = true;
            trigger.size = {2, 2, 2};
            checkpoint.AddComponent<ObjectiveHandler>();
            e.Objective = &checkpoint;
            level.levelObjectives.push_back(e);
        }
        return level;
    }

    // A mode other than the two named here falls through to LevelArray, unknown names included.
    static std::vector<Ref<LevelManager>>& Levels(GameManager& gm, const std::string& mode) {
        if (mode == modes::GoodNews) return gm.LevelArray1;
        if (mode == modes::Angel) return gm.LevelArray2;
        return gm.LevelArray;
    }
    // Puts the level at a mode's index, leaving the slots before it empty.
    void Place(LevelManager& level, const std::string& mode, int index) {
        auto& levels = Levels(*gm, mode);
        // Grows the list but does not shrink it. Index 2 in an empty list makes three slots, with
        // 0 and 1 left empty. The index must not be negative, as it is also used as the subscript.
        if (levels.size() <= static_cast<size_t>(index)) levels.resize(index + 1);
        levels[index] = &level;
    }
    // Chooses the mode and level the way the menu does and runs the scene's first frame.
    void StartScene(const std::string& mode, int index) {
        engine.prefs().WriteString(keys::ModeName, mode);
        // An unknown mode has no index key, so its index is not stored.
        if (const char* key = LevelManager::LevelIndexKey(mode))
            engine.prefs().WriteInt(key, index);
        engine.Step();
    }
    LevelManager& StartLevel(int entries, const std::string& mode = modes::GoodNews,
                             int index = 0) {
        // The level must be in its slot before StartScene, because the first frame runs there.
        LevelManager& level = MakeLevel(entries);
        Place(level, mode, index);
        StartScene(mode, index);
        return level;
    }

    static ObjectiveHandler& Handler(LevelManager& level, int entry) {
        // Nothing is checked on the way: the entry must exist and its checkpoint must carry a
        // handler.
        return *level.levelObjectives[entry].Objective->GetComponent<ObjectiveHandler>();
    }
    // Looked up on each call because an outfit change points currentPlayer at another object. A
    // reference kept across such a change would still mean the old outfit.
    GameObject& Player() const { return *gm->currentPlayer; }
    Animator& PlayerAnimator() const { return *gm->currentPlayer->GetComponent<Animator>(); }

    // The player walks into a checkpoint, or away from every one; the trigger step runs.
    void WalkInto(const ObjectiveHandler& handler) {
        // Moving alone triggers nothing; the step that follows lets the engine notice the overlap.
        Player().transform.SetPosition(handler.transform().position());
        engine.Step();
    }
    void WalkAway() {
        Player().transform.SetPosition(kAway);
        engine.Step();
    }

    // Runs frames until `done` holds; the game seconds it took, or -1 past `limit` seconds.
    double SecondsUntil(const std::function<bool()>& done, double limit = 30) {
        const double t0 = engine.time().time;
        // The loop is bounded by frames, not by the clock, so it ends even if game time stands
        // still. A limit of 30 s with a step of 0.02 s would allow 1502 checks.
        const int frames = static_cast<int>(limit / engine.fixedStep()) + 2;
        for (int i = 0; i < frames; ++i) {
            // Checked before stepping, so a condition that already holds gives 0.
            if (done()) return engine.time().time - t0;
            engine.Step();
        }
        return -1;
    }
    void RunSeconds(double seconds) {
        // Adding 0.5 rounds to the nearest frame; plain truncation could lose one when the
        // quotient falls just below a whole number.
        engine.RunFrames(static_cast<int>(seconds / engine.fixedStep() + 0.5));
    }

    // Alpha must be exactly 1, so a half-faded panel counts as hidden, and so does a null one.
    static bool Shown(const Ref<CanvasGroup>& panel) { return panel && panel->alpha == 1; }
    bool ButtonShown(const Ref<GameObject>& button) const {
        return Shown(button->GetComponent<CanvasGroup>());
    }
    static Button& ButtonOf(const Ref<GameObject>& button) {
        return *button->GetComponent<Button>();
    }

    // Matches the whole value, not a part of it. A missing field reads as empty text.
    int CountTrace(const std::string& kind, const std::string& field,
                   const std::string& value) const {
        int n = 0;
        for (const auto& e : engine.trace())
            if (e.kind == kind && e.fields.value(field, "") == value) ++n;
        return n;
    }
    bool Logged(const std::string& text) const { return CountTrace("log", "text", text) > 0; }
    int AdRequests(int location) const {
        int n = 0;
        for (const auto& e : engine.trace())
            if (e.kind == "ad" && e.fields.value("format", "") == "interstitial" &&
                e.fields.value("action", "") == "request" &&
                e.fields.value("location", 0) == location)
                ++n;
        return n;
    }
    // Counts loads that were asked for, whether or not the new scene has taken over yet.
    int SceneLoads(const std::string& scene) const {
        return CountTrace("scene-load-async", "scene", scene);
    }

    // Optional managers, as the persistent scene would bring them.
    AdsInappManager& AddAds() {
        auto& ads = engine.CreateObject("AdsInappManager").AddComponent<AdsInappManager>();
        scenes::WireRewards(ads);
        return ads;
    }
    // Call this before StartLevel when counting clips, since starting a level already plays the
    // objective sound. The clip names given here are the ones ClipPlays looks for.
    SoundManager& AddSounds() {
        GameObject& root = engine.CreateObject("SoundManager");
        auto& sounds = root.AddComponent<SoundManager>();
        sounds.audiosource = &engine.CreateObject("Effects", &root).AddComponent<AudioSource>();
        sounds.ButtonSound = MakeClip("click");
        sounds.ItempickSound = MakeClip("pick");
        sounds.Checkpoints = MakeClip("checkpoint");
        sounds.ObjectiveSound = MakeClip("objective");
        return sounds;
    }
    // Both ways of starting a clip count; other audio actions, such as a stop, do not.
    int ClipPlays(const std::string& clip) const {
        int n = 0;
        for (const auto& e : engine.trace())
            if (e.kind == "audio" && e.fields.value("clip", "") == clip &&
                (e.fields.value("action", "") == "play" ||
                 e.fields.value("action", "") == "oneshot"))
                ++n;
        return n;
    }

    // GoogleTest makes a new fixture object for each test, so no prefs, trace or objects held by
    // this engine carry over to the next.
    Engine engine;
    GameManager* gm = nullptr;
    CanvasGroup* objectivePopup = nullptr;
    Text* objectiveLine = nullptr;
};

}  // namespace momsim::level_test
