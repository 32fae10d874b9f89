/*
 * Checks how a level runs from its first frame to the loading of the completion scene. The tests
 * build a level, place it in a mode's list, start the scene, and then call ChangeObjective or a
 * cutscene's close method as play would. Because the level's work is spread over timed sequences,
 * most checks are pairs: nothing yet just before a delay ends, the result just after. The later
 * waits are long on purpose, so that a sequence which should have been stopped has time to betray
 * itself. The last test covers the delayed call in Utility.
 */
#include "level/level_manager.h"

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/utility.h"
#include "tests/level/level_fixture.h"

namespace momsim::level_test {
namespace {

using Outfit = LevelManager::Objectives::requiredMother;

class LevelManagerTest : public LevelFixture {};

// A null reference counts as inactive. The object's own flag is read, so an inactive parent makes
// no difference.
bool Active(const Ref<GameObject>& g) {
    return g && g->activeSelf();
}

// Reads the text the line is heading for, not the letters shown so far, so it can be checked
// without waiting for the typing.
std::string TypedLine(const Text& line) {
    return line.gameObject().GetComponent<TypingText>()->endText;
}

// ---- level start

TEST_F(LevelManagerTest, StartWithoutCutsceneShowsObjectiveZeroBriefingLaterAndClearsFader) {
    LevelManager& level = MakeLevel(3);
    level.levelObjectives[1].Objective->SetActive(true);  // a scene left a later one shown
    // Index 2 leaves slots 0 and 1 empty, so the level is found only if the stored index is used.
    Place(level, modes::NewIsComming, 2);
    StartScene(modes::NewIsComming, 2);

    ASSERT_TRUE(level.gameObject().activeSelf());
    EXPECT_EQ(gm->currentLevel().get(), &level);
    EXPECT_EQ(level.currentObjective(), 0);
    EXPECT_TRUE(Active(level.levelObjectives[0].Objective));
    // Entry 1 was switched on by hand above; the start has to switch it off again.
    EXPECT_FALSE(Active(level.levelObjectives[1].Objective));
    EXPECT_EQ(engine.prefs().ReadInt(keys::FirstObjective), 1);
    EXPECT_TRUE(Shown(objectivePopup));
    EXPECT_EQ(TypedLine(*objectiveLine), "Objective 0");
    EXPECT_TRUE(Shown(gm->playerControls));
    EXPECT_TRUE(Active(gm->playerCamera));

    // The fader waits 1 s, then clears over fadeDuration.
    RunSeconds(0.9);
    // At 0.9 s the wait has not ended, so the fader must still be fully dark.
    EXPECT_FLOAT_EQ(gm->FaderPanel->alpha, 1);
    // The briefing comes 3.5 s in, with the mode's text for that level.
    EXPECT_NEAR(SecondsUntil([&] { return Shown(gm->ObjectivePopupPanel); }) + 0.9, 3.5, 0.05);
    EXPECT_TRUE(Active(gm->PLayerJoystick));
    // The popup is shown first and its text is filled in by the next frame, hence one more step
    // before reading it.
    engine.Step();
    EXPECT_EQ(gm->ObjectivePopupMassage->text,
              "Walk your way to the car and drive to the hospital.");
    // About 4.1 s have now passed, enough for both the wait and the fade.
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(gm->FaderPanel->alpha, 0);
    // Objective 0 was shown, never skipped past.
    EXPECT_EQ(level.currentObjective(), 0);
}

TEST_F(LevelManagerTest, BriefingIsTheModeTextAtTheLevelIndex) {
    struct Case {
        const char* mode;
        int index;
        const char* text;  // null: no briefing
    };
    // The cases take in indexes on both sides of the range: 6 is one past the end for Angel, whose
    // texts run from 0 to 5, and -1 lies before the start. The texts are compared character for
    // character, curly apostrophes included.
    const Case cases[] = {
        {modes::NewIsComming, 0, "Wake up your husband and kids."},
        {modes::NewIsComming, 3,
         "Confirm your appointment at the reception and proceed to the doctor\u2019s room."},
        {modes::GoodNews, 0, "Cook a Celebration Feast to Announce the Big News!."},
        {modes::GoodNews, 4,
         "Quench your thirst in the kitchen, then grab the parcel at the door. Take it to the "
         "bedroom and discover what\u2019s inside!"},
        {modes::Angel, 2,
         "Prepare for the exciting arrival of Alice's baby by taking your pill and staying ready "
         "for the emergency!"},
        {modes::Angel, 3,
         "Rush to the ambulance and drive to the hospital to ensure everyone\u2019s safety!"},
        {modes::Angel, 5,
         "Get ready for a heartfelt moment as you prepare to meet your baby at the hospital"},
        {modes::Angel, 6, nullptr},  // "Angel" has six levels
        {modes::GoodNews, -1, nullptr},
    };
    EXPECT_EQ(LevelManager::BriefingTexts(modes::NewIsComming).size(), 7u);
    EXPECT_EQ(LevelManager::BriefingTexts(modes::GoodNews).size(), 7u);
    EXPECT_EQ(LevelManager::BriefingTexts(modes::Angel).size(), 6u);
    // The level is neither placed nor started. ShowObjective is called directly and works from the
    // prefs alone.
    LevelManager& level = MakeLevel(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.index));
        engine.prefs().WriteString(keys::ModeName, c.mode);
        engine.prefs().WriteInt(LevelManager::LevelIndexKey(c.mode), c.index);
        // Both the popup and its text are cleared for each case. Otherwise a case that expects no
        // briefing would find the one left by the case before.
        CanvasGroup_On_Off(gm->ObjectivePopupPanel, false);
        gm->ObjectivePopupMassage->text.clear();
        level.ShowObjective();
        engine.Step();
        // A null text means that the popup must stay hidden as well as empty.
        EXPECT_EQ(Shown(gm->ObjectivePopupPanel), c.text != nullptr);
        EXPECT_EQ(gm->ObjectivePopupMassage->text, c.text ? c.text : "");
    }
}

TEST_F(LevelManagerTest, UnknownModeLeavesObjectivesUnsetAndShowsNoBriefing) {
    LevelManager& level = MakeLevel(2);
    engine.prefs().WriteString(keys::ModeName, "Other");
    level.ShowObjective();
    // With no list of texts for the mode there is nothing to pick from, so the popup must stay
    // hidden too.
    EXPECT_TRUE(level.objectives().empty());
    EXPECT_FALSE(Shown(gm->ObjectivePopupPanel));
    EXPECT_EQ(LevelManager::LevelIndexKey("Other"), nullptr);
}

// ---- objective changes

TEST_F(LevelManagerTest, EachChangePlaysTheObjectiveSoundNowAndAgainOneSecondLater) {
    // The sounds must exist before the level starts, because the start itself plays the first
    // clip.
    AddSounds();
    LevelManager& level = StartLevel(4);
    // The start counts as a change: one play now, and the second one after a second.
    EXPECT_EQ(ClipPlays("objective"), 1);
    RunSeconds(1.1);
    EXPECT_EQ(ClipPlays("objective"), 2);
    // Two changes within a second each bring their own popup back.
    level.ChangeObjective();
    RunSeconds(0.5);
    level.ChangeObjective();
    // Two plays from the start plus one for each of the two changes. Both repeats are still
    // pending, because only 0.5 s lies between the changes.
    EXPECT_EQ(ClipPlays("objective"), 4);
    // The first change's repeat is due in 0.5 s and the second's in 1 s, so 1.1 s covers both and
    // brings the count from 4 to 6.
    RunSeconds(1.1);
    EXPECT_EQ(ClipPlays("objective"), 6);
    EXPECT_EQ(level.currentObjective(), 2);
}

TEST_F(LevelManagerTest, ClosingEntryIsShownAndTheLevelCompletesAtTheNextChange) {
    // The scene is registered with an empty builder so that the engine has something to load under
    // that name.
    engine.RegisterScene(scene_names::levelComplete, [] {});
    LevelManager& level = StartLevel(4);  // requiredObjectives 3
    ASSERT_EQ(level.requiredObjectives, 3);
    // Three changes walk through entries 0, 1 and 2. Each change must hide the entry just played.
    for (int played = 0; played < 3; ++played) {
        EXPECT_TRUE(Active(level.levelObjectives[played].Objective));
        level.ChangeObjective();
        EXPECT_FALSE(Active(level.levelObjectives[played].Objective));
    }
    EXPECT_EQ(level.currentObjective(), 3);
    EXPECT_TRUE(Active(level.levelObjectives[3].Objective));
    EXPECT_EQ(TypedLine(*objectiveLine), "Objective 3");
    // Reaching the closing entry is not enough to finish the level. Three seconds of waiting there
    // must load nothing.
    RunSeconds(3);
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 0);

    // The fourth change finds the count of 3 already reached. It ends the level instead of moving
    // on, so the index stays at 3.
    level.ChangeObjective();
    EXPECT_EQ(level.currentObjective(), 3);
    EXPECT_FALSE(gm->GamePauseButton->activeSelf());
    EXPECT_FALSE(gm->CarPauseButton->activeSelf());
    EXPECT_TRUE(Active(level.levelObjectives[3].Objective));  // stays shown as the level ends
    // The load comes 1 s after the closing change; 0.1 s is added as margin.
    RunSeconds(1.1);
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 1);
}

TEST_F(LevelManagerTest, ChainShorterThanItsCountStopsAtItsLastEntry) {
    LevelManager& level = MakeLevel(2);
    // The level now has entries 0 and 1 but claims three objectives. The first change reaches
    // entry 1, and the second looks for entry 2, logs that it is absent and leaves entry 1 shown.
    level.requiredObjectives = 3;  // one entry short of its count and its closing entry
    Place(level, modes::GoodNews, 0);
    StartScene(modes::GoodNews, 0);
    level.ChangeObjective();
    level.ChangeObjective();
    EXPECT_EQ(level.currentObjective(), 1);
    EXPECT_TRUE(Active(level.levelObjectives[1].Objective));
    // The message is matched in full, so a change to its wording must be made here too.
    EXPECT_TRUE(Logged("LevelManager: levelObjectives has no entry 2 (requiredObjectives 3)"));
}

TEST_F(LevelManagerTest, SpawnPointsPlaceAndDressThePlayerEveryTimeTheirEntryComesUp) {
    // Entries 1..9 each carry a spawn point and one outfit, in the outfits' order; entry 10 has
    // no spawn point; entry 11 closes the level.
    const std::vector<std::pair<Outfit, int>> outfits = {
        {Outfit::blueTrackSuit, 2},   {Outfit::casual, 1},
        {Outfit::yellowTrackSuit, 0}, {Outfit::PantShirt, 3},
        {Outfit::MiniSkirt, 4},       {Outfit::TrackSuit, 5},
        {Outfit::FatherSuit, 6},      {Outfit::FatherNew, 7},
        {Outfit::Nurse, 7},  // keeps the player of the entry before
    };
    LevelManager& level = MakeLevel(12);
    for (size_t i = 0; i < outfits.size(); ++i) {
        // Each spawn point differs in place and angle, so using the wrong one shows. The fourth,
        // with i = 3, is at x = 3 and turned by 30 degrees.
        GameObject& spawn = Object("spawn" + std::to_string(i));
        spawn.transform.SetPosition({static_cast<float>(i), 0, 5});
        spawn.transform.SetRotation(Quaternion::Euler(0, 10.0f * static_cast<float>(i), 0));
        // Shifted by one because entry 0 is already up when the scene starts and is not reached by
        // a change.
        level.levelObjectives[i + 1].spawnPoint = &spawn;
        level.levelObjectives[i + 1].currentMotherRequirement = outfits[i].first;
    }
    Place(level, modes::GoodNews, 0);
    StartScene(modes::GoodNews, 0);
    EXPECT_EQ(gm->currentPlayer, gm->motherClothes[2]);  // entry 0's blueTrackSuit

    for (size_t i = 0; i < outfits.size(); ++i) {
        SCOPED_TRACE(i);
        level.ChangeObjective();
        const int expected = outfits[i].second;
        EXPECT_EQ(gm->currentPlayer, gm->motherClothes[expected]);
        // The other outfits must be off as well, or two players would stand in the scene at once.
        for (int k = 0; k < kOutfits; ++k)
            EXPECT_EQ(gm->motherClothes[k]->activeSelf(), k == expected) << k;
        const auto& spawn = level.levelObjectives[i + 1].spawnPoint->transform;
        EXPECT_EQ(Player().transform.position(), spawn.position());
        EXPECT_EQ(Player().transform.rotation(), spawn.rotation());
        // The camera has to be pointed at the new object after each switch, or it would go on
        // following a hidden outfit.
        EXPECT_EQ(gm->virtualCamera->LookAt, gm->currentPlayer);
        EXPECT_EQ(gm->virtualCamera->Follow, gm->currentPlayer);
        EXPECT_TRUE(Shown(gm->playerControls));
    }
    // Without a spawn point the player stays where the previous action left them.
    Player().transform.SetPosition({40, 0, 1});
    // Entry 10 keeps the default outfit, the one entry 0 used for player 2. Player 7 staying on
    // shows that without a spawn point the outfit is not applied either.
    level.ChangeObjective();
    EXPECT_EQ(gm->currentPlayer, gm->motherClothes[7]);
    EXPECT_EQ(Player().transform.position(), (Vector3{40, 0, 1}));
}

TEST_F(LevelManagerTest, FatherAndNurseLevelsNeverSwitchThePlayerByOutfit) {
    for (auto character :
         {LevelManager::playableCharacter::father, LevelManager::playableCharacter::nurse}) {
        // The enum's number goes into the name so that the two levels' objects can be told apart.
        LevelManager& level = MakeLevel(3, "Level" + std::to_string(static_cast<int>(character)));
        level.currentCharacter = character;
        // In a mother's level these two outfits would select players 1 and 3, so a switch by
        // mistake would be seen.
        level.levelObjectives[0].currentMotherRequirement = Outfit::casual;
        level.levelObjectives[1].currentMotherRequirement = Outfit::PantShirt;
        level.levelObjectives[1].spawnPoint = &Object("spawn");
        level.ShowPlayableCharacter();
        EXPECT_EQ(gm->currentPlayer, gm->motherClothes[kStartOutfit]);
        // Starting a scene normally leaves this at 1. The scene is not started here, so the test
        // writes it before asking for a change.
        engine.prefs().WriteInt(keys::FirstObjective, 1);
        level.ChangeObjective();
        EXPECT_EQ(gm->currentPlayer, gm->motherClothes[kStartOutfit]);
        EXPECT_TRUE(Player().activeSelf());
    }
}

// ---- cutscenes

class LevelStartingCutsceneTest : public LevelFixture {
protected:
    // Prepares a level with a starting cutscene but does not start it; the test calls StartScene.
    // The gate's tween is kept so that the skip test can read its direction.
    LevelManager& Build() {
        LevelManager& level = MakeLevel(3);
        level.hasStartingCutscene = true;
        level.startingCutscene = &Object("startingCutscene", false);
        level.HasVCamCutscene = true;
        level.Vcam = {&Object("Vcam[0]", false), &Object("Vcam[1]", false)};
        level.HasDoctorRoomGateOpenAnimation = true;
        GameObject& gate = Object("DoctorRoomGateOpenAnimation");
        gateTween = &gate.AddComponent<Tween>();
        level.DoctorRoomGateOpenAnimation = &gate;
        // Used both as the gap between shots and as the hold after them, as the timing in the
        // first test shows.
        level.startingCutsceneTime = 2;
        Place(level, modes::NewIsComming, 0);
        return level;
    }
    Tween* gateTween = nullptr;
};

TEST_F(LevelStartingCutsceneTest, WatchedToTheEndItShowsTheFirstObjectiveAfterItsShots) {
    LevelManager& level = Build();
    StartScene(modes::NewIsComming, 0);
    EXPECT_FALSE(Active(level.levelObjectives[0].Objective));
    // 1 s fade, two shots 2 s apart, the hold of 2 s, 1 s fade: objective 0 at 8 s.
    const double shown = SecondsUntil([&] { return Active(level.levelObjectives[0].Objective); });
    // The parts add up as 1 + 2 + 2 + 2 + 1 = 8 s.
    EXPECT_NEAR(shown, 8, 0.05);
    // The shots stay active after the cutscene; its own root object is the one switched off.
    EXPECT_TRUE(Active(level.Vcam[0]));
    EXPECT_TRUE(Active(level.Vcam[1]));
    EXPECT_FALSE(Active(level.startingCutscene));
    EXPECT_TRUE(Active(gm->MotherActive));
    EXPECT_EQ(level.currentObjective(), 0);
    // Counted from the moment objective 0 appears, not from the start of the scene.
    EXPECT_NEAR(SecondsUntil([&] { return Shown(gm->ObjectivePopupPanel); }), 3, 0.05);
}

TEST_F(LevelStartingCutsceneTest, SkipStopsTheCutsceneAndShowsObjectiveZeroOnce) {
    AddSounds();
    LevelManager& level = Build();
    StartScene(modes::NewIsComming, 0);
    // At 2.5 s the cutscene is running and its second shot has not come yet.
    RunSeconds(2.5);
    EXPECT_TRUE(Active(level.startingCutscene));
    level.CloseStartingCutScene();
    EXPECT_EQ(ClipPlays("click"), 1);
    // The gate's tween must have been turned to run backwards by the skip.
    EXPECT_FALSE(gateTween->forward());
    RunSeconds(1.2);
    EXPECT_TRUE(level.cutsceneSkipped());
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_FALSE(Active(level.startingCutscene));
    // 1.2 s have passed since the skip, so another 0.8 s puts the objective 2 s after it.
    EXPECT_NEAR(SecondsUntil([&] { return Active(level.levelObjectives[0].Objective); }), 0.8,
                0.05);
    EXPECT_TRUE(Active(gm->MotherActive));
    // Longer than the whole 8 s cutscene. Had the old sequence survived the skip, its second shot
    // would have come on by now.
    RunSeconds(12);
    EXPECT_TRUE(Active(level.Vcam[0]));
    EXPECT_FALSE(Active(level.Vcam[1]));  // the stopped cutscene takes no further shot
    EXPECT_FALSE(Active(level.startingCutscene));
    EXPECT_EQ(level.currentObjective(), 0);
    EXPECT_TRUE(Shown(gm->ObjectivePopupPanel));
}

TEST_F(LevelStartingCutsceneTest, SkipWithTwoFingersOnlyClicks) {
    AddSounds();
    LevelManager& level = Build();
    StartScene(modes::NewIsComming, 0);
    RunSeconds(1.5);
    // The click still sounds, but with two fingers down the skip must not start.
    engine.input().touchCount = 2;
    level.CloseStartingCutScene();
    EXPECT_EQ(ClipPlays("click"), 1);
    engine.input().touchCount = 0;
    // This is 4.5 s into the scene. A skip would have closed the cutscene by now, while an
    // undisturbed one is still running.
    RunSeconds(3);
    EXPECT_FALSE(level.cutsceneSkipped());
    EXPECT_TRUE(Active(level.startingCutscene));
    EXPECT_TRUE(Active(level.Vcam[0]));
}

// One way of ending a level. Times count from the change made at the closing entry.
struct CompletionCase {
    // Also becomes the test's name, with other characters than letters and digits replaced.
    const char* what;
    bool endingCutscene;
    double skipAt;    // seconds after the closing change; < 0: no skip
    int moreChanges;  // further changes at the closing entry
    double loadedBy;  // seconds after the closing change
};

class CompletionTest : public LevelFixture, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, LoadsTheCompletionSceneExactlyOnce) {
    const CompletionCase& c = GetParam();
    engine.RegisterScene(scene_names::levelComplete, [] {});
    LevelManager& level = MakeLevel(2);
    level.HasEndingCutscene = c.endingCutscene;
    // The cutscene object is supplied in the plain cases too, so the flag alone decides whether it
    // plays.
    level.EndingCutscene = &Object("EndingCutscene", false);
    level.GivenEndingCutsceneTime = 5;
    level.HasEndingOtherObject = true;
    level.EndingCutsceneOtherObject = &Object("EndingCutsceneOtherObject");
    Place(level, modes::GoodNews, 0);
    StartScene(modes::GoodNews, 0);
    // With two entries a single change reaches the closing one. The next change is the one that
    // ends the level and starts the clock.
    level.ChangeObjective();
    ASSERT_EQ(level.currentObjective(), 1);

    level.ChangeObjective();
    for (int i = 0; i < c.moreChanges; ++i)
        level.ChangeObjective();
    double elapsed = 0;
    if (c.skipAt >= 0) {
        RunSeconds(c.skipAt);
        elapsed = c.skipAt;
        // The ending appears after a fade of 1 s. A skip at 0 s comes before that, so there is
        // nothing to look at yet.
        if (c.endingCutscene && c.skipAt > 1) {
            EXPECT_TRUE(Active(level.EndingCutscene));
            EXPECT_FALSE(Active(level.EndingCutsceneOtherObject));
            EXPECT_FALSE(Player().activeSelf());
        }
        level.CloseEndingCutScene();
        // The second press must not start a second ending.
        level.CloseEndingCutScene();
    }
    // The wait begins after the skip, so the time before it is added. Skipping at 2 s and loading
    // 2 s later gives the expected 4.
    const double loaded = SecondsUntil([&] { return SceneLoads(scene_names::levelComplete) > 0; });
    EXPECT_NEAR(loaded + elapsed, c.loadedBy, 0.1);
    // The completion scene replaces this one; nothing of the level may load it again meanwhile.
    RunSeconds(12);
    // The 12 s before this outlast even the ending that runs its full 8 s, so a sequence left
    // waiting would have asked for a second load.
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 1);
    EXPECT_EQ(engine.activeSceneName(), scene_names::levelComplete);
}

INSTANTIATE_TEST_SUITE_P(
    Level, CompletionTest,
    ::testing::Values(
        // FadeOut, 1 s, load.
        CompletionCase{"plain", false, -1, 0, 1},
        CompletionCase{"plain, changed twice more", false, -1, 2, 1},
        // 1 s fade, 5 s ending, 1 s fade, then the 1 s of CompleteLevel.
        CompletionCase{"ending watched", true, -1, 0, 8},
        // The skip's 1 s fade and CompleteLevel's 1 s; the waiting sequence arrives later.
        CompletionCase{"ending skipped twice", true, 2, 0, 4},
        CompletionCase{"ending skipped at once, changed again", true, 0, 1, 2}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ within the suite.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- Utility

class UtilityTest : public LevelFixture {};

TEST_F(UtilityTest, InvokeRunsOnceAfterTheDelayAndEndsWithItsOwner) {
    // Two owners get the same delay, and one is switched off before it ends. The difference shows
    // that the call depends on its owner.
    GameObject& a = Object("a");
    GameObject& b = Object("b");
    auto& ownerA = a.AddComponent<CanvasGroup>();
    auto& ownerB = b.AddComponent<CanvasGroup>();
    int runsA = 0, runsB = 0;
    Utility::Invoke(
        ownerA, [&] { ++runsA; }, 1);
    Utility::Invoke(
        ownerB, [&] { ++runsB; }, 1);
    RunSeconds(0.9);
    EXPECT_EQ(runsA, 0);
    // At 0.9 s the call is still pending. Switching the owner off has to cancel it, not just
    // postpone it.
    b.SetActive(false);
    RunSeconds(0.2);
    EXPECT_EQ(runsA, 1);
    // Switching the owner on again must not bring the cancelled call back.
    b.SetActive(true);
    RunSeconds(2);
    EXPECT_EQ(runsA, 1);
    EXPECT_EQ(runsB, 0);
}

}  // namespace
}  // namespace momsim::level_test
