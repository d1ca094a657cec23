#include "EngineHarness.h"
#include "KeyAreaHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct ZoneHarness : EngineHarness {
    ZoneHarness() { engine.viewManager->setViews(&controller, nullptr); }
    ControlZone& zone() { return *engine.controlZone; }
    RecordingController controller{&log};
};

TEST(ControlZone, DefaultKeysAreNamedAfterTheirCommands) {
    struct Case {
        int key;
        const char* name;
    };
    const Case
        cases[] =
            {
                {12, "order"}, {13, "chordmemory"}, {19, "shift"},     {20, "seq"}, {21, ""},
                {22, ""}, // the preset steps have no keyword
                {23, "hold"},  {24, "pattern1"},    {35, "pattern12"}, {11, ""},    {36, ""},
                {-1, ""},      {128, ""},
            };
    ZoneHarness h;
    for (const Case& c : cases)
        EXPECT_EQ(h.zone().getControlZoneControlNameForKey(c.key), c.name) << "key " << c.key;
    EXPECT_EQ(h.zone().keywords.size(), 28u); // asking for names adds nothing to the table
}

// Ids as the control-zone file sets them, including ids the file reader never makes.
TEST(ControlZone, EveryCommandIdReachesItsViewEventAndHasItsName) {
    struct Case {
        int id;
        const char* expected; // null: no command
        const char* name;
    };
    const Case cases[] = {
        {0, nullptr, ""},
        {1, "toggle lane 0", "order"},
        {8, "toggle lane 7", "shift"},
        {9, "toggle lane 8", "seq"},
        {10, "previous preset", ""},
        {11, "next preset", ""},
        {12, "toggle hold", "hold"},
        {13, "toggle hold bypass", "holdbypass"},
        {14, "all notes off", "panic"},
        {15, "current pattern 0", "pattern1"},
        {30, "current pattern 15", "pattern16"},
        {31, nullptr, ""},
        {-1, nullptr, ""},
        {1000, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZoneHarness h;
        h.zone().keyIds[5] = c.id; // key 17
        EXPECT_EQ(h.zone().incomingNote(17, 100), 1);
        if (c.expected)
            EXPECT_THAT(h.log, ElementsAre(c.expected));
        else
            EXPECT_THAT(h.log, IsEmpty());
        EXPECT_EQ(h.zone().getControlZoneControlNameForKey(17), c.name);
    }
}

TEST(ControlZone, AZoneKeyNeverReachesAKeyAreaOnItsRange) {
    ZoneHarness h;
    h.keyArea(0, 1, 24, 46); // the default range of the first key area
    EXPECT_EQ(h.noteOn(30, 10), 1);
    EXPECT_EQ(h.noteOn(40, 20), 2);
    h.block(64);
    EXPECT_FALSE(h.noteOff(30, 0)); // the zone key's note-off is not the engine's either
    h.block(64);
    EXPECT_THAT(h.take(), ElementsAre("current pattern 6", "on 40 at 20 vel 100 ch 1", "piece 20 1 20",
                                      "piece 21 43 21", "started", "piece 64 64 0"));
    EXPECT_EQ(h.engine.patternManager->getPattern(0)->getNoteCount(), 1);
    EXPECT_EQ(h.notes().held[1][30], 0);
    EXPECT_EQ(h.notes().heldTotal, 1);
}

TEST(ControlZone, AShortenedZoneStillTakesItsKeysWithoutACommand) {
    ZoneHarness h;
    h.zone().lowKey = 20;
    h.zone().highKey = 30;
    EXPECT_EQ(h.zone().incomingNote(31, 100), 0);
    EXPECT_EQ(h.zone().incomingNote(15, 100), 1); // below the zone's low key: consumed, no command
    EXPECT_THAT(h.log, IsEmpty());
    EXPECT_EQ(h.zone().incomingNote(30, 100), 1);
    EXPECT_THAT(h.log, ElementsAre("current pattern 6"));
}

// Program changes select key area program / 12 and its pattern program mod 12.
struct ProgramHarness : KeyAreaHarness {
    ProgramHarness() {
        engine.viewManager->setViews(&controller, nullptr);
        setUp(1, 2, 36, 96);
        for (int p = 0; p < PatternStepper::kPatterns; ++p)
            stepper(0)->setPatternLength(p, 16);
    }
    ControlZone& zone() { return *engine.controlZone; }
    // A chord held from the start, playing into its fourth step.
    void playChord() {
        press(60, 0);
        press(64, 0);
        runTo(3 * KeyAreaHarness::kSixteenth + 1024);
        log.clear();
    }
    Log log;
    RecordingController controller{&log};
};

TEST(ControlZone, AProgramChangeSelectsKeyAreaAndPattern) {
    struct Case {
        const char* name;
        bool playing; // key area 0 plays a chord
        int sync;
        int program;
        const char* event;
        int area;
        int patternNow; // the key area's pattern right after the change
        int pendingLength;
    };
    const Case cases[] = {
        {"another key area, idle: at once", false, 0, 13, "key area 1 pattern 1", 1, 1, -1},
        {"the shown key area, idle: at once", false, 0, 5, "current pattern 5", 0, 5, -1},
        {"the last program", false, 0, 47, "key area 3 pattern 11", 3, 11, -1},
        {"playing: at the end of the pattern", true, 0, 5, "key area 0 pattern 5", 0, 0, 16},
        {"playing, sync 4: after four steps", true, 4, 5, "key area 0 pattern 5", 0, 0, 4},
        {"playing, its own pattern: nothing waits", true, 4, 0, "current pattern 0", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness h;
        if (c.playing) h.playChord();
        h.zone().sync = c.sync;
        h.zone().changePatternViaProgramChange(c.program);
        EXPECT_THAT(h.log, ElementsAre(c.event));
        EXPECT_EQ(h.area(c.area)->getCurrentKeyAreaPattern(), c.patternNow);
        EXPECT_EQ(h.area(c.area)->pendingChange, c.pendingLength >= 0);
        if (c.pendingLength >= 0) {
            EXPECT_EQ(h.area(c.area)->pendingPattern, c.program % 12);
            EXPECT_EQ(h.area(c.area)->pendingLength, c.pendingLength);
        }
    }
}

// While the key area plays, the chosen pattern (here an octave up) takes over at the step
// boundary the zone's sync gives: every `sync` steps of the pattern, or at its end for "Next".
TEST(ControlZone, AProgramChangeWhilePlayingSwitchesAtTheSyncStep) {
    struct Case {
        int sync;
        int switchStep;
    };
    for (const Case& c : {Case{4, 4}, Case{8, 8}, Case{0, 16}}) {
        SCOPED_TRACE(c.sync);
        ProgramHarness h;
        h.stepper(0)->setTranspose(5, 12);
        h.playChord();
        h.zone().sync = c.sync;
        h.zone().changePatternViaProgramChange(5);
        h.runTo(20 * KeyAreaHarness::kSixteenth);
        for (const Heard& note : h.noteOns()) {
            if (note.sample >= 20 * KeyAreaHarness::kSixteenth) continue;
            EXPECT_EQ(note.key >= 72, note.sample >= c.switchStep * KeyAreaHarness::kSixteenth) << note;
        }
        EXPECT_THAT(h.log, ElementsAre("key area 0 pattern 5", "current pattern 5"));
        EXPECT_EQ(h.area(0)->getCurrentKeyAreaPattern(), 5);
    }
}

TEST(ControlZone, ProgramsOutsideTheFourKeyAreasSelectNothing) {
    ProgramHarness h;
    for (int program : {48, 100, 127, -1}) {
        h.zone().changePatternViaProgramChange(program);
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ(h.area(a)->getCurrentKeyAreaPattern(), 0);
    }
    EXPECT_THAT(h.log, IsEmpty());
}

} // namespace

namespace {

// The engine's reports reach the step editor and the controller at the moment they happen, on
// the audio thread, in the order a musician would see them: playing notes shown and hidden, a
// zone key's command between them, the editor emptied when the chord is let go.
TEST(ViewEvents, APlayingKeyAreaAndAZoneKeyReportInOrder) {
    KeyAreaHarness h;
    Log log;
    RecordingController controller(&log);
    RecordingStepEditor editor(&log);
    h.engine.viewManager->setViews(&controller, &editor);
    h.press(60, 0);
    h.press(64, 0);
    h.press(12, 7000); // the zone's "order" key
    h.release(12, 7100);
    h.release(60, 14000);
    h.release(64, 14000);
    h.runTo(20000);
    const Log playing(log.begin(), log.begin() + std::min<long>(7, static_cast<long>(log.size())));
    EXPECT_THAT(playing, ElementsAre("show 60 step 0", "hide 60 step 0", "show 64 step 1", "toggle lane 0",
                                     "hide 64 step 1", "show 60 step 2", "hide 60 step 2"));
    // The key area and the stop sequence each empty the editor (the stop sequence stops every
    // key area); nothing else follows.
    const Log released(log.begin() + static_cast<long>(playing.size()), log.end());
    EXPECT_THAT(released, ::testing::AllOf(::testing::Not(IsEmpty()), ::testing::Each("empty")));
}

} // namespace
