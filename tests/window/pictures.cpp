// What a person sees at a few moments of the first level, drawn offscreen: not a golden image,
// but the things a player looks for (something is drawn, a named button shows its colour and
// its caption, the player's figure is on screen).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/game_registry.h"
#include "app/scenario_runner.h"
#include "platform/ad_sdk.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "window/ad_panel.h"
#include "window/window_app.h"

namespace momsim {
namespace {

struct Element {
    UiRect rect;
    Color fill;
    Color ink;
    bool hasText = false;
};

struct Shot {
    window::Picture picture;
    Color playerColour;                       // of the player's first shape
    std::map<std::string, Element> elements;  // shown elements by object name
};

// Each shot keeps its picture and where the shown elements were, while the scene still exists.
class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        offscreen_ = new window::Offscreen;
        std::string why;
        if (!offscreen_->Open(1280, 720, why)) {
            delete offscreen_;
            offscreen_ = nullptr;
            why_ = why;
        }
    }
    static void TearDownTestSuite() {
        delete offscreen_;
        offscreen_ = nullptr;
    }
    void SetUp() override {
        if (!offscreen_) GTEST_FAIL() << "nothing can be drawn here: " << why_;
    }

    // Runs a script; `shot NAME` lines fill shots_.
    void Run(const std::string& script) {
        RunnerOptions options;
        ConfigureRunner(options);
        options.quiet = true;
        options.shot = [this](Engine& engine, const std::string& name) {
            Shot s;
            s.picture = offscreen_->Render(engine);
            for (const UiElement& e : s.picture.layout.elements) {
                const GameObject* g = e.object.get();
                if (!g || e.alpha < 0.5f || !g->activeInHierarchy()) continue;
                Element el;
                el.rect = e.rect;
                if (const auto* image = g->GetComponent<Image>()) el.fill = image->color;
                // A plate's caption may be its own Text or its first child's.
                const auto* text = g->GetComponent<Text>();
                if (!text && g->childCount() > 0)
                    if (const GameObject* c = g->GetChild(0)) text = c->GetComponent<Text>();
                if (text) {
                    el.ink = text->color;
                    el.hasText = !text->text.empty();
                }
                s.elements[g->name] = el;
            }
            for (GameObject* g : engine.AllObjects())
                if (g->tag == "Player" && g->activeInHierarchy())
                    if (const auto* v = g->GetComponentInChildren<Visual>())
                        s.playerColour = v->color;
            // MOMSIM_PICTURES=DIR keeps the pictures, at half size, for a person to look at.
            if (const char* keep = std::getenv("MOMSIM_PICTURES")) {
                std::string why;
                window::SavePng(window::Halved(s.picture),
                                std::filesystem::path(keep) / (name + ".png"), why);
            }
            shots_[name] = std::move(s);
        };
        // The places are not part of this fixture: give the players a figure if they have none.
        options.commands["dress players"] = [](ScenarioRunner& runner,
                                               const std::vector<std::string>&) {
            for (GameObject* g : runner.engine().AllObjects()) {
                if (g->tag != "Player" || g->GetComponentInChildren<Visual>(true)) continue;
                auto& body = g->AddComponent<Visual>();
                body.shape = VisualShape::Capsule;
                body.size = {0.7f, 1.7f, 0.7f};
                body.offset = {0, 0.85f, 0};
                body.color = Color::Hex(0xe85d8a);
            }
        };
        // A floor, a wall and a labelled item around the first checkpoint, to see the world's
        // light, the label and the marker against something.
        // Only where the scene has no places of its own.
        options.commands["furnish"] = [](ScenarioRunner& runner, const std::vector<std::string>&) {
            Engine& e = runner.engine();
            for (GameObject* g : e.AllObjects())
                if (g->GetComponent<Visual>() && !g->GetComponentInParent<CharacterController>())
                    return;
            auto shape = [&](const char* name, VisualShape kind, Vector3 at, Vector3 size,
                             uint32_t rgb, bool label = false) {
                GameObject& g = e.CreateObject(name);
                g.transform.SetLocalPosition(at);
                auto& v = g.AddComponent<Visual>();
                v.shape = kind;
                v.size = size;
                v.color = Color::Hex(rgb);
                v.showLabel = label;
            };
            shape("Floor", VisualShape::Plane, {0, 0, 6}, {30, 0, 30}, 0xd9c7a7);
            shape("Wall", VisualShape::Box, {0, 1.5f, 16}, {30, 3, 0.3f}, 0xf1e6d8);
            shape("Bed", VisualShape::Box, {2.5f, 0.35f, 12}, {2, 0.7f, 2.6f}, 0x7fa7d9);
            shape("babyBottle", VisualShape::Cylinder, {1.2f, 0.9f, 10.5f}, {0.25f, 0.4f, 0.25f},
                  0xffffff, true);
            shape("Lamp", VisualShape::Capsule, {-3, 0.6f, 13}, {0.5f, 1.2f, 0.5f}, 0xffc857);
        };
        // The eye behind the player looking away from the first checkpoint: the scene's
        // cameras are switched off for the moment, so the window looks over her shoulder.
        options.commands["face away"] = [this](ScenarioRunner& runner,
                                               const std::vector<std::string>&) {
            for (GameObject* g : runner.engine().AllObjects())
                if (auto* cam = g->GetComponent<Camera>(); cam && cam->enabled()) {
                    cam->SetEnabled(false);
                    cameras_.push_back(cam);
                }
            GameObject& player = runner.Player();
            facing_ = player.transform.rotation();
            standing_ = player.transform.position();
            Vector3 goal = runner.engine()
                               .FindByPath("GameManager/LevelArray[0]/levelObjectives[0]/Objective")
                               ->transform.position();
            Vector3 away = standing_ - goal;
            away.y = 0;
            away = away.normalized();
            // Far enough that the eye behind her is well clear of the marker.
            player.transform.SetPosition(goal + away * 12 + Vector3{0, standing_.y - goal.y, 0});
            player.transform.SetRotation(Quaternion::LookRotation(away));
        };
        options.commands["face back"] = [this](ScenarioRunner& runner,
                                               const std::vector<std::string>&) {
            runner.Player().transform.SetRotation(facing_);
            runner.Player().transform.SetPosition(standing_);
            for (const Ref<Camera>& cam : cameras_)
                if (cam) cam->SetEnabled(true);
            cameras_.clear();
        };
        std::ostringstream out, err;
        ScenarioRunner runner(options, out, err);
        ASSERT_EQ(runner.RunText("pictures.scn", script), 0) << err.str();
    }

    const Shot& Get(const std::string& name) {
        auto it = shots_.find(name);
        if (it == shots_.end()) throw std::runtime_error("no shot " + name);
        return it->second;
    }

    static bool Near(const uint8_t* px, Color c, int tolerance) {
        auto channel = [](float v) { return static_cast<int>(std::lround(v * 255)); };
        return std::abs(px[0] - channel(c.r)) <= tolerance &&
               std::abs(px[1] - channel(c.g)) <= tolerance &&
               std::abs(px[2] - channel(c.b)) <= tolerance;
    }
    // The share of a rectangle's pixels near a colour.
    static double Share(const window::Picture& p, const UiRect& r, Color c, int tolerance,
                        int* count = nullptr) {
        int inside = 0, total = 0;
        for (int y = std::max(0, static_cast<int>(r.y));
             y < std::min(p.height, static_cast<int>(r.y + r.h)); ++y)
            for (int x = std::max(0, static_cast<int>(r.x));
                 x < std::min(p.width, static_cast<int>(r.x + r.w)); ++x) {
                ++total;
                if (Near(p.at(x, y), c, tolerance)) ++inside;
            }
        if (count) *count = inside;
        return total ? static_cast<double>(inside) / total : 0;
    }

    static void ExpectNotBlank(const window::Picture& p) {
        std::map<uint32_t, int> colours;
        for (size_t i = 0; i < p.rgba.size(); i += 4 * 97)
            ++colours[(uint32_t{p.rgba[i]} << 16) | (uint32_t{p.rgba[i + 1]} << 8) | p.rgba[i + 2]];
        EXPECT_GT(colours.size(), 20u) << "the picture is (nearly) one colour";
    }

    // A button as a player sees it: mostly its own colour, with its caption's pixels on it.
    void ExpectButton(const Shot& s, const std::string& name) {
        auto it = s.elements.find(name);
        ASSERT_NE(it, s.elements.end()) << name << " is not shown";
        const Element& e = it->second;
        UiRect inner{e.rect.x + e.rect.w * 0.2f, e.rect.y + e.rect.h * 0.2f, e.rect.w * 0.6f,
                     e.rect.h * 0.6f};
        EXPECT_GT(Share(s.picture, e.rect, e.fill, 24), 0.5) << name << " does not show its colour";
        if (e.hasText) {
            int textPixels = 0;
            Share(s.picture, inner, e.ink, 40, &textPixels);
            EXPECT_GT(textPixels, 15) << name << " shows no caption";
        }
    }

    static inline window::Offscreen* offscreen_ = nullptr;
    static inline std::string why_;
    std::map<std::string, Shot> shots_;
    std::vector<Ref<Camera>> cameras_;
    Quaternion facing_;
    Vector3 standing_;
};

constexpr const char* kFirstLevel = R"(
set-pref string ModeName NewIsComming
set-pref int levelselectionNew 0
set-pref int Coins 1500
start MainGame
dress players
furnish
wait 3
shot start
wait 4
shot briefing
tap @ClosePopUpPanel
wait 1.5
shot walking
face away
shot looking-away
face back
walk-to objective
frames 2
shot at-objective
tap @PauseButton(GamePauseButton)
wait 0.5
shot pause
)";

TEST_F(Pictures, FirstLevelReadsAtAGlance) {
    Run(kFirstLevel);

    const Shot& start = Get("start");
    ExpectNotBlank(start.picture);
    EXPECT_TRUE(start.picture.report.playerShown);

    const Shot& briefing = Get("briefing");
    ExpectNotBlank(briefing.picture);
    ExpectButton(briefing, "CloseButton");
    ASSERT_TRUE(briefing.elements.count("ObjectivePopupMassage"));

    const Shot& walking = Get("walking");
    ExpectButton(walking, "GamePauseButton");
    // The wallet's amount shows in its own colour on the coins bar.
    ExpectButton(walking, "CoinsBar");
    EXPECT_TRUE(walking.picture.report.objectiveShown);
    ASSERT_TRUE(walking.picture.report.playerShown);
    // The figure is there in its outfit's colour, not only its box.
    EXPECT_GT(Share(walking.picture, walking.picture.report.player, walking.playerColour, 90),
              0.03);

    // With the checkpoint behind the eye, an arrow at the screen's edge shows the way.
    const Shot& away = Get("looking-away");
    EXPECT_TRUE(away.picture.report.objectiveArrow);
    int marker = 0;
    Share(away.picture, {0, 600, 1280, 120}, Color::Hex(0xffc21a), 30, &marker);
    EXPECT_GT(marker, 200) << "no arrow at the bottom edge";

    const Shot& at = Get("at-objective");
    ExpectButton(at, "workWithItemButton");
    EXPECT_TRUE(at.picture.report.playerShown);

    const Shot& pause = Get("pause");
    ExpectNotBlank(pause.picture);
    for (const char* button : {"ResumeButton", "ReplayButton", "HomeButton"})
        ExpectButton(pause, button);
}

// One button in the middle of an empty world, drawn as the pointer and the game leave it.
TEST_F(Pictures, ButtonsShowTheirStateInTheirTint) {
    Engine engine;
    GameObject& canvas = engine.CreateObject("Canvas");
    CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
    GameObject& holder = engine.CreateObject("Work", &canvas);
    holder.AddComponent<RectTransform>().sizeDelta = {600, 300, 0};
    Image& image = holder.AddComponent<Image>();
    image.color = {0.2f, 0.6f, 1.0f, 1};
    Button& button = holder.AddComponent<Button>();
    const Color sky = Color::Hex(0xbfd8ea);
    auto centre = [&](const gfx::PointerLook& look = {}) {
        window::Picture p = offscreen_->Render(engine, look);
        const uint8_t* px = p.at(p.width / 2, p.height / 2);
        return Color{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
    };
    auto over = [&](Color c, float a) {
        return Color{c.r * a + sky.r * (1 - a), c.g * a + sky.g * (1 - a),
                     c.b * a + sky.b * (1 - a), 1};
    };
    auto expectNear = [](Color got, Color want, const char* state) {
        EXPECT_NEAR(got.r, want.r, 0.02f) << state;
        EXPECT_NEAR(got.g, want.g, 0.02f) << state;
        EXPECT_NEAR(got.b, want.b, 0.02f) << state;
    };
    const Color c = image.color;
    expectNear(centre(), c, "normal");
    auto tinted = [&](Color t) { return Color{c.r * t.r, c.g * t.g, c.b * t.b, 1}; };
    expectNear(centre({&button, {}, {}}), tinted(button.highlightedColor), "hovered");
    expectNear(centre({{}, &button, {}}), tinted(button.pressedColor), "pressed");
    button.interactable = false;
    // A locked button shows its disabled tint even under the pointer.
    expectNear(centre({&button, &button, {}}), over(tinted(button.disabledColor), 0.5f),
               "not interactable");
    button.interactable = true;
    image.greyedOut = true;
    Color grey = centre();
    EXPECT_NEAR(grey.r, grey.g, 0.02f);
    EXPECT_NEAR(grey.g, grey.b, 0.02f);
    image.greyedOut = false;
    group.alpha = 0.5f;
    expectNear(centre(), over(c, 0.5f), "half-faded panel");
    group.alpha = 0;
    expectNear(centre(), sky, "hidden panel");
}

TEST_F(Pictures, ShotsAreWrittenAsPngFiles) {
    auto dir =
        std::filesystem::temp_directory_path() / ("momsim-shots-" + std::to_string(::getpid()));
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    std::string why;
    ASSERT_TRUE(window::InstallShots(options, dir, why, 320, 180)) << why;
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    ASSERT_EQ(runner.RunText("png.scn", "start MainGame\nframes 1\nshot first\n"), 0) << err.str();
    EXPECT_GT(std::filesystem::file_size(dir / "first.png"), 100u);
    // A name that would leave the directory is a script error, not a file elsewhere.
    EXPECT_EQ(runner.RunText("bad.scn", "start MainGame\nshot ../escape\n"), 2);
    std::filesystem::remove_all(dir);
}

TEST_F(Pictures, AFullScreenAdvertCoversTheGameWithACloseButton) {
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    std::optional<window::Picture> seen;
    options.shot = [&](Engine& engine, const std::string& name) {
        seen = offscreen_->Render(engine);
        if (const char* keep = std::getenv("MOMSIM_PICTURES")) {
            std::string why;
            window::SavePng(window::Halved(*seen), std::filesystem::path(keep) / (name + ".png"),
                            why);
        }
    };
    options.commands["advert"] = [](ScenarioRunner& r, const std::vector<std::string>& a) {
        if (a.at(0) == "load") r.engine().ads().LoadRewardedAd("r");
        if (a.at(0) == "show") r.engine().ads().ShowRewardedAd("r");
    };
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    ASSERT_EQ(runner.RunText("ad.scn",
                             "start MainGame\nads player manual\nadvert load\nwait 2\n"
                             "advert show\nshot advert\n"),
              0)
        << err.str();
    ASSERT_TRUE(seen);
    const window::Picture& p = *seen;
    auto brightness = [&](int x, int y) {
        const uint8_t* px = p.at(x, y);
        return (px[0] + px[1] + px[2]) / 3;
    };
    // The panel is dark over the whole picture; the close button a light disc at the top right.
    EXPECT_LT(brightness(p.width / 10, p.height - p.height / 10), 40);
    EXPECT_LT(brightness(p.width / 2, p.height * 3 / 4), 40);
    const float s = CanvasScaleFactor(static_cast<float>(p.width), static_cast<float>(p.height));
    const int cx = p.width - static_cast<int>((32 + 48) * s), cy = static_cast<int>((32 + 20) * s);
    EXPECT_GT(brightness(cx, cy), 180);
}

TEST_F(Pictures, AShownBannerIsAWhiteAdvertCardWithItsBadge) {
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    std::optional<window::Picture> seen;
    std::optional<BannerCard> card;
    options.shot = [&](Engine& engine, const std::string& name) {
        seen = offscreen_->Render(engine);
        card = LayoutBanner(engine.ads(), engine.app(), static_cast<float>(seen->width),
                            static_cast<float>(seen->height));
        if (const char* keep = std::getenv("MOMSIM_PICTURES")) {
            std::string why;
            window::SavePng(window::Halved(*seen), std::filesystem::path(keep) / (name + ".png"),
                            why);
        }
    };
    options.commands["banner"] = [](ScenarioRunner& r, const std::vector<std::string>&) {
        AdSdk& ads = r.engine().ads();
        ads.CreateBanner("b", AdViewPosition::TopCenter);
        ads.LoadBanner("b");
        ads.ShowBanner("b");
    };
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    ASSERT_EQ(runner.RunText("banner.scn", "start MainGame\nbanner\nwait 2\nshot banner\n"), 0)
        << err.str();
    ASSERT_TRUE(seen);
    ASSERT_TRUE(card) << "the banner is on screen";
    const window::Picture& p = *seen;
    auto px = [&](float x, float y) { return p.at(static_cast<int>(x), static_cast<int>(y)); };
    // Right of the network's name the card is plain white; the badge is amber.
    const uint8_t* white = px(card->card.x + card->card.w - 20, card->card.y + card->card.h / 2);
    EXPECT_GT(std::min({white[0], white[1], white[2]}), 235);
    const uint8_t* badge = px(card->badge.x + 6, card->badge.y + card->badge.h / 2);
    EXPECT_GT(badge[0], 200);
    EXPECT_LT(badge[2], 90);
}

}  // namespace
}  // namespace momsim
