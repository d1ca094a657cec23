/*
 * Checks ParamMap's index arithmetic. The block functions turn key area, pattern, lane and step
 * numbers into flat parameter indices, and the from* functions turn an index back into an Address.
 * Boundary cases pin the first and last index of each block. A set checks that lane switches
 * neither collide nor leave a gap. A nested walk over every coordinate checks that each built
 * index decodes to the same numbers, and the refusal cases check that decoding fails one index
 * outside each block.
 */
#include "ParamMap.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace ParamMap;

namespace {

TEST(ParamMap, BlockFunctionsAtTheirBoundaries) {
    struct Case {
        const char* what;
        // laneValue sends lanes 0 to 8 to the step-data blocks and later lanes to ccStep. With
        // kFirstCCLane at 9, laneValue(2,4,12,6) equals ccStep(2,4,3,6).
        int index, expected;
    };
    // CC steps sit at 18173 + key area×3072 + pattern×256 + CC lane×32 + step. Eight CC lanes of
    // 32 steps make 256 per pattern, and 12 patterns make 3072, so ccStep(1,0,1,0) is
    // 18173+3072+32. Lane switches for lanes 0 to 8 take 9×32 = 288 per pattern, so pattern 2
    // starts at 30613+288 = 30901. CC lane switches take 8×32 = 256 per pattern, starting at
    // 44437.
    const Case cases[] = {
        {"Rate T2 P4", pattern(kRate, 1, 3), 140},
        {"first Gate", pattern(kGate, 0, 0), 29},
        {"last Pattern steps", pattern(kPatternSteps, 3, 11), 2864},
        {"last Reset on new note", pattern(kResetOnNewNote, 3, 11), 464},
        {"last Velocity mode", keyArea(kVelocityMode, 3), 416},
        {"last CM Trigger", keyArea(kCMTrigger, 3), 56735},
        {"last Scene end", keyArea(kSceneEnd, 3), 30612},
        {"first lane reset", lane(kResetOnPatternReset, 0, 0, 0), 465},
        {"last lane reset", lane(kResetOnPatternReset, 3, 11, 16), 1280},
        {"last Direction", lane(kDirection, 3, 11, 16), 18132},
        {"last step switch", step(kStepOnOff, 3, 11, 31), 2816},
        {"first step length", step(kStepLength, 0, 0, 0), 3256},
        {"last step source", step(kStepSource, 3, 11, 31), 17079},
        {"first CC step", ccStep(0, 0, 0, 0), 18173},
        {"last CC step", ccStep(3, 11, 7, 31), 30460},
        {"CC step T2 P1 lane 2", ccStep(1, 0, 1, 0), 18173 + 3072 + 32},
        {"last scene repeat", scene(kSceneStepRepeat, 3, 15), 17316},
        {"first scene pattern", scene(kSceneStepPattern, 0, 0), 17189},
        {"last learn slot", midiLearnSlot(127), 30605},
        {"first lane switch", laneSwitch(0, 0, 0, 0), 30613},
        {"lane 0 of pattern 2", laneSwitch(0, 1, 0, 0), 30901},
        {"last switch of lanes 0-8", laneSwitch(3, 11, 8, 31), 44436},
        {"first CC lane switch", laneSwitch(0, 0, 9, 0), 44437},
        {"CC lane 2 switch", laneSwitch(0, 0, 10, 5), 44437 + 32 + 5},
        {"CC switch of pattern 2", laneSwitch(0, 1, 9, 0), 44437 + 256},
        {"last CC lane switch", laneSwitch(3, 11, 16, 31), 56724},
        {"old CC switch on pattern 2", oldLaneSwitch(0, 0, 9, 0), 30901},
        {"old last CC switch", oldLaneSwitch(3, 11, 16, 31), 44692},
        {"old switch of lane 8", oldLaneSwitch(2, 5, 8, 7), laneSwitch(2, 5, 8, 7)},
        {"lane 0 value", laneValue(1, 2, kLaneNoteList, 3), step(kStepNoteList, 1, 2, 3)},
        {"lane 1 value", laneValue(1, 2, kLaneSource, 3), step(kStepSource, 1, 2, 3)},
        {"lane 8 value", laneValue(3, 11, kLaneChord, 31), step(kStepChord, 3, 11, 31)},
        {"CC lane value", laneValue(2, 4, 12, 6), ccStep(2, 4, 3, 6)},
    };
    // Each index is computed while the array is built, and the label names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(c.index, c.expected) << c.what;
}

TEST(ParamMap, StepDataLanesInLaneOrder) {
    // The step-data blocks are not stored in lane order: lane 0 starts at 12472 and lane 2 at
    // 3256. Each block spans 1536 = 4 key areas × 12 patterns × 32 steps.
    const int expected[] = {12472, 15544, 3256, 4792, 6328, 7864, 9400, 10936, 14008};
    for (int k = 0; k < kStepDataLanes; ++k)
        EXPECT_EQ(stepDataLaneBase(k), expected[k]) << "lane " << k;
    // A lane outside 0 to kStepDataLanes-1, whether negative or a CC lane, gives -1 instead of an
    // index.
    EXPECT_EQ(stepDataLaneBase(-1), -1);
    EXPECT_EQ(stepDataLaneBase(kFirstCCLane), -1);
}

// Every lane switch of every key area, pattern, lane and step has an index of its own, and the
// two blocks together fill 30613 to 56724 without a gap.
TEST(ParamMap, LaneSwitchesAreDistinctAndFillTheirBlocks) {
    // insert(...).second is false for a repeat, so any two coordinates that share one switch fail
    // the check inside the loop.
    std::set<int> seen;
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < kPatterns; ++p)
            for (int k = 0; k < kLanes; ++k)
                for (int s = 0; s < kSteps; ++s)
                    EXPECT_TRUE(seen.insert(laneSwitch(t, p, k, s)).second)
                        << t << " " << p << " " << k << " " << s;
    EXPECT_EQ(static_cast<int>(seen.size()), kKeyAreas * kPatterns * kLanes * kSteps);
    EXPECT_EQ(*seen.begin(), kLaneSwitch);
    EXPECT_EQ(*seen.rbegin(), 56724);
    // With no repeats, a span of max-min+1 equal to the count means no gap: 4×12×17×32 = 26112 =
    // 56724-30613+1.
    EXPECT_EQ(*seen.rbegin() - *seen.begin() + 1, static_cast<int>(seen.size()));
}

// The earlier layout that old chunks were written with: a CC lane's switch sat on a step-data
// lane switch of the next pattern.
TEST(ParamMap, OldLayoutPutCCLaneSwitchesOnTheNextPattern) {
    // In the old layout lane 9 of pattern 1 lands at 30613 + 9×32 = 30901, which is lane 0 of
    // pattern 2 in the current layout.
    EXPECT_EQ(oldLaneSwitch(0, 0, 9, 0), laneSwitch(0, 1, 0, 0));
    EXPECT_EQ(oldLaneSwitch(1, 11, 16, 31), laneSwitch(2, 0, 7, 31));
    EXPECT_NE(laneSwitch(0, 0, 9, 0), laneSwitch(0, 1, 0, 0));
}

TEST(ParamMap, AddressesRoundTripThroughEveryBlock) {
    // One Address is reused across every decode. The checks for pattern -1 and lane -1 show that a
    // from* call resets the fields its block lacks, so values from the previous call do not carry
    // over.
    Address a;
    for (int t = 0; t < kKeyAreas; ++t) {
        ASSERT_TRUE(fromKeyArea(kSendCC, keyArea(kSendCC, t), a));
        EXPECT_EQ(a.keyArea, t);
        EXPECT_EQ(a.pattern, -1);
        for (int c = 0; c < kSceneColumns; ++c) {
            ASSERT_TRUE(fromScene(kSceneStepRepeat, scene(kSceneStepRepeat, t, c), a));
            EXPECT_EQ(a.keyArea, t);
            EXPECT_EQ(a.step, c);
        }
        for (int p = 0; p < kPatterns; ++p) {
            ASSERT_TRUE(fromPattern(kSwing, pattern(kSwing, t, p), a));
            // Fields are folded into one number with multipliers larger than each field's range,
            // so one EXPECT compares them all and prints both sides.
            EXPECT_EQ(a.keyArea * 100 + a.pattern, t * 100 + p);
            for (int k = 0; k < kLanes; ++k) {
                ASSERT_TRUE(fromLane(kDirection, lane(kDirection, t, p, k), a));
                EXPECT_EQ(a.keyArea * 10000 + a.pattern * 100 + a.lane, t * 10000 + p * 100 + k);
                for (int s = 0; s < kSteps; ++s) {
                    ASSERT_TRUE(fromLaneSwitch(laneSwitch(t, p, k, s), a));
                    EXPECT_EQ(a.keyArea * 1000000 + a.pattern * 10000 + a.lane * 100 + a.step,
                              t * 1000000 + p * 10000 + k * 100 + s);
                }
            }
            for (int s = 0; s < kSteps; ++s) {
                ASSERT_TRUE(fromStep(kStepGate, step(kStepGate, t, p, s), a));
                EXPECT_EQ(a.keyArea * 10000 + a.pattern * 100 + a.step, t * 10000 + p * 100 + s);
                EXPECT_EQ(a.lane, -1);
                for (int n = 0; n < kCCLanes; ++n) {
                    // A CC step decodes to lane kFirstCCLane + n, not to n, so it shares lane
                    // numbering with laneSwitch and laneValue.
                    ASSERT_TRUE(fromCCStep(ccStep(t, p, n, s), a));
                    EXPECT_EQ(a.keyArea * 1000000 + a.pattern * 10000 + a.lane * 100 + a.step,
                              t * 1000000 + p * 10000 + (kFirstCCLane + n) * 100 + s);
                }
            }
        }
    }
}

TEST(ParamMap, IndicesBesideABlockAreRefused) {
    struct Case {
        const char* what;
        bool found;
    };
    Address a;
    // Each probe lies one index past a block's edge. For example, 28 and 77 are just outside
    // Gate's 29 to 76, and kHold+4 is one past its four key-area entries.
    const Case cases[] = {
        {"below key-area block", fromKeyArea(kHold, kHold - 1, a)},
        {"above key-area block", fromKeyArea(kHold, kHold + 4, a)},
        {"below pattern block", fromPattern(kGate, 28, a)},
        {"above pattern block", fromPattern(kGate, 77, a)},
        {"above lane block", fromLane(kResetOnPatternReset, 1281, a)},
        {"below step block", fromStep(kStepLength, 3255, a)},
        {"above step block", fromStep(kStepSource, 17080, a)},
        {"below CC steps", fromCCStep(18172, a)},
        {"above CC steps", fromCCStep(30461, a)},
        {"below lane switches", fromLaneSwitch(30612, a)},
        {"above CC lane switches", fromLaneSwitch(56725, a)},
        {"negative index", fromLaneSwitch(-1, a)},
        {"above scene block", fromScene(kSceneStepRepeat, 17317, a)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.found) << c.what;
}

} // namespace
