// Checks the editor's layout source and writes the skin file the plug-in reads: one line per
// entry in number order ("x y" for a point, "l t r b" for a rectangle, "l t r b n" for a row, with
// the entry's name on a comment line before it). A broken constraint names the rectangle and
// fails, so the build fails with it.
//
//   make_skin <Quilo.layout> <Quilo.skin>
#include "ImageTable.h"
#include "Layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRectangles = 169;
constexpr int kEditorSize = 168;
constexpr int kCompactHeight = 432;
constexpr int kStepEditor = 36;
constexpr int kFirstStep = 37;
constexpr int kSteps = 32;
// The step editor draws its bars in 24-pixel columns from one pixel right of its left, 111
// pixels high from its top, and limits them to the bottom 403.
constexpr int kStepEditorTop = 292;
constexpr int kStepEditorBottom = 403;
constexpr int kBarPitch = 24;
// The step editor marks the step-mode buttons at a 64-pixel pitch from its bars' left, the CC-lane
// buttons at a 20-pixel pitch from x 648, and the patterns at a 32-pixel pitch from 64 pixels
// right of its bars' left.
constexpr int kStepModeGroup = 69;
constexpr int kStepModePitch = 64;
constexpr int kCCGroup = 154;
constexpr int kCCGroupLeft = 648;
constexpr int kCCPitch = 20;
constexpr int kPatternGroup = 123;
constexpr int kPatternPitch = 32;
constexpr int kPatternOffset = 64;
constexpr int kAboutBox = 167;
constexpr int kAboutText = 21;

// What the editor places at each rectangle: a point or a rectangle, the image drawn there (0:
// none) and, for a radio group, its number of buttons.
struct Use {
    LayoutEntry::Kind kind;
    int image;
    int buttons;
};

Use useOf(int n) {
    const LayoutEntry::Kind P = LayoutEntry::kPoint, R = LayoutEntry::kRect, U = LayoutEntry::kUnused;
    switch (n) {
    case 0:
    case 2:
    case 4:
    case 8:
        return {P, 109, 0};
    case 1:
        return {P, 148, 0};
    case 5:
        return {P, 146, 0};
    case 6:
        return {P, 147, 0};
    case 7:
        return {P, 108, 0};
    case 3:
        return {R, 106, 0};
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 125:
        return {R, 107, 0};
    case 17:
        return {R, 111, 4};
    case 26:
        return {R, 127, 0};
    case 27:
    case 28:
    case 29:
    case 30:
        return {P, 112, 0};
    case 69:
        return {R, 104, 9};
    case 123:
        return {R, 111, 12};
    case 126:
        return {R, 138, 16};
    case 129:
        return {R, 130, 0};
    case 130:
        return {R, 133, 0};
    case 131:
        return {P, 132, 0};
    case 132:
    case 148:
        return {P, 129, 0};
    case 133:
    case 149:
        return {P, 131, 0};
    case 134:
    case 150:
        return {P, 128, 0};
    case 135:
        return {P, 135, 0};
    case 136:
    case 146:
        return {P, 122, 0};
    case 137:
    case 147:
        return {P, 125, 0};
    case 140:
        return {P, 126, 0};
    case 141:
        return {P, 151, 0};
    case 142:
    case 143:
    case 164:
        return {U, 0, 0};
    case 151:
        return {P, 124, 0};
    case 152:
        return {P, 137, 0};
    case 153:
        return {P, 136, 0};
    case 154:
        return {R, 143, 8};
    case 156:
        return {P, 123, 0};
    case 158:
    case 159:
    case 160:
    case 161:
    case 162:
        return {P, 134, 0};
    case kAboutBox:
        return {P, 105, 0};
    default:
        if (n >= kFirstStep && n < kFirstStep + kSteps) return {R, 102, 0};
        return {R, 0, 0};
    }
}

const ImageSpec* imageOf(int id) {
    for (const ImageSpec& img : kImageTable)
        if (img.id == id) return &img;
    return nullptr;
}

struct Box {
    int l, t, r, b;
    bool overlaps(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
    bool inside(const Box& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
};

// Rectangles that lie over others on purpose: the hot spots over the background's art, the
// panels and the About image over the editor, the second Rate knob in the first one's place, the
// switch only the Audio Unit makes (never attached) and the unused ones.
bool mayOverlap(int n) {
    return n == 2 || n == 20 || n == 21 || n == 119 || n == 157 || n == 163 || n == 165 || n == kAboutBox ||
           n == kEditorSize || useOf(n).kind == LayoutEntry::kUnused;
}

class Checker {
public:
    explicit Checker(const Layout& layout) : layout(layout) {}

    bool run() {
        if (!structure()) return false;
        for (int n = 0; n < kRectangles; ++n)
            place(n);
        editorSize();
        stepEditor();
        groups();
        aboutText();
        overlaps();
        return errors == 0;
    }

private:
    void fail(int n, const std::string& what) {
        const LayoutEntry* e = layout.entryOf(n);
        std::fprintf(stderr, "make_skin: line %d: rectangle %d (%s): %s\n", e ? e->line : 0, n,
                     e ? e->name.c_str() : "missing", what.c_str());
        ++errors;
    }

    bool structure() {
        int next = 0;
        for (const LayoutEntry& e : layout.entries) {
            if (e.number != next) {
                std::fprintf(stderr, "make_skin: line %d: entry %d (%s) where rectangle %d comes next\n",
                             e.line, e.number, e.name.c_str(), next);
                return false;
            }
            next += e.count;
        }
        if (next != kRectangles) {
            std::fprintf(stderr, "make_skin: the layout gives %d rectangles; the editor reads exactly %d\n",
                         next, kRectangles);
            return false;
        }
        return true;
    }

    // The box a control covers on screen.
    Box box(int n) const {
        int l, t, r, b;
        layout.rectangle(n, &l, &t, &r, &b);
        const Use use = useOf(n);
        if (use.kind == LayoutEntry::kPoint) {
            const ImageSpec* img = imageOf(use.image);
            return {l, t, l + (img ? img->frameWidth : 0), t + (img ? img->frameHeight : 0)};
        }
        return {l, t, r, b};
    }

    void place(int n) {
        const LayoutEntry* e = layout.entryOf(n);
        const Use use = useOf(n);
        LayoutEntry::Kind kind = e->kind == LayoutEntry::kRow ? LayoutEntry::kRect : e->kind;
        const char* names[] = {"a point", "a rectangle", "a row", "unused"};
        if (kind != use.kind) {
            fail(n, std::string("must be ") + names[use.kind] + ", not " + names[kind]);
            return;
        }
        if (kind != LayoutEntry::kRect) return;
        int l, t, r, b;
        layout.rectangle(n, &l, &t, &r, &b);
        if (r <= l || b <= t) fail(n, "is empty or inverted");
        const ImageSpec* img = imageOf(use.image);
        if (!img) return;
        // A bitmap control blits its rectangle's height of the strip: a taller one shows part of
        // the next frame.
        if (b - t > img->frameHeight)
            fail(n, "is " + std::to_string(b - t) + " high, taller than one frame of " + img->name + " (" +
                        std::to_string(img->frameHeight) + ")");
        if (use.buttons == 0 && r - l < img->frameWidth)
            fail(n, "is narrower than " + std::string(img->name));
        if (use.buttons > 0 && r - l < use.buttons * img->frameWidth)
            fail(n, "is " + std::to_string(r - l) + " wide, too narrow for " + std::to_string(use.buttons) +
                        " buttons of " + std::to_string(img->frameWidth));
    }

    Box rect(int n) const {
        int l, t, r, b;
        layout.rectangle(n, &l, &t, &r, &b);
        return {l, t, r, b};
    }

    void editorSize() {
        const Box e = rect(kEditorSize);
        if (e.l != 0 || e.t != 0) fail(kEditorSize, "the editor's size starts at 0 0");
        if (e.b <= kCompactHeight)
            fail(kEditorSize,
                 "its height must be above the compact height " + std::to_string(kCompactHeight));
        for (int n = 0; n < kRectangles; ++n)
            if (n != kEditorSize && useOf(n).kind != LayoutEntry::kUnused && !box(n).inside(e))
                fail(n, "lies outside the editor (rectangle 168)");
    }

    void stepEditor() {
        const Box s = rect(kStepEditor);
        if (s.t != kStepEditorTop || s.b != kStepEditorBottom)
            fail(kStepEditor, "the step editor's bars need top 292 and bottom 403");
        if (s.r - s.l != kBarPitch * kSteps)
            fail(kStepEditor, "the step editor is 768 wide (32 columns of 24)");
        const int barsLeft = s.l + 1;
        for (int i = 0; i < kSteps; ++i) {
            const Box r = rect(kFirstStep + i);
            if (r.r - r.l != kBarPitch || r.l != barsLeft + kBarPitch * i)
                fail(kFirstStep + i,
                     "must be the step's 24-pixel column from x " + std::to_string(barsLeft + kBarPitch * i));
            if (r.b > s.t) fail(kFirstStep + i, "must lie above the step editor's bars");
        }
    }

    // The left of button 0 and the pitch of the group's buttons as the radio group lays them out.
    void pitchOf(int n, int* left, int* pitch) const {
        const Box r = rect(n);
        const Use use = useOf(n);
        const int w = imageOf(use.image)->frameWidth;
        *left = r.l;
        *pitch = w + (r.r - r.l - use.buttons * w) / (use.buttons - 1);
    }

    void groups() {
        const int barsLeft = rect(kStepEditor).l + 1;
        struct Expected {
            int n, left, pitch;
        };
        const Expected expected[] = {{kStepModeGroup, barsLeft, kStepModePitch},
                                     {kCCGroup, kCCGroupLeft, kCCPitch},
                                     {kPatternGroup, barsLeft + kPatternOffset, kPatternPitch}};
        for (const Expected& x : expected) {
            int left, pitch;
            pitchOf(x.n, &left, &pitch);
            if (left != x.left || pitch != x.pitch)
                fail(x.n, "its buttons must start at x " + std::to_string(x.left) + " at a " +
                              std::to_string(x.pitch) + "-pixel pitch (they start at " +
                              std::to_string(left) + " at " + std::to_string(pitch) +
                              "), where the step editor marks them");
        }
    }

    void aboutText() {
        const Box about = box(kAboutBox);
        if (!rect(kAboutText).inside(about)) fail(kAboutText, "the about text must lie on the About image");
    }

    void overlaps() {
        std::vector<Box> boxes;
        for (int n = 0; n < kRectangles; ++n)
            boxes.push_back(box(n));
        // The "Trigger CM" indicator shares 166, moved 80 pixels right.
        Box trigger = boxes[166];
        trigger.l += 80;
        trigger.r += 80;
        for (int n = 0; n < kRectangles; ++n) {
            if (mayOverlap(n)) continue;
            for (int m = n + 1; m < kRectangles; ++m)
                if (!mayOverlap(m) && boxes[n].overlaps(boxes[m]))
                    fail(m, "overlaps rectangle " + std::to_string(n));
            if (n != 166 && boxes[n].overlaps(trigger))
                fail(n, "overlaps the \"Trigger CM\" indicator (166 + 80)");
        }
    }

    const Layout& layout;
    int errors = 0;
};

bool writeSkin(const Layout& layout, const std::string& path) {
    std::ostringstream out;
    out << "// Quilo skin, made by make_skin from Quilo.layout: one rectangle per line in number order\n";
    for (const LayoutEntry& e : layout.entries) {
        out << "// " << e.number << " " << e.name << "\n";
        switch (e.kind) {
        case LayoutEntry::kPoint:
            out << e.l << " " << e.t << "\n";
            break;
        case LayoutEntry::kRect:
            out << e.l << " " << e.t << " " << e.r << " " << e.b << "\n";
            break;
        case LayoutEntry::kRow:
            out << e.l << " " << e.t << " " << e.r << " " << e.b << " " << e.count << "\n";
            break;
        case LayoutEntry::kUnused:
            out << "0 0 0 0\n";
            break;
        }
    }
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_skin <Quilo.layout> <Quilo.skin>\n");
        return 2;
    }
    Layout layout;
    std::string error;
    if (!readLayout(argv[1], &layout, &error)) {
        std::fprintf(stderr, "make_skin: %s\n", error.c_str());
        return 1;
    }
    if (!Checker(layout).run()) return 1;
    errno = 0;
    if (!writeSkin(layout, argv[2])) {
        std::fprintf(stderr, "make_skin: cannot write %s: %s\n", argv[2], std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}
