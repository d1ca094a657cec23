// Stand-in for the LICE raster kit: 32-bit bitmaps in memory, blits, fills, lines and PNG files.
#pragma once

#include <cstdint>
#include <memory>

// 0xAARRGGBB, not premultiplied. In memory on a little-endian machine a pixel reads B, G, R, A,
// the layout of a 24-bit TrueColor X11 image at 32 bits per pixel.
typedef uint32_t LICE_pixel;

#define LICE_RGBA(r, g, b, a)                                                                                \
    (((LICE_pixel)((a)&0xff) << 24) | ((LICE_pixel)((r)&0xff) << 16) | ((LICE_pixel)((g)&0xff) << 8) |       \
     (LICE_pixel)((b)&0xff))
#define LICE_GETB(p) ((int)((p)&0xff))
#define LICE_GETG(p) ((int)(((p) >> 8) & 0xff))
#define LICE_GETR(p) ((int)(((p) >> 16) & 0xff))
#define LICE_GETA(p) ((int)(((p) >> 24) & 0xff))

// Blend modes: the low byte picks the operation, LICE_BLIT_USE_ALPHA scales the weight by the
// source pixel's alpha. An unknown operation draws as COPY.
#define LICE_BLIT_MODE_MASK 0xff
#define LICE_BLIT_MODE_COPY 0
#define LICE_BLIT_MODE_ADD 1
#define LICE_BLIT_MODE_DODGE 2
#define LICE_BLIT_USE_ALPHA 0x100

class LICE_IBitmap {
public:
    virtual ~LICE_IBitmap() = default;

    // Row r starts at getBits() + r * getRowSpan(). Null while the bitmap is empty.
    virtual LICE_pixel* getBits() = 0;
    virtual const LICE_pixel* getBits() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Pixels from the start of one row to the start of the next (>= width).
    virtual int getRowSpan() const = 0;
    // Returns true when the size changed. A changed bitmap is cleared to 0 (transparent black);
    // a size it cannot hold leaves it 0 x 0.
    virtual bool resize(int w, int h) = 0;
};

// A bitmap in plain memory. Rows are padded to a multiple of rowAlign pixels (0 or 1: none).
class LICE_MemBitmap : public LICE_IBitmap {
public:
    explicit LICE_MemBitmap(int w = 0, int h = 0, unsigned int rowAlign = 4);
    LICE_MemBitmap(const LICE_MemBitmap&) = delete;
    LICE_MemBitmap& operator=(const LICE_MemBitmap&) = delete;

    LICE_pixel* getBits() override { return bits.get(); }
    const LICE_pixel* getBits() const override { return bits.get(); }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getRowSpan() const override { return rowSpan; }
    bool resize(int w, int h) override;

private:
    std::unique_ptr<LICE_pixel[]> bits;
    int width = 0;
    int height = 0;
    int rowSpan = 0;
    unsigned int rowAlign;
};

// The editor's off-screen surface. On this platform it is plain memory too, which the window
// layer shows as it is.
class LICE_SysBitmap : public LICE_MemBitmap {
public:
    explicit LICE_SysBitmap(int w = 0, int h = 0) : LICE_MemBitmap(w, h, 4) {}
};

// A rectangle of another bitmap's pixels, as a bitmap of its own whose (0, 0) is the rectangle's
// top-left corner: drawing into it changes nothing of the parent outside the rectangle. The
// rectangle is limited to the parent as it is when made (left() and top() tell where it then
// starts); the parent must keep its size and outlive it. It cannot be resized.
class LICE_SubBitmap : public LICE_IBitmap {
public:
    LICE_SubBitmap(LICE_IBitmap* parent, int x, int y, int w, int h);

    LICE_pixel* getBits() override;
    const LICE_pixel* getBits() const override;
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getRowSpan() const override { return parent ? parent->getRowSpan() : 0; }
    bool resize(int, int) override { return false; }

    int left() const { return x; }
    int top() const { return y; }

private:
    LICE_IBitmap* parent;
    int x = 0, y = 0, width = 0, height = 0;
};

// Every call below clips to the bitmaps it touches and reads or writes nothing outside them,
// whatever the coordinates and sizes. alpha is the weight, limited to 0..1 (NaN counts as 0).
//
// Blend rule, per pixel: a = alpha, or alpha * (source alpha) / 255 with LICE_BLIT_USE_ALPHA;
// k = (int)(a * 256 + 0.5); then for each channel d (destination) and s (source):
//   COPY:  (d * (256 - k) + s * k + 128) >> 8, alpha channel included;
//   ADD:   min(255, d + ((s * k + 128) >> 8)), destination alpha kept;
//   DODGE: t = min(255, d * 256 / (256 - s)), then (d * (256 - k) + t * k + 128) >> 8,
//          destination alpha kept.

// Unscaled copy of src's (srcx, srcy, w, h) to dest at (dstx, dsty). Parts of the source
// rectangle outside src are neither read nor drawn. A blit of a bitmap onto itself draws nothing.
void LICE_Blit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int w,
               int h, float alpha, int mode);

// colour is the source pixel. w <= 0 or h <= 0 draws nothing.
void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel colour, float alpha, int mode);

// A one-pixel line from (x1, y1) to (x2, y2), both end points included. Along the longer axis
// every pixel is set once; the other coordinate is the exact one rounded half up, as Bresenham's
// midpoint rule gives. antialias is accepted and ignored.
void LICE_Line(LICE_IBitmap* dest, int x1, int y1, int x2, int y2, LICE_pixel colour, float alpha, int mode,
               bool antialias);

// Sets every pixel to colour, as it is.
void LICE_Clear(LICE_IBitmap* dest, LICE_pixel colour);

// The pixel at (x, y), or 0 outside the bitmap.
LICE_pixel LICE_GetPixel(const LICE_IBitmap* bmp, int x, int y);

// Largest PNG image that loads; larger ones are refused as corrupt input would be.
constexpr int kLICEMaxPNGSide = 16384;
constexpr long long kLICEMaxPNGPixels = 64LL * 1024 * 1024;

// Reads a PNG file of any colour type, bit depth and interlacing as 8-bit pixels. With bmp, bmp
// is resized and filled and returned; without, a new LICE_MemBitmap the caller owns. A file that
// is missing, corrupt, truncated, empty or too large gives null and leaves bmp as it was.
LICE_IBitmap* LICE_LoadPNG(const char* path, LICE_IBitmap* bmp = nullptr);

// Writes bmp as an 8-bit PNG file, with its alpha channel or, without, as an opaque image.
// Returns false when nothing could be written (an empty bitmap included), with errno saying why.
bool LICE_WritePNG(const char* path, const LICE_IBitmap* bmp, bool withAlpha = true);
