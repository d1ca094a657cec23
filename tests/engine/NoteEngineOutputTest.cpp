#include "EngineHarness.h"
#include "NoteInAction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string describe(const NoteOutAction* a) {
    return format(a->type == NoteOutAction::kStart ? "on %g@%g ch%g vel%g" : "off %g@%g ch%g vel%g", a->key,
                  a->start, a->channel, a->velocity);
}

struct OutputHarness : EngineHarness {
    OutputHarness() { engine.viewManager->setViews(nullptr, &stepEditor); }

    NoteOutAction* make(int type, int key, double start, int step, int channel = 1, int keyArea = 0) {
        NoteOutAction* a = notes().makeAction();
        a->type = type;
        a->key = key;
        a->velocity = type == NoteOutAction::kStart ? 100 : 127;
        a->start = start;
        a->requestedStart = start;
        a->step = step;
        a->channel = channel;
        a->keyArea = keyArea;
        return a;
    }
    void start(int key, double at, int step, int channel = 1, int keyArea = 0) {
        notes().requestStartNote(make(NoteOutAction::kStart, key, at, step, channel, keyArea));
    }
    void stop(int key, double at, int step, int channel = 1, int keyArea = 0) {
        notes().requestStopNote(make(NoteOutAction::kStop, key, at, step, channel, keyArea));
    }
    // Resolves the piece's requests and hands the outgoing list on as the processor does.
    Log resolve() {
        notes().postProcessOutgoingNotes();
        return handOn();
    }
    Log handOn() {
        Log described;
        for (NoteOutAction* a : notes().outgoing) {
            described.push_back(describe(a));
            (a->type == NoteOutAction::kStart ? a->sentStart : a->sentStop) = true;
        }
        notes().postProcess();
        return described;
    }
    int count(int channel, int key, int step) { return notes().playCount[channel][key][step]; }
    size_t playing(int channel) { return notes().playingNotes[channel].size(); }

    Log views;
    RecordingStepEditor stepEditor{&views};
};

TEST(NoteOutput, TwoKeyAreasSharingANoteSendOneNoteOnAndTheLastStopEndsIt) {
    OutputHarness h;
    h.start(60, 10, 3, 1, 0);
    h.start(60, 10, 3, 1, 1);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@10 ch1 vel100"));
    EXPECT_EQ(h.count(1, 60, 3), 2);
    h.stop(60, 100, 3, 1, 0);
    EXPECT_THAT(h.resolve(), IsEmpty());
    h.stop(60, 200, 3, 1, 1);
    EXPECT_THAT(h.resolve(), ElementsAre("off 60@200 ch1 vel127"));
    EXPECT_EQ(h.count(1, 60, 3), 0);
    EXPECT_EQ(h.playing(1), 0u);
    EXPECT_THAT(h.views, ElementsAre("show 60 step 3", "hide 60 step 3"));
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

TEST(NoteOutput, AStopAndARestartOfTheSameNoteAtTheSameSampleKeepItSounding) {
    OutputHarness h;
    h.start(60, 0, 3);
    h.resolve();
    // Requested in either order, the note neither stops nor starts again.
    for (bool stopFirst : {true, false}) {
        if (stopFirst) h.stop(60, 200, 3);
        h.start(60, 200, 3);
        if (!stopFirst) h.stop(60, 200, 3);
        EXPECT_THAT(h.resolve(), IsEmpty());
        EXPECT_EQ(h.count(1, 60, 3), 1);
        EXPECT_EQ(h.playing(1), 1u);
    }
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

TEST(NoteOutput, TheSameKeyOnAnotherStepIsAnotherNote) {
    OutputHarness h;
    h.start(60, 0, 3);
    h.resolve();
    h.start(60, 200, 4);
    h.stop(60, 200, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("off 60@200 ch1 vel127", "on 60@200 ch1 vel100"));
    EXPECT_EQ(h.count(1, 60, 3), 0);
    EXPECT_EQ(h.count(1, 60, 4), 1);
    EXPECT_EQ(h.playing(1), 1u);
}

TEST(NoteOutput, ANoteThatStartsAndStopsInOnePieceIsListedOnThenOff) {
    for (bool stopRequestedFirst : {false, true}) {
        SCOPED_TRACE(stopRequestedFirst);
        OutputHarness h;
        if (stopRequestedFirst) h.stop(60, 505, 3);
        h.start(60, 96, 3);
        if (!stopRequestedFirst) h.stop(60, 505, 3);
        EXPECT_THAT(h.resolve(), ElementsAre("on 60@96 ch1 vel100", "off 60@505 ch1 vel127"));
        EXPECT_EQ(h.count(1, 60, 3), 0);
        EXPECT_EQ(h.playing(1), 0u);
        // The next start of that key and step is heard.
        h.start(60, 600, 3);
        EXPECT_THAT(h.resolve(), ElementsAre("on 60@600 ch1 vel100"));
    }
}

TEST(NoteOutput, ANoteThatEndsWhereItStartsIsListedOnThenOff) {
    OutputHarness h;
    h.start(60, 200, 3);
    h.stop(60, 200, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@200 ch1 vel100", "off 60@200 ch1 vel127"));
    EXPECT_EQ(h.count(1, 60, 3), 0);
    EXPECT_EQ(h.playing(1), 0u);
    // A stop of a note that does not sound, followed by a new start at that sample, leaves the
    // new note sounding; the stop itself sends nothing.
    h.stop(60, 300, 3);
    h.start(60, 300, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@300 ch1 vel100"));
    EXPECT_EQ(h.count(1, 60, 3), 1);
    EXPECT_EQ(h.playing(1), 1u);
}

TEST(NoteOutput, RequestsOfDifferentKeyAreasOnOneChannelAreResolvedInTime) {
    OutputHarness h;
    h.start(60, 0, 0, 1, 0);
    h.start(64, 0, 0, 1, 1);
    h.resolve();
    // Key area 0 requests its whole piece first, then key area 1.
    h.stop(60, 100, 0, 1, 0);
    h.start(62, 100, 1, 1, 0);
    h.stop(64, 50, 0, 1, 1);
    h.start(65, 50, 1, 1, 1);
    EXPECT_THAT(h.resolve(), ElementsAre("off 64@50 ch1 vel127", "on 65@50 ch1 vel100",
                                         "off 60@100 ch1 vel127", "on 62@100 ch1 vel100"));
}

TEST(NoteOutput, ALaterStartOfASoundingNoteOnlyAddsToItsCount) {
    OutputHarness h;
    h.start(60, 0, 3);
    h.resolve();
    h.start(60, 100, 3);
    h.stop(60, 150, 3);
    EXPECT_THAT(h.resolve(), IsEmpty());
    EXPECT_EQ(h.count(1, 60, 3), 1);
    h.stop(60, 300, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("off 60@300 ch1 vel127"));
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

TEST(NoteOutput, RestsSendNothingAndCCOnlyStartsAreNotShown) {
    OutputHarness h;
    NoteOutAction* rest = h.make(NoteOutAction::kStart, 60, 0, 3);
    rest->rest = true;
    h.notes().requestStartNote(rest);
    NoteOutAction* ccOnly = h.make(NoteOutAction::kStart, 64, 0, 3);
    ccOnly->sendOnlyCC = true;
    h.notes().requestStartNote(ccOnly);
    EXPECT_THAT(h.resolve(), ElementsAre("on 64@0 ch1 vel100"));
    EXPECT_EQ(h.count(1, 60, 3), 0);
    EXPECT_EQ(h.count(1, 64, 3), 1);
    EXPECT_EQ(h.playing(1), 1u);
    EXPECT_THAT(h.views, IsEmpty());

    NoteOutAction* restStop = h.make(NoteOutAction::kStop, 60, 100, 3);
    restStop->rest = true;
    h.notes().requestStopNote(restStop);
    EXPECT_THAT(h.resolve(), IsEmpty());
    // A stop of a key that does not sound on its channel sends nothing: its note-off would cut
    // the key when it sounds again, or a note passed through to that channel.
    h.stop(67, 120, 5);
    EXPECT_THAT(h.resolve(), IsEmpty());
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

TEST(NoteOutput, TheStopSequenceReleasesEveryPlayingNoteOnce) {
    OutputHarness h;
    h.noteOn(50, 0);
    bool started = false;
    h.app->keyAreaScript = [&](double, double, int blockOffset) {
        if (started) return;
        started = true;
        h.notes().requestStartNote(h.make(NoteOutAction::kStart, 60, blockOffset, 2, 1, 0));
        h.notes().requestStartNote(h.make(NoteOutAction::kStart, 72, blockOffset, 7, 5, 1));
    };
    h.block(64);
    h.block(64);
    h.listener.sent.clear();
    h.take();
    h.noteOff(50, 10);
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("piece 128 10 0", "off 50 at 138 offset 10", "piece 138 1 10",
                                      "stopped", "notes 0"));
    ASSERT_EQ(h.listener.sent.size(), 2u);
    for (const Sent& s : h.listener.sent) {
        EXPECT_EQ(s.type, NoteOutAction::kStop);
        EXPECT_EQ(s.velocity, 127);
        // Where the stop sequence runs: after the piece that delivered the note-off at 10.
        EXPECT_EQ(s.start, 11.0);
        EXPECT_EQ(s.step, -1);
    }
    EXPECT_EQ(h.listener.sent[0].key, 60);
    EXPECT_EQ(h.listener.sent[0].channel, 1);
    EXPECT_EQ(h.listener.sent[1].key, 72);
    EXPECT_EQ(h.listener.sent[1].channel, 5);
    EXPECT_EQ(h.listener.sent[1].keyArea, 1);
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_EQ(h.playing(channel), 0u);
    EXPECT_EQ(h.count(1, 60, 2), 0);
    EXPECT_EQ(h.count(5, 72, 7), 0);
    // The listener marked nothing as sent; the stops were still handed on exactly once.
    EXPECT_EQ(h.notes().actionsInUse(), 0);
    for (int i = 0; i < 3; ++i)
        h.block(64);
    EXPECT_EQ(h.listener.sent.size(), 2u);
    EXPECT_THAT(h.log, IsEmpty());
}

TEST(NoteOutput, StopTurnsPendingStopRequestsIntoNoteOffsAndDropsPendingStarts) {
    OutputHarness h;
    h.start(60, 0, 3);
    h.resolve();
    h.stop(60, 40, 3);
    h.start(62, 40, 4);
    h.notes().stop();
    EXPECT_THAT(h.handOn(), ElementsAre("off 60@40 ch1 vel127"));
    EXPECT_EQ(h.playing(1), 0u);
    EXPECT_EQ(h.notes().actionsInUse(), 0);
    EXPECT_TRUE(h.notes().idle);
}

TEST(NoteOutput, SwitchingAKeyAreaOffReleasesOnlyItsNotes) {
    OutputHarness h;
    h.keyArea(1, 2, 48, 72);
    h.noteOn(60, 0, 1);
    h.noteOn(60, 0, 2);
    h.block(64);
    h.start(60, 0, 3, 1, 0);
    h.start(61, 0, 3, 9, 0);
    h.start(64, 0, 3, 1, 1);
    h.resolve();

    h.engine.patternManager->getPattern(0)->active = false;
    h.notes().trackDisabled(0, 1);
    EXPECT_THAT(h.handOn(), ElementsAre("off 60@0 ch1 vel127", "off 61@0 ch9 vel127"));
    EXPECT_EQ(h.playing(1), 1u);
    EXPECT_EQ(h.notes().playingNotes[1][0].key, 64);
    EXPECT_EQ(h.notes().held[1][60], 0); // no other active key area listens to channel 1
    EXPECT_EQ(h.notes().held[2][60], 1);
    EXPECT_EQ(h.notes().heldTotal, 1);
    // Switched on again, the key area's notes sound again.
    h.start(60, 10, 3, 1, 0);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@10 ch1 vel100"));
}

// Each key area counts the keys it holds: switching one off releases its own counts only, also
// of a key that a layered key area on the same channel holds too.
TEST(NoteOutput, SwitchingAKeyAreaOffReleasesOnlyItsOwnHeldNotes) {
    OutputHarness h;
    h.keyArea(1, 1, 60, 84);
    h.noteOn(60, 0);
    h.noteOn(50, 0);
    h.block(64);
    ASSERT_EQ(h.notes().heldTotal, 3);
    h.notes().trackDisabled(0, 1);
    EXPECT_EQ(h.notes().heldByKeyArea[0][1][60], 0);
    EXPECT_EQ(h.notes().heldByKeyArea[1][1][60], 1);
    EXPECT_EQ(h.notes().held[1][60], 1);
    EXPECT_EQ(h.notes().held[1][50], 0);
    EXPECT_EQ(h.notes().heldTotal, 1);
}

TEST(NoteOutput, AForceStopWithoutAStepClearsTheKeyOnEveryStep) {
    OutputHarness h;
    h.start(60, 0, 3);
    h.start(60, 0, 5);
    h.resolve();
    h.views.clear();
    h.notes().forceStopNote(h.make(NoteOutAction::kStop, 60, 30, -1));
    EXPECT_THAT(h.handOn(), ElementsAre("off 60@30 ch1 vel127"));
    EXPECT_THAT(h.views, ElementsAre("hide 60 step -1"));
    for (int step = 0; step < 32; ++step)
        EXPECT_EQ(h.count(1, 60, step), 0);
    h.start(60, 40, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@40 ch1 vel100"));

    h.notes().forceStopNote(h.make(NoteOutAction::kStop, 60, 50, 3));
    EXPECT_THAT(h.handOn(), ElementsAre("off 60@50 ch1 vel127"));
    EXPECT_EQ(h.count(1, 60, 3), 0);
}

TEST(NoteOutput, KeysAndChannelsOutsideMidiAreNeverSent) {
    struct Case {
        int key, channel;
    };
    for (Case c : {Case{128, 1}, Case{-1, 1}, Case{200, 1}, Case{60, 0}, Case{60, 17}, Case{60, -4}}) {
        SCOPED_TRACE(testing::Message() << c.key << " ch " << c.channel);
        OutputHarness h;
        h.start(c.key, 0, 3, c.channel);
        h.stop(c.key, 10, 3, c.channel);
        EXPECT_THAT(h.resolve(), IsEmpty());
        h.notes().forceStopNote(h.make(NoteOutAction::kStop, c.key, 0, -1, c.channel));
        h.notes().stopNote(h.make(NoteOutAction::kStop, c.key, 0, 3, c.channel));
        NoteOutAction* direct = h.make(NoteOutAction::kStart, c.key, 0, 3, c.channel);
        h.notes().startNote(direct);
        EXPECT_THAT(h.handOn(), IsEmpty());
        EXPECT_EQ(h.notes().actionsInUse(), 0);
    }
}

TEST(NoteOutput, RequestsWithoutAStepAreNotCounted) {
    OutputHarness h;
    h.start(60, 0, 3);
    h.resolve();
    h.start(62, 0, -1); // a start must name its step
    h.start(62, 0, 32);
    h.stop(60, 20, -1); // a stop without one stops its note at once
    EXPECT_THAT(h.handOn(), ElementsAre("off 60@20 ch1 vel127"));
    EXPECT_THAT(h.resolve(), IsEmpty());
    EXPECT_EQ(h.count(1, 60, 3), 0);
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

TEST(NoteOutput, TheFirstNoteOfAKeyAreaForgetsTheNotesStillWaitingBehindItsGate) {
    OutputHarness h;
    h.engine.patternManager->getPattern(0)->arpOnNoteCount = 2;
    h.noteOn(60, 0);
    h.noteOn(62, 0); // opens the gate
    h.noteOn(64, 0);
    h.notes().preProcess(0.0); // the block starts
    ASSERT_TRUE(h.notes().released[0]);
    NoteInAction* waiting = new NoteInAction;
    waiting->key = 65;
    h.notes().preActions[0].push_back(waiting);
    h.start(60, 0, 0);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@0 ch1 vel100")); // no stop without a channel
    EXPECT_FALSE(h.notes().released[0]);
    EXPECT_THAT(h.notes().preActions[0], IsEmpty());
}

// All notes off: the controller has ended every note at the receiver, so nothing of the old
// notes is left to send a note-off later (it would cut a new note of the same key).
TEST(NoteOutput, ResetDropsEverythingOfTheOldNotes) {
    OutputHarness h;
    h.noteOn(60, 0);
    h.block(64);
    h.block(64);
    h.start(60, 0, 3);
    h.resolve();
    h.notes().forceStopNote(h.make(NoteOutAction::kStop, 72, 0, -1)); // not handed on yet
    h.notes().reset();
    EXPECT_THAT(h.notes().outgoing, IsEmpty());
    EXPECT_EQ(h.notes().heldTotal, 0);
    EXPECT_EQ(h.notes().held[1][60], 0);
    EXPECT_EQ(h.engine.patternManager->getPattern(0)->getNoteCount(), 0);
    EXPECT_EQ(h.notes().actionsInUse(), 0);
    for (int channel = 1; channel < NoteEngine::kChannelRows; ++channel) {
        EXPECT_THAT(h.notes().playingNotes[channel], IsEmpty()) << channel;
        EXPECT_THAT(h.notes().stopRequests[channel], IsEmpty()) << channel;
        EXPECT_THAT(h.notes().startRequests[channel], IsEmpty()) << channel;
    }
    EXPECT_EQ(h.notes().playCount[1][60][3], 0);
    // The next piece runs the stop sequence, which has nothing left to stop.
    h.take();
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("stopped", "notes 0"));
    EXPECT_THAT(h.listener.sent, IsEmpty());
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

TEST(NoteOutput, OutputActionsComeFromThePoolAndAllReturnToIt) {
    OutputHarness h;
    h.noteOn(50, 0);
    int step = 0;
    int pieces = 0;
    int mostInUse = 0;
    // A fast pattern: every piece starts a note and stops it again, on four channels.
    h.app->keyAreaScript = [&](double, double frames, int blockOffset) {
        for (int channel = 1; channel <= 4; ++channel) {
            const int key = 60 + step % 12;
            h.notes().requestStartNote(h.make(NoteOutAction::kStart, key, blockOffset, step % 32, channel));
            h.notes().requestStopNote(
                h.make(NoteOutAction::kStop, key, blockOffset + frames - 1, step % 32, channel));
        }
        ++step;
        ++pieces;
        mostInUse = std::max(mostInUse, h.notes().actionsInUse());
    };
    for (int i = 0; i < 2000; ++i) {
        h.block(64);
        ASSERT_EQ(h.notes().actionsInUse(), 0);
    }
    EXPECT_EQ(mostInUse, 8);
    EXPECT_EQ(h.listener.sent.size(), 8u * pieces); // a note-on and a note-off per channel and piece
}

// The pool never falls back to the heap: once every action is out, none is made and a request
// without one is ignored; the pool serves again as soon as actions come back.
TEST(NoteOutput, AnExhaustedPoolMakesNothingUntilActionsComeBack) {
    OutputHarness h;
    std::vector<NoteOutAction*> held;
    for (int i = 0; i < NoteEngine::kActionPoolSize; ++i)
        held.push_back(h.notes().makeAction());
    EXPECT_EQ(std::count(held.begin(), held.end(), nullptr), 0);
    EXPECT_EQ(h.notes().makeAction(), nullptr);
    h.notes().requestStartNote(nullptr);
    h.notes().requestStopNote(nullptr);
    EXPECT_THAT(h.resolve(), IsEmpty());
    EXPECT_EQ(h.notes().actionsInUse(), NoteEngine::kActionPoolSize);
    for (NoteOutAction* a : held)
        h.notes().deleteAction(a);
    EXPECT_EQ(h.notes().actionsInUse(), 0);
    h.start(60, 0, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("on 60@0 ch1 vel100"));
    h.stop(60, 5, 3);
    EXPECT_THAT(h.resolve(), ElementsAre("off 60@5 ch1 vel127"));
    EXPECT_EQ(h.notes().actionsInUse(), 0);
}

} // namespace
