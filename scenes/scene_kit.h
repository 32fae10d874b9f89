#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/tween.h"
#include "platform/ui.h"

// Small building blocks shared by the scene builders: they create objects and set fields, no
// more. An object that a component field refers to is named after that field, with "[i]" for
// array elements, so scenario scripts can find it ("AllCoinsText[0]", "motherClothes[3]").
namespace momsim::scenes::kit {

inline std::string Indexed(std::string_view field, size_t index) {
    char digits[24];
    const size_t count =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits);
    std::string name;
    name.reserve(field.size() + count + 2);
    name.append(field).append(1, '[').append(digits, count).append(1, ']');
    return name;
}

inline GameObject& Child(GameObject& parent, std::string name, bool active = true) {
    GameObject& g = Engine::Get().CreateObject(std::move(name), &parent);
    g.SetActive(active);
    return g;
}

inline GameObject& Root(std::string name, bool active = true) {
    GameObject& g = Engine::Get().CreateObject(std::move(name));
    g.SetActive(active);
    return g;
}

// A panel starts shown or hidden the way CanvasGroup_On_Off would leave it.
inline CanvasGroup& AddPanel(GameObject& g, bool shown) {
    auto& group = g.AddComponent<CanvasGroup>();
    group.alpha = shown ? 1.0f : 0.0f;
    group.interactable = shown;
    group.blocksRaycasts = shown;
    return group;
}

inline CanvasGroup& Panel(GameObject& parent, const std::string& name, bool shown) {
    return AddPanel(Child(parent, name), shown);
}

// The pop-in of a popup box: scale from nothing to full size in real time, so it also plays
// while the game is paused.
inline Tween& AddPopTween(GameObject& g, float duration = 0.3f) {
    auto& tween = g.AddComponent<Tween>();
    tween.property = TweenProperty::Scale;
    tween.ease = TweenEase::EaseOut;
    tween.duration = duration;
    tween.ignoreTimeScale = true;
    tween.fromVector = Vector3::zero();
    tween.toVector = Vector3::one();
    return tween;
}

// An element that pops in and out with its panel's tween id, in game time. `at` is where it
// starts: 1 shown (an id plays it out), 0 shrunk to nothing (an id pops it in).
inline Tween& AddIdTween(GameObject& g, const std::string& id, float at = 1) {
    Tween& t = AddPopTween(g);
    t.id = id;
    t.ignoreTimeScale = false;
    t.Sample(at);
    return t;
}

// A child with an Image: a plate, a badge or a button's face.
inline GameObject& ImageChild(GameObject& parent, std::string name, bool active = true) {
    GameObject& g = Child(parent, std::move(name), active);
    g.AddComponent<Image>();
    return g;
}

inline Text& AddText(GameObject& g, std::string text = {}) {
    auto& t = g.AddComponent<Text>();
    t.text = std::move(text);
    return t;
}

// A popup that types its line: a hidden panel, a box under it that pops in (the popup's tween
// lives on the panel's first child), and the typing line in the box.
struct TypingPopup {
    CanvasGroup& panel;
    GameObject& box;
    Text& line;
};

inline TypingPopup AddTypingPopup(GameObject& parent, const std::string& panelName,
                                  const std::string& lineName) {
    GameObject& panel = Child(parent, panelName);
    CanvasGroup& group = AddPanel(panel, false);
    GameObject& box = Child(panel, "Box");
    AddPopTween(box);
    GameObject& line = Child(box, lineName);
    Text& text = AddText(line);
    line.AddComponent<TypingText>();
    return {group, box, text};
}

// A button whose listener reaches its controller through a weak handle, so a press after the
// controller is gone does nothing.
template <class T, class Call>
Button& BindButton(GameObject& g, const std::string& handler, const std::string& argument,
                   const Ref<T>& target, Call call) {
    Button* button = g.GetComponent<Button>();
    if (!button) button = &g.AddComponent<Button>();
    button->Bind(handler, argument, [target, call] {
        if (T* t = target.get()) call(*t);
    });
    return *button;
}

template <class T>
Button& BindButton(GameObject& g, const std::string& handler, const Ref<T>& target,
                   void (T::*method)()) {
    return BindButton(g, handler, std::string(), target, [method](T& t) { (t.*method)(); });
}

}  // namespace momsim::scenes::kit
