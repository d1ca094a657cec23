#include "PatternStepperHarness.h"

#include <set>

namespace {

// Sample of a beat inside the host block of `frames` samples that holds it.
struct At {
    int block;
    int offset;
    bool operator==(const At& o) const { return block == o.block && offset == o.offset; }
};

std::ostream& operator<<(std::ostream& os, const At& at) {
    return os << "{block " << at.block << ", offset " << at.offset << "}";
}

At at(double beat, int frames = 960) {
    double sample = std::trunc(beat * kHarnessSamplesPerBeat + 1e-6);
    int block = static_cast<int>(sample) / frames;
    return {block, static_cast<int>(sample) - block * frames};
}

At startOf(const ActionEvent& e) {
    return {e.block, e.offset};
}

class StepScheduling : public PatternStepperTest {
protected:
    void SetUp() override { controllerDefaults(0); }

    // The start and stop of the action played for each grid beat, in beat order.
    struct Played {
        double startBeat;
        At start;
        At stop;
    };
    std::vector<Played> played() const {
        std::vector<Played> out;
        for (const ActionEvent& e : listener.starts()) {
            const ActionEvent* stop = listener.stopOf(e.id);
            out.push_back({e.startBeat, startOf(e), stop != nullptr ? startOf(*stop) : At{-1, -1}});
        }
        return out;
    }
};

TEST_F(StepScheduling, PlainStepsStartOnTheGridAndStopByTheGate) {
    // Pattern gate -10 with step gate 0: each note lasts 90 % of its step.
    run(2.0);
    auto notes = played();
    ASSERT_EQ(notes.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(notes[i].startBeat, i * 0.25);
        EXPECT_EQ(notes[i].start, at(i * 0.25));
        EXPECT_EQ(notes[i].stop, at(i * 0.25 + 0.225));
    }
    // A start on a block's last sample boundary belongs to the next block's first sample.
    EXPECT_EQ(notes[2].start, (At{1, 0}));
    for (const ActionEvent& e : listener.actions)
        EXPECT_LT(e.offset, 960);
    // Each note carries the step it was played on.
    EXPECT_EQ(listener.starts()[5].note.step, 5);
}

TEST_F(StepScheduling, LongSessionsStayOnTheSample) {
    // Beat 200000 is 28 hours at 120 BPM; a float beat would be 1/64 beat off there.
    const double first = 200000.0;
    for (int i = 0; i < 4; ++i)
        block(first + i * 0.5, 960);
    auto notes = played();
    ASSERT_EQ(notes.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(notes[i].start, (At{i / 2, (i % 2) * 480})) << i;
        EXPECT_EQ(notes[i].stop, (At{i / 2, (i % 2) * 480 + 432})) << i;
    }
}

TEST_F(StepScheduling, ResultsDoNotDependOnWhereTheBlocksAreCut) {
    run(2.0);
    auto whole = played();
    listener.clear();
    listener.block = 0;
    stepper.stop(-1.0, 0);
    for (int i = 0; i < 4; ++i)
        block(i * 0.5, 960, {1, 433, 480, 959});
    auto cut = played();
    ASSERT_EQ(cut.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(cut[i].start, whole[i].start) << i;
        EXPECT_EQ(cut[i].stop, whole[i].stop) << i;
    }
}

TEST_F(StepScheduling, SwingMovesOnlyTheOddGridLines) {
    stepper.setSwing(0, 0.5);
    run(1.0);
    auto notes = played();
    ASSERT_GE(notes.size(), 4u);
    EXPECT_DOUBLE_EQ(notes[0].startBeat, 0.0);
    EXPECT_DOUBLE_EQ(notes[1].startBeat, 0.3125);
    EXPECT_EQ(notes[1].start, at(0.3125));
    EXPECT_DOUBLE_EQ(notes[2].startBeat, 0.5);
    EXPECT_DOUBLE_EQ(notes[3].startBeat, 0.8125);
    // The swung note keeps its grid span: it stops at 90 % of what is left of it.
    EXPECT_EQ(notes[1].stop, at(0.3125 + 0.9 * (0.5 - 0.3125)));
}

TEST_F(StepScheduling, NegativeShiftStartsBeforeTheGridLineWithThePreviousStepsLanes) {
    stepper.setStepSampleShift(0, 4, -50.0);
    for (int s = 0; s < 8; ++s)
        stepper.setStepAccent(0, s, 10.0 * s);
    run(2.0);
    const auto starts = listener.starts();
    const ActionEvent* shifted = nullptr;
    for (const ActionEvent& e : starts)
        if (e.beat == 1.0) shifted = &e;
    ASSERT_NE(shifted, nullptr);
    EXPECT_DOUBLE_EQ(shifted->startBeat, 0.875);
    EXPECT_EQ(startOf(*shifted), at(0.875));
    // It starts inside step 3 and takes step 3's values.
    EXPECT_EQ(shifted->note.step, 3);
    EXPECT_EQ(shifted->note.accent, 30.0);
    // The end moves with the shift: 1.25 - 0.375 / 2 = 1.0625, then the gate of -10 %.
    const ActionEvent* stop = listener.stopOf(shifted->id);
    ASSERT_NE(stop, nullptr);
    EXPECT_DOUBLE_EQ(stop->stopBeat, 1.0625 - 0.1 * 0.1875);
}

TEST_F(StepScheduling, PositiveShiftDelaysTheNoteAndItsEnd) {
    stepper.setStepSampleShift(0, 2, 50.0);
    run(1.0);
    auto notes = played();
    ASSERT_GE(notes.size(), 3u);
    EXPECT_DOUBLE_EQ(notes[2].startBeat, 0.625);
    EXPECT_EQ(notes[2].start, at(0.625));
    // End 0.75 moved by half of the 0.125 span: 0.8125; gate -10 % of 0.1875.
    EXPECT_EQ(notes[2].stop, at(0.8125 - 0.01875));
}

struct GateCase {
    const char* name;
    double patternGate; // mapped
    double stepGate;    // mapped
    double stepLength;
    double wantStop; // of the note on beat 0
};

class GateArithmetic : public StepScheduling, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateArithmetic, StopBeatOfTheFirstNote) {
    const GateCase& c = GetParam();
    stepper.setGate(0, c.patternGate);
    stepper.setStepGate(0, 0, c.stepGate);
    stepper.setStepLength(0, 0, c.stepLength);
    run(2.0);
    auto starts = listener.starts();
    ASSERT_FALSE(starts.empty());
    const ActionEvent* stop = listener.stopOf(starts[0].id);
    ASSERT_NE(stop, nullptr);
    EXPECT_NEAR(stop->stopBeat, c.wantStop, 1e-12);
    EXPECT_EQ(startOf(*stop), at(c.wantStop));
}

INSTANTIATE_TEST_SUITE_P(
    Gates, GateArithmetic,
    ::testing::Values(
        // Gate 0 everywhere: t = -0.01, the note stops 1 % before its step ends.
        GateCase{"ZeroGatesStopOnePercentEarly", 0.0, 0.0, 1.0, 0.2475},
        GateCase{"DefaultPatternGate", -0.1, 0.0, 1.0, 0.225},
        // Pattern gate +100 (f = 0.5, f' = 1.5), step gate 0: u = 1.5, the note lasts 2.5 steps.
        GateCase{"LegatoPatternGate", 0.5, 0.0, 1.0, 0.625},
        // Step gate 0.2: mapped 1.2, t = 1.1.
        GateCase{"StepGateLengthens", -0.1, 0.2, 1.0, 0.25 + 1.1 * 0.25},
        // Very short: mapped gates below -0.95 are -0.95.
        GateCase{"ShortestGate", -1.0, -1.0, 1.0, 0.25 - 0.95 * 0.25},
        // Length 2: the span and the step reach the second grid line.
        GateCase{"LengthTwo", -0.1, 0.0, 2.0, 0.45}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(StepScheduling, LengthTwoStepsTheClockTwoCells) {
    stepper.setStepLength(0, 0, 2.0);
    run(1.0);
    auto starts = listener.stepStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[1].step, 1);
    EXPECT_EQ((At{starts[1].block, starts[1].offset}), at(0.5));
    auto notes = played();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[1].startBeat, 0.5);
}

TEST_F(StepScheduling, DivisionThreeGivesThreePartsEachStartedAndStopped) {
    stepper.setStepDiv(0, 1, 3.0);
    run(1.0);
    std::vector<ActionEvent> parts;
    for (const ActionEvent& e : listener.starts())
        if (e.ratchet) parts.push_back(e);
    ASSERT_EQ(parts.size(), 3u);
    std::set<int> ids;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        double start = 0.25 + i / 12.0;
        EXPECT_NEAR(parts[i].startBeat, start, 1e-12);
        EXPECT_EQ(parts[i].ratchetIndex, i);
        EXPECT_EQ(parts[i].ratchetCount, 3);
        EXPECT_EQ(parts[i].note.ratchetIndex, i);
        EXPECT_EQ(startOf(parts[i]), at(start));
        const ActionEvent* stop = listener.stopOf(parts[i].id);
        ASSERT_NE(stop, nullptr);
        EXPECT_NEAR(stop->stopBeat, start + 0.9 / 12.0, 1e-12);
        ids.insert(parts[i].id);
    }
    EXPECT_EQ(ids.size(), 3u);
    // The steps around it are single notes.
    EXPECT_DOUBLE_EQ(listener.starts().back().startBeat, 0.75);
}

TEST_F(StepScheduling, ActionThatStartsAndStopsInOneBlockIsReportedBothTimesThere) {
    stepper.setGate(0, -1.0);
    stepper.setStepGate(0, 1, -1.0);
    block(0.0, 240);
    block(240 / kHarnessSamplesPerBeat, 720);
    // The note of step 1 runs from 480 to 480 + 5 % of 480 = 504, all inside the second block.
    std::vector<const ActionEvent*> ofStep1;
    for (const ActionEvent& e : listener.actions)
        if (e.beat == 0.25) ofStep1.push_back(&e);
    ASSERT_EQ(ofStep1.size(), 2u);
    EXPECT_TRUE(ofStep1[0]->started);
    EXPECT_FALSE(ofStep1[1]->started);
    EXPECT_EQ(ofStep1[0]->block, 1);
    EXPECT_EQ(ofStep1[1]->block, 1);
    EXPECT_EQ(ofStep1[0]->offset, 240);
    EXPECT_EQ(ofStep1[1]->offset, 264);
    for (const StepperAction* a : stepper.getActions())
        EXPECT_NE(a->beat, 0.25);
}

TEST_F(StepScheduling, EveryNoteTakesItsOwnStepsValuesWhateverTheBlockSize) {
    // 1/32 steps of 240 samples inside blocks of 4096: many steps per block.
    stepper.setResolution(0, 0.125);
    for (int s = 0; s < 32; ++s)
        stepper.setStepAccent(0, s, s);
    for (int i = 0; i < 4; ++i)
        block(i * 4096 / kHarnessSamplesPerBeat, 4096);
    auto starts = listener.starts();
    ASSERT_GE(starts.size(), 60u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        int step = static_cast<int>(std::lround(starts[i].beat / 0.125)) % 32;
        EXPECT_EQ(starts[i].note.step, step);
        EXPECT_EQ(starts[i].note.accent, step);
    }
}

TEST_F(StepScheduling, LoopJumpInsideALongBlockStopsWhatSoundsAndRestartsOnTheGrid) {
    stepper.setGate(0, 0.5); // legato: notes overlap the jump
    for (int i = 0; i < 17; ++i)
        block(i * 0.5, 960);
    int soundingIds = 0;
    for (const StepperAction* a : stepper.getActions())
        if (a->started) ++soundingIds;
    ASSERT_GT(soundingIds, 0);
    listener.clear();

    // The host loops from beat 8.5 back to beat 4 and hands over a block of nine sixteenths.
    block(4.0, 4320, {}, true);
    auto stops = listener.stops();
    ASSERT_GE(static_cast<int>(stops.size()), soundingIds);
    for (int i = 0; i < soundingIds; ++i)
        EXPECT_EQ(stops[i].offset, 0);
    auto starts = listener.starts();
    ASSERT_EQ(starts.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(starts[i].startBeat, 4.0 + i * 0.25) << i;
        EXPECT_EQ(starts[i].offset, i * 480) << i;
    }
    // And on it goes along the grid.
    listener.clear();
    block(4.0 + 4320 / kHarnessSamplesPerBeat, 960);
    starts = listener.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].offset, 0);
    EXPECT_DOUBLE_EQ(starts[0].startBeat, 6.25);
}

// The host moves without its cycle: whatever sounds stops where the new position begins, and
// the clock starts again on the host's grid there, with no burst of the steps in between and
// no note left waiting for the old position.
TEST_F(StepScheduling, ARelocationStopsWhatSoundsAndRestartsOnTheGrid) {
    struct Case {
        const char* name;
        bool stoppedBefore; // the clock ran on its own while the transport was stopped
        double newBeat;
        double firstStart;
    };
    const Case cases[] = {
        {"jump back", false, 4.0, 4.0},
        {"jump forward", false, 100.1, 100.25},
        {"transport starts", true, 2.1, 2.25},
        {"transport starts where the clock stands", true, 8.5, 8.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stepper.stop(-1.0, 0);
        listener.clear();
        stepper.setGate(0, 0.5); // legato: notes overlap the jump
        util.transportRunning = !c.stoppedBefore;
        for (int i = 0; i < 17; ++i)
            block(i * 0.5, 960);
        std::set<int> sounding;
        for (const StepperAction* a : stepper.getActions())
            if (a->started) sounding.insert(a->id);
        ASSERT_FALSE(sounding.empty());
        listener.clear();

        util.transportRunning = true;
        block(c.newBeat, 960);
        std::set<int> stoppedAtOnce;
        for (const ActionEvent& e : listener.stops())
            if (e.offset == 0) stoppedAtOnce.insert(e.id);
        EXPECT_EQ(stoppedAtOnce, sounding);
        auto starts = listener.starts();
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_DOUBLE_EQ(starts[0].startBeat, c.firstStart);
        EXPECT_EQ(starts[0].offset, static_cast<int>(std::lround((c.firstStart - c.newBeat) * 1920)));
        EXPECT_DOUBLE_EQ(starts[1].startBeat, c.firstStart + 0.25);

        // And on along the grid, nothing cut.
        listener.clear();
        block(c.newBeat + 0.5, 960);
        starts = listener.starts();
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_DOUBLE_EQ(starts[0].startBeat, c.firstStart + 0.5);
        for (const ActionEvent& e : listener.stops())
            EXPECT_EQ(e.offset, static_cast<int>((e.stopBeat - c.newBeat - 0.5) * 1920 + 1e-6));
    }
}

TEST_F(StepScheduling, AStretchRepeatedOrSkippedWithinAStepCutsNothing) {
    stepper.setGate(0, 0.5);
    for (int i = 0; i < 17; ++i)
        block(i * 0.5, 960);
    listener.clear();
    // The host plays 64 samples again, then skips 100.
    const double repeated = 8.5 - 64 / kHarnessSamplesPerBeat;
    block(repeated, 960);
    block(repeated + (960 + 100) / kHarnessSamplesPerBeat, 960);
    for (const ActionEvent& e : listener.stops()) {
        const double blockStart = e.block == listener.block - 2 ? repeated : repeated + 1060 / 1920.0;
        EXPECT_EQ(e.offset, static_cast<int>((e.stopBeat - blockStart) * 1920 + 1e-6)) << e.id;
    }
    auto starts = listener.starts();
    // The sixteenth at beat 9 was skipped over and comes at once; then the grid goes on.
    ASSERT_EQ(starts.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(starts[i].startBeat, 8.5 + 0.25 * i);
    EXPECT_EQ(starts[2].offset, 0);
}

TEST_F(StepScheduling, GateLengthInStepsLetsAPositiveStepGateGiveTheLength) {
    stepper.setGateLengthInSteps(true);
    // Step gate value 100 maps to 0.5: 32 steps, shortened by the pattern gate of -10 %.
    stepper.setStepGate(0, 0, 0.5);
    run(0.5);
    auto starts = listener.starts();
    ASSERT_FALSE(starts.empty());
    stepper.stop(-1.0, 0);
    const ActionEvent* stop = listener.stopOf(starts[0].id);
    ASSERT_NE(stop, nullptr);
    // 28.8 steps = 7.2 beats, less the 1 % of a zero gate.
    EXPECT_NEAR(stop->stopBeat, 7.2 * 0.99, 1e-9);
    // Step 1 has gate 0: the setting does not touch it.
    const ActionEvent* second = listener.stopOf(starts[1].id);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->stopBeat, 0.25 + 0.225, 1e-12);
}

TEST_F(StepScheduling, StopReportsWhatSoundsAtTheOffsetAndDropsTheRest) {
    stepper.setGate(0, 0.5);
    block(0.0, 700);
    int sounding = 0, waiting = 0;
    for (const StepperAction* a : stepper.getActions())
        (a->started ? sounding : waiting) += 1;
    ASSERT_GT(sounding, 0);
    ASSERT_GT(waiting, 0);
    listener.clear();
    stepper.stop(-1.0, 123);
    auto stops = listener.stops();
    EXPECT_EQ(static_cast<int>(stops.size()), sounding);
    for (const ActionEvent& e : stops)
        EXPECT_EQ(e.offset, 123);
    EXPECT_TRUE(stepper.getActions().empty());
}

TEST_F(StepScheduling, HoldResetDropsTheActionsWithoutAReport) {
    stepper.setGate(0, 0.5);
    block(0.0, 700);
    listener.clear();
    stepper.resetInHoldMode();
    EXPECT_TRUE(listener.actions.empty());
    EXPECT_TRUE(stepper.getActions().empty());
    EXPECT_TRUE(stepper.isHoldResetPending());
    // The next step start schedules afresh: this step and the next.
    block(700 / kHarnessSamplesPerBeat, 500);
    auto starts = listener.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].kind, 0);
    EXPECT_DOUBLE_EQ(starts[0].startBeat, 0.5);
}

TEST_F(StepScheduling, PatternSwitchStopsWhatSoundsAndSchedulesTheNewPatternAfresh) {
    controllerDefaults(1);
    stepper.setGate(0, 0.5);
    stepper.setResolution(1, 0.5);
    listener.onStepEnded = [&](int step, int offset, double endSample) {
        if (stepper.getCurrentPattern() == 0 && step == 2)
            stepper.setKeyAreaPattern(1, kHarnessSamplesPerBeat, endSample, offset);
    };
    run(2.0);
    // Step 1 ends at 960: what sounds stops there, and pattern 1 plays from there on halves.
    bool stoppedAtSwitch = false;
    for (const ActionEvent& e : listener.stops())
        if (e.block == 1 && e.offset == 0) stoppedAtSwitch = true;
    EXPECT_TRUE(stoppedAtSwitch);
    std::vector<double> beats;
    for (const ActionEvent& e : listener.starts())
        beats.push_back(e.startBeat);
    EXPECT_EQ(beats, (std::vector<double>{0.0, 0.25, 0.5, 1.0, 1.5}));
}

TEST_F(StepScheduling, UsedUpActionPoolSkipsNotesAndNeverFails) {
    // No value the setters accept holds more than about 800 actions at once (63 steps of gate
    // length, half a span of shift, eight parts). A step gate written past them makes every
    // step's eight parts last for ever, and the pool runs dry after 256 steps.
    stepper.setGateLengthInSteps(true);
    for (int s = 0; s < 32; ++s) {
        stepper.setStepDiv(0, s, 8.0);
        stepper.getPatternStep(0, s)->gate = 1000.0;
    }
    for (int i = 0; i < 80; ++i)
        block(i * 2.0, 3840);
    // Full, and every action counted once.
    EXPECT_GE(stepper.getActions().size(), static_cast<std::size_t>(PatternStepper::kActionPoolSize - 8));
    EXPECT_LE(stepper.getActions().size(), static_cast<std::size_t>(PatternStepper::kActionPoolSize));
    EXPECT_GT(listener.starts().size(), 0u);
    int sounding = 0;
    for (const StepperAction* a : stepper.getActions())
        if (a->started) ++sounding;
    listener.clear();
    stepper.stop(-1.0, 0);
    EXPECT_EQ(static_cast<int>(listener.stops().size()), sounding);
    // Stopped, the whole pool is free again: the next phrase plays.
    block(0.0, 960);
    EXPECT_EQ(listener.starts().size(), 2u);
}

} // namespace
