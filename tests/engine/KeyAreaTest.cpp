#include "KeyAreaHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Field;
using ::testing::IsEmpty;

namespace {

constexpr long kStep = KeyAreaHarness::kSixteenth;
// Gate -10 with no step gate: a note stops 1/10 of its step before the step ends.
constexpr long kGateEnd = kStep * 9 / 10;

// Note-on and note-off of the plain arpeggio of `keys` over `steps` steps.
std::vector<Heard> arpeggio(const std::vector<int>& keys, int steps, int velocity = 127) {
    std::vector<Heard> out;
    for (int i = 0; i < steps; ++i) {
        const int key = keys[static_cast<size_t>(i) % keys.size()];
        out.push_back(on(key, i * kStep, velocity));
        out.push_back(off(key, i * kStep + kGateEnd));
    }
    return out;
}

TEST(KeyArea, AHeldChordPlaysItsArpeggioOnTheSampleWhateverTheBlockSize) {
    for (int frames : {64, 512, 1000, 4096}) {
        SCOPED_TRACE(frames);
        KeyAreaHarness h;
        h.press(60, 0);
        h.press(64, 0);
        h.press(67, 0);
        h.runTo(13 * kStep, frames);
        EXPECT_THAT(h.heardBetween(0, 12 * kStep), ElementsAreArray(arpeggio({60, 64, 67}, 12)));
    }
}

TEST(KeyArea, ReleasingTheLastKeyStopsTheSoundingNoteOnceWhereItIsReleased) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.press(67, 0);
    // Step 2 plays 67 from 12000; the keys go up while it sounds, the last at 14000.
    h.release(60, 13000);
    h.release(64, 13500);
    h.release(67, 14000);
    h.runTo(20 * kStep);
    std::vector<Heard> expected = arpeggio({60, 64}, 2);
    expected.push_back(on(67, 2 * kStep));
    expected.push_back(off(67, 14000));
    EXPECT_THAT(h.timeline(), ElementsAreArray(expected));
    // The stop sequence follows once, with nothing left to stop.
    EXPECT_EQ(h.listener.stops, 1);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(h.engine.noteEngine->actionsInUse(), 0);
    EXPECT_EQ(h.stepper()->getStarted(), 0);
    EXPECT_THAT(h.area()->getPlayingNotes(), IsEmpty());
}

// The input channel changes while the block that delivers a note-off runs: the key area still
// takes the note-off of the key it took on the old channel, and the note ends where the key is
// released, never before a note that started earlier in the same block. With the channel back
// before the next block, the key does not stay in the arpeggio with nobody holding it.
TEST(KeyArea, ANoteOffReachesTheKeyAreaThatTookTheKeyWhenItsChannelChangesMidBlock) {
    for (bool changedBack : {false, true}) {
        SCOPED_TRACE(changedBack ? "changed back" : "changed");
        KeyAreaHarness h;
        h.press(60, 0);
        if (changedBack) h.press(64, 0);
        // Delivered at 24050 in the block 23552..24063, after step 4 started its note at 24000.
        h.release(60, 24050);
        h.listener.onNotes = [&] {
            if (h.blockStart == 23552) h.area()->inputChannel = 2;
        };
        h.runTo(24064);
        if (changedBack) h.area()->inputChannel = 1;
        h.runTo(24 * kStep);
        if (!changedBack) {
            std::vector<Heard> expected = arpeggio({60}, 4);
            expected.push_back(on(60, 4 * kStep));
            expected.push_back(off(60, 24050));
            EXPECT_THAT(h.timeline(), ElementsAreArray(expected));
            EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
        } else {
            // 60 sounds on to its gate end, as any released key's note does, and starts no more.
            std::vector<int> startedKeys;
            for (const Heard& heard : h.heardBetween(24051, 24 * kStep))
                if (heard.on) startedKeys.push_back(heard.key);
            EXPECT_THAT(startedKeys, Each(64));
            EXPECT_EQ(h.engine.noteEngine->heldTotal, 1);
        }
        EXPECT_TRUE(h.noNoteEndsTwice());
    }
}

// Two key areas layered on one output channel play the same key as one note: it ends with one
// note-off, whichever of them stops it. A second note-off would cut the same key played again
// on that channel, or a note passed through to it.
TEST(KeyArea, TwoKeyAreasPlayingOneKeyOnOneChannelEndItWithOneNoteOff) {
    KeyAreaHarness h;
    h.setUp(1, 1, 36, 96);
    h.press(60, 0);
    h.runTo(3072);
    h.util.transportRunning = false;
    h.runTo(4 * kStep);
    EXPECT_THAT(h.timeline(), ElementsAre(on(60, 0), off(60, 3072)));
    EXPECT_EQ(h.engine.noteEngine->actionsInUse(), 0);
}

TEST(KeyArea, TheTransportStoppingSilencesTheKeyAreaOnceAndItWaitsForANewNote) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.runTo(20480); // 64 sounds from 18000
    h.util.transportRunning = false;
    h.runTo(20 * kStep);
    std::vector<Heard> expected = arpeggio({60, 64, 60}, 3);
    expected.push_back(on(64, 3 * kStep));
    expected.push_back(off(64, 20480));
    EXPECT_THAT(h.timeline(), ElementsAreArray(expected));
    EXPECT_EQ(h.listener.stops, 1);
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_EQ(h.engine.noteEngine->actionsInUse(), 0);
}

TEST(KeyArea, AReleasedKeyLeavesTheWalkButItsSoundingNoteEndsByTheGate) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.press(67, 0);
    h.release(67, 13000); // while 67 sounds
    h.runTo(5 * kStep);
    EXPECT_THAT(h.timeline(), ElementsAreArray(arpeggio({60, 64, 67, 60, 64}, 5)));
}

TEST(KeyArea, SwingShiftLengthGateAndDivisionMoveTheNotes) {
    struct Case {
        const char* name;
        std::function<void(PatternStepper*)> set;
        std::vector<Heard> expected; // the first notes heard, in time order
    };
    const Case cases[] = {
        // Swing 0.5: every second grid line starts a quarter of a sixteenth later (7500); its
        // note still stops by the gate of its own span: 0.5 - 0.1 x 0.1875 beats = 11550.
        {"swing",
         [](PatternStepper* s) { s->setSwing(0, 0.5); },
         {on(60, 0), off(60, 5400), on(64, 7500), off(64, 11550), on(67, 12000), off(67, 17400),
          on(60, 19500), off(60, 23550)}},
        // Shift -50 on step 1: it starts half a step early (3000), its end moves back by half its
        // span (0.3125 beats) and the gate takes 1/10 of the rest: 0.29375 beats = 7050.
        {"shift",
         [](PatternStepper* s) { s->setStepSampleShift(0, 1, -50.0); },
         {on(60, 0), on(64, 3000), off(60, 5400), off(64, 7050), on(67, 12000), off(67, 17400)}},
        // Length 2 on step 0: the step and its note span two steps (stop at 0.45 beats).
        {"length",
         [](PatternStepper* s) { s->setStepLength(0, 0, 2.0); },
         {on(60, 0), off(60, 10800), on(64, 12000), off(64, 17400), on(67, 18000), off(67, 23400)}},
        // Pattern gate +100 (0.5 mapped): each note lasts 2.5 steps.
        {"pattern gate",
         [](PatternStepper* s) { s->setGate(0, 0.5); },
         {on(60, 0), on(64, 6000), on(67, 12000), off(60, 15000), on(60, 18000), off(64, 21000)}},
        // Step gate 0.2 on step 0 (mapped 1.2): 1.2 - 0.1 = 1.1 of a step past its end.
        {"step gate",
         [](PatternStepper* s) { s->setStepGate(0, 0, 0.2); },
         {on(60, 0), on(64, 6000), off(64, 11400), on(67, 12000), off(60, 12600), off(67, 17400)}},
        // Division 3 on step 0: three parts of 2000 samples, each taking the next note.
        {"division",
         [](PatternStepper* s) { s->setStepDiv(0, 0, 3.0); },
         {on(60, 0), off(60, 1800), on(64, 2000), off(64, 3800), on(67, 4000), off(67, 5800), on(60, 6000),
          off(60, 11400)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAreaHarness h;
        c.set(h.stepper());
        h.press(60, 0);
        h.press(64, 0);
        h.press(67, 0);
        h.runTo(6 * kStep);
        std::vector<Heard> heard = h.timeline();
        ASSERT_GE(heard.size(), c.expected.size());
        heard.resize(c.expected.size());
        EXPECT_THAT(heard, ElementsAreArray(c.expected));
    }
}

// A start moved by shift or swing can lie past the end its step's span gets when the note
// starts: the rate was made faster after the action was scheduled, or the first step after a
// start off the grid is only the rest of a step. The note then lasts the span the boundary rule
// gives from its start, and never stops before it starts.
TEST(KeyArea, ANoteMovedPastTheEndOfItsSpanStillStopsAfterItStarts) {
    struct Case {
        const char* name;
        bool immediately;
        std::function<void(KeyAreaHarness&)> set;
        long start;
        long stop;
    };
    const Case cases[] = {
        // Quarter notes shifted +50; the rate becomes "1/16" while step 0 plays. Step 1's note,
        // scheduled at beat 1.5, spans from there to 1.75, the end shifted to 1.875, less a tenth.
        {"rate made faster", false,
         [](KeyAreaHarness& h) {
             h.listener.onNotes = [&h] {
                 if (h.blockStart >= 15000) h.stepper()->setResolution(0, 0.25);
             };
         },
         36000, 44100},
        // "Start note immediately" at beat 2.6 with quarter notes swung fully: the first step
        // runs from 2.6 to the grid line 3, its note swings to 3.1 and spans to 4. Step 1's note
        // (swung to 3.5, its stop at 3.95) joins it as one note of the same key.
        {"start off the grid", true, [](KeyAreaHarness& h) { h.stepper()->setSwing(0, 1.0); }, 74400, 94800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAreaHarness h;
        h.engine.setStartNoteImmediately(c.immediately);
        h.stepper()->setResolution(0, 1.0);
        if (!c.immediately)
            for (int step = 0; step < PatternStepper::kSteps; ++step)
                h.stepper()->setStepSampleShift(0, step, 50.0);
        c.set(h);
        const long pressed = c.immediately ? 62400 : 0;
        h.press(60, pressed);
        h.release(60, pressed + 3 * 24000);
        h.runTo(pressed + 4 * 24000, 480);
        EXPECT_THAT(h.heardBetween(c.start, c.start + 1), ElementsAre(on(60, c.start)));
        EXPECT_THAT(h.heardBetween(c.start + 1, c.stop + 1), ElementsAre(off(60, c.stop)));
        EXPECT_TRUE(h.everyNoteEndsOnce());
    }
}

TEST(KeyArea, ScaleTranspositionSemitonesAndTheOutputBaseKeyChangeTheKeys) {
    struct Case {
        const char* name;
        std::function<void(PatternEngine*)> set;
        std::vector<int> keys; // the first three keys played over 60, 64, 67
    };
    const Case cases[] = {
        {"as played", [](PatternEngine*) {}, {60, 64, 67}},
        // Two degrees up in C major: C to E, E to G, G to B.
        {"major, two degrees",
         [](PatternEngine* a) {
             a->getTransposer()->setScale(0);
             a->getStepper()->setTranspose(0, 2);
         },
         {64, 67, 71}},
        // Two semitones up, then up into C major: D, F sharp to G, A.
        {"major, two semitones",
         [](PatternEngine* a) {
             a->getTransposer()->setScale(0);
             a->getStepper()->setTranspose(0, 2);
             a->transposeAsSemitones = true;
         },
         {62, 67, 69}},
        // The step's transpose adds to the pattern's.
        {"step transpose",
         [](PatternEngine* a) {
             a->getStepper()->setTranspose(0, 1);
             a->getStepper()->setStepTranspose(0, 1, 11);
         },
         {61, 76, 68}},
        // Low key 36 on output base key 48: every key an octave up.
        {"output base key", [](PatternEngine* a) { a->outputBaseKey = 48; }, {72, 76, 79}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAreaHarness h;
        c.set(h.area());
        h.press(60, 0);
        h.press(64, 0);
        h.press(67, 0);
        h.runTo(3 * kStep);
        EXPECT_THAT(keysOf(h.noteOns()), ElementsAreArray(c.keys));
    }
}

TEST(KeyArea, TheLowKeyMapsOntoTheOutputBaseKey) {
    KeyAreaHarness h;
    h.area()->lowKey = 36;
    h.area()->outputBaseKey = 48;
    h.press(40, 0);
    h.runTo(kStep);
    EXPECT_THAT(h.timeline(), ElementsAre(on(52, 0), off(52, kGateEnd)));
}

TEST(KeyArea, OutputKeysOutsideMidiAreNotStartedAndTheWalkGoesOn) {
    KeyAreaHarness h;
    h.area()->outputBaseKey = 100; // 60 plays 124; 64 and 67 would be 128 and 131
    h.press(60, 0);
    h.press(64, 0);
    h.press(67, 0);
    h.runTo(4 * kStep);
    EXPECT_THAT(h.timeline(), ElementsAre(on(124, 0), off(124, kGateEnd), on(124, 3 * kStep),
                                          off(124, 3 * kStep + kGateEnd)));
}

TEST(KeyArea, VelocityModeAccentAndVolumeMakeTheVelocity) {
    struct Case {
        int mode;
        double accent;
        double volume;
        int velocity;
    };
    // Held: 48 at 40, 60 at 90, 72 at 110, one per octave; step 0 plays 48.
    const Case cases[] = {
        {VelocityManager::kMax, 0, 0, 127},
        {VelocityManager::kMax, 50, 0, 127}, // 127 + 63.5, limited
        {VelocityManager::kNote, 0, 0, 40},
        {VelocityManager::kNote, 20, 0, 65},     // 40 + 25.4
        {VelocityManager::kNote, 0, 0.5, 103},   // 40 + 63.5
        {VelocityManager::kNote, -50, 0.5, 40},  // trunc(40 - 63.5) = -23, + 63.5
        {VelocityManager::kFirst, 0, 0, 110},    // the highest octave's latest note
        {VelocityManager::kLast, 0, 0, 40},      // the lowest octave's
        {VelocityManager::kAverage, 0, 0, 80},   // (40 + 90 + 110) / 3
        {VelocityManager::kAverage, -100, 0, 0}, // 80 - 127, limited
        {9, 0, 0, 0},                            // no such mode: no base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.accent << " " << c.volume);
        KeyAreaHarness h;
        h.area()->getVelocityManager()->mode = c.mode;
        h.area()->volume = c.volume;
        h.stepper()->setStepAccent(0, 0, c.accent);
        h.press(48, 0, 40);
        h.press(60, 0, 90);
        h.press(72, 0, 110);
        h.runTo(kStep);
        ASSERT_EQ(h.noteOns().size(), 1u);
        EXPECT_EQ(h.noteOns()[0].key, 48);
        EXPECT_EQ(h.noteOns()[0].velocity, c.velocity);
    }
}

TEST(KeyArea, OctavesLayerTheWalkOctaveByOctave) {
    KeyAreaHarness h;
    h.area()->setOctaves(0, 2);
    h.press(60, 0);
    h.press(64, 0);
    h.press(67, 0);
    h.runTo(7 * kStep);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 64, 67, 72, 76, 79, 60));
}

TEST(KeyArea, TheChordNotesMaskPlaysTheSelectedHeldNotesTogether) {
    KeyAreaHarness h;
    PatternStepper* s = h.stepper();
    s->setStepChordNotes(0, 0, 0b10100000); // the lowest and the third lowest
    s->setStepChordNotes(0, 2, 0b00010011); // the fourth; the seventh and eighth are not held
    for (int key : {60, 64, 67, 72})
        h.press(key, 0);
    h.runTo(4 * kStep);
    EXPECT_THAT(h.timeline(),
                ElementsAre(on(60, 0), on(67, 0), off(60, kGateEnd), off(67, kGateEnd),
                            // The walk did not move: step 1 plays the first note.
                            on(60, kStep), off(60, kStep + kGateEnd), on(72, 2 * kStep),
                            off(72, 2 * kStep + kGateEnd), on(64, 3 * kStep), off(64, 3 * kStep + kGateEnd)));
}

TEST(KeyArea, TheChordMemoryLaneSpreadsItsSlotOverTheLowestHeldNote) {
    KeyAreaHarness h;
    ChordMemory* chords = h.engine.chordMemory;
    chords->setChordBaseKey(1, 0);
    for (int key : {0, 3, 7})
        chords->enableKeyInChord(1, key, true);
    PatternStepper* s = h.stepper();
    // Lane value 2 selects slot 1. Step 0 plays the whole chord at once, steps 1 to 3 walk it,
    // step 4 (value 0, none) walks on through the held notes, from the first again.
    s->setStepChordMemory(0, 0, 2);
    s->setStepChordNotes(0, 0, 0b11100000);
    for (int step = 1; step <= 3; ++step)
        s->setStepChordMemory(0, step, 2);
    h.press(48, 0);
    h.press(60, 0);
    h.runTo(5 * kStep);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(48, 51, 55, 48, 51, 55, 48));
    EXPECT_THAT(h.heardBetween(0, 1), ElementsAre(on(48, 0), on(51, 0), on(55, 0)));
    EXPECT_TRUE(h.everyNoteEndsOnce());
}

TEST(KeyArea, ChordMemoryTriggerPlaysTheSlotOfEveryHeldKey) {
    KeyAreaHarness h;
    ChordMemory* chords = h.engine.chordMemory;
    chords->setChordBaseKey(0, 0);
    for (int key : {0, 4, 7})
        chords->enableKeyInChord(0, key, true);
    chords->setChordBaseKey(2, 0);
    for (int key : {0, 3})
        chords->enableKeyInChord(2, key, true);
    h.area()->chordMemoryTrigger = true;
    // Low key 36: key 36 selects slot 0 (a major chord), key 38 slot 2 (a minor third).
    h.press(36, 0);
    h.press(38, 0);
    h.runTo(6 * kStep);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(36, 38, 40, 41, 43, 36));
    EXPECT_TRUE(h.everyNoteEndsOnce());
}

TEST(KeyArea, ASwitchedOffKeyAreaIsSkippedAndItsSoundingNoteStopsOnce) {
    KeyAreaHarness h;
    for (int i = 1; i < 4; ++i)
        h.setUp(i, i + 1, 36, 96);
    for (int i = 0; i < 4; ++i)
        h.press(60 + i, 0, 100, i + 1);
    h.runTo(3 * kStep + 1000); // a block boundary while step 3 sounds: 18944
    const long switchedAt = h.blockStart;
    h.area(1)->activate(false);
    h.runTo(6 * kStep);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::vector<Heard> heard;
        for (const Heard& e : h.timeline())
            if (e.keyArea == i) heard.push_back(e);
        if (i == 1) {
            // Stopped at the start of the next block, once; nothing after.
            ASSERT_EQ(heard.size(), 8u);
            EXPECT_EQ(heard.back(), off(61, switchedAt, 2, 1));
        } else {
            EXPECT_EQ(heard.size(), 12u);
        }
    }
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.engine.noteEngine->held[2][61], 0);
}

TEST(KeyArea, SwitchingOffWhileABlockRunsTakesEffectAtTheNextBlock) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.press(64, 0);
    bool asked = false;
    // Asked on the audio thread in the middle of a block (as automation or MIDI learn would):
    // nothing changes under the block's feet.
    h.listener.onNotes = [&] {
        if (!asked && h.blockStart >= 2 * kStep) {
            asked = true;
            h.area()->activate(false);
        }
    };
    h.runTo(6 * kStep, 4096);
    ASSERT_TRUE(asked);
    // Asked in the block 16384..20480, after its one piece had already started 64 at 18000;
    // the switch is applied when the next block starts, and cuts that note there, once.
    std::vector<Heard> heard = h.timeline();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[heard.size() - 2], on(64, 3 * kStep));
    EXPECT_EQ(heard.back(), off(64, 5 * 4096));
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_FALSE(h.area()->playing);
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
}

TEST(KeyArea, ANoteDueAfterItsKeyAreaWasSwitchedOffIsNeitherPlayedNorKept) {
    KeyAreaHarness h;
    h.press(60, 300);
    h.block(); // nothing yet: the note is queued when the block is handed over
    h.listener.heard.clear();
    // Queued, then the key area is switched off before the block in which it falls due.
    int hits[4] = {-1, -1, -1, -1};
    h.engine.noteEngine->addNote(1, 62, 100, 100, hits, false);
    h.area()->activate(false);
    h.block();
    // 62 reached neither the key area nor the held count; the switch released 60.
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_EQ(h.engine.noteEngine->held[1][62], 0);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    h.area()->activate(true);
    h.block();
    h.press(64, h.blockStart + 100);
    h.release(62, h.blockStart + 200);
    h.runTo(h.blockStart + 4 * kStep);
    for (const Heard& e : h.noteOns())
        EXPECT_EQ(e.key, 64);
    EXPECT_FALSE(h.noteOns().empty());
}

TEST(KeyArea, HeldBackNotesAreForgottenWhenTheKeyAreaIsSwitchedOff) {
    KeyAreaHarness h;
    h.area()->arpOnNoteCount = 3;
    h.press(60, 0);
    h.press(64, 100);
    h.block();
    h.area()->activate(false);
    h.release(60, h.blockStart + 10);
    h.release(64, h.blockStart + 20);
    h.block();
    h.area()->activate(true);
    h.block();
    const long from = h.blockStart;
    h.press(67, from);
    h.press(69, from + 10);
    h.press(71, from + 20);
    h.runTo(from + 4 * kStep);
    std::vector<int> keys = keysOf(h.noteOns());
    ASSERT_FALSE(keys.empty());
    for (int key : keys)
        EXPECT_TRUE(key == 67 || key == 69 || key == 71) << key;
}

TEST(KeyArea, ResetOnNewNoteRestartsThePatternOnlyWhenItIsOn) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        KeyAreaHarness h;
        PatternStepper* s = h.stepper();
        s->setResetOnNewNote(0, reset);
        s->setStepTranspose(0, 0, 12); // step 0 plays an octave up
        s->setResetOnPatternReset(0, PatternStepper::kTransposeLane, true);
        h.press(60, 0);
        h.press(64, 0);
        h.press(67, 7000); // during step 1
        h.runTo(7000 + 512);
        EXPECT_EQ(s->isResetOnNewNotePending(), reset);
        h.runTo(3 * kStep);
        // Step 2 (12000) is step 0 again after a restart.
        EXPECT_EQ(h.noteOns()[2].key, reset ? 79 : 67);
    }
}

TEST(KeyArea, APatternChosenWhileNothingPlaysIsTakenAtOnceAndWaitsWhilePlaying) {
    KeyAreaHarness h;
    h.area()->setKeyAreaPattern(2);
    h.block();
    EXPECT_EQ(h.area()->getCurrentKeyAreaPattern(), 2);
    h.press(60, h.blockStart);
    h.block();
    h.area()->setKeyAreaPattern(5);
    h.block();
    EXPECT_EQ(h.area()->getCurrentKeyAreaPattern(), 2);
    EXPECT_TRUE(h.area()->pendingChange);
    EXPECT_EQ(h.area()->pendingPattern, 5);
}

TEST(PatternManager, RunsOnlyTheKeyAreasThatAreOn) {
    KeyAreaHarness h;
    for (int i = 1; i < 4; ++i)
        h.setUp(i, i + 1, 36, 96);
    h.area(1)->activate(false);
    for (int i = 0; i < 4; ++i)
        h.press(60, 0, 100, i + 1);
    h.runTo(kStep);
    std::vector<int> areas;
    for (const Heard& e : h.noteOns())
        areas.push_back(e.keyArea);
    EXPECT_THAT(areas, ElementsAre(0, 2, 3));
    EXPECT_TRUE(h.area(0)->shown);
}

} // namespace
