/*
 * Draws antialiased shapes and text into one frame of a bitmap. Each shape builder returns a
 * closure giving a signed distance in pixels, negative inside, and the unite, subtract and outline
 * combinators wrap such closures into new ones. fill, fillGradient and text turn a distance or a
 * glyph bitmap into per-pixel coverage and hand it to blendPixel, which clips to the frame and
 * composites onto the bitmap rows starting at the frame's top. The font folder is process-wide
 * state read afresh by every text call, so setFontFolder must run before the text it should
 * affect.
 */
#include "Painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// Kept in a function-local static so setFontFolder can replace it; text reads it anew on each
// call.
std::string& fontFolder() {
    static std::string folder = "/usr/share/fonts/truetype/crosextra";
    return folder;
}

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

} // namespace

namespace shape {

// Exact distance: 0 on the rim, -radius at the centre.
Distance circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Distance roundRect(float left, float top, float right, float bottom, float radius) {
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    return [=](float x, float y) {
        float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        // Outside the inner box only the positive parts of qx and qy count, giving the distance to
        // the nearest corner or side; inside it the next line adds the least negative of the two.
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Distance segment(float x1, float y1, float x2, float y2, float width) {
    return [=](float x, float y) {
        float dx = x2 - x1, dy = y2 - y1;
        float len2 = dx * dx + dy * dy;
        // t projects the point onto the segment and is clamped to 0..1, so past either end the
        // distance is taken to the end point, which gives the round caps; a zero-length segment
        // becomes a dot at its first point.
        float t = len2 > 0 ? clamp01(((x - x1) * dx + (y - y1) * dy) / len2) : 0;
        return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) - width / 2;
    };
}

// Angles run clockwise from straight up with y growing downward, hence sin for x and minus cos for
// y; the two end points are computed once for the round caps.
Distance arc(float cx, float cy, float radius, float a1, float a2, float width) {
    auto pointAt = [=](float a, float& px, float& py) {
        float rad = a * kPi / 180;
        px = cx + radius * std::sin(rad);
        py = cy - radius * std::cos(rad);
    };
    float x1, y1, x2, y2;
    pointAt(a1, x1, y1);
    pointAt(a2, x2, y2);
    return [=](float x, float y) {
        // The arguments of atan2 follow the same convention, so a point directly right of the
        // centre gives 90 and one directly below gives ±180.
        float a = std::atan2(x - cx, cy - y) * 180 / kPi; // clockwise from the top, -180..180
        // Inside the span the distance is from the circle itself; outside it, from the nearer end
        // point. The span test compares against -180..180 as given, as the knobs' -135..135 does.
        if (a >= a1 && a <= a2) return std::fabs(std::hypot(x - cx, y - cy) - radius) - width / 2;
        return std::min(std::hypot(x - x1, y - y1), std::hypot(x - x2, y - y2)) - width / 2;
    };
}

Distance triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    // The sign of this cross product tells the winding, and s flips each edge's distance so the
    // inside is negative for either winding.
    float area = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    float s = area < 0 ? -1.0f : 1.0f;
    // Distance from the edge's line, negative on the triangle's side.
    auto edge = [s](float ax, float ay, float bx, float by, float x, float y) {
        float dx = bx - ax, dy = by - ay;
        return -s * (dx * (y - ay) - dy * (x - ax)) / std::hypot(dx, dy);
    };
    return [=](float x, float y) {
        // The largest of the three edge-line distances is negative only when the point lies inside
        // all three edges.
        return std::max({edge(x1, y1, x2, y2, x, y), edge(x2, y2, x3, y3, x, y), edge(x3, y3, x1, y1, x, y)});
    };
}

Distance unite(Distance a, Distance b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Distance subtract(Distance a, Distance b) {
    // Keeps the points inside a and outside b.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Distance outline(Distance a, float width) {
    // Covers a band of the given width just inside the shape's edge: the result is negative only
    // where a lies between -width and 0.
    return [=](float x, float y) { return std::fabs(a(x, y) + width / 2) - width / 2; };
}

} // namespace shape

// Source over destination, both not premultiplied: an opaque panel stays opaque under translucent
// shading, and translucent pixels of a control image keep what lies beneath them.
void Painter::blendPixel(int x, int y, PaintColour c, float coverage) {
    // The row is offset by top, so each frame of a stacked image is drawn in its own strip.
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    LICE_pixel& d = bmp->getBits()[(top + y) * bmp->getRowSpan() + x];
    // The source alpha multiplies the shape's coverage by the colour's own alpha.
    float sa = coverage * c.a / 255.0f, da = LICE_GETA(d) / 255.0f;
    float oa = sa + da * (1 - sa);
    // When both pixels are fully transparent the pixel is left as is, which also keeps the
    // division below from being by zero.
    if (oa <= 0) return;
    auto channel = [&](int sc, int dc) {
        // Each colour is weighted by its share of the result's alpha; over an opaque pixel with sa
        // = 0.5, oa is 1 and the channel is the plain average of source and destination.
        return static_cast<int>((sc * sa + dc * da * (1 - sa)) / oa + 0.5f);
    };
    d = LICE_RGBA(channel(c.r, LICE_GETR(d)), channel(c.g, LICE_GETG(d)), channel(c.b, LICE_GETB(d)),
                  static_cast<int>(oa * 255 + 0.5f));
}

void Painter::fill(const shape::Distance& d, PaintColour c) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            blendPixel(x, y, c, clamp01(0.5f - d(x + 0.5f, y + 0.5f)));
}

void Painter::fillGradient(const shape::Distance& d, PaintColour c1, PaintColour c2, float y1, float y2) {
    for (int y = 0; y < height; ++y) {
        // The colour is fixed per row; with y1 = 1 and y2 = 21, row 10 takes (10.5 - 1) / 20 =
        // 0.475 of the way from c1 to c2.
        PaintColour c = mixColour(c1, c2, clamp01((y + 0.5f - y1) / (y2 - y1)));
        for (int x = 0; x < width; ++x)
            blendPixel(x, y, c, clamp01(0.5f - d(x + 0.5f, y + 0.5f)));
    }
}

void Painter::rect(int x, int y, int w, int h, PaintColour c) {
    // Clipped to the frame and drawn at full coverage.
    for (int py = std::max(y, 0); py < std::min(y + h, height); ++py)
        for (int px = std::max(x, 0); px < std::min(x + w, width); ++px)
            blendPixel(px, py, c, 1);
}

void Painter::setFontFolder(const std::string& folder) {
    fontFolder() = folder;
}

void Painter::text(const std::string& s, float x, float baseline, int pixelSize, bool bold, PaintColour c,
                   int align) {
    // The library is created on the first call and kept for later calls; if it cannot start, no
    // text is drawn.
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) return;
    std::string path = fontFolder() + (bold ? "/Carlito-Bold.ttf" : "/Carlito-Regular.ttf");
    FT_Face face = nullptr;
    // The face is opened on each call from the current font folder; a missing file draws nothing.
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    int widthPx = 0;
    // The first pass sums the rounded advances (26.6 fixed point, so +32 and >>6 round to whole
    // pixels) to find the text's width for alignment.
    for (unsigned char ch : s)
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
            widthPx += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    // With align 0, x = 100 and a width of 40, the pen starts at 80; with align 1 it starts at 60.
    int pen = static_cast<int>(std::lround(align < 0 ? x : (align > 0 ? x - widthPx : x - widthPx / 2.0f)));
    int base = static_cast<int>(std::lround(baseline));
    for (unsigned char ch : s) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        // Each glyph bitmap sits bitmap_left right of the pen and bitmap_top above the baseline;
        // pitch gives the byte stride of its rows.
        for (unsigned gy = 0; gy < g->bitmap.rows; ++gy)
            for (unsigned gx = 0; gx < g->bitmap.width; ++gx) {
                float cov = g->bitmap.buffer[gy * static_cast<unsigned>(g->bitmap.pitch) + gx] / 255.0f;
                blendPixel(pen + g->bitmap_left + static_cast<int>(gx),
                           base - g->bitmap_top + static_cast<int>(gy), c, cov);
            }
        pen += static_cast<int>((g->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
}
