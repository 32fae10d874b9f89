// The banner sits on top of every screen, as a phone's does, at the top of the screen unless the
// remote settings move it; each screen's layout must leave its strip free: a button under it
// could not be pressed, a line under it not read.
#include <sstream>

#include <gtest/gtest.h>

#include "app/game_registry.h"
#include "app/scenario_runner.h"
#include "platform/ad_sdk.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "window/ad_panel.h"

namespace momsim {
namespace {

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What lies under the banner strip, on the headless phone's own screen: every button that can
// be pressed and every line of text that shows, by name.
std::vector<std::string> UnderTheStrip(ScenarioRunner& runner) {
    Engine& engine = runner.engine();
    const float w = static_cast<float>(engine.app().screenWidth);
    const float h = static_cast<float>(engine.app().screenHeight);
    const UiLayout layout = LayoutUi(engine, w, h);
    GameObject& strip = runner.Resolve("#BannerBackImage");
    if (!engine.ads().IsOnScreen(AdFormat::Banner) || !strip.activeInHierarchy())
        runner.Fail("the banner and its strip showing", "no banner");
    const UiElement* stripElement = FindElement(layout, strip);
    if (!stripElement) runner.Fail("the strip laid out", "not laid out");
    const UiRect band = stripElement->rect;
    // The strip backs the banner where the network puts it.
    const auto card = LayoutBanner(engine.ads(), engine.app(), w, h);
    if (!card || card->card.y < band.y - 0.5f ||
        card->card.y + card->card.h > band.y + band.h + 0.5f)
        runner.Fail("the banner within its strip", "a banner outside it");
    std::vector<std::string> under;
    for (const UiElement& e : layout.elements) {
        const GameObject* g = e.object.get();
        if (!g || g == &strip || e.alpha < 0.05f || !g->activeInHierarchy()) continue;
        if (!Overlap(e.rect, band)) continue;
        const auto* button = g->GetComponent<Button>();
        const auto* text = g->GetComponent<Text>();
        const bool pressable = button && e.raycast && runner.Tappable(*button);
        const bool readable = text && text->enabled() && !text->text.empty();
        if (pressable || readable) under.push_back(g->name);
    }
    return under;
}

struct ScreenCase {
    const char* name;
    std::string script;  // ends on the screen to look at, the banner shown
};

class BannerRoom : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(BannerRoom, NothingToPressOrReadLiesUnderTheBanner) {
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    // The shipped remote settings are the ones that show a banner.
    options.remoteServerFile =
        std::filesystem::path(MOMSIM_SOURCE_DIR) / "data/remote_settings.json";
    std::vector<std::string> under;
    bool looked = false;
    options.commands["look under banner"] = [&](ScenarioRunner& r,
                                                const std::vector<std::string>&) {
        under = UnderTheStrip(r);
        looked = true;
    };
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    ASSERT_EQ(runner.RunText(GetParam().name, GetParam().script + "look under banner\n"), 0)
        << err.str();
    ASSERT_TRUE(looked);
    std::string names;
    for (const auto& n : under)
        names += " " + n;
    EXPECT_TRUE(under.empty()) << "under the banner:" << names;
}

constexpr const char* kMenu = "start mainMenu\nwait 7\n";
constexpr const char* kGame =
    "set-pref string ModeName NewIsComming\nset-pref int levelselectionNew 1\n"
    "set-pref int Coins 1500\nstart MainGame\nwait 8\n";
constexpr const char* kWalking = "tap @ClosePopUpPanel\nwait 1.5\n";
constexpr const char* kToCounter =
    "walk-to objective\nframes 2\ntap @PlayPickAnimation\nwait 2.5\nwalk-to objective\n"
    "frames 2\ntap @PlayPickAnimationAndShowPanel\nwait 3.5\n";

std::string Join(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts)
        s += p;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BannerRoom,
    // The settings, exit and rate-us panels hide the banner for a rectangle advert.
    ::testing::Values(
        ScreenCase{"menu", Join({kMenu, "expect alpha #menupanel 1\n"})},
        // A position the game does not know leaves the banner at its default, the top.
        ScreenCase{"unknown_position", Join({"remote set banner_position middle\n", kMenu,
                                             "expect alpha #menupanel 1\n"})},
        ScreenCase{"store", Join({kMenu, "tap @openStoreFromMainMenu\nwait 1\n",
                                  "expect alpha #storepanel 1\n"})},
        ScreenCase{"modes", Join({kMenu, "tap @Play\nwait 7\nexpect alpha #modePanel 1\n"})},
        ScreenCase{"levels", Join({kMenu, "tap @Play\nwait 12\ntap @CareerMode(NewIsComming)\n",
                                   "wait 8\nexpect alpha #levelpanelnew 1\n"})},
        ScreenCase{"briefing", Join({kGame, "expect alpha #ObjectivePopupPanel 1\n"})},
        ScreenCase{"hud", Join({kGame, kWalking, "expect active #GamePauseButton true\n"})},
        ScreenCase{"pause", Join({kGame, kWalking, "tap @PauseButton(GamePauseButton)\nwait 7\n",
                                  "expect alpha #PasuePanel 1\n"})},
        ScreenCase{"doctor",
                   Join({kGame, kWalking, kToCounter, "expect active #doctorPanel true\n"})},
        ScreenCase{"sell", Join({kGame, kWalking, kToCounter, "tap @SelectItems(0)\nwait 1\n",
                                 "expect active #CoinsButtonUI true\n"})},
        ScreenCase{
            "cutscene",
            Join({"set-pref string ModeName NewIsComming\nset-pref int levelselectionNew 4\n",
                  "set-pref int Coins 1000\nstart MainGame\nwait 8\n", kWalking,
                  "walk-to objective\nwait 2\nwalk-to objective\nwait 1.5\n",
                  "expect active #levelObjectives[1]/objectiveStartCutscene true\n"})},
        ScreenCase{"wheel", Join({"set-pref string ModeName NewIsComming\nstart levelComplete\n",
                                  "wait 10\nexpect active #SpainWheelPanel true\n"})},
        ScreenCase{"complete",
                   Join({"set-pref string ModeName NewIsComming\nseed 1\n",
                         "start levelComplete\nwait 10\ntap @onClickSpinNow\n",
                         "wait 5.1\ntap @noThanksBtn\nwait 1\n", "expect active #NEXT true\n"})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
