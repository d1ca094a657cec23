/*
 * Exercises Looper, which steps a current position through a range start..end-1 in one of four
 * directions and reports a wrap from each nextStep, and ControlLooper built on it. The walk helper
 * records the whole path and each wrap flag, so table-driven cases can compare complete walks at
 * once. Other tests cover direction changes that reposition current, look-ahead that does not
 * move, range edits in the middle of a walk, and clamping of bad lengths, ranges, directions and
 * currents. The last test drives ControlLooper through a Looper pointer.
 */
#include "ControlLooper.h"
#include "Looper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// steps holds moves+1 entries and wraps holds moves entries, so steps[i+1] is where move i landed
// and wraps[i] is what that move returned.
struct Walk {
    std::vector<int> steps;  // current after each move, the first entry before any move
    std::vector<bool> wraps; // the wrap flag of each move
};

// Reads getCurrent once before any move, then pairs each nextStep result with the position it
// reached.
Walk walk(Looper& looper, int moves) {
    Walk w;
    w.steps.push_back(looper.getCurrent());
    for (int i = 0; i < moves; ++i) {
        w.wraps.push_back(looper.nextStep());
        w.steps.push_back(looper.getCurrent());
    }
    return w;
}

// Builds a moves-long flag vector that is true only at the listed move indices. For example,
// wrapsAt(9, {7}) is false everywhere except index 7. Every index in at must be below moves.
std::vector<bool> wrapsAt(int moves, std::vector<int> at) {
    std::vector<bool> wraps(moves, false);
    for (int i : at)
        wraps[i] = true;
    return wraps;
}

struct WalkCase {
    const char* name;
    int start, end, direction, moves;
    std::vector<int> steps;
    std::vector<int> wrapMoves; // indices of the moves that report a wrap
};

class LooperWalks : public ::testing::TestWithParam<WalkCase> {};

// Each case starts from a 32-step looper, narrows the range and then sets the direction, so
// steps[0] shows where setDirection left current before any move.
TEST_P(LooperWalks, VisitStepsAndReportWraps) {
    const WalkCase& c = GetParam();
    Looper looper(32);
    looper.setRange(c.start, c.end);
    looper.setDirection(c.direction);
    Walk w = walk(looper, c.moves);
    EXPECT_EQ(w.steps, c.steps);
    EXPECT_EQ(w.wraps, wrapsAt(c.moves, c.wrapMoves));
}

// In UpAlt over 0..4 the walk turns at 3 and again at 0, and each turn reports a wrap (moves 3 and
// 6). DownAlt starts on end-1 just like Down. In a one-step range current can never change, so
// every move in every direction wraps.
INSTANTIATE_TEST_SUITE_P(
    Directions, LooperWalks,
    ::testing::Values(WalkCase{"Up", 0, 8, Looper::kUp, 9, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}, {7}},
                      WalkCase{"Down", 0, 8, Looper::kDown, 9, {7, 6, 5, 4, 3, 2, 1, 0, 7, 6}, {7}},
                      WalkCase{"UpAlt", 0, 4, Looper::kUpAlt, 8, {0, 1, 2, 3, 2, 1, 0, 1, 2}, {3, 6}},
                      WalkCase{"DownAlt", 0, 8, Looper::kDownAlt, 9, {7, 6, 5, 4, 3, 2, 1, 0, 1, 2}, {7}},
                      WalkCase{"UpAltTwoSteps", 0, 2, Looper::kUpAlt, 4, {0, 1, 0, 1, 0}, {1, 2, 3}},
                      WalkCase{"UpInsideRange", 5, 9, Looper::kUp, 5, {5, 6, 7, 8, 5, 6}, {3}},
                      WalkCase{
                          "DownAltInsideRange", 5, 9, Looper::kDownAlt, 7, {8, 7, 6, 5, 6, 7, 8, 7}, {3, 6}},
                      WalkCase{"OneStepUp", 3, 4, Looper::kUp, 3, {3, 3, 3, 3}, {0, 1, 2}},
                      WalkCase{"OneStepDown", 3, 4, Looper::kDown, 3, {3, 3, 3, 3}, {0, 1, 2}},
                      WalkCase{"OneStepUpAlt", 3, 4, Looper::kUpAlt, 3, {3, 3, 3, 3}, {0, 1, 2}},
                      WalkCase{"OneStepDownAlt", 3, 4, Looper::kDownAlt, 3, {3, 3, 3, 3}, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A fresh 32-step looper moves upward over 0..31, so 64 moves land on i % 32 and wrap only at
// moves 31 and 63.
TEST(Looper, NewLooperOf32WrapsOnlyFrom31To0) {
    Looper looper(32);
    Walk w = walk(looper, 64);
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ(w.steps[i], i % 32);
    EXPECT_EQ(w.wraps, wrapsAt(64, {31, 63}));
    EXPECT_EQ(looper.getStarted(), 1);
}

// setDirection repositions current at once: Down jumps to end-1 (9 for 2..10) and UpAlt returns to
// start. getStarted drops to 0 even after a move.
TEST(Looper, SettingTheDirectionDownPutsCurrentOnTheLastStepAtOnce) {
    Looper looper(32);
    looper.setRange(2, 10);
    looper.nextStep();
    looper.setDirection(Looper::kDown);
    EXPECT_EQ(looper.getCurrent(), 9);
    EXPECT_EQ(looper.getStarted(), 0);
    looper.setDirection(Looper::kUpAlt);
    EXPECT_EQ(looper.getCurrent(), 2);
}

// After three UpAlt moves over 0..4, current is 3, and a look-ahead of 0 moves returns 3 itself.
TEST(Looper, LookingAheadMovesNothing) {
    Looper looper(32);
    looper.setRange(0, 4);
    looper.setDirection(Looper::kUpAlt);
    for (int i = 0; i < 3; ++i)
        looper.nextStep();
    ASSERT_EQ(looper.getCurrent(), 3);
    EXPECT_EQ(looper.getFutureStep(0), 3);
    EXPECT_EQ(looper.getStarted(), 1);

    // Asking one move ahead twice gives 1 both times and current stays 0, so the look-ahead does
    // not advance. It still records getLastFutureStep and sets getStarted to 1.
    looper.reset();
    EXPECT_EQ(looper.getStarted(), 0);
    EXPECT_EQ(looper.getFutureStep(1), 1);
    EXPECT_EQ(looper.getFutureStep(1), 1);
    EXPECT_EQ(looper.getCurrent(), 0);
    EXPECT_EQ(looper.getLastFutureStep(), 1);
    EXPECT_EQ(looper.getStarted(), 1);

    // At the turning step the look-ahead reflects like the move, but keeps the move direction.
    for (int i = 0; i < 3; ++i)
        looper.nextStep();
    EXPECT_EQ(looper.getFutureStep(1), 2);
    EXPECT_EQ(looper.getMoveDirection(), Looper::kMoveUp);
    // The reflecting move reports a wrap, and only then does getMoveDirection flip to down.
    EXPECT_TRUE(looper.nextStep());
    EXPECT_EQ(looper.getCurrent(), 2);
    EXPECT_EQ(looper.getMoveDirection(), Looper::kMoveDown);
}

// Three moves land on 3, and setStart(10) leaves current below the range. The next up move jumps
// to the new start and counts as a wrap; the move after that is an ordinary step to 11.
TEST(Looper, StartMovedAboveCurrentSendsTheNextUpMoveToStart) {
    Looper looper(32);
    for (int i = 0; i < 3; ++i)
        looper.nextStep();
    looper.setStart(10);
    EXPECT_EQ(looper.getCurrent(), 3);
    EXPECT_TRUE(looper.nextStep());
    EXPECT_EQ(looper.getCurrent(), 10);
    EXPECT_FALSE(looper.nextStep());
    EXPECT_EQ(looper.getCurrent(), 11);
}

// In every direction, current 20 lies beyond the new end of 4. One move must land somewhere in
// 0..3; the test does not fix which step.
TEST(Looper, EndMovedBelowCurrentBringsTheNextMoveBackIntoRange) {
    const int directions[] = {Looper::kUp, Looper::kDown, Looper::kUpAlt, Looper::kDownAlt};
    for (int direction : directions) {
        SCOPED_TRACE(direction);
        Looper looper(32);
        looper.setDirection(direction);
        looper.setCurrent(20);
        looper.setEnd(4);
        looper.nextStep();
        EXPECT_GE(looper.getCurrent(), 0);
        EXPECT_LT(looper.getCurrent(), 4);
    }
}

// Range writes recompute getSteps as end - start (12 - 4 = 8, later 6 - 4 = 2). A value written
// with setSteps survives 20 moves unchanged.
TEST(Looper, StepsFollowTheRangeWritesButNotTheStepping) {
    Looper looper(32);
    looper.setRange(4, 12);
    EXPECT_EQ(looper.getSteps(), 8);
    looper.setSteps(5);
    for (int i = 0; i < 20; ++i)
        looper.nextStep();
    EXPECT_EQ(looper.getSteps(), 5);
    looper.setEnd(6);
    EXPECT_EQ(looper.getSteps(), 2);
}

// Ranges from saved states and the editor: whatever arrives, the looper keeps
// 0 <= start < end <= 32 and never walks outside it.
struct RangeCase {
    int start, end;
    int wantStart, wantEnd;
};

TEST(Looper, BadRangesAreBroughtIntoRange) {
    // The expectations fit start clamped into 0..31 and end raised to at least start+1 and capped
    // at 32. So {12, 3} becomes 12..13, {40, 50} becomes 31..32 and {-3, -1} becomes 0..1.
    const RangeCase cases[] = {
        {-5, 8, 0, 8},    {0, 40, 0, 32},   {10, 10, 10, 11}, {12, 3, 12, 13},
        {31, 32, 31, 32}, {40, 50, 31, 32}, {-3, -1, 0, 1},   {0, 0, 0, 1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        // Each direction value 0..3 is set before the range, so the range write must also leave
        // the walk valid in that direction.
        for (int direction = 0; direction < 4; ++direction) {
            Looper looper(32);
            looper.setDirection(direction);
            looper.setRange(c.start, c.end);
            EXPECT_EQ(looper.getStart(), c.wantStart);
            EXPECT_EQ(looper.getEnd(), c.wantEnd);
            looper.reset();
            // Seventy moves pass through every range here more than twice, so both the landings
            // and each one-move look-ahead are checked against the clamped bounds, wraps included.
            for (int i = 0; i < 70; ++i) {
                looper.nextStep();
                ASSERT_GE(looper.getCurrent(), looper.getStart());
                ASSERT_LT(looper.getCurrent(), looper.getEnd());
                int ahead = looper.getFutureStep(1);
                ASSERT_GE(ahead, looper.getStart());
                ASSERT_LT(ahead, looper.getEnd());
            }
        }
    }
}

// Writing one bound at a time must not be blocked by the old partner. Moving 0..4 to 20..24 start
// first briefly puts start 20 above end 4. The midway checks require start < end at every point,
// yet the second write must still reach exactly the wanted range.
TEST(Looper, StartAndEndWrittenOneByOneReachTheWantedRangeInEitherOrder) {
    struct Move {
        int fromStart, fromEnd, toStart, toEnd;
    };
    const Move moves[] = {{0, 4, 20, 24}, {20, 24, 0, 4}, {0, 32, 8, 9}, {8, 9, 0, 32}};
    for (const Move& m : moves) {
        Looper startFirst(32), endFirst(32);
        startFirst.setRange(m.fromStart, m.fromEnd);
        endFirst.setRange(m.fromStart, m.fromEnd);
        startFirst.setStart(m.toStart);
        EXPECT_LT(startFirst.getStart(), startFirst.getEnd());
        startFirst.setEnd(m.toEnd);
        endFirst.setEnd(m.toEnd);
        EXPECT_LT(endFirst.getStart(), endFirst.getEnd());
        endFirst.setStart(m.toStart);
        EXPECT_EQ(startFirst.getStart(), m.toStart);
        EXPECT_EQ(startFirst.getEnd(), m.toEnd);
        EXPECT_EQ(endFirst.getStart(), m.toStart);
        EXPECT_EQ(endFirst.getEnd(), m.toEnd);
    }
}

// A length above 32 is cut to 32 and a length of 0 becomes 1, so the empty looper has the single
// step 0 and every move wraps.
TEST(Looper, BadLengthsDirectionsAndCurrentsAreRefused) {
    Looper tooLong(100), empty(0);
    EXPECT_EQ(tooLong.getEnd(), 32);
    EXPECT_EQ(empty.getEnd(), 1);
    EXPECT_TRUE(empty.nextStep());
    EXPECT_EQ(empty.getCurrent(), 0);

    Looper looper(32);
    looper.setDirection(Looper::kDown);
    // Directions outside the known set are refused and the previous direction stays.
    looper.setDirection(7);
    looper.setDirection(-1);
    EXPECT_EQ(looper.getDirection(), Looper::kDown);

    // setCurrent clamps into 0..31 rather than refusing.
    looper.setCurrent(-4);
    EXPECT_EQ(looper.getCurrent(), 0);
    looper.setCurrent(99);
    EXPECT_EQ(looper.getCurrent(), 31);

    Looper short8(8);
    // A range end is capped by the looper's own length, 8 here, not by 32.
    short8.setRange(0, 32);
    EXPECT_EQ(short8.getEnd(), 8);
}

// A new ControlLooper is enabled, does not reset on pattern reset, and spans 0..32.
TEST(ControlLooper, StartsEnabledWithoutPatternResetOverAll32Steps) {
    ControlLooper lane(32);
    EXPECT_TRUE(lane.enabled);
    EXPECT_FALSE(lane.resetOnPatternReset);
    EXPECT_EQ(lane.getStart(), 0);
    EXPECT_EQ(lane.getEnd(), 32);
    lane.setDirection(Looper::kDownAlt);
    Looper* base = &lane;
    for (int i = 0; i < 5; ++i)
        base->nextStep();
    // Calling stop through the base pointer returns a DownAlt walk to its first step, 31, and
    // clears getStarted.
    base->stop();
    EXPECT_EQ(lane.getCurrent(), 31);
    EXPECT_EQ(lane.getStarted(), 0);
}

} // namespace
