#ifdef QUILO_RESOURCE_DIR
#include "IPlugStructs.h"
#include "ChordMemory.h"
#include "ControlManager.h"
#include "HalvoHarness.h"
#include "HeadlessView.h"
#include "ICustomKnobMultiControl.h"
#include "IGraphicsLinux.h"
#include "IPopupMenu.h"
#include "ParamMap.h"
#include "PatternView.h"
#include "PresetBoxes.h"
#include "PresetHandler.h"
#include "PatternEngine.h"
#include "PatternStepper.h"
#include "PresetUtil.h"
#include "SupportFolder.h"
#include "UIEventHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ParamMap;

// A Halvo built with the generated resources, so with its whole editor, opened headless; the
// first entry of each menu is kept, and a menu is answered with the entry named by `pick`, or
// with "no choice".
struct FullEditor {
    FullEditor() {
        Halvo::setEditorResourceFolder(QUILO_RESOURCE_DIR);
        plug = std::make_unique<harness::Plug>();
        Halvo::setEditorResourceFolder("");
        g = static_cast<IGraphicsLinux*>(halvo().GetGUI());
        if (!g) return;
        view = static_cast<HeadlessView*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
        view->chooser = [this](IPopupMenu* menu, MenuChoice* choice) {
            menus.push_back(menu->GetNItems() ? menu->GetItem(0)->GetText() : "");
            for (int i = 0; i < menu->GetNItems(); ++i)
                if (pick == menu->GetItem(i)->GetText()) {
                    choice->menu = menu;
                    choice->position = i;
                    return true;
                }
            return false;
        };
    }
    Halvo& halvo() { return *plug->halvo; }
    IControl* at(int i) const { return g->GetControl(i); }
    ControlManager& registry() { return *halvo().getControlManager(); }
    void click(IControl* c, const IMouseMod& mod) {
        IMouseMod m = mod;
        const IRECT r = c->GetTargetRECT();
        g->OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, &m);
        g->OnMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2, &m);
    }

    // A click on button i of a radio group.
    void clickButton(IControl* group, int i, const IMouseMod& mod) {
        IMouseMod m = mod;
        const IRECT* r = static_cast<IRadioButtonsControl*>(group)->ButtonRect(i);
        g->OnMouseDown((r->L + r->R) / 2, (r->T + r->B) / 2, &m);
        g->OnMouseUp((r->L + r->R) / 2, (r->T + r->B) / 2, &m);
    }

    std::unique_ptr<harness::Plug> plug;
    IGraphicsLinux* g = nullptr;
    HeadlessView* view = nullptr;
    std::vector<std::string> menus;
    std::string pick;
};

// The control indices are stored by MIDI-learn slots, so the attach order is part of the format.
TEST(EditorAssembly, ControlsKeepTheirStoredOrder) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    EXPECT_EQ(e.g->GetNControls(), 56321);
    struct Expect {
        int index;
        int param;
        int second;
        int kind;
        int tag;
    };
    const Expect table[] = {
        {0, -1, -1, -1, -1},                                           // background
        {1, -1, -1, -1, -1},                                           // incoming-note lamp, key area 1
        {5, kSceneStrip, -1, -1, -1},                                  // scene strip
        {6, midiLearnSlot(0), -1, -1, -1},                             // first MIDI-learn slot
        {133, midiLearnSlot(127), -1, -1, -1},                         // last one
        {134, kCCTeach, -1, -1, -1},                                   // row 5
        {135, kCCTeachSelection, -1, -1, -1},                          // row 6
        {138, kKeyAreaSelection, kKeyAreaCopyMenu, -1, -1},            // row 8
        {143, kPatternStepMode, -1, -1, -1},                           // row 11
        {145, kGlobalVolume, kMidiLearnMenu, -1, -1},                  // row 13
        {147, kSelectionTool, -1, -1, -1},                             // row 15
        {148, kDrawTool, -1, -1, -1},                                  //
        {163, kApplyChordSelection, -1, -1, -1},                       // row 20
        {164, kCMBoxLeft, -1, -1, -1},                                 // row 21
        {170, kCMInvLeft, -1, -1, -1},                                 //
        {171, kCMInvRight, -1, -1, -1},                                //
        {172, kControlZoneSync, -1, -1, -1},                           // row 22
        {173, pattern(kRate, 0, 0), kMidiLearnMenu, -1, -1},           // row 23, key area 1, pattern 1
        {176, step(kStepOnOff, 0, 0, 0), -1, 0, 0},                    // row 26
        {207, step(kStepOnOff, 0, 0, 31), -1, 0, 31},                  //
        {214, pattern(kSwing, 0, 0), kMidiLearnMenu, -1, -1},          // row 33
        {215, pattern(kRate, 0, 1), kMidiLearnMenu, -1, -1},           // pattern 2
        {677, keyArea(kKeyAreaOnOff, 0), -1, 12, 0},                   // row 34
        {678, keyArea(kArpOnNoteCount, 0), kMidiLearnMenu, -1, -1},    // row 35
        {692, keyArea(kKeyAreaPatterns, 0), kPatternCopyMenu, -1, -1}, // row 42
        {693, pattern(kRate, 1, 0), kMidiLearnMenu, -1, -1},           // key area 2
        {1197, keyArea(kKeyAreaOnOff, 1), -1, 12, 1},                  //
        {2253, lane(kResetOnPatternReset, 0, 0, 0), -1, -1, -1},       // initPatternView
        {2254, lane(kDirection, 0, 0, 0), -1, -1, -1},                 //
        {2255, step(kStepNoteList, 0, 0, 0), -1, 1, -1},               // value holder
        {2287, laneSwitch(0, 0, 0, 0), -1, -1, -1},                    // lane step switch
        {2253 + 66 * 9 + 2, ccStep(0, 0, 0, 0), -1, 1, -1},            // first CC lane's holder
        {2253 + 66 * 16 + 34, laneSwitch(0, 0, 16, 0), -1, -1, -1},    // last lane's first switch
        {56108, laneSwitch(3, 11, 16, 31), -1, -1, -1},                //
        {56109, scene(kSceneStepLength, 0, 0), -1, -1, -1},            // initSceneView
        {56125, scene(kSceneStepPattern, 0, 0), -1, -1, -1},           //
        {56141, scene(kSceneStepRepeat, 0, 0), -1, -1, -1},            //
        {56300, scene(kSceneStepRepeat, 3, 15), -1, -1, -1},           //
        {56301, -1, -1, 5, -1},                                        // about hot spot
        {56302, -1, -1, 11, -1},                                       // web-link hot spot
        {56305, kChordMemorySelection, -1, 10, -1},                    // chord-slot selector
        {56309, kSettingNoteNames, -1, -1, -1},                        // settings switches
        {56315, kSettingGateLengthInSteps, -1, -1, -1},                //
        {56316, kStepEditor, kResetStepsMenu, -1, -1},                 // step editor
        {56319, -1, -1, 5, -1},                                        // about box
    };
    for (const Expect& x : table) {
        IControl* c = e.at(x.index);
        ASSERT_NE(c, nullptr) << x.index;
        EXPECT_EQ(c->ParamIdx(), x.param) << x.index;
        EXPECT_EQ(c->secondParamIdx, x.second) << x.index;
        EXPECT_EQ(c->kind, x.kind) << x.index;
        EXPECT_EQ(c->tag, x.tag) << x.index;
    }
    EXPECT_EQ(e.at(56316), e.halvo().editor.patternView);
    EXPECT_EQ(e.at(56317), e.halvo().editor.presetInfoPanel);
    EXPECT_EQ(e.at(56318), e.halvo().editor.settingsPanel);
    EXPECT_EQ(e.at(56319), e.halvo().editor.aboutBox);
    EXPECT_EQ(e.at(56320), e.halvo().editor.aboutText);
}

TEST(EditorAssembly, TheRegistryFilesTheControlsWithTheirKeys) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    ControlManager& r = e.registry();
    EXPECT_EQ(r.getKeyAreaPatternControl(1, 2, kGate), e.at(173 + 520 + 42 * 2 + 40));
    EXPECT_EQ(r.getKeyAreaPatternControl(0, 0, kStepOnOff, 5), e.at(176 + 5));
    EXPECT_EQ(r.getKeyAreaGlobalControl(2, kKeyAreaVolume)->ParamIdx(), keyArea(kKeyAreaVolume, 2));
    EXPECT_EQ(r.getKeyAreaPatternStepDataControl(3, 11, 12, 7)->ParamIdx(), ccStep(3, 11, 3, 7));
    EXPECT_EQ(r.getKeyAreaPatternDataControl(0, 1, 4, kLaneSwitch)->ParamIdx(), laneSwitch(0, 1, 4, 0));
    // Lanes 9-16 take the switch block of the CC lanes.
    EXPECT_EQ(r.getKeyAreaPatternDataControlByIndex(2, 3, 10, kLaneSwitch, 31)->ParamIdx(),
              laneSwitch(2, 3, 10, 31));
    EXPECT_EQ(r.getSceneControl(1, kSceneStepPattern, 4)->ParamIdx(), scene(kSceneStepPattern, 1, 4));
    EXPECT_EQ(r.getMIDILearnControl(64), e.at(6 + 64));
    for (int param : {kCCTeach, kCCTeachSelection, kPatternStepMode, kPatternCCSelection, kRandomize,
                      kApplyChordSelection, kCMInvLeft, kSettingGateLengthInSteps})
        EXPECT_NE(r.getGlobalControl(param), nullptr) << param;
    for (int param : {kGlobalVolume, kControlZoneSync, kResize, kKeyAreaSelection})
        EXPECT_EQ(r.getGlobalControl(param), nullptr) << param;
    // In the key area's clipboard or not.
    const KeyAreaControlStore* store = r.getKeyAreaControlStore(0);
    int outside = 0;
    for (const GlobalControl& entry : store->keyAreaEntries)
        outside += entry.inClipboard ? 0 : 1;
    EXPECT_EQ(store->keyAreaEntries.size(), 16u);
    EXPECT_EQ(outside, 7);
}

TEST(EditorAssembly, ControlsSitWhereTheSkinPlacesThem) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    const Halvo& h = e.halvo();
    // The editor takes rectangle 168's size.
    EXPECT_EQ(e.g->Width(), h.skinRect(168).W());
    EXPECT_EQ(e.g->Height(), h.skinRect(168).H());
    EXPECT_EQ(h.editor.fullHeight, h.skinRect(168).H());
    EXPECT_EQ(h.editor.compactHeight, 432);
    // A control at a point: the point's left and top, one frame of its bitmap.
    const IRECT gate = *e.at(173 + 40)->GetRECT();
    EXPECT_EQ(gate.L, h.skinRect(0).L);
    EXPECT_EQ(gate.T, h.skinRect(0).T);
    EXPECT_EQ(gate.W(), 36);
    EXPECT_EQ(gate.H(), 36);
    const IRECT lamp = *e.at(2)->GetRECT();
    EXPECT_EQ(lamp.L, h.skinRect(28).L);
    EXPECT_EQ(lamp.H(), 9);
    // The pattern's step switches and every lane's share rectangles 37 to 68.
    for (int s : {0, 13, 31}) {
        const IRECT expected = h.skinRect(37 + s);
        const IRECT patternSwitch = *e.at(176 + s)->GetRECT();
        const IRECT laneSwitch = *e.at(2253 + 66 * 5 + 34 + s)->GetRECT();
        EXPECT_TRUE(patternSwitch == expected) << s;
        EXPECT_TRUE(laneSwitch == expected) << s;
    }
    // The value holders lie in an empty rectangle and are never hit.
    EXPECT_TRUE(e.at(2255)->GetRECT()->Empty());
}

TEST(EditorAssembly, EveryStepSwitchShowsOnAndTheFirstPatternIsShown) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    int off = 0;
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < kPatterns; ++p) {
            for (int s = 0; s < kSteps; ++s) {
                off += e.registry().getKeyAreaPatternControl(t, p, kStepOnOff, s)->value != 1.0;
                for (int k = 0; k < kLanes; ++k)
                    off += e.registry().getKeyAreaPatternDataControlByIndex(t, p, k, kLaneSwitch, s)->value !=
                           1.0;
            }
        }
    EXPECT_EQ(off, 0);
    // Key area 1, pattern 1 is shown; the other patterns and key areas are hidden.
    EXPECT_FALSE(e.registry().getKeyAreaPatternControl(0, 0, kGate)->hidden);
    EXPECT_TRUE(e.registry().getKeyAreaPatternControl(0, 1, kGate)->hidden);
    EXPECT_TRUE(e.registry().getKeyAreaPatternControl(1, 0, kGate)->hidden);
    EXPECT_TRUE(e.registry().getKeyAreaGlobalControl(2, kKeyAreaVolume)->hidden);
    EXPECT_FALSE(e.registry().getKeyAreaGlobalControl(0, kKeyAreaVolume)->hidden);
    // Free mode off: the rate knob, not the free one.
    EXPECT_FALSE(e.registry().getKeyAreaPatternControl(0, 0, kRate)->hidden);
    EXPECT_TRUE(e.registry().getKeyAreaPatternControl(0, 0, kRateFreeMode)->hidden);
    EXPECT_TRUE(e.halvo().editor.aboutBox->hidden);
    EXPECT_TRUE(e.halvo().editor.aboutText->hidden);
}

TEST(EditorAssembly, RightClicksOpenTheirMenus) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    const IMouseMod right(false, true);
    struct Case {
        IControl* control;
        const char* firstEntry;
    };
    const Case cases[] = {
        {e.at(145), "MIDI learn"},                                               // global volume
        {e.registry().getKeyAreaPatternControl(0, 0, kGate), "MIDI learn"},      // a pattern knob
        {e.registry().getKeyAreaGlobalControl(0, kKeyAreaVolume), "MIDI learn"}, // a key-area knob
        {e.halvo().editor.patternView, "Toggle On/Off"},                         // the step editor
        {e.registry().getKeyAreaGlobalControl(0, kKeyAreaPatterns), "Copy"},     // pattern copy
        {e.at(138), "Copy"},                                                     // key-area copy
    };
    for (const Case& c : cases) {
        e.menus.clear();
        e.click(c.control, right);
        ASSERT_EQ(e.menus.size(), 1u) << c.control->ParamIdx();
        EXPECT_EQ(e.menus[0], c.firstEntry) << c.control->ParamIdx();
    }
    // The step editor's menu ends with "Reset steps"; the pattern copy menu offers three entries,
    // the key-area copy menu all five.
    EXPECT_STREQ(e.halvo().GetParam(kResetStepsMenu)->GetDisplayText(4), "Reset steps");
}

// The shown lane's step switches lie over the pattern's: with the first lane (ORDER) shown, a
// click on a step's switch turns that lane's step off and on.
TEST(EditorAssembly, AClickOnAStepSwitchChangesTheShownLanesStep) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    IControl* third = e.registry().getKeyAreaPatternDataControlByIndex(0, 0, 0, kLaneSwitch, 2);
    ASSERT_FALSE(third->hidden);
    const IMouseMod left(true, false);
    e.click(third, left);
    EXPECT_EQ(e.plug->param(laneSwitch(0, 0, 0, 2)), 0.0);
    EXPECT_EQ(e.plug->param(step(kStepOnOff, 0, 0, 2)), 1.0);
    e.click(third, left);
    EXPECT_EQ(e.plug->param(laneSwitch(0, 0, 0, 2)), 1.0);
}

TEST(EditorAssembly, MidiLearnDrivesTheControlItsSlotNames) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    const int volumeKnob = 145;
    e.halvo().setPendingMidiLearnControl(volumeKnob);
    e.plug->in(0, 0xB0, 20, 127);
    EXPECT_EQ(e.plug->param(midiLearnSlot(20)), volumeKnob);
    EXPECT_EQ(e.plug->param(kGlobalVolume), e.halvo().GetParam(kGlobalVolume)->GetMax());
    // The knob follows at the editor's next tick: MIDI input never touches the editor.
    e.g->OnTimer();
    EXPECT_EQ(e.at(volumeKnob)->value, 1.0);
    // A slot naming an index past the list learns nothing and lets the message pass.
    e.plug->setParam(midiLearnSlot(21), 60000);
    e.plug->take();
    e.plug->in(0, 0xB0, 21, 5);
    EXPECT_EQ(e.plug->take().size(), 1u);
}

// A note a key area takes lights that key area's incoming-note lamp, which then fades frame by
// frame; the other lamps stay at rest.
TEST(EditorAssembly, ANoteTakenByAKeyAreaLightsItsLamp) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    IRECT all(0, 0, e.g->Width(), e.g->Height());
    auto lamps = [&] {
        e.g->Draw(&all);
        std::vector<long> frames;
        for (const IControl* lamp : e.halvo().incomingNotes)
            frames.push_back(std::lround(lamp->value * 30.0));
        return frames;
    };
    EXPECT_EQ(lamps(), (std::vector<long>{1, 1, 1, 1}));
    e.plug->in(0, 0x90, 48, 100);
    EXPECT_EQ(lamps(), (std::vector<long>{29, 1, 1, 1}));
    EXPECT_EQ(lamps(), (std::vector<long>{28, 1, 1, 1}));
    // A note no key area takes lights nothing.
    e.plug->in(0, 0x91, 48, 100);
    EXPECT_EQ(lamps(), (std::vector<long>{27, 1, 1, 1}));
}

TEST(EditorAssembly, TheChordTableNamesThePresetChords) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    const IParam* chords = e.halvo().GetParam(kApplyChordSelection);
    ASSERT_GE(chords->GetNDisplayTexts(), 2);
    EXPECT_STREQ(chords->GetDisplayText(0), "Major");
    EXPECT_EQ(e.halvo().getEngine().chordMemory->getPreChordCount(), chords->GetNDisplayTexts());
}

TEST(EditorAssembly, MissingResourcesLeaveTheInstanceWithoutAnEditor) {
    Halvo::setEditorResourceFolder("/nonexistent-quilo-resources");
    harness::Plug plug;
    Halvo::setEditorResourceFolder("");
    EXPECT_EQ(plug.halvo->GetGUI(), nullptr);
    EXPECT_EQ(plug.halvo->editor.patternView, nullptr);
    // It still plays.
    plug.in(0, 0x90, 48, 100);
    plug.block();
    EXPECT_FALSE(plug.take().empty());
}

} // namespace
#endif

#ifdef QUILO_RESOURCE_DIR
namespace {

std::string textOf(ITextControl* c) {
    char text[ITextControl::kMaxText] = {};
    c->GetText(text, sizeof text);
    return text;
}

std::string shownIn(ITextControl* box) {
    return static_cast<CommonPresetHandler*>(box)->getShownName();
}

// Both boxes of the editor open their preset menus and show what their presets show.
TEST(EditorAssembly, ThePresetBoxesPromptWithTheirMenusAndShowTheChosenNames) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    Halvo& h = e.halvo();
    const IMouseMod none;
    e.click(h.editor.presetBox, none);
    e.click(h.editor.chordMemoryPresetBox, none);
    EXPECT_EQ(e.menus, (std::vector<std::string>{"Init", ""}));
    EXPECT_EQ(static_cast<CommonPresetHandler*>(h.editor.presetBox)->getMenu(),
              h.getMainPresetBox()->getUtil()->getMainMenu());
    EXPECT_EQ(static_cast<CommonPresetHandler*>(h.editor.chordMemoryPresetBox)->getMenu(),
              h.getChordMemoryPresetBox()->getUtil()->getMainMenu());

    h.getMainPresetBox()->setCurrentPresetName("Glass Stairs");
    h.getChordMemoryPresetBox()->setCurrentPresetName("Wide Fifths");
    EXPECT_TRUE(h.editor.presetBox->IsDirty());
    EXPECT_EQ(shownIn(h.editor.presetBox), "Glass Stairs");
    EXPECT_EQ(shownIn(h.editor.chordMemoryPresetBox), "Wide Fifths");
}

class EditorSettings : public SupportFolderTest {};

// A new instance takes "Gate length in steps" from the settings file into the engine, the
// router and the step editor alike.
TEST_F(EditorSettings, GateLengthInStepsFromTheFileReachesTheStepEditor) {
    testsupport::writeFile("data/settings.crm", "false\nfalse\nfalse\nfalse\nfalse\nfalse\ntrue\n");
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    Halvo& h = e.halvo();
    EXPECT_TRUE(h.getRouter()->gateLengthInSteps);
    EXPECT_TRUE(h.keyArea(0)->getStepper()->getGateLengthInSteps());
    EXPECT_TRUE(h.editor.patternView->gateInSteps);
}

TEST(EditorAssembly, RestoresAndResetsReachTheControls) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    Halvo& h = e.halvo();
    std::snprintf(h.presetName, sizeof h.presetName, "%s", "Glass Stairs");
    std::snprintf(h.presetAuthor, sizeof h.presetAuthor, "%s", "Halvo");
    ByteChunk chunk;
    ASSERT_TRUE(h.SerializeState(&chunk));
    h.resetAllControls();
    EXPECT_EQ(textOf(h.editor.authorText), "");
    EXPECT_EQ(h.getMainPresetBox()->getShownName(), PresetBoxBase::kNoPresetName);

    // A restore shows the preset's texts and puts the selections back to their first entries.
    IControl* selection = e.at(138);
    selection->SetValueFromUserInput(1.0);
    ASSERT_EQ(h.UnserializeState(&chunk, 0, false), 1);
    EXPECT_EQ(textOf(h.editor.authorText), "Halvo");
    EXPECT_EQ(h.getMainPresetBox()->getShownName(), "Glass Stairs");
    EXPECT_EQ(selection->value, 0.0);
    EXPECT_EQ(h.editor.chordSlotSelector->value, 0.0);

    // A chord-memory preset goes back to slot 1, which the selector shows.
    h.editor.chordSlotSelector->SetValueFromUserInput(0.5);
    h.CMPresetLoaded();
    EXPECT_EQ(h.editor.chordSlotSelector->value, 0.0);
}

// "Toggle send only CC" and "Toggle trigger CM" from the key-area menu last through a save into a
// new instance, whichever key area was shown when saving; "Init" turns them off, whichever key
// area is shown.
TEST(EditorAssembly, AKeyAreasSendOnlyCCAndTriggerCMLastUntilInit) {
    struct Case {
        const char* entry;
        int base;
        const char* indicatorText;
        ITextControl* EditorControls::*indicator;
    };
    const Case cases[] = {
        {"Toggle send only CC", kSendCC, "Sending only CC", &EditorControls::sendOnlyCCText},
        {"Toggle trigger CM", kCMTrigger, "Trigger CM", &EditorControls::triggerCMText},
    };
    const IMouseMod left(true, false);
    const IMouseMod right(false, true);
    for (const Case& c : cases) {
        ByteChunk chunk;
        {
            FullEditor a;
            ASSERT_NE(a.g, nullptr);
            a.pick = c.entry;
            a.clickButton(a.at(138), 2, right); // selects key area 3, then its menu
            ASSERT_EQ(a.plug->param(keyArea(c.base, 2)), 1.0) << c.entry;
            ASSERT_TRUE(a.halvo().SerializeState(&chunk));
        }
        FullEditor b;
        ASSERT_NE(b.g, nullptr);
        Halvo& h = b.halvo();
        ASSERT_EQ(h.UnserializeState(&chunk, 0, false), 1);
        b.clickButton(b.at(138), 2, left);
        EXPECT_EQ(textOf(h.editor.*c.indicator), c.indicatorText) << c.entry;
        EXPECT_EQ(b.plug->param(keyArea(c.base, 2)), 1.0) << c.entry;
        if (c.base == kSendCC) {
            // Key area 3 plays its CC lane, and no note.
            harness::setUpKeyArea(h, 2, 3, 4, 36, 59);
            h.ccNumbers[2][0] = 30;
            h.transport.mTransportIsRunning = true;
            b.plug->in(0, 0x92, 48, 100);
            b.plug->block();
            int ccs = 0;
            for (const IMidiMsg& m : b.plug->take()) {
                EXPECT_NE(m.mStatus, 0x93) << harness::text(m);
                ccs += m.mStatus == 0xB3 && m.mData1 == 30;
            }
            EXPECT_EQ(ccs, 1);
            b.plug->in(0, 0x82, 48, 0);
            b.plug->block();
            h.transport.mTransportIsRunning = false;
        }

        // On for key area 1 too, then "Init" with key area 3 shown.
        b.pick = c.entry;
        b.clickButton(b.at(138), 0, right);
        ASSERT_EQ(b.plug->param(keyArea(c.base, 0)), 1.0) << c.entry;
        b.pick.clear();
        b.clickButton(b.at(138), 2, left);
        b.pick = "Init";
        b.click(h.editor.presetBox, left);
        EXPECT_EQ(b.plug->param(keyArea(c.base, 0)), 0.0) << c.entry;
        EXPECT_EQ(b.plug->param(keyArea(c.base, 2)), 0.0) << c.entry;
        EXPECT_EQ(textOf(h.editor.*c.indicator), "") << c.entry;
    }
}

TEST(EditorAssembly, LoadingAPresetGraysTheRangeAndChannelControls) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    ControlManager& r = e.registry();
    e.halvo().disableControlsWhenTransportRunning(true);
    for (int t = 0; t < kKeyAreas; ++t)
        for (int base :
             {kKeyAreaStartNote, kKeyAreaEndNote, kKeyAreaBaseNote, kMidiInChannel, kMidiOutChannel})
            EXPECT_TRUE(r.getKeyAreaGlobalControl(t, base)->grayed) << base << " " << t;
    for (int button : {kBoxLeft, kBoxRight, kCMBoxLeft, kCMBoxRight})
        EXPECT_TRUE(r.getGlobalControl(button)->grayed) << button;
    EXPECT_FALSE(r.getGlobalControl(kCopyTool)->grayed);
    e.halvo().disableControlsWhenTransportRunning(false);
    EXPECT_FALSE(r.getKeyAreaGlobalControl(2, kMidiInChannel)->grayed);
}

// The note-ons (status and key) an instance plays for a held C major chord over two beats with
// the transport running from the start.
std::vector<std::string> playedChord(harness::Plug& plug) {
    Halvo& h = *plug.halvo;
    h.transport.mTransportIsRunning = true;
    h.transport.mSamplePos = 0.0;
    h.transport.mPPQPos = 0.0;
    plug.take();
    for (int key : {48, 52, 55})
        plug.in(0, 0x90, key, 100);
    std::vector<std::string> ons;
    for (int i = 0; i < 86; ++i) {
        plug.block(512);
        for (const IMidiMsg& m : plug.take())
            if ((m.mStatus & 0xF0) == 0x90) ons.push_back(harness::text(IMidiMsg(0, m.mStatus, m.mData1, 0)));
    }
    for (int key : {48, 52, 55})
        plug.in(0, 0x80, key, 0);
    plug.block(512);
    h.transport.mTransportIsRunning = false;
    plug.block(512);
    plug.take();
    return ons;
}

// Edits made with the mouse on the step editor, the loop bar, the chord keyboard and the scene
// strip change what the key area plays, and a new instance given the saved state plays the same.
TEST(EditorAssembly, MouseEditsArePlayedAndLastThroughASave) {
    std::vector<std::string> unedited;
    {
        FullEditor plain;
        ASSERT_NE(plain.g, nullptr);
        unedited = playedChord(*plain.plug);
    }
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    Halvo& h = e.halvo();
    const IMouseMod left(true, false);
    auto press = [&](int x, int y) {
        IMouseMod m = left;
        e.g->OnMouseDown(x, y, &m);
        e.g->OnMouseUp(x, y, &m);
    };
    const IRECT bars = h.skinRect(36);
    auto barX = [&](int k) { return bars.L + 11 + 24 * k; };

    // Transpose lane: step 2 raised to the top of its bar.
    e.clickButton(e.at(143), 5, left);
    ASSERT_EQ(h.editor.patternView->editBarMode, 5);
    press(barX(2), bars.T + 1);
    const double transposed = e.plug->param(step(kStepTranspose, 0, 0, 2));
    EXPECT_GT(transposed, 0.0);
    // The transpose lane's loop ends at step 3: steps 4 to 15 repeat steps 0 to 3.
    const IRECT loop = h.skinRect(124);
    {
        IMouseMod m = left;
        e.g->OnMouseDown(loop.L + 24 * 31 + 5, loop.T + 5, &m);
        e.g->OnMouseDrag(loop.L + 24 * 3 + 5, loop.T + 5, &m);
        e.g->OnMouseUp(loop.L + 24 * 3 + 5, loop.T + 5, &m);
    }
    EXPECT_EQ(h.keyArea(0)->getStepper()->getControlLooper(0, 5)->getEnd(), 4);

    // Chord-memory lane: step 0 plays slot 1, whose chord the keyboard makes 0, 7 and 12.
    e.clickButton(e.at(143), 1, left);
    const IParam* slotParam = h.GetParam(step(kStepSource, 0, 0, 0));
    const int cells = static_cast<int>(slotParam->GetMax() - slotParam->GetMin());
    press(barX(0), bars.B - 111 / cells / 2);
    EXPECT_EQ(e.plug->param(step(kStepSource, 0, 0, 0)), 1.0);
    const IRECT keys = h.skinRect(127);
    for (int key : {0, 7, 12})
        press(keys.L + 192 * (key / 12) + 16 * (key % 12) + 8, keys.T + 10);
    ChordMemory& memory = *h.getEngine().chordMemory;
    EXPECT_TRUE(memory.isChordKeyEnabled(0, 7));

    // Scene strip: the sequence ends at scene step 5.
    const IRECT strip = h.skinRect(118);
    press(strip.L + 2 + 18 * 5 + 8, strip.T + 10);
    EXPECT_EQ(h.keyArea(0)->lastSceneStep, 5);

    // The output channel the harness gave the engine, in its parameter too.
    e.plug->setParam(keyArea(kMidiOutChannel, 0), 1);
    const std::vector<std::string> edited = playedChord(*e.plug);
    EXPECT_NE(edited, unedited);

    ByteChunk chunk;
    ASSERT_TRUE(h.SerializeState(&chunk));
    FullEditor restored;
    ASSERT_NE(restored.g, nullptr);
    Halvo& r = restored.halvo();
    ASSERT_EQ(r.UnserializeState(&chunk, 0, false), 1);
    EXPECT_EQ(restored.plug->param(step(kStepTranspose, 0, 0, 2)), transposed);
    EXPECT_EQ(r.keyArea(0)->getStepper()->getControlLooper(0, 5)->getEnd(), 4);
    EXPECT_TRUE(r.getEngine().chordMemory->isChordKeyEnabled(0, 7));
    EXPECT_EQ(r.keyArea(0)->lastSceneStep, 5);
    EXPECT_EQ(playedChord(*restored.plug), edited);
}

// The selection, the copy, paste, randomise and clear tools and the step editor's menu change the
// steps the engine plays, and a new instance given the saved state holds the same steps.
TEST(EditorAssembly, StepToolsAndTheStepMenuReachTheEngine) {
    FullEditor e;
    ASSERT_NE(e.g, nullptr);
    Halvo& h = e.halvo();
    const IMouseMod left(true, false);
    const IMouseMod right(false, true);
    auto byParam = [&](int param) {
        for (int i = 0; i < e.g->GetNControls(); ++i)
            if (e.at(i)->ParamIdx() == param) return e.at(i);
        return static_cast<IControl*>(nullptr);
    };
    const IRECT bars = h.skinRect(36);
    auto barX = [&](int k) { return bars.L + 11 + 24 * k; };
    auto gesture = [&](int from, int to, int y, const IMouseMod& mod) {
        IMouseMod m = mod;
        e.g->OnMouseDown(barX(from), y, &m);
        if (to != from) e.g->OnMouseDrag(barX(to), y, &m);
        e.g->OnMouseUp(barX(to), y, &m);
    };
    PatternStepper* stepper = h.keyArea(0)->getStepper();
    auto played = [&](int s) { return static_cast<int>(stepper->getPatternStep(0, s)->transpose); };
    auto stored = [&](int s) { return e.plug->param(step(kStepTranspose, 0, 0, s)); };

    e.clickButton(e.at(143), 5, left);
    for (int s = 0; s < 4; ++s)
        gesture(s, s, bars.T + 5 + 10 * s, left);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(played(s), stored(s)) << s;
    EXPECT_NE(stored(0), stored(3));

    // Steps 0 to 3 selected and copied, pasted from step 8.
    e.click(byParam(kSelectionTool), left);
    gesture(0, 3, bars.T + 50, left);
    e.click(byParam(kCopyTool), left);
    gesture(8, 8, bars.T + 50, left);
    e.click(byParam(kPasteTool), left);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(stored(8 + s), stored(s)) << s;
        EXPECT_EQ(played(8 + s), stored(s)) << s;
    }

    // "Copy to all" on step 1 with the draw tool: every step takes step 1's value.
    e.click(byParam(kDrawTool), left);
    e.pick = "Copy to all";
    gesture(1, 1, bars.T + 50, right);
    const double one = stored(1);
    for (int s = 0; s < 32; ++s) {
        EXPECT_EQ(stored(s), one) << s;
        EXPECT_EQ(played(s), one) << s;
    }
    ByteChunk copied;
    ASSERT_TRUE(h.SerializeState(&copied));

    // "Reset steps", then the clear tool after a randomise, bring every step back to 0.
    e.pick = "Reset steps";
    gesture(1, 1, bars.T + 50, right);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(played(s), 0) << s;
    e.pick.clear();
    e.click(byParam(kRandomize), left);
    int differing = 0;
    for (int s = 0; s < 32; ++s) {
        EXPECT_EQ(played(s), stored(s)) << s;
        differing += stored(s) != 0.0;
    }
    EXPECT_GT(differing, 0);
    e.click(byParam(kClearTool), left);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(played(s), 0) << s;

    FullEditor restored;
    ASSERT_NE(restored.g, nullptr);
    ASSERT_EQ(restored.halvo().UnserializeState(&copied, 0, false), 1);
    PatternStepper* again = restored.halvo().keyArea(0)->getStepper();
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(again->getPatternStep(0, s)->transpose, one) << s;
}

} // namespace
#endif
