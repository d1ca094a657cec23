// Fuzz target: the PNG reader over any bytes, as an image file from outside would hand them over.
// A file either loads whole, within the size limits, and survives a write and a second read
// unchanged, or gives null and leaves a bitmap it was asked to fill untouched.
#include "fuzz/FuzzInput.h"

#include "lice/lice.h"

#include <cstdio>
#include <string>

namespace {

constexpr LICE_pixel kUntouched = 0x5a3c1e0fu;

bool samePixels(const LICE_IBitmap& a, const LICE_IBitmap& b) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (LICE_GetPixel(&a, x, y) != LICE_GetPixel(&b, x, y)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzScratchFolder() + "/input.png";
    const std::string again = fuzzScratchFolder() + "/again.png";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        FUZZ_CHECK(f, "cannot write %s", path.c_str());
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    LICE_MemBitmap existing(3, 2);
    LICE_Clear(&existing, kUntouched);
    LICE_IBitmap* filled = LICE_LoadPNG(path.c_str(), &existing);
    LICE_IBitmap* made = LICE_LoadPNG(path.c_str());

    FUZZ_CHECK((filled != nullptr) == (made != nullptr), "loading into a bitmap and loading anew disagree");
    if (!made) {
        FUZZ_CHECK(existing.getWidth() == 3 && existing.getHeight() == 2, "a failed load resized the bitmap");
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                FUZZ_CHECK(LICE_GetPixel(&existing, x, y) == kUntouched, "a failed load changed a pixel");
        return 0;
    }
    FUZZ_CHECK(filled == &existing, "loading into a bitmap returned another one");
    const long long w = made->getWidth(), h = made->getHeight();
    FUZZ_CHECK(w > 0 && h > 0 && w <= kLICEMaxPNGSide && h <= kLICEMaxPNGSide && w * h <= kLICEMaxPNGPixels,
               "loaded a %lld x %lld image", w, h);
    FUZZ_CHECK(samePixels(*made, existing), "the two loads differ");

    FUZZ_CHECK(LICE_WritePNG(again.c_str(), made, true), "cannot write the loaded image back");
    LICE_IBitmap* reread = LICE_LoadPNG(again.c_str());
    FUZZ_CHECK(reread && samePixels(*made, *reread), "the written image reads back differently");
    delete reread;
    delete made;
    return 0;
}
