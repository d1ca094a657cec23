/*
 * Routes view-manager events and control-zone keys into recording receivers that append one line
 * each to the harness log, and checks the pattern manager's bounds. ViewHarness installs a
 * recording controller and step editor through setViews; an event sent before that point logs
 * nothing. Each case builds a fresh harness, so the log holds only that case's lines. Events 0 and
 * 1 receive a NoteOutAction pointer; every other event receives a pointer to an int.
 */
#include "EngineHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The action's key 60 and step 3 are what the show and hide lines report. The receivers are
// members, so they exist before the constructor body passes their addresses to setViews.
struct ViewHarness : EngineHarness {
    ViewHarness() {
        action.key = 60;
        action.step = 3;
        engine.viewManager->setViews(&controller, &stepEditor);
    }
    RecordingController controller{&log};
    RecordingStepEditor stepEditor{&log};
    NoteOutAction action;
};

// Event 12 splits its int into a key area and a pattern: the expected lines fit 30 = 2·12 + 6 and
// 47 = 3·12 + 11.
TEST(ViewManager, EveryEventReachesItsReceiver) {
    struct Case {
        int event;
        int number; // the int the event points at, when it carries one
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "show 60 step 3"},          {1, 0, "hide 60 step 3"}, {2, 0, "empty"},
        {3, 0, "current pattern 5"}, // the pattern of the key area the editor shows
        {4, 0, "chord preset loaded"},     {5, 0, "next preset"},    {6, 0, "previous preset"},
        {7, 9, "current pattern 9"},       {8, 4, "toggle lane 4"},  {9, 0, "toggle hold"},
        {10, 0, "toggle hold bypass"},     {11, 0, "all notes off"}, {12, 30, "key area 2 pattern 6"},
        {12, 47, "key area 3 pattern 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ViewHarness h;
        // Patterns 0 and 2 get key-area patterns 1 and 5, and current pattern 2 makes event 3
        // report 5. applyRequests is called directly because no audio block runs to apply the
        // requests.
        h.engine.patternManager->getPattern(0)->setKeyAreaPattern(1);
        h.engine.patternManager->getPattern(2)->setKeyAreaPattern(5);
        h.engine.patternManager->applyRequests(); // no block runs
        h.engine.patternManager->setCurrentPattern(2);
        int number = c.number;
        // The int is copied so the case table can stay const while the event receives a writable
        // pointer.
        void* data = c.event <= 1 ? static_cast<void*>(&h.action) : static_cast<void*>(&number);
        h.engine.viewManager->viewEvent(c.event, data);
        EXPECT_THAT(h.log, ElementsAre(c.expected));
    }
}

// Each of these numbers lies outside events 0 to 12, which the case table covers, so none of them
// reaches a receiver.
TEST(ViewManager, EventsWithoutARowDoNothing) {
    ViewHarness h;
    int channel = 1;
    for (int event : {-1, 13, 14, 15, 1000})
        h.engine.viewManager->viewEvent(event, &channel);
    EXPECT_THAT(h.log, IsEmpty());
}

// Without setViews, no event from -1 to 15 may log anything, including the ones that normally
// reach a receiver.
TEST(ViewManager, EventsBeforeTheReceiversAreSetDoNothing) {
    EngineHarness h;
    NoteOutAction action;
    int number = 3;
    for (int event = -1; event <= 15; ++event)
        h.engine.viewManager->viewEvent(event, event <= 1 ? static_cast<void*>(&action) : &number);
    EXPECT_THAT(h.log, IsEmpty());
}

// The expected lines fit keys 12 to 20 toggling lanes 0 to 8 and keys 24 to 35 selecting patterns
// 0 to 11. Key 5 is taken without sending a command, and key 36 is not taken at all.
TEST(ViewManager, ZoneKeysSendTheirDefaultCommands) {
    struct Case {
        int key;
        int consumed;
        const char* expected; // null: no command
    };
    const Case cases[] = {
        {12, 1, "toggle lane 0"},      {20, 1, "toggle lane 8"}, {21, 1, "previous preset"},
        {22, 1, "next preset"},        {23, 1, "toggle hold"},   {24, 1, "current pattern 0"},
        {35, 1, "current pattern 11"}, {5, 1, nullptr},          {36, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ViewHarness h;
        EXPECT_EQ(h.engine.controlZone->incomingNote(c.key, 1), c.consumed);
        if (c.expected)
            EXPECT_THAT(h.log, ElementsAre(c.expected));
        else
            EXPECT_THAT(h.log, IsEmpty());
    }
}

// Key 30 lies among the pattern keys, yet a disabled zone neither takes it nor logs anything.
TEST(ViewManager, ADisabledZoneTakesNoKey) {
    ViewHarness h;
    h.engine.controlZone->enabled = false;
    EXPECT_EQ(h.engine.controlZone->incomingNote(30, 1), 0);
    EXPECT_THAT(h.log, IsEmpty());
}

// Out-of-range indices give null, and setCurrentPattern(7) leaves key area 3 current and shown.
TEST(PatternManager, AnswersOnlyForItsFourKeyAreas) {
    EngineHarness h;
    PatternManager* manager = h.engine.patternManager;
    EXPECT_EQ(manager->getPattern(-1), nullptr);
    EXPECT_EQ(manager->getPattern(4), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manager->getPattern(i)->index, i);
    manager->setCurrentPattern(3);
    manager->setCurrentPattern(7);
    EXPECT_EQ(manager->currentKeyArea, 3);
    EXPECT_TRUE(manager->getPattern(3)->shown);
    EXPECT_FALSE(manager->getPattern(0)->shown);
}

} // namespace
