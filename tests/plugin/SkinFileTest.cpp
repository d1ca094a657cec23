/*
 * Tests SkinFile's two text readers. readRectangles turns lines of integers into IRECTs, and
 * readChords turns comma-separated lines into named chords with their keys. rectanglesOf converts
 * the IRECTs into plain Rects, which expectRects checks edge by edge against the expected list.
 * The part built with QUILO_RESOURCE_DIR reads the generated resource files and checks them
 * against the rectangles and chords the editor relies on.
 */
#include "ChordMemoryChord.h"
#include "SkinFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plain copy of an IRECT's left, top, right and bottom, so that failures print as ints.
struct Rect {
    int l, t, r, b;
};

std::vector<Rect> rectanglesOf(const char* text) {
    std::vector<IRECT> read;
    SkinFile::readRectangles(text, &read);
    std::vector<Rect> out;
    for (const IRECT& r : read)
        out.push_back({r.L, r.T, r.R, r.B});
    return out;
}

// The size is asserted first, so the loop never indexes past the end of got.
void expectRects(const std::vector<Rect>& got, const std::vector<Rect>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].l, want[i].l) << what << " #" << i;
        EXPECT_EQ(got[i].t, want[i].t) << what << " #" << i;
        EXPECT_EQ(got[i].r, want[i].r) << what << " #" << i;
        EXPECT_EQ(got[i].b, want[i].b) << what << " #" << i;
    }
}

// Four numbers then a count N give N rectangles of the same size, each shifted right by one width.
// For example, "10 20 30 40 3" has width 20 and gives 10-30, 30-50 and 50-70. Two or three numbers
// give a point with right and bottom 0, and a single number gives nothing. A count of 0 or below
// gives nothing, non-numbers read as 0, blank lines are skipped and CRLF line ends are accepted.
TEST(SkinFile, LinesGiveTheirRectangles) {
    struct Case {
        const char* text;
        std::vector<Rect> want;
    };
    const Case cases[] = {
        {"10 20 30 40 3", {{10, 20, 30, 40}, {30, 20, 50, 40}, {50, 20, 70, 40}}},
        {"// 1 2 3 4", {}},
        {"1 2 3 4 // note", {}},
        {"5 6", {{5, 6, 0, 0}}},
        {"5 6 7", {{5, 6, 0, 0}}},
        {"1 2 3 4", {{1, 2, 3, 4}}},
        {"1 2 3 4 5 6", {{1, 2, 3, 4}}},
        {"7", {}},
        {"7 ", {}},
        {"1   2    3 4", {{1, 2, 3, 4}}},
        {"1 2 3 4 0", {}},
        {"1 2 3 4 -2", {}},
        {"x 2 y 4", {{0, 2, 0, 4}}},
        {"1 2 3 4\n\n\n5 6", {{1, 2, 3, 4}, {5, 6, 0, 0}}},
        {"1 2 3 4\r\n5 6 7 8\r\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"", {}},
    };
    for (const Case& c : cases)
        expectRects(rectanglesOf(c.text), c.want, c.text);
}

// A huge count is limited to 169 rectangles. With a width of 2,000,000,000, a second rectangle
// would end at 4,000,000,000, which does not fit an int, so only the first is given.
TEST(SkinFile, ARowNeverGivesMoreThanTheEditorReadsNorWraps) {
    EXPECT_EQ(rectanglesOf("0 0 1 1 100000000").size(), 169u);
    const std::vector<Rect> wide = rectanglesOf("0 0 2000000000 1 3");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].r, 2000000000);
}

// The name runs up to the first comma and keeps its spaces, and a line with no comma gives no
// chord. In "Low", the key list ends at 36, so 0 and 35 are all that is kept. A key that is not a
// number reads as 0.
TEST(SkinFile, ChordLinesGiveTheirChords) {
    struct Case {
        const char* text;
        std::vector<ChordMemoryChord> want;
    };
    const Case cases[] = {
        {"Maj,0,4,7", {{"Maj", {0, 4, 7}}}},
        {"Maj 0 4 7", {}},
        {"Open minor,0,7,15", {{"Open minor", {0, 7, 15}}}},
        {" spaced ,1", {{" spaced ", {1}}}},
        {"C/E,4,7,12", {}},
        {"A", {}},
        {"Low,0,35,36,-1,40", {{"Low", {0, 35}}}},
        {"Maj,0,4,7\nMin,0,3,7\n", {{"Maj", {0, 4, 7}}, {"Min", {0, 3, 7}}}},
        {"Odd,x,4", {{"Odd", {0, 4}}}},
    };
    for (const Case& c : cases) {
        const std::vector<ChordMemoryChord> got = SkinFile::readChords(c.text);
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.want[i].name) << c.text;
            EXPECT_EQ(got[i].keys, c.want[i].keys) << c.text;
        }
    }
}

} // namespace

#ifdef QUILO_RESOURCE_DIR
#include "ImageTable.h"

#include <fstream>
#include <sstream>

namespace {

std::string generated(const char* name) {
    std::ifstream in(std::string(QUILO_RESOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 169 rectangles are read. Index 168 is the editor's whole area at the origin, and indexes 37 to
// 68 are the 32 step switches.
TEST(SkinFile, TheGeneratedSkinGivesEveryRectangleTheEditorReads) {
    std::vector<IRECT> r;
    SkinFile::readRectangles(generated("Quilo.skin").c_str(), &r);
    ASSERT_EQ(r.size(), 169u);
    // The editor's size, which the background is drawn to.
    EXPECT_EQ(r[168].L, 0);
    EXPECT_EQ(r[168].T, 0);
    EXPECT_EQ(r[168].W(), kBackgroundWidth);
    EXPECT_EQ(r[168].H(), kBackgroundHeight);
    // The step switches lie in the step editor's 24-pixel columns.
    for (int s = 0; s < 32; ++s) {
        // Switch s starts 1 + 24·s pixels right of rectangle 36. For example, switch 2 starts at
        // r[36].L + 49.
        EXPECT_EQ(r[37 + s].L, r[36].L + 1 + 24 * s) << s;
        EXPECT_EQ(r[37 + s].W(), 24) << s;
    }
    // The points keep right and bottom 0.
    for (int n : {0, 1, 8, 27, 131, 156, 167})
        EXPECT_EQ(r[n].R + r[n].B, 0) << n;
}

// The generated table needs at least two chords. Each has a name of at most 31 bytes and 1 to 8
// keys, and the first is Major, 0 4 7.
TEST(SkinFile, TheGeneratedChordTableHoldsUsableChords) {
    const std::vector<ChordMemoryChord> chords = SkinFile::readChords(generated("chordmemory.res").c_str());
    ASSERT_GE(chords.size(), 2u);
    for (const ChordMemoryChord& c : chords) {
        EXPECT_LE(c.name.size(), 31u) << c.name;
        EXPECT_GE(c.keys.size(), 1u) << c.name;
        EXPECT_LE(c.keys.size(), 8u) << c.name;
    }
    EXPECT_EQ(chords[0].name, "Major");
    EXPECT_EQ(chords[0].keys, (std::vector<int>{0, 4, 7}));
}

} // namespace
#endif
