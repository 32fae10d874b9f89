/*
 * Drives the popup inside a running engine: a registered scene builds its objects, the tests call
 * its message and button methods directly, and then read back texts, button states, box visibility
 * and the engine trace. PopUpObjects holds Refs to the parts, filled while the scene is built and
 * read afterwards. Two parameterized suites cover the message texts and the trial button, whose
 * click runs on into the main menu's level start. The other tests cover number formatting, one
 * message replacing another, a scene without a sound manager, and a second popup brought by a
 * later scene.
 */
#include "core/pop_up_manager.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "menu/main_menu.h"
#include "platform/engine.h"

namespace momsim {
namespace {

// The popup as a scene holds it: a root object with the box, texts and buttons below it. The
// texts start hidden and both buttons shown, so a test sees what the popup itself switches.
struct PopUpObjects {
    // Refs rather than plain pointers: a Ref tests false once its object is destroyed, which is
    // how the duplicate test sees that the second popup is gone.
    Ref<PopUpManager> popUp;
    Ref<CanvasGroup> box;
    Ref<Tween> animation;
    Ref<Text> heading, message;
    Ref<GameObject> ok, tryButton;

    // Runs as a scene's build function, so the component has all its fields before the popup
    // wakes. A preset heading lets a test tell a second popup's text from the first one's.
    void Build(const std::string& presetHeading = "") {
        Engine& e = Engine::Get();
        GameObject& root = e.CreateObject("PopUpManager");
        GameObject& container = e.CreateObject("Container", &root);
        box = &container.AddComponent<CanvasGroup>();
        animation = &container.AddComponent<Tween>();
        animation->property = TweenProperty::Scale;
        animation->fromVector = Vector3{0.5f, 0.5f, 0.5f};
        animation->toVector = Vector3::one();
        heading = &Label(container, "Heading", presetHeading);
        message = &Label(container, "Message", "");
        ok = &e.CreateObject("OkButton", &container);
        tryButton = &e.CreateObject("PlayTry", &container);
        // The box starts hidden, so a later shown() can only come from the popup's own switching.
        CanvasGroup_On_Off(box, false);

        auto& component = root.AddComponent<PopUpManager>();
        component.headingText = heading;
        component.messageText = message;
        component.popUpContainer = box;
        component.popUpContainerAnimation = animation;
        component.okButton = ok;
        component.PlayTry = tryButton;
        component.bg = &e.CreateObject("Bg", &root);
        component.container = &container;
        popUp = &component;
    }

    // The object is switched off before the Text goes on it. A message therefore has to activate
    // the object as well as set its text, or the heading and message checks fail.
    static Text& Label(GameObject& parent, const std::string& name, const std::string& text) {
        GameObject& g = Engine::Get().CreateObject(name, &parent);
        g.SetActive(false);
        auto& label = g.AddComponent<Text>();
        label.text = text;
        return label;
    }

    // shown() and hidden() are not opposites: a box switched halfway, say with alpha 1 but not
    // interactable, fails both, so alpha and the two input flags must change together.
    bool shown() const { return box->alpha == 1 && box->interactable && box->blocksRaycasts; }
    bool hidden() const { return box->alpha == 0 && !box->interactable && !box->blocksRaycasts; }
};

class PopUpManagerTest : public ::testing::Test {
protected:
    // Declared before the Refs, so it is built first and destroyed last, and outlives what points
    // into its objects.
    Engine engine;
    PopUpObjects objects;
    Ref<SoundManager> sound;

    // A failed ASSERT here returns from this helper alone; the calling test is marked failed but
    // runs on.
    void Load(const std::string& scene, std::function<void()> build) {
        engine.RegisterScene(scene, std::move(build));
        ASSERT_TRUE(engine.LoadSceneNow(scene));
    }

    // Without sound the function returns before a manager is made, so `sound` stays null and the
    // popup has nothing to click with. The closing Step gives the new scene one frame before the
    // test acts.
    void LoadMenu(bool withSound = true) {
        Load(scene_names::mainMenu, [this, withSound] {
            objects.Build();
            if (!withSound) return;
            GameObject& root = engine.CreateObject("SoundManager");
            auto& manager = root.AddComponent<SoundManager>();
            manager.audiosource = &root.AddComponent<AudioSource>();
            manager.ButtonSound = MakeClip("click", 0.2f);
            sound = &manager;
        });
        engine.Step();
    }

    PopUpManager& popUp() { return *objects.popUp; }
};

TEST_F(PopUpManagerTest, CreationHidesBothButtonsAndLeavesTheRestToTheScene) {
    LoadMenu();
    EXPECT_TRUE(PopUpManager::instance == objects.popUp);
    EXPECT_FALSE(objects.ok->activeSelf());
    EXPECT_FALSE(objects.tryButton->activeSelf());
    EXPECT_TRUE(objects.hidden());
    EXPECT_FALSE(objects.heading->gameObject().activeSelf());
}

// `show` is a callable, not a method pointer, because ShowPopUpForCoins takes an amount and the
// others take nothing. `trial` picks the button expected: true for tryButton, false for ok, never
// both.
struct MessageCase {
    const char* name;
    std::function<void(PopUpManager&)> show;
    const char* heading;
    const char* message;
    bool trial;
};

class PopUpManagerMessage : public PopUpManagerTest,
                            public ::testing::WithParamInterface<MessageCase> {};

TEST_P(PopUpManagerMessage, ShowsItsTextsWithItsButton) {
    const MessageCase& c = GetParam();
    LoadMenu();
    // Loading the scene may already have left events in the trace. Searching from this index on
    // makes sure that a restart found below belongs to this message.
    size_t traceBefore = engine.trace().size();
    c.show(popUp());

    EXPECT_EQ(objects.heading->text, c.heading);
    EXPECT_EQ(objects.message->text, c.message);
    EXPECT_TRUE(objects.heading->gameObject().activeSelf());
    EXPECT_TRUE(objects.message->gameObject().activeSelf());
    EXPECT_TRUE(objects.shown());
    EXPECT_EQ(objects.ok->activeSelf(), !c.trial);
    EXPECT_EQ(objects.tryButton->activeSelf(), c.trial);

    // The box animation restarts from its beginning for every message.
    bool restarted = false;
    for (size_t i = traceBefore; i < engine.trace().size(); ++i) {
        const TraceEvent& e = engine.trace()[i];
        if (e.kind == "tween" && e.fields["action"] == "restart") restarted = true;
    }
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(objects.animation->playing());
    // No frame is stepped after the message, so a restarted animation must still stand at exactly
    // zero.
    EXPECT_FLOAT_EQ(objects.animation->progress(), 0.0f);
}

// Texts are compared whole, so any change to the popup's wording, capitals or punctuation has to
// be made here too.
INSTANTIATE_TEST_SUITE_P(
    PopUpManager, PopUpManagerMessage,
    ::testing::Values(
        MessageCase{"Coins", [](PopUpManager& p) { p.ShowPopUpForCoins(500); }, "CONGRATULATION",
                    "You have received 500 coins as a reward.", false},
        MessageCase{"RewardedUnlockLevel",
                    [](PopUpManager& p) { p.showPopUpForRewardedUnlockLevel(); }, "CONGRATULATION",
                    "You have unlocked a new level.", false},
        MessageCase{"RewardedTrialPlay", [](PopUpManager& p) { p.showPopUpForRewardedTrialPlay(); },
                    "CONGRATULATION", "You can now play a trial of this level.", true},
        MessageCase{"UnlockSpin", [](PopUpManager& p) { p.showPopUpForUnlockSpin(); },
                    "CONGRATULATION", "You have been rewarded with the free spinner.", false},
        MessageCase{"WatchAdsSecondMode", [](PopUpManager& p) { p.WatchAdsSecondMode(); },
                    "CONGRATULATION", "The mode has been unlocked successfully!", false},
        MessageCase{"NewModeUnlock", [](PopUpManager& p) { p.NewModeUnlock(); }, "CONGRATULATION",
                    "You have unlocked a new mode!", false},
        MessageCase{"NotEnoughCash", [](PopUpManager& p) { p.NotEnoughCash(); }, "SORRY",
                    "YOU DON'T HAVE ENOUGH COINS AT THE TIME", false},
        MessageCase{"Achievement", [](PopUpManager& p) { p.ShowPopUpForAchievement(); },
                    "CONGRATULATION", "YOU HAVE ACHIEVE A NEW THINGS", false},
        MessageCase{"BusUnlock", [](PopUpManager& p) { p.BusUnlock(); }, "CONGRATULATION",
                    "YOU ARE UNLOCK A NEW BUS", false},
        MessageCase{"UnlockAllBuses", [](PopUpManager& p) { p.ShowPopUpForUnlockAllBuses(); },
                    "CONGRATULATION", "YOU HAVE UNLOCK ALL THE BIKES", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero, a negative amount and both ends of int go through the same sentence: no digit grouping, no
// special wording for a loss, and the sign kept, as in -2147483648.
TEST_F(PopUpManagerTest, CoinAmountIsPrintedAsAPlainDecimal) {
    LoadMenu();
    const std::pair<int, const char*> amounts[] = {
        {0, "You have received 0 coins as a reward."},
        {-250, "You have received -250 coins as a reward."},
        {INT_MIN, "You have received -2147483648 coins as a reward."},
        {INT_MAX, "You have received 2147483647 coins as a reward."},
    };
    for (const auto& [amount, text] : amounts) {
        popUp().ShowPopUpForCoins(amount);
        EXPECT_EQ(objects.message->text, text);
    }
}

// Goes from trial to plain and back without closing the box. Each message must also switch off the
// button its predecessor left on; one that only turned on its own would leave both showing.
TEST_F(PopUpManagerTest, NextMessageReplacesTheOneOnScreenAndSwapsTheButtons) {
    LoadMenu();
    popUp().showPopUpForRewardedTrialPlay();
    ASSERT_TRUE(objects.tryButton->activeSelf());

    popUp().NewModeUnlock();
    EXPECT_TRUE(objects.ok->activeSelf());
    EXPECT_FALSE(objects.tryButton->activeSelf());
    EXPECT_EQ(objects.message->text, "You have unlocked a new mode!");

    popUp().showPopUpForRewardedTrialPlay();
    EXPECT_FALSE(objects.ok->activeSelf());
    EXPECT_TRUE(objects.tryButton->activeSelf());
    EXPECT_EQ(objects.message->text, "You can now play a trial of this level.");
    EXPECT_TRUE(objects.shown());
}

// No frame runs after OkBtn, so the 0.2 s click is still playing when it is checked.
TEST_F(PopUpManagerTest, OkClicksThenHidesTheBox) {
    LoadMenu();
    popUp().NotEnoughCash();
    popUp().OkBtn();
    EXPECT_TRUE(objects.hidden());
    EXPECT_TRUE(sound->audiosource->isPlaying());
    EXPECT_EQ(sound->audiosource->clip->name, "click");
}

// Both buttons must hide the box even when there is no manager to play the click. The second
// message also shows that a box closed by one button can be opened again.
TEST_F(PopUpManagerTest, ButtonsWorkWithoutSoundManager) {
    LoadMenu(false);
    popUp().ShowPopUpForCoins(5);
    popUp().OkBtn();
    EXPECT_TRUE(objects.hidden());
    popUp().showPopUpForRewardedTrialPlay();
    popUp().Oktrybtn();
    EXPECT_TRUE(objects.hidden());
}

// One click on the trial button for a stored mode name, with or without a main menu to carry out
// the level start.
struct TryCase {
    const char* name;
    const char* mode;
    bool withMenu;
    std::vector<std::string> logs;  // after the click
    bool starts;                    // the menu's level start begins
};

class PopUpManagerTrial : public PopUpManagerTest, public ::testing::WithParamInterface<TryCase> {};

TEST_P(PopUpManagerTrial, TrialButtonStartsTheModesLevelLoadThroughTheMenu) {
    const TryCase& c = GetParam();
    LoadMenu();
    // Assigned by hand, so the click finds the menu without a frame having to run first.
    if (c.withMenu) MainMenu::instance = &engine.CreateObject("MainMenu").AddComponent<MainMenu>();
    engine.prefs().WriteString(keys::ModeName, c.mode);
    // Set to 1 beforehand, so that a level start that cleared the flag would show as 0 at the end.
    engine.prefs().WriteInt(keys::CenterLevelPlayNew, 1);
    popUp().showPopUpForRewardedTrialPlay();
    size_t traceBefore = engine.trace().size();

    popUp().Oktrybtn();
    EXPECT_TRUE(objects.hidden());
    std::vector<std::string> logs;
    bool clickFirst = false;
    int clicks = 0;
    for (size_t i = traceBefore; i < engine.trace().size(); ++i) {
        const TraceEvent& e = engine.trace()[i];
        // Overwritten by each audio event until the first log arrives, so it ends up telling
        // whether the last sound before that log was the click. If a log comes ahead of all sounds
        // it stays false.
        if (e.kind == "audio" && logs.empty()) clickFirst = e.fields["clip"] == "click";
        if (e.kind == "audio" && e.fields["clip"] == "click") ++clicks;
        if (e.kind == "log") logs.push_back(e.fields["text"]);
    }
    EXPECT_TRUE(clickFirst);
    EXPECT_EQ(logs, c.logs);
    EXPECT_EQ(engine.prefs().ReadString(keys::ModeName), c.mode);
    // The level start clicks too and holds the menu until the game scene loads.
    EXPECT_EQ(clicks, c.starts ? 2 : 1);
    // The case without a menu has no instance to ask, and reading busy() through it would go
    // through an empty reference.
    if (c.withMenu) {
        EXPECT_EQ(MainMenu::instance->busy(), c.starts);
    }
    // A trial stays a trial: the start clears no flag.
    EXPECT_EQ(engine.prefs().ReadInt(keys::CenterLevelPlayNew), 1);
}

// NoMenu still logs its mode, so that log does not depend on the menu; only the start and its
// second click are lost. The last three cases match no mode, as the comparison is exact and minds
// capitals ("angel" is not "Angel"): the box closes after one click and nothing starts.
INSTANTIATE_TEST_SUITE_P(
    PopUpManager, PopUpManagerTrial,
    ::testing::Values(
        TryCase{"NewIsComming", "NewIsComming", true, {"playbuttonClick", "NewIsComming"}, true},
        TryCase{"GoodNews", "GoodNews", true, {"playbuttonClick", "GoodNews"}, true},
        TryCase{"Angel", "Angel", true, {"playbuttonClick", "Angel"}, true},
        TryCase{"NoMenu", "Angel", false, {"playbuttonClick", "Angel"}, false},
        TryCase{"EmptyMode", "", true, {"playbuttonClick"}, false},
        TryCase{"UnknownMode", "Bonus", true, {"playbuttonClick"}, false},
        TryCase{"WrongCase", "angel", true, {"playbuttonClick"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopUpManagerTest, DuplicateOfALaterSceneGoesAndTheFirstKeepsItsState) {
    LoadMenu();
    popUp().NotEnoughCash();
    // Copies the Refs, not the objects: both sets name the same popup, which has to live through
    // the scene load below.
    PopUpObjects first = objects;

    PopUpObjects second;
    Load(scene_names::MainGame, [&second] { second.Build("second heading"); });
    EXPECT_FALSE(second.popUp);  // gone before any frame
    EXPECT_FALSE(second.heading);
    EXPECT_TRUE(PopUpManager::instance == first.popUp);

    // Runs a frame of the new scene before looking at the first popup, so a late effect of the
    // duplicate's removal would show too.
    engine.Step();
    EXPECT_EQ(first.heading->text, "SORRY");
    EXPECT_EQ(first.message->text, "YOU DON'T HAVE ENOUGH COINS AT THE TIME");
    EXPECT_TRUE(first.shown());
    EXPECT_TRUE(first.ok->activeSelf());  // the duplicate hid only its own buttons

    PopUpManager::instance->ShowPopUpForCoins(20);
    EXPECT_EQ(first.message->text, "You have received 20 coins as a reward.");
}

}  // namespace
}  // namespace momsim
