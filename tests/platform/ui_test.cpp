/*
 * Checks when buttons and sliders accept input, which listeners a click or value change reaches,
 * and what a handler may do to its own object while it runs. A click is refused if the object, the
 * component or a canvas group above it forbids it. Otherwise it is traced and the listeners run in
 * order. An Engine must exist before the objects are built, because helpers reach it through
 * Engine::Get(). Most tests act between frames and check straight after the call, so destroys and
 * scene loads asked for by a handler must be done by the time Click or SetValue returns.
 */
#include "platform/ui.h"

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/sequence.h"

namespace momsim {
namespace {

// The events come back as copies in trace order, so an index means the n-th event of that kind and
// not of the whole trace.
std::vector<TraceEvent> EventsOf(const Engine& engine, const std::string& kind) {
    std::vector<TraceEvent> out;
    for (const auto& e : engine.trace())
        if (e.kind == kind) out.push_back(e);
    return out;
}

// Canvas/Panel/Button, each level with its own group, so a case can switch off any one of them.
struct Screen {
    // Members are initialized in the order they are declared, and each object needs its parent
    // while each component needs its object. Reordering these lines would use references that are
    // not bound yet. The test must create its Engine first.
    GameObject& canvas = Engine::Get().CreateObject("Canvas");
    GameObject& panel = Engine::Get().CreateObject("Panel", &canvas);
    GameObject& holder = Engine::Get().CreateObject("Button", &panel);
    CanvasGroup& canvasGroup = canvas.AddComponent<CanvasGroup>();
    CanvasGroup& panelGroup = panel.AddComponent<CanvasGroup>();
    Button& button = holder.AddComponent<Button>();
    int clicks = 0;

    Screen() {
        // The listener keeps a pointer to this Screen, so the Screen has to stay in place for as
        // long as the button can be clicked. The two strings give the label "levelSelect(3)".
        button.Bind("levelSelect", "3", [this] { ++clicks; });
    }
};

struct BlockCase {
    const char* name;
    std::function<void(Screen&)> setup;
    // Kept apart from the reason below, because a button can be reachable and still refuse the
    // click through its own flag.
    bool clickable;
    const char* why = "";  // what UiBlocker says; the quick yes-or-no must agree with it
};

class UiButtonBlocking : public ::testing::TestWithParam<BlockCase> {};

TEST_P(UiButtonBlocking, ClickRunsListenersOnlyWhenReachable) {
    Engine engine;
    // Declared after the engine, which it builds its objects in.
    Screen s;
    GetParam().setup(s);

    EXPECT_EQ(UiBlocker(s.button), GetParam().why);
    // Reachable is not the same as clickable. The NotInteractable row has no blocker and counts as
    // reachable, yet CanClick is false, because that flag belongs to the button and not to its
    // surroundings.
    EXPECT_EQ(UiReachable(s.button), std::string(GetParam().why).empty());
    EXPECT_EQ(s.button.CanClick(), GetParam().clickable);
    EXPECT_EQ(s.button.Click(), GetParam().clickable);
    EXPECT_EQ(s.clicks, GetParam().clickable ? 1 : 0);

    auto clicks = EventsOf(engine, "click");
    // A refused click must leave no trace event. The assertion also stops the test before the
    // indexing below if the count is wrong.
    ASSERT_EQ(clicks.size(), GetParam().clickable ? 1u : 0u);
    if (!clicks.empty()) {
        EXPECT_EQ(clicks[0].fields["path"], "Canvas/Panel/Button");
        EXPECT_EQ(clicks[0].fields["handler"], "levelSelect(3)");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ui, UiButtonBlocking,
    ::testing::Values(
        BlockCase{"Reachable", [](Screen&) {}, true},
        BlockCase{"NotInteractable", [](Screen& s) { s.button.interactable = false; }, false},
        BlockCase{"ComponentDisabled", [](Screen& s) { s.button.SetEnabled(false); }, false,
                  "its component is disabled"},
        BlockCase{"GroupOnOwnObject",
                  [](Screen& s) { s.holder.AddComponent<CanvasGroup>().interactable = false; },
                  false, "the canvas group on Canvas/Panel/Button is not interactable"},
        BlockCase{"ParentGroup", [](Screen& s) { s.panelGroup.interactable = false; }, false,
                  "the canvas group on Canvas/Panel is not interactable"},
        BlockCase{"GrandparentGroup", [](Screen& s) { s.canvasGroup.interactable = false; }, false,
                  "the canvas group on Canvas is not interactable"},
        // A second group further up the same object still counts, not only the first one.
        BlockCase{"SecondGroupOnAncestor",
                  [](Screen& s) { s.panel.AddComponent<CanvasGroup>().interactable = false; },
                  false, "the canvas group on Canvas/Panel is not interactable"},
        // A switched-off group has no say.
        BlockCase{"DisabledGroupIgnored",
                  [](Screen& s) {
                      s.panelGroup.interactable = false;
                      // Without this line the row would match ParentGroup and be blocked.
                      // Disabling the locked group is what makes the button clickable again.
                      s.panelGroup.SetEnabled(false);
                  },
                  true},
        // Fading a panel out does not by itself lock it.
        BlockCase{"InvisibleButInteractable", [](Screen& s) { s.panelGroup.alpha = 0; }, true},
        BlockCase{"SelfInactive", [](Screen& s) { s.holder.SetActive(false); }, false,
                  "it is inactive"},
        BlockCase{"ParentInactive", [](Screen& s) { s.panel.SetActive(false); }, false,
                  "it is inactive"},
        BlockCase{"GrandparentInactive", [](Screen& s) { s.canvas.SetActive(false); }, false,
                  "it is inactive"},
        // Several reasons at once: the first of inactive, disabled, locked is the one given.
        BlockCase{"InactiveAboveALockedGroup",
                  [](Screen& s) {
                      s.panelGroup.interactable = false;
                      s.canvas.SetActive(false);
                  },
                  false, "it is inactive"},
        BlockCase{"DisabledUnderALockedGroup",
                  [](Screen& s) {
                      s.canvasGroup.interactable = false;
                      s.button.SetEnabled(false);
                  },
                  false, "its component is disabled"},
        BlockCase{"LowestLockedGroupNamed",
                  [](Screen& s) {
                      // Both groups are locked, and the reason must name Canvas/Panel, the one
                      // nearer to the button, even though Canvas is locked first here.
                      s.canvasGroup.interactable = false;
                      s.panelGroup.interactable = false;
                  },
                  false, "the canvas group on Canvas/Panel is not interactable"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// Destroys the button's object in the middle of a frame, then tries to click it while the
// object is still there but on its way out.
class DestroyThenClick : public Component {
public:
    Button* button = nullptr;
    bool tried = false;
    // Starts true so that false can only come from the refused click. The tried flag tells that
    // the attempt was made at all.
    bool result = true;
    void Update() override {
        // Once only: after this frame the button's object is gone and the pointer must not be
        // followed again.
        if (tried) return;
        tried = true;
        Engine::Get().Destroy(button->gameObject());
        result = button->Click();
    }
};

TEST(UiButton, ObjectBeingDestroyedCannotBeClicked) {
    Engine engine;
    Screen s;
    auto& probe = engine.CreateObject("Probe").AddComponent<DestroyThenClick>();
    probe.button = &s.button;
    engine.Step();
    EXPECT_TRUE(probe.tried);
    EXPECT_FALSE(probe.result);
    EXPECT_EQ(s.clicks, 0);
    // The single step both refused the click and removed the object at its end.
    EXPECT_EQ(engine.FindByPath("Canvas/Panel/Button"), nullptr);
}

TEST(UiButton, RebindingDuringClickKeepsTheCurrentClickWhole) {
    Engine engine;
    auto& button = engine.CreateObject("Pause").AddComponent<Button>();
    std::vector<std::string> calls;
    std::function<void()> second = [&] { calls.push_back("second"); };
    button.AddListener([&] {
        calls.push_back("first");
        // The listener clears the list it is being called from, itself included. The click must
        // hold on to the listeners it started with, or it would lose both the running one and the
        // next.
        button.RemoveAllListeners();
        button.AddListener(second);
    });
    button.AddListener([&] { calls.push_back("later"); });

    ASSERT_TRUE(button.Click());
    // The click that began with two listeners runs both of them, once, and not the new one.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "later"}));
    // Only the listener added during the click is left, and the next click runs it alone.
    EXPECT_EQ(button.listenerCount(), 1u);

    calls.clear();
    ASSERT_TRUE(button.Click());
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST(UiButton, RemoveAllThenAddLeavesExactlyOne) {
    Engine engine;
    auto& button = engine.CreateObject("Play").AddComponent<Button>();
    int old = 0, fresh = 0;
    button.Bind("PauseButton", "ResumeButton", [&] { ++old; });
    button.AddListener([&] { ++old; });
    // Takes away the listener given to Bind as well as the one from AddListener, so a click
    // afterwards may raise only the fresh count.
    button.RemoveAllListeners();
    button.AddListener([&] { ++fresh; });
    EXPECT_EQ(button.listenerCount(), 1u);
    button.Click();
    EXPECT_EQ(old, 0);
    EXPECT_EQ(fresh, 1);
    // The binding record outlives the listeners it came with.
    EXPECT_EQ(button.label(), "PauseButton(ResumeButton)");
}

TEST(UiButton, LabelLeavesOutAnEmptyArgument) {
    Engine engine;
    auto& button = engine.CreateObject("Quit").AddComponent<Button>();
    button.Bind("QuitGame", "", [] {});
    EXPECT_EQ(button.label(), "QuitGame");
    button.Click();
    // With an empty argument the parentheses go too, both in the label and in the click event that
    // carries it.
    EXPECT_EQ(EventsOf(engine, "click").at(0).fields["handler"], "QuitGame");
}

TEST(UiButton, ThrowingListenerIsLoggedAndTheRestStillRun) {
    Engine engine;
    auto& button = engine.CreateObject("Buy").AddComponent<Button>();
    int after = 0;
    button.AddListener([] { throw std::runtime_error("shop closed"); });
    // Throws something that is not a std::exception, so catching only that type would let it
    // escape from Click. Both failures are logged as errors and the third listener still gets its
    // turn.
    button.AddListener([] { throw 42; });
    button.AddListener([&] { ++after; });

    EXPECT_TRUE(button.Click());
    EXPECT_EQ(after, 1);
    int errors = 0;
    for (const auto& e : EventsOf(engine, "log"))
        if (e.fields["level"] == "error") ++errors;
    EXPECT_EQ(errors, 2);
}

TEST(UiButton, ListenerMayDestroyItsOwnButton) {
    Engine engine;
    auto& holder = engine.CreateObject("Close");
    auto& button = holder.AddComponent<Button>();
    bool afterRan = false;
    // Outside a frame the object goes when the click is over, not while it is still running.
    button.AddListener([&] { engine.Destroy(holder); });
    button.AddListener([&] { afterRan = true; });
    // When this returns, the object and its button are gone and the references to them dangle, so
    // the check below looks the object up by path.
    EXPECT_TRUE(button.Click());
    EXPECT_TRUE(afterRan);
    EXPECT_EQ(engine.FindByPath("Close"), nullptr);
}

// A handler on the panel a click closes: asks for something that takes its own object away,
// then goes on using itself, as the game's screens do.
class ClosingHandler : public Component {
public:
    // Set by the test to the request under study, such as destroying the object or loading a
    // scene.
    std::function<void(ClosingHandler&)> ask;
    std::vector<std::string> seen;  // what the handler saw after asking
    void Act() {
        // A Ref turns empty when its object goes, so it can tell after the request whether the
        // object is still there. What gets recorded is that answer, then the active scene and then
        // the object's name.
        Ref<GameObject> self = &gameObject();
        ask(*this);
        seen.push_back(self ? "kept" : "gone");
        seen.push_back(Engine::Get().activeSceneName());
        seen.push_back(name());  // a member read after the request
    }
};

// Wakes, and takes its object straight away: the duplicate-manager rule.
class RemovesItsObject : public Component {
public:
    void Awake() override { Engine::Get().Destroy(gameObject()); }
    // Exists to be written through the reference AddComponent returns, which has to work even
    // though Awake has already asked for the object's removal.
    int reads = 0;
};

// The destroy comes before the first co_await, so it is asked for as soon as the sequence starts,
// still inside the handler that started it.
Sequence DestroyOwnObjectAtOnce(Component& owner) {
    Engine::Get().Destroy(owner.gameObject());
    co_await NextFrame();
}

struct ClosingCase {
    const char* name;
    bool slider;
    std::function<void(ClosingHandler&)> ask;
    const char* sceneAfter;  // the active scene once the click is over
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure, where
// it would otherwise dump the struct's bytes.
void PrintTo(const ClosingCase& c, std::ostream* os) {
    *os << c.name;
}

class UiHandlerHeldTest : public ::testing::TestWithParam<ClosingCase> {};

// Between frames (the runner's `tap`), what a handler asks for takes effect when its click or
// slider change is over, never under the handler's feet.
TEST_P(UiHandlerHeldTest, WhatAHandlerAsksForWaitsUntilItReturns) {
    const ClosingCase& c = GetParam();
    Engine engine;
    engine.RegisterScene("menu", [] {});
    engine.RegisterScene("shop", [] {
        GameObject& panel = Engine::Get().CreateObject("Panel");
        panel.AddComponent<ClosingHandler>();
        panel.AddComponent<Button>();
        panel.AddComponent<Slider>();
    });
    ASSERT_TRUE(engine.LoadSceneNow("shop"));
    // The frame is finished before the click, so the click falls between frames.
    engine.Step();
    GameObject* panel = engine.FindByPath("Panel");
    ASSERT_NE(panel, nullptr);
    Ref<GameObject> panelRef = panel;
    auto& handler = *panel->GetComponent<ClosingHandler>();
    handler.ask = c.ask;
    panel->GetComponent<Button>()->AddListener([&handler] { handler.Act(); });
    panel->GetComponent<Slider>()->AddListener([&handler](float) { handler.Act(); });
    // Points into the handler, so it can be read only while the panel lives. The later listeners
    // copy the strings out, and the checks use the copy.
    std::vector<std::string>* seen = &handler.seen;
    std::vector<std::string> copy;
    // Keep what the handler saw past its object's end.
    panel->GetComponent<Button>()->AddListener([&] { copy = *seen; });
    panel->GetComponent<Slider>()->AddListener([&](float) { copy = *seen; });

    // Slider listeners hear only real changes, so 0.5 has to differ from the value the slider
    // starts with.
    if (c.slider)
        panel->GetComponent<Slider>()->SetValue(0.5f);
    else
        EXPECT_TRUE(panel->GetComponent<Button>()->Click());
    // Even in the rows that load "menu", the handler still sees its object and the old scene after
    // asking.
    EXPECT_EQ(copy, (std::vector<std::string>{"kept", "shop", "Panel"}));
    // No frame has run since the call, so the removal has to happen as the call ends and not in
    // the next step.
    EXPECT_FALSE(panelRef) << "gone once the call is over";
    EXPECT_EQ(engine.activeSceneName(), c.sceneAfter);
}

// Rows that load a scene lose the panel along with the old scene and end in "menu". The others
// lose only the panel and stay in "shop".
INSTANTIATE_TEST_SUITE_P(
    Ui, UiHandlerHeldTest,
    ::testing::Values(
        ClosingCase{"ButtonDestroysItsObject", false,
                    [](ClosingHandler& h) { Engine::Get().Destroy(h.gameObject()); }, "shop"},
        ClosingCase{"SliderDestroysItsObject", true,
                    [](ClosingHandler& h) { Engine::Get().Destroy(h.gameObject()); }, "shop"},
        ClosingCase{"ButtonLoadsAScene", false,
                    [](ClosingHandler&) { Engine::Get().LoadScene("menu"); }, "menu"},
        ClosingCase{"SliderLoadsASceneNow", true,
                    [](ClosingHandler&) { Engine::Get().LoadSceneNow("menu"); }, "menu"},
        ClosingCase{"ButtonStartsASequenceThatDestroys", false,
                    [](ClosingHandler& h) { h.StartSequence(DestroyOwnObjectAtOnce(h)); }, "shop"},
        ClosingCase{"ButtonAddsAComponentThatDestroys", false,
                    [](ClosingHandler& h) {
                        // The reference returned is usable until the handler returns.
                        ++h.gameObject().AddComponent<RemovesItsObject>().reads;
                    },
                    "shop"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SliderCase {
    const char* name;
    float minValue, maxValue;
    bool wholeNumbers;
    float start;
    std::vector<std::pair<bool, float>> calls;  // notify?, value
    // The values listeners receive, in order, after clamping and rounding. Calls that change
    // nothing do not appear.
    std::vector<float> heard;
    float end;
};

class UiSliderChanges : public ::testing::TestWithParam<SliderCase> {};

TEST_P(UiSliderChanges, ListenersHearOnlyRealChanges) {
    const SliderCase& c = GetParam();
    Engine engine;
    auto& slider = engine.CreateObject("Volume").AddComponent<Slider>();
    slider.minValue = c.minValue;
    slider.maxValue = c.maxValue;
    slider.wholeNumbers = c.wholeNumbers;
    // Written straight to the field before a listener is added, so the start value is never heard.
    slider.value = c.start;
    std::vector<float> heard;
    slider.AddListener([&](float v) { heard.push_back(v); });
    for (auto [notify, v] : c.calls) {
        if (notify)
            slider.SetValue(v);
        else
            slider.SetValueWithoutNotify(v);
    }
    EXPECT_EQ(heard, c.heard);
    EXPECT_FLOAT_EQ(slider.value, c.end);
}

// In ClampHigh 12 becomes 10 and is heard, then 99 also becomes 10 and is no change. In
// WholeNumbers 2.6 rounds to 3, 3.2 rounds to 3 again and stays silent, and 3.6 gives 4. In Silent
// the quiet 0.7 still counts as the current value, so setting 0.7 again is not heard.
INSTANTIATE_TEST_SUITE_P(
    Ui, UiSliderChanges,
    ::testing::Values(
        SliderCase{"SameValueTwice", 0, 1, false, 0, {{true, 0.5f}, {true, 0.5f}}, {0.5f}, 0.5f},
        SliderCase{"SameAsStart", 0, 1, false, 0.25f, {{true, 0.25f}}, {}, 0.25f},
        SliderCase{"ClampHigh", 0, 10, false, 5, {{true, 12}, {true, 99}}, {10}, 10},
        SliderCase{"ClampLowAtFloor", 0, 10, false, 0, {{true, -3}}, {}, 0},
        SliderCase{
            "Silent", 0, 1, false, 0, {{false, 0.7f}, {true, 0.7f}, {true, 0.2f}}, {0.2f}, 0.2f},
        SliderCase{"SilentClamps", 0, 1, false, 0.5f, {{false, 4}}, {}, 1},
        SliderCase{
            "WholeNumbers", 0, 10, true, 0, {{true, 2.6f}, {true, 3.2f}, {true, 3.6f}}, {3, 4}, 4}),
    [](const ::testing::TestParamInfo<SliderCase>& info) { return std::string(info.param.name); });

TEST(UiSlider, ListenerRemovingAllDuringChangeDoesNotCutTheChangeShort) {
    Engine engine;
    auto& slider = engine.CreateObject("Music").AddComponent<Slider>();
    int a = 0, b = 0;
    slider.AddListener([&](float) {
        ++a;
        // The change in progress still reaches the second listener, while the next change reaches
        // nobody, so both counts end at 1.
        slider.RemoveAllListeners();
    });
    slider.AddListener([&](float) { ++b; });
    slider.SetValue(0.5f);
    slider.SetValue(0.6f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(slider.listenerCount(), 0u);
}

TEST(UiSlider, BlockedLikeAButton) {
    Engine engine;
    Screen s;
    // Sits on the same object as the button, under the same groups, so a locked group two levels
    // up must block it as well.
    auto& slider = s.holder.AddComponent<Slider>();
    EXPECT_TRUE(slider.CanClick());
    s.canvasGroup.interactable = false;
    EXPECT_FALSE(slider.CanClick());
    // Unlocked again so that the last check depends on the slider's own flag alone.
    s.canvasGroup.interactable = true;
    slider.interactable = false;
    EXPECT_FALSE(slider.CanClick());
}

TEST(UiCanvasGroup, OnOffSwitchesEveryFieldAndGatesButtons) {
    Engine engine;
    Screen s;
    CanvasGroup_On_Off(&s.panelGroup, false);
    EXPECT_EQ(s.panelGroup.alpha, 0);
    EXPECT_FALSE(s.panelGroup.interactable);
    EXPECT_FALSE(s.panelGroup.blocksRaycasts);
    // Refused because the group above is no longer interactable. The final count of 1 confirms
    // that this attempt ran no listener.
    EXPECT_FALSE(s.button.Click());

    // Goes through a Ref this time, where the call above took a raw pointer. Both forms must
    // switch all three fields.
    CanvasGroup_On_Off(Ref<CanvasGroup>(s.panelGroup), true);
    EXPECT_EQ(s.panelGroup.alpha, 1);
    EXPECT_TRUE(s.panelGroup.interactable);
    EXPECT_TRUE(s.panelGroup.blocksRaycasts);
    EXPECT_TRUE(s.button.Click());
    EXPECT_EQ(s.clicks, 1);
}

TEST(UiCanvasGroup, OnOffOnAGonePanelDoesNothing) {
    Engine engine;
    auto& popup = engine.CreateObject("Popup");
    Ref<CanvasGroup> group = popup.AddComponent<CanvasGroup>();
    // Outside a frame the popup goes at once and the Ref turns empty. Switching through it, or
    // through a null pointer, must simply return.
    engine.Destroy(popup);
    ASSERT_FALSE(group);
    CanvasGroup_On_Off(group, true);
    // The cast gives the null a type, so it is the pointer form that gets called here.
    CanvasGroup_On_Off(static_cast<CanvasGroup*>(nullptr), false);
}

}  // namespace
}  // namespace momsim
