/*
 * Pins the IRECT rules the editor depends on: which edges count for Intersects, half-open
 * Contains, how Union treats the empty rectangle, and the integer midpoints. It also pins the
 * defaults of IText, IChannelBlend and IMouseMod and the ARGB values of the named colours.
 */
#include "IControl.h"
#include "IPlugStructs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(EditorTypes, RectanglesContainIntersectAndUniteAsTheEditorNeeds) {
    const IRECT r(0, 0, 50, 50);
    struct Case {
        const char* name;
        IRECT other;
        bool intersects;
    };
    // Intersects is asymmetric at the edges: a rectangle starting at r's right or bottom edge (50)
    // counts, while one ending at r's left or top edge (0) does not. The empty rectangle and (-1,
    // -1, -1, -1) never intersect r.
    const Case cases[] = {
        {"inside", IRECT(10, 10, 20, 20), true},
        {"its left edge on the right edge", IRECT(50, 10, 60, 20), true},
        {"its top edge on the bottom edge", IRECT(10, 50, 20, 60), true},
        {"its right edge on the left edge", IRECT(-10, 10, 0, 20), false},
        {"its bottom edge on the top edge", IRECT(10, -10, 20, 0), false},
        {"apart", IRECT(60, 60, 70, 70), false},
        {"empty", IRECT(), false},
        {"the learn slots' rectangle", IRECT(-1, -1, -1, -1), false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(r.Intersects(k.other), k.intersects) << k.name;
    EXPECT_FALSE(IRECT().Intersects(r));

    // Contains takes 0 to 49 and rejects 50, and the empty rectangle contains nothing.
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(49, 49));
    EXPECT_FALSE(r.Contains(50, 10));
    EXPECT_FALSE(IRECT().Contains(0, 0));

    // Union with the empty rectangle gives the other one, but (-1, -1, -1, -1) counts as a real
    // rectangle, so its -1 corner stays in the result.
    EXPECT_EQ(IRECT().Union(IRECT(5, 6, 7, 8)), IRECT(5, 6, 7, 8));
    EXPECT_EQ(IRECT(5, 6, 7, 8).Union(IRECT()), IRECT(5, 6, 7, 8));
    EXPECT_EQ(IRECT(-1, -1, -1, -1).Union(IRECT(100, 50, 120, 60)), IRECT(-1, -1, 120, 60));
    EXPECT_EQ(IRECT(10, 10, 20, 20).Union(IRECT(100, 50, 120, 60)), IRECT(10, 10, 120, 60));

    // The midpoints use integer division: (10 + 41) / 2 = 25 and (20 + 31) / 2 = 25, while W is 41
    // - 10 = 31.
    EXPECT_EQ(IRECT(10, 20, 41, 31).MW(), 25);
    EXPECT_EQ(IRECT(10, 20, 41, 31).MH(), 25);
    EXPECT_EQ(IRECT(10, 20, 41, 31).W(), 31);
}

TEST(EditorTypes, DefaultsOfTextBlendAndColours) {
    const IText text;
    EXPECT_STREQ(text.mFont, "Verdana");
    EXPECT_EQ(text.mSize, 12);
    EXPECT_EQ(text.mColor, DEFAULT_TEXT_COLOR);
    EXPECT_EQ(text.mTextEntryBGColor, IColor(255, 0, 0, 0));
    EXPECT_EQ(text.mTextEntryFGColor, IColor(255, 0, 0, 0));
    EXPECT_EQ(text.mStyle, IText::kStyleNormal);
    EXPECT_EQ(text.mAlign, IText::kAlignCenter);
    EXPECT_EQ(text.mOrientation, 0);
    EXPECT_EQ(text.mQuality, IText::kQualityDefault);
    EXPECT_EQ(text.mCached, nullptr);
    // The font name is copied into a fixed buffer and cut to kFontNameSize - 1 characters; a null
    // name gives "".
    const std::string longName(100, 'x');
    EXPECT_EQ(std::strlen(IText(12, COLOR_BLACK, longName.c_str()).mFont), IText::kFontNameSize - 1u);
    EXPECT_STREQ(IText(12, COLOR_BLACK, nullptr).mFont, "");

    const IChannelBlend blend;
    EXPECT_EQ(blend.mMethod, IChannelBlend::kBlendNone);
    EXPECT_FLOAT_EQ(blend.mWeight, 1.0f);

    struct Case {
        const char* name;
        IColor colour;
        IColor expected;
    };
    // IColor takes alpha first, then red, green and blue; only COLOR_CUSTOM and COLOR_WINTAUPE are
    // partly transparent.
    const Case colours[] = {
        {"transparent", COLOR_TRANSPARENT, IColor(0, 0, 0, 0)},
        {"black", COLOR_BLACK, IColor(255, 0, 0, 0)},
        {"gray", COLOR_GRAY, IColor(255, 127, 127, 127)},
        {"white", COLOR_WHITE, IColor(255, 255, 255, 255)},
        {"red", COLOR_RED, IColor(255, 255, 0, 0)},
        {"green", COLOR_GREEN, IColor(255, 0, 255, 0)},
        {"blue", COLOR_BLUE, IColor(255, 0, 0, 255)},
        {"yellow", COLOR_YELLOW, IColor(255, 255, 255, 0)},
        {"orange", COLOR_ORANGE, IColor(255, 255, 127, 0)},
        {"custom", COLOR_CUSTOM, IColor(174, 238, 210, 159)},
        {"wintaupe", COLOR_WINTAUPE, IColor(175, 182, 167, 145)},
        {"default text", DEFAULT_TEXT_COLOR, IColor(255, 0, 0, 0)},
    };
    for (const Case& k : colours)
        EXPECT_EQ(k.colour, k.expected) << k.name;

    const IMouseMod none;
    EXPECT_FALSE(none.L || none.R || none.S || none.C || none.A);
}

} // namespace
