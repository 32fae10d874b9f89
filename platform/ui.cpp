#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "platform/engine.h"

namespace momsim {

namespace {

// A failing listener must not cost the others their turn.
template <class Fn>
void RunGuarded(const std::string& who, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Engine::Get().Log(LogLevel::Error, who + ": listener failed: " + e.what());
    } catch (...) {
        Engine::Get().Log(LogLevel::Error, who + ": listener failed");
    }
}

}  // namespace

namespace {

// The group here that shuts interaction off, if one does. A switched-off group has no say, as in
// the editor.
bool ShutsOut(const GameObject& g) {
    for (const auto& c : g.components()) {
        const Component& component = *c;
        if (!IsExactly<CanvasGroup>(component)) continue;
        const auto& group = static_cast<const CanvasGroup&>(component);
        if (group.enabled() && !group.interactable) return true;
    }
    return false;
}

// Why the widget takes no touch (with the object whose group shuts it out), or nothing. Buttons
// are asked every frame, so the words are put together only when someone wants to read them.
const char* Blocked(const Component& widget, const GameObject*& shutBy) {
    const GameObject& owner = widget.gameObject();
    if (owner.destroying()) return "it is being destroyed";
    if (!owner.activeInHierarchy()) return "it is inactive";
    if (!widget.enabled()) return "its component is disabled";
    for (const GameObject* g = &owner; g; g = g->parent())
        if (ShutsOut(*g)) {
            shutBy = g;
            return "";
        }
    return nullptr;
}

}  // namespace

std::string UiBlocker(const Component& widget) {
    const GameObject* shutBy = nullptr;
    const char* why = Blocked(widget, shutBy);
    if (!why) return {};
    if (shutBy) return "the canvas group on " + shutBy->path() + " is not interactable";
    return why;
}

bool UiReachable(const Component& widget) {
    const GameObject* shutBy = nullptr;
    return Blocked(widget, shutBy) == nullptr;
}

// --- Button

void Button::AddListener(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void Button::RemoveAllListeners() {
    listeners_.clear();
}

void Button::Bind(std::string handlerName, std::string handlerArgument, std::function<void()> fn) {
    handler = std::move(handlerName);
    argument = std::move(handlerArgument);
    AddListener(std::move(fn));
}

std::string Button::label() const {
    return argument.empty() ? handler : handler + "(" + argument + ")";
}

bool Button::CanClick() const {
    return interactable && UiReachable(*this);
}

bool Button::Click() {
    if (!CanClick()) return false;
    // Listeners are game code: what they destroy or load waits until the click is over.
    Engine::CallbackScope scope(Engine::Get());
    std::string path = gameObject().path();
    std::string what = label();
    Engine::Get().Emit("click", {{"path", path}, {"handler", what}});
    // A listener may rebind this button or destroy it; work from locals only.
    std::vector<std::function<void()>> current = listeners_;
    for (auto& fn : current)
        RunGuarded("button " + path + " " + what, fn);
    return true;
}

// --- Slider

void Slider::AddListener(std::function<void(float)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void Slider::RemoveAllListeners() {
    listeners_.clear();
}

float Slider::Clamp(float v) const {
    float lo = std::min(minValue, maxValue);
    float hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    if (wholeNumbers) v = std::round(v);
    return std::clamp(v, lo, hi);
}

void Slider::SetValue(float newValue) {
    float v = Clamp(newValue);
    if (v == value) return;
    value = v;
    Engine::CallbackScope scope(Engine::Get());  // listeners are game code, as for a click
    std::string path = gameObject().path();
    std::vector<std::function<void(float)>> current = listeners_;
    for (auto& fn : current)
        RunGuarded("slider " + path, [&] { fn(v); });
}

void Slider::SetValueWithoutNotify(float newValue) {
    value = Clamp(newValue);
}

bool Slider::CanClick() const {
    return interactable && UiReachable(*this);
}

// --- panels

void CanvasGroup_On_Off(CanvasGroup* panel, bool on) {
    if (!panel) return;
    panel->alpha = on ? 1.0f : 0.0f;
    panel->interactable = on;
    panel->blocksRaycasts = on;
}

void CanvasGroup_On_Off(const Ref<CanvasGroup>& panel, bool on) {
    CanvasGroup_On_Off(panel.get(), on);
}

}  // namespace momsim
