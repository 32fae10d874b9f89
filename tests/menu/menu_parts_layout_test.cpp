/*
 * Lays out the level and settings panels at the reference size and measures the buttons a player
 * could press there. A check collects those buttons from the computed layout, compares their
 * number with the expected one, then tests each against the card and against the others. The level
 * test turns each carousel from its first page to the second, so both pages are measured.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui_layout.h"
#include "tests/menu/menu_parts_fixture.h"

namespace momsim::menu_test {
namespace {

constexpr float kW = kReferenceWidth, kH = kReferenceHeight;

class PanelLayout : public MenuParts {
protected:
    // The pointers lead into `ui.elements`, so the layout has to outlive the returned list.
    std::vector<const UiElement*> Pressable(const UiLayout& ui) const {
        std::vector<const UiElement*> out;
        for (const UiElement& e : ui.elements)
            if (Button* b = e.object ? e.object->GetComponent<Button>() : nullptr)
                if (b->CanClick() && e.alpha > 0) out.push_back(&e);
        return out;
    }

    // Shared edges count as inside, so a button flush with the card's border passes.
    static bool Inside(const UiRect& inner, const UiRect& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
               inner.y + inner.h <= outer.y + outer.h;
    }

    // Every button that can be pressed lies on the panel's card and apart from the others.
    void ExpectTidy(const std::string& state, const GameObject& card, size_t expected) {
        const UiLayout ui = LayoutUi(engine, kW, kH);
        const UiElement* cardRect = FindElement(ui, card);
        ASSERT_NE(cardRect, nullptr) << state;
        const auto buttons = Pressable(ui);
        EXPECT_EQ(buttons.size(), expected) << state;
        for (const UiElement* a : buttons) {
            EXPECT_TRUE(Inside(a->rect, cardRect->rect))
                << state << ": " << a->object->name << " leaves the card";
            for (const UiElement* b : buttons) {
                // Both pointers come from the same vector, so comparing addresses skips a button
                // against itself and takes each pair once.
                if (a >= b) continue;
                const UiRect& r = a->rect;
                const UiRect& s = b->rect;
                // One clear axis is enough, and touching edges are still apart: x 0 to 100 beside
                // x 100 to 200 passes.
                const bool apart =
                    r.x + r.w <= s.x || s.x + s.w <= r.x || r.y + r.h <= s.y || s.y + s.h <= r.y;
                EXPECT_TRUE(apart)
                    << state << ": " << a->object->name << " covers " << b->object->name;
            }
        }
    }
};

TEST_F(PanelLayout, LevelPanelsKeepTheirButtonsOnTheCardAndApart) {
    Open();
    const Ref<GameObject> cards[] = {menu->levelcontainernew, menu->levelcontainergoodnews,
                                     menu->levelcontainerangel};
    for (int mode = 1; mode <= 3; ++mode) {
        ShowPanel(mode);
        LevelSelection& c = Carousel(mode);
        const size_t levels = c.entries().size();
        const size_t firstPage = std::min(levels, scenes::kLevelsPerPage);
        // The entries of the page, an arrow, back and store.
        ExpectTidy("mode " + std::to_string(mode) + " page 1", *cards[mode - 1], firstPage + 3);
        ASSERT_TRUE(Tap(*c.forwardbutton));
        ExpectTidy("mode " + std::to_string(mode) + " page 2", *cards[mode - 1],
                   levels - firstPage + 3);
        const Ref<CanvasGroup> panels[] = {menu->levelpanelnew, menu->levelpanelgoodnews,
                                           menu->levelpanelangel};
        // A panel left on would add its buttons to the next mode's count.
        CanvasGroup_On_Off(panels[mode - 1], false);
    }
}

TEST_F(PanelLayout, TheSettingsKeepTheirControlsOnTheCardAndApart) {
    Open();
    CanvasGroup_On_Off(menu->settingpanel, true);
    ExpectTidy("settings", *menu->settingcontainer, 5);
}

}  // namespace
}  // namespace momsim::menu_test
