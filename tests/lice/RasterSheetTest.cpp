// Draws raster-sheet.png in the build folder, a sheet to look at: each blend mode at weights
// 0.25, 0.5 and 1 over a grey ramp (rows: copy, copy with alpha, add with alpha, dodge with
// alpha), then fills with alpha, then lines.
#include "lice/lice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kTileW = 120, kTileH = 80, kGap = 10;
constexpr int kSheetW = 3 * (kTileW + kGap) + kGap;
constexpr int kModesH = 4 * (kTileH + kGap);
constexpr int kSheetH = kModesH + 2 * (kTileH + kGap) + kGap;

void greyRamp(LICE_IBitmap* sheet, int x, int y) {
    for (int i = 0; i < kTileW; ++i) {
        const int v = i * 255 / (kTileW - 1);
        LICE_Line(sheet, x + i, y, x + i, y + kTileH - 1, LICE_RGBA(v, v, v, 255), 1.0f, LICE_BLIT_MODE_COPY,
                  false);
    }
}

// Red to blue from left to right, transparent at the top to opaque at the bottom.
void makeSource(LICE_IBitmap* src) {
    for (int y = 0; y < src->getHeight(); ++y)
        for (int x = 0; x < src->getWidth(); ++x) {
            const int r = x * 255 / (src->getWidth() - 1);
            src->getBits()[y * src->getRowSpan() + x] =
                LICE_RGBA(r, 96, 255 - r, y * 255 / (src->getHeight() - 1));
        }
}

TEST(LiceSheet, DrawsEveryModeFillAndLineIntoAPngFile) {
    LICE_SysBitmap sheet(kSheetW, kSheetH);
    LICE_Clear(&sheet, LICE_RGBA(40, 44, 52, 255));
    LICE_MemBitmap source(kTileW - 20, kTileH - 20);
    makeSource(&source);

    const int modes[] = {LICE_BLIT_MODE_COPY, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA,
                         LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA,
                         LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA};
    const float weights[] = {0.25f, 0.5f, 1.0f};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            const int x = kGap + col * (kTileW + kGap), y = kGap + row * (kTileH + kGap);
            greyRamp(&sheet, x, y);
            LICE_Blit(&sheet, &source, x + 10, y + 10, 0, 0, source.getWidth(), source.getHeight(),
                      weights[col], modes[row]);
        }

    // Fills: three half-transparent squares over a ramp, and a plain copy at weight 0.5.
    const int fillY = kGap + kModesH;
    greyRamp(&sheet, kGap, fillY);
    LICE_FillRect(&sheet, kGap + 10, fillY + 10, 50, 50, LICE_RGBA(255, 0, 0, 128), 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    LICE_FillRect(&sheet, kGap + 35, fillY + 20, 50, 50, LICE_RGBA(0, 255, 0, 128), 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    LICE_FillRect(&sheet, kGap + 60, fillY + 5, 50, 50, LICE_RGBA(0, 0, 255, 128), 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    greyRamp(&sheet, 2 * kGap + kTileW, fillY);
    LICE_FillRect(&sheet, 2 * kGap + kTileW + 20, fillY + 20, 80, 40, LICE_RGBA(255, 255, 255, 0), 0.5f,
                  LICE_BLIT_MODE_COPY);
    greyRamp(&sheet, 3 * kGap + 2 * kTileW, fillY);
    LICE_FillRect(&sheet, 3 * kGap + 2 * kTileW + 20, fillY + 20, 80, 40, LICE_RGBA(120, 60, 0, 255), 1.0f,
                  LICE_BLIT_MODE_ADD);

    // Lines: a fan from a centre, an outline as the editor draws rectangles (both end points, so
    // it covers the right and bottom edges), and a line running off the sheet.
    const int lineY = fillY + kTileH + kGap;
    const int cx = kGap + kTileW / 2, cy = lineY + kTileH / 2;
    for (int i = 0; i < 24; ++i) {
        const double angle = i * 2 * M_PI / 24;
        LICE_Line(&sheet, cx, cy, cx + static_cast<int>(std::lround(38 * std::cos(angle))),
                  cy + static_cast<int>(std::lround(38 * std::sin(angle))), LICE_RGBA(255, 220, 0, 255), 1.0f,
                  LICE_BLIT_MODE_COPY, false);
    }
    const int l = 2 * kGap + kTileW + 10, t = lineY + 10, r = l + 100, b = t + 60;
    const LICE_pixel outline = LICE_RGBA(0, 220, 255, 255);
    LICE_Line(&sheet, l, t, r, t, outline, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&sheet, l, b, r, b, outline, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&sheet, l, t, l, b, outline, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&sheet, r, t, r, b, outline, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&sheet, 3 * kGap + 2 * kTileW, lineY, kSheetW + 500, lineY + kTileH + 300,
              LICE_RGBA(255, 80, 160, 255), 1.0f, LICE_BLIT_MODE_COPY, false);

    // Spot checks of what the sheet must show.
    EXPECT_EQ(LICE_GetPixel(&sheet, r, b), outline);
    EXPECT_EQ(LICE_GetPixel(&sheet, r + 1, b), LICE_RGBA(40, 44, 52, 255));
    // Plain copy at weight 1 shows the source as it is, alpha and all.
    EXPECT_EQ(LICE_GetPixel(&sheet, 2 * (kTileW + kGap) + kGap + 10, kGap + 10),
              LICE_GetPixel(&source, 0, 0));
    // With alpha, the transparent top row of the source leaves the ramp.
    const int rampX = 2 * (kTileW + kGap) + kGap + 10, rampY = kGap + (kTileH + kGap) + 10;
    EXPECT_EQ(LICE_GetPixel(&sheet, rampX, rampY), LICE_GetPixel(&sheet, rampX, rampY - 1));

    const std::string path = std::string(QUILO_BUILD_DIR) + "/raster-sheet.png";
    ASSERT_TRUE(LICE_WritePNG(path.c_str(), &sheet, false));
    std::unique_ptr<LICE_IBitmap> back(LICE_LoadPNG(path.c_str()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getWidth(), kSheetW);
    ASSERT_EQ(back->getHeight(), kSheetH);
    for (int y = 0; y < kSheetH; ++y)
        for (int x = 0; x < kSheetW; ++x)
            ASSERT_EQ(LICE_GetPixel(back.get(), x, y), LICE_GetPixel(&sheet, x, y) | 0xff000000u)
                << x << "," << y;
}

} // namespace
