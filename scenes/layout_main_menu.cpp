/*
 * Places and styles everything on the main menu screen from constexpr tables of rows, each row
 * naming its object by a path from the root the table is applied to. LayOutMainMenu first applies
 * the whole-screen table, which sets up the panels and the boxes of the three mode cards. It then
 * walks the cards and applies a second table whose paths start at the card, so one set of rows
 * serves all three. A one-row table follows for cards that carry an unlock button. The tables are
 * never written to, and MainMenuLayout gives callers a read-only view of the first.
 */
#include <iterator>
#include <string>

#include "platform/check.h"
#include "scenes/layout_edges.h"
#include "scenes/main_menu_scene.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

namespace {

using A = Anchor;
// Colours are red, green, blue, then opacity in the last byte, so ff is opaque. This one fills the
// Canvas and is the only background of the menu, mode, store, exit and rate-us panels, whose own
// rows have no fill. Two of those panels active at once would therefore show through each other.
constexpr uint32_t kBlush = 0xfde7efff;
constexpr uint32_t kCard = 0xfffaf5ff;
constexpr uint32_t kTeal = 0x3aaeb5ff;
// The buttons filled with this and with kLavender take kShade as their ink, where the stronger
// fills such as kTeal take kWhite. Keep the two pale if they change, or the text on them loses its
// contrast.
constexpr uint32_t kSky = 0xa9d8ffff;
constexpr uint32_t kLavender = 0xd9ccffff;
// Softer than kShade, for the small description line of a mode card, so that its title stands out
// above it.
constexpr uint32_t kSoftInk = 0x5a4e66ff;
// Above layer 10, which the level and settings panels use, so the loading cover hides them too.
constexpr int kCoverLayer = 30;

// The main menu: the title high up, Play in the middle under the thumbs, the other panels in a
// row below it, the links in the bottom-left corner, the wallet
// top-left and the exit top-right, all below the banner. Then the mode panel's three cards, the
// store card, the exit question, the rate-us frame and the loading cover.
// clang-format off
constexpr LayoutRow kMainMenu[] = {
    {.path = "Canvas", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kBlush},
    {.path = "Canvas/menupanel", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/menupanel/menuPanelUIElements[0]", .anchor = A::Top, .y = -kBannerRoom,
     .w = 1200, .h = 180, .font = 130, .ink = kPurple},
    {.path = "Canvas/menupanel/menuPanelUIElements[1]", .anchor = A::Center, .y = 20, .w = 640,
     .h = 210, .fill = kPink, .radius = 105, .font = 110, .ink = kWhite},
    {.path = "Canvas/menupanel/menuPanelUIElements[2]", .anchor = A::Center, .x = -440, .y = -250,
     .w = 380, .h = 150, .fill = kPurple, .radius = 75, .font = 58, .ink = kWhite},
    {.path = "Canvas/menupanel/menuPanelUIElements[3]", .anchor = A::Center, .y = -250, .w = 380,
     .h = 150, .fill = kOrange, .radius = 75, .font = 58, .ink = kWhite},
    {.path = "Canvas/menupanel/menuPanelUIElements[4]", .anchor = A::Center, .x = 440, .y = -250,
     .w = 380, .h = 150, .fill = kTeal, .radius = 75, .font = 58, .ink = kWhite},
    {.path = "Canvas/menupanel/menuPanelUIElements[5]", .anchor = A::BottomLeft, .x = 50, .y = 50,
     .w = 340, .h = 110, .fill = kSky, .radius = 55, .font = 44, .ink = kShade},
    {.path = "Canvas/menupanel/menuPanelUIElements[6]", .anchor = A::BottomLeft, .x = 420, .y = 50,
     .w = 260, .h = 110, .fill = kLavender, .radius = 55, .font = 44, .ink = kShade},
    {.path = "Canvas/menupanel/menuPanelUIElements[7]", .anchor = A::TopRight, .x = -40,
     .y = -kBannerRoom,
     .w = 200, .h = 110, .fill = kGrey, .radius = 55, .font = 50, .ink = kWhite},
    {.path = "Canvas/menupanel/menuPanelUIElements[8]", .anchor = A::TopLeft, .x = 40,
     .y = -kBannerRoom,
     .w = 320, .h = 104, .fill = kShade, .radius = 52},
    {.path = "Canvas/menupanel/menuPanelUIElements[8]/coins[0]", .anchor = A::Stretch, .w = -40,
     .h = 0, .font = 56, .ink = kGold},

    {.path = "Canvas/modePanel", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/modePanel/modecontainer", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[0]", .anchor = A::Top, .y = -kBannerRoom,
     .w = 860,
     .h = 140, .font = 84, .ink = kPurple},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[1]", .anchor = A::Center, .y = -95,
     .w = 1740, .h = 580},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[1]/modeonly[0]", .anchor = A::Center,
     .x = -580, .w = 520, .h = 580, .fill = 0xd6f3e6ff, .radius = 48},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[1]/modeonly[1]", .anchor = A::Center,
     .w = 520, .h = 580, .fill = 0xffe3ccff, .radius = 48},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[1]/modeonly[2]", .anchor = A::Center,
     .x = 580, .w = 520, .h = 580, .fill = 0xe6dcffff, .radius = 48},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[2]", .anchor = A::TopLeft, .x = 40,
     .y = -kBannerRoom, .w = 240, .h = 110, .fill = kPurple, .radius = 55, .font = 50, .ink = kWhite},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[3]", .anchor = A::TopRight, .x = -40,
     .y = -kBannerRoom, .w = 240, .h = 110, .fill = kOrange, .radius = 55, .font = 50, .ink = kWhite},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[4]", .anchor = A::TopLeft, .x = 310,
     .y = -kBannerRoom, .w = 300, .h = 104, .fill = kShade, .radius = 52},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[4]/coins[1]", .anchor = A::Stretch,
     .w = -40, .h = 0, .font = 56, .ink = kGold},
    {.path = "Canvas/modePanel/modecontainer/modePanelUI[5]", .anchor = A::BottomRight, .x = -40,
     .y = 40, .w = 400, .h = 100, .fill = kSky, .radius = 50, .font = 42, .ink = kShade},

    {.path = "Canvas/storepanel", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/storepanel/storecontainer", .anchor = A::Center, .y = -110, .w = 1100,
     .h = 800,
     .fill = kCard, .radius = 48},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[0]", .anchor = A::Top, .y = -40, .w = 900,
     .h = 130, .font = 96, .ink = kPurple},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[1]", .anchor = A::Top, .y = -190, .w = 420,
     .h = 110, .fill = kShade, .radius = 55},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[1]/coins[2]", .anchor = A::Stretch,
     .w = -40, .h = 0, .font = 60, .ink = kGold},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[2]", .anchor = A::Center, .y = -60,
     .w = 700, .h = 230, .fill = kGreen, .radius = 60},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[2]/Amount", .anchor = A::Top, .y = -24,
     .w = 600, .h = 110, .font = 90, .ink = kWhite},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[2]/Watch", .anchor = A::Bottom, .y = 24,
     .w = 600, .h = 70, .font = 46, .ink = kWhite},
    {.path = "Canvas/storepanel/storecontainer/StoreUI[3]", .anchor = A::Bottom, .y = 50, .w = 340,
     .h = 120, .fill = kPurple, .radius = 60, .font = 54, .ink = kWhite},

    {.path = "Canvas/exitpanel", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/exitpanel/exitcontainer", .anchor = A::Center, .w = 1000, .h = 560,
     .fill = kCard, .radius = 48},
    {.path = "Canvas/exitpanel/exitcontainer/Question", .anchor = A::Top, .y = -90, .w = 900,
     .h = 160, .font = 66, .ink = kShade},
    {.path = "Canvas/exitpanel/exitcontainer/YesButton", .anchor = A::Bottom, .x = -220, .y = 70,
     .w = 360, .h = 130, .fill = kPink, .radius = 65, .font = 58, .ink = kWhite},
    {.path = "Canvas/exitpanel/exitcontainer/NoButton", .anchor = A::Bottom, .x = 220, .y = 70,
     .w = 360, .h = 130, .fill = kGreen, .radius = 65, .font = 58, .ink = kWhite},

    {.path = "Canvas/rateuspanel", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Canvas/rateuspanel/rateuscontainer", .anchor = A::Center, .w = 1100, .h = 720,
     .fill = kCard, .radius = 48},

    {.path = "Canvas/loadingPanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x6a4fc4ff,
     .layer = kCoverLayer},
    {.path = "Canvas/loadingPanel/Message", .anchor = A::Center, .w = 900, .h = 140, .font = 76,
     .ink = kWhite},
};

// One mode card: its number badge, title and line, the marker along its bottom edge and the
// lock cover over the whole card.
constexpr LayoutRow kModeEntry[] = {
    {.path = "Label", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "Label/Number", .anchor = A::Top, .y = -30, .w = 150, .h = 150, .fill = kPink,
     .radius = 75, .font = 86, .ink = kWhite},
    {.path = "Label/Title", .anchor = A::Top, .y = -200, .w = 480, .h = 100, .font = 62,
     .ink = kShade},
    {.path = "Label/Line", .anchor = A::Top, .y = -305, .w = 470, .h = 120, .font = 34,
     .ink = kSoftInk},
    {.path = "SelectionMarker", .anchor = A::Bottom, .y = 40, .w = 300, .h = 90, .fill = kGold,
     .radius = 45, .font = 46, .ink = kShade},
    {.path = "LockCover", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x4a3d5cff, .radius = 48},
    {.path = "LockCover/Name", .anchor = A::Center, .y = 150, .w = 480, .h = 100, .font = 62,
     .ink = 0xffc2d6ff},
    {.path = "LockCover/Padlock", .anchor = A::Center, .y = -70, .w = 420, .h = 120, .font = 70,
     .ink = kWhite},
};
// Kept out of kModeEntry because the button is optional on a card. It fits under the padlock:
// LockCover is as tall as the 580 card, so its lower edge is at -290. The button, 140 high around
// -200, runs from -270 to -130, leaving 20 below it and meeting the padlock's lower edge, -70 - 60
// = -130. Making either one taller means moving the other.
constexpr LayoutRow kUnlockButton[] = {
    {.path = "LockCover/WatchToUnlock", .anchor = A::Center, .y = -200, .w = 450, .h = 140,
     .fill = kGreen, .radius = 70, .font = 42, .ink = kWhite},
};
// clang-format on

}  // namespace

// Expects the object that holds Canvas, with the mode cards already in place under it, because the
// second half looks them up by name and lays out the ones it finds.
void LayOutMainMenu(GameObject& mainMenu) {
    ApplyLayout(mainMenu, kMainMenu);
    // The name built here has to match the modePanelUI[1] paths in kMainMenu, so renumbering the
    // mode panel's elements means changing both. Canvas, modePanel and modecontainer must exist,
    // as each result is used at once to find the next; the check below covers the last step.
    GameObject* row = mainMenu.FindChild("Canvas")
                          ->FindChild("modePanel")
                          ->FindChild("modecontainer")
                          ->FindChild(kit::Indexed("modePanelUI", 1));
    MOMSIM_CHECK(row, "the mode panel has its row of mode cards");
    // The loop takes however many cards there are, but kMainMenu has box rows for modeonly[0] to
    // modeonly[2] only. Those are 520 wide at x -580, 0 and 580, which leaves gaps of 60 and spans
    // 1680 of the row's 1740. A fourth card would get its inner parts here but no box, and needs a
    // row of its own and narrower neighbours.
    for (const Ref<GameObject>& entry : row->children()) {
        // An empty reference among the children is passed over, since the calls below dereference
        // the entry.
        if (!entry) continue;
        // kModeEntry has no row with an empty path, so the card itself keeps the position, size
        // and fill that kMainMenu gave it.
        ApplyLayout(*entry, kModeEntry);
        // LockCover is required on each card, locked or not, while WatchToUnlock may be absent.
        if (entry->FindChild("LockCover")->FindChild("WatchToUnlock"))
            ApplyLayout(*entry, kUnlockButton);
    }
}

// The view points at a constant with static storage, so it stays valid for the whole run. It
// includes the boxes of the mode cards but not the rows of kModeEntry and kUnlockButton, so
// whoever inspects the menu through it does not see what is inside a card.
std::span<const LayoutRow> MainMenuLayout() {
    return kMainMenu;
}

}  // namespace momsim::scenes
