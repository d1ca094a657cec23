/*
 * Tests the PNG reader and writer: round trips through LICE_WritePNG and LICE_LoadPNG, loading
 * into a bitmap the caller gives, decoding hand-built files of each colour type and depth from
 * PngFiles.h, and rejecting broken files. The fixture gives each test its own temporary folder and
 * removes it afterwards, and write() puts a file in it. pixelsOf flattens a bitmap row by row, so
 * a whole image can be checked with one EXPECT_EQ against a list of LICE_RGBA values.
 */
#include "lice/PngFiles.h"
#include "lice/lice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace pngfiles;

namespace {

// Black with full alpha, which is what a zero sample in the 1-bit and 16-bit grey cases loads as.
constexpr LICE_pixel kOpaque = LICE_RGBA(0, 0, 0, 255);

class LicePng : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilo-png-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer;
        // the ASSERT stops the test before anything is written to an empty folder path.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps remove_all from throwing during teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The loops below reuse one name for every case; the std::ofstream in save truncates, so each
    // case sees only its own bytes.
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = (fs::path(folder) / name).string();
        save(path, contents);
        return path;
    }

    std::string folder;
};

// Reads through LICE_GetPixel rather than the raw bits, so any padding at the end of a row is
// never compared.
std::vector<LICE_pixel> pixelsOf(const LICE_IBitmap& bmp) {
    std::vector<LICE_pixel> out;
    for (int y = 0; y < bmp.getHeight(); ++y)
        for (int x = 0; x < bmp.getWidth(); ++x)
            out.push_back(LICE_GetPixel(&bmp, x, y));
    return out;
}

TEST_F(LicePng, RoundTripIsExactByteForByte) {
    LICE_MemBitmap bmp(2, 1, 4); // rows padded: the writer must honour the row span
    // Memory order B, G, R, A.
    const unsigned char bytes[] = {0, 128, 255, 128, 16, 32, 48, 255};
    // Height is 1, so these eight bytes are the bitmap's only two pixels.
    std::memcpy(bmp.getBits(), bytes, sizeof bytes);
    const std::string path = (fs::path(folder) / "two.png").string();
    ASSERT_TRUE(LICE_WritePNG(path.c_str(), &bmp, true));

    std::unique_ptr<LICE_IBitmap> back(LICE_LoadPNG(path.c_str()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getWidth(), 2);
    ASSERT_EQ(back->getHeight(), 1);
    // A raw byte compare, so the first pixel's alpha of 128 must come back unchanged, with its
    // colours neither premultiplied nor rounded.
    EXPECT_EQ(std::memcmp(back->getBits(), bytes, sizeof bytes), 0);

    // Without alpha the same colours come back opaque.
    ASSERT_TRUE(LICE_WritePNG(path.c_str(), &bmp, false));
    back.reset(LICE_LoadPNG(path.c_str()));
    ASSERT_TRUE(back);
    // Memory bytes B=0, G=128, R=255 read back as LICE_RGBA(255, 128, 0), and the written alpha of
    // 128 is replaced by 255.
    EXPECT_EQ(pixelsOf(*back),
              (std::vector<LICE_pixel>{LICE_RGBA(255, 128, 0, 255), LICE_RGBA(48, 32, 16, 255)}));
}

TEST_F(LicePng, LoadsIntoAGivenBitmap) {
    LICE_MemBitmap source(3, 2);
    for (int i = 0; i < 6; ++i)
        source.getBits()[(i / 3) * source.getRowSpan() + i % 3] = LICE_RGBA(i * 40, 255 - i, i, 255 - i * 3);
    const std::string path = (fs::path(folder) / "three.png").string();
    ASSERT_TRUE(LICE_WritePNG(path.c_str(), &source));

    LICE_SysBitmap target(40, 40);
    // The given 40x40 bitmap is returned and resized to the file's 3x2.
    EXPECT_EQ(LICE_LoadPNG(path.c_str(), &target), &target);
    EXPECT_EQ(target.getWidth(), 3);
    EXPECT_EQ(target.getHeight(), 2);
    EXPECT_EQ(pixelsOf(target), pixelsOf(source));
}

TEST_F(LicePng, EveryColourTypeAndDepthLoadsAsEightBitBGRA) {
    // Palette entry 0 is red, 1 green and 2 blue, so the samples {2, 0, 1} below read as blue,
    // red, green.
    const std::string plte = chunk("PLTE", bytes({255, 0, 0, 0, 255, 0, 0, 0, 255}));
    std::vector<uint16_t> rgb9x9;
    std::vector<LICE_pixel> rgb9x9Pixels;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // x * 28 is at most 224 and x * y at most 64, so every sample fits in 8 bits.
            rgb9x9.insert(rgb9x9.end(), {uint16_t(x * 28), uint16_t(y * 28), uint16_t((x * y) & 0xff)});
            rgb9x9Pixels.push_back(LICE_RGBA(x * 28, y * 28, (x * y) & 0xff, 255));
        }
    struct KindCase {
        std::string name;
        std::string file;
        int width;
        std::vector<LICE_pixel> expected;
    };
    // In the tRNS cases a palette's entries take alpha in order (entry 0 gets 0, entry 1 gets 128,
    // entry 2 stays 255), while grey and colour keys are 16-bit values, so {0, 128} marks grey 128
    // transparent. For 4-bit grey the expected value scales by 17: 5 becomes 85 and 15 becomes
    // 255.
    const std::vector<KindCase> cases = {
        {"palette",
         file(3, 1, 8, kPalette, {2, 0, 1}, false, plte),
         3,
         {LICE_RGBA(0, 0, 255, 255), LICE_RGBA(255, 0, 0, 255), LICE_RGBA(0, 255, 0, 255)}},
        {"palette with transparency",
         file(3, 1, 8, kPalette, {2, 0, 1}, false, plte + chunk("tRNS", bytes({0, 128}))),
         3,
         {LICE_RGBA(0, 0, 255, 255), LICE_RGBA(255, 0, 0, 0), LICE_RGBA(0, 255, 0, 128)}},
        {"2-bit palette",
         file(5, 1, 2, kPalette, {0, 1, 2, 1, 0}, false, plte),
         5,
         {LICE_RGBA(255, 0, 0, 255), LICE_RGBA(0, 255, 0, 255), LICE_RGBA(0, 0, 255, 255),
          LICE_RGBA(0, 255, 0, 255), LICE_RGBA(255, 0, 0, 255)}},
        {"grey",
         file(3, 1, 8, kGrey, {0, 128, 255}),
         3,
         {LICE_RGBA(0, 0, 0, 255), LICE_RGBA(128, 128, 128, 255), LICE_RGBA(255, 255, 255, 255)}},
        {"1-bit grey",
         file(9, 1, 1, kGrey, {1, 0, 0, 1, 1, 0, 1, 0, 1}),
         9,
         {0xffffffffu, kOpaque, kOpaque, 0xffffffffu, 0xffffffffu, kOpaque, 0xffffffffu, kOpaque,
          0xffffffffu}},
        {"4-bit grey", file(2, 1, 4, kGrey, {5, 15}), 2, {LICE_RGBA(85, 85, 85, 255), 0xffffffffu}},
        {"grey with a transparent key",
         file(3, 1, 8, kGrey, {10, 128, 250}, false, chunk("tRNS", bytes({0, 128}))),
         3,
         {LICE_RGBA(10, 10, 10, 255), LICE_RGBA(128, 128, 128, 0), LICE_RGBA(250, 250, 250, 255)}},
        {"grey with alpha",
         file(2, 1, 8, kGreyAlpha, {100, 50, 200, 255}),
         2,
         {LICE_RGBA(100, 100, 100, 50), LICE_RGBA(200, 200, 200, 255)}},
        {"16-bit grey", file(2, 1, 16, kGrey, {0, 0xffff}), 2, {kOpaque, 0xffffffffu}},
        {"16-bit colour with alpha",
         file(2, 1, 16, kRGBA, {0xffff, 0, 0xffff, 0xffff, 0, 0xffff, 0, 0xffff}),
         2,
         {LICE_RGBA(255, 0, 255, 255), LICE_RGBA(0, 255, 0, 255)}},
        {"colour with a transparent key",
         file(2, 1, 8, kRGB, {1, 2, 3, 4, 5, 6}, false, chunk("tRNS", bytes({0, 4, 0, 5, 0, 6}))),
         2,
         {LICE_RGBA(1, 2, 3, 255), LICE_RGBA(4, 5, 6, 0)}},
        {"interlaced colour", file(9, 9, 8, kRGB, rgb9x9, true), 9, rgb9x9Pixels},
        {"interlaced image smaller than the first pass",
         file(1, 1, 8, kRGBA, {1, 2, 3, 4}, true),
         1,
         {LICE_RGBA(1, 2, 3, 4)}},
    };
    for (const KindCase& c : cases) {
        // Names the failing case in any message from this iteration.
        SCOPED_TRACE(c.name);
        const std::string path = write("kind.png", c.file);
        std::unique_ptr<LICE_IBitmap> bmp(LICE_LoadPNG(path.c_str()));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->getWidth(), c.width);
        EXPECT_EQ(pixelsOf(*bmp), c.expected);
    }
}

TEST_F(LicePng, BadFilesGiveNullAndLeaveTheBitmapAlone) {
    const std::string good = file(4, 4, 8, kRGB, std::vector<uint16_t>(48, 77));
    std::string badHeaderCrc = good;
    // 8 signature bytes, then 4 of length and 4 of type, then 13 of IHDR data give offset 29, the
    // checksum's first byte.
    badHeaderCrc[8 + 8 + 13] ^= 0x01; // first byte of IHDR's checksum
    std::string wideHeader = signature() + header(kLICEMaxPNGSide + 1, 1, 8, kRGB, false) + chunk("IEND", "");
    struct BadCase {
        std::string name;
        std::string contents;
    };
    // In "image data one row short", a 2x2 8-bit grey image needs two rows of one filter byte plus
    // two samples, 6 bytes in all, but gets only 3.
    const std::vector<BadCase> cases = {
        {"empty file", ""},
        {"a short text", "hello"},
        {"signature only", signature()},
        {"cut inside the image data", good.substr(0, good.size() - 20)},
        {"header checksum wrong", badHeaderCrc},
        {"zero width", signature() + header(0, 4, 8, kRGB, false) + chunk("IEND", "")},
        {"zero height", signature() + header(4, 0, 8, kRGB, false) + chunk("IEND", "")},
        {"too wide", wideHeader},
        {"too tall", signature() + header(1, kLICEMaxPNGSide + 1, 8, kGrey, false) + chunk("IEND", "")},
        {"too many pixels", signature() + header(8193, 8193, 8, kGrey, false) + chunk("IEND", "")},
        {"width beyond 2^31", signature() + header(0x80000001u, 1, 8, kGrey, false) + chunk("IEND", "")},
        {"impossible bit depth", file(2, 2, 3, kGrey, {0, 1, 2, 3})},
        {"image data not compressed",
         signature() + header(2, 2, 8, kGrey, false) + chunk("IDAT", "garbage!") + chunk("IEND", "")},
        {"image data one row short", signature() + header(2, 2, 8, kGrey, false) +
                                         chunk("IDAT", compressed(bytes({0, 1, 2}))) + chunk("IEND", "")},
        {"palette image without a palette", file(2, 1, 8, kPalette, {0, 1})},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("x.png", c.contents);
        LICE_MemBitmap bmp(2, 2);
        // A marker colour, so a failed load that resized or wrote to the bitmap shows up in the
        // checks below.
        LICE_Clear(&bmp, 0x12345678u);
        EXPECT_EQ(LICE_LoadPNG(path.c_str(), &bmp), nullptr);
        // Each file is also loaded without a target, which must fail as well.
        EXPECT_EQ(LICE_LoadPNG(path.c_str()), nullptr);
        EXPECT_EQ(bmp.getWidth(), 2);
        EXPECT_EQ(pixelsOf(bmp), std::vector<LICE_pixel>(4, 0x12345678u));
    }
    // A missing file, a folder and a null path must each give null.
    EXPECT_EQ(LICE_LoadPNG((fs::path(folder) / "missing.png").c_str()), nullptr);
    EXPECT_EQ(LICE_LoadPNG(folder.c_str()), nullptr);
    EXPECT_EQ(LICE_LoadPNG(nullptr), nullptr);
}

TEST_F(LicePng, TheLargestSidesStillLoad) {
    // w * h equals kLICEMaxPNGSide in both shapes, so the same run of 1-bit white samples fills
    // either image exactly.
    for (const auto& size : std::vector<std::pair<int, int>>{{kLICEMaxPNGSide, 1}, {1, kLICEMaxPNGSide}}) {
        const std::string path = write(
            "edge.png", file(size.first, size.second, 1, kGrey, std::vector<uint16_t>(kLICEMaxPNGSide, 1)));
        std::unique_ptr<LICE_IBitmap> bmp(LICE_LoadPNG(path.c_str()));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->getWidth(), size.first);
        // The far corner is the last sample decoded, so its white shows that the whole row or
        // column was read.
        EXPECT_EQ(LICE_GetPixel(bmp.get(), size.first - 1, size.second - 1), 0xffffffffu);
    }
}

TEST_F(LicePng, WritingNeedsPixelsAndAPlace) {
    LICE_MemBitmap empty, one(1, 1);
    EXPECT_FALSE(LICE_WritePNG((fs::path(folder) / "e.png").c_str(), &empty));
    // The folder does not exist, so the file cannot be created.
    EXPECT_FALSE(LICE_WritePNG((fs::path(folder) / "no-such-folder" / "o.png").c_str(), &one));
    EXPECT_FALSE(LICE_WritePNG(nullptr, &one));
    EXPECT_FALSE(fs::exists(fs::path(folder) / "e.png"));
}

} // namespace
