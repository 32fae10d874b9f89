#include "scenes/layout_edges.h"
#include "scenes/layouts.h"

namespace momsim::scenes {

namespace {

using A = Anchor;
constexpr uint32_t kDim = 0x120e18a6;   // behind a popup
constexpr uint32_t kCard = 0xfffaf5ff;  // a popup's box

// Popups and menus stand above the objective line of the level being played (built after
// them); the fader stands above everything.
constexpr int kPopupLayer = 10;
constexpr int kFaderLayer = 100;

// The walking HUD: coins top left, pause top right, the joystick bottom left, pick and work
// bottom right, within a thumb's reach.
// clang-format off
constexpr LayoutRow kHud[] = {
    {.path = "Canvas", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/playerControls", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/playerControls/PLayerJoystick", .anchor = A::BottomLeft, .x = 90, .y = 80,
     .w = 320, .h = 320, .fill = kShade, .sprite = "icon:joystick"},
    {.path = "Canvas/pickButton", .anchor = A::BottomRight, .x = -90, .y = 90, .w = 250, .h = 250,
     .fill = kGreen, .radius = 125, .font = 58, .ink = 0xffffffff, .caption = "Pick"},
    {.path = "Canvas/workWithItemButton", .anchor = A::BottomRight, .x = -380, .y = 90, .w = 250,
     .h = 250, .fill = kOrange, .radius = 125, .font = 58, .ink = 0xffffffff, .caption = "Use"},
    {.path = "Canvas/CoinsBar", .anchor = A::TopLeft, .x = 40, .y = -kBannerRoom, .w = 320, .h = 104,
     .fill = kShade, .radius = 52},
    {.path = "Canvas/CoinsBar/AllCoinsText[0]", .anchor = A::Stretch, .w = -40, .h = 0, .font = 56,
     .ink = 0xffd24aff},
    {.path = "Canvas/GamePauseButton", .anchor = A::TopRight, .x = -40, .y = -kBannerRoom, .w = 120,
     .h = 120, .fill = kPink, .sprite = "icon:pause", .radius = 36},
    {.path = "Canvas/CarPauseButton", .anchor = A::TopRight, .x = -40, .y = -kBannerRoom, .w = 120, .h = 120,
     .fill = kPink, .sprite = "icon:pause", .radius = 36},
    // Black over everything when the scene opens; its group fades it out.
    {.path = "Canvas/FaderPanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x000000ff,
     .layer = kFaderLayer},
};
// clang-format on

// The level briefing, centred, over a dimmed world.
// clang-format off
constexpr LayoutRow kBriefing[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kDim, .layer = kPopupLayer},
    {.path = "Box", .anchor = A::Center, .w = 1100, .h = 600, .fill = kCard, .radius = 48},
    {.path = "Box/ObjectivePopupMassage", .anchor = A::Stretch, .y = 60, .w = -140, .h = -260,
     .font = 60, .ink = kInk},
    {.path = "Box/CloseButton", .anchor = A::Bottom, .y = 56, .w = 400, .h = 120, .fill = kPink,
     .radius = 60, .font = 54, .ink = 0xffffffff, .caption = "OK"},
};
// clang-format on

// A pause menu: its buttons in a column on a card.
// clang-format off
constexpr LayoutRow kPauseMenu[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kDim, .layer = kPopupLayer},
    {.path = "Box", .anchor = A::Center, .y = -100, .w = 760, .h = 760, .fill = kCard,
     .radius = 48},
    {.path = "Box/ResumeButton", .anchor = A::Top, .y = -50, .w = 560, .h = 124, .fill = kGreen,
     .radius = 62, .font = 54, .ink = 0xffffffff, .caption = "Resume"},
    {.path = "Box/ReplayButton", .anchor = A::Top, .y = -180, .w = 560, .h = 124, .fill = kOrange,
     .radius = 62, .font = 54, .ink = 0xffffffff, .caption = "Replay"},
    {.path = "Box/HomeButton", .anchor = A::Top, .y = -310, .w = 560, .h = 124, .fill = kPurple,
     .radius = 62, .font = 54, .ink = 0xffffffff, .caption = "Home"},
    {.path = "Box/MoreGames", .anchor = A::Top, .y = -440, .w = 560, .h = 110, .fill = kPink,
     .radius = 55, .font = 48, .ink = 0xffffffff, .caption = "More games"},
    {.path = "Box/PrivacyPolicy", .anchor = A::Bottom, .y = 45, .w = 560, .h = 90, .fill = kGrey,
     .radius = 45, .font = 40, .ink = 0xffffffff, .caption = "Privacy policy"},
};
// clang-format on

// The first pause menu also shows the wallet, where the HUD shows it.
// clang-format off
constexpr LayoutRow kPauseCoins[] = {
    {.path = "AllCoinsText[1]", .anchor = A::TopLeft, .x = 40, .y = -kBannerRoom, .w = 320, .h = 104,
     .fill = kShade, .radius = 52, .font = 56, .ink = 0xffd24aff},
};
// clang-format on

// clang-format off
constexpr LayoutRow kCoinsPopup[] = {
    {.path = "", .anchor = A::Center, .w = 1000, .h = 600, .fill = kCard, .radius = 48,
     .layer = kPopupLayer},
    {.path = "Message", .anchor = A::Top, .y = -70, .w = 860, .h = 260, .font = 56, .ink = kInk},
    {.path = "WatchAdButton", .anchor = A::Bottom, .x = -220, .y = 70, .w = 400, .h = 124,
     .fill = kGreen, .radius = 62, .font = 50, .ink = 0xffffffff, .caption = "Watch ad"},
    {.path = "ShopButton", .anchor = A::Bottom, .x = 220, .y = 70, .w = 400, .h = 124,
     .fill = kPurple, .radius = 62, .font = 50, .ink = 0xffffffff, .caption = "Shop"},
    {.path = "CloseButton", .anchor = A::TopRight, .x = -24, .y = -24, .w = 96, .h = 96,
     .fill = kPink, .radius = 48, .font = 60, .ink = 0xffffffff, .caption = "\u00d7"},
};
// clang-format on

// The level's objective line: a banner across the top, between the coins and the pause button.
// clang-format off
constexpr LayoutRow kObjectiveLine[] = {
    {.path = "MainGameObjectivePopup", .anchor = A::Top, .y = -kBannerRoom, .w = 1080, .h = 120},
    {.path = "MainGameObjectivePopup/Box", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0xfffaf5e6,
     .radius = 60},
    {.path = "MainGameObjectivePopup/Box/ObjectiveTextPopup", .anchor = A::Stretch, .w = -80,
     .h = -16, .font = 46, .ink = kInk},
};
// clang-format on

}  // namespace

void LayOutMainGame(GameObject& gameManager) {
    ApplyLayout(gameManager, kHud);
    ApplyLayout(gameManager, "Canvas/ObjectivePopupPanel", kBriefing);
    ApplyLayout(gameManager, "Canvas/PasuePanel", kPauseMenu);
    ApplyLayout(gameManager, "Canvas/PasuePanel2", kPauseMenu);
    ApplyLayout(gameManager, "Canvas/PasuePanel", kPauseCoins);
    ApplyLayout(gameManager, "Canvas/CoinsPopup", kCoinsPopup);
}

std::span<const LayoutRow> MainGameHudLayout() {
    return kHud;
}
std::span<const LayoutRow> BriefingLayout() {
    return kBriefing;
}
std::span<const LayoutRow> PauseMenuLayout() {
    return kPauseMenu;
}
std::span<const LayoutRow> CoinsPopupLayout() {
    return kCoinsPopup;
}
std::span<const LayoutRow> ObjectiveLineLayout() {
    return kObjectiveLine;
}

}  // namespace momsim::scenes
