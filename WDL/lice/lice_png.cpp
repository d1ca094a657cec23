// Stand-in for the LICE raster kit's PNG reader and writer, over libpng's simplified API (which
// reports failures through return values, so no setjmp is needed here).
#include "lice/lice.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Frees libpng's read state however the read ends.
struct ImageGuard {
    png_image& image;
    ~ImageGuard() { png_image_free(&image); }
};

} // namespace

LICE_IBitmap* LICE_LoadPNG(const char* path, LICE_IBitmap* bmp) {
    if (!path) return nullptr;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{image};
    if (!png_image_begin_read_from_file(&image, path)) return nullptr;

    const long long w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || w > kLICEMaxPNGSide || h > kLICEMaxPNGSide || w * h > kLICEMaxPNGPixels)
        return nullptr;
    // Every colour type, depth and transparency arrives as straight 8-bit B, G, R, A: the memory
    // order of LICE_pixel.
    image.format = PNG_FORMAT_BGRA;
    std::unique_ptr<LICE_pixel[]> pixels(new (std::nothrow) LICE_pixel[w * h]);
    if (!pixels) return nullptr;
    if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) return nullptr;

    std::unique_ptr<LICE_IBitmap> made;
    LICE_IBitmap* out = bmp;
    if (!out) {
        made.reset(new (std::nothrow) LICE_MemBitmap());
        out = made.get();
        if (!out) return nullptr;
    }
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    out->resize(iw, ih);
    if (out->getWidth() != iw || out->getHeight() != ih || !out->getBits()) return nullptr;
    for (int row = 0; row < ih; ++row)
        std::memcpy(out->getBits() + static_cast<long long>(row) * out->getRowSpan(), pixels.get() + row * w,
                    sizeof(LICE_pixel) * iw);
    made.release();
    return out;
}

bool LICE_WritePNG(const char* path, const LICE_IBitmap* bmp, bool withAlpha) {
    if (!path || !bmp || !bmp->getBits() || bmp->getWidth() <= 0 || bmp->getHeight() <= 0) {
        errno = EINVAL;
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bmp->getWidth());
    image.height = static_cast<png_uint_32>(bmp->getHeight());
    image.format = PNG_FORMAT_BGRA;
    // The file's own error (a folder that does not exist, no permission, a full disk) is in errno;
    // one of the encoder's is not.
    auto write = [&](const void* pixels, png_int_32 rowStride) {
        errno = 0;
        if (png_image_write_to_file(&image, path, 0, pixels, rowStride, nullptr) != 0) return true;
        if (errno == 0) errno = EIO;
        return false;
    };
    if (withAlpha) {
        // The row stride counts components: four per pixel.
        return write(bmp->getBits(), bmp->getRowSpan() * 4);
    }
    // Opaque: the same pixels with alpha 255.
    const long long w = bmp->getWidth(), h = bmp->getHeight();
    std::unique_ptr<LICE_pixel[]> opaque(new (std::nothrow) LICE_pixel[w * h]);
    if (!opaque) {
        errno = ENOMEM;
        return false;
    }
    for (long long row = 0; row < h; ++row) {
        const LICE_pixel* s = bmp->getBits() + row * bmp->getRowSpan();
        for (long long x = 0; x < w; ++x)
            opaque[row * w + x] = s[x] | 0xff000000u;
    }
    return write(opaque.get(), 0);
}
