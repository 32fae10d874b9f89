/*
 * Drives the main menu scene through its button handlers and checks what they leave behind:
 * panels, tweens, adverts, saved values and trace records. The usual pattern is to open the scene,
 * take a Mark of the trace, call a handler, run simulated seconds and count only the records added
 * after the mark. Preferences that the start-up has to see are written in the callback given to
 * Open. Tables of cases cover the panel moves, the store's way back, the touch guard and the level
 * starts; single tests cover coins, rewards, quitting and the busy lock that advert moves hold.
 */
#include "menu/main_menu.h"

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/menu/menu_fixture.h"

namespace momsim::menu_test {
namespace {

// Turns a handler name into a test name, which GoogleTest accepts only with letters, digits and
// underscores and only once per suite. Two names that differ just in replaced characters would
// collide.
std::string CaseName(const char* what) {
    std::string out;
    for (const char* p = what; *p; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

// ---- start-up

TEST_F(MenuScene, StartShowsTheMenuWithItsBalanceAndBannerAndClearsThePopupAdvertFlag) {
    // The advert flag starts at 1 so that the zero checked further down proves a write by the
    // start-up.
    Open([] {
        Prefs().WriteInt(keys::Coins, 1234);
        Prefs().WriteInt(keys::MainGameShowPopupButtonAd, 1);
    });
    EXPECT_TRUE(MainMenu::instance.get() == menu);
    EXPECT_TRUE(Shown(&MainMenu::menupanel));
    for (PanelField p : {&MainMenu::modePanel, &MainMenu::storepanel, &MainMenu::exitpanel,
                         &MainMenu::rateuspanel})
        EXPECT_TRUE(Hidden(p));
    // Guards the loop below, which would pass without checking anything on an empty list.
    ASSERT_FALSE(menu->coins.empty());
    for (const Ref<Text>& t : menu->coins)
        EXPECT_EQ(t->text, "1234$");
    for (Tween* t : ElementTweens("MENU")) {
        EXPECT_TRUE(t->forward() && t->playing());
    }
    EXPECT_TRUE(ads().bannerShowing());
    EXPECT_EQ(Prefs().ReadInt(keys::MainGameShowPopupButtonAd), 0);
    EXPECT_FALSE(menu->busy());
    EXPECT_FALSE(PopupShown());
}

TEST_F(MenuScene, NoSavedCoinsShowAsZero) {
    Open();
    for (const Ref<Text>& t : menu->coins)
        EXPECT_EQ(t->text, "0$");
}

TEST_F(MenuScene, InstanceGoesWithTheSceneAndTheNextMenuTakesIt) {
    Open();
    // The menu goes away with its scene, so the static instance must read as null and not dangle.
    ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
    EXPECT_FALSE(MainMenu::instance);
    Reopen();
    EXPECT_TRUE(MainMenu::instance);
}

// ---- the moves between panels

struct MoveCase {
    const char* name;
    void (MainMenu::*move)();
    PanelField from, to;
    // PANELNAME as it stands before the tap. Only the backFromStorePanel row sets it, since that
    // handler picks its target by it.
    const char* panelNameBefore;
    float switchAt;  // seconds from the tap, with no advert to show
    int adLocation;  // 0: no interstitial
    bool preload;
    bool banner, mrec;  // wanted once the move is over
    const char* screen;
    const char* event;  // null: none
    // Element groups expected to end up heading backward (outId) and forward (inId); null where
    // the row makes no claim about a group.
    const char* outId;
    const char* inId;
    const char* panelNameAfter;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

using M = MainMenu;

// Each row is one tap made while its from panel is open. For openStoreFromMode, the mode panel
// gives way to the store 1.2 s after the tap, no interstitial or preload is made, the banner is up
// at the end, one StorePanelOpen event is logged for ModeSelection, MODE plays out, STORE plays
// in, and PANELNAME becomes MODE SELECTION for the way back.
const MoveCase kMoveCases[] = {
    {"Play", &M::Play, &M::menupanel, &M::modePanel, "", 0.1f, 1, false, true, false, "MainMenu",
     "PlayButton", "MENU", "MODE", ""},
    {"openExitPanel", &M::openExitPanel, &M::menupanel, &M::exitpanel, "", 0.7f, 0, false, false,
     true, "MainMenu", "ExitPanelOpen", "MENU", nullptr, ""},
    {"closeExitPanel", &M::closeExitPanel, &M::exitpanel, &M::menupanel, "", 0.6f, 2, false, true,
     false, "MainMenu", "ExitPanelClose", nullptr, "MENU", ""},
    {"openSettingPanel", &M::openSettingPanel, &M::menupanel, &M::settingpanel, "", 0.7f, 0, true,
     false, true, "MainMenu", "SettingPanelOpen", "MENU", nullptr, ""},
    {"saveBtnSetting", &M::saveBtnSetting, &M::settingpanel, &M::menupanel, "", 0.7f, 3, false,
     true, false, "MainMenu", "SettingPanelClose", nullptr, "MENU", ""},
    {"openStoreFromMainMenu", &M::openStoreFromMainMenu, &M::menupanel, &M::storepanel, "", 0.5f, 0,
     false, true, false, "MainMenu", "StorePanelOpen", "MENU", "STORE", "MAINMENU"},
    {"openStoreFromMode", &M::openStoreFromMode, &M::modePanel, &M::storepanel, "", 1.2f, 0, false,
     true, false, "ModeSelection", "StorePanelOpen", "MODE", "STORE", "MODE SELECTION"},
    {"openStoreFromLevelSelectionNew", &M::openStoreFromLevelSelectionNew, &M::levelpanelnew,
     &M::storepanel, "", 1.2f, 0, false, true, false, "FristModeLevelSelection", "StorePanelOpen",
     "LEVELNEW", "STORE", "levelselectionNew"},
    {"openStoreFromLevelSelectionPregancyIsTouch", &M::openStoreFromLevelSelectionPregancyIsTouch,
     &M::levelpanelgoodnews, &M::storepanel, "", 1.2f, 0, false, true, false,
     "SecondModeLevelSelection", "StorePanelOpen", "LEVELTOUCH", "STORE",
     "levelselectionPregancyIsTouch"},
    {"openStoreFromLevelSelectionAngelIsArriving", &M::openStoreFromLevelSelectionAngelIsArriving,
     &M::levelpanelangel, &M::storepanel, "", 1.2f, 0, false, true, false,
     "ThirdModeLevelSelection", "StorePanelOpen", "LEVELANGEL", "STORE",
     "levelselectionAngelIsArriving"},
    {"backFromStorePanel", &M::backFromStorePanel, &M::storepanel, &M::menupanel, "MAINMENU", 1.3f,
     4, false, true, false, "MainMenu", "StorePanelClose", "STORE", "MENU", "MAINMENU"},
    {"OpenRateUsPanel", &M::OpenRateUsPanel, &M::menupanel, &M::rateuspanel, "", 0.5f, 0, false,
     false, true, "MainMenu", "RateusPanelOpen", "MENU", nullptr, ""},
    // The banner comes back through the rate-us dialog, not here.
    {"CloseRateus", &M::CloseRateus, &M::rateuspanel, &M::menupanel, "", 0.7f, 0, false, false,
     true, nullptr, nullptr, nullptr, "MENU", ""},
    {"backFromModeSelection", &M::backFromModeSelection, &M::modePanel, &M::menupanel, "", 1.8f, 5,
     false, true, false, "ModeSelection", "BackButton", "MODE", "MENU", ""},
    {"newIsComming", &M::newIsComming, &M::modePanel, &M::levelpanelnew, "", 0.9f, 0, true, true,
     false, nullptr, nullptr, "MODE", "LEVELNEW", ""},
    {"GoodNews", &M::GoodNews, &M::modePanel, &M::levelpanelgoodnews, "", 0.9f, 0, true, true,
     false, nullptr, nullptr, "MODE", "LEVELTOUCH", ""},
    {"AngelIsArriving", &M::AngelIsArriving, &M::modePanel, &M::levelpanelangel, "", 0.9f, 0, true,
     true, false, nullptr, nullptr, "MODE", "LEVELANGEL", ""},
    {"backFromLevelPanelNew", &M::backFromLevelPanelNew, &M::levelpanelnew, &M::modePanel, "", 1.3f,
     7, false, true, false, "FristModeLevelSelection", "BackButton", "LEVELNEW", "MODE", ""},
    {"backFromLevelPanelPregancyIsTouch", &M::backFromLevelPanelPregancyIsTouch,
     &M::levelpanelgoodnews, &M::modePanel, "", 1.3f, 7, false, true, false,
     "SecondModeLevelSelection", "BackButton", "LEVELTOUCH", "MODE", ""},
    {"backFromLevelPanelAngelIsArriving", &M::backFromLevelPanelAngelIsArriving,
     &M::levelpanelangel, &M::modePanel, "", 1.3f, 7, false, true, false, "ThirdModeLevelSelection",
     "BackButton", "LEVELANGEL", "MODE", ""},
};

class MenuMove : public MenuScene, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MenuMove, SwitchesItsPanelsAfterItsWaitWithItsAdvertBannerAndEvent) {
    const MoveCase& c = GetParam();
    Open();
    // EnablingObjects shows its first panel and hides its second, so a case that starts on the
    // menu must skip it: the same panel would be passed as both.
    if (c.from != &MainMenu::menupanel) menu->EnablingObjects(menu->*c.from, menu->menupanel);
    // The panels that take the banner's place have the MREC up while open.
    if (c.from == &MainMenu::exitpanel || c.from == &MainMenu::settingpanel ||
        c.from == &MainMenu::rateuspanel) {
        ads().ShowMREC();
        ads().HideBanner();
    }
    menu->PANELNAME = c.panelNameBefore;
    // Taken after the setup, so the MREC and banner calls above are not counted.
    const size_t since = Mark();

    Call(c.move);
    EXPECT_EQ(Clicks(since), 1u);
    // Looks two frames of 1/30 s before the switch and two after it. For a switchAt of 0.1 that
    // means about 0.033 s and 0.167 s, and a value below 2/30 would ask for a negative wait.
    RunSeconds(c.switchAt - 2.0 / 30);
    EXPECT_TRUE(Shown(c.from)) << "switched early";
    EXPECT_TRUE(Hidden(c.to));
    RunSeconds(4.0 / 30);
    EXPECT_TRUE(Shown(c.to)) << "not switched on time";
    EXPECT_TRUE(Hidden(c.from));
    // Long enough to outlast Play's six-second cover, so the checks below see the settled state.
    RunSeconds(7);

    // The count without a location catches an extra advert at another place, which the second
    // check alone would miss.
    EXPECT_EQ(Interstitials(since), c.adLocation ? 1u : 0u);
    if (c.adLocation) {
        EXPECT_EQ(Interstitials(since, c.adLocation), 1u);
    }
    EXPECT_EQ(Count(since, "ad",
                    [](const nlohmann::json& f) { return f.value("action", "") == "preload"; }),
              c.preload ? 1u : 0u);
    EXPECT_EQ(ads().bannerShowing(), c.banner);
    EXPECT_EQ(ads().mrecShowing(), c.mrec);
    // The total is compared as well as the named event, so an extra or misnamed one fails too.
    const size_t events = Count(since, "analytics");
    if (c.event) {
        EXPECT_EQ(events, 1u);
        EXPECT_EQ(Events(since, c.screen, c.event), 1u);
    } else {
        EXPECT_EQ(events, 0u);
    }
    if (c.outId) {
        for (Tween* t : ElementTweens(c.outId))
            EXPECT_FALSE(t->forward()) << c.outId << " did not play out";
    }
    if (c.inId) {
        for (Tween* t : ElementTweens(c.inId))
            EXPECT_TRUE(t->forward()) << c.inId << " did not play in";
    }
    EXPECT_EQ(menu->PANELNAME, c.panelNameAfter);
    EXPECT_FALSE(menu->busy());
    EXPECT_FALSE(menu->loadingPanel->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(MainMenu, MenuMove, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(MenuScene, PlayCoversTheMenuForSixSecondsWhateverTheAdvertDoes) {
    Open();
    menu->Play();
    EXPECT_TRUE(menu->loadingPanel->activeSelf());
    RunSeconds(0.2);
    EXPECT_TRUE(Shown(&MainMenu::modePanel));  // under the cover
    EXPECT_TRUE(menu->loadingPanel->activeSelf());
    RunSeconds(5.7);
    EXPECT_TRUE(menu->loadingPanel->activeSelf());
    RunSeconds(0.2);
    EXPECT_FALSE(menu->loadingPanel->activeSelf());
}

TEST_F(MenuScene, PlayWithItsLocationSwitchedOffOpensTheModesAtOnce) {
    Open();
    // As cached from the remote settings: the facade reads its fields, not the store.
    Prefs().WriteString("adLocations", "0_1_1_1_1_1_1_1_1_1_1");
    // Reloads the cached fields; the leading 0 switches off location 1, the one Play uses.
    ads().UpdatedFirebaseKeys();
    menu->Play();
    // No frame is run between the tap and this check: with no advert to wait for, the switch
    // happens inside Play itself.
    EXPECT_TRUE(Shown(&MainMenu::modePanel));
}

TEST_F(MenuScene, SavingTheSettingsAnimatesBackWithoutWaitingForTheAdvert) {
    Open();
    menu->EnablingObjects(menu->settingpanel, menu->menupanel);
    // Another advert is still under way, so this one's attempt has not even begun.
    ads().isTesting = true;
    ads().LoadAndShowInterstitial(false, 8, 4, nullptr, 60);
    // Marked after the other advert was requested, so a zero count below speaks only of the one
    // from saving.
    const size_t since = Mark();
    menu->saveBtnSetting();
    RunSeconds(0.8);
    EXPECT_EQ(Interstitials(since), 0u);
    EXPECT_TRUE(Shown(&MainMenu::menupanel));
    EXPECT_TRUE(Hidden(&MainMenu::settingpanel));
    EXPECT_TRUE(ads().bannerShowing());
}

// ---- the store's way back

struct StoreBackCase {
    const char* name;
    // The value PANELNAME holds when the store closes, and the only input that differs between the
    // rows.
    const char* panelName;
    PanelField to;  // null: no panel changes
    const char* screen;
    const char* inId;
};
void PrintTo(const StoreBackCase& c, std::ostream* os) {
    *os << c.name;
}

// The name is compared exactly: levelselectionNew leads back to the first level panel, while
// levelselectionnew, with a small n, matches nothing and leaves the store open. The level routes
// move without logging an event, so their screen is null.
const StoreBackCase kStoreBackCases[] = {
    {"MainMenu", "MAINMENU", &M::menupanel, "MainMenu", "MENU"},
    {"ModeSelection", "MODE SELECTION", &M::modePanel, "ModeSelection", "MODE"},
    {"LevelNew", "levelselectionNew", &M::levelpanelnew, nullptr, "LEVELNEW"},
    {"LevelGoodNews", "levelselectionPregancyIsTouch", &M::levelpanelgoodnews, nullptr,
     "LEVELTOUCH"},
    {"LevelAngel", "levelselectionAngelIsArriving", &M::levelpanelangel, nullptr, "LEVELANGEL"},
    {"NeverOpened", "", nullptr, nullptr, nullptr},
    {"Unknown", "levelselectionnew", nullptr, nullptr, nullptr},
};

class StoreBack : public MenuScene, public ::testing::WithParamInterface<StoreBackCase> {};

TEST_P(StoreBack, GoesBackToThePanelItWasOpenedFrom) {
    const StoreBackCase& c = GetParam();
    Open();
    menu->EnablingObjects(menu->storepanel, menu->menupanel);
    menu->PANELNAME = c.panelName;
    const size_t since = Mark();
    menu->backFromStorePanel();
    RunSeconds(2);

    EXPECT_EQ(Interstitials(since, 4), 1u);  // the advert attempt is made in every case
    if (c.to) {
        EXPECT_TRUE(Shown(c.to));
        EXPECT_TRUE(Hidden(&MainMenu::storepanel));
        for (Tween* t : ElementTweens(c.inId)) {
            EXPECT_TRUE(t->forward());
        }
    } else {
        // With an unmatched name no panel may change, yet the lock still has to be released, as
        // busy() below confirms.
        EXPECT_TRUE(Shown(&MainMenu::storepanel));
        EXPECT_TRUE(Hidden(&MainMenu::menupanel));
    }
    EXPECT_EQ(Count(since, "analytics"), c.screen ? 1u : 0u);
    if (c.screen) {
        EXPECT_EQ(Events(since, c.screen, "StorePanelClose"), 1u);
    }
    EXPECT_EQ(menu->PANELNAME, c.panelName);  // kept after closing
    EXPECT_FALSE(menu->busy());
}

INSTANTIATE_TEST_SUITE_P(MainMenu, StoreBack, ::testing::ValuesIn(kStoreBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the touch guard

struct GuardCase {
    const char* name;
    void (MainMenu::*handler)();
    // True if the handler must do nothing while two fingers are down.
    bool guarded;
};
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

// The guard is set handler by handler, and close relatives differ: openStoreFromMainMenu has it
// and openStoreFromMode does not. A handler that gains or loses its guard needs its row changed.
const GuardCase kGuardCases[] = {
    {"Play", &M::Play, false},
    {"openExitPanel", &M::openExitPanel, true},
    {"closeExitPanel", &M::closeExitPanel, true},
    {"openSettingPanel", &M::openSettingPanel, true},
    {"saveBtnSetting", &M::saveBtnSetting, true},
    {"openStoreFromMainMenu", &M::openStoreFromMainMenu, true},
    {"openStoreFromMode", &M::openStoreFromMode, false},
    {"openStoreFromLevelSelectionNew", &M::openStoreFromLevelSelectionNew, false},
    {"openStoreFromLevelSelectionAngelIsArriving", &M::openStoreFromLevelSelectionAngelIsArriving,
     false},
    {"backFromStorePanel", &M::backFromStorePanel, true},
    {"OpenRateUsPanel", &M::OpenRateUsPanel, true},
    {"backFromModeSelection", &M::backFromModeSelection, true},
    {"backFromLevelPanelNew", &M::backFromLevelPanelNew, false},
    {"backFromLevelPanelPregancyIsTouch", &M::backFromLevelPanelPregancyIsTouch, false},
    {"GameQuit", &M::GameQuit, true},
    {"exitPanelYesBtn", &M::exitPanelYesBtn, false},
    {"Coins50", &M::Coins50, true},
    // A watched advert pays whatever the fingers do.
    {"Coins500Before", &M::Coins500Before, false},
};

class TouchGuard : public MenuScene, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(TouchGuard, TwoFingersStopOnlyTheGuardedHandlers) {
    const GuardCase& c = GetParam();
    Open();
    engine.input().touchCount = 2;
    const size_t since = Mark();
    Call(c.handler);
    // Compares positions in the trace, so any record at all counts as a reaction. An unguarded
    // handler therefore has to record something within the call itself, before a frame runs.
    EXPECT_EQ(Mark() == since, c.guarded)
        << "something happened: " << (Mark() - since) << " trace events";
    RunSeconds(2);
    // A guarded handler must not have queued delayed work either. The quit flag is checked
    // separately, for the sake of GameQuit.
    if (c.guarded) {
        EXPECT_EQ(Mark() == since, true);
        EXPECT_FALSE(engine.app().quitRequested);
    }
}

INSTANTIATE_TEST_SUITE_P(MainMenu, TouchGuard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---- coins

TEST_F(MenuScene, CoinsAddAndDeductRefreshEveryText) {
    Open();
    menu->COINS(500);
    for (const Ref<Text>& t : menu->coins)
        EXPECT_EQ(t->text, "500$");
    menu->DeductAmount(600);  // more than the balance: nothing
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 500);
    // Spending exactly the balance is allowed and leaves zero.
    menu->DeductAmount(500);
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0);
    for (const Ref<Text>& t : menu->coins)
        EXPECT_EQ(t->text, "0$");
}

TEST_F(MenuScene, StoreCoinsComeOnlyWithTheReward) {
    Open();
    menu->EnablingObjects(menu->storepanel, menu->menupanel);
    size_t since = Mark();
    // Despite its name, the handler asks for a reward of 500 coins. The call sets the reward key
    // and logs an event, but the balance stays 0 until GrantReward names that key.
    menu->Coins50();
    EXPECT_EQ(ads().rewardKey(), "MenuStore50Coins");
    EXPECT_EQ(Events(since, "StorePanel", "Coins500"), 1u);
    RunSeconds(2);  // the no-advert notice comes and goes; nothing is paid
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0);
    EXPECT_FALSE(PopupShown());

    since = Mark();
    ads().GrantReward("MenuStore50Coins", 0);
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 500);
    for (const Ref<Text>& t : menu->coins)
        EXPECT_EQ(t->text, "500$");
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "You have received 500 coins as a reward.");
    EXPECT_EQ(Events(since, "StorePanel", "AftarRewarded_Coins500"), 1u);
}

TEST_F(MenuScene, MenuRewardsAreDroppedOnceTheMenuIsGone) {
    Open();
    ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
    // A reward may arrive after the menu has gone. Each such grant is recorded as dropped once and
    // leaves the coins and both mode values at zero.
    for (const char* key : {"MenuStore50Coins", "SecondMode", "ThirdMode"}) {
        const size_t since = Mark();
        ads().GrantReward(key, 0);
        EXPECT_EQ(Count(since, "ad",
                        [](const nlohmann::json& f) { return f.value("action", "") == "dropped"; }),
                  1u)
            << key;
    }
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0);
    EXPECT_EQ(Prefs().ReadInt(keys::MODELOCKED), 0);
    EXPECT_EQ(Prefs().ReadInt(keys::MODELOCKEDS), 0);
}

// ---- links and quitting

TEST_F(MenuScene, ExitYesQuitsWithItsEvent) {
    Open();
    const size_t since = Mark();
    menu->exitPanelYesBtn();
    EXPECT_TRUE(engine.app().quitRequested);
    EXPECT_EQ(Events(since, "MainMenu", "GameExitButton"), 1u);
}

TEST_F(MenuScene, GameQuitQuitsWithoutAnEvent) {
    Open();
    const size_t since = Mark();
    menu->GameQuit();
    EXPECT_TRUE(engine.app().quitRequested);
    // Unlike exitPanelYesBtn, this way out logs nothing.
    EXPECT_EQ(Count(since, "analytics"), 0u);
}

TEST_F(MenuScene, LinksOpenThePublisherPagesWithTheirEvents) {
    Open();
    Prefs().WriteString("store_name", "ms");
    ads().UpdatedFirebaseKeys();
    size_t since = Mark();
    menu->MoreGame();
    // One url record per link shows that a page was asked for exactly once; the address itself is
    // not checked.
    EXPECT_EQ(Count(since, "url"), 1u);
    EXPECT_EQ(Events(since, "MainMenu", "MoreGameButton"), 1u);
    since = Mark();
    menu->PrivacyPolicy();
    EXPECT_EQ(Count(since, "url"), 1u);
    EXPECT_EQ(Events(since, "MainMenu", "PrivacyPolicyButton"), 1u);
}

// ---- the menu-wide lock

TEST_F(MenuScene, AnotherTapDuringAnAdvertMoveIsIgnoredUntilItHasPlayedOut) {
    Open();
    const size_t since = Mark();
    menu->Play();
    // The lock is set inside the call, so the next three taps are refused even though no frame has
    // run.
    EXPECT_TRUE(menu->busy());
    menu->Play();
    menu->openExitPanel();
    menu->SceneLoadNew();
    // A refused tap does not even click: four calls, one click.
    EXPECT_EQ(Clicks(since), 1u);
    RunSeconds(0.5);
    menu->backFromModeSelection();  // the mode panel is up, but the cover still is too
    EXPECT_EQ(Clicks(since), 1u);
    RunSeconds(6);
    EXPECT_EQ(Interstitials(since), 1u);
    EXPECT_FALSE(menu->loadingPanel->activeSelf());
    EXPECT_TRUE(Shown(&MainMenu::modePanel));
    EXPECT_TRUE(Hidden(&MainMenu::exitpanel));
    EXPECT_FALSE(menu->busy());

    menu->backFromModeSelection();  // free again
    EXPECT_TRUE(menu->busy());
    RunSeconds(2.5);
    EXPECT_TRUE(Shown(&MainMenu::menupanel));
    EXPECT_FALSE(menu->busy());
}

TEST_F(MenuScene, ALevelTappedDuringALevelStartKeepsTheChosenLevel) {
    // Entry 3 has to be open here, or its tap could be refused for being locked and the test would
    // say nothing about the busy lock.
    Open([] { Prefs().WriteInt(keys::levellockedNew, 6); });
    menu->EnablingObjects(menu->levelpanelnew, menu->menupanel);
    // Finds a level entry by object name, presses its Button and returns what Click reports. A
    // missing entry is recorded as a failure of its own, so it is not mistaken for a refused
    // click.
    auto tap = [this](const char* entry) {
        for (GameObject* g : engine.AllObjects())
            if (g->name == entry && g->GetComponent<Button>())
                return g->GetComponent<Button>()->Click();
        ADD_FAILURE() << "no level entry " << entry;
        return false;
    };
    ASSERT_TRUE(tap("levelsNew[1]"));
    EXPECT_TRUE(menu->busy());
    RunSeconds(1);  // before the level start asks for its advert
    // The result is ignored, since what matters is that the saved level stays 1.
    tap("levelsNew[3]");
    EXPECT_EQ(Prefs().ReadInt(keys::levelselectionNew), 1);
    // Gives up after 200 frames, about 6.7 s, so a level start that never loads the game fails
    // below instead of hanging.
    for (int i = 0; i < 200 && engine.activeSceneName() != scene_names::MainGame; ++i)
        engine.Step();
    EXPECT_EQ(engine.activeSceneName(), scene_names::MainGame);
    EXPECT_EQ(Prefs().ReadInt(keys::levelselectionNew), 1);
}

TEST_F(MenuScene, MovesWithoutAnAdvertDoNotLockTheMenu) {
    Open();
    menu->openStoreFromMainMenu();
    // With no interstitial to wait for, the handler leaves the lock free, which lets the second
    // call through before the first has switched at 0.5 s.
    EXPECT_FALSE(menu->busy());
    menu->openStoreFromMainMenu();  // started again, as the game does
    RunSeconds(1);
    EXPECT_TRUE(Shown(&MainMenu::storepanel));
}

TEST_F(MenuScene, AnAdvertMoveWaitsItsTurnWhenTheFacadeIsBusyElsewhere) {
    Open();
    Prefs().WriteString("adLocations", "1_1_1_1_1_1_1_1_1_1_1");
    // Some other screen's advert is still under way (on screen, say).
    ads().isTesting = true;
    bool otherDone = false;
    // Occupies the facade with an advert that is not the menu's. Its callback sets otherDone,
    // which later shows that it ran to its end and was not displaced by Play.
    ads().LoadAndShowInterstitial(
        false, 8, 4, [&otherDone] { otherDone = true; }, 60);
    ASSERT_TRUE(ads().interstitialBusy());
    const size_t since = Mark();
    menu->Play();
    RunSeconds(1);
    // Play would otherwise switch after 0.1 s, so a mode panel still hidden at 1 s shows that the
    // move is waiting behind the other advert.
    EXPECT_EQ(Interstitials(since), 0u);
    EXPECT_TRUE(Hidden(&MainMenu::modePanel));
    RunSeconds(60);
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(Interstitials(since, 1), 1u);
    EXPECT_TRUE(Shown(&MainMenu::modePanel));
    EXPECT_FALSE(menu->busy());
}

TEST_F(MenuScene, WithoutTheAdvertManagerMovesGoOnAndRewardedRequestsGrantNothing) {
    Open();
    engine.Destroy(AdsInappManager::instance->gameObject());
    // A frame passes after the destroy before the static instance is checked to be gone.
    engine.Step();
    ASSERT_FALSE(AdsInappManager::instance);
    menu->Play();
    EXPECT_TRUE(Shown(&MainMenu::modePanel));
    // Even without an advert the lock is only checked after the cover's six seconds have passed.
    RunSeconds(6.1);
    EXPECT_FALSE(menu->busy());
    menu->Coins50();
    menu->ModeSelection(0);
    // Leaves MODE SELECTION in PANELNAME, which is why backFromStorePanel ends on the mode panel
    // and not on the menu.
    menu->openStoreFromMode();
    RunSeconds(1.5);
    EXPECT_TRUE(Shown(&MainMenu::storepanel));
    menu->backFromStorePanel();
    RunSeconds(1.5);
    EXPECT_TRUE(Shown(&MainMenu::modePanel));
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), 0);
}

// ---- the level start

struct LevelStartCase {
    const char* name;
    void (MainMenu::*start)();
    PanelField panel;
    const char* id;
    // Seconds from the tap until loadingPanel appears and until the advert is requested.
    float coverAt, advertAt;
    // Whether the level panel is already hidden at the moment the advert is requested.
    bool hidesAtOnce;
};
void PrintTo(const LevelStartCase& c, std::ostream* os) {
    *os << c.name;
}

const LevelStartCase kLevelStarts[] = {
    {"NewIsComming", &M::SceneLoadNew, &M::levelpanelnew, "LEVELNEW", 1.0f, 2.0f, false},
    {"GoodNews", &M::SceneLoadPregancyIsTouch, &M::levelpanelgoodnews, "LEVELTOUCH", 0.8f, 1.8f,
     true},
    {"Angel", &M::SceneLoadAngel, &M::levelpanelangel, "LEVELANGEL", 0.8f, 1.8f, true},
};

class LevelStart : public MenuScene, public ::testing::WithParamInterface<LevelStartCase> {};

TEST_P(LevelStart, CoversAsksForTheAdvertAndLoadsTheGameWritingNothing) {
    const LevelStartCase& c = GetParam();
    Open();
    menu->EnablingObjects(menu->*c.panel, menu->menupanel);
    // Known values written beforehand. They must still be 1 once the game scene is up, so a level
    // start that changes one of them is caught.
    for (const char* key : {keys::CenterLevelPlayNew, keys::CenterLevelPlayGoodnew,
                            keys::CenterLevelPlayAngel, keys::levelselectionNew})
        Prefs().WriteInt(key, 1);
    const size_t since = Mark();
    Call(c.start);
    EXPECT_EQ(Clicks(since), 1u);
    for (Tween* t : ElementTweens(c.id)) {
        EXPECT_FALSE(t->forward());
    }
    // Counts matching requests afresh at each call. The fallback values are chosen to fail the
    // match, so a record that lacks location, loadingTime or customLoading is not counted.
    auto requested = [&] {
        return Count(since, "ad", [](const nlohmann::json& f) {
            return f.value("action", "") == "request" && f.value("location", 0) == 6 &&
                   f.value("loadingTime", 0.0) == 6.0 && !f.value("customLoading", true);
        });
    };
    // For NewIsComming the checks fall at about 0.93, 1.07, 1.93 and 2.0 s: no cover, cover, cover
    // without a request, request. The four waits add up to advertAt, so changing one means
    // adjusting another.
    RunSeconds(c.coverAt - 2.0 / 30);
    EXPECT_FALSE(menu->loadingPanel->activeSelf());
    RunSeconds(4.0 / 30);
    EXPECT_TRUE(menu->loadingPanel->activeSelf());
    RunSeconds(c.advertAt - c.coverAt - 4.0 / 30);
    EXPECT_EQ(requested(), 0u);
    EXPECT_TRUE(Shown(c.panel));
    RunSeconds(2.0 / 30);
    EXPECT_EQ(requested(), 1u);
    // Mode 1 keeps its panel a moment longer; the game scene may well replace the menu first.
    EXPECT_EQ(Hidden(c.panel), c.hidesAtOnce);
    // The scene load takes the menu with it, so the pointer is dropped before it can dangle.
    menu = nullptr;
    for (int i = 0; i < 60 && engine.activeSceneName() != scene_names::MainGame; ++i)
        engine.Step();
    EXPECT_EQ(engine.activeSceneName(), scene_names::MainGame);
    for (const char* key : {keys::CenterLevelPlayNew, keys::CenterLevelPlayGoodnew,
                            keys::CenterLevelPlayAngel, keys::levelselectionNew})
        EXPECT_EQ(Prefs().ReadInt(key), 1) << key;
}

INSTANTIATE_TEST_SUITE_P(MainMenu, LevelStart, ::testing::ValuesIn(kLevelStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim::menu_test
