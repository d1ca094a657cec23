// The controller's router and the editor call the engine's setters from other threads while the
// audio thread runs blocks. Under ThreadSanitizer (scripts/test) this test reports every field
// that is not handed over safely; in every build it checks that the arpeggio ends cleanly and
// that the last value of every setter is the one the engine plays with.
#include "ControlZone.h"
#include "KeyAreaHarness.h"
#include "ViewManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// One setter as the router calls it, with the i-th value of a sweep. Routing fields (channel,
// key range) get their own value again: the write is what matters, and the keys stay held.
struct Setter {
    const char* name;
    std::function<void(KeyAreaHarness&, int i)> set;
};

const std::vector<Setter>& routerSetters() {
    static const std::vector<Setter> setters = {
        {"key area selection",
         [](KeyAreaHarness& h, int i) { h.engine.patternManager->setCurrentPattern(i % 4); }},
        {"note release", [](KeyAreaHarness& h, int i) { h.area()->noteRelease = i % 5 == 0; }},
        {"hold transpose", [](KeyAreaHarness& h, int i) { h.area()->setHoldTransposeMode(i % 3 == 0); }},
        {"hold bypass", [](KeyAreaHarness& h, int i) { h.area()->setHoldBypassMode(i % 7 == 0); }},
        {"hold", [](KeyAreaHarness& h, int i) { h.area()->setHoldMode(i % 4 == 0); }},
        {"scene", [](KeyAreaHarness& h, int i) { h.area()->activateScene(i % 6 == 0); }},
        {"arp on note count", [](KeyAreaHarness& h, int i) { h.area()->arpOnNoteCount = 1 + i % 2; }},
        {"gate", [](KeyAreaHarness& h, int i) { h.stepper()->setGate(i % 12, -0.5 + (i % 10) / 10.0); }},
        {"rate free toggle",
         [](KeyAreaHarness& h, int i) { h.stepper()->setRateFreeMode(i % 12, i % 9 == 0); }},
        {"rate",
         [](KeyAreaHarness& h, int i) {
             h.stepper()->setResolution(i % 12, PatternStepper::rateResolution(9 + i % 6));
         }},
        {"free rate", [](KeyAreaHarness& h, int i) { h.stepper()->setRateFreeValue(i % 12, 1.0 + i % 20); }},
        {"sort order", [](KeyAreaHarness& h, int i) { h.area()->setSortOrder(i % 12, i % 8); }},
        {"swing", [](KeyAreaHarness& h, int i) { h.stepper()->setSwing(i % 12, (i % 5) / 10.0); }},
        {"octaves", [](KeyAreaHarness& h, int i) { h.area()->setOctaves(i % 12, 1 + i % 3); }},
        {"transpose", [](KeyAreaHarness& h, int i) { h.stepper()->setTranspose(i % 12, i % 5 - 2); }},
        {"velocity mode", [](KeyAreaHarness& h, int i) { h.area()->getVelocityManager()->mode = i % 5; }},
        {"reset on new note",
         [](KeyAreaHarness& h, int i) { h.stepper()->setResetOnNewNote(i % 12, i % 2); }},
        {"reset on pattern reset",
         [](KeyAreaHarness& h, int i) { h.stepper()->setResetOnPatternReset(i % 12, i % 17, i % 3 == 0); }},
        {"pattern steps",
         [](KeyAreaHarness& h, int i) { h.stepper()->setPatternLength(i % 12, 1 + i % 32); }},
        {"key area on", [](KeyAreaHarness& h, int) { h.area()->activate(true); }},
        {"scale", [](KeyAreaHarness& h, int i) { h.area()->getTransposer()->setScale(i % 41 - 1); }},
        {"scale key", [](KeyAreaHarness& h, int i) { h.area()->getTransposer()->setKey(i % 12); }},
        {"scale mode", [](KeyAreaHarness& h, int i) { h.area()->getTransposer()->setMode(i % 12); }},
        {"step lanes",
         [](KeyAreaHarness& h, int i) {
             PatternStepper* s = h.stepper();
             const int p = i % 12, step = i % 32;
             s->setStepMode(p, step, i % 8);
             s->setStepChordMemory(p, step, i % 3);
             s->setStepLength(p, step, 1.0 + i % 3);
             s->setStepGate(p, step, -0.3 + (i % 6) / 10.0);
             s->setStepAccent(p, step, i % 50);
             s->setStepTranspose(p, step, i % 7 - 3);
             s->setStepDiv(p, step, 1.0 + i % 4);
             s->setStepSampleShift(p, step, i % 21 - 10);
             s->setStepChordNotes(p, step, i % 16);
         }},
        {"MIDI channels",
         [](KeyAreaHarness& h, int) {
             h.area()->inputChannel = 1;
             h.area()->outputChannel = 1;
         }},
        {"key area patterns", [](KeyAreaHarness& h, int i) { h.area()->setKeyAreaPattern(i % 12); }},
        {"key range",
         [](KeyAreaHarness& h, int) {
             h.area()->lowKey = 36;
             h.area()->highKey = 96;
             h.area()->outputBaseKey = 36;
         }},
        {"volume", [](KeyAreaHarness& h, int i) { h.area()->volume = (i % 10) / 100.0; }},
        {"scene steps",
         [](KeyAreaHarness& h, int i) { h.area()->setSceneStepData(i % 16, i % 3, 1 + i % 4); }},
        {"lane direction",
         [](KeyAreaHarness& h, int i) { h.stepper()->setLoopDirection(i % 12, i % 17, i % 4); }},
        {"hold sync", [](KeyAreaHarness& h, int i) { h.area()->setHoldSync(1 + i % 33); }},
        {"CC steps",
         [](KeyAreaHarness& h, int i) { h.stepper()->setStepCC(i % 12, i % 32, i % 8, i % 128); }},
        {"scene end", [](KeyAreaHarness& h, int i) { h.area()->lastSceneStep = i % 16; }},
        {"step switches",
         [](KeyAreaHarness& h, int i) { h.stepper()->setPlayStep(i % 12, i % 9, i % 32, i % 4 != 0); }},
        {"send CC", [](KeyAreaHarness& h, int) { h.area()->sendOnlyCC = false; }},
        {"CM trigger", [](KeyAreaHarness& h, int i) { h.area()->chordMemoryTrigger = i % 2 == 0; }},
        {"lane loop range",
         [](KeyAreaHarness& h, int i) {
             ControlLooper* looper = h.stepper()->getControlLooper(i % 12, i % 17);
             looper->setRange(i % 8, 8 + i % 24);
             h.stepper()->enableControlLooper(i % 12, i % 17, i % 5 != 0);
         }},
        {"settings",
         [](KeyAreaHarness& h, int i) {
             h.engine.setStartNoteImmediately(i % 2 == 0);
             h.stepper()->setGateLengthInSteps(i % 3 == 0);
             h.engine.controlZone->sync = i % 4;
         }},
        {"chord memory",
         [](KeyAreaHarness& h, int i) {
             ChordMemory* memory = h.engine.chordMemory;
             const int slot = i % 3;
             memory->enableKeyInChord(slot, 12 + i % 24, i % 2 == 0);
             memory->setChordBaseKey(slot, 12 + i % 5);
             memory->setCurrentSlot(slot);
             if (i % 9 == 0) memory->invert(i % 2 == 0);
             if (i % 13 == 0) memory->copyChord();
             if (i % 17 == 0) memory->pasteChord();
             if (i % 23 == 0) memory->resetSlot(slot);
         }},
    };
    return setters;
}

TEST(CrossThread, EverySetterFromAnotherThreadWhileBlocksRun) {
    KeyAreaHarness h;
    for (int slot = 0; slot < 3; ++slot)
        for (int key : {12, 16, 19})
            h.engine.chordMemory->enableKeyInChord(slot, key, true);
    for (int key : {60, 64, 67})
        h.press(key, 0);
    // The arpeggio sounds before the other thread starts: how often it then lands between two
    // blocks, and what it leaves sounding, is up to the scheduler.
    while (h.listener.heard.empty() && h.blockStart < 4 * KeyAreaHarness::kSixteenth)
        h.block(256);
    ASSERT_FALSE(h.listener.heard.empty());

    std::atomic<bool> done{false};
    std::atomic<int> sweeps{0};
    std::thread ui([&] {
        for (int i = 0; !done.load(); ++i) {
            for (const Setter& setter : routerSetters())
                setter.set(h, i);
            sweeps.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // At least 400 blocks, and on until the other thread has swept every setter many times.
    for (int i = 0; i < 400 || (sweeps.load() < 100 && i < 100000); ++i)
        h.block(256);
    done = true;
    ui.join();

    // The last word of the other thread, then values that end the phrase cleanly; every key up.
    for (const Setter& setter : routerSetters())
        setter.set(h, 0);
    h.area()->setHoldMode(false);
    h.area()->activateScene(false);
    h.area()->noteRelease = false;
    for (int key : {60, 64, 67})
        h.release(key, h.blockStart + 100);
    h.runTo(h.blockStart + 8 * KeyAreaHarness::kSixteenth);

    EXPECT_TRUE(h.everyNoteEndsOnce());
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_EQ(h.engine.noteEngine->actionsInUse(), 0);
}

// What the router set last is what the key area plays with after the next block start, for
// the values that are handed over rather than stored.
TEST(CrossThread, HandedOverValuesTakeEffectAtTheNextBlock) {
    KeyAreaHarness h;
    PatternEngine* a = h.area();
    PatternStepper* s = h.stepper();
    std::thread ui([&] {
        s->setResolution(0, 0.5);
        s->setPatternLength(0, 6);
        s->setLoopDirection(0, PatternStepper::kGateLane, Looper::kDown);
        a->setSceneStepData(4, 0, 3);
        a->setSceneStepData(4, 1, 7);
        a->setSceneStepData(4, 2, 2);
        a->getTransposer()->setScale(1);
        a->getTransposer()->setKey(2);
        h.engine.chordMemory->enableKeyInChord(0, 12, true);
        h.engine.chordMemory->enableKeyInChord(0, 15, true);
    });
    ui.join();
    h.block(64);

    EXPECT_DOUBLE_EQ(s->getResolution(), 0.5);
    EXPECT_EQ(s->getEnd(), 6);
    EXPECT_EQ(s->getControlLooper(0, PatternStepper::kGateLane)->getDirection(), Looper::kDown);
    EXPECT_EQ(s->getControlLooper(0, PatternStepper::kGateLane)->getCurrent(), 31);
    EXPECT_EQ(a->sceneSteps[4].length, 3);
    EXPECT_EQ(a->sceneSteps[4].pattern, 7);
    EXPECT_EQ(a->sceneSteps[4].repeats, 2);
    // D minor: D E F G A Bb C; one degree up from D is E.
    EXPECT_EQ(a->getTransposer()->transpose(62, 1), 64);
    NoteList spread;
    EXPECT_EQ(h.engine.chordMemory->spreadChord(0, 60, 90, &spread), 2);
    EXPECT_NE(spread.getNote(60), nullptr);
    EXPECT_NE(spread.getNote(63), nullptr);
}

} // namespace
