#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/visual.h"

namespace momsim {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

// A label. The headless engine only keeps the string; scenarios read it back. The window draws
// it with the look fields, in canvas units.
class Text final : public Component {
public:
    std::string text;
    Color color = Color::Hex(0x2b2233);
    float fontSize = 40;
    TextAlign align = TextAlign::Center;
    TextVAlign verticalAlign = TextVAlign::Middle;
};

class Image final : public Component {
public:
    std::string sprite;
    float fillAmount = 1;
    bool greyedOut = false;
    float alpha = 1;
    Color color;
    float cornerRadius = 0;  // canvas units
};

// Fades and locks a whole panel: a non-interactable group blocks every button below it.
class CanvasGroup final : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Where a UI subtree draws among the rest of its scene: a higher order draws (and takes touches)
// above a lower one, equal orders follow the hierarchy. Popups and menus use it to stand above
// the UI of whatever level is playing, which the scene builds after them.
class Canvas final : public Component {
public:
    int sortingOrder = 0;
};

// Layout only; nothing is drawn, so these are kept as set. The z parts are unused.
class RectTransform final : public Component {
public:
    Vector3 anchorMin{0.5f, 0.5f, 0};
    Vector3 anchorMax{0.5f, 0.5f, 0};
    Vector3 pivot{0.5f, 0.5f, 0};
    Vector3 anchoredPosition;
    Vector3 sizeDelta{100, 100, 0};
};

// Whether UI on this object may take input now: the object is live, the component enabled, and
// no enabled CanvasGroup here or above has turned interaction off.
// Why a widget cannot take a touch now, or empty when it can.
std::string UiBlocker(const Component& widget);
bool UiReachable(const Component& widget);

class Button final : public Component {
public:
    bool interactable = true;
    // The game handler the button is bound to and its argument, for the trace and the runner.
    std::string handler;
    std::string argument;
    // Tints over the button's Image, as pressed, hovered or locked on a phone.
    Color normalColor = Color::Hex(0xffffff);
    Color highlightedColor = Color::Hex(0xf0f0f0);
    Color pressedColor = Color::Hex(0xc8c8c8);
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();
    size_t listenerCount() const { return listeners_.size(); }
    // Records the binding and adds the listener.
    void Bind(std::string handlerName, std::string handlerArgument, std::function<void()> fn);
    // "handler" or "handler(argument)".
    std::string label() const;

    bool CanClick() const;
    // Runs the listeners present when the click began; false (and nothing runs) if blocked.
    bool Click();

private:
    std::vector<std::function<void()>> listeners_;
};

class Slider final : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;

    void AddListener(std::function<void(float)> listener);
    void RemoveAllListeners();
    size_t listenerCount() const { return listeners_.size(); }
    // Clamps into [minValue, maxValue]; the listeners hear only real changes.
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    bool CanClick() const;

private:
    float Clamp(float v) const;
    std::vector<std::function<void(float)>> listeners_;
};

// The touch-input layer: an on-screen control that holds a key while a finger rests on it (the
// car's accelerate pedal holds "Space"). It takes touches only when `UiReachable`.
class KeyButton final : public Component {
public:
    std::string key;
};

// Shows or hides a panel: on is fully visible and takes input, off is invisible and inert.
void CanvasGroup_On_Off(CanvasGroup* panel, bool on);
void CanvasGroup_On_Off(const Ref<CanvasGroup>& panel, bool on);

}  // namespace momsim
