// Quilo.vst3's editor in the test host's window as a musician meets it in a host: the host's
// top-level window holds the keyboard focus, given by the host itself or by a window manager
// (Debian's openbox), and what the user does comes through the X server's keyboard and mouse.
// Menus and dialogs take what is typed; the editor draws the same each time the host shows its
// window again.
#include "EditorOnADesk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A step of the step editor.
constexpr int kStepX = 150, kStepY = 350;

class EditorInAHostWindow : public EditorOnADesk {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kPlain); }
};

TEST_P(EditorInAHostWindow, EscapeTypedAtTheKeyboardClosesAStepsMenu) {
    bool shown = false, closed = false;
    whileTheUser([&] {
        user->pointAt(editorWindow, kStepX, kStepY);
        user->click(3);
        shown = menuOpens();
        if (!shown) return;
        user->type("Escape");
        closed = waitFor([&] { return user->menusShown() == 0; }, kCloseMs);
        closeMenusLeftOpen();
    });
    ASSERT_TRUE(shown) << "a right click on a step opens its menu";
    EXPECT_TRUE(closed) << "Escape, typed while the pointer lies over the editor, closes the menu";
}

TEST_P(EditorInAHostWindow, TheArrowKeysWalkThePresetMenuIntoItsSubMenusAndEscapeClosesThemAll) {
    bool shown = false, walked = false, closed = false;
    whileTheUser([&] {
        user->pointAt(editorWindow, kPresetBoxX, kPresetBoxY);
        user->click(1);
        shown = menuOpens();
        if (!shown) return;
        // "Init", then "Factory" past the separator; Right opens it with "1 bass" lit, whose
        // own (empty) sub-menu Right opens too.
        for (const char* key : {"Down", "Down", "Right", "Right"})
            user->type(key);
        walked = waitFor([&] { return user->menusShown() == 3; }, kShowMs);
        user->type("Escape");
        closed = waitFor([&] { return user->menusShown() == 0; }, kCloseMs);
        closeMenusLeftOpen();
    });
    ASSERT_TRUE(shown) << "a click on the preset box opens its menu";
    EXPECT_TRUE(walked) << "Down, Down, Right, Right open two levels of sub-menus";
    EXPECT_TRUE(closed) << "Escape closes every level";
}

TEST_P(EditorInAHostWindow, TheSaveDialogsTakeANameReturnAndEscapeTypedAtTheKeyboard) {
    bool chordDialog = false, mainDialog = false, chordClosed = false, mainClosed = false;
    const std::string chordPreset = support.root + "presets/chordmemory/User/arps.cmb";
    whileTheUser([&] {
        // The chord-memory dialog starts in its name field: a name and Return save it.
        chordDialog = openSaveDialog(kChordPresetBoxX, kChordPresetBoxY);
        if (chordDialog) chordClosed = typeIntoSaveDialog("arps", "Return");
        // The main dialog: Escape cancels it.
        mainDialog = openSaveDialog(kPresetBoxX, kPresetBoxY);
        if (mainDialog) mainClosed = typeIntoSaveDialog("lost", "Escape");
        closeSaveDialogsLeftOpen();
    });
    ASSERT_TRUE(chordDialog) << "the chord-memory box's \"Save preset...\" opens its dialog";
    EXPECT_TRUE(chordClosed) << "Return closes the dialog";
    EXPECT_TRUE(fs::exists(chordPreset)) << "the name typed is saved: " << chordPreset;
    ASSERT_TRUE(mainDialog) << "the preset box's \"Save preset...\" opens its dialog";
    EXPECT_TRUE(mainClosed) << "Escape closes the dialog";
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(support.root + "presets/User", ec))
        EXPECT_FALSE(entry.is_regular_file()) << "a cancelled dialog saves nothing: " << entry.path();
}

TEST_P(EditorInAHostWindow, TheEditorLooksTheSameWhenTheHostShowsItsWindowAgain) {
    const std::vector<unsigned long> first = editor->window.childPixels(0, 0, kEditorWidth, kEditorHeight);
    ASSERT_EQ(first.size(), static_cast<size_t>(kEditorWidth * kEditorHeight));
    for (int round = 0; round < 2; ++round) {
        editor->window.hideAndShow();
        editor->settle();
        const std::vector<unsigned long> again =
            editor->window.childPixels(0, 0, kEditorWidth, kEditorHeight);
        ASSERT_EQ(again.size(), first.size());
        int differing = 0, left = kEditorWidth, top = kEditorHeight, right = -1, bottom = -1;
        for (size_t i = 0; i < first.size(); ++i) {
            if (again[i] == first[i]) continue;
            ++differing;
            const int x = static_cast<int>(i % kEditorWidth), y = static_cast<int>(i / kEditorWidth);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
            bottom = std::max(bottom, y);
        }
        EXPECT_EQ(differing, 0) << "shown again (" << round + 1 << "), pixels differ within (" << left << ", "
                                << top << ") - (" << right << ", " << bottom << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Desks, EditorInAHostWindow,
                         testing::Values(Desk::kHostFocus, Desk::kOpenbox, Desk::kXfwm4), deskName);

} // namespace
