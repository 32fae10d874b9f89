/*
 * Drives the level carousels of the three modes and checks what they show, save and ask for. A
 * test usually saves a counter, opens the menu, which draws the entries from it, and then taps or
 * grants a reward. Results are read back from the saved values, the covers and badges, the advert
 * requests and the pop-up. A tap on a locked level only requests an advert; the reward, granted
 * separately, is what changes the saved values. A mode's panel has to be shown before its entries
 * take taps.
 */
#include <ostream>
#include <string>
#include <vector>

#include "tests/menu/menu_parts_fixture.h"

namespace momsim::menu_test {
namespace {

using LS = LevelSelection;

// Saved names and reward names of one mode, indexed by mode number. Modes count from 1, so element
// 0 is an empty filler whose null pointers must not be read.
struct ModeKeys {
    // Holds the index of the highest open level, so 0 means that only the first level is open.
    const char* unlockKey;
    // The level chosen to be played, written by a tap on an open level or by a trial reward.
    const char* levelKey;
    // 1 once a trial has been granted, 0 again after a tap on an open level.
    const char* trialKey;
    const char* unlockReward;
    const char* trialReward;
    // Number of entries; the last index, and so the highest counter an unlock can reach, is one
    // less.
    int levels;
};

// Spelled out here, not read from the carousel's table, so a wrong key there shows.
const ModeKeys kKeys[] = {
    {},
    {"levellockedNew", "levelselectionNew", "CenterLevelPlayNew", "UnlockLevel_DoctorVisit",
     "UnlockToPlay_DoctorVisit", 7},
    {"levellockedgoodnews", "levelselectionGoodnew", "CenterLevelPlayGoodnew",
     "UnlockLevel_GoodNews", "UnlockToPlay_GoodNews", 7},
    {"levellockedangel", "levelselectionAngel", "CenterLevelPlayAngel", "UnlockLevel_BabyArrival",
     "UnlockToPlay_BabyArrival", 6},
};

// ---- what each entry shows for a saved counter

// One letter per entry: O open, U locked with the unlock badge, T locked with the trial badge.
struct RowsCase {
    int mode;
    int stored;
    // Its length is also the number of entries the carousel must have.
    const char* entries;
};

// GoogleTest finds this by argument-dependent lookup and prints it in place of the raw bytes of
// the case.
void PrintTo(const RowsCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " counter " << c.stored;
}

// Entries up to the counter are open, the next one offers the unlock and the rest offer a trial:
// counter 3 of 7 gives OOOO, U, TT. A negative counter shows like 0, and one past the last index
// opens the whole row.
const RowsCase kRows[] = {
    {1, 0, "OUTTTTT"},  {1, 3, "OOOOUTT"}, {1, 5, "OOOOOOU"}, {1, 6, "OOOOOOO"}, {1, 9, "OOOOOOO"},
    {1, -3, "OUTTTTT"}, {2, 0, "OUTTTTT"}, {2, 2, "OOOUTTT"}, {2, 6, "OOOOOOO"}, {2, 9, "OOOOOOO"},
    {3, 0, "OUTTTT"},   {3, 2, "OOOUTT"},  {3, 4, "OOOOOU"},  {3, 5, "OOOOOO"},  {3, 9, "OOOOOO"},
};

class CarouselRows : public MenuParts, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(CarouselRows, FollowTheSavedCounter) {
    const RowsCase& c = GetParam();
    const ModeKeys& k = kKeys[c.mode];
    engine.prefs().WriteInt(k.unlockKey, c.stored);
    Open();
    const std::string want = c.entries;
    // Fatal on a mismatch, because the loop below looks up an entry for each letter.
    ASSERT_EQ(Carousel(c.mode).entries().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const int level = static_cast<int>(i);
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(PartShown(c.mode, level, LS::kLockCover), want[i] != 'O');
        EXPECT_EQ(PartShown(c.mode, level, LS::kUnlockBadge), want[i] == 'U');
        EXPECT_EQ(PartShown(c.mode, level, LS::kTrialBadge), want[i] == 'T');
        EXPECT_FALSE(PartShown(c.mode, level, LS::kMarker));
    }
    // Values such as -3 and 9 are limited for display only and stay as saved.
    EXPECT_EQ(engine.prefs().ReadInt(k.unlockKey), c.stored) << "reading never writes it back";
}

INSTANTIATE_TEST_SUITE_P(ThreeModes, CarouselRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowsCase>& info) {
                             // The counter may be negative, and GoogleTest takes no minus sign in
                             // a name, so the number passes through CaseName.
                             return "mode" + std::to_string(info.param.mode) + "_" +
                                    CaseName(std::to_string(info.param.stored));
                         });

// ---- tapping an entry

enum class Outcome { Plays, OffersUnlock, OffersTrial, Nothing };

struct TapCase {
    const char* what;
    int mode;
    int stored;
    // Index of the tapped entry, compared with the counter: equal or lower plays, one higher
    // offers the unlock, further on offers a trial.
    int tapped;
    Outcome outcome;
    bool hideTrialBadge = false;  // a scene that shows no badge on that locked level
};

void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.what;
}

// The two rules meet at the ends of the list. With counter 4 in the mode of six levels, entry 5 is
// the next one and offers the unlock although it is the last; with counter 9 the same entry simply
// plays.
const TapCase kTaps[] = {
    {"first level of a fresh game", 1, 0, 0, Outcome::Plays},
    {"an open level below the counter", 2, 4, 2, Outcome::Plays},
    {"the highest open level", 3, 3, 3, Outcome::Plays},
    {"the last level with all open", 1, 6, 6, Outcome::Plays},
    {"the last level with a counter past the list", 3, 9, 5, Outcome::Plays},
    {"the next level of a fresh game", 1, 0, 1, Outcome::OffersUnlock},
    {"the next level later on", 2, 4, 5, Outcome::OffersUnlock},
    {"the last level as the next one", 3, 4, 5, Outcome::OffersUnlock},
    {"a level beyond the next one", 1, 0, 4, Outcome::OffersTrial},
    {"the last level beyond the next one", 2, 2, 6, Outcome::OffersTrial},
    {"a locked level without a badge", 1, 1, 5, Outcome::Nothing, true},
};

class TapEntry : public MenuParts, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapEntry, PlaysUnlocksOrOffersATrial) {
    const TapCase& c = GetParam();
    const ModeKeys& k = kKeys[c.mode];
    engine.prefs().WriteInt(k.unlockKey, c.stored);
    // 77 is no level index, so an untouched key can be told from one that was written with 0.
    engine.prefs().WriteInt(k.levelKey, 77);
    engine.prefs().WriteInt(k.trialKey, 1);  // left over from a trial that never finished
    Open();
    // Has to follow Open, which sets the badges from the counter.
    if (c.hideTrialBadge) Entry(c.mode, c.tapped).GetChild(LS::kTrialBadge)->SetActive(false);
    ShowPanel(c.mode);
    ASSERT_TRUE(TapLevel(c.mode, c.tapped));

    // The marker follows the tap even where the level is locked or nothing is offered.
    for (int i = 0; i < kKeys[c.mode].levels; ++i)
        EXPECT_EQ(PartShown(c.mode, i, LS::kMarker), i == c.tapped) << "marker on entry " << i;
    const std::string n = std::to_string(c.tapped);
    // A request reads as reward name, colon, level: entry 4 of a fresh mode 1 gives
    // "UnlockToPlay_DoctorVisit:4". The list stays empty for the other outcomes, so an unwanted
    // advert fails the test too.
    std::vector<std::string> requests;
    if (c.outcome == Outcome::OffersUnlock) requests = {std::string(k.unlockReward) + ":" + n};
    if (c.outcome == Outcome::OffersTrial) requests = {std::string(k.trialReward) + ":" + n};
    EXPECT_EQ(RewardedRequests(), requests);
    const bool plays = c.outcome == Outcome::Plays;
    EXPECT_EQ(engine.prefs().ReadInt(k.levelKey), plays ? c.tapped : 77);
    // Playing an open level clears the old trial flag; otherwise it would be taken for a trial.
    EXPECT_EQ(engine.prefs().ReadInt(k.trialKey), plays ? 0 : 1);
    EXPECT_EQ(engine.prefs().ReadInt(k.unlockKey), c.stored) << "a tap alone opens nothing";
}

INSTANTIATE_TEST_SUITE_P(ThreeModes, TapEntry, ::testing::ValuesIn(kTaps),
                         [](const ::testing::TestParamInfo<TapCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(MenuParts, TheMarkerMovesToTheLastTappedEntryOnly) {
    Open();
    ShowPanel(2);
    // Goes forward and then back, over an open entry and two locked ones.
    for (int level : {0, 5, 3}) {
        ASSERT_TRUE(TapLevel(2, level));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(PartShown(2, i, LS::kMarker), i == level) << "after " << level;
    }
}

TEST_F(MenuParts, EntriesOfAHiddenPanelTakeNoTaps) {
    Open();
    ShowPanel(1);
    // Only the panel of mode 1 is shown, so the first entry of mode 2 refuses the tap although its
    // level is open.
    EXPECT_FALSE(Tap(Entry(2, 0)));
    EXPECT_FALSE(Tap(Entry(1, 4))) << "the second page is hidden";
    EXPECT_TRUE(Tap(Entry(1, 0)));
}

TEST_F(MenuParts, LevelTapsWaitWhileAnInterstitialIsUnderWay) {
    Open();
    ShowPanel(1);
    AdsInappManager::instance->LoadAndShowInterstitial(false, 7, 4, {}, 0.5f);
    ASSERT_TRUE(AdsInappManager::instance->interstitialBusy());
    // One open and one locked entry: while the advert is busy the first must not start a level and
    // the second must not request a reward.
    Tap(Entry(1, 0));
    Tap(Entry(1, 1));
    EXPECT_FALSE(engine.prefs().Contains(keys::levelselectionNew));
    EXPECT_TRUE(RewardedRequests().empty());
    EXPECT_FALSE(PartShown(1, 0, LS::kMarker));

    engine.RunFrames(30);
    ASSERT_FALSE(AdsInappManager::instance->interstitialBusy());
    // The same tap as before now works, which shows that only the busy advert held it back.
    Tap(Entry(1, 0));
    // The default of -1 tells a missing key from a saved level 0.
    EXPECT_EQ(engine.prefs().ReadInt(keys::levelselectionNew, -1), 0);
}

// ---- rewards

struct UnlockCase {
    int mode;
    int stored;
    int after;
};

void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " from " << c.stored;
}

// The counter rises by one until it reaches the last index: 5 becomes 6 in mode 1, and 6 stays. A
// counter already past the end is not pulled back, so 9 stays 9.
const UnlockCase kUnlocks[] = {
    {1, 0, 1}, {1, 5, 6}, {1, 6, 6}, {1, 9, 9}, {2, 3, 4}, {2, 6, 6}, {3, 4, 5}, {3, 5, 5},
};

class UnlockByAdvert : public MenuParts, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockByAdvert, OpensTheNextLevelAndNeverPassesTheLast) {
    const UnlockCase& c = GetParam();
    const ModeKeys& k = kKeys[c.mode];
    engine.prefs().WriteInt(k.unlockKey, c.stored);
    Open();
    // Grants the reward directly, without a tap or an advert, so only the handling of the reward
    // is under test.
    AdsInappManager::instance->GrantReward(k.unlockReward, c.stored + 1);
    EXPECT_EQ(engine.prefs().ReadInt(k.unlockKey), c.after);
    // For a saved 9 in a mode of seven levels this gives 6, so no entry may have a cover and no
    // entry is left for the unlock badge.
    const int open = std::min(c.after, k.levels - 1);
    for (int i = 0; i < k.levels; ++i) {
        EXPECT_EQ(PartShown(c.mode, i, LS::kLockCover), i > open) << "entry " << i;
        EXPECT_EQ(PartShown(c.mode, i, LS::kUnlockBadge), i == open + 1) << "entry " << i;
    }
    PopUpManager& popUp = *PopUpManager::instance;
    EXPECT_EQ(popUp.messageText->text, "You have unlocked a new level.");
    EXPECT_EQ(popUp.popUpContainer->alpha, 1);
    EXPECT_FALSE(engine.prefs().Contains(k.levelKey)) << "the level does not start";
}

INSTANTIATE_TEST_SUITE_P(ThreeModes, UnlockByAdvert, ::testing::ValuesIn(kUnlocks),
                         [](const ::testing::TestParamInfo<UnlockCase>& info) {
                             return "mode" + std::to_string(info.param.mode) + "_from" +
                                    CaseName(std::to_string(info.param.stored));
                         });

// Follows the whole path: the tap leaves the reward name and level with the advert manager,
// granting them raises the counter, and a second tap on the same entry plays it.
TEST_F(MenuParts, TheTappedUnlockOpensThatLevelForTheNextTap) {
    Open();
    ShowPanel(1);
    ASSERT_TRUE(Tap(Entry(1, 1)));
    AdsInappManager::instance->GrantReward(AdsInappManager::instance->rewardKey(),
                                           AdsInappManager::instance->rewardValue());
    EXPECT_EQ(engine.prefs().ReadInt(keys::levellockedNew), 1);
    // Counter 1 makes entry 2 the next level, so its trial badge gives way to the unlock badge
    // without the menu being opened again.
    EXPECT_TRUE(PartShown(1, 2, LS::kUnlockBadge));
    EXPECT_FALSE(PartShown(1, 2, LS::kTrialBadge));
    ASSERT_TRUE(Tap(Entry(1, 1)));
    EXPECT_EQ(engine.prefs().ReadInt(keys::levelselectionNew, -1), 1);
}

TEST_F(MenuParts, ATrialByAdvertStoresTheLevelAndTheFlagOnly) {
    for (int mode = 1; mode <= 3; ++mode) {
        const ModeKeys& k = kKeys[mode];
        // With counter 1 the next level is 2, which leaves level 4 open to trials in all three
        // modes.
        engine.prefs().WriteInt(k.unlockKey, 1);
    }
    Open();
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const ModeKeys& k = kKeys[mode];
        AdsInappManager::instance->GrantReward(k.trialReward, 4);
        EXPECT_EQ(engine.prefs().ReadInt(k.levelKey, -1), 4);
        EXPECT_EQ(engine.prefs().ReadInt(k.trialKey), 1);
        // A trial must not raise the counter, or it would unlock levels for good.
        EXPECT_EQ(engine.prefs().ReadInt(k.unlockKey), 1);
        PopUpManager& popUp = *PopUpManager::instance;
        EXPECT_EQ(popUp.messageText->text, "You can now play a trial of this level.");
        // The trial message offers its own play button in place of the plain OK, unlike a message
        // that only informs.
        EXPECT_TRUE(popUp.PlayTry->activeSelf());
        EXPECT_FALSE(popUp.okButton->activeSelf());
        EXPECT_TRUE(PartShown(mode, 4, LS::kTrialBadge)) << "the badge stays for the next trial";
    }
}

TEST_F(MenuParts, RewardsWithoutTheirCarouselGrantNothing) {
    // A scene of managers alone: rewards can still arrive, but no carousel is there to take them.
    engine.RegisterScene("managersOnly", [] { scenes::BuildPersistentManagers(); });
    ASSERT_TRUE(engine.LoadSceneNow("managersOnly"));
    engine.RunFrames(1);
    for (int mode = 1; mode <= 3; ++mode) {
        AdsInappManager::instance->GrantReward(kKeys[mode].unlockReward, 1);
        AdsInappManager::instance->GrantReward(kKeys[mode].trialReward, 3);
    }
    // Three modes with two rewards each must leave six dropped entries in the trace, so a lost
    // reward is recorded and not just ignored.
    size_t dropped = 0;
    for (const TraceEvent& e : engine.trace())
        if (e.kind == "ad" && e.fields.value("action", "") == "dropped") ++dropped;
    EXPECT_EQ(dropped, 6u);
    for (int mode = 1; mode <= 3; ++mode) {
        // Contains is used because reading a missing key gives 0, which would also hide a 0
        // written by mistake.
        EXPECT_FALSE(engine.prefs().Contains(kKeys[mode].unlockKey));
        EXPECT_FALSE(engine.prefs().Contains(kKeys[mode].trialKey));
    }
}

TEST_F(MenuParts, MissingManagersSkipTheirPart) {
    Open();
    ShowPanel(1);
    engine.Destroy(AdsInappManager::instance->gameObject());
    engine.Destroy(PopUpManager::instance->gameObject());
    // Runs a frame so that the destruction has taken effect before the instances are checked.
    engine.RunFrames(1);
    ASSERT_FALSE(AdsInappManager::instance);
    ASSERT_FALSE(PopUpManager::instance);

    ASSERT_TRUE(TapLevel(1, 1));  // no advert to ask for
    ASSERT_TRUE(TapLevel(1, 5));
    EXPECT_EQ(engine.prefs().ReadInt(keys::levellockedNew), 0);
    // Called directly, as there is no manager left to deliver the reward. The saved values must
    // change even without a pop-up to announce it.
    Carousel(1).WatchAdToUnLockLevel();
    EXPECT_EQ(engine.prefs().ReadInt(keys::levellockedNew), 1);
    Carousel(1).WatchAdToPlaylevel(5);
    EXPECT_EQ(engine.prefs().ReadInt(keys::levelselectionNew), 5);
    EXPECT_EQ(engine.prefs().ReadInt(keys::CenterLevelPlayNew), 1);
    ASSERT_TRUE(TapLevel(1, 0));  // no menu to start the level
    // The trial above left 5 and 1 in these keys, so both zeros prove that the tap wrote them.
    EXPECT_EQ(engine.prefs().ReadInt(keys::levelselectionNew), 0);
    EXPECT_EQ(engine.prefs().ReadInt(keys::CenterLevelPlayNew), 0);
}

// ---- pages

TEST_F(MenuParts, TheArrowsTurnBetweenTwoPages) {
    Open();
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ShowPanel(mode);
        LevelSelection& c = Carousel(mode);
        // Fatal, since both pages are taken by index below.
        ASSERT_EQ(c.pages().size(), 2u);
        const CanvasGroup& first = *c.pages()[0];
        const CanvasGroup& second = *c.pages()[1];
        EXPECT_EQ(c.levelcounting(), 0);
        EXPECT_TRUE(c.forwardbutton->activeSelf());
        EXPECT_FALSE(c.backwardbutton->activeSelf());
        EXPECT_TRUE(first.interactable && first.alpha == 1);
        EXPECT_TRUE(!second.interactable && second.alpha == 0);

        ASSERT_TRUE(Tap(*c.forwardbutton));
        EXPECT_EQ(c.levelcounting(), 1);
        EXPECT_FALSE(c.forwardbutton->activeSelf());
        EXPECT_TRUE(c.backwardbutton->activeSelf());
        // All three properties matter: a page at alpha 0 that still blocked raycasts could take
        // taps meant for the page shown.
        EXPECT_TRUE(!first.interactable && first.alpha == 0 && !first.blocksRaycasts);
        EXPECT_TRUE(second.interactable && second.alpha == 1 && second.blocksRaycasts);
        // The entries of the page coming in pop in again.
        Tween* pop = Entry(mode, 4).GetComponent<Tween>();
        ASSERT_NE(pop, nullptr);
        EXPECT_EQ(pop->id, c.row().pageTweenId);
        EXPECT_TRUE(pop->playing());
        // The entry takes the tap while its pop-in is still playing.
        EXPECT_TRUE(Tap(Entry(mode, 4)));

        ASSERT_TRUE(Tap(*c.backwardbutton));
        EXPECT_EQ(c.levelcounting(), 0);
        EXPECT_TRUE(c.forwardbutton->activeSelf());
        EXPECT_FALSE(c.backwardbutton->activeSelf());
        EXPECT_TRUE(first.interactable && first.alpha == 1);
        EXPECT_TRUE(!second.interactable && second.alpha == 0);
    }
}

// Checks the ids on both sides, the carousel's row and the menu elements' tweens, because they
// have to match. Index 0 is a filler in both arrays, so the mode number can be used directly.
TEST_F(MenuParts, ThePageIdsAreTheModes) {
    Open();
    const char* ids[] = {"", "LEVELNEW", "LEVELTOUCH", "LEVELANGEL"};
    const std::vector<Ref<GameObject>>* lists[] = {nullptr, &menu->levelUInew,
                                                   &menu->levelUIgoodnews, &menu->levelUIangel};
    for (int mode = 1; mode <= 3; ++mode) {
        EXPECT_STREQ(Carousel(mode).row().pageTweenId, ids[mode]);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(lists[mode]->empty());
        for (const Ref<GameObject>& element : *lists[mode]) {
            ASSERT_TRUE(element);
            Tween* t = element->GetComponent<Tween>();
            ASSERT_NE(t, nullptr) << element->name;
            EXPECT_EQ(t->id, ids[mode]) << element->name;
        }
    }
}

}  // namespace
}  // namespace momsim::menu_test
