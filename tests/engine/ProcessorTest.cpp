/*
 * Checks how the processor cuts each host block into pieces at note events and when it logs
 * starting and stopping the engine. A piece entry reads as start sample, frame count and offset
 * within the block. The tests cover the clock the engine runs on while the transport is stopped,
 * and the fallbacks for a missing tempo or a position that is not a number.
 */
#include "EngineHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Counts exact matches of one entry in the log.
int countOf(const Log& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

TEST(Processor, SilentBlocksCallNeitherTheKeyAreasNorTheListener) {
    EngineHarness h;
    for (int i = 0; i < 3; ++i)
        h.block(64);
    EXPECT_THAT(h.take(), IsEmpty());
    // The first block after the transport stops always releases everything, once.
    h.running = false;
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("stopped", "notes 0"));
    for (int i = 0; i < 3; ++i)
        h.block(64);
    EXPECT_THAT(h.take(), IsEmpty());
}

// A note-on at offset 10 splits the block into 0..9, a one-sample piece at 10, and 53 frames from
// 11 (10 + 1 + 53 = 64). Only the last two pieces are logged.
TEST(Processor, ANoteOnCutsTheBlockAtItsOffset) {
    EngineHarness h;
    h.hostPosition = 1000;
    h.noteOn(60, 10);
    h.block(64);
    // The first piece runs nothing (the engine is idle); the key areas run from the note on.
    EXPECT_THAT(h.take(), ElementsAre("on 60 at 1010 vel 100 ch 1", "piece 1010 1 10", "piece 1011 53 11"));
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("started", "piece 1064 64 0"));
}

// Both note-ons at offset 5 are delivered before a single one-sample piece: 5 + 1 + 58 = 64
// frames.
TEST(Processor, TwoEventsAtTheSameSampleShareTheirOnePiece) {
    EngineHarness h;
    h.noteOn(50, 0);
    h.block(64);
    h.take();
    h.noteOn(60, 5);
    h.noteOn(62, 5);
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("started", "piece 64 5 0", "on 60 at 69 vel 100 ch 1",
                                      "on 62 at 69 vel 100 ch 1", "piece 69 1 5", "piece 70 58 6"));
}

// The host position is ignored while stopped; the engine counts its own samples from 0 and divides
// by samplesPerBeat to get beats.
TEST(Processor, WhileTheTransportIsStoppedTheEngineRunsOnItsOwnClock) {
    EngineHarness h;
    h.running = false;
    h.hostPosition = 5000; // a stopped host keeps reporting where it stopped
    h.util.samplesPerBeat = 16384;
    h.noteOn(60, 0);
    for (double expected : {0.0, 64.0, 128.0, 192.0}) {
        h.block(64);
        EXPECT_EQ(h.util.samplePosition, expected);
        EXPECT_DOUBLE_EQ(h.util.beatPosition, expected / 16384);
    }
    h.take();
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("piece 256 64 0"));
}

// With the cubase flag set, the stopped engine's own clock starts at the host's last position
// (96000) rather than 0.
TEST(Processor, InCubaseTheOwnClockStartsWhereTheHostStopped) {
    EngineHarness h;
    h.cubase = true;
    h.noteOn(60, 0);
    h.block(64);
    h.block(64);
    h.running = false;
    h.hostPosition = 96000;
    h.block(64);
    EXPECT_EQ(h.util.samplePosition, 96000);
    EXPECT_EQ(h.notes().heldTotal, 0); // the stop released the held note

    h.take();
    h.noteOn(64, 0);
    h.block(64);
    h.block(64);
    EXPECT_EQ(h.util.samplePosition, 96064);
    EXPECT_THAT(h.take(), ElementsAre("on 64 at 96000 vel 100 ch 1", "piece 96000 1 0", "piece 96001 63 1",
                                      "started", "piece 96064 64 0"));
}

TEST(Processor, ReleasingTheLastNoteStopsOnceInTheFollowingPiece) {
    EngineHarness h;
    h.noteOn(60, 0);
    h.block(512);
    h.block(512);
    h.take();
    h.noteOff(60, 500);
    h.block(512);
    // The count drops after the piece in which the note-off is delivered; the stop runs in the
    // piece that starts at 501 and hands on the frames left after it.
    EXPECT_THAT(h.take(), ElementsAre("piece 1024 500 0", "off 60 at 1524 offset 500", "piece 1524 1 500",
                                      "stopped", "notes 0"));
    EXPECT_TRUE(h.notes().idle);
    for (int i = 0; i < 3; ++i)
        h.block(512);
    EXPECT_THAT(h.log, IsEmpty());
}

// The note-off falls on the last frame, so no piece follows it in this block; the stop comes at
// the start of the next one.
TEST(Processor, ANoteOffOnTheLastSampleStopsInTheNextBlock) {
    EngineHarness h;
    h.noteOn(60, 0);
    h.block(64);
    h.block(64);
    h.take();
    h.noteOff(60, 63);
    h.block(64);
    EXPECT_EQ(countOf(h.log, "stopped"), 0);
    h.take();
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("stopped", "notes 0"));
}

// The on and off cancel within one block, so the engine never logs a start and nothing needs
// stopping.
TEST(Processor, ANotePressedAndReleasedInItsFirstBlockNeverStartsTheEngine) {
    EngineHarness h;
    h.noteOn(60, 4);
    h.noteOff(60, 20);
    h.block(64);
    h.block(64);
    EXPECT_EQ(countOf(h.log, "started"), 0);
    EXPECT_EQ(countOf(h.log, "stopped"), 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
    EXPECT_TRUE(h.notes().idle);
}

// The stop runs in each of the three pieces the note at offset 20 creates (20, 1 and 43 frames);
// no piece is logged, and the new note is not counted.
TEST(Processor, TheFirstStoppedBlockStopsInEveryPieceAndNothingPlaysUntilANewNote) {
    EngineHarness h;
    h.noteOn(60, 0);
    h.noteOn(62, 0);
    h.block(64);
    h.block(64);
    h.take();
    h.running = false;
    h.noteOn(64, 20); // arrives in the very block the transport stops
    h.block(64);
    EXPECT_EQ(countOf(h.log, "stopped"), 3); // pieces 20, 1 and 43
    EXPECT_EQ(countOf(h.log, "piece 20 1 20"), 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
    h.take();
    h.block(64);
    EXPECT_THAT(h.log, IsEmpty());
    h.noteOn(65, 0);
    h.block(64);
    // The next note plays from sample 0 of the engine's own clock.
    EXPECT_THAT(h.take(), ElementsAre("on 65 at 0 vel 100 ch 1", "piece 0 1 0", "piece 1 63 1"));
}

// Zero, negative, NaN and infinite tempos all fall back to 24000 samples per beat, both in the
// value given to the app and in the shared timing.
TEST(Processor, AHostWithoutATempoRunsAt120BeatsAMinute) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double samplesPerBeat : {0.0, -24000.0, std::nan(""), inf}) {
        SCOPED_TRACE(samplesPerBeat);
        EngineHarness h;
        h.running = false;
        h.util.samplesPerBeat = samplesPerBeat;
        h.noteOn(60, 0);
        h.block(64);
        h.util.samplesPerBeat = samplesPerBeat;
        h.block(64);
        EXPECT_EQ(h.app->lastSamplesPerBeat, 24000.0); // 48 kHz at 120 BPM
        EXPECT_EQ(h.util.samplesPerBeat, 24000.0);
        EXPECT_DOUBLE_EQ(h.util.beatPosition, 64.0 / 24000.0);
    }
}

// A NaN position counts as sample 0, so the note at offset 3 sits at sample 3.
TEST(Processor, AHostPositionThatIsNotANumberCountsAsZero) {
    EngineHarness h;
    h.hostPosition = std::nan("");
    h.noteOn(60, 3);
    h.block(16);
    EXPECT_THAT(h.take(), ElementsAre("on 60 at 3 vel 100 ch 1", "piece 3 1 3", "piece 4 12 4"));
}

} // namespace
