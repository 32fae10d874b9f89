#pragma once

#include <vector>

#include "platform/object.h"

namespace momsim {

class Engine;
class RectTransform;
class Button;
class Slider;

// The reference canvas the screens are laid out on; a window of another size scales it, matching
// width and height halfway, as a phone canvas scaler does.
inline constexpr float kReferenceWidth = 1920;
inline constexpr float kReferenceHeight = 1080;
inline constexpr float kMatchWidthOrHeight = 0.5f;

// Canvas units per window pixel, inverted: window pixels per canvas unit.
float CanvasScaleFactor(float windowWidth, float windowHeight);

// A rectangle in window pixels, origin at the top left, y down.
struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
    bool operator==(const UiRect&) const = default;
};

// The rectangle of an element inside its parent's rectangle, both in canvas units with y up
// (origin at the bottom left): anchors stretch it over the parent, the anchored position moves
// its pivot away from the anchor point, the size delta adds to the stretched size.
struct CanvasRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CanvasRect&) const = default;
};
CanvasRect ResolveRect(const RectTransform& rt, const CanvasRect& parent);

// One element of the UI as it shows this frame, in hierarchy (draw) order.
struct UiElement {
    Ref<GameObject> object;
    UiRect rect;          // window pixels, with the scales of it and its parents applied
    float alpha = 1;      // CanvasGroup alphas multiplied down the tree
    bool raycast = true;  // no CanvasGroup here or above has turned off raycast blocking
    float scale = 1;      // window pixels per canvas unit here, for font sizes and corners
    int order = 0;        // the sorting order of the nearest Canvas above, or 0
};

struct UiLayout {
    float width = 0, height = 0, scale = 1;
    std::vector<UiElement> elements;
};

// Lays out every active UI object of the loaded scenes (the active scene's first, the persistent
// one's on top; within a scene, by Canvas sorting order, then hierarchy). An object is UI when it
// has a RectTransform, CanvasGroup, Image, Text, Button or Slider; one without a RectTransform
// fills its parent; UI under no UI fills the window.
UiLayout LayoutUi(const Engine& engine, float windowWidth, float windowHeight);
void LayoutUiInto(const Engine& engine, float windowWidth, float windowHeight, UiLayout& out);

// The topmost element under a point that takes touches (an Image, Button or Slider whose
// groups all block raycasts), or null when the point is on no UI.
const UiElement* HitTest(const UiLayout& layout, float px, float py);
// The button or slider a touch on this element goes to: the element's own or its nearest
// ancestor's.
Button* ButtonOf(const UiElement& hit);
Slider* SliderOf(const UiElement& hit);
// The layout entry of an object, or null when it is not laid out this frame.
const UiElement* FindElement(const UiLayout& layout, const GameObject& object);

}  // namespace momsim
