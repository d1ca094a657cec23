// Quilo.vst3's save dialogs belong to the host's window the editor is in, as the window manager
// sees it: each is transient for the host's top-level window (the client the manager manages,
// not the frame it put around it), so that a click on the host's window while a dialog waits
// leaves the dialog above it, under openbox and under Xfce's xfwm4, which raises a clicked
// window above every window that does not name it. In a plain host's window and in an XEmbed
// embedder as GTK's socket is (Ardour's).
#include "EditorOnADesk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DialogsAboveTheHost : public EditorOnADesk {
protected:
    // Each save dialog names the host's top-level window, which the window manager manages, as
    // the window it is transient for; Escape closes it.
    void eachSaveDialogIsTransientForTheHostsWindow() {
        const unsigned long host = editor->window.topLevel();
        struct Seen {
            bool shown = false, closed = false;
            unsigned long owner = 0;
        };
        Seen seen[2];
        const int boxes[2][2] = {{kChordPresetBoxX, kChordPresetBoxY}, {kPresetBoxX, kPresetBoxY}};
        bool managed = false;
        whileTheUser([&] {
            managed = user->managed(host);
            for (int i = 0; i < 2; ++i) {
                seen[i].shown = openSaveDialog(boxes[i][0], boxes[i][1]);
                if (!seen[i].shown) return;
                seen[i].owner = user->transientFor(user->windowNamed("Save preset"));
                seen[i].closed = typeIntoSaveDialog("", "Escape");
                closeSaveDialogsLeftOpen();
            }
        });
        EXPECT_TRUE(managed) << "the window manager manages the host's top-level window";
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "the chord-memory box's dialog" : "the preset box's dialog");
            ASSERT_TRUE(seen[i].shown) << "\"Save preset...\" opens the dialog";
            EXPECT_EQ(seen[i].owner, host) << "transient for the host's top-level window";
            EXPECT_TRUE(seen[i].closed) << "Escape closes the dialog";
        }
    }

    // A click on the host's window while the save dialog waits leaves the dialog above it; Escape
    // then closes the dialog, and after a click on the editor its keys reach Quilo again.
    void aClickOnTheHostsWindowLeavesTheDialogAboveIt() {
        const unsigned long host = editor->window.topLevel();
        bool shown = false, caughtUp = false, closed = false;
        int dialogAt = -1, hostAt = -1;
        whileTheUser([&] {
            shown = openSaveDialog(kPresetBoxX, kPresetBoxY);
            if (!shown) return;
            const unsigned long dialog = user->windowNamed("Save preset");
            // The host's main loop waits in the dialog meanwhile.
            user->pointAt(editorWindow, kBackgroundX, kBackgroundY);
            user->click(1);
            caughtUp = user->windowManagerCaughtUp();
            dialogAt = stackedAt(dialog);
            hostAt = stackedAt(host);
            closed = typeIntoSaveDialog("", "Escape");
            closeSaveDialogsLeftOpen();
            clickTheBackground();
            user->type("e");
            waitFor([&] { return lane() == kLengthLane; }, kShowMs);
        });
        ASSERT_TRUE(shown) << "\"Save preset...\" opens the dialog";
        ASSERT_TRUE(caughtUp) << "the window manager answers";
        ASSERT_NE(hostAt, -1) << "the window manager stacks the host's window";
        EXPECT_GT(dialogAt, hostAt) << "the dialog stays above the host's window";
        EXPECT_TRUE(closed) << "Escape closes the dialog";
        EXPECT_EQ(lane(), kLengthLane) << "after a click on the editor, \"e\" reaches Quilo";
    }
};

class DialogsAboveAPlainHostWindow : public DialogsAboveTheHost {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kPlain); }
};

TEST_P(DialogsAboveAPlainHostWindow, EachSaveDialogIsTransientForTheHostsTopLevelWindow) {
    eachSaveDialogIsTransientForTheHostsWindow();
}

TEST_P(DialogsAboveAPlainHostWindow, AClickOnTheHostsWindowLeavesTheSaveDialogAboveIt) {
    aClickOnTheHostsWindowLeavesTheDialogAboveIt();
}

INSTANTIATE_TEST_SUITE_P(Desks, DialogsAboveAPlainHostWindow, testing::Values(Desk::kOpenbox, Desk::kXfwm4),
                         deskName);

class DialogsAboveAnEmbedder : public DialogsAboveTheHost {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kEmbedder); }
};

TEST_P(DialogsAboveAnEmbedder, EachSaveDialogIsTransientForTheHostsTopLevelWindow) {
    eachSaveDialogIsTransientForTheHostsWindow();
}

TEST_P(DialogsAboveAnEmbedder, AClickOnTheHostsWindowLeavesTheSaveDialogAboveIt) {
    aClickOnTheHostsWindowLeavesTheDialogAboveIt();
}

INSTANTIATE_TEST_SUITE_P(Desks, DialogsAboveAnEmbedder, testing::Values(Desk::kOpenbox, Desk::kXfwm4),
                         deskName);

} // namespace
