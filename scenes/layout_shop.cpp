#include <array>
#include <deque>
#include <string>
#include <vector>

#include "economy/doctor_manager.h"
#include "scenes/doctor_panel.h"
#include "scenes/layout_edges.h"
#include "scenes/layouts.h"

namespace momsim::scenes {

namespace {

using A = Anchor;
constexpr uint32_t kShelf = 0xf3ebf7ff;  // behind a page
constexpr uint32_t kItem = 0xffffffff;
constexpr uint32_t kDim = 0x120e18a6;
constexpr uint32_t kCard = 0xfffaf5ff;
constexpr uint32_t kHand = 0xffd24aff;

// The panel: coins and close along the top, the seven tabs below them, the page on the left and
// the shopping list on the right.
// It sits low enough to leave the top of the screen to the banner.
constexpr float kPanelW = 1760, kPanelH = 850, kPanelY = -105;
constexpr float kMargin = 30;
constexpr float kTabY = -150, kTabW = 228, kTabH = 110, kTabGap = 12;
constexpr float kPageW = 1180, kPageH = 550;
constexpr float kListW = 490;
// Six items a page, three across and two down.
constexpr float kItemW = 356, kItemH = 245, kItemGapX = 26, kItemGapY = 28;
// One line of the shopping list: the line height of its text (the window's font is one size
// high from line to line), so icons and ticks stand beside their lines.
constexpr float kListFont = 30, kRowH = kListFont;
constexpr float kListTop = 72, kListTextX = 62, kIcon = 24, kTick = 28;

// Each item's picture on its card, in catalogue order: suits as folded squares, food as its
// colour, pills as capsules.
struct ItemLook {
    uint32_t fill;
    float w, h, radius;
};
constexpr ItemLook Suit(uint32_t c) {
    return {c, 84, 72, 14};
}
constexpr ItemLook Food(uint32_t c) {
    return {c, 76, 76, 38};
}
constexpr ItemLook Pill(uint32_t c) {
    return {c, 104, 44, 22};
}
constexpr std::array<ItemLook, 30> kItemLooks = {
    Suit(0x2f3e6bff), Suit(0xe8e4dcff), Suit(0xd84343ff), Suit(0x8a8f99ff), Suit(0xf06fa4ff),
    Suit(0x3fb67cff),  // the track suits; the second is white, the sixth green
    Food(0xffd84dff), Food(0xc2185bff), Food(0x7e57c2ff), Food(0xffa726ff), Food(0xe53935ff),
    Food(0x43a047ff),  // fruit
    Food(0xfff176ff), Food(0xffca28ff), Food(0xf1e3c4ff), Food(0xf48fb1ff), Food(0xbbdefbff),
    Food(0xf8bbd0ff),  // dairy
    Food(0xd7a86eff), Food(0x6d4c41ff), Food(0xf3e5c0ff), Food(0xffb300ff), Food(0xe0a96dff),
    Food(0xc5e1a5ff),  // other food
    Pill(0x4fc3f7ff), Pill(0xba68c8ff), Pill(0x81c784ff), Pill(0xff8a65ff), Pill(0x9575cdff),
    Pill(0x4db6acff),  // pills
};

// The page-local top-left corner of grid cell `slot`.
float CellX(int slot) {
    return 20 + static_cast<float>(slot % 3) * (kItemW + kItemGapX);
}
float CellY(int slot) {
    return -20 - static_cast<float>(slot / 3) * (kItemH + kItemGapY);
}
float TabCenterX(int tab) {
    return -kPanelW / 2 + kMargin + static_cast<float>(tab) * (kTabW + kTabGap) + kTabW / 2;
}
constexpr float kTabCenterY = kPanelH / 2 + kTabY - kTabH / 2;

// Row of the shopping list each icon stands on: the icons of one level are a group.
constexpr std::array<int, 13> kIconRow = {0, 0, 1, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3};

constexpr std::array<const char*, 7> kPages = {
    "CoinsButtonUI", "ClothButtonUI",      "HealthButtonUI", "FruitButtonUI",
    "DairyButtonUI", "OtherOtherButtonUI", "PillButtonUI"};

// A pointing hand: over an item slot of its page, or over a tab.
struct HandAt {
    const char* path;
    bool onTab;
    int where;
};
constexpr HandAt kHands[] = {
    {"HealthButtonUI/Appointment_tutorial_Hand[0]", false, 0},
    {"Hints/Appointment_tutorial_Hand[1]", true, 2},
    {"ClothButtonUI/Cloth_tutorial_Hand[0]", false, 1},
    {"PillButtonUI/Pill_tutorial_Hand[0]", false, 5},
    {"FruitButtonUI/tutorial_Hand_Fruit[0]", false, 0},
    {"FruitButtonUI/tutorial_Hand_Fruit[1]", false, 2},
    // The later shelves' hands wait on their tabs.
    {"Hints/tutorial_Hand_Dairy[0]", true, 4},
    {"Hints/tutorial_Hand_Dairy[1]", true, 4},
    {"Hints/tutorial_Hand_OtherFood[0]", true, 5},
    {"Hints/tutorial_Hand_OtherFood[1]", true, 5},
};

// The rows are built once from the catalogue and the fixed parts; the strings they point at
// live as long as the table.
struct Table {
    std::deque<std::string> text;  // a deque never moves what it holds, so c_str() stays good
    std::vector<LayoutRow> rows;

    const char* Keep(std::string s) {
        text.push_back(std::move(s));
        return text.back().c_str();
    }
    void Add(LayoutRow row) { rows.push_back(row); }
};

std::string Indexed(const char* field, size_t i) {
    return std::string(field) + "[" + std::to_string(i) + "]";
}

std::string Caption(const char* buttonName) {
    std::string s = buttonName;
    if (s.ends_with("Button")) s.resize(s.size() - 6);
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

void AddItem(Table& t, const std::string& path, int slot, uint32_t fill, const char* caption) {
    t.Add({.path = t.Keep(path),
           .anchor = A::TopLeft,
           .x = CellX(slot),
           .y = CellY(slot),
           .w = kItemW,
           .h = kItemH,
           .fill = fill,
           .radius = 28,
           .font = 44,
           .ink = kInk,
           .caption = caption});
}

Table Build() {
    Table t;
    t.Add({.path = "",
           .anchor = A::Center,
           .y = kPanelY,
           .w = kPanelW,
           .h = kPanelH,
           .fill = kCard,
           .radius = 48,
           .layer = 10});
    t.Add({.path = "AllCoinsText[2]",
           .anchor = A::TopLeft,
           .x = kMargin,
           .y = -30,
           .w = 320,
           .h = 100,
           .fill = 0x3b3048ff,
           .radius = 50,
           .font = 54,
           .ink = 0xffd24aff});
    t.Add({.path = "CloseButton",
           .anchor = A::TopRight,
           .x = -24,
           .y = -24,
           .w = 96,
           .h = 96,
           .fill = kPink,
           .radius = 48,
           .font = 60,
           .ink = kWhite,
           .caption = "\u00d7"});

    // Tabs; their icon and label grey out with them.
    t.Add({.path = "Tabs", .anchor = A::Stretch, .w = 0, .h = 0});
    for (size_t i = 0; i < kPages.size(); ++i) {
        const std::string tab = "Tabs/" + Indexed("AllButtons", i);
        t.Add({.path = t.Keep(tab),
               .anchor = A::TopLeft,
               .x = kMargin + static_cast<float>(i) * (kTabW + kTabGap),
               .y = kTabY,
               .w = kTabW,
               .h = kTabH,
               .fill = kPurple,
               .radius = 30});
        t.Add({.path = t.Keep(tab + "/Icon"),
               .anchor = A::Left,
               .x = 14,
               .w = 52,
               .h = 52,
               .fill = 0xffffff55,
               .sprite = i == 0 ? "icon:coin" : "",
               .radius = 26});
        t.Add({.path = t.Keep(tab + "/Label"),
               .anchor = A::Stretch,
               .x = 30,
               .w = -76,
               .h = 0,
               .font = 34,
               .ink = kWhite});
    }

    for (const char* page : kPages)
        t.Add({.path = page,
               .anchor = A::BottomLeft,
               .x = kMargin,
               .y = kMargin,
               .w = kPageW,
               .h = kPageH,
               .fill = kShelf,
               .radius = 32});

    // The coins page: the two advert offers with their counts, the four assets for sale.
    t.Add({.path = "CoinsButtonUI/Coins2kButton",
           .anchor = A::TopLeft,
           .x = 20,
           .y = -20,
           .w = 610,
           .h = 200,
           .fill = kGreen,
           .radius = 28,
           .font = 44,
           .ink = kWhite,
           .caption = "2000 coins: watch 2 ads"});
    t.Add({.path = "CoinsButtonUI/Coins4kButton",
           .anchor = A::TopRight,
           .x = -20,
           .y = -20,
           .w = 610,
           .h = 200,
           .fill = kGreen,
           .radius = 28,
           .font = 44,
           .ink = kWhite,
           .caption = "4000 coins: watch 4 ads"});
    t.Add({.path = "CoinsButtonUI/Rewardedtext[0]",
           .anchor = A::TopLeft,
           .x = 20,
           .y = -230,
           .w = 610,
           .h = 60,
           .font = 40,
           .ink = kInk});
    t.Add({.path = "CoinsButtonUI/Rewardedtext[1]",
           .anchor = A::TopRight,
           .x = -20,
           .y = -230,
           .w = 610,
           .h = 60,
           .font = 40,
           .ink = kInk});
    const auto assets = DoctorManager::Assets();
    for (size_t i = 0; i < assets.size(); ++i) {
        const float x = 20 + static_cast<float>(i) * 310;
        t.Add({.path = t.Keep("CoinsButtonUI/" + Indexed("ButtonSelling", i)),
               .anchor = A::BottomLeft,
               .x = x,
               .y = 20,
               .w = 290,
               .h = 220,
               .fill = kOrange,
               .radius = 28,
               .font = 40,
               .ink = kWhite,
               .caption = t.Keep("Sell " + std::string(assets[i].name) + "\n" +
                                 std::to_string(assets[i].value) + "$")});
        t.Add({.path = t.Keep("CoinsButtonUI/" + Indexed("SellingCoinsAnimation", i)),
               .anchor = A::BottomLeft,
               .x = x + 170,
               .y = 170,
               .w = 110,
               .h = 60,
               .fill = kGrey,
               .radius = 30,
               .font = 32,
               .ink = kWhite,
               .caption = "Sold"});
    }

    // The health page: the three doctors and the paid badges.
    const auto fees = DoctorManager::DoctorFeeTable();
    for (size_t i = 0; i < fees.size(); ++i) {
        AddItem(t, "HealthButtonUI/" + Indexed("Doctorbttons", i), static_cast<int>(i), kItem,
                t.Keep("Doctor " + std::to_string(i + 1) + "\n" + std::to_string(fees[i]) + "$"));
        t.Add({.path = t.Keep("HealthButtonUI/" + Indexed("DoctorFees", i)),
               .anchor = A::TopLeft,
               .x = CellX(static_cast<int>(i)) + kItemW - 150,
               .y = CellY(static_cast<int>(i)) - kItemH - 50,
               .w = 140,
               .h = 70,
               .fill = kGreen,
               .radius = 35,
               .font = 36,
               .ink = kWhite,
               .caption = "Paid"});
    }

    // The shelves, six to a page in catalogue order; the price below each name.
    const auto catalogue = DoctorManager::Catalogue();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const auto& row = catalogue[i];
        const int slot = static_cast<int>(i) % DoctorManager::kItemsPerPage;
        const std::string item =
            std::string(kPages[static_cast<size_t>(DoctorManager::PageOf(i))]) + "/" +
            row.buttonName;
        AddItem(t, item, slot, kItem, t.Keep(Caption(row.buttonName)));
        const ItemLook& look = kItemLooks.at(i);
        t.Add({.path = t.Keep(item + "/Icon"),
               .anchor = A::Top,
               .y = -18 - (76 - look.h) / 2,
               .w = look.w,
               .h = look.h,
               .fill = look.fill,
               .radius = look.radius});
        t.Add({.path = t.Keep(item + "/Price"),
               .anchor = A::Bottom,
               .y = 18,
               .w = 220,
               .h = 64,
               .fill = kPink,
               .radius = 32,
               .font = 38,
               .ink = kWhite});
    }

    // The shopping list: the lines, an icon before each, a tick after a bought one.
    t.Add({.path = "ObjectiveConatiner",
           .anchor = A::BottomRight,
           .x = -kMargin,
           .y = kMargin,
           .w = kListW,
           .h = kPageH,
           .fill = kShelf,
           .radius = 32});
    t.Add({.path = "ObjectiveConatiner/ObjectiveText",
           .anchor = A::TopLeft,
           .x = kListTextX,
           .y = -kListTop,
           .w = kListW - kListTextX - 10,
           // The whole shelf, so the text never shrinks away from the icons' rows.
           .h = kPageH - 2 * kListTop,
           .font = kListFont,
           .ink = kInk,
           .align = TextAlign::Left});
    // A bought line's tick covers its icon, leaving the whole width to the text.
    for (size_t i = 0; i < kIconRow.size(); ++i)
        t.Add({.path = t.Keep("ObjectiveConatiner/" + Indexed("BuyingItemIcon", i)),
               .anchor = A::TopLeft,
               .x = 28,
               .y = -kListTop - (kRowH - kIcon) / 2 - static_cast<float>(kIconRow[i]) * kRowH,
               .w = kIcon,
               .h = kIcon,
               .fill = kOrange,
               .radius = kIcon / 2});
    for (size_t i = 0; i < 6; ++i)
        t.Add({.path = t.Keep("ObjectiveConatiner/" + Indexed("BuyingItemTick", i)),
               .anchor = A::TopLeft,
               .x = 26,
               .y = -kListTop - (kRowH - kTick) / 2 - static_cast<float>(i) * kRowH,
               .w = kTick,
               .h = kTick,
               .fill = kGreen,
               .radius = kTick / 2,
               .font = 22,
               .ink = kWhite,
               .caption = "\u2713"});

    // Pointing hands over what they point at.
    t.Add({.path = "Hints", .anchor = A::Stretch, .w = 0, .h = 0});
    for (const HandAt& hand : kHands) {
        LayoutRow row{.path = hand.path,
                      .w = 110,
                      .h = 110,
                      .fill = kHand,
                      .radius = 55,
                      .font = 34,
                      .ink = kInk,
                      .caption = "Tap"};
        if (hand.onTab) {
            row.anchor = A::Center;
            row.x = TabCenterX(hand.where) + 60;
            row.y = kTabCenterY - 70;
        } else {
            row.anchor = A::TopLeft;
            // On the price button's end, clear of the item's name.
            row.x = CellX(hand.where) + kItemW - 110;
            row.y = CellY(hand.where) - kItemH + 110;
        }
        t.Add(row);
    }

    // The store's own message: a card over the panel, its buttons in one row.
    t.Add({.path = "PopUpPanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = kDim, .radius = 48});
    t.Add({.path = "PopUpPanel/Box",
           .anchor = A::Center,
           .w = 1060,
           .h = 640,
           .fill = kCard,
           .radius = 48});
    t.Add({.path = "PopUpPanel/Box/TitleText",
           .anchor = A::Top,
           .y = -40,
           .w = 900,
           .h = 90,
           .font = 64,
           .ink = kPink});
    t.Add({.path = "PopUpPanel/Box/MessageText",
           .anchor = A::Center,
           .y = 30,
           .w = 880,
           .h = 260,
           .font = 48,
           .ink = kInk});
    for (size_t i = 0; i < assets.size(); ++i)
        t.Add({.path = t.Keep("PopUpPanel/Box/" + Indexed("SellingImage", i)),
               .anchor = A::Left,
               .x = 40,
               .y = 30,
               .w = 120,
               .h = 120,
               .fill = kOrange,
               .radius = 24,
               .font = 30,
               .ink = kWhite,
               .caption = assets[i].name});
    struct Choice {
        const char* path;
        float x;
        uint32_t fill;
        const char* caption;
    };
    constexpr Choice kChoices[] = {
        {"PopUpPanel/Box/OkayButton", 0, kGreen, "OK"},
        {"PopUpPanel/Box/CloseButton", -330, kGrey, "Close"},
        {"PopUpPanel/Box/StoreButton", 0, kPurple, "Store"},
        {"PopUpPanel/Box/CurrentCoinsGive", 330, kGreen, "Watch ad"},
        {"PopUpPanel/Box/SellingItem", 330, kOrange, "Sell"},
    };
    for (const Choice& c : kChoices)
        t.Add({.path = c.path,
               .anchor = A::Bottom,
               .x = c.x,
               .y = 50,
               .w = 300,
               .h = 120,
               .fill = c.fill,
               .radius = 60,
               .font = 48,
               .ink = kWhite,
               .caption = c.caption});
    return t;
}

// The driving controls: the accelerate pedal where the pick button stands when walking.
// clang-format off
constexpr LayoutRow kCarControls[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "AccelerateButton", .anchor = A::BottomRight, .x = -90, .y = 90, .w = 300, .h = 300,
     .fill = kGreen, .radius = 150, .font = 64, .ink = kWhite, .caption = "Go"},
};

// An objective cutscene fills the screen; its skip button sits top right.
constexpr LayoutRow kCutscene[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x120e18e6, .layer = 20},
    {.path = "SkipButton", .anchor = A::TopRight, .x = -40, .y = -kBannerRoom, .w = 260, .h = 110,
     .fill = kPink, .radius = 55, .font = 50, .ink = kWhite, .caption = "Skip"},
};
constexpr LayoutRow kDinnerScene[] = {
    {.path = "", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x120e18e6, .layer = 20},
};
// clang-format on

}  // namespace

std::span<const LayoutRow> DoctorPanelFullLayout() {
    static const Table table = Build();
    return table.rows;
}

std::span<const LayoutRow> CarControlsLayout() {
    return kCarControls;
}

std::span<const LayoutRow> CutsceneLayout(bool skippable) {
    if (skippable) return kCutscene;
    return kDinnerScene;
}

}  // namespace momsim::scenes
