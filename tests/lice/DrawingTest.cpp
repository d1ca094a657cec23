/*
 * Checks LICE's pixel operations against hand-worked values and plain models: the blend rule
 * shared by fills and blits, Bresenham lines and their clipping, blit and fill clipping up to the
 * int limits, bitmap sizing, empty and null targets, and sub-bitmaps. fillPattern stamps each
 * pixel with a value made from its coordinates, so copied pixels can be told from untouched ones
 * and traced to their source. expectBlitMatchesModel works out in 64-bit arithmetic which
 * destination pixels a clipped copy must change. Both blit tests compare the library's result with
 * it pixel by pixel.
 */
#include "lice/lice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr LICE_pixel kOpaqueBlack = LICE_RGBA(0, 0, 0, 255);
// Copy mode with the source alpha applied, for every case that weighs by alpha.
constexpr int kCopyAlpha = LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A pixel value no drawing below produces by chance: tells drawn pixels from untouched ones.
LICE_pixel patternAt(int x, int y) {
    // Alpha is 200 + (x + y) % 50, at most 249, so no pattern pixel equals kOpaqueBlack. The row
    // count in the clipping test relies on this to spot every copied pixel.
    return LICE_RGBA(x * 7 + 1, y * 5 + 2, (x ^ y) + 3, 200 + (x + y) % 50);
}

// Writes through getBits with getRowSpan as the stride, so in bitmaps with padded rows only the
// visible pixels of each row are set and the padding is left alone.
void fillPattern(LICE_IBitmap& bmp) {
    for (int y = 0; y < bmp.getHeight(); ++y)
        for (int x = 0; x < bmp.getWidth(); ++x)
            bmp.getBits()[y * bmp.getRowSpan() + x] = patternAt(x, y);
}

// dest is the starting pixel, and source is the colour filled or blitted at weight with the
// LICE_BLIT flags in mode. expected is the centre pixel afterwards.
struct BlendCase {
    std::string name;
    LICE_pixel dest;
    LICE_pixel source;
    float weight;
    int mode;
    LICE_pixel expected;
};

// Every case goes through a fill and through a blit of a one-pixel image: both follow one rule.
TEST(LiceBlend, FillAndBlitFollowTheDocumentedRule) {
    // At weight 0.5 this colour gives k = (int)(128 / 255 x 0.5 x 256 + 0.5) = 64. So red is (255
    // x 64 + 128) >> 8 = 64 and alpha is (255 x 192 + 128 x 64 + 128) >> 8 = 223, as in the second
    // case.
    const LICE_pixel halfRed = LICE_RGBA(255, 0, 0, 128);
    // Plain copy at 0.25 mixes with k = 64 and ignores alpha: blue (255 x 192 + 55 x 64 + 128) >>
    // 8 = 205, green (100 x 192 + 128) >> 8 = 75. Add puts the weighted source on top, saturates
    // at 255 and keeps the destination alpha. Dodge gives 100 x 256 / (256 - 128) = 200, and at
    // weight 0.5 it lands halfway, at 150. A NaN or negative weight leaves the pixel unchanged,
    // and a weight above 1 acts as 1.
    const std::vector<BlendCase> cases = {
        // k = 129 from (A 128, weight 1); alpha channel: (255 * 127 + 128 * 129 + 128) >> 8.
        {"copy with alpha, weight 1", kOpaqueBlack, halfRed, 1.0f, kCopyAlpha, LICE_RGBA(128, 0, 0, 191)},
        {"copy with alpha, weight 0.5", kOpaqueBlack, halfRed, 0.5f, kCopyAlpha, LICE_RGBA(64, 0, 0, 223)},
        {"plain copy ignores the source alpha", kOpaqueBlack, halfRed, 1.0f, LICE_BLIT_MODE_COPY, halfRed},
        {"plain copy, weight 0.25", LICE_RGBA(0, 100, 255, 255), LICE_RGBA(200, 0, 55, 255), 0.25f,
         LICE_BLIT_MODE_COPY, LICE_RGBA(50, 75, 205, 255)},
        // (1 * 128 + 0 * 128 + 128) >> 8 = 1: an exact half rounds up.
        {"copy rounds halves up", LICE_RGBA(1, 0, 0, 255), LICE_RGBA(0, 0, 0, 255), 0.5f, LICE_BLIT_MODE_COPY,
         LICE_RGBA(1, 0, 0, 255)},
        {"add rounds halves up", LICE_RGBA(0, 0, 0, 255), LICE_RGBA(1, 0, 3, 255), 0.5f, LICE_BLIT_MODE_ADD,
         LICE_RGBA(1, 0, 2, 255)},
        {"add saturates", LICE_RGBA(100, 0, 0, 255), LICE_RGBA(200, 0, 0, 255), 1.0f, LICE_BLIT_MODE_ADD,
         LICE_RGBA(255, 0, 0, 255)},
        {"add at weight 0.5", LICE_RGBA(100, 0, 0, 255), LICE_RGBA(200, 0, 0, 255), 0.5f, LICE_BLIT_MODE_ADD,
         LICE_RGBA(200, 0, 0, 255)},
        {"add keeps the destination alpha", LICE_RGBA(10, 20, 30, 40), LICE_RGBA(1, 2, 3, 255), 1.0f,
         LICE_BLIT_MODE_ADD, LICE_RGBA(11, 22, 33, 40)},
        {"add with alpha of a transparent source", LICE_RGBA(10, 20, 30, 40), LICE_RGBA(100, 100, 100, 0),
         1.0f, LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, LICE_RGBA(10, 20, 30, 40)},
        {"dodge", LICE_RGBA(100, 0, 0, 255), LICE_RGBA(128, 0, 0, 255), 1.0f, LICE_BLIT_MODE_DODGE,
         LICE_RGBA(200, 0, 0, 255)},
        // s = 255 divides by 1: any light destination goes white, black stays black.
        {"dodge by full white", LICE_RGBA(1, 0, 200, 77), LICE_RGBA(255, 255, 255, 255), 1.0f,
         LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA, LICE_RGBA(255, 0, 255, 77)},
        {"dodge at weight 0.5", LICE_RGBA(100, 0, 0, 255), LICE_RGBA(128, 0, 0, 255), 0.5f,
         LICE_BLIT_MODE_DODGE, LICE_RGBA(150, 0, 0, 255)},
        {"a NaN weight changes nothing", kOpaqueBlack, halfRed, kNaN, LICE_BLIT_MODE_COPY, kOpaqueBlack},
        {"a negative weight changes nothing", kOpaqueBlack, halfRed, -3.0f, LICE_BLIT_MODE_ADD, kOpaqueBlack},
        {"a weight above 1 counts as 1", kOpaqueBlack, halfRed, 7.0f, kCopyAlpha, LICE_RGBA(128, 0, 0, 191)},
        {"an unknown operation copies", kOpaqueBlack, halfRed, 1.0f, 0x7f, halfRed},
    };
    // Each case runs on 3 x 3 bitmaps, once as a fill of the centre pixel and once as a blit of a
    // one-pixel source onto it, with the same weight and mode. Fill and blit must therefore agree
    // on every case.
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        LICE_MemBitmap filled(3, 3), blitted(3, 3), source(1, 1);
        LICE_Clear(&filled, c.dest);
        LICE_Clear(&blitted, c.dest);
        LICE_Clear(&source, c.source);
        LICE_FillRect(&filled, 1, 1, 1, 1, c.source, c.weight, c.mode);
        LICE_Blit(&blitted, &source, 1, 1, 0, 0, 1, 1, c.weight, c.mode);
        EXPECT_EQ(LICE_GetPixel(&filled, 1, 1), c.expected);
        EXPECT_EQ(LICE_GetPixel(&blitted, 1, 1), c.expected);
        // Neighbours untouched.
        EXPECT_EQ(LICE_GetPixel(&filled, 0, 0), c.dest);
        EXPECT_EQ(LICE_GetPixel(&blitted, 2, 2), c.dest);
    }
}

TEST(LiceBlend, BlitWithAlphaWeighsEachPixelByItsOwnAlpha) {
    LICE_MemBitmap dest(4, 1), source(4, 1);
    LICE_Clear(&dest, kOpaqueBlack);
    const LICE_pixel src[] = {LICE_RGBA(255, 255, 255, 0), LICE_RGBA(255, 255, 255, 255),
                              LICE_RGBA(255, 0, 0, 128), LICE_RGBA(0, 0, 255, 64)};
    for (int x = 0; x < 4; ++x)
        source.getBits()[x] = src[x];
    // Each pixel gets its own k from its alpha. Alpha 0 gives k 0 and leaves black; alpha 255
    // gives k 256 and stores the source exactly.
    LICE_Blit(&dest, &source, 0, 0, 0, 0, 4, 1, 1.0f, kCopyAlpha);
    EXPECT_EQ(LICE_GetPixel(&dest, 0, 0), kOpaqueBlack);              // transparent: skipped
    EXPECT_EQ(LICE_GetPixel(&dest, 1, 0), src[1]);                    // opaque: stored
    EXPECT_EQ(LICE_GetPixel(&dest, 2, 0), LICE_RGBA(128, 0, 0, 191)); // k = 129
    // k = (int)(64 / 255 * 256 + 0.5) = 64: blue (255 * 64 + 128) >> 8 = 64.
    EXPECT_EQ(LICE_GetPixel(&dest, 3, 0), (LICE_RGBA(0, 0, 64, (255 * 192 + 64 * 64 + 128) >> 8)));
}

TEST(LiceLine, SetsExactlyTheBresenhamPixelsInsideTheBitmap) {
    // pixels lists every pixel expected to be set inside the 10 x 10 bitmap; order does not
    // matter, since both sides become sets.
    struct LineCase {
        std::string name;
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;
    };
    // Full rows, a column and the main diagonal of the 10 x 10 bitmap, reused by cases whose line
    // crosses it from edge to edge.
    std::vector<std::pair<int, int>> row2, column3, diagonal, row5;
    for (int i = 0; i < 10; ++i) {
        row2.push_back({i, 2});
        column3.push_back({3, i});
        diagonal.push_back({i, i});
        row5.push_back({i, 5});
    }
    // Shallow slope from 0,0 to 4,2: y is 0.5 at x 1 and 1.5 at x 3, rounded up to 1 and 2. The
    // steep line from 1,1 to 2,4 steps in y, with x at 1.33 and 1.67, giving 1 and 2. The int
    // range cases put end points at INT_MIN and INT_MAX, whose difference exceeds int, yet they
    // must set the same in-bitmap pixels as a short line.
    const std::vector<LineCase> cases = {
        {"both end points", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"a single point", 5, 5, 5, 5, {{5, 5}}},
        {"a long line is cut at both sides", -10, 2, 1000, 2, row2},
        {"vertical through the bitmap", 3, -5, 3, 20, column3},
        {"diagonal", 0, 0, 9, 9, diagonal},
        {"shallow slope rounds halves up", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"steep slope", 1, 1, 2, 4, {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"drawn backwards", 9, 0, 6, 0, {{6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {"wholly outside", -5, -5, -1, -1, {}},
        {"outside on the right", 10, 0, 20, 9, {}},
        {"the int range corner to corner", INT_MIN, INT_MIN, INT_MAX, INT_MAX, diagonal},
        {"the int range across", INT_MIN, 5, INT_MAX, 5, row5},
        {"the int range down", 3, INT_MAX, 3, INT_MIN, column3},
    };
    const LICE_pixel colour = LICE_RGBA(250, 10, 20, 0);
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        LICE_MemBitmap bmp(10, 10);
        LICE_Clear(&bmp, kOpaqueBlack);
        // As the editor draws: weight 1, plain copy, so the colour's own alpha never counts.
        LICE_Line(&bmp, c.x1, c.y1, c.x2, c.y2, colour, 1.0f, LICE_BLIT_MODE_COPY, false);
        std::set<std::pair<int, int>> set;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const LICE_pixel p = LICE_GetPixel(&bmp, x, y);
                // Every pixel must be either untouched or exactly the line colour, with no blended
                // values in between.
                ASSERT_TRUE(p == colour || p == kOpaqueBlack) << x << "," << y;
                if (p == colour) set.insert({x, y});
            }
        const std::set<std::pair<int, int>> expected(c.pixels.begin(), c.pixels.end());
        EXPECT_EQ(set, expected);
    }
}

// A line cut by the bitmap's edges sets exactly the pixels that the whole line sets there.
TEST(LiceLine, ClippingKeepsThePixelsOfTheWholeLine) {
    // Each line is drawn on a 100 x 100 canvas that holds it whole, and on a 10 x 10 window at the
    // origin that matches canvas pixels 40 to 49 on each axis.
    constexpr int kOffset = 40, kCanvas = 100;
    const LICE_pixel colour = LICE_RGBA(1, 2, 3, 255);
    unsigned seed = 12345;
    // A linear congruential generator with a fixed seed, so every run draws the same 400 lines;
    // shifting off the low 8 bits drops the bits of such a generator that repeat soonest. Results
    // lie in -40 to 59, so every end point shifted by kOffset lands on the canvas.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range)) - kOffset;
    };
    for (int n = 0; n < 400; ++n) {
        const int x1 = next(kCanvas), y1 = next(kCanvas), x2 = next(kCanvas), y2 = next(kCanvas);
        SCOPED_TRACE(::testing::Message() << x1 << "," << y1 << " - " << x2 << "," << y2);
        LICE_MemBitmap whole(kCanvas, kCanvas), window(10, 10);
        LICE_Line(&whole, x1 + kOffset, y1 + kOffset, x2 + kOffset, y2 + kOffset, colour, 1.0f,
                  LICE_BLIT_MODE_COPY, false);
        LICE_Line(&window, x1, y1, x2, y2, colour, 1.0f, LICE_BLIT_MODE_COPY, false);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(LICE_GetPixel(&window, x, y), LICE_GetPixel(&whole, x + kOffset, y + kOffset))
                    << x << "," << y;
    }
}

TEST(LiceLine, BlendsLikeAFill) {
    LICE_MemBitmap line(10, 1), fill(10, 1);
    LICE_Clear(&line, LICE_RGBA(100, 0, 0, 255));
    LICE_Clear(&fill, LICE_RGBA(100, 0, 0, 255));
    // The horizontal line covers the same ten pixels as the fill. Add at 0.5 gives 100 + ((200 x
    // 128 + 128) >> 8) = 200 on both.
    LICE_Line(&line, 0, 0, 9, 0, LICE_RGBA(200, 0, 0, 255), 0.5f, LICE_BLIT_MODE_ADD, true);
    LICE_FillRect(&fill, 0, 0, 10, 1, LICE_RGBA(200, 0, 0, 255), 0.5f, LICE_BLIT_MODE_ADD);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(LICE_GetPixel(&line, x, 0), LICE_GetPixel(&fill, x, 0));
    EXPECT_EQ(LICE_GetPixel(&line, 0, 0), LICE_RGBA(200, 0, 0, 255));
}

// The clipped drawing against a plain model: a destination pixel changes exactly when it lies in
// the drawn rectangle and (for a blit) its source pixel lies inside the source.
void expectBlitMatchesModel(const LICE_MemBitmap& dest, const LICE_MemBitmap& before,
                            const LICE_MemBitmap& src, long long dstx, long long dsty, long long srcx,
                            long long srcy, long long w, long long h) {
    for (int y = 0; y < dest.getHeight(); ++y)
        for (int x = 0; x < dest.getWidth(); ++x) {
            // Computed in long long, so INT_MIN or INT_MAX positions and INT_MAX sizes cannot
            // overflow. For example, with dstx INT_MAX, x - dstx is negative in every column and
            // nothing is drawn.
            const long long sx = srcx + (x - dstx), sy = srcy + (y - dsty);
            // A pixel changes only if it lies within w x h of the destination corner and maps to a
            // pixel inside the source; otherwise it must equal its value in before.
            const bool drawn = x - dstx >= 0 && x - dstx < w && y - dsty >= 0 && y - dsty < h && sx >= 0 &&
                               sx < src.getWidth() && sy >= 0 && sy < src.getHeight();
            const LICE_pixel expected = drawn
                                            ? LICE_GetPixel(&src, static_cast<int>(sx), static_cast<int>(sy))
                                            : LICE_GetPixel(&before, x, y);
            ASSERT_EQ(LICE_GetPixel(&dest, x, y), expected) << "at " << x << "," << y;
        }
}

TEST(LiceBlit, ClipsTheSourceAndTheDestination) {
    struct BlitCase {
        std::string name;
        int srcW, srcH, dstx, dsty, srcx, srcy, w, h;
        int changedRows; // -1: not checked beyond the model
    };
    // changedRows counts rows holding any non-black pixel. Source rows 236 to 243 meet the 240-row
    // image only at 236 to 239, so 4 rows change. A destination at -5 keeps 5 rows. A source at -4
    // keeps source rows 0 and 1, drawn at rows 6 and 7. At y 1, the 10 source rows fill rows 1 to
    // 10. INT_MAX - 2 plus INT_MAX overflows int, yet nothing may be drawn.
    const std::vector<BlitCase> cases = {
        // The step editor's note strip: frame 32 of 30 starts below the 240-row image.
        {"source rows below the image", 21, 240, 0, 0, 0, 248, 21, 8, 0},
        {"source rows partly below the image", 21, 240, 0, 0, 0, 236, 21, 8, 4},
        {"negative destination", 10, 10, -5, -5, 0, 0, 10, 10, 5},
        {"negative source", 10, 10, 2, 2, -3, -4, 6, 6, 2},
        {"inside", 5, 5, 3, 4, 1, 1, 3, 3, 3},
        {"zero width", 10, 10, 0, 0, 0, 0, 0, 5, 0},
        {"negative size", 10, 10, 0, 0, 0, 0, -5, -5, 0},
        {"destination near the int limit", 10, 10, INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX, 0},
        {"destination at the int minimum", 10, 10, INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX, 0},
        {"source at the int minimum", 10, 10, 0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
        {"sizes that overflow a sum", 10, 10, -3, -3, INT_MAX - 2, 0, INT_MAX, INT_MAX, 0},
        {"huge size from the origin", 10, 10, 1, 1, 0, 0, INT_MAX, INT_MAX, 10},
        {"source beyond the right edge", 10, 10, 0, 0, 10, 0, 5, 5, 0},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A third constructor argument pads the rows (with 4, a 5-pixel row spans 8, as the bitmap
        // test below shows), so the copy must step by the row span rather than the width.
        LICE_MemBitmap src(c.srcW, c.srcH, 3), dest(12, 12, 4), before(12, 12);
        fillPattern(src);
        LICE_Clear(&dest, kOpaqueBlack);
        LICE_Clear(&before, kOpaqueBlack);
        LICE_Blit(&dest, &src, c.dstx, c.dsty, c.srcx, c.srcy, c.w, c.h, 1.0f, LICE_BLIT_MODE_COPY);
        expectBlitMatchesModel(dest, before, src, c.dstx, c.dsty, c.srcx, c.srcy, c.w, c.h);
        if (c.changedRows >= 0) {
            int rows = 0;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x)
                    if (LICE_GetPixel(&dest, x, y) != kOpaqueBlack) {
                        ++rows;
                        break;
                    }
            EXPECT_EQ(rows, c.changedRows);
        }
    }
}

// Every mix of far-off and near positions and sizes, against the model.
TEST(LiceBlit, ExtremePositionsAndSizesMatchTheModel) {
    // Five positions and three sizes give 5^4 x 3^2 = 5625 blits, each checked against the model.
    // The 9 x 7 source differs in width and height, so a mix-up of the two axes would show.
    const int positions[] = {INT_MIN, -6, 0, 3, INT_MAX};
    const int sizes[] = {0, 5, INT_MAX};
    LICE_MemBitmap src(9, 7, 3), before(12, 12);
    fillPattern(src);
    LICE_Clear(&before, kOpaqueBlack);
    for (int dstx : positions)
        for (int dsty : positions)
            for (int srcx : positions)
                for (int srcy : positions)
                    for (int w : sizes)
                        for (int h : sizes) {
                            SCOPED_TRACE(::testing::Message() << dstx << " " << dsty << " " << srcx << " "
                                                              << srcy << " " << w << " " << h);
                            LICE_MemBitmap dest(12, 12);
                            LICE_Clear(&dest, kOpaqueBlack);
                            LICE_Blit(&dest, &src, dstx, dsty, srcx, srcy, w, h, 1.0f, LICE_BLIT_MODE_COPY);
                            expectBlitMatchesModel(dest, before, src, dstx, dsty, srcx, srcy, w, h);
                        }
}

TEST(LiceBlit, NegativeDestinationTakesTheMatchingSourceCorner) {
    LICE_MemBitmap src(10, 10), dest(10, 10);
    fillPattern(src);
    LICE_Clear(&dest, kOpaqueBlack);
    // A destination of -5 cuts off the first five rows and columns of the copy: dest (x, y) shows
    // source (x + 5, y + 5), and everything from 5 on stays black.
    LICE_Blit(&dest, &src, -5, -5, 0, 0, 10, 10, 1.0f, LICE_BLIT_MODE_COPY);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(LICE_GetPixel(&dest, x, y), x < 5 && y < 5 ? patternAt(x + 5, y + 5) : kOpaqueBlack);
}

TEST(LiceFill, ClipsToTheBitmapWhateverTheRectangle) {
    struct FillCase {
        std::string name;
        int x, y, w, h;
    };
    const std::vector<FillCase> cases = {
        {"inside", 2, 3, 4, 5},
        {"zero width", 2, 2, 0, 4},
        {"negative height", 2, 2, 3, -1},
        {"over the top-left corner", -3, -3, 5, 5},
        {"huge", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {"overflowing sum", INT_MAX - 1, 0, INT_MAX, 3},
        {"everything", -1, -1, INT_MAX, INT_MAX},
        {"below the bitmap", 0, 12, 5, 5},
    };
    const LICE_pixel colour = LICE_RGBA(9, 99, 199, 255);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        LICE_MemBitmap dest(12, 12, 8);
        LICE_Clear(&dest, kOpaqueBlack);
        LICE_FillRect(&dest, c.x, c.y, c.w, c.h, colour, 1.0f, LICE_BLIT_MODE_COPY);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // Computed in long long. For x = INT_MAX - 1, every dx is negative and nothing is
                // expected. x = -1 with width INT_MAX covers all 12 columns.
                const long long dx = x - static_cast<long long>(c.x), dy = y - static_cast<long long>(c.y);
                const bool inside = dx >= 0 && dx < c.w && dy >= 0 && dy < c.h;
                ASSERT_EQ(LICE_GetPixel(&dest, x, y), inside ? colour : kOpaqueBlack) << x << "," << y;
            }
    }
}

TEST(LiceBitmap, SizesRowsAndResizing) {
    LICE_MemBitmap padded(5, 2, 4), tight(5, 2, 0), empty(0, 0);
    // A third argument of 4 rounds the 5-pixel row up to a span of 8, while 0 leaves it at 5; a 0
    // x 0 bitmap has no pixel storage.
    EXPECT_EQ(padded.getRowSpan(), 8);
    EXPECT_EQ(tight.getRowSpan(), 5);
    EXPECT_EQ(empty.getBits(), nullptr);

    LICE_SysBitmap surface(7, 3);
    EXPECT_EQ(surface.getWidth(), 7);
    EXPECT_EQ(surface.getHeight(), 3);
    EXPECT_GE(surface.getRowSpan(), 7);
    LICE_Clear(&surface, 0x11223344u);
    EXPECT_FALSE(surface.resize(7, 3)); // same size keeps the pixels
    EXPECT_EQ(LICE_GetPixel(&surface, 6, 2), 0x11223344u);
    EXPECT_TRUE(surface.resize(9, 4)); // a new size starts cleared
    EXPECT_EQ(LICE_GetPixel(&surface, 8, 3), 0u);
    EXPECT_EQ(LICE_GetPixel(&surface, 9, 3), 0u); // outside

    // Sizes it cannot hold leave an empty bitmap, never a short allocation.
    for (const auto& size :
         std::vector<std::pair<int, int>>{{-4, 5}, {INT_MAX, INT_MAX}, {1 << 20, 1 << 20}}) {
        LICE_MemBitmap bmp(4, 4);
        bmp.resize(size.first, size.second);
        // The product is taken in long long so that INT_MAX x INT_MAX cannot overflow the check
        // itself. 2^20 x 2^20 would be 2^40 pixels.
        EXPECT_EQ(bmp.getWidth() * static_cast<long long>(bmp.getHeight()), 0);
        EXPECT_EQ(bmp.getBits(), nullptr);
    }
}

TEST(LiceBitmap, EmptyBitmapsAndSelfBlitsDrawNothing) {
    LICE_MemBitmap empty, other(4, 4);
    fillPattern(other);
    // Every operation involving the 0 x 0 bitmap, as target or as source, must leave both bitmaps
    // as they were.
    LICE_Blit(&empty, &other, 0, 0, 0, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
    LICE_Blit(&other, &empty, 0, 0, 0, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(&empty, 0, 0, 4, 4, 0xffffffffu, 1.0f, LICE_BLIT_MODE_COPY);
    LICE_Line(&empty, 0, 0, 3, 3, 0xffffffffu, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Clear(&empty, 0xffffffffu);
    EXPECT_EQ(LICE_GetPixel(&empty, 0, 0), 0u);
    // A blit from a bitmap onto itself is expected to change nothing: every pixel still holds its
    // pattern afterwards.
    LICE_Blit(&other, &other, 1, 1, 0, 0, 3, 3, 1.0f, LICE_BLIT_MODE_COPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(LICE_GetPixel(&other, x, y), patternAt(x, y));
    // Null targets are expected to be ignored, and reading a pixel from one gives 0.
    LICE_Blit(nullptr, &other, 0, 0, 0, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(nullptr, 0, 0, 4, 4, 0, 1.0f, LICE_BLIT_MODE_COPY);
    EXPECT_EQ(LICE_GetPixel(nullptr, 0, 0), 0u);
}

// A rectangle of a bitmap drawn into as a bitmap of its own: its (0, 0) is the rectangle's corner,
// it is cut to the parent, and nothing of the parent outside it changes.
TEST(LiceSubBitmap, DrawsOnlyInsideItsRectangleOfTheParent) {
    struct Case {
        int x, y, w, h;
        int left, top, width, height; // what it covers of the parent
    };
    // {-2, -1, 5, 4} is cut to the parent's corner and covers 3 x 3. {6, 4, 9, 9} keeps the 2 x 2
    // inside the 8 x 6 parent. A start at x 8, a zero width, or a start at INT_MAX covers nothing.
    for (Case c : {Case{2, 1, 3, 2, 2, 1, 3, 2}, Case{-2, -1, 5, 4, 0, 0, 3, 3}, Case{6, 4, 9, 9, 6, 4, 2, 2},
                   Case{8, 0, 2, 2, 0, 0, 0, 0}, Case{1, 1, 0, 3, 0, 0, 0, 0},
                   Case{INT_MAX, INT_MIN, INT_MAX, 5, 0, 0, 0, 0}}) {
        LICE_MemBitmap parent(8, 6);
        fillPattern(parent);
        LICE_SubBitmap sub(&parent, c.x, c.y, c.w, c.h);
        EXPECT_EQ(sub.getWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(sub.getHeight(), c.height) << c.x << "," << c.y;
        if (c.width) {
            EXPECT_EQ(sub.left(), c.left);
            EXPECT_EQ(sub.top(), c.top);
            EXPECT_EQ(LICE_GetPixel(&sub, 0, 0), patternAt(c.left, c.top));
        }
        // A sub-bitmap refuses to resize. The fill and the line below both reach far past it, so
        // only clipping to the covered rectangle protects the parent's other pixels.
        EXPECT_FALSE(sub.resize(1, 1));
        LICE_FillRect(&sub, -100, -100, 1000, 1000, 0xff00ff00u, 1.0f, LICE_BLIT_MODE_COPY);
        LICE_Line(&sub, -5, 0, 50, 0, 0xff00ff00u, 1.0f, LICE_BLIT_MODE_COPY, false);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                ASSERT_EQ(LICE_GetPixel(&parent, x, y), inside ? 0xff00ff00u : patternAt(x, y))
                    << x << "," << y;
            }
    }
    LICE_MemBitmap empty;
    // Sub-bitmaps of an empty parent or of nullptr have no pixels, and filling one draws nothing.
    LICE_SubBitmap ofNothing(&empty, 0, 0, 4, 4), ofNull(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(ofNothing.getBits(), nullptr);
    EXPECT_EQ(ofNull.getBits(), nullptr);
    LICE_FillRect(&ofNull, 0, 0, 4, 4, 0, 1.0f, LICE_BLIT_MODE_COPY);
}

} // namespace
