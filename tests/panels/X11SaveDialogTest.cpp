#include "PanelsFixture.h"

#include "SaveDialogs.h"
#include "X11View.h"
#include "x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// The mapped top-level window of that name, or 0.
::Window findWindow(Display* d, const char* name) {
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &title) && title && !std::strcmp(title, name) &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (title) XFree(title);
    }
    if (children) XFree(children);
    return found;
}

void sendKey(Display* d, ::Window w, KeySym sym) {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    XSendEvent(d, w, True, KeyPressMask, &e);
    XFlush(d);
}

// A user on a connection of its own: waits for the dialog, moves from the type list to the name,
// types it and presses Return.
void typeIntoTheDialog(const char* name, bool* found) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    ::Window dialog = 0;
    for (int attempt = 0; attempt < 1000 && !dialog; ++attempt) {
        dialog = findWindow(d, "Save preset");
        if (!dialog) usleep(10000);
    }
    *found = dialog != 0;
    if (dialog) {
        sendKey(d, dialog, XK_Tab);
        for (const char* c = name; *c; ++c)
            sendKey(d, dialog, *c == ' ' ? XK_space : KeySym(*c));
        sendKey(d, dialog, XK_Return);
    }
    XCloseDisplay(d);
}

class X11SaveDialog : public HalvoEditorTest {};

TEST_F(X11SaveDialog, ANameTypedIntoTheWindowIsSaved) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
    makePlug();
    g->SetViewFactory([](IGraphicsLinux* graphics, void* parent) -> std::unique_ptr<ViewBackend> {
        return X11View::Open(graphics, parent);
    });
    plug->AttachGraphics(g);
    ASSERT_NE(g->OpenWindow(nullptr), nullptr);

    bool found = false;
    std::thread user(typeIntoTheDialog, "smoke test", &found);
    const int result = plug->showSavePresetDialog();
    user.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(std::filesystem::exists(testsupport::root() + "presets/User/1 bass/smoke test.k2z"));
    g->CloseWindow();
}

} // namespace
