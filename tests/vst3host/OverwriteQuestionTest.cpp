// The question Quilo.vst3's save dialog asks before it overwrites a preset belongs to that
// dialog: it is transient for the dialog and modal, a click on the dialog or on the editor leaves
// it above the dialog with the keyboard, so does a click on the host window's title bar, and when
// it closes the keyboard goes back to the dialog.
// Under openbox and under Xfce's xfwm4, in a plain host's window and in an XEmbed embedder as
// GTK's socket is (Ardour's).
#include "EditorOnADesk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

constexpr const char* kQuestion = "File exists!";
// Above the host's window by this many pixels lies the title bar its window manager gives it.
constexpr int kIntoTheTitleBar = 8;
// Longer than the editor's double-click time.
constexpr std::chrono::milliseconds kAfterADoubleClick(500);

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OverwriteQuestion : public EditorOnADesk {
protected:
    // What the user saw of the question, on the user's thread.
    struct Seen {
        bool asked = false;
        unsigned long question = 0, owner = 0, dialog = 0;
        bool modal = false;
        // After a click on the save dialog, then on the editor: the question above the save
        // dialog, and holding the keyboard.
        bool aboveAfterDialogClick = false, focusedAfterDialogClick = false;
        bool aboveAfterEditorClick = false, focusedAfterEditorClick = false;
        // After a click on the title bar the window manager puts on the host's window.
        bool aboveAfterTitleClick = false, focusedAfterTitleClick = false;
        // After Escape: the question gone, and the save dialog holding the keyboard.
        bool gone = false, dialogFocusedAfter = false;
    };

    // The one preset file in the first type's folder, or "".
    std::string savedPreset() const {
        std::error_code ec;
        std::string found;
        for (const auto& entry :
             std::filesystem::directory_iterator(support.root + "presets/User/1 bass", ec))
            if (entry.path().extension() == ".k2z") found = entry.path().string();
        return found;
    }

    // Waits until the question is shown and has the keyboard: the question, or 0.
    unsigned long questionAsks() {
        unsigned long question = 0;
        waitFor(
            [&] {
                question = user->windowNamed(kQuestion);
                return question && user->focus() == question;
            },
            kShowMs);
        return question && user->focus() == question ? question : 0;
    }

    // From the user's thread: saves a preset under a new name, opens the save dialog again (it
    // shows that name) and presses Return, so that the question comes over the dialog; then
    // clicks the dialog and the editor, and declines with Escape.
    Seen askAndDecline() {
        Seen s;
        if (!openSaveDialog(kPresetBoxX, kPresetBoxY)) return s;
        user->type("Tab");
        if (!typeIntoSaveDialog("Bassline One", "Return") || savedPreset().empty()) return s;
        // The box's next click comes later than the second click of a double click would.
        std::this_thread::sleep_for(kAfterADoubleClick);
        if (!openSaveDialog(kPresetBoxX, kPresetBoxY)) return s;
        s.dialog = user->windowNamed("Save preset");
        user->type("Return");
        s.question = questionAsks();
        s.asked = s.question != 0;
        if (!s.asked) return s;
        s.owner = user->transientFor(s.question);
        s.modal = user->inState(s.question, "_NET_WM_STATE_MODAL");
        // Once the window manager and the host have handled the click.
        const auto clickLeavesTheQuestionOnTop = [&](bool* above, bool* focused) {
            user->click(1);
            user->windowManagerCaughtUp();
            *focused = waitFor([&] { return user->focus() == s.question; }, kShowMs);
            *above = stackedAt(s.dialog) >= 0 && stackedAt(s.question) > stackedAt(s.dialog);
        };
        // A corner of the dialog, which the smaller question, centred over the same editor,
        // leaves uncovered.
        user->pointAt(s.dialog, 6, 6);
        clickLeavesTheQuestionOnTop(&s.aboveAfterDialogClick, &s.focusedAfterDialogClick);
        user->pointAt(editorWindow, kBackgroundX, kBackgroundY);
        clickLeavesTheQuestionOnTop(&s.aboveAfterEditorClick, &s.focusedAfterEditorClick);
        user->pointAt(editor->window.topLevel(), kEditorWidth / 2, -kIntoTheTitleBar);
        clickLeavesTheQuestionOnTop(&s.aboveAfterTitleClick, &s.focusedAfterTitleClick);
        user->type("Escape");
        s.gone = waitFor([&] { return user->windowNamed(kQuestion) == 0; }, kCloseMs);
        s.dialogFocusedAfter = waitFor([&] { return user->focus() == s.dialog; }, kShowMs);
        return s;
    }

    static void expectTheQuestionStayedWithTheDialog(const Seen& s) {
        ASSERT_TRUE(s.asked) << "saving under a name that exists asks, and the question has the keyboard";
        EXPECT_EQ(s.owner, s.dialog) << "the question is transient for the save dialog";
        EXPECT_TRUE(s.modal) << "the question is modal";
        EXPECT_TRUE(s.aboveAfterDialogClick) << "a click on the save dialog leaves the question above it";
        EXPECT_TRUE(s.focusedAfterDialogClick) << "and with the keyboard";
        EXPECT_TRUE(s.aboveAfterEditorClick) << "a click on the editor leaves the question above the dialog";
        EXPECT_TRUE(s.focusedAfterEditorClick) << "and with the keyboard";
        EXPECT_TRUE(s.aboveAfterTitleClick)
            << "a click on the host's title bar leaves the question above the dialog";
        EXPECT_TRUE(s.focusedAfterTitleClick) << "and with the keyboard";
        EXPECT_TRUE(s.gone) << "Escape closes the question";
        EXPECT_TRUE(s.dialogFocusedAfter) << "the keyboard goes back to the save dialog";
    }

    // From the user's thread: closes a question and a dialog the keys did not reach, as a window
    // manager's close box would, so that a failing test ends.
    void closeWhatIsLeftOpen() {
        while (const unsigned long question = user->windowNamed(kQuestion)) {
            user->sendKey(question, "Escape");
            if (!waitFor([&] { return user->windowNamed(kQuestion) != question; }, kCloseMs)) return;
        }
        closeSaveDialogsLeftOpen();
    }

    // Escape declines the question; a second Escape closes the save dialog, and the preset is
    // left as it was.
    void escapeTwiceClosesBoth() {
        Seen s;
        bool closed = false;
        std::string before, after;
        whileTheUser([&] {
            s = askAndDecline();
            if (!s.asked) return closeWhatIsLeftOpen();
            before = contents(savedPreset());
            closed = typeIntoSaveDialog("", "Escape");
            after = contents(savedPreset());
            closeWhatIsLeftOpen();
        });
        expectTheQuestionStayedWithTheDialog(s);
        EXPECT_TRUE(closed) << "a second Escape closes the save dialog";
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(after, before) << "declined: the preset is as it was";
    }

    // After a declined question, Return in the dialog asks again, and Return on the question
    // overwrites the preset and ends the dialog.
    void returnOverwrites() {
        Seen s;
        bool askedAgain = false, closed = false;
        std::string after;
        whileTheUser([&] {
            s = askAndDecline();
            if (!s.asked || !s.dialogFocusedAfter) return closeWhatIsLeftOpen();
            const std::string file = savedPreset();
            std::ofstream(file, std::ios::binary) << "not a preset";
            user->type("Return");
            askedAgain = questionAsks() != 0;
            if (!askedAgain) return closeWhatIsLeftOpen();
            user->type("Return");
            closed = waitFor(
                [&] { return !user->windowNamed(kQuestion) && !user->windowNamed("Save preset"); }, kCloseMs);
            after = contents(file);
            closeWhatIsLeftOpen();
        });
        expectTheQuestionStayedWithTheDialog(s);
        EXPECT_TRUE(askedAgain) << "Return in the dialog asks again, and the question has the keyboard";
        EXPECT_TRUE(closed) << "Return on the question ends the save dialog";
        EXPECT_FALSE(after.empty());
        EXPECT_NE(after, "not a preset") << "the preset file is written again";
    }
};

class OverwriteQuestionInAPlainHostWindow : public OverwriteQuestion {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kPlain); }
};

TEST_P(OverwriteQuestionInAPlainHostWindow, StaysAboveTheSaveDialogWithTheKeyboardAndEscapeGivesItBack) {
    escapeTwiceClosesBoth();
}

TEST_P(OverwriteQuestionInAPlainHostWindow, ReturnOnItOverwritesThePreset) {
    returnOverwrites();
}

INSTANTIATE_TEST_SUITE_P(Desks, OverwriteQuestionInAPlainHostWindow,
                         testing::Values(Desk::kOpenbox, Desk::kXfwm4), deskName);

class OverwriteQuestionInAnEmbedder : public OverwriteQuestion {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kEmbedder); }
};

TEST_P(OverwriteQuestionInAnEmbedder, StaysAboveTheSaveDialogWithTheKeyboardAndEscapeGivesItBack) {
    escapeTwiceClosesBoth();
}

TEST_P(OverwriteQuestionInAnEmbedder, ReturnOnItOverwritesThePreset) {
    returnOverwrites();
}

INSTANTIATE_TEST_SUITE_P(Desks, OverwriteQuestionInAnEmbedder, testing::Values(Desk::kOpenbox, Desk::kXfwm4),
                         deskName);

} // namespace
