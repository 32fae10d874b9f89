#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"

namespace momsim {

// The in-level store of the main game scene: doctor appointments, the clothes, food and pill
// shelves with their shopping lists, and the coins page (rewarded offers and asset sales). A
// level's objective opens it; paying an appointment or completing the list advances the level.
class DoctorManager : public Component {
public:
    static inline Ref<DoctorManager> instance;

    Ref<GameObject> StorePanel;
    std::vector<Ref<Button>> Doctorbttons;  // three doctors
    std::vector<Ref<GameObject>> DoctorFees;
    Ref<GameObject> CoinsButtonUI, ClothButtonUI, HealthButtonUI, FruitButtonUI, DairyButtonUI,
        OtherOtherButtonUI, PillButtonUI;
    std::vector<Ref<Button>> AllButtons;  // the seven tabs, in page order
    std::vector<Ref<GameObject>> BuyingItemIcon, BuyingItemTick;
    Ref<GameObject> ObjectiveConatiner;
    Ref<Text> ObjectiveText;
    Ref<GameObject> PopUpPanel;  // first child carries the message's tween
    Ref<Text> TitleText, MessageText;
    Ref<Button> OkayButton, CloseButton, StoreButton, CurrentCoinsGive, SellingItem;
    Ref<Button> Cloth1Button, Cloth2Button, Cloth3Button, Cloth4Button, Cloth5Button, Cloth6Button;
    Ref<Button> BananaButton, cherryButton, GrapesButton, MangoButton, StrawberryButton,
        WatermelonButton;
    Ref<Button> ButterButton, CheeseButton, CreamButton, IceCreamButton, MilkButton, YogurtButton;
    Ref<Button> BreadButton, CoffeeButton, EggButton, HoneyButton, PancakeButton, SandwichButton;
    Ref<Button> PrenatoSafeButton, MomGuardButton, BellyCareButton, PrenatalBoostButton,
        NurtureEaseButton, BabyShieldButton;
    std::vector<Ref<GameObject>> Appointment_tutorial_Hand, Cloth_tutorial_Hand, Pill_tutorial_Hand,
        tutorial_Hand_Fruit, tutorial_Hand_Dairy, tutorial_Hand_OtherFood;
    // Coins page.
    std::vector<Ref<Text>> Rewardedtext;     // 0: the 2000-coin offer's count, 1: the 4000's
    std::vector<Ref<Button>> ButtonSelling;  // House, Mobile, Jewelry, Car
    std::vector<Ref<GameObject>> SellingImage, SellingCoinsAnimation;

    std::string NameCheck;
    int coinsEarned = 0;
    int GivenCoinsCheck = 0;

    // One shelf item: what it costs, its button, what its press logs, its attention animation.
    struct CatalogueRow {
        const char* key;
        int price;
        Ref<Button> DoctorManager::*button;
        const char* buttonName;
        const char* handler;
        const char* logged;
        const char* highlight;  // empty: none
        bool pausedWhenBought;
    };
    static std::span<const CatalogueRow> Catalogue();
    static const CatalogueRow* FindItem(const std::string& key);
    static constexpr int kItemsPerPage = 6;
    static constexpr int kFirstShelfPage =
        1;  // the Cloth page; Health sits between Cloth and Fruit
    static int PageOf(size_t catalogueIndex);
    static std::span<const int> DoctorFeeTable();

    // The four levels whose objective is the store. `pickEntry` is the objective entry whose
    // pick-and-panel step leaves the advance to the store (-1: any entry), `cutsceneEntry` the
    // one whose objective cutscene does.
    struct StoreLevel {
        const char* mode;
        int level;
        int pickEntry;
        int cutsceneEntry;
        int startPage;
        const char* listText;
        std::vector<int> icons;
        std::vector<std::string> required;
        std::vector<int> tabs;
        std::vector<std::string> ticks;  // tick index by position
    };
    static std::span<const StoreLevel> StoreLevels();
    static const StoreLevel* FindStoreLevel(const std::string& mode, int level);

    // Whether an objective step at `entry` of the current level leaves its advance to the panel:
    // Panel (store 0), Self (store 1), or UnknownMode (store nothing).
    enum class PanelRule { Self, Panel, UnknownMode };
    static PanelRule PanelDriven(const std::string& mode, int level, int entry, bool cutscene);

    // The four assets for sale.
    struct Asset {
        const char* name;
        int value;
        const char* soldLog;
        const char* soldKey;
    };
    static std::span<const Asset> Assets();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    // Tabs, doctors and shelves.
    void SelectItems(int page);
    void SelectDoctor(int doctor);
    void OnBuyClicked(size_t catalogueIndex);  // the thirty OnBuy...Clicked handlers
    void StoreCloseButton();
    void PopUpCloseMainGameStore();
    void GotoMainGameStore();
    void SetButtonState();
    void EnableTab(int tab);
    void ShowMessage(const std::string& message, const std::string& title, bool ok, bool close,
                     bool store, bool watchAd, bool sell);

    // Buying steps.
    void BuyingButton(const std::string& key);
    bool IsItemRequiredForLevel(const std::string& key, int level) const;
    void TrackPurchasedItems(const std::string& key, int level);
    void ShowItemTick(const std::string& key);
    bool HasCompletedPurchaseTask(int level) const;
    Button* GetButtonForItem(const std::string& key) const;
    int GetItemIndex(const std::string& key) const;

    // Coins page.
    void Coins2k_ShowRewarded();
    void Coins4k_ShowRewarded();
    void ShowSellPopup(const std::string& assetName);
    void Sellingitems();
    void GiveCoinsFormWatchAd();
    void AftarShowRewarded(const std::string& tag);
    void AftarGiveCoinsFormWatchAd();

    const std::set<std::string>* purchased(int level) const;

private:
    Ref<GameObject> Page(int page) const;
    void HideSellingImages();
    void ShowHints();
    void ShowCounters();
    void CloseMessagePanel();
    void RefreshCoins() const;
    std::string Mode() const;
    int LevelIndex() const;

    std::map<std::string, Ref<Button>> buttons;
    std::map<std::string, int> prices;
    std::map<int, std::vector<std::string>> levelRequiredItems;
    std::map<int, std::set<std::string>> levelPurchasedItems;
    bool listAdvanced_ = false;
};

}  // namespace momsim
