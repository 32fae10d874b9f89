/*
 * Applies tables of layout rows to a screen that has already been built. Each row finds its object
 * by a slash-separated path below the root, turns its anchor into preset anchor and pivot values,
 * and writes position, size and optional fill, layer and caption into that object's components.
 * Absent components are added as needed, but objects are not, so the screen must be built before
 * its layout is applied. Rows run in table order, which the path search uses to avoid repeated
 * lookups.
 */
#include <algorithm>
#include <string_view>

#include "platform/check.h"
#include "scenes/layouts.h"

namespace momsim::scenes {

namespace {

// Fractions of the parent's rectangle with y up, so 1 in y is the top edge.
struct Preset {
    Vector3 min, max, pivot;
};

// For the point anchors the pivot equals the anchor, so x and y move the matching corner or edge
// of the element. TopRight with x = y = -20 and size 200 by 100 in a 1920 by 1080 parent spans x
// 1700 to 1900 and y 960 to 1060.
Preset PresetOf(Anchor a) {
    switch (a) {
        case Anchor::TopLeft:
            return {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        case Anchor::Top:
            return {{0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 1, 0}};
        case Anchor::TopRight:
            return {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
        case Anchor::Left:
            return {{0, 0.5f, 0}, {0, 0.5f, 0}, {0, 0.5f, 0}};
        case Anchor::Center:
            return {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
        case Anchor::Right:
            return {{1, 0.5f, 0}, {1, 0.5f, 0}, {1, 0.5f, 0}};
        case Anchor::BottomLeft:
            return {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        case Anchor::Bottom:
            return {{0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}};
        case Anchor::BottomRight:
            return {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
        case Anchor::Stretch:
            // On a stretched axis the row's size adds to the parent's: w = -40 leaves 20 units
            // free on each side. The bars stretch only in x, so their h is the real height.
            return {{0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}};
        case Anchor::TopBar:
            return {{0, 1, 0}, {1, 1, 0}, {0.5f, 1, 0}};
        case Anchor::BottomBar:
            return {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}};
    }
    return {};
}

// Takes 0xRRGGBBAA, unlike Color::Hex, which has no alpha byte: 0xff000080 is red at about half
// alpha.
Color Rgba(uint32_t v) {
    return {static_cast<float>((v >> 24) & 0xff) / 255.0f,
            static_cast<float>((v >> 16) & 0xff) / 255.0f,
            static_cast<float>((v >> 8) & 0xff) / 255.0f, static_cast<float>(v & 0xff) / 255.0f};
}

// An empty path returns the root, and a part that is not found ends the walk with null.
GameObject* Below(GameObject& root, std::string_view path) {
    GameObject* g = &root;
    size_t begin = 0;
    while (g && begin < path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos) end = path.size();
        g = g->FindChild(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return g;
}

// Finds the rows' objects in turn. A table lists an element's parts after it, so a row's path
// mostly starts the way the row before it did: the objects along that path are kept, and only
// the part that differs is looked up. They cannot go stale: a row only adds layout components
// (RectTransform, Image, Canvas, Text), whose waking moves or removes no object; debug builds
// check against a full walk.
class RowFinder {
public:
    explicit RowFinder(GameObject& root) : root_(root) {}

    GameObject* Find(std::string_view path) {
        GameObject* g = &root_;
        size_t depth = 0, begin = 0;
        bool same = true;  // the path so far is the one kept
        while (g && begin < path.size()) {
            size_t end = path.find('/', begin);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view part = path.substr(begin, end - begin);
            // Once one part differs, the rest must be looked up again, since an equal name under
            // another parent is another object. After "Box/OkayButton", the path "Box/CloseButton"
            // reuses Box and searches only for the last part.
            same = same && depth < kept_ && along_[depth].part == part;
            if (same) {
                g = along_[depth].object;
            } else {
                g = g->FindChild(part);
                // Steps past kDepth are still found, just not kept.
                if (depth < kDepth) along_[depth] = {part, g};
            }
            ++depth;
            begin = end + 1;
        }
        // A failed search keeps nothing, because along_ may now hold a null object.
        kept_ = g ? std::min(depth, kDepth) : 0;
#ifndef NDEBUG
        MOMSIM_CHECK(g == Below(root_, path), "a kept layout path disagrees with a full walk");
#endif
        return g;
    }

private:
    static constexpr size_t kDepth = 8;
    struct Step {
        // A view into the row's path, so the path's characters must outlive the finder.
        std::string_view part;
        GameObject* object;
    };
    GameObject& root_;
    Step along_[kDepth] = {};
    size_t kept_ = 0;  // how many steps of along_ hold the last path found
};

template <class T>
T& Ensure(GameObject& g) {
    // Reusing a present component lets a layout be applied again without adding duplicates.
    if (T* t = g.GetComponent<T>()) return *t;
    return g.AddComponent<T>();
}

}  // namespace

void ApplyLayout(GameObject& root, std::span<const LayoutRow> rows) {
    RowFinder finder(root);
    for (const LayoutRow& row : rows) {
        GameObject* g = finder.Find(row.path);
        MOMSIM_CHECK(g, "a layout row names an object of its screen");
        Preset p = PresetOf(row.anchor);
        auto& rt = Ensure<RectTransform>(*g);
        rt.anchorMin = p.min;
        rt.anchorMax = p.max;
        rt.pivot = p.pivot;
        rt.anchoredPosition = {row.x, row.y, 0};
        rt.sizeDelta = {row.w, row.h, 0};
        // A fill of 0 means the row leaves any Image alone, so its sprite and radius are ignored
        // too.
        if (row.fill) {
            auto& image = Ensure<Image>(*g);
            image.color = Rgba(row.fill);
            if (*row.sprite) image.sprite = row.sprite;
            image.cornerRadius = row.radius;
        }
        // Layer 0 adds no Canvas and does not reset the order of one already there.
        if (row.layer != 0) Ensure<Canvas>(*g).sortingOrder = row.layer;
        Text* text = g->GetComponent<Text>();
        // The caption is used only when the object has no Text; an existing label keeps its
        // string.
        if (!text && row.caption) {
            text = &g->AddComponent<Text>();
            text->text = row.caption;
        }
        // Without a font size or a caption the label's style stays as it was. A caption with no
        // font size keeps the current size, which is 40 for a Text just added.
        if (text && (row.font > 0 || row.caption)) {
            text->fontSize = row.font > 0 ? row.font : text->fontSize;
            text->color = Rgba(row.ink);
            text->align = row.align;
        }
    }
}

// The row paths are relative to the object found at this path, not to the given root.
void ApplyLayout(GameObject& root, const char* path, std::span<const LayoutRow> rows) {
    GameObject* at = Below(root, path);
    MOMSIM_CHECK(at, "a screen's layout is applied to an object that exists");
    ApplyLayout(*at, rows);
}

}  // namespace momsim::scenes
