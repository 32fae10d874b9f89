#include <string_view>

#include "platform/check.h"
#include "scenes/layouts.h"

namespace momsim::scenes {

namespace {

struct Preset {
    Vector3 min, max, pivot;
};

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
            return {{0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}};
        case Anchor::TopBar:
            return {{0, 1, 0}, {1, 1, 0}, {0.5f, 1, 0}};
        case Anchor::BottomBar:
            return {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}};
    }
    return {};
}

Color Rgba(uint32_t v) {
    return {static_cast<float>((v >> 24) & 0xff) / 255.0f,
            static_cast<float>((v >> 16) & 0xff) / 255.0f,
            static_cast<float>((v >> 8) & 0xff) / 255.0f, static_cast<float>(v & 0xff) / 255.0f};
}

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

template <class T>
T& Ensure(GameObject& g) {
    if (T* t = g.GetComponent<T>()) return *t;
    return g.AddComponent<T>();
}

}  // namespace

void ApplyLayout(GameObject& root, std::span<const LayoutRow> rows) {
    for (const LayoutRow& row : rows) {
        GameObject* g = Below(root, row.path);
        MOMSIM_CHECK(g, "a layout row names an object of its screen");
        Preset p = PresetOf(row.anchor);
        auto& rt = Ensure<RectTransform>(*g);
        rt.anchorMin = p.min;
        rt.anchorMax = p.max;
        rt.pivot = p.pivot;
        rt.anchoredPosition = {row.x, row.y, 0};
        rt.sizeDelta = {row.w, row.h, 0};
        if (row.fill) {
            auto& image = Ensure<Image>(*g);
            image.color = Rgba(row.fill);
            if (*row.sprite) image.sprite = row.sprite;
            image.cornerRadius = row.radius;
        }
        if (row.layer != 0) Ensure<Canvas>(*g).sortingOrder = row.layer;
        Text* text = g->GetComponent<Text>();
        if (!text && row.caption) {
            text = &g->AddComponent<Text>();
            text->text = row.caption;
        }
        if (text && (row.font > 0 || row.caption)) {
            text->fontSize = row.font > 0 ? row.font : text->fontSize;
            text->color = Rgba(row.ink);
            text->align = row.align;
        }
    }
}

void ApplyLayout(GameObject& root, const char* path, std::span<const LayoutRow> rows) {
    GameObject* at = Below(root, path);
    MOMSIM_CHECK(at, "a screen's layout is applied to an object that exists");
    ApplyLayout(*at, rows);
}

}  // namespace momsim::scenes
