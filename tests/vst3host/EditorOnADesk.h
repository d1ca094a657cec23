// Quilo.vst3's editor in the test host's window on an X server of the test's own, as a musician
// meets it in a host: the host's window holds the keyboard focus, given by the host itself or by
// a window manager (Debian's openbox), and what the user does comes through the X server's
// keyboard and mouse, on a thread of the user's own, while the host's main loop runs.
#pragma once

#include "BundleEditor.h"
#include "XUser.h"
#include "support/WaitFor.h"
#include "../x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

// Who gives the host's window the keyboard focus.
enum class Desk { kHostFocus, kOpenbox };

inline std::string deskName(const testing::TestParamInfo<Desk>& info) {
    return info.param == Desk::kOpenbox ? "Openbox" : "HostFocus";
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

    // Starts the desk and opens the editor in a host's window of this kind, which then has the
    // keyboard focus; the test is skipped where the desk cannot be had.
    void openEditor(HostWindow::Kind kind) {
        if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
        if (GetParam() == Desk::kOpenbox) {
            manager = std::make_unique<WindowManager>();
            if (!manager->Running()) GTEST_SKIP() << "openbox is not installed or did not start";
        }
        user = std::make_unique<XUser>();
        ASSERT_TRUE(user->ready()) << "the X server offers no XTEST";
        editor = std::make_unique<BundleEditor>(kEditorWidth, kEditorHeight, kind);
        ASSERT_TRUE(editor->open);
        const unsigned long host = editor->window.focusWindow();
        if (GetParam() == Desk::kOpenbox)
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
