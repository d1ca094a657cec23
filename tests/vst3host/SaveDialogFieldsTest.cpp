// The fields of Quilo.vst3's save dialog edit as desktop text fields do, through the X server's
// keyboard and mouse: the caret and the selection, and the clipboard shared with other programs
// (CLIPBOARD with Ctrl+C and Ctrl+V, PRIMARY with a selection and a middle click).
#include "EditorOnADesk.h"

#include "../x11/SelectionPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using Names = std::set<std::string>;

class SaveDialogFields : public EditorOnADesk {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kPlain); }

    // The names of the presets saved in the first type's folder.
    Names saved() const {
        Names names;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(support.root + "presets/User/1 bass", ec))
            if (entry.path().extension() == ".k2z") names.insert(entry.path().stem().string());
        return names;
    }

    // From the user's thread: opens the main save dialog and types name into its name field; the
    // dialog's window, or 0. Tab selects the name the dialog shows, and typing replaces it.
    unsigned long openTheDialogAndType(const std::string& name) {
        if (!openSaveDialog(kPresetBoxX, kPresetBoxY)) return 0;
        user->type("Tab");
        user->typeText(name);
        return user->windowNamed("Save preset");
    }
    // A point in the dialog's name field.
    static constexpr int kNameX = 100, kNameY = 101;

    // From the user's thread: presses Return and waits until the dialog has saved and closed.
    bool save() { return typeIntoSaveDialog("", "Return"); }

    void ctrl(const std::string& key) { user->typeWith("Control_L", key); }
    // The user does what acts says, then closes a dialog left open, so that a failing test ends.
    void asTheUser(const std::function<void()>& acts) {
        whileTheUser([&] {
            acts();
            closeSaveDialogsLeftOpen();
        });
    }
    // From the user's thread: clicks, and waits until the click is on its way to the dialog, ahead
    // of the keys typed next. A window manager catches a click on its way to the window it
    // focuses and lets it go on after it; the keys typed meanwhile would reach the dialog first.
    void clickAndWait(int button) {
        user->click(button);
        user->windowManagerCaughtUp();
    }
};

TEST_P(SaveDialogFields, CopiedTextIsOnTheClipboardForOtherProgramsUntilTheEditorCloses) {
    bool shown = false, closed = false;
    unsigned long clipboardOwner = 0, primaryOwner = 0;
    std::string copied, copiedAsLatin1, latin1Type, selected, afterClosing;
    asTheUser([&] {
        shown = openTheDialogAndType("Copied Name") != 0;
        if (!shown) return;
        ctrl("a");
        ctrl("c");
        // The host's main loop waits in the dialog meanwhile, which answers.
        waitFor([&] { return SelectionPeer::owner("CLIPBOARD") == editorWindow; }, kShowMs);
        clipboardOwner = SelectionPeer::owner("CLIPBOARD");
        primaryOwner = SelectionPeer::owner("PRIMARY");
        copied = SelectionPeer::ask("CLIPBOARD");
        copiedAsLatin1 = SelectionPeer::ask("CLIPBOARD", "STRING", &latin1Type);
        selected = SelectionPeer::ask("PRIMARY");
        closed = typeIntoSaveDialog("", "Escape");
        afterClosing = SelectionPeer::ask("CLIPBOARD");
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(clipboardOwner, editorWindow) << "Quilo's editor owns the clipboard";
    EXPECT_EQ(primaryOwner, editorWindow) << "and the selection";
    EXPECT_EQ(copied, "Copied Name");
    EXPECT_EQ(copiedAsLatin1, "Copied Name");
    EXPECT_EQ(latin1Type, "STRING");
    EXPECT_EQ(selected, "Copied Name") << "the selection is offered as PRIMARY";
    EXPECT_TRUE(closed);
    EXPECT_EQ(afterClosing, "Copied Name")
        << "what was copied stays on the clipboard after the dialog closes";
}

TEST_P(SaveDialogFields, CtrlVPastesAnotherProgramsClipboardWithItsLineFeedAsASpace) {
    SelectionPeer peer;
    ASSERT_TRUE(peer.offer("CLIPBOARD", "Pasted\nBass"));
    bool shown = false, closed = false;
    asTheUser([&] {
        shown = openTheDialogAndType("") != 0;
        if (!shown) return;
        ctrl("v");
        closed = save();
    });
    ASSERT_TRUE(shown);
    EXPECT_GE(peer.answered(), 1) << "Quilo asked the clipboard's owner";
    EXPECT_TRUE(closed);
    EXPECT_EQ(saved(), Names{"Pasted Bass"});
}

TEST_P(SaveDialogFields, AMiddleClickPastesThePrimarySelectionWhereItClicks) {
    SelectionPeer peer;
    bool shown = false, closed = false;
    asTheUser([&] {
        const unsigned long dialog = openTheDialogAndType("Bass");
        shown = dialog != 0;
        if (!shown) return;
        // The pointer just left of the field's text: the selection goes in before "Bass".
        if (!peer.offer("PRIMARY", "Middle ")) return;
        user->pointAt(dialog, 20, kNameY);
        clickAndWait(2);
        closed = save();
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closed);
    EXPECT_GE(peer.answered(), 1) << "Quilo asked the selection's owner";
    EXPECT_EQ(saved(), Names{"Middle Bass"});
}

TEST_P(SaveDialogFields, ASaveWritesTheNameTheFieldShowsAfterTheCaretAndTheSelectionEditedIt) {
    bool shown = false, closed = false;
    asTheUser([&] {
        const unsigned long dialog = openTheDialogAndType("Bassline");
        shown = dialog != 0;
        if (!shown) return;
        // "Bassline", all selected and typed over: "Deep".
        user->type("Home");
        user->typeWith("Shift_L", "End");
        user->typeText("Deep");
        // Ctrl+A, then Right to the end: "Deep Bass".
        ctrl("a");
        user->type("Right");
        user->typeText(" Bass");
        // A click in the field, then Home: "Very Deep Bass".
        user->pointAt(dialog, kNameX, kNameY);
        clickAndWait(1);
        user->type("Home");
        user->typeText("Very ");
        closed = save();
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closed);
    EXPECT_EQ(saved(), Names{"Very Deep Bass"});
}

INSTANTIATE_TEST_SUITE_P(Desks, SaveDialogFields, testing::Values(Desk::kOpenbox, Desk::kXfwm4), deskName);

} // namespace
