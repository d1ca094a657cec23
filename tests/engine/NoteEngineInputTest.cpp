#include "EngineHarness.h"
#include "KeyAreaHarness.h"
#include "NoteInAction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

bool contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// The held-back notes that a key area's note-count gate let in, in the order it let them in.
Log gatesOpened(const Log& log) {
    Log gates;
    for (const std::string& entry : log)
        if (entry.rfind("gate ", 0) == 0) gates.push_back(entry);
    return gates;
}

// A key held from a block before the one a test looks at.
struct HeldKeyHarness : EngineHarness {
    HeldKeyHarness() {
        noteOn(50, 0);
        block(512);
        block(512);
        take();
    }
};

TEST(NoteInput, EveryEventReachesTheKeyAreasAtItsOwnSample) {
    HeldKeyHarness h;
    h.noteOn(60, 0);
    h.block(512);
    h.take();
    // The note-off is queued in front of the note-on; each is still delivered at its own offset.
    h.noteOff(60, 500);
    h.noteOn(64, 400);
    h.block(512);
    EXPECT_THAT(h.take(), ElementsAre("piece 1536 400 0", "on 64 at 1936 vel 100 ch 1", "piece 1936 1 400",
                                      "piece 1937 99 401", "off 60 at 2036 offset 500", "piece 2036 1 500",
                                      "piece 2037 11 501"));
}

TEST(NoteInput, NoteOffsQueuedOutOfOrderAreDeliveredInTime) {
    HeldKeyHarness h;
    h.noteOn(60, 0);
    h.noteOn(62, 0);
    h.block(512);
    h.take();
    h.noteOff(62, 300);
    h.noteOff(60, 100);
    h.block(512);
    EXPECT_THAT(h.take(), ElementsAre("piece 1536 100 0", "off 60 at 1636 offset 100", "piece 1636 1 100",
                                      "piece 1637 199 101", "off 62 at 1836 offset 300", "piece 1836 1 300",
                                      "piece 1837 211 301"));
}

// A key's note-on and note-off in one block, in either arrival order: the note-off releases the
// key when it lies at or after the note-on; one ahead of it finds nothing to release, and the
// key stays down from the note-on.
TEST(NoteInput, ANoteIsNeverReleasedBeforeItStarts) {
    struct Case {
        int onOffset, offOffset;
        bool offFirst;
        bool released;
    };
    for (Case c : {Case{100, 100, false, true}, Case{300, 200, false, false}, Case{300, 200, true, false},
                   Case{40, 200, false, true}, Case{40, 200, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.onOffset << " " << c.offOffset << (c.offFirst ? " off first" : ""));
        EngineHarness h;
        if (c.offFirst) h.noteOff(60, c.offOffset);
        h.noteOn(60, c.onOffset);
        if (!c.offFirst) h.noteOff(60, c.offOffset);
        h.block(512);
        Log log = h.take();
        auto on = std::find(log.begin(), log.end(), format("on 60 at %g vel 100 ch 1", c.onOffset));
        auto off =
            std::find(log.begin(), log.end(), format("off 60 at %g offset %g", c.offOffset, c.offOffset));
        ASSERT_NE(on, log.end());
        EXPECT_EQ(off != log.end(), c.released);
        if (c.released) {
            EXPECT_LT(on, off);
        }
        EXPECT_EQ(h.engine.patternManager->getPattern(0)->getNoteCount(), c.released ? 0 : 1);
        h.block(512);
        EXPECT_EQ(h.notes().heldTotal, c.released ? 0 : 1);
    }
}

TEST(NoteInput, OffsetsOutsideTheBlockFallDueInsideIt) {
    EngineHarness h;
    h.noteOn(60, 1000);
    h.noteOn(62, -5);
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("on 62 at 0 vel 100 ch 1", "piece 0 1 0", "piece 1 62 1",
                                      "on 60 at 63 vel 100 ch 1", "piece 63 1 63"));
    EXPECT_THAT(h.notes().pending, IsEmpty());
}

// Arrival order decides between events that fall due at one sample, also when a host placed one
// of them after the block: in a one-sample block a note-on placed far beyond it and its note-off
// at 0, in that arrival order, strike and release the key.
TEST(NoteInput, EventsPlacedOutsideTheBlockKeepTheirArrivalOrderAtItsEdge) {
    for (bool offFirst : {false, true}) {
        SCOPED_TRACE(offFirst ? "note-off first" : "note-on first");
        EngineHarness h;
        if (offFirst) h.noteOff(60, 0);
        h.noteOn(60, 1 << 20);
        if (!offFirst) h.noteOff(60, 0);
        h.block(1);
        h.block(64);
        EXPECT_EQ(h.engine.patternManager->getPattern(0)->getNoteCount(), offFirst ? 1 : 0);
        EXPECT_EQ(h.notes().heldTotal, offFirst ? 1 : 0);
    }
}

TEST(NoteInput, KeysAndChannelsOutsideMidiAreRefused) {
    struct Case {
        int channel, key;
    };
    for (Case c : {Case{0, 60}, Case{17, 60}, Case{-3, 60}, Case{1, -1}, Case{1, 128}, Case{16, 100000}}) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.key);
        EngineHarness h;
        h.keyArea(1, 16, 0, 127);
        int hits[4] = {-1, -1, -1, -1};
        EXPECT_EQ(h.notes().addNote(c.channel, c.key, 100, 0, hits, false), 0);
        EXPECT_FALSE(h.notes().removeNote(c.channel, c.key, 0, false));
        EXPECT_THAT(hits, ElementsAre(-1, -1, -1, -1));
        EXPECT_THAT(h.notes().staging, IsEmpty());
        h.block(64);
        EXPECT_THAT(h.log, IsEmpty());
    }
}

TEST(NoteInput, VelocitiesAboveMidiAreLimited) {
    EngineHarness h;
    h.noteOn(60, 0, 1, 300);
    h.block(64);
    EXPECT_TRUE(contains(h.log, "on 60 at 0 vel 127 ch 1"));
}

TEST(NoteInput, AcceptanceFollowsChannelRangeActivityAndHoldBypass) {
    EngineHarness h;
    PatternEngine* area = h.engine.patternManager->getPattern(0);
    EXPECT_EQ(h.noteOn(47, 0), 0);
    EXPECT_EQ(h.noteOn(73, 0), 0);
    EXPECT_EQ(h.noteOn(60, 0, 2), 0);
    area->holdOn = true;
    area->holdBypass = true;
    EXPECT_EQ(h.noteOn(60, 0), 0);
    area->holdBypass = false;
    EXPECT_EQ(h.noteOn(60, 0), 2);
    EXPECT_THAT(h.lastHits, ElementsAre(1, -1, -1, -1));
    area->active = false;
    EXPECT_EQ(h.noteOn(61, 0), 0);
}

TEST(NoteInput, TwoKeyAreasOnOneChannelCountTheKeyTwice) {
    EngineHarness h;
    h.keyArea(2, 1, 60, 80);
    EXPECT_EQ(h.noteOn(64, 0), 2);
    EXPECT_THAT(h.lastHits, ElementsAre(1, -1, 1, -1));
    h.block(64);
    EXPECT_EQ(h.notes().held[1][64], 2);
    EXPECT_EQ(h.engine.patternManager->getPattern(2)->getNoteCount(), 1);
    EXPECT_EQ(h.engine.patternManager->getPattern(0)->getNoteCount(), 1);
    h.block(64);
    h.take();
    EXPECT_TRUE(h.noteOff(64, 10));
    h.block(64);
    h.block(64);
    EXPECT_EQ(h.notes().heldTotal, 0);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "stopped"), 1);
}

TEST(NoteInput, ArpOnNoteCountHoldsTheFirstNotesBack) {
    EngineHarness h;
    PatternEngine* area = h.engine.patternManager->getPattern(0);
    area->arpOnNoteCount = 3;
    // Held back, the notes are claimed (not passed through), but no key area is lit yet.
    EXPECT_EQ(h.noteOn(60, 0), 2);
    EXPECT_EQ(h.noteOn(64, 0), 2);
    EXPECT_THAT(h.lastHits, ElementsAre(-1, -1, -1, -1));
    EXPECT_EQ(area->getNoteCount(), 0);
    EXPECT_EQ(h.noteOn(67, 10), 2);
    EXPECT_THAT(h.lastHits, ElementsAre(1, -1, -1, -1));
    // The held-back notes reach the key area at once, at the block start before anything else.
    h.block(64);
    const Log log = h.take();
    EXPECT_THAT(gatesOpened(log), ElementsAre("gate 60 offset 10 area 0", "gate 64 offset 10 area 0"));
    EXPECT_EQ(log.front(), "gate 60 offset 10 area 0");
    EXPECT_TRUE(h.notes().released[0]);
    EXPECT_THAT(h.notes().preActions[0], IsEmpty());
    EXPECT_EQ(h.notes().held[1][60], 1);
    EXPECT_EQ(h.notes().held[1][64], 1);
    EXPECT_EQ(h.notes().held[1][67], 1);
    EXPECT_EQ(h.notes().heldTotal, 3);
    EXPECT_EQ(area->getNoteCount(), 3); // the copies are counted, not routed a second time
}

TEST(NoteInput, AKeyReleasedBeforeTheGateOpensIsForgotten) {
    EngineHarness h;
    PatternEngine* area = h.engine.patternManager->getPattern(0);
    area->arpOnNoteCount = 3;
    h.noteOn(60, 0);
    h.noteOn(64, 0);
    EXPECT_TRUE(h.noteOff(64, 5)); // claimed like its note-on, never passed through
    h.block(64);
    EXPECT_THAT(h.notes().preActions[0], ElementsAre(::testing::Field(&NoteInAction::key, 60)));
    EXPECT_EQ(h.noteOn(67, 10), 2);
    EXPECT_EQ(h.noteOn(72, 12), 2);
    h.take();
    h.block(64);
    EXPECT_THAT(gatesOpened(h.take()), ElementsAre("gate 60 offset 12 area 0", "gate 67 offset 12 area 0"));
}

TEST(NoteInput, AHeldBackKeyIsForgottenEvenWhileAnotherKeyAreaHasANoteQueued) {
    EngineHarness h;
    h.engine.patternManager->getPattern(0)->arpOnNoteCount = 2;
    h.keyArea(1, 1, 73, 96);
    h.noteOn(60, 0);               // held back in key area 0
    EXPECT_EQ(h.noteOn(80, 0), 2); // queued for key area 1 on the same channel
    EXPECT_TRUE(h.noteOff(60, 4));
    // Later the gate opens without the released key, which would otherwise hang in the key area.
    h.noteOn(62, 8);
    EXPECT_EQ(h.noteOn(64, 8), 2);
    h.block(64);
    EXPECT_THAT(gatesOpened(h.take()), ElementsAre("gate 62 offset 8 area 0"));
}

TEST(NoteInput, ZoneKeysBecomeCommandsAtTheirSample) {
    HeldKeyHarness h;
    RecordingController controller(&h.log);
    h.engine.viewManager->setViews(&controller, nullptr);
    EXPECT_EQ(h.noteOn(30, 20), 1);
    EXPECT_THAT(h.lastHits, ElementsAre(-1, -1, -1, -1));
    EXPECT_FALSE(h.noteOff(30, 40));
    EXPECT_EQ(h.noteOn(5, 30), 1); // below the zone's keys: consumed, no command
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("piece 1024 20 0", "current pattern 6", "piece 1044 1 20",
                                      "piece 1045 9 21", "piece 1054 1 30", "piece 1055 33 31"));
    EXPECT_EQ(h.notes().heldTotal, 1);
}

TEST(NoteInput, WithTheZoneOffItsKeysPlay) {
    EngineHarness h;
    h.keyArea(1, 1, 24, 46);
    h.engine.controlZone->enabled = false;
    EXPECT_EQ(h.noteOn(30, 0), 2);
    EXPECT_THAT(h.lastHits, ElementsAre(-1, 1, -1, -1));
    h.block(64);
    EXPECT_EQ(h.notes().held[1][30], 1);
    EXPECT_TRUE(h.noteOff(30, 0));
}

// A low key pressed while the zone was off plays in its key area; the zone switched on while
// the key is down must not swallow its note-off, or the key area plays it on for ever.
TEST(NoteInput, AKeyPressedWhileTheZoneWasOffIsReleasedAfterTheZoneIsSwitchedOn) {
    EngineHarness h;
    h.keyArea(1, 1, 24, 46);
    h.engine.controlZone->enabled = false;
    EXPECT_EQ(h.noteOn(30, 0), 2);
    h.block(64);
    h.engine.controlZone->enabled = true;
    EXPECT_TRUE(h.noteOff(30, 10));
    h.block(64);
    EXPECT_EQ(h.engine.patternManager->getPattern(1)->getNoteCount(), 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
    EXPECT_TRUE(h.notes().idle);
    // A zone key pressed now is the zone's again, and so is its note-off.
    EXPECT_EQ(h.noteOn(30, 0), 1);
    EXPECT_FALSE(h.noteOff(30, 10));
}

// The same with the key waiting at the note-count gate when the zone comes on: the gate lets it
// into its key area afterwards, so it is counted there and its note-off still releases it.
TEST(NoteInput, AKeyHeldBackWhileTheZoneWasOffIsCountedWhenTheGateOpensAfterTheZoneIsSwitchedOn) {
    EngineHarness h;
    h.keyArea(1, 1, 24, 46);
    PatternEngine* area = h.engine.patternManager->getPattern(1);
    area->arpOnNoteCount = 2;
    h.engine.controlZone->enabled = false;
    EXPECT_EQ(h.noteOn(30, 0), 2);
    h.block(64);
    EXPECT_EQ(area->getNoteCount(), 0); // held back
    h.engine.controlZone->enabled = true;
    EXPECT_EQ(h.noteOn(40, 5), 2); // not a zone key: the gate opens
    h.block(64);
    EXPECT_EQ(area->getNoteCount(), 2);
    EXPECT_EQ(h.notes().held[1][30], 1);
    EXPECT_TRUE(h.noteOff(30, 0));
    EXPECT_TRUE(h.noteOff(40, 0));
    h.block(64);
    EXPECT_EQ(area->getNoteCount(), 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
}

// Its note-off while it waits at the gate, or in the block that opens the gate, is not the
// zone's either: the key is forgotten at the gate, or let in and released.
TEST(NoteInput, TheNoteOffOfAKeyHeldBackWhileTheZoneWasOffIsNotTheZones) {
    for (bool sameBlock : {false, true}) {
        SCOPED_TRACE(sameBlock ? "in the block that opens the gate" : "while it waits at the gate");
        EngineHarness h;
        h.keyArea(1, 1, 24, 46);
        PatternEngine* area = h.engine.patternManager->getPattern(1);
        area->arpOnNoteCount = 2;
        h.engine.controlZone->enabled = false;
        h.noteOn(30, 0);
        h.block(64);
        h.engine.controlZone->enabled = true;
        if (sameBlock) h.noteOn(40, 0);
        EXPECT_TRUE(h.noteOff(30, 20));
        h.block(64);
        EXPECT_THAT(h.notes().preActions[1], IsEmpty());
        EXPECT_EQ(area->getNoteCount(), sameBlock ? 1 : 0);
        EXPECT_EQ(h.notes().heldTotal, sameBlock ? 1 : 0);
    }
}

// Two key areas on one channel take a key, and the note engine counts it once for each. Should
// a holding key area's bookkeeping let both counts go before the note-off (its hold swap and its
// latch release both let a key go), the other key area must still get the note-off, or it plays
// the key until the transport stops.
TEST(NoteInput, ANoteOffReachesTheKeyAreasThatHoldTheKeyWhateverItsCount) {
    EngineHarness h;
    h.keyArea(1, 1, 48, 72);
    h.noteOn(60, 0);
    h.block(64);
    ASSERT_EQ(h.notes().held[1][60], 2);
    h.notes().removeHoldModeNote(1, 60, 0);
    h.notes().removeHoldModeNote(1, 60, 1);
    EXPECT_TRUE(h.noteOff(60, 10));
    h.block(64);
    EXPECT_EQ(h.engine.patternManager->getPattern(0)->getNoteCount(), 0);
    EXPECT_EQ(h.engine.patternManager->getPattern(1)->getNoteCount(), 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
}

TEST(NoteInput, AZoneKeyWhoseZoneWasSwitchedOffBeforeItsBlockIsDropped) {
    EngineHarness h;
    h.keyArea(1, 1, 24, 46);
    EXPECT_EQ(h.noteOn(30, 0), 1);
    h.engine.controlZone->enabled = false;
    h.block(64);
    EXPECT_EQ(h.notes().heldTotal, 0);
    EXPECT_EQ(h.engine.patternManager->getPattern(1)->getNoteCount(), 0);
    h.block(64);
    EXPECT_THAT(h.log, IsEmpty());
    EXPECT_TRUE(h.notes().idle);
}

TEST(NoteInput, AKeyAreaThatKeepsHoldingAKeyKeepsItCounted) {
    // A key area in hold mode answers false: the note engine keeps the key counted until the
    // hold logic lets it go.
    struct KeepingApp : RecordingApp {
        using RecordingApp::RecordingApp;
        bool removeNote(double, double, int, int, int, int* hits) override {
            hits[0] = 0;
            return true;
        }
    };
    EngineHarness h;
    KeepingApp keeping(&h.util, &h.listener, &h.engine, &h.log);
    h.noteOn(60, 0);
    keeping.processDoubleReplacing(0, 0, 24000, true, false, 0, -1, 64, false);
    h.noteOff(60, 0);
    keeping.processDoubleReplacing(64, 0, 24000, true, false, 0, -1, 64, false);
    keeping.processDoubleReplacing(128, 0, 24000, true, false, 0, -1, 64, false);
    EXPECT_EQ(h.notes().held[1][60], 1);
    h.notes().removeHoldModeNote(1, 60, 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
    h.notes().addHoldModeNote(1, 60, 0);
    h.notes().addHoldModeNote(1, 60, 0);
    EXPECT_EQ(h.notes().heldTotal, 1);
    // Another key area's hold cannot let key area 0's count go.
    h.notes().removeHoldModeNote(1, 60, 1);
    EXPECT_EQ(h.notes().heldTotal, 1);
}

} // namespace

namespace {

// Input events come from the note engine's pool; every path that ends an event gives it back,
// and a host that queues more than the pool holds loses nothing.
TEST(NoteInput, InputEventsGoBackToThePoolOnEveryPath) {
    EngineHarness h;
    h.engine.patternManager->getPattern(0)->arpOnNoteCount = 3;
    h.noteOn(30, 0); // a zone key
    h.noteOn(60, 0); // held back by the note-count gate
    h.noteOn(62, 0);
    h.noteOff(62, 10); // forgotten while held back
    h.block(64);
    h.noteOn(64, 0);
    h.noteOn(67, 0); // opens the gate: the held-back note goes on with it
    h.block(64);
    EXPECT_EQ(h.notes().heldTotal, 3);
    for (int key : {60, 64, 67})
        h.noteOff(key, 5);
    h.block(64);
    h.block(64);
    EXPECT_EQ(h.notes().heldTotal, 0);
    EXPECT_EQ(h.notes().eventsInUse(), 0);

    // More events before one block than the pool holds: the rest (here all of key 80) are left
    // out (no heap), and counted nowhere. A key struck again while down is counted once.
    EngineHarness flood;
    for (int i = 0; i < NoteEngine::kEventPoolSize; ++i)
        flood.noteOn(48 + i % 25, i % 64);
    for (int i = 0; i < 100; ++i)
        flood.noteOn(80, i % 64);
    EXPECT_EQ(flood.notes().eventsInUse(), NoteEngine::kEventPoolSize);
    flood.block(64);
    EXPECT_EQ(flood.notes().heldTotal, 25);
    EXPECT_EQ(flood.notes().held[1][80], 0);
    EXPECT_EQ(flood.notes().eventsInUse(), 0);
}

} // namespace

// A key that is down gets a note-on and a note-off at one sample (a retrigger, or a note of no
// length from a sequencer): the note-off came last, so the key is up afterwards and leaves the
// arpeggio, also when the key was released at that sample before. Another key stays down.
TEST(NoteInput, ANoteOffAfterANoteOnOfTheSameKeyAtOneSampleReleasesTheKey) {
    struct Case {
        const char* name;
        bool releasedFirst;
    };
    for (const Case& c : {Case{"on, off", false}, Case{"off, on, off", true}}) {
        SCOPED_TRACE(c.name);
        KeyAreaHarness h;
        h.press(60, 0);
        h.press(64, 0);
        const long at = 4 * KeyAreaHarness::kSixteenth + 1000;
        if (c.releasedFirst) h.release(60, at);
        h.press(60, at);
        h.release(60, at);
        h.runTo(at + 8 * KeyAreaHarness::kSixteenth);
        for (const Heard& heard : h.heardBetween(at, at + 8 * KeyAreaHarness::kSixteenth))
            EXPECT_FALSE(heard.on && heard.key == 60) << heard;
        EXPECT_EQ(h.area()->getNoteCount(), 1);
        EXPECT_TRUE(h.area()->hasNote(64));
        EXPECT_TRUE(h.noNoteEndsTwice());
    }
}

namespace {

// A key struck again while hold bypass passes new notes on: its note-off is passed on too, and
// still reaches the key area that took the first strike, which would otherwise hold the key for
// good.
TEST(NoteInput, ANoteOffPassedOnStillReleasesTheKeyAreaThatTookTheKeyBefore) {
    EngineHarness h;
    PatternEngine* area = h.engine.patternManager->getPattern(0);
    EXPECT_EQ(h.noteOn(60, 0), 2);
    h.block(64);
    area->setHoldMode(true);
    area->setHoldBypassMode(true);
    h.block(64);
    EXPECT_EQ(h.noteOn(60, 0), 0); // passed on by the bypass
    h.block(64);
    area->setHoldMode(false);
    h.block(64);
    ASSERT_EQ(area->getNoteCount(), 1);
    EXPECT_FALSE(h.noteOff(60, 0)); // passed on, like its note-on
    h.block(64);
    EXPECT_EQ(area->getNoteCount(), 0);
    EXPECT_EQ(h.notes().heldTotal, 0);
}

} // namespace

namespace {

// A block's input events sound as a host that hands them over in offset order makes them sound,
// whatever order they come in. Each case plays one block's events in every arrival order: the
// musician hears the same every time, and once the keys still down go up, nothing plays and
// nothing stays counted.
TEST(NoteInput, ABlockSoundsTheSameInEveryArrivalOrder) {
    struct Event {
        bool on;
        int key;
        long sample; // absolute before the block, an offset into it in the block
    };
    struct Case {
        const char* name;
        int arpOnNoteCount;
        bool offUntilKeyAreaOn; // the key area is switched on at kKeyAreaOn
        std::vector<Event> before;
        std::vector<Event> block;  // at distinct offsets
        std::vector<int> heard;    // the keys played after the block
        std::vector<int> stayDown; // the keys the player still holds after it
    };
    constexpr long kKeyAreaOn = 2048;
    constexpr long kBlockAt = 8192;
    constexpr long kRelease = kBlockAt + 6 * KeyAreaHarness::kSixteenth;
    constexpr long kEnd = kRelease + 6 * KeyAreaHarness::kSixteenth;
    const Case cases[] = {
        {"a note-off ahead of its key's note-on",
         1,
         false,
         {{true, 48, 0}},
         {{true, 60, 300}, {false, 60, 200}},
         {48, 60},
         {48, 60}},
        {"a note-off after its key's note-on",
         1,
         false,
         {{true, 48, 0}},
         {{true, 60, 100}, {false, 60, 400}},
         {48},
         {48}},
        {"a key released and struck again",
         1,
         false,
         {{true, 48, 0}, {true, 60, 0}},
         {{false, 60, 100}, {true, 60, 300}},
         {48, 60},
         {48, 60}},
        {"a key passed through before its key area came on, struck and released",
         1,
         true,
         {{true, 67, 0}, {true, 48, 3000}},
         {{false, 67, 200}, {true, 67, 139}},
         {48},
         {48}},
        {"a key released before the note-count gate opens",
         2,
         false,
         {},
         {{true, 60, 100}, {false, 60, 200}, {true, 64, 300}},
         {},
         {64}},
        {"a key released after the note-count gate opened",
         2,
         false,
         {},
         {{true, 60, 100}, {true, 64, 300}, {false, 60, 400}},
         {64},
         {64}},
        {"a key held back in an earlier block, released after the gate opened",
         2,
         false,
         {{true, 60, 300}},
         {{true, 64, 12}, {false, 60, 50}},
         {64},
         {64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first arrival order is the offset order.
        std::vector<Event> events = c.block;
        std::sort(events.begin(), events.end(),
                  [](const Event& a, const Event& b) { return a.sample < b.sample; });
        std::vector<size_t> order(events.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::vector<Heard> inOffsetOrder;
        bool first = true;
        do {
            KeyAreaHarness h;
            h.area()->arpOnNoteCount = c.arpOnNoteCount;
            if (c.offUntilKeyAreaOn) h.area()->activate(false);
            for (const Event& e : c.before) {
                if (c.offUntilKeyAreaOn && e.sample >= kKeyAreaOn && h.blockStart < kKeyAreaOn) {
                    h.runTo(kKeyAreaOn);
                    h.area()->activate(true);
                }
                h.runTo(e.sample - e.sample % 512);
                if (e.on)
                    h.press(e.key, e.sample);
                else
                    h.release(e.key, e.sample);
            }
            for (size_t i : order) {
                const Event& e = events[i];
                if (e.on)
                    h.press(e.key, kBlockAt + e.sample);
                else
                    h.release(e.key, kBlockAt + e.sample);
            }
            h.runTo(kRelease);
            std::vector<int> played;
            for (const Heard& heard : h.heardBetween(kBlockAt + 512, kRelease))
                if (heard.on && std::find(played.begin(), played.end(), heard.key) == played.end())
                    played.push_back(heard.key);
            std::sort(played.begin(), played.end());
            EXPECT_EQ(played, c.heard);
            for (int key : c.stayDown)
                h.release(key, kRelease);
            h.runTo(kEnd);
            EXPECT_THAT(h.heardBetween(kRelease + 1, kEnd), IsEmpty());
            EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
            EXPECT_TRUE(h.everyNoteEndsOnce());
            if (first)
                inOffsetOrder = h.listener.heard;
            else
                EXPECT_EQ(h.listener.heard, inOffsetOrder);
            first = false;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

} // namespace
