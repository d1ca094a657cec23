/*
 * Checks how LICE_CachedFont, set from an HFONT made by SWELL's CreateFont, measures and draws
 * text. The tests cover line height against FreeType's own metrics, the face and style picked for
 * a name, antialiasing by quality, alignment and clipping, single-byte text, foreground alpha,
 * measuring, and failure when no face file is found. makeFont builds each font and hands the HFONT
 * over to it. drawn paints white text on a cleared black bitmap, and inkOf reduces the result to
 * an Ink, which most tests compare: the box and red levels of every pixel that is not the
 * background.
 */
#include "lice/lice.h"
#include "lice/lice_text.h"
#include "swell/swell_font_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr LICE_pixel kBlack = LICE_RGBA(0, 0, 0, 255);
constexpr LICE_pixel kWhite = LICE_RGBA(255, 255, 255, 255);

// Returns nullptr when CreateFont finds no face, as happens with an empty font folder. Otherwise
// the font receives the HFONT with the owning flag, and nothing here deletes it.
std::unique_ptr<LICE_CachedFont> makeFont(int height, int weight = FW_NORMAL, bool italic = false,
                                          int quality = ANTIALIASED_QUALITY, const char* face = "Verdana") {
    HFONT h = CreateFont(height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, static_cast<char>(quality), DEFAULT_PITCH, face);
    if (!h) return nullptr;
    auto font = std::make_unique<LICE_CachedFont>();
    font->SetFromHFont(h, LICE_FONT_FLAG_OWNS_HFONT | LICE_FONT_FLAG_FORCE_NATIVE);
    return font;
}

// Starting left and top at 1 << 30 and right and bottom at -1 makes the first inked pixel set all
// four; while count is 0 the box holds only these starting values.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom inclusive
    int count = 0;
    std::set<int> levels; // red channel values of inked pixels
    bool any() const { return count > 0; }
};

// A pixel that differs from background in any channel counts as ink. Since the text is white over
// black, the red level follows coverage: 255 for a fully covered pixel, less on soft edges.
Ink inkOf(const LICE_IBitmap& bmp, LICE_pixel background = kBlack) {
    Ink ink;
    for (int y = 0; y < bmp.getHeight(); ++y)
        for (int x = 0; x < bmp.getWidth(); ++x) {
            LICE_pixel p = LICE_GetPixel(&bmp, x, y);
            if (p == background) continue;
            ++ink.count;
            ink.levels.insert(LICE_GETR(p));
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// Each call draws on a new w x h bitmap, 120 x 40 by default, so results from separate calls never
// mix. A length of -1 has DrawText take the whole zero-terminated string.
Ink drawn(LICE_CachedFont& font, const char* text, RECT r, unsigned flags, LICE_pixel colour = kWhite,
          int w = 120, int h = 40) {
    LICE_MemBitmap bmp(w, h);
    LICE_Clear(&bmp, kBlack);
    font.SetTextColor(colour);
    font.DrawText(&bmp, text, -1, &r, flags);
    return inkOf(bmp);
}

TEST(CachedFont, LineHeightIsTheFaceLineSpacingRoundedUp) {
    // FreeType's library and face are opened again for every size, so the reference shares no
    // state with the font under test.
    for (int size : {2, 8, 10, 12, 14, 20}) {
        auto font = makeFont(size);
        ASSERT_TRUE(font) << size;
        HFONT h = font->GetHFont();
        // What FreeType reports for the same face at the same size, independently of the font object.
        FT_Library lib;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        FT_Face face;
        // The reference face is read from a fixed DejaVu Sans path, so this test needs that file
        // to be installed.
        ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        // metrics.height is in 26.6 fixed point: for example, a value of 1000 is 15.625 pixels and
        // rounds up to 16.
        int expected = static_cast<int>(std::ceil(face->size->metrics.height / 64.0));
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        EXPECT_EQ(font->GetLineHeight(), expected) << size;
        // The HFONT keeps the requested height unchanged, whatever line height results from it.
        EXPECT_EQ(h->height, size);
    }
}

TEST(CachedFont, EveryFaceNameMapsToDejaVuSansByStyle) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* style;
    };
    const Case cases[] = {
        {"Verdana", FW_NORMAL, false, "Book"},      {"Verdana", FW_BOLD, false, "Bold"},
        {"Verdana", FW_NORMAL, true, "Oblique"},    {"Verdana", FW_BOLD, true, "Bold Oblique"},
        {"No Such Face", FW_NORMAL, false, "Book"}, {"", 900, false, "Bold"},
    };
    // Every case, including an unknown name and an empty one, must resolve to DejaVu Sans, with
    // only weight and italic choosing the style. Weight 900 gives Bold, just as FW_BOLD does.
    for (const Case& c : cases) {
        auto font = makeFont(12, c.weight, c.italic, ANTIALIASED_QUALITY, c.face);
        ASSERT_TRUE(font) << c.face;
        EXPECT_STREQ(font->GetHFont()->face->family_name, "DejaVu Sans") << c.face;
        EXPECT_STREQ(font->GetHFont()->face->style_name, c.style) << c.face << " " << c.weight;
    }
}

TEST(CachedFont, MonochromeQualityDrawsOnlyFullInkAndOthersDrawGreyEdges) {
    struct Case {
        int quality;
        bool monochrome;
    };
    for (Case c : {Case{DEFAULT_QUALITY, false}, Case{ANTIALIASED_QUALITY, false},
                   Case{CLEARTYPE_QUALITY, false}, Case{NONANTIALIASED_QUALITY, true}}) {
        auto font = makeFont(14, FW_NORMAL, false, c.quality);
        ASSERT_TRUE(font);
        Ink ink = drawn(*font, "Quilo 8", RECT{4, 4, 116, 30}, DT_LEFT);
        ASSERT_TRUE(ink.any()) << c.quality;
        // Only NONANTIALIASED_QUALITY is expected to leave no partial coverage, so its levels are
        // exactly {255}. Every other quality, ClearType included, must show at least one lighter
        // edge pixel.
        bool onlyFull = ink.levels == std::set<int>{255};
        EXPECT_EQ(onlyFull, c.monochrome) << "quality " << c.quality;
    }
}

TEST(CachedFont, AlignsOneLineInItsRectangleFromTheTop) {
    auto font = makeFont(12);
    ASSERT_TRUE(font);
    const char* text = "Gate 75%";
    // The offsets below are checked exactly against this measured width, so alignment in DrawText
    // has to use the same width.
    int width = font->MeasureWidth(text, -1);
    ASSERT_GT(width, 20);
    Ink left = drawn(*font, text, RECT{10, 5, 110, 25}, DT_LEFT);
    Ink centre = drawn(*font, text, RECT{10, 5, 110, 25}, DT_CENTER);
    Ink right = drawn(*font, text, RECT{10, 5, 110, 25}, DT_RIGHT);
    ASSERT_TRUE(left.any() && centre.any() && right.any());
    // The pen starts at L, at L + ((R - L) - width) / 2 and at R - width: the ink moves by exactly that.
    EXPECT_EQ(centre.left - left.left, (100 - width) / 2);
    // For a measured width of 51, centring in the 100-pixel rectangle moves the ink by (100 - 51)
    // / 2 = 24, the integer division dropping the half, and right alignment moves it by 49.
    EXPECT_EQ(right.left - left.left, 100 - width);
    // Only near 10: the first inked column depends on the glyph's left side as well as on the pen
    // position.
    EXPECT_NEAR(left.left, 10, 1);
    // "G" reaches the baseline, r.T + the ascender; nothing of this text goes below it.
    EXPECT_EQ(left.bottom, 5 + font->GetAscender() - 1);
    // Horizontal alignment must leave the vertical position of the text unchanged.
    EXPECT_EQ(left.top, centre.top);
}

TEST(CachedFont, DrawsOutsideItsRectangleButNeverOutsideTheBitmap) {
    auto font = makeFont(12);
    ASSERT_TRUE(font);
    struct Case {
        RECT r;
        bool inked;
    };
    const Case cases[] = {
        {{10, 50, 40, 30}, false},  // inverted: drawn from its top, below this 40-pixel bitmap
        {{10, 10, 10, 10}, true},   // empty: still drawn
        {{0, 2, 4, 4}, true},       // tiny: the text runs past its right edge
        {{-30, -6, 60, 6}, true},   // partly above and left of the bitmap: clipped to the bitmap only
        {{110, 30, 200, 50}, true}, // mostly right of and below the bitmap
        {{5000, 5000, 6000, 6000}, false},
        {{-2000000000, -2000000000, 2000000000, 2000000000}, false},
    };
    // On the 120 x 40 bitmap, a rectangle starting at 5000 or with its top near INT_MIN puts every
    // glyph off the bitmap, so no ink may appear.
    for (const Case& c : cases) {
        Ink ink = drawn(*font, "Wide text here", c.r, DT_LEFT);
        EXPECT_EQ(ink.any(), c.inked) << c.r.left << "," << c.r.top;
        // Skipped for negative tops: there the first rows of the text fall above the bitmap, and
        // the topmost ink sits at row 0.
        if (ink.any() && c.r.top >= 0) {
            EXPECT_GE(ink.top, c.r.top) << "ink starts at or below the rectangle's top";
        }
    }
    // The tiny rectangle ends at x 4, yet the text goes on past it: the rectangle sets where
    // drawing starts, not a clip.
    Ink pastEdge = drawn(*font, "Wide text here", RECT{0, 2, 4, 4}, DT_LEFT);
    EXPECT_GT(pastEdge.right, 4);
}

TEST(CachedFont, BytesAbove127AreLatin1Characters) {
    auto font = makeFont(14);
    ASSERT_TRUE(font);
    // Each byte is one character here: both high bytes are drawn as single glyphs, and their ink
    // is compared with that of a plain e in the same rectangle.
    Ink plainE = drawn(*font, "e", RECT{2, 2, 40, 30}, DT_LEFT);
    Ink eAcute = drawn(*font, "\xe9", RECT{2, 2, 40, 30}, DT_LEFT);
    Ink sharpS = drawn(*font, "\xdf", RECT{2, 2, 40, 30}, DT_LEFT);
    ASSERT_TRUE(plainE.any() && eAcute.any() && sharpS.any());
    EXPECT_LT(eAcute.top, plainE.top) << "the accent sits above the e";
    // Equal bottoms: both glyphs stand on the same baseline.
    EXPECT_EQ(eAcute.bottom, plainE.bottom);
}

TEST(CachedFont, ForegroundAlphaFlagWeighsTheCoverageByTheColourAlpha) {
    // Bold and non-antialiased, so every inked pixel has full coverage and a single level, which
    // isolates the effect of the colour's alpha.
    auto font = makeFont(14, FW_BOLD, false, NONANTIALIASED_QUALITY);
    ASSERT_TRUE(font);
    LICE_pixel halfWhite = LICE_RGBA(255, 255, 255, 128);
    Ink weighed = drawn(*font, "Hi", RECT{2, 2, 60, 30}, DT_LEFT | LICE_DT_USEFGALPHA, halfWhite);
    Ink whole = drawn(*font, "Hi", RECT{2, 2, 60, 30}, DT_LEFT, halfWhite);
    // Full coverage at alpha 128: k = (int)(128 / 255 x 256 + 0.5) = 129, red (255 x 129 + 128) >> 8 = 128,
    // as the kit's own fill of that colour gives.
    EXPECT_EQ(weighed.levels, std::set<int>{128});
    EXPECT_EQ(whole.levels, std::set<int>{255});
    // Equal counts: the flag changes how strongly each pixel is inked, not which pixels are.
    EXPECT_EQ(weighed.count, whole.count);
}

TEST(CachedFont, MeasuringDrawsNothingAndEmptyTextDrawsNothing) {
    auto font = makeFont(10);
    ASSERT_TRUE(font);
    LICE_MemBitmap bmp(80, 30);
    LICE_Clear(&bmp, kBlack);
    RECT r{5, 5, 6, 6};
    font->SetTextColor(kWhite);
    // With DT_CALCRECT, DrawText returns the line height and resizes r from its top-left corner to
    // the text's size instead of drawing. The 1 x 1 input shows that the old right and bottom are
    // ignored.
    EXPECT_EQ(font->DrawText(&bmp, "abc", -1, &r, DT_CALCRECT), font->GetLineHeight());
    EXPECT_EQ(r.right, 5 + font->MeasureWidth("abc", -1));
    EXPECT_EQ(r.bottom, 5 + font->GetLineHeight());
    RECT e{5, 5, 60, 20};
    // An empty string and a zero length both draw nothing, so the bitmap stays black through all
    // three calls.
    font->DrawText(&bmp, "", -1, &e, DT_LEFT);
    font->DrawText(&bmp, "abc", 0, &e, DT_LEFT);
    EXPECT_FALSE(inkOf(bmp).any());
}

TEST(CachedFont, NoFaceFileGivesNoFont) {
    // A folder that holds no face files makes CreateFont fail. The folder is reset to nullptr
    // before the expectation, so a failed check still leaves the system folder for later tests.
    SWELL_SetFontFolder(std::filesystem::temp_directory_path().append("no-fonts-here").c_str());
    HFONT h = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
    SWELL_SetFontFolder(nullptr);
    EXPECT_EQ(h, nullptr);
    // Height 0 also gives no font, even with the system folder restored.
    EXPECT_EQ(CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana"), nullptr);
    auto font = makeFont(12);
    EXPECT_TRUE(font) << "the system's folder is back";
    // A font never given an HFONT draws nothing, and DrawText returns 0.
    LICE_CachedFont empty;
    RECT r{0, 0, 10, 10};
    LICE_MemBitmap bmp(10, 10);
    EXPECT_EQ(empty.DrawText(&bmp, "x", -1, &r, 0), 0);
}

} // namespace
