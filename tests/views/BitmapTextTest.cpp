/*
 * Tests that check how bitmap text is laid out and drawn, using recorded draw calls, real pixels
 * and the fonts generated for the editor. Each draw runs against a view editor whose recorder
 * keeps the bitmap-source calls, and placed() turns those calls into destination rectangles and
 * atlas origins to compare with the expected ones. The synthetic font from the fixture backs the
 * layout cases: its descriptor is reloaded with pieces replaced or added to check parsing, and
 * hostile descriptors are drawn into a real surface. The generated fonts are loaded through the
 * resource layer by name and id, and a font sheet is checked pixel by pixel against a bare
 * background and then written to a PNG.
 */
#include "ViewsFixture.h"

#include "ImageTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// One glyph as drawn: where it landed on the surface, and the top-left corner of the atlas
// rectangle it came from.
struct Placed {
    IRECT dest;
    int srcX;
    int srcY;
};

// Reduces recorded calls to placements. It expects every call to be a bitmap-source blit, so any
// other drawing by the font fails the test here instead of being dropped without notice.
std::vector<Placed> placed(const std::vector<RecordedCall>& calls) {
    std::vector<Placed> out;
    for (const RecordedCall& c : calls) {
        EXPECT_EQ(c.call.op, IDrawCall::kBitmapSource);
        out.push_back({c.call.rect, c.call.srcX, c.call.srcY});
    }
    return out;
}

// Lets EXPECT_EQ compare vectors of placements. Both this and the stream operator sit in the same
// unnamed namespace as Placed, so argument-dependent lookup finds them.
bool operator==(const Placed& a, const Placed& b) {
    return a.dest == b.dest && a.srcX == b.srcX && a.srcY == b.srcY;
}

// Prints a placement as "(L,T,R,B from x,y)" so that a failing comparison shows both lists.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << "(" << p.dest.L << "," << p.dest.T << "," << p.dest.R << "," << p.dest.B << " from "
              << p.srcX << "," << p.srcY << ")";
}

// Draws once on a fresh editor, so the returned calls hold only this draw. The rectangle is passed
// by value and then by address, so nothing Draw does to it reaches the caller.
std::vector<RecordedCall> drawnBy(BitmapText& font, const char* text, IRECT r, bool measureOnly = false) {
    ViewEditor e;
    font.Draw(e.g, text, &r, measureOnly);
    return e.draws.calls;
}

TEST(BitmapText, DrawsCentredAlignedAndCutLines) {
    SyntheticFont f;
    const Placed a1{IRECT(1, 2, 7, 10), 0, 0}, a2{IRECT(8, 2, 14, 10), 0, 0}, a3{IRECT(15, 2, 21, 10), 0, 0};
    struct Case {
        const char* name;
        const char* text;
        IRECT rect;
        int align;
        std::vector<Placed> drawn;
    };
    // With the synthetic A 7 wide and the dot 3 wide, AAA is 21 wide. In a 20-wide box it is 1
    // over and drawn whole; 6 over a 15-wide box, it is cut to dots alone. Centred in 20 with its
    // 1-pixel offset, A sits at 1 and the next two glyphs follow at 8 and 15.
    const Case cases[] = {
        {"21 wide fits 20 + 5", "AAA", IRECT(0, 0, 20, 12), 0, {a1, a2, a3}},
        {"28 wide is cut at 3",
         "AAAA",
         IRECT(0, 0, 20, 12),
         0,
         {a1, {IRECT(7, 9, 9, 11), 10, 0}, {IRECT(10, 9, 12, 11), 10, 0}}},
        {"exactly 5 over is whole, overhanging",
         "AAA",
         IRECT(0, 0, 16, 12),
         0,
         {{IRECT(-1, 2, 5, 10), 0, 0}, {IRECT(6, 2, 12, 10), 0, 0}, {IRECT(13, 2, 19, 10), 0, 0}}},
        {"6 over is cut at 2: dots only",
         "AAA",
         IRECT(0, 0, 15, 12),
         0,
         {{IRECT(1, 9, 3, 11), 10, 0}, {IRECT(4, 9, 6, 11), 10, 0}}},
        {"a line feed is a blank the font lacks",
         "A\nA",
         IRECT(0, 0, 20, 12),
         0,
         {{IRECT(4, 2, 10, 10), 0, 0}, {IRECT(11, 2, 17, 10), 0, 0}}},
        {"bytes of 128 and above are skipped",
         "A\xC3\xA9"
         "A",
         IRECT(0, 0, 20, 12),
         0,
         {{IRECT(4, 2, 10, 10), 0, 0}, {IRECT(11, 2, 17, 10), 0, 0}}},
        {"a carriage return takes no room",
         "A\rA",
         IRECT(0, 0, 20, 12),
         0,
         {{IRECT(4, 2, 10, 10), 0, 0}, {IRECT(11, 2, 17, 10), 0, 0}}},
        {"left and top aligned", "A", IRECT(5, 5, 50, 50), 1, {{IRECT(6, 7, 12, 15), 0, 0}}},
        {"centred in a tall box", "A", IRECT(5, 5, 50, 50), 0, {{IRECT(25, 23, 31, 31), 0, 0}}},
        {"empty", "", IRECT(0, 0, 20, 12), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same flag sets both axes: 0 centres the line in the box, 1 puts it at the left and
        // top.
        f.font.leftAlign = f.font.topAlign = c.align;
        EXPECT_EQ(placed(drawnBy(f.font, c.text, c.rect)), c.drawn);
        EXPECT_TRUE(drawnBy(f.font, c.text, c.rect, true).empty()) << "measuring draws nothing";
    }
    // Glyphs are copied from the font's own atlas with no blend and full weight, so the alpha
    // coverage alone decides what shows.
    for (const RecordedCall& c : drawnBy(f.font, "A", IRECT(0, 0, 20, 12))) {
        EXPECT_EQ(c.call.blendMethod, IChannelBlend::kBlendNone);
        EXPECT_FLOAT_EQ(c.call.blendWeight, 1.0f);
        EXPECT_EQ(c.call.bitmap.mData, f.atlas.mData);
    }
}

// Unlike the synthetic font, this descriptor has a blank (id 32) with a 4-pixel advance, so the
// line feed is drawn as that blank and now takes room.
TEST(BitmapText, ABlankTheFontHasTakesItsRoom) {
    ViewEditor e;
    LICE_MemBitmap pixels(16, 8);
    IBitmap atlas(&pixels, 16, 8, 1);
    BitmapText font(&atlas);
    std::string xml(kSyntheticDescriptor);
    // The blank is inserted just before the closing chars tag so that it is parsed along with the
    // synthetic glyphs.
    xml.insert(xml.find("</chars>"),
               R"(<char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="4"/>)");
    font.loadDescriptor(xml.c_str());
    IRECT r(0, 0, 30, 12);
    font.Draw(e.g, "A\nA", &r, false);
    auto drawn = placed(e.draws.calls);
    ASSERT_EQ(drawn.size(), 3u);
    // 18 wide, so x = 6: the blank moves the second A by its advance.
    EXPECT_EQ(drawn[0].dest.L, 7);
    EXPECT_EQ(drawn[2].dest.L, 18);
}

// A descriptor that fails anywhere in its structure leaves the font with no line height and no
// glyphs. A single bad char is dropped while the others are kept.
TEST(BitmapText, DescriptorsAreTakenWholeOrNotAtAll) {
    const std::string good(kSyntheticDescriptor);
    // Replaces the first occurrence of from in the good descriptor. Each case relies on the text
    // it names appearing there.
    auto replaced = [&](const char* from, const char* to) {
        std::string s = good;
        s.replace(s.find(from), std::strlen(from), to);
        return s;
    };
    const std::string withChar = [&] {
        std::string s = good;
        s.insert(s.find("</chars>"), "<char id=\"66\" x=\"0\" y=\"0\" width=\"3\" height=\"3\" "
                                     "xoffset=\"0\" yoffset=\"0\" xadvance=\"5\"/>");
        return s;
    }();
    struct Case {
        const char* name;
        std::string xml;
        int lineHeight;
        int glyphs;
    };
    // The count of 2 for the good font is the A and the dot. The cases that replace A's xadvance,
    // the dot's x, or A's yoffset each lose one glyph, while adding id 66 gives three.
    const Case cases[] = {
        {"the synthetic font", good, 12, 2},
        {"not XML", "<font><common lineHeight=\"12\"", 0, 0},
        {"no font root", replaced("<font>", "<fnt>").replace(good.size() - 4, 4, "fnt>"), 0, 0},
        {"no common", replaced("<common", "<uncommon"), 0, 0},
        {"common without chars",
         replaced("<chars count=\"2\">", "<glyphs>").replace(good.find("</chars>") - 1, 9, "</glyphs>"), 0,
         0},
        {"a char without xadvance is skipped", replaced(" xadvance=\"7\"", ""), 12, 1},
        {"a later char replaces one of the same id", replaced("id=\"46\"", "id=\"65\""), 12, 1},
        {"a rectangle beyond int is skipped", replaced("x=\"10\"", "x=\"2147483647\""), 12, 1},
        {"a yoffset beyond int is skipped", replaced("yoffset=\"2\"", "yoffset=\"-2147483648\""), 12, 1},
        {"a third char", withChar, 12, 3},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticFont f; // loaded with the good descriptor first: a bad one must not leave it behind
        f.font.loadDescriptor(c.xml.c_str());
        EXPECT_EQ(f.font.LineHeight(), c.lineHeight);
        EXPECT_EQ(f.font.NGlyphs(), c.glyphs);
    }
    SyntheticFont f;
    // Renaming the dot to id 65 makes the later char replace A, so A now holds the dot's
    // rectangle, offset and advance.
    f.font.loadDescriptor(replaced("id=\"46\"", "id=\"65\"").c_str());
    const BitmapText::Glyph* a = f.font.GlyphOf('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->source, IRECT(10, 0, 12, 2));
    // The stored vertical offset is checked as the descriptor's yoffset of 9 less the line height
    // of 12.
    EXPECT_EQ(a->yOffset, 9 - 12);
    EXPECT_EQ(a->xAdvance, 3);
    // Loading null clears the font, and drawing with no glyphs records nothing, even for
    // characters that were defined before.
    f.font.loadDescriptor(nullptr);
    EXPECT_EQ(f.font.NGlyphs(), 0);
    EXPECT_TRUE(drawnBy(f.font, "A.", IRECT(0, 0, 20, 12)).empty()) << "an empty font draws nothing";
}

// Each descriptor sets A to one hostile shape, and the dot keeps the largest possible advance.
TEST(BitmapText, HostileGlyphsNeverDrawOutsideTheAtlasOrSurface) {
    // Glyphs reaching past the atlas, huge offsets and advances, negative sizes: drawn into a real
    // surface, the blit clips them and nothing overruns (the sanitizer build checks).
    const char* glyphs[] = {
        R"(<char id="65" x="12" y="4" width="40" height="40" xoffset="0" yoffset="0" xadvance="7"/>)",
        R"(<char id="65" x="-30" y="-30" width="40" height="40" xoffset="-100" yoffset="-100" xadvance="-9"/>)",
        R"(<char id="65" x="0" y="0" width="-6" height="-8" xoffset="0" yoffset="0" xadvance="2147483647"/>)",
        R"(<char id="65" x="0" y="0" width="6" height="8" xoffset="2147483647" yoffset="2147483647" xadvance="7"/>)",
        R"(<char id="65" x="0" y="0" width="6" height="8" xoffset="-2147483648" yoffset="0" xadvance="-2147483648"/>)",
    };
    for (const char* glyph : glyphs) {
        SCOPED_TRACE(glyph);
        // The line height of -2147483647 sits near the bottom of the int range, so vertical
        // centring starts from an extreme too.
        std::string xml = std::string("<font><common lineHeight=\"-2147483647\"/><chars>") + glyph +
                          "<char id=\"46\" x=\"1\" y=\"1\" width=\"2\" height=\"2\" xoffset=\"0\" "
                          "yoffset=\"0\" xadvance=\"2147483647\"/></chars></font>";
        ViewEditor e(64, 32);
        // The probe control's paint runs inside the real surface's Draw, so glyphs reach the
        // blitter and not only the recorder.
        auto* probe = e.attach(new ProbeControl(&e.plug, IRECT(0, 0, 64, 32)));
        e.attachGraphics();
        LICE_MemBitmap pixels(16, 8);
        LICE_Clear(&pixels, LICE_RGBA(255, 255, 255, 255));
        IBitmap atlas(&pixels, 16, 8, 1);
        BitmapText font(&atlas);
        font.loadDescriptor(xml.c_str());
        for (int align = 0; align < 2; ++align) {
            font.leftAlign = font.topAlign = align;
            probe->paint = [&](IGraphics* g) {
                IRECT r(0, 0, 64, 32);
                EXPECT_TRUE(font.Draw(g, "AAAA.A", &r, false));
                // Half of each int extreme keeps the box's width and height within int while its
                // edges stay far from the surface.
                IRECT wide(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2);
                EXPECT_TRUE(font.Draw(g, "AAAA.A", &wide, false));
            };
            IRECT all(0, 0, 64, 32);
            e.g->Draw(&all);
        }
        // Each glyph still goes where its own size says: nothing is stretched or wrapped around.
        int drawn = 0;
        // Each recorded blit is matched to A when it starts at A's atlas corner, and to the dot
        // otherwise. Its destination must have that glyph's own source size.
        for (const RecordedCall& c : e.draws.calls) {
            if (c.call.op != IDrawCall::kBitmapSource) continue;
            const BitmapText::Glyph* a = font.GlyphOf('A');
            const BitmapText::Glyph* g =
                a && a->source.L == c.call.srcX && a->source.T == c.call.srcY ? a : font.GlyphOf('.');
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(c.call.rect.W(), g->source.W());
            EXPECT_EQ(c.call.rect.H(), g->source.H());
            ++drawn;
        }
        EXPECT_GT(drawn, 0);
    }
}

// splitLine keeps the text whole and breaks it into pieces. Every piece is left and top aligned
// and carries the line's indent flag.
TEST(BitmapText, SplitLineBreaksAtTheCharacterWhereTheWidthRunsOut) {
    SyntheticFont f;
    IRECT forty(0, 0, 40, 12);
    TextLine six("AAAAAA", 0, 0);
    six.indent = true;
    std::vector<TextLine> pieces = f.font.splitLine(&six, &forty);
    ASSERT_EQ(pieces.size(), 3u);
    const char* expected[] = {"AA", "AAA", "A"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[i].text, expected[i]);
        EXPECT_EQ(pieces[i].leftAlign, 1);
        EXPECT_EQ(pieces[i].topAlign, 1);
        EXPECT_TRUE(pieces[i].indent);
    }

    // An empty line still gives one piece, which is empty, left aligned and not indented.
    TextLine empty("", 0, 0);
    pieces = f.font.splitLine(&empty, &forty);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, "");
    EXPECT_FALSE(pieces[0].indent);
    EXPECT_EQ(pieces[0].leftAlign, 1);

    // 98 wide in a 100-wide rectangle: Draw fits it whole, splitLine (limit 80) breaks it.
    TextLine fourteen(std::string(14, 'A'), 0, 0);
    IRECT hundred(0, 0, 100, 12);
    EXPECT_EQ(f.font.splitLine(&fourteen, &hundred).size(), 2u);
    EXPECT_EQ(placed(drawnBy(f.font, fourteen.text.c_str(), hundred)).size(), 14u);

    // Skipped bytes take no room and stay in the text.
    TextLine skipped("A\xC3\xA9\rAA", 0, 0);
    pieces = f.font.splitLine(&skipped, &forty);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "A\xC3\xA9\rA");
    EXPECT_EQ(pieces[1].text, "A");

    // fitTowidth splits each line in order and keeps the pieces together: the six A's give three
    // indented pieces, the single A stays one piece, and the five A's break into AA and AAA.
    std::vector<TextLine> lines = {six, TextLine("A", 0, 0), TextLine("AAAAA", 1, 0)};
    std::vector<TextLine> fitted = f.font.fitTowidth(lines, &forty);
    std::vector<std::string> texts;
    for (const TextLine& l : fitted)
        texts.push_back(l.text + (l.indent ? " indented" : ""));
    EXPECT_EQ(texts,
              (std::vector<std::string>{"AA indented", "AAA indented", "A indented", "A", "AA", "AAA"}));
    // A null line gives no pieces.
    EXPECT_TRUE(f.font.splitLine(nullptr, &forty).empty());
}

// Loads a generated font through the editor's resource layer, by its name and ids.
struct LoadedFont {
    // The atlas and descriptor ids are offset by idOffset, so the same font table can serve a
    // build whose resources are numbered from another base.
    LoadedFont(IGraphics* g, const FontResource& res, int idOffset = 0) {
        atlas = g->LoadIBitmap(idOffset + res.atlasId, (std::string(res.name) + ".png").c_str());
        // The loaded descriptor buffer is owned by unique_ptr<char[]> and released with delete[]
        // when the constructor ends, after loadDescriptor has parsed it.
        std::unique_ptr<char[]> xml(
            g->LoadFile(idOffset + res.descriptorId, (std::string(res.name) + ".fnt").c_str()));
        // The font keeps the address of this object's atlas, which is why the sheet test holds
        // each LoadedFont through a unique_ptr: the atlas must not move.
        font = std::make_unique<BitmapText>(&atlas);
        // A missing descriptor still gets a font, loaded from null and so empty; loaded records
        // the failure for the test to assert.
        loaded = xml != nullptr;
        font->loadDescriptor(xml.get());
    }
    IBitmap atlas;
    std::unique_ptr<BitmapText> font;
    bool loaded = false;
};

TEST(BitmapText, GeneratedFontsLoadThroughTheResourceLayer) {
    ViewEditor e;
    e.g->SetResourceDir(QUILO_CODED_RESOURCE_DIR);
    for (const FontResource& res : kFontTable) {
        SCOPED_TRACE(res.name);
        LoadedFont f(e.g, res);
        ASSERT_TRUE(f.loaded);
        ASSERT_GT(f.atlas.W, 1);
        EXPECT_GE(f.font->LineHeight(), res.pixelSize);
        int inked = 0, clear = 0;
        // Every printable ASCII code from 32 to 126 needs a glyph with a positive advance and a
        // source rectangle that lies inside the atlas and is not inverted.
        for (int code = 32; code <= 126; ++code) {
            const BitmapText::Glyph* glyph = f.font->GlyphOf(code);
            ASSERT_NE(glyph, nullptr) << code;
            EXPECT_GT(glyph->xAdvance, 0) << code;
            EXPECT_TRUE(glyph->source.L >= 0 && glyph->source.T >= 0 && glyph->source.R <= f.atlas.W &&
                        glyph->source.B <= f.atlas.H && glyph->source.L <= glyph->source.R &&
                        glyph->source.T <= glyph->source.B)
                << code;
            for (int y = glyph->source.T; y < glyph->source.B; ++y)
                for (int x = glyph->source.L; x < glyph->source.R; ++x) {
                    int alpha = LICE_GETA(LICE_GetPixel(f.atlas.mData, x, y));
                    inked += alpha > 200;
                    clear += alpha == 0;
                }
        }
        // The coverage is in alpha, so a plain blend draws only the strokes.
        EXPECT_GT(inked, 50);
        EXPECT_GT(clear, 50);
        // The space may have no ink, so its rectangle has zero area, while the dot used for cut
        // lines must have width.
        EXPECT_EQ(f.font->GlyphOf(' ')->source.W() * f.font->GlyphOf(' ')->source.H(), 0);
        EXPECT_GT(f.font->GlyphOf('.')->source.W(), 0);
    }
}

// Counts the pixels in r that differ from the same pixels in before. Frames and fills drawn in a
// region count too.
int inkedPixels(const LICE_IBitmap* bmp, IRECT r, const LICE_IBitmap* before) {
    int n = 0;
    for (int y = r.T; y < r.B; ++y)
        for (int x = r.L; x < r.R; ++x)
            n += LICE_GetPixel(bmp, x, y) != LICE_GetPixel(before, x, y);
    return n;
}

TEST(BitmapText, FontSheetShowsEveryFontCentredAlignedCutAndBroken) {
    // Resource ids for the product are numbered from 2000; both the background (2000 + 101) and
    // the fonts are loaded with this offset.
    constexpr int kProductIds = 2000;
    constexpr int kRow = 124;
    ViewEditor e(kBackgroundWidth, kBackgroundHeight);
    e.g->SetResourceDir(QUILO_RESOURCE_DIR);
    e.g->AttachBackground(kProductIds + 101, "background.png");
    auto* probe = e.attach(new ProbeControl(&e.plug, IRECT(0, 0, kBackgroundWidth, kBackgroundHeight)));
    e.attachGraphics();
    std::vector<std::unique_ptr<LoadedFont>> fonts;
    for (const FontResource& res : kFontTable)
        fonts.push_back(std::make_unique<LoadedFont>(e.g, res, kProductIds));

    const std::string paragraph =
        "The arpeggiator plays held notes in the order of its pattern: each step sets gate, velocity, "
        "octave and the chord notes it takes.";
    const IColor frame(255, 96, 102, 112), paper(255, 232, 228, 220);
    std::vector<std::pair<IRECT, std::string>> regions;
    std::vector<int> cutRows;
    // One row of 124 pixels per font, each holding its title, a centred, an aligned and a cut
    // line, plus a paragraph broken to fit.
    probe->paint = [&](IGraphics* g) {
        for (size_t i = 0; i < fonts.size(); ++i) {
            BitmapText& font = *fonts[i]->font;
            const int top = 56 + static_cast<int>(i) * kRow;
            // Fonts whose name contains "black" get a light band behind their row so their ink
            // shows against it.
            if (std::strstr(kFontTable[i].name, "black")) {
                IRECT band(10, top - 6, 990, top + kRow - 14);
                g->FillIRect(&paper, &band);
            }
            IRECT title(20, top, 330, top + 16), centred(20, top + 22, 330, top + 42),
                aligned(20, top + 50, 330, top + 70), cut(20, top + 78, 140, top + 98);
            for (IRECT* r : {&centred, &aligned, &cut})
                g->DrawRect(&frame, r);
            font.leftAlign = font.topAlign = 1;
            font.Draw(g, kFontTable[i].name, &title, false);
            font.Draw(g, "Left and top: Rate 1/16, Gate 75%", &aligned, false);
            font.leftAlign = font.topAlign = 0;
            font.Draw(g, "Centred: Key area 2, Pattern 12", &centred, false);
            // The recorder is cleared just before the cut line, so the last two calls afterwards
            // are that line's final glyphs.
            e.draws.calls.clear();
            font.Draw(g, "Cut: a name far too long for its box", &cut, false);
            // The last two glyphs of the cut line are the dots.
            const BitmapText::Glyph* dot = font.GlyphOf('.');
            const auto& calls = e.draws.calls;
            // Both calls must start at the dot's atlas corner to show that the line was cut to
            // dots.
            if (calls.size() >= 2 && calls[calls.size() - 1].call.srcX == dot->source.L &&
                calls[calls.size() - 2].call.srcX == dot->source.L)
                cutRows.push_back(static_cast<int>(i));
            IRECT box(360, top, 700, top + kRow - 20);
            g->DrawRect(&frame, &box);
            IRECT inner(box.L + 10, box.T + 4, box.R - 10, box.B);
            // Each fitted line is drawn with its own alignment, one line height below the last.
            // The end y then bounds the paragraph's region.
            std::vector<TextLine> lines = font.fitTowidth({TextLine(paragraph, 0, 0)}, &inner);
            int y = inner.T;
            for (const TextLine& line : lines) {
                font.leftAlign = line.leftAlign;
                font.topAlign = line.topAlign;
                IRECT lineRect(inner.L, y, inner.R, y + font.LineHeight());
                font.Draw(g, line.text.c_str(), &lineRect, false);
                y += font.LineHeight();
            }
            font.leftAlign = font.topAlign = 0;
            regions.push_back({title, "title"});
            regions.push_back({centred, "centred"});
            regions.push_back({aligned, "aligned"});
            regions.push_back({cut, "cut"});
            regions.push_back({IRECT(inner.L, inner.T, inner.R, y), "paragraph"});
            EXPECT_GE(lines.size(), 2u) << kFontTable[i].name;
        }
    };
    IRECT all(0, 0, kBackgroundWidth, kBackgroundHeight);
    e.g->Draw(&all);
    // The same background is rendered with no probe, giving the pixels that each text region must
    // differ from.
    LICE_MemBitmap bare(kBackgroundWidth, kBackgroundHeight);
    {
        ViewEditor plain(kBackgroundWidth, kBackgroundHeight);
        plain.g->SetResourceDir(QUILO_RESOURCE_DIR);
        plain.g->AttachBackground(kProductIds + 101, "background.png");
        plain.attachGraphics();
        plain.g->Draw(&all);
        LICE_Blit(&bare, plain.g->GetDrawBitmap(), 0, 0, 0, 0, kBackgroundWidth, kBackgroundHeight, 1.0f,
                  LICE_BLIT_MODE_COPY);
    }
    // More than 20 changed pixels in each region means its text or frame was really drawn.
    for (const auto& [r, what] : regions)
        EXPECT_GT(inkedPixels(e.g->GetDrawBitmap(), r, &bare), 20) << what << " at " << r.T;
    // All five rows, one for each font in the table, must have ended their cut line in dots.
    EXPECT_EQ(cutRows, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(LICE_WritePNG("font-sheet.png", e.g->GetDrawBitmap(), false));
}

} // namespace
