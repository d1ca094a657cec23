#include "Engine.h"
#include "Step.h"
#include "Stepper.h"
#include "Util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Round numbers: a sixteenth is 480 samples, and every rate of the Rate table is a whole
// number of samples.
constexpr double kSamplesPerBeat = 1920.0;

struct StepEvent {
    int step;
    double beat;
    int offset; // inside the host block
    bool operator==(const StepEvent& o) const {
        return step == o.step && std::abs(beat - o.beat) < 1e-9 && offset == o.offset;
    }
};

std::ostream& operator<<(std::ostream& os, const StepEvent& e) {
    return os << "{step " << e.step << ", beat " << e.beat << ", offset " << e.offset << "}";
}

// A small concrete stepper: starts and ends steps the way the pattern stepper does, without
// scheduling notes, and records when each step started and ended.
class ClockStepper : public Stepper {
public:
    ClockStepper(Util* timing, Engine* owner, double resolution = 0.25) : Stepper(resolution, 32, owner) {
        util = timing;
    }

    std::vector<StepEvent> starts, ends;
    int passes = 0;
    int actionBlocks = 0;
    double stepLength = 1.0;
    int stopOnStep = -1;          // stop the clock from inside when this step starts
    bool jumpOnEveryPass = false; // re-anchor on every pass, as if the jump were not taken once
    bool consumeNothing = false;  // handlers that never move on

    // A walk that never ends fails its test instead of hanging it.
    static constexpr int kPassLimit = 100000;

    bool getFreeMode() override { return false; }
    double getStepLength() override { return stepLength; }
    void panicReset() override { stop(); }
    void doProcess(double, double, double, bool, int) override { ++actionBlocks; }

    double startSteps(double, double remaining, double, bool, int offset, int) override {
        if (++passes > kPassLimit) return remaining;
        if (consumeNothing) return 0.0;
        Step* record = getCurrentStepRecord();
        bool jumped = jumpOnEveryPass ? util->loopWrapped : takeLoopJump();
        if (jumped) {
            if (!record->started) {
                record->startBeat = util->beatPosition;
                record->endBeat = stepBoundary(util->beatPosition, getStepLength(), getResolution());
                nextStepStart = record->endBeat;
            } else if (util->beatPosition < record->startBeat) {
                record->endBeat = stepBoundary(util->beatPosition, getStepLength(), getResolution());
            }
        }
        if (record->started) return 0.0;
        if (passEndBeat(offset, remaining) < record->startBeat) return remaining;
        double a = samplesToBeat(offset, record->startBeat);
        record->started = true;
        starts.push_back({getCurrent(), record->startBeat, offset + static_cast<int>(a)});
        if (getCurrent() == stopOnStep) stop();
        return a;
    }

    double stopSteps(double position, double remaining, double samplesPerBeat, int offset) override {
        if (consumeNothing) return 0.0;
        Step* record = getCurrentStepRecord();
        if (!(record->endBeat <= passEndBeat(offset, remaining) && record->started && !record->ended))
            return remaining;
        record->ended = true;
        if (getStarted() == 0) return 0.0;
        double endBeat = record->endBeat;
        int ended = getCurrent();
        nextStep();
        double e = samplesToBeat(offset, endBeat);
        ends.push_back({ended, endBeat, offset + static_cast<int>(e)});
        getNexStepStartSample(position, endBeat, getCurrentStepRecord(), samplesPerBeat, false);
        return e;
    }
};

class StepClock : public ::testing::Test {
protected:
    Util util;
    Engine engine;
    ClockStepper clock{&util, &engine};

    void SetUp() override {
        util.transportRunning = true;
        util.samplesPerBeat = kSamplesPerBeat;
        util.sampleRate = 48000.0;
    }

    // One host block starting at `beat`, processed as one sub-block or cut at `cuts`.
    void block(double beat, int frames, std::vector<int> cuts = {}, bool jumped = false) {
        util.beatPosition = beat;
        util.samplePosition = std::round(beat * kSamplesPerBeat);
        util.loopWrapped = jumped;
        cuts.push_back(frames);
        int from = 0;
        for (int to : cuts) {
            clock.process(util.samplePosition + from, to - from, kSamplesPerBeat, false, from);
            from = to;
        }
    }

    // Step starts expected one per grid line from `first`, `count` of them, for a block that
    // begins at `blockBeat`.
    static std::vector<StepEvent> gridStarts(double blockBeat, double first, int firstStep, int count,
                                             double resolution) {
        std::vector<StepEvent> want;
        for (int i = 0; i < count; ++i) {
            double beat = first + i * resolution;
            int offset = static_cast<int>(std::lround((beat - blockBeat) * kSamplesPerBeat));
            want.push_back({(firstStep + i) % 32, beat, offset});
        }
        return want;
    }
};

struct FirstStepCase {
    const char* name;
    bool running;
    bool immediately;
    bool jumped;
    double blockBeat;
    double wantStart;
    double wantEnd;
};

class FirstStep : public StepClock, public ::testing::WithParamInterface<FirstStepCase> {};

TEST_P(FirstStep, StartsWhereTheClockAnchorsAndEndsByTheBoundaryRule) {
    const FirstStepCase& c = GetParam();
    util.transportRunning = c.running;
    engine.setStartNoteImmediately(c.immediately);
    block(c.blockBeat, 960, {}, c.jumped);

    const Step* record = clock.getStepRecord(0);
    EXPECT_DOUBLE_EQ(record->startBeat, c.wantStart);
    EXPECT_DOUBLE_EQ(record->endBeat, c.wantEnd);
    // A start on the grid waits for its line; an anchored start plays at the block start.
    double wantOffset = std::max(0.0, std::trunc((c.wantStart - c.blockBeat) * kSamplesPerBeat));
    ASSERT_FALSE(clock.starts.empty());
    EXPECT_EQ(clock.starts[0].offset, wantOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, FirstStep,
    ::testing::Values(
        // 40.0004 steps: less than 0.001 of a step past the line stays where it is.
        FirstStepCase{"JustPastTheLineStays", true, false, false, 10.0001, 10.0001, 10.25},
        // 40.002 steps: snapped to the next line.
        FirstStepCase{"FurtherPastTheLineSnaps", true, false, false, 10.0005, 10.25, 10.5},
        FirstStepCase{"MidStepWaitsForTheNextLine", true, false, false, 10.1, 10.25, 10.5},
        FirstStepCase{"OnTheLine", true, false, false, 12.0, 12.0, 12.25},
        FirstStepCase{"ImmediatelyStartsAtTheBlock", true, true, false, 10.1, 10.1, 10.25},
        FirstStepCase{"ImmediatelyMergesAShortFirstStep", true, true, false, 10.2, 10.2, 10.5},
        FirstStepCase{"StoppedTransportStartsAtTheBlock", false, false, false, 0.2, 0.2, 0.5},
        FirstStepCase{"LoopJumpStartsAtTheBlock", true, false, true, 10.1, 10.1, 10.25}),
    [](const ::testing::TestParamInfo<FirstStepCase>& info) { return std::string(info.param.name); });

TEST_F(StepClock, ImmediateStartAnchorsAtTheSubBlockWhereTheKeyArrives) {
    engine.setStartNoteImmediately(true);
    util.beatPosition = 10.1;
    util.samplePosition = 10.1 * kSamplesPerBeat;
    clock.process(util.samplePosition + 48, 400, kSamplesPerBeat, false, 48);

    // The first step starts at once, at the key's own sample and beat, and ends on the grid.
    ASSERT_EQ(clock.starts.size(), 2u);
    EXPECT_EQ(clock.starts[0], (StepEvent{0, 10.125, 48}));
    EXPECT_EQ(clock.getStepRecord(0)->startSample, util.samplePosition + 48);
    EXPECT_EQ(clock.ends[0], (StepEvent{0, 10.25, 288}));
    EXPECT_EQ(clock.starts[1], (StepEvent{1, 10.25, 288}));
}

TEST_F(StepClock, LengthLaneValueTwoMakesAStepTwoCellsLong) {
    clock.stepLength = 2.0;
    block(4.0, 64);
    EXPECT_DOUBLE_EQ(clock.getStepRecord(0)->endBeat, 4.5);
}

TEST_F(StepClock, RunningClockStartsOneStepPerGridLineAtItsSample) {
    for (int i = 0; i < 8; ++i)
        block(i * 0.5, 960);
    ASSERT_EQ(clock.starts.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(clock.starts[i].step, i);
        EXPECT_DOUBLE_EQ(clock.starts[i].beat, i * 0.25);
        EXPECT_EQ(clock.starts[i].offset, (i % 2) * 480);
    }
    // Every step end is the next step's start; the one at a block's end is reported there.
    ASSERT_EQ(clock.ends.size(), 16u);
    EXPECT_EQ(clock.ends[0], (StepEvent{0, 0.25, 480}));
    EXPECT_EQ(clock.ends[1], (StepEvent{1, 0.5, 960}));
    EXPECT_EQ(clock.actionBlocks, 8);
}

TEST_F(StepClock, SubBlockWithoutABoundaryIsConsumedInOnePass) {
    block(0.0, 100);
    clock.passes = 0;
    block(100 / kSamplesPerBeat, 200);
    EXPECT_EQ(clock.passes, 1);
    EXPECT_EQ(clock.starts.size(), 1u);
    EXPECT_TRUE(clock.ends.empty());
}

TEST_F(StepClock, StopStartsAfreshOnTheGrid) {
    block(0.0, 2000);
    ASSERT_GT(clock.getCurrent(), 0);
    clock.stop();
    EXPECT_EQ(clock.getNextStepStart(), -1.0);
    EXPECT_EQ(clock.getCurrent(), 0);
    EXPECT_EQ(clock.getStarted(), 0);
    EXPECT_FALSE(clock.getStepRecord(0)->started);

    clock.starts.clear();
    block(7.1, 960);
    ASSERT_FALSE(clock.starts.empty());
    EXPECT_EQ(clock.starts[0], (StepEvent{0, 7.25, 288}));
}

TEST_F(StepClock, StoppedFromInsideAStepHandlerSkipsTheActions) {
    clock.stopOnStep = 2;
    block(0.0, 1920);
    EXPECT_EQ(clock.starts.size(), 3u);
    EXPECT_EQ(clock.getStarted(), 0);
    EXPECT_EQ(clock.actionBlocks, 0);
}

TEST_F(StepClock, HandlersThatNeverMoveOnCannotHangTheWalk) {
    clock.consumeNothing = true;
    block(0.0, 4096);
    EXPECT_EQ(clock.passes, 2);
    EXPECT_EQ(clock.actionBlocks, 1);
}

// The host jumps back from beat 16 to beat 8 in a block of 4320 samples (two and a quarter
// beats, nine grid lines); the step that was due at 16 has not started yet.
TEST_F(StepClock, LoopJumpInALongBlockStartsOneStepPerGridLine) {
    for (int i = 0; i < 4; ++i)
        block(14.0 + i * 0.5, 960);
    ASSERT_FALSE(clock.getCurrentStepRecord()->started);
    clock.starts.clear();
    int stepAtJump = clock.getCurrent();

    block(8.0, 4320, {}, true);
    EXPECT_LT(clock.passes, ClockStepper::kPassLimit);
    EXPECT_EQ(clock.starts, gridStarts(8.0, 8.0, stepAtJump, 9, 0.25));

    // The next block carries on along the grid.
    clock.starts.clear();
    block(10.25, 960);
    EXPECT_EQ(clock.starts, gridStarts(10.25, 10.25, stepAtJump + 9, 2, 0.25));
}

TEST_F(StepClock, LoopJumpIsTakenOnceWhenTheBlockIsCutIntoSubBlocks) {
    for (int i = 0; i < 4; ++i)
        block(14.0 + i * 0.5, 960);
    clock.starts.clear();
    int stepAtJump = clock.getCurrent();

    block(8.0, 4320, {1000, 1001, 3000}, true);
    EXPECT_EQ(clock.starts, gridStarts(8.0, 8.0, stepAtJump, 9, 0.25));
}

TEST_F(StepClock, LoopJumpWhileAStepPlaysEndsItOnTheNextLineAfterTheJump) {
    block(15.0, 960);
    block(15.5, 600); // the step from 15.75 is playing
    ASSERT_TRUE(clock.getCurrentStepRecord()->started);
    clock.starts.clear();
    clock.ends.clear();

    block(8.1, 960, {}, true);
    ASSERT_FALSE(clock.ends.empty());
    EXPECT_DOUBLE_EQ(clock.ends[0].beat, 8.25);
    EXPECT_EQ(clock.ends[0].offset, 288);
    EXPECT_EQ(clock.starts, gridStarts(8.1, 8.25, clock.ends[0].step + 1, 2, 0.25));
}

// Were the jump applied on every pass, the walk would pull each new step back to the block
// start and never finish; the walk itself still ends the sub-block.
TEST_F(StepClock, WalkFinishesEvenWhenTheJumpIsAppliedOnEveryPass) {
    for (int i = 0; i < 4; ++i)
        block(14.0 + i * 0.5, 960);
    clock.jumpOnEveryPass = true;
    clock.passes = 0;
    block(8.0, 4320, {}, true);
    EXPECT_LT(clock.passes, 10);
    EXPECT_EQ(clock.actionBlocks, 5);
}

// Every rate of the Rate table plays one step per grid cell: the merge of short steps does not
// swallow every other line at the rates faster than a tenth of a beat.
TEST_F(StepClock, EveryRatePlaysOneStepPerGridCell) {
    const double rates[] = {4.0,     3.0,      8.0 / 3, 2.0,      1.5,      4.0 / 3, 1.0,       0.75,
                            2.0 / 3, 0.5,      0.375,   1.0 / 3,  0.25,     0.1875,  1.0 / 6,   0.125,
                            0.09375, 1.0 / 12, 0.0625,  0.046875, 1.0 / 24, 0.03125, 0.0234375, 1.0 / 48};
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        ClockStepper stepper(&util, &engine, rate);
        std::vector<double> startSamples;
        for (int i = 0; i < 30; ++i) {
            util.beatPosition = i * 512 / kSamplesPerBeat;
            util.samplePosition = i * 512;
            stepper.starts.clear();
            stepper.process(util.samplePosition, 512, kSamplesPerBeat, false, 0);
            for (const StepEvent& e : stepper.starts)
                startSamples.push_back(i * 512 + e.offset);
        }
        // 30 blocks of 512 samples are 8 beats.
        int cells = static_cast<int>(std::ceil(8.0 / rate - 1e-9));
        ASSERT_EQ(static_cast<int>(startSamples.size()), cells);
        for (int k = 0; k < cells; ++k)
            EXPECT_EQ(startSamples[k], std::round(k * rate * kSamplesPerBeat));
    }
}

struct BoundaryCase {
    double beat, length, resolution, wantEnd;
};

TEST(StepBoundary, EndsOnTheGridAndMergesShortSteps) {
    const BoundaryCase cases[] = {
        {4.0, 1.0, 0.25, 4.25},
        {4.0, 2.0, 0.25, 4.5},
        {0.2, 1.0, 0.25, 0.5},  // 0.05 below a line: merged with the next cell
        {0.1, 1.0, 0.25, 0.25}, // 0.15 left: not merged
        {10.0001, 1.0, 0.25, 10.25},
        {0.2, 1.0, 0.125, 0.375},   // the tenth of a beat holds for rates of a tenth and slower
        {0.3, 1.0, 0.1, 0.4},       // 0.1 × 3 lands a hair off the line and is not merged
        {1.0, 1.0, 0.0625, 1.0625}, // "Rate: 1/64" plays sixty-fourths
        {0.2, 1.0, 0.0625, 0.3125}, // an off-grid remnant of a fast cell is merged
        {1.0, 1.0, 1.0 / 48, 1.0 + 1.0 / 48},
        {1.0, 0.0, 0.25, 1.25},  // a zero length still makes a step
        {1.0, -3.0, 0.25, 1.25}, // a negative length is ignored
        {1.0, NAN, 0.25, 1.25},
        {1.0, 1.0, 0.0, 1.25}, // no resolution: a sixteenth
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beat << " +" << c.length << " × " << c.resolution);
        EXPECT_NEAR(Stepper::stepBoundary(c.beat, c.length, c.resolution), c.wantEnd, 1e-12);
    }
}

TEST_F(StepClock, BadResolutionsAreRefused) {
    clock.setResolution(0.125);
    clock.setResolution(0.0);
    clock.setResolution(-1.0);
    clock.setResolution(INFINITY);
    clock.setResolution(NAN);
    EXPECT_EQ(clock.getResolution(), 0.125);
    ClockStepper badStart(&util, &engine, 0.0);
    EXPECT_EQ(badStart.getResolution(), 0.25);
}

TEST_F(StepClock, NextStepRecordCarriesTheSamplePositionOfItsBeat) {
    block(2.0, 100);
    Step record;
    clock.getNexStepStartSample(util.samplePosition, 2.5, &record, kSamplesPerBeat, false);
    EXPECT_DOUBLE_EQ(record.startBeat, 2.5);
    EXPECT_DOUBLE_EQ(record.startSample, 2.5 * kSamplesPerBeat);
    EXPECT_DOUBLE_EQ(record.endBeat, 2.75);
    EXPECT_FALSE(record.started);
    EXPECT_EQ(record.endSample, 0.0);
    EXPECT_DOUBLE_EQ(clock.getNextStepStart(), 2.75);

    clock.getNexStepStartSample(std::round(2.1 * kSamplesPerBeat), 0.0, &record, kSamplesPerBeat, true);
    EXPECT_DOUBLE_EQ(record.startBeat, 2.25);
    EXPECT_DOUBLE_EQ(record.startSample, 2.25 * kSamplesPerBeat);
}

} // namespace
