/*
 * Plays the splash scene in simulated time and checks its sequence: the logo alone, the tap screen
 * with a randomly drawn invitation, the loading panel and at last the main menu. Launch must come
 * first, since it registers the scenes, seeds the engine and loads the splash; UntilTapScreen then
 * carries a test to the point where a tap counts. Menu loads are counted from the engine's trace,
 * which tells the start of a load apart from the arrival of the scene.
 */
#include "menu/splash_manager.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/random_stream.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace momsim {
namespace {

// The seven invitations as the player reads them.
const char* const kInvitations[] = {
    "READY? TAP TO START!",        "TAP TO BEGIN YOUR JOURNEY!", "TAP ANYWHERE TO PLAY!",
    "TAP TO START THE ADVENTURE!", "READY TO PLAY? TAP HERE!",   "TAP TO ENTER THE GAME!",
    "START NOW! TAP TO PLAY!",
};

// The splash scene as the game builds it; the menu it loads is a stand-in with one object, so a
// test sees when it arrives.
class Splash : public ::testing::Test {
protected:
    void Launch(uint32_t seed = 1) {
        scenes::RegisterAll(engine);
        // Registered after RegisterAll so that this builder is the one used under the menu's name.
        engine.RegisterScene(scene_names::mainMenu,
                             [] { Engine::Get().CreateObject("MenuStandIn"); });
        // The seed has to be set before the scene loads, because the invitation is drawn from it.
        engine.Seed(seed);
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::splash));
        engine.Step();
    }
    // The engine runs 30 frames a second, so 0.1 s is 3 frames. Rounding to the nearest keeps a
    // product just under a whole number from losing a frame.
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * 30))); }
    // Runs until the tap screen is up, failing if it comes before the logo's time is over.
    void UntilTapScreen() {
        // Stops 3 frames short of the logo's time and then runs those 3, so a screen that comes
        // too early fails as well as one that comes too late.
        RunSeconds(SplashManager::kLogoSeconds - 0.1);
        ASSERT_FALSE(Active("TapToPlayScreen")) << "the logo shows for its full time";
        RunSeconds(0.1);
        ASSERT_TRUE(Active("TapToPlayScreen"));
    }

    GameObject& Find(const std::string& name) {
        // Looks through inactive objects too, which lets Active answer false for a hidden screen
        // instead of reporting it missing. Objects on their way out are skipped, so one of them
        // cannot answer for a live object of the same name.
        for (GameObject* g : engine.AllObjects())
            if (g->name == name && !g->destroying()) return *g;
        ADD_FAILURE() << "no object " << name;
        // The function returns a reference, so after recording the failure it still needs an
        // object that outlives the call.
        static GameObject none("none", 0);
        return none;
    }
    bool Active(const std::string& name) { return Find(name).activeInHierarchy(); }
    // Gives back whether the click was accepted; on the hidden tap screen it is refused.
    bool Tap() { return Find("TapToPlayScreen").GetComponent<Button>()->Click(); }
    const std::string& Invitation() { return Find("TapToPlayText").GetComponent<Text>()->text; }
    size_t MenuLoads() const {
        size_t n = 0;
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "scene-load-async" && e.fields.value("scene", "") == "mainMenu") ++n;
        return n;
    }

    Engine engine;
};

TEST_F(Splash, TheLogoShowsAloneUntilItsTimeIsOver) {
    Launch();
    EXPECT_TRUE(Active("logoScreen"));
    EXPECT_FALSE(Active("TapToPlayScreen"));
    EXPECT_FALSE(Active("LoadingPanel"));
    EXPECT_FALSE(Tap()) << "nothing to tap while the logo shows";
    UntilTapScreen();
    EXPECT_TRUE(Active("logoScreen")) << "the logo stays under the tap screen";
    EXPECT_FALSE(Active("LoadingPanel"));
    EXPECT_EQ(MenuLoads(), 0u);
}

TEST_F(Splash, ThePersistentManagersComeWithTheFirstScene) {
    Launch();
    for (const char* manager : {"AdsInappManager", "SoundManager", "MusicManager", "PopUpManager"})
        EXPECT_TRUE(Active(manager)) << manager;
}

// Each invitation comes up for the run seed whose draw names it.
class InvitationDraw : public Splash, public ::testing::WithParamInterface<size_t> {};

TEST_P(InvitationDraw, IsTheDrawnOneSpelledAsThePlayerReadsIt) {
    const size_t want = GetParam();
    uint32_t seed = 1;
    // Finds the smallest seed whose first draw from the splash stream is the wanted index. This
    // matches the scene as long as the scene draws from the same stream name and range, and draws
    // the invitation first.
    while (RandomStream("splash", seed).Range(0, 7) != static_cast<int>(want))
        ++seed;
    Launch(seed);
    UntilTapScreen();
    EXPECT_EQ(Invitation(), kInvitations[want]);
}

INSTANTIATE_TEST_SUITE_P(AllSeven, InvitationDraw, ::testing::Range<size_t>(0, 7));

// However soon the tap comes after the tap screen shows, the menu load begins 5 s after it.
struct TapCase {
    const char* what;
    int framesBeforeTap;
};

class TapTiming : public Splash, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapTiming, TheMenuLoadWaitsTheFullFiveSeconds) {
    Launch();
    UntilTapScreen();
    // The case of 90 frames taps 3 s after the screen appears, which shows that the wait is
    // counted from the tap and not from the screen.
    engine.RunFrames(GetParam().framesBeforeTap);
    ASSERT_TRUE(Tap());
    EXPECT_TRUE(Active("LoadingPanel")) << "the loading panel shows at once";
    RunSeconds(SplashManager::kLoadingSeconds - 0.1);
    EXPECT_EQ(MenuLoads(), 0u) << "too early";
    RunSeconds(0.1);
    EXPECT_EQ(MenuLoads(), 1u);
    // The load has begun but takes effect later, so 15 more frames are given for the scene to
    // change.
    RunSeconds(0.5);
    EXPECT_EQ(engine.activeSceneName(), "mainMenu");
    EXPECT_NE(engine.FindByPath("MenuStandIn"), nullptr);
    EXPECT_EQ(engine.FindByPath("SplashManager"), nullptr) << "the menu replaces the splash";
}

INSTANTIATE_TEST_SUITE_P(Taps, TapTiming,
                         ::testing::Values(TapCase{"at once", 0}, TapCase{"next frame", 1},
                                           TapCase{"a while later", 90}),
                         [](const auto& info) {
                             // A gtest name may hold no spaces, so "a while later" becomes
                             // "a_while_later".
                             std::string s = info.param.what;
                             for (char& c : s)
                                 if (c == ' ') c = '_';
                             return s;
                         });

TEST_F(Splash, OnlyTheFirstTapLoadsTheMenu) {
    Launch();
    UntilTapScreen();
    ASSERT_TRUE(Tap());
    engine.Step();
    // The result is left unchecked on purpose: whether or not the button takes this click, one
    // load is all that may follow.
    Tap();
    // A load begun by the second tap would start one frame after the first, well inside the extra
    // half second, and so would be counted.
    RunSeconds(SplashManager::kLoadingSeconds + 0.5);
    EXPECT_EQ(MenuLoads(), 1u);
    EXPECT_EQ(engine.activeSceneName(), "mainMenu");
}

}  // namespace
}  // namespace momsim
