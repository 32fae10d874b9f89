/*
 * Drives the level-completion screen through tables of cases and compares the stored preferences,
 * the visible panels and the traced events with expected results. A test first seeds preferences,
 * then opens the screen through the fixture and runs simulated time until the advert step is over,
 * because payment, unlocking and the choice of panel happen at its end. Tests of the navigation
 * buttons call the manager directly after that wait and then run more frames to see which scene
 * becomes active. Preferences carry the state from one scene to the next, so they serve as both
 * the input and the main output.
 */
#include <cstdint>
#include <limits>
#include <ostream>

#include "tests/economy/completion_fixture.h"

namespace momsim::economy_test {
namespace {

// ---- payment, unlock and the panel, for every level of every mode

struct LevelCase {
    const char* mode;
    int level;
    int32_t coins;    // paid into an empty wallet
    int unlockAfter;  // the counter, from level == counter
    // The mode lock is not seeded in this test, so it starts at 0 and a 1 here means that this
    // level raised it.
    int modeLockAfter;
    bool wheel;  // the wheel at once instead of the completion panel
    // Must equal the logged LevelStart value letter for letter, so the spelling "Frist" has to
    // stay in step with the code that logs it.
    const char* event;
};

// GoogleTest finds this by argument-dependent lookup and prints, for example, "Angel 3" for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.mode << " " << c.level;
}

// Both amounts come from the scene's own constants, so a change of the level pay does not need an
// edit of the table.
constexpr int32_t kPay = scenes::kLevelPay;
constexpr int32_t kFirst = scenes::kFirstLevelPay;

// The counter starts equal to the level, so finishing level 2 normally leaves 3. At level 6 of the
// first two modes it stays at 6 and the mode lock rises from 0 to 1 instead. Angel ends one level
// earlier: level 5 leaves the counter at 5 and the mode lock at 0.
const LevelCase kEveryLevel[] = {
    {"NewIsComming", 0, kFirst, 1, 0, true, "FristModeLevel0"},
    {"NewIsComming", 1, kPay, 2, 0, false, "FristModeLevel1"},
    {"NewIsComming", 2, kPay, 3, 0, false, "FristModeLevel2"},
    {"NewIsComming", 3, kPay, 4, 0, false, "FristModeLevel3"},
    {"NewIsComming", 4, kPay, 5, 0, true, "FristModeLevel4"},
    {"NewIsComming", 5, kPay, 6, 0, false, "FristModeLevel5"},
    {"NewIsComming", 6, kPay, 6, 1, true, "FristModeLevel6"},
    {"GoodNews", 0, kPay, 1, 0, false, "SecondModeLevel0"},
    {"GoodNews", 1, kPay, 2, 0, false, "SecondModeLevel1"},
    {"GoodNews", 2, kPay, 3, 0, false, "SecondModeLevel2"},
    {"GoodNews", 3, kPay, 4, 0, true, "SecondModeLevel3"},
    {"GoodNews", 4, kPay, 5, 0, false, "SecondModeLevel4"},
    {"GoodNews", 5, kPay, 6, 0, false, "SecondModeLevel5"},
    {"GoodNews", 6, kPay, 6, 1, true, "SecondModeLevel6"},
    {"Angel", 0, kPay, 1, 0, false, "ThirdModeLevel0"},
    {"Angel", 1, kPay, 2, 0, false, "ThirdModeLevel1"},
    {"Angel", 2, kPay, 3, 0, false, "ThirdModeLevel2"},
    {"Angel", 3, kPay, 4, 0, true, "ThirdModeLevel3"},
    {"Angel", 4, kPay, 5, 0, false, "ThirdModeLevel4"},
    {"Angel", 5, kPay, 5, 0, true, "ThirdModeLevel5"},
};

class EveryLevelPays : public CompletionScreen, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(EveryLevelPays, OnceBehindTheAdvert) {
    const LevelCase& c = GetParam();
    // A counter equal to the level makes this the newest open level, the state in which finishing
    // it can raise the counter. A replayed older level would leave it alone.
    Prefs().WriteInt(completeManager::FindMode(c.mode)->unlockKey, c.level);
    Open(c.mode, c.level);
    // A single frame is a thirtieth of a second, short enough to catch the screen while its
    // loading cover is still up.
    engine.RunFrames(1);
    EXPECT_TRUE(Active("loadingpanel"));
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0) << "nothing is paid before the advert step ends";
    RunSeconds(1);
    EXPECT_FALSE(Active("loadingpanel"));
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), c.coins);
    // The label can be compared with the payment alone because the wallet was empty before it.
    EXPECT_EQ(TextOf("totalincome"), std::to_string(c.coins));
    EXPECT_EQ(Prefs().ReadInt(completeManager::FindMode(c.mode)->unlockKey), c.unlockAfter);
    EXPECT_EQ(Prefs().ReadInt(keys::MODELOCKED), c.modeLockAfter);
    EXPECT_EQ(Active("SpainWheelPanel"), c.wheel);
    // Exactly one of the two panels may show, so this is the negation of the wheel check.
    EXPECT_EQ(Active("CompletePanel"), !c.wheel);
    EXPECT_TRUE(Analytics("LevelStart", c.event));
    EXPECT_EQ(Count("ad", "action", "request"), 1u);

    // A second continuation (a late advert callback) pays nothing more.
    cm->startloadAfterBufferFunction();
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), c.coins);
    EXPECT_EQ(Prefs().ReadInt(completeManager::FindMode(c.mode)->unlockKey), c.unlockAfter);
}

INSTANTIATE_TEST_SUITE_P(AllModes, EveryLevelPays, ::testing::ValuesIn(kEveryLevel),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, which the mode and level give together, as in "Angel_3".
                             return std::string(info.param.mode) + "_" +
                                    std::to_string(info.param.level);
                         });

// ---- the edges of the unlock counter

struct UnlockCase {
    // Becomes the test name through CaseName, so two rows must still differ once punctuation and
    // spaces have turned into underscores.
    const char* what;
    const char* mode;
    int level;
    // Unlike in LevelCase, the counter is set independently of the level, which allows replays, a
    // level past the counter and values above the mode's limit.
    int unlockedBefore;
    int32_t modeLockBefore;
    int unlockedAfter;
    int32_t modeLockAfter;
};

// The counter, not the level played, decides whether the mode lock rises: level 3 with a counter
// of 6 takes it from 2 to 3. At the largest int32_t it stays put, since adding one would overflow.
// Angel's counter is capped at 5, so 9 and 7 both come back to 5. Level 4 with a counter of 2
// changes nothing, as it is not the newest open level.
const UnlockCase kUnlockEdges[] = {
    {"first mode at its last level opens the next mode", "NewIsComming", 6, 6, 0, 6, 1},
    {"second mode at its last level raises the mode lock again", "GoodNews", 6, 6, 1, 6, 2},
    {"an old level after all are open still raises it", "NewIsComming", 3, 6, 2, 6, 3},
    {"the mode lock stops at its limit", "GoodNews", 6, 6, std::numeric_limits<int32_t>::max(), 6,
     std::numeric_limits<int32_t>::max()},
    {"Angel's newest level 5 unlocks nothing", "Angel", 5, 5, 0, 5, 0},
    {"Angel's counter above 5 is pulled back", "Angel", 5, 9, 0, 5, 0},
    {"even from an older level", "Angel", 2, 7, 0, 5, 0},
    {"replaying an old level of the first mode", "NewIsComming", 1, 4, 0, 4, 0},
    {"replaying an old level of the second mode", "GoodNews", 2, 5, 0, 5, 0},
    {"replaying an old level of Angel", "Angel", 1, 3, 0, 3, 0},
    {"a level past the counter unlocks nothing", "GoodNews", 4, 2, 0, 2, 0},
};

class UnlockEdges : public CompletionScreen, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockEdges, Counter) {
    const UnlockCase& c = GetParam();
    // Both values are written before Open so that they are in place when the scene loads; Open
    // itself sets only the mode name and the level.
    Prefs().WriteInt(completeManager::FindMode(c.mode)->unlockKey, c.unlockedBefore);
    Prefs().WriteInt(keys::MODELOCKED, c.modeLockBefore);
    Open(c.mode, c.level);
    RunSeconds(1);
    EXPECT_EQ(Prefs().ReadInt(completeManager::FindMode(c.mode)->unlockKey), c.unlockedAfter);
    EXPECT_EQ(Prefs().ReadInt(keys::MODELOCKED), c.modeLockAfter);
}

INSTANTIATE_TEST_SUITE_P(Edges, UnlockEdges, ::testing::ValuesIn(kUnlockEdges),
                         [](const ::testing::TestParamInfo<UnlockCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(CompletionScreen, AnUnknownModePaysNothingAndShowsThePanel) {
    // FindMode has no row for this name, so Open stores no level and the test must not look up an
    // unlock key through it.
    Open("SomethingElse", 0);
    RunSeconds(1);
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0);
    EXPECT_TRUE(Active("CompletePanel"));
    EXPECT_FALSE(Active("SpainWheelPanel"));
}

// An interstitial of the level still running holds the request until it is over, instead of
// having it ignored and leaving the screen on its loading cover.
TEST_F(CompletionScreen, WaitsForARunningInterstitialThenAsks) {
    Open("GoodNews", 1);
    // Started before the first frame runs, so it is already on screen when the completion screen
    // comes to its own advert.
    AdsInappManager::instance->LoadAndShowInterstitial(false, 6, 0, nullptr, 1.0f);
    RunSeconds(0.5);
    EXPECT_TRUE(Active("loadingpanel"));
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0);
    // An "ignored" event would mean that the request was made too early and lost; its absence
    // shows that the request is being held.
    EXPECT_EQ(Count("ad", "action", "ignored"), 0u);
    RunSeconds(1);
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), kPay);
    EXPECT_FALSE(Active("loadingpanel"));
}

// ---- Next, with the rollover between modes and the end of a trial play

struct NextCase {
    const char* what;
    const char* mode;
    int level;
    // True sets the trial key of every mode before the screen opens.
    bool trial;
    const char* scene;
    const char* modeAfter;
    int levelAfter;  // the level key of modeAfter
};

// The last level is 6 in the first two modes and 5 in Angel, so Angel 4 still leads to 5 while
// Angel 5 wraps round to level 0 of the first mode. A trial play keeps both its mode and its
// level, here GoodNews 3, and goes to the menu.
const NextCase kNext[] = {
    {"within a mode", "NewIsComming", 2, false, "MainGame", "NewIsComming", 3},
    {"first mode's last level", "NewIsComming", 6, false, "MainGame", "GoodNews", 0},
    {"second mode's last level", "GoodNews", 6, false, "MainGame", "Angel", 0},
    {"Angel's next to last", "Angel", 4, false, "MainGame", "Angel", 5},
    {"Angel's last level back to the first mode", "Angel", 5, false, "MainGame", "NewIsComming", 0},
    {"a trial play returns to the menu", "GoodNews", 3, true, "mainMenu", "GoodNews", 3},
};

class NextLevel : public CompletionScreen, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevel, GoesOn) {
    const NextCase& c = GetParam();
    if (c.trial)
        for (const auto& row : completeManager::ModeTable())
            Prefs().WriteInt(row.trialKey, 1);
    Open(c.mode, c.level);
    RunSeconds(1);
    cm->NoThanksBtn();
    cm->GoToNextLevel();
    // The preference was never written before, and it reads 1 straight after the press, before
    // another frame has run.
    EXPECT_EQ(Prefs().ReadInt(keys::MainGameShowPopupButtonAd), 0 + 1);
    // That is 27 frames, still inside the closing animation; the 30 frames after it are enough to
    // finish the animation and load the next scene.
    RunSeconds(0.9);
    EXPECT_EQ(engine.activeSceneName(), scene_names::levelComplete)
        << "the panel animates out first";
    RunSeconds(1);
    EXPECT_EQ(engine.activeSceneName(), c.scene);
    EXPECT_EQ(Prefs().ReadString(keys::ModeName), c.modeAfter);
    // Each mode has its own level key, so after a rollover the level is read through the new
    // mode's row, not the old one.
    EXPECT_EQ(Prefs().ReadInt(completeManager::FindMode(c.modeAfter)->levelKey), c.levelAfter);
    // Checked for ordinary plays too, where the keys were never set; in the trial case it shows
    // that leaving cleared all of them.
    for (const auto& row : completeManager::ModeTable())
        EXPECT_EQ(Prefs().ReadInt(row.trialKey), 0) << row.trialKey;
    EXPECT_TRUE(Analytics("ButtonClick", "NextButton"));
}

INSTANTIATE_TEST_SUITE_P(Rollover, NextLevel, ::testing::ValuesIn(kNext),
                         [](const ::testing::TestParamInfo<NextCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(CompletionScreen, NextWithTwoFingersOnlyRaisesTheAdvertFlag) {
    Open("NewIsComming", 2);
    RunSeconds(1);
    engine.input().touchCount = 2;
    cm->GoToNextLevel();
    EXPECT_EQ(Prefs().ReadInt(keys::MainGameShowPopupButtonAd), 1);
    // Lifting the fingers before the wait shows that the press was dropped and not merely put off
    // until the touch count falls.
    engine.input().touchCount = 0;
    EXPECT_FALSE(cm->leaving());
    // Longer than the two seconds or so in which an accepted press changes the scene in NextLevel.
    RunSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), scene_names::levelComplete);
    EXPECT_EQ(Prefs().ReadInt(keys::levelselectionNew), 2);
}

// Next, Replay and Home: the first tap wins.
enum class Leave { Next, Replay, Home };

struct LeaveCase {
    const char* what;
    Leave first;
    const char* scene;
    // Only Next moves the stored level, from 2 to 3; Replay and Home leave it at 2.
    int levelAfter;
};

const LeaveCase kLeaves[] = {
    {"next", Leave::Next, "MainGame", 3},
    {"replay", Leave::Replay, "MainGame", 2},
    {"home", Leave::Home, "mainMenu", 2},
};

// There is no default label, so a compiler that warns about unhandled enumerators can point here
// when Leave gains a value.
void Press(completeManager& cm, Leave which) {
    switch (which) {
        case Leave::Next:
            return cm.GoToNextLevel();
        case Leave::Replay:
            return cm.GoToReplay();
        case Leave::Home:
            return cm.GoToMenu();
    }
}

class FirstTapWins : public CompletionScreen, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(FirstTapWins, OthersIgnored) {
    const LeaveCase& c = GetParam();
    Open("NewIsComming", 2);
    RunSeconds(1);
    Press(*cm, c.first);
    // All three follow, including the one already pressed, so a double tap on the same button is
    // covered as well.
    cm->GoToNextLevel();
    cm->GoToReplay();
    cm->GoToMenu();
    RunSeconds(0.5);
    // Half a second later the panel is still animating out, so this covers a tap that comes in a
    // later frame than the first.
    cm->GoToNextLevel();
    RunSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), c.scene);
    // The final scene alone would not reveal a second load of the same scene; the count does.
    EXPECT_EQ(Count("scene-load-async"), 1u);
    // Next is called up to three times, yet the level must advance once, to 3 and not to 4 or 5.
    EXPECT_EQ(Prefs().ReadInt(keys::levelselectionNew), c.levelAfter);
}

INSTANTIATE_TEST_SUITE_P(Leaving, FirstTapWins, ::testing::ValuesIn(kLeaves),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(CompletionScreen, NoThanksBringsTheNavigationButtons) {
    Open("NewIsComming", 1);
    RunSeconds(1);
    ASSERT_TRUE(Active("NOTHANKS"));
    EXPECT_FALSE(Active("NEXT"));
    ASSERT_TRUE(Click("NOTHANKS"));
    // After 6 frames the old button is still there, and after 12 it is gone: the exchange is
    // delayed, not immediate.
    RunSeconds(0.2);
    EXPECT_TRUE(Active("NOTHANKS"));
    RunSeconds(0.2);
    EXPECT_FALSE(Active("NOTHANKS"));
    EXPECT_FALSE(Active("XBUTTON"));
    EXPECT_TRUE(Active("MENU"));
    EXPECT_TRUE(Active("REPLAY"));
    EXPECT_TRUE(Active("NEXT"));
    EXPECT_TRUE(Analytics("ButtonClick", "NothanksButton"));
}

TEST_F(CompletionScreen, TheSpinAdvertOpensAUsableWheel) {
    // Level 1 ends on the completion panel, so the wheel can only appear here through the reward.
    Open("NewIsComming", 1);
    RunSeconds(1);
    ASSERT_TRUE(Click("TWOBTN[0]"));
    EXPECT_EQ(Count("ad", "action", "no-ad"), 1u) << "without an advert nothing is granted";
    EXPECT_FALSE(Active("SpainWheelPanel"));
    // Delivers the reward by its key, standing in for an advert that was watched to the end.
    AdsInappManager::instance->GrantReward("CompleteSpiner", 0);
    EXPECT_FALSE(Active("CompletePanel"));
    EXPECT_TRUE(Active("SpainWheelPanel"));
    ASSERT_TRUE(Click("spinButton"));
    EXPECT_TRUE(FortuneWheel::Instance()->spinning());
    EXPECT_TRUE(Analytics("ButtonClick", "AftarRewarded_SpinerButton"));
}

TEST_F(CompletionScreen, ARewardForAScreenThatIsGoneIsDropped) {
    Open("NewIsComming", 1);
    RunSeconds(1);
    cm->GoToReplay();
    RunSeconds(3);
    ASSERT_EQ(engine.activeSceneName(), scene_names::MainGame);
    for (const char* key : {"CompleteSpiner", "OneTymTrySpin", "SpinerDoubleRewarded"}) {
        // Counted afresh for each key, so every single reward has to add exactly one "dropped"
        // event.
        const size_t before = Count("ad", "action", "dropped");
        AdsInappManager::instance->GrantReward(key, 0);
        EXPECT_EQ(Count("ad", "action", "dropped"), before + 1) << key;
    }
}

}  // namespace
}  // namespace momsim::economy_test
