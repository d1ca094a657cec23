// What a modal window over the editor is transient for: the window manager's client that holds
// the editor's window, not the frame the manager put around it; the window below the root when
// no window manager runs; nothing, and no error for the host, when a window goes meanwhile.
// gtest comes before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "XvfbServer.h"

#include "X11ErrorTrap.h"
#include "X11Modal.h"

#include <atomic>

// Xlib last: its macros (Bool) would clash with the framework's names.
#include "HostErrorHandlers.h"

#include <X11/Xutil.h>

namespace {

// A host's windows as a reparenting window manager leaves them: the manager's frame below the
// root, the host's top-level in it, an embedder's socket in that and the editor's window in the
// socket. Made on a connection of the host's own.
struct ManagedHost {
    explicit ManagedHost(Display* d) : d(d) {
        frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, 0);
        top = XCreateSimpleWindow(d, frame, 0, 20, 400, 280, 0, 0, 0);
        socket = XCreateSimpleWindow(d, top, 0, 0, 400, 280, 0, 0, 0);
        editor = XCreateSimpleWindow(d, socket, 0, 0, 400, 280, 0, 0, 0);
        XSync(d, False);
    }
    // What a window manager puts on the client it manages.
    void manage(Window client) {
        const Atom wmState = XInternAtom(d, "WM_STATE", False);
        const long state[2] = {long(NormalState), 0};
        XChangeProperty(d, client, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
        XSync(d, False);
    }

    Display* d;
    Window frame = 0, top = 0, socket = 0, editor = 0;
};

class X11TopLevel : public testing::Test {
protected:
    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << "no X server could be started";
        host = XOpenDisplay(nullptr);
        ASSERT_NE(host, nullptr);
        ours = X11OpenConnection(&lost);
        ASSERT_NE(ours, nullptr);
    }
    void TearDown() override {
        if (ours) XCloseDisplay(ours);
        if (host) XCloseDisplay(host);
    }

    XvfbServer server;
    HostErrorHandlers handlers;
    Display* host = nullptr;
    Display* ours = nullptr;
    std::atomic<bool> lost{false};
};

TEST_F(X11TopLevel, IsTheManagedClientThatHoldsTheWindowElseTheWindowBelowTheRoot) {
    ManagedHost unmanaged(host);
    EXPECT_EQ(X11TopLevelOf(ours, unmanaged.editor), unmanaged.frame) << "no window manager ever ran";
    ManagedHost managed(host);
    managed.manage(managed.top);
    EXPECT_EQ(X11TopLevelOf(ours, managed.editor), managed.top) << "the host's top-level, not the frame";
    EXPECT_EQ(X11TopLevelOf(ours, unmanaged.editor), unmanaged.frame)
        << "a window manager runs, but manages none of these windows";
    // An editor that is a top-level of its own.
    managed.manage(managed.editor);
    EXPECT_EQ(X11TopLevelOf(ours, managed.editor), managed.editor);
    EXPECT_EQ(X11TopLevelOf(ours, X11MissingWindow(host)), 0u);
    EXPECT_EQ(X11TopLevelOf(ours, 0), 0u) << "no window";
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    EXPECT_FALSE(lost);
}

// The host destroys its top-level (and the editor's window in it) after the walk's nth request,
// for every n up to past the walk's end.
Window destroyedAfter = 0;
int requestsLeft = 0;
Display* destroyer = nullptr;

int destroyAfterTheNthRequest(Display*) {
    if (requestsLeft > 0 && --requestsLeft == 0) {
        XDestroyWindow(destroyer, destroyedAfter);
        XSync(destroyer, False);
    }
    return 0;
}

TEST_F(X11TopLevel, AWindowThatGoesDuringTheWalkEndsItWithNoErrorForTheHost) {
    bool gone = false, found = false;
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        ManagedHost managed(host);
        managed.manage(managed.top);
        destroyer = host;
        destroyedAfter = managed.frame;
        requestsLeft = n;
        XSetAfterFunction(ours, destroyAfterTheNthRequest);
        const unsigned long top = X11TopLevelOf(ours, managed.editor);
        XSetAfterFunction(ours, nullptr);
        if (requestsLeft > 0) {
            // The walk ended before its nth request.
            EXPECT_EQ(top, managed.top);
            XDestroyWindow(host, managed.frame);
            XSync(host, False);
            found = true;
            break;
        }
        EXPECT_TRUE(top == 0 || top == managed.top) << top;
        gone = gone || top == 0;
    }
    EXPECT_TRUE(gone) << "a window went before the walk reached the host's top-level";
    EXPECT_TRUE(found) << "the walk ends";
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    EXPECT_TRUE(HostErrorHandlers::InPlace());
    EXPECT_FALSE(lost);
}

} // namespace
