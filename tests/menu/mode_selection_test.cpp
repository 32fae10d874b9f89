/*
 * Checks how game modes are unlocked, chosen and displayed, by driving the menu and reading back
 * saved values, popups, entry states and the engine's trace. The menu tests run the whole scene
 * from tables of cases: saved progress is read at menu start, a reward opens a mode at once, and a
 * chosen name leads to its level panel. Reopening the menu on the same store shows what persists
 * between visits. The last tests build tiny scenes of their own for two smaller components, where
 * one engine step lets them start.
 */
#include <ostream>
#include <string>
#include <vector>

#include "menu/main_menu.h"
#include "menu/modeselection.h"
#include "menu/mono.h"
#include "tests/menu/menu_fixture.h"

namespace momsim::menu_test {
namespace {

// ---- the unlock rules at menu start

struct UnlockCase {
    const char* name;
    // Written to the store before the menu starts, since the unlock rules run during that start.
    std::vector<std::pair<const char*, int>> saved;
    bool mode2, mode3;
    const char* popup;  // null: none
    // Expected values of the two popup-seen flags after the first start: 1 once that mode's popup
    // has come up, or if it was saved so.
    int fristDemo, secondDemo;
    const char* event;  // the unlock event logged, or null
};
void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << c.name;
}

// A level counter of 6 opens the following mode and 5 does not. The popup and its event come only
// while the seen flag is still 0, and a mode opened through its own lock value (1 or 2) opens
// without either.
const UnlockCase kUnlockCases[] = {
    {"Fresh", {}, false, false, nullptr, 0, 0, nullptr},
    {"FirstModeOneShort", {{keys::levellockedNew, 5}}, false, false, nullptr, 0, 0, nullptr},
    {"FirstModeAllUnlocked",
     {{keys::levellockedNew, 6}},
     true,
     false,
     "You have unlocked a new mode!",
     1,
     0,
     "SecondModeUnlock"},
    {"FirstModeAllUnlockedPopupSeen",
     {{keys::levellockedNew, 6}, {keys::FristModeDemo, 1}},
     true,
     false,
     nullptr,
     1,
     0,
     nullptr},
    {"RaisedModeLockKeepsModeTwoOpen",
     {{keys::MODELOCKED, 2}},
     true,
     false,
     nullptr,
     0,
     0,
     nullptr},
    {"SecondModeAllUnlocked",
     {{keys::levellockedgoodnews, 6}},
     false,
     true,
     "You have unlocked a new mode!",
     0,
     1,
     "ThirdModeUnlock"},
    {"ThirdModeCounterOpensNothing",
     {{keys::levellockedangel, 5}},
     false,
     false,
     nullptr,
     0,
     0,
     nullptr},
    {"BothOpenedByAdvertEarlier",
     {{keys::MODELOCKED, 1}, {keys::MODELOCKEDS, 1}},
     true,
     true,
     nullptr,
     0,
     0,
     nullptr},
};

class ModeUnlock : public MenuScene, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(ModeUnlock, OpensTheEntriesAndShowsTheNewModePopupOnce) {
    const UnlockCase& c = GetParam();
    // The lambda runs inside Open, so capturing the case by reference is fine.
    Open([&c] {
        for (const auto& [key, value] : c.saved)
            Prefs().WriteInt(key, value);
    });
    EXPECT_TRUE(ModeOpen(0));
    EXPECT_EQ(ModeOpen(1), c.mode2);
    EXPECT_EQ(ModeOpen(2), c.mode3);
    EXPECT_EQ(PopupShown(), c.popup != nullptr);
    if (c.popup) {
        EXPECT_EQ(PopupText(), c.popup);
    }
    EXPECT_EQ(Prefs().ReadInt(keys::FristModeDemo), c.fristDemo);
    EXPECT_EQ(Prefs().ReadInt(keys::SecondModeDemo), c.secondDemo);
    // Counted from trace position 0 because the events are logged while the menu opens. Adding
    // both names also catches an event for the wrong mode.
    const size_t unlockEvents = Events(0, "ModeSelection", "SecondModeUnlock") +
                                Events(0, "ModeSelection", "ThirdModeUnlock");
    EXPECT_EQ(unlockEvents, c.event ? 1u : 0u);
    if (c.event) {
        EXPECT_EQ(Events(0, "ModeSelection", c.event), 1u);
    }

    // The next menu start opens the same entries and shows nothing.
    ClosePopup();
    // The store survives the reload, so a flag set to 1 by the first start is what keeps the popup
    // from coming back.
    Reopen();
    EXPECT_EQ(ModeOpen(1), c.mode2);
    EXPECT_EQ(ModeOpen(2), c.mode3);
    EXPECT_FALSE(PopupShown());
}

INSTANTIATE_TEST_SUITE_P(MainMenu, ModeUnlock, ::testing::ValuesIn(kUnlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- unlocking by advert

struct AdvertUnlockCase {
    const char* name;
    int button;  // ModeSelection's argument
    const char* rewardKey;
    const char* openKey;
    const char* progressKey;  // the previous mode's counter
    const char* shownKey;
    // Index into the menu's mode entries, one above `button` because the first mode has no watch
    // button here.
    size_t entry;
    const char* event;
};
void PrintTo(const AdvertUnlockCase& c, std::ostream* os) {
    *os << c.name;
}

const AdvertUnlockCase kAdvertUnlocks[] = {
    {"SecondMode", 0, "SecondMode", keys::MODELOCKED, keys::levellockedNew, keys::FristModeDemo, 1,
     "AftarRewarded_SecondMode"},
    {"ThirdMode", 1, "ThirdMode", keys::MODELOCKEDS, keys::levellockedgoodnews,
     keys::SecondModeDemo, 2, "AftarRewarded_ThirdMode"},
};

class AdvertUnlock : public MenuScene, public ::testing::WithParamInterface<AdvertUnlockCase> {};

TEST_P(AdvertUnlock, TheWatchButtonAsksAndOnlyTheRewardOpensTheMode) {
    const AdvertUnlockCase& c = GetParam();
    Open();
    // Taken after Open so that whatever the menu start recorded stays out of the counts below.
    const size_t since = Mark();
    menu->ModeSelection(c.button);
    EXPECT_EQ(ads().rewardKey(), c.rewardKey);
    EXPECT_EQ(Clicks(since), 0u);
    EXPECT_EQ(Count(since, "analytics"), 0u);
    // 60 frames at 30 a second. The device is offline, so no advert can pay out, and time alone
    // must leave the mode shut.
    RunSeconds(2);
    EXPECT_FALSE(ModeOpen(c.entry));

    // Stands in for a finished advert by delivering the reward under the key that ModeSelection
    // asked for.
    ads().GrantReward(c.rewardKey, 0);
    EXPECT_TRUE(ModeOpen(c.entry));
    EXPECT_EQ(Prefs().ReadInt(c.openKey), 1);
    EXPECT_EQ(PopupText(), "The mode has been unlocked successfully!");
    EXPECT_EQ(Events(since, "ModeSelection", c.event), 1u);
    // The reward leaves the seen flag at 0. Setting it here would swallow the popup for completing
    // the previous mode, which the steps below expect.
    EXPECT_EQ(Prefs().ReadInt(c.shownKey), 0);

    // Completing the previous mode later still brings its own popup, once.
    ClosePopup();
    // 6 is the count that opens the next mode. It takes effect in Reopen, where the menu start
    // reads it, and the second Reopen then finds the flag set.
    Prefs().WriteInt(c.progressKey, 6);
    Reopen();
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "You have unlocked a new mode!");
    ClosePopup();
    Reopen();
    EXPECT_FALSE(PopupShown());
}

TEST_P(AdvertUnlock, ARewardAfterThePreviousModeCompletedShowsTheRewardMessageLast) {
    const AdvertUnlockCase& c = GetParam();
    Open();
    // Written after Open, so the menu start saw a fresh counter and the popup for it is still due
    // when the reward arrives.
    Prefs().WriteInt(c.progressKey, 6);  // by a level unlock in this menu visit
    const size_t since = Mark();
    ads().GrantReward(c.rewardKey, 0);
    // Both messages share one popup and only the later text remains readable, so the restarts of
    // its tweens are counted instead. The rfind at position 0 is a prefix test on the path.
    EXPECT_EQ(Count(since, "tween",
                    [](const nlohmann::json& f) {
                        return f.value("action", "") == "restart" &&
                               f.value("path", "").rfind("PopUpManager", 0) == 0;
                    }),
              2u);  // both messages came up
    EXPECT_EQ(PopupText(), "The mode has been unlocked successfully!");
    // Unlike a reward on its own, this one also brought up the new-mode popup, so the flag is now
    // set.
    EXPECT_EQ(Prefs().ReadInt(c.shownKey), 1);
    EXPECT_TRUE(ModeOpen(c.entry));
}

INSTANTIATE_TEST_SUITE_P(MainMenu, AdvertUnlock, ::testing::ValuesIn(kAdvertUnlocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuScene, OtherWatchButtonNumbersAskForNothing) {
    Open();
    for (int value : {2, -1, 7}) {
        const size_t since = Mark();
        menu->ModeSelection(value);
        // An unchanged trace length means nothing at all was recorded: no advert request, no
        // sound, no event.
        EXPECT_EQ(Mark(), since) << value;
    }
}

// ---- choosing a mode

struct CareerCase {
    const char* name;
    PanelField level;  // null: no move
    const char* event;
};
void PrintTo(const CareerCase& c, std::ostream* os) {
    *os << c.name;
}

// The lower-case "angel" shows that names are matched with case. Unknown and empty names have no
// panel to move to.
const CareerCase kCareers[] = {
    {"NewIsComming", &MainMenu::levelpanelnew, "FristMode"},
    {"GoodNews", &MainMenu::levelpanelgoodnews, "SecondMode"},
    {"Angel", &MainMenu::levelpanelangel, "ThirdMode"},
    {"angel", nullptr, nullptr},
    {"Bonus", nullptr, nullptr},
    {"", nullptr, nullptr},
};

class CareerMode : public MenuScene, public ::testing::WithParamInterface<CareerCase> {};

TEST_P(CareerMode, StoresTheNameAndMovesOnlyForAKnownMode) {
    const CareerCase& c = GetParam();
    Open();
    // CareerMode is called from the mode panel, so that panel has to be up first. The mark comes
    // after it to leave this move out of the counts.
    menu->EnablingObjects(menu->modePanel, menu->menupanel);
    const size_t since = Mark();
    menu->CareerMode(c.name);
    // Holds for unknown names too: the name is stored even when no panel opens.
    EXPECT_EQ(Prefs().ReadString(keys::ModeName), c.name);
    // 45 frames, enough for the move between panels to finish before they are checked.
    RunSeconds(1.5);
    if (c.level) {
        EXPECT_TRUE(Shown(c.level));
        EXPECT_TRUE(Hidden(&MainMenu::modePanel));
        EXPECT_EQ(Events(since, "ModeSelection", c.event), 1u);
    } else {
        EXPECT_TRUE(Shown(&MainMenu::modePanel));
        EXPECT_EQ(Mark(), since);  // no click, no tween, no event
    }
}

INSTANTIATE_TEST_SUITE_P(MainMenu, CareerMode, ::testing::ValuesIn(kCareers), [](const auto& info) {
    // A test name may not be empty, hence "Empty". The index keeps "Angel_2" and "angel_3" apart
    // even where case is ignored.
    return *info.param.name ? std::string(info.param.name) + "_" + std::to_string(info.index)
                            : std::string("Empty");
});

TEST_F(MenuScene, SelectModeLeavesExactlyOneMarker) {
    Open();
    // Reads child 1 of each entry, its marker, through the object's own flag, so a hidden parent
    // does not matter.
    auto markers = [this] {
        std::vector<bool> shown;
        for (const Ref<GameObject>& e : menu->modeonly)
            shown.push_back(e->GetChild(1)->activeSelf());
        return shown;
    };
    menu->SelectMode(2);
    EXPECT_EQ(markers(), (std::vector<bool>{false, false, true}));
    menu->SelectMode(0);
    EXPECT_EQ(markers(), (std::vector<bool>{true, false, false}));
    menu->SelectMode(3);  // no such entry: all markers off, nothing read past the list
    EXPECT_EQ(markers(), (std::vector<bool>{false, false, false}));
}

TEST_F(MenuScene, PromotionLinkLogsAndOpensItsAddress) {
    Open();
    const size_t since = Mark();
    menu->AdCalling("https://example.org/promo");
    EXPECT_EQ(Events(since, "ModeSelection", "AdLinkMoonvale"), 1u);
    EXPECT_EQ(Count(since, "url",
                    [](const nlohmann::json& f) {
                        return f.value("url", "") == "https://example.org/promo";
                    }),
              1u);
    EXPECT_EQ(Clicks(since), 0u);
}

// ---- the scene-driven lock display and the plain panel switcher

struct Entry {
    Ref<GameObject> root, marker, text;
    Ref<Button> button;
};

// The order of creation matters: Art, Marker and Text become children 0, 1 and 2, and mode entries
// are read by child index. The marker starts off, so a marker seen on was switched on by the code
// under test.
Entry MakeEntry(Engine& e, GameObject& parent, size_t i) {
    GameObject& root = e.CreateObject("mode[" + std::to_string(i) + "]", &parent);
    Entry entry;
    entry.root = &root;
    entry.button = &root.AddComponent<Button>();
    e.CreateObject("Art", &root);
    GameObject& marker = e.CreateObject("Marker", &root);
    marker.SetActive(false);
    entry.marker = &marker;
    entry.text = &e.CreateObject("Text", &root);
    return entry;
}

// The store says 3 and the scene value says 1. The start overwrites the stored 3 with 1, then
// compares each index with 1: entry 0 opens, entry 1 stays as built, entry 2 locks.
TEST(Modeselection, FollowsTheSceneValueNotTheProgress) {
    Engine engine;
    std::vector<Entry> entries;
    Ref<Modeselection> display;
    engine.prefs().WriteInt(keys::modelocked, 3);
    engine.RegisterScene("menu", [&] {
        GameObject& root = engine.CreateObject("Modeselection");
        auto& m = root.AddComponent<Modeselection>();
        m.maahiCity = 1;
        for (size_t i = 0; i < 3; ++i) {
            entries.push_back(MakeEntry(engine, root, i));
            // Only entry 1 starts pressable, so entry 0 has to be switched on by the display,
            // while entry 1 must merely be left alone.
            entries.back().button->interactable = i == 1;
            m.mode.push_back(entries.back().root);
        }
        display = &m;
    });
    ASSERT_TRUE(engine.LoadSceneNow("menu"));
    // Taken between loading and the first step, because the component does its work in that step.
    const size_t since = engine.trace().size();
    engine.Step();
    EXPECT_TRUE(Modeselection::instance == display);
    EXPECT_EQ(engine.prefs().ReadInt(keys::modelocked), 1);
    // Below the value: open.
    EXPECT_FALSE(entries[0].text->activeSelf());
    EXPECT_TRUE(entries[0].button->interactable);
    // At the value: as the scene laid it out.
    EXPECT_TRUE(entries[1].text->activeSelf());
    EXPECT_TRUE(entries[1].button->interactable);
    EXPECT_FALSE(entries[1].marker->activeSelf());
    // Above it: locked.
    EXPECT_TRUE(entries[2].marker->activeSelf());
    EXPECT_FALSE(entries[2].button->interactable);
    EXPECT_FALSE(entries[2].text->activeSelf());
    size_t lines = 0;
    for (size_t i = since; i < engine.trace().size(); ++i)
        if (engine.trace()[i].kind == "log" &&
            engine.trace()[i].fields.value("text", "") == "COMPLETE TEXT SHOW")
            ++lines;
    // One line for three entries: the message is not repeated for each.
    EXPECT_EQ(lines, 1u);

    // Also clears the marker that locking put on entry 2, so the chosen entry is the only one
    // marked.
    display->Modeselected(1);
    EXPECT_FALSE(entries[0].marker->activeSelf());
    EXPECT_TRUE(entries[1].marker->activeSelf());
    EXPECT_FALSE(entries[2].marker->activeSelf());
}

class MonoTest : public ::testing::Test {
protected:
    Engine engine;
    Ref<mono> switcher;
    Ref<Tween> tween;
    Ref<GameObject> menuPanel, levels;

    // The step after loading lets the components start, so each test begins with the menu panel on
    // and the level panel off.
    void SetUp() override {
        engine.RegisterScene("menu", [this] {
            GameObject& root = engine.CreateObject("mono");
            auto& m = root.AddComponent<mono>();
            GameObject& panel = engine.CreateObject("menuPanel", &root);
            GameObject& element = engine.CreateObject("menuPanelUIElements[0]", &panel);
            tween = &element.AddComponent<Tween>();
            GameObject& level = engine.CreateObject("levelSelectionPanel", &root);
            level.SetActive(false);
            m.menuPanelUIElements = {&element};
            m.menuPanel = &panel;
            m.levelSelectionPanel = &level;
            switcher = &m;
            menuPanel = &panel;
            levels = &level;
        });
        ASSERT_TRUE(engine.LoadSceneNow("menu"));
        engine.Step();
    }
};

TEST_F(MonoTest, ShowLevelSelectionSwapsThePanelsAtOnce) {
    switcher->ShowLevelSelection();
    // No step runs between the call and these checks, so the tween is already reversed and the
    // panels swapped when the call returns.
    EXPECT_FALSE(tween->forward());
    EXPECT_FALSE(menuPanel->activeSelf());
    EXPECT_TRUE(levels->activeSelf());
}

TEST_F(MonoTest, TwoFingersStopShowLevelSelection) {
    // With two touches the call changes nothing: the tween keeps its forward direction and both
    // panels keep their state.
    engine.input().touchCount = 2;
    switcher->ShowLevelSelection();
    EXPECT_TRUE(tween->forward());
    EXPECT_TRUE(menuPanel->activeSelf());
    EXPECT_FALSE(levels->activeSelf());
}

TEST_F(MonoTest, ShowingWaitsOneFrameBeforeTheSecondPanel) {
    // The sequence runs up to its first wait as soon as it is started, so the first panel is
    // already off here. The second comes on only after the next step, leaving one frame with
    // neither shown.
    switcher->StartSequence(switcher->ChangePanels(menuPanel, levels, true));
    EXPECT_FALSE(menuPanel->activeSelf());
    EXPECT_FALSE(levels->activeSelf());
    engine.Step();
    EXPECT_TRUE(levels->activeSelf());
}

}  // namespace
}  // namespace momsim::menu_test
