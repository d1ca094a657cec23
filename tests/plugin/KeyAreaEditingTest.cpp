/*
 * Drives a Halvo instance through the Editor harness as a user, a host and the audio thread would,
 * and checks what the editor then shows: the key area, pattern and lane, which controls are
 * hidden, the step bars, the loop bar's binding, the tools, the scene strip, the about box and the
 * status text. Steps are edited through their step entries as user input, and other parameters
 * through the harness. Copy, paste and randomize act on the shown key area and pattern. Inside an
 * AudioThreadScope, switches reach the model at once but reach the editor only at its next OnTimer
 * or OnIdle, and several tests check both sides of that boundary.
 */
#include "EditorHarness.h"

#include "ControlManager.h"
#include "CopyPasteManager.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "ViewManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using editor_harness::Editor;

namespace {

// The length lane doubles as the starting edit mode: a fresh editor's editBarMode is kLength.
constexpr int kLength = ParamMap::kLaneLength;

// Reads a null control as shown rather than dereferencing it.
bool hidden(const IControl* c) {
    return c && c->hidden;
}

// The step entry (k, p, lane, s) edited as the user would, to a plain value.
void editStep(Editor& e, int k, int p, int lane, int s, double value) {
    IControl* c = e.stepEntry(k, p, lane, s);
    // The plain value is normalized by the step's own parameter, so the step ends up wherever that
    // parameter's mapping puts it.
    c->SetValueFromUserInput(c->GetParam()->GetNormalized(value));
}

// Reads the model's plain value, not a bar, so it checks the data apart from the view.
double stepValue(const Editor& e, int k, int p, int lane, int s) {
    return e.param(ParamMap::laneValue(k, p, lane, s));
}

} // namespace

TEST(KeyAreaEditing, SelectingAKeyAreaShowsThePatternItsPatternControlHolds) {
    Editor e;
    ControlManager* cm = e.halvo.getControlManager();
    // Pattern choices are normalized over patterns 0 to 11, so 5/11 selects pattern 5; the
    // pattern-change test's 7/11 likewise selects 7.
    cm->getKeyAreaGlobalControl(1, ParamMap::kKeyAreaPatterns)->SetValueFromUserInput(5.0 / 11.0);
    // Step 3 of pattern 5's length lane gets 7, so bar 3 can prove that the editor now shows that
    // pattern.
    editStep(e, 1, 5, kLength, 3, 7.0);
    e.setParam(ParamMap::kKeyAreaSelection, 1);

    EXPECT_EQ(e.view->currentKeyArea, 1);
    EXPECT_EQ(e.view->currentPattern, 5);
    EXPECT_EQ(e.halvo.getEngine().patternManager->currentKeyArea, 1);
    EXPECT_DOUBLE_EQ(e.view->bars[3].value, 7.0);
    // Key area 0's pattern controls are hidden while key area 1's pattern 5 and global hold show.
    // In pattern 5, the gate lane's step entry stays hidden because the length lane is the edit
    // lane.
    EXPECT_TRUE(hidden(cm->getKeyAreaPatternControl(0, 0, ParamMap::kGate)));
    EXPECT_FALSE(hidden(cm->getKeyAreaPatternControl(1, 5, ParamMap::kGate)));
    EXPECT_FALSE(hidden(cm->getKeyAreaGlobalControl(1, ParamMap::kHold)));
    EXPECT_FALSE(hidden(e.stepEntry(1, 5, kLength, 0)));
    EXPECT_TRUE(hidden(e.stepEntry(1, 5, ParamMap::kLaneGate, 0)));
    // The loop bar is bound to the looper of the shown pattern's current lane.
    EXPECT_EQ(e.loop->binding().looper, e.halvo.keyArea(1)->getStepper()->getControlLooper(5, kLength));

    // The key area already shown, and key areas that do not exist, change nothing.
    e.view->currentPattern = 2;
    // currentPattern was set by hand to 2, so any re-selection would show as it returning to 5.
    // Index 1 is already shown, and 4 and -1 lie outside 0 to 3.
    for (int k : {1, 4, -1}) {
        e.halvo.selectKeyarea(k);
        EXPECT_EQ(e.view->currentKeyArea, 1) << k;
        EXPECT_EQ(e.view->currentPattern, 2) << k;
        EXPECT_FALSE(hidden(cm->getKeyAreaGlobalControl(1, ParamMap::kHold))) << k;
    }
}

TEST(KeyAreaEditing, SelectingAKeyAreaShowsItsFlagsAndItsCCLaneController) {
    Editor e;
    e.halvo.ccNumbers[2][3] = 74;
    e.setParam(ParamMap::kPatternCCSelection, 3);
    e.setParam(ParamMap::keyArea(ParamMap::kSendCC, 2), 1);
    // CC selection 3 makes the fourth CC lane the edit lane.
    EXPECT_EQ(e.view->editBarMode, ParamMap::kFirstCCLane + 3);
    e.setParam(ParamMap::kKeyAreaSelection, 2);

    // Key area 2's send-CC switch is on, so its flag reads "Sending only CC", while the triggerCM
    // control shows no text.
    char text[64];
    e.sendOnlyCC->GetText(text, sizeof text);
    EXPECT_STREQ(text, "Sending only CC");
    e.triggerCM->GetText(text, sizeof text);
    EXPECT_STREQ(text, "");
    // The teach selection holds the stored CC plus one: 74 gives 75.
    EXPECT_EQ(e.param(ParamMap::kCCTeachSelection), 75);
    EXPECT_EQ(e.view->currentKeyArea, 2);
}

TEST(KeyAreaEditing, ALaneShowsItsOwnStepSwitchesOrThoseOfTheOrderLane) {
    struct Case {
        bool orderOnly;
        int mode;
        bool orderSwitchesShown;
        bool ownSwitchesShown;
    };
    // Under orderOnly a lane shows the note-list lane's step switches instead of its own. The
    // note-list lane itself shows its switches, and the CC lane keeps its own.
    const Case cases[] = {{false, ParamMap::kLaneGate, false, true},
                          {true, ParamMap::kLaneGate, true, false},
                          {true, ParamMap::kLaneNoteList, true, true},
                          {true, ParamMap::kFirstCCLane, false, true}};
    for (const Case& c : cases) {
        Editor e;
        ControlManager* cm = e.halvo.getControlManager();
        e.halvo.orderOnly = c.orderOnly;
        e.halvo.patternDataChanged(c.mode);
        // Step 5's switch in the given lane of key area 0, pattern 0.
        auto switchOf = [&](int lane) {
            return cm->getKeyAreaPatternDataControlByIndex(0, 0, lane, ParamMap::kLaneSwitch, 5);
        };
        EXPECT_EQ(e.view->editBarMode, c.mode);
        EXPECT_FALSE(hidden(e.stepEntry(0, 0, c.mode, 5))) << c.mode;
        EXPECT_EQ(!hidden(switchOf(ParamMap::kLaneNoteList)), c.orderSwitchesShown) << c.orderOnly << c.mode;
        EXPECT_EQ(!hidden(switchOf(c.mode)), c.ownSwitchesShown) << c.orderOnly << c.mode;
        // The note-list lane's value entries stay hidden unless that lane is the one being edited.
        if (c.mode != ParamMap::kLaneNoteList) {
            EXPECT_TRUE(hidden(e.stepEntry(0, 0, ParamMap::kLaneNoteList, 5)));
        }
    }
    Editor e;
    // kLanes is one past the last lane and is not taken as an edit mode.
    e.halvo.patternDataChanged(ParamMap::kLanes);
    EXPECT_NE(e.view->editBarMode, ParamMap::kLanes);
}

TEST(KeyAreaEditing, ARangeCopyIsPastedIntoTheLaneItCameFromAtTheSelection) {
    Editor e;
    e.setParam(ParamMap::kPatternStepMode, kLength);
    // Steps 4 to 7 get the values 2 to 5.
    for (int s = 4; s <= 7; ++s)
        editStep(e, 0, 0, kLength, s, s - 2);
    e.setParam(ParamMap::kSelectionTool, 1);
    // The start lies after the end, yet the copy still takes steps 4 to 7.
    e.view->selectionStart = 7;
    e.view->selectionEnd = 4;
    e.halvo.copyPatternDataAreaSteps(false);

    // The edit lane moves to div, but the paste still writes the length lane that the copy came
    // from.
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneDiv);
    // A one-step selection at 10 still receives all four values, at steps 10 to 13, so the
    // selection's width does not limit the paste.
    e.view->selectionStart = 10;
    e.view->selectionEnd = 10;
    e.halvo.pastePatternDataAreaSteps(false);
    for (int s = 10; s <= 13; ++s)
        EXPECT_EQ(stepValue(e, 0, 0, kLength, s), s - 8) << s;
    // Step 14 keeps the lane's default of 1.
    EXPECT_EQ(stepValue(e, 0, 0, kLength, 14), 1);
    EXPECT_EQ(e.view->editBarMode, ParamMap::kLaneDiv);
    for (int s = 0; s < ParamMap::kSteps; ++s)
        EXPECT_EQ(stepValue(e, 0, 0, ParamMap::kLaneDiv, s), 0) << s;

    // Near the end nothing is written past the last step.
    e.view->selectionStart = 30;
    e.view->selectionEnd = 31;
    e.halvo.pastePatternDataAreaSteps(false);
    EXPECT_EQ(stepValue(e, 0, 0, kLength, 30), 2);
    EXPECT_EQ(stepValue(e, 0, 0, kLength, 31), 3);
    // Pattern 1's first step keeps 1, so the four values pasted at 30 do not spill into the next
    // pattern.
    EXPECT_EQ(stepValue(e, 0, 1, kLength, 0), 1);
}

TEST(KeyAreaEditing, AWholeLaneCopyOutsideSelectionModeIsPastedFromTheFirstStep) {
    Editor e;
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneTranspose);
    // Values cycle through −2, −1, 0, 1 and 2 over the steps.
    for (int s = 0; s < ParamMap::kSteps; ++s)
        editStep(e, 0, 0, ParamMap::kLaneTranspose, s, s % 5 - 2);
    // Without the selection tool the whole lane is copied.
    e.halvo.copyPatternDataAreaSteps(false);
    e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0), 3);
    ASSERT_EQ(e.view->currentPattern, 3);
    // The paste goes into the shown pattern, 3, starting at step 0.
    e.halvo.pastePatternDataAreaSteps(false);
    for (int s = 0; s < ParamMap::kSteps; ++s)
        EXPECT_EQ(stepValue(e, 0, 3, ParamMap::kLaneTranspose, s), s % 5 - 2) << s;
}

TEST(KeyAreaEditing, RandomizeGivesEveryStepAWholeValueOfItsRange) {
    struct Case {
        double max;
        double step;
        // A range below 1 holds no second whole value: its steps are left alone.
        bool draws;
    };
    for (const Case& c : {Case{1, 1, true}, Case{7, 1, true}, Case{0.5, 0.5, false}}) {
        Editor e;
        const int lane = ParamMap::kLaneDiv;
        for (int s = 0; s < ParamMap::kSteps; ++s) {
            IParam* p = e.halvo.GetParam(ParamMap::laneValue(0, 0, lane, s));
            // Each step of the div lane is given the range 0 to max with this step size, so the
            // randomizer draws from the case's range.
            p->InitDouble("Step div", 0, 0, c.max, c.step, "");
        }
        e.setParam(ParamMap::kPatternStepMode, lane);
        e.halvo.randomizePatternData();
        std::set<double> seen;
        for (int s = 0; s < ParamMap::kSteps; ++s) {
            const double v = stepValue(e, 0, 0, lane, s);
            // The floor check proves each value is whole, and the bounds keep it in range; with a
            // max of 0.5, the only whole value is 0.
            EXPECT_EQ(v, std::floor(v)) << c.max;
            EXPECT_GE(v, 0) << c.max;
            EXPECT_LE(v, c.max) << c.max;
            seen.insert(v);
        }
        // 32 draws from two or more whole values give more than one of them.
        EXPECT_EQ(seen.size() > 1, c.draws) << c.max;
    }
}

TEST(KeyAreaEditing, RandomizeInSelectionModeTouchesOnlyTheSelectedSteps) {
    Editor e;
    const int lane = ParamMap::kLaneChord;
    e.setParam(ParamMap::kPatternStepMode, lane);
    e.setParam(ParamMap::kSelectionTool, 1);
    // With the selection tool on but nothing selected, randomize leaves every step at 0.
    e.halvo.randomizePatternData();
    for (int s = 0; s < ParamMap::kSteps; ++s)
        EXPECT_EQ(stepValue(e, 0, 0, lane, s), 0) << "no selection, step " << s;
    e.view->selectionStart = 8;
    e.view->selectionEnd = 15;
    e.halvo.randomizePatternData();
    // Of the eight selected steps, at least one must come out nonzero.
    int changed = 0;
    for (int s = 0; s < ParamMap::kSteps; ++s) {
        if (s < 8 || s > 15)
            EXPECT_EQ(stepValue(e, 0, 0, lane, s), 0) << s;
        else
            changed += stepValue(e, 0, 0, lane, s) != 0;
    }
    EXPECT_GT(changed, 0);
}

TEST(KeyAreaEditing, ExclusiveSoloSwitchesTheOtherKeyAreas) {
    struct Case {
        bool on;
        double others;
    };
    for (const Case& c : {Case{true, 0.0}, Case{false, 1.0}}) {
        Editor e;
        // Every key area starts in the same state the solo asks for, so only the other key areas
        // can show an effect.
        for (int k = 0; k < 4; ++k)
            e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, k), c.on ? 1.0 : 0.0);
        // On: key area 2 stays on and the others go off. Off: key area 2 goes off and the others
        // come on.
        e.halvo.trackExclusiveSolo(2, c.on);
        for (int k = 0; k < 4; ++k) {
            const double expected = k == 2 ? (c.on ? 1.0 : 0.0) : c.others;
            EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, k)), expected) << c.on << k;
            // The controls follow the parameters as well.
            EXPECT_DOUBLE_EQ(
                e.halvo.getControlManager()->getKeyAreaGlobalControl(k, ParamMap::kKeyAreaOnOff)->value,
                expected);
        }
    }
    Editor e;
    for (int k = 0; k < 4; ++k)
        e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, k), 1.0);
    // Indices outside 0 to 3 are ignored, so every key area stays on.
    e.halvo.trackExclusiveSolo(4, true);
    e.halvo.trackExclusiveSolo(-1, true);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, k)), 1.0) << k;
}

TEST(KeyAreaEditing, HoldBypassToggleTurnsBypassOffOnlyWhenHoldIsOn) {
    struct Case {
        bool holdOn, bypass;
        double result;
    };
    // Only hold on with bypass on ends at 0. The other three pairs end at 1, so with hold off the
    // bypass is set on whatever it was before.
    const Case cases[] = {{true, true, 0.0}, {false, true, 1.0}, {true, false, 1.0}, {false, false, 1.0}};
    for (const Case& c : cases) {
        Editor e;
        PatternEngine* area = e.halvo.keyArea(0);
        area->holdOn = c.holdOn;
        area->holdBypass = c.bypass;
        e.halvo.toggleHoldBypassOnOff();
        const int bypass = ParamMap::keyArea(ParamMap::kHoldBypass, 0);
        EXPECT_EQ(e.param(bypass), c.result) << c.holdOn << c.bypass;
        EXPECT_DOUBLE_EQ(
            e.halvo.getControlManager()->getKeyAreaGlobalControl(0, ParamMap::kHoldBypass)->value, c.result);
    }
}

TEST(KeyAreaEditing, APatternChangeMovesTheEditorAndTheLoopBar) {
    Editor e;
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneGate);
    // Step 0 of pattern 4's gate lane gets 55, so bar 0 shows which pattern the editor is on.
    editStep(e, 0, 4, ParamMap::kLaneGate, 0, 55);
    e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0), 4);
    ControlManager* cm = e.halvo.getControlManager();
    EXPECT_EQ(e.view->currentPattern, 4);
    EXPECT_DOUBLE_EQ(e.view->bars[0].value, 55);
    EXPECT_TRUE(hidden(cm->getKeyAreaPatternControl(0, 0, ParamMap::kSwing)));
    EXPECT_FALSE(hidden(cm->getKeyAreaPatternControl(0, 4, ParamMap::kSwing)));
    EXPECT_FALSE(hidden(e.stepEntry(0, 4, ParamMap::kLaneGate, 0)));
    const ILoopSelectionControl::Binding b = e.loop->binding();
    PatternStepper* stepper = e.halvo.keyArea(0)->getStepper();
    EXPECT_EQ(b.looper, stepper->getControlLooper(4, ParamMap::kLaneGate));
    // The binding also counts kLanes − 1 other lanes.
    EXPECT_EQ(b.otherCount, ParamMap::kLanes - 1);

    // A pattern chosen from the engine side (a zone key, a program change) moves the editor too.
    e.halvo.changeKeyareaPatternControl(0, 7);
    EXPECT_EQ(e.view->currentPattern, 7);
    EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0)), 7);
    // The control holds the normalized form, 7/11.
    EXPECT_DOUBLE_EQ(cm->getKeyAreaGlobalControl(0, ParamMap::kKeyAreaPatterns)->value, 7.0 / 11.0);
    // 12 is past pattern 11, so nothing moves.
    e.halvo.changeKeyareaPatternControl(0, 12);
    EXPECT_EQ(e.view->currentPattern, 7);
}

// The host, a learned controller, the control zone, a program change or a scene switches key
// area, pattern or lane on the audio thread: the model (the engine's key area, the pattern
// parameter) takes it at once, nothing of the editor changes there, and the editor's next tick
// shows it: the pattern's controls, the step editor, its bars and the loop bar.
TEST(KeyAreaEditing, AnAudioThreadSwitchReachesTheEditorAtItsNextTick) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> switchOnTheAudioThread;
        int keyArea, pattern, lane;
    };
    // Sets a parameter as a host would, converting the plain value with its own mapping.
    auto host = [](int paramIdx, double value) {
        return [paramIdx, value](Editor& e) {
            e.halvo.SetParameterFromHost(paramIdx, e.halvo.GetParam(paramIdx)->GetNormalized(value));
        };
    };
    // The number is passed through a pointer to a local that lives only for the call.
    auto viewEvent = [](int event, int number) {
        return [event, number](Editor& e) {
            int data = number;
            e.halvo.getEngine().viewManager->viewEvent(event, &data);
        };
    };
    const int patterns = ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0);
    // 0xC0 is a MIDI program change on the first channel, and program 3 selects pattern 3 of key
    // area 0. Key area selection 2 expects pattern 5 because key area 2's pattern parameter is set
    // to 5 before each switch.
    const Case cases[] = {
        {"Key Area selection", host(ParamMap::kKeyAreaSelection, 2), 2, 5, kLength},
        {"Key Area Patterns of the shown key area", host(patterns, 7), 0, 7, kLength},
        {"Pattern Step mode", host(ParamMap::kPatternStepMode, ParamMap::kLaneGate), 0, 0,
         ParamMap::kLaneGate},
        {"a control-zone pattern key", viewEvent(ViewManager::kSelectPattern, 9), 0, 9, kLength},
        {"a program change", [](Editor& e) { e.plug.in(0, 0xC0, 3, 0); }, 0, 3, kLength},
        {"a scene moving on to its next pattern",
         [](Editor& e) {
             // The stepper moves key area 0 to pattern 4 offline, and the view manager is then
             // asked to report the current pattern.
             e.halvo.keyArea(0)->getStepper()->setKeyAreaPatternInOffline(4);
             e.halvo.getEngine().viewManager->viewEvent(ViewManager::kReportCurrentPattern, nullptr);
         },
         0, 4, kLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        ControlManager* cm = e.halvo.getControlManager();
        e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 2), 5);
        // Step 6 of the target key area, pattern and lane gets 4, so bar 6 shows 4 only once the
        // editor has moved there.
        editStep(e, c.keyArea, c.pattern, c.lane, 6, 4);
        IControl* shownGate = cm->getKeyAreaPatternControl(0, 0, ParamMap::kGate);
        IControl* chosenGate = cm->getKeyAreaPatternControl(c.keyArea, c.pattern, ParamMap::kGate);
        // Kept so the test can prove that the audio-thread switch alone leaves bar 6 as it was.
        const double barBefore = e.view->bars[6].value;
        {
            // The scope marks the calls inside it as made on the audio thread, and it ends at the
            // closing brace.
            Halvo::AudioThreadScope audio(&e.halvo);
            c.switchOnTheAudioThread(e);
        }
        // The model already holds the new choice before any tick.
        EXPECT_EQ(e.halvo.currentKeyArea(), c.keyArea);
        EXPECT_EQ(e.halvo.currentPattern(), c.pattern);
        EXPECT_EQ(e.halvo.getEngine().patternManager->currentKeyArea, c.keyArea);
        EXPECT_EQ(e.view->currentKeyArea, 0) << "nothing of the editor changes on the audio thread";
        EXPECT_EQ(e.view->currentPattern, 0);
        EXPECT_EQ(e.view->editBarMode, kLength);
        EXPECT_FALSE(hidden(shownGate));
        EXPECT_DOUBLE_EQ(e.view->bars[6].value, barBefore);

        // The tick hands the pending switch to the view, the controls' visibility, the bars and
        // the loop binding.
        e.g->OnTimer();
        EXPECT_EQ(e.view->currentKeyArea, c.keyArea);
        EXPECT_EQ(e.view->currentPattern, c.pattern);
        EXPECT_EQ(e.view->editBarMode, c.lane);
        EXPECT_EQ(e.halvo.editorKeyArea(), c.keyArea);
        EXPECT_EQ(e.halvo.editorPattern(), c.pattern);
        EXPECT_FALSE(hidden(chosenGate));
        // The old gate control is hidden only if the switch chose another one; the Pattern Step
        // mode case stays on key area 0, pattern 0.
        EXPECT_EQ(hidden(shownGate), shownGate != chosenGate);
        EXPECT_FALSE(hidden(e.stepEntry(c.keyArea, c.pattern, c.lane, 0)));
        EXPECT_DOUBLE_EQ(e.view->bars[6].value, 4);
        EXPECT_EQ(e.loop->binding().looper,
                  e.halvo.keyArea(c.keyArea)->getStepper()->getControlLooper(c.pattern, c.lane));
    }
}

// Several switches before a tick: the editor shows the newest, and the commands that follow on
// the audio thread act on the key area the host chose, not on the one still shown.
TEST(KeyAreaEditing, TheNewestAudioThreadSwitchWinsAndCommandsActOnIt) {
    Editor e;
    ControlManager* cm = e.halvo.getControlManager();
    {
        Halvo::AudioThreadScope audio(&e.halvo);
        // Normalized over four key areas, k/3 selects key area k. The last, 2, is the one that
        // counts.
        for (int k : {1, 3, 2})
            e.halvo.SetParameterFromHost(ParamMap::kKeyAreaSelection, k / 3.0);
        e.halvo.SetParameterFromHost(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 2), 8.0 / 11.0);
        // The hold toggle runs before any tick, yet it lands on key area 2, the area the host
        // chose.
        e.halvo.getEngine().viewManager->viewEvent(ViewManager::kToggleHold, nullptr);
    }
    EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kHold, 2)), 1) << "the hold of the key area chosen";
    EXPECT_EQ(e.param(ParamMap::keyArea(ParamMap::kHold, 0)), 0);
    EXPECT_EQ(e.view->currentKeyArea, 0);

    // OnIdle delivers the newest pending switch just as OnTimer does, and it reaches the scene
    // view as well.
    e.halvo.OnIdle();
    EXPECT_EQ(e.view->currentKeyArea, 2);
    EXPECT_EQ(e.view->currentPattern, 8);
    EXPECT_EQ(e.sceneView->currentKeyArea, 2);
    EXPECT_FALSE(hidden(cm->getKeyAreaPatternControl(2, 8, ParamMap::kGate)));
    EXPECT_TRUE(hidden(cm->getKeyAreaGlobalControl(0, ParamMap::kHold)));
    EXPECT_FALSE(hidden(cm->getKeyAreaGlobalControl(2, ParamMap::kHold)));
    // A tick with nothing new changes nothing.
    e.halvo.OnIdle();
    EXPECT_EQ(e.view->currentPattern, 8);
}

// A step value, the free-rate toggle, the tool and scene mode set on the audio thread: the bar,
// the rate knobs, the step editor's tool and the scene strip follow at the editor's next tick.
TEST(KeyAreaEditing, OtherAudioThreadChangesReachTheEditorAtItsNextTick) {
    Editor e;
    ControlManager* cm = e.halvo.getControlManager();
    IControl* rate = cm->getKeyAreaPatternControl(0, 0, ParamMap::kRate);
    auto host = [&](int paramIdx, double value) {
        e.halvo.SetParameterFromHost(paramIdx, e.halvo.GetParam(paramIdx)->GetNormalized(value));
    };
    {
        Halvo::AudioThreadScope audio(&e.halvo);
        // Step 3 of the length lane is set to 3.
        host(ParamMap::laneValue(0, 0, kLength, 3), 3);
        host(ParamMap::pattern(ParamMap::kRateFreeToggle, 0, 0), 1);
        host(ParamMap::kSelectionTool, 1);
        host(ParamMap::keyArea(ParamMap::kSceneOnOff, 1), 1);
    }
    // Before the tick the editor shows none of the four changes.
    EXPECT_NE(e.view->bars[3].value, 3);
    EXPECT_FALSE(hidden(rate));
    EXPECT_EQ(e.view->drawMode, kDrawModeDraw);
    EXPECT_FALSE(e.sceneView->sequencerActive);

    e.g->OnTimer();
    EXPECT_DOUBLE_EQ(e.view->bars[3].value, 3);
    // With free rate on, the rate knob is hidden and the free knob shown.
    EXPECT_TRUE(hidden(rate));
    EXPECT_FALSE(hidden(cm->getKeyAreaPatternControl(0, 0, ParamMap::kRateFreeMode)));
    EXPECT_EQ(e.view->drawMode, kDrawModeSelect);
    EXPECT_TRUE(e.sceneView->sequencerActive);
}

// A lane, tool or scene mode chosen off the audio thread (the editor, a restore) after another
// was left on it for the tick is newer: the tick does not bring the older one back.
TEST(KeyAreaEditing, AChoiceOffTheAudioThreadOutlivesAnOlderOneLeftForTheTick) {
    struct Case {
        const char* name;
        int paramIdx;
        double onTheAudioThread, afterwards;
        std::function<bool(Editor&)> showsAfterwards;
    };
    const Case cases[] = {
        {"Pattern Step mode", ParamMap::kPatternStepMode, ParamMap::kLaneGate, ParamMap::kLaneAccent,
         [](Editor& e) { return e.view->editBarMode == ParamMap::kLaneAccent; }},
        {"the tools", ParamMap::kSelectionTool, 1, 0,
         [](Editor& e) { return e.view->drawMode == kDrawModeDraw; }},
        {"Scene on/off", ParamMap::keyArea(ParamMap::kSceneOnOff, 0), 1, 0,
         [](Editor& e) { return !e.sceneView->sequencerActive; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        {
            Halvo::AudioThreadScope audio(&e.halvo);
            // The older choice, left pending for the tick.
            e.halvo.SetParameterFromHost(c.paramIdx,
                                         e.halvo.GetParam(c.paramIdx)->GetNormalized(c.onTheAudioThread));
        }
        // The draw tool is chosen instead of setting the selection tool back to 0, because turning
        // the draw tool on turns the selection tool off.
        if (c.paramIdx == ParamMap::kSelectionTool)
            e.setParam(ParamMap::kDrawTool, 1);
        else
            e.setParam(c.paramIdx, c.afterwards);
        // The newer choice shows both before and after the tick, so the pending older value does
        // not overwrite it.
        EXPECT_TRUE(c.showsAfterwards(e));
        e.g->OnTimer();
        EXPECT_TRUE(c.showsAfterwards(e));
    }
}

TEST(KeyAreaEditing, FreeRateShowsTheFreeKnobInPlaceOfTheRate) {
    Editor e;
    ControlManager* cm = e.halvo.getControlManager();
    for (bool on : {true, false}) {
        // Only pattern 0's toggle moves the knobs shown for key area 0, pattern 0.
        e.setParam(ParamMap::pattern(ParamMap::kRateFreeToggle, 0, 0), on ? 1 : 0);
        EXPECT_EQ(hidden(cm->getKeyAreaPatternControl(0, 0, ParamMap::kRate)), on);
        EXPECT_EQ(hidden(cm->getKeyAreaPatternControl(0, 0, ParamMap::kRateFreeMode)), !on);
    }
    // Another pattern's toggle leaves the shown knobs alone.
    e.setParam(ParamMap::pattern(ParamMap::kRateFreeToggle, 0, 1), 1);
    EXPECT_FALSE(hidden(cm->getKeyAreaPatternControl(0, 0, ParamMap::kRate)));
}

TEST(KeyAreaEditing, PatternsAndLanesHoldValuesWhenAStepDiffersFromItsDefault) {
    Editor e;
    // A fresh editor has no step that differs from its default.
    EXPECT_FALSE(e.halvo.hasPatternValues(2));
    EXPECT_FALSE(e.halvo.hasPatternDataValues(ParamMap::kLaneAccent));
    // Step 31 of pattern 2's accent lane gets 40.
    editStep(e, 0, 2, ParamMap::kLaneAccent, 31, 40);
    EXPECT_TRUE(e.halvo.hasPatternValues(2));
    EXPECT_FALSE(e.halvo.hasPatternValues(1));
    EXPECT_FALSE(e.halvo.hasPatternDataValues(ParamMap::kLaneAccent)) << "pattern 2 is not shown";
    e.setParam(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0), 2);
    EXPECT_TRUE(e.halvo.hasPatternDataValues(ParamMap::kLaneAccent));
    EXPECT_FALSE(e.halvo.hasPatternDataValues(ParamMap::kLaneGate));
    // 12 is past the last pattern.
    EXPECT_FALSE(e.halvo.hasPatternValues(12));
}

TEST(KeyAreaEditing, TheStepEditorsEditsReachTheEngineThroughTheStepEntries) {
    Editor e;
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneTranspose);
    // The step editor reports a normalized 0.75 for step 6. The transpose lane maps that to 12,
    // and 12 is written into the parameter and echoed on bar 6.
    e.view->controller->updatePatternDataValues(ParamMap::kLaneTranspose, 6, 0.75);
    EXPECT_EQ(stepValue(e, 0, 0, ParamMap::kLaneTranspose, 6), 12);
    EXPECT_DOUBLE_EQ(e.view->bars[6].value, 12);
}

TEST(KeyAreaEditing, ToolsSwitchTheStepEditorAndShowWhichIsOn) {
    Editor e;
    // The two tools exclude each other: turning one on sets the other's parameter to 0.
    e.setParam(ParamMap::kSelectionTool, 1);
    EXPECT_EQ(e.view->drawMode, kDrawModeSelect);
    EXPECT_EQ(e.param(ParamMap::kDrawTool), 0);
    e.setParam(ParamMap::kDrawTool, 1);
    EXPECT_EQ(e.view->drawMode, kDrawModeDraw);
    EXPECT_EQ(e.param(ParamMap::kSelectionTool), 0);
    // The draw tool's control shows it as on.
    EXPECT_DOUBLE_EQ(e.halvo.getControlManager()->getGlobalControl(ParamMap::kDrawTool)->value, 1.0);
}

TEST(KeyAreaEditing, TheAboutTextIsShownExactlyWithTheAboutBox) {
    Editor e;
    // Three toggles show, hide and show the box again, and the text follows the box each time.
    for (bool shown : {true, false, true}) {
        e.halvo.toggleAboutBox();
        EXPECT_EQ(!e.aboutBox->hidden, shown);
        EXPECT_EQ(!e.aboutText->hidden, shown);
    }
}

TEST(KeyAreaEditing, StatusTextsReachTheStatusBar) {
    Editor e;
    // Changing pattern 0's octaves puts the new value on the editor's status bar and in the plug's
    // status text alike.
    e.setParam(ParamMap::pattern(ParamMap::kOctaves, 0, 0), 3);
    EXPECT_EQ(e.statusText(), "Octaves: 3");
    EXPECT_EQ(e.halvo.getStatusText(), "Octaves: 3");
}
