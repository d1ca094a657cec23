/*
 * Tests the editor's command parameters, key shortcuts, copy and paste menus, MIDI learn,
 * overlays, settings switches and preset buttons, each on a fresh Editor harness. A test writes
 * parameters with setParam or ParamChanged, picks menu items with menu, sends key codes with key
 * and feeds MIDI through plug.in, then reads state back with param or the views. Work that is
 * deferred is flushed before checking: g->OnTimer is the editor's tick, and waitUntilIdle drains
 * the preset worker.
 */
#include "EditorHarness.h"

#include "ChordMemory.h"
#include "ControlManager.h"
#include "ControlZone.h"
#include "CopyPasteManager.h"
#include "IKeyboardControl.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "PresetBoxes.h"
#include "PresetLoader.h"
#include "SupportFolder.h"
#include "UIEventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using editor_harness::Editor;
using editor_harness::StubControl;

namespace {

// Used as a lane index, passed to laneValue, getControlLooper and the step-mode parameter.
constexpr int kLength = ParamMap::kLaneLength;
// Parameters that act as push buttons. The tests below loop over all of them to check that none is
// host-visible, that a release does nothing and that a restored state runs none of them.
constexpr int kMomentaryCommands[] = {ParamMap::kRandomize,   ParamMap::kCopyTool,   ParamMap::kPasteTool,
                                      ParamMap::kClearTool,   ParamMap::kPanicTool,  ParamMap::kBoxLeft,
                                      ParamMap::kBoxRight,    ParamMap::kBoxInfo,    ParamMap::kCMBoxLeft,
                                      ParamMap::kCMBoxRight,  ParamMap::kCMCopyTool, ParamMap::kCMPasteTool,
                                      ParamMap::kCMClearTool, ParamMap::kCMApply,    ParamMap::kCMInvRight,
                                      ParamMap::kCMInvLeft,   ParamMap::kBoxSettings};

// Key codes of the editor.
int digitKey(int d) {
    // Digits sit at codes 5 to 14, so digit 4 is code 9 and digit 0 is code 5.
    return 5 + d;
}
// Letters follow the digits from 15, so 'a' is 15 and 'u' is 15 + 20 = 35.
int letterKey(char c) {
    return 15 + (c - 'a');
}

// Goes through the step's control, not the parameter, so the edit takes the path a user edit
// takes. The plain value is first turned into the parameter's normalized range.
void editStep(Editor& e, int k, int p, int lane, int s, double value) {
    IControl* c = e.stepEntry(k, p, lane, s);
    c->SetValueFromUserInput(c->GetParam()->GetNormalized(value));
}

// Reads the stored parameter of key area k, pattern p, lane and step s, not what a control shows.
double stepValue(const Editor& e, int k, int p, int lane, int s) {
    return e.param(ParamMap::laneValue(k, p, lane, s));
}

// Looks only at key area 0, pattern 0. It is true only if every one of the kSteps steps equals
// value, so a value of 0 means the lane was never written.
bool laneAt(const Editor& e, int lane, double value) {
    for (int s = 0; s < ParamMap::kSteps; ++s)
        if (stepValue(e, 0, 0, lane, s) != value) return false;
    return true;
}

// What the next block sends for a pending all-notes-off: controller 123 on every channel.
bool panicSent(Editor& e) {
    e.plug.block();
    for (const IMidiMsg& m : e.plug.take())
        if (m.StatusMsg() == IMidiMsg::kControlChange && m.mData1 == IMidiMsg::kAllNotesOff) return true;
    return false;
}

// Sets the loop straight on the pattern's looper, bypassing the editor, so a later paste can be
// shown to overwrite it.
void setLoop(Editor& e, int k, int p, int lane, int start, int end) {
    ControlLooper* l = e.halvo.keyArea(k)->getStepper()->getControlLooper(p, lane);
    l->setRange(start, end);
}

// Returned as a pair so results compare directly with make_pair.
std::pair<int, int> loopOf(Editor& e, int k, int p, int lane) {
    const ControlLooper* l = e.halvo.keyArea(k)->getStepper()->getControlLooper(p, lane);
    return {l->getStart(), l->getEnd()};
}

// Records what the information panel is given.
class FakeInfo : public PresetInfoView {
public:
    // Keeps only name and author, joined by a slash, so the tests can check both were passed.
    void setData(char* name, char* author, char*, char*) override {
        texts = std::string(name) + "/" + author;
    }
    // Counts how often the panel is asked to measure itself again; the tests expect one per
    // opening.
    void resetMeasuredHeight() override { ++measures; }
    std::string texts;
    int measures = 0;
};

// The information panel records what it is given; the preset is "Bells" by "Ana".
void showBellsByAnaIn(Editor& e, FakeInfo& info) {
    // The panel is a local of the calling test, so it has to outlive every use within that test.
    e.halvo.editor.presetInfo = &info;
    // snprintf bounded by the buffer size truncates rather than overruns.
    std::snprintf(e.halvo.presetName, sizeof e.halvo.presetName, "%s", "Bells");
    std::snprintf(e.halvo.presetAuthor, sizeof e.halvo.presetAuthor, "%s", "Ana");
}

} // namespace

// Every command index lies at or above both host-visible limits and is a command. Lock gate and
// resize are checked as parameters that are not commands.
TEST(EditorCommands, NoCommandIsHostAutomatable) {
    for (int idx : kMomentaryCommands) {
        EXPECT_GE(idx, ParamMap::kHostVisibleVST3) << idx;
        EXPECT_GE(idx, ParamMap::kHostVisibleAU) << idx;
        EXPECT_TRUE(Halvo::isCommand(idx)) << idx;
    }
    EXPECT_FALSE(Halvo::isCommand(ParamMap::kLockGate));
    EXPECT_FALSE(Halvo::isCommand(ParamMap::kResize));
}

// A value of 0 is a release, so sending it to every command leaves the lane zero, the panels
// hidden and no panic. The final press of 1 shows the lane can change, so the first check means
// something.
TEST(EditorCommands, AReleasedCommandOnlyPassesThroughTheRouter) {
    Editor e;
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneChord);
    for (int idx : kMomentaryCommands)
        e.halvo.ParamChanged(idx, 0.0);
    EXPECT_TRUE(laneAt(e, ParamMap::kLaneChord, 0));
    EXPECT_TRUE(e.settingsPanel->hidden);
    EXPECT_TRUE(e.infoPanel->hidden);
    EXPECT_FALSE(panicSent(e));
    e.halvo.ParamChanged(ParamMap::kRandomize, 1.0);
    EXPECT_FALSE(laneAt(e, ParamMap::kLaneChord, 0));
}

// The state is saved with every command and resize held at 1. After the restore, the gate value of
// 40 shows the state was applied. The zero lane, the hidden panels, the unchanged height of 600,
// no panic, no preset load and the chord key still set show that no command ran, and each command
// reads back 0.
TEST(EditorCommands, ARestoreHoldingEveryCommandPressedRunsNoneAndAppliesTheState) {
    Editor e;
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneChord);
    e.setParam(ParamMap::pattern(ParamMap::kGate, 0, 0), 40);
    e.halvo.getEngine().chordMemory->setCurrentSlot(0);
    e.halvo.getEngine().chordMemory->enableKeyInChord(0, 4, true);
    for (int idx : kMomentaryCommands)
        e.halvo.GetParam(idx)->SetNormalized(1.0);
    e.halvo.GetParam(ParamMap::kResize)->SetNormalized(1.0);
    ByteChunk chunk;
    ASSERT_TRUE(e.halvo.SerializeState(&chunk));
    for (int idx : kMomentaryCommands)
        e.halvo.GetParam(idx)->SetNormalized(0.0);
    e.setParam(ParamMap::pattern(ParamMap::kGate, 0, 0), 0);

    ASSERT_EQ(e.halvo.UnserializeState(&chunk, 0, false), 1);
    e.g->OnTimer();
    EXPECT_EQ(e.param(ParamMap::pattern(ParamMap::kGate, 0, 0)), 40);
    EXPECT_TRUE(laneAt(e, ParamMap::kLaneChord, 0)) << "randomize ran";
    EXPECT_TRUE(e.settingsPanel->hidden);
    EXPECT_TRUE(e.infoPanel->hidden);
    EXPECT_EQ(e.g->Height(), 600);
    EXPECT_FALSE(panicSent(e));
    EXPECT_FALSE(e.halvo.isLoadingPreset());
    EXPECT_TRUE(e.halvo.getEngine().chordMemory->isChordKeyEnabled(0, 4)) << "a chord command ran";
    for (int idx : kMomentaryCommands)
        EXPECT_EQ(e.param(idx), 0.0) << idx;
}

// Starting at 600, three presses of 1 give 432, 600 and 432. The first 0 leaves 600 and the second
// keeps it. The width stays 800 throughout.
TEST(EditorCommands, ResizeSwitchesBetweenTheTwoHeightsOnTheEditorsTick) {
    Editor e;
    struct Press {
        double value;
        int height;
    };
    const Press presses[] = {{1, 432}, {1, 600}, {1, 432}, {0, 600}, {0, 600}};
    for (const Press& p : presses) {
        e.halvo.ParamChanged(ParamMap::kResize, p.value);
        e.g->OnTimer();
        EXPECT_EQ(e.g->Height(), p.height) << p.value;
        EXPECT_EQ(e.g->Width(), 800);
    }
    // Two presses before a tick come back to where they started.
    e.halvo.ParamChanged(ParamMap::kResize, 1);
    e.halvo.ParamChanged(ParamMap::kResize, 1);
    e.g->OnTimer();
    EXPECT_EQ(e.g->Height(), 600);
}

// 'a' and 'q' both give mode 0, and 'w' and 'z' both give 1; 'e' through 'o' give 2 through 8.
// Digits 1 to 4 pick patterns 0 to 3 and store the choice in key area 0. Digit 6 selects the
// select tool and digit 5 the draw tool.
TEST(EditorCommands, KeysChooseStepModesPatternsAndTools) {
    struct Case {
        char key;
        int mode;
    };
    const Case modes[] = {{'a', 0}, {'q', 0}, {'w', 1}, {'z', 1}, {'e', 2}, {'r', 3},
                          {'t', 4}, {'y', 5}, {'u', 6}, {'i', 7}, {'o', 8}};
    Editor e;
    for (const Case& c : modes) {
        // The mode is first set to a value other than the expected one (4, or 5 when 4 is
        // expected), so each key must change it.
        e.setParam(ParamMap::kPatternStepMode, c.mode == 4 ? 5 : 4);
        e.key(letterKey(c.key));
        EXPECT_EQ(e.param(ParamMap::kPatternStepMode), c.mode) << c.key;
        EXPECT_EQ(e.view->editBarMode, c.mode) << c.key;
    }
    for (int d = 1; d <= 4; ++d) {
        e.key(digitKey(d));
        EXPECT_EQ(e.view->currentPattern, d - 1) << d;
        EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0)), d - 1) << d;
    }
    e.key(digitKey(6));
    EXPECT_EQ(e.view->drawMode, kDrawModeSelect);
    e.key(digitKey(5));
    EXPECT_EQ(e.view->drawMode, kDrawModeDraw);
    // 0 and 4 lie below the digits, 16 is 'b', 41 is just past 'z' and 60 is further on. keyDown
    // reports each as not handled.
    for (int unhandled : {0, 4, 16, 41, 60})
        EXPECT_FALSE(e.halvo.keyDown(unhandled)) << unhandled;
}

TEST(EditorCommands, KeysRandomizeCopyPasteAndClearALane) {
    Editor e;
    // 'u' picks mode 6, and the checks that follow read the div lane. Digit 7 randomizes the shown
    // lane.
    e.key(letterKey('u'));
    e.key(digitKey(7));
    EXPECT_FALSE(laneAt(e, ParamMap::kLaneDiv, 0));
    // Before the copy, records per step the sum of pattern 3's and pattern 0's div values. After
    // the copy (digit 9), the switch to pattern 3 (digit 4) and the paste (digit 0), pattern 3
    // must equal that sum.
    std::vector<double> randomized;
    for (int s = 0; s < ParamMap::kSteps; ++s)
        randomized.push_back(stepValue(e, 0, 3, ParamMap::kLaneDiv, s) +
                             stepValue(e, 0, 0, ParamMap::kLaneDiv, s));
    e.key(digitKey(9));
    e.key(digitKey(4));
    e.key(digitKey(0));
    for (int s = 0; s < ParamMap::kSteps; ++s)
        EXPECT_EQ(stepValue(e, 0, 3, ParamMap::kLaneDiv, s), randomized[s]) << s;
    // Digit 8 clears the shown lane, which is now pattern 3.
    e.key(digitKey(8));
    for (int s = 0; s < ParamMap::kSteps; ++s)
        EXPECT_EQ(stepValue(e, 0, 3, ParamMap::kLaneDiv, s), 0) << s;
}

// Menu item 0 arms learning for the volume knob, and controller 20 binds to it. On a step, item 1
// arms that step and item 2 removes only the step's own binding. Item 1 on the knob clears
// controller 20 and also 22, which was learned to a step, and it cancels any pending learn.
TEST(EditorCommands, MidiUnlearnFromAKnobForgetsEveryControllerFromAStepOnlyItsOwn) {
    Editor e;
    // Learn the volume knob to controller 20, then step 5 of the shown lane to controller 21.
    e.menu(e.learnMenu, 0);
    EXPECT_EQ(e.halvo.getPendingMidiLearnControl(), e.learnMenu->controlIdx);
    e.plug.in(0, 0xB0, 20, 100);
    // The step menu is used only with this second parameter set.
    e.view->secondParamIdx = ParamMap::kResetStepsMenu;
    // A point inside step 5's bar: the left edge, plus one, plus five bar pitches, plus 3 pixels.
    const int x = editor_harness::kStepEditorRect.L + 1 + 5 * PatternView::kBarPitch + 3;
    const int y = editor_harness::kStepEditorRect.T + 20;
    e.menu(e.view, 1, x, y);
    const IControl* step5 = e.stepEntry(0, 0, kLength, 5);
    EXPECT_EQ(e.halvo.getPendingMidiLearnControl(), step5->controlIdx);
    e.plug.in(0, 0xB0, 21, 127);
    EXPECT_EQ(e.param(ParamMap::midiLearnSlot(20)), e.learnMenu->controlIdx);
    EXPECT_EQ(e.param(ParamMap::midiLearnSlot(21)), step5->controlIdx);
    // The learning message is also applied, so value 127 sets step 5's length to 8.
    EXPECT_EQ(stepValue(e, 0, 0, kLength, 5), 8);

    e.menu(e.view, 2, x, y);
    EXPECT_EQ(e.param(ParamMap::midiLearnSlot(21)), -1);
    EXPECT_EQ(e.param(ParamMap::midiLearnSlot(20)), e.learnMenu->controlIdx);
    e.menu(e.view, 1, x, y);
    e.plug.in(0, 0xB0, 22, 0);
    e.menu(e.learnMenu, 1);
    for (int cc : {20, 22})
        EXPECT_EQ(e.param(ParamMap::midiLearnSlot(cc)), -1) << cc;
    EXPECT_EQ(e.halvo.getPendingMidiLearnControl(), -1);

    // A step menu away from the steps does nothing.
    e.menu(e.view, 1, x, editor_harness::kStepEditorRect.T - 30);
    EXPECT_EQ(e.halvo.getPendingMidiLearnControl(), -1);
}

// Pattern menu items are 0 copy, 1 paste and 2 paste to all. A paste onto the copy source leaves
// its swing at 0.7 but restores the loops from the clipboard. Pasting into pattern 1, and then to
// all, writes swing 0.3 and loop 4 to 9. Pattern 0, the source, keeps 0.7.
TEST(EditorCommands, PastingAPatternOntoItsSourceCopiesNothingButRestoresItsLoops) {
    Editor e;
    e.setParam(ParamMap::pattern(ParamMap::kSwing, 0, 0), 0.3);
    setLoop(e, 0, 0, kLength, 4, 9);
    e.menu(e.patternMenu, 0);
    e.setParam(ParamMap::pattern(ParamMap::kSwing, 0, 0), 0.7);
    setLoop(e, 0, 0, kLength, 0, 32);
    e.menu(e.patternMenu, 1);
    EXPECT_DOUBLE_EQ(e.param(ParamMap::pattern(ParamMap::kSwing, 0, 0)), 0.7);
    EXPECT_EQ(loopOf(e, 0, 0, kLength), std::make_pair(4, 9));

    e.key(digitKey(2));
    e.menu(e.patternMenu, 1);
    EXPECT_DOUBLE_EQ(e.param(ParamMap::pattern(ParamMap::kSwing, 0, 1)), 0.3);
    EXPECT_EQ(loopOf(e, 0, 1, kLength), std::make_pair(4, 9));
    e.menu(e.patternMenu, 2);
    for (int p = 2; p < ParamMap::kPatterns; ++p) {
        EXPECT_DOUBLE_EQ(e.param(ParamMap::pattern(ParamMap::kSwing, 0, p)), 0.3) << p;
        EXPECT_EQ(loopOf(e, 0, p, kLength), std::make_pair(4, 9)) << p;
    }
    EXPECT_DOUBLE_EQ(e.param(ParamMap::pattern(ParamMap::kSwing, 0, 0)), 0.7);
}

// The loop stored by the pattern copy (2 to 6) and the one stored by the key area copy (10 to 20)
// are kept apart. Pasting a pattern into pattern 3 gives 2 to 6, and pasting a key area into key
// area 1 gives 10 to 20.
TEST(EditorCommands, EachClipboardKeepsItsOwnLoops) {
    Editor e;
    setLoop(e, 0, 0, kLength, 2, 6);
    e.menu(e.patternMenu, 0);
    setLoop(e, 0, 0, kLength, 10, 20);
    e.menu(e.keyAreaMenu, 0);
    e.key(digitKey(4));
    e.menu(e.patternMenu, 1);
    EXPECT_EQ(loopOf(e, 0, 3, kLength), std::make_pair(2, 6));
    e.setParam(ParamMap::kKeyAreaSelection, 1);
    e.menu(e.keyAreaMenu, 1);
    EXPECT_EQ(loopOf(e, 1, 0, kLength), std::make_pair(10, 20));
}

// A paste onto the source key area leaves its hold sync at 1 but restores its loop 1 to 7. Paste
// to all gives key areas 1 to 3 hold sync 3 and that loop.
TEST(EditorCommands, KeyAreaPasteSkipsItsSourceAndPasteToAllFillsTheOthers) {
    Editor e;
    const int holdSync = ParamMap::keyArea(ParamMap::kHoldSync, 0);
    e.setParam(holdSync, 3);
    setLoop(e, 0, 5, kLength, 1, 7);
    e.menu(e.keyAreaMenu, 0);
    e.setParam(holdSync, 1);
    setLoop(e, 0, 5, kLength, 0, 32);
    e.menu(e.keyAreaMenu, 1);
    EXPECT_EQ(e.param(holdSync), 1);
    EXPECT_EQ(loopOf(e, 0, 5, kLength), std::make_pair(1, 7));

    e.menu(e.keyAreaMenu, 2);
    EXPECT_EQ(e.param(holdSync), 1);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kHoldSync, k)), 3) << k;
        EXPECT_EQ(loopOf(e, k, 5, kLength), std::make_pair(1, 7)) << k;
    }
}

// Items 3 and 4 toggle the two flags, so the first pass turns them on and the second turns them
// off. Both label texts are empty when off.
TEST(EditorCommands, KeyAreaMenuTogglesSendOnlyCCAndTriggerCM) {
    Editor e;
    for (bool on : {true, false}) {
        e.menu(e.keyAreaMenu, 3);
        e.menu(e.keyAreaMenu, 4);
        char text[64];
        e.sendOnlyCC->GetText(text, sizeof text);
        EXPECT_STREQ(text, on ? "Sending only CC" : "");
        e.triggerCM->GetText(text, sizeof text);
        EXPECT_STREQ(text, on ? "Trigger CM" : "");
        EXPECT_EQ(e.halvo.keyArea(0)->sendOnlyCC, on);
        EXPECT_EQ(e.halvo.keyArea(0)->chordMemoryTrigger, on);
        EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kSendCC, 0)), on ? 1 : 0);
        EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kCMTrigger, 0)), on ? 1 : 0);
    }
}

// Item 3 copies step 3's value of 6. With the selection tool it goes to steps 10 to 12 inclusive,
// and the rest keep 1. With the draw tool it goes to every step. Item 0 turns the looper off, and
// item 4 resets the lane to 1.
TEST(EditorCommands, StepMenuCopiesAStepToTheSelectionOrToAll) {
    Editor e;
    e.view->secondParamIdx = ParamMap::kResetStepsMenu;
    e.setParam(ParamMap::kPatternStepMode, kLength);
    editStep(e, 0, 0, kLength, 3, 6);
    const int x = editor_harness::kStepEditorRect.L + 1 + 3 * PatternView::kBarPitch + 3;
    const int y = editor_harness::kStepEditorRect.T + 20;
    e.setParam(ParamMap::kSelectionTool, 1);
    e.view->selectionStart = 10;
    e.view->selectionEnd = 12;
    e.menu(e.view, 3, x, y);
    for (int s = 0; s < ParamMap::kSteps; ++s)
        EXPECT_EQ(stepValue(e, 0, 0, kLength, s), s == 3 || (s >= 10 && s <= 12) ? 6 : 1) << s;
    e.setParam(ParamMap::kDrawTool, 1);
    e.menu(e.view, 3, x, y);
    EXPECT_TRUE(laneAt(e, kLength, 6));

    PatternStepper* stepper = e.halvo.keyArea(0)->getStepper();
    EXPECT_TRUE(stepper->isControlLooperEnabled(0, kLength));
    e.menu(e.view, 0, x, y);
    EXPECT_FALSE(stepper->isControlLooperEnabled(0, kLength));
    e.menu(e.view, 4, x, y);
    EXPECT_TRUE(laneAt(e, kLength, 1));
}

// The paste goes to the selected slot 3, so the keyboard is shown slot 3 and marked dirty. The
// clear then removing key 7 from slot 3 shows the paste had put it there.
TEST(EditorCommands, ChordCommandsRedrawTheKeyboardWithTheSelectedSlot) {
    Editor e;
    IKeyboardControl* keyboard = e.keyboard;
    e.setParam(ParamMap::kChordMemorySelection, 3);
    ChordMemory* chords = e.halvo.getEngine().chordMemory;
    chords->setCurrentSlot(0);
    chords->enableKeyInChord(0, 7, true);
    chords->copyChord();
    e.halvo.ParamChanged(ParamMap::kCMPasteTool, 1.0);
    EXPECT_EQ(keyboard->shownSlot, 3);
    EXPECT_TRUE(keyboard->dirty);
    e.halvo.ParamChanged(ParamMap::kCMClearTool, 1.0);
    EXPECT_FALSE(chords->isChordKeyEnabled(3, 7));
}

// HostRequestingAboutBox gives the control index of the topmost overlay, or -1 when none is open.
// About, settings and info stack in that order. Opening info passes "Bells/Ana" and measures once.
// Closing them in reverse order returns -1.
TEST(EditorCommands, OverlaysTakeTheMouseInTheirOrder) {
    Editor e;
    FakeInfo info;
    showBellsByAnaIn(e, info);
    EXPECT_EQ(e.halvo.HostRequestingAboutBox(), -1);
    e.halvo.toggleAboutBox();
    EXPECT_EQ(e.halvo.HostRequestingAboutBox(), e.aboutBox->controlIdx);
    e.halvo.ParamChanged(ParamMap::kBoxSettings, 1.0);
    EXPECT_EQ(e.halvo.HostRequestingAboutBox(), e.settingsPanel->controlIdx);
    e.halvo.ParamChanged(ParamMap::kBoxInfo, 1.0);
    EXPECT_EQ(e.halvo.HostRequestingAboutBox(), e.infoPanel->controlIdx);
    EXPECT_EQ(info.texts, "Bells/Ana");
    EXPECT_EQ(info.measures, 1);
    e.halvo.ParamChanged(ParamMap::kBoxInfo, 1.0);
    e.halvo.ParamChanged(ParamMap::kBoxSettings, 1.0);
    e.halvo.toggleAboutBox();
    EXPECT_EQ(e.halvo.HostRequestingAboutBox(), -1);
}

// The panels are the editor thread's: pressed from the audio thread (a learned controller),
// they open at the editor's next tick, and two presses before it cancel out.
TEST(EditorCommands, PanelsPressedOnTheAudioThreadToggleAtTheEditorsNextTick) {
    Editor e;
    FakeInfo info;
    showBellsByAnaIn(e, info);
    {
        // Marks the calls as coming from the audio thread while the lock is held, as inside a
        // block. One info press and two settings presses are queued.
        Halvo::AudioThreadScope audio(&e.halvo);
        IPlugBase::IMutexLock block(&e.halvo);
        e.halvo.ParamChanged(ParamMap::kBoxInfo, 1.0);
        e.halvo.ParamChanged(ParamMap::kBoxSettings, 1.0);
        e.halvo.ParamChanged(ParamMap::kBoxSettings, 1.0);
    }
    // Nothing opens before the tick: info stays hidden and is not measured. At the tick, info
    // opens and the two settings presses cancel out. A further tick with no press keeps info open.
    e.halvo.getPresetLoader()->waitUntilIdle();
    EXPECT_TRUE(e.infoPanel->hidden);
    EXPECT_EQ(info.measures, 0);
    e.g->OnTimer();
    EXPECT_FALSE(e.infoPanel->hidden);
    EXPECT_TRUE(e.settingsPanel->hidden);
    EXPECT_EQ(info.texts, "Bells/Ana");
    EXPECT_EQ(info.measures, 1);
    e.g->OnTimer();
    EXPECT_FALSE(e.infoPanel->hidden);
}

TEST(EditorCommands, TheRoutersHotSpotsToggleTheAboutBoxOpenTheLinkAndSolo) {
    Editor e;
    UIEventHandler* router = e.halvo.getRouter();
    StubControl* about = e.aboutSpot;
    StubControl* link = e.linkSpot;
    StubControl* solo = e.soloSpot;
    // Only the fourth modifier flag differs, and the test calls that one control.
    IMouseMod plain(true, false), control(true, false, false, true);
    // The about hot spot acts on mouse up, not mouse down.
    router->mouseEvent(about, 0, 0, kMouseDown, &plain);
    EXPECT_TRUE(e.aboutBox->hidden);
    router->mouseEvent(about, 0, 0, kMouseUp, &plain);
    EXPECT_FALSE(e.aboutBox->hidden);
    EXPECT_FALSE(e.aboutText->hidden);
    // The link hot spot hands its address to the harness, which records it. The address must begin
    // with https.
    router->mouseEvent(link, 0, 0, kMouseUp, &plain);
    EXPECT_EQ(e.headless->urls, std::vector<std::string>{Halvo::finlandLink()});
    EXPECT_EQ(std::string(Halvo::finlandLink()).rfind("https://", 0), 0u);

    // A control of kind 4 shows its parameter's text on a right click.
    e.setParam(ParamMap::kGlobalVolume, 127);
    e.setParam(ParamMap::pattern(ParamMap::kOctaves, 0, 0), 2);
    e.learnMenu->kind = 4;
    IMouseMod right(false, true);
    router->mouseEvent(e.learnMenu, 0, 0, kMouseDown, &plain);
    // A plain click shows pattern 0's octaves. The right click shows the volume, whose set value
    // of 127 reads as 100.
    EXPECT_EQ(e.statusText(), "Octaves: 2");
    router->mouseEvent(e.learnMenu, 0, 0, kMouseDown, &right);
    EXPECT_EQ(e.statusText(), "Global Volume: 100");

    for (int k = 0; k < 4; ++k)
        e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, k), 1);
    // A plain mouse up leaves key area 0 on. With the control modifier, only key area 2 stays on.
    router->mouseEvent(solo, 0, 0, kMouseUp, &plain);
    EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, 0)), 1);
    router->mouseEvent(solo, 0, 0, kMouseUp, &control);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, k)), k == 2 ? 1 : 0) << k;
}

TEST(EditorCommands, ACommandLearnedToAControllerWaitsForThePresetWorker) {
    Editor e;
    StubControl* randomize = e.randomizeButton;
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneChord);
    // Arms learning directly, so the next controller binds to randomize.
    e.halvo.setPendingMidiLearnControl(randomize->controlIdx);
    {
        // The audio thread's block holds the mutex: the command must not run inside it.
        IPlugBase::IMutexLock block(&e.halvo);
        // The message binds controller 30 and presses randomize. The command is handed to the
        // preset worker, so the lane is still zero while the lock is held.
        e.plug.in(0, 0xB0, 30, 127);
        EXPECT_TRUE(laneAt(e, ParamMap::kLaneChord, 0));
    }
    e.halvo.getPresetLoader()->waitUntilIdle();
    EXPECT_FALSE(laneAt(e, ParamMap::kLaneChord, 0));
    EXPECT_EQ(e.param(ParamMap::kRandomize), 1.0);
    // Randomize stays at 1 until value 0 on the same controller releases it.
    e.plug.in(0, 0xB0, 30, 0);
    EXPECT_EQ(e.param(ParamMap::kRandomize), 0.0);
}

class SettingsSwitches : public SupportFolderTest {};

TEST_F(SettingsSwitches, EveryClickWritesTheSettingsFileAndAppliesTheSwitch) {
    Editor e;
    StubControl** switches = e.settingsSwitches;
    IMouseMod left(true, false);
    std::string expected;
    for (int i = 0; i < 7; ++i) {
        switches[i]->value = 1.0;
        e.g->OnMouseDown(605, 105 + 20 * i, &left);
        expected = "";
        for (int j = 0; j < 7; ++j)
            expected += j <= i ? "true\n" : "false\n";
        EXPECT_EQ(testsupport::readFile("data/settings.crm"), expected) << i;
    }
    EXPECT_TRUE(e.halvo.noteNames);
    EXPECT_TRUE(e.halvo.getEngine().startNoteImmediately.load());
    EXPECT_TRUE(e.halvo.orderOnly);
    EXPECT_TRUE(e.halvo.transposeAsSemitones);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(e.halvo.keyArea(k)->transposeAsSemitones) << k;
    EXPECT_TRUE(e.halvo.transposeAllOutput);
    EXPECT_FALSE(e.halvo.getEngine().controlZone->enabled);
    EXPECT_TRUE(e.view->gateInSteps);
    EXPECT_TRUE(e.halvo.getRouter()->gateLengthInSteps);

    // A mouse-up counts too; the CC switches beside them write nothing.
    switches[5]->value = 0.0;
    e.g->OnMouseDown(605, 205, &left);
    e.g->OnMouseUp(605, 205, &left);
    EXPECT_TRUE(e.halvo.getEngine().controlZone->enabled);
    EXPECT_EQ(testsupport::readFile("data/settings.crm"), "true\ntrue\ntrue\ntrue\ntrue\nfalse\ntrue\n");
}

// The scene strip follows key area 0's scene switch in both directions and takes the selected key
// area.
TEST(EditorCommands, SceneModeShowsOnTheSceneStripOfTheShownKeyArea) {
    Editor e;
    for (bool on : {true, false}) {
        e.setParam(ParamMap::keyArea(ParamMap::kSceneOnOff, 0), on ? 1 : 0);
        EXPECT_EQ(e.sceneView->sequencerActive.load(), on);
    }
    e.setParam(ParamMap::kKeyAreaSelection, 3);
    EXPECT_EQ(e.sceneView->currentKeyArea.load(), 3);
}

class PresetButtons : public SupportFolderTest {};

// Alpha stores gate 40 and Beta 10, and the unsaved 25 is what remains set. Which preset comes
// first is not fixed, so the test accepts either and checks that right, right and left load one,
// then the other, then the first again. Each press waits for the worker.
TEST_F(PresetButtons, PresetButtonsStepThroughTheMenuFromTheEditorAndTheAudioThread) {
    Editor e;
    const int gate = ParamMap::pattern(ParamMap::kGate, 0, 0);
    e.setParam(gate, 40);
    ASSERT_TRUE(e.halvo.savePreset("Alpha", "", "", "", 0));
    e.setParam(gate, 10);
    ASSERT_TRUE(e.halvo.savePreset("Beta", "", "", "", 0));
    e.setParam(gate, 25);
    auto shown = [&] { return e.halvo.getMainPresetBox()->getShownName(); };
    auto press = [&](int button, bool audioThread) {
        if (audioThread) {
            Halvo::AudioThreadScope audio(&e.halvo);
            e.halvo.ParamChanged(button, 1.0);
        } else {
            e.halvo.ParamChanged(button, 1.0);
        }
        e.halvo.getPresetLoader()->waitUntilIdle();
    };
    press(ParamMap::kBoxRight, false);
    const std::string first = shown();
    ASSERT_TRUE(first == "Alpha" || first == "Beta") << first;
    EXPECT_NEAR(e.param(gate), first == "Alpha" ? 40 : 10, 1e-9);
    press(ParamMap::kBoxRight, true);
    EXPECT_NE(shown(), first);
    EXPECT_NEAR(e.param(gate), first == "Alpha" ? 10 : 40, 1e-9);
    press(ParamMap::kBoxLeft, true);
    EXPECT_EQ(shown(), first);
    EXPECT_NEAR(e.param(gate), first == "Alpha" ? 40 : 10, 1e-9);
}

// Fifths sets key 5 and Sevenths key 7. shownKey maps the shown name to its key, and 12 minus that
// key gives the other one, 12 - 5 = 7. A right press from the audio thread loads one; a left press
// loads the other.
TEST_F(PresetButtons, ChordMemoryButtonsLoadTheNextChordPresetAlsoFromTheAudioThread) {
    Editor e;
    ChordMemory* chords = e.halvo.getEngine().chordMemory;
    chords->enableKeyInChord(0, 5, true);
    ASSERT_TRUE(e.halvo.saveCMPreset("Fifths"));
    chords->resetAll();
    chords->enableKeyInChord(0, 7, true);
    ASSERT_TRUE(e.halvo.saveCMPreset("Sevenths"));
    chords->resetAll();
    auto shownKey = [&] { return e.halvo.getChordMemoryPresetBox()->getShownName() == "Fifths" ? 5 : 7; };
    {
        Halvo::AudioThreadScope audio(&e.halvo);
        e.halvo.ParamChanged(ParamMap::kCMBoxRight, 1.0);
    }
    e.halvo.getPresetLoader()->waitUntilIdle();
    const int first = shownKey();
    EXPECT_TRUE(chords->isChordKeyEnabled(0, first));
    EXPECT_FALSE(chords->isChordKeyEnabled(0, 12 - first));
    e.halvo.ParamChanged(ParamMap::kCMBoxLeft, 1.0);
    EXPECT_NE(shownKey(), first);
    EXPECT_TRUE(chords->isChordKeyEnabled(0, 12 - first));
}
