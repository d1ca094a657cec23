// X errors on our connections stay ours: the host's handlers (which by default end the process)
// never see them and are in place again afterwards; the editor closes instead when its window or
// its server goes.
// gtest comes before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "iplug/EditorFixture.h"

#include "X11Clipboard.h"
#include "X11ErrorTrap.h"
#include "X11Modal.h"
#include "X11View.h"

#include <atomic>

// Xlib last: its macros (Bool) would clash with the framework's names.
#include "HostErrorHandlers.h"

namespace {

TEST(X11ErrorTrap, KeepsItsConnectionsErrorsAndPassesOthersToTheHost) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "no X server could be started";
    HostErrorHandlers handlers;
    Display* host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    std::atomic<bool> lost{false};
    Display* ours = X11OpenConnection(&lost);
    ASSERT_NE(ours, nullptr);
    const Window gone = X11MissingWindow(host);
    {
        X11ErrorTrap trap(ours);
        XMapWindow(ours, gone);
        // The host's own error, meanwhile, is the host's.
        XMapWindow(host, gone);
        XSync(host, False);
        EXPECT_EQ(HostErrorHandlers::errors, 1);
        EXPECT_FALSE(trap.Finish());
        EXPECT_EQ(trap.ErrorCode(), BadWindow);
    }
    EXPECT_EQ(HostErrorHandlers::errors, 1);
    EXPECT_TRUE(HostErrorHandlers::InPlace());
    {
        X11ErrorTrap outer(ours);
        {
            X11ErrorTrap inner(ours);
            XMapWindow(ours, gone);
            EXPECT_TRUE(inner.Finish()) << "a trap inside another makes no round trip";
        }
        {
            X11ErrorTrap inner(ours);
            XWindowAttributes a;
            EXPECT_EQ(XGetWindowAttributes(ours, gone, &a), 0);
            EXPECT_FALSE(inner.Finish()) << "the reply brought the request's error";
        }
        EXPECT_FALSE(outer.Finish()) << "the first inner trap's error came to the trap around it";
        EXPECT_EQ(outer.ErrorCode(), BadWindow);
    }
    EXPECT_EQ(HostErrorHandlers::errors, 1);
    EXPECT_TRUE(HostErrorHandlers::InPlace());
    {
        X11ErrorTrap trap(ours);
        trap.CloseDisplay();
        EXPECT_TRUE(trap.Finish());
    }
    XCloseDisplay(host);
    EXPECT_FALSE(lost);
    EXPECT_EQ(HostErrorHandlers::ioErrors, 0);
}

// What a modal window does on behalf of others while it waits (handing a window the keyboard,
// answering a selection request) keeps a failure to itself: the trap of the modal window around
// it, whose failure would lose the user's answer, sees none.
TEST(X11ErrorTrap, AModalWindowsErrandsForAWindowGoneFailInTheirOwnTrap) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "no X server could be started";
    HostErrorHandlers handlers;
    Display* host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    std::atomic<bool> lost{false};
    Display* ours = X11OpenConnection(&lost);
    ASSERT_NE(ours, nullptr);
    const Window gone = X11MissingWindow(host);
    const Window owner = XCreateSimpleWindow(ours, DefaultRootWindow(ours), 0, 0, 10, 10, 0, 0, 0);
    X11Clipboard clipboard(ours, owner);
    clipboard.Copy("text");
    ASSERT_TRUE(clipboard.OwnsClipboard());
    {
        X11ErrorTrap modal(ours);
        X11Activate(ours, gone, CurrentTime);
        XEvent request{};
        request.xselectionrequest.type = SelectionRequest;
        request.xselectionrequest.owner = owner;
        request.xselectionrequest.requestor = gone;
        request.xselectionrequest.selection = XInternAtom(ours, "CLIPBOARD", False);
        request.xselectionrequest.target = XInternAtom(ours, "UTF8_STRING", False);
        request.xselectionrequest.property = XInternAtom(ours, "PASTED", False);
        EXPECT_TRUE(clipboard.Handle(reinterpret_cast<_XEvent*>(&request)));
        XSync(ours, False);
        EXPECT_TRUE(modal.Finish());
    }
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    XCloseDisplay(ours);
    XCloseDisplay(host);
}

class X11ViewErrorTest : public ::testing::Test {
protected:
    static constexpr int kW = 120, kH = 80;

    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << "no X server could be started";
        host = XOpenDisplay(nullptr);
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 300, 200, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        g = makeEditor(plug, kW, kH);
        g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, kW, kH)));
        plug.AttachGraphics(g);
        g->SetViewFactory([](IGraphicsLinux* graphics, void* p) -> std::unique_ptr<ViewBackend> {
            return X11View::Open(graphics, p);
        });
    }
    void TearDown() override {
        if (g) g->CloseWindow();
        if (host) XCloseDisplay(host);
    }

    X11View* open(Window in) {
        return static_cast<X11View*>(static_cast<ViewBackend*>(g->OpenWindow(reinterpret_cast<void*>(in))));
    }
    // The number of windows in w.
    unsigned children(Window w) {
        Window root = 0, up = 0, *list = nullptr;
        unsigned n = 0;
        XSync(host, False);
        if (!XQueryTree(host, w, &root, &up, &list, &n)) return 0;
        if (list) XFree(list);
        return n;
    }

    XvfbServer server;
    Display* host = nullptr;
    Window parent = 0;
    EditorPlug plug;
    IGraphicsLinux* g = nullptr;
};

TEST_F(X11ViewErrorTest, AParentThatDoesNotExistOpensNothingAndTheNextOpenWorks) {
    HostErrorHandlers handlers;
    const unsigned topLevels = children(DefaultRootWindow(host));
    EXPECT_EQ(open(X11MissingWindow(host)), nullptr);
    EXPECT_EQ(g->GetWindow(), nullptr);
    EXPECT_EQ(children(DefaultRootWindow(host)), topLevels);
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    EXPECT_TRUE(HostErrorHandlers::InPlace());

    X11View* view = open(parent);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(children(parent), 1u);
    EXPECT_FALSE(view->Closed());
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    EXPECT_TRUE(HostErrorHandlers::InPlace());
}

TEST_F(X11ViewErrorTest, AParentDestroyedUnderTheViewClosesItAtItsNextDrawing) {
    X11View* view = open(parent);
    ASSERT_NE(view, nullptr);
    HostErrorHandlers handlers;
    XDestroyWindow(host, parent);
    XSync(host, False);
    // Drawn before the view has read that its window went: the put fails.
    IRECT all(0, 0, kW, kH);
    g->Draw(&all);
    EXPECT_TRUE(view->Closed());
    view->Update();
    g->CloseWindow();
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    EXPECT_TRUE(HostErrorHandlers::InPlace());
}

TEST_F(X11ViewErrorTest, LosingTheServerClosesTheViewAndTheProcessGoesOn) {
    // The host's connection would lose the server too; this test has none.
    XCloseDisplay(host);
    host = nullptr;
    X11View* view = open(0);
    ASSERT_NE(view, nullptr);
    HostErrorHandlers handlers;
    server.Stop();
    view->Update();
    EXPECT_TRUE(view->Closed());
    view->Update();
    g->CloseWindow();
    EXPECT_EQ(HostErrorHandlers::errors, 0);
    EXPECT_EQ(HostErrorHandlers::ioErrors, 0);
    EXPECT_TRUE(HostErrorHandlers::InPlace());
}

} // namespace
