/*
 * Plays checkpoints the way a player meets them: walk in, press the offered button, wait, and see
 * the level advance. Each test sets a handler's type and flags on entry 0 or 1 of a started level,
 * and the engine's trigger step and the button's listener do the rest. Success is mostly measured
 * as the time until the level's current objective changes, along with the animator history, the
 * item's parent and the prefs. An expected -1 from those waits means that the sequence must have
 * stopped. The closing test covers ObjectPicker, which needs no level.
 */
#include "level/objective_handler.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "level/object_picker.h"
#include "tests/level/level_fixture.h"

namespace momsim::level_test {
namespace {

using Type = ObjectiveHandler::objectiveType;

// Turns a case's description into a legal test name: "first mode short" would become
// "first_mode_short". The cast matters because isalnum must not be given a negative char.
std::string TestName(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Looks for an exact entry anywhere in the history, so it tells that something happened but not
// when or how often.
bool Has(const std::vector<std::string>& history, const std::string& entry) {
    for (const auto& h : history)
        if (h == entry) return true;
    return false;
}

class HandlerFixture : public LevelFixture {
protected:
    // An item with a box collider, the hand that takes it and the place in that hand.
    void GivePickItem(ObjectiveHandler& h) {
        item = &Object("itemToPick");
        // Off the checkpoints' axis, so that the item's own collider touches no trigger while it
        // lies there.
        item->transform.SetPosition({0, 0, 30});
        item->AddComponent<Collider>();
        hand = &Object("itemParentWhenItemIsPicked");
        place = &Object("itemPosWhenMoveToParent");
        // Differs from where the item lies, so a later match proves that it was moved.
        place->transform.SetPosition({1, 2, 3});
        h.itemToPick = item;
        h.itemParentWhenItemIsPicked = hand;
        h.itemPosWhenMoveToParent = place;
        h.target = &Object("target");
    }
    bool ItemColliderOn() const { return item->GetComponent<Collider>()->enabled(); }
    // Walks in and presses the button the checkpoint offered.
    void WalkInAndPress(ObjectiveHandler& h, const Ref<GameObject>& button) {
        WalkInto(h);
        // A failed ASSERT in a helper leaves the helper but not the calling test, so later
        // failures in that test may only be consequences of this one.
        ASSERT_TRUE(ButtonShown(button));
        ASSERT_TRUE(ButtonOf(button).Click());
    }
    // Waits for the index to change from its value at the call, whatever the new value is. Gives
    // -1 if it stays put for the whole limit.
    double SecondsToAdvance(const LevelManager& level, double limit = 30) {
        const int from = level.currentObjective();
        return SecondsUntil([&] { return level.currentObjective() != from; }, limit);
    }

    // These three are null until GivePickItem has run.
    GameObject* item = nullptr;
    GameObject* hand = nullptr;
    GameObject* place = nullptr;
};

class ObjectiveHandlerTest : public HandlerFixture {};

// ---- activation and the offered buttons

TEST_F(ObjectiveHandlerTest, FirstShownHandlerClaimsInstanceAndThePlayerFacesTheNextCheckpoint) {
    LevelManager& level = MakeLevel(3);
    GameObject& next = Object("NextCheckPointLookat");
    next.transform.SetPosition({0, 0, 10});
    // Set before the scene starts, which is why this test places the level itself instead of using
    // StartLevel.
    Handler(level, 0).NextCheckPointLookat = &next;
    Place(level, modes::GoodNews, 0);
    StartScene(modes::GoodNews, 0);
    engine.Step();
    EXPECT_EQ(ObjectiveHandler::instance.get(), &Handler(level, 0));
    const Vector3 forward = Player().transform.forward();
    // From the player at (0, 0, -50) to the target at (0, 0, 10) the way leads straight along z,
    // so the forward vector's z is 1.
    EXPECT_NEAR(forward.z, 1, 1e-4);
    level.ChangeObjective();
    engine.Step();
    // Entry 1's handler is up by now, but the first one keeps the claim.
    EXPECT_EQ(ObjectiveHandler::instance.get(), &Handler(level, 0));
}

TEST_F(ObjectiveHandlerTest, WalkingOutWithdrawsThePickButtonAndWalkingInOffersItAgain) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    // The handler's type is left at its default, which behaves as a pick. Such a checkpoint needs
    // an item before it offers anything.
    GivePickItem(h);
    Button& button = ButtonOf(gm->pickButton);
    // The second visit shows that leaving removed the listener. Otherwise the count would reach 2
    // and one press would run the action twice.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        WalkInto(h);
        EXPECT_TRUE(ButtonShown(gm->pickButton));
        EXPECT_EQ(button.handler, "PlayPickAnimation");
        EXPECT_EQ(button.listenerCount(), 1u);
        EXPECT_FALSE(ButtonShown(gm->workWithItemButton));
        // Hidden by hand, so that finding the controls shown after leaving proves that the exit
        // restores them.
        CanvasGroup_On_Off(gm->playerControls, false);
        WalkAway();
        EXPECT_FALSE(ButtonShown(gm->pickButton));
        EXPECT_EQ(button.listenerCount(), 0u);
        EXPECT_TRUE(Shown(gm->playerControls));
        EXPECT_FALSE(gm->pickButton->GetComponent<Tween>()->playing());
    }
    // Coming and going without a press must not move the level on.
    EXPECT_EQ(level.currentObjective(), 0);
}

TEST_F(ObjectiveHandlerTest,
       PickCheckpointWithoutItemOffersNothingAndOthersThanThePlayerAreIgnored) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    WalkInto(h);
    EXPECT_FALSE(ButtonShown(gm->pickButton));
    // The player has to be out before the next part, so that the box is the one thing entering.
    WalkAway();

    GivePickItem(h);
    GameObject& box = Object("box");
    // The box has a collider but no "Player" tag, and it is put right inside the trigger. The item
    // is in place by now, so the missing tag is what keeps the button away.
    box.AddComponent<Collider>();
    box.transform.SetPosition(h.transform().position());
    engine.Step();
    EXPECT_FALSE(ButtonShown(gm->pickButton));
}

// Pairs a checkpoint type with the shared button it should offer.
struct OfferCase {
    const char* what;
    Type type;
    bool pickButton;  // else the work button
};

class ObjectiveOfferTest : public HandlerFixture,
                           public ::testing::WithParamInterface<OfferCase> {};

TEST_P(ObjectiveOfferTest, EntryOffersItsButtonAndExitWithdrawsIt) {
    const OfferCase& c = GetParam();
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = c.type;
    GivePickItem(h);
    // One object serves as both the item to pick and the item to drop, so each type finds what it
    // needs and the type alone decides the outcome.
    h.ItemToDrop = item;
    const Ref<GameObject> offered = c.pickButton ? gm->pickButton : gm->workWithItemButton;
    const Ref<GameObject> other = c.pickButton ? gm->workWithItemButton : gm->pickButton;
    // The same entry twice binds the action once.
    WalkInto(h);
    WalkAway();
    WalkInto(h);
    EXPECT_TRUE(ButtonShown(offered));
    // The other shared button must stay hidden, as the two are never offered together in these
    // cases.
    EXPECT_FALSE(ButtonShown(other));
    EXPECT_EQ(ButtonOf(offered).listenerCount(), 1u);
    WalkAway();
    EXPECT_FALSE(ButtonShown(offered));
    EXPECT_EQ(ButtonOf(offered).listenerCount(), 0u);
}

// Dropping and drinking borrow the pick button, while opening a panel uses the work button.
INSTANTIATE_TEST_SUITE_P(Objective, ObjectiveOfferTest,
                         ::testing::Values(OfferCase{"pick", Type::itemPicker, true},
                                           OfferCase{"drop", Type::itemDrop, true},
                                           OfferCase{"drink", Type::DrinkingWater, true},
                                           OfferCase{"work", Type::workWithItem, false},
                                           OfferCase{"panel", Type::pickItemAndOpenPanel, false}),
                         [](const auto& info) { return TestName(info.param.what); });

TEST_F(ObjectiveHandlerTest, ClothSelectCheckpointOnlyPlaysTheCheckpointSound) {
    AddSounds();
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::ClothSelect;
    // Remembers where the trace ends now, so the loop below looks at what happens from the entry
    // onwards and not at messages from the level's start.
    const size_t traced = engine.trace().size();
    WalkInto(h);
    EXPECT_EQ(ClipPlays("checkpoint"), 1);
    EXPECT_FALSE(ButtonShown(gm->pickButton));
    EXPECT_FALSE(ButtonShown(gm->workWithItemButton));
    RunSeconds(3);
    // Changing clothes is started from elsewhere, so standing in this checkpoint for 3 s must not
    // advance.
    EXPECT_EQ(level.currentObjective(), 0);
    for (size_t i = traced; i < engine.trace().size(); ++i)
        EXPECT_NE(engine.trace()[i].kind, "log") << engine.trace()[i].fields.dump();
}

// ---- the two-finger guard

TEST_F(ObjectiveHandlerTest, ButtonActionsIgnoreAPressWithTwoFingers) {
    using Press = void (ObjectiveHandler::*)();
    // The methods are called directly, not through a button, because the guard sits inside them.
    const std::pair<const char*, Press> actions[] = {
        {"PlayPickAnimation", &ObjectiveHandler::PlayPickAnimation},
        {"PlayDropAnimation", &ObjectiveHandler::PlayDropAnimation},
        {"WorkWithItem", &ObjectiveHandler::WorkWithItem},
        {"PlayPickAnimationAndShowPanel", &ObjectiveHandler::PlayPickAnimationAndShowPanel},
        {"StartMrimachineCutScene", &ObjectiveHandler::StartMrimachineCutScene},
    };
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    GivePickItem(h);
    h.ItemToDrop = item;
    // No frame runs in this loop, so no time passes and the waits inside the started actions do
    // not end before the next one is tried.
    for (const auto& [name, press] : actions) {
        SCOPED_TRACE(name);
        // The previous action hid the controls. They must be shown again, or the check after the
        // two-finger press would fail.
        CanvasGroup_On_Off(gm->playerControls, true);
        engine.input().touchCount = 2;
        (h.*press)();
        // Hiding the controls is a visible effect shared by these actions, so controls still shown
        // mean that the press was ignored.
        EXPECT_TRUE(Shown(gm->playerControls));
        engine.input().touchCount = 1;
        (h.*press)();
        EXPECT_FALSE(Shown(gm->playerControls));
        engine.input().touchCount = 0;
    }
}

// ---- item sequences

struct PickCase {
    const char* what;
    // In the cases below a shopkeeper adds 6 s and a supplement 2 s to the basic 2 s.
    bool shopKeeper;
    bool supplement;
    double seconds;  // from the press to the advance
};

class ObjectivePickTest : public HandlerFixture, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ObjectivePickTest, PickTakesTheItemIntoTheHandAndAdvances) {
    const PickCase& c = GetParam();
    AddSounds();
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    GivePickItem(h);
    h.hasSupplement = c.supplement;
    h.Has_Bool_ShopKeeper = c.shopKeeper;
    // All three start hidden. After the sequence the middle one alone must be showing.
    h.ShopKeeperItems = {&Object("ShopKeeperItems[0]", false), &Object("ShopKeeperItems[1]", false),
                         &Object("ShopKeeperItems[2]", false)};
    WalkInAndPress(h, gm->pickButton);
    EXPECT_FALSE(Shown(gm->playerControls));
    EXPECT_FALSE(ButtonShown(gm->pickButton));
    EXPECT_EQ(ClipPlays("pick"), 1);
    // Without a shopkeeper the animation starts with the press itself. With one, the shopkeeper's
    // part comes first and the trigger must not be set yet.
    EXPECT_EQ(Has(PlayerAnimator().history, "trigger:PickUp"), !c.shopKeeper);

    EXPECT_NEAR(SecondsToAdvance(level), c.seconds, 0.05);
    EXPECT_TRUE(Has(PlayerAnimator().history, "trigger:PickUp"));
    EXPECT_EQ(Has(PlayerAnimator().history, "trigger:Supplement"), c.supplement);
    EXPECT_EQ(item->parent(), hand);
    // The item takes the position of the marker, not that of the hand it is parented to.
    EXPECT_EQ(item->transform.position(), (Vector3{1, 2, 3}));
    // The collider goes off while the item is carried.
    EXPECT_FALSE(ItemColliderOn());
    // A supplement is used up, so its object is hidden; other items stay visible in the hand.
    EXPECT_EQ(item->activeSelf(), !c.supplement);
    EXPECT_EQ(ButtonOf(gm->pickButton).listenerCount(), 0u);
    // Cleared by the sequence, so the shopkeeper's part is not pending for another pick.
    EXPECT_FALSE(h.Has_Bool_ShopKeeper);
    if (c.shopKeeper) {
        EXPECT_FALSE(h.ShopKeeperItems[0]->activeSelf());
        EXPECT_TRUE(h.ShopKeeperItems[1]->activeSelf());
        EXPECT_FALSE(h.ShopKeeperItems[2]->activeSelf());
    }
    EXPECT_TRUE(level.levelObjectives[1].Objective->activeSelf());
}

// The delays add up: with both options 2 + 6 + 2 = 10 s.
INSTANTIATE_TEST_SUITE_P(Objective, ObjectivePickTest,
                         ::testing::Values(PickCase{"plain", false, false, 2},
                                           PickCase{"supplement", false, true, 4},
                                           PickCase{"shopkeeper", true, false, 8},
                                           PickCase{"shopkeeper and supplement", true, true, 10}),
                         [](const auto& info) { return TestName(info.param.what); });

TEST_F(ObjectiveHandlerTest, DrinkingLastsNineSecondsAndLeavesTheGlassColliderOn) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::DrinkingWater;
    GivePickItem(h);
    // With these two flags set the glass is taken like an ordinary item, but its collider stays on
    // and it remains visible.
    h.hasDrinkingWater = true;
    h.itemToPick_True = true;
    WalkInAndPress(h, gm->pickButton);
    // Much longer than the 2 s of a plain pick, because the drinking follows it.
    EXPECT_NEAR(SecondsToAdvance(level), 9, 0.05);
    EXPECT_TRUE(Has(PlayerAnimator().history, "trigger:PickUp"));
    EXPECT_TRUE(Has(PlayerAnimator().history, "trigger:DrinkingWater"));
    EXPECT_EQ(item->parent(), hand);
    EXPECT_TRUE(ItemColliderOn());
    EXPECT_TRUE(item->activeSelf());
    EXPECT_TRUE(Shown(gm->playerControls));
}

TEST_F(ObjectiveHandlerTest, ParcelIsCarriedThenDroppedWithTheCarryFlagSetAndCleared) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& pick = Handler(level, 0);
    GivePickItem(pick);
    pick.Has_Bool_Parcel = true;
    // The drop belongs to entry 1, which becomes active when the pick advances the level. It can
    // be set up now, as the handler already exists.
    ObjectiveHandler& drop = Handler(level, 1);
    drop.currentObjective = Type::itemDrop;
    drop.Has_Bool_Parcel = true;
    // The same object travels through both checkpoints, so the drop must undo what the pick did to
    // it.
    drop.ItemToDrop = item;
    GameObject& table = Object("itemParentWhenItemIsDroper");
    GameObject& spot = Object("itemDropPosWhenMoveToParent");
    spot.transform.SetPosition({7, 0, 7});
    drop.itemParentWhenItemIsDroper = &table;
    drop.itemDropPosWhenMoveToParent = &spot;

    WalkInAndPress(pick, gm->pickButton);
    // The flag is set at the press, and the hanger's flag must stay untouched.
    EXPECT_TRUE(PlayerAnimator().GetBool("ParcelPick"));
    EXPECT_FALSE(PlayerAnimator().GetBool("HangerPick"));
    EXPECT_NEAR(SecondsToAdvance(level), 2, 0.05);
    EXPECT_EQ(item->parent(), hand);
    EXPECT_FALSE(ItemColliderOn());

    WalkInAndPress(drop, gm->pickButton);
    // Cleared as soon as the drop is pressed, 2 s before the level advances.
    EXPECT_FALSE(PlayerAnimator().GetBool("ParcelPick"));
    EXPECT_NEAR(SecondsToAdvance(level), 2, 0.05);
    EXPECT_EQ(item->parent(), &table);
    EXPECT_EQ(item->transform.position(), (Vector3{7, 0, 7}));
    // The pick switched the collider off; putting the item down must switch it on again.
    EXPECT_TRUE(ItemColliderOn());
    EXPECT_EQ(level.currentObjective(), 2);
}

TEST_F(ObjectiveHandlerTest, WorkHoldsThePlayerAnimationFourSecondsThenChangesTheItem) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::workWithItem;
    h.target = &Object("target");
    h.animationToPlayOnPlayer = "Cooking";
    h.soundToPlayOnPlayer = MakeClip("stirring", 2);
    GameObject& pot = Object("itemEffectingWhenWork");
    auto& potAnimator = pot.AddComponent<Animator>();
    auto& potSound = pot.AddComponent<AudioSource>();
    auto& steam = engine.CreateObject("steam", &pot).AddComponent<ParticleSystem>();
    // Already running, so the check that it has stopped later means something.
    steam.Play();
    h.itemEffectingWhenWork = &pot;
    h.animationToPlayOnItem = "Cooked";
    h.soundToPlayOnItem = MakeClip("sizzle");
    // One object starts shown and the other hidden. They swap while the player works and swap back
    // afterwards.
    h.itemToHideWhenPlayerAnimation = &Object("itemToHideWhenPlayerAnimation");
    h.itemToShowWhenPlayerAnimation = &Object("itemToShowWhenPlayerAnimation", false);
    AudioSource& voice = *Player().GetComponent<AudioSource>();

    WalkInAndPress(h, gm->workWithItemButton);
    EXPECT_FALSE(ButtonShown(gm->workWithItemButton));
    // A bool that is held for the whole work, unlike the triggers used for picking, so its end can
    // be timed.
    EXPECT_TRUE(PlayerAnimator().GetBool("Cooking"));
    EXPECT_TRUE(voice.isPlaying());
    // The sound has to loop to last as long as the work does.
    EXPECT_TRUE(voice.loop);
    EXPECT_FALSE(Shown(gm->playerControls));
    EXPECT_FALSE(h.itemToHideWhenPlayerAnimation->activeSelf());
    EXPECT_TRUE(h.itemToShowWhenPlayerAnimation->activeSelf());

    EXPECT_NEAR(SecondsUntil([&] { return !PlayerAnimator().GetBool("Cooking"); }), 4, 0.05);
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_TRUE(Shown(gm->playerControls));
    // The item does not react when the player stops; its turn comes later.
    EXPECT_FALSE(potAnimator.GetBool("Cooked"));

    // Counted from the end of the player's animation, so the item changes about 5.7 s after the
    // press.
    EXPECT_NEAR(SecondsUntil([&] { return potAnimator.GetBool("Cooked"); }), 1.7, 0.05);
    EXPECT_FALSE(steam.isPlaying());
    EXPECT_TRUE(potSound.isPlaying());
    // Plays once, in contrast to the player's looping sound.
    EXPECT_FALSE(potSound.loop);
    EXPECT_TRUE(h.itemToHideWhenPlayerAnimation->activeSelf());
    EXPECT_FALSE(h.itemToShowWhenPlayerAnimation->activeSelf());
    EXPECT_EQ(ButtonOf(gm->workWithItemButton).listenerCount(), 0u);
    // One last second, which makes about 6.7 s from press to advance.
    EXPECT_NEAR(SecondsToAdvance(level), 1, 0.05);
}

// ---- the pharmacy

struct PharmacyCase {
    const char* what;
    const char* mode;
    int level;
    int coins;
    // What the test expects to be charged. It is not given to the game, which has to arrive at it
    // from mode and level.
    int price;
};

class ObjectivePharmacyTest : public HandlerFixture,
                              public ::testing::WithParamInterface<PharmacyCase> {
protected:
    // Starts the level with the given balance. The coins are written first so that they are in
    // place from the first frame.
    LevelManager& Pharmacy(const PharmacyCase& c) {
        LevelManager& level = MakeLevel(3);
        Place(level, c.mode, c.level);
        engine.prefs().WriteInt(keys::Coins, c.coins);
        StartScene(c.mode, c.level);
        ObjectiveHandler& h = Handler(level, 0);
        GivePickItem(h);
        h.HasPharmacyMedicines = true;
        h.CoinsAnimation = &Object("CoinsAnimation", false);
        return level;
    }
};

TEST_P(ObjectivePharmacyTest, PaysThePriceOrOpensTheCoinsPopup) {
    const PharmacyCase& c = GetParam();
    LevelManager& level = Pharmacy(c);
    ObjectiveHandler& h = Handler(level, 0);
    WalkInAndPress(h, gm->pickButton);
    // Having exactly the price is enough: 2000 coins against a price of 2000 leave 0.
    if (c.coins >= c.price) {
        EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), c.coins - c.price);
        EXPECT_EQ(gm->AllCoinsText[0]->text, std::to_string(c.coins - c.price) + "$");
        EXPECT_TRUE(h.CoinsAnimation->activeSelf());
        // Cleared once paid, so the same medicine is not charged again.
        EXPECT_FALSE(h.HasPharmacyMedicines);
        EXPECT_NEAR(SecondsToAdvance(level), 2, 0.05);
        EXPECT_EQ(item->parent(), hand);
        return;
    }
    // The whole price is recorded, not the part that is lacking: with 1999 of 2000 coins it is
    // still 2000.
    EXPECT_EQ(gm->requiredWatchAdCoins, c.price);
    EXPECT_TRUE(gm->CoinsPopup->activeSelf());
    EXPECT_EQ(engine.prefs().ReadInt(keys::requiredCoinsSucces), 1);
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), c.coins);
    // The player is hidden behind the popup, and the pick has not begun.
    EXPECT_FALSE(Player().activeSelf());
    EXPECT_FALSE(Has(PlayerAnimator().history, "trigger:PickUp"));
    // Exactly -1, because the level must not advance within 5 s.
    EXPECT_EQ(SecondsToAdvance(level, 5), -1);
    EXPECT_NE(item->parent(), hand);
    // Still set, since nothing has been paid and the price remains due.
    EXPECT_TRUE(h.HasPharmacyMedicines);
}

// The price is 2000 only for index 6 of NewIsComming. The cases change the level and then the mode
// to show that both must match, and otherwise expect 500.
INSTANTIATE_TEST_SUITE_P(
    Objective, ObjectivePharmacyTest,
    ::testing::Values(
        PharmacyCase{"first mode last level short by one", modes::NewIsComming, 6, 1999, 2000},
        PharmacyCase{"first mode last level exact", modes::NewIsComming, 6, 2000, 2000},
        PharmacyCase{"first mode other level", modes::NewIsComming, 5, 500, 500},
        PharmacyCase{"second mode last level", modes::GoodNews, 6, 500, 500},
        PharmacyCase{"second mode short", modes::GoodNews, 2, 499, 500},
        PharmacyCase{"third mode", modes::Angel, 4, 600, 500}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(ObjectiveHandlerTest, AfterTheCoinsRewardTheCheckpointOffersThePickAgainAndItPaysOnce) {
    LevelManager& level = MakeLevel(3);
    Place(level, modes::NewIsComming, 6);
    // One coin short of the 2000 that this level asks.
    engine.prefs().WriteInt(keys::Coins, 1999);
    StartScene(modes::NewIsComming, 6);
    ObjectiveHandler& h = Handler(level, 0);
    GivePickItem(h);
    h.HasPharmacyMedicines = true;
    WalkInAndPress(h, gm->pickButton);
    ASSERT_TRUE(gm->CoinsPopup->activeSelf());
    RunSeconds(1);  // the popup is read

    gm->AftarWatchAdForRequiredCoins();  // the rewarded advert was watched
    // The reward adds the full 2000 to the 1999 already there.
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 3999);
    // The player, shown again where they stood, is back in the checkpoint.
    engine.Step();
    EXPECT_TRUE(ButtonShown(gm->pickButton));
    ASSERT_TRUE(ButtonOf(gm->pickButton).Click());
    // 3999 less 2000 brings the balance back to where it began.
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 1999);
    EXPECT_NEAR(SecondsToAdvance(level), 2, 0.05);
    // Read again after the whole sequence, to catch a second charge made later than the press.
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), 1999);
}

TEST_F(ObjectiveHandlerTest, PickStopsWhileTheCoinsPopupIsOpen) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    GivePickItem(h);
    WalkInto(h);
    // Set after the button is offered and before it is pressed. No medicine is involved, so this
    // value alone has to stop the pick.
    engine.prefs().WriteInt(keys::requiredCoinsSucces, 1);
    ButtonOf(gm->pickButton).Click();
    EXPECT_EQ(SecondsToAdvance(level, 5), -1);
    EXPECT_FALSE(Has(PlayerAnimator().history, "trigger:PickUp"));
}

// ---- advances without a button

TEST_F(ObjectiveHandlerTest, LevelCompleteCheckpointAtTheClosingEntryAdvancesAndCompletes) {
    engine.RegisterScene(scene_names::levelComplete, [] {});
    // Two entries make a count of 1, so one change leads to the closing entry.
    LevelManager& level = StartLevel(2);
    // The type is set while the checkpoint is still inactive, before the player can enter it.
    Handler(level, 1).currentObjective = Type::levelComplete;
    level.ChangeObjective();
    ASSERT_EQ(level.currentObjective(), 1);
    WalkInto(Handler(level, 1));
    // This type acts on entry alone, so neither button may appear.
    EXPECT_FALSE(ButtonShown(gm->pickButton));
    EXPECT_FALSE(ButtonShown(gm->workWithItemButton));
    RunSeconds(0.9);
    // Just before the first second ends nothing has been asked for. Two separate seconds must pass
    // before the load.
    EXPECT_EQ(SceneLoads(scene_names::levelComplete), 0);
    // 1 s to the advance, which completes the level; then CompleteLevel's own 1 s.
    EXPECT_NEAR(SecondsUntil([&] { return SceneLoads(scene_names::levelComplete) > 0; }) + 0.9, 2,
                0.05);
}

TEST_F(ObjectiveHandlerTest, NextStepCheckpointFadesInAndOutAndAdvancesAfterOneSecond) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::NextStep;
    // The fader starts clear, so any darkness measured later comes from this checkpoint.
    CanvasGroup_On_Off(gm->FaderPanel, false);
    WalkInto(h);
    EXPECT_NEAR(SecondsToAdvance(level), 1, 0.05);
    const float dark = gm->FaderPanel->alpha;
    // A loose bound: the fade must be well under way when the level advances, but how dark it gets
    // is not pinned down.
    EXPECT_GT(dark, 0.2f);
    RunSeconds(1);
    // Compared with the earlier value, which is enough to show that the fade has turned round.
    EXPECT_LT(gm->FaderPanel->alpha, dark);
}

// ---- outfit change

struct ClothCase {
    const char* what;
    // Serves both as the object's tag and as the prefs key written for it.
    const char* tag;
    bool dressOneSaved;  // an earlier visit to the first changing point
    int outfit;
};

class ObjectiveClothTest : public HandlerFixture,
                           public ::testing::WithParamInterface<ClothCase> {};

TEST_P(ObjectiveClothTest, ChangingPointPutsOnItsOwnOutfitAndAdvances) {
    const ClothCase& c = GetParam();
    LevelManager& level = StartLevel(3);
    Handler(level, 0).currentObjective = Type::ClothSelect;
    if (c.dressOneSaved) engine.prefs().WriteInt(keys::DressOne, 1);
    // Written under the tag of the point being used. For the second point the first one's key
    // holds 1 as well, set just above.
    engine.prefs().WriteInt(c.tag, 2);
    GameObject& point = Object(c.tag);
    point.tag = c.tag;
    // Any component can own a sequence; this group is here just to run it.
    auto& changer = point.AddComponent<CanvasGroup>();
    // Shown by hand so that the change of clothes has something to hide.
    CanvasGroup_On_Off(gm->pickButton->GetComponent<CanvasGroup>(), true);
    // The sequence is told the tag alone. It has to find the player and the level for itself.
    changer.StartSequence(ObjectiveHandler::CurrentClothSelectload(point.tag));

    // The change falls between 1.4 s and 1.6 s. Up to then both the outfit and the objective must
    // be the old ones.
    RunSeconds(1.4);
    EXPECT_EQ(level.currentObjective(), 0);
    EXPECT_EQ(gm->currentPlayer, gm->motherClothes[kStartOutfit]);
    RunSeconds(0.2);
    EXPECT_EQ(level.currentObjective(), 1);
    // The outfit and the objective change together, within the same 0.2 s.
    EXPECT_EQ(gm->currentPlayer, gm->motherClothes[c.outfit]);
    for (int k = 0; k < kOutfits; ++k)
        EXPECT_EQ(gm->motherClothes[k]->activeSelf(), k == c.outfit) << k;
    EXPECT_TRUE(gm->playerCamera->activeSelf());
    EXPECT_TRUE(Shown(gm->playerControls));
    EXPECT_FALSE(ButtonShown(gm->pickButton));
}

// The first point leads to player 7 and the second to player 4. A tag that is neither keeps the
// starting outfit but still advances the level.
INSTANTIATE_TEST_SUITE_P(
    Objective, ObjectiveClothTest,
    ::testing::Values(ClothCase{"first point", keys::DressOne, false, 7},
                      ClothCase{"second point after the first", keys::DressTwo, true, 4},
                      ClothCase{"other point", "Wardrobe", true, kStartOutfit}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(ObjectiveHandlerTest, DinnerCheckpointFadesInThenOutOneSecondLater) {
    LevelManager& level = StartLevel(3);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::DinnerTime;
    // Starts clear, so that the rise in alpha can be seen.
    CanvasGroup_On_Off(gm->FaderPanel, false);
    WalkInto(h);
    EXPECT_FALSE(Shown(gm->playerControls));
    RunSeconds(0.9);
    const float darkening = gm->FaderPanel->alpha;
    EXPECT_GT(darkening, 0.2f);
    // Now at 1.4 s, past the turn at 1 s, so the alpha must be lower than it was at 0.9 s.
    RunSeconds(0.5);
    EXPECT_LT(gm->FaderPanel->alpha, darkening);
}

// ---- the guitar

class ObjectPickerTest : public LevelFixture {};

TEST_F(ObjectPickerTest, GuitarSnapsToItsPlaceEveryTimeItEntersAndNothingElseDoes) {
    GameObject& stand = Object("stand");
    stand.transform.SetPosition({5, 0, 0});
    auto& trigger = stand.AddComponent<Collider>();
    trigger.isTrigger = true;
    // With the stand at x = 5 the box reaches from 4 to 6. The guitar at 5.5 is inside it and at
    // 50 is well outside.
    trigger.size = {2, 2, 2};
    auto& picker = stand.AddComponent<ObjectPicker>();
    GameObject& slot = Object("guitarPos");
    slot.transform.SetPosition({5, 1, 0});
    // A quarter turn, so that taking over the rotation can be told from leaving it alone.
    slot.transform.SetRotation(Quaternion::Euler(0, 90, 0));
    picker.guitarPos = &slot;

    GameObject& guitar = Object("guitar");
    // The tag is what sets the guitar apart from the ball, which has a collider too.
    guitar.tag = "PickableGuitar";
    guitar.AddComponent<Collider>();
    GameObject& ball = Object("ball");
    ball.AddComponent<Collider>();
    // The ball lies inside the trigger throughout and has to be left alone.
    ball.transform.SetPosition({5, 0, 0.5f});

    // The second round shows that the snap is not used up by the first.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        guitar.transform.SetPosition({5.5f, 0, 0});
        engine.Step();
        EXPECT_EQ(guitar.parent(), &stand);
        EXPECT_EQ(guitar.transform.position(), slot.transform.position());
        EXPECT_EQ(guitar.transform.rotation(), slot.transform.rotation());
        // By now the guitar is a child of the stand. It is moved out and a step is run, so that
        // its return counts as a new entry.
        guitar.transform.SetPosition({50, 0, 0});
        engine.Step();
    }
    EXPECT_EQ(ball.parent(), nullptr);
    EXPECT_EQ(ball.transform.position(), (Vector3{5, 0, 0.5f}));
}

}  // namespace
}  // namespace momsim::level_test
