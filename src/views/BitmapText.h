// One bitmap font (a BMFont XML descriptor and its one-frame atlas) and the drawing of one line of
// text with it, centred or aligned in a rectangle and cut with ".." when too wide; with TextLine it
// also breaks texts into lines that fit a width, for the panels.
//
// Controls hold a BitmapText* and never own it; a font is read while drawing on the editor thread.
// Only the panels change the two align flags, on the editor thread, and set them back to 0.
#pragma once

#include "IPlugStructs.h"

#include <string>
#include <unordered_map>
#include <vector>

class IGraphics;

// One line of a panel text.
class TextLine {
public:
    TextLine(std::string text, int leftAlign, int topAlign)
        : text(std::move(text)), leftAlign(leftAlign), topAlign(topAlign) {}

    std::string text;
    int leftAlign;
    int topAlign;
    bool indent = false;
};

class BitmapText {
public:
    struct Glyph {
        // The descriptor's yoffset minus the line height.
        int yOffset = 0;
        int xOffset = 0;
        // In atlas pixels.
        IRECT source;
        int xAdvance = 0;
    };

    // Room a broken line leaves free of the rectangle's width.
    static constexpr int kSplitMargin = 20;
    // How far a line may overhang its rectangle before it is cut.
    static constexpr int kCutSlack = 5;

    // The atlas is not owned and must outlive the font.
    explicit BitmapText(IBitmap* atlas = nullptr) : atlas(atlas) {}
    BitmapText(const BitmapText&) = delete;
    BitmapText& operator=(const BitmapText&) = delete;

    // Reads the descriptor text (not a path). Taken whole or not at all: one that does not
    // parse, or lacks "font", "common" or "chars", leaves line height 0 and no glyphs. A "char"
    // missing any of its eight attributes, or whose rectangle does not fit in int, is skipped.
    void loadDescriptor(const char* xml);

    // Draws one line into rect (see the file comment); measureOnly measures and draws nothing.
    // Always true.
    bool Draw(IGraphics* graphics, const char* text, IRECT* rect, bool measureOnly);

    // Every line broken to the rectangle's width, in order.
    std::vector<TextLine> fitTowidth(std::vector<TextLine> lines, IRECT* rect);
    // One line broken where the running width passes the rectangle's width less kSplitMargin, at
    // the character (not at a blank); each piece is left- and top-aligned and keeps the indent flag.
    std::vector<TextLine> splitLine(TextLine* line, IRECT* rect);

    int LineHeight() const { return lineHeight; }
    // The glyph of a character code, or null.
    const Glyph* GlyphOf(int code) const;
    int NGlyphs() const { return static_cast<int>(glyphs.size()); }
    IBitmap* Atlas() const { return atlas; }

    int lineHeight = 0;
    std::unordered_map<int, Glyph> glyphs;
    IChannelBlend blend{IChannelBlend::kBlendNone, 1.0f};
    // 0 centres each line horizontally; otherwise it starts at the rectangle's left.
    int leftAlign = 0;
    // 0 centres the line's height vertically; otherwise the line sits at the rectangle's top.
    int topAlign = 0;
    IBitmap* atlas;

private:
    static constexpr int kAsciiCodes = 128;

    // The glyph a byte of text draws, or null when it is skipped: codes of 128 and above (negative
    // as a signed byte), the carriage return and characters the font lacks.
    const Glyph* GlyphOfByte(char c) const {
        return c >= 0 && c != '\r' ? ascii[static_cast<unsigned char>(c)] : nullptr;
    }
    int AdvanceOf(char c) const {
        const Glyph* glyph = GlyphOfByte(c);
        return glyph ? glyph->xAdvance : 0;
    }

    // Only codes below 128 are ever drawn: the table's entries for them, looked up once per load.
    const Glyph* ascii[kAsciiCodes] = {};
};
