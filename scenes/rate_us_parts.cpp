#include "scenes/rate_us_parts.h"

#include <string>

#include "ads/rating.h"
#include "menu/main_menu.h"
#include "scenes/layouts.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

using namespace kit;

namespace {

using A = Anchor;
constexpr int kStars = 5;
constexpr const char* kFilled = "#ffc83d";  // gold
constexpr const char* kEmpty = "#d9d2e3";   // pale lilac

// A card in the middle of the screen: a title and a line, the row of stars, and the two buttons
// under them once a star is picked (rate on the right, where the thumb rests).
// clang-format off
constexpr LayoutRow kRateUs[] = {
    {.path = "rateUs", .anchor = A::Center, .w = 1100, .h = 700, .fill = 0xfffaf5ff,
     .radius = 48},
    {.path = "rateUs/Title", .anchor = A::Top, .y = -50, .w = 1000, .h = 110, .font = 72,
     .ink = 0x7b5cd6ff},
    {.path = "rateUs/Message", .anchor = A::Top, .y = -165, .w = 980, .h = 80, .font = 44,
     .ink = 0x2b2233ff},
    {.path = "rateUs/Stars", .anchor = A::Center, .y = -10, .w = 900, .h = 160},
    {.path = "rateUs/rateUsButton", .anchor = A::Bottom, .x = 230, .y = 60, .w = 400, .h = 124,
     .fill = 0x3fb67cff, .radius = 62, .font = 54, .ink = 0xffffffff, .caption = "Rate"},
    {.path = "rateUs/closeButton", .anchor = A::Bottom, .x = -230, .y = 60, .w = 400, .h = 124,
     .fill = 0x9a93a6ff, .radius = 62, .font = 54, .ink = 0xffffffff, .caption = "Not now"},
};
// clang-format on

// clang-format off
constexpr LayoutRow kSpark[] = {
    {.path = "Highlight", .anchor = A::TopRight, .x = 6, .y = 6, .w = 40, .h = 40,
     .fill = 0xffb020ff, .radius = 20},
};
// clang-format on

// Star i of the row, with a gold spark on its shoulder that invites the first tap.
void LayOutStar(GameObject& star, int i) {
    auto& rt = star.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0.5f, 0.5f, 0};
    rt.anchoredPosition = {static_cast<float>(i - kStars / 2) * 175.0f, 0, 0};
    rt.sizeDelta = {150, 150, 0};
    Text& glyph = AddText(star, "\u2605");
    glyph.fontSize = 96;
    glyph.color = Color::Hex(0xffffff);
    ApplyLayout(star, kSpark);
}

}  // namespace

void BuildRateUsDialog(GameObject& rateuscontainer) {
    GameObject& root = Root("Rating");
    auto& rating = root.AddComponent<Rating>();
    Ref<Rating> self = rating;
    rating.filled = kFilled;
    rating.empty = kEmpty;
    rating.closePanel = [] {
        if (MainMenu::instance) MainMenu::instance->CloseRateus();
    };

    // Shown with its panel; it is left reset after every close, so each opening starts afresh.
    GameObject& dialog = Child(rateuscontainer, "rateUs");
    rating.rateUs = &dialog;
    AddText(Child(dialog, "Title"), "Enjoying the game?");
    AddText(Child(dialog, "Message"), "Tap a star to tell us how you like it.");
    GameObject& row = Child(dialog, "Stars");
    auto& animator = row.AddComponent<Animator>();
    animator.Play("StarsIdle");
    rating.starAnimator = &animator;
    for (int i = 0; i < kStars; ++i) {
        GameObject& star = Child(row, Indexed("Stars", static_cast<size_t>(i)));
        auto& image = star.AddComponent<Image>();
        image.sprite = kEmpty;
        image.cornerRadius = 75;
        Child(star, "Highlight");
        BindButton(star, "StarSelected", std::to_string(i), self,
                   [i](Rating& r) { r.StarSelected(i); });
        rating.Stars.push_back(&star);
        LayOutStar(star, i);
    }
    GameObject& rate = Child(dialog, "rateUsButton", false);
    BindButton(rate, "RateUs", self, &Rating::RateUs);
    rating.rateUsButton = &rate;
    GameObject& close = Child(dialog, "closeButton", false);
    BindButton(close, "CloseRateUs", self, &Rating::CloseRateUs);
    rating.closeButton = &close;
    ApplyLayout(rateuscontainer, kRateUs);
}

}  // namespace momsim::scenes
