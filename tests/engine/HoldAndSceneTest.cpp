#include "ControlZone.h"
#include "ControlRequest.h"
#include "KeyAreaHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr long kStep = KeyAreaHarness::kSixteenth;
constexpr long kGateEnd = kStep * 9 / 10;

struct HoldHarness : KeyAreaHarness {
    explicit HoldHarness(int sync = 1) {
        area()->setHoldMode(true);
        area()->setHoldSync(sync);
    }
    int held(int key) const { return engine.noteEngine->held[1][key]; }
};

TEST(Hold, ReleasingEveryKeyKeepsThePatternRunning) {
    HoldHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.release(60, 3000);
    h.release(64, 3000);
    h.runTo(8 * kStep + 1);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 64, 60, 64, 60, 64, 60, 64));
    EXPECT_EQ(h.listener.stops, 0);
    // The latched keys stay counted as held.
    EXPECT_EQ(h.held(60), 1);
    EXPECT_EQ(h.held(64), 1);
}

TEST(Hold, ANewChordReplacesTheLatchedOneAtTheHoldSyncStep) {
    HoldHarness h(4);
    h.press(60, 0);
    h.press(64, 0);
    h.release(60, 3000);
    h.release(64, 3000);
    h.press(67, 8000); // collected during step 1; it does not join the latched chord
    h.release(67, 9000);
    h.runTo(6 * kStep + 1);
    // The fourth step end (24000) swaps: 60 and 64 leave, 67 is latched.
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 64, 60, 64, 67, 67));
    EXPECT_THAT(samplesOf(h.noteOns()), ElementsAre(0, 6000, 12000, 18000, 24000, 30000));
    EXPECT_TRUE(h.noNoteEndsTwice());
    EXPECT_EQ(h.held(60), 0);
    EXPECT_EQ(h.held(64), 0);
    EXPECT_EQ(h.held(67), 1);
}

TEST(Hold, AKeyOfBothTheLatchedAndTheNewChordStaysUntilTheSwap) {
    HoldHarness h(4);
    for (int key : {60, 64, 67}) {
        h.press(key, 0);
        h.release(key, 3000);
    }
    // 64 again (released before the sync) and 72 (held): the new chord is {64, 72}.
    h.press(64, 8000);
    h.press(72, 8000);
    h.release(64, 9000);
    h.runTo(6 * kStep + 1);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 64, 67, 60, 64, 72));
    EXPECT_EQ(h.held(60), 0);
    EXPECT_EQ(h.held(64), 1);
    EXPECT_EQ(h.held(67), 0);
    EXPECT_EQ(h.held(72), 1);
}

TEST(Hold, HoldTransposeMovesTheCapturedChordOntoEachNewLowestKey) {
    HoldHarness h;
    h.area()->setHoldTransposeMode(true);
    for (int key : {60, 64, 67}) {
        h.press(key, 0);
        h.release(key, 3000);
    }
    h.press(62, 8000); // at the next step end: {62, 66, 69}
    h.release(62, 9000);
    h.press(65, 20000); // then {65, 69, 72}
    h.release(65, 21000);
    h.runTo(6 * kStep + 1);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 64, 62, 66, 65, 69));
    for (int key : {65, 69, 72})
        EXPECT_EQ(h.held(key), 1) << key;
    for (int key : {60, 62, 64, 66, 67})
        EXPECT_EQ(h.held(key), 0) << key;
}

TEST(Hold, SwitchingHoldOffReleasesTheLatchedKeysOnceAndStopsWhenNoKeyIsDown) {
    HoldHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.release(60, 3000);
    h.release(64, 3000);
    h.runTo(20000); // 64 sounds from 18000
    const long switchedAt = h.blockStart;
    h.area()->setHoldMode(false);
    h.runTo(10 * kStep);
    std::vector<Heard> heard = h.timeline();
    EXPECT_EQ(heard.back(), off(64, switchedAt));
    EXPECT_EQ(h.noteOns().back().sample, 3 * kStep);
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.listener.stops, 1);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_FALSE(h.area()->holdOn);
}

TEST(Hold, AKeyStillDownWhenHoldGoesOffPlaysOnUntilItIsReleased) {
    HoldHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.release(60, 3000); // latched; 64 stays down
    h.runTo(20000);
    h.area()->setHoldMode(false);
    h.release(64, 40000);
    h.runTo(10 * kStep);
    std::vector<Heard> ons = h.noteOns();
    // From the switch on only 64 plays, until its key goes up during step 6.
    EXPECT_THAT(keysOf(ons), ElementsAre(60, 64, 60, 64, 64, 64, 64));
    EXPECT_EQ(h.timeline().back(), off(64, 40000));
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
}

TEST(Hold, ASyncOfZeroSwapsAtEveryStep) {
    HoldHarness h(0);
    EXPECT_EQ(h.area()->holdSync, 1);
    h.press(60, 0);
    h.release(60, 3000);
    h.press(62, 8000);
    h.release(62, 9000);
    h.runTo(4 * kStep);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 60, 62, 62));
}

TEST(Hold, HoldBypassPassesNewKeysThroughAndTheirNoteOffsToo) {
    HoldHarness h;
    h.press(60, 0);
    h.release(60, 3000);
    h.runTo(kStep);
    h.area()->setHoldBypassMode(true);
    h.block();
    int hits[4] = {-1, -1, -1, -1};
    NoteEngine* notes = h.engine.noteEngine;
    EXPECT_EQ(notes->addNote(1, 72, 100, 10, hits, false), 0); // passed through
    h.area()->setHoldBypassMode(false);
    h.block();
    // Its note-on went past the key area: its note-off must go past too.
    EXPECT_FALSE(notes->removeNote(1, 72, 20, false));
    h.runTo(6 * kStep);
    for (const Heard& e : h.noteOns())
        EXPECT_EQ(e.key, 60);
}

TEST(Hold, AKeyReleasedDuringHoldBypassIsStillLatchedAndLeavesWithHold) {
    HoldHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.runTo(kStep);
    h.area()->setHoldBypassMode(true);
    h.block();
    // Pressed before the bypass: their note-offs reach the key area, which latches them.
    EXPECT_TRUE(h.engine.noteEngine->removeNote(1, 60, 10, false));
    EXPECT_TRUE(h.engine.noteEngine->removeNote(1, 64, 10, false));
    h.runTo(3 * kStep);
    h.area()->setHoldMode(false);
    h.runTo(6 * kStep);
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.listener.stops, 1);
}

// Key area 1 on the same channel holds with hold bypass, so a new key goes to key area 0 only;
// its note-off still reaches key area 1, which never had the key and must not let go of key area
// 0's count of it. A tap within one block, with nothing else held, then ends its note.
TEST(Hold, AHoldingKeyAreaReleasesNoCountOfAKeyItNeverHad) {
    KeyAreaHarness h;
    PatternEngine* holding = h.setUp(1, 1, 36, 96);
    holding->setHoldMode(true);
    holding->setHoldBypassMode(true);
    h.runTo(5632);
    h.press(60, 5900);
    h.release(60, 6100);
    h.runTo(4 * kStep);
    EXPECT_THAT(h.timeline(), ElementsAre(on(60, kStep), off(60, 6100)));
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(h.engine.noteEngine->actionsInUse(), 0);
}

TEST(Hold, HoldTransposeAndBypassExcludeEachOtherOnlyWhenSwitchedOn) {
    KeyAreaHarness h;
    PatternEngine* a = h.area();
    // A state restore pushes "Hold transpose" on, then "Hold bypass" off.
    a->setHoldTransposeMode(true);
    a->setHoldBypassMode(false);
    h.block();
    EXPECT_TRUE(a->holdTranspose);
    EXPECT_FALSE(a->holdBypass);
    EXPECT_TRUE(a->getHold().isTransposeMode());
    a->setHoldBypassMode(true);
    h.block();
    EXPECT_FALSE(a->holdTranspose);
    EXPECT_TRUE(a->holdBypass);
    EXPECT_FALSE(a->getHold().isTransposeMode());
    a->setHoldTransposeMode(true);
    h.block();
    EXPECT_TRUE(a->holdTranspose);
    EXPECT_FALSE(a->holdBypass);
}

TEST(Hold, ASwitchMadeInsideABlockIsAppliedAtTheNextBlock) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.release(60, 3000);
    bool asked = false;
    h.listener.onNotes = [&] {
        if (!asked) {
            asked = true;
            h.area()->setHoldMode(true); // at the first note-on, inside block 0
        }
    };
    h.runTo(4 * kStep);
    // Hold was on before the key went up at 3000: the key is latched and the pattern runs.
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 60, 60, 60));
}

TEST(NoteRelease, TheLastKeyPlaysUntilTheStepBoundaryThenThePatternStops) {
    KeyAreaHarness h;
    h.area()->noteRelease = true;
    h.press(60, 0);
    h.press(64, 0);
    h.release(60, 7000);  // not the last key: it leaves at once
    h.release(64, 13000); // the last, during step 2
    h.runTo(8 * kStep);
    EXPECT_THAT(h.timeline(),
                ElementsAre(on(60, 0), off(60, kGateEnd), on(64, kStep), off(64, kStep + kGateEnd),
                            on(64, 2 * kStep), off(64, 2 * kStep + kGateEnd)));
    EXPECT_EQ(h.listener.stops, 1);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(h.stepper()->getStarted(), 0);
}

TEST(NoteRelease, AKeyPressedMeanwhileReplacesTheReleasedOneAtTheBoundary) {
    KeyAreaHarness h;
    h.area()->noteRelease = true;
    h.press(60, 0);
    h.release(60, 13000);
    h.press(67, 15000);   // does not start at once
    h.release(67, 26000); // the last key again, during step 4
    h.runTo(10 * kStep);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 60, 60, 67, 67));
    EXPECT_THAT(samplesOf(h.noteOns()), ElementsAre(0, 6000, 12000, 18000, 24000));
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.listener.stops, 1);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
}

TEST(NoteRelease, AKeyTappedWhileTheLastOneWaitsPlaysOneStepAndEnds) {
    KeyAreaHarness h;
    h.area()->noteRelease = true;
    h.press(60, 0);
    h.release(60, 13000);
    h.press(67, 15000);
    h.release(67, 16000); // up again before the boundary
    h.runTo(10 * kStep);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 60, 60, 67));
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.listener.stops, 1);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
}

TEST(NoteRelease, HoldSwitchedOnWhileTheLastKeyWaitsLatchesIt) {
    KeyAreaHarness h;
    h.area()->noteRelease = true;
    h.press(60, 0);
    h.release(60, 13000);
    h.runTo(14000);
    h.area()->setHoldMode(true);
    h.runTo(6 * kStep + 1);
    EXPECT_THAT(keysOf(h.noteOns()), ElementsAre(60, 60, 60, 60, 60, 60));
    EXPECT_EQ(h.listener.stops, 0);
    EXPECT_EQ(h.engine.noteEngine->held[1][60], 1);
    EXPECT_FALSE(h.area()->releasePending);
}

// A key is held by a key area or not. Struck again while down, struck again in the piece whose
// note-off released it, pressed again while latched after a note-off of it that came in late, or
// struck again while it waits as the released last key: the note engine counts it once while
// the key area holds it, so the arpeggio neither stops early nor plays on after every key is up.
TEST(HeldCount, EachKeyIsCountedOnceWhileTheKeyAreaHoldsIt) {
    struct Event {
        bool on;
        int key;
        long sample;
    };
    struct Case {
        const char* name;
        bool hold;
        bool noteRelease;
        std::vector<Event> events; // in the order the host queues them
        long checkAt;
        int heldAtCheck;            // the count of key 60 there
        std::vector<int> stillDown; // the keys the player still holds then
    };
    const Case cases[] = {
        {"struck twice, released once",
         false,
         false,
         {{true, 60, 0}, {true, 60, 100}, {true, 64, 0}, {false, 60, 3000}},
         6000,
         0,
         {64}},
        {"struck again where released",
         false,
         false,
         {{true, 60, 0}, {true, 64, 0}, {false, 60, 6100}, {true, 60, 6100}},
         12000,
         1,
         {60, 64}},
        // The late note-off lies before the note-on: it finds the key up, and the key stays down.
        {"latched, pressed again after a note-off of it that came in late",
         true,
         false,
         {{true, 60, 0},
          {true, 64, 0},
          {false, 60, 1000},
          {false, 64, 1000},
          {true, 60, 7000},
          {false, 60, 6900}},
         12000,
         1,
         {60}},
        {"the waiting last key struck again",
         false,
         true,
         {{true, 60, 0}, {false, 60, 1000}, {true, 60, 2000}, {false, 60, 3000}},
         4000,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAreaHarness h;
        h.area()->setHoldMode(c.hold);
        h.area()->noteRelease = c.noteRelease;
        for (const Event& e : c.events) {
            if (e.on)
                h.press(e.key, e.sample);
            else
                h.release(e.key, e.sample);
        }
        h.runTo(c.checkAt);
        EXPECT_EQ(h.engine.noteEngine->held[1][60], c.heldAtCheck);
        // Every key goes up, then hold goes off.
        for (int key : c.stillDown)
            h.release(key, 4 * kStep);
        h.runTo(4 * kStep + 512);
        h.area()->setHoldMode(false);
        h.runTo(8 * kStep);
        EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
        EXPECT_THAT(h.heardBetween(6 * kStep, 8 * kStep), IsEmpty());
        EXPECT_TRUE(h.everyNoteEndsOnce());
    }
}

TEST(Scenes, EachSceneStepPlaysItsPatternRepeatsPlusOneTimes) {
    KeyAreaHarness h;
    PatternEngine* a = h.area();
    h.stepper()->setTranspose(2, 12); // pattern 2 sounds an octave up
    a->setSceneStepData(0, 0, 4);
    a->setSceneStepData(0, 2, 2);
    a->setSceneStepData(0, 1, 1);
    a->setSceneStepData(1, 0, 4);
    a->setSceneStepData(1, 2, 0);
    a->setSceneStepData(1, 1, 2);
    a->lastSceneStep = 1;
    a->activateScene(true);
    h.press(60, 0);
    h.runTo(20 * kStep + 1);
    std::vector<int> expected(12, 60);
    expected.insert(expected.end(), 4, 72);
    expected.insert(expected.end(), 4, 60);
    EXPECT_EQ(keysOf(h.noteOns()), expected);
    EXPECT_TRUE(h.noNoteEndsTwice());
}

TEST(Scenes, SceneStepDataOutsideTheSixteenStepsIsIgnored) {
    KeyAreaHarness h;
    PatternEngine* a = h.area();
    a->setSceneStepData(16, 0, 9);
    a->setSceneStepData(-1, 0, 9);
    a->setSceneStepData(3, 7, 9);
    for (const PatternEngine::SceneStep& step : a->sceneSteps) {
        EXPECT_EQ(step.length, 1);
        EXPECT_EQ(step.repeats, 1);
        EXPECT_EQ(step.pattern, 0);
    }
}

TEST(PatternChange, AChoiceWhilePlayingWaitsForTheNextMultipleOfTheSync) {
    struct Case {
        int sync;
        long switchAt;
    };
    // Chosen during step 1: with sync 4 at the end of the fourth step of the pattern, with "Next"
    // at the end of the step.
    for (Case c : {Case{4, 4 * kStep}, Case{0, 2 * kStep}}) {
        SCOPED_TRACE(c.sync);
        KeyAreaHarness h;
        h.engine.controlZone->sync = c.sync;
        h.stepper()->setTranspose(5, 12);
        h.press(60, 0);
        h.runTo(7000);
        h.area()->setKeyAreaPattern(5);
        h.runTo(6 * kStep + 1);
        for (const Heard& e : h.noteOns())
            EXPECT_EQ(e.key, e.sample < c.switchAt ? 60 : 72) << e.sample;
        EXPECT_EQ(h.area()->getCurrentKeyAreaPattern(), 5);
        EXPECT_FALSE(h.area()->pendingChange);
    }
}

TEST(PatternChange, ChoosingThePlayingPatternAgainCancelsAWaitingChange) {
    KeyAreaHarness h;
    h.engine.controlZone->sync = 4;
    h.press(60, 0);
    h.runTo(7000);
    h.area()->setKeyAreaPattern(5);
    h.block();
    EXPECT_TRUE(h.area()->pendingChange);
    h.area()->setKeyAreaPattern(0);
    h.runTo(6 * kStep);
    EXPECT_FALSE(h.area()->pendingChange);
    EXPECT_EQ(h.area()->getCurrentKeyAreaPattern(), 0);
}

TEST(PatternChange, AChoiceThatWaitedStartsTheNextPhraseWhenTheKeysGoUpFirst) {
    KeyAreaHarness h;
    h.setUp(1, 2, 36, 96); // keeps the engine busy on channel 2
    h.engine.controlZone->sync = 16;
    h.stepper()->setTranspose(5, 12);
    h.press(50, 0, 100, 2);
    h.press(60, 0);
    h.runTo(7000);
    h.area()->setKeyAreaPattern(5);
    h.release(60, 8000); // long before the sixteenth step
    h.runTo(3 * kStep);
    EXPECT_EQ(h.area()->getCurrentKeyAreaPattern(), 5);
    // Chosen again while silent (the other key area still plays): taken at once.
    h.area()->setKeyAreaPattern(3);
    h.block();
    EXPECT_EQ(h.area()->getCurrentKeyAreaPattern(), 3);
    EXPECT_FALSE(h.area()->pendingChange);
}

} // namespace

namespace {

TEST(ControlRequest, TheNewestValueIsTakenOnce) {
    ControlRequest request;
    int value = -7;
    EXPECT_FALSE(request.take(&value));
    request.post(3);
    request.post(-2);
    ASSERT_TRUE(request.take(&value));
    EXPECT_EQ(value, -2);
    EXPECT_FALSE(request.take(&value));
    request.post(-2);
    EXPECT_TRUE(request.take(&value));
}

TEST(Threads, SwitchesPostedFromAnotherThreadWhileBlocksRunLeaveNothingHanging) {
    KeyAreaHarness h;
    PatternEngine* a = h.area();
    for (int key : {60, 64, 67})
        h.press(key, 0);
    std::atomic<bool> done{false};
    // The user-interface thread flips switches while the audio thread runs blocks.
    std::thread ui([&] {
        for (int i = 0; i < 2000 && !done.load(); ++i) {
            a->setHoldMode(i % 3 == 0);
            a->setHoldTransposeMode(i % 5 == 0);
            a->setHoldBypassMode(i % 7 == 0);
            a->activateScene(i % 2 == 0);
            a->setKeyAreaPattern(i % 12);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 400; ++i)
        h.block(256);
    done = true;
    ui.join();
    a->setHoldMode(false);
    a->activateScene(false);
    for (int key : {60, 64, 67})
        h.release(key, h.blockStart + 100);
    h.runTo(h.blockStart + 8 * KeyAreaHarness::kSixteenth);
    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(a->getNoteCount(), 0);
}

} // namespace
