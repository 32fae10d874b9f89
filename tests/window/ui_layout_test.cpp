#include "platform/ui_layout.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {
namespace {

constexpr float kTol = 0.01f;

void ExpectRect(const UiRect& got, const UiRect& want) {
    EXPECT_NEAR(got.x, want.x, kTol);
    EXPECT_NEAR(got.y, want.y, kTol);
    EXPECT_NEAR(got.w, want.w, kTol);
    EXPECT_NEAR(got.h, want.h, kTol);
}

// One element under a full-screen canvas, placed by its anchors, pivot, position and size.
struct PlaceCase {
    const char* name;
    float windowW, windowH;
    Vector3 anchorMin, anchorMax, pivot, position, size;
    UiRect want;  // window pixels, y down
};

class UiLayoutPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(UiLayoutPlacement, AnchorsAndPivotBecomePixels) {
    const PlaceCase& c = GetParam();
    Engine engine;
    GameObject& canvas = engine.CreateObject("Canvas");
    auto& full = canvas.AddComponent<RectTransform>();
    full.anchorMin = {0, 0, 0};
    full.anchorMax = {1, 1, 0};
    full.sizeDelta = {0, 0, 0};
    GameObject& g = engine.CreateObject("Element", &canvas);
    auto& rt = g.AddComponent<RectTransform>();
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.position;
    rt.sizeDelta = c.size;

    UiLayout layout = LayoutUi(engine, c.windowW, c.windowH);
    const UiElement* e = FindElement(layout, g);
    ASSERT_NE(e, nullptr);
    ExpectRect(e->rect, c.want);
}

// 1920x1080 is the reference canvas (scale 1); 1280x720 scales it by 2/3; a 2560x1080 window
// is wider than the reference and is matched halfway between its width and height.
INSTANTIATE_TEST_SUITE_P(
    Ui, UiLayoutPlacement,
    ::testing::Values(
        PlaceCase{"TopRightAtReference",
                  1920,
                  1080,
                  {1, 1, 0},
                  {1, 1, 0},
                  {1, 1, 0},
                  {-40, -36, 0},
                  {120, 120, 0},
                  {1760, 36, 120, 120}},
        PlaceCase{"TopRightAt720p",
                  1280,
                  720,
                  {1, 1, 0},
                  {1, 1, 0},
                  {1, 1, 0},
                  {-40, -36, 0},
                  {120, 120, 0},
                  {1173.333f, 24, 80, 80}},
        PlaceCase{"BottomLeftAtReference",
                  1920,
                  1080,
                  {0, 0, 0},
                  {0, 0, 0},
                  {0, 0, 0},
                  {90, 80, 0},
                  {320, 320, 0},
                  {90, 680, 320, 320}},
        PlaceCase{"BottomLeftAt720p",
                  1280,
                  720,
                  {0, 0, 0},
                  {0, 0, 0},
                  {0, 0, 0},
                  {90, 80, 0},
                  {320, 320, 0},
                  {60, 453.333f, 213.333f, 213.333f}},
        PlaceCase{"CentredPivotOffCentre",
                  1280,
                  720,
                  {0.5f, 0.5f, 0},
                  {0.5f, 0.5f, 0},
                  {0.5f, 0.5f, 0},
                  {0, 60, 0},
                  {1100, 600, 0},
                  {273.333f, 120, 733.333f, 400}},
        // The pivot, not the anchor, decides which point of the element the position moves.
        PlaceCase{"PivotAtBottomRightOfCentreAnchor",
                  1920,
                  1080,
                  {0.5f, 0.5f, 0},
                  {0.5f, 0.5f, 0},
                  {1, 0, 0},
                  {0, 0, 0},
                  {200, 100, 0},
                  {760, 440, 200, 100}},
        PlaceCase{"StretchWithInsets",
                  1280,
                  720,
                  {0, 0, 0},
                  {1, 1, 0},
                  {0.5f, 0.5f, 0},
                  {0, 0, 0},
                  {-120, -60, 0},
                  {40, 20, 1200, 680}},
        PlaceCase{"TopBarAcrossTheWidth",
                  1920,
                  1080,
                  {0, 1, 0},
                  {1, 1, 0},
                  {0.5f, 1, 0},
                  {0, 0, 0},
                  {0, 100, 0},
                  {0, 0, 1920, 100}},
        PlaceCase{"TopRightOnUltraWide",
                  2560,
                  1080,
                  {1, 1, 0},
                  {1, 1, 0},
                  {1, 1, 0},
                  {-40, -36, 0},
                  {120, 120, 0},
                  {2375.249f, 41.569f, 138.564f, 138.564f}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(UiLayout, ScaleMatchesWidthAndHeightHalfway) {
    EXPECT_FLOAT_EQ(CanvasScaleFactor(1920, 1080), 1);
    EXPECT_FLOAT_EQ(CanvasScaleFactor(3840, 2160), 2);
    // Twice as wide and half as high: the two pulls cancel.
    EXPECT_FLOAT_EQ(CanvasScaleFactor(3840, 540), 1);
    EXPECT_FLOAT_EQ(CanvasScaleFactor(0, 720), 1);  // a window not yet sized
}

// Canvas/Panel(group)/Box(scaled)/Button: the groups' alphas multiply, the box's scale shrinks
// it about its pivot together with what is inside, and inactive branches are left out.
struct Tree {
    Engine engine;
    GameObject& canvas = engine.CreateObject("Canvas");
    GameObject& panel = engine.CreateObject("Panel", &canvas);
    GameObject& box = engine.CreateObject("Box", &panel);
    GameObject& button = engine.CreateObject("Button", &box);
    GameObject& hidden = engine.CreateObject("Hidden", &canvas);
    CanvasGroup& canvasGroup = canvas.AddComponent<CanvasGroup>();
    CanvasGroup& panelGroup = panel.AddComponent<CanvasGroup>();

    Tree() {
        auto& b = box.AddComponent<RectTransform>();
        b.sizeDelta = {800, 400, 0};
        auto& k = button.AddComponent<RectTransform>();
        k.anchorMin = k.anchorMax = k.pivot = {0, 0, 0};
        k.sizeDelta = {200, 100, 0};
        button.AddComponent<Button>();
        hidden.AddComponent<Image>();
        hidden.SetActive(false);
    }
};

TEST(UiLayout, GroupsMultiplyAlphaAndScaleWorksAboutThePivot) {
    Tree t;
    t.canvasGroup.alpha = 0.5f;
    t.panelGroup.alpha = 0.5f;
    t.box.transform.SetLocalScale({0.5f, 0.5f, 1});
    UiLayout layout = LayoutUi(t.engine, 1920, 1080);

    const UiElement* box = FindElement(layout, t.box);
    const UiElement* button = FindElement(layout, t.button);
    ASSERT_TRUE(box && button);
    EXPECT_FLOAT_EQ(box->alpha, 0.25f);
    ExpectRect(box->rect, {760, 440, 400, 200});
    // The button sits in the box's bottom-left corner and shrinks with it.
    ExpectRect(button->rect, {760, 590, 100, 50});
    EXPECT_FLOAT_EQ(button->scale, 0.5f);
    // Font sizes and corners scale with the window as well as with the popup.
    UiLayout half = LayoutUi(t.engine, 960, 540);
    EXPECT_FLOAT_EQ(FindElement(half, t.button)->scale, 0.25f);
    EXPECT_EQ(FindElement(layout, t.hidden), nullptr);
    // Draw order is the hierarchy's: parents before children.
    EXPECT_LT(box - layout.elements.data(), button - layout.elements.data());
}

TEST(UiLayout, HitTestFindsTheTopmostTargetThatBlocksRaycasts) {
    Tree t;
    // A full-screen image drawn after the box covers the button...
    GameObject& cover = t.engine.CreateObject("Cover", &t.canvas);
    cover.AddComponent<Image>();
    UiLayout layout = LayoutUi(t.engine, 1920, 1080);
    const UiElement* hit = HitTest(layout, 600, 700);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object.get(), &cover);
    EXPECT_EQ(ButtonOf(*hit), nullptr);

    // ...until its group lets raycasts through; then the button is reached.
    cover.AddComponent<CanvasGroup>().blocksRaycasts = false;
    layout = LayoutUi(t.engine, 1920, 1080);
    hit = HitTest(layout, 600, 700);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(ButtonOf(*hit), t.button.GetComponent<Button>());
    // Off every target: a touch on the world.
    EXPECT_EQ(HitTest(layout, 10, 10), nullptr);
}

TEST(UiLayout, CanvasOrderLiftsAMenuAboveUiBuiltAfterIt) {
    Tree t;
    // A level's line, built after the menu, would otherwise cover the button.
    GameObject& line = t.engine.CreateObject("ObjectiveLine");
    line.AddComponent<Image>();
    UiLayout layout = LayoutUi(t.engine, 1920, 1080);
    EXPECT_EQ(HitTest(layout, 600, 700)->object.get(), &line);

    t.panel.AddComponent<Canvas>().sortingOrder = 10;
    layout = LayoutUi(t.engine, 1920, 1080);
    const UiElement* hit = HitTest(layout, 600, 700);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(ButtonOf(*hit), t.button.GetComponent<Button>());
    // The order passes down the subtree; equal orders keep the hierarchy's order.
    EXPECT_EQ(FindElement(layout, t.button)->order, 10);
    EXPECT_LT(FindElement(layout, t.canvas) - layout.elements.data(),
              FindElement(layout, line) - layout.elements.data());
    EXPECT_LT(FindElement(layout, line) - layout.elements.data(),
              FindElement(layout, t.box) - layout.elements.data());
}

}  // namespace
}  // namespace momsim
