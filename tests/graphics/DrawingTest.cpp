/*
 * Drawing through a headless editor: each test builds a Surface, runs a paint callback inside the
 * editor's Draw of a chosen rectangle, then checks the pixels of the draw bitmap and the calls the
 * recorder logged. The bitmap tests use row-coded images: green and blue carry the source row, and
 * the checks read red as the source column, so a pixel on the surface tells which source pixel
 * reached it. The shape and text tests count pixels that differ from the untouched fill or from a
 * black background, and measure text ink through inkOf and textInk. The font tests compare the
 * cache's results with what FreeType reports for the Verdana face.
 */
#include "GraphicsFixture.h"

#include "IGraphicsStorage.h"
#include "ImageTable.h"
#include "lice/lice_text.h"
#include "swell/swell_font_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Pixels of a row-coded image tell which source row reached the surface.
int sourceRow(LICE_pixel p) {
    // Green is the low byte of the row and blue the high byte, so row 300 reads green 44, blue 1.
    return LICE_GETG(p) | (LICE_GETB(p) << 8);
}

// A 90-row image in three frames of 30 rows: frame n starts at source row 30 x (n - 1), and frames
// 0 and -1 draw as frame 1 from row 0, while the log keeps the frame as it was given.
TEST(DrawBitmap, FramesStartAtTheirRowsAndFramesBelowOneDrawTheFirst) {
    auto pixels = rowCodedBitmap(30, 90);
    IBitmap b(pixels.get(), 30, 90, 3);
    struct Case {
        int frame;
        int srcY;
    };
    for (Case c : {Case{1, 0}, Case{2, 30}, Case{3, 60}, Case{0, 0}, Case{-1, 0}}) {
        Surface s;
        IRECT dest(10, 10, 40, 40);
        s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) { g->DrawBitmap(&b, &dest, c.frame); });
        ASSERT_EQ(s.log.calls.size(), 1u);
        EXPECT_EQ(s.log.calls[0].call.op, IDrawCall::kBitmapFrame);
        EXPECT_EQ(s.log.calls[0].call.frame, c.frame);
        EXPECT_EQ(s.log.calls[0].call.srcY, c.srcY) << c.frame;
        EXPECT_EQ(sourceRow(s.px(10, 10)), c.srcY) << c.frame;
        // The last destination row 39 shows source row srcY + 29, and column 25 - 10 = 15, so the
        // frame maps one to one onto the 30 x 30 destination.
        EXPECT_EQ(sourceRow(s.px(25, 39)), c.srcY + 29) << c.frame;
        EXPECT_EQ(LICE_GETR(s.px(25, 39)), 15);
        // The destination's right edge at 40 is exclusive.
        EXPECT_EQ(s.px(40, 10), kUntouched);
    }
}

TEST(DrawBitmap, OnlyTheOverlapWithTheRedrawnRectangleIsDrawn) {
    auto pixels = rowCodedBitmap(30, 90);
    IBitmap b(pixels.get(), 30, 90, 3);
    Surface s;
    IRECT inside(20, 20, 50, 50), outside(120, 120, 150, 150);
    // The redrawn rectangle cuts inside to x 30..50, y 20..40; outside lies wholly past it and
    // changes no pixel, though both calls are logged.
    s.draw(IRECT(30, 0, 100, 40), [&](IGraphics* g) {
        g->DrawBitmap(&b, &inside, 2);
        g->DrawBitmap(&b, &outside, 1);
    });
    // Source (10, 30), 20 x 20, lands at (30, 20).
    EXPECT_EQ(LICE_GETR(s.px(30, 20)), 10);
    EXPECT_EQ(sourceRow(s.px(30, 20)), 30);
    // The far corner of the overlap reads column 10 + 19 and row 30 + 19.
    EXPECT_EQ(LICE_GETR(s.px(49, 39)), 29);
    EXPECT_EQ(sourceRow(s.px(49, 39)), 49);
    EXPECT_EQ(s.px(29, 20), kUntouched);
    EXPECT_EQ(s.px(30, 40), kUntouched);
    EXPECT_EQ(s.changedPixels(), 20 * 20);
    ASSERT_EQ(s.log.calls.size(), 2u);
    EXPECT_EQ(s.log.calls[0].call.rect, inside);
    EXPECT_EQ(s.log.calls[0].call.frame, 2);
    EXPECT_EQ(s.log.calls[1].call.rect, outside);
}

// 240 rows in 30 frames give 8 rows a frame: frame 30 starts at row 232 and draws all 8 rows,
// frame 31 starts at 240, the image's height, and draws none; a srcY of -1 marks a case whose
// logged source row is not checked.
TEST(DrawBitmap, FramesPastTheImageDrawNothingAndReadNothing) {
    auto pixels = rowCodedBitmap(21, 240);
    IBitmap strip(pixels.get(), 21, 240, 30);
    struct Case {
        int frame;
        int srcY;
        int rowsDrawn;
    };
    for (Case c :
         {Case{30, 232, 8}, Case{31, 240, 0}, Case{32, 248, 0}, Case{126, 1000, 0}, Case{INT32_MAX, -1, 0}}) {
        Surface s;
        IRECT dest(50, 50, 71, 58);
        s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) { g->DrawBitmap(&strip, &dest, c.frame); });
        EXPECT_EQ(s.changedPixels(), 21 * c.rowsDrawn) << c.frame;
        if (c.srcY >= 0) {
            EXPECT_EQ(s.log.calls[0].call.srcY, c.srcY) << c.frame;
        }
        if (c.rowsDrawn) {
            // The bottom destination row shows row 239, the image's last.
            EXPECT_EQ(sourceRow(s.px(50, 57)), 239);
        }
    }
}

// The source form copies from the offset (5, 7), so pixel (0, 0) reads column 5, row 7; the
// default and the inverted rectangle change nothing, so only the 10 x 10 destination differs, yet
// all three calls are logged.
TEST(DrawBitmap, SourceFormBlitsFromTheOffsetAndEmptyRectanglesDrawNothing) {
    auto pixels = rowCodedBitmap(40, 40);
    IBitmap b(pixels.get(), 40, 40, 1);
    Surface s;
    IRECT dest(0, 0, 10, 10), empty, inverted(60, 60, 50, 50);
    s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) {
        g->DrawBitmap(&b, &dest, 5, 7);
        g->DrawBitmap(&b, &empty, 0, 0);
        g->DrawBitmap(&b, &inverted, 0, 0);
    });
    EXPECT_EQ(LICE_GETR(s.px(0, 0)), 5);
    EXPECT_EQ(sourceRow(s.px(0, 0)), 7);
    EXPECT_EQ(s.changedPixels(), 100);
    ASSERT_EQ(s.log.calls.size(), 3u);
    EXPECT_EQ(s.log.calls[0].call.op, IDrawCall::kBitmapSource);
    EXPECT_EQ(s.log.calls[0].call.srcX, 5);
    EXPECT_EQ(s.log.calls[0].call.srcY, 7);
}

// Each blend method draws as the kit mode it maps to, at the blend's weight.
TEST(DrawBitmap, BlendMethodsMapToTheKitModes) {
    struct Case {
        int method;
        float weight;
        int kitMode;
    };
    // Clobber copies without the pixel's own alpha but still at the blend's weight; the unknown
    // methods 7 and -1 fall back to a copy with alpha.
    const Case cases[] = {
        {IChannelBlend::kBlendNone, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA},
        {IChannelBlend::kBlendClobber, 1.0f, LICE_BLIT_MODE_COPY},
        {IChannelBlend::kBlendClobber, 0.5f, LICE_BLIT_MODE_COPY},
        {IChannelBlend::kBlendAdd, 1.0f, LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA},
        {IChannelBlend::kBlendColorDodge, 0.75f, LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA},
        {7, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA},
        {-1, 0.25f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA},
    };
    // One half-transparent source pixel, so both its own alpha and the weight show in the result.
    LICE_MemBitmap src(1, 1);
    LICE_Clear(&src, LICE_RGBA(200, 40, 90, 128));
    IBitmap b(&src, 1, 1, 1);
    for (const Case& c : cases) {
        Surface s;
        LICE_Clear(s.g->GetDrawBitmap(), LICE_RGBA(100, 100, 100, 255));
        IChannelBlend blend(c.method, c.weight);
        IRECT dest(3, 3, 4, 4);
        s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) { g->DrawBitmap(&b, &dest, 1, &blend); });
        LICE_MemBitmap expected(1, 1);
        LICE_Clear(&expected, LICE_RGBA(100, 100, 100, 255));
        // The expected pixel comes from LICE_Blit itself over the same grey, so the test checks
        // the mapping to kit modes rather than fixed figures.
        LICE_Blit(&expected, &src, 0, 0, 0, 0, 1, 1, c.weight, c.kitMode);
        EXPECT_EQ(s.px(3, 3), LICE_GetPixel(&expected, 0, 0))
            << "method " << c.method << " weight " << c.weight;
        EXPECT_EQ(s.log.calls[0].call.blendMethod, c.method);
        EXPECT_FLOAT_EQ(s.log.calls[0].call.blendWeight, c.weight);
    }
    // No blend is a normal blend at weight 1.
    Surface s;
    LICE_Clear(s.g->GetDrawBitmap(), LICE_RGBA(100, 100, 100, 255));
    IRECT dest(3, 3, 4, 4);
    s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) { g->DrawBitmap(&b, &dest, 1, nullptr); });
    LICE_MemBitmap expected(1, 1);
    LICE_Clear(&expected, LICE_RGBA(100, 100, 100, 255));
    LICE_Blit(&expected, &src, 0, 0, 0, 0, 1, 1, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    EXPECT_EQ(s.px(3, 3), LICE_GetPixel(&expected, 0, 0));
}

TEST(DrawShapes, RectangleOutlineIsOpaqueAndCoversRightAndBottom) {
    Surface s;
    IColor green(255, 0, 255, 0), clearRed(0, 255, 0, 0);
    IRECT r(10, 10, 20, 15), r2(40, 40, 42, 42);
    s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) {
        g->DrawRect(&green, &r);
        g->DrawRect(&clearRed, &r2);
    });
    // The outline covers both corners of r inclusive, the right column 20 and the bottom row 15
    // too.
    for (auto [x, y] :
         {std::pair{10, 10}, {20, 10}, {10, 15}, {20, 15}, {15, 10}, {15, 15}, {10, 12}, {20, 12}})
        EXPECT_EQ(s.px(x, y), LICE_RGBA(0, 255, 0, 255)) << x << "," << y;
    EXPECT_EQ(s.px(15, 12), kUntouched);
    EXPECT_EQ(s.px(21, 15), kUntouched);
    EXPECT_EQ(s.px(41, 40), LICE_RGBA(255, 0, 0, 0))
        << "the colour's alpha does not count: the line is copied";
    // r gives two rows of 11 and two columns of 4 inner pixels; r2 (40..42) gives a 3 x 3 ring of
    // 8.
    EXPECT_EQ(s.changedPixels(), 2 * 11 + 2 * 4 + 8);
    EXPECT_EQ(s.log.calls[0].call.op, IDrawCall::kRect);
    EXPECT_EQ(s.log.calls[0].call.color, green);
}

// Bounds, count and greatest red of pixels differing from a background; the start values give way
// to the first such pixel, and with no ink left stays 1 << 30 and right -1.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, maxRed = 0, count = 0;
};

// Scans the whole draw bitmap.
Ink inkOf(const Surface& s, LICE_pixel background = LICE_RGBA(0, 0, 0, 255)) {
    Ink ink;
    for (int y = 0; y < s.g->Height(); ++y)
        for (int x = 0; x < s.g->Width(); ++x) {
            LICE_pixel p = s.px(x, y);
            if (p == background) continue;
            ++ink.count;
            ink.maxRed = std::max(ink.maxRed, LICE_GETR(p));
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// Only the rectangle being redrawn changes, whatever a control draws: a translucent fill or text
// partly outside it must not pile up over itself there, where the window is not shown the change.
TEST(DrawShapes, FillsLinesAndTextAreClippedToTheRedrawnRectangle) {
    Surface s;
    LICE_Clear(s.g->GetDrawBitmap(), LICE_RGBA(0, 0, 0, 255));
    IColor dot(115, 255, 255, 255), line(255, 255, 0, 0);
    IRECT across(95, 10, 103, 13), outside(150, 10, 160, 20), outline(90, 40, 110, 60);
    IChannelBlend half(IChannelBlend::kBlendNone, 0.5f);
    IText text(12, COLOR_WHITE, "Verdana");
    IRECT textBox(70, 120, 170, 140);
    const IRECT redrawn(100, 0, 140, 150);
    s.draw(redrawn, [&](IGraphics* g) {
        // across runs from x 95 to 103, so only columns 100..102 lie inside the redrawn rectangle.
        g->FillIRect(&dot, &across);
        g->FillIRect(&dot, &across);
        g->FillIRect(&line, &across, &half);
        g->FillIRect(&dot, &outside);
        g->DrawRect(&line, &outline);
        g->DrawVerticalLine(&line, 120, 20, 30);
        g->DrawVerticalLine(&line, 99, 20, 30);
        g->DrawIText(&text, "WWWWWWWWWWWWWWWW", &textBox);
    });
    // Inside, two fills at alpha 115 pile up (k = 115 each time), then the half-weight red.
    int once = (255 * 115 + 128) >> 8;
    int twice = (once * (256 - 115) + 255 * 115 + 128) >> 8;
    // With the figures: once = 115, twice = (115 x 141 + 29325 + 128) >> 8 = 178, halfRed = (178 x
    // 128 + 255 x 128 + 128) >> 8 = 217, halfGreen = 89.
    int halfRed = (twice * 128 + 255 * 128 + 128) >> 8, halfGreen = (twice * 128 + 128) >> 8;
    // The mask drops the alpha byte, so only the colour is compared.
    const LICE_pixel rgb = 0x00ffffffu;
    EXPECT_EQ(s.px(100, 10) & rgb, LICE_RGBA(halfRed, halfGreen, halfGreen, 0));
    EXPECT_EQ(s.px(102, 12), s.px(100, 10));
    // Column 103 is past across's exclusive right edge.
    EXPECT_EQ(s.px(103, 12), LICE_RGBA(0, 0, 0, 255));
    // The vertical line covers rows 20 to 30 inclusive.
    for (int y = 20; y <= 30; ++y)
        EXPECT_EQ(s.px(120, y), LICE_RGBA(255, 0, 0, 255)) << y;
    EXPECT_EQ(s.px(120, 31), LICE_RGBA(0, 0, 0, 255));
    // The outline's top, bottom and right edge inside; its left edge at 90 lies outside.
    EXPECT_EQ(s.px(100, 40), LICE_RGBA(255, 0, 0, 255));
    EXPECT_EQ(s.px(110, 50), LICE_RGBA(255, 0, 0, 255));
    EXPECT_EQ(s.px(105, 60), LICE_RGBA(255, 0, 0, 255));
    // Outside: nothing changed, the text's ink included, though each call was recorded.
    int changedOutside = 0, textInside = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool changed = s.px(x, y) != LICE_RGBA(0, 0, 0, 255);
            // Columns outside the redrawn span count any change; inside, rows from the text box's
            // top count text ink.
            if (x < redrawn.L || x >= redrawn.R)
                changedOutside += changed;
            else if (y >= textBox.T)
                textInside += changed;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(textInside, 0) << "the text runs on inside";
    ASSERT_EQ(s.log.calls.size(), 8u);
    // The seventh call, the line at x 99, is logged as a zero-width rectangle.
    EXPECT_EQ(s.log.calls[6].call.rect, IRECT(99, 20, 99, 30));
}

// Draws str over the whole surface on black, expects DrawIText to succeed and returns the ink.
Ink textInk(IText style, const char* str, IRECT r) {
    Surface s;
    LICE_Clear(s.g->GetDrawBitmap(), LICE_RGBA(0, 0, 0, 255));
    bool ok = false;
    s.draw(IRECT(0, 0, s.g->Width(), s.g->Height()),
           [&](IGraphics* g) { ok = g->DrawIText(&style, str, &r); });
    EXPECT_TRUE(ok);
    return inkOf(s);
}

// The cache key ignores colour and quality but not style, CacheFont leaves the font in the style's
// mCached, and a face name over 31 bytes still yields a font that a second call returns from the
// cache.
TEST(DrawText, StylesThatDifferOnlyInColourShareAFont) {
    Surface s;
    IText white(12, COLOR_WHITE, "Verdana"), black(12, COLOR_BLACK, "Verdana"),
        bold(12, COLOR_WHITE, "Verdana", IText::kStyleBold);
    IText otherQuality(12, COLOR_RED, "Verdana", IText::kStyleNormal, IText::kAlignNear, 0,
                       IText::kQualityNonAntiAliased);
    LICE_IFont* font = s.g->CacheFont(&white);
    ASSERT_TRUE(font);
    EXPECT_EQ(white.mCached, font);
    EXPECT_EQ(s.g->CacheFont(&black), font);
    EXPECT_EQ(s.g->CacheFont(&otherQuality), font);
    EXPECT_NE(s.g->CacheFont(&bold), font);
    IText longName(12, COLOR_WHITE, "A face name longer than thirty-one bytes, cut");
    EXPECT_TRUE(s.g->CacheFont(&longName));
    EXPECT_EQ(s.g->CacheFont(&longName), longName.mCached);
}

// The one correction: a font whose line height differs from h = max(2, size) is made again at
// max(2, (int)(h x h / lineHeight + 0.5)); what FreeType reports decides, not fixed figures.
TEST(DrawText, CacheFontCorrectsTheHeightOnce) {
    // FreeType gives the line height in 26.6 fixed point; it is rounded up to whole pixels.
    auto lineHeightAt = [](int px) {
        HFONT f = CreateFont(px, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
        int lh = static_cast<int>(std::ceil(f->face->size->metrics.height / 64.0));
        DeleteObject(f);
        return lh;
    };
    for (int size : {1, 2, 10, 12, 14, 33}) {
        Surface s;
        IText style(size, COLOR_WHITE, "Verdana", IText::kStyleNormal, IText::kAlignCenter, 90);
        auto* font = static_cast<LICE_CachedFont*>(s.g->CacheFont(&style));
        ASSERT_TRUE(font) << size;
        int h = std::max(2, size), first = lineHeightAt(h);
        // For h = 12 and a first line height of 15 this is max(2, (int)(144 / 15 + 0.5)) = 10;
        // sizes 1 and 2 both start from h = 2.
        int expectedHeight =
            first == h ? h : std::max(2, static_cast<int>(static_cast<double>(h) * h / first + 0.5));
        EXPECT_EQ(font->GetHFont()->height, expectedHeight) << size;
        EXPECT_EQ(font->GetLineHeight(), lineHeightAt(expectedHeight)) << size;
        // The style's 90 degrees become an escapement in tenths.
        EXPECT_EQ(font->GetHFont()->escapement, 900);
    }
}

TEST(DrawText, QualityChoosesGreyOrMonochromeGlyphs) {
    struct Case {
        int quality;
        bool monochrome;
    };
    int size = 40; // a size of its own per case: the cache key has no quality
    // Qualities 1, 4 and -1 give monochrome glyphs; 0, 2 and 3 give grey ones.
    for (Case c :
         {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}, Case{4, true}, Case{-1, true}}) {
        Surface s;
        IText style(size++, COLOR_WHITE, "Verdana", IText::kStyleNormal, IText::kAlignNear, 0, c.quality);
        auto* font = static_cast<LICE_CachedFont*>(s.g->CacheFont(&style));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetHFont()->monochrome, c.monochrome) << c.quality;
    }
}

TEST(DrawText, AlignmentAndColourAlpha) {
    IText near(12, COLOR_WHITE, "Verdana", IText::kStyleNormal, IText::kAlignNear);
    IText centre = near, far = near, faint = near;
    centre.mAlign = IText::kAlignCenter;
    far.mAlign = IText::kAlignFar;
    faint.mColor = IColor(128, 255, 255, 255);
    IRECT measured(0, 0, 0, 0);
    Surface s;
    // Measuring " 12" leaves the width in R and the line height in B.
    ASSERT_TRUE(s.g->MeasureIText(&near, const_cast<char*>(" 12"), &measured));
    int width = measured.R;
    ASSERT_GT(width, 5);
    EXPECT_EQ(measured.B, static_cast<LICE_CachedFont*>(near.mCached)->GetLineHeight());
    EXPECT_EQ(s.changedPixels(), 0) << "measuring draws nothing";

    // A zero-height rectangle 100 wide: the centred text moves by (100 - width) / 2, the far one
    // by 100 - width, and drawing starts at its top.
    IRECT r(20, 30, 120, 30);
    Ink left = textInk(near, " 12", r), middle = textInk(centre, " 12", r), right = textInk(far, " 12", r);
    EXPECT_EQ(middle.left - left.left, (100 - width) / 2);
    EXPECT_EQ(right.left - left.left, 100 - width);
    EXPECT_GE(left.top, 30);
    EXPECT_EQ(left.maxRed, 255);
    Ink weak = textInk(faint, " 12", r);
    // Alpha 128 keeps the same pixels inked but weighs each one's coverage.
    EXPECT_EQ(weak.count, left.count);
    EXPECT_LE(weak.maxRed, 129) << "alpha 128 weighs the coverage";
    EXPECT_GE(weak.maxRed, 127);
}

TEST(DrawText, EmptyTextsInvertedRectanglesAndLatin1) {
    IText style(12, COLOR_WHITE, "Verdana", IText::kStyleNormal, IText::kAlignCenter);
    Surface s;
    LICE_Clear(s.g->GetDrawBitmap(), LICE_RGBA(0, 0, 0, 255));
    IRECT r(10, 10, 60, 30);
    bool emptyOk = false, nullOk = false;
    s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) {
        // Empty and null texts both report success and draw nothing.
        emptyOk = g->DrawIText(&style, "", &r);
        nullOk = g->DrawIText(&style, nullptr, &r);
    });
    EXPECT_TRUE(emptyOk);
    EXPECT_TRUE(nullOk);
    EXPECT_EQ(inkOf(s).count, 0);
    // The step editor's labels: inverted and empty rectangles draw from their top.
    Ink inverted = textInk(style, "8", IRECT(10, 50, 40, 30));
    EXPECT_GT(inverted.count, 0);
    EXPECT_GE(inverted.top, 50);
    Ink flat = textInk(style, "8", IRECT(10, 20, 40, 20));
    EXPECT_GT(flat.count, 0);
    EXPECT_GE(flat.top, 20);
    // Two Latin-1 bytes still draw ink.
    EXPECT_GT(textInk(style, "\xe9\xfc", IRECT(10, 20, 60, 40)).count, 0);
}

// With the font folder pointed at a path holding no fonts, no face is found; size 77 is used
// nowhere else here, so no cached font can answer.
TEST(DrawText, NoFaceGivesNoFontAndDrawingFails) {
    SWELL_SetFontFolder(std::filesystem::temp_directory_path().append("no-fonts-here").c_str());
    Surface s;
    IText style(77, COLOR_WHITE, "Verdana");
    EXPECT_EQ(s.g->CacheFont(&style), nullptr);
    bool drawn = true;
    IRECT r(0, 0, 50, 20);
    s.draw(IRECT(0, 0, 200, 150), [&](IGraphics* g) { drawn = g->DrawIText(&style, "x", &r); });
    SWELL_SetFontFolder(nullptr);
    EXPECT_FALSE(drawn);
    // Once the folder is restored the same style gets a font, so the failure was not cached.
    EXPECT_TRUE(s.g->CacheFont(&style));
}

} // namespace
