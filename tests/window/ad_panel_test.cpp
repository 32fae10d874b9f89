#include "window/ad_panel.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace momsim {
namespace {

class AdPanelTest : public ::testing::Test {
protected:
    Engine engine;
    AdSdk& ads = engine.ads();

    // A rewarded advert on screen, shown for `seconds` when watched.
    void ShowAdvert(AdPlayer player, double seconds = 5) {
        ads.SetPlayer(player);
        ads.SetShowSeconds(seconds);
        ads.SetLatency(AdFormat::Rewarded, 0.0);
        ads.LoadRewardedAd("r");
        engine.Step();
        ads.ShowRewardedAd("r");
    }
};

TEST_F(AdPanelTest, NothingShowsAndNothingIsTakenWithoutAnAdvert) {
    EXPECT_FALSE(LayoutAdPanel(ads, 1280, 720));
    EXPECT_FALSE(PressAdPanel(ads, 10, 10, 1280, 720));
}

struct CountdownCase {
    const char* name;
    AdPlayer player;
    double elapsed;
    const char* text;
};

class AdPanelCountdownTest : public AdPanelTest,
                             public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(AdPanelCountdownTest, CountsDownWholeSeconds) {
    const CountdownCase& c = GetParam();
    ShowAdvert(c.player);
    engine.AdvanceRealTime(c.elapsed);
    auto panel = LayoutAdPanel(ads, 1280, 720);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->titleText, "Rewarded advert");
    EXPECT_EQ(panel->countdownText, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AdPanelCountdownTest,
    ::testing::Values(CountdownCase{"start", AdPlayer::Reward, 0, "Ends in 5 s"},
                      CountdownCase{"part_way", AdPlayer::Reward, 1.5, "Ends in 4 s"},
                      CountdownCase{"last_second", AdPlayer::Reward, 4.9, "Ends in 1 s"},
                      CountdownCase{"closing_early", AdPlayer::Close, 0, "Ends in 3 s"},
                      CountdownCase{"manual", AdPlayer::Manual, 30, "Close it when you like"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdPanelTest, OnlyTheCloseButtonClosesItAndNoPressReachesTheGame) {
    ShowAdvert(AdPlayer::Manual);
    auto panel = LayoutAdPanel(ads, 1280, 720);
    ASSERT_TRUE(panel);
    const UiRect& close = panel->close;
    EXPECT_GT(close.x, 1280 / 2) << "top right";
    EXPECT_LT(close.y, 720 / 4);
    EXPECT_TRUE(PressAdPanel(ads, 640, 360, 1280, 720));
    EXPECT_TRUE(ads.showing()) << "a press on the advert itself does not close it";
    EXPECT_TRUE(PressAdPanel(ads, close.x + close.w / 2, close.y + close.h / 2, 1280, 720));
    EXPECT_FALSE(ads.showing());
    EXPECT_FALSE(engine.app().paused);
}

TEST_F(AdPanelTest, AtTheEndOfTheCountdownItCountsAsWatched) {
    ShowAdvert(AdPlayer::Reward, 2);
    int rewards = 0;
    ads.events(AdFormat::Rewarded)
        .rewardReceived.Add([&](const std::string&, const AdReward&, const AdInfo&) { ++rewards; });
    engine.AdvanceRealTime(2);
    EXPECT_FALSE(LayoutAdPanel(ads, 1280, 720));
    engine.Step();
    EXPECT_EQ(rewards, 1);
}

}  // namespace
}  // namespace momsim
