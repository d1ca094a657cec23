// Draws the editor's images. "product" makes the instrument itself: a dark panel, lit and unlit
// switches, knobs whose rings fill to their value, tool buttons with pictograms and an About image.
// "coded" makes the same files with every frame one flat opaque colour (R = id - 100, G = frame
// number from 1, B = 0x5A), so that tests can tell by a pixel which image and frame was drawn.
//
//   make_images product|coded <output folder> [<Carlito folder> [<layout>]]
//
// With a layout (resources/skin/Quilo.layout) the background takes the editor's size (rectangle
// 168) and draws its sections, labels, text screens, step columns and keys where the controls lie.
#include "ImageTable.h"
#include "Layout.h"
#include "Painter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace shape;

// All the palette colours are opaque; translucent variants are made with withAlpha.
const PaintColour kPanelTop{46, 50, 57, 255};
const PaintColour kPanelBottom{26, 28, 33, 255};
const PaintColour kSection{34, 37, 43, 255};
const PaintColour kSectionEdge{58, 63, 72, 255};
const PaintColour kScreen{14, 15, 18, 255};
const PaintColour kInk{206, 212, 220, 255};
const PaintColour kDimInk{124, 132, 142, 255};
const PaintColour kDarkInk{38, 24, 10, 255};
const PaintColour kAccent{255, 150, 40, 255};
const PaintColour kAccentTop{255, 178, 84, 255};
const PaintColour kAccentBottom{222, 112, 22, 255};
const PaintColour kGreen{96, 226, 122, 255};
const PaintColour kButtonTop{72, 77, 86, 255};
const PaintColour kButtonBottom{44, 48, 55, 255};
const PaintColour kEdge{12, 13, 16, 255};
const PaintColour kTrack{60, 64, 73, 255};
const PaintColour kWhite{255, 255, 255, 255};

PaintColour withAlpha(PaintColour c, int a) {
    return {c.r, c.g, c.b, a};
}

// A rounded button body: dark when off, lit orange when on.
void button(Painter& p, bool lit, float radius = 3) {
    float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    // The edge is drawn first at full size, then the body 1 pixel in with a radius 1 smaller, so
    // the edge shows as a one-pixel border; a faint highlight line across the top is stronger when
    // lit.
    p.fill(roundRect(0, 0, w, h, radius), kEdge);
    if (lit)
        p.fillGradient(roundRect(1, 1, w - 1, h - 1, radius - 1), kAccentTop, kAccentBottom, 1, h - 1);
    else
        p.fillGradient(roundRect(1, 1, w - 1, h - 1, radius - 1), kButtonTop, kButtonBottom, 1, h - 1);
    p.fill(segment(radius, 1.5f, w - radius, 1.5f, 1), withAlpha(kWhite, lit ? 90 : 40));
}

PaintColour glyphColour(bool lit) {
    // Dark ink on the lit orange body, light ink on the unlit grey one.
    return lit ? kDarkInk : kInk;
}

// A small round lamp, dark when off and glowing when on.
void lamp(Painter& p, float cx, float cy, float r, bool lit, PaintColour on) {
    if (lit) {
        // Lit: a translucent halo 2.5 pixels wider, the body, then a white highlight offset up and
        // left. Unlit: a thin dark ring under a dull body.
        p.fill(circle(cx, cy, r + 2.5f), withAlpha(on, 70));
        p.fill(circle(cx, cy, r), on);
        p.fill(circle(cx - r * 0.3f, cy - r * 0.3f, r * 0.35f), withAlpha(kWhite, 150));
    } else {
        p.fill(circle(cx, cy, r + 0.8f), kEdge);
        p.fill(circle(cx, cy, r), {58, 46, 40, 255});
    }
}

void drawKnob(Painter& p, double value, bool bipolar) {
    // The value 0..1 maps to -135..135 degrees clockwise from the top, so 0.5 points straight up.
    const float c = kKnobSize / 2.0f, ring = 15.0f, from = -135, to = 135;
    float angle = static_cast<float>(from + (to - from) * value);
    p.fill(arc(c, c, ring, from, to, 3), kTrack);
    if (bipolar) {
        // A bipolar ring fills from the top to the value's angle on either side and is skipped
        // within half a degree of the centre; a tick above the ring marks the centre. A unipolar
        // ring fills from -135 and is drawn only when the value is above 0.
        float lo = std::fmin(0.0f, angle), hi = std::fmax(0.0f, angle);
        if (hi - lo > 0.5f) p.fill(arc(c, c, ring, lo, hi, 3), kAccent);
        p.fill(segment(c, c - ring - 2.5f, c, c - ring + 2.5f, 1), kInk);
    } else if (value > 0) {
        p.fill(arc(c, c, ring, from, angle, 3), kAccent);
    }
    // The translucent copy one pixel lower is drawn before the opaque cap, so only its lower rim
    // shows.
    p.fill(circle(c, c + 1, 11.5f), withAlpha(kEdge, 160)); // shadow
    p.fill(circle(c, c, 11.5f), kEdge);
    p.fillGradient(circle(c, c, 10.5f), {92, 97, 107, 255}, {38, 41, 47, 255}, c - 10, c + 10);
    p.fill(circle(c, c, 8.0f), {54, 58, 66, 255});
    // The pointer runs from 3.5 to 9.5 pixels out along the angle, with the same sin and minus-cos
    // convention as arc.
    float rad = angle * 3.14159265f / 180;
    float sx = std::sin(rad), sy = -std::cos(rad);
    p.fill(segment(c + sx * 3.5f, c + sy * 3.5f, c + sx * 9.5f, c + sy * 9.5f, 2.2f), {240, 242, 245, 255});
}

// The tool pictograms, drawn in a 33 x 27 button.
void pictogram(Painter& p, const char* name, bool lit) {
    // The drawing is chosen by the image's file name; a name not listed here leaves the button
    // without a pictogram.
    PaintColour ink = glyphColour(lit);
    const float cx = 16.5f, cy = 13.5f;
    if (std::strcmp(name, "editClear_33x27.png") == 0) { // a waste bin
        p.fill(segment(cx - 7, cy - 5.5f, cx + 7, cy - 5.5f, 1.6f), ink);
        p.fill(segment(cx - 2, cy - 7.5f, cx + 2, cy - 7.5f, 1.6f), ink);
        p.fill(outline(roundRect(cx - 5.5f, cy - 4, cx + 5.5f, cy + 8, 1.5f), 1.5f), ink);
        for (float x : {cx - 2.2f, cx + 2.2f})
            p.fill(segment(x, cy - 1.5f, x, cy + 5.5f, 1.2f), ink);
    } else if (std::strcmp(name, "editCopy_33x27.png") == 0) { // two sheets
        p.fill(outline(roundRect(cx - 7, cy - 8, cx + 2, cy + 3, 1), 1.5f), ink);
        // The front sheet is filled with the button's lower colour before its outline, so it hides
        // the back sheet's outline where the two overlap.
        p.fill(roundRect(cx - 3, cy - 4, cx + 7, cy + 8, 1), lit ? kAccentBottom : kButtonBottom);
        p.fill(outline(roundRect(cx - 3, cy - 4, cx + 7, cy + 8, 1), 1.5f), ink);
    } else if (std::strcmp(name, "editPaste_33x27.png") == 0) { // a clipboard
        p.fill(outline(roundRect(cx - 6.5f, cy - 7, cx + 6.5f, cy + 9, 1.5f), 1.5f), ink);
        p.fill(roundRect(cx - 3.5f, cy - 9, cx + 3.5f, cy - 5, 1), ink);
        for (float y : {cy - 1.5f, cy + 1.5f, cy + 4.5f})
            p.fill(segment(cx - 3.5f, y, cx + 3.5f, y, 1.1f), ink);
    } else if (std::strcmp(name, "editDraw_33x27.png") == 0) { // a pencil
        p.fill(segment(cx + 6, cy - 7, cx - 3, cy + 2, 4.2f), ink);
        p.fill(triangle(cx - 4.6f, cy + 0.4f, cx - 1.4f, cy + 3.6f, cx - 7, cy + 6), ink);
        // A short line in the button's upper colour crosses the pencil's far end.
        p.fill(segment(cx + 4.2f, cy - 8.8f, cx + 7.8f, cy - 5.2f, 1.2f), lit ? kAccentTop : kButtonTop);
        p.fill(segment(cx - 8, cy + 8.5f, cx + 7, cy + 8.5f, 1), withAlpha(ink, 140));
    } else if (std::strcmp(name, "editRand_33x27.png") == 0) { // a die showing five
        p.fill(outline(roundRect(cx - 8, cy - 8, cx + 8, cy + 8, 3), 1.5f), ink);
        for (int i = 0; i < 5; ++i) {
            static const float dots[5][2] = {{-4, -4}, {4, -4}, {0, 0}, {-4, 4}, {4, 4}};
            p.fill(circle(cx + dots[i][0], cy + dots[i][1], 1.6f), ink);
        }
    } else if (std::strcmp(name, "editSelect_33x27.png") == 0) { // a dashed frame and the pointer
        // Dashes 2 pixels long every 4 pixels, along the top and bottom and then the left and
        // right of the frame.
        for (float x = cx - 9; x < cx + 6; x += 4) {
            p.fill(segment(x, cy - 7, x + 2, cy - 7, 1.2f), ink);
            p.fill(segment(x, cy + 6, x + 2, cy + 6, 1.2f), ink);
        }
        for (float y = cy - 7; y < cy + 6; y += 4) {
            p.fill(segment(cx - 9, y, cx - 9, y + 2, 1.2f), ink);
            p.fill(segment(cx + 6, y, cx + 6, y + 2, 1.2f), ink);
        }
        p.fill(triangle(cx + 1, cy - 1, cx + 10, cy + 4, cx + 4.5f, cy + 5.5f), ink);
        p.fill(segment(cx + 5, cy + 4.5f, cx + 8, cy + 9, 2), ink);
    }
}

void arrow(Painter& p, bool right, PaintColour ink) {
    // The arrow's size scales with the button's height and is centred in it.
    float cx = p.Width() / 2.0f, cy = p.Height() / 2.0f, s = p.Height() * 0.22f;
    if (right)
        p.fill(triangle(cx - s, cy - s * 1.3f, cx - s, cy + s * 1.3f, cx + s * 1.2f, cy), ink);
    else
        p.fill(triangle(cx + s, cy - s * 1.3f, cx + s, cy + s * 1.3f, cx - s * 1.2f, cy), ink);
}

void labelled(Painter& p, const char* text, int size, bool lit) {
    button(p, lit, 2.5f);
    // The baseline is lowered by 0.36 × size to bring the capitals near the vertical middle: size
    // 10 in a 14-pixel button puts it at 7 + 3.6 = 10.6.
    p.text(text, p.Width() / 2.0f, p.Height() / 2.0f + size * 0.36f, size, true, glyphColour(lit));
}

void padlock(Painter& p, bool locked) {
    // Locked draws in the accent colour with the shackle closed on the body; unlocked draws in the
    // dim ink with the shackle shifted up and right and only one leg, standing open.
    PaintColour ink = locked ? kAccent : kDimInk;
    float cx = 10.5f;
    p.fill(roundRect(cx - 6, 9, cx + 6, 18, 1.5f), ink);
    p.fill(circle(cx, 13, 1.5f), kEdge);
    p.fill(segment(cx, 13, cx, 15.5f, 1.2f), kEdge);
    Distance shackle = arc(cx, 8, 4, -90, 90, 2);
    if (locked)
        p.fill(unite(shackle, unite(segment(cx - 4, 8, cx - 4, 10, 2), segment(cx + 4, 8, cx + 4, 10, 2))),
               ink);
    else
        p.fill(unite(arc(cx + 3, 6, 4, -90, 90, 2), segment(cx + 7, 6, cx + 7, 9, 2)), ink);
}

// The layout the background and the About image are drawn to (make_images' fourth argument).
const Layout* gLayout = nullptr;

struct Rect {
    int l = 0, t = 0, r = 0, b = 0;
};

// The rectangle stays at zero unless the layout's rectangle call fills it.
Rect rectangleOf(int n) {
    Rect r;
    if (gLayout) gLayout->rectangle(n, &r.l, &r.t, &r.r, &r.b);
    return r;
}

// The box an entry's control covers; the knobs are the only labelled points.
Rect boxOf(const LayoutEntry& e) {
    Rect r;
    gLayout->rectangle(e.number, &r.l, &r.t, &r.r, &r.b);
    if (e.kind != LayoutEntry::kPoint) return r;
    r.r = r.l + kKnobSize;
    r.b = r.t + kKnobSize;
    return r;
}

const PaintColour kLabel{150, 158, 168, 255};
constexpr int kLabelSize = 10;

void screen(Painter& p, Rect r) {
    // The frame is drawn outside the rectangle, 3 pixels to the sides and 2 above and below, with
    // the screen colour 1 pixel inside that, so the rectangle itself keeps its full size.
    p.fill(roundRect(r.l - 3.0f, r.t - 2.0f, r.r + 3.0f, r.b + 2.0f, 3), kEdge);
    p.fill(roundRect(r.l - 2.0f, r.t - 1.0f, r.r + 2.0f, r.b + 1.0f, 2), kScreen);
}

void label(Painter& p, const LayoutEntry& e, const LayoutLook& look) {
    const Rect r = boxOf(e);
    // A row's label goes beside its first rectangle.
    const float cx = (r.l + r.r) / 2.0f;
    // Above sits 5 pixels over the box and below 11 pixels under it, both centred; left is
    // right-aligned 8 pixels before the box, 4 pixels below its middle. Screens and keys are drawn
    // by background itself, so they fall to the default case.
    switch (look.kind) {
    case LayoutLook::kAbove:
        p.text(look.text, cx, r.t - 5.0f, kLabelSize, true, kLabel);
        break;
    case LayoutLook::kBelow:
        p.text(look.text, cx, r.b + 11.0f, kLabelSize, true, kLabel);
        break;
    case LayoutLook::kLeft:
        p.text(look.text, r.l - 8.0f, (r.t + r.b) / 2.0f + 4, kLabelSize, true, kLabel, 1);
        break;
    default:
        break;
    }
}

// The chord keyboard's 36 keys in equal cells, white and black as on a piano, with the strip
// below where the base key is marked.
void keyboard(Painter& p, Rect r) {
    // One octave's pattern starting at C, repeated for each group of 12 keys.
    static const bool black[12] = {false, true,  false, true,  false, false,
                                   true,  false, true,  false, true,  false};
    constexpr int kKeyWidth = 16, kKeyHeight = 31, kMarkerTop = 32, kMarkerBottom = 38;
    p.fill(roundRect(r.l - 3.0f, r.t - 3.0f, r.r + 3.0f, r.b + 3.0f, 3), kEdge);
    // The keys are laid out in fixed 16-pixel cells from the box's left, whatever its width; keys
    // 0, 12 and 24 carry their C label, and a marker slot lies 32 to 38 pixels below the top.
    for (int k = 0; k < 36; ++k) {
        const int x = r.l + kKeyWidth * k;
        const bool b = black[k % 12];
        p.fillGradient(roundRect(x + 0.5f, r.t + 0.5f, x + kKeyWidth - 0.5f, r.t + kKeyHeight - 0.5f, 1.5f),
                       b ? PaintColour{58, 62, 70, 255} : PaintColour{236, 236, 232, 255},
                       b ? PaintColour{30, 32, 37, 255} : PaintColour{196, 196, 190, 255}, r.t,
                       r.t + kKeyHeight);
        if (k % 12 == 0)
            p.text(k == 0 ? "C" : (k == 12 ? "C'" : "C''"), x + kKeyWidth / 2.0f, r.t + kKeyHeight - 4.0f, 9,
                   true, {120, 120, 116, 255});
        p.fill(roundRect(x + 1.0f, r.t + kMarkerTop, x + kKeyWidth - 1.0f, r.t + kMarkerBottom, 1),
               {40, 43, 49, 255});
    }
}

// The step editor's screen: its 32 columns of 24 pixels from one right of its left, the beat
// groups of four shaded, and room above for the pattern marks and below for the step numbers.
void stepScreen(Painter& p, Rect r) {
    const int barsLeft = r.l + 1;
    // The frame reaches 22 pixels below the rectangle to leave room for the step numbers.
    p.fill(roundRect(r.l - 4.0f, r.t - 4.0f, r.r + 4.0f, r.b + 22.0f, 4), kEdge);
    p.fill(roundRect(r.l - 3.0f, r.t - 3.0f, r.r + 3.0f, r.b + 21.0f, 3), kScreen);
    for (int s = 0; s < 32; ++s) {
        const int x = barsLeft + 24 * s;
        // Each 21-pixel column is followed by a 3-pixel gap; (s / 4) % 2 alternates the shade
        // every four steps.
        const PaintColour column = (s / 4) % 2 ? PaintColour{22, 24, 29, 255} : PaintColour{27, 30, 36, 255};
        p.rect(x, r.t, 21, r.b - r.t, column);
    }
    // Faint horizontal lines every 28 pixels, starting 27 below the top.
    for (int y = r.t + 27; y < r.b; y += 28)
        p.rect(r.l, y, r.r - r.l, 1, {34, 37, 44, 255});
}

// The scene strip's 16 columns of 18 pixels.
void sceneScreen(Painter& p, Rect r) {
    screen(p, r);
    for (int c = 0; c < 16; ++c)
        p.rect(r.l + 18 * c + 2, r.t + 2, 17, r.b - r.t - 15, {26, 29, 34, 255});
}

void background(Painter& p) {
    float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    // Layers are drawn back to front: panel, texture, header, sections, the step and scene
    // screens, the entries' looks, the free texts and the screws, each blended over what lies
    // beneath.
    p.fillGradient(roundRect(0, 0, w, h, 0), kPanelTop, kPanelBottom, 0, h);
    // Brushed texture: faint alternating rows.
    for (int y = 0; y < p.Height(); y += 3)
        p.rect(0, y, p.Width(), 1, withAlpha(kWhite, 5));
    if (!gLayout) return;
    // The header: the product's name where the about hot spot lies, the maker's where the web
    // link lies.
    const Rect about = rectangleOf(20), link = rectangleOf(165);
    // The header ends 5 pixels below the bottom of rectangle 138.
    const float header = static_cast<float>(rectangleOf(138).b + 5);
    p.fillGradient(roundRect(0, 0, w, header, 0), {24, 26, 30, 255}, {18, 19, 23, 255}, 0, header);
    // A 2-pixel accent rule under the header.
    p.rect(0, static_cast<int>(header), p.Width(), 2, kAccentBottom);
    // Name and subtitle share one baseline above the rule, far enough for the Q's tail to clear it.
    const float nameBaseline = header - 6;
    p.text("QUILO", about.l + 6.0f, nameBaseline, 28, true, kInk, -1);
    // The subtitle starts at a fixed 96 pixels right of where the name starts.
    p.text("ARP \xb7 STEP SEQUENCER", about.l + 96.0f, nameBaseline, 10, false, kDimInk, -1);
    // Centred on the link's rectangle, with the baseline 6 pixels below its middle.
    p.text("Halvo", (link.l + link.r) / 2.0f, (link.t + link.b) / 2.0f + 6, 18, true, kAccent);

    for (const LayoutSection& s : gLayout->sections) {
        p.fill(roundRect(s.l, s.t, s.r, s.b, 5), kEdge);
        p.fill(roundRect(s.l + 1.0f, s.t + 1.0f, s.r - 1.0f, s.b - 1.0f, 4), kSectionEdge);
        p.fillGradient(roundRect(s.l + 2.0f, s.t + 2.0f, s.r - 2.0f, s.b - 2.0f, 3), kSection,
                       {29, 31, 36, 255}, s.t, s.b);
        p.text(s.title, s.l + 10.0f, s.t + 14.0f, 10, true, withAlpha(kAccent, 200), -1);
    }
    stepScreen(p, rectangleOf(36));
    sceneScreen(p, rectangleOf(118));
    for (const LayoutEntry& e : gLayout->entries) {
        for (const LayoutLook& look : e.looks) {
            if (look.kind == LayoutLook::kScreen) {
                // A screen look draws one screen for every rectangle the entry gives, so a row
                // gets count of them.
                for (int i = 0; i < e.count; ++i) {
                    Rect r;
                    gLayout->rectangle(e.number + i, &r.l, &r.t, &r.r, &r.b);
                    screen(p, r);
                }
            } else if (look.kind == LayoutLook::kKeys) {
                keyboard(p, boxOf(e));
            } else {
                label(p, e, look);
            }
        }
    }
    for (const LayoutText& t : gLayout->texts)
        p.text(t.text, t.x, t.baseline, t.size, true, kLabel, t.align);
    // Four screws, just inside the left and right edges, below the header and above the bottom.
    for (float x : {4.0f, w - 5}) // screws
        for (float y : {header + 8, h - 5}) {
            p.fill(circle(x, y, 2.5f), {70, 74, 82, 255});
            p.fill(segment(x - 1.5f, y, x + 1.5f, y, 1), kEdge);
        }
}

void about(Painter& p) {
    float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    // The lower band is light, with room for the version text the editor draws in black there.
    float band = h * 0.62f;
    if (gLayout) {
        const Rect box = rectangleOf(167), text = rectangleOf(21);
        band = std::fmin(band, static_cast<float>(text.t - box.t - 12));
    }
    p.fill(roundRect(0, 0, w, h, 6), kEdge);
    p.fillGradient(roundRect(1, 1, w - 1, h - 1, 5), {40, 43, 50, 255}, {22, 24, 28, 255}, 0, band);
    // A 3-pixel accent rule, then the light lower part; its rounded shape gives the bottom
    // corners, and the strip drawn after it squares off its top corners under the rule.
    p.rect(1, static_cast<int>(band), p.Width() - 2, 3, kAccentBottom);
    p.fill(roundRect(1, band + 3, w - 1, h - 1, 5), {232, 228, 220, 255});
    p.rect(1, static_cast<int>(band) + 3, p.Width() - 2, 6, {232, 228, 220, 255});
    // The three titles are placed relative to the middle of the dark upper part.
    p.text("Quilo", w / 2, band * 0.5f + 12, 60, true, kInk);
    p.text("MIDI arpeggiator and step sequencer", w / 2, band * 0.5f + 44, 16, false, kAccent);
    p.text("by Halvo", w / 2, band * 0.5f + 66, 14, false, kDimInk);
    p.text("Click anywhere to close", w / 2, h - 14, 11, false, {110, 104, 96, 255});
}

void drawProductFrame(Painter& p, const ImageSpec& img, int frame) {
    const std::string name = img.name;
    // Frames count from 1, and two-state images draw their lit state in frame 2.
    bool lit = frame == 2;
    // t runs from 0 at the first frame to 1 at the last; with 30 frames, frame 16 gives 15 / 29. A
    // single-frame image gets 0.
    double t = img.frames > 1 ? static_cast<double>(frame - 1) / (img.frames - 1) : 0;

    if (name == "background.png") return background(p);
    if (name == "About.png") return about(p);
    if (name.find("knob_with_ring") != std::string::npos)
        return drawKnob(p, t, name.rfind("bipolar", 0) == 0);
    if (name.rfind("edit", 0) == 0) {
        button(p, lit, 4);
        return pictogram(p, img.name, lit);
    }
    if (name == "noteliststrip_21x8_30frames.png") { // a played note, fading out frame by frame to a trace
        // The alpha falls from 255 at the first frame to about 10 at the last, since 0.08 raised
        // to 1.3 is about 0.04.
        int alpha = static_cast<int>(255 * std::pow(1 - 0.92 * t, 1.3) + 0.5);
        p.fill(roundRect(0.5f, 0.5f, 20.5f, 7.5f, 2), withAlpha(kAccent, alpha));
        p.fill(segment(2.5f, 2, 18.5f, 2, 1), withAlpha(kWhite, alpha * 110 / 255));
        return;
    }
    if (name == "incomingnote_27x9_30frames.png") { // an input lamp, dark at frame 1, full at the last
        p.fill(roundRect(0, 0, 27, 9, 2), kEdge);
        // The lamp's body mixes from a dark green at the first frame to the full green at the
        // last, by t.
        p.fill(roundRect(1, 1, 26, 8, 1.5f), mixColour({36, 48, 40, 255}, kGreen, static_cast<float>(t)));
        p.fill(segment(3, 2.5f, 24, 2.5f, 1), withAlpha(kWhite, static_cast<int>(30 + 90 * t)));
        return;
    }
    if (name == "ptnviewStepOnoff_23x13.png") {
        p.fill(roundRect(0, 0, 23, 13, 2), kEdge);
        if (lit)
            p.fillGradient(roundRect(1, 1, 22, 12, 1.5f), kAccentTop, kAccentBottom, 1, 12);
        else
            p.fill(roundRect(1, 1, 22, 12, 1.5f), {50, 54, 62, 255});
        return;
    }
    if (name == "ptnview_63x15.png" || name == "ptnviewCC_19x15.png" || name == "button_27x23.png" ||
        name == "Sbutton_23x21.png")
        return button(p, lit, 2.5f); // the label is drawn over it with a bitmap font
    if (name == "buttonOnOff_27x23.png") {
        button(p, false, 3);
        return lamp(p, 13.5f, 11.5f, 4, lit, kAccent);
    }
    if (name == "buttonTeach_27x23.png") { // a target: learn from what comes in
        button(p, lit, 3);
        PaintColour ink = glyphColour(lit);
        p.fill(outline(circle(13.5f, 11.5f, 6.5f), 1.5f), ink);
        return p.fill(circle(13.5f, 11.5f, 2.5f), ink);
    }
    if (name == "freebutton_38x19.png") return labelled(p, "FREE", 11, lit);
    if (name == "boxbuttonOK_27x14.png") return labelled(p, "OK", 10, lit);
    if (name == "boxbuttonInfo_30x14.png") return labelled(p, "INFO", 10, lit);
    if (name == "boxbuttonSettings_48x14.png") return labelled(p, "SETTINGS", 10, lit);
    if (name == "panicbutton_29x19.png") {
        p.fill(roundRect(0, 0, 29, 19, 3), kEdge);
        p.fillGradient(roundRect(1, 1, 28, 18, 2),
                       lit ? PaintColour{255, 96, 80, 255} : PaintColour{150, 40, 36, 255},
                       lit ? PaintColour{220, 40, 30, 255} : PaintColour{96, 24, 22, 255}, 1, 18);
        return p.text("STOP", 14.5f, 13.5f, 10, true, lit ? kWhite : PaintColour{240, 200, 196, 255});
    }
    if (name == "boxbuttonLeft_27x14.png" || name == "SbuttonLeft_23x21.png") {
        button(p, lit, 2.5f);
        return arrow(p, false, glyphColour(lit));
    }
    if (name == "boxbuttonRight_27x14.png" || name == "SbuttonRight_23x21.png") {
        button(p, lit, 2.5f);
        return arrow(p, true, glyphColour(lit));
    }
    if (name == "resizebutton_15x11.png") { // a window corner with its diagonal grip
        PaintColour ink = lit ? kAccent : kDimInk;
        p.fill(outline(roundRect(0.5f, 0.5f, 14.5f, 10.5f, 1), 1), ink);
        p.fill(segment(5, 8, 12, 3, 1.2f), ink);
        p.fill(segment(9, 8.5f, 12.5f, 6, 1.2f), ink);
        return;
    }
    if (name == "lockbutton_21x21.png") return padlock(p, lit);
    if (name == "ptnviewloopstart_24x15.png") { // a bracket opening the loop
        p.fill(roundRect(1, 0, 4, 15, 1), kGreen);
        return p.fill(triangle(4, 1, 4, 10, 11, 5.5f), kGreen);
    }
    if (name == "ptnviewloopend_24x15.png") { // the bracket closing it
        p.fill(roundRect(20, 0, 23, 15, 1), kGreen);
        return p.fill(triangle(20, 1, 20, 10, 13, 5.5f), kGreen);
    }
    if (name == "basenoteled_16x8.png") {
        p.fill(roundRect(0, 0, 16, 8, 2), kEdge);
        return p.fill(roundRect(1, 1, 15, 7, 1.5f), lit ? kAccent : PaintColour{60, 48, 40, 255});
    }
    // An unlisted name is reported but leaves its frame transparent, and the image is still
    // written.
    std::fprintf(stderr, "make_images: nothing draws %s\n", img.name);
}

// Taken by value, so the size change below does not alter the table.
bool writeImage(ImageSpec img, bool coded, const std::string& folder) {
    // With a layout, image 101 takes its frame size from rectangle 168's right and bottom edges,
    // the editor's size.
    if (img.id == 101 && gLayout) {
        const Rect editor = rectangleOf(168);
        img.frameWidth = editor.r;
        img.frameHeight = editor.b;
    }
    // All frames are stacked top to bottom in one bitmap, cleared to transparent first.
    LICE_MemBitmap bmp(img.frameWidth, img.frameHeight * img.frames);
    LICE_Clear(&bmp, 0);
    for (int f = 1; f <= img.frames; ++f) {
        if (coded) {
            // Coded frames are opaque: R is the id minus 100, G the frame number from 1, B fixed.
            LICE_FillRect(&bmp, 0, (f - 1) * img.frameHeight, img.frameWidth, img.frameHeight,
                          LICE_RGBA(img.id - 100, f, 0x5A, 255), 1.0f, LICE_BLIT_MODE_COPY);
        } else {
            // The painter is offset to this frame's strip, so its drawing is clipped to it.
            Painter p(&bmp, (f - 1) * img.frameHeight, img.frameWidth, img.frameHeight);
            drawProductFrame(p, img, f);
        }
    }
    std::string path = folder + "/" + img.name;
    if (!LICE_WritePNG(path.c_str(), &bmp, true)) {
        std::fprintf(stderr, "make_images: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "product") != 0 && std::strcmp(argv[1], "coded") != 0)) {
        std::fprintf(stderr,
                     "usage: make_images product|coded <output folder> [<Carlito folder>|- [<layout>]]\n");
        return 2;
    }
    bool coded = std::strcmp(argv[1], "coded") == 0;
    // "-" keeps the default font folder while still letting a layout follow it.
    if (argc > 3 && std::strcmp(argv[3], "-") != 0) Painter::setFontFolder(argv[3]);
    // Static, so the layout gLayout points to lives for the whole run.
    static Layout layout;
    if (argc > 4) {
        std::string error;
        if (!readLayout(argv[4], &layout, &error)) {
            std::fprintf(stderr, "make_images: %s\n", error.c_str());
            return 1;
        }
        gLayout = &layout;
    }
    bool ok = true;
    for (const ImageSpec& img : kImageTable)
        ok = writeImage(img, coded, argv[2]) && ok;
    return ok ? 0 : 1;
}
