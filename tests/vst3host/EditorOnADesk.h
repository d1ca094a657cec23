// Quilo.vst3's editor in the test host's window on an X server of the test's own, as a musician
// meets it in a host: the host's window holds the keyboard focus, given by the host itself or by
// a window manager (Debian's openbox or Xfce's xfwm4), and what the user does comes through the X server's
// keyboard and mouse, on a thread of the user's own, while the host's main loop runs.
#pragma once

#include "BundleEditor.h"
#include "ParamMap.h"
#include "XUser.h"
#include "support/WaitFor.h"
#include "../x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Who gives the host's window the keyboard focus.
enum class Desk { kHostFocus, kOpenbox, kXfwm4 };

inline std::string deskName(const testing::TestParamInfo<Desk>& info) {
    switch (info.param) {
    case Desk::kOpenbox:
        return "Openbox";
    case Desk::kXfwm4:
        return "Xfwm4";
    default:
        return "HostFocus";
    }
}

// A support folder of the test's own, chosen before the bundle first looks for it.
class SupportFolder {
public:
    SupportFolder() {
        char pattern[] = "/tmp/quilo-host-window-XXXXXX";
        if (mkdtemp(pattern)) root = std::string(pattern) + "/";
        setenv("QUILO_SUPPORT_DIR", root.c_str(), 1);
    }
    ~SupportFolder() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
        unsetenv("QUILO_SUPPORT_DIR");
    }
    std::string root;
};

class EditorOnADesk : public testing::TestWithParam<Desk> {
protected:
    // The editor's size: the host's window holds all of it.
    static constexpr int kEditorWidth = 1000, kEditorHeight = 680;
    // How long the user waits for what a step brings.
    static constexpr int kShowMs = 5000, kCloseMs = 2000;
    // Editor points: the main preset box and the chord-memory preset box.
    static constexpr int kPresetBoxX = 432, kPresetBoxY = 19;
    static constexpr int kChordPresetBoxX = 585, kChordPresetBoxY = 588;
    // A point of the editor's background: the empty lower part of the scene panel.
    static constexpr int kBackgroundX = 250, kBackgroundY = 640;
    // The step editor's lane, which Quilo's letter keys choose: "e" LENGTH, "r" GATE ("Pattern
    // Step mode", nine positions); "a" would choose ORDER.
    static constexpr double kLengthLane = 0.25, kGateLane = 0.375;

    // Starts the desk and opens the editor in a host's window of this kind, which then has the
    // keyboard focus; the test is skipped where the desk cannot be had.
    void openEditor(HostWindow::Kind kind) {
        if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
        if (GetParam() != Desk::kHostFocus) {
            const bool xfwm4 = GetParam() == Desk::kXfwm4;
            manager = std::make_unique<WindowManager>(xfwm4 ? WindowManager::Kind::kXfwm4
                                                            : WindowManager::Kind::kOpenbox);
            if (!manager->Running())
                GTEST_SKIP() << (xfwm4 ? "xfwm4" : "openbox") << " is not installed or did not start";
        }
        user = std::make_unique<XUser>();
        ASSERT_TRUE(user->ready()) << "the X server offers no XTEST";
        editor = std::make_unique<BundleEditor>(kEditorWidth, kEditorHeight, kind);
        ASSERT_TRUE(editor->open);
        const unsigned long host = editor->window.focusWindow();
        if (GetParam() != Desk::kHostFocus)
            // The host's main loop runs meanwhile: an embedder takes the focus it is offered.
            ASSERT_TRUE(waitFor(
                [&] {
                    editor->tick();
                    return user->focus() == host;
                },
                kShowMs))
                << "the window manager gives the host's window the focus: " << user->focus() << " " << host;
        else
            ASSERT_TRUE(editor->window.takeFocus());
        // The editor drawn whole, its window shown.
        editor->settle();
        editorWindow = editor->window.child();
        ASSERT_NE(editorWindow, 0u);
    }

    // Runs the host's main loop (the host's window and the editor's timer, in which its menus and
    // dialogs wait) while the user does what acts says on a thread of its own.
    void whileTheUser(const std::function<void()>& acts) {
        std::atomic<bool> done{false};
        std::thread person([&] {
            acts();
            done = true;
        });
        while (!done) {
            editor->tick();
            ++turns;
            if (eachTurn) eachTurn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        person.join();
        editor->tick();
    }

    // From the user's thread: waits until the host's main loop has gone round a few times, so
    // that what the user did has been handled by the host and the editor, as a user waits to see
    // a click take effect.
    bool letTheHostRun(int rounds = 3) {
        const int until = turns + rounds;
        return waitFor([&] { return turns >= until; }, kShowMs);
    }

    // Where a window lies in the window manager's stacking list, bottom first; -1 when absent.
    int stackedAt(unsigned long window) const {
        const std::vector<unsigned long> stack = user->stacking();
        const auto at = std::find(stack.begin(), stack.end(), window);
        return at == stack.end() ? -1 : int(at - stack.begin());
    }

    double lane() const {
        return editor->plugin.controller()->getParamNormalized(ParamMap::kPatternStepMode);
    }
    // From the user's thread: a click on the editor's background, taken in by host and editor.
    void clickTheBackground() {
        user->pointAt(editorWindow, kBackgroundX, kBackgroundY);
        user->click(1);
        letTheHostRun();
    }

    // Closes whatever menu is still open with keys sent straight to it, so that a failing test
    // ends.
    void closeMenusLeftOpen() {
        while (unsigned long menu = user->firstMenu()) {
            user->sendKey(menu, "Escape");
            waitFor([&] { return user->firstMenu() != menu; }, kCloseMs);
        }
    }

    // Waits until a menu is shown and holds the keyboard, as a user waits to see it before
    // typing: whether it came.
    bool menuOpens() {
        return waitFor([&] { return user->menusShown() == 1; }, kShowMs) &&
               waitFor([&] { return user->keyboardTaken(); }, kShowMs);
    }
    // Waits until the save dialog is shown and has the focus: whether it came.
    bool saveDialogOpens() {
        return waitFor(
            [&] {
                const unsigned long dialog = user->windowNamed("Save preset");
                return dialog && user->focus() == dialog;
            },
            kShowMs);
    }

    // Opens the menu of the box at (x, y) with a click and walks to its last item, "Save
    // preset...", with the keyboard: whether the dialog then shows. No menu is left open.
    bool openSaveDialog(int x, int y) {
        user->pointAt(editorWindow, x, y);
        user->click(1);
        bool shown = menuOpens();
        if (shown) {
            user->type("Up");
            user->type("Return");
            shown = saveDialogOpens();
        }
        closeMenusLeftOpen();
        return shown;
    }
    // Types text, then the key that ends the dialog: whether it closed.
    bool typeIntoSaveDialog(const std::string& text, const std::string& endingKey) {
        user->typeText(text);
        user->type(endingKey);
        return waitFor([&] { return user->windowNamed("Save preset") == 0; }, kCloseMs);
    }

    // Closes a dialog the keys did not reach, as its window manager would, so that a failing
    // test ends.
    void closeSaveDialogsLeftOpen() {
        while (const unsigned long dialog = user->windowNamed("Save preset")) {
            user->sendKey(dialog, "Escape");
            if (!waitFor([&] { return user->windowNamed("Save preset") != dialog; }, kCloseMs)) return;
        }
    }

    SupportFolder support;
    XvfbServer server;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<XUser> user;
    std::unique_ptr<BundleEditor> editor;
    unsigned long editorWindow = 0;
    // The turns of the host's main loop in whileTheUser, and what the host does in each after
    // the editor's timer (on the host's thread).
    std::atomic<int> turns{0};
    std::function<void()> eachTurn;
};
