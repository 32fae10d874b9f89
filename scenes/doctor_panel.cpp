/*
 * Builds the doctor and shop screen as a tree of objects and stores a reference to the parts
 * DoctorManager drives in its fields. The panel and the store component are made first, because
 * the later steps fill in the store's fields and bind buttons to it. Pages come before their
 * contents, and hints and the message popup come after the pages so that they draw in front.
 * Positions carry meaning: the same index links a tab to its page, or a sell button to its
 * picture, so the tables and loops must keep their order.
 */
#include "scenes/doctor_panel.h"

#include <array>

#include "economy/doctor_manager.h"
#include "level/game_manager.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

using namespace kit;

namespace {

// Lengths of BuyingItemIcon and BuyingItemTick. They differ, so an index such as 6 is valid for an
// icon but past the end of the ticks.
constexpr size_t kIcons = 13;
constexpr size_t kTicks = 6;

// A button that reaches the store through a weak handle.
template <class Call>
Button& StoreButton(GameObject& g, const std::string& handler, const std::string& argument,
                    const Ref<DoctorManager>& store, Call call) {
    // The button's colours are tints over an Image on the same object, so one is added along with
    // it.
    g.AddComponent<Image>();
    return BindButton(g, handler, argument, store, call);
}

// The form for store methods that take no argument; it is chosen by having no argument string in
// the call.
Button& StoreButton(GameObject& g, const std::string& handler, const Ref<DoctorManager>& store,
                    void (DoctorManager::*method)()) {
    g.AddComponent<Image>();
    return BindButton(g, handler, store, method);
}

// A looping attention pulse that the store restarts and pauses by id.
void Highlight(GameObject& g, const char* id) {
    auto& pulse = g.AddComponent<Tween>();
    pulse.id = id;
    pulse.property = TweenProperty::Scale;
    pulse.style = TweenStyle::PingPong;
    pulse.duration = 0.5f;
    pulse.ignoreTimeScale = true;
    pulse.fromVector = Vector3::one();
    pulse.toVector = {1.1f, 1.1f, 1.1f};
}

// Entry i of the result is the child named with index i, and each child starts inactive. The
// callers store the list in a field of the same name, so object names and list positions agree.
std::vector<Ref<GameObject>> HiddenList(GameObject& parent, const std::string& field, size_t n) {
    std::vector<Ref<GameObject>> list;
    for (size_t i = 0; i < n; ++i)
        list.push_back(&Child(parent, Indexed(field, i), false));
    return list;
}

void BuildTabs(DoctorManager& store, GameObject& panel, const Ref<DoctorManager>& self) {
    GameObject& bar = Child(panel, "Tabs");
    static constexpr std::array<const char*, 7> kTabNames = {
        "Coins", "Cloth", "Health", "Fruit", "Dairy", "OtherFood", "Pills"};
    for (size_t i = 0; i < kTabNames.size(); ++i) {
        GameObject& tab = Child(bar, Indexed("AllButtons", i));
        // The index goes in twice: as text for the button's recorded argument and as a number for
        // the call. The lambda captures i by value because the loop variable is gone by the time
        // the button is clicked.
        Button& button = StoreButton(tab, "SelectItems", std::to_string(i), self,
                                     [i](DoctorManager& d) { d.SelectItems(static_cast<int>(i)); });
        // The label and icon grey out with their tab.
        for (const char* part : {"Icon", "Label"}) {
            GameObject& child = Child(tab, part);
            // Converting to std::string compares the characters; comparing two const char pointers
            // would compare addresses.
            if (part == std::string("Icon")) child.AddComponent<Image>();
            // Unlike the pulse Highlight adds, this one is given no id.
            auto& pulse = child.AddComponent<Tween>();
            pulse.property = TweenProperty::Scale;
            pulse.style = TweenStyle::PingPong;
            pulse.duration = 0.8f;
            pulse.ignoreTimeScale = true;
            pulse.fromVector = Vector3::one();
            pulse.toVector = {1.05f, 1.05f, 1.05f};
        }
        // Child 1 is the label because the loop above makes Icon first; reordering that list would
        // put the caption on the icon.
        AddText(*tab.children()[1], kTabNames[i]);
        // Pushed in loop order, so AllButtons[i] is the tab that selects i.
        store.AllButtons.push_back(&button);
    }
}

void BuildCoinsPage(DoctorManager& store, GameObject& page, const Ref<DoctorManager>& self) {
    for (size_t i = 0; i < 2; ++i)
        store.Rewardedtext.push_back(&AddText(Child(page, Indexed("Rewardedtext", i))));
    StoreButton(Child(page, "Coins2kButton"), "Coins2k_ShowRewarded", self,
                &DoctorManager::Coins2k_ShowRewarded);
    StoreButton(Child(page, "Coins4kButton"), "Coins4k_ShowRewarded", self,
                &DoctorManager::Coins4k_ShowRewarded);
    const auto assets = DoctorManager::Assets();
    for (size_t i = 0; i < assets.size(); ++i) {
        // A copy of the name is kept in the lambda, so a later click does not depend on the table
        // row or on this loop.
        const std::string name = assets[i].name;
        store.ButtonSelling.push_back(
            &StoreButton(Child(page, Indexed("ButtonSelling", i)), "ShowSellPopup", name, self,
                         [name](DoctorManager& d) { d.ShowSellPopup(name); }));
    }
    // One entry per asset, as in ButtonSelling, so the same index refers to the same asset in
    // both.
    store.SellingCoinsAnimation = HiddenList(page, "SellingCoinsAnimation", assets.size());
}

void BuildHealthPage(DoctorManager& store, GameObject& page, const Ref<DoctorManager>& self) {
    // The fee table sets the number of buttons, and its row index is what SelectDoctor receives.
    // DoctorFees is sized from the same table, so the two lists stay parallel.
    for (size_t i = 0; i < DoctorManager::DoctorFeeTable().size(); ++i)
        store.Doctorbttons.push_back(
            &StoreButton(Child(page, Indexed("Doctorbttons", i)), "SelectDoctor", std::to_string(i),
                         self, [i](DoctorManager& d) { d.SelectDoctor(static_cast<int>(i)); }));
    store.DoctorFees = HiddenList(page, "DoctorFees", DoctorManager::DoctorFeeTable().size());
}

void BuildShelves(DoctorManager& store, const std::array<GameObject*, 7>& pages,
                  const Ref<DoctorManager>& self) {
    const auto catalogue = DoctorManager::Catalogue();
    // The catalogue position is the item's identity here: it picks the page and is what
    // OnBuyClicked receives.
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const auto& row = catalogue[i];
        // The page number indexes the array without a range check, so PageOf must return 0 to 6
        // for every row.
        GameObject& item =
            Child(*pages[static_cast<size_t>(DoctorManager::PageOf(i))], row.buttonName);
        Button& button = StoreButton(item, row.handler, std::string(), self,
                                     [i](DoctorManager& d) { d.OnBuyClicked(i); });
        ImageChild(item, "Icon");
        // A price of 50 reads "50$".
        AddText(Child(item, "Price"), std::to_string(row.price) + "$");
        // Tests the first character: an empty string means no pulse. The pointer itself must not
        // be null.
        if (*row.highlight) Highlight(item, row.highlight);
        // The row holds a pointer to member that says which of the store's button fields this item
        // fills.
        store.*row.button = &button;
    }
}

void BuildMessagePanel(DoctorManager& store, GameObject& panel, const Ref<DoctorManager>& self) {
    GameObject& popup = Child(panel, "PopUpPanel", false);
    store.PopUpPanel = &popup;
    GameObject& box = Child(popup, "Box");
    // The tween goes on Box rather than on the popup object, so a scale applied there reaches the
    // box and its contents but not PopUpPanel itself.
    AddPopTween(box);
    store.TitleText = &AddText(Child(box, "TitleText"));
    store.MessageText = &AddText(Child(box, "MessageText"));
    // Sized from the same asset table as ButtonSelling, so the index of a sell button also fits
    // its picture.
    store.SellingImage = HiddenList(box, "SellingImage", DoctorManager::Assets().size());
    // OkayButton and CloseButton are bound to the same method under the same handler name, so
    // either one closes the message.
    store.OkayButton = &StoreButton(Child(box, "OkayButton"), "PopUpCloseMainGameStore", self,
                                    &DoctorManager::PopUpCloseMainGameStore);
    store.CloseButton = &StoreButton(Child(box, "CloseButton"), "PopUpCloseMainGameStore", self,
                                     &DoctorManager::PopUpCloseMainGameStore);
    store.StoreButton = &StoreButton(Child(box, "StoreButton"), "GotoMainGameStore", self,
                                     &DoctorManager::GotoMainGameStore);
    store.CurrentCoinsGive = &StoreButton(Child(box, "CurrentCoinsGive"), "GiveCoinsFormWatchAd",
                                          self, &DoctorManager::GiveCoinsFormWatchAd);
    store.SellingItem =
        &StoreButton(Child(box, "SellingItem"), "Sellingitems", self, &DoctorManager::Sellingitems);
}

}  // namespace

GameObject& BuildDoctorPanel(GameManager& gm, GameObject& canvas) {
    // Created inactive and not activated in this function, so the fields below are filled in while
    // the panel is hidden.
    GameObject& panel = Child(canvas, "doctorPanel", false);
    auto& store = panel.AddComponent<DoctorManager>();
    // The buttons capture this handle instead of the store reference.
    Ref<DoctorManager> self = store;
    store.StorePanel = &panel;
    gm.doctorPanel = &panel;

    BuildTabs(store, panel, self);
    // Entry i here, entry i of kPageNames and tab i in BuildTabs must mean the same page; index 2,
    // for example, is Health in all three.
    static constexpr std::array<Ref<GameObject> DoctorManager::*, 7> kPages = {
        &DoctorManager::CoinsButtonUI,  &DoctorManager::ClothButtonUI,
        &DoctorManager::HealthButtonUI, &DoctorManager::FruitButtonUI,
        &DoctorManager::DairyButtonUI,  &DoctorManager::OtherOtherButtonUI,
        &DoctorManager::PillButtonUI};
    static constexpr std::array<const char*, 7> kPageNames = {
        "CoinsButtonUI", "ClothButtonUI",      "HealthButtonUI", "FruitButtonUI",
        "DairyButtonUI", "OtherOtherButtonUI", "PillButtonUI"};
    std::array<GameObject*, 7> pages{};
    for (size_t i = 0; i < pages.size(); ++i) {
        // Page 0, the coins page, is the one that starts active.
        pages[i] = &Child(panel, kPageNames[i], i == 0);
        store.*kPages[i] = pages[i];
    }
    // The contents need their page objects to exist, so these calls follow the loop. The fixed
    // indices 0 and 2 rely on the table order above.
    BuildCoinsPage(store, *pages[0], self);
    BuildHealthPage(store, *pages[2], self);
    BuildShelves(store, pages, self);

    GameObject& list = Child(panel, "ObjectiveConatiner", false);
    store.ObjectiveConatiner = &list;
    store.ObjectiveText = &AddText(Child(list, "ObjectiveText"));
    // Line by line beside the icons and ticks.
    store.ObjectiveText->verticalAlign = TextVAlign::Top;
    store.BuyingItemIcon = HiddenList(list, "BuyingItemIcon", kIcons);
    store.BuyingItemTick = HiddenList(list, "BuyingItemTick", kTicks);

    // A hand over an item sits on that item's page, so it goes with the page; a hand over a tab
    // stays above the pages.
    GameObject& hints = Child(panel, "Hints");
    // Written out by hand because the two hands have different parents: entry 0 sits on the health
    // page and entry 1 among the hints. HiddenList puts its entries under one parent.
    store.Appointment_tutorial_Hand = {&Child(*pages[2], "Appointment_tutorial_Hand[0]", false),
                                       &Child(hints, "Appointment_tutorial_Hand[1]", false)};
    store.Cloth_tutorial_Hand = HiddenList(*pages[1], "Cloth_tutorial_Hand", 1);
    store.Pill_tutorial_Hand = HiddenList(*pages[6], "Pill_tutorial_Hand", 1);
    store.tutorial_Hand_Fruit = HiddenList(*pages[3], "tutorial_Hand_Fruit", 2);
    store.tutorial_Hand_Dairy = HiddenList(hints, "tutorial_Hand_Dairy", 2);
    store.tutorial_Hand_OtherFood = HiddenList(hints, "tutorial_Hand_OtherFood", 2);

    // Built last, so at equal sorting orders the popup comes after the pages and hints in the
    // hierarchy and draws over them.
    BuildMessagePanel(store, panel, self);
    return panel;
}

}  // namespace momsim::scenes
