/*
 * Window events change the state of two fingers, a stick, a slider and some key sets as they
 * arrive, and Apply turns that state into one frame of engine input. Press decides what the first
 * finger has hold of, and Move and Release act on that role until the finger lifts. Edges,
 * movement and scroll add up between two Apply calls and are cleared by it, so it has to run once
 * per frame. Button presses wait in a queue and click inside Apply, after the input is filled.
 */
#include "window/input_map.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

namespace {

bool UnderNamed(const UiElement& hit, const std::string& name) {
    for (const GameObject* g = hit.object.get(); g; g = g->parent())
        if (g->name == name) return true;
    return false;
}

// Keys that drive an axis, with the direction they push it.
struct AxisKey {
    const char* key;
    bool horizontal;
    float sign;
};
constexpr AxisKey kAxisKeys[] = {
    {"A", true, -1}, {"D", true, 1},   {"LeftArrow", true, -1}, {"RightArrow", true, 1},
    {"W", false, 1}, {"S", false, -1}, {"UpArrow", false, 1},   {"DownArrow", false, -1},
};

}  // namespace

// Window names missing from the table give an empty string, which Key ignores, so callers may pass
// the result on unchecked.
std::string InputMapper::KeyName(const std::string& windowKeyName) {
    static const std::map<std::string, std::string> kNames = {
        {"W", "W"},
        {"A", "A"},
        {"S", "S"},
        {"D", "D"},
        {"Up", "UpArrow"},
        {"Down", "DownArrow"},
        {"Left", "LeftArrow"},
        {"Right", "RightArrow"},
        {"Escape", "Escape"},
        {"Space", "Space"},
        {"Return", "Return"},
        {"AC Back", "Escape"},
    };
    auto it = kNames.find(windowKeyName);
    return it == kNames.end() ? std::string() : it->second;
}

void InputMapper::Press(Finger f, float x, float y, const UiLayout& layout) {
    FingerState& finger = fingers_[Index(f)];
    if (finger.held) return;
    finger = {};
    finger.held = true;
    finger.downEdge = true;
    finger.position = finger.origin = {x, y, 0};
    // The second finger only counts; the first one decides what it touches.
    if (f == Finger::Right) {
        finger.role = Role::World;
        return;
    }
    const UiElement* hit = HitTest(layout, x, y);
    if (!hit) {
        finger.role = Role::World;
        return;
    }
    if (UnderNamed(*hit, joystickName)) {
        finger.role = Role::Joystick;
        const UiElement* stick = hit;
        for (const GameObject* g = hit->object.get(); g; g = g->parent())
            if (g->name == joystickName)
                if (const UiElement* e = FindElement(layout, *g)) stick = e;
        // The offset is measured from the stick's centre, not from the touch, so a press off
        // centre deflects the stick at once.
        finger.origin = {stick->rect.x + stick->rect.w / 2, stick->rect.y + stick->rect.h / 2, 0};
        // UpdateJoystick runs again on later moves, so the scale at press time is kept for the
        // rest of the drag.
        stickScale_ = stick->scale;
        UpdateJoystick(finger, stickScale_);
        return;
    }
    if (Slider* s = SliderOf(*hit); s && s->CanClick()) {
        finger.role = Role::Slider;
        slider_ = s;
        const UiElement* e = FindElement(layout, s->gameObject());
        sliderRect_ = e ? e->rect : hit->rect;
        UpdateSlider(finger);
        return;
    }
    for (const GameObject* g = hit->object.get(); g; g = g->parent())
        if (const auto* k = g->GetComponent<KeyButton>()) {
            // An unreachable or nameless key button ends the search, and the touch is then judged
            // as an ordinary button.
            if (!UiReachable(*k) || k->key.empty()) break;
            finger.role = Role::Key;
            fingerKey_ = k->key;
            Key(fingerKey_, true);
            return;
        }
    Button* b = ButtonOf(*hit);
    // A covered, locked or greyed button swallows the touch: it is on UI, not on the world.
    if (!b || !b->CanClick()) {
        finger.role = Role::Blocked;
        return;
    }
    finger.role = Role::Button;
    pressed_ = b;
    clicks_.push_back(b);
}

void InputMapper::Move(float x, float y, const UiLayout& layout) {
    hovered_.reset();
    if (const UiElement* hit = HitTest(layout, x, y))
        if (Button* b = ButtonOf(*hit); b && b->CanClick()) hovered_ = b;
    for (FingerState& finger : fingers_) {
        if (!finger.held) continue;
        Vector3 now{x, y, 0};
        finger.delta += now - finger.position;
        finger.position = now;
        if (finger.role == Role::Joystick) UpdateJoystick(finger, stickScale_);
        if (finger.role == Role::Slider) UpdateSlider(finger);
    }
    // Both fingers follow the one mouse; the second is the first's twin for counting.
    if (fingers_[1].held && fingers_[0].held) fingers_[1].delta = {};
}

void InputMapper::Release(Finger f, float x, float y) {
    FingerState& finger = fingers_[Index(f)];
    if (!finger.held) return;
    // The role stays until Apply, which needs it to report the lift of a world touch as buttonUp.
    finger.held = false;
    finger.upEdge = true;
    finger.position = {x, y, 0};
    if (finger.role == Role::Joystick) stick_ = {};
    if (finger.role == Role::Key) {
        Key(fingerKey_, false);
        fingerKey_.clear();
    }
    if (f == Finger::Left) {
        pressed_.reset();
        slider_.reset();
    }
}

void InputMapper::Key(const std::string& name, bool down) {
    if (name.empty()) return;
    if (down) {
        // A change of state makes an edge: key repeats insert nothing new and leave down_ alone. A
        // tap shorter than a frame ends up in both down_ and up_ but not in held_.
        if (held_.insert(name).second) down_.insert(name);
    } else if (held_.erase(name)) {
        up_.insert(name);
    }
}

void InputMapper::Wheel(float delta) {
    scroll_ += delta;
}

void InputMapper::UpdateJoystick(const FingerState& finger, float scale) {
    // At scale 0.5 and the default radius of 110, this is 55 pixels: a finger 33 right and 44
    // above the centre gives (0.6, 0.8), and one 110 to the right gives length 2, cut back to (1,
    // 0). The lower bound on scale keeps the division finite.
    float radius = joystickRadius * std::max(scale, 1e-3f);
    // Window y grows downwards; the stick's up is forward.
    Vector3 d{(finger.position.x - finger.origin.x) / radius,
              -(finger.position.y - finger.origin.y) / radius, 0};
    float m = d.magnitude();
    stick_ = m > 1 ? d / m : d;
}

void InputMapper::UpdateSlider(const FingerState& finger) {
    Slider* s = slider_.get();
    if (!s || sliderRect_.w <= 0) return;
    // With x at 150 on a track starting at 100 and 200 wide, t is 0.25; a slider from 0 to 10 then
    // gets 2.5.
    float t = std::clamp((finger.position.x - sliderRect_.x) / sliderRect_.w, 0.0f, 1.0f);
    // Checked again on each move, as the slider may have become blocked since the press.
    if (s->CanClick()) s->SetValue(s->minValue + (s->maxValue - s->minValue) * t);
}

void InputMapper::Apply(Engine& engine) {
    InputState& in = engine.input();
    in.touches.clear();
    const FingerState& first = fingers_[0];
    int id = 0;
    for (const FingerState& finger : fingers_) {
        // The id is the finger's slot, so the second finger stays 1 even when the first is up.
        int fingerId = id++;
        // A finger lifted since the last frame still counts for its own frame.
        if (!finger.held && !finger.upEdge && !finger.downEdge) continue;
        Touch t;
        t.fingerId = fingerId;
        t.position = finger.position;
        // Only a world touch moves the look.
        if (finger.role == Role::World) t.deltaPosition = {finger.delta.x, -finger.delta.y, 0};
        in.touches.push_back(t);
    }
    in.touchCount = static_cast<int>(in.touches.size());
    in.pointerPosition = first.position;
    in.pointerDelta =
        first.role == Role::World ? Vector3{first.delta.x, -first.delta.y, 0} : Vector3{};
    in.buttonDown = first.downEdge && first.role == Role::World;
    in.buttonHeld = first.held && first.role == Role::World;
    in.buttonUp = first.upEdge && first.role == Role::World;
    in.scroll = scroll_;

    float h = stick_.x, v = stick_.y;
    for (const AxisKey& k : kAxisKeys)
        if (held_.count(k.key)) (k.horizontal ? h : v) += k.sign;
    // Keys and stick add up before the clamp: A with the stick hard left gives -2, cut to -1,
    // while A and D together cancel.
    in.horizontal = std::clamp(h, -1.0f, 1.0f);
    in.vertical = std::clamp(v, -1.0f, 1.0f);
    in.keysHeld = held_;
    in.keysDown = down_;
    in.keysUp = up_;

    // The clicks run between frames, as the runner's `tap` does, seeing the fingers of their
    // press: a second finger held meanwhile trips the game's touch guard.
    std::vector<Ref<Button>> clicks;
    // Swapping empties the queue before the handlers run; a button gone by then yields null and is
    // skipped.
    clicks.swap(clicks_);
    {
        Engine::CallbackScope scope(engine);
        for (const Ref<Button>& b : clicks)
            if (Button* button = b.get()) button->Click();
    }

    for (FingerState& finger : fingers_) {
        finger.delta = {};
        finger.downEdge = finger.upEdge = false;
        if (!finger.held) finger.role = Role::None;
    }
    down_.clear();
    up_.clear();
    scroll_ = 0;
}

}  // namespace momsim
