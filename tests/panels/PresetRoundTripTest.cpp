// Presets as a musician uses them, through the whole editor: the save dialog, the boxes' menus and
// buttons, a learned controller and the host's process call.
#include "PanelsFixture.h"

#include "ChordMemory.h"
#include "ControlLooper.h"
#include "ControlManager.h"
#include "PatternEngine.h"
#include "PatternStepper.h"
#include "IParam.h"
#include "ParamMap.h"
#include "PresetBoxes.h"
#include "PresetHandler.h"
#include "PresetLoader.h"
#include "SaveDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace ParamMap;

// Each test opens the whole editor, and the boxes are taken from the editor controls the plug-in
// built.
class PresetRoundTrip : public HalvoEditorTest {
protected:
    IControl* presetBox() { return plug->editor.presetBox; }
    IControl* chordBox() { return plug->editor.chordMemoryPresetBox; }
    // What the box draws.
    std::string shown(IControl* box) { return static_cast<CommonPresetHandler*>(box)->getShownName(); }
    // Converts a plain value to its normalized form through the parameter, then sets it as an
    // editor control would.
    void edit(int index, double value) {
        IParam* p = plug->GetParam(index);
        plug->SetParameterFromGUI(index, p->GetNormalized(value));
    }
    std::string shownAuthor() {
        // The zeroed buffer keeps the result terminated.
        char author[64] = {};
        plug->editor.authorText->GetText(author, sizeof author);
        return author;
    }
    double value(int index) { return plug->GetParam(index)->Value(); }
    // Main box loads from the menu or the buttons are awaited here before their results are
    // checked.
    void idle() { plug->getPresetLoader()->waitUntilIdle(); }
    // Saves through the box's "Save preset..." item and the dialog.
    void saveThroughDialog(const char* name, int type, const char* author) {
        // The script is in place before the click because the dialog runs inside it. Description
        // and usage come from the name, so each preset carries its own texts. The assertion
        // confirms the scripted OK ended the dialog.
        dialogs.Select(IDC_PRESET_TYPE, type);
        dialogs.SetText(IDC_PRESET_NAME, name);
        dialogs.SetText(IDC_PRESET_AUTHOR, author);
        dialogs.SetText(IDC_PRESET_DESCRIPTION, std::string(name) + " description");
        dialogs.SetText(IDC_PRESET_USAGE, std::string(name) + " usage");
        dialogs.Press(IDOK);
        choose({"Save preset..."});
        clickIn(*presetBox()->GetRECT());
        ASSERT_TRUE(dialogs.runs.back().ended);
    }
    // Keyed by parameter index, so two snapshots compare as a whole.
    std::map<int, double> values(const std::vector<int>& indices) {
        std::map<int, double> out;
        for (int i : indices)
            out[i] = value(i);
        return out;
    }

    // Values a musician edits: the global volume, a key area's output channel and range, a step's
    // gate and a lane switch of the first pattern.
    const std::vector<int> kEdited{kGlobalVolume, keyArea(kMidiOutChannel, 1), keyArea(kKeyAreaStartNote, 2),
                                   step(kStepGate, 0, 0, 3), laneSwitch(0, 0, 0, 2)};
};

// The values 90, 5, 40, 3 and 0 go to kEdited in order. A chord key and a looper range, which are
// not parameters, are changed as well. Type 1 files the preset under "2 lead".
TEST_F(PresetRoundTrip, ASavedPresetChosenFromItsMenuBringsEverythingBack) {
    openWholeEditor();
    const std::vector<double> saved{90, 5, 40, 3, 0};
    for (std::size_t i = 0; i < kEdited.size(); ++i)
        edit(kEdited[i], saved[i]);
    ChordMemory& memory = *plug->getEngine().chordMemory;
    memory.enableKeyInChord(2, 67, true);
    ControlLooper* loop = plug->keyArea(1)->getStepper()->getControlLooper(2, 3);
    loop->setRange(4, 9);
    const std::map<int, double> before = values(kEdited);
    saveThroughDialog("Deep Lead", 1, "Me");
    EXPECT_EQ(shown(presetBox()), "Deep Lead");
    EXPECT_EQ(shownAuthor(), "Me");
    // Only the first two bytes of the written file are checked.
    EXPECT_EQ(testsupport::readFile("presets/User/2 lead/Deep Lead.k2z").substr(0, 2), "\x1f\x8b");

    // Everything changed, then the preset chosen from User, "2 lead".
    choose({"Init"});
    clickIn(*presetBox()->GetRECT());
    for (std::size_t i = 0; i < kEdited.size(); ++i)
        edit(kEdited[i], i == 0 ? 10 : 1);
    memory.resetAll();
    loop->setRange(0, 32);
    ASSERT_NE(values(kEdited), before);
    choose({"User", "2 lead", "Deep Lead"});
    clickIn(*presetBox()->GetRECT());
    idle();
    EXPECT_EQ(values(kEdited), before);
    EXPECT_TRUE(memory.isChordKeyEnabled(2, 67));
    EXPECT_EQ(std::vector<int>({loop->getStart(), loop->getEnd()}), std::vector<int>({4, 9}));
    EXPECT_EQ(shown(presetBox()), "Deep Lead");
    EXPECT_EQ(shownAuthor(), "Me");
    EXPECT_EQ(std::vector<std::string>(
                  {plug->presetName, plug->presetAuthor, plug->presetDescription, plug->presetUsage}),
              std::vector<std::string>({"Deep Lead", "Me", "Deep Lead description", "Deep Lead usage"}));
    // The save dialog opens with them.
    dialogs.Press(IDCANCEL);
    // The cancel pressed above closes this dialog once its opening values have been recorded.
    choose({"Save preset..."});
    clickIn(*presetBox()->GetRECT());
    const ScriptedDialogs::Run& run = dialogs.runs.back();
    EXPECT_EQ(
        std::vector<std::string>({run.opened.at(IDC_PRESET_NAME), run.opened.at(IDC_PRESET_AUTHOR),
                                  run.opened.at(IDC_PRESET_DESCRIPTION), run.opened.at(IDC_PRESET_USAGE)}),
        std::vector<std::string>({"Deep Lead", "Me", "Deep Lead description", "Deep Lead usage"}));
}

// The box's buttons step through the files in menu order, and so does a controller learned to
// the next button, through the process call.
TEST_F(PresetRoundTrip, TheBoxButtonsAndALearnedControllerStepThroughTheFiles) {
    openWholeEditor();
    // Each preset is saved with its own volume, so the volume shows which file was loaded.
    const std::vector<std::pair<const char*, double>> presets{{"Alpha", 20}, {"Bravo", 40}, {"Charlie", 60}};
    for (const auto& [name, volume] : presets) {
        edit(kGlobalVolume, volume);
        saveThroughDialog(name, 0, "");
    }
    const ControlManager& registry = *plug->getControlManager();
    IControl* next = registry.getGlobalControl(kBoxRight);
    IControl* previous = registry.getGlobalControl(kBoxLeft);
    std::vector<std::pair<std::string, double>> stepped;
    // After the last save Charlie is shown, so the first next wraps to Alpha. Then next, next and
    // previous give Bravo, Charlie and Bravo.
    for (IControl* button : {next, next, next, previous}) {
        clickIn(*button->GetRECT());
        idle();
        stepped.push_back({shown(presetBox()), value(kGlobalVolume)});
    }
    // While the next button waits to be learned, the single controller message sent in the process
    // block also steps from Bravo to Charlie.
    plug->setPendingMidiLearnControl(next->controlIdx);
    plug->midiIn.push_back(IMidiMsg(0, 0xB0, 21, 127));
    plug->runBlock(64);
    idle();
    stepped.push_back({shown(presetBox()), value(kGlobalVolume)});
    using Step = std::pair<std::string, double>;
    EXPECT_EQ(stepped, (std::vector<Step>{
                           {"Alpha", 20}, {"Bravo", 40}, {"Charlie", 60}, {"Bravo", 40}, {"Charlie", 60}}));
}

TEST_F(PresetRoundTrip, AChordPresetSavedAndChosenThroughItsBox) {
    openWholeEditor();
    ChordMemory& memory = *plug->getEngine().chordMemory;
    // Keys in slots 0 and 5 and a base key in slot 5 are saved together and must all come back. No
    // wait follows the chord box's load.
    memory.enableKeyInChord(0, 60, true);
    memory.enableKeyInChord(5, 64, true);
    memory.setChordBaseKey(5, 7);
    dialogs.SetText(IDC_CM_PRESET_NAME, "Wide Fifths");
    dialogs.Press(IDC_CM_OK);
    choose({"Save preset..."});
    clickIn(*chordBox()->GetRECT());
    ASSERT_TRUE(dialogs.runs.back().ended);

    memory.resetAll();
    choose({"User", "Wide Fifths"});
    clickIn(*chordBox()->GetRECT());
    EXPECT_TRUE(memory.isChordKeyEnabled(0, 60));
    EXPECT_TRUE(memory.isChordKeyEnabled(5, 64));
    EXPECT_EQ(memory.getChord(5)->getBaseKey(), 7);
    EXPECT_EQ(shown(chordBox()), "Wide Fifths");
}

TEST_F(PresetRoundTrip, AFreshInstanceListsAndLoadsTheSavedPresets) {
    openWholeEditor();
    edit(kGlobalVolume, 33);
    saveThroughDialog("Kept Bass", 0, "Me");
    dialogs.SetText(IDC_CM_PRESET_NAME, "Kept Chords");
    dialogs.Press(IDC_CM_OK);
    choose({"Save preset..."});
    clickIn(*chordBox()->GetRECT());
    // This destroys the plug-in, so only the files in the support folder carry over to the new
    // instance. The volume check below confirms that its state did not.
    closeEditor();

    openWholeEditor();
    ASSERT_NE(value(kGlobalVolume), 33);
    choose({"User", "1 bass", "Kept Bass"});
    clickIn(*presetBox()->GetRECT());
    idle();
    EXPECT_EQ(value(kGlobalVolume), 33);
    EXPECT_EQ(shown(presetBox()), "Kept Bass");
    choose({"User", "Kept Chords"});
    clickIn(*chordBox()->GetRECT());
    EXPECT_EQ(shown(chordBox()), "Kept Chords");
}

// A preset chosen while the transport plays and a key is held: every note that started also
// ends, through the host's process call.
TEST_F(PresetRoundTrip, APresetLoadedWhilePlayingLeavesNoNoteHanging) {
    // Each case changes one key area or pattern setting that alters which notes go out, and each
    // one runs with its own editor and support folder.
    struct Case {
        const char* name;
        int index;
        double value;
    } cases[] = {
        {"output channel", keyArea(kMidiOutChannel, 0), 6}, {"key area off", keyArea(kKeyAreaOnOff, 0), 0},
        {"start note", keyArea(kKeyAreaStartNote, 0), 60},  {"end note", keyArea(kKeyAreaEndNote, 0), 40},
        {"input channel", keyArea(kMidiInChannel, 0), 5},   {"rate", pattern(kRate, 0, 0), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWholeEditor();
        edit(c.index, c.value);
        saveThroughDialog("Moved Out", 0, "");
        choose({"Init"});
        clickIn(*presetBox()->GetRECT());

        // Two keys are held while the transport runs, then the preset loads between blocks. The
        // keys are released after it, and 20 more blocks must send nothing at all.
        plug->transport.mTempo = 120.0;
        plug->transport.mTransportIsRunning = true;
        plug->midiIn.push_back(IMidiMsg(0, 0x90, 48, 100));
        plug->midiIn.push_back(IMidiMsg(0, 0x90, 52, 100));
        for (int b = 0; b < 20; ++b)
            plug->runBlock(512);
        choose({"User", "1 bass", "Moved Out"});
        clickIn(*presetBox()->GetRECT());
        idle();
        for (int b = 0; b < 20; ++b)
            plug->runBlock(512);
        plug->midiIn.push_back(IMidiMsg(0, 0x80, 48, 0));
        plug->midiIn.push_back(IMidiMsg(0, 0x80, 52, 0));
        for (int b = 0; b < 20; ++b)
            plug->runBlock(512);
        // Released, the key area stops.
        const std::size_t afterRelease = plug->sent.size();
        for (int b = 0; b < 20; ++b)
            plug->runBlock(512);
        EXPECT_EQ(plug->sent.size(), afterRelease);

        // A note on with velocity above 0 counts as (channel, key) sounding. A note off, or a note
        // on with velocity 0, ends one such entry. The multiset makes repeated starts need as many
        // ends, and an end with nothing sounding is ignored.
        std::multiset<std::pair<int, int>> sounding;
        int started = 0;
        for (const IMidiMsg& m : plug->sent) {
            const int kind = m.mStatus & 0xF0;
            const std::pair<int, int> note{m.mStatus & 0x0F, m.mData1};
            if (kind == 0x90 && m.mData2 > 0) {
                sounding.insert(note);
                ++started;
            } else if (kind == 0x80 || kind == 0x90) {
                auto it = sounding.find(note);
                if (it != sounding.end()) sounding.erase(it);
            }
        }
        EXPECT_GT(started, 0);
        EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes still sound";
        // Closing the editor and remaking the support folder gives the next case a new plug-in and
        // empty preset folders.
        closeEditor();
        SupportFolderTest::TearDown();
        SupportFolderTest::SetUp();
    }
}

} // namespace
