// Stand-in for the raster kit's cached font (LICE_CachedFont), drawing with FreeType.
#include "lice/lice_text.h"

#include "swell/swell_font_face.h"

#include <cstring>
#include <vector>

// A glyph whose load failed still counts as rendered, with no coverage and zero advance, so it
// draws nothing, adds no width and is not retried.
struct LICE_CachedFont::Glyph {
    bool rendered = false;
    int left = 0; // from the pen to the coverage's first column
    int top = 0;  // from the baseline up to the coverage's first row
    int width = 0;
    int height = 0;
    int advance = 0;               // whole pixels
    std::vector<uint8_t> coverage; // width x height, 0 to 255
};

namespace {

constexpr int kGlyphCount = 256;

// Rounds a 26.6 fixed-point value up to whole pixels: 65 gives (65 + 63) >> 6 = 2, and 64 gives 1.
int ceilPixels(FT_Pos value26_6) {
    return static_cast<int>((value26_6 + 63) >> 6);
}

// The kit's copy rule at weight a (0 to 1): k = (int)(a x 256 + 0.5), c = (d (256 - k) + s k + 128) >> 8,
// for every channel, alpha included.
inline LICE_pixel blendPixel(LICE_pixel d, LICE_pixel s, int k) {
    // Full weight copies the source. Otherwise each byte is mixed: d = 0, s = 255, k = 128 gives
    // (32640 + 128) >> 8 = 128.
    if (k >= 256) return s;
    int inv = 256 - k;
    auto mix = [&](int shift) {
        unsigned dc = (d >> shift) & 0xff, sc = (s >> shift) & 0xff;
        return static_cast<LICE_pixel>(((dc * inv + sc * k + 128) >> 8) & 0xff) << shift;
    };
    return mix(0) | mix(8) | mix(16) | mix(24);
}

} // namespace

// One slot per byte value, so GlyphFor can index the table with any unsigned char.
LICE_CachedFont::LICE_CachedFont() : glyphs(new Glyph[kGlyphCount]) {}

LICE_CachedFont::~LICE_CachedFont() {
    Release();
}

// Every cached glyph is cleared because it was rendered from the font being let go.
void LICE_CachedFont::Release() {
    if (ownsFont) DeleteObject(font);
    font = nullptr;
    ownsFont = false;
    lineHeight = ascender = 0;
    for (int i = 0; i < kGlyphCount; ++i)
        glyphs[i] = Glyph();
}

void LICE_CachedFont::SetFromHFont(HFONT newFont, int flags) {
    std::lock_guard<std::mutex> guard(drawing);
    // Passing the current font again keeps its cached glyphs and only updates ownership.
    if (newFont == font) {
        ownsFont = newFont && (flags & LICE_FONT_FLAG_OWNS_HFONT);
        return;
    }
    Release();
    font = newFont;
    ownsFont = newFont && (flags & LICE_FONT_FLAG_OWNS_HFONT);
    if (font) {
        const FT_Size_Metrics& m = font->face->size->metrics;
        lineHeight = ceilPixels(m.height);
        ascender = ceilPixels(m.ascender);
    }
}

LICE_pixel LICE_CachedFont::SetTextColor(LICE_pixel newColour) {
    LICE_pixel old = colour;
    colour = newColour;
    return old;
}

// The caller holds drawing and has a font. The first call for a code renders and converts it;
// later calls return the cached entry.
const LICE_CachedFont::Glyph& LICE_CachedFont::GlyphFor(unsigned char code) {
    Glyph& g = glyphs[code];
    if (g.rendered) return g;
    g.rendered = true;
    FT_Face face = font->face;
    FT_Int32 load = FT_LOAD_RENDER | (font->monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    // A byte is the Latin-1 character of the same number, which is also its Unicode code point.
    if (FT_Load_Char(face, code, load) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // Rounds to the nearest pixel: 352 (5.5 px) gives (352 + 32) >> 6 = 6.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        // Rows are stepped by FreeType's pitch, which can be wider than the glyph.
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* out = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
        for (int x = 0; x < g.width; ++x) {
            // Monochrome rows pack eight pixels to a byte, high bit first; a set bit becomes full
            // coverage.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                out[x] = row[x];
        }
    }
    return g;
}

int LICE_CachedFont::MeasureWidth(const char* text, int length) {
    if (!font || !text) return 0;
    std::lock_guard<std::mutex> guard(drawing);
    int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    int width = 0;
    for (int i = 0; i < n; ++i)
        width += GlyphFor(static_cast<unsigned char>(text[i])).advance;
    return width;
}

int LICE_CachedFont::DrawText(LICE_IBitmap* dest, const char* text, int length, RECT* rect,
                              unsigned int flags) {
    if (!font || !text || !rect) return 0;
    int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    // MeasureWidth takes and releases the lock itself, so it must run before the lock below:
    // std::mutex is not recursive.
    int width = MeasureWidth(text, n);
    if (flags & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + lineHeight;
        return lineHeight;
    }
    // With no bitmap or no text, nothing is drawn, but the line height is still returned.
    if (!dest || n == 0) return lineHeight;

    std::lock_guard<std::mutex> guard(drawing);
    // One line; the rectangle places it but does not clip it (only the bitmap's bounds do).
    long long penX = rect->left;
    // Centring example: left 0, right 100, width 40 gives a pen at 30.
    if (flags & DT_CENTER)
        penX = rect->left + (static_cast<long long>(rect->right) - rect->left - width) / 2;
    else if (flags & DT_RIGHT)
        penX = static_cast<long long>(rect->right) - width;
    long long baseline = static_cast<long long>(rect->top) + ascender;

    int alpha = (flags & LICE_DT_USEFGALPHA) ? static_cast<int>(LICE_GETA(colour)) : 255;
    LICE_pixel* bits = dest->getBits();
    int bw = dest->getWidth(), bh = dest->getHeight(), span = dest->getRowSpan();
    for (int i = 0; i < n; ++i) {
        const Glyph& g = GlyphFor(static_cast<unsigned char>(text[i]));
        long long x0 = penX + g.left, y0 = baseline - g.top;
        for (int gy = 0; gy < g.height; ++gy) {
            long long y = y0 + gy;
            // Rows and columns outside the bitmap are skipped one by one, so a partly visible
            // glyph still draws its visible part.
            if (y < 0 || y >= bh) continue;
            LICE_pixel* row = bits + y * span;
            const uint8_t* cov = g.coverage.data() + static_cast<size_t>(gy) * static_cast<size_t>(g.width);
            for (int gx = 0; gx < g.width; ++gx) {
                long long x = x0 + gx;
                if (cov[gx] == 0 || x < 0 || x >= bw) continue;
                // k = (int)(coverage / 255 x alpha / 255 x 256 + 0.5), in integers.
                int k = (cov[gx] * alpha * 256 + 65025 / 2) / 65025;
                if (k > 0) row[x] = blendPixel(row[x], colour, k);
            }
        }
        // The pen moves by the rounded advance even when nothing of the glyph landed inside the
        // bitmap.
        penX += g.advance;
    }
    return lineHeight;
}
