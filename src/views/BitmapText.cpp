/*
 * Parses a BMFont descriptor into a glyph table plus a pointer lookup for ASCII codes, then lays
 * out one line in two passes. A measuring pass finds the width and where to cut, and a drawing
 * pass places each glyph from the atlas. splitLine and fitTowidth break panel texts by summed
 * advances.
 */
#include "BitmapText.h"

#include "IGraphics.h"

#include <tinyxml2.h>

#include <climits>
#include <cstring>

namespace {

// Toward zero, limited to int: descriptor values are outside input and may be huge.
int truncateToInt(double v) {
    // NaN fails this test too, so it gives INT_MIN.
    if (!(v > INT_MIN)) return INT_MIN;
    if (v >= INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

bool fitsInt(long long v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// The byte the line shows at position p of its kept bytes, with a line feed as a blank.
char shownByte(const char* text, int p) {
    return text[p] == '\n' ? ' ' : text[p];
}

} // namespace

// Everything is cleared first, so any early return leaves an empty font.
void BitmapText::loadDescriptor(const char* xml) {
    lineHeight = 0;
    glyphs.clear();
    std::memset(ascii, 0, sizeof ascii);
    if (!xml) return;

    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml) != tinyxml2::XML_SUCCESS) return;
    const tinyxml2::XMLElement* font = doc.FirstChildElement("font");
    if (!font) return;
    const tinyxml2::XMLElement* common = font->FirstChildElement("common");
    const tinyxml2::XMLElement* chars = font->FirstChildElement("chars");
    if (!common || !chars) return;

    int height = common->IntAttribute("lineHeight", 0);
    std::unordered_map<int, Glyph> table;
    static const char* const kAttributes[] = {"id",     "x",       "y",       "width",
                                              "height", "xoffset", "yoffset", "xadvance"};
    for (const tinyxml2::XMLElement* c = chars->FirstChildElement("char"); c;
         c = c->NextSiblingElement("char")) {
        int v[8];
        bool complete = true;
        // Stops at the first attribute that is missing or not an integer.
        for (int a = 0; a < 8 && complete; ++a)
            complete = c->QueryIntAttribute(kAttributes[a], &v[a]) == tinyxml2::XML_SUCCESS;
        if (!complete) continue;
        // Summed in long long: x 2147483000 with width 1000 is past INT_MAX, so that glyph is
        // skipped.
        const long long x = v[1], y = v[2], right = x + v[3], bottom = y + v[4];
        const long long yOffset = static_cast<long long>(v[6]) - height;
        if (!fitsInt(right) || !fitsInt(bottom) || !fitsInt(yOffset)) continue;
        Glyph glyph;
        glyph.yOffset = static_cast<int>(yOffset);
        glyph.xOffset = v[5];
        glyph.source = IRECT(v[1], v[2], static_cast<int>(right), static_cast<int>(bottom));
        glyph.xAdvance = v[7];
        // A repeated id keeps the last char read.
        table[v[0]] = glyph;
    }

    lineHeight = height;
    glyphs = std::move(table);
    // These pointers point into glyphs' nodes and stay valid only while glyphs is left unchanged.
    for (int code = 0; code < kAsciiCodes; ++code) {
        auto it = glyphs.find(code);
        ascii[code] = it == glyphs.end() ? nullptr : &it->second;
    }
}

const BitmapText::Glyph* BitmapText::GlyphOf(int code) const {
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
}

bool BitmapText::Draw(IGraphics* graphics, const char* text, IRECT* rect, bool measureOnly) {
    if (!text || !rect || !text[0]) return true;
    const int length = static_cast<int>(std::strlen(text));

    // The line is never copied: bytes before keep are the text's own (line feeds shown as blanks),
    // and a cut line shows two dots after them.
    long long width = 0;
    int keep = length;
    int shown = length;
    // With L 0 and R 100, a line may reach 105 pixels before it is cut.
    const long long limit = static_cast<long long>(rect->R) - rect->L + kCutSlack;
    for (int i = 0; i < length; ++i) {
        const int advance = AdvanceOf(shownByte(text, i));
        if (width + advance > limit) {
            // Two kept bytes give way to the dots: overflowing at i = 10 keeps 8 bytes and shows
            // 10 positions, the last two being dots; below i = 2 only the dots are shown.
            keep = i - 2 > 0 ? i - 2 : 0;
            shown = keep + 2;
            width += 2LL * AdvanceOf('.') - advance;
            break;
        }
        width += advance;
    }

    long long x = rect->L;
    if (!leftAlign)
        x += truncateToInt((static_cast<double>(rect->R) - rect->L) * 0.5 - static_cast<double>(width) * 0.5 +
                           0.5);
    // Measuring stops before any glyph is placed; a null graphics also only measures.
    if (measureOnly || !graphics) return true;

    for (int p = 0; p < shown; ++p) {
        const Glyph* glyph = GlyphOfByte(p < keep ? shownByte(text, p) : '.');
        if (!glyph) continue;
        long long y;
        // Adding lineHeight back to yOffset puts the glyph at T plus the descriptor's own yoffset.
        if (topAlign)
            y = static_cast<long long>(rect->T) + glyph->yOffset + lineHeight;
        else
            y = truncateToInt((static_cast<double>(rect->T) + glyph->yOffset) +
                              (static_cast<double>(rect->B) - rect->T) * 0.5 + lineHeight * 0.5);
        // Positions are summed in long long, so a placement beyond int is skipped instead of
        // wrapping, while x still advances past it.
        const long long left = x + glyph->xOffset;
        const long long right = left + glyph->source.W();
        const long long bottom = y + glyph->source.H();
        // A glyph placed beyond what an int holds lies off every surface.
        if (fitsInt(left) && fitsInt(right) && fitsInt(y) && fitsInt(bottom)) {
            IRECT dest(static_cast<int>(left), static_cast<int>(y), static_cast<int>(right),
                       static_cast<int>(bottom));
            graphics->DrawBitmap(atlas, &dest, glyph->source.L, glyph->source.T, &blend);
        }
        x += glyph->xAdvance;
    }
    return true;
}

std::vector<TextLine> BitmapText::splitLine(TextLine* line, IRECT* rect) {
    std::vector<TextLine> pieces;
    if (!line || !rect) return pieces;
    auto emit = [&](size_t from, size_t to) {
        pieces.emplace_back(line->text.substr(from, to - from), 1, 1);
        pieces.back().indent = line->indent;
    };
    // A rectangle 300 wide breaks lines once their width passes 280.
    const long long limit = static_cast<long long>(rect->R) - rect->L - kSplitMargin;
    const std::string& text = line->text;
    long long width = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = GlyphOfByte(text[i]);
        // Bytes the font cannot draw add no width and stay in the current piece.
        if (!glyph) continue;
        width += glyph->xAdvance;
        if (width > limit) {
            // The piece ends before the byte that crossed the limit, and that byte starts the next
            // piece.
            emit(start, i);
            start = i;
            width = 0;
        }
    }
    // The rest is always emitted, so an empty line gives one empty piece.
    emit(start, text.size());
    return pieces;
}

std::vector<TextLine> BitmapText::fitTowidth(std::vector<TextLine> lines, IRECT* rect) {
    std::vector<TextLine> fitted;
    for (TextLine& line : lines) {
        std::vector<TextLine> pieces = splitLine(&line, rect);
        fitted.insert(fitted.end(), pieces.begin(), pieces.end());
    }
    return fitted;
}
