#include <string>

#include "economy/wheel_part.h"
#include "platform/engine.h"
#include "scenes/layout_edges.h"
#include "scenes/layouts.h"
#include "scenes/level_complete_scene.h"

namespace momsim::scenes {

namespace {

using A = Anchor;
constexpr uint32_t kDim = 0x120e18d9;
constexpr uint32_t kCard = 0xfffaf5ff;
constexpr int kPanelLayer = 10;
constexpr int kCoverLayer = 20;

// The wheel sits left of centre, its offers in a column on the right, within a thumb's reach.
constexpr float kWheelX = -330, kWheelY = -120;  // low enough to leave the top to the banner
constexpr float kDiscSize = 640;
constexpr float kRingSize = 740;
constexpr float kColumnX = -230;

// The completion panel: the title and the coins paid on a card, the spin offer under them, and
// the navigation buttons along the bottom once the offer is declined.
// clang-format off
constexpr LayoutRow kComplete[] = {
    {.path = "Canvas", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/loadingpanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kDim,
     .layer = kCoverLayer},
    {.path = "Canvas/loadingpanel/Message", .anchor = A::Center, .w = 800, .h = 120, .font = 60,
     .ink = kWhite},
    {.path = "Canvas/conpletepanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x120e18ff,
     .layer = kCoverLayer},
    {.path = "Canvas/CompletePanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kDim,
     .layer = kPanelLayer},
    {.path = "Canvas/CompletePanel/completecontainer", .anchor = A::Center, .y = -110, .w = 1160,
     .h = 820,
     .fill = kCard, .radius = 48},
    {.path = "Canvas/CompletePanel/completecontainer/COMPLETEUI[0]", .anchor = A::Top, .y = -50,
     .w = 1000, .h = 130, .font = 84, .ink = kPurple},
    {.path = "Canvas/CompletePanel/completecontainer/COMPLETEUI[1]", .anchor = A::Top, .y = -210,
     .w = 520, .h = 130, .fill = kShade, .radius = 65},
    {.path = "Canvas/CompletePanel/completecontainer/COMPLETEUI[1]/totalincome",
     .anchor = A::Stretch, .w = -60, .h = 0, .font = 70, .ink = kGold},
    {.path = "Canvas/CompletePanel/completecontainer/TWOBTN[0]", .anchor = A::Center, .y = -20,
     .w = 640, .h = 130, .fill = kGreen, .radius = 65, .font = 52, .ink = kWhite,
     .caption = "Spin the wheel (ad)"},
    {.path = "Canvas/CompletePanel/completecontainer/NOTHANKS", .anchor = A::Center, .y = -150,
     .w = 400, .h = 100, .fill = kGrey, .radius = 50, .font = 44, .ink = kWhite,
     .caption = "No thanks"},
    {.path = "Canvas/CompletePanel/completecontainer/XBUTTON", .anchor = A::TopRight, .x = -24,
     .y = -24, .w = 96, .h = 96, .fill = kPink, .radius = 48, .font = 60, .ink = kWhite,
     .caption = "\u00d7"},
    {.path = "Canvas/CompletePanel/completecontainer/MENU", .anchor = A::Bottom, .x = -370, .y = 60,
     .w = 320, .h = 124, .fill = kPurple, .radius = 62, .font = 52, .ink = kWhite,
     .caption = "Home"},
    {.path = "Canvas/CompletePanel/completecontainer/REPLAY", .anchor = A::Bottom, .y = 60,
     .w = 320, .h = 124, .fill = kOrange, .radius = 62, .font = 52, .ink = kWhite,
     .caption = "Replay"},
    {.path = "Canvas/CompletePanel/completecontainer/NEXT", .anchor = A::Bottom, .x = 370, .y = 60,
     .w = 320, .h = 124, .fill = kGreen, .radius = 62, .font = 52, .ink = kWhite,
     .caption = "Next"},
};
// clang-format on

// The wheel panel: the disc and its ring of lights, the pointer at the top, the prize label
// above it, and the coins, offers and countdown in the right-hand column.
// clang-format off
constexpr LayoutRow kWheel[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kDim, .layer = kPanelLayer},
    {.path = "winParticles", .anchor = A::Center, .x = kWheelX, .y = kWheelY, .w = 800, .h = 800,
     .fill = 0xffd24a55, .radius = 400},
    // The lights' ring is drawn by its lights alone, so it never covers the disc.
    {.path = "lightsParent", .anchor = A::Center, .x = kWheelX, .y = kWheelY, .w = kRingSize,
     .h = kRingSize},
    {.path = "wheelToRotate", .anchor = A::Center, .x = kWheelX, .y = kWheelY, .w = kDiscSize,
     .h = kDiscSize,
     .fill = 0x5a3d7aff, .radius = kDiscSize / 2},
    {.path = "wheelToRotate/wheelPartsParent", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "pointer", .anchor = A::Center, .x = kWheelX, .y = kWheelY + kDiscSize / 2 - 10,
     .w = 56,
     .h = 96, .fill = 0xe8394dff, .radius = 14},
    {.path = "selectedText", .anchor = A::Top, .x = kWheelX, .y = -kBannerRoom, .w = 420, .h = 72, .font = 52,
     .ink = kGold},
    {.path = "coinsText", .anchor = A::Right, .x = kColumnX, .y = 260, .w = 440, .h = 120,
     .fill = kShade, .radius = 60, .font = 66, .ink = kGold},
    {.path = "spinButton", .anchor = A::Right, .x = kColumnX, .y = 70, .w = 440, .h = 150,
     .fill = kGreen, .radius = 75, .font = 66, .ink = kWhite, .caption = "SPIN"},
    {.path = "SPINREWARDBTN", .anchor = A::Right, .x = kColumnX, .y = 70, .w = 440, .h = 150,
     .fill = kPurple, .radius = 75, .font = 48, .ink = kWhite, .caption = "Spin again (ad)"},
    {.path = "reward2x", .anchor = A::Right, .x = kColumnX, .y = -130, .w = 440, .h = 170,
     .fill = kCard, .radius = 36},
    {.path = "reward2x/Label", .anchor = A::TopLeft, .x = 30, .y = -18, .w = 220, .h = 60,
     .font = 40, .ink = kInk, .align = TextAlign::Left},
    {.path = "reward2x/Amount", .anchor = A::BottomLeft, .x = 30, .y = 18, .w = 160, .h = 80,
     .font = 64, .ink = kOrange, .align = TextAlign::Left},
    {.path = "reward2x/TwoXbutton", .anchor = A::Right, .x = -24, .w = 180, .h = 120,
     .fill = kOrange, .radius = 60, .font = 44, .ink = kWhite, .caption = "Watch"},
    {.path = "nothanksbtn", .anchor = A::Right, .x = kColumnX, .y = -310, .w = 440, .h = 110,
     .fill = kGrey, .radius = 55, .font = 46, .ink = kWhite, .caption = "No thanks"},
    {.path = "timer4Spin", .anchor = A::Right, .x = kColumnX, .y = -470, .w = 440, .h = 100,
     .fill = kShade, .radius = 50},
    {.path = "timer4Spin/timerText", .anchor = A::Stretch, .w = -40, .h = 0, .font = 44,
     .ink = kWhite},
};
// clang-format on

// One segment's label box and its prize; dark and light segments take turns round the disc.
// clang-format off
constexpr LayoutRow kSegmentDark[] = {
    {.path = "", .anchor = A::Center, .w = 140, .h = 70, .fill = 0x7b5cd6ff, .radius = 22},
    {.path = "valueText", .anchor = A::Stretch, .w = -8, .h = 0, .font = 30, .ink = kWhite},
};
constexpr LayoutRow kSegmentLight[] = {
    {.path = "", .anchor = A::Center, .w = 140, .h = 70, .fill = 0xff9fb8ff, .radius = 22},
    {.path = "valueText", .anchor = A::Stretch, .w = -8, .h = 0, .font = 30, .ink = kInk},
};
constexpr LayoutRow kPin[] = {
    {.path = "", .anchor = A::Center, .w = 20, .h = 20, .fill = 0xffffffff, .radius = 10},
};
// No fill of its own: a light shows the colour of its on or off sprite.
constexpr LayoutRow kLight[] = {
    {.path = "", .anchor = A::Center, .w = 30, .h = 30},
};
// clang-format on

// Places an element on its ring from where its object stands in the wheel's own units.
void OnRing(GameObject& g, float unitsToCanvas) {
    if (auto* rt = g.GetComponent<RectTransform>())
        rt->anchoredPosition = {g.transform.localPosition().x * unitsToCanvas,
                                g.transform.localPosition().y * unitsToCanvas, 0};
}

}  // namespace

void LayOutLevelComplete(GameObject& completeManager) {
    ApplyLayout(completeManager, kComplete);
    GameObject* panel = completeManager.FindChild("Canvas")->FindChild("SpainWheelPanel");
    MOMSIM_CHECK(panel, "the completion screen has its wheel panel");
    ApplyLayout(*panel, kWheel);
    // Segments and pins turn with the disc: the wheel keeps them on their rings as it turns.
    GameObject* disc = panel->FindChild("wheelToRotate");
    GameObject* parts = disc->FindChild("wheelPartsParent");
    for (size_t i = 0; i < parts->childCount(); ++i)
        ApplyLayout(*parts->GetChild(i), i % 2 ? kSegmentLight : kSegmentDark);
    for (const Ref<GameObject>& child : disc->children())
        if (child && child->GetComponent<DotForSound>()) ApplyLayout(*child, kPin);
    GameObject* lights = panel->FindChild("lightsParent");
    for (const Ref<GameObject>& light : lights->children()) {
        ApplyLayout(*light, kLight);
        OnRing(*light, kRingSize / 2 / kRimLightRadius);
    }
}

std::span<const LayoutRow> CompletePanelLayout() {
    return kComplete;
}
std::span<const LayoutRow> WheelPanelLayout() {
    return kWheel;
}

}  // namespace momsim::scenes
