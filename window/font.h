#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_layout.h"

namespace momsim::gfx {

// A glyph quad in window pixels with its atlas coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

// DejaVu Sans baked once into a one-channel atlas (stb_truetype). The atlas's top rows are
// solid white, so untextured shapes share the texture and the batch never switches.
class Font {
public:
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 1024;
    static constexpr float kBakedPixels = 48;

    // False (with a reason) when the font file cannot be read.
    bool Load(const std::string& path, std::string& why);
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    // Atlas coordinates of a white texel.
    float whiteS() const { return 1.0f / kAtlasWidth; }
    float whiteT() const { return 1.0f / kAtlasHeight; }

    // Lays out `text` inside `box` at `pixels` size, wrapping at spaces and shrinking the size
    // until it fits; only the first `visible` code points are emitted (the typing effect), but
    // lines are placed for the whole text so typed words do not jump.
    void Layout(const std::string& text, float pixels, const UiRect& box, TextAlign align,
                TextVAlign vAlign, size_t visible, std::vector<GlyphQuad>& out) const;
    float Advance(uint32_t codepoint, float pixels) const;

private:
    struct Glyph {
        float x0, y0, x1, y1;  // offsets at the baked size
        float s0, t0, s1, t1;
        float advance;
    };
    const Glyph* Find(uint32_t codepoint) const;

    std::vector<uint8_t> atlas_;
    std::vector<Glyph> glyphs_;                     // by index into the ranges below
    std::vector<uint32_t> firsts_;                  // first code point of each range
    std::vector<uint32_t> counts_;                  // code points in each range
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // at the baked size
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& s);

}  // namespace momsim::gfx
