// The editor's layout source (resources/skin/Quilo.layout): one entry per skin rectangle, with the
// looks the background draws beside it, and the background's sections and texts. Read by
// make_skin, which checks it and writes the skin file, and by make_images, which draws the
// background and the About image to it.
#pragma once

#include <string>
#include <vector>

struct LayoutLook {
    enum Kind { kScreen, kAbove, kBelow, kLeft, kKeys };
    Kind kind;
    std::string text;
};

struct LayoutEntry {
    enum Kind { kPoint, kRect, kRow, kUnused };
    int number = 0;
    std::string name;
    Kind kind = kUnused;
    int l = 0, t = 0, r = 0, b = 0;
    // Rectangles this entry gives: 1, or the row's count.
    int count = 1;
    int line = 0;
    std::vector<LayoutLook> looks;
};

struct LayoutSection {
    int l, t, r, b;
    std::string title;
};

struct LayoutText {
    int x, baseline, size;
    int align; // -1 left, 0 centre, 1 right
    std::string text;
};

struct Layout {
    std::vector<LayoutEntry> entries;
    std::vector<LayoutSection> sections;
    std::vector<LayoutText> texts;

    // Rectangle n as the skin reader makes it: a row's i-th shifted right by i x its width, a
    // point with right and bottom 0. False when no entry gives n.
    bool rectangle(int n, int* l, int* t, int* r, int* b) const;
    // The entry that gives rectangle n, or null.
    const LayoutEntry* entryOf(int n) const;
    int rectangleCount() const;
};

// Reads the layout; false with "file:line: what" in error when a line cannot be read.
bool readLayout(const std::string& path, Layout* layout, std::string* error);
