/*
 * Tests the advert panel and the banner card that the window draws for the engine's advert SDK.
 * Each test brings the SDK into a state, asks a layout function what would be drawn in a 1280x720
 * window, and sends presses through the matching press function. A press function's result tells
 * whether the press was taken, and SDK state or event counts show what it did. Adverts are loaded
 * with zero latency, with an engine step to let the SDK catch up.
 */
#include "window/ad_panel.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace momsim {
namespace {

class AdPanelTest : public ::testing::Test {
protected:
    Engine engine;
    // Refers into engine, so it must stay declared after it: members are initialised in the order
    // they are declared.
    AdSdk& ads = engine.ads();

    // A rewarded advert on screen, shown for `seconds` when watched.
    void ShowAdvert(AdPlayer player, double seconds = 5) {
        // Player, duration and latency are set before the load. With no latency, the one Step
        // between load and show is enough for the advert to be ready.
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

// Part seconds round up: 1.5 s into a 5 s advert leaves 3.5 and reads 4, and at 4.9 s the
// remaining 0.1 still reads 1. The text therefore never shows 0 while the advert is up in these
// cases. With AdPlayer::Close the count starts at 3 although 5 seconds were set, and with
// AdPlayer::Manual there is no count, even after 30 s.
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

// The button must lie in the right half and the top quarter, beyond x 640 and above y 180. Both
// presses return true, so the panel takes them either way, but only the second ends the advert.
// Afterwards the app must not be left paused.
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

// The full 2 seconds pass without any press. The panel is gone as soon as the time is up, and the
// reward is counted after a further Step, exactly once.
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

// A banner of the network on screen at a position, on the headless phone's 1920x1080 screen.
class BannerCardTest : public AdPanelTest {
protected:
    // The network name is set before the load so that the loaded banner carries it. The ASSERT at
    // the end leaves only this helper and not the calling test, so callers still check their
    // layout result.
    void ShowBanner(AdViewPosition position) {
        ads.SetLatency(AdFormat::Banner, 0.0);
        ads.SetNetworkName("Mintegral");
        ads.CreateBanner("b", position);
        ads.LoadBanner("b");
        ads.ShowBanner("b");
        engine.Step();
        ASSERT_TRUE(ads.IsOnScreen(AdFormat::Banner));
    }
};

// Created alone and then shown without a load, the banner gives no card. A press where a top
// banner would lie is not taken either.
TEST_F(BannerCardTest, NoneUntilTheBannerIsLoadedAndShown) {
    ads.CreateBanner("b", AdViewPosition::TopCenter);
    EXPECT_FALSE(LayoutBanner(ads, engine.app(), 1280, 720));
    ads.ShowBanner("b");
    EXPECT_FALSE(LayoutBanner(ads, engine.app(), 1280, 720)) << "shown but not loaded yet";
    EXPECT_FALSE(PressBanner(ads, engine.app(), 640, 10, 1280, 720));
}

struct BannerPlace {
    const char* name;
    AdViewPosition position;
    bool left, right;  // touches the window's left or right edge
    float y;           // the card's top, window pixels
};

class BannerCardPlaceTest : public BannerCardTest,
                            public ::testing::WithParamInterface<BannerPlace> {};

// The phone's 90-unit banner at density 2 is 180 of its 1080 pixels: 120 of a 720-pixel window.
TEST_P(BannerCardPlaceTest, SitsAtTheSdkPositionAndNamesTheNetwork) {
    const BannerPlace& c = GetParam();
    ShowBanner(c.position);
    auto card = LayoutBanner(ads, engine.app(), 1280, 720);
    ASSERT_TRUE(card);
    EXPECT_FLOAT_EQ(card->card.h, 120);
    EXPECT_FLOAT_EQ(card->card.y, c.y);
    EXPECT_LE(card->card.w, 1280);
    // Exact comparison, since a card at an edge must sit flush with it. The centred cases expect
    // false on both sides, which also means the card must be narrower than the window.
    EXPECT_EQ(card->card.x == 0, c.left);
    EXPECT_EQ(card->card.x + card->card.w == 1280, c.right);
    EXPECT_EQ(card->networkText, "Mintegral test banner");
}

// A bottom banner starts at 720 - 120 = 600. The lambda turns each case's name into a test name,
// which is why the names use only letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Positions, BannerCardPlaceTest,
    ::testing::Values(BannerPlace{"top_center", AdViewPosition::TopCenter, false, false, 0},
                      BannerPlace{"top_left", AdViewPosition::TopLeft, true, false, 0},
                      BannerPlace{"bottom_right", AdViewPosition::BottomRight, false, true, 600},
                      BannerPlace{"bottom_center", AdViewPosition::BottomCenter, false, false,
                                  600}),
    [](const auto& info) { return std::string(info.param.name); });

// No Step comes between the move and the layout, so the new position has to show at once: the top
// goes from 0 to 600.
TEST_F(BannerCardTest, MovingTheBannerMovesTheCard) {
    ShowBanner(AdViewPosition::TopCenter);
    ads.UpdateBannerPosition("b", AdViewPosition::BottomCenter);
    auto card = LayoutBanner(ads, engine.app(), 1280, 720);
    ASSERT_TRUE(card);
    EXPECT_FLOAT_EQ(card->card.y, 600);
}

TEST_F(BannerCardTest, APressOnTheCardClicksTheAdvertAndOnlyThere) {
    ShowBanner(AdViewPosition::TopCenter);
    int clicks = 0;
    ads.events(AdFormat::Banner).clicked.Add([&](const std::string&, const AdInfo& info) {
        ++clicks;
        EXPECT_EQ(info.networkName, "Mintegral");
    });
    // The card is 120 high, so the presses fall 5 pixels below it at y 125, 5 pixels left of it,
    // and then inside it at y 60. A count of 1 shows that neither miss raised a click. After
    // hiding, the point that was just taken is no longer taken.
    const UiRect card = LayoutBanner(ads, engine.app(), 1280, 720)->card;
    EXPECT_FALSE(PressBanner(ads, engine.app(), 640, card.h + 5, 1280, 720));
    EXPECT_FALSE(PressBanner(ads, engine.app(), card.x - 5, 10, 1280, 720)) << "beside the card";
    EXPECT_TRUE(PressBanner(ads, engine.app(), 640, card.h / 2, 1280, 720));
    engine.Step();
    EXPECT_EQ(clicks, 1);
    ads.HideBanner("b");
    EXPECT_FALSE(PressBanner(ads, engine.app(), 640, card.h / 2, 1280, 720)) << "once hidden";
}

}  // namespace
}  // namespace momsim
