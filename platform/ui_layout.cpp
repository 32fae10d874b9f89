/*
 * Turns the live object tree into a flat list of window rectangles, then answers touch queries
 * from that list. A depth-first walk hands each child its parent's rectangle, transform, alpha,
 * raycast flag and order, and adds an object's entry before those of its children, so later
 * entries draw on top. Rectangles are resolved in canvas units with y up, and y is flipped only
 * when an entry is written. Hit testing reads the list backwards, so it depends on the order the
 * walk and the sort leave behind.
 */
#include "platform/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

// A window of 3840 by 1080 gives logs 1 and 0, so the scale is 2^0.5, about 1.41. A size of zero
// or less returns 1, which keeps the logs finite and the later division by the scale valid.
float CanvasScaleFactor(float windowWidth, float windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return 1;
    // Blend in log space, so halving the width and doubling the height cancel out.
    float logW = std::log2(windowWidth / kReferenceWidth);
    float logH = std::log2(windowHeight / kReferenceHeight);
    return std::exp2(logW + (logH - logW) * kMatchWidthOrHeight);
}

// With equal anchors the size delta is the whole size: anchors and pivot at 0.5, delta 100 and no
// offset in a 1920 by 1080 parent give {910, 490, 100, 100}. With anchors 0 and 1 the delta is a
// difference: -40 gives a width of 1880 starting at x = 20.
CanvasRect ResolveRect(const RectTransform& rt, const CanvasRect& parent) {
    float minX = parent.x + parent.w * rt.anchorMin.x;
    float maxX = parent.x + parent.w * rt.anchorMax.x;
    float minY = parent.y + parent.h * rt.anchorMin.y;
    float maxY = parent.y + parent.h * rt.anchorMax.y;
    float w = (maxX - minX) + rt.sizeDelta.x;
    float h = (maxY - minY) + rt.sizeDelta.y;
    float pivotX = minX + (maxX - minX) * rt.pivot.x + rt.anchoredPosition.x;
    float pivotY = minY + (maxY - minY) * rt.pivot.y + rt.anchoredPosition.y;
    return {pivotX - w * rt.pivot.x, pivotY - h * rt.pivot.y, w, h};
}

namespace {

// Most objects of a game scene are world objects: telling them apart by their components' exact
// types is much cheaper than a cast per UI type.
bool IsUi(const GameObject& g) {
    // Exact type matching misses no subclass here, because the types compared against are final.
    // One match is enough.
    for (const auto& c : g.components()) {
        const Component& component = *c;  // named, so typeid reads no expression with effects
        const std::type_info& t = typeid(component);
        if (t == typeid(RectTransform) || t == typeid(CanvasGroup) || t == typeid(Image) ||
            t == typeid(Text) || t == typeid(Button) || t == typeid(Slider) || t == typeid(Canvas))
            return true;
    }
    return false;
}

// Canvas space (y up) to window space: a scale about the origin and a shift.
struct Affine {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    float X(float x) const { return x * sx + tx; }
    float Y(float y) const { return y * sy + ty; }
};

// The inherited values are passed by value, so a change made on one object reaches its descendants
// but not its siblings.
struct Walk {
    float windowHeight;
    std::vector<UiElement>& out;

    void Visit(const GameObject& g, const CanvasRect& parentRect, const Affine& parentXf,
               float alpha, bool raycast, int order) {
        // Returning here drops the whole subtree, so no child of an inactive or dying object gets
        // an entry.
        if (!g.activeSelf() || g.destroying()) return;
        bool ui = IsUi(g);
        // An object that is not UI passes these on untouched: its children resolve against the
        // nearest UI ancestor, and its own scale is not applied.
        CanvasRect rect = parentRect;
        Affine xf = parentXf;
        if (ui) {
            const auto* rt = g.GetComponent<RectTransform>();
            if (rt) rect = ResolveRect(*rt, parentRect);
            // An enabled Canvas replaces the inherited order rather than adding to it: order 0
            // inside order 10 puts that subtree back at 0.
            if (const auto* canvas = g.GetComponent<Canvas>(); canvas && canvas->enabled())
                order = canvas->sortingOrder;
            // Walks the components instead of fetching one, so several enabled groups on the same
            // object all count: alphas 0.5 and 0.5 give 0.25.
            for (const auto& c : g.components()) {
                const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
                if (!group || !group->enabled()) continue;
                alpha *= group->alpha;
                raycast = raycast && group->blocksRaycasts;
            }
            // The object's own scale (a popup popping in) works about its pivot.
            const Vector3& s = g.transform.localScale();
            const Vector3 pivot = rt ? rt->pivot : Vector3{0.5f, 0.5f, 0};
            float px = rect.x + rect.w * pivot.x, py = rect.y + rect.h * pivot.y;
            // Scaling about pivot p maps x to x * s + (p - p * s), and the parent's transform is
            // applied after that. With x = 100, w = 200 and a middle pivot, p is 200; at s = 0.5
            // the edges 100 and 300 move to 150 and 250. The rectangle itself stays unscaled, so
            // children resolve against the full size and take the scale from xf.
            xf = {parentXf.sx * s.x, parentXf.sy * s.y, parentXf.X(px - px * s.x),
                  parentXf.Y(py - py * s.y)};
            float x0 = xf.X(rect.x), x1 = xf.X(rect.x + rect.w);
            float y0 = xf.Y(rect.y), y1 = xf.Y(rect.y + rect.h);
            UiElement e;
            // A negative scale swaps the edges, hence the min, max and fabs. The top in window
            // space comes from the larger canvas y: edges 100 and 300 in a window 1080 high give y
            // = 780.
            e.object = &g;
            e.rect = {std::min(x0, x1), windowHeight - std::max(y0, y1), std::fabs(x1 - x0),
                      std::fabs(y1 - y0)};
            e.alpha = alpha;
            e.raycast = raycast;
            e.scale = std::fabs(xf.sx);
            e.order = order;
            out.push_back(e);
        }
        for (const auto& child : g.children())
            if (const GameObject* c = child.get()) Visit(*c, rect, xf, alpha, raycast, order);
    }
};

}  // namespace

void LayoutUiInto(const Engine& engine, float windowWidth, float windowHeight, UiLayout& out) {
    out.width = windowWidth;
    out.height = windowHeight;
    out.scale = CanvasScaleFactor(windowWidth, windowHeight);
    out.elements.clear();
    // Dividing by the scale makes the root rectangle cover the window exactly once toWindow
    // multiplies it back.
    CanvasRect screen{0, 0, windowWidth / out.scale, windowHeight / out.scale};
    Affine toWindow{out.scale, out.scale, 0, 0};
    Walk walk{windowHeight, out.elements};
    for (int scene : {engine.activeSceneId(), Engine::kPersistentScene}) {
        // When the persistent scene is itself the active one, the first pass has already laid it
        // out; a second would list its elements twice.
        if (scene == Engine::kPersistentScene && engine.activeSceneId() == scene) continue;
        // Sorting starts at this scene's first entry, so no sorting order in the active scene can
        // lift an element above the persistent scene. The sort must be stable to keep hierarchy
        // order among equals.
        const auto first = static_cast<std::ptrdiff_t>(out.elements.size());
        for (const GameObject* root : engine.RootObjects(scene))
            walk.Visit(*root, screen, toWindow, 1, true, 0);
        std::stable_sort(out.elements.begin() + first, out.elements.end(),
                         [](const UiElement& a, const UiElement& b) { return a.order < b.order; });
    }
}

UiLayout LayoutUi(const Engine& engine, float windowWidth, float windowHeight) {
    UiLayout layout;
    LayoutUiInto(engine, windowWidth, windowHeight, layout);
    return layout;
}

// The result points into layout.elements, so it is valid only until that layout is filled again.
// Text alone does not stop a touch, and neither alpha nor a button's interactable flag is
// consulted, so a locked button still covers what lies beneath it.
const UiElement* HitTest(const UiLayout& layout, float px, float py) {
    for (auto it = layout.elements.rbegin(); it != layout.elements.rend(); ++it) {
        if (!it->raycast || !it->rect.Contains(px, py)) continue;
        const GameObject* g = it->object.get();
        // A null handle is skipped and the search goes on to the element underneath.
        if (!g) continue;
        const auto* image = g->GetComponent<Image>();
        if ((image && image->enabled()) || g->GetComponent<Button>() || g->GetComponent<Slider>())
            return &*it;
    }
    return nullptr;
}

namespace {
template <class T>
T* Nearest(const UiElement& hit) {
    // Starts at the hit object and climbs through its parents, so a touch on an icon inside a
    // button finds that button.
    for (const GameObject* g = hit.object.get(); g; g = g->parent())
        if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
}
}  // namespace

Button* ButtonOf(const UiElement& hit) {
    return Nearest<Button>(hit);
}

Slider* SliderOf(const UiElement& hit) {
    return Nearest<Slider>(hit);
}

// A linear scan by object identity; the pointer lasts only as long as the layout's current
// contents.
const UiElement* FindElement(const UiLayout& layout, const GameObject& object) {
    for (const auto& e : layout.elements)
        if (e.object.get() == &object) return &e;
    return nullptr;
}

}  // namespace momsim
