// Antialiased shapes and text for the image generators, drawn into raster-kit bitmaps: a shape is a
// signed distance (negative inside, in pixels), and its coverage at a pixel centre is 0.5 - distance,
// limited to 0..1.
#pragma once

#include "lice/lice.h"

#include <functional>
#include <string>

struct PaintColour {
    int r, g, b, a;
};

inline PaintColour mixColour(PaintColour x, PaintColour y, float t) {
    auto m = [t](int p, int q) { return static_cast<int>(p + (q - p) * t + 0.5f); };
    return {m(x.r, y.r), m(x.g, y.g), m(x.b, y.b), m(x.a, y.a)};
}

namespace shape {
using Distance = std::function<float(float x, float y)>;
Distance circle(float cx, float cy, float radius);
Distance roundRect(float left, float top, float right, float bottom, float radius);
// A stroke of the given width along the segment, with round ends.
Distance segment(float x1, float y1, float x2, float y2, float width);
// An arc of the circle (cx, cy, radius) from angle a1 to a2 (degrees clockwise from the top, a1 < a2),
// stroked with the given width, with round ends.
Distance arc(float cx, float cy, float radius, float a1, float a2, float width);
// A convex polygon of three points, in either winding.
Distance triangle(float x1, float y1, float x2, float y2, float x3, float y3);
Distance unite(Distance a, Distance b);
Distance subtract(Distance a, Distance b);
Distance outline(Distance a, float width);
} // namespace shape

class Painter {
public:
    // Draws into the frame of the given size whose top is at row frameTop of bmp.
    Painter(LICE_IBitmap* bmp, int frameTop, int frameWidth, int frameHeight)
        : bmp(bmp), top(frameTop), width(frameWidth), height(frameHeight) {}

    int Width() const { return width; }
    int Height() const { return height; }

    void fill(const shape::Distance& d, PaintColour c);
    // Fills with a colour that runs from c1 at y1 to c2 at y2 (frame rows).
    void fillGradient(const shape::Distance& d, PaintColour c1, PaintColour c2, float y1, float y2);
    void rect(int x, int y, int w, int h, PaintColour c);

    // Text in Carlito (bold or regular) at a pixel size, centred on cx or starting at x (align -1),
    // with its baseline at y.
    void text(const std::string& s, float x, float baseline, int pixelSize, bool bold, PaintColour c,
              int align = 0);
    static void setFontFolder(const std::string& folder);

private:
    void blendPixel(int x, int y, PaintColour c, float coverage);

    LICE_IBitmap* bmp;
    int top;
    int width;
    int height;
};
