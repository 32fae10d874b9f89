#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/pop_up_manager.h"
#include "economy/wheel_part.h"
#include "tests/economy/completion_fixture.h"

namespace momsim::economy_test {
namespace {

constexpr int kPrizes = static_cast<int>(std::size(scenes::kWheelPrizes));
constexpr double kTurn = 5.0;  // the scene's spin duration

// The wheel of a spin level (the first level pays 1000 and shows the wheel at once).
class Wheel : public CompletionScreen {
protected:
    void OpenWheel() {
        Open("NewIsComming", 0);
        RunSeconds(0.5);
        wheel = FortuneWheel::Instance();
        ASSERT_NE(wheel, nullptr);
        ASSERT_TRUE(Active("SpainWheelPanel"));
        base = Prefs().ReadInt(keys::Coins);
    }
    // Spins with the draw `draw` and runs until the disc has stopped.
    void SpinTo(int draw) {
        engine.Seed(SeedFor(draw));
        mark = engine.trace().size();
        ASSERT_TRUE(Click("spinButton"));
        RunSeconds(kTurn + 0.1);
        ASSERT_FALSE(Stops().empty());
    }
    std::vector<nlohmann::json> Stops() const {
        std::vector<nlohmann::json> out;
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "wheel-stop") out.push_back(e.fields);
        return out;
    }
    void SetDisc(float degrees) {
        wheel->wheelToRotate->transform.SetLocalRotation(Quaternion::Euler(0, 0, degrees));
    }
    int Coins() const { return Prefs().ReadInt(keys::Coins); }
    int SegmentOf(const std::string& prize) const {
        for (int i = 0; i < kPrizes; ++i)
            if (prize == scenes::kWheelPrizes[i]) return i;
        return -1;
    }
    bool DoubleInteractable() { return Find("TwoXbutton").GetComponent<Button>()->interactable; }

    // Draws of the wheel since the last SpinTo's seed.
    size_t WheelDraws() const {
        size_t n = 0;
        for (size_t i = mark; i < engine.trace().size(); ++i)
            if (engine.trace()[i].kind == "random" &&
                engine.trace()[i].fields["purpose"] == "wheel")
                ++n;
        return n;
    }

    FortuneWheel* wheel = nullptr;
    int base = 0;
    size_t mark = 0;
};

// Every rest angle of the disc lies inside exactly one segment, and the edges between two
// segments belong to neither.
TEST_F(Wheel, EveryRestAngleMeetsExactlyOneSegment) {
    OpenWheel();
    ASSERT_EQ(wheel->anglePerReward(), 360.0f / kPrizes);
    for (int k = 0; k < 12; ++k) {
        for (int turns : {0, 5}) {
            SetDisc(30 + static_cast<float>(k) * wheel->anglePerReward() + 360.0f * turns);
            EXPECT_EQ(wheel->SegmentUnderPointer(), k % kPrizes) << "draw " << k;
        }
        SetDisc(30 + (static_cast<float>(k) + 0.5f) * wheel->anglePerReward());
        EXPECT_EQ(wheel->SegmentUnderPointer(), -1) << "the edge after draw " << k;
    }
}

// The turn for each of the twelve draws stops on the segment the geometry gives, and shows its
// prize while it comes to rest.
class EveryDraw : public Wheel, public ::testing::WithParamInterface<int> {};

TEST_P(EveryDraw, StopsOnItsSegment) {
    const int draw = GetParam();
    OpenWheel();
    SpinTo(draw);
    const auto stop = Stops().back();
    EXPECT_EQ(stop["segment"], draw % kPrizes);
    EXPECT_EQ(stop["prize"], scenes::kWheelPrizes[draw % kPrizes]);
    EXPECT_EQ(TextOf("selectedText"), scenes::kWheelPrizes[draw % kPrizes]);
    EXPECT_EQ(WheelDraws(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Draws, EveryDraw, ::testing::Range(0, 12));

// Frame by frame through a turn, the prize shown is that of the segment under the pointer
// whenever exactly one lies under it, every segment is met on the way, and the pins the
// pointer meets tick: with the wheel as built, and with its panel moved, scaled, scaled
// unevenly, tilted out of the screen or scaled by -1, and with the pointer moved to the bottom
// mid-turn.
struct PanelCase {
    const char* what;
    Vector3 position, scale;
    float tilt;  // degrees about the screen's x axis
    bool pointerMoves = false;
};

const PanelCase kPanels[] = {
    {"as built", {0, 0, 0}, {1, 1, 1}, 0},
    {"moved and halved", {40, -25, 3}, {0.5f, 0.5f, 0.5f}, 0},
    {"scaled unevenly", {0, 0, 0}, {2, 1, 1}, 0},
    {"tilted", {5, 5, 0}, {1, 1, 1}, 30},
    {"turned inside out", {0, 0, 0}, {-1, -1, -1}, 0},
    {"pointer moved during the turn", {0, 0, 0}, {1, 1, 1}, 0, true},
};

class PanelPlaced : public Wheel, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelPlaced, TheShownPrizeFollowsTheSegmentUnderThePointer) {
    const PanelCase& c = GetParam();
    Prefs().WriteFloat(keys::sound, 1.0f);
    OpenWheel();
    std::vector<Collider2D*> pins;
    for (const Ref<GameObject>& child : wheel->wheelToRotate->children())
        if (child && child->GetComponent<DotForSound>())
            pins.push_back(child->GetComponent<Collider2D>());
    ASSERT_EQ(pins.size(), static_cast<size_t>(kPrizes));
    std::vector<bool> touching(pins.size(), false);
    size_t contacts = 0;
    Transform& panel = Find("SpainWheelPanel").transform;
    panel.SetLocalPosition(panel.localPosition() + c.position);
    panel.SetLocalScale(c.scale);
    panel.SetLocalRotation(Quaternion::Euler(c.tilt, 0, 0));
    engine.Seed(SeedFor(5));
    ASSERT_TRUE(Click("spinButton"));
    std::vector<bool> met(kPrizes, false);
    for (int frame = 0; frame < kTurn * 30 && wheel->spinning(); ++frame) {
        const int under = wheel->SegmentUnderPointer();
        if (under >= 0) {
            met[static_cast<size_t>(under)] = true;
            EXPECT_EQ(TextOf("selectedText"), scenes::kWheelPrizes[under])
                << "frame " << frame << " at " << wheel->DiscAngle() << " degrees";
        }
        for (size_t i = 0; i < pins.size(); ++i) {
            const bool now = pins[i]->Overlaps(*wheel->pointer);
            if (now && !touching[i]) ++contacts;
            touching[i] = now;
        }
        if (c.pointerMoves && frame == 40)
            wheel->pointer->transform().SetLocalPosition({0, -0.95f, 0});
        engine.RunFrames(1);
    }
    for (int i = 0; i < kPrizes; ++i)
        EXPECT_TRUE(met[static_cast<size_t>(i)]) << "segment " << i;
    // A tick waits for a free sound source, so there may be fewer ticks than contacts.
    EXPECT_GT(contacts, 0u);
    EXPECT_GT(Count("audio", "clip", "WheelTick"), 0u);
    EXPECT_LE(Count("audio", "clip", "WheelTick"), contacts);
}

INSTANTIATE_TEST_SUITE_P(Wheel, PanelPlaced, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(Wheel, AWinIsCountedUpAndCreditedTwoAndAHalfSecondsAfterTheStop) {
    OpenWheel();
    const int segment = SegmentOf("1500");
    SpinTo(segment);
    EXPECT_EQ(Coins(), base);
    EXPECT_TRUE(Active("reward2x"));
    EXPECT_TRUE(Active("SPINREWARDBTN"));
    EXPECT_FALSE(Active("spinButton"));
    EXPECT_FALSE(DoubleInteractable()) << "nothing is credited yet";
    RunSeconds(1.6);
    EXPECT_EQ(TextOf("coinsText"), "1,500");
    EXPECT_EQ(Coins(), base);
    RunSeconds(1.0);
    EXPECT_EQ(Coins(), base + 1500);
    EXPECT_TRUE(DoubleInteractable());
    RunSeconds(5);
    EXPECT_EQ(Coins(), base + 1500);
}

TEST_F(Wheel, TryAgainPaysNothingAndGivesTheSpinButtonBack) {
    OpenWheel();
    SpinTo(SegmentOf("TRYAGAIN"));
    RunSeconds(3);
    EXPECT_EQ(Coins(), base);
    EXPECT_TRUE(Active("spinButton"));
    EXPECT_TRUE(Active("nothanksbtn"));
    EXPECT_FALSE(Active("reward2x"));
    EXPECT_FALSE(wheel->spinning());
    ASSERT_TRUE(Click("spinButton"));
    EXPECT_TRUE(wheel->spinning());
}

TEST_F(Wheel, APressWhileTurningStartsNoSecondTurn) {
    OpenWheel();
    ASSERT_TRUE(Click("spinButton"));
    RunSeconds(1);
    Click("spinButton");
    EXPECT_EQ(TextOf("coinsText"), "0");
    RunSeconds(kTurn);
    EXPECT_EQ(Stops().size(), 1u);
    EXPECT_EQ(WheelDraws(), 1u);
}

// The doubled prize: only a credited prize, only once.
struct DoubleCase {
    const char* what;
    double after;  // seconds after the stop
    int grants;
    int extra;  // coins added by the grants
    bool granted;
};

const DoubleCase kDoubles[] = {
    {"before the credit nothing waits to be doubled", 1.0, 1, 0, false},
    {"after the credit the prize is paid again", 3.0, 1, 500, true},
    {"a second grant pays nothing more", 3.0, 2, 500, true},
};

class Doubling : public Wheel, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(Doubling, Rules) {
    const DoubleCase& c = GetParam();
    OpenWheel();
    SpinTo(SegmentOf("500"));
    RunSeconds(c.after);
    for (int i = 0; i < c.grants; ++i)
        AdsInappManager::instance->GrantReward("SpinerDoubleRewarded", 0);
    RunSeconds(4);
    EXPECT_EQ(Coins(), base + 500 + c.extra);
    EXPECT_EQ(Count("ad", "action", "granted"), c.granted ? 1u : 0u);
    EXPECT_EQ(DoubleInteractable(), !c.granted) << "open until a doubling is granted";
    if (c.granted) {
        EXPECT_EQ(TextOf("coinsText"), "1,000");
        EXPECT_NE(PopUpManager::instance->messageText->text.find("1000"), std::string::npos)
            << PopUpManager::instance->messageText->text;
    }
}

INSTANTIATE_TEST_SUITE_P(Wheel, Doubling, ::testing::ValuesIn(kDoubles),
                         [](const ::testing::TestParamInfo<DoubleCase>& info) {
                             return CaseName(info.param.what);
                         });

// A new turn takes back the offers of the last one, so a doubling granted earlier never
// reaches the next prize.
TEST_F(Wheel, ANewTurnClearsTheOffersAndTheMultiplier) {
    OpenWheel();
    SpinTo(SegmentOf("500"));
    RunSeconds(3);
    AdsInappManager::instance->GrantReward("SpinerDoubleRewarded", 0);
    ASSERT_TRUE(wheel->isMultiplierActive);
    AdsInappManager::instance->GrantReward("OneTymTrySpin", 0);
    EXPECT_TRUE(Active("spinButton"));
    EXPECT_FALSE(Active("SPINREWARDBTN"));
    const int before = Coins();
    SpinTo(SegmentOf("100"));
    EXPECT_FALSE(wheel->isMultiplierActive);
    RunSeconds(3);
    EXPECT_EQ(Coins(), before + 100);
    EXPECT_EQ(TextOf("coinsText"), "100");
}

// Leaving while a won prize still counts up pays it at once, and only once.
struct LeaveCase {
    const char* what;
    const char* button;
};

const LeaveCase kLeaves[] = {
    {"no thanks", "nothanksbtn"},
    {"spin again advert", nullptr},
};

class LeaveEarly : public Wheel, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveEarly, CreditsOnce) {
    const LeaveCase& c = GetParam();
    OpenWheel();
    SpinTo(SegmentOf("300"));
    RunSeconds(0.5);
    if (c.button)
        ASSERT_TRUE(Click(c.button));
    else
        AdsInappManager::instance->GrantReward("OneTymTrySpin", 0);
    EXPECT_EQ(Coins(), base + 300);
    EXPECT_FALSE(Active("winParticles"));
    RunSeconds(4);
    EXPECT_EQ(Coins(), base + 300);
    EXPECT_EQ(Count("wheel-credit"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Wheel, LeaveEarly, ::testing::ValuesIn(kLeaves),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(Wheel, LeavingTheScreenWhileCountingUpCreditsOnce) {
    OpenWheel();
    SpinTo(SegmentOf("1000"));
    ASSERT_TRUE(Click("nothanksbtn"));
    EXPECT_EQ(Coins(), base + 1000);
    RunSeconds(0.6);
    EXPECT_FALSE(Active("SpainWheelPanel"));
    EXPECT_TRUE(Active("CompletePanel"));
    EXPECT_TRUE(Active("NEXT"));
    ASSERT_TRUE(Click("NEXT"));
    RunSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), scene_names::MainGame);
    EXPECT_EQ(Coins(), base + 1000);
}

// Left after a "TRYAGAIN", the wheel is bought again with the completion screen's advert: its
// spin button, animated out as the wheel was left, is back at full size and takes one spin.
TEST_F(Wheel, BoughtAgainAfterLeavingItSpinsOnce) {
    OpenWheel();
    SpinTo(SegmentOf("TRYAGAIN"));
    RunSeconds(3);
    ASSERT_TRUE(Click("nothanksbtn"));
    RunSeconds(1);
    ASSERT_FALSE(Active("SpainWheelPanel"));
    EXPECT_EQ(Find("spinButton").transform.localScale().x, 0.0f) << "animated out with the wheel";
    AdsInappManager::instance->GrantReward("CompleteSpiner", 0);
    RunSeconds(0.5);
    EXPECT_TRUE(Active("SpainWheelPanel"));
    EXPECT_EQ(Find("spinButton").transform.localScale().x, 1.0f);
    const int before = Coins();
    SpinTo(SegmentOf("100"));
    EXPECT_FALSE(Active("spinButton"));
    RunSeconds(3);
    EXPECT_EQ(Coins(), before + 100);
}

// The tick plays only when the saved volume is exactly 1.
struct SoundCase {
    float volume;
    bool ticks;
};

class Ticks : public Wheel, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(Ticks, OnlyAtFullVolume) {
    Prefs().WriteFloat(keys::sound, GetParam().volume);
    OpenWheel();
    SpinTo(3);
    size_t ticks = 0;
    for (const TraceEvent& e : engine.trace())
        if (e.kind == "audio" && e.fields.value("clip", "") == "WheelTick") ++ticks;
    EXPECT_EQ(ticks > 0, GetParam().ticks) << ticks;
}

INSTANTIATE_TEST_SUITE_P(Wheel, Ticks,
                         ::testing::Values(SoundCase{1.0f, true}, SoundCase{0.5f, false},
                                           SoundCase{0.0f, false}));

// A wheel whose prizes cannot name every segment refuses to spin.
struct BuildCase {
    const char* what;
    std::vector<std::string> prizes;
};

class RefusedWheel : public Wheel, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(RefusedWheel, SpinDisabled) {
    Open("NewIsComming", 0);
    WheelSettings::Find()->prizes = GetParam().prizes;
    RunSeconds(0.5);
    wheel = FortuneWheel::Instance();
    EXPECT_FALSE(wheel->usable());
    EXPECT_GE(Count("log", "level", "error"), 1u);
    Click("spinButton");
    wheel->onClickSpinNow();
    RunSeconds(kTurn + 1);
    EXPECT_TRUE(Stops().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Wheel, RefusedWheel,
    ::testing::Values(BuildCase{"no prizes", {}},
                      BuildCase{"fewer prizes than segments", {"1", "2", "3", "4", "5", "6", "7"}}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return CaseName(info.param.what); });

TEST_F(Wheel, APrizeThatIsNotANumberIsLoggedAndPaysNothing) {
    Open("NewIsComming", 0);
    WheelSettings::Find()->prizes[3] = "lots";
    RunSeconds(0.5);
    wheel = FortuneWheel::Instance();
    base = Coins();
    SpinTo(3);
    RunSeconds(3);
    EXPECT_EQ(Coins(), base);
    bool logged = false;
    for (const TraceEvent& e : engine.trace())
        if (e.kind == "log" && e.fields.value("text", "").find("\"lots\"") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
}

struct NumberCase {
    int64_t value;
    const char* text;
};

TEST(FormatThousands, Separators) {
    const NumberCase cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace momsim::economy_test
