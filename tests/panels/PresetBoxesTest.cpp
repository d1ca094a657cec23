/*
 * Tests for the main preset box and the chord memory preset box: their menus, Init, choosing and
 * stepping through files, the names shown after saving, where the menu opens, the save dialogs and
 * the state they write. Files are written into the fixture's support folder before the plug-in is
 * made, because the menus list the files present at that time. Most tests attach the boxes by hand
 * to the bare editor and click at points inside their rects. The remaining ones open the whole
 * editor, or use a plug-in that records the gray state at every restore.
 */
#include "PanelsFixture.h"

#include "ChordMemory.h"
#include "ControlManager.h"
#include "IKeyboardControl.h"
#include "IParam.h"
#include "IPlugStructs.h"
#include "PresetBoxes.h"
#include "PresetHandler.h"
#include "PresetLoader.h"
#include "SaveDialogs.h"

#include <gtest/gtest.h>

namespace {

// One chord slot: base key 12 and the key 60, as 32-bit little-endian integers.
const std::string kOneChord("\x01\0\0\0\x0c\0\0\0\x01\0\0\0\x3c\0\0\0", 16);

// Gives each top-level item as its text and id. A null menu gives an empty list.
std::vector<std::string> topLevel(IPopupMenu* menu) {
    std::vector<std::string> items;
    for (int i = 0; menu && i < menu->GetNItems(); ++i)
        items.push_back(std::string(menu->GetItem(i)->GetText()) + " " +
                        std::to_string(menu->GetItem(i)->GetId()));
    return items;
}

// The main box must be started before it has a menu. Clicks at y 20 land in the main box and
// clicks at y 50 in the chord box.
class PresetBoxes : public HalvoEditorTest {
protected:
    void makeBoxes() {
        makePlug();
        main = attach(new PresetHandler(plug.get(), &plug->getEngine(), kMainRect, font.get(), ""));
        main->start();
        chords =
            attach(new ChordMemoryPresetHandler(plug.get(), &plug->getEngine(), kChordRect, font.get(), ""));
        openEditor();
    }

    const IRECT kMainRect{10, 10, 210, 30};
    const IRECT kChordRect{10, 40, 210, 60};
    PresetHandler* main = nullptr;
    ChordMemoryPresetHandler* chords = nullptr;
};

// Before start() the main box has no menu and shows the placeholder "------". Item ids count from
// 1 in order, and an item with empty text follows Init or comes first. Only the main box has Init.
TEST_F(PresetBoxes, MenusEndWithSaveAndOnlyTheMainBoxHasInit) {
    makePlug();
    auto* box = attach(new PresetHandler(plug.get(), &plug->getEngine(), kMainRect, font.get(), ""));
    // The main box has no menu until it is started.
    EXPECT_EQ(box->getMenu(), nullptr);
    EXPECT_EQ(box->getShownName(), "------");
    box->start();
    auto* chordBox =
        attach(new ChordMemoryPresetHandler(plug.get(), &plug->getEngine(), kChordRect, font.get(), ""));
    EXPECT_EQ(topLevel(box->getMenu()),
              (std::vector<std::string>{"Init 1", " 2", "Factory 3", "User 4", "Save preset... 5"}));
    EXPECT_EQ(topLevel(chordBox->getMenu()),
              (std::vector<std::string>{" 1", "Factory 2", "User 3", "Save preset... 4"}));
    EXPECT_TRUE(box->purePopup);
    EXPECT_TRUE(chordBox->purePopup);
}

// Moves volume to the far end from its default, then chooses Init. The check only means something
// because volume is not skipped on restore. Init must reset it, leave the menu as it was and open
// no dialog.
TEST_F(PresetBoxes, InitResetsEveryControlAndLeavesTheMenu) {
    makeBoxes();
    IParam* volume = plug->GetParam(0);
    ASSERT_FALSE(volume->mSkipOnRestore);
    const double byDefault = volume->GetNormalized(volume->GetDefault());
    // With a default of 0.3, for example, volume goes to 1.0, so it surely differs from the
    // default.
    volume->SetNormalized(byDefault < 0.5 ? 1.0 : 0.0);
    const std::vector<std::string> before = topLevel(main->getMenu());

    choose({"Init"});
    click(20, 20);
    EXPECT_DOUBLE_EQ(volume->GetNormalized(), byDefault);
    EXPECT_EQ(topLevel(main->getMenu()), before);
    EXPECT_TRUE(dialogs.runs.empty());
}

// Choosing from the Factory submenu loads the file, and the box shows its name without the
// extension and asks for a redraw.
TEST_F(PresetBoxes, ChoosingAChordPresetLoadsItAndShowsItsName) {
    testsupport::writeFile("presets/chordmemory/Factory/Alpha.cmb", kOneChord);
    makeBoxes();
    choose({"Factory", "Alpha"});
    click(20, 50);
    EXPECT_EQ(chords->getShownName(), "Alpha");
    EXPECT_TRUE(chords->IsDirty());
}

// In the whole editor a chord preset chosen in its box goes back to the first slot: the slot
// selector shows it and the keyboard shows its chord.
TEST_F(PresetBoxes, AChordPresetChosenInTheEditorShowsTheFirstSlot) {
    // Selects slot 4 first. Loading a chord preset must bring the selector, its parameter, the
    // keyboard and the memory back to slot 0. The key check only confirms that the load happened.
    testsupport::writeFile("presets/chordmemory/Factory/Alpha.cmb", kOneChord);
    openWholeEditor();
    const EditorControls& e = plug->editor;
    ChordMemory& memory = *plug->getEngine().chordMemory;
    clickIn(*static_cast<IRadioButtonsControl*>(e.chordSlotSelector)->ButtonRect(4));
    ASSERT_EQ(memory.getCurrentSlot(), 4);

    choose({"Factory", "Alpha"});
    clickIn(*e.chordMemoryPresetBox->GetRECT());
    ASSERT_TRUE(memory.isChordKeyEnabled(0, 60));
    EXPECT_EQ(e.chordSlotSelector->value, 0.0);
    EXPECT_EQ(plug->GetParam(ParamMap::kChordMemorySelection)->Value(), 0.0);
    EXPECT_EQ(e.keyboard->shownSlot, 0);
    EXPECT_EQ(memory.getCurrentSlot(), 0);
}

// Notes, at each restore, whether the controls a preset load grays out are grayed.
class RestoreWatcher : public Halvo {
public:
    using Halvo::Halvo;
    // Records the gray state before the restore runs, so each call adds one entry. An entry is
    // true only when all three controls are grayed.
    int UnserializeState(ByteChunk* chunk, int startPos, bool skipFlagged) override {
        const ControlManager& r = *getControlManager();
        grayed.push_back(r.getGlobalControl(ParamMap::kBoxRight)->grayed &&
                         r.getGlobalControl(ParamMap::kCMBoxLeft)->grayed &&
                         r.getKeyAreaGlobalControl(3, ParamMap::kMidiOutChannel)->grayed);
        return Halvo::UnserializeState(chunk, startPos, skipFlagged);
    }
    std::vector<bool> grayed;
};

// While a preset loads, the preset buttons and the key areas' range and channel controls are
// grayed out; a host's restore grays nothing.
TEST_F(PresetBoxes, APresetLoadGraysTheButtonsAndRangesWhileItRuns) {
    // The saved file gives the next button something to load, and that load adds the first entry,
    // true. The host's restore with skipFlagged false adds the second, false. Afterwards nothing
    // may stay grayed.
    openWholeEditor<RestoreWatcher>();
    auto& watcher = static_cast<RestoreWatcher&>(*plug);
    ASSERT_TRUE(plug->savePreset("Deep", "", "", "", 0));
    IControl* next = plug->getControlManager()->getGlobalControl(ParamMap::kBoxRight);
    clickIn(*next->GetRECT());
    plug->getPresetLoader()->waitUntilIdle();
    ByteChunk state;
    ASSERT_TRUE(plug->SerializeState(&state));
    ASSERT_EQ(plug->UnserializeState(&state, 0, false), 1);
    EXPECT_EQ(watcher.grayed, (std::vector<bool>{true, false}));
    EXPECT_FALSE(next->grayed);
    EXPECT_FALSE(plug->getControlManager()->getKeyAreaGlobalControl(3, ParamMap::kMidiOutChannel)->grayed);
}

// Alpha sits in Factory and Omega in User. Next goes Alpha, Omega, then wraps to Alpha, skipping
// Save and the empty item; previous goes Omega, then Alpha. With no main presets, stepping leaves
// "------".
TEST_F(PresetBoxes, SteppingWrapsPastSaveAndDoesNothingWithoutFiles) {
    testsupport::writeFile("presets/chordmemory/Factory/Alpha.cmb", kOneChord);
    testsupport::writeFile("presets/chordmemory/User/Omega.cmb", kOneChord);
    makeBoxes();
    std::vector<std::string> shown;
    for (bool next : {true, true, true, false, false}) {
        if (next)
            chords->nextPreset();
        else
            chords->previousPreset();
        shown.push_back(chords->getShownName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "Omega", "Alpha", "Omega", "Alpha"}));

    main->nextPreset();
    main->previousPreset();
    EXPECT_EQ(main->getShownName(), "------");
}

// The two draws leave the main box clean, so the dirty checks show that each save asks for a
// redraw. The main save shows the name with its colon removed, while the chord save keeps the
// typed name.
TEST_F(PresetBoxes, MainSaveShowsTheCleanedNameAndChordSaveTheTypedOne) {
    makeBoxes();
    IRECT all(0, 0, kWidth, kHeight);
    // A redraw asked for while drawing is done on the next tick.
    g->Draw(&all);
    g->Draw(&all);
    ASSERT_FALSE(main->IsDirty());
    ASSERT_TRUE(plug->savePreset("Bass: Deep", "", "", "", 0));
    EXPECT_EQ(main->getShownName(), "Bass Deep");
    EXPECT_TRUE(main->IsDirty());
    ASSERT_TRUE(plug->saveCMPreset("Wide: Fifths"));
    EXPECT_EQ(chords->getShownName(), "Wide: Fifths");
    EXPECT_TRUE(chords->IsDirty());
    snapshot("preset-box.png", IRECT(0, 0, 220, 70));
}

// Without promptAtMouseX the menu opens over the whole box. With it, the menu spans from the click
// x, 50, to the box's right edge, and from the box's top, 10, down to the click y, 20.
TEST_F(PresetBoxes, TheMenuOpensAtTheClickPointOnlyWithPromptAtMouseX) {
    makeBoxes();
    struct Case {
        bool atMouseX;
        IRECT expected;
    } cases[] = {{false, kMainRect}, {true, IRECT(50, 10, 210, 20)}};
    for (const Case& c : cases) {
        main->promptAtMouseX = c.atMouseX;
        // promptAtMouseY plays no part.
        main->promptAtMouseY = true;
        click(50, 20);
        // menuRects gains one entry per menu shown, so back() is the menu this click opened.
        ASSERT_FALSE(view->menuRects.empty());
        const ViewArea shown = view->menuRects.back();
        // The expected rect goes through the same ToView conversion, so both sides are compared in
        // view coordinates.
        const ViewArea expected = IGraphicsLinux::ToView(c.expected, kHeight);
        EXPECT_EQ(std::vector<int>({shown.x, shown.y, shown.w, shown.h}),
                  std::vector<int>({expected.x, expected.y, expected.w, expected.h}))
            << c.atMouseX;
    }
}

// The chooser set once serves both clicks. Each box opens its own dialog, and since no button is
// scripted, nothing is saved and the main box still shows "------".
TEST_F(PresetBoxes, SavePresetItemOpensEachBoxsDialog) {
    makeBoxes();
    choose({"Save preset..."});
    click(20, 20);
    click(20, 50);
    ASSERT_EQ(dialogs.runs.size(), 2u);
    EXPECT_EQ(dialogs.runs[0].dialogId, IDD_SAVE_PRESET);
    EXPECT_EQ(dialogs.runs[1].dialogId, IDD_SAVE_CM_PRESET);
    // The chord dialog must open with an empty name, not with the box's placeholder.
    EXPECT_EQ(dialogs.runs[1].opened[IDC_CM_PRESET_NAME], "") << "the box's placeholder is no name";
    EXPECT_EQ(main->getShownName(), "------");
}

} // namespace

namespace {

// Saves both kinds, then restores the state into a second instance made without an editor. Its
// boxes and its stored chord memory preset name must show what was saved.
TEST_F(PresetBoxes, TheStateCarriesBothShownNames) {
    makeBoxes();
    ASSERT_TRUE(plug->savePreset("Deep Bass", "", "", "", 0));
    ASSERT_TRUE(plug->saveCMPreset("Wide Fifths"));
    ByteChunk state;
    ASSERT_TRUE(plug->SerializeState(&state));

    // Made outside the fixture, so it shares neither g nor view, and it is destroyed at the end of
    // the test.
    Halvo other(IPlugInstanceInfo(), kQuiloVST3Identity);
    ASSERT_EQ(other.UnserializeState(&state, 0, false), 1);
    EXPECT_EQ(other.getMainPresetBox()->getShownName(), "Deep Bass");
    EXPECT_EQ(other.getChordMemoryPresetBox()->getShownName(), "Wide Fifths");
    EXPECT_EQ(std::string(other.chordMemoryPresetName), "Wide Fifths");
}

} // namespace
