/*
 * Steps the engine frame by frame and reads two kinds of progress bar back from their images. One
 * bar is wired by hand and the other comes from scenes::BuildLoadingBar, both on an inactive
 * panel, so that each test decides when the first showing happens. The expected frame counts
 * assume thirty frames to the second. Hiding and showing the panel again is where the two differ:
 * loading keeps its progress, while NumberCounter starts from empty and draws a new tip.
 */
#include "menu/loading.h"

#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "menu/number_counter.h"
#include "platform/engine.h"
#include "platform/random_stream.h"
#include "scenes/splash_scene.h"

namespace momsim {
namespace {

// ---- loading: the bar that fills almost at once

class LoadingBar : public ::testing::Test {
protected:
    // A hidden panel with its two bars, wired and then shown.
    loading& Show(float speed) {
        GameObject& panel = engine.CreateObject("Panel");
        // Activation starts the fill, so the panel stays inactive until both images and the speed
        // are set; otherwise the fill could run without them.
        panel.SetActive(false);
        fill = &engine.CreateObject("fillImage", &panel).AddComponent<Image>();
        white = &engine.CreateObject("whiteimage", &panel).AddComponent<Image>();
        fill->fillAmount = white->fillAmount = 0;
        auto& bar = panel.AddComponent<loading>();
        bar.fillImage = fill;
        bar.whiteimage = white;
        bar.fillSpeed = speed;
        panel.SetActive(true);
        return bar;
    }

    Engine engine;
    Image* fill = nullptr;
    Image* white = nullptr;
};

// The fill runs once for the showing and once for the start, so the first showing rises at
// twice the speed.
struct FillCase {
    const char* what;
    float speed;
    // One over twice the speed, in frames of 1/30 s, rounded up: 1.2 adds 0.08 a frame, so 12.5
    // frames become 13; 0.4 gives 37.5, so 38.
    int framesToFull;
};

class LoadingFill : public LoadingBar, public ::testing::WithParamInterface<FillCase> {};

TEST_P(LoadingFill, ReachesTheTargetOnTime) {
    const FillCase& c = GetParam();
    loading& bar = Show(c.speed);
    engine.RunFrames(c.framesToFull - 1);
    // With one frame to full there is no earlier frame to look at, so the rising checks are
    // skipped.
    if (c.framesToFull > 1) {
        EXPECT_LT(fill->fillAmount, 1) << "a frame early";
        EXPECT_NEAR(white->fillAmount, fill->fillAmount, 1e-6) << "the bars rise together";
    }
    engine.Step();
    EXPECT_EQ(fill->fillAmount, 1);
    EXPECT_EQ(white->fillAmount, 1) << "kept within the bar even when the last step overshoots";
    EXPECT_GE(bar.currentFillAmount, bar.targetFillAmount);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LoadingFill,
                         ::testing::Values(FillCase{"default", 100, 1}, FillCase{"slow", 1.2f, 13},
                                           FillCase{"slower", 0.4f, 38}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoadingBar, ShownAgainSettlesOnTheTargetAtOnce) {
    loading& bar = Show(1);
    engine.RunFrames(20);
    ASSERT_EQ(fill->fillAmount, 1);
    bar.gameObject().SetActive(false);
    bar.targetFillAmount = 0.6f;
    // Zeroing the image proves that the next value is written by the showing. The stored progress
    // is already past the target of 0.6, so the bar lands on it before a frame is run.
    fill->fillAmount = 0;
    bar.gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.6f) << "the progress was never reset";
    engine.RunFrames(3);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.6f);
}

// ---- NumberCounter: the bar that fills over a second with a tip, as the loading panels build it

const char* const kTips[] = {
    "Tip: Eat healthy for a strong and healthy baby!",
    "Tip: Remember to schedule your prenatal checkups!",
    "Tip: Stay active with safe exercises during pregnancy!",
    "Tip: Prepare your hospital bag in advance!",
    "Tip: Bond with your baby by talking to them!",
    "Don't forget to take your prenatal vitamins!",
    "Tip: Take time to relax and reduce stress!",
    "Tip: Create a cozy nursery for your little one!",
    "Tip: Plan a birth announcement for your family and friends!",
};

class TipBar : public ::testing::Test {
protected:
    NumberCounter& Build() {
        panel = &engine.CreateObject("LoadingPanel");
        panel->SetActive(false);
        counter = &scenes::BuildLoadingBar(*panel);
        return *counter;
    }
    float Fill() const { return counter->loadingFill->fillAmount; }
    float White() const { return counter->WHITE->fillAmount; }
    const std::string& Tip() const { return counter->TipsToPlayText->text; }

    Engine engine;
    GameObject* panel = nullptr;
    NumberCounter* counter = nullptr;
};

TEST_F(TipBar, FillsBothBarsInOneSecond) {
    Build();
    panel->SetActive(true);
    EXPECT_EQ(Fill(), 0);
    engine.RunFrames(15);
    // Fifteen of thirty frames is half; the tolerance of 0.05 allows for one frame either way,
    // about 0.033.
    EXPECT_NEAR(Fill(), 0.5f, 0.05f);
    EXPECT_NEAR(White(), Fill(), 1e-6);
    // 29 frames in all must fall short and 31 must be full, which leaves one frame of slack around
    // the second.
    engine.RunFrames(14);
    EXPECT_LT(Fill(), 1) << "a frame early";
    engine.RunFrames(2);
    EXPECT_EQ(Fill(), 1);
    EXPECT_EQ(White(), 1);
    EXPECT_EQ(counter->currentValue, counter->maxValue);
}

TEST_F(TipBar, ShownAgainStartsFromEmptyWithATip) {
    Build();
    panel->SetActive(true);
    engine.RunFrames(12);
    ASSERT_GT(Fill(), 0.3f);
    panel->SetActive(false);
    // Emptied so that a non-empty text below can only come from the new showing.
    counter->TipsToPlayText->text.clear();
    panel->SetActive(true);
    // Its first step runs as it is shown.
    EXPECT_LT(Fill(), 0.05f) << "from empty, not from where it was";
    EXPECT_NEAR(White(), Fill(), 1e-6);
    EXPECT_LT(counter->currentValue, 0.05f);
    EXPECT_FALSE(Tip().empty()) << "a tip is drawn for every showing";
    engine.RunFrames(27);
    EXPECT_LT(Fill(), 1) << "a full second again";
    engine.RunFrames(3);
    EXPECT_EQ(Fill(), 1);
}

TEST_F(TipBar, FillsWithoutATipLine) {
    Build();
    counter->TipsToPlayText = {};
    panel->SetActive(true);
    engine.RunFrames(31);
    EXPECT_EQ(Fill(), 1);
}

TEST_F(TipBar, ShowingsDrawAnyTipAndCanRepeatOne) {
    Build();
    std::set<std::string> seen;
    std::string last;
    bool repeated = false;
    for (int i = 0; i < 200; ++i) {
        panel->SetActive(true);
        engine.Step();
        // An empty text would also match the initial last, but it would then enter seen and fail
        // the comparison with kTips.
        repeated = repeated || Tip() == last;
        last = Tip();
        seen.insert(last);
        panel->SetActive(false);
    }
    EXPECT_EQ(seen, std::set<std::string>(std::begin(kTips), std::end(kTips)));
    EXPECT_TRUE(repeated) << "each showing draws afresh from all nine";
}

// Each tip comes up for the run seed whose draw names it.
class TipText : public TipBar, public ::testing::WithParamInterface<size_t> {};

TEST_P(TipText, IsTheDrawnOneSpelledAsThePlayerReadsIt) {
    const size_t want = GetParam();
    uint32_t seed = 1;
    // Searches for the first seed whose opening draw on the "tips" stream is the wanted index, so
    // the order of kTips has to match the indexes drawn.
    while (RandomStream("tips", seed).Range(0, 9) != static_cast<int>(want))
        ++seed;
    // Seeded before the panel is shown, because the showing is what draws the tip.
    engine.Seed(seed);
    Build();
    panel->SetActive(true);
    EXPECT_EQ(Tip(), kTips[want]);
}

// The end is left out, so the indexes run from 0 to 8.
INSTANTIATE_TEST_SUITE_P(AllNine, TipText, ::testing::Range<size_t>(0, 9));

}  // namespace
}  // namespace momsim
