/*
 * Runs the in-level store: doctor appointments, clothes, food and pills bought with coins, plus a
 * coins page that pays for watched adverts and sold belongings. Static tables describe the stock,
 * the levels that need a store, the first-time hints and the guided tab order, and the methods
 * look up the row for the saved mode and level. Start has to run before a purchase can succeed,
 * since it fills the required items that BuyingButton checks. A refused purchase leaves its price
 * in GivenCoinsCheck, which the advert reward later pays out. Purchases are held in memory per
 * level, while sold assets, hints and tab progress are kept in the preferences.
 */
#include "economy/doctor_manager.h"
#include "ads/analytics_events.h"

#include <array>

#include "ads/ads_inapp_manager.h"
#include "core/coins.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "level/utility.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

using DM = DoctorManager;

constexpr const char* kWrongItem = "Wrong item for this level!";
constexpr const char* kOops = "OHO OOPS!";
constexpr const char* kNotEnoughItem = "Not enough coins to buy the item.";
constexpr const char* kNotEnoughDoctor =
    "You have an appointment ready to claim, but you don't have enough coins.";
constexpr const char* kPurchased = "Item purchased successfully! Enjoy your new item!";
constexpr const char* kCongratulations = "CONGRATULATIONS";
constexpr const char* kInvalidMode = "Invalid mode name";
constexpr const char* kSorry = "Sorry!";
constexpr const char* kStoreEvent = events::MainGameStore;
constexpr const char* kClick = events::ButtonClick;
// Seconds between a finished purchase task and the closing of its panel, which leaves the message
// or fee display on screen for a moment.
constexpr float kPanelHideDelay = 3;

// Row order matters: OnBuyClicked takes a row index and PageOf derives the page from it. The
// blocks of six are clothes, fruit, dairy, other food and pills, so a new row in the middle would
// shift those after it. The member pointers let Start bind each key to its scene button.
const std::array<DM::CatalogueRow, 30> kCatalogue = {{
    {"BuyingCloth1", 300, &DM::Cloth1Button, "Cloth1Button", "OnBuyCloth1Clicked",
     "Frist_TrackSuit", "", false},
    {"BuyingCloth2", 400, &DM::Cloth2Button, "Cloth2Button", "OnBuyCloth2Clicked",
     "Second_TrackSuit", "ClothBuy2", true},
    {"BuyingCloth3", 500, &DM::Cloth3Button, "Cloth3Button", "OnBuyCloth3Clicked",
     "Third_TrackSuit", "", false},
    {"BuyingCloth4", 600, &DM::Cloth4Button, "Cloth4Button", "OnBuyCloth4Clicked",
     "Fourth_TrackSuit", "", false},
    {"BuyingCloth5", 700, &DM::Cloth5Button, "Cloth5Button", "OnBuyCloth5Clicked",
     "Fifth _TrackSuit", "", false},
    {"BuyingCloth6", 800, &DM::Cloth6Button, "Cloth6Button", "OnBuyCloth6Clicked",
     "Sixth_TrackSuit", "ClothBuy6", true},
    {"BananaBuying", 150, &DM::BananaButton, "BananaButton", "OnBuyBananaClicked", "Banana",
     "BananaBuy1", true},
    {"CherryBuying", 300, &DM::cherryButton, "cherryButton", "OnBuyCherryClicked", "Cherry", "",
     false},
    {"GrapesBuying", 350, &DM::GrapesButton, "GrapesButton", "OnBuyGrapesClicked", "Grapes",
     "GrapesBuy3", true},
    {"MangoBuying", 200, &DM::MangoButton, "MangoButton", "OnBuyMangoClicked", "Mango", "", false},
    {"StrawberryBuying", 300, &DM::StrawberryButton, "StrawberryButton", "OnBuyStrawberryClicked",
     "Strawberry", "", false},
    {"WatermelonBuying", 250, &DM::WatermelonButton, "WatermelonButton", "OnBuyWatermelonClicked",
     "Watermelon", "", false},
    {"ButterBuying", 150, &DM::ButterButton, "ButterButton", "OnBuyButterClicked", "Butter", "",
     false},
    {"CheeseBuying", 300, &DM::CheeseButton, "CheeseButton", "OnBuyCheeseClicked", "Cheese", "",
     false},
    {"CreamBuying", 350, &DM::CreamButton, "CreamButton", "OnBuyCreamClicked", "Cream", "", false},
    {"IceCreamBuying", 200, &DM::IceCreamButton, "IceCreamButton", "OnBuyIceCreamClicked",
     "IceCream", "", false},
    {"MilkBuying", 300, &DM::MilkButton, "MilkButton", "OnBuyMilkClicked", "Milk", "MilkBuy5",
     true},
    {"YogurtBuying", 250, &DM::YogurtButton, "YogurtButton", "OnBuyYogurtClicked", "Yogurt", "",
     false},
    {"BreadBuying", 200, &DM::BreadButton, "BreadButton", "OnBuyBreadClicked", "Bread", "", false},
    {"CoffeeBuying", 250, &DM::CoffeeButton, "CoffeeButton", "OnBuyCoffeeClicked", "Coffee",
     "CoffeeBuy2", false},
    {"EggBuying", 275, &DM::EggButton, "EggButton", "OnBuyEggClicked", "Egg", "", false},
    {"HoneyBuying", 200, &DM::HoneyButton, "HoneyButton", "OnBuyHoneyClicked", "Honey", "", false},
    {"PancakeBuying", 450, &DM::PancakeButton, "PancakeButton", "OnBuyPancakeClicked", "Pancake",
     "PancakeBuy5", false},
    {"SandwichBuying", 350, &DM::SandwichButton, "SandwichButton", "OnBuySandwichClicked",
     "Sandwich", "SandwichBuy6", false},
    {"PrenatoSafe", 150, &DM::PrenatoSafeButton, "PrenatoSafeButton", "OnBuyPrenatoSafeClicked",
     "Pill_PrenatoSafe", "", false},
    {"MomGuard", 200, &DM::MomGuardButton, "MomGuardButton", "OnBuyMomGuardClicked",
     "Pill_MomGuard", "MomGuardBuy2", true},
    {"BellyCare", 250, &DM::BellyCareButton, "BellyCareButton", "OnBuyBellyCareClicked",
     "Pill_BellyCare", "BellyCareBuy3", true},
    {"PrenatalBoost", 300, &DM::PrenatalBoostButton, "PrenatalBoostButton",
     "OnBuyPrenatalBoostClicked", "Pill_PrenatalBoost", "PrenatalBoostBuy4", true},
    {"NurtureEase", 350, &DM::NurtureEaseButton, "NurtureEaseButton", "OnBuyNurtureEaseClicked",
     "Pill_NurtureEase", "", false},
    {"BabyShield", 400, &DM::BabyShieldButton, "BabyShieldButton", "OnBuyBabyShieldClicked",
     "Pill_BabyShield", "BabyShieldBuy6", true},
}};

// The doctor index is shared by this table, kDoctorLogs and the DoctorFees scene list, so the
// three have to keep the same order.
constexpr std::array<int, 3> kDoctorFees = {1000, 2000, 3000};
constexpr std::array<const char*, 3> kDoctorLogs = {events::Frist_DoctorAppointment,
                                                    events::Second_DoctorAppointment,
                                                    events::Third_DoctorAppointment};

// These values index both the AllButtons scene list and the page table in Page, so renumbering one
// means reordering both.
enum Tab { kCoins = 0, kCloth = 1, kHealth = 2, kFruit = 3, kDairy = 4, kOther = 5, kPills = 6 };

// The levels that have a store task. Each row's required items and ticks name the same keys, but
// order counts just for the ticks, where GetItemIndex turns the position into a tick index. A
// negative entry number matches whichever entry PanelDriven is asked about.
const std::array<DM::StoreLevel, 4> kStoreLevels = {{
    {modes::NewIsComming, 1, -1, 0, kHealth, "Appointment", {0}, {""}, {kHealth}, {""}},
    {modes::GoodNews,
     3,
     2,
     2,
     kCloth,
     "Buy Green Track Suit \n Buy White Track Suit",
     {1, 2},
     {"BuyingCloth6", "BuyingCloth2"},
     {kCloth},
     {"BuyingCloth2", "BuyingCloth6"}},
    {modes::Angel,
     0,
     3,
     3,
     kFruit,
     "Buy Banana \n Buy Grapes \n Buy Pancake \n Buy Sandwich \n Buy Milk \n Buy Coffee",
     {3, 4, 5, 6, 7, 8},
     {"BananaBuying", "GrapesBuying", "PancakeBuying", "SandwichBuying", "MilkBuying",
      "CoffeeBuying"},
     {kFruit},
     {"BananaBuying", "GrapesBuying", "PancakeBuying", "SandwichBuying", "MilkBuying",
      "CoffeeBuying"}},
    {modes::Angel,
     1,
     2,
     2,
     kPills,
     "Buy BabyShield \n Buy MomGuard \n Buy PrenatalBoost \n Buy BellyCare",
     {9, 10, 11, 12},
     {"BabyShield", "MomGuard", "PrenatalBoost", "BellyCare"},
     {kPills},
     {"BabyShield", "MomGuard", "PrenatalBoost", "BellyCare"}},
}};

// A pointing hand shown once per install, the first time its level's store opens a page.
struct HintRow {
    const char* mode;
    int level;
    // Preference that is 0 until the hint has been shown, then 1.
    const char* flag;
    // Names the scene list on the manager that holds the hand, so one loop can serve all the
    // hints.
    std::vector<Ref<GameObject>> DM::*hand;
    // Positions in the hand list to switch on.
    std::vector<size_t> shown;
    // Tween ids restarted along with the hand, to draw the eye to the items to buy.
    std::vector<const char*> highlights;
};
// The three rows for Angel level 0 fire together on the first page opened there, because ShowHints
// compares mode, level and flag but not the page.
const std::array<HintRow, 6> kHints = {{
    {modes::NewIsComming, 1, keys::NewAppointment, &DM::Appointment_tutorial_Hand, {0, 1}, {}},
    {modes::GoodNews, 3, keys::Clothing, &DM::Cloth_tutorial_Hand, {0}, {"ClothBuy2", "ClothBuy6"}},
    {modes::Angel, 0, keys::Fruit, &DM::tutorial_Hand_Fruit, {0, 1}, {"BananaBuy1", "GrapesBuy3"}},
    {modes::Angel, 0, keys::Dairy, &DM::tutorial_Hand_Dairy, {0}, {"MilkBuy5"}},
    {modes::Angel,
     0,
     keys::OtherFoood,
     &DM::tutorial_Hand_OtherFood,
     {0},
     {"CoffeeBuy2", "PancakeBuy5", "SandwichBuy6"}},
    {modes::Angel,
     1,
     keys::pill,
     &DM::Pill_tutorial_Hand,
     {0},
     {"PrenatalBoostBuy4", "BellyCareBuy3", "MomGuardBuy2", "BabyShieldBuy6"}},
}};

// The guided tabs of the food list: each shelf done opens the next one alone.
struct ProgressRow {
    // Keys that must all be among the level's purchases before the step is taken.
    std::vector<const char*> bought;
    // Set to 1 once the step is done, so later purchases do not repeat it.
    const char* flag;
    int tab;
    // Element 1 of the hide list goes off and element 1 of the show list comes on, which moves the
    // hand to the next shelf.
    std::vector<Ref<GameObject>> DM::*hide;
    std::vector<Ref<GameObject>> DM::*show;
};
// Banana and grapes open dairy; milk then opens other food.
const std::array<ProgressRow, 2> kProgress = {{
    {{"BananaBuying", "GrapesBuying"},
     keys::FruitItemsAllBuy,
     kDairy,
     &DM::tutorial_Hand_Fruit,
     &DM::tutorial_Hand_Dairy},
    {{"MilkBuying"},
     keys::DairyItemsAllBuy,
     kOther,
     &DM::tutorial_Hand_Dairy,
     &DM::tutorial_Hand_OtherFood},
}};

// The position in this table is also the index into ButtonSelling, SellingImage and
// SellingCoinsAnimation.
const std::array<DM::Asset, 4> kAssets = {{
    {"House", 7000, "HouseSell", keys::House},
    {"Mobile", 1500, "MobileSell", keys::Mobile},
    {"Jewelry", 2000, "JewelrySell", keys::Jewelry},
    {"Car", 5000, "CarSell", keys::Car},
}};

// The two multi-advert offers of the coins page.
struct OfferRow {
    const char* tag;
    // Preference with the adverts counted so far; it is compared with the threshold and reset to 0
    // after payment.
    const char* counter;
    int threshold;
    int coins;
    // Index into Rewardedtext of the label that shows the counter.
    size_t label;
    const char* paidLog;
};
constexpr std::array<OfferRow, 2> kOffers = {{
    {"Coins2kTry", keys::Coins2kNnmber, 2, 2000, 0, events::Aftar_Coins2k_ShowRewarded},
    {"Coins4kTry", keys::Coins4kNnmber, 4, 4000, 1, events::Aftar_Coins4k_ShowRewarded},
}};

AdsInappManager* Ads() {
    return AdsInappManager::instance.get();
}

void LogStore(const std::string& value) {
    if (Ads()) Ads()->FirebaseLogEventInGame(kStoreEvent, kClick, value);
}

GameManager* Gm() {
    return GameManager::instance.get();
}

// An element of a scene list, or nothing (with a log line) when the scene has fewer.
template <class T>
T* At(const std::vector<Ref<T>>& list, size_t index, const char* field) {
    // Covers a short list and an empty slot alike. A negative int cast to size_t turns into a huge
    // index and fails the same bounds test.
    if (index < list.size() && list[index]) return list[index].get();
    LogWarning(std::string("DoctorManager: ") + field + " has no element " + std::to_string(index));
    return nullptr;
}

void ShowElement(const std::vector<Ref<GameObject>>& list, size_t index, const char* field,
                 bool shown) {
    if (GameObject* g = At(list, index, field)) g->SetActive(shown);
}

void SetInteractable(const Ref<Button>& button, bool on) {
    if (button) button->interactable = on;
}

// The grey-out and attention animation of a tab and its first two children.
void StyleTab(Button& tab, bool enabled) {
    // Button, pictures and animation change together. At most two children are styled, and a child
    // without an Image or Tween is passed over.
    tab.interactable = enabled;
    GameObject& g = tab.gameObject();
    if (auto* image = g.GetComponent<Image>()) image->greyedOut = !enabled;
    for (size_t i = 0; i < 2 && i < g.children().size(); ++i) {
        GameObject* child = g.children()[i].get();
        if (!child) continue;
        if (auto* image = child->GetComponent<Image>()) image->greyedOut = !enabled;
        if (auto* tween = child->GetComponent<Tween>()) enabled ? tween->Restart() : tween->Pause();
    }
}

}  // namespace

std::span<const DM::CatalogueRow> DoctorManager::Catalogue() {
    return kCatalogue;
}

const DM::CatalogueRow* DoctorManager::FindItem(const std::string& key) {
    for (const CatalogueRow& row : kCatalogue)
        if (key == row.key) return &row;
    return nullptr;
}

// Shelf 0 is clothes, page 1. The later shelves are shifted by two because the health page has no
// catalogue items: shelf 1 gives 1 + 3 - 1 = 3, fruit, and shelf 4 gives 6, pills.
int DoctorManager::PageOf(size_t catalogueIndex) {
    const int shelf = static_cast<int>(catalogueIndex) / kItemsPerPage;
    return shelf == 0 ? kCloth : shelf + kFruit - 1;
}

std::span<const int> DoctorManager::DoctorFeeTable() {
    return kDoctorFees;
}

std::span<const DM::StoreLevel> DoctorManager::StoreLevels() {
    return kStoreLevels;
}

// A null result means the level has no store task; Start, GetItemIndex and PanelDriven each treat
// that as an ordinary case.
const DM::StoreLevel* DoctorManager::FindStoreLevel(const std::string& mode, int level) {
    for (const StoreLevel& row : kStoreLevels)
        if (mode == row.mode && level == row.level) return &row;
    return nullptr;
}

// Decides whether the panel or the caller's own path handles an entry. For GoodNews level 3 both
// entry numbers are 2, so entry 2 gives Panel and entry 0 gives Self, with or without a cutscene.
// The mode is tested first, so a misspelled one is told apart from a level without a store.
DM::PanelRule DoctorManager::PanelDriven(const std::string& mode, int level, int entry,
                                         bool cutscene) {
    if (mode != modes::NewIsComming && mode != modes::GoodNews && mode != modes::Angel)
        return PanelRule::UnknownMode;
    const StoreLevel* row = FindStoreLevel(mode, level);
    if (!row) return PanelRule::Self;
    const int wanted = cutscene ? row->cutsceneEntry : row->pickEntry;
    return wanted < 0 || wanted == entry ? PanelRule::Panel : PanelRule::Self;
}

std::span<const DM::Asset> DoctorManager::Assets() {
    return kAssets;
}

void DoctorManager::Awake() {
    // The newest manager takes the slot, and OnDestroy clears it just when it still points to the
    // object going away.
    instance = this;
    // BuyingButton charges from this map and not from the table, so the map has to be filled
    // before the first purchase.
    for (const CatalogueRow& row : kCatalogue)
        prices[row.key] = row.price;
}

void DoctorManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

// The player is hidden while the store is up; closing it or completing a purchase task brings her
// back through ShowPlayer.
void DoctorManager::OnEnable() {
    if (Gm()) Gm()->HidePlayer();
}

std::string DoctorManager::Mode() const {
    return Prefs().ReadString(keys::ModeName);
}

// An unknown mode has no level key and reads as level 0, so callers that must tell the two apart
// check the key themselves, as BuyingButton does.
int DoctorManager::LevelIndex() const {
    const char* key = LevelManager::LevelIndexKey(Mode());
    return key ? Prefs().ReadInt(key) : 0;
}

void DoctorManager::RefreshCoins() const {
    if (Gm()) Gm()->GetAllCoins();
}

void DoctorManager::Start() {
    ShowCounters();
    for (const Ref<Button>& doctor : Doctorbttons)
        SetInteractable(doctor, true);

    for (const CatalogueRow& row : kCatalogue)
        buttons[row.key] = this->*row.button;
    const std::string mode = Mode();
    const int level = LevelIndex();
    // The map is keyed by level number alone, so rows of other modes are left out to keep their
    // numbers from colliding. In Angel just the current level is entered; at level 1 that is the
    // four pills. In GoodNews level 3 is entered whatever the current level, and lookups by the
    // current level ignore it elsewhere.
    for (const StoreLevel& row : kStoreLevels)
        if (mode == row.mode && (mode != modes::Angel || level == row.level))
            levelRequiredItems[row.level] = row.required;

    // Sold belongings stay sold across sessions, so their buttons are switched off again from the
    // saved flags.
    for (size_t i = 0; i < kAssets.size(); ++i)
        if (Prefs().ReadInt(kAssets[i].soldKey) == 1 && i < ButtonSelling.size())
            SetInteractable(ButtonSelling[i], false);

    const StoreLevel* store = FindStoreLevel(mode, level);
    // Without a store task the tabs, icons and objective text keep their scene state.
    if (!store) return;
    // Read before the first page sets it.
    const bool otherFoodSeen =
        mode == modes::Angel && level == 0 && Prefs().ReadInt(keys::OtherFoood) == 1;
    SelectItems(store->startPage);
    SetActive(ObjectiveConatiner, true);
    if (ObjectiveText) ObjectiveText->text = store->listText;
    // Icons are cleared first, so what shows is exactly this level's list.
    for (const Ref<GameObject>& icon : BuyingItemIcon)
        SetActive(icon, false);
    for (int icon : store->icons)
        ShowElement(BuyingItemIcon, static_cast<size_t>(icon), "BuyingItemIcon", true);
    // Turns off the whole tab row, so it has to come before the EnableTab calls below.
    SetButtonState();
    EnableTab(kCoins);
    for (int tab : store->tabs)
        EnableTab(tab);
    // On a later visit the saved progress flags may keep the guided steps from running again, so
    // dairy and other food are opened here next to fruit.
    if (otherFoodSeen) {
        EnableTab(kDairy);
        EnableTab(kOther);
    }
}

// The order of the array follows Tab. A number outside 0 to 6 gives an empty reference, which
// SelectItems reports.
Ref<GameObject> DoctorManager::Page(int page) const {
    static constexpr std::array<Ref<GameObject> DM::*, 7> kPages = {
        &DM::CoinsButtonUI, &DM::ClothButtonUI,      &DM::HealthButtonUI, &DM::FruitButtonUI,
        &DM::DairyButtonUI, &DM::OtherOtherButtonUI, &DM::PillButtonUI};
    if (page < 0 || page >= static_cast<int>(kPages.size())) return {};
    return this->*kPages[static_cast<size_t>(page)];
}

// Closes the seven pages before opening one, so two cannot show together. An unknown or unset page
// leaves them closed and logs a warning. Hints come last, when the page that may hold the hand is
// already active.
void DoctorManager::SelectItems(int page) {
    PlayClickSound();
    for (int p = 0; p < 7; ++p)
        SetActive(Page(p), false);
    if (const Ref<GameObject> shown = Page(page))
        shown->SetActive(true);
    else
        LogWarning("DoctorManager: no store page " + std::to_string(page));
    ShowHints();
}

// Shows the pending hints for the current mode and level. The flag is written even when a hand is
// absent from the scene, so an incomplete scene logs its warning once and not on each page change.
void DoctorManager::ShowHints() {
    const std::string mode = Mode();
    const int level = LevelIndex();
    for (const HintRow& hint : kHints) {
        if (mode != hint.mode || level != hint.level || Prefs().ReadInt(hint.flag) != 0) continue;
        for (size_t element : hint.shown)
            ShowElement(this->*hint.hand, element, hint.flag, true);
        for (const char* id : hint.highlights)
            Tween::RestartAll(id);
        Prefs().WriteInt(hint.flag, 1);
    }
}

void DoctorManager::SetButtonState() {
    for (const Ref<Button>& tab : AllButtons)
        if (tab) StyleTab(*tab, false);
}

// Lights one tab and leaves the others alone; callers that want it to stand alone run
// SetButtonState first.
void DoctorManager::EnableTab(int tab) {
    if (Button* b = At(AllButtons, static_cast<size_t>(tab), "AllButtons")) StyleTab(*b, true);
}

void DoctorManager::HideSellingImages() {
    for (const Ref<GameObject>& image : SellingImage)
        SetActive(image, false);
}

// Books a doctor by zero-based index. Appointments belong to level 1 of NewIsComming; another
// mode, another level or an unknown index gets the wrong-item message. The fee is taken in the
// last branch alone.
void DoctorManager::SelectDoctor(int doctor) {
    PlayClickSound();
    if (TouchGuardBlocks()) return;
    const std::string mode = Mode();
    if (mode != modes::NewIsComming) {
        HideSellingImages();
        ShowMessage(kWrongItem, kOops, true, false, false, false, false);
        return;
    }
    const bool known = doctor >= 0 && doctor < static_cast<int>(kDoctorFees.size());
    if (!known || Prefs().ReadInt(keys::levelselectionNew) != 1) {
        HideSellingImages();
        ShowMessage(kWrongItem, kOops, true, false, false, false, false);
    } else if (const int fee = kDoctorFees[static_cast<size_t>(doctor)];
               Prefs().ReadInt(keys::Coins) < fee) {
        HideSellingImages();
        ShowMessage(kNotEnoughDoctor, kOops, false, true, true, true, false);
        // Remembers the full fee as the amount the watch-advert button will pay.
        GivenCoinsCheck = fee;
        if (Gm()) Gm()->HidePlayer();
    } else {
        // The doctor buttons go off before the coins are taken, so a second press cannot book
        // again.
        for (const Ref<Button>& b : Doctorbttons)
            SetInteractable(b, false);
        AddCoins(-fee, CoinCause::Purchase);
        ShowElement(DoctorFees, static_cast<size_t>(doctor), "DoctorFees", true);
        // The callback captures nothing: the panel belongs to the game manager, which is looked up
        // when the delay ends and may be gone by then.
        Utility::Invoke(
            *this,
            [] {
                if (Gm()) SetActive(Gm()->doctorPanel, false);
            },
            kPanelHideDelay);
        // An appointment is a one-line list, so the other ticks are cleared and the first one is
        // shown.
        for (const Ref<GameObject>& tick : BuyingItemTick)
            SetActive(tick, false);
        ShowElement(BuyingItemTick, 0, "BuyingItemTick", true);
        if (Gm() && Gm()->currentLevel()) Gm()->currentLevel()->ChangeObjective();
        Prefs().WriteInt(keys::OnNextCheckPoint, 1);
        if (Gm()) Gm()->ShowPlayer();
    }
    RefreshCoins();
    // Logged for a known doctor even when the booking was refused, so the event counts presses and
    // not payments.
    if (known) LogStore(kDoctorLogs[static_cast<size_t>(doctor)]);
}

// Joins a button's row index to the purchase by key. The press is logged whatever BuyingButton
// decides.
void DoctorManager::OnBuyClicked(size_t catalogueIndex) {
    if (catalogueIndex >= kCatalogue.size()) {
        LogError("DoctorManager: no catalogue row " + std::to_string(catalogueIndex));
        return;
    }
    const CatalogueRow& row = kCatalogue[catalogueIndex];
    BuyingButton(row.key);
    LogStore(row.logged);
}

// Checks mode, price, coins and need in that order, and takes coins after the last check. The
// order picks the message: at Angel level 0, cherry at 300 reports too few coins to a player with
// 100 and a wrong item to one with 400.
void DoctorManager::BuyingButton(const std::string& key) {
    PlayClickSound();
    const std::string mode = Mode();
    if (!LevelManager::LevelIndexKey(mode)) {
        HideSellingImages();
        ShowMessage(kInvalidMode, kSorry, true, false, false, false, false);
        return;
    }
    const int level = LevelIndex();
    const auto price = prices.find(key);
    if (price == prices.end()) {
        LogError("DoctorManager: no price for " + key);
        return;
    }
    // Set before the coin check because the refusal message offers an advert worth this amount.
    GivenCoinsCheck = price->second;
    if (Prefs().ReadInt(keys::Coins) < price->second) {
        HideSellingImages();
        ShowMessage(kNotEnoughItem, kOops, false, true, true, true, false);
        return;
    }
    if (!IsItemRequiredForLevel(key, level)) {
        HideSellingImages();
        ShowMessage(kWrongItem, kOops, true, false, false, false, false);
        return;
    }
    // Purchases are negative additions. Payment comes before tracking, and the completion test
    // below relies on the item being tracked already.
    AddCoins(-price->second, CoinCause::Purchase);
    RefreshCoins();
    TrackPurchasedItems(key, level);
    ShowItemTick(key);

    // The flag makes the store close and the objective advance once for this manager, even if
    // another purchase comes within the delay.
    if (HasCompletedPurchaseTask(level) && !listAdvanced_) {
        listAdvanced_ = true;
        Utility::Invoke(
            *this,
            [self = Ref<DoctorManager>(this)] {
                // The store may be destroyed during the three seconds, so the reference is tested
                // before its panel is used.
                if (self) SetActive(self->StorePanel, false);
            },
            kPanelHideDelay);
        Prefs().WriteInt(keys::OnNextCheckPoint, 0);
        if (Gm()) Gm()->ShowPlayer();
        if (Gm() && Gm()->currentLevel()) Gm()->currentLevel()->ChangeObjective();
    }

    // Reads the set that has just received this item, so the purchase that completes a shelf opens
    // the next one at once.
    const std::set<std::string>& bought = levelPurchasedItems[level];
    for (const ProgressRow& step : kProgress) {
        // Starts from the step's saved flag and then requires each listed key. Buying banana alone
        // leaves it false; adding grapes makes it true.
        bool all = Prefs().ReadInt(step.flag) == 0;
        for (const char* needed : step.bought)
            all = all && bought.contains(needed);
        if (!all) continue;
        // The shelf just finished goes dark with the rest, which leaves the coins tab and the next
        // shelf to choose from.
        SetButtonState();
        EnableTab(kCoins);
        EnableTab(step.tab);
        ShowElement(this->*step.hide, 1, step.flag, false);
        ShowElement(this->*step.show, 1, step.flag, true);
        Prefs().WriteInt(step.flag, 1);
    }

    Button* button = GetButtonForItem(key);
    if (!button) return;
    // Blocks a second press on an item that has been paid for.
    button->interactable = false;
    HideSellingImages();
    ShowMessage(kPurchased, kCongratulations, true, false, false, false, false);
    // Stops the attention animation of a bought item where its row asks for that.
    if (const CatalogueRow* row = FindItem(key); row && row->pausedWhenBought)
        Tween::PauseAll(row->highlight);
}

bool DoctorManager::IsItemRequiredForLevel(const std::string& key, int level) const {
    const auto list = levelRequiredItems.find(level);
    if (list == levelRequiredItems.end()) return false;
    for (const std::string& required : list->second)
        if (required == key) return true;
    return false;
}

// A set keeps a repeated key as one entry, which the count in HasCompletedPurchaseTask depends on.
void DoctorManager::TrackPurchasedItems(const std::string& key, int level) {
    levelPurchasedItems[level].insert(key);
}

// Gives the item's place in the level's tick list, or -1 when the level or the item has none. At
// Angel level 0 banana is 0 and grapes is 1.
int DoctorManager::GetItemIndex(const std::string& key) const {
    const StoreLevel* store = FindStoreLevel(Mode(), LevelIndex());
    if (!store) return -1;
    for (size_t i = 0; i < store->ticks.size(); ++i)
        if (store->ticks[i] == key) return static_cast<int>(i);
    return -1;
}

void DoctorManager::ShowItemTick(const std::string& key) {
    const int index = GetItemIndex(key);
    if (index >= 0) ShowElement(BuyingItemTick, static_cast<size_t>(index), "BuyingItemTick", true);
}

bool DoctorManager::HasCompletedPurchaseTask(int level) const {
    const auto required = levelRequiredItems.find(level);
    const auto bought = levelPurchasedItems.find(level);
    if (required == levelRequiredItems.end() || bought == levelPurchasedItems.end()) return false;
    // Comparing sizes is enough because BuyingButton tracks an item after checking that the level
    // requires it. Angel level 1 needs four pills, so the fourth distinct one completes it.
    return bought->second.size() >= required->second.size();
}

// Gives null both for an unknown key and for a button the scene left unset.
Button* DoctorManager::GetButtonForItem(const std::string& key) const {
    const auto it = buttons.find(key);
    return it == buttons.end() ? nullptr : it->second.get();
}

// Null means nothing was bought at that level; the pointer refers to the manager's own set, so it
// must not outlive the manager.
const std::set<std::string>* DoctorManager::purchased(int level) const {
    const auto it = levelPurchasedItems.find(level);
    return it == levelPurchasedItems.end() ? nullptr : &it->second;
}

void DoctorManager::StoreCloseButton() {
    PlayClickSound();
    SetActive(StorePanel, false);
    // As the doctor panel's close does: she gets her camera and controls back.
    if (Gm()) Gm()->ShowPlayer();
}

void DoctorManager::CloseMessagePanel() {
    if (!PopUpPanel) return;
    if (!PopUpPanel->children().empty())
        if (auto* tween = PopUpPanel->children()[0]->GetComponent<Tween>()) tween->PlayBackward();
    PopUpPanel->SetActive(false);
}

void DoctorManager::PopUpCloseMainGameStore() {
    PlayClickSound();
    CloseMessagePanel();
}

// Closes the message before changing page, so the coins page is not left behind the popup.
void DoctorManager::GotoMainGameStore() {
    PopUpCloseMainGameStore();
    SelectItems(kCoins);
}

// Reuses one popup for all messages. The five flags choose its buttons, and without a panel or a
// text field the call does nothing.
void DoctorManager::ShowMessage(const std::string& message, const std::string& title, bool ok,
                                bool close, bool store, bool watchAd, bool sell) {
    if (!PopUpPanel || !MessageText) return;
    // Pairs pointers to the button references with their flags, so the loops below work on the
    // members themselves.
    const std::array<std::pair<const Ref<Button>*, bool>, 5> shown = {{{&OkayButton, ok},
                                                                       {&CloseButton, close},
                                                                       {&StoreButton, store},
                                                                       {&CurrentCoinsGive, watchAd},
                                                                       {&SellingItem, sell}}};
    // Switches off all five first, so no button from the previous message stays visible.
    for (const auto& [button, on] : shown)
        if (*button) (*button)->gameObject().SetActive(false);
    PopUpPanel->SetActive(true);
    MessageText->text = message;
    if (TitleText) TitleText->text = title;
    for (const auto& [button, on] : shown)
        if (on && *button) (*button)->gameObject().SetActive(true);
    if (!PopUpPanel->children().empty())
        if (auto* tween = PopUpPanel->children()[0]->GetComponent<Tween>()) tween->Restart();
}

// ---- the coins page

void DoctorManager::ShowCounters() {
    for (const OfferRow& offer : kOffers)
        if (Text* label = At(Rewardedtext, offer.label, "Rewardedtext"))
            label->text = std::to_string(Prefs().ReadInt(offer.counter));
}

// Requests the advert and logs the press without paying; payment is decided in AftarShowRewarded
// from the stored counter.
void DoctorManager::Coins2k_ShowRewarded() {
    if (Ads()) Ads()->FetchAndCheckRewardedAd("Coins2k", 0);
    LogStore(events::Coins2k_ShowRewarded);
}

void DoctorManager::Coins4k_ShowRewarded() {
    if (Ads()) Ads()->FetchAndCheckRewardedAd("Coins4k", 0);
    LogStore(events::Coins4k_ShowRewarded);
}

// Refreshes the labels, then pays the offer whose tag matches if its counter is high enough.
// Coins2kTry with a counter of 1 just updates the label; with 2 it adds 2000 coins and returns the
// counter to 0.
void DoctorManager::AftarShowRewarded(const std::string& tag) {
    ShowCounters();
    for (const OfferRow& offer : kOffers) {
        // Reaching or passing the threshold pays, so a counter left above it still pays once.
        if (tag != offer.tag || Prefs().ReadInt(offer.counter) < offer.threshold) continue;
        AddCoins(offer.coins, CoinCause::Reward);
        RefreshCoins();
        HideSellingImages();
        ShowMessage(" You've received " + std::to_string(offer.coins) + " coins.",
                    "Congratulations!", true, false, false, false, false);
        // Blanks the label filled by ShowCounters above, so the finished count does not linger
        // after the payout.
        if (Text* label = At(Rewardedtext, offer.label, "Rewardedtext")) label->text.clear();
        Prefs().WriteInt(offer.counter, 0);
        // The payout and the reset land together, so a killed game cannot pay twice or strand
        // the offer.
        Prefs().Flush();
        LogStore(offer.paidLog);
    }
}

void DoctorManager::GiveCoinsFormWatchAd() {
    PlayClickSound();
    if (Ads()) Ads()->FetchAndCheckRewardedAd("GivenCurrentCoins", 0);
}

// Pays the whole remembered price and not the shortfall: a refused 400-coin suit brings 400 coins,
// whatever the player already had.
void DoctorManager::AftarGiveCoinsFormWatchAd() {
    PlayClickSound();
    AddCoins(GivenCoinsCheck, CoinCause::Reward);
    CloseMessagePanel();
    RefreshCoins();
    if (PopUpManager::instance) PopUpManager::instance->ShowPopUpForCoins(GivenCoinsCheck);
}

// Keeps the chosen name and value in NameCheck and coinsEarned, which Sellingitems reads when the
// sale is confirmed. For House that is 7000 coins. Nothing is sold yet.
void DoctorManager::ShowSellPopup(const std::string& assetName) {
    NameCheck = assetName;
    HideSellingImages();
    for (size_t i = 0; i < kAssets.size(); ++i) {
        if (assetName != kAssets[i].name) continue;
        ShowElement(SellingImage, i, "SellingImage", true);
        coinsEarned = kAssets[i].value;
        LogStore(kAssets[i].name);
    }
    ShowMessage("Sell Your " + assetName + " And " + std::to_string(coinsEarned) + "Get Coins",
                "Need Coins", false, true, false, false, true);
}

// Confirms the sale prepared by ShowSellPopup, which has to run first because the amount paid is
// coinsEarned.
void DoctorManager::Sellingitems() {
    PlayClickSound();
    CloseMessagePanel();
    for (size_t i = 0; i < kAssets.size(); ++i) {
        const Asset& asset = kAssets[i];
        // Only a known asset not sold before pays, and only once.
        if (NameCheck != asset.name || Prefs().ReadInt(asset.soldKey) != 0) continue;
        AddCoins(coinsEarned, CoinCause::Sale);
        RefreshCoins();
        if (i < ButtonSelling.size()) SetInteractable(ButtonSelling[i], false);
        ShowElement(SellingCoinsAnimation, i, "SellingCoinsAnimation", true);
        // The saved flag closes the sale for good: the check above skips the asset from now on,
        // and Start keeps its button off in later sessions.
        Prefs().WriteInt(asset.soldKey, 1);
        Prefs().Flush();
        LogStore(asset.soldLog);
    }
}

}  // namespace momsim
