/*
 * Holds the look of the level selection panel, its tiles and the settings panel as constant data,
 * and computes where each tile stands on its page. Nothing is applied here: callers fetch a table
 * or the panel's set of rows and lay out their own objects with it. The tile sizes are shared
 * between the page frame, the tile rows and LevelEntryX, so changing one of them moves all three
 * together.
 */
#include "scenes/menu_parts.h"

namespace momsim::scenes {

namespace {

using A = Anchor;
// Opaque, so the level panel fully hides what lies beneath it, unlike the settings panel, whose
// backdrop has opacity b3, about 70 percent.
constexpr uint32_t kBackdrop = 0xf6e4f0ff;
// A different value from the kCard of the main menu's table; the unnamed namespace keeps the two
// apart.
constexpr uint32_t kCard = 0xfff3f7ff;
constexpr uint32_t kTile = 0xffffffff;
constexpr uint32_t kDisc = 0xffdbe7ff;
// Has to stay opaque: the cover lies over LevelNumber and draws the number again in
// LockCover/Number, so a see-through colour would show both.
constexpr uint32_t kCover = 0x6d5a85ff;
// Shared by the level and settings panels, and below the main menu's loading cover at 30.
constexpr int kPanelLayer = 10;

// Thumb-sized tiles, four to a page, with room above for the selection marker and arrows at the
// sides.
constexpr float kTileW = 280, kTileH = 380, kTileGap = 40;
// Four tiles and three gaps take 4 * 280 + 3 * 40 = 1240, and the extra 80 leaves 40 at each side,
// giving 1320. The height is 380 + 120 = 500, which leaves 60 above a centred tile; the selection
// marker rises 50 above the tile, so it stays inside the frame.
constexpr float kFrameW = 4 * kTileW + 3 * kTileGap + 80, kFrameH = kTileH + 120;
// Half of this is the arrows' radius, which makes them round. The whole plus 10 is their outward
// offset, so a new size keeps the gap of 10 beside the edge they are anchored to.
constexpr float kArrow = 120;

// clang-format off
const LevelPanelLook kLevelPanel{
    .panel = {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kBackdrop,
              .layer = kPanelLayer},
    .container = {.path = "", .anchor = A::Center, .y = -160, .w = 1660, .h = 720, .fill = kCard,
                  .radius = 56},
    .title = {.path = "", .anchor = A::Top, .y = -25, .w = 1000, .h = 100, .font = 72,
              .ink = kPurple},
    .pagesFrame = {.path = "", .anchor = A::Center, .y = -10, .w = kFrameW, .h = kFrameH},
    .page = {.path = "", .anchor = A::Stretch, .w = 0, .h = 0},
    .forward = {.path = "", .anchor = A::Right, .x = kArrow + 10, .w = kArrow, .h = kArrow,
                .fill = kPurple, .radius = kArrow / 2, .font = 72, .ink = kWhite,
                .caption = "\u2192"},
    .backward = {.path = "", .anchor = A::Left, .x = -kArrow - 10, .w = kArrow, .h = kArrow,
                 .fill = kPurple, .radius = kArrow / 2, .font = 72, .ink = kWhite,
                 .caption = "\u2190"},
    .hint = {.path = "", .anchor = A::Bottom, .y = 25, .w = 1200, .h = 70, .font = 44,
             .ink = kGrey},
    .back = {.path = "", .anchor = A::TopLeft, .x = 40, .y = -25, .w = 240, .h = 100,
             .fill = kGrey, .radius = 55, .font = 50, .ink = kWhite, .caption = "Back"},
    .store = {.path = "", .anchor = A::TopRight, .x = -40, .y = -25, .w = 240, .h = 100,
              .fill = kOrange, .radius = 55, .font = 50, .ink = kWhite, .caption = "Store"},
};

// An open tile: the number in a pastel disc and a play tag. A locked one: an opaque cover with
// the number, a padlock and the badge along the bottom. The marker sits above the tile so the
// cover never hides it.
constexpr LayoutRow kEntry[] = {
    {.path = "", .anchor = A::Center, .w = kTileW, .h = kTileH, .fill = kTile, .radius = 40},
    {.path = "LevelNumber", .anchor = A::Top, .y = -30, .w = 180, .h = 180, .fill = kDisc,
     .radius = 90, .font = 110, .ink = kPurple},
    {.path = "LevelNumber/PlayHint", .anchor = A::Bottom, .y = -110, .w = 200, .h = 70,
     .fill = kGreen, .radius = 35, .font = 36, .ink = kWhite, .caption = "\u25b6 PLAY"},
    {.path = "Selected", .anchor = A::Top, .y = 50, .w = 220, .h = 48, .fill = kGold,
     .radius = 24, .font = 30, .ink = kInk, .caption = "\u2605 SELECTED"},
    {.path = "LockCover", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kCover, .radius = 40},
    {.path = "LockCover/Number", .anchor = A::Top, .y = -20, .w = kTileW, .h = 100, .font = 80,
     .ink = 0xf3eafcff},
    {.path = "LockCover/ShackleLeft", .anchor = A::Center, .x = -30, .y = 35, .w = 16, .h = 50,
     .fill = kGold, .radius = 8},
    {.path = "LockCover/ShackleRight", .anchor = A::Center, .x = 30, .y = 35, .w = 16, .h = 50,
     .fill = kGold, .radius = 8},
    {.path = "LockCover/ShackleTop", .anchor = A::Center, .y = 56, .w = 76, .h = 16, .fill = kGold,
     .radius = 8},
    {.path = "LockCover/Body", .anchor = A::Center, .y = -20, .w = 120, .h = 86, .fill = kGold,
     .radius = 18},
    {.path = "UnlockBadge", .anchor = A::Bottom, .y = 16, .w = 250, .h = 74, .fill = kPink,
     .radius = 37, .font = 36, .ink = kWhite, .caption = "Unlock (ad)"},
    {.path = "TrialBadge", .anchor = A::Bottom, .y = 16, .w = 250, .h = 74, .fill = kOrange,
     .radius = 37, .font = 36, .ink = kWhite, .caption = "Try (ad)"},
};

// One volume slider, the ON/OFF toggle and the graphics choice in rows of label, arrow, value,
// arrow; the save button at the bottom.
constexpr float kRowLabelX = -300, kLeftArrowX = 60, kValueX = 230, kRightArrowX = 400;
// The columns depend on each other. A value 220 wide around 230 runs from 120 to 340, and the
// arrows, 100 wide around 60 and 400, leave 10 on either side of it. The slider, 440 wide, runs
// from 10 to 450 and so lines up with the outer edges of the arrows; its x is a plain 230 and must
// be moved by hand if kValueX changes. The two paths with Clicked in them name the graphics row's
// arrow objects, not handlers.
constexpr LayoutRow kSetting[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x120e18b3, .layer = kPanelLayer},
    {.path = "settingcontainer", .anchor = A::Center, .w = 1100, .h = 800, .fill = kCard,
     .radius = 56},
    {.path = "settingcontainer/Title", .anchor = A::Top, .y = -40, .w = 900, .h = 120, .font = 80,
     .ink = kPurple},
    {.path = "settingcontainer/VolumeLabel", .anchor = A::Center, .x = kRowLabelX, .y = 170,
     .w = 300, .h = 90, .font = 54, .ink = kInk, .align = TextAlign::Left},
    {.path = "settingcontainer/slider", .anchor = A::Center, .x = 230, .y = 170, .w = 440,
     .h = 64},
    {.path = "settingcontainer/SoundLabel", .anchor = A::Center, .x = kRowLabelX, .y = 30,
     .w = 300, .h = 90, .font = 54, .ink = kInk, .align = TextAlign::Left},
    {.path = "settingcontainer/backWardBtn", .anchor = A::Center, .x = kLeftArrowX, .y = 30,
     .w = 100, .h = 100, .fill = kPurple, .radius = 50, .font = 60, .ink = kWhite,
     .caption = "\u2190"},
    {.path = "settingcontainer/onoff", .anchor = A::Center, .x = kValueX, .y = 30, .w = 220,
     .h = 100, .fill = kShade, .radius = 50, .font = 54, .ink = kGold},
    {.path = "settingcontainer/forWardBtn", .anchor = A::Center, .x = kRightArrowX, .y = 30,
     .w = 100, .h = 100, .fill = kPurple, .radius = 50, .font = 60, .ink = kWhite,
     .caption = "\u2192"},
    {.path = "settingcontainer/GraphicsLabel", .anchor = A::Center, .x = kRowLabelX, .y = -120,
     .w = 300, .h = 90, .font = 54, .ink = kInk, .align = TextAlign::Left},
    {.path = "settingcontainer/OnBackButtonClickedGraphic", .anchor = A::Center,
     .x = kLeftArrowX, .y = -120, .w = 100, .h = 100, .fill = kPurple, .radius = 50, .font = 60,
     .ink = kWhite, .caption = "\u2190"},
    {.path = "settingcontainer/graphicsText", .anchor = A::Center, .x = kValueX, .y = -120,
     .w = 220, .h = 100, .fill = kShade, .radius = 50, .font = 48, .ink = kGold},
    {.path = "settingcontainer/OnForwardButtonClickedGraphic", .anchor = A::Center,
     .x = kRightArrowX, .y = -120, .w = 100, .h = 100, .fill = kPurple, .radius = 50, .font = 60,
     .ink = kWhite, .caption = "\u2192"},
    {.path = "settingcontainer/saveBtnSetting", .anchor = A::Bottom, .y = 50, .w = 400, .h = 124,
     .fill = kGreen, .radius = 62, .font = 56, .ink = kWhite, .caption = "Save"},
};
// clang-format on

}  // namespace

// Every row in this set has an empty path, meaning the very object it is applied to, so the caller
// matches each field to its object.
const LevelPanelLook& LevelPanelLayout() {
    return kLevelPanel;
}

// Paths start at the tile. Its own row has no x, which comes from LevelEntryX for each slot.
// UnlockBadge and TrialBadge fill the same spot, so a tile should show at most one of them.
std::span<const LayoutRow> LevelEntryLayout() {
    return kEntry;
}

// Gives the x of a tile's centre, measured from the middle of the page, so that a part-filled page
// is centred too. Slots count from 0, and onPage must be at least 1 because onPage - 1 is unsigned
// and wraps at zero.
float LevelEntryX(size_t slot, size_t onPage) {
    const float step = kTileW + kTileGap;
    // With four tiles the step is 320 and the middle is slot 1.5, giving -480, -160, 160 and 480;
    // a lone tile gets 0. The work is done in float because an integer division would lose the
    // half for even counts, and an unsigned subtraction could not go negative for the left-hand
    // slots.
    return (static_cast<float>(slot) - static_cast<float>(onPage - 1) / 2.0f) * step;
}

// Paths start at the settings panel itself, whose empty-path row stretches it over its parent as
// the dimmed backdrop.
std::span<const LayoutRow> SettingPanelLayout() {
    return kSetting;
}

}  // namespace momsim::scenes
