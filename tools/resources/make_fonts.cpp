// Makes the editor's five bitmap fonts from Carlito (metric-compatible with the face their names refer
// to): for each, an XML descriptor in the BMFont layout and a one-frame PNG atlas whose pixels carry
// the font's colour, with the glyph coverage in alpha.
//
//   make_fonts <Carlito-Regular.ttf> <output folder>
#include "ImageTable.h"
#include "lice/lice.h"

#include <cerrno>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The plain fonts are the panel's own text colour, a light grey that reads on the dark panel.
const LICE_pixel kPanelTextColour = LICE_RGBA(206, 212, 220, 255);

// Only names longer than the suffix that end in "_white" or "_black" get pure white or black;
// every other font gets the panel's grey.
LICE_pixel colourOf(const std::string& name) {
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "_white") == 0)
        return LICE_RGBA(255, 255, 255, 255);
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "_black") == 0) return LICE_RGBA(0, 0, 0, 255);
    return kPanelTextColour;
}

// Every printable ASCII code from space to tilde must have a glyph, or makeFont gives up on the
// whole font.
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
// The atlas width is fixed; its height grows to hold however many rows the packing needs.
constexpr int kAtlasWidth = 128;
// Empty pixels between glyphs, so that no glyph's edge bleeds into its neighbour.
constexpr int kSpacing = 1;

// x and y are the glyph's place in the atlas; xoffset and yoffset place its bitmap relative to the
// pen and the line's top; coverage holds width × height bytes, row by row.
struct Glyph {
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<unsigned char> coverage;
};

// Rounds a 26.6 fixed-point value up to whole pixels.
int ceilPixels(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}

bool makeFont(FT_Library library, const char* facePath, const FontResource& spec, const std::string& folder) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, facePath, 0, &face) != 0) {
        std::fprintf(stderr, "make_fonts: cannot open %s\n", facePath);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.pixelSize));
    int lineHeight = ceilPixels(face->size->metrics.height);
    // base is the ascender, the distance from the line's top to the baseline, which turns each
    // glyph's bitmap_top into a yoffset from the top.
    int base = ceilPixels(face->size->metrics.ascender);

    std::vector<Glyph> glyphs;
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            std::fprintf(stderr, "make_fonts: no glyph %d in %s\n", c, facePath);
            FT_Done_Face(face);
            return false;
        }
        FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.id = c;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.xoffset = slot->bitmap_left;
        // With base 12 and bitmap_top 9, the glyph's first row lies 3 rows below the line's top.
        g.yoffset = base - slot->bitmap_top;
        g.xadvance = static_cast<int>((slot->advance.x + 32) >> 6);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        // A glyph with no pixels, such as the space, keeps only its advance; with width 0 the
        // packing skips it and its atlas position stays at 0, 0.
        if (g.width == 0 || g.height == 0) g.width = g.height = 0, g.yoffset = 0;
        glyphs.push_back(g);
    }
    FT_Done_Face(face);

    // Shelf packing, in character order, into rows as tall as the line.
    int x = kSpacing, y = kSpacing, rowHeight = 0;
    for (Glyph& g : glyphs) {
        if (g.width == 0) continue;
        // A glyph moves to a new shelf when it and the spacing after it would pass the atlas's
        // right edge.
        if (x + g.width + kSpacing > kAtlasWidth) {
            x = kSpacing;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + kSpacing;
        if (g.height > rowHeight) rowHeight = g.height;
    }
    // Covers the last shelf and the spacing below it, rounded up to a multiple of 4: with y = 40
    // and rowHeight = 14, (40 + 14 + 1 + 3) / 4 × 4 = 56.
    int atlasHeight = (y + rowHeight + kSpacing + 3) / 4 * 4;

    LICE_MemBitmap atlas(kAtlasWidth, atlasHeight);
    // Cleared to 0 so the spacing and unused area stay fully transparent.
    LICE_Clear(&atlas, 0);
    // The colour's alpha byte is dropped so each glyph's coverage can take its place below.
    LICE_pixel rgb = colourOf(spec.name) & 0x00ffffffu;
    for (const Glyph& g : glyphs)
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                LICE_pixel a = g.coverage[static_cast<size_t>(gy * g.width + gx)];
                // Every glyph pixel carries the same colour, with the coverage shifted into the
                // top byte.
                atlas.getBits()[(g.y + gy) * atlas.getRowSpan() + g.x + gx] = rgb | (a << 24);
            }
    std::string png = folder + "/" + spec.name + ".png";
    if (!LICE_WritePNG(png.c_str(), &atlas, true)) {
        std::fprintf(stderr, "make_fonts: cannot write %s: %s\n", png.c_str(), std::strerror(errno));
        return false;
    }

    std::string fnt = folder + "/" + spec.name + ".fnt";
    FILE* out = std::fopen(fnt.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "make_fonts: cannot write %s: %s\n", fnt.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(out, "<?xml version=\"1.0\"?>\n<font>\n");
    // The spacing written here is the one the packing used; padding is always zero.
    std::fprintf(out,
                 "  <info face=\"Carlito\" size=\"%d\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"0\" "
                 "stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"%d,%d\"/>\n",
                 spec.pixelSize, kSpacing, kSpacing);
    // scaleW and scaleH give the atlas size, and the single page is the PNG written above.
    std::fprintf(out,
                 "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\" "
                 "packed=\"0\"/>\n",
                 lineHeight, base, kAtlasWidth, atlasHeight);
    std::fprintf(out, "  <pages>\n    <page id=\"0\" file=\"%s.png\"/>\n  </pages>\n", spec.name);
    // The count includes the empty glyphs, which appear with zero size.
    std::fprintf(out, "  <chars count=\"%d\">\n", static_cast<int>(glyphs.size()));
    for (const Glyph& g : glyphs)
        std::fprintf(out,
                     "    <char id=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" "
                     "yoffset=\"%d\" xadvance=\"%d\" page=\"0\" chnl=\"15\"/>\n",
                     g.id, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance);
    std::fprintf(out, "  </chars>\n</font>\n");
    // The close result is checked because buffered writes may fail only when flushed.
    bool written = std::fclose(out) == 0;
    if (!written)
        std::fprintf(stderr, "make_fonts: cannot write %s: %s\n", fnt.c_str(), std::strerror(errno));
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fonts <Carlito-Regular.ttf> <output folder>\n");
        return 2;
    }
    FT_Library library = nullptr;
    // A FreeType start-up failure exits with 1 and no message.
    if (FT_Init_FreeType(&library) != 0) return 1;
    bool ok = true;
    for (const FontResource& spec : kFontTable)
        ok = makeFont(library, argv[1], spec, argv[2]) && ok;
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
