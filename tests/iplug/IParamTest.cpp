/*
 * Checks how IParam sets up its range and type from the Init calls, how it normalizes, shapes and
 * limits values, and how it formats display text for the host and maps text back to values. It
 * also covers display-text lists that are added one by one, shared from static storage, or copied
 * with the parameter. Most tests build a fresh parameter and compare stored values or the strings
 * produced through the display helper.
 */
#include "IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Formats into a buffer of kDisplaySize; withText selects display texts over plain numbers when a
// text exists.
std::string display(const IParam& p, double value, bool normalized, bool withText = true) {
    char out[IParam::kDisplaySize];
    p.GetDisplayForHost(value, normalized, out, withText);
    return out;
}

// An int range of 3 to 3 is widened to 3 to 4, and the default of 5 is kept even though it lies
// outside. A one-value enum widens from 0 to 1, while eight values span 0 to 7. A double range of
// 0.5 to 0.5 widens by one step of 0.01, to 0.51.
TEST(IParam, InitialisationSetsRangeAtLeastOneStepWide) {
    IParam narrowInt;
    narrowInt.InitInt("Octave", 5, 3, 3, "oct");
    EXPECT_EQ(narrowInt.Type(), IParam::kTypeInt);
    EXPECT_EQ(narrowInt.GetMin(), 3.0);
    EXPECT_EQ(narrowInt.GetMax(), 4.0);
    EXPECT_EQ(narrowInt.Value(), 5.0); // the default is not limited
    EXPECT_STREQ(narrowInt.GetLabelForHost(), "oct");

    IParam oneEnum, eightEnums;
    oneEnum.InitEnum("Mode", 0, 1);
    eightEnums.InitEnum("Division", 2, 8);
    EXPECT_EQ(oneEnum.GetMax(), 1.0);
    EXPECT_EQ(eightEnums.GetMin(), 0.0);
    EXPECT_EQ(eightEnums.GetMax(), 7.0);
    EXPECT_EQ(eightEnums.GetDefault(), 2.0);

    IParam narrowDouble;
    narrowDouble.InitDouble("Swing", 0.0, 0.5, 0.5, 0.01, "%");
    EXPECT_DOUBLE_EQ(narrowDouble.GetMax(), 0.51);
}

TEST(IParam, DoublePrecisionIsTheNumberOfDecimalsOfTheStep) {
    struct Case {
        double step;
        int precision;
    };
    // Precision counts the step's decimals, so 0.25 gives 2 and 0.3 gives 1. A step of 0 or any
    // whole step gives 0.
    const Case cases[] = {{1.0, 0}, {0.0, 0},  {5.0, 0},  {0.5, 1},  {0.1, 1},  {0.3, 1},
                          {0.2, 1}, {0.01, 2}, {0.05, 2}, {0.25, 2}, {0.001, 3}};
    for (const Case& c : cases) {
        IParam p;
        p.InitDouble("Rate", 0.0, 0.0, 10.0, c.step, "");
        EXPECT_EQ(p.GetPrecision(), c.precision) << "step " << c.step;
    }
}

TEST(IParam, FirstInitialisationDecidesTheTypeLaterOnesTheRange) {
    IParam p;
    p.InitInt("Length", 1, 0, 10, "");
    // The second Init keeps the int type, but takes the new range, default and label.
    p.InitDouble("Length", 2.0, 0.0, 4.0, 0.5, "beats");
    EXPECT_EQ(p.Type(), IParam::kTypeInt);
    EXPECT_EQ(p.GetMax(), 4.0);
    EXPECT_EQ(p.Value(), 2.0);
    EXPECT_STREQ(p.GetLabelForHost(), "beats");
    // Still an int: SetNormalized rounds to the step.
    p.SetNormalized(0.3);
    EXPECT_EQ(p.Value(), 1.0);
}

TEST(IParam, SetNormalizedRoundsNonDoublesAndLimitsOnlyTheTop) {
    struct Case {
        const char* what;
        int type;
        double minVal, maxVal, normalized, stored;
    };
    // With range 0 to 10, 0.34 gives 3.4, rounding to 3, and 0.35 gives 3.5, rounding up to 4.
    // With range -3 to 3, 0.25 gives -1.5, which rounds up to -1. Doubles are stored unrounded,
    // and values below 0 are not raised.
    const Case cases[] = {
        {"int 0.34 rounds down", IParam::kTypeInt, 0, 10, 0.34, 3},
        {"int 0.35 rounds half up", IParam::kTypeInt, 0, 10, 0.35, 4},
        {"int above 1 stops at the maximum", IParam::kTypeInt, 0, 10, 1.2, 10},
        {"int halves round up below zero too", IParam::kTypeInt, -3, 3, 0.25, -1},
        {"double is not rounded", IParam::kTypeDouble, 0, 10, 0.34, 3.4},
        {"double below 0 has no lower limit", IParam::kTypeDouble, 0, 1, -0.1, -0.1},
        {"double above 1 stops at the maximum", IParam::kTypeDouble, 0, 1, 1.5, 1},
    };
    for (const Case& c : cases) {
        IParam p;
        if (c.type == IParam::kTypeInt)
            p.InitInt("p", 0, static_cast<int>(c.minVal), static_cast<int>(c.maxVal), "");
        else
            p.InitDouble("p", 0.0, c.minVal, c.maxVal, 0.01, "");
        p.SetNormalized(c.normalized);
        EXPECT_DOUBLE_EQ(p.Value(), c.stored) << c.what;
    }
}

TEST(IParam, GetNormalizedLimitsTheValueFirst) {
    IParam p;
    p.InitDouble("Volume", 0.0, 0.0, 1.0, 0.01, "");
    // The stored -0.1 is allowed by SetNormalized, but GetNormalized limits it to 0 before
    // mapping.
    p.SetNormalized(-0.1);
    EXPECT_EQ(p.GetNormalized(), 0.0);
    EXPECT_EQ(p.GetNormalized(1.7), 1.0);
    EXPECT_DOUBLE_EQ(p.GetNormalized(0.25), 0.25);

    IParam ranged;
    ranged.InitInt("Transpose", 0, -24, 24, "");
    // 12 in the range -24 to 24 is (12 + 24) / 48 = 0.75, and the mapping works back the same way.
    EXPECT_DOUBLE_EQ(ranged.GetNormalized(12.0), 0.75);
    EXPECT_DOUBLE_EQ(ranged.GetNonNormalized(0.75), 12.0);
}

TEST(IParam, ShapeBendsTheNormalizedResponseBothWays) {
    IParam p;
    p.InitDouble("Gate", 0.0, 0.0, 100.0, 0.1, "%");
    // With shape 2, normalized 0.5 maps to 0.5 squared times 100, which is 25. GetNormalized
    // inverts the shape back to 0.5, and the display uses one decimal from the 0.1 step. A shape
    // of 0 is ignored.
    p.SetShape(2.0);
    p.SetShape(0.0); // ignored
    EXPECT_EQ(p.GetShape(), 2.0);
    p.SetNormalized(0.5);
    EXPECT_DOUBLE_EQ(p.Value(), 25.0);
    EXPECT_DOUBLE_EQ(p.GetNormalized(), 0.5);
    EXPECT_DOUBLE_EQ(p.GetNonNormalized(0.5), 25.0);
    EXPECT_EQ(display(p, 0.5, true), "25.0");
}

TEST(IParam, DisplayShowsTextsByTruncationAndNumbersByPrecision) {
    IParam onOff;
    onOff.InitEnum("Hold", 0, 2);
    onOff.SetDisplayText(0, "off");
    onOff.SetDisplayText(1, "on");
    onOff.SetDisplayText(1, "ON"); // later entries for the same value are never found
    EXPECT_EQ(display(onOff, 1.0, true), "on");
    // Look-up truncates while SetNormalized rounds: the host sees "off" for 0.99 ...
    EXPECT_EQ(display(onOff, 0.99, true), "off");
    // ... while the parameter stores 1.
    onOff.SetNormalized(0.99);
    EXPECT_EQ(onOff.Value(), 1.0);
    EXPECT_EQ(display(onOff, 1.0, false, false), "1");
    EXPECT_STREQ(onOff.GetDisplayText(1), "on");
    EXPECT_STREQ(onOff.GetDisplayText(5), "");
    // The count includes the duplicate entry for value 1.
    EXPECT_EQ(onOff.GetNDisplayTexts(), 3);

    IParam negated;
    negated.InitInt("Shift", 0, -10, 10, "");
    negated.mNegateDisplay = true;
    EXPECT_EQ(display(negated, 3.0, false), "-3");
    // The display negates the value and then truncates: 3 shows as -3, and -2.7 shows as 2.
    EXPECT_EQ(display(negated, -2.7, false), "2");

    IParam swing;
    swing.InitDouble("Swing", 0.0, 0.0, 1.0, 0.01, "");
    // Doubles are shown with the two decimals of the 0.01 step.
    EXPECT_EQ(display(swing, 0.255, false), "0.26");
    EXPECT_EQ(display(swing, 0.5, true), "0.50");

    // An empty text falls back to the number.
    IParam blank;
    blank.InitEnum("Lane", 0, 4);
    blank.SetDisplayText(2, "");
    EXPECT_EQ(display(blank, 2.0, false), "2");
}

TEST(IParam, DisplayOfValuesOutsideIntStaysDefined) {
    IParam p;
    p.InitInt("Key", 0, 0, 127, "");
    char out[IParam::kDisplaySize];
    const double hostile[] = {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (double v : hostile) {
        p.GetDisplayForHost(v, false, out, true);
        // Out-of-range and non-finite values must still produce a string that fits the buffer.
        EXPECT_LT(std::string(out).size(), static_cast<size_t>(IParam::kDisplaySize));
    }
    IParam wide;
    wide.InitDouble("Wide", 0.0, -1e300, 1e300, 0.001, "");
    wide.GetDisplayForHost(1e300, false, out, false);
    // 1e300 printed at three decimals cannot fit, so the text fills the buffer exactly, one byte
    // short for the terminator.
    EXPECT_EQ(std::string(out).size(), static_cast<size_t>(IParam::kDisplaySize - 1));
}

TEST(IParam, MapDisplayTextFindsTheFirstExactMatch) {
    IParam p;
    p.InitEnum("Order", 0, 4);
    p.SetDisplayText(0, "up");
    p.SetDisplayText(1, "down");
    p.SetDisplayText(3, "down");
    int value = -1;
    // The match is exact and case-sensitive, and of the two "down" entries the first wins. A
    // failed or null look-up leaves the output untouched.
    EXPECT_TRUE(p.MapDisplayText("down", &value));
    EXPECT_EQ(value, 1);
    value = -1;
    EXPECT_FALSE(p.MapDisplayText("Down", &value));
    EXPECT_FALSE(p.MapDisplayText(nullptr, &value));
    EXPECT_EQ(value, -1);
}

TEST(IParam, TextsAreCutTo31Characters) {
    IParam p;
    p.InitEnum("Chord memory apply chord selection", 0, 2);
    // Name, label and display texts are each cut to 31 characters; the group is empty unless set,
    // and a null name gives an empty string.
    EXPECT_STREQ(p.GetNameForHost(), "Chord memory apply chord select");
    p.InitInt("n", 0, 0, 1, "a label that is far too long for its field");
    EXPECT_STREQ(p.GetLabelForHost(), "a label that is far too long fo");
    p.SetDisplayText(0, "a display text that is far too long");
    EXPECT_STREQ(p.GetDisplayText(0), "a display text that is far too ");
    EXPECT_STREQ(p.GetParamGroupForHost(), "");
    p.InitInt(nullptr, 0, 0, 1, nullptr);
    EXPECT_STREQ(p.GetNameForHost(), "");
}

TEST(IParam, InitBoolOffersOffAndOn) {
    IParam p;
    // A bool ignores the label it is given and always offers "off" and "on".
    p.InitBool("Bypass", true, "ignored");
    EXPECT_EQ(p.Type(), IParam::kTypeBool);
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_STREQ(p.GetLabelForHost(), "");
    EXPECT_EQ(display(p, 0.0, true), "off");
    EXPECT_EQ(display(p, 1.0, true), "on");
}

TEST(IParam, OutsideValuesAreLimitedAndNonFiniteOnesCountAsTheMinimum) {
    struct Case {
        double in, stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The range is 2 to 10: 20 is limited to 10, and -7, NaN and both infinities become the
    // minimum 2.
    const Case cases[] = {{5.5, 5.5},  {20.0, 10.0},
                          {-7.0, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 2.0},
                          {inf, 2.0},  {-inf, 2.0}};
    for (const Case& c : cases) {
        IParam p;
        p.InitDouble("Rate", 4.0, 2.0, 10.0, 0.1, "");
        p.SetLimited(c.in);
        EXPECT_EQ(p.Value(), c.stored) << "from " << c.in;
    }
}

// A list shared by many parameters behaves exactly as the same texts added one by one.
TEST(IParam, SharedTextsBehaveAsCopiesAndStayUntouched) {
    // The list is static so that it outlives every parameter sharing it. Parameter a shares all
    // four entries, so normalized 1.0 is value 3, "Down Alt"; b shares only the first two, so it
    // has no text for 2.
    static const IParam::DisplayText shared[] = {{0, "Up"}, {1, "Down"}, {2, "Up Alt"}, {3, "Down Alt"}};
    IParam a, b;
    a.InitEnum("Direction", 0, 4);
    b.InitEnum("Direction", 0, 4);
    a.ShareDisplayTexts(shared, 4);
    b.ShareDisplayTexts(shared, 2); // the first two only
    EXPECT_EQ(a.GetNDisplayTexts(), 4);
    EXPECT_EQ(b.GetNDisplayTexts(), 2);
    EXPECT_EQ(display(a, 1.0, true), "Down Alt");
    EXPECT_STREQ(b.GetDisplayText(2), "");
    int value = -1;
    EXPECT_TRUE(a.MapDisplayText("Up Alt", &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(b.MapDisplayText("Up Alt", &value));

    // Appending to a sharing parameter copies the list first: the other parameter and the
    // list itself keep their texts, and earlier entries keep precedence.
    a.SetDisplayText(1, "Sideways");
    // The count of 6 includes the shadowed "Sideways" entry, which is never found because "Down"
    // comes first.
    a.SetDisplayText(4, "Random");
    EXPECT_EQ(a.GetNDisplayTexts(), 6);
    EXPECT_STREQ(a.GetDisplayText(1), "Down");
    EXPECT_STREQ(a.GetDisplayText(4), "Random");
    EXPECT_STREQ(b.GetDisplayText(1), "Down");
    EXPECT_STREQ(shared[1].text, "Down");

    // Sharing into a parameter that has texts of its own appends copies, in order.
    IParam c;
    c.InitEnum("Mode", 0, 4);
    c.SetDisplayText(0, "Off");
    // "Off" stays first, so value 0 keeps its own text, while values 1 to 3 come from the shared
    // copies.
    c.ShareDisplayTexts(shared, 4);
    EXPECT_EQ(c.GetNDisplayTexts(), 5);
    EXPECT_STREQ(c.GetDisplayText(0), "Off");
    EXPECT_STREQ(c.GetDisplayText(3), "Down Alt");

    // A copied parameter shows the same texts.
    IParam copy = b;
    EXPECT_STREQ(copy.GetDisplayText(1), "Down");

    // Nothing to share changes nothing.
    IParam empty;
    // A null list or a count of zero adds nothing.
    empty.ShareDisplayTexts(nullptr, 3);
    empty.ShareDisplayTexts(shared, 0);
    EXPECT_EQ(empty.GetNDisplayTexts(), 0);
}

} // namespace
