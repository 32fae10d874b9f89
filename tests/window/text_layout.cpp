// Text inside its rectangle, as the window lays it out from the glyph atlas.
#include <gtest/gtest.h>

#include "window/font.h"
#include "window/window_app.h"

namespace momsim::gfx {
namespace {

// Lays text out with one loaded font and checks the glyph quads that come back, without drawing
// anything. The font is loaded once for the suite and shared by the tests, while each layout fills
// a fresh vector, so no quads carry over. Checks work on quad edges, with y growing downwards, and
// allow a few pixels because a glyph's ink rarely touches the edge of its line. The UTF-8 cases
// need no font and stand apart from the fixture.
class TextLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        font_ = new Font;
        std::string why;
        ASSERT_TRUE(font_->Load(window::FontPath(), why)) << why;
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    // The default of 1000 visible characters exceeds every text here, so only a test that passes
    // its own limit sees a partly typed line.
    std::vector<GlyphQuad> Lay(const std::string& text, const UiRect& box, TextAlign align,
                               TextVAlign v = TextVAlign::Top, size_t visible = 1000) {
        std::vector<GlyphQuad> out;
        font_->Layout(text, 40, box, align, v, visible, out);
        return out;
    }
    static inline Font* font_ = nullptr;
};

constexpr const char* kLine = "Wake up your husband and kids.";

TEST_F(TextLayout, WrapsAtSpacesInsideItsWidth) {
    UiRect box{100, 50, 260, 400};
    auto glyphs = Lay(kLine, box, TextAlign::Left);
    ASSERT_EQ(glyphs.size(), 25u);  // the letters and the full stop; spaces draw nothing
    std::vector<float> rows;
    for (const GlyphQuad& g : glyphs) {
        EXPECT_GE(g.x0, box.x - 4);
        EXPECT_LE(g.x1, box.x + box.w + 1);
        // A quad starts a new row only when its bottom is over 20 pixels below the row's first
        // quad; descenders such as the p in "up" stay under that at size 40.
        if (rows.empty() || g.y1 > rows.back() + 20) rows.push_back(g.y1);
    }
    EXPECT_GE(rows.size(), 2u);
    // One line when there is room for it.
    auto wide = Lay(kLine, {0, 0, 2000, 100}, TextAlign::Left);
    for (const GlyphQuad& g : wide)
        EXPECT_NEAR(g.y1, wide.front().y1, 12);
}

TEST_F(TextLayout, AlignsWithinItsRectangle) {
    UiRect box{0, 0, 1000, 100};
    auto left = Lay("Resume", box, TextAlign::Left);
    auto right = Lay("Resume", box, TextAlign::Right);
    auto centre = Lay("Resume", box, TextAlign::Center, TextVAlign::Middle);
    EXPECT_LT(left.front().x0, 8);
    EXPECT_GT(right.back().x1, 990);
    float mid = (centre.front().x0 + centre.back().x1) / 2;
    EXPECT_NEAR(mid, 500, 6);
    float top = centre.front().y0, bottom = centre.front().y1;
    // Letters differ in height, so the vertical middle comes from the union of all quads, not from
    // the first one.
    for (const GlyphQuad& g : centre)
        top = std::min(top, g.y0), bottom = std::max(bottom, g.y1);
    EXPECT_NEAR((top + bottom) / 2, 50, 10);
}

TEST_F(TextLayout, TypedLettersStayWhereTheWholeLineWillPutThem) {
    UiRect box{0, 0, 600, 200};
    auto whole = Lay(kLine, box, TextAlign::Center, TextVAlign::Middle);
    auto typed = Lay(kLine, box, TextAlign::Center, TextVAlign::Middle, 6);  // "Wake u"
    // The limit counts the space, which yields no quad: six characters give five quads.
    ASSERT_EQ(typed.size(), 5u);
    for (size_t i = 0; i < typed.size(); ++i) {
        EXPECT_FLOAT_EQ(typed[i].x0, whole[i].x0);
        EXPECT_FLOAT_EQ(typed[i].y0, whole[i].y0);
    }
    EXPECT_TRUE(Lay(kLine, box, TextAlign::Center, TextVAlign::Middle, 0).empty());
}

TEST_F(TextLayout, ShrinksALongLineToFitAShortBox) {
    // At the requested size of 40, two rows would need about 80 pixels, more than the 60 here.
    UiRect box{0, 0, 300, 60};
    auto glyphs = Lay("You need more coins. Watch an ad to get them?", box, TextAlign::Center,
                      TextVAlign::Middle);
    ASSERT_FALSE(glyphs.empty());
    for (const GlyphQuad& g : glyphs) {
        EXPECT_GE(g.y0, box.y - 6);
        EXPECT_LE(g.y1, box.y + box.h + 6);
    }
}

TEST(Utf8, DecodesWhatTheGameWritesAndMarksBrokenBytes) {
    EXPECT_EQ(DecodeUtf8("1500$"), (std::vector<uint32_t>{'1', '5', '0', '0', '$'}));
    EXPECT_EQ(DecodeUtf8("caf\xc3\xa9"), (std::vector<uint32_t>{'c', 'a', 'f', 0xe9}));
    EXPECT_EQ(DecodeUtf8("\xe2\x80\xa6"), (std::vector<uint32_t>{0x2026}));
    EXPECT_EQ(DecodeUtf8("a\xc3"), (std::vector<uint32_t>{'a', 0xfffd}));  // cut short
    // The literal is split because b is a hex digit and would otherwise join the \xff escape.
    EXPECT_EQ(DecodeUtf8("\xff"
                         "b"),
              (std::vector<uint32_t>{0xfffd, 'b'}));  // never a lead
    // The bracket is no continuation byte, so only the lead is replaced and the bracket is decoded
    // afresh.
    EXPECT_EQ(DecodeUtf8("\xc3(x"), (std::vector<uint32_t>{0xfffd, '(', 'x'}));
}

}  // namespace
}  // namespace momsim::gfx
