#include "scenes/splash_scene.h"

namespace momsim::scenes {

namespace {

using A = Anchor;
constexpr uint32_t kBlush = 0xffeef3ff;
constexpr uint32_t kRose = 0xffb3c6ff;
constexpr uint32_t kMauve = 0x8a6f9aff;

// The logo: a mother's silhouette, expecting, on a round pink badge, the name under it; the
// loading panel carries a small badge of its own.
constexpr const char* kArtParts[] = {
    "logoScreen/DotA",
    "logoScreen/DotB",
    "logoScreen/DotC",
    "logoScreen/DotD",
    "logoScreen/Ring",
    "logoScreen/Badge/Head",
    "logoScreen/Badge/Body",
    "logoScreen/Badge/Belly",
    "logoScreen/Badge/Heart",
    "logoScreen/Title",
    "logoScreen/Tagline",
    "LoadingPanel/LoadingBadge/Head",
    "LoadingPanel/LoadingBadge/Body",
    "LoadingPanel/LoadingBadge/Belly",
    "LoadingPanel/LoadingBadge/Heart",
};

// The logo fills the screen; the tap screen dims it a little and puts its invitation in a pill
// along the bottom; the loading panel covers both.
// clang-format off
constexpr LayoutRow kSplash[] = {
    {.path = "Canvas", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/logoScreen", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kBlush},
    {.path = "Canvas/logoScreen/DotA", .anchor = A::TopLeft, .x = 140, .y = -120, .w = 90,
     .h = 90, .fill = kRose, .radius = 45},
    {.path = "Canvas/logoScreen/DotB", .anchor = A::TopRight, .x = -220, .y = -200, .w = 60,
     .h = 60, .fill = 0xc9b8f0ff, .radius = 30},
    {.path = "Canvas/logoScreen/DotC", .anchor = A::BottomLeft, .x = 300, .y = 240, .w = 50,
     .h = 50, .fill = 0xffe08aff, .radius = 25},
    {.path = "Canvas/logoScreen/DotD", .anchor = A::BottomRight, .x = -160, .y = 300, .w = 110,
     .h = 110, .fill = kRose, .radius = 55},
    {.path = "Canvas/logoScreen/Ring", .anchor = A::Center, .y = 190, .w = 540, .h = 540,
     .fill = kWhite, .radius = 270},
    {.path = "Canvas/logoScreen/Badge", .anchor = A::Center, .y = 190, .w = 480, .h = 480,
     .fill = kPink, .radius = 240},
    {.path = "Canvas/logoScreen/Badge/Head", .anchor = A::Center, .x = -30, .y = 125, .w = 110,
     .h = 110, .fill = kWhite, .radius = 55},
    {.path = "Canvas/logoScreen/Badge/Body", .anchor = A::Center, .x = -30, .y = -55, .w = 140,
     .h = 220, .fill = kWhite, .radius = 70},
    {.path = "Canvas/logoScreen/Badge/Belly", .anchor = A::Center, .x = 25, .y = -60, .w = 160,
     .h = 160, .fill = kWhite, .radius = 80},
    {.path = "Canvas/logoScreen/Badge/Heart", .anchor = A::Center, .x = 25, .y = -60, .w = 50,
     .h = 50, .fill = kGold, .radius = 25},
    {.path = "Canvas/logoScreen/Title", .anchor = A::Center, .y = -160, .w = 1000, .h = 160,
     .font = 140, .ink = kPurple, .caption = "Mom Sim"},
    {.path = "Canvas/logoScreen/Tagline", .anchor = A::Center, .y = -275, .w = 1200, .h = 70,
     .font = 48, .ink = kMauve, .caption = "Every day, one step closer"},
    {.path = "Canvas/TapToPlayScreen", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x2b223314},
    {.path = "Canvas/TapToPlayScreen/TapToPlayText", .anchor = A::Bottom, .y = 64, .w = 1100,
     .h = 130, .fill = kPurple, .radius = 65, .font = 60, .ink = kWhite},
    {.path = "Canvas/LoadingPanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kBlush},
    {.path = "Canvas/LoadingPanel/LoadingBadge", .anchor = A::Center, .y = 300, .w = 180,
     .h = 180, .fill = kPink, .radius = 90},
    {.path = "Canvas/LoadingPanel/LoadingBadge/Head", .anchor = A::Center, .x = -11, .y = 47,
     .w = 41, .h = 41, .fill = kWhite, .radius = 20.5f},
    {.path = "Canvas/LoadingPanel/LoadingBadge/Body", .anchor = A::Center, .x = -11, .y = -21,
     .w = 52, .h = 82, .fill = kWhite, .radius = 26},
    {.path = "Canvas/LoadingPanel/LoadingBadge/Belly", .anchor = A::Center, .x = 9, .y = -22,
     .w = 60, .h = 60, .fill = kWhite, .radius = 30},
    {.path = "Canvas/LoadingPanel/LoadingBadge/Heart", .anchor = A::Center, .x = 9, .y = -22,
     .w = 19, .h = 19, .fill = kGold, .radius = 9.5f},
    {.path = "Canvas/LoadingPanel/LoadingTitle", .anchor = A::Center, .y = 110, .w = 900,
     .h = 130, .font = 96, .ink = kPurple},
};

// The bar and its tip on the carrying panel's centre line: a dark track, a white bar and the
// pink fill inside it; the tip on a light card so it reads over any panel.
constexpr LayoutRow kLoadingBar[] = {
    {.path = "LoadingBar", .anchor = A::Center, .y = -40, .w = 1100, .h = 64,
     .fill = 0x2b223340, .radius = 32},
    {.path = "LoadingBar/WHITE", .anchor = A::Stretch, .w = -12, .h = -12, .fill = kWhite,
     .radius = 26},
    {.path = "LoadingBar/loadingFill", .anchor = A::Stretch, .w = -24, .h = -24, .fill = kPink,
     .radius = 20},
    {.path = "TipsToPlayText", .anchor = A::Center, .y = -170, .w = 1500, .h = 100,
     .fill = 0xffffffd9, .radius = 50, .font = 44, .ink = kInk},
};
// clang-format on

}  // namespace

void LayOutSplash(GameObject& splashManager) {
    ApplyLayout(splashManager, kSplash);
}

std::span<const LayoutRow> SplashLayout() {
    return kSplash;
}
std::span<const LayoutRow> LoadingBarLayout() {
    return kLoadingBar;
}
std::span<const char* const> SplashArt() {
    return kArtParts;
}

}  // namespace momsim::scenes
