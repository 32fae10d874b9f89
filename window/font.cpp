/*
 * Bakes a font file into a texture atlas and places text as textured quads. Load must succeed
 * first: it fills the atlas, the glyph table and the line metrics that the rest reads. Layout then
 * decodes the text, breaks it into lines, shrinks it if needed and appends one quad per visible
 * glyph. Sizes are stored at the baked height and scaled on use, and a character without a glyph
 * is drawn as U+FFFD.
 */
#include "window/font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace momsim::gfx {

namespace {

// The white texture coordinate lies between the first two rows, so filtering there blends white
// with white and picks up no glyph.
constexpr int kWhiteRows = 4;
// A run of consecutive code points. Glyphs are stored in the order of the table below, which must
// keep U+FFFD because lookups fall back on it.
struct Range {
    uint32_t first, count;
};
// ASCII, Latin-1, and the punctuation and symbols the game's lines use.
constexpr Range kRanges[] = {{32, 95},    {160, 96},   {0x2013, 2}, {0x2018, 4}, {0x2022, 1},
                             {0x2026, 1}, {0x20ac, 1}, {0x2190, 4}, {0x2605, 1}, {0x2713, 1},
                             {0x2715, 1}, {0x25b6, 1}, {0xfffd, 1}};

}  // namespace

std::vector<uint32_t> DecodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the number of bytes that follow: 110 one, 1110 two, 11110
        // three. A stray continuation byte gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        bool truncated = extra > 0 && i + static_cast<size_t>(extra) >= s.size();
        if (extra < 0 || truncated) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. For E2 82 AC that is 2, and the two following bytes
        // extend it to 0x82 and then 0x20AC.
        uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((n & 0xc0) != 0x80) ok = false;
            cp = (cp << 6) | (n & 0x3f);
        }
        out.push_back(ok ? cp : 0xfffd);
        // After a bad sequence only the lead byte is skipped, so C3 followed by 'A' gives U+FFFD
        // and then a normal 'A'.
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

bool Font::Load(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the font " + path;
        return false;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), {});
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        why = "not a font: " + path;
        return false;
    }
    atlas_.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    std::fill(atlas_.begin(), atlas_.begin() + kAtlasWidth * kWhiteRows, uint8_t{255});

    stbtt_pack_context pack;
    // Packing starts below the white band, with one texel of padding so that neighbouring glyphs
    // do not bleed into each other.
    if (!stbtt_PackBegin(&pack, atlas_.data() + kAtlasWidth * kWhiteRows, kAtlasWidth,
                         kAtlasHeight - kWhiteRows, kAtlasWidth, 1, nullptr)) {
        why = "cannot start the glyph atlas";
        return false;
    }
    stbtt_PackSetOversampling(&pack, 2, 2);
    glyphs_.clear();
    firsts_.clear();
    counts_.clear();
    for (const Range& r : kRanges) {
        std::vector<stbtt_packedchar> chars(r.count);
        stbtt_PackFontRange(&pack, ttf.data(), 0, kBakedPixels, static_cast<int>(r.first),
                            static_cast<int>(r.count), chars.data());
        firsts_.push_back(r.first);
        counts_.push_back(r.count);
        for (uint32_t i = 0; i < r.count; ++i) {
            // With the pen at 0, 0 the quad comes out as offsets from the baseline origin, which
            // Layout can scale and move.
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(chars.data(), kAtlasWidth, kAtlasHeight - kWhiteRows,
                                static_cast<int>(i), &x, &y, &q, 0);
            // The packer's t runs over the rows below the white band.
            auto shiftT = [](float t) {
                // Maps t from the packed area to the whole atlas: 0 becomes 4/1024 and 1 stays 1.
                return (t * (kAtlasHeight - kWhiteRows) + kWhiteRows) / kAtlasHeight;
            };
            glyphs_.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, shiftT(q.t0), q.s1, shiftT(q.t1),
                               chars[i].xadvance});
        }
    }
    stbtt_PackEnd(&pack);
    int a, d, g;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    float s = stbtt_ScaleForPixelHeight(&info, kBakedPixels);
    ascent_ = static_cast<float>(a) * s;
    // Negative for parts below the baseline, which is why line heights subtract it.
    descent_ = static_cast<float>(d) * s;
    lineGap_ = static_cast<float>(g) * s;
    return true;
}

// Adds up the sizes of the ranges passed over to find where a range begins. U+2014 is second in
// the third range: 95 + 96 + 1 = index 192.
const Font::Glyph* Font::Find(uint32_t cp) const {
    size_t base = 0;
    for (size_t r = 0; r < firsts_.size(); ++r) {
        if (cp >= firsts_[r] && cp < firsts_[r] + counts_[r])
            return &glyphs_[base + cp - firsts_[r]];
        base += counts_[r];
    }
    return nullptr;
}

float Font::Advance(uint32_t cp, float pixels) const {
    const Glyph* g = Find(cp);
    if (!g) g = Find(0xfffd);
    return g ? g->advance * pixels / kBakedPixels : 0;
}

void Font::Layout(const std::string& text, float pixels, const UiRect& box, TextAlign align,
                  TextVAlign vAlign, size_t visible, std::vector<GlyphQuad>& out) const {
    if (glyphs_.empty() || pixels <= 0) return;
    std::vector<uint32_t> cps = DecodeUtf8(text);
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    float size = pixels;
    // Each retry wraps the text afresh at 85% of the last size. The sixth, at about 44%, is
    // accepted even if it does not fit.
    for (int attempt = 0; attempt < 6; ++attempt) {
        lines.clear();
        float widest = 0;
        size_t lineStart = 0;
        float width = 0;
        size_t lastSpace = std::string::npos;
        float widthAtSpace = 0;
        // Runs one step past the end so that the last line is closed too; empty text gives one
        // empty line.
        for (size_t i = 0; i <= cps.size(); ++i) {
            if (i == cps.size() || cps[i] == '\n') {
                lines.push_back({lineStart, i, width});
                widest = std::max(widest, width);
                lineStart = i + 1;
                width = 0;
                lastSpace = std::string::npos;
                continue;
            }
            if (cps[i] == ' ') lastSpace = i, widthAtSpace = width;
            width += Advance(cps[i], size);
            // Only a space after the line's start can break it. A single word that is too wide
            // stays whole, and its width forces a smaller size.
            if (width > box.w && lastSpace != std::string::npos && lastSpace > lineStart) {
                lines.push_back({lineStart, lastSpace, widthAtSpace});
                widest = std::max(widest, widthAtSpace);
                lineStart = lastSpace + 1;
                width = 0;
                // Characters after the break were already measured on the old line, so they are
                // summed again for the new one.
                for (size_t k = lineStart; k <= i; ++k)
                    width += Advance(cps[k], size);
                lastSpace = std::string::npos;
            }
        }
        float lineHeight = (ascent_ - descent_ + lineGap_) * size / kBakedPixels;
        // The height may exceed the box by 5%, the width not at all.
        if ((lineHeight * static_cast<float>(lines.size()) <= box.h * 1.05f && widest <= box.w) ||
            attempt == 5)
            break;
        size *= 0.85f;
    }
    float k = size / kBakedPixels;
    float lineHeight = (ascent_ - descent_ + lineGap_) * k;
    float total = lineHeight * static_cast<float>(lines.size());
    float y = box.y;
    if (vAlign == TextVAlign::Middle) y += (box.h - total) / 2;
    if (vAlign == TextVAlign::Bottom) y += box.h - total;
    // Counts code points through the whole text, breaks included. With "ab cd" wrapped at the
    // space and `visible` at 4, a, b and c are drawn.
    size_t shown = 0;
    for (const Line& line : lines) {
        float x = box.x;
        if (align == TextAlign::Center) x += (box.w - line.width) / 2;
        if (align == TextAlign::Right) x += box.w - line.width;
        float baseline = y + ascent_ * k;
        for (size_t i = line.begin; i < line.end; ++i) {
            if (shown++ >= visible) return;
            const Glyph* g = Find(cps[i]);
            if (!g) g = Find(0xfffd);
            if (!g) continue;
            // A space needs no quad but still moves the pen.
            if (cps[i] != ' ')
                out.push_back({x + g->x0 * k, baseline + g->y0 * k, x + g->x1 * k,
                               baseline + g->y1 * k, g->s0, g->t0, g->s1, g->t1});
            x += g->advance * k;
        }
        ++shown;  // the space or line break the line ended on
        y += lineHeight;
    }
}

}  // namespace momsim::gfx
