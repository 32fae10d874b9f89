// The panel hand-over, the objective cutscene with its skip and charge, the car and dinner.
#include <cctype>
#include <string>

#include "core/coins.h"
#include "economy/doctor_manager.h"
#include "platform/visual.h"
#include "tests/level/level_fixture.h"
#include "world/vehicle_ride.h"

namespace momsim::level_test {
namespace {

using Type = ObjectiveHandler::objectiveType;

// GoogleTest accepts only letters, digits and underscores in parameter names, so other characters
// become '_': "double tapped" gives "double_tapped". Names must also be unique within a suite, so
// two descriptions may not differ in punctuation alone.
std::string TestName(std::string name) {
    // The cast keeps the argument non-negative, since std::isalnum is undefined for negative
    // values other than EOF.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// The cutscene runs 1 s of fade, `four`, the scene, then `five`.
constexpr double kCutsceneEnd = 1 + 1 + 3 + 2;

// Shared base for the sequences below. It adds a ready-made cutscene level to the level fixture,
// and the tests then drive it by walking in, pressing the work button and letting time run.
class ObjectiveSequenceTest : public LevelFixture {
protected:
    // A level of three entries whose first is a cutscene step; the scene has begun.
    ObjectiveHandler& CutsceneLevel(bool charged) {
        LevelManager& level = StartLevel(3, modes::GoodNews, 4);
        level_ = &level;
        ObjectiveHandler& h = Handler(level, 0);
        h.currentObjective = Type::pickItemAndOpenPanel;
        h.HasObjectiveStartingCutscene = true;
        // This is the 3 inside kCutsceneEnd; changing one without the other shifts the timing in
        // the tests that use both.
        h.startingCutsceneTime = 3;
        // AngleLevel decides whether the cutscene costs coins: the skip cases expect 500 taken
        // when it is set and an untouched balance when it is not.
        h.AngleLevel = charged;
        h.objectiveStartCutscene = &Object("objectiveStartCutscene", false);
        h.CoinsAnimation = &Object("CoinsAnimation", false);
        RunSeconds(1);
        // An ASSERT macro returns without a value, so a function that returns a reference has to
        // use EXPECT here.
        EXPECT_EQ(level.currentObjective(), 0);
        return h;
    }
    // Null until CutsceneLevel has run; a test that starts its level directly must use its own
    // reference.
    LevelManager* level_ = nullptr;
};

// ---- the cutscene takes its 500 coins once and advances once, whatever the skip's timing

struct SkipCase {
    // Turned into the test name by TestName.
    const char* what;
    std::vector<double> skipsAt;  // seconds after the press
    bool charged;
};

class CutsceneSkipTest : public ObjectiveSequenceTest,
                         public ::testing::WithParamInterface<SkipCase> {};

// Presses the button, calls the skip at the listed moments and then checks the end state. That
// state is the same for a watched and a skipped cutscene; only the charge flag changes the coins.
TEST_P(CutsceneSkipTest, ChargesOnceAndAdvancesOnce) {
    const SkipCase c = GetParam();
    // Less than the price on purpose: one charge gives 300 - 500 = -200, while a second would show
    // as -700.
    engine.prefs().WriteInt(keys::Coins, 300);
    ObjectiveHandler& h = CutsceneLevel(c.charged);
    WalkInto(h);
    ASSERT_TRUE(ButtonOf(gm->workWithItemButton).Click());
    double now = 0;
    for (double at : c.skipsAt) {
        // skipsAt counts from the press but RunSeconds takes a span, so {0.5, 0.6} runs 0.5 s and
        // then 0.1 s. The times must be in rising order, or the span would be negative.
        RunSeconds(at - now);
        now = at;
        h.CutSceneClose();
    }
    // Brings the total to 10 s after the press whatever the skips: a skip at 6.9 s leaves 3.1 s.
    // The 3 s past the end give a late second charge or advance time to show.
    RunSeconds(kCutsceneEnd + 3 - now);
    // The wallet may go below 0, as the charge is taken whatever the balance.
    EXPECT_EQ(engine.prefs().ReadInt(keys::Coins), c.charged ? -200 : 300);
    // With three entries in the level, a double advance has an entry 2 to land on and would be
    // seen here.
    EXPECT_EQ(level_->currentObjective(), 1);
    EXPECT_FALSE(h.objectiveStartCutscene->activeSelf());
    EXPECT_TRUE(Shown(gm->playerControls));
    EXPECT_TRUE(Player().activeSelf());
    if (c.charged) {
        EXPECT_TRUE(h.CoinsAnimation->activeSelf());
        EXPECT_EQ(gm->AllCoinsText[0]->text, "-200$");
    }
}

// The charge falls 1 + 1 + 3 = 5 s after the press, so the cases skip on both sides of it: 4.8 s
// before, 5.5 s after. At 4.8 s the fade runs until 5.3 s, past the charge. The last charged case
// skips at 6.9 s, just short of the 7 s end.
INSTANTIATE_TEST_SUITE_P(
    Timings, CutsceneSkipTest,
    ::testing::Values(SkipCase{"watched to the end", {}, true},
                      SkipCase{"skipped early", {0.5}, true},
                      SkipCase{"double tapped", {0.5, 0.6}, true},
                      // The skip's 0.5 s fade lets the cutscene reach its charge first.
                      SkipCase{"skipped just before the charge", {1 + 1 + 3 - 0.2}, true},
                      SkipCase{"skipped after the charge", {1 + 1 + 3 + 0.5}, true},
                      SkipCase{"skipped as it ends", {kCutsceneEnd - 0.1}, true},
                      SkipCase{"free cutscene skipped", {0.5}, false}),
    [](const auto& info) { return TestName(info.param.what); });

// The first press plays the cutscene and ends with the panel open; the second must open the panel
// straight away.
TEST_F(ObjectiveSequenceTest, ASecondPressAfterTheCutsceneReopensThePanel) {
    engine.prefs().WriteString(keys::ModeName, modes::NewIsComming);
    LevelManager& level = StartLevel(3, modes::NewIsComming, 1);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::pickItemAndOpenPanel;
    h.HasObjectiveStartingCutscene = true;
    h.DoctorPanelToActive = true;
    h.panelToActive = gm->doctorPanel;
    RunSeconds(1);
    WalkInto(h);
    ButtonOf(gm->workWithItemButton).Click();
    RunSeconds(kCutsceneEnd + 1);
    // Entry 0 of the doctor's level: the panel books and advances, the cutscene does not.
    EXPECT_EQ(level.currentObjective(), 0);
    EXPECT_EQ(engine.prefs().ReadInt(keys::OnNextCheckPoint), 0);
    EXPECT_TRUE(gm->doctorPanel->activeSelf());

    // Closed by hand, so the last check can pass only if the second press opens it again.
    gm->doctorPanel->SetActive(false);
    // She has to leave first for the next walk to be a new entry into the step.
    WalkAway();
    WalkInto(h);
    ButtonOf(gm->workWithItemButton).Click();
    // Far shorter than the 7 s cutscene, so a replay would not have reached the panel yet.
    RunSeconds(0.1);
    EXPECT_TRUE(gm->doctorPanel->activeSelf());
}

// ---- pick and panel: who advances

struct PanelCase {
    const char* what;
    const char* mode;
    int level;
    int entry;  // the checkpoint's entry, made current first
    // True where closing the step is left to the panel: the stored key is 0 and the entry stays
    // current. False where the step stores 1 and moves on itself.
    bool panelAdvances;
};

class PickAndPanelTest : public ObjectiveSequenceTest,
                         public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PickAndPanelTest, AdvancesOnlyWhereThePanelDoesNot) {
    const PanelCase c = GetParam();
    // Five entries leave room after the highest one tested, 3, for an advance to 4.
    LevelManager& level = StartLevel(5, c.mode, c.level);
    RunSeconds(1);
    for (int i = 0; i < c.entry; ++i) {
        level.ChangeObjective();
        // Lets one change of objective finish before the next is asked for.
        RunSeconds(1.5);
    }
    ASSERT_EQ(level.currentObjective(), c.entry);
    ObjectiveHandler& h = Handler(level, c.entry);
    h.currentObjective = Type::pickItemAndOpenPanel;
    h.DoctorPanelToActive = true;
    h.panelToActive = gm->doctorPanel;
    GameObject& item = Object("Laptop");
    item.AddComponent<Collider>();
    h.itemToPick = &item;
    GameObject& back = Object("ReturnPickTransform");
    // Non-zero on all three axes, so a coordinate that was not copied would show.
    back.transform.SetPosition({3, 1, 4});
    h.ReturnPickTransform = &back;
    WalkInto(h);
    ASSERT_TRUE(ButtonOf(gm->workWithItemButton).Click());
    RunSeconds(3.5);
    EXPECT_TRUE(gm->doctorPanel->activeSelf());
    EXPECT_EQ(engine.prefs().ReadInt(keys::OnNextCheckPoint), c.panelAdvances ? 0 : 1);
    EXPECT_EQ(level.currentObjective(), c.panelAdvances ? c.entry : c.entry + 1);
    // Checked only while the entry stays current, since only then can the item be needed again.
    if (c.panelAdvances) {
        // Put back where it can be picked again.
        EXPECT_EQ(item.parent(), &back);
        EXPECT_EQ(item.transform.position(), back.transform.position());
        EXPECT_TRUE(item.activeSelf());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickAndPanelTest,
    ::testing::Values(PanelCase{"doctor level any entry", modes::NewIsComming, 1, 2, true},
                      PanelCase{"doctor mode other level", modes::NewIsComming, 2, 0, false},
                      PanelCase{"clothes entry", modes::GoodNews, 3, 2, true},
                      PanelCase{"clothes level other entry", modes::GoodNews, 3, 1, false},
                      PanelCase{"food entry", modes::Angel, 0, 3, true},
                      PanelCase{"pills entry", modes::Angel, 1, 2, true},
                      PanelCase{"angel level four", modes::Angel, 4, 0, false}),
    [](const auto& info) { return TestName(info.param.what); });

TEST(PanelRule, FourPanelCasesAndTheUnknownMode) {
    using R = DoctorManager::PanelRule;
    struct Case {
        const char* mode;
        int level, entry;
        bool cutscene;
        R rule;
    };
    // Neighbouring rows differ in one value to show what counts. A cutscene turns the doctor's
    // level from Panel to Self, except at entry 0, but leaves the clothes entry at Panel. An
    // unlisted mode wins over level and entry: "" with 3 and 2 matches the clothes pair and still
    // gives UnknownMode.
    const Case cases[] = {
        {modes::NewIsComming, 1, 3, false, R::Panel},
        {modes::NewIsComming, 1, 0, true, R::Panel},
        {modes::NewIsComming, 1, 1, true, R::Self},
        {modes::NewIsComming, 0, 0, false, R::Self},
        {modes::GoodNews, 3, 2, false, R::Panel},
        {modes::GoodNews, 3, 2, true, R::Panel},
        {modes::GoodNews, 3, 1, false, R::Self},
        {modes::GoodNews, 2, 2, false, R::Self},
        {modes::Angel, 0, 3, false, R::Panel},
        {modes::Angel, 0, 2, false, R::Self},
        {modes::Angel, 1, 2, true, R::Panel},
        {modes::Angel, 1, 3, false, R::Self},
        {modes::Angel, 4, 2, false, R::Self},
        {"Classic", 1, 0, false, R::UnknownMode},
        {"", 3, 2, false, R::UnknownMode},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoctorManager::PanelDriven(c.mode, c.level, c.entry, c.cutscene), c.rule)
            << c.mode << " " << c.level << " " << c.entry << " " << c.cutscene;
}

TEST_F(ObjectiveSequenceTest, AnUnknownModeStoresNothingAndFollowsTheStoredKey) {
    LevelManager& level = StartLevel(4, modes::GoodNews, 4);
    RunSeconds(1);
    // Replaced after the level has started, so only the button press meets the unknown mode.
    engine.prefs().WriteString(keys::ModeName, "Classic");
    // 0 goes first because it leaves entry 0 current for the second pass; 1 then moves the level
    // from 0 to 1.
    for (int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        engine.prefs().WriteInt(keys::OnNextCheckPoint, stored);
        const int before = level.currentObjective();
        ObjectiveHandler& h = Handler(level, before);
        h.currentObjective = Type::pickItemAndOpenPanel;
        WalkInto(h);
        ASSERT_TRUE(ButtonOf(gm->workWithItemButton).Click());
        RunSeconds(3.5);
        EXPECT_EQ(engine.prefs().ReadInt(keys::OnNextCheckPoint), stored);
        EXPECT_EQ(level.currentObjective(), before + stored);
        // Needed so that the second pass can walk into the same entry again.
        WalkAway();
    }
}

// ---- car and dinner

TEST_F(ObjectiveSequenceTest, TheCarTakesThreeSecondsToEnterAndOneToLeave) {
    LevelManager& level = StartLevel(4);
    RunSeconds(1);
    GameObject& camera = Object("carCamera");
    // Starts disabled, as the step must enable the component as well as activate its object.
    camera.AddComponent<Camera>().SetEnabled(false);
    CanvasGroup& carPanel = Panel("carControlPanel", false);
    gm->CarControlTouch = &Object("CarControlTouch", false);
    gm->PLayerJoystick->SetActive(true);
    // Both steps share one camera and one panel, so leaving has to undo what entering switched on.
    for (int i : {0, 1}) {
        ObjectiveHandler& h = Handler(level, i);
        h.currentObjective = i == 0 ? Type::enterCar : Type::exitCar;
        h.carCamera = &camera;
        h.carControlPanel = &carPanel;
    }
    // Walking in is enough here; no button is pressed.
    WalkInto(Handler(level, 0));
    EXPECT_FALSE(Shown(gm->playerControls));
    EXPECT_NEAR(SecondsUntil([&] { return Shown(carPanel); }), 3, 0.05);
    EXPECT_EQ(level.currentObjective(), 1);
    EXPECT_TRUE(camera.activeSelf());
    EXPECT_TRUE(camera.GetComponent<Camera>()->enabled());
    EXPECT_TRUE(gm->CarControlTouch->activeSelf());
    EXPECT_FALSE(gm->PLayerJoystick->activeSelf());
    EXPECT_FALSE(Player().activeSelf());

    // The car reaches the exit; she stays hidden until the next entry places her.
    Player().SetActive(true);
    // She must be active to walk into the exit, and is hidden again before time runs on, as during
    // the ride.
    WalkInto(Handler(level, 1));
    Player().SetActive(false);
    EXPECT_NEAR(SecondsUntil([&] { return level.currentObjective() == 2; }), 1, 0.05);
    EXPECT_FALSE(Shown(carPanel));
    EXPECT_FALSE(camera.activeSelf());
    EXPECT_FALSE(gm->CarControlTouch->activeSelf());
    EXPECT_TRUE(gm->PLayerJoystick->activeSelf());
}

TEST_F(ObjectiveSequenceTest, DinnerLastsItsFourWaitsAndWalksTheFamilyIn) {
    LevelManager& level = StartLevel(3);
    RunSeconds(1);
    ObjectiveHandler& h = Handler(level, 0);
    h.currentObjective = Type::DinnerTime;
    h.startingCutsceneTime = 3;
    h.objectiveStartCutscene = &Object("dinnerScene", false);
    GameObject& john = Object("John");
    john.AddComponent<Animator>().SetEnabled(false);
    auto& walk = john.AddComponent<PathMover>();
    // Two units at speed 1 take 2 s, so the walk is still under way at the check 1 s in.
    walk.points = {{0, 0, 0}, {0, 0, 2}};
    walk.speed = 1;
    walk.SetEnabled(false);
    h.DinnerTimeStart.push_back(&john);
    WalkInto(h);
    RunSeconds(1);
    EXPECT_TRUE(john.GetComponent<Animator>()->enabled());
    EXPECT_TRUE(walk.isPlaying());
    // Counted from 1 s after she walked in, so the scene appears about 9 s into the dinner.
    EXPECT_NEAR(SecondsUntil([&] { return h.objectiveStartCutscene->activeSelf(); }), 8, 0.05);
    EXPECT_FALSE(john.activeSelf());
    // The scene's own 3 s from startingCutsceneTime, then 2 s of closing.
    EXPECT_NEAR(SecondsUntil([&] { return level.currentObjective() == 1; }), 3 + 2, 0.05);
    EXPECT_TRUE(Player().activeSelf());
}

}  // namespace
}  // namespace momsim::level_test
