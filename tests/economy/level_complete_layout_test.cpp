/*
 * Lays out the completion screen at the reference size and judges it by the rectangles drawn. One
 * test walks from the wheel to the navigation buttons, each click leading to the next state, with
 * a fresh layout taken at every stop. The other compares the label drawn nearest the pointer with
 * the prize belonging to the seeded draw.
 */
#include <cmath>
#include <string>
#include <vector>

#include "economy/wheel_part.h"
#include "platform/ui_layout.h"
#include "tests/economy/completion_fixture.h"

namespace momsim::economy_test {
namespace {

constexpr float kW = kReferenceWidth, kH = kReferenceHeight;

class ScreenLayout : public CompletionScreen {
protected:
    // The buttons a tap could press now, as drawn.
    std::vector<const UiElement*> Pressable(const UiLayout& ui) const {
        std::vector<const UiElement*> out;
        for (const UiElement& e : ui.elements)
            if (Button* b = e.object ? e.object->GetComponent<Button>() : nullptr)
                if (b->CanClick() && e.alpha > 0) out.push_back(&e);
        return out;
    }

    void ExpectTidy(const std::string& state) {
        const UiLayout ui = LayoutUi(engine, kW, kH);
        // These pointers lead into `ui.elements`, so `ui` must outlive them unchanged. An empty
        // list fails below, because the loops would otherwise pass a screen with no buttons.
        const auto buttons = Pressable(ui);
        EXPECT_FALSE(buttons.empty()) << state;
        for (const UiElement* a : buttons) {
            const UiRect& r = a->rect;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= kW && r.y + r.h <= kH)
                << state << ": " << a->object->name << " leaves the screen";
            for (const UiElement* b : buttons) {
                // Both pointers lie in one vector, so comparing addresses skips a button against
                // itself and takes each pair once: three buttons give three comparisons.
                if (a >= b) continue;
                const UiRect& s = b->rect;
                // Touching edges count as apart: a button from x 0 to 100 may have a neighbour
                // starting at 100.
                const bool apart =
                    r.x + r.w <= s.x || s.x + s.w <= r.x || r.y + r.h <= s.y || s.y + s.h <= r.y;
                EXPECT_TRUE(apart)
                    << state << ": " << a->object->name << " covers " << b->object->name;
            }
        }
    }
};

// Every state of the screen shows its buttons on screen and apart from each other.
TEST_F(ScreenLayout, ButtonsStayOnScreenAndApart) {
    Open("NewIsComming", 4);
    RunSeconds(0.5);
    ExpectTidy("the wheel at rest");
    engine.Seed(SeedFor(3));
    ASSERT_TRUE(Click("spinButton"));
    // Past the five-second turn but before the credit 2.5 s after the stop, so the wheel is left
    // with its prize still counting up.
    RunSeconds(5.2);
    ExpectTidy("a prize won");
    ASSERT_TRUE(Click("nothanksbtn"));
    RunSeconds(1);
    ExpectTidy("the completion panel after the wheel");
    ASSERT_TRUE(Click("NOTHANKS"));
    RunSeconds(1);
    ExpectTidy("the navigation buttons");
}

// What the player sees under the pointer after a stop is the segment the wheel pays.
TEST_F(ScreenLayout, TheLabelUnderThePointerIsThePrizePaid) {
    Open("NewIsComming", 4);
    RunSeconds(0.5);
    // Draw 9 wraps round to segment 1, since twelve draws share eight segments.
    for (int draw : {0, 3, 6, 9}) {
        engine.Seed(SeedFor(draw));
        ASSERT_TRUE(Click("spinButton"));
        RunSeconds(5.2);
        const UiLayout ui = LayoutUi(engine, kW, kH);
        const UiElement* pointer = FindElement(ui, Find("pointer"));
        ASSERT_NE(pointer, nullptr);
        const float px = pointer->rect.x + pointer->rect.w / 2;
        const float py = pointer->rect.y + pointer->rect.h / 2;
        const UiElement* nearest = nullptr;
        float best = 1e9f;
        for (const UiElement& e : ui.elements)
            if (e.object && e.object->GetComponent<WheelPart>()) {
                const float d =
                    std::hypot(e.rect.x + e.rect.w / 2 - px, e.rect.y + e.rect.h / 2 - py);
                if (d < best) best = d, nearest = &e;
            }
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest->object->GetComponent<WheelPart>()->valueText->text,
                  scenes::kWheelPrizes[draw % 8])
            << "draw " << draw;
        // Take the offer of another spin so the next turn can start.
        RunSeconds(3);
        // A win hides the spin button, and without this grant the next click would fail its
        // assertion.
        AdsInappManager::instance->GrantReward("OneTymTrySpin", 0);
    }
}

}  // namespace
}  // namespace momsim::economy_test
