/*
 * Checks MIDITranspose, which moves MIDI notes within a scale chosen by index, a key and a mode.
 * It has two rules: transpose counts n scale degrees after snapping the note up onto the scale,
 * while transposeOld adds n semitones and then snaps up. A table of worked cases fixes both
 * results side by side. Further tests cover the degree flags from getDegrees, how mode rotates
 * them while key only shifts lookups, modulo handling of key and mode, refused scale indices,
 * clamping to 0..127 even for INT_MIN and INT_MAX, and properties that must hold in every scale.
 */
#include "MIDITranspose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kOff = MIDITranspose::kScaleOff;
// Scale indices, matching the names pinned in ScaleTablesKeepTheirStoredIndices.
constexpr int kMajor = 0;
constexpr int kChromatic = 12;

// Copies the kPitchClasses flags that getDegrees points at, so tables compare as vectors.
std::vector<int> degreesOf(MIDITranspose& t) {
    return std::vector<int>(t.getDegrees(), t.getDegrees() + MIDITranspose::kPitchClasses);
}

struct TransposeCase {
    const char* name;
    int scale;
    int key;
    int mode;
    int note;
    int n;
    int byDegrees;   // transpose
    int bySemitones; // transposeOld
};

class MIDITransposeExamples : public ::testing::TestWithParam<TransposeCase> {};

// Scale, key and mode are set in that order, then both rules are applied to the same note and n.
TEST_P(MIDITransposeExamples, MovesTheKey) {
    const TransposeCase& c = GetParam();
    MIDITranspose t;
    t.setScale(c.scale);
    t.setKey(c.key);
    t.setMode(c.mode);
    EXPECT_EQ(t.transpose(c.note, c.n), c.byDegrees);
    EXPECT_EQ(t.transposeOld(c.note, c.n), c.bySemitones);
}

// In D major, C (60) is off the scale. transpose snaps it to C sharp (61) and counts two degrees
// to 64, while transposeOld adds 2 to reach 62, already a degree. From F sharp, 66 + 2 = 68 is off
// the scale and snaps up to 69. Seven degrees from 60 reach 72, but seven semitones only reach 67.
INSTANTIATE_TEST_SUITE_P(
    Scales, MIDITransposeExamples,
    ::testing::Values(TransposeCase{"CMajorUpOneDegree", kMajor, 0, 0, 60, 1, 62, 62},
                      TransposeCase{"CMajorUpTwoDegrees", kMajor, 0, 0, 60, 2, 64, 62},
                      TransposeCase{"CMajorDownOneDegree", kMajor, 0, 0, 60, -1, 59, 59},
                      TransposeCase{"CMajorOffScaleNoteMovesUp", kMajor, 0, 0, 61, 0, 62, 62},
                      TransposeCase{"CMajorDegreeStaysWithZero", kMajor, 0, 0, 64, 0, 64, 64},
                      TransposeCase{"CMajorOctaveOfDegrees", kMajor, 0, 0, 60, 7, 72, 67},
                      TransposeCase{"CMajorDownAnOctave", kMajor, 0, 0, 60, -7, 48, 53},
                      TransposeCase{"DMajorFromC", kMajor, 2, 0, 60, 2, 64, 62},
                      TransposeCase{"DMajorFromD", kMajor, 2, 0, 62, 2, 66, 64},
                      TransposeCase{"DMajorFromFSharp", kMajor, 2, 0, 66, 2, 69, 69},
                      TransposeCase{"Mode9IsNaturalMinor", kMajor, 0, 9, 63, 1, 65, 65},
                      TransposeCase{"ScaleOffAddsAndLimitsHigh", kOff, 0, 0, 120, 12, 127, 127},
                      TransposeCase{"ScaleOffAddsAndLimitsLow", kOff, 0, 0, 5, -12, 0, 0},
                      TransposeCase{"TopOfTheRange", kMajor, 0, 0, 127, 3, 127, 127},
                      TransposeCase{"BottomOfTheRange", kMajor, 0, 0, 0, -3, 0, 0},
                      TransposeCase{"SemitonesBelowZeroInBKey", kMajor, 11, 0, 2, -5, 0, 0}),
    [](const ::testing::TestParamInfo<TransposeCase>& info) { return info.param.name; });

// The default flags spell C major (pitch classes 0, 2, 4, 5, 7, 9 and 11), so C sharp (61) snaps
// up to D.
TEST(MIDITranspose, StartsOnMajorInC) {
    MIDITranspose t;
    EXPECT_EQ(t.getScale(), 0);
    EXPECT_EQ(t.getKey(), 0);
    EXPECT_EQ(t.getMode(), 0);
    EXPECT_EQ(degreesOf(t), (std::vector<int>{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(t.transpose(61, 0), 62);
}

// Mode 9 rotates the major flags left by 9, so the table starts from A and reads as natural minor.
TEST(MIDITranspose, ModeRotatesTheTableBySemitones) {
    MIDITranspose t;
    t.setMode(9);
    EXPECT_EQ(degreesOf(t), (std::vector<int>{1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0}));

    // With the scale off the tables stay; selecting a scale applies the mode.
    t.setScale(kOff);
    t.setMode(2);
    EXPECT_EQ(degreesOf(t), (std::vector<int>{1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0}));
    // Selecting Major rebuilds the flags from the base scale with mode 2, giving the rotation
    // starting at index 2, not a rotation of the table left by mode 9.
    t.setScale(kMajor);
    EXPECT_EQ(degreesOf(t), (std::vector<int>{1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0}));
}

TEST(MIDITranspose, KeyShiftsTheLookupNotTheTable) {
    MIDITranspose t;
    const std::vector<int> before = degreesOf(t);
    // Key 7 leaves the flags alone. F (65) is read at relative class (65 - 7) mod 12 = 10, which
    // is unflagged, while 66 reads class 11, which is flagged.
    t.setKey(7);
    EXPECT_EQ(degreesOf(t), before);
    EXPECT_EQ(t.transposeOld(65, 0), 66); // F is outside G major, F sharp inside
}

// Key and mode reduce modulo 12 into 0..11, negatives included: -10 gives 2 and -3 gives 9.
// INT_MIN and INT_MAX reduce to 4 and 7. The sweep then demands identical results for every note.
TEST(MIDITranspose, KeyAndModeOutsideTheOctaveAreTakenModulo12) {
    struct Case {
        int key, mode, sameKey, sameMode;
    };
    for (const Case& c :
         {Case{14, 21, 2, 9}, Case{-10, -3, 2, 9}, Case{12, 12, 0, 0}, Case{INT_MIN, INT_MAX, 4, 7}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mode " << c.mode);
        MIDITranspose odd, plain;
        odd.setKey(c.key);
        odd.setMode(c.mode);
        plain.setKey(c.sameKey);
        plain.setMode(c.sameMode);
        EXPECT_EQ(odd.getKey(), c.sameKey);
        EXPECT_EQ(odd.getMode(), c.sameMode);
        for (int note = 0; note < 128; ++note)
            for (int n : {-3, 0, 3}) {
                ASSERT_EQ(odd.transpose(note, n), plain.transpose(note, n)) << note << " " << n;
                ASSERT_EQ(odd.transposeOld(note, n), plain.transposeOld(note, n)) << note << " " << n;
            }
    }
}

// Indices 40, -2 and INT_MAX are refused, so Chromatic stays selected and 61 moved one degree is
// 62.
TEST(MIDITranspose, ScaleIndicesOutsideTheTablesAreIgnored) {
    MIDITranspose t;
    t.setScale(kChromatic);
    for (int index : {40, -2, INT_MAX}) {
        t.setScale(index);
        EXPECT_EQ(t.getScale(), kChromatic);
        EXPECT_EQ(t.transpose(61, 1), 62);
    }
}

// Extreme n or note values must end at 0 or 127, both with the scale off and in Major.
TEST(MIDITranspose, HugeAmountsEndAtTheEdgesOfTheKeyRange) {
    MIDITranspose t;
    for (int scale : {kOff, kMajor}) {
        t.setScale(scale);
        EXPECT_EQ(t.transpose(60, INT_MAX), 127);
        EXPECT_EQ(t.transpose(60, INT_MIN), 0);
        EXPECT_EQ(t.transposeOld(60, INT_MAX), 127);
        EXPECT_EQ(t.transposeOld(60, INT_MIN), 0);
        EXPECT_EQ(t.transposeOld(INT_MAX, 1), 127);
        EXPECT_EQ(t.transpose(INT_MIN, -1), 0);
    }
}

// With all twelve classes flagged, one degree equals one semitone and key and mode change nothing,
// so both rules reduce to note + n clamped to 0..127.
TEST(MIDITranspose, ChromaticEqualsAPlainSemitoneTranspose) {
    MIDITranspose t;
    t.setScale(kChromatic);
    t.setKey(5);
    t.setMode(3);
    for (int note = 0; note < 128; ++note)
        for (int n = -24; n <= 24; ++n) {
            const int plain = std::clamp(note + n, 0, 127);
            ASSERT_EQ(t.transpose(note, n), plain) << note << " " << n;
            ASSERT_EQ(t.transposeOld(note, n), plain) << note << " " << n;
        }
}

// In every scale, key and mode: n = 0 moves a key up to the nearest degree in both rules, and a
// degree moved up one degree and back down returns to where it was.
TEST(MIDITranspose, EveryScaleSnapsUpAndWalksBackAndForth) {
    for (int scale = 0; scale < MIDITranspose::kScaleCount; ++scale)
        for (int mode = 0; mode < MIDITranspose::kPitchClasses; ++mode)
            for (int key : {0, 7}) {
                MIDITranspose t;
                t.setScale(scale);
                t.setMode(mode);
                t.setKey(key);
                for (int note = 0; note < 116; ++note) {
                    const int snapped = t.transpose(note, 0);
                    ASSERT_GE(snapped, note);
                    // A snap moves up by less than an octave, which requires every scale table to
                    // flag at least one class.
                    ASSERT_LT(snapped - note, MIDITranspose::kPitchClasses);
                    ASSERT_EQ(t.transposeOld(note, 0), snapped) << scale << " " << mode << " " << note;
                    const int up = t.transpose(snapped, 1);
                    ASSERT_GT(up, snapped);
                    ASSERT_EQ(t.transpose(up, -1), snapped) << scale << " " << mode << " " << note;
                }
            }
}

TEST(MIDITranspose, ScaleTablesKeepTheirStoredIndices) {
    // Saved states store scale indices, so each name is pinned to its position.
    EXPECT_STREQ(MIDITranspose::scaleNames[0], "Major");
    EXPECT_STREQ(MIDITranspose::scaleNames[2], "Melodic Minor");
    EXPECT_STREQ(MIDITranspose::scaleNames[12], "Chromatic");
    EXPECT_STREQ(MIDITranspose::scaleNames[39], "Dominant 7th");
    // Melodic Minor plays the Harmonic Minor flags, as saved states expect.
    EXPECT_TRUE(
        std::equal(MIDITranspose::scales[2], MIDITranspose::scales[2] + 12, MIDITranspose::scales[3]));
}

} // namespace
