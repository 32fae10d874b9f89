/*
 * Builds the main menu scene: a MainMenu component on one root and, under its canvas, panels for
 * the menu, the modes, the levels, the store, the settings, leaving and rating. The builders here
 * create a panel, store it in the MainMenu's fields and fill it, mostly with buttons bound to
 * MainMenu methods. Animated pieces of the menu, mode and store panels also go into lists, and
 * their names carry their position there, so the creation order is part of the result. The layout
 * pass runs at the end, over the finished tree.
 */
#include "scenes/main_menu_scene.h"

#include <iterator>
#include <string>

#include "core/prefs_keys.h"
#include "menu/main_menu.h"
#include "scenes/menu_parts.h"
#include "scenes/persistent_managers.h"
#include "scenes/rate_us_parts.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace momsim::scenes {

using namespace kit;

namespace {

using Handler = void (MainMenu::*)();

// The panel around it carries the visibility, and this inner box carries the pop tween. Sampling
// at 0 puts the box in the tween's starting pose at once, before anything plays the tween.
GameObject& Container(GameObject& panel, const std::string& name) {
    GameObject& g = Child(panel, name);
    AddPopTween(g).Sample(0);
    return g;
}

GameObject& MenuButton(GameObject& parent, const std::string& name, const Ref<MainMenu>& menu,
                       const std::string& handler, Handler method) {
    GameObject& g = Child(parent, name);
    g.AddComponent<Image>();
    BindButton(g, handler, menu, method);
    return g;
}

Text& CoinsText(MainMenu& menu, GameObject& bar) {
    Text& text = AddText(Child(bar, Indexed("coins", menu.coins.size())), "0$");
    menu.coins.push_back(&text);
    return text;
}

// The handler text and the method must name the same MainMenu function: the text is the name
// BindButton is given, the pointer is what runs, and the compiler does not compare them.
struct MenuEntry {
    const char* caption;
    const char* handler;
    Handler method;
};

// The main menu's buttons, in the order of its elements.
constexpr MenuEntry kMenuButtons[] = {
    {"Play", "Play", &MainMenu::Play},
    {"Settings", "openSettingPanel", &MainMenu::openSettingPanel},
    {"Store", "openStoreFromMainMenu", &MainMenu::openStoreFromMainMenu},
    {"Rate us", "OpenRateUsPanel", &MainMenu::OpenRateUsPanel},
    {"More games", "MoreGame", &MainMenu::MoreGame},
    {"Privacy", "PrivacyPolicy", &MainMenu::PrivacyPolicy},
    {"Exit", "openExitPanel", &MainMenu::openExitPanel},
};

void BuildMenuPanel(MainMenu& menu, GameObject& canvas, const Ref<MainMenu>& self) {
    GameObject& panel = Child(canvas, "menupanel");
    menu.menupanel = &AddPanel(panel, true);
    GameObject& title = Child(panel, Indexed("menuPanelUIElements", 0));
    AddText(title, "Mom Sim");
    AddIdTween(title, "MENU", 0);
    menu.menuPanelUIElements.push_back(&title);
    // Names come from the list's size, so each piece must be pushed before the next is named: the
    // title is 0, Play is 1, and so on to Exit at 7 and the coin bar at 8.
    for (const MenuEntry& e : kMenuButtons) {
        GameObject& b =
            MenuButton(panel, Indexed("menuPanelUIElements", menu.menuPanelUIElements.size()), self,
                       e.handler, e.method);
        AddText(b, e.caption);
        AddIdTween(b, "MENU", 0);
        menu.menuPanelUIElements.push_back(&b);
    }
    GameObject& bar = Child(panel, Indexed("menuPanelUIElements", menu.menuPanelUIElements.size()));
    AddIdTween(bar, "MENU", 0);
    CoinsText(menu, bar);
    menu.menuPanelUIElements.push_back(&bar);
}

struct ModeCard {
    const char* mode;
    const char* title;
    const char* line;
};

// The position of a card counts: it is the index sent to SelectMode, one less than the number
// shown on the card, and every card after the first starts locked.
constexpr ModeCard kModeCards[] = {
    {modes::NewIsComming, "New is coming", "The big news at the doctor's"},
    {modes::GoodNews, "Good news", "Share the joy with the family"},
    {modes::Angel, "Angel arrives", "Off to the hospital for the birth"},
};

// A mode entry: child 0 its label, 1 the selection marker, 2 the lock cover with its
// watch-to-unlock button. Modes 2 and 3 start locked. Choosing a mode also moves the marker to
// it, so the panel shows the last mode picked when the player comes back.
GameObject& BuildModeEntry(MainMenu& menu, GameObject& row, size_t i, const Ref<MainMenu>& self) {
    const ModeCard& card = kModeCards[i];
    GameObject& entry = Child(row, Indexed("modeonly", i));
    entry.AddComponent<Image>();
    Button& button = entry.AddComponent<Button>();
    const int index = static_cast<int>(i);
    // The button gets two actions, SelectMode here and CareerMode through BindButton below. The
    // test of self covers a press that comes when the menu reference is empty.
    button.AddListener([self, index] {
        if (self) self->SelectMode(index);
    });
    const std::string mode = card.mode;
    BindButton(entry, "CareerMode", mode, self, [mode](MainMenu& m) { m.CareerMode(mode); });
    GameObject& label = Child(entry, "Label");
    AddText(Child(label, "Title"), card.title);
    AddText(Child(label, "Line"), card.line);
    AddText(Child(label, "Number"), std::to_string(i + 1));
    GameObject& marker = Child(entry, "SelectionMarker", false);
    AddText(marker, "Selected");
    GameObject& cover = Child(entry, "LockCover", i > 0);
    AddText(Child(cover, "Name"), card.title);
    AddText(Child(cover, "Padlock"), "Locked");
    if (i > 0) {
        GameObject& watch = Child(cover, "WatchToUnlock");
        watch.AddComponent<Image>();
        // Counts only the modes that start locked, so the second card sends 0 and the third sends
        // 1.
        const int which = index - 1;
        BindButton(watch, "ModeSelection", std::to_string(which), self,
                   [which](MainMenu& m) { m.ModeSelection(which); });
        AddText(watch, "Watch ad to unlock");
        // Blocks the mode itself while it is locked; the watch button is a separate child with its
        // own binding.
        button.interactable = false;
    }
    menu.modeonly.push_back(&entry);
    return entry;
}

void BuildModePanel(MainMenu& menu, GameObject& canvas, const Ref<MainMenu>& self) {
    GameObject& panel = Child(canvas, "modePanel");
    menu.modePanel = &AddPanel(panel, false);
    GameObject& container = Container(panel, "modecontainer");
    menu.modecontainer = &container;
    // Gives a piece its tween, adds it to modePanelUI and returns it, so that calls can be nested.
    // The argument is complete before the push, so name() still sees the old size: title 0, card
    // row 1, Back 2, Store 3, coins 4, link 5. The mode cards go into modeonly and do not shift
    // these numbers.
    auto element = [&](GameObject& g) -> GameObject& {
        AddIdTween(g, "MODE", 0);
        menu.modePanelUI.push_back(&g);
        return g;
    };
    auto name = [&] { return Indexed("modePanelUI", menu.modePanelUI.size()); };
    AddText(element(Child(container, name())), "Choose your story");
    GameObject& row = element(Child(container, name()));
    for (size_t i = 0; i < std::size(kModeCards); ++i)
        BuildModeEntry(menu, row, i, self);
    AddText(element(MenuButton(container, name(), self, "backFromModeSelection",
                               &MainMenu::backFromModeSelection)),
            "Back");
    AddText(element(MenuButton(container, name(), self, "openStoreFromMode",
                               &MainMenu::openStoreFromMode)),
            "Store");
    CoinsText(menu, element(Child(container, name())));
    GameObject& link = element(Child(container, name()));
    link.AddComponent<Image>();
    const std::string url = kPromotionLink;
    BindButton(link, "AdCalling", url, self, [url](MainMenu& m) { m.AdCalling(url); });
    AddText(link, "More fun games");
}

void BuildStorePanel(MainMenu& menu, GameObject& canvas, const Ref<MainMenu>& self) {
    GameObject& panel = Child(canvas, "storepanel");
    menu.storepanel = &AddPanel(panel, false);
    GameObject& container = Container(panel, "storecontainer");
    menu.storecontainer = &container;
    // Works as in the mode panel but with its own list: title 0, coins 1, the ad offer 2 and Back
    // 3.
    auto element = [&](GameObject& g) -> GameObject& {
        AddIdTween(g, "STORE", 0);
        menu.StoreUI.push_back(&g);
        return g;
    };
    auto name = [&] { return Indexed("StoreUI", menu.StoreUI.size()); };
    AddText(element(Child(container, name())), "Store");
    CoinsText(menu, element(Child(container, name())));
    GameObject& offer = element(MenuButton(container, name(), self, "Coins50", &MainMenu::Coins50));
    AddText(Child(offer, "Amount"), "+500$");
    AddText(Child(offer, "Watch"), "Watch an ad");
    AddText(element(MenuButton(container, name(), self, "backFromStorePanel",
                               &MainMenu::backFromStorePanel)),
            "Back");
}

// Unlike the mode and store panels, this one keeps no list of pieces and gives them no tweens of
// their own; the container's pop moves them together.
void BuildExitPanel(MainMenu& menu, GameObject& canvas, const Ref<MainMenu>& self) {
    GameObject& panel = Child(canvas, "exitpanel");
    menu.exitpanel = &AddPanel(panel, false);
    GameObject& container = Container(panel, "exitcontainer");
    menu.exitcontainer = &container;
    AddText(Child(container, "Question"), "Leave the game already?");
    AddText(MenuButton(container, "YesButton", self, "exitPanelYesBtn", &MainMenu::exitPanelYesBtn),
            "Yes");
    AddText(MenuButton(container, "NoButton", self, "closeExitPanel", &MainMenu::closeExitPanel),
            "No");
}

void BuildRateUsPanel(MainMenu& menu, GameObject& canvas) {
    GameObject& panel = Child(canvas, "rateuspanel");
    menu.rateuspanel = &AddPanel(panel, false);
    GameObject& container = Container(panel, "rateuscontainer");
    menu.rateuscontainer = &container;
    BuildRateUsDialog(container);
}

}  // namespace

void BuildMainMenu() {
    BuildPersistentManagers();

    GameObject& root = Root("MainMenu");
    auto& menu = root.AddComponent<MainMenu>();
    Ref<MainMenu> self = menu;
    GameObject& canvas = Child(root, "Canvas");
    BuildMenuPanel(menu, canvas, self);
    BuildModePanel(menu, canvas, self);
    BuildLevelPanels(canvas, menu);
    BuildStorePanel(menu, canvas, self);
    BuildSettingPanel(canvas, menu);
    BuildExitPanel(menu, canvas, self);
    BuildRateUsPanel(menu, canvas);
    // Made after the panels, so it follows them among the canvas's children; it starts hidden and
    // is reached through menu.loadingPanel.
    GameObject& cover = Child(canvas, "loadingPanel", false);
    AddText(Child(cover, "Message"), "Loading...");
    menu.loadingPanel = &cover;
    // Runs last, when the panels and the loading cover are all under root to be placed.
    LayOutMainMenu(root);
}

}  // namespace momsim::scenes
