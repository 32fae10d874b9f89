/*
 * Drives the rate-us dialog and the adverts manager behind it through one Engine, then reads back
 * star sprites, active flags, opened addresses and banner state. Opening swaps the banner for the
 * mrec, a star pick brings up the buttons, and rating or closing ends in the closePanel callback.
 * That callback does not come at once, so tests run frames before counting closings.
 */
#include "ads/rating.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/rate_us_parts.h"

namespace momsim {
namespace {

// The rate-us dialog as the menu scene builds it, over a facade without adverts.
class RatingTest : public ::testing::Test {
protected:
    RatingTest() {
        GameObject& root = engine.CreateObject("AdsInappManager");
        ads = &root.AddComponent<AdsInappManager>();
        for (const char* name : {"LoadingAdPanel", "NoAdAvailablePanel", "BannerBackImage",
                                 "noInternetNotification"}) {
            GameObject& g = engine.CreateObject(name, &root);
            g.SetActive(false);
        }
        ads->noInternetNotification = root.FindChild("noInternetNotification");
        ads->BannerBackImage = root.FindChild("BannerBackImage");
        engine.app().reachability = NetworkReachability::NotReachable;  // no services here
        GameObject& container = engine.CreateObject("rateuscontainer");
        scenes::BuildRateUsDialog(container);
        // BuildRateUsDialog leaves its Rating in this static, so it is read after the build and
        // before closePanel is set.
        rating = Rating::instance;
        rating->closePanel = [this] { ++panelClosed; };
        engine.Step();
    }

    std::vector<std::string> Sprites() const {
        std::vector<std::string> out;
        for (const auto& star : rating->Stars)
            out.push_back(star->GetComponent<Image>()->sprite);
        return out;
    }
    // A null ref counts as not shown, so EXPECT_TRUE proves the object exists and is active, while
    // EXPECT_FALSE also passes for a missing one.
    bool Shown(const Ref<GameObject>& g) const { return g && g->activeSelf(); }

    Engine engine;
    Ref<AdsInappManager> ads;
    Ref<Rating> rating;
    int panelClosed = 0;
};

TEST_F(RatingTest, OpeningShowsEmptyStarsAndNoButtons) {
    ASSERT_TRUE(rating);
    ASSERT_EQ(rating->Stars.size(), 5u);
    // With the banner up beforehand, finding it gone below proves that opening took it down.
    ads->ShowBanner();
    rating->OpenRateUs();
    EXPECT_TRUE(Shown(rating->rateUs));
    EXPECT_FALSE(Shown(rating->rateUsButton));
    EXPECT_FALSE(Shown(rating->closeButton));
    EXPECT_TRUE(rating->starAnimator->enabled());
    EXPECT_EQ(Sprites(), std::vector<std::string>(5, rating->empty));
    EXPECT_FALSE(ads->bannerShowing());
    EXPECT_TRUE(ads->mrecShowing());
}

TEST_F(RatingTest, PickingAStarFillsItAndThoseBeforeIt) {
    rating->OpenRateUs();
    const std::string F = rating->filled, E = rating->empty;
    struct Case {
        int star;
        std::vector<std::string> sprites;
    };
    // The cases share one open dialog, so each starts from the stars the last one left. Going from
    // 2 to 0 shows that stars 1 and 2 are emptied again. Star i is filled when i <= picked, so -1
    // fills none, yet the buttons still appear.
    for (const Case& c : {Case{2, {F, F, F, E, E}}, Case{0, {F, E, E, E, E}},
                          Case{4, {F, F, F, F, F}}, Case{-1, {E, E, E, E, E}}}) {
        rating->StarSelected(c.star);
        EXPECT_EQ(Sprites(), c.sprites) << c.star;
        EXPECT_FALSE(rating->starAnimator->enabled());
        for (const auto& star : rating->Stars)
            EXPECT_FALSE(star->GetChild(0)->activeSelf());
        EXPECT_TRUE(Shown(rating->rateUsButton));
        EXPECT_TRUE(Shown(rating->closeButton));
    }
}

TEST_F(RatingTest, StarButtonsCarryTheirIndex) {
    rating->OpenRateUs();
    auto* button = rating->Stars[3]->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label(), "StarSelected(3)");
    EXPECT_TRUE(button->Click());
    // Indexes 3 and 4 lie on either side of the edge, so a button index off by one either way
    // fails.
    EXPECT_EQ(Sprites()[3], rating->filled);
    EXPECT_EQ(Sprites()[4], rating->empty);
}

TEST_F(RatingTest, RatingOpensTheStoreThenClosesBehindTheAdvertAndResets) {
    engine.app().identifier = "com.momsim.game";
    rating->OpenRateUs();
    rating->StarSelected(4);
    rating->rateUsButton->GetComponent<Button>()->Click();
    EXPECT_EQ(
        engine.app().openedUrls,
        std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.momsim.game"});
    EXPECT_TRUE(ads->interstitialBusy());  // location 11, offline: after its wait
    // The store page opens on the click itself, but the panel waits for the interstitial, so
    // nothing is counted yet.
    EXPECT_EQ(panelClosed, 0);
    engine.RunFrames(5);
    EXPECT_EQ(panelClosed, 1);
    // Nothing in this test raised the banner, so the closing itself must bring it back and drop
    // the mrec.
    EXPECT_TRUE(ads->bannerShowing());
    EXPECT_FALSE(ads->mrecShowing());
    EXPECT_EQ(Sprites(), std::vector<std::string>(5, rating->empty));
    EXPECT_FALSE(Shown(rating->rateUsButton));
    EXPECT_FALSE(Shown(rating->closeButton));
    EXPECT_TRUE(rating->starAnimator->enabled());
}

TEST_F(RatingTest, ClosingOpensNothing) {
    rating->OpenRateUs();
    rating->StarSelected(1);
    rating->closeButton->GetComponent<Button>()->Click();
    engine.RunFrames(5);
    EXPECT_EQ(panelClosed, 1);
    EXPECT_TRUE(engine.app().openedUrls.empty());
}

TEST_F(RatingTest, AStoreSettingThatCannotMakeAnAddressShowsTheNoInternetBar) {
    struct Case {
        const char* host;
        const char* identifier;
        const char* page;  // null: the bar
    };
    // The second host lacks a final slash and still gets exactly one before "store". Dots and
    // underscores pass in the identifier, but "&" or a space rejects it. A host needs http or
    // https with something after the scheme, and a trailing " --x" rejects it.
    const Case cases[] = {
        {"https://play.google.com/", "com.momsim.game",
         "https://play.google.com/store/apps/details?id=com.momsim.game"},
        {"http://store.momsim.example", "com.momsim_game.v2",
         "http://store.momsim.example/store/apps/details?id=com.momsim_game.v2"},
        {"", "com.momsim.game", nullptr},
        {"ftp://play.google.com/", "com.momsim.game", nullptr},
        {"https://", "com.momsim.game", nullptr},
        {"https://play.google.com/ --x", "com.momsim.game", nullptr},
        {"https://play.google.com/", "", nullptr},
        {"https://play.google.com/", "com.momsim.game&x=1", nullptr},
        {"https://play.google.com/", "com.momsim game", nullptr},
    };
    for (const Case& c : cases) {
        ads->storeHost = c.host;
        engine.app().identifier = c.identifier;
        engine.app().openedUrls.clear();
        ads->RateUs();
        if (c.page) {
            EXPECT_EQ(engine.app().openedUrls, std::vector<std::string>{c.page}) << c.host;
            EXPECT_FALSE(ads->noInternetNotification->activeSelf()) << c.host;
        } else {
            EXPECT_TRUE(engine.app().openedUrls.empty()) << c.host << " " << c.identifier;
            EXPECT_TRUE(ads->noInternetNotification->activeSelf()) << c.host;
        }
        // Ninety frames outlast 2.8 s only if a frame takes more than about 0.031 s. A bar left up
        // could satisfy the next row's check without being shown again.
        engine.RunFrames(90);  // the bar goes after 2.8 s
        EXPECT_FALSE(ads->noInternetNotification->activeSelf());
    }
}

TEST_F(RatingTest, OnlyAndroidHasARatingPage) {
    // Having no page is not treated as an error: the bar stays hidden, unlike for the bad
    // addresses above, and the dialog still closes. The second pass also reopens a dialog that has
    // already closed once.
    for (auto platform : {RuntimePlatform::IPhonePlayer, RuntimePlatform::Other}) {
        engine.app().platform = platform;
        rating->OpenRateUs();
        rating->StarSelected(4);
        rating->RateUs();
        engine.RunFrames(5);
        EXPECT_TRUE(engine.app().openedUrls.empty());
        EXPECT_FALSE(ads->noInternetNotification->activeSelf());
    }
    EXPECT_EQ(panelClosed, 2);
}

}  // namespace
}  // namespace momsim
