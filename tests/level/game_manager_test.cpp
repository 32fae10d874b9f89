/*
 * Puts a GameManager into a small scene, drives its public methods as button presses and scene
 * starts would, and reads the outcome from the panels, the saved prefs, the time scale and the
 * engine's trace. Prefs are the shared state: a test writes flags or coins there first, and the
 * manager reads, clears or adds to them. An ad facade, where a test adds one, can stand between a
 * press and its effect, so such tests let time run before they look.
 */
#include "level/game_manager.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "core/main_game_sound.h"
#include "core/pop_up_manager.h"
#include "tests/level/level_fixture.h"

namespace momsim::level_test {
namespace {

class GameManagerTest : public LevelFixture {};

// GoogleTest takes letters, digits and underscores in parameter names, so "empty slot" becomes
// empty_slot. Descriptions that differ in punctuation alone would collide, and names in a suite
// have to be unique. The cast is there because isalnum is undefined for negative char values.
std::string TestName(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// ---- scene start

struct StartCase {
    const char* what;
    const char* mode;
    // Where index and placedAt differ, no level starts: index 1 with the level at 2 hits an empty
    // slot, and index 4 with the level at 3 runs past the end of the array.
    int index;     // written under the mode's key
    int placedAt;  // where the level sits in the mode's array
    bool startsLevel;
    const char* progression;  // the analytics value, or null for none
};

class GameManagerStartTest : public LevelFixture,
                             public ::testing::WithParamInterface<StartCase> {};

TEST_P(GameManagerStartTest, ActivatesOnlyALevelThatExistsAndLogsProgression) {
    const StartCase& c = GetParam();
    AddAds().SetServicesReady(true);
    engine.prefs().WriteInt(keys::Coins, 1200);
    LevelManager& level = MakeLevel(2);
    Place(level, c.mode, c.placedAt);
    StartScene(c.mode, c.index);

    EXPECT_EQ(level.gameObject().activeSelf(), c.startsLevel);
    EXPECT_EQ(static_cast<bool>(gm->currentLevel()), c.startsLevel);
    EXPECT_EQ(level.levelObjectives[0].Objective->activeSelf(), c.startsLevel);
    // Whatever the level, the scene shows its coins, its banner and hides the pause buttons.
    EXPECT_FALSE(gm->GamePauseButton->activeSelf());
    EXPECT_FALSE(gm->CarPauseButton->activeSelf());
    EXPECT_EQ(gm->AllCoinsText[0]->text, "1200$");
    EXPECT_EQ(engine.app().targetFrameRate, 30);
    int banners = 0;
    for (const auto& e : engine.trace())
        if (e.kind == "ad" && e.fields.value("format", "") == "banner" &&
            e.fields.value("action", "") == "show")
            ++banners;
    EXPECT_EQ(banners, 1);
    // The progression event goes by mode and index, not by whether a level exists, so index -1
    // still logs ThirdModeLevel-1. The count is needed because the checks inside the loop would
    // pass if nothing had been logged.
    int events = 0;
    for (const auto& e : engine.trace())
        if (e.kind == "analytics") {
            ++events;
            EXPECT_EQ(e.fields.value("name", ""), "LevelProgression");
            EXPECT_EQ(e.fields.value("param", ""), "LevelComplete");
            EXPECT_EQ(e.fields.value("value", ""), c.progression ? c.progression : "");
        }
    EXPECT_EQ(events, c.progression ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    GameManager, GameManagerStartTest,
    ::testing::Values(StartCase{"first mode", modes::NewIsComming, 0, 0, true, "FristModeLevel0"},
                      StartCase{"second mode", modes::GoodNews, 3, 3, true, "SecondModeLevel3"},
                      StartCase{"third mode", modes::Angel, 5, 5, true, "ThirdModeLevel5"},
                      StartCase{"index past the array", modes::GoodNews, 4, 3, false,
                                "SecondModeLevel4"},
                      StartCase{"negative index", modes::Angel, -1, 0, false, "ThirdModeLevel-1"},
                      StartCase{"empty slot", modes::NewIsComming, 1, 2, false, "FristModeLevel1"},
                      StartCase{"unknown mode", "Other", 0, 0, false, nullptr}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(GameManagerTest, StartClearsACoinsPopupFlagLeftByAnEarlierScene) {
    // A level quit from the pause menu while the coins popup was open leaves the flag set.
    engine.prefs().WriteInt(keys::requiredCoinsSucces, 1);
    StartLevel(2);
    EXPECT_EQ(engine.prefs().ReadInt(keys::requiredCoinsSucces), 0);
}

TEST_F(GameManagerTest, CoinLabelsShowTheWalletFollowedByDollar) {
    const std::pair<int, const char*> cases[] = {{1500, "1500$"}, {0, "0$"}, {-500, "-500$"}};
    for (const auto& [coins, shown] : cases) {
        engine.prefs().WriteInt(keys::Coins, coins);
        gm->GetAllCoins();
        for (const auto& label : gm->AllCoinsText)
            EXPECT_EQ(label->text, shown);
    }
}

TEST_F(GameManagerTest, ShowAndHidePlayerMoveThePlayerCameraAndControlsTogether) {
    gm->HidePlayer();
    EXPECT_FALSE(Player().activeSelf());
    EXPECT_FALSE(gm->playerCamera->activeSelf());
    EXPECT_FALSE(Shown(gm->playerControls));
    gm->ShowPlayer();
    EXPECT_TRUE(Player().activeSelf());
    EXPECT_TRUE(gm->playerCamera->activeSelf());
    EXPECT_TRUE(Shown(gm->playerControls));
}

// ---- fader

TEST_F(GameManagerTest, FadeRunsInRealTimeWhileTheGameIsFrozen) {
    CanvasGroup_On_Off(gm->FaderPanel, false);
    engine.SetTimeScale(0);
    gm->FadeIn();
    const double t0 = engine.time().realtimeSinceStartup;
    // SecondsUntil counts game seconds and gives 0 while time is frozen, so the fade's length is
    // taken from the real clock. That also catches a fade that gets stuck: the real time would
    // then run to the limit of 10 and miss fadeDuration.
    const double took = SecondsUntil([&] { return gm->FaderPanel->alpha == 1; }, 10);
    EXPECT_EQ(took, 0);  // game seconds: none passed
    EXPECT_NEAR(engine.time().realtimeSinceStartup - t0, gm->fadeDuration, 1e-6);
    EXPECT_EQ(engine.time().time, 0);
}

TEST_F(GameManagerTest, FadeGoesFromTheCurrentAlphaAndLandsOnItsEnd) {
    gm->FaderPanel->alpha = 0.4f;
    gm->fadeDuration = 2;
    gm->FadeOut();
    RunSeconds(1);
    // Halfway through 2 seconds, 0.4 has fallen to 0.2; a fade that began from 1 would show 0.5.
    // The end value is compared exactly, so the last write has to be the target itself.
    EXPECT_NEAR(gm->FaderPanel->alpha, 0.2f, 1e-4);
    RunSeconds(1);
    EXPECT_EQ(gm->FaderPanel->alpha, 0);
    EXPECT_TRUE(gm->FaderPanel->blocksRaycasts);  // the fader's touch blocking is left alone
}

TEST_F(GameManagerTest, OverlappingFadesEachWriteUntilTheirEnd) {
    CanvasGroup_On_Off(gm->FaderPanel, false);
    gm->FadeIn();  // 0 to 1 over 3 s
    RunSeconds(1.5);
    gm->FadeOut();  // 0.5 to 0 over 3 s, while the first goes on
    // At 2.5 seconds the fade in would stand at about 0.83 and the fade out at about 0.33, so the
    // check holds whichever wrote last. They end at 3.0 and 4.5 seconds, and the waits below pass
    // both ends in turn.
    RunSeconds(1);
    const float shared = gm->FaderPanel->alpha;
    EXPECT_GT(shared, 0);
    EXPECT_LT(shared, 1);
    RunSeconds(0.6);  // the fade in is over and wrote 1 last
    RunSeconds(1.5);  // the fade out ends after it
    EXPECT_EQ(gm->FaderPanel->alpha, 0);
}

// A length of zero or less leaves no time to spread the change over, so the end value is written
// inside the call; no frame runs before the check.
TEST_F(GameManagerTest, FadeOfNoLengthLandsAtOnce) {
    gm->fadeDuration = 0;
    gm->FadeOut();
    EXPECT_EQ(gm->FaderPanel->alpha, 0);
    gm->fadeDuration = -1;
    gm->FadeIn();
    EXPECT_EQ(gm->FaderPanel->alpha, 1);
}

// ---- completion

TEST_F(GameManagerTest, CompleteLevelClearsTheFaderAndLoadsTheCompletionSceneOnce) {
    engine.RegisterScene(scene_names::levelComplete, [] {});
    gm->ShowLevelComplete();
    RunSeconds(0.5);
    EXPECT_LT(gm->FaderPanel->alpha, 1);
    // The repeats come at 0.5 and 0.9 seconds, while the first call's completion is still pending,
    // and one load is still expected in the end.
    gm->ShowLevelComplete();
    RunSeconds(0.4);
    gm->ShowLevelComplete();
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 0);
    // The completion scene replaces this one: the scene's objects are gone after this.
    RunSeconds(3);
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 1);
    EXPECT_EQ(engine.activeSceneName(), scene_names::levelComplete);
}

TEST_F(GameManagerTest, CompletionSceneMissingLetsALaterCompletionTryAgain) {
    gm->ShowLevelComplete();
    RunSeconds(1.1);
    // With no such scene registered the load fails, and the loading flag has to fall back to
    // false; left set, it would make the second call look like a repeat. The failed attempt isn't
    // counted as a load.
    EXPECT_FALSE(gm->levelCompleteLoading());
    engine.RegisterScene(scene_names::levelComplete, [] {});
    gm->ShowLevelComplete();
    RunSeconds(1.1);
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 1);
}

// ---- pause menus

struct PauseCase {
    // Pointers to members let the same tests run against both pause menus. pausingPanel has to be
    // hidden once the menu is up, and otherPausePanel, the menu of the other case, has to stay
    // shut.
    const char* what;
    void (GameManager::*press)(const std::string&);
    Ref<CanvasGroup> GameManager::*pausePanel;
    Ref<CanvasGroup> GameManager::*pausingPanel;
    Ref<CanvasGroup> GameManager::*otherPausePanel;
};

class GameManagerPauseTest : public LevelFixture, public ::testing::WithParamInterface<PauseCase> {
protected:
    void Press(const std::string& name) {
        GameManager& manager = *gm;
        const auto press = GetParam().press;
        (manager.*press)(name);
    }
    CanvasGroup& Pause() { return *(gm->*GetParam().pausePanel); }
    CanvasGroup& Pausing() { return *(gm->*GetParam().pausingPanel); }
    CanvasGroup& Other() { return *(gm->*GetParam().otherPausePanel); }
};

TEST_P(GameManagerPauseTest, PauseWithoutAnAdvertOpensTheMenuAndFreezesTimeOnceTheAdStepEnds) {
    AddAds();
    GameObject& voices = Object("MainGameSound");
    auto& sound = voices.AddComponent<MainGameSound>();
    auto& voice = voices.AddComponent<AudioSource>();
    sound.VoiceAudioSource = {&voice};
    engine.Step();

    Press("GamePauseButton");
    // The voice stops at the press itself, while the menu and the freeze wait for the ad step, so
    // for that moment the game runs on without voices.
    EXPECT_FALSE(voice.enabled());
    EXPECT_EQ(AdRequests(8), 1);
    EXPECT_FALSE(Shown(&Pause()));
    EXPECT_EQ(engine.time().timeScale, 1);
    RunSeconds(0.2);  // the facade holds the caller for its wait of 0.1 real seconds
    EXPECT_TRUE(Shown(&Pause()));
    EXPECT_FALSE(Shown(&Pausing()));
    EXPECT_FALSE(Shown(&Other()));
    EXPECT_EQ(engine.time().timeScale, 0);
    const double frozen = engine.time().time;
    RunSeconds(1);
    EXPECT_EQ(engine.time().time, frozen);

    gm->GamePauseButton->SetActive(true);
    Press("ResumeButton");
    EXPECT_FALSE(Shown(&Pause()));
    EXPECT_TRUE(voice.enabled());
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_TRUE(gm->GamePauseButton->activeSelf());
}

TEST_P(GameManagerPauseTest, PauseDuringAnotherAdvertAttemptOnlyClicksAndKeepsTheSound) {
    AdsInappManager& ads = AddAds();
    GameObject& voices = Object("MainGameSound");
    auto& sound = voices.AddComponent<MainGameSound>();
    auto& voice = voices.AddComponent<AudioSource>();
    sound.VoiceAudioSource = {&voice};
    engine.Step();
    // Keeps the facade busy, so the press below can't start its own advert attempt and is dropped
    // before it mutes anything. Were the voice muted here, no menu would come up with a
    // ResumeButton to bring it back.
    ads.LoadAndShowInterstitial(false, 9, 4, nullptr, 30);  // the briefing's, still waiting

    Press("GamePauseButton");
    EXPECT_TRUE(voice.enabled());
    EXPECT_EQ(AdRequests(8), 0);
    RunSeconds(1);
    EXPECT_FALSE(Shown(&Pause()));
    EXPECT_EQ(engine.time().timeScale, 1);

    RunSeconds(30);  // that attempt is over: a press now pauses
    Press("GamePauseButton");
    RunSeconds(0.2);
    EXPECT_TRUE(Shown(&Pause()));
}

TEST_P(GameManagerPauseTest, PauseWithoutAnAdManagerOpensAtOnce) {
    // Without a facade there is nothing to wait for, so the menu and the freeze are in place when
    // the call returns.
    Press("GamePauseButton");
    EXPECT_TRUE(Shown(&Pause()));
    EXPECT_EQ(engine.time().timeScale, 0);
}

TEST_P(GameManagerPauseTest, StoreLinksLetTimeRunButKeepTheMenuOpen) {
    AddAds();
    for (const char* button : {"PrivacyPolicy", "MoreGames"}) {
        SCOPED_TRACE(button);
        // On the second pass the menu is still open from the first, and pressing pause again
        // freezes time once more. The assertion keeps the later check from passing on time that
        // had not been stopped.
        Press("GamePauseButton");
        RunSeconds(0.2);
        ASSERT_EQ(engine.time().timeScale, 0);
        Press(button);
        EXPECT_EQ(engine.time().timeScale, 1);
        EXPECT_TRUE(Shown(&Pause()));
    }
}

TEST_P(GameManagerPauseTest, UnknownButtonOnlyClicks) {
    AddSounds();
    Press("SettingsButton");
    EXPECT_EQ(ClipPlays("click"), 1);
    EXPECT_FALSE(Shown(&Pause()));
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_EQ(engine.prefs().ReadInt(keys::MainMenuLoadScene), 0);
}

INSTANTIATE_TEST_SUITE_P(
    GameManager, GameManagerPauseTest,
    ::testing::Values(PauseCase{"walking", &GameManager::PauseButton, &GameManager::PasuePanel,
                                &GameManager::PausingPanel, &GameManager::PasuePanel2},
                      PauseCase{"driving", &GameManager::PauseButton2, &GameManager::PasuePanel2,
                                &GameManager::PausingPanel2, &GameManager::PasuePanel}),
    [](const auto& info) { return TestName(info.param.what); });

struct LeaveCase {
    const char* what;
    void (GameManager::*press)(const std::string&);
    const char* button;
    int code;
    const char* scene;
};

class GameManagerLeaveTest : public LevelFixture,
                             public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(GameManagerLeaveTest, ReplayAndHomeLoadTheirSceneWithTimeRunning) {
    const LeaveCase& c = GetParam();
    engine.RegisterScene(scene_names::MainGame, [] {});
    engine.RegisterScene(scene_names::mainMenu, [] {});
    GameManager& manager = *gm;
    (manager.*c.press)("GamePauseButton");
    // Time is frozen first because the time scale belongs to the engine, not to the scene: unless
    // the button restores it, the next scene would start frozen.
    ASSERT_EQ(engine.time().timeScale, 0);
    (manager.*c.press)(c.button);
    EXPECT_EQ(engine.prefs().ReadInt(keys::MainMenuLoadScene), c.code);
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_EQ(SceneLoads(c.scene), 1);
    RunSeconds(0.5);
    EXPECT_EQ(engine.activeSceneName(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(
    GameManager, GameManagerLeaveTest,
    ::testing::Values(LeaveCase{"replay while walking", &GameManager::PauseButton, "ReplayButton",
                                keys::kLoadSceneReplay, scene_names::MainGame},
                      LeaveCase{"home while driving", &GameManager::PauseButton2, "HomeButton",
                                keys::kLoadSceneHome, scene_names::mainMenu}),
    [](const auto& info) { return TestName(info.param.what); });

// ---- briefing close

TEST_F(GameManagerTest, BriefingCloseShowsTheLocationNineAdvertOnlyAfterNext) {
    AddAds();
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        engine.prefs().WriteInt(keys::MainGameShowPopupButtonAd, flag);
        CanvasGroup_On_Off(gm->ObjectivePopupPanel, true);
        gm->GamePauseButton->SetActive(false);
        // Requests add up over both passes, so the difference is what this pass made. With flag 1
        // the two calls yield a single advert, and with flag 0 none.
        const int before = AdRequests(9);
        gm->ClosePopUpPanel();
        gm->ClosePopUpPanel();  // a double tap
        // The pause buttons return at the tap, but the panel stays up for about a second, which is
        // the time in which a second tap can arrive.
        EXPECT_TRUE(gm->GamePauseButton->activeSelf());
        EXPECT_TRUE(gm->CarPauseButton->activeSelf());
        EXPECT_TRUE(Shown(gm->ObjectivePopupPanel));
        RunSeconds(1.1);
        EXPECT_FALSE(Shown(gm->ObjectivePopupPanel));
        EXPECT_TRUE(gm->MotherActive->activeSelf());
        EXPECT_EQ(AdRequests(9) - before, flag);
        EXPECT_EQ(engine.prefs().ReadInt(keys::MainGameShowPopupButtonAd), 0);
        // For flag 0 the test's own write above can leave the prefs unsaved, so saving is checked
        // where closing had a flag to clear.
        if (flag == 1) {
            EXPECT_FALSE(engine.prefs().dirty());  // cleared and saved
        }
    }
    // The last pass used up the flag, so a further close asks for no advert and the total stays at
    // 0 + 1.
    gm->ClosePopUpPanel();
    RunSeconds(1.1);
    EXPECT_EQ(AdRequests(9), 1);
}

// ---- coins popup and doctor panel

TEST_F(GameManagerTest, RewardForRequiredCoinsPaysClosesThePopupAndShowsThePlayer) {
    GameObject& popUpRoot = Object("PopUpManager");
    auto& popUp = popUpRoot.AddComponent<PopUpManager>();
    popUp.messageText = &Object("messageText").AddComponent<Text>();
    popUp.popUpContainer = &Panel("popUpContainer", false);
    engine.prefs().WriteInt(keys::Coins, 300);
    engine.prefs().WriteInt(keys::requiredCoinsSucces, 1);
    gm->requiredWatchAdCoins = 2000;
    gm->CoinsPopup->SetActive(true);
    // The player is hidden and the popup opened first, so the checks below can't pass on the
    // starting state. The wallet goes from 300 to 300 + 2000 = 2300 inside the call.
    gm->HidePlayer();

    gm->AftarWatchAdForRequiredCoins();
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 2300);
    EXPECT_EQ(gm->AllCoinsText[1]->text, "2300$");
    EXPECT_EQ(engine.prefs().ReadInt(keys::requiredCoinsSucces), 0);
    EXPECT_EQ(popUp.messageText->text, "You have received 2000 coins as a reward.");
    EXPECT_FALSE(gm->CoinsPopup->activeSelf());
    EXPECT_TRUE(Player().activeSelf());
    EXPECT_TRUE(Shown(gm->playerControls));
}

TEST_F(GameManagerTest, CoinsPopupButtonsCloseItOrOpenTheShop) {
    AddAds();
    gm->CoinsPopup->SetActive(true);
    // Asking for the advert notes a key with the value 0. The amount is read from
    // requiredWatchAdCoins when the reward is paid, which is why the 500 set after this call still
    // counts.
    gm->WatchAdForRequiredCoins();
    EXPECT_EQ(AdsInappManager::instance->rewardKey(), "requiredWatchAdCoins");
    EXPECT_EQ(AdsInappManager::instance->rewardValue(), 0);
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 0);  // nothing granted without the advert
    // Watched to the end, the facade's reward for that key pays the price asked.
    gm->requiredWatchAdCoins = 500;
    AdsInappManager::instance->GetReward();
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 500);
    EXPECT_FALSE(gm->CoinsPopup->activeSelf());

    engine.prefs().WriteInt(keys::requiredCoinsSucces, 1);
    gm->ShowingForRequiredCoins();
    EXPECT_TRUE(gm->doctorPanel->activeSelf());
    EXPECT_FALSE(gm->CoinsPopup->activeSelf());
    EXPECT_EQ(engine.prefs().ReadInt(keys::requiredCoinsSucces), 0);

    gm->HidePlayer();
    gm->ClosedoctorPanel();
    EXPECT_FALSE(gm->doctorPanel->activeSelf());
    EXPECT_TRUE(Player().activeSelf());
    EXPECT_TRUE(Shown(gm->playerControls));

    // Closing the popup without coins is another way out of it. The popup and the flag are set
    // again first, since the earlier steps cleared both.
    gm->CoinsPopup->SetActive(true);
    engine.prefs().WriteInt(keys::requiredCoinsSucces, 1);
    gm->HidePlayer();
    gm->CloseForRequiredCoins();
    EXPECT_FALSE(gm->CoinsPopup->activeSelf());
    EXPECT_EQ(engine.prefs().ReadInt(keys::requiredCoinsSucces), 0);
    EXPECT_TRUE(Player().activeSelf());
}

}  // namespace
}  // namespace momsim::level_test
