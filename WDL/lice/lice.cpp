// Stand-in for the LICE raster kit's bitmaps and drawing calls.
#include "lice/lice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Far beyond any editor surface or image, and small enough that every row offset fits an int.
constexpr long long kMaxBitmapPixels = 1LL << 28;

// Turns a weight in 0..1 into k in 0..256, rounding half up: 0.5 gives 128 (128.5 truncates), 1
// gives 256, and 1/512 rounds to 1 instead of vanishing.
int weightedK(double a) {
    return static_cast<int>(a * 256.0 + 0.5);
}

double limitWeight(float alpha) {
    // "alpha > 0" is false for NaN and for negatives, so both land on 0 here; anything above 1
    // becomes 1, which keeps k inside 0..256.
    if (!(alpha > 0.0f)) return 0.0; // NaN too
    return alpha > 1.0f ? 1.0 : alpha;
}

// The COPY rule for all four channels at once, two per 32-bit word (red with blue, alpha with
// green): each 16-bit lane holds at most 255 * 256 + 128 < 65536, so no lane carries into the
// next and the result equals the per-channel formula exactly.
constexpr uint32_t kLanes = 0x00ff00ffu;
constexpr uint32_t kLaneHalves = 0x00800080u;

// The source's share of each lane pair, with the rounding half added.
uint32_t sourceShareRB(LICE_pixel s, int k) {
    return (s & kLanes) * static_cast<uint32_t>(k) + kLaneHalves;
}
// Shifting down by 8 puts green in the low lane and alpha in the high lane, so the same mask and
// multiply serve both pairs.
uint32_t sourceShareAG(LICE_pixel s, int k) {
    return ((s >> 8) & kLanes) * static_cast<uint32_t>(k) + kLaneHalves;
}

LICE_pixel copyPacked(LICE_pixel d, uint32_t shareRB, uint32_t shareAG, uint32_t inverseK) {
    const uint32_t rb = (((d & kLanes) * inverseK + shareRB) >> 8) & kLanes;
    const uint32_t ag = (((d >> 8) & kLanes) * inverseK + shareAG) & ~kLanes;
    return rb | ag;
}

// Saturates instead of wrapping: d 200, s 100, k 256 adds (25600 + 128) >> 8 = 100 and gives 255,
// not 300.
int addChannel(int d, int s, int k) {
    return std::min(255, d + ((s * k + 128) >> 8));
}

int dodgeChannel(int d, int s, int k) {
    // 256 - s is 1..256 because s is a byte, so there is no division by zero. d 100 with s 128
    // brightens to t = 200, and s 255 pushes any non-zero d to 255.
    const int t = std::min(255, d * 256 / (256 - s));
    return (d * (256 - k) + t * k + 128) >> 8;
}

// Op is a template argument, so each instance keeps one branch and the per-pixel loops carry no
// test on the mode.
template <int Op> LICE_pixel blend(LICE_pixel d, LICE_pixel s, int k) {
    if (Op == LICE_BLIT_MODE_COPY) {
        // At k 256 the COPY rule gives (s * 256 + 128) >> 8 = s for every channel, so the source
        // is returned whole.
        if (k == 256) return s;
        return copyPacked(d, sourceShareRB(s, k), sourceShareAG(s, k), static_cast<uint32_t>(256 - k));
    } else if (Op == LICE_BLIT_MODE_ADD) {
        return LICE_RGBA(addChannel(LICE_GETR(d), LICE_GETR(s), k), addChannel(LICE_GETG(d), LICE_GETG(s), k),
                         addChannel(LICE_GETB(d), LICE_GETB(s), k), LICE_GETA(d));
    } else {
        return LICE_RGBA(dodgeChannel(LICE_GETR(d), LICE_GETR(s), k),
                         dodgeChannel(LICE_GETG(d), LICE_GETG(s), k),
                         dodgeChannel(LICE_GETB(d), LICE_GETB(s), k), LICE_GETA(d));
    }
}

int operationOf(int mode) {
    // Only the low byte names the operation: 0x101 is ADD with the alpha flag, while 0x103 or any
    // other unknown byte falls back to COPY.
    const int op = mode & LICE_BLIT_MODE_MASK;
    return op == LICE_BLIT_MODE_ADD || op == LICE_BLIT_MODE_DODGE ? op : LICE_BLIT_MODE_COPY;
}

// The k of a single colour (fills and lines).
int weightOfColour(float alpha, int mode, LICE_pixel colour) {
    const double w = limitWeight(alpha);
    // With LICE_BLIT_USE_ALPHA the colour's own alpha scales the weight: alpha 1 with a colour
    // alpha of 128 gives 128 / 255 * 256 + 0.5, so k = 129.
    return weightedK(mode & LICE_BLIT_USE_ALPHA ? w * LICE_GETA(colour) / 255.0 : w);
}

// The k of one source pixel: a table over its alpha with LICE_BLIT_USE_ALPHA, else one value.
struct Weights {
    // With the alpha flag the 256 weights are worked out once per blit, so each pixel costs one
    // table lookup instead of a floating-point product.
    Weights(float alpha, int mode) : useAlpha(mode & LICE_BLIT_USE_ALPHA) {
        const double w = limitWeight(alpha);
        plain = weightedK(w);
        if (useAlpha)
            for (int a = 0; a < 256; ++a)
                byAlpha[a] = weightedK(w * a / 255.0);
    }
    int of(LICE_pixel s) const { return useAlpha ? byAlpha[LICE_GETA(s)] : plain; }
    // The table rises with the alpha byte, so a zero at 255 means every entry is zero and nothing
    // can be drawn.
    bool none() const { return useAlpha ? byAlpha[255] == 0 : plain == 0; }

    bool useAlpha;
    int plain;
    int byAlpha[256] = {};
};

// A rectangle already clipped to the bitmaps: every coordinate and size fits in them.
struct Span {
    int dstx, dsty, srcx, srcy, w, h;
};

template <int Op>
void blitRows(LICE_IBitmap* dest, const LICE_IBitmap* src, const Span& r, const Weights& weights) {
    // Each row's start comes from the row span, so padding past the width is neither read nor
    // written.
    const int dspan = dest->getRowSpan(), sspan = src->getRowSpan();
    for (int row = 0; row < r.h; ++row) {
        LICE_pixel* d = dest->getBits() + static_cast<long long>(r.dsty + row) * dspan + r.dstx;
        const LICE_pixel* s = src->getBits() + static_cast<long long>(r.srcy + row) * sspan + r.srcx;
        // A full-weight COPY without the alpha table gives every pixel as the source, so the row
        // is copied in one block.
        if (Op == LICE_BLIT_MODE_COPY && !weights.useAlpha && weights.plain == 256) {
            std::memcpy(d, s, sizeof(LICE_pixel) * r.w);
            continue;
        }
        for (int x = 0; x < r.w; ++x) {
            const int k = weights.of(s[x]);
            // A k of 0 leaves every rule at d ((d * 256 + 128) >> 8 = d for COPY and DODGE, d + 0
            // for ADD), so these pixels are skipped.
            if (k == 0) continue;
            d[x] = blend<Op>(d[x], s[x], k);
        }
    }
}

template <int Op> void fillRows(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel colour, int k) {
    const int span = dest->getRowSpan();
    for (int row = 0; row < h; ++row) {
        LICE_pixel* d = dest->getBits() + static_cast<long long>(y + row) * span + x;
        if (Op == LICE_BLIT_MODE_COPY && k == 256) {
            std::fill(d, d + w, colour);
            continue;
        }
        if (Op == LICE_BLIT_MODE_COPY) {
            // The colour's half of the COPY sum is the same for every pixel, so it is made once
            // per row and each pixel adds only its destination part.
            const uint32_t shareRB = sourceShareRB(colour, k), shareAG = sourceShareAG(colour, k);
            const uint32_t inverseK = static_cast<uint32_t>(256 - k);
            for (int i = 0; i < w; ++i)
                d[i] = copyPacked(d[i], shareRB, shareAG, inverseK);
            continue;
        }
        for (int i = 0; i < w; ++i)
            d[i] = blend<Op>(d[i], colour, k);
    }
}

// Clips [start, start + size) to [0, limit); false when nothing is left. In 64 bits, so no sum
// of ints can overflow.
bool clip1D(long long& start, long long& size, long long limit) {
    // A negative start eats into the size: start -5, size 10, limit 3 becomes start 0, size 5,
    // then size 3. A start at or past limit, or a size that was not positive, leaves size <= 0.
    if (start < 0) {
        size += start;
        start = 0;
    }
    size = std::min(size, limit - start);
    return size > 0;
}

bool hasPixels(const LICE_IBitmap* bmp) {
    // A null bitmap, a null pixel pointer and a zero width or height all count as nothing to draw
    // or read.
    return bmp && bmp->getBits() && bmp->getWidth() > 0 && bmp->getHeight() > 0;
}

} // namespace

LICE_MemBitmap::LICE_MemBitmap(int w, int h, unsigned int rowAlign) : rowAlign(rowAlign) {
    // A 0 x 0 request matches the empty starting state, so resize returns early and no memory is
    // taken.
    resize(w, h);
}

bool LICE_MemBitmap::resize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // An unchanged size keeps the pixels; only a real change clears them.
    if (w == width && h == height) return false;
    const long long align = rowAlign > 1 ? rowAlign : 1;
    // Rows round up to the alignment: w 10 with rowAlign 4 gives a span of 12 pixels. The sum is
    // in 64 bits, so a width near the int limit cannot overflow.
    const long long span = (w + align - 1) / align * align;
    // The old pixels are freed before the new ones are asked for, so the two never take memory at
    // once; from here on any failure leaves the bitmap 0 x 0.
    bits.reset();
    width = height = rowSpan = 0;
    // Returns true although the result is 0 x 0: the size did change, just not to the one
    // requested.
    if (span * h > kMaxBitmapPixels) return true;
    // A side of 0 skips the allocation, but the sides below are still recorded and getBits stays
    // null.
    if (span * h > 0) {
        // The () zero-fills the array, giving the transparent black the header promises; nothrow
        // turns running out of memory into a null checked next.
        bits.reset(new (std::nothrow) LICE_pixel[span * h]());
        if (!bits) return true;
    }
    width = w;
    height = h;
    rowSpan = static_cast<int>(span);
    return true;
}

LICE_SubBitmap::LICE_SubBitmap(LICE_IBitmap* parent, int x, int y, int w, int h) : parent(parent) {
    if (!hasPixels(parent)) return;
    // Clipped in 64 bits so x + w cannot overflow: with a parent 100 wide, x -10 and w 30 give
    // columns 0..19, width 20 and left() 0.
    long long l = x, t = y, r = static_cast<long long>(x) + w, b = static_cast<long long>(y) + h;
    l = std::max(l, 0LL);
    t = std::max(t, 0LL);
    r = std::min(r, static_cast<long long>(parent->getWidth()));
    b = std::min(b, static_cast<long long>(parent->getHeight()));
    // No overlap with the parent leaves the sub-bitmap 0 x 0 and its getBits null.
    if (r <= l || b <= t) return;
    this->x = static_cast<int>(l);
    this->y = static_cast<int>(t);
    width = static_cast<int>(r - l);
    height = static_cast<int>(b - t);
}

LICE_pixel* LICE_SubBitmap::getBits() {
    if (!width || !height) return nullptr;
    // Points into the parent's memory and uses the parent's row span, so row r of this bitmap is
    // row top() + r of the parent.
    return parent->getBits() + static_cast<long long>(y) * parent->getRowSpan() + x;
}

const LICE_pixel* LICE_SubBitmap::getBits() const {
    if (!width || !height) return nullptr;
    return parent->getBits() + static_cast<long long>(y) * parent->getRowSpan() + x;
}

void LICE_Blit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int w,
               int h, float alpha, int mode) {
    if (!hasPixels(dest) || !hasPixels(src) || dest == src) return;
    long long dx = dstx, dy = dsty, sx = srcx, sy = srcy, ww = w, hh = h;
    // Clipping the source and then the destination moves the other rectangle along with it.
    long long before = sx;
    // Example: srcx -3, w 10, dstx 5, a source 100 wide and a destination 10 wide. The source clip
    // gives sx 0 and width 7 and moves dx to 8; the destination clip then cuts the width to 2, and
    // sx stays 0.
    if (!clip1D(sx, ww, src->getWidth())) return;
    dx += sx - before;
    before = dx;
    if (!clip1D(dx, ww, dest->getWidth())) return;
    sx += dx - before;
    before = sy;
    if (!clip1D(sy, hh, src->getHeight())) return;
    dy += sy - before;
    before = dy;
    if (!clip1D(dy, hh, dest->getHeight())) return;
    sy += dy - before;

    // Built only after clipping, so a blit that clips away never fills the table; a weight that
    // rounds to 0 everywhere ends the call here.
    const Weights weights(alpha, mode);
    if (weights.none()) return;
    // Every value now lies inside a bitmap's sides, so the casts to int keep them.
    const Span r{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx),
                 static_cast<int>(sy), static_cast<int>(ww), static_cast<int>(hh)};
    switch (operationOf(mode)) {
    case LICE_BLIT_MODE_ADD:
        blitRows<LICE_BLIT_MODE_ADD>(dest, src, r, weights);
        break;
    case LICE_BLIT_MODE_DODGE:
        blitRows<LICE_BLIT_MODE_DODGE>(dest, src, r, weights);
        break;
    default:
        blitRows<LICE_BLIT_MODE_COPY>(dest, src, r, weights);
        break;
    }
}

void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel colour, float alpha, int mode) {
    if (!hasPixels(dest) || w <= 0 || h <= 0) return;
    long long fx = x, fy = y, fw = w, fh = h;
    if (!clip1D(fx, fw, dest->getWidth()) || !clip1D(fy, fh, dest->getHeight())) return;
    // One k serves the whole rectangle, since every pixel gets the same colour; 0 would change
    // nothing.
    const int k = weightOfColour(alpha, mode, colour);
    if (k == 0) return;
    const int cx = static_cast<int>(fx), cy = static_cast<int>(fy), cw = static_cast<int>(fw),
              ch = static_cast<int>(fh);
    switch (operationOf(mode)) {
    case LICE_BLIT_MODE_ADD:
        fillRows<LICE_BLIT_MODE_ADD>(dest, cx, cy, cw, ch, colour, k);
        break;
    case LICE_BLIT_MODE_DODGE:
        fillRows<LICE_BLIT_MODE_DODGE>(dest, cx, cy, cw, ch, colour, k);
        break;
    default:
        fillRows<LICE_BLIT_MODE_COPY>(dest, cx, cy, cw, ch, colour, k);
        break;
    }
}

void LICE_Line(LICE_IBitmap* dest, int x1, int y1, int x2, int y2, LICE_pixel colour, float alpha, int mode,
               bool /*antialias*/) {
    if (!hasPixels(dest)) return;
    const int k = weightOfColour(alpha, mode, colour);
    if (k == 0) return;
    // The operation is found once; the switch in the loop then calls a fixed blend instance.
    const int op = operationOf(mode);

    // Walk the longer axis ("major") one pixel per step; the shorter one follows the exact line
    // rounded half up. Only the steps whose major coordinate lies inside the bitmap are visited,
    // so a line of any length costs at most one row or column.
    const bool xMajor =
        std::llabs(static_cast<long long>(x2) - x1) >= std::llabs(static_cast<long long>(y2) - y1);
    // Everything below works in (major, minor) coordinates, so one loop serves shallow and steep
    // lines; at a 45-degree slope or a single point xMajor is true.
    const long long major1 = xMajor ? x1 : y1, major2 = xMajor ? x2 : y2;
    const long long minor1 = xMajor ? y1 : x1, minor2 = xMajor ? y2 : x2;
    const long long majorLimit = xMajor ? dest->getWidth() : dest->getHeight();
    const long long minorLimit = xMajor ? dest->getHeight() : dest->getWidth();
    const long long steps = std::llabs(major2 - major1), minorRun = std::llabs(minor2 - minor1);
    const int majorDir = major2 >= major1 ? 1 : -1, minorDir = minor2 >= minor1 ? 1 : -1;

    // Example: major1 -5, 20 steps rightwards, bitmap 10 wide gives first 5 (major 0) and last 14
    // (major 9). Leftwards from major1 15, first is 6 (major 9). If first > last, nothing is
    // drawn.
    long long first, last; // step range whose major coordinate is in 0..majorLimit - 1
    if (majorDir > 0) {
        first = std::max(0LL, -major1);
        last = std::min(steps, majorLimit - 1 - major1);
    } else {
        first = std::max(0LL, major1 - (majorLimit - 1));
        last = std::min(steps, major1);
    }
    const int span = dest->getRowSpan();
    LICE_pixel* bits = dest->getBits();
    // The offset rounds i * minorRun / steps half up as (2 * i * minorRun + steps) / (2 * steps):
    // from (0, 0) to (4, 1), steps 0..4 give 0, 0, 1, 1, 1, the middle one being 0.5 rounded up.
    // With steps 0 the line is a single point, drawn once.
    for (long long i = first; i <= last; ++i) {
        // 128 bits: i * minorRun can pass 2^63 for lines between far-apart int coordinates.
        const long long offset =
            steps == 0
                ? 0
                : static_cast<long long>((static_cast<__int128>(2) * i * minorRun + steps) / (2 * steps));
        const long long major = major1 + majorDir * i, minor = minor1 + minorDir * offset;
        // The minor coordinate can lie outside while the major one is inside; only that pixel is
        // skipped and the walk goes on.
        if (minor < 0 || minor >= minorLimit) continue;
        const long long px = xMajor ? major : minor, py = xMajor ? minor : major;
        // Both px and py are inside the bitmap here, and the offset is computed in 64 bits.
        LICE_pixel& d = bits[py * span + px];
        switch (op) {
        case LICE_BLIT_MODE_ADD:
            d = blend<LICE_BLIT_MODE_ADD>(d, colour, k);
            break;
        case LICE_BLIT_MODE_DODGE:
            d = blend<LICE_BLIT_MODE_DODGE>(d, colour, k);
            break;
        default:
            d = blend<LICE_BLIT_MODE_COPY>(d, colour, k);
            break;
        }
    }
}

void LICE_Clear(LICE_IBitmap* dest, LICE_pixel colour) {
    if (!hasPixels(dest)) return;
    // Rows are filled one by one, so padding between the width and the row span is left as it was.
    const int span = dest->getRowSpan(), w = dest->getWidth();
    for (int row = 0; row < dest->getHeight(); ++row) {
        LICE_pixel* d = dest->getBits() + static_cast<long long>(row) * span;
        std::fill(d, d + w, colour);
    }
}

LICE_pixel LICE_GetPixel(const LICE_IBitmap* bmp, int x, int y) {
    // A 0 answer is also what a transparent black pixel reads as, so the two cannot be told apart.
    if (!hasPixels(bmp) || x < 0 || y < 0 || x >= bmp->getWidth() || y >= bmp->getHeight()) return 0;
    return bmp->getBits()[static_cast<long long>(y) * bmp->getRowSpan() + x];
}
