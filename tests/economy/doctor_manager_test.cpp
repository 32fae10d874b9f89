/*
 * Opens the store inside the real game scene and checks what buying, booking, selling and reward
 * offers do to the coins, the messages, the level objective and the analytics trace. Each test
 * goes through Open, which seeds mode, level and coins, loads the scene and activates the store
 * panel by hand. Table tests call it again for every case on the same engine, so preferences that
 * Open does not write carry over between cases. Open also marks the current end of the trace, and
 * event checks look only past that mark.
 */
#include "economy/doctor_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ads/ads_inapp_manager.h"
#include "core/prefs_keys.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "scenes/scenes.h"

namespace momsim {
namespace {

// The game scene with its store opened by hand on a mode and level.
class StoreTest : public ::testing::Test {
protected:
    // Returns a reference, so it uses EXPECT checks; the fatal ASSERT macros work only in
    // functions that return void.
    DoctorManager& Open(const std::string& mode, int level, int coins) {
        scenes::RegisterAll(engine);
        engine.prefs().WriteString(keys::ModeName, mode);
        // A mode without a level key gives null here, and then no level is written.
        if (const char* key = LevelManager::LevelIndexKey(mode))
            engine.prefs().WriteInt(key, level);
        engine.prefs().WriteInt(keys::Coins, coins);
        EXPECT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
        // Lets the scene start up before its managers are used and the panel is opened.
        engine.RunFrames(2);
        if (AdsInappManager::instance) AdsInappManager::instance->SetServicesReady(true);
        GameManager::instance->doctorPanel->SetActive(true);
        engine.Step();
        // Taken last, so events from loading and from earlier cases cannot satisfy a check or
        // spoil one that expects no event.
        mark_ = engine.trace().size();
        return *DoctorManager::instance;
    }
    int Coins() { return engine.prefs().ReadInt(keys::Coins); }
    bool Event(const std::string& value) const {
        const auto& trace = engine.trace();
        for (size_t i = mark_; i < trace.size(); ++i)
            if (const auto& e = trace[i]; e.kind == "analytics" &&
                                          e.fields.value("name", "") == "MainGameStore" &&
                                          e.fields.value("value", "") == value)
                return true;
        return false;
    }
    int Objective() const { return GameManager::instance->currentLevel()->currentObjective(); }
    Engine engine;
    size_t mark_ = 0;
};

// The balance is checked before the list, so an unaffordable decoy asks for coins and prices
// the advert offer; an affordable decoy is refused; nothing is charged but a listed item.
TEST_F(StoreTest, CoinsAreCheckedBeforeTheShoppingList) {
    struct Case {
        const char* item;
        int coins;
        const char* message;
        int coinsAfter;
        // The price kept for the advert offer, set whether the purchase succeeds or is refused.
        int offer;
    };
    // The item priced 700 is out of reach with 600 coins, so the balance message wins; the one at
    // 300 is affordable and is refused as not listed. The 399 and 400 rows sit on either side of
    // the listed item's price, and having exactly the price is enough. The last row also has
    // exactly its price but is still refused.
    const Case cases[] = {
        {"BuyingCloth5", 600, "Not enough coins to buy the item.", 600, 700},
        {"BuyingCloth1", 600, "Wrong item for this level!", 600, 300},
        {"BuyingCloth2", 399, "Not enough coins to buy the item.", 399, 400},
        {"BuyingCloth2", 400, "Item purchased successfully! Enjoy your new item!", 0, 400},
        {"MilkBuying", 300, "Wrong item for this level!", 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item + std::string(" with ") + std::to_string(c.coins));
        DoctorManager& store = Open(modes::GoodNews, 3, c.coins);
        store.BuyingButton(c.item);
        EXPECT_EQ(store.MessageText->text, c.message);
        EXPECT_EQ(Coins(), c.coinsAfter);
        EXPECT_EQ(store.GivenCoinsCheck, c.offer);
        const auto* bought = store.purchased(3);
        // No purchases at all gives a null set, which counts as not bought. The item must be
        // recorded exactly when the balance changed, as in the row that goes from 400 to 0.
        EXPECT_EQ(bought && bought->contains(c.item), c.coinsAfter != c.coins);
    }
}

TEST_F(StoreTest, EveryItemIsWrongOnTheDoctorsLevel) {
    // Rich enough that the balance check passes for each item, which leaves the list check to
    // refuse it.
    DoctorManager& store = Open(modes::NewIsComming, 1, 100000);
    for (const auto& row : DoctorManager::Catalogue()) {
        store.BuyingButton(row.key);
        EXPECT_EQ(store.MessageText->text, "Wrong item for this level!") << row.key;
    }
    EXPECT_EQ(Coins(), 100000);
}

TEST_F(StoreTest, AnUnknownModeIsSaidAndNothingIsCharged) {
    DoctorManager& store = Open(modes::GoodNews, 3, 5000);
    // Changed only after Open, which needs a valid mode to build the level; the purchase reads the
    // mode again when the button is pressed.
    engine.prefs().WriteString(keys::ModeName, "Classic");
    store.BuyingButton("BuyingCloth2");
    EXPECT_EQ(store.TitleText->text, "Sorry!");
    EXPECT_EQ(store.MessageText->text, "Invalid mode name");
    EXPECT_EQ(Coins(), 5000);
}

TEST_F(StoreTest, EveryBuyPressIsLoggedWhateverItsOutcome) {
    DoctorManager& store = Open(modes::Angel, 1, 200);
    const auto catalogue = DoctorManager::Catalogue();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        store.OnBuyClicked(i);
        EXPECT_TRUE(Event(catalogue[i].logged)) << catalogue[i].key;
    }
    // Each row has its own button and handler, so no press reaches another item.
    std::set<std::string> handlers, buttons;
    for (const auto& row : catalogue) {
        // The insertion reports false for a name already in the set, so a duplicate fails at its
        // own row.
        EXPECT_TRUE(handlers.insert(row.handler).second) << row.handler;
        EXPECT_TRUE(buttons.insert(row.buttonName).second) << row.buttonName;
        // The row holds a pointer to a member of the store, so this checks that the button field
        // is filled in on this instance.
        EXPECT_TRUE(store.*row.button) << row.buttonName;
    }
}

TEST_F(StoreTest, TheDoctorIsBookedOnlyOnItsLevelAndLoggedForTheThreeDoctors) {
    struct Case {
        const char* what;
        const char* mode;
        int level;
        int doctor;
        const char* message;
        const char* logged;  // null: nothing logged
    };
    // Logging does not follow success: doctor 1 on the wrong level is refused yet logged, while
    // doctor 0 in another mode is not. Doctor 3 lies past the valid 0 to 2. The last row meets
    // every condition but the fee, which is 3000 against 2500 coins.
    const Case cases[] = {
        {"other mode", modes::GoodNews, 3, 0, "Wrong item for this level!", nullptr},
        {"other level", modes::NewIsComming, 2, 1, "Wrong item for this level!",
         "Second_DoctorAppointment"},
        {"no such doctor", modes::NewIsComming, 1, 3, "Wrong item for this level!", nullptr},
        {"short of the fee", modes::NewIsComming, 1, 2,
         "You have an appointment ready to claim, but you don't have enough coins.",
         "Third_DoctorAppointment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoctorManager& store = Open(c.mode, c.level, 2500);
        store.SelectDoctor(c.doctor);
        EXPECT_EQ(store.MessageText->text, c.message);
        EXPECT_EQ(Coins(), 2500);
        if (c.logged) {
            EXPECT_TRUE(Event(c.logged));
        }
        // The null test comes first, so no string is built from a null pointer, and the conversion
        // compares the text instead of the addresses.
        for (const char* value :
             {"Frist_DoctorAppointment", "Second_DoctorAppointment", "Third_DoctorAppointment"})
            if (!c.logged || value != std::string(c.logged)) {
                EXPECT_FALSE(Event(value)) << value;
            }
    }
}

TEST_F(StoreTest, AnAppointmentPaidAdvancesOnceAndDisablesTheDoctors) {
    // Exactly the fee, so the booking succeeds and leaves 0.
    DoctorManager& store = Open(modes::NewIsComming, 1, 3000);
    const int before = Objective();
    store.SelectDoctor(2);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Objective(), before + 1);
    for (const auto& doctor : store.Doctorbttons)
        EXPECT_FALSE(doctor->interactable);
    // A booking sets this to 1, while completing a shopping list leaves it at 0.
    EXPECT_EQ(engine.prefs().ReadInt(keys::OnNextCheckPoint), 1);
}

TEST_F(StoreTest, TheListAdvancesTheLevelOnceEvenIfMoreIsBought) {
    DoctorManager& store = Open(modes::Angel, 1, 5000);
    // Read before any purchase, so the checks measure the advance and do not depend on where the
    // level's objectives start.
    const int before = Objective();
    for (const char* pill : {"BabyShield", "MomGuard", "PrenatalBoost", "BellyCare"})
        store.BuyingButton(pill);
    EXPECT_EQ(Objective(), before + 1);
    EXPECT_EQ(engine.prefs().ReadInt(keys::OnNextCheckPoint), 0);
    // A required item bought again (its button pressed by the code) does not move it on twice.
    store.BuyingButton("BellyCare");
    EXPECT_EQ(Objective(), before + 1);
}

// ---- the coins page

TEST_F(StoreTest, AnOfferPaysWhenItsCounterReachesOrPassesItsThreshold) {
    struct Case {
        const char* tag;
        const char* counter;
        int count;
        int paid;
    };
    // The thresholds are 2 for the first offer and 4 for the second: one below pays nothing, and 5
    // against 2 still pays a single 2000. In the last row the other offer's counter stands at 9,
    // which must not help.
    const Case cases[] = {
        {"Coins2kTry", keys::Coins2kNnmber, 1, 0},    {"Coins2kTry", keys::Coins2kNnmber, 2, 2000},
        {"Coins2kTry", keys::Coins2kNnmber, 5, 2000}, {"Coins4kTry", keys::Coins4kNnmber, 3, 0},
        {"Coins4kTry", keys::Coins4kNnmber, 4, 4000}, {"Coins4kTry", keys::Coins2kNnmber, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.counter + " " + std::to_string(c.count));
        DoctorManager& store = Open(modes::NewIsComming, 1, 100);
        // Refused cases leave their count behind in the preferences, so both counters are cleared
        // before each case.
        engine.prefs().WriteInt(keys::Coins2kNnmber, 0);
        engine.prefs().WriteInt(keys::Coins4kNnmber, 0);
        engine.prefs().WriteInt(c.counter, c.count);
        store.AftarShowRewarded(c.tag);
        EXPECT_EQ(Coins(), 100 + c.paid);
        // A payment resets the counter to 0 instead of subtracting the threshold, so 5 does not
        // leave 3; a refusal keeps the count.
        EXPECT_EQ(engine.prefs().ReadInt(c.counter), c.paid ? 0 : c.count);
    }
}

TEST_F(StoreTest, AnAssetSellsOnceAndAnUnknownOneNotAtAll) {
    DoctorManager& store = Open(modes::NewIsComming, 1, 0);
    // There is no such asset, so the offer is worth 0 and selling it changes nothing.
    store.ShowSellPopup("Boat");
    EXPECT_EQ(store.MessageText->text, "Sell Your Boat And 0Get Coins");
    store.Sellingitems();
    EXPECT_EQ(Coins(), 0);
    store.ShowSellPopup("Jewelry");
    store.Sellingitems();
    // The second sale finds the asset already marked as sold, so the balance stays at 2000.
    store.Sellingitems();
    EXPECT_EQ(Coins(), 2000);
    EXPECT_EQ(engine.prefs().ReadInt(keys::Jewelry), 1);
    EXPECT_TRUE(Event("JewelrySell"));
    // The last offer shown was Jewelry: a stale offer of a sold asset pays nothing.
    store.ShowSellPopup("Car");
    // Puts the sold asset back as the pending offer while the popup was last opened for another
    // one, so only the sold mark can stop the payment.
    store.NameCheck = "Jewelry";
    store.Sellingitems();
    EXPECT_EQ(Coins(), 2000);
}

TEST_F(StoreTest, TheWatchAdvertRewardPaysTheFullPriceThatFailed) {
    DoctorManager& store = Open(modes::GoodNews, 3, 0);
    // With no coins the purchase fails, and its price of 800 becomes the amount of the advert
    // offer.
    store.BuyingButton("BuyingCloth6");
    ASSERT_TRUE(store.PopUpPanel->activeSelf());
    AdsInappManager::instance->GrantReward("GivenCurrentCoins", 0);
    EXPECT_EQ(Coins(), 800);
    EXPECT_FALSE(store.PopUpPanel->activeSelf());
    // The reward adds coins only; the item still has to be bought with a new press.
    EXPECT_EQ(store.purchased(3), nullptr);
}

TEST_F(StoreTest, TheStoreCloseButtonGivesHerBackHerControls) {
    DoctorManager& store = Open(modes::GoodNews, 3, 0);
    GameManager& gm = *GameManager::instance;
    // Opening the store has hidden the player, which makes the check after closing meaningful.
    EXPECT_FALSE(gm.currentPlayer->activeSelf());
    store.StoreCloseButton();
    EXPECT_FALSE(store.StorePanel->activeSelf());
    EXPECT_TRUE(gm.currentPlayer->activeSelf());
    EXPECT_EQ(gm.playerControls->alpha, 1);
}

}  // namespace
}  // namespace momsim
