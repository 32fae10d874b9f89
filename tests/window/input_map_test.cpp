#include "window/input_map.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {
namespace {

using Finger = InputMapper::Finger;
using Role = InputMapper::Role;

// A 1920x1080 screen: a button at the centre, a joystick bottom left, the rest is world. The
// button's handler keeps the game's touch guard.
struct Screen {
    Engine engine;
    GameObject& canvas = engine.CreateObject("Canvas");
    GameObject& holder = engine.CreateObject("Work", &canvas);
    GameObject& stick = engine.CreateObject("PLayerJoystick", &canvas);
    Button& button = holder.AddComponent<Button>();
    int pressed = 0;  // presses the handler acted on
    int guarded = 0;  // presses the touch guard turned away

    Screen() {
        auto& rt = holder.AddComponent<RectTransform>();
        rt.sizeDelta = {300, 200, 0};
        holder.AddComponent<Image>();
        button.Bind("WorkWithItem", "", [this] { TouchGuardBlocks() ? ++guarded : ++pressed; });
        auto& s = stick.AddComponent<RectTransform>();
        s.anchorMin = s.anchorMax = s.pivot = {0, 0, 0};
        s.anchoredPosition = {100, 100, 0};
        s.sizeDelta = {200, 200, 0};  // centre at window (200, 880)
        stick.AddComponent<Image>();
    }
    UiLayout Layout() const { return LayoutUi(engine, 1920, 1080); }
};

constexpr float kCentreX = 960, kCentreY = 540;

struct PressCase {
    const char* name;
    std::function<void(Screen&)> setup;
    float x, y;
    Role role;
    int pressed;
};

class InputPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(InputPress, APressGoesWhereTapWouldSendIt) {
    const PressCase& c = GetParam();
    Screen s;
    c.setup(s);
    InputMapper input;
    input.Press(Finger::Left, c.x, c.y, s.Layout());
    input.Apply(s.engine);
    EXPECT_EQ(input.role(Finger::Left), c.role);
    EXPECT_EQ(s.pressed, c.pressed);
    EXPECT_EQ(s.guarded, 0);
    // Only a touch on the world is the game's pointer.
    EXPECT_EQ(s.engine.input().buttonDown, c.role == Role::World);
    EXPECT_EQ(s.engine.input().touchCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Input, InputPress,
    ::testing::Values(
        PressCase{"OpenButton", [](Screen&) {}, kCentreX, kCentreY, Role::Button, 1},
        PressCase{"NotInteractable", [](Screen& s) { s.button.interactable = false; }, kCentreX,
                  kCentreY, Role::Blocked, 0},
        PressCase{"LockedPanelAbove",
                  [](Screen& s) { s.canvas.AddComponent<CanvasGroup>().interactable = false; },
                  kCentreX, kCentreY, Role::Blocked, 0},
        // A popup drawn over the button takes the press, though the button could be clicked.
        PressCase{
            "CoveredByALaterImage",
            [](Screen& s) { s.engine.CreateObject("Popup", &s.canvas).AddComponent<Image>(); },
            kCentreX, kCentreY, Role::Blocked, 0},
        // A cover whose group lets touches through does not.
        PressCase{"CoverLetsTouchesThrough",
                  [](Screen& s) {
                      GameObject& cover = s.engine.CreateObject("Fader", &s.canvas);
                      cover.AddComponent<Image>();
                      cover.AddComponent<CanvasGroup>().blocksRaycasts = false;
                  },
                  kCentreX, kCentreY, Role::Button, 1},
        PressCase{"HiddenButton", [](Screen& s) { s.holder.SetActive(false); }, kCentreX, kCentreY,
                  Role::World, 0},
        PressCase{"BesideTheButton", [](Screen&) {}, kCentreX + 200, kCentreY, Role::World, 0},
        PressCase{"Joystick", [](Screen&) {}, 200, 880, Role::Joystick, 0}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST(Input, ASecondFingerTripsTheTouchGuard) {
    Screen s;
    InputMapper input;
    input.Press(Finger::Right, 100, 100, s.Layout());
    input.Press(Finger::Left, kCentreX, kCentreY, s.Layout());
    input.Apply(s.engine);
    EXPECT_EQ(s.engine.input().touchCount, 2);
    EXPECT_EQ(s.guarded, 1);
    EXPECT_EQ(s.pressed, 0);

    // With the second finger lifted the same press goes through.
    input.Release(Finger::Right, 100, 100);
    input.Release(Finger::Left, kCentreX, kCentreY);
    input.Apply(s.engine);
    input.Apply(s.engine);
    EXPECT_EQ(s.engine.input().touchCount, 0);
    input.Press(Finger::Left, kCentreX, kCentreY, s.Layout());
    input.Apply(s.engine);
    EXPECT_EQ(s.pressed, 1);
}

TEST(Input, AWorldDragMovesTheLookForOneFrame) {
    Screen s;
    InputMapper input;
    input.Press(Finger::Left, 100, 100, s.Layout());
    input.Move(110, 95, s.Layout());
    input.Apply(s.engine);
    const InputState& in = s.engine.input();
    ASSERT_EQ(in.touches.size(), 1u);
    // The game's y grows upwards.
    EXPECT_EQ(in.touches[0].deltaPosition, (Vector3{10, 5, 0}));
    EXPECT_EQ(in.pointerDelta, (Vector3{10, 5, 0}));
    EXPECT_TRUE(in.buttonHeld);
    input.Apply(s.engine);
    EXPECT_EQ(s.engine.input().touches[0].deltaPosition, Vector3{});

    // A drag that began on the joystick is no look.
    input.Release(Finger::Left, 110, 95);
    input.Apply(s.engine);
    input.Press(Finger::Left, 200, 880, s.Layout());
    input.Move(260, 880, s.Layout());
    input.Apply(s.engine);
    EXPECT_EQ(s.engine.input().pointerDelta, Vector3{});
    EXPECT_GT(s.engine.input().horizontal, 0.4f);
}

TEST(Input, JoystickAndKeysDriveTheAxes) {
    Screen s;
    InputMapper input;
    // A full stroke of the stick (its radius, in window pixels at scale 1) reads as 1, no more.
    input.Press(Finger::Left, 200, 880, s.Layout());
    input.Move(200, 880 - 3 * input.joystickRadius, s.Layout());
    input.Apply(s.engine);
    EXPECT_FLOAT_EQ(s.engine.input().vertical, 1);
    EXPECT_FLOAT_EQ(s.engine.input().horizontal, 0);
    input.Release(Finger::Left, 200, 880);
    input.Apply(s.engine);
    EXPECT_FLOAT_EQ(s.engine.input().vertical, 0);

    struct KeyCase {
        std::vector<const char*> held;
        float h, v;
    };
    for (const KeyCase& k : std::vector<KeyCase>{{{"W"}, 0, 1},
                                                 {{"S", "LeftArrow"}, -1, -1},
                                                 {{"A", "D"}, 0, 0},
                                                 {{"D", "RightArrow"}, 1, 0},
                                                 {{"UpArrow", "W", "RightArrow"}, 1, 1}}) {
        InputMapper keys;
        for (const char* name : k.held)
            keys.Key(name, true);
        keys.Apply(s.engine);
        EXPECT_FLOAT_EQ(s.engine.input().horizontal, k.h) << k.held.front();
        EXPECT_FLOAT_EQ(s.engine.input().vertical, k.v) << k.held.front();
    }
}

TEST(Input, KeyEdgesLastOneFrame) {
    Screen s;
    InputMapper input;
    input.Key(InputMapper::KeyName("Escape"), true);
    input.Apply(s.engine);
    EXPECT_TRUE(s.engine.input().GetKeyDown("Escape"));
    EXPECT_TRUE(s.engine.input().GetKey("Escape"));
    input.Apply(s.engine);
    EXPECT_FALSE(s.engine.input().GetKeyDown("Escape"));
    input.Key("Escape", false);
    input.Apply(s.engine);
    EXPECT_TRUE(s.engine.input().GetKeyUp("Escape"));
    EXPECT_FALSE(s.engine.input().GetKey("Escape"));
    // Keys the game does not read map to nothing.
    EXPECT_EQ(InputMapper::KeyName("F5"), "");
    EXPECT_EQ(InputMapper::KeyName("Left"), "LeftArrow");
}

// The car's pedal: the key is held from the press to the release, and a hidden pedal holds
// nothing.
TEST(Input, AKeyButtonHoldsItsKeyWhileTheFingerRests) {
    Screen s;
    s.holder.AddComponent<KeyButton>().key = "Space";
    InputMapper input;
    input.Press(Finger::Left, kCentreX, kCentreY, s.Layout());
    input.Apply(s.engine);
    EXPECT_EQ(input.role(Finger::Left), Role::Key);
    EXPECT_TRUE(s.engine.input().GetKeyDown("Space"));
    input.Apply(s.engine);
    EXPECT_TRUE(s.engine.input().GetKey("Space"));
    EXPECT_EQ(s.pressed, 0);  // the pedal is not a click
    input.Release(Finger::Left, kCentreX, kCentreY);
    input.Apply(s.engine);
    EXPECT_TRUE(s.engine.input().GetKeyUp("Space"));
    EXPECT_FALSE(s.engine.input().GetKey("Space"));

    s.canvas.AddComponent<CanvasGroup>().interactable = false;
    input.Press(Finger::Left, kCentreX, kCentreY, s.Layout());
    input.Apply(s.engine);
    EXPECT_FALSE(s.engine.input().GetKey("Space"));
}

}  // namespace
}  // namespace momsim

namespace momsim {
namespace {

TEST(Input, DraggingASliderSetsItsValueAlongItsWidth) {
    Screen s;
    GameObject& g = s.engine.CreateObject("Volume", &s.canvas);
    auto& rt = g.AddComponent<RectTransform>();
    rt.anchoredPosition = {0, -300, 0};
    rt.sizeDelta = {400, 40, 0};  // x from 760 to 1160, y around 840
    auto& slider = g.AddComponent<Slider>();
    float heard = -1;
    slider.AddListener([&](float v) { heard = v; });
    InputMapper input;
    input.Press(InputMapper::Finger::Left, 860, 840, s.Layout());
    EXPECT_EQ(input.role(InputMapper::Finger::Left), InputMapper::Role::Slider);
    EXPECT_FLOAT_EQ(slider.value, 0.25f);
    input.Move(2000, 840, s.Layout());  // past its end: held at the maximum
    EXPECT_FLOAT_EQ(slider.value, 1);
    EXPECT_FLOAT_EQ(heard, 1);
    // A locked slider does not move.
    input.Release(InputMapper::Finger::Left, 2000, 840);
    input.Apply(s.engine);
    slider.interactable = false;
    input.Press(InputMapper::Finger::Left, 860, 840, s.Layout());
    EXPECT_FLOAT_EQ(slider.value, 1);
}

}  // namespace
}  // namespace momsim
