/*
 * Runs the save dialog in a real X server that `XvfbServer` starts. A separate user, a thread or
 * the test itself on its own display connection, waits for the mapped "Save preset" window and
 * sends it key presses: Tab from the type list to the name, the name's characters, then Return.
 * Success is checked by the preset file appearing under "1 bass". The first test uses an `X11View`
 * inside the test process. The second spawns the editor tool with `--save-dialog` and ends it with
 * SIGTERM.
 */
#include "PanelsFixture.h"

#include "SaveDialogs.h"
#include "X11View.h"
#include "x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// `posix_spawn` passes this on so the tool inherits the test's environment, including its support
// folder and display.
extern char** environ;

namespace {

// The mapped top-level window of that name, or 0.
::Window findWindow(Display* d, const char* name) {
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned n = 0;
    // A failed query means no window was found.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes a;
        // A window only counts once its title matches and it is viewable, so a window that exists
        // but is not yet mapped keeps the caller polling.
        if (XFetchName(d, children[i], &title) && title && !std::strcmp(title, name) &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        // Both the title and the children list are allocated by Xlib and freed with `XFree`,
        // whether or not they matched.
        if (title) XFree(title);
    }
    if (children) XFree(children);
    return found;
}

void sendKey(Display* d, ::Window w, KeySym sym) {
    // A zeroed event with only the fields a key press needs; the keycode is looked up from the
    // keysym on this display.
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    // Sends the press to the dialog window itself and flushes at once, since nothing else on this
    // connection flushes it.
    XSendEvent(d, w, True, KeyPressMask, &e);
    XFlush(d);
}

// A user on a connection of its own: waits for the dialog, moves from the type list to the name,
// types it and presses Return.
void typeIntoTheDialog(const char* name, bool* found) {
    // A connection of its own, so this thread does not share the test's Xlib display.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    ::Window dialog = 0;
    // Polls up to 1000 times at 10 milliseconds each, so about ten seconds, for the window to be
    // mapped.
    for (int attempt = 0; attempt < 1000 && !dialog; ++attempt) {
        dialog = findWindow(d, "Save preset");
        if (!dialog) usleep(10000);
    }
    *found = dialog != 0;
    if (dialog) {
        sendKey(d, dialog, XK_Tab);
        // Each character is sent as the keysym of the same value, except that a space is sent as
        // `XK_space`.
        for (const char* c = name; *c; ++c)
            sendKey(d, dialog, *c == ' ' ? XK_space : KeySym(*c));
        sendKey(d, dialog, XK_Return);
    }
    XCloseDisplay(d);
}

class X11SaveDialog : public HalvoEditorTest {};

TEST_F(X11SaveDialog, ANameTypedIntoTheWindowIsSaved) {
    XvfbServer server;
    // Without a server there is nothing to test, so the test is skipped rather than failed.
    if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
    makePlug();
    // The factory makes the editor open a real X11 window, so the dialog becomes a real top-level
    // window as well.
    g->SetViewFactory([](IGraphicsLinux* graphics, void* parent) -> std::unique_ptr<ViewBackend> {
        return X11View::Open(graphics, parent);
    });
    plug->AttachGraphics(g);
    ASSERT_NE(g->OpenWindow(nullptr), nullptr);

    bool found = false;
    // The user thread starts before the show call, because that call blocks until the dialog ends.
    std::thread user(typeIntoTheDialog, "smoke test", &found);
    const int result = plug->showSavePresetDialog();
    // Joins before the checks, so `found` is read only after the thread has written it.
    user.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(result, IDOK);
    // With no type chosen, the save goes to the first type's folder.
    EXPECT_TRUE(std::filesystem::exists(testsupport::root() + "presets/User/1 bass/smoke test.k2z"));
    g->CloseWindow();
}

// The demo tool, with the support folder of this test (the environment it inherits), opens the
// dialog over its editor window; the user saves, and the tool is ended.
TEST_F(X11SaveDialog, TheEditorToolSavesThroughItsDialog) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
    // Standard output, descriptor 1, is opened on /dev/null in the child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // It prints every MIDI message it sends.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"quilo-editor", "--save-dialog", nullptr};
    pid_t tool = 0;
    // `QUILO_EDITOR` is the tool's path, and the test's environment goes with it.
    ASSERT_EQ(posix_spawn(&tool, QUILO_EDITOR, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    bool found = false;
    // Runs on the test's own thread, since the tool is another process.
    typeIntoTheDialog("tool preset", &found);
    const std::string file = testsupport::root() + "presets/User/1 bass/tool preset.k2z";
    // Waits up to about ten seconds for the saved file, and only when the dialog was found.
    for (int attempt = 0; attempt < 1000 && found && !std::filesystem::exists(file); ++attempt)
        usleep(10000);
    // The tool keeps running after saving, so it is ended and reaped before the checks.
    kill(tool, SIGTERM);
    int status = 0;
    waitpid(tool, &status, 0);
    ASSERT_TRUE(found);
    EXPECT_TRUE(std::filesystem::exists(file));
}

} // namespace
