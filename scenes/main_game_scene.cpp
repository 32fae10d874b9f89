/*
 * Builds the playable scene in code around one GameManager object. BuildMainGame drives the
 * helpers, which create objects and store references to them in the GameManager's fields, so later
 * steps can read what earlier ones filled in. The players come first, then the world, the HUD and
 * the popups, then the layout pass, and only then the levels, which share the outfits and panels
 * already made. LevelToBuild narrows the levels to the chosen one, or allows them all when that
 * choice matches no level.
 */
#include <iterator>
#include <span>
#include <string>

#include "core/main_game_sound.h"
#include "core/prefs_keys.h"
#include "level/back_key.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/follow_camera.h"
#include "platform/physics.h"
#include "scenes/doctor_panel.h"
#include "scenes/layouts.h"
#include "scenes/level_builder.h"
#include "scenes/persistent_managers.h"
#include "scenes/places.h"
#include "scenes/props.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace momsim::scenes {

using namespace kit;

namespace {

// Must stay at 8 or more: BuildPlayers reads motherClothes[6] and motherClothes[7] for the father,
// and these exist only once that many rigs are made.
constexpr size_t kOutfits = 8;       // one player object per mother outfit
constexpr size_t kNurseOutfits = 2;  // uniform1, uniform2
constexpr size_t kFirstPlayer = 1;   // the casual outfit stands in the house before a level

// A playable character: tagged "Player" so checkpoints react to it, with a hand that carries
// picked items.
GameObject& PlayerRig(GameObject& parent, const std::string& name, bool active) {
    GameObject& player = Child(parent, name, active);
    player.tag = "Player";
    auto& body = player.AddComponent<Collider>();
    // Half of the 1.8 height, so the box spans 0 to 1.8 above the object's origin and the
    // character's position is the point at its feet.
    body.center = {0, 0.9f, 0};
    body.size = {0.8f, 1.8f, 0.8f};
    player.AddComponent<CharacterController>();
    player.AddComponent<Animator>();
    player.AddComponent<AudioSource>();
    GameObject& hand = Child(player, "itemParentWhenItemIsPicked");
    hand.transform.SetLocalPosition({0.3f, 1.0f, 0.3f});
    Child(hand, "itemPosWhenMoveToParent");
    return player;
}

// The shared pick and work buttons: hidden until a checkpoint offers them, pulsing while shown.
Ref<GameObject> ActionButton(GameObject& parent, const std::string& name) {
    GameObject& g = Child(parent, name);
    AddPanel(g, false);
    g.AddComponent<Button>();
    auto& pulse = g.AddComponent<Tween>();
    pulse.property = TweenProperty::Scale;
    pulse.style = TweenStyle::PingPong;
    pulse.duration = 0.6f;
    // Keeps the pulse running while the time scale is zero or slowed.
    pulse.ignoreTimeScale = true;
    pulse.fromVector = Vector3::one();
    pulse.toVector = {1.1f, 1.1f, 1.1f};
    return &g;
}

// Adds a coin label and registers it in AllCoinsText. The index in its name is the list's size
// before the push, so an empty list gives 0 and the next label 1; another build order renames
// them.
Text& CoinLabel(GameManager& gm, GameObject& parent) {
    Text& label = AddText(Child(parent, Indexed("AllCoinsText", gm.AllCoinsText.size())), "0$");
    gm.AllCoinsText.push_back(&label);
    return label;
}

// A pause menu: the buttons pass their own name to the handler.
void PauseMenu(GameObject& canvas, const std::string& panelName, const std::string& pausingName,
               const std::string& handler, Ref<CanvasGroup>& panel, Ref<CanvasGroup>& pausing,
               const Ref<GameManager>& self, void (GameManager::*press)(const std::string&)) {
    GameObject& menu = Child(canvas, panelName);
    panel = &AddPanel(menu, false);
    GameObject& box = Child(menu, "Box");
    AddPopTween(box);
    // The press pointer picks the GameManager method, which lets one builder serve both pause
    // menus. Each lambda owns a string copy of the name, so it holds no reference to the loop or
    // to this function's arguments.
    for (const char* name :
         {"ResumeButton", "ReplayButton", "HomeButton", "PrivacyPolicy", "MoreGames"})
        BindButton(Child(box, name), handler, name, self,
                   [press, arg = std::string(name)](GameManager& gm) { (gm.*press)(arg); });
    pausing = &Panel(canvas, pausingName, false);
}

// Creates the character rigs, then the camera that follows one of them. The father's entries refer
// to two of the mother's rigs and are not extra objects, so activating one through either list
// affects both.
void BuildPlayers(GameManager& gm, GameObject& root) {
    for (size_t i = 0; i < kOutfits; ++i)
        gm.motherClothes.push_back(
            &PlayerRig(root, Indexed("motherClothes", i), i == kFirstPlayer));
    // The father's two outfits are mother outfits 6 and 7 (FatherSuit, FatherNew).
    gm.fatherClothes = {gm.motherClothes[6], gm.motherClothes[7]};
    for (size_t i = 0; i < kNurseOutfits; ++i)
        gm.nurseClothes.push_back(&PlayerRig(root, Indexed("nurseClothes", i), false));
    // Set before the camera is wired, since both of its targets are read from this field.
    gm.currentPlayer = gm.motherClothes[kFirstPlayer];

    gm.playerCamera = &Child(root, "playerCamera");
    auto& follow = Child(root, "virtualCamera").AddComponent<FollowCamera>();
    follow.LookAt = gm.currentPlayer;
    follow.Follow = gm.currentPlayer;
    gm.virtualCamera = &follow;
}

void BuildHud(GameManager& gm, GameObject& canvas, const Ref<GameManager>& self) {
    GameObject& controls = Child(canvas, "playerControls");
    gm.playerControls = &AddPanel(controls, true);
    gm.PLayerJoystick = &Child(controls, "PLayerJoystick", false);
    gm.CameraButton = &Child(controls, "CameraButton");
    gm.CarControlTouch = &Child(canvas, "CarControlTouch", false);

    gm.pickButton = ActionButton(canvas, "pickButton");
    gm.workWithItemButton = ActionButton(canvas, "workWithItemButton");

    CoinLabel(gm, Child(canvas, "CoinsBar"));

    // The walking and the driving pause buttons send the same argument, GamePauseButton. What
    // tells them apart is the handler, PauseButton or PauseButton2, and each handler also serves
    // its own pause menu in BuildPopups.
    GameObject& walkPause = Child(canvas, "GamePauseButton");
    BindButton(walkPause, "PauseButton", "GamePauseButton", self,
               [](GameManager& g) { g.PauseButton("GamePauseButton"); });
    gm.GamePauseButton = &walkPause;
    GameObject& carPause = Child(canvas, "CarPauseButton");
    BindButton(carPause, "PauseButton2", "GamePauseButton", self,
               [](GameManager& g) { g.PauseButton2("GamePauseButton"); });
    gm.CarPauseButton = &carPause;

    gm.MotherActive = &Child(canvas, "MotherActive", false);
}

void BuildPopups(GameManager& gm, GameObject& canvas, const Ref<GameManager>& self) {
    // The level briefing.
    TypingPopup briefing = AddTypingPopup(canvas, "ObjectivePopupPanel", "ObjectivePopupMassage");
    gm.ObjectivePopupPanel = &briefing.panel;
    gm.ObjectivePopupMassage = &briefing.line;
    BindButton(Child(briefing.box, "CloseButton"), "ClosePopUpPanel", self,
               &GameManager::ClosePopUpPanel);

    PauseMenu(canvas, "PasuePanel", "PausingPanel", "PauseButton", gm.PasuePanel, gm.PausingPanel,
              self, &GameManager::PauseButton);
    PauseMenu(canvas, "PasuePanel2", "PausingPanel2", "PauseButton2", gm.PasuePanel2,
              gm.PausingPanel2, self, &GameManager::PauseButton2);
    // Needs the first PauseMenu call done, because that call fills gm.PasuePanel through its
    // reference parameter.
    CoinLabel(gm, gm.PasuePanel->gameObject());

    // Offered when the player cannot pay at the pharmacy.
    GameObject& coins = Child(canvas, "CoinsPopup", false);
    AddText(Child(coins, "Message"), "You need more coins. Watch an ad to get them?");
    BindButton(Child(coins, "WatchAdButton"), "WatchAdForRequiredCoins", self,
               &GameManager::WatchAdForRequiredCoins);
    BindButton(Child(coins, "CloseButton"), "CloseForRequiredCoins", self,
               &GameManager::CloseForRequiredCoins);
    BindButton(Child(coins, "ShopButton"), "ShowingForRequiredCoins", self,
               &GameManager::ShowingForRequiredCoins);
    gm.CoinsPopup = &coins;

    GameObject& doctor = BuildDoctorPanel(gm, canvas);
    CoinLabel(gm, doctor);
    BindButton(Child(doctor, "CloseButton"), "ClosedoctorPanel", self,
               &GameManager::ClosedoctorPanel);

    gm.completePanel = &Child(canvas, "completePanel", false);
    gm.winPanel = &Child(canvas, "winPanel", false);
    gm.doubleRewardButton = &Child(canvas, "doubleRewardButton", false);

    // On top of everything, black when the scene opens; the level clears it.
    GameObject& fader = Child(canvas, "FaderPanel");
    auto& group = fader.AddComponent<CanvasGroup>();
    group.alpha = 1;
    // At full alpha the panel hides the picture, yet with both flags off it takes no input and
    // lets touches through to the controls beneath.
    group.interactable = false;
    group.blocksRaycasts = false;
    gm.FaderPanel = &group;
}

// Ties a story mode to its data and its destination: rows yields the step table, and levels says
// which GameManager list receives the built levels. The member pointer also identifies the mode
// when LevelToBuild looks for the chosen one, so no two entries may share it.
struct ModeTable {
    const char* field;
    std::span<const StepRow> (*rows)();
    std::vector<Ref<LevelManager>> GameManager::*levels;
};
const ModeTable kModeTables[] = {
    {"LevelArray", NewIsCommingLevels, &GameManager::LevelArray},
    {"LevelArray1", GoodNewsLevels, &GameManager::LevelArray1},
    {"LevelArray2", AngelLevels, &GameManager::LevelArray2},
};

// Which level of `mode` to build. Only the level the game manager starts is built, by the same
// saved choice it reads; the game changes that choice only in the menus of other scenes, so it
// holds from the build to that start, and the other levels are never woken here. With no level
// to play, every level is built.
int LevelToBuild(const ModeTable& mode, const GameManager::ChosenLevel& chosen) {
    const ModeTable* played = nullptr;
    for (const ModeTable& table : kModeTables)
        if (table.levels == chosen.levels) played = &table;
    // The null test comes first because the last test calls through played. If level 3 of GoodNews
    // is chosen, LevelArray1 gets index 3 and the other two lists get kNoLevel. With index -1, or
    // one past the table's end, all three get kEveryLevel.
    if (!played || chosen.index < 0 ||
        static_cast<size_t>(chosen.index) >= LevelCount(played->rows()))
        return kEveryLevel;
    // Compares addresses, so mode has to be the element of kModeTables itself; a copy would never
    // match and the chosen level would be left out.
    return played == &mode ? chosen.index : kNoLevel;
}

void BuildMainGameSound() {
    GameObject& root = Root("MainGameSound");
    auto& sound = root.AddComponent<MainGameSound>();
    const char* voices[] = {"JohnVoice", "KidsVoice"};
    for (size_t i = 0; i < std::size(voices); ++i) {
        auto& voice = Child(root, Indexed("Voice", i)).AddComponent<AudioSource>();
        voice.clip = MakeClip(voices[i], 3);
        sound.Voice.push_back(&voice);
    }
    auto& ambience = Child(root, Indexed("VoiceAudioSource", 0)).AddComponent<AudioSource>();
    ambience.clip = MakeClip("HouseAmbience", 30);
    ambience.loop = true;
    ambience.playOnAwake = true;
    sound.VoiceAudioSource.push_back(&ambience);
}

}  // namespace

// The order of the calls matters: LayOutMainGame works on a tree that already holds the players,
// the HUD and the popups, and motherClothes and doctorPanel must be filled before LevelShared
// copies them for the levels.
void BuildMainGame() {
    BuildPersistentManagers();

    GameObject& root = Root("GameManager");
    auto& gm = root.AddComponent<GameManager>();
    Ref<GameManager> self = gm;
    BuildPlayers(gm, root);
    BuildWorld(gm);
    GameObject& canvas = Child(root, "Canvas");
    BuildHud(gm, canvas, self);
    BuildPopups(gm, canvas, self);
    LayOutMainGame(root);
    ApplyLayout(*gm.doctorPanel, DoctorPanelFullLayout());

    LevelShared shared;
    shared.motherClothes = gm.motherClothes;
    shared.doctorPanel = gm.doctorPanel;
    // The driving controls: the accelerate button feeds the touch layer's Space key.
    GameObject& carControls = Child(canvas, "carControlPanel");
    shared.carControlPanel = &AddPanel(carControls, false);
    Child(carControls, "AccelerateButton").AddComponent<KeyButton>().key = "Space";
    // This panel is added after LayOutMainGame has run, so it gets its own layout here.
    ApplyLayout(carControls, CarControlsLayout());
    const GameManager::ChosenLevel chosen = GameManager::Chosen();
    for (const ModeTable& mode : kModeTables)
        gm.*mode.levels =
            BuildModeLevels(root, mode.field, mode.rows(), shared, LevelToBuild(mode, chosen));
    PlaceChangingPoints(gm);

    BuildMainGameSound();

    auto& back = Root("BackKey").AddComponent<BackKey>();
    // An entry with brackets joins a handler to the argument given to BindButton, as in
    // PauseButton(ResumeButton), so renaming either one above means changing it here too.
    back.buttons = {"PauseButton(ResumeButton)", "PauseButton2(ResumeButton)", "ClosePopUpPanel",
                    "PauseButton(GamePauseButton)", "PauseButton2(GamePauseButton)"};
}

}  // namespace momsim::scenes
