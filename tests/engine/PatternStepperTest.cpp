/*
 * Checks the pattern stepper through its harness. Setters only record requests, and applyRequests
 * moves them onto the running clock. The clock tests run blocks of audio and read the step starts
 * and ends the listener logged. With 1920 samples per beat and the default quarter-beat rate, one
 * grid cell is 480 samples. Pattern switches are checked for where the first step of the new
 * pattern ends relative to the grid.
 */
#include "PatternStepperHarness.h"

#include <cstring>
#include <string>

namespace {

TEST(RateTable, GivesTheStepLengthOfEachRateAndAWholeNoteBeyond) {
    struct Case {
        int index;
        double beats;
        const char* text;
    };
    // Indices 0 to 23 are rates; 24, 1000 and -1 fall outside the table and give a whole note (4
    // beats) and no text.
    const Case cases[] = {{0, 4.0, "Rate: 1/1"},
                          {2, 8.0 / 3.0, "Rate: 1/1T"},
                          {6, 1.0, "Rate: 1/4"},
                          {12, 0.25, "Rate: 1/16"},
                          {16, 0.09375, "Rate: 1/64D"},
                          {22, 0.0234375, "Rate: 1/256D"},
                          {23, 1.0 / 48.0, "Rate: 1/128T"},
                          {24, 4.0, nullptr},
                          {1000, 4.0, nullptr},
                          {-1, 4.0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_DOUBLE_EQ(PatternStepper::rateResolution(c.index), c.beats);
        // Out-of-range indices must give a null text rather than an empty string, so a null
        // expectation is compared by pointer and not with EXPECT_STREQ.
        if (c.text == nullptr)
            EXPECT_EQ(PatternStepper::rateText(c.index), nullptr);
        else
            EXPECT_STREQ(PatternStepper::rateText(c.index), c.text);
    }
}

// A new stepper holds the engine's own starting values, which controllerDefaults later replaces.
TEST_F(PatternStepperTest, NewStepperHoldsTheEngineInitialValuesNotTheControllerDefaults) {
    const PatternParameters* p0 = stepper.getPatternParameters(0);
    EXPECT_EQ(p0->length, 1);
    EXPECT_EQ(stepper.getEnd(), 32);
    EXPECT_EQ(p0->gate, 0.0);
    EXPECT_EQ(p0->direction, 0);
    EXPECT_EQ(p0->sortOrder, 1);
    EXPECT_EQ(p0->resolution, 0.0);
    // The stored resolution is still 0, but the effective resolution the clock reads is already a
    // quarter beat.
    EXPECT_EQ(p0->effectiveResolution, 0.25);
    EXPECT_EQ(p0->rateFreeValue, 0.0);
    EXPECT_EQ(p0->octaves, 1);
    EXPECT_TRUE(p0->patternOn);
    // Pattern 0 starts with sort order 1 and pattern 5 with 0, so the initial sort order differs
    // between patterns.
    EXPECT_EQ(stepper.getPatternParameters(5)->sortOrder, 0);

    // The last step of the last pattern is checked, so the defaults reach the far corner of the
    // step table.
    const PatternStep* step = stepper.getPatternStep(11, 31);
    EXPECT_TRUE(step->play);
    EXPECT_EQ(step->div, 0.0);
    EXPECT_EQ(step->length, 1.0);
    for (int k = 0; k < PatternStep::kCcLanes; ++k)
        EXPECT_EQ(step->cc[k], 0);
    for (bool on : step->lanePlay)
        EXPECT_TRUE(on);

    // Every lane looper of every pattern exists, is enabled, does not follow pattern resets and
    // loops over 32 steps.
    for (int n = 0; n < PatternStepper::kPatterns; ++n)
        for (int l = 0; l < PatternStepper::kLanes; ++l) {
            const ControlLooper* looper = stepper.getControlLooper(n, l);
            ASSERT_NE(looper, nullptr);
            EXPECT_TRUE(looper->enabled);
            EXPECT_FALSE(looper->resetOnPatternReset);
            EXPECT_EQ(looper->getEnd(), 32);
        }
    EXPECT_EQ(stepper.getCurrentPattern(), 0);
    EXPECT_EQ(stepper.getNotePlayIndex(), -1);
    EXPECT_EQ(stepper.getStarted(), 0);
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.25);
}

// The setters only record; the clock takes them on the audio thread, at applyRequests.
TEST_F(PatternStepperTest, SetResolutionNotifiesOnceAndOnlyForTheCurrentPattern) {
    // Two requests before one applyRequests give a single notification.
    stepper.setResolution(0, 0.25);
    stepper.setResolution(0, 0.25);
    stepper.applyRequests();
    EXPECT_EQ(listener.resolutionChanges, 1);

    // A request for a pattern that is not current updates that pattern's effective resolution but
    // neither the clock nor the listener.
    stepper.setResolution(3, 0.5);
    stepper.applyRequests();
    EXPECT_EQ(listener.resolutionChanges, 1);
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.25);
    EXPECT_DOUBLE_EQ(stepper.getPatternParameters(3)->effectiveResolution, 0.5);

    // Rate index 6 is a quarter note (1 beat); the clock keeps 0.25 until applyRequests.
    stepper.setResolution(0, PatternStepper::rateResolution(6));
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.25);
    stepper.applyRequests();
    EXPECT_EQ(listener.resolutionChanges, 2);
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 1.0);

    // Not a length: ignored.
    stepper.setResolution(0, 0.0);
    stepper.setResolution(0, std::nan(""));
    stepper.setResolution(12, 0.5);
    stepper.applyRequests();
    EXPECT_EQ(listener.resolutionChanges, 2);
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 1.0);
}

// Free mode converts steps per second into beats per step as sampleRate / value / samplesPerBeat;
// with 48000 and 24000 that is 2 / value.
TEST_F(PatternStepperTest, FreeRateGivesBeatsPerStepAndNeverDividesByZero) {
    util.sampleRate = 48000.0;
    util.samplesPerBeat = 24000.0;
    // Free mode before the controller gave a free rate: the Rate resolution stays.
    stepper.setRateFreeMode(0, true);
    stepper.applyRequests();
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.25);

    // Eight steps per second gives 48000 / 8 / 24000 = 0.25 beats, the same as the Rate, so free
    // mode is on and the clock is unchanged.
    stepper.setRateFreeValue(0, 8.0);
    stepper.applyRequests();
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.25);
    EXPECT_DOUBLE_EQ(stepper.getEffectiveResolution(), 0.25);
    EXPECT_TRUE(stepper.getFreeMode());

    // Two steps per second gives 48000 / 2 / 24000 = 1 beat per step.
    stepper.setRateFreeValue(0, 2.0);
    stepper.applyRequests();
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 1.0);
    // Out of the parameter's range: limited to 1..20 steps per second.
    stepper.setRateFreeValue(0, 0.0);
    stepper.applyRequests();
    EXPECT_DOUBLE_EQ(stepper.getPatternParameters(0)->rateFreeValue, 1.0);
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 2.0);

    // Free mode off: back to the pattern's Rate, which the free rate did not overwrite.
    stepper.setResolution(0, 0.5);
    stepper.setRateFreeMode(0, false);
    stepper.applyRequests();
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.5);
    EXPECT_DOUBLE_EQ(stepper.getPatternParameters(0)->effectiveResolution, 0.5);
}

// The toggle reads pattern 3's state of lane 5 (on), negates it and writes the result to lane 5 in
// every pattern, including pattern 7, which was already off. Lane 4 is untouched.
TEST_F(PatternStepperTest, ToggleLaneWritesTheNegationOfOnePatternToAllTwelve) {
    stepper.enableControlLooper(7, 5, false);
    stepper.toggleEnableControlLooper(3, 5);
    for (int n = 0; n < PatternStepper::kPatterns; ++n) {
        EXPECT_FALSE(stepper.isControlLooperEnabled(n, 5)) << n;
        EXPECT_TRUE(stepper.isControlLooperEnabled(n, 4)) << n;
    }
    stepper.toggleEnableControlLooper(3, 5);
    for (int n = 0; n < PatternStepper::kPatterns; ++n)
        EXPECT_TRUE(stepper.isControlLooperEnabled(n, 5)) << n;
}

// Only the current pattern's length moves the clock end, and only at applyRequests.
TEST_F(PatternStepperTest, PatternLengthMovesTheRunningClockOnlyForTheCurrentPattern) {
    stepper.setPatternLength(4, 8);
    stepper.applyRequests();
    EXPECT_EQ(stepper.getEnd(), 32);
    EXPECT_EQ(stepper.getPatternParameters(4)->length, 8);

    stepper.setPatternLength(0, 8);
    EXPECT_EQ(stepper.getEnd(), 32);
    stepper.applyRequests();
    EXPECT_EQ(stepper.getEnd(), 8);
    EXPECT_EQ(stepper.getSteps(), 8);
    EXPECT_EQ(stepper.getCurrentPatternLength(), 8);

    // A corrupt length of 0 or 40 still leaves a playable loop.
    stepper.setPatternLength(0, 0);
    stepper.applyRequests();
    EXPECT_EQ(stepper.getCurrentPatternLength(), 1);
    EXPECT_EQ(stepper.getEnd(), 1);
    stepper.setPatternLength(0, 40);
    stepper.applyRequests();
    EXPECT_EQ(stepper.getEnd(), 32);
}

// Each value is clamped to its parameter's range. Requests the setter cannot use are dropped: NaN,
// a chord memory of 40, and a direction of 9 (the sort order stays 1).
TEST_F(PatternStepperTest, SettersLimitValuesToTheirParametersAndIgnoreBadIndices) {
    stepper.setSwing(0, 3.0);
    stepper.setGate(0, -7.0);
    stepper.setOctaves(0, 0);
    stepper.setStepGate(0, 1, 2.0);
    stepper.setStepLength(0, 1, 0.0);
    stepper.setStepDiv(0, 1, 50.0);
    stepper.setStepSampleShift(0, 1, -80.0);
    stepper.setStepAccent(0, 1, 300.0);
    stepper.setStepCC(0, 1, 2, 300);
    // 1000 chord notes is stored as 255.
    stepper.setStepChordNotes(0, 1, 1000);
    // The first chord memory request (3) is kept; 40 is dropped rather than clamped.
    stepper.setStepChordMemory(0, 1, 3);
    stepper.setStepChordMemory(0, 1, 40);
    stepper.setStepLength(0, 2, std::nan(""));
    stepper.setDirectionAndSortOrder(0, 9, 0);

    const PatternParameters* p = stepper.getPatternParameters(0);
    EXPECT_EQ(p->swing, 1.0);
    EXPECT_EQ(p->gate, -1.0);
    EXPECT_EQ(p->octaves, 1);
    EXPECT_EQ(p->direction, 0);
    EXPECT_EQ(p->sortOrder, 1);
    const PatternStep* s = stepper.getPatternStep(0, 1);
    EXPECT_EQ(s->gate, 1.0);
    EXPECT_EQ(s->length, 1.0);
    EXPECT_EQ(s->div, 8.0);
    EXPECT_EQ(s->sampleShift, -50.0);
    EXPECT_EQ(s->accent, 100.0);
    EXPECT_EQ(s->cc[2], 127);
    EXPECT_EQ(s->chordNotes, 255);
    EXPECT_EQ(s->chordMemory, 3);
    EXPECT_EQ(stepper.getPatternStep(0, 2)->length, 1.0);

    // Indices outside their ranges change nothing and give nothing.
    stepper.setStepGate(12, 0, 0.5);
    stepper.setStepGate(0, 32, 0.5);
    stepper.setStepCC(0, 0, 8, 5);
    stepper.setPlayStep(0, 9, 0, false);
    stepper.setLoopDirection(0, 17, 1);
    stepper.setPatternLength(-1, 4);
    EXPECT_EQ(stepper.getPatternParameters(12), nullptr);
    EXPECT_EQ(stepper.getPatternStep(0, -1), nullptr);
    EXPECT_EQ(stepper.getControlLooper(0, 17), nullptr);
    EXPECT_EQ(stepper.getControlLooper(-1, 0), nullptr);
    EXPECT_FALSE(stepper.isControlLooperEnabled(12, 0));
    EXPECT_EQ(stepper.getEnd(), 32);
}

// Every step asks for two cells, but with the length lane off each step lasts one 480-sample cell.
// Eight steps fit in two beats, and their offsets alternate 0 and 480 within 960-sample blocks.
TEST_F(PatternStepperTest, LengthLaneOffMakesEveryStepOneGridCell) {
    controllerDefaults(0);
    for (int s = 0; s < 32; ++s)
        stepper.setStepLength(0, s, 2.0);
    stepper.enableControlLooper(0, PatternStepper::kLengthLane, false);
    run(2.0);
    auto starts = listener.stepStarts();
    ASSERT_EQ(starts.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(starts[i].step, i);
        EXPECT_EQ(starts[i].offset, (i % 2) * 480);
    }

    // With the lane on, each step lasts its two cells.
    listener.clear();
    listener.block = 0;
    // stop with position -1 resets the clock without ending a step, so the second run starts again
    // from step 0.
    stepper.stop(-1.0, 0);
    stepper.enableControlLooper(0, PatternStepper::kLengthLane, true);
    run(2.0);
    starts = listener.stepStarts();
    // With the lane on, each step lasts 960 samples: four steps in two beats, and step 1 begins
    // block 1 at offset 0.
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[1].step, 1);
    EXPECT_EQ(starts[1].offset, 0);
    EXPECT_EQ(starts[1].block, 1);
}

// With length 4, each end names the step that follows, so the sequence wraps from 3 to 0. The
// absolute sample of the n-th end is 480 × n.
TEST_F(PatternStepperTest, StepEndsReportTheirAbsoluteSampleAndTheFollowingStep) {
    controllerDefaults(0);
    stepper.setPatternLength(0, 4);
    run(2.0);
    auto ends = listener.stepEnds();
    ASSERT_GE(ends.size(), 6u);
    const int wantStep[] = {1, 2, 3, 0, 1, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ends[i].step, wantStep[i]);
        EXPECT_EQ(ends[i].samplePosition, 480.0 * (i + 1));
    }
}

// stop takes the new position before ending the step due at it, so the end is reported at offset 0
// and sample 1440. Afterwards the clock is stopped, at step 0, with no next start.
TEST_F(PatternStepperTest, StopTakesThePositionFirstAndEndsAStepDueAtTheOffset) {
    controllerDefaults(0);
    // Block of 1000 samples from beat 0: step 0 ends at 480, step 1 at 960.
    block(0.0, 1000);
    ASSERT_EQ(listener.stepEnds().size(), 2u);
    // The next block begins exactly on step 2's end (1440): stop ends it there.
    util.beatPosition = 1440 / kHarnessSamplesPerBeat;
    util.samplePosition = 1440;
    listener.clear();
    stepper.stop(1440.0, 0);
    auto ends = listener.stepEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].offset, 0);
    EXPECT_EQ(ends[0].samplePosition, 1440.0);
    EXPECT_EQ(stepper.getStarted(), 0);
    EXPECT_EQ(stepper.getCurrent(), 0);
    EXPECT_EQ(stepper.getNextStepStart(), -1.0);

    // A stop with position -1.0 ends nothing.
    block(0.0, 100);
    listener.clear();
    stepper.stop(-1.0, 0);
    EXPECT_TRUE(listener.stepEnds().empty());
}

TEST_F(PatternStepperTest, StopResetsEveryLaneLooperOfEveryPattern) {
    controllerDefaults(0);
    // Lane 3 of pattern 6 runs downward, so its reset position is the last of its 32 steps (31).
    stepper.setLoopDirection(6, 3, Looper::kDown);
    // One beat runs four steps (0 to 3), and lane 9 of pattern 0 moves along with them.
    run(1.0);
    EXPECT_EQ(stepper.getCurrent(), 3);
    EXPECT_EQ(stepper.getControlLooper(0, 9)->getCurrent(), 3);
    stepper.stop(-1.0, 0);
    EXPECT_EQ(stepper.getControlLooper(0, 9)->getCurrent(), 0);
    EXPECT_EQ(stepper.getControlLooper(6, 3)->getCurrent(), 31);
    EXPECT_EQ(stepper.getNoteWalkState(), 0);
    EXPECT_EQ(stepper.getNotePlayIndex(), -1);
}

// start restarts the note list only when a reset was requested through resetInResetOnNewNoteMode,
// or when the order lane follows pattern resets and is enabled. A disabled order lane does not
// count.
TEST_F(PatternStepperTest, StartRestartsTheNoteWalkWhenTheOrderLaneFollowsThePattern) {
    controllerDefaults(0);
    stepper.start(false);
    EXPECT_EQ(listener.noteListResets, 0);
    EXPECT_EQ(stepper.getStarted(), 1);
    EXPECT_EQ(stepper.getSteps(), 32);

    stepper.resetInResetOnNewNoteMode(0);
    stepper.start(false);
    EXPECT_EQ(listener.noteListResets, 1);

    stepper.setResetOnPatternReset(0, PatternStepper::kOrderLane, true);
    stepper.enableControlLooper(0, PatternStepper::kOrderLane, false);
    stepper.start(false);
    EXPECT_EQ(listener.noteListResets, 1);
    stepper.enableControlLooper(0, PatternStepper::kOrderLane, true);
    stepper.start(false);
    EXPECT_EQ(listener.noteListResets, 2);
}

// When stopped, the offline switch applies the new pattern's length, resolution and note direction
// at once, without applyRequests.
TEST_F(PatternStepperTest, SwitchWhileStoppedTakesEffectAtOnce) {
    controllerDefaults(0);
    controllerDefaults(3);
    stepper.setPatternLength(3, 6);
    stepper.setResolution(3, 0.5);
    stepper.setDirectionAndSortOrder(3, 2, 0);
    stepper.setKeyAreaPatternInOffline(3);
    EXPECT_EQ(stepper.getCurrentPattern(), 3);
    EXPECT_EQ(stepper.getEnd(), 6);
    EXPECT_EQ(stepper.getSteps(), 6);
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 0.5);
    EXPECT_EQ(stepper.getNoteDirection(), 2);

    // The next phrase plays the new pattern from its first step.
    run(1.0);
    auto starts = listener.stepStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].step, 0);
    EXPECT_EQ(starts[1].offset, 0);
    EXPECT_EQ(starts[1].block, 1);
}

struct SwitchCase {
    const char* name;
    double position; // absolute sample of the switch
    double wantEndBeat;
};

class PlayingSwitch : public PatternStepperTest, public ::testing::WithParamInterface<SwitchCase> {};

// Four 480-sample steps have run, so step 3 started at 1440 (beat 0.75). The switch keeps that
// step's start but gives it pattern 2's step 0. Its end is one grid line after the line nearest
// the switch, in quarter-beat cells of 480 samples.
TEST_P(PlayingSwitch, FirstStepOfTheNewPatternEndsOnTheGridLineAfterTheNearest) {
    const SwitchCase& c = GetParam();
    controllerDefaults(0);
    controllerDefaults(2);
    stepper.setPatternLength(2, 8);
    block(0.0, 960);
    block(0.5, 960);
    ASSERT_EQ(stepper.getCurrent(), 3);
    double before = stepper.getCurrentStepRecord()->startBeat;

    stepper.setKeyAreaPattern(2, kHarnessSamplesPerBeat, c.position, 0);
    EXPECT_EQ(stepper.getCurrentPattern(), 2);
    EXPECT_EQ(stepper.getCurrent(), 0);
    EXPECT_EQ(stepper.getEnd(), 8);
    EXPECT_TRUE(stepper.isPatternSwitched());
    const Step* record = stepper.getCurrentStepRecord();
    EXPECT_TRUE(record->started);
    EXPECT_FALSE(record->ended);
    EXPECT_EQ(record->startBeat, before);
    EXPECT_DOUBLE_EQ(record->endBeat, c.wantEndBeat);
    EXPECT_EQ(record->endSample, sampleOf(c.wantEndBeat));
    EXPECT_EQ(stepper.getStarted(), 1);
    EXPECT_EQ(stepper.getNotePlayIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Switch, PlayingSwitch,
    ::testing::Values(
        // 1920 = beat 1.0 is a grid line: the step ends on the next one.
        SwitchCase{"OnAGridLine", 1920.0, 1.25},
        // 0.4 of a cell past a line: the nearest line is behind, the step ends 0.6 cells later.
        SwitchCase{"JustPastALine", 1920.0 + 192.0, 1.25},
        // 0.6 of a cell past: the nearest line is ahead, the step lasts 1.4 cells.
        SwitchCase{"PastMidCell", 1920.0 + 288.0, 1.5},
        // Half a cell past rounds up to the line ahead.
        SwitchCase{"HalfACell", 1920.0 + 240.0, 1.5}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// Cells of 0.025 beats are 48 samples. The switch at 980 is 20.4 cells in, so the nearest line is
// cell 20. Cell 21 at 1008 is only 28 samples ahead, under 30, so the step ends one cell later, at
// cell 22 (1056).
TEST_F(PatternStepperTest, SwitchEndingWithinThirtySamplesPlaysOneStepMore) {
    controllerDefaults(0);
    controllerDefaults(1);
    // A cell of 48 samples: a switch 20 samples past a line has its end 28 samples ahead.
    stepper.setResolution(1, 0.025);
    block(0.0, 960);
    stepper.setKeyAreaPattern(1, kHarnessSamplesPerBeat, 960.0 + 20.0, 0);
    const Step* record = stepper.getCurrentStepRecord();
    EXPECT_DOUBLE_EQ(record->endBeat, 0.025 * 22);
    EXPECT_EQ(record->endSample, 960.0 + 96.0);
}

// In free mode there is no grid to snap to, so the first step ends one whole free step after the
// switch: 1000 + 4800 = 5800.
TEST_F(PatternStepperTest, FreeRateSwitchEndsOneStepAfterTheSwitch) {
    controllerDefaults(0);
    controllerDefaults(1);
    stepper.setRateFreeValue(1, 10.0);
    stepper.setRateFreeMode(1, true);
    block(0.0, 960);
    stepper.setKeyAreaPattern(1, kHarnessSamplesPerBeat, 1000.0, 0);
    // 48000 / 10 / 1920 = 2.5 beats per step = 4800 samples.
    EXPECT_DOUBLE_EQ(stepper.getResolution(), 2.5);
    const Step* record = stepper.getCurrentStepRecord();
    EXPECT_EQ(record->endSample, 5800.0);
    EXPECT_DOUBLE_EQ(record->endBeat, 5800.0 / kHarnessSamplesPerBeat);
}

// The callback switches at the end of step 2, when the stepper already reports step 3 as current.
// Pattern 5's first step then starts at 1440 (block 1, offset 480) and runs only to the half-beat
// line at 1920. Later steps start at 2880 and 3840, and the wrap to step 0 falls in block 4.
TEST_F(PatternStepperTest, SwitchAtAStepEndStartsTheNewPatternOnTheGrid) {
    controllerDefaults(0);
    controllerDefaults(5);
    stepper.setPatternLength(5, 3);
    stepper.setResolution(5, 0.5);
    // The key area switches at the end of step 2, at the position the stepper reports.
    listener.onStepEnded = [&](int, int offset, double endSample) {
        if (stepper.getCurrentPattern() == 0 && stepper.getCurrent() == 3)
            stepper.setKeyAreaPattern(5, kHarnessSamplesPerBeat, endSample, offset);
    };
    run(3.0);
    auto starts = listener.stepStarts();
    // Steps 0..2 of pattern 0 at 0, 480, 960; then pattern 5 from 1440 on its half-beat grid:
    // its first step runs to beat 1.0, the next ones last half a beat.
    ASSERT_GE(starts.size(), 7u);
    EXPECT_EQ(starts[3].step, 0);
    EXPECT_EQ(starts[3].block, 1);
    EXPECT_EQ(starts[3].offset, 480);
    EXPECT_EQ(starts[4].step, 1);
    EXPECT_EQ(starts[4].block, 2);
    EXPECT_EQ(starts[4].offset, 0);
    EXPECT_EQ(starts[5].step, 2);
    EXPECT_EQ(starts[5].block, 3);
    EXPECT_EQ(starts[6].step, 0);
    EXPECT_EQ(starts[6].block, 4);
    EXPECT_EQ(stepper.getEnd(), 3);
}

// Pattern 7's lane 9 was set to 5 and ends at 0, so the wrap resets following lanes in every
// pattern, not only the current one. Lane 10 of pattern 0 follows only its own count of steps.
TEST_F(PatternStepperTest, PatternWrapResetsTheLanesThatFollowThePattern) {
    controllerDefaults(0);
    stepper.setPatternLength(0, 4);
    stepper.setResetOnPatternReset(0, 9, true);
    stepper.setResetOnPatternReset(7, 9, true);
    stepper.getControlLooper(7, 9)->setCurrent(5);
    run(1.5);
    // Five steps: the main step wrapped once (after step 3); lane 9 followed it, lane 10 did not.
    EXPECT_EQ(stepper.getCurrent(), 1);
    EXPECT_EQ(stepper.getControlLooper(0, 9)->getCurrent(), 1);
    EXPECT_EQ(stepper.getControlLooper(0, 10)->getCurrent(), 5);
    EXPECT_EQ(stepper.getControlLooper(7, 9)->getCurrent(), 0);
}

TEST_F(PatternStepperTest, ResetOnNewNoteRestartsThePatternAtTheNextStepStart) {
    controllerDefaults(0);
    stepper.setResetOnNewNote(0, true);
    stepper.setResetOnPatternReset(0, PatternStepper::kOrderLane, true);
    run(1.0);
    EXPECT_EQ(stepper.getCurrent(), 3);
    int resets = listener.noteListResets;
    // The call reports that the reset was armed; it takes effect at the next step start, in the
    // block from beat 1.0.
    EXPECT_TRUE(stepper.resetInResetOnNewNoteMode(0));
    block(1.0, 480);
    // The step that started at beat 1.0 became the pattern's first step.
    EXPECT_EQ(stepper.getCurrent(), 0);
    EXPECT_FALSE(stepper.isResetOnNewNotePending());
    EXPECT_EQ(listener.noteListResets, resets + 1);
    const Step* record = stepper.getCurrentStepRecord();
    EXPECT_DOUBLE_EQ(record->startBeat, 1.0);
    EXPECT_TRUE(record->started);
    // The step after the reset is step 1, so counting continues from the restarted pattern.
    block(1.25, 480);
    auto starts = listener.stepStarts();
    EXPECT_EQ(starts.back().step, 1);
}

// The callback stops the clock at the end of step 1 (which reports step 2). No further ends follow
// in the 1920-sample block, which would otherwise hold four step ends.
TEST_F(PatternStepperTest, StopFromInsideAStepEndLeavesTheClockStopped) {
    controllerDefaults(0);
    listener.onStepEnded = [&](int step, int offset, double) {
        if (step == 2) stepper.stop(util.samplePosition + offset, offset);
    };
    block(0.0, 1920);
    EXPECT_EQ(stepper.getStarted(), 0);
    EXPECT_EQ(stepper.getNextStepStart(), -1.0);
    EXPECT_EQ(listener.stepEnds().size(), 2u);
}

} // namespace
