/*
 * Builds the level panels of the modes and the settings panel, and wires the objects into the
 * menu, the carousels and the Setting component. One table row per mode feeds a shared builder,
 * which makes the carousel first, then the panel with its card, then the pages and their entries.
 * Objects are pushed into the carousel's and the menu's lists as they are made, so the order of
 * calls decides both their names and their places in those lists. Button callbacks hold a Ref to
 * the component they act on.
 */
#include "scenes/menu_parts.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "menu/level_selection.h"
#include "menu/main_menu.h"
#include "menu/setting.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

using namespace kit;

namespace {

// The entry's children, in the order the carousel reads them by index.
constexpr const char* kEntryParts[] = {"LevelNumber", "Selected", "LockCover", "UnlockBadge",
                                       "TrialBadge"};

// What differs between the modes, so that one builder serves them all. Strings give objects and
// handlers their names, while the pointers beside them reach the matching fields and methods. The
// two are not tied together by the compiler, so a change to one half of a pair needs the same
// change in the other.
struct LevelPanelRow {
    int mode;
    const char* title;
    const char* panel;  // MainMenu field names, also the objects' names
    const char* container;
    const char* elements;
    const char* carouselName;  // the carousel's root, named after its class
    const char* entriesField;
    const char* pagesField;
    size_t levels;
    // A table row can't hold a type, so the carousel's class is carried as a pointer to an
    // AddCarousel instance; the instances share this signature because they return the base class.
    LevelSelection& (*addCarousel)(GameObject& root);
    const char* storeHandler;
    void (MainMenu::*store)();
    const char* backHandler;
    void (MainMenu::*back)();
    // Pointers to members are joined to a menu at build time, as in `menu.*row.menuPanel`, so the
    // same statement fills a different field for each row.
    Ref<CanvasGroup> MainMenu::*menuPanel;
    Ref<GameObject> MainMenu::*menuContainer;
    std::vector<Ref<GameObject>> MainMenu::*menuElements;
};

template <class T>
LevelSelection& AddCarousel(GameObject& root) {
    return root.AddComponent<T>();
}

// clang-format off
const LevelPanelRow kLevelPanels[] = {
    {1, "New Is Coming", "levelpanelnew", "levelcontainernew", "levelUInew", "LevelSelectionNew",
     "levelsNew", "levelcontainerNew", 7, &AddCarousel<LevelSelectionNew>,
     "openStoreFromLevelSelectionNew", &MainMenu::openStoreFromLevelSelectionNew,
     "backFromLevelPanelNew", &MainMenu::backFromLevelPanelNew,
     &MainMenu::levelpanelnew, &MainMenu::levelcontainernew, &MainMenu::levelUInew},
    {2, "Good News", "levelpanelgoodnews", "levelcontainergoodnews", "levelUIgoodnews",
     "LevelSelectionGoodNews", "levelsgoodnews", "levelcontainergoodnews", 7,
     &AddCarousel<LevelSelectionGoodNews>,
     "openStoreFromLevelSelectionPregancyIsTouch",
     &MainMenu::openStoreFromLevelSelectionPregancyIsTouch,
     "backFromLevelPanelPregancyIsTouch", &MainMenu::backFromLevelPanelPregancyIsTouch,
     &MainMenu::levelpanelgoodnews, &MainMenu::levelcontainergoodnews,
     &MainMenu::levelUIgoodnews},
    {3, "Angel Is Arriving", "levelpanelangel", "levelcontainerangel", "levelUIangel",
     "LevelSelectionAngel", "levelsangel", "levelcontainerangel", 6,
     &AddCarousel<LevelSelectionAngel>,
     "openStoreFromLevelSelectionAngelIsArriving",
     &MainMenu::openStoreFromLevelSelectionAngelIsArriving,
     "backFromLevelPanelAngelIsArriving", &MainMenu::backFromLevelPanelAngelIsArriving,
     &MainMenu::levelpanelangel, &MainMenu::levelcontainerangel, &MainMenu::levelUIangel},
};
// clang-format on

void Look(GameObject& g, const LayoutRow& row) {
    // ApplyLayout takes a list of rows, so the single row is passed as a span of length one.
    ApplyLayout(g, std::span<const LayoutRow>(&row, 1));
}

// Laid out locked: cover on, no marker, no unlock badge; a trial badge on every level beyond the
// one that a fresh game offers to unlock.
GameObject& BuildEntry(GameObject& page, const LevelPanelRow& row, LevelSelection& carousel,
                       size_t index, size_t slot, size_t onPage) {
    // `index` counts through the whole carousel and `slot` restarts on each page: the first entry
    // of the second page has index 4 and slot 0.
    GameObject& entry = ImageChild(page, Indexed(row.entriesField, index));
    AddIdTween(entry, carousel.row().pageTweenId);
    // The player sees numbers from 1, while the handler gets the index from 0: the entry that
    // shows "3" calls levelSelect(2).
    const std::string number = std::to_string(index + 1);
    GameObject& art = Child(entry, kEntryParts[0]);
    AddText(art, number);
    Child(art, "PlayHint");
    Child(entry, kEntryParts[1], false);
    GameObject& cover = Child(entry, kEntryParts[2]);
    AddText(Child(cover, "Number"), number);
    for (const char* piece : {"ShackleLeft", "ShackleRight", "ShackleTop", "Body"})
        Child(cover, piece);
    Child(entry, kEntryParts[3], false);
    // Indexes 0 and 1, shown as 1 and 2, start without the trial badge; it begins at index 2.
    Child(entry, kEntryParts[4], index >= 2);
    const int level = static_cast<int>(index);
    // The level is captured by value, because a click comes long after this function's locals are
    // gone.
    BindButton(entry, "levelSelect", std::to_string(index), Ref<LevelSelection>(carousel),
               [level](LevelSelection& c) { c.levelSelect(level); });
    // The layout rows are the same for all entries, so the x that tells them apart is set
    // afterwards, where the shared layout can't overwrite it.
    ApplyLayout(entry, LevelEntryLayout());
    entry.GetComponent<RectTransform>()->anchoredPosition.x = LevelEntryX(slot, onPage);
    return entry;
}

void BuildPages(GameObject& frame, const LevelPanelRow& row, LevelSelection& carousel) {
    const LevelPanelLook& look = LevelPanelLayout();
    // Rounds up, so that a part-filled last page still counts: 7 levels give (7 + 3) / 4 = 2
    // pages, and so do 6.
    const size_t pageCount = (row.levels + kLevelsPerPage - 1) / kLevelsPerPage;
    for (size_t p = 0; p < pageCount; ++p) {
        GameObject& page = Child(frame, Indexed(row.pagesField, p));
        // The first page starts shown and the others hidden. Pages are pushed in page order, so a
        // page's place in the list equals the index in its name.
        carousel.pages().push_back(&AddPanel(page, p == 0));
        Look(page, look.page);
        const size_t first = p * kLevelsPerPage;
        // The last page may hold fewer: with 7 levels the second page has min(4, 7 - 4) = 3.
        // LevelEntryX gets this count as well as the slot, so it can place a short row.
        const size_t onPage = std::min(kLevelsPerPage, row.levels - first);
        for (size_t s = 0; s < onPage; ++s)
            carousel.entries().push_back(&BuildEntry(page, row, carousel, first + s, s, onPage));
    }
}

void BuildLevelPanel(GameObject& canvas, MainMenu& menu, const LevelPanelRow& row) {
    const LevelPanelLook& look = LevelPanelLayout();
    const Ref<MainMenu> self = menu;
    // The carousel must exist before the panel's parts, since their tweens take its id and the
    // arrows and entries bind to it.
    LevelSelection& carousel = row.addCarousel(Root(row.carouselName));
    const std::string id = carousel.row().pageTweenId;

    GameObject& panel = Child(canvas, row.panel);
    menu.*row.menuPanel = &AddPanel(panel, false);
    Look(panel, look.panel);
    GameObject& container = Child(panel, row.container);
    AddPopTween(container).Sample(1);
    Look(container, look.container);
    menu.*row.menuContainer = &container;

    std::vector<Ref<GameObject>>& elements = menu.*row.menuElements;
    // Makes the next element of the card and appends it. The name uses the list's size before the
    // push, so with an empty list the first element gets index 0 and name and position agree.
    auto element = [&](bool button) -> GameObject& {
        GameObject& g = button ? ImageChild(container, Indexed(row.elements, elements.size()))
                               : Child(container, Indexed(row.elements, elements.size()));
        AddIdTween(g, id);
        elements.push_back(&g);
        return g;
    };
    // The order of these calls fixes the indexes: title 0, pages' frame 1, hint 2, back 3, store
    // 4. An element inserted between them shifts those that follow.
    GameObject& title = element(false);
    AddText(title, row.title);
    Look(title, look.title);

    GameObject& frame = element(false);
    Look(frame, look.pagesFrame);
    BuildPages(frame, row, carousel);
    // The arrows are made directly under the frame, not through `element`, so they stay out of the
    // menu's element list and don't shift its indexes.
    GameObject& forward = ImageChild(frame, "forwardbutton");
    BindButton(forward, "ForwardBtn", Ref<LevelSelection>(carousel), &LevelSelection::ForwardBtn);
    Look(forward, look.forward);
    carousel.forwardbutton = &forward;
    GameObject& backward = ImageChild(frame, "backwardbutton");
    BindButton(backward, "OnBackwardButtonClick", Ref<LevelSelection>(carousel),
               &LevelSelection::OnBackwardButtonClick);
    Look(backward, look.backward);
    carousel.backwardbutton = &backward;

    GameObject& hint = element(false);
    AddText(hint, "Tap a level to play");
    Look(hint, look.hint);

    GameObject& back = element(true);
    // Back and store call the menu, unlike the arrows and entries, which call the carousel.
    BindButton(back, row.backHandler, self, row.back);
    Look(back, look.back);
    GameObject& store = element(true);
    BindButton(store, row.storeHandler, self, row.store);
    Look(store, look.store);
}

}  // namespace

void BuildLevelPanels(GameObject& canvas, MainMenu& menu) {
    for (const LevelPanelRow& row : kLevelPanels)
        BuildLevelPanel(canvas, menu, row);
}

void BuildSettingPanel(GameObject& canvas, MainMenu& menu) {
    // Setting lives on a root of its own, apart from the panel, and reaches the widgets through
    // the fields filled below.
    auto& setting = Root("Setting").AddComponent<Setting>();
    const Ref<Setting> self = setting;

    GameObject& panel = Child(canvas, "settingpanel");
    menu.settingpanel = &AddPanel(panel, false);
    GameObject& container = Child(panel, "settingcontainer");
    AddPopTween(container).Sample(1);
    menu.settingcontainer = &container;

    AddText(Child(container, "Title"), "SETTINGS");
    AddText(Child(container, "VolumeLabel"), "Volume");
    GameObject& slider = Child(container, "slider");
    auto& bar = slider.AddComponent<Slider>();
    // The slider and Setting belong to different objects, so one can go before the other; the
    // listener asks the Ref on each change and does nothing once it is empty.
    bar.AddListener([self](float value) {
        if (Setting* s = self.get()) s->Slider(value);
    });
    setting.slider = &bar;

    AddText(Child(container, "SoundLabel"), "Sound");
    BindButton(ImageChild(container, "backWardBtn"), "backWardBtn", self, &Setting::backWardBtn);
    setting.onoff = &AddText(Child(container, "onoff"), "ON");
    BindButton(ImageChild(container, "forWardBtn"), "forWardBtn", self, &Setting::forWardBtn);

    AddText(Child(container, "GraphicsLabel"), "Graphics");
    BindButton(ImageChild(container, "OnBackButtonClickedGraphic"), "OnBackButtonClickedGraphic",
               self, &Setting::OnBackButtonClickedGraphic);
    setting.graphicsText = &AddText(Child(container, "graphicsText"), Setting::kGraphicsLabels[0]);
    BindButton(ImageChild(container, "OnForwardButtonClickedGraphic"),
               "OnForwardButtonClickedGraphic", self, &Setting::OnForwardButtonClickedGraphic);

    // Save goes to the menu rather than to Setting, which handles the other controls of this
    // panel.
    BindButton(ImageChild(container, "saveBtnSetting"), "saveBtnSetting", Ref<MainMenu>(menu),
               &MainMenu::saveBtnSetting);
    ApplyLayout(panel, SettingPanelLayout());
}

}  // namespace momsim::scenes
