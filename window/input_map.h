#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui_layout.h"

namespace momsim {

class Button;
class Slider;
class Engine;

// Turns a desktop's mouse, wheel and keys into the phone input the game reads. Plain code, with
// no window behind it, so tests can drive it. The left button is the first finger; the right
// button, while held, adds a second finger. A press on a button clicks it by the rules of the
// runner's `tap` (it must be reachable and interactable, and nothing above it may take the
// touch); a press on the on-screen joystick drags the joystick; a press on no UI is a world
// touch, whose drag moves the look.
class InputMapper {
public:
    enum class Finger { Left, Right };
    // What a held finger is doing.
    enum class Role { None, World, Button, Joystick, Slider, Key, Blocked };

    // Names of the on-screen joystick object and its knob radius in canvas units.
    std::string joystickName = "PLayerJoystick";
    float joystickRadius = 110;

    // Window events, in window pixels. `layout` is the UI as last drawn.
    void Press(Finger f, float x, float y, const UiLayout& layout);
    void Move(float x, float y, const UiLayout& layout);
    void Release(Finger f, float x, float y);
    // Key names as the game reads them ("W", "UpArrow", "Escape").
    void Key(const std::string& name, bool down);
    void Wheel(float delta);

    // Between two frames: fills the engine's input for the next frame, then runs the clicks of
    // the presses since the last call, with the finger count of that moment.
    void Apply(Engine& engine);

    Role role(Finger f) const { return fingers_[Index(f)].role; }
    Button* pressedButton() const { return pressed_.get(); }
    Button* hoveredButton() const { return hovered_.get(); }
    // The joystick's offset from its centre, -1..1 per axis.
    Vector3 joystick() const { return stick_; }

    // The key name a desktop key stands for, or empty for keys the game does not read.
    static std::string KeyName(const std::string& windowKeyName);

private:
    struct FingerState {
        bool held = false;
        bool downEdge = false, upEdge = false;
        Role role = Role::None;
        Vector3 position;
        Vector3 delta;  // since the last Apply
        Vector3 origin;
    };
    static size_t Index(Finger f) { return f == Finger::Left ? 0 : 1; }
    void UpdateJoystick(const FingerState& finger, float scale);
    void UpdateSlider(const FingerState& finger);

    FingerState fingers_[2];
    std::vector<Ref<Button>> clicks_;
    Ref<Button> pressed_;
    Ref<Button> hovered_;
    Ref<Slider> slider_;
    std::string fingerKey_;  // the key an on-screen key button holds for the first finger
    UiRect sliderRect_;
    Vector3 stick_;
    float stickScale_ = 1;
    std::set<std::string> held_, down_, up_;
    float scroll_ = 0;
};

}  // namespace momsim
