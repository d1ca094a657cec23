/*
 * Tests how the pattern stepper picks the note a key area plays. The walk is advanced by playNote
 * through a held NoteList according to direction and sort order, each step's mode in the order
 * lane can override the walk, and getNextNote gathers each lane's value from the step that lane
 * points at. The fixture adds and sorts keys in the harness's list, plays one step, and reads back
 * play index 0 together with the wrap flag. Several tests set a mode on all 32 steps so that it
 * applies whichever step the order lane is on.
 */
#include "PatternStepperHarness.h"

#include <set>
#include <string>

namespace {

// The note choice as the key area makes it for each action: advance the walk unless the step is
// a rest, then take the note the order lane chooses.
class NoteChoice : public PatternStepperTest {
protected:
    void SetUp() override { controllerDefaults(0); }

    // Every key is added at velocity 100 before the list is sorted, so play indices follow
    // sortOrder and not the order of the adds.
    void hold(std::vector<int> keys, int sortOrder = NoteList::kAscending) {
        for (int key : keys)
            notes.add(key, 100);
        notes.sortNotes(sortOrder);
    }

    // Pairs the chosen key with the wrap flag that playNote returned; operator== lets EXPECT_EQ
    // compare both fields at once.
    struct Choice {
        int key; // -1 for none
        bool wrapped;
        bool operator==(const Choice& o) const { return key == o.key && wrapped == o.wrapped; }
    };

    // An empty list leaves play index 0 null, which becomes key -1;
    // EmptyListGivesNoNoteForEveryMode relies on this.
    Choice choose() {
        bool wrapped = stepper.playNote();
        Note* note = stepper.getNoteByPlayIndex(0);
        return {note != nullptr ? note->key : -1, wrapped};
    }

    // Plays count steps and keeps only the keys, dropping the wrap flags.
    std::vector<int> keys(int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i)
            out.push_back(choose().key);
        return out;
    }

    void setMode(int s, int mode) { stepper.setStepMode(0, s, mode); }
};

// keys and wraps are read in parallel by index, so wraps must be at least as long as keys.
struct WalkCase {
    const char* name;
    int sortOrder;
    int direction;
    std::vector<int> keys;
    std::vector<bool> wraps;
};

class NoteWalk : public NoteChoice, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(NoteWalk, WalksTheHeldChordAndReportsEachWrap) {
    const WalkCase& c = GetParam();
    stepper.setDirectionAndSortOrder(0, c.direction, c.sortOrder);
    // Pressed as 64, 60, 67, so the AsPlayed case walks 64, 60, 67.
    hold({64, 60, 67}, c.sortOrder);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        Choice got = choose();
        EXPECT_EQ(got.key, c.keys[i]) << i;
        EXPECT_EQ(got.wrapped, c.wraps[i]) << i;
    }
}

// LoHi: ascending 60, 64, 67, and the fourth and seventh choices start a new turn and report the
// wrap. In LoHiAlt the walk goes 60, 64, 67, 67, 64, 60, and the following 60 carries the wrap.
INSTANTIATE_TEST_SUITE_P(
    Directions, NoteWalk,
    ::testing::Values(
        WalkCase{"LoHi",
                 NoteList::kAscending,
                 0,
                 {60, 64, 67, 60, 64, 67, 60},
                 {false, false, false, true, false, false, true}},
        WalkCase{"HiLo", NoteList::kDescending, 1, {67, 64, 60, 67, 64}, {false, false, false, true, false}},
        WalkCase{"AsPlayed", NoteList::kAsPlayed, 0, {64, 60, 67, 64}, {false, false, false, true}},
        // Ping-pong repeats the end notes; the repeated bottom note carries the wrap.
        WalkCase{"LoHiAlt",
                 NoteList::kAscending,
                 2,
                 {60, 64, 67, 67, 64, 60, 60, 64, 67, 67},
                 {false, false, false, false, false, false, true, false, false, false}},
        WalkCase{"HiLoAlt",
                 NoteList::kDescending,
                 3,
                 {67, 64, 60, 60, 64, 67, 67},
                 {false, false, false, false, false, false, true}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST_F(NoteChoice, EmptyListGivesNoNoteForEveryMode) {
    // Covers out-of-range modes (12, -3) as well as defined ones: none of them can produce a note
    // from an empty list.
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 12, -3}) {
        setMode(0, mode);
        EXPECT_EQ(choose().key, -1) << mode;
    }
}

struct ModeCase {
    const char* name;
    int sortOrder;
    int mode;
    int wantKey;
};

class OrderMode : public NoteChoice, public ::testing::WithParamInterface<ModeCase> {};

// Ascending, the held keys are 60, 64, 67, 71. After two plays the walk is at index 1 (64). Play
// gives 67, First gives 60 (71 descending), and Last as played gives 67 because 67 was pressed
// last.
TEST_P(OrderMode, ChoosesItsNoteAfterTwoPlayedSteps) {
    const ModeCase& c = GetParam();
    // Pressed 64, 71, 60, 67; two steps of "Play" walk to play index 1.
    hold({64, 71, 60, 67}, c.sortOrder);
    EXPECT_EQ(keys(2).size(), 2u);
    // Points the order lane at step 5, which is why the mode is written to step 5.
    stepper.getControlLooper(0, PatternStepper::kOrderLane)->setCurrent(5);
    setMode(5, c.mode);
    EXPECT_EQ(choose().key, c.wantKey);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OrderMode,
    ::testing::Values(ModeCase{"PlayWalksOn", NoteList::kAscending, 0, 67},
                      ModeCase{"OffPlaysTheWalksNote", NoteList::kAscending, 1, 64},
                      ModeCase{"PreviousRepeats", NoteList::kAscending, 2, 64},
                      ModeCase{"FirstLoHi", NoteList::kAscending, 3, 60},
                      ModeCase{"FirstHiLo", NoteList::kDescending, 3, 71},
                      ModeCase{"LastLoHi", NoteList::kAscending, 4, 71},
                      ModeCase{"LastAsPlayed", NoteList::kAsPlayed, 4, 67},
                      ModeCase{"HighestWhateverTheOrder", NoteList::kReversedAsPlayed, 5, 71},
                      ModeCase{"LowestWhateverTheOrder", NoteList::kDescending, 6, 60},
                      // No rule exists for modes beyond the "Step note list": they play as "Play".
                      ModeCase{"UnknownModePlays", NoteList::kAscending, 12, 67},
                      ModeCase{"NegativeModePlays", NoteList::kAscending, -1, 67}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(NoteChoice, FirstOnEveryStepHoldsTheWalkWhereItWas) {
    hold({60, 64, 67, 71});
    // Leaves the walk on 64 (index 1). Mode 3 then gives 60 without moving it, and mode 0 resumes
    // with 67, 71.
    keys(2);
    int walk = stepper.getNotePlayIndex();
    for (int s = 0; s < 32; ++s)
        setMode(s, 3);
    EXPECT_EQ(keys(5), (std::vector<int>{60, 60, 60, 60, 60}));
    EXPECT_EQ(stepper.getNotePlayIndex(), walk);

    // The walk goes on from there once the steps play again.
    for (int s = 0; s < 32; ++s)
        setMode(s, 0);
    EXPECT_EQ(keys(2), (std::vector<int>{67, 71}));
}

TEST_F(NoteChoice, OrderLaneOffPlaysTheWalkWhateverTheStepsHold) {
    hold({60, 64, 67});
    for (int s = 0; s < 32; ++s)
        setMode(s, 3);
    // With the lane disabled the mode 3 on every step is ignored, and a plain ascending walk wraps
    // back to 60.
    stepper.enableControlLooper(0, PatternStepper::kOrderLane, false);
    EXPECT_EQ(keys(4), (std::vector<int>{60, 64, 67, 60}));
}

TEST_F(NoteChoice, PreviousKeepsTheNoteChosenLastTime) {
    hold({60, 64, 67, 71});
    // Plays 60, 64, 67, so "Previous" on step 0 repeats 67.
    keys(3);
    setMode(0, 2);
    EXPECT_EQ(keys(3), (std::vector<int>{67, 67, 67}));
    // "Last" then "Previous": the last note again.
    setMode(0, 4);
    EXPECT_EQ(choose().key, 71);
    setMode(0, 2);
    EXPECT_EQ(choose().key, 71);
}

TEST_F(NoteChoice, WalkPastTheNotesHeldNowStartsAgainAtTheFirst) {
    hold({60, 64, 67, 71});
    keys(3);
    // Two keys are released between steps: play index 3 is gone.
    notes.remove(67);
    // The list is re-sorted after the removals, as after any change to the held keys.
    notes.remove(71);
    notes.sortNotes(NoteList::kAscending);
    // The walk had reached 67 (index 2). With only 60, 64 left, the next index is past the end, so
    // it starts at 60 and then goes on 64, 60.
    EXPECT_EQ(keys(3), (std::vector<int>{60, 64, 60}));
}

TEST_F(NoteChoice, HoldResetRestartsTheWalkAndReportsAWrap) {
    hold({60, 64, 67});
    keys(2);
    // The reset waits until the next choose, which then starts from 60 with a wrap and clears the
    // pending flag.
    stepper.resetInHoldMode();
    Choice got = choose();
    EXPECT_EQ(got, (Choice{60, true}));
    EXPECT_FALSE(stepper.isHoldResetPending());
    EXPECT_EQ(choose(), (Choice{64, false}));
}

TEST_F(NoteChoice, DirectionChangeRestartsTheTurn) {
    stepper.setDirectionAndSortOrder(0, 2, NoteList::kAscending);
    hold({60, 64, 67});
    // Ping-pong has turned at 67 and is coming back down, which the walk state 1 reflects.
    EXPECT_EQ(keys(5), (std::vector<int>{60, 64, 67, 67, 64}));
    EXPECT_EQ(stepper.getNoteWalkState(), 1);
    stepper.setDirectionAndSortOrder(0, 0, NoteList::kAscending);
    // The direction change is checked only after applyRequests. The state returns to 0, but the
    // play index is kept: ascending from 64 gives 67, then wraps to 60, 64.
    stepper.applyRequests();
    EXPECT_EQ(stepper.getNoteWalkState(), 0);
    EXPECT_EQ(keys(3), (std::vector<int>{67, 60, 64}));
}

TEST_F(NoteChoice, RandomOrderIsReproducibleWithASeedAndStaysInTheList) {
    hold({60, 62, 64, 65, 67});
    for (int s = 0; s < 32; ++s)
        setMode(s, 7);
    // The seed is set after the modes, and the second stepper repeats the same order of setup.
    stepper.setRandomSeed(1234);
    std::vector<int> first = keys(200);

    // The second stepper gets a copy of util and its own note list and listener, sharing only the
    // engine. Its 200 choices must match the first stepper's for the same seed.
    Util otherUtil = util;
    NoteList otherNotes;
    for (int key : {60, 62, 64, 65, 67})
        otherNotes.add(key, 100);
    otherNotes.sortNotes(NoteList::kAscending);
    RecordingActionListener otherListener;
    PatternStepper other(&otherUtil, &otherNotes, &otherListener, &engine);
    for (int s = 0; s < 32; ++s)
        other.setStepMode(0, s, 7);
    other.setRandomSeed(1234);
    std::vector<int> second;
    for (int i = 0; i < 200; ++i) {
        other.playNote();
        second.push_back(other.getNoteByPlayIndex(0)->key);
    }
    EXPECT_EQ(first, second);
    // All five held keys must appear and no others, so random choices stay inside the list.
    std::set<int> heard(first.begin(), first.end());
    EXPECT_EQ(heard, (std::set<int>{60, 62, 64, 65, 67}));

    stepper.setRandomSeed(99);
    EXPECT_NE(keys(200), first);
}

TEST_F(NoteChoice, NextNoteTakesEachLaneFromItsOwnStep) {
    // Lanes point at different steps: each value comes from the step its lane chooses.
    const int laneStep[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int l = 0; l < 9; ++l)
        stepper.getControlLooper(0, l)->setCurrent(laneStep[l]);
    for (int k = 0; k < 8; ++k)
        stepper.getControlLooper(0, PatternStepper::kFirstCcLane + k)->setCurrent(10 + k);
    stepper.setStepChordMemory(0, 2, 4);
    stepper.setStepLength(0, 3, 3.0);
    stepper.setStepGate(0, 4, 0.3);
    stepper.setStepAccent(0, 5, 40.0);
    stepper.setStepTranspose(0, 6, -5);
    stepper.setStepDiv(0, 7, 2.0);
    stepper.setStepSampleShift(0, 8, 12.5);
    stepper.setStepChordNotes(0, 9, 0x81);
    for (int k = 0; k < 8; ++k)
        stepper.setStepCC(0, 10 + k, k, 100 + k);
    // A step value in the wrong step is not taken.
    stepper.setStepGate(0, 0, 0.9);

    // Even though step 0's own gate value is 0.9, the gate comes from the step the gate lane
    // points at. step stays 0 and velocity is 127.
    Note note = stepper.getNextNote(nullptr);
    EXPECT_EQ(note.chordMemory, 4);
    EXPECT_EQ(note.length, 3.0);
    EXPECT_EQ(note.gate, 0.3);
    EXPECT_EQ(note.accent, 40.0);
    EXPECT_EQ(note.stepTranspose, -5);
    EXPECT_EQ(note.division, 2.0);
    EXPECT_EQ(note.shift, 12.5);
    EXPECT_EQ(note.chordNotes, 0x81);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(note.ccValues[k], 100 + k) << k;
    EXPECT_FALSE(note.rest);
    EXPECT_EQ(note.velocity, 127);
    EXPECT_EQ(note.step, 0);
}

TEST_F(NoteChoice, LanesOffGiveTheirDefaultsButCcValuesAlwaysGoOut) {
    for (int s = 0; s < 32; ++s) {
        stepper.setStepGate(0, s, 0.4);
        stepper.setStepLength(0, s, 2.0);
        stepper.setStepDiv(0, s, 3.0);
        stepper.setStepChordMemory(0, s, 2);
        stepper.setStepCC(0, s, 0, 77);
    }
    // With every lane disabled, gate, length, division and chord memory fall back to 0, 1, 1 and
    // -1, while CC 0 still carries the step's 77.
    for (int l = 0; l < PatternStepper::kLanes; ++l)
        stepper.enableControlLooper(0, l, false);
    Note note = stepper.getNextNote(nullptr);
    EXPECT_EQ(note.gate, 0.0);
    EXPECT_EQ(note.length, 1.0);
    EXPECT_EQ(note.division, 1.0);
    EXPECT_EQ(note.chordMemory, -1);
    EXPECT_EQ(note.ccValues[0], 77);

    // Lanes on, but the step's switch of the gate lane off: the default again.
    for (int l = 0; l < PatternStepper::kLanes; ++l)
        stepper.enableControlLooper(0, l, true);
    // Only step 0's gate switch is turned off: the gate alone returns to its default, and length
    // and chord memory come from the step again.
    stepper.setPlayStep(0, PatternStepper::kGateLane, 0, false);
    note = stepper.getNextNote(nullptr);
    EXPECT_EQ(note.gate, 0.0);
    EXPECT_EQ(note.length, 2.0);
    EXPECT_EQ(note.chordMemory, 2);
}

TEST_F(NoteChoice, StepIsARestWhenItsOrderSwitchIsOffOrItsModeIsOff) {
    EXPECT_FALSE(stepper.getNextNote(nullptr).rest);
    stepper.setPlayStep(0, PatternStepper::kOrderLane, 0, false);
    EXPECT_TRUE(stepper.getNextNote(nullptr).rest);
    stepper.setPlayStep(0, PatternStepper::kOrderLane, 0, true);
    // Mode 1 ("Off") makes the step a rest like the switch does, but only while the order lane is
    // enabled.
    setMode(0, 1);
    EXPECT_TRUE(stepper.getNextNote(nullptr).rest);
    // With the order lane off, "Off" in the step does not silence it.
    stepper.enableControlLooper(0, PatternStepper::kOrderLane, false);
    EXPECT_FALSE(stepper.getNextNote(nullptr).rest);
}

TEST_F(NoteChoice, ArpeggioPlaysOneWalkedNotePerActionAtItsOffset) {
    hold({60, 64, 67});
    // Splits step 3 into two parts, at offsets 480 and 720. Mode 4 ("Last") on step 5 plays 67
    // without moving the walk, so step 6 continues with 60.
    stepper.setStepDiv(0, 3, 2.0);
    setMode(5, 4);
    std::vector<std::pair<int, int>> played; // key, offset
    listener.onActionStarted = [&](StepperAction* action) {
        // Only non-rest actions advance the walk; the note at play index 0 is recorded for every
        // action.
        if (!action->note->rest) stepper.playNote();
        Note* note = stepper.getNoteByPlayIndex(0);
        played.push_back({note->key, static_cast<int>(action->offset)});
    };
    run(2.0);
    // Step 3 is played as two parts, each taking the next note; step 5 plays the last note
    // without moving the walk.
    const std::vector<std::pair<int, int>> want = {{60, 0}, {64, 480}, {67, 0}, {60, 480}, {64, 720},
                                                   {67, 0}, {67, 480}, {60, 0}, {64, 480}};
    EXPECT_EQ(played, want);
}

} // namespace
