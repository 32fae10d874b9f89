#pragma once

#include <cstdint>
#include <span>

#include "platform/object.h"
#include "platform/ui.h"

// Where each screen's elements sit on the 1920x1080 reference canvas of a phone held sideways,
// and how they look: one table per screen, applied where the screen's objects are built.
namespace momsim::scenes {

// The colours the screens share (0xRRGGBBAA).
inline constexpr uint32_t kInk = 0x2b2233ff;
inline constexpr uint32_t kWhite = 0xffffffff;
inline constexpr uint32_t kGold = 0xffd24aff;
inline constexpr uint32_t kPink = 0xff6f91ff;
inline constexpr uint32_t kGreen = 0x3fb67cff;
inline constexpr uint32_t kOrange = 0xff9f43ff;
inline constexpr uint32_t kPurple = 0x7b5cd6ff;
inline constexpr uint32_t kGrey = 0x9a93a6ff;
inline constexpr uint32_t kShade = 0x3b3048ff;

// Anchor presets: the anchor point and the pivot are the same corner or edge. Stretch fills the
// parent (size then insets it); the bars run along one edge.
enum class Anchor {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
    Stretch,
    TopBar,
    BottomBar
};

struct LayoutRow {
    const char* path;  // below the screen's root; "" is the root itself
    Anchor anchor = Anchor::Center;
    float x = 0, y = 0;      // anchored position, y up
    float w = 100, h = 100;  // size (stretch: added to the parent's size)
    uint32_t fill = 0;       // 0xRRGGBBAA of the element's Image; 0 leaves it without one
    const char* sprite = "";
    float radius = 0;     // rounded corners of the Image
    float font = 0;       // the Text's size; 0 leaves the Text as it is
    uint32_t ink = kInk;  // the Text's colour
    TextAlign align = TextAlign::Center;
    const char* caption = nullptr;  // a label for an element that has no Text of its own
    int layer = 0;  // non-zero: the element and its children draw above lower layers (a Canvas)
};

// Sets each row's RectTransform and look on the objects below `root`. A row naming no object
// is a mistake in the table and fails loudly.
void ApplyLayout(GameObject& root, std::span<const LayoutRow> rows);
// The same, below the object at `path` under root.
void ApplyLayout(GameObject& root, const char* path, std::span<const LayoutRow> rows);

// Every screen of MainGame, below its "GameManager" root; the advert notices and the shared
// popup, below their managers' roots.
void LayOutMainGame(GameObject& gameManager);
void LayOutAdNotices(GameObject& adsManager);
void LayOutSharedPopup(GameObject& popUpManager);

// MainGame: the walking HUD, the briefing, the pause menus (each applied to its panel), the
// coins popup and the fader (the doctor's panel has its own table); the objective line of a level.
std::span<const LayoutRow> MainGameHudLayout();
std::span<const LayoutRow> BriefingLayout();
std::span<const LayoutRow> PauseMenuLayout();
std::span<const LayoutRow> CoinsPopupLayout();
std::span<const LayoutRow> ObjectiveLineLayout();
// The completion screen, below its "completeManager" root: the panel and the wheel.
void LayOutLevelComplete(GameObject& completeManager);
std::span<const LayoutRow> CompletePanelLayout();
std::span<const LayoutRow> WheelPanelLayout();
// Persistent managers: the advert notices and the shared popup.
std::span<const LayoutRow> AdNoticesLayout();
std::span<const LayoutRow> SharedPopupLayout();

}  // namespace momsim::scenes
