/*
 * Loads the main game scene into an engine of its own and checks three things: how its objects are
 * named and wired, what a reload keeps or restores, and whether each level can be played through
 * to the completion screen. The kModes table ties a mode's name to its preference key and its
 * level list, and the level tests loop over it or take their parameters from it. Preferences are
 * written before the scene loads, because they decide which levels get built. The play-through
 * then acts only through button clicks, a held key, the player's position and stepped frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ads/ads_inapp_manager.h"
#include "core/main_game_sound.h"
#include "core/music_manager.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "scenes/level_builder.h"
#include "scenes/scenes.h"

namespace momsim::scenes_test {
namespace {

using Type = ObjectiveHandler::objectiveType;

// The levels field is a pointer to a data member, so gm->*mode.levels picks the right list from
// whichever GameManager is current, even after another load. The count is kept by hand: adding a
// level to a mode fails the size checks until it is raised here.
struct Mode {
    const char* name;
    const char* indexKey;
    const char* field;
    std::vector<Ref<LevelManager>> GameManager::*levels;
    size_t count;
};

// Other tables point into this array, and BuildsOnlyTheLevelItPlays compares those addresses.
// Loops that rely on this must take the entries by reference, since a copy has another address.
// kBuilt also picks its modes by position, so reordering the rows changes its cases.
const Mode kModes[] = {
    {modes::NewIsComming, keys::levelselectionNew, "LevelArray", &GameManager::LevelArray, 7},
    {modes::GoodNews, keys::levelselectionGoodnew, "LevelArray1", &GameManager::LevelArray1, 7},
    {modes::Angel, keys::levelselectionAngel, "LevelArray2", &GameManager::LevelArray2, 6},
};

// Gives the form used in object paths: Indexed("LevelArray1", 2) is "LevelArray1[2]".
std::string Indexed(const std::string& field, size_t i) {
    return field + "[" + std::to_string(i) + "]";
}

// The game scene built as the runner builds it, before its first frame.
class MainGameScene : public ::testing::Test {
protected:
    // With the default empty mode no preference is written, so no level is chosen and the scene
    // builds them all; the tests that inspect whole tables depend on that. The function returns
    // void because gtest's ASSERT macros need it.
    void Load(const std::string& mode = {}, int index = 0) {
        scenes::RegisterAll(engine);
        if (!mode.empty()) {
            engine.prefs().WriteString(keys::ModeName, mode);
            // A mode without an index key gives null here, and then only the mode name is stored.
            if (const char* key = LevelManager::LevelIndexKey(mode))
                engine.prefs().WriteInt(key, index);
        }
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
        // A plain pointer into the scene just loaded; a test that loads again must fetch it again
        // before using it.
        gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
    }

    // Counts 30 frames to the second and rounds up, so 1.5 seconds is 45 frames and a fraction of
    // a frame still runs a whole one.
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::ceil(s * 30))); }

    // Counts only objects without a parent, so a child that shares the name does not matter. For a
    // manager, 0 means it was lost and 2 means a reload added a second copy.
    size_t RootsNamed(const std::string& name) const {
        size_t n = 0;
        for (GameObject* g : engine.AllObjects())
            if (!g->parent() && g->name == name) ++n;
        return n;
    }

    // gtest creates a new fixture object for each test, so each test starts with a new engine;
    // within one test, preferences and managers carry over from load to load.
    Engine engine;
    GameManager* gm = nullptr;
};

// Tests against the collider's bounds rather than its exact shape.
bool Inside(const Vector3& p, const Collider& volume) {
    return volume.bounds().Contains(p);
}

// Every level of every mode: the chain holds its closing entry, and each entry is reachable by
// the names the scenario scripts use.
// Every objective plays its own action; none stands in for one still to be built.
TEST(LevelTables, NoRowStandsInForAnotherAction) {
    // The message is streamed only when the check fails, which is when standsInFor is not null, so
    // a null pointer never reaches the stream.
    for (auto table :
         {scenes::NewIsCommingLevels(), scenes::GoodNewsLevels(), scenes::AngelLevels()})
        for (const auto& row : table)
            EXPECT_EQ(row.standsInFor, nullptr) << row.level << ": " << row.standsInFor;
}

// Checks the chains as built, before any frame runs, so levels and objectives must still be
// inactive. Path checks use the same Indexed names as the scripts: the second entry of the first
// level is at "GameManager/LevelArray[0]/levelObjectives[1]/Objective".
TEST_F(MainGameScene, LevelsFollowTheNamingRuleAndHoldTheirClosingEntry) {
    // No mode is given on purpose: choosing one would leave empty slots for the other levels, and
    // the assert on levels[l] below would fail.
    Load();
    // The actions an entry may use. A table row with an action outside this set fails until the
    // action is added here.
    const std::set<Type> built = {
        Type::itemPicker,           Type::itemDrop,      Type::workWithItem,
        Type::levelComplete,        Type::DrinkingWater, Type::NextStep,
        Type::pickItemAndOpenPanel, Type::enterCar,      Type::exitCar,
        Type::MrimachineCutScene,   Type::DinnerTime,    Type::ClothSelect};
    for (const Mode& mode : kModes) {
        const auto& levels = gm->*mode.levels;
        ASSERT_EQ(levels.size(), mode.count) << mode.name;
        for (size_t l = 0; l < levels.size(); ++l) {
            SCOPED_TRACE(std::string(mode.name) + " level " + std::to_string(l));
            ASSERT_TRUE(levels[l]);
            LevelManager& level = *levels[l];
            GameObject& levelObject = level.gameObject();
            EXPECT_EQ(levelObject.path(), "GameManager/" + Indexed(mode.field, l));
            EXPECT_FALSE(levelObject.activeSelf());
            EXPECT_EQ(level.currentCharacter, LevelManager::playableCharacter::mother);
            // requiredObjectives is also the index of the closing entry, so a value of 3 means
            // entries 0 to 3. This check must come before the size comparison: -1 cast to size_t
            // and raised by one wraps to 0, which would match an empty list, and front() below
            // would then read nothing.
            ASSERT_GE(level.requiredObjectives, 1);
            ASSERT_EQ(level.levelObjectives.size(),
                      static_cast<size_t>(level.requiredObjectives) + 1);
            ASSERT_TRUE(level.levelObjectives.front().spawnPoint)
                << "the first entry dresses and places the player";

            // Filled in step with levelObjectives, one volume per entry, so index a in the loops
            // further down means the same entry in both lists. The asserts keep it so by ending
            // the test at an entry without a collider.
            std::vector<const Collider*> volumes;
            for (size_t i = 0; i < level.levelObjectives.size(); ++i) {
                SCOPED_TRACE("entry " + std::to_string(i));
                const LevelManager::Objectives& e = level.levelObjectives[i];
                ASSERT_TRUE(e.Objective);
                EXPECT_EQ(e.Objective.get(),
                          engine.FindByPath(levelObject.path() + "/" +
                                            Indexed("levelObjectives", i) + "/Objective"));
                EXPECT_FALSE(e.Objective->activeSelf());
                auto* handler = e.Objective->GetComponent<ObjectiveHandler>();
                ASSERT_NE(handler, nullptr);
                EXPECT_TRUE(built.count(handler->currentObjective));
                auto* volume = e.Objective->GetComponent<Collider>();
                ASSERT_NE(volume, nullptr);
                EXPECT_TRUE(volume->isTrigger);
                volumes.push_back(volume);
                EXPECT_FALSE(e.ObjectiveText.empty());

                ASSERT_TRUE(e.MainGameObjectivePopup);
                // Asserted before GetChild(0) is read. The tween belongs on the popup's first
                // child, not on the popup object itself.
                ASSERT_GT(e.MainGameObjectivePopup->gameObject().childCount(), 0u);
                EXPECT_NE(e.MainGameObjectivePopup->gameObject().GetChild(0)->GetComponent<Tween>(),
                          nullptr);
                ASSERT_TRUE(e.ObjectiveTextPopup);
                EXPECT_NE(e.ObjectiveTextPopup->gameObject().GetComponent<TypingText>(), nullptr);

                // An entry that does not move the player cannot change her clothes either.
                if (i > 0 && !e.spawnPoint) {
                    // The i > 0 guard keeps i - 1 in range; entry 0 has already been asserted to
                    // have a spawn point.
                    EXPECT_EQ(e.currentMotherRequirement,
                              level.levelObjectives[i - 1].currentMotherRequirement);
                }

                // Each action needs its own fields on the handler. Actions that fall to the
                // default get only the general checks above, so a new action with required
                // references needs a case here.
                switch (handler->currentObjective) {
                    case Type::itemPicker:
                    case Type::DrinkingWater:
                        ASSERT_TRUE(handler->itemToPick);
                        EXPECT_EQ(handler->itemToPick->name, "itemToPick");
                        ASSERT_TRUE(handler->itemParentWhenItemIsPicked);
                        // The picked item is hung on a holder that sits directly under a player
                        // object, which is how it comes to move with her.
                        EXPECT_EQ(handler->itemParentWhenItemIsPicked->parent()->tag, "Player");
                        EXPECT_TRUE(handler->itemPosWhenMoveToParent);
                        EXPECT_NE(handler->itemToPick->GetComponent<Collider>(), nullptr);
                        // The flag must agree with the action both ways: true for DrinkingWater
                        // and false for itemPicker, since both share this case.
                        EXPECT_EQ(handler->hasDrinkingWater,
                                  handler->currentObjective == Type::DrinkingWater);
                        if (handler->Has_Bool_ShopKeeper) {
                            EXPECT_EQ(handler->ShopKeeperItems.size(), 3u);
                        }
                        if (handler->HasPharmacyMedicines) {
                            EXPECT_TRUE(handler->CoinsAnimation);
                        }
                        break;
                    case Type::itemDrop:
                        ASSERT_TRUE(handler->ItemToDrop);
                        EXPECT_NE(handler->ItemToDrop->GetComponent<Collider>(), nullptr);
                        EXPECT_TRUE(handler->itemParentWhenItemIsDroper);
                        EXPECT_TRUE(handler->itemDropPosWhenMoveToParent);
                        break;
                    case Type::workWithItem:
                        ASSERT_TRUE(handler->itemEffectingWhenWork);
                        EXPECT_FALSE(handler->animationToPlayOnPlayer.empty());
                        EXPECT_FALSE(handler->animationToPlayOnItem.empty());
                        break;
                    default:
                        break;
                }
            }
            // Standing in one checkpoint or at a spawn point never touches another checkpoint.
            for (size_t a = 0; a < volumes.size(); ++a) {
                // Starting b at a + 1 compares each pair once and never a volume with itself; four
                // entries give six pairs.
                for (size_t b = a + 1; b < volumes.size(); ++b)
                    EXPECT_FALSE(volumes[a]->bounds().Intersects(volumes[b]->bounds()))
                        << "entries " << a << " and " << b;
                // A spawn point is held against all the level's volumes, its own entry's included:
                // a player placed inside one would be at the checkpoint without having walked
                // there.
                if (const auto& spawn = level.levelObjectives[a].spawnPoint) {
                    for (const Collider* v : volumes)
                        EXPECT_FALSE(Inside(spawn->transform.position(), *v))
                            << "spawn point of entry " << a;
                }
            }
        }
    }
}

// The main controller's fields point at objects named after them; one player stands in the
// scene before a level picks the outfit.
TEST_F(MainGameScene, ControllerFieldsAreWiredByName) {
    Load();
    ASSERT_EQ(gm->motherClothes.size(), 8u);
    // Counts the outfits that are switched on. Exactly one must be, since two would put two
    // players in the scene and none would leave no player at all.
    size_t active = 0;
    for (size_t i = 0; i < gm->motherClothes.size(); ++i) {
        ASSERT_TRUE(gm->motherClothes[i]);
        GameObject& player = *gm->motherClothes[i];
        EXPECT_EQ(player.name, Indexed("motherClothes", i));
        EXPECT_EQ(player.tag, "Player");
        auto* body = player.GetComponent<Collider>();
        ASSERT_NE(body, nullptr);
        // The player's body is solid, whereas the checkpoint volumes are triggers.
        EXPECT_FALSE(body->isTrigger);
        EXPECT_EQ(body->shape, ColliderShape::Box);
        EXPECT_NE(player.GetComponent<CharacterController>(), nullptr);
        if (player.activeSelf()) ++active;
    }
    EXPECT_EQ(active, 1u);
    ASSERT_TRUE(gm->currentPlayer);
    EXPECT_TRUE(gm->currentPlayer->activeSelf());

    // Each field is paired with the name its object must carry, so a field wired to the wrong
    // object shows up as a name mismatch, and an unset one stops at the assert before it is
    // dereferenced.
    const std::pair<Ref<GameObject>, const char*> objects[] = {
        {gm->pickButton, "pickButton"},           {gm->workWithItemButton, "workWithItemButton"},
        {gm->playerCamera, "playerCamera"},       {gm->doctorPanel, "doctorPanel"},
        {gm->MotherActive, "MotherActive"},       {gm->PLayerJoystick, "PLayerJoystick"},
        {gm->CarControlTouch, "CarControlTouch"}, {gm->GamePauseButton, "GamePauseButton"},
        {gm->CarPauseButton, "CarPauseButton"},   {gm->CameraButton, "CameraButton"},
        {gm->CoinsPopup, "CoinsPopup"},
    };
    for (const auto& [object, name] : objects) {
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(object->name, name);
    }
    const std::pair<Ref<CanvasGroup>, const char*> panels[] = {
        {gm->playerControls, "playerControls"},
        {gm->PasuePanel, "PasuePanel"},
        {gm->PausingPanel, "PausingPanel"},
        {gm->PasuePanel2, "PasuePanel2"},
        {gm->PausingPanel2, "PausingPanel2"},
        {gm->FaderPanel, "FaderPanel"},
        {gm->ObjectivePopupPanel, "ObjectivePopupPanel"},
    };
    for (const auto& [panel, name] : panels) {
        ASSERT_TRUE(panel) << name;
        EXPECT_EQ(panel->gameObject().name, name);
    }
    // Holds only because no frame has run yet: the scene starts covered by an opaque fader, with
    // the pause panel fully transparent.
    EXPECT_EQ(gm->FaderPanel->alpha, 1.0f);
    EXPECT_EQ(gm->PasuePanel->alpha, 0.0f);
    for (const auto& button : {gm->pickButton, gm->workWithItemButton}) {
        EXPECT_NE(button->GetComponent<Button>(), nullptr);
        EXPECT_NE(button->GetComponent<Tween>(), nullptr);
        ASSERT_NE(button->GetComponent<CanvasGroup>(), nullptr);
        // Both action buttons start out unusable; a checkpoint has to offer one before it can be
        // pressed.
        EXPECT_FALSE(button->GetComponent<CanvasGroup>()->interactable);
    }
    ASSERT_GE(gm->AllCoinsText.size(), 2u);
    for (size_t i = 0; i < gm->AllCoinsText.size(); ++i)
        EXPECT_EQ(gm->AllCoinsText[i]->gameObject().name, Indexed("AllCoinsText", i));
    ASSERT_TRUE(gm->ObjectivePopupMassage);
    EXPECT_NE(gm->ObjectivePopupMassage->gameObject().GetComponent<TypingText>(), nullptr);
    ASSERT_TRUE(gm->virtualCamera);
    EXPECT_EQ(RootsNamed("MainGameSound"), 1u);

    // Each pause-menu button passes its own name; both menus are bound.
    std::set<std::string> labels;
    // A label is the handler name with its argument in brackets, such as
    // "PauseButton(HomeButton)", or the bare handler name when there is no argument. Collecting
    // them in a set makes the checks below independent of where a button sits; the two handlers
    // and six names give twelve labels to find.
    for (GameObject* g : engine.AllObjects())
        if (auto* b = g->GetComponent<Button>()) labels.insert(b->label());
    for (const char* handler : {"PauseButton", "PauseButton2"})
        for (const char* name : {"GamePauseButton", "ResumeButton", "ReplayButton", "HomeButton",
                                 "PrivacyPolicy", "MoreGames"})
            EXPECT_TRUE(labels.count(std::string(handler) + "(" + name + ")"))
                << handler << "(" << name << ")";
    for (const char* handler :
         {"ClosePopUpPanel", "WatchAdForRequiredCoins", "CloseForRequiredCoins",
          "ShowingForRequiredCoins", "ClosedoctorPanel", "OkBtn", "Oktrybtn"})
        EXPECT_TRUE(labels.count(handler)) << handler;
}

// A replay rebuilds the scene; the run-long managers stay one each and keep their wiring.
TEST_F(MainGameScene, PersistentManagersSurviveAReloadOnceEach) {
    Load(modes::NewIsComming, 0);
    engine.RunFrames(2);
    Ref<PopUpManager> firstPopUp = PopUpManager::instance;
    // Unlike LoadSceneNow, this load needs frames to go through, so some are run before anything
    // is read.
    ASSERT_TRUE(engine.LoadSceneAsync(scene_names::MainGame));
    engine.RunFrames(6);
    ASSERT_EQ(engine.activeSceneName(), scene_names::MainGame);
    for (const char* name : {"AdsInappManager", "SoundManager", "MusicManager", "PopUpManager"})
        EXPECT_EQ(RootsNamed(name), 1u) << name;
    // A count of one cannot tell a survivor from a replacement; comparing with the reference taken
    // before the reload can.
    EXPECT_EQ(PopUpManager::instance, firstPopUp);

    ASSERT_TRUE(PopUpManager::instance);
    PopUpManager& popUp = *PopUpManager::instance;
    // A reference turns false once its object is destroyed, so these checks show that the
    // surviving manager does not point into the scene that was replaced.
    EXPECT_TRUE(popUp.headingText && popUp.messageText && popUp.popUpContainer &&
                popUp.popUpContainerAnimation && popUp.bg && popUp.container);
    ASSERT_TRUE(popUp.okButton && popUp.PlayTry);
    EXPECT_EQ(popUp.okButton->GetComponent<Button>()->label(), "OkBtn");
    EXPECT_EQ(popUp.PlayTry->GetComponent<Button>()->label(), "Oktrybtn");
    ASSERT_TRUE(SoundManager::instance);
    SoundManager& sound = *SoundManager::instance;
    EXPECT_TRUE(sound.ButtonSound && sound.LevelComp && sound.ItempickSound &&
                sound.FootStepSounds && sound.Checkpoints && sound.ObjectiveSound);
    EXPECT_TRUE(sound.audiosource && sound.audiosourceFootStep);
    ASSERT_TRUE(MusicManager::instance);
    EXPECT_TRUE(MusicManager::instance->audiosource);
    ASSERT_TRUE(AdsInappManager::instance);
    AdsInappManager& ads = *AdsInappManager::instance;
    for (const auto& panel : {ads.LoadingAdPanel, ads.NoAdAvailablePanel, ads.BannerBackImage,
                              ads.noInternetNotification}) {
        ASSERT_TRUE(panel);
        EXPECT_FALSE(panel->activeSelf());
    }
}

// A manager that went missing comes back with the next scene; those still alive stay as they are.
TEST_F(MainGameScene, AReloadBringsBackAMissingManagerOnly) {
    Load(modes::NewIsComming, 0);
    engine.RunFrames(2);
    ASSERT_TRUE(SoundManager::instance && PopUpManager::instance);
    // Taken before the reload, so that the managers found afterwards can be shown to be the very
    // same objects.
    Ref<PopUpManager> popUp = PopUpManager::instance;
    Ref<AdsInappManager> ads = AdsInappManager::instance;
    Ref<MusicManager> music = MusicManager::instance;
    engine.Destroy(SoundManager::instance->gameObject());
    // The reference reads false straight after Destroy, with no frame in between, so the reload
    // starts with the manager really gone.
    ASSERT_FALSE(SoundManager::instance);
    ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
    engine.RunFrames(2);
    ASSERT_TRUE(SoundManager::instance);
    EXPECT_TRUE(SoundManager::instance->audiosource);
    // The restored manager must live in the persistent scene, or the next scene load would take it
    // away again.
    EXPECT_EQ(SoundManager::instance->gameObject().scene(), Engine::kPersistentScene);
    EXPECT_EQ(PopUpManager::instance, popUp);
    EXPECT_EQ(AdsInappManager::instance, ads);
    EXPECT_EQ(MusicManager::instance, music);
    for (const char* name : {"AdsInappManager", "SoundManager", "MusicManager", "PopUpManager"})
        EXPECT_EQ(RootsNamed(name), 1u) << name;
}

// A session plays one level: only that one is built in full. The other levels keep an empty
// object at their path, so scripts still find them, and an empty slot in the controller's list.
// With no level to play every level is built.
struct BuiltCase {
    // The mode is stored as it stands, even when empty or unknown, and the index goes under the
    // key of each mode in kModes.
    const char* mode;
    int index;
    const Mode* played;  // null: no level plays, every level is built
};
// Covers the first and last level of a mode, an index just past the end and one below zero, then
// an empty and an unknown mode. NewIsComming has seven levels, 0 to 6, so 7 is the first index
// that plays nothing.
const BuiltCase kBuilt[] = {
    {modes::NewIsComming, 0, &kModes[0]},
    {modes::GoodNews, 5, &kModes[1]},   // holds one of the outfit-change entries
    {modes::Angel, 5, &kModes[2]},      // the mode's last level
    {modes::NewIsComming, 7, nullptr},  // one past the mode's last level
    {modes::Angel, -1, nullptr},
    {"", 0, nullptr},
    {"NoSuchMode", 0, nullptr},
};

// All cases run in one engine, so each load also has to replace what the case before it built,
// whether that was one level or all of them.
TEST_F(MainGameScene, BuildsOnlyTheLevelItPlays) {
    scenes::RegisterAll(engine);
    for (const BuiltCase& c : kBuilt) {
        SCOPED_TRACE(std::string("mode \"") + c.mode + "\" level " + std::to_string(c.index));
        engine.prefs().WriteString(keys::ModeName, c.mode);
        // With the same index under all three keys, only the mode name can decide which level is
        // built.
        for (const Mode& mode : kModes)
            engine.prefs().WriteInt(mode.indexKey, c.index);
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
        gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        for (const Mode& mode : kModes) {
            const auto& levels = gm->*mode.levels;
            ASSERT_EQ(levels.size(), mode.count) << mode.name;
            for (size_t l = 0; l < levels.size(); ++l) {
                SCOPED_TRACE(std::string(mode.name) + " level " + std::to_string(l));
                GameObject* object = engine.FindByPath("GameManager/" + Indexed(mode.field, l));
                ASSERT_NE(object, nullptr);
                EXPECT_FALSE(object->activeSelf());
                // Both the mode and the index must match. For Angel with index 5 only
                // LevelArray2[5] is built, and the other 19 of the 20 slots must be empty.
                const bool built =
                    !c.played || (c.played == &mode && c.index == static_cast<int>(l));
                if (built) {
                    ASSERT_TRUE(levels[l]);
                    EXPECT_EQ(&levels[l]->gameObject(), object);
                    EXPECT_FALSE(levels[l]->levelObjectives.empty());
                } else {
                    EXPECT_FALSE(levels[l]);
                    EXPECT_EQ(object->childCount(), 0u);
                    EXPECT_EQ(object->GetComponent<LevelManager>(), nullptr);
                }
            }
        }
        // The controller picks its level during this frame. The checks above expect inactive
        // levels, so they have to come before it.
        engine.Step();
        if (c.played) {
            ASSERT_TRUE(gm->currentLevel());
            // The cast is sound because the cases that name a played mode have an index of zero or
            // more.
            EXPECT_EQ(gm->currentLevel(), (gm->*c.played->levels)[static_cast<size_t>(c.index)]);
            EXPECT_TRUE(gm->currentLevel()->gameObject().activeSelf());
        } else {
            EXPECT_FALSE(gm->currentLevel());
        }
    }
}

struct Played {
    const Mode* mode;
    int index;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Played;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Played& p, std::ostream* os) {
    *os << p.mode->name << " level " << p.index;
}

// Makes one test case per level, 20 with the present counts of 7, 7 and 6, so a level added to
// kModes is played without further changes.
std::vector<Played> EveryLevel() {
    std::vector<Played> all;
    for (const Mode& mode : kModes)
        for (size_t i = 0; i < mode.count; ++i)
            all.push_back({&mode, static_cast<int>(i)});
    return all;
}

// Uses WithParamInterface because MainGameScene already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class EveryLevelPlays : public MainGameScene, public ::testing::WithParamInterface<Played> {};

// Returns the button only if it can be clicked and has a listener. An unset reference, an object
// without a Button, or a button nothing is bound to gives null, so the caller can go straight on
// to the next choice.
Button* Offered(const Ref<GameObject>& button) {
    Button* b = button ? button->GetComponent<Button>() : nullptr;
    return b && b->CanClick() && b->listenerCount() > 0 ? b : nullptr;
}

// What a player presses in the store to finish a level's shopping task, tabs included.
struct ShoppingList {
    // The presses are button labels and run in list order. Each button must be clickable when its
    // turn comes, so a tab has to stand before the goods it reveals.
    const char* mode;
    int level;
    std::vector<const char*> presses;
};
const ShoppingList kShopping[] = {
    {"NewIsComming", 1, {"SelectDoctor(0)"}},
    {"GoodNews", 3, {"OnBuyCloth2Clicked", "OnBuyCloth6Clicked"}},
    {"Angel",
     0,
     {"OnBuyBananaClicked", "OnBuyGrapesClicked", "SelectItems(4)", "OnBuyMilkClicked",
      "SelectItems(5)", "OnBuyCoffeeClicked", "OnBuyPancakeClicked", "OnBuySandwichClicked"}},
    {"Angel",
     1,
     {"OnBuyBabyShieldClicked", "OnBuyMomGuardClicked", "OnBuyPrenatalBoostClicked",
      "OnBuyBellyCareClicked"}},
};

void BuyShoppingList(const Played& p) {
    for (const ShoppingList& list : kShopping) {
        // Wrapping one side in std::string compares the text; two plain char pointers would be
        // compared by address.
        if (std::string(list.mode) != p.mode->name || list.level != p.index) continue;
        for (const char* press : list.presses) {
            SCOPED_TRACE(press);
            // There is no break, so the last clickable button with this label is taken. Null after
            // the loop means the press is not possible at this point, for instance because its tab
            // is not open.
            Button* found = nullptr;
            for (GameObject* g : Engine::Get().AllObjects())
                if (auto* b = g->GetComponent<Button>(); b && b->label() == press && b->CanClick())
                    found = b;
            ASSERT_NE(found, nullptr);
            // No frame is stepped between presses, so whatever a click opens must be usable at
            // once for the next one.
            found->Click();
            // The success message covers nothing, but is closed as a player would.
            for (GameObject* g : Engine::Get().AllObjects())
                if (auto* b = g->GetComponent<Button>();
                    b && b->label() == "PopUpCloseMainGameStore" && b->CanClick())
                    b->Click();
        }
        return;
    }
    ADD_FAILURE() << "the store opened on a level with no shopping list";
}

// Walks each level's chain as a player would: to the checkpoint, press what it offers, wait for
// the next objective; the last one loads the completion screen. A table row that cannot be
// played (a missing item, a volume the player never reaches) stalls here.
TEST_P(EveryLevelPlays, ToTheCompletionScreen) {
    const Played p = GetParam();
    // Written before the load, so that the player has coins from the start for the purchases along
    // the way.
    engine.prefs().WriteInt(keys::Coins, 5000);
    Load(p.mode->name, p.index);
    RunSeconds(4);
    LevelManager* level = gm->currentLevel().get();
    ASSERT_EQ(level, (gm->*p.mode->levels)[static_cast<size_t>(p.index)].get());
    Button* close = nullptr;
    // Found by handler and not by label. The briefing has to be closed before the chain can be
    // walked.
    for (GameObject* g : engine.AllObjects())
        if (auto* b = g->GetComponent<Button>(); b && b->handler == "ClosePopUpPanel") close = b;
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->Click());
    RunSeconds(1.5);

    // The index of the closing entry, which is why the loop runs up to and including it: a level
    // with three required objectives makes four passes.
    const int last = level->requiredObjectives;
    for (int expected = 0; expected <= last; ++expected) {
        SCOPED_TRACE("objective " + std::to_string(expected));
        // Shows that the pass before moved the chain on by exactly one entry, with none skipped.
        ASSERT_EQ(level->currentObjective(), expected);
        const auto& e = level->levelObjectives[static_cast<size_t>(expected)];
        ASSERT_TRUE(e.Objective->activeInHierarchy());
        const auto type = e.Objective->GetComponent<ObjectiveHandler>()->currentObjective;
        if (type == ObjectiveHandler::objectiveType::exitCar) {
            // She is in the car: drive it to the end of its road.
            engine.input().keysHeld.insert("Space");
        } else {
            ASSERT_TRUE(gm->currentPlayer && gm->currentPlayer->activeInHierarchy());
            // Puts her straight onto the checkpoint instead of walking there, so this tests the
            // chain and its volumes, not the route between them.
            gm->currentPlayer->transform.SetPosition(e.Objective->transform.position());
        }
        // Gives the checkpoint time to notice her and offer its button.
        engine.RunFrames(2);
        // At most one button is pressed, the pick button first. If neither is offered, the
        // objective is expected to move on by itself in the loop below.
        if (Button* b = Offered(gm->pickButton))
            b->Click();
        else if (Button* w = Offered(gm->workWithItemButton))
            w->Click();
        bool shopped = false;
        // Allows 900 frames, 30 seconds at 30 frames each, and leaves early once the objective
        // changes.
        for (int f = 0; f < 30 * 30; ++f) {
            // The scene name must be checked before level is read: after the completion screen has
            // loaded, the level belongs to a scene that has been replaced.
            if (engine.activeSceneName() != scene_names::MainGame) break;
            if (level->currentObjective() != expected) break;
            // Shopping starts once more than 90 frames have passed with the panel open, which
            // gives it time to appear. The flag keeps the list from being bought again while the
            // panel stays open.
            if (!shopped && gm->doctorPanel->activeInHierarchy() && f > 30 * 3) {
                shopped = true;
                BuyShoppingList(p);
            }
            engine.Step();
        }
        // Releases the key so that it does not carry over into the next objective; erasing a key
        // that was not held does nothing.
        engine.input().keysHeld.erase("Space");
        // Only the last objective may leave the game scene. For the others this also protects the
        // next pass, which reads level again.
        if (expected < last) {
            ASSERT_EQ(engine.activeSceneName(), scene_names::MainGame);
        }
    }
    RunSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), scene_names::levelComplete);
    // The completion scene brings its own copies of the managers; the first ones stay.
    for (const char* name : {"AdsInappManager", "SoundManager", "MusicManager", "PopUpManager"})
        EXPECT_EQ(RootsNamed(name), 1u) << name;
}

INSTANTIATE_TEST_SUITE_P(AllModes, EveryLevelPlays, ::testing::ValuesIn(EveryLevel()),
                         [](const ::testing::TestParamInfo<Played>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique; mode and index together give names such as "Angel_5".
                             return std::string(info.param.mode->name) + "_" +
                                    std::to_string(info.param.index);
                         });

}  // namespace
}  // namespace momsim::scenes_test
