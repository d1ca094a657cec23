// gtest comes before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "iplug/EditorFixture.h"

#include "X11View.h"
#include "lice/lice.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// A colour block whose clicks are logged.
class Block : public RecordingControl {
public:
    Block(EditorPlug* plug, const char* name, IRECT r, LICE_pixel colour)
        : RecordingControl(plug, name, r), colour(colour) {}
    bool Draw(IGraphics* g) override {
        LICE_FillRect(g->GetDrawBitmap(), rect.L, rect.T, rect.W(), rect.H(), colour, 1.f,
                      LICE_BLIT_MODE_COPY);
        return true;
    }
    LICE_pixel colour;
};

class X11ViewTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 200;

    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << "no X server could be started";
        host = XOpenDisplay(nullptr);
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 600, 400, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);

        g = makeEditor(plug, kW, kH);
        g->AttachControl(new Block(&plug, "bg", IRECT(0, 0, kW, kH), LICE_RGBA(20, 20, 30, 255)));
        left = new Block(&plug, "left", IRECT(10, 10, 110, 90), LICE_RGBA(200, 40, 40, 255));
        g->AttachControl(left);
        g->AttachControl(new Block(&plug, "right", IRECT(150, 10, 250, 90), LICE_RGBA(40, 200, 90, 255)));
        plug.AttachGraphics(g);
        g->SetViewFactory([](IGraphicsLinux* graphics, void* p) -> std::unique_ptr<ViewBackend> {
            return X11View::Open(graphics, p);
        });
        view =
            static_cast<X11View*>(static_cast<ViewBackend*>(g->OpenWindow(reinterpret_cast<void*>(parent))));
        ASSERT_NE(view, nullptr);
        view->DrainEvents();
        plug.log.clear();
    }

    void TearDown() override {
        if (g) g->CloseWindow();
        if (host) XCloseDisplay(host);
    }

    // Sends a button event from the host's connection, as a window manager or a test tool would.
    void SendButton(int type, unsigned button, int x, int y, Time time, unsigned state = 0) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = host;
        e.xbutton.window = view->Window();
        e.xbutton.root = DefaultRootWindow(host);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.time = time;
        e.xbutton.same_screen = True;
        XSendEvent(host, view->Window(), False, NoEventMask, &e);
    }

    void SendKey(KeySym sym, unsigned state) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = host;
        e.xkey.window = view->Window();
        e.xkey.root = DefaultRootWindow(host);
        e.xkey.keycode = XKeysymToKeycode(host, sym);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(host, view->Window(), False, NoEventMask, &e);
    }

    // Lets the view handle what the host sent: the host's connection is flushed and synced, so
    // the server has queued every event by the time the view reads.
    void Deliver() {
        XSync(host, False);
        for (int i = 0; i < 5; ++i)
            view->WaitAndDrain(10);
    }

    XvfbServer server;
    Display* host = nullptr;
    Window parent = 0;
    EditorPlug plug;
    IGraphicsLinux* g = nullptr;
    RecordingControl* left = nullptr;
    X11View* view = nullptr;
};

TEST_F(X11ViewTest, TheParentGetsOneEmbeddableChildAtTheEditorsSize) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(host, parent, &root, &up, &children, &n));
    ASSERT_EQ(n, 1u);
    const Window child = children[0];
    XFree(children);
    EXPECT_EQ(child, view->Window());
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(host, child, &a));
    EXPECT_EQ(a.width, kW);
    EXPECT_EQ(a.height, kH);
    EXPECT_EQ(a.map_state, IsViewable);

    const Atom info = XInternAtom(host, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(host, child, info, 0, 2, False, info, &type, &format, &items, &after, &data),
              Success);
    ASSERT_EQ(items, 2u);
    const long* v = reinterpret_cast<const long*>(data);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 1);
    XFree(data);

    g->CloseWindow();
    ASSERT_TRUE(XQueryTree(host, parent, &root, &up, &children, &n));
    EXPECT_EQ(n, 0u) << "closing destroys the child";
    if (children) XFree(children);
}

TEST_F(X11ViewTest, TheWindowShowsTheSurfaceInsideThePresentedRectangle) {
    // Whatever lies on the surface outside the presented rectangle must not reach the window.
    LICE_SysBitmap* s = g->GetDrawBitmap();
    LICE_FillRect(s, 0, 0, kW, kH, LICE_RGBA(255, 255, 0, 255), 1.f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(s, 40, 30, 24, 24, LICE_RGBA(1, 2, 3, 255), 1.f, LICE_BLIT_MODE_COPY);
    view->Present(IGraphicsLinux::ToView(IRECT(40, 30, 63, 53), kH));
    XSync(host, False);
    XImage* image = XGetImage(host, view->Window(), 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int inside = 0, mismatched = 0, yellowOutside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned long shown = XGetPixel(image, x, y) & 0xffffff;
            if (x >= 40 && x < 64 && y >= 30 && y < 54) {
                ++inside;
                mismatched += shown != (LICE_GetPixel(s, x, y) & 0xffffff);
            } else {
                yellowOutside += shown == 0xffff00;
            }
        }
    XDestroyImage(image);
    EXPECT_EQ(inside, 24 * 24);
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(yellowOutside, 0);
}

TEST_F(X11ViewTest, OpeningDrawsEveryControlIntoTheWindow) {
    XImage* image = XGetImage(host, view->Window(), 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 50, 50) & 0xffffff, 0xc82828u);
    EXPECT_EQ(XGetPixel(image, 200, 50) & 0xffffff, 0x28c85au);
    EXPECT_EQ(XGetPixel(image, 300, 150) & 0xffffff, 0x14141eu);
    XDestroyImage(image);
}

TEST_F(X11ViewTest, SentClicksReachTheControlAndDoubleClicksCountFromEventTimes) {
    SendButton(ButtonPress, Button1, 52, 53, 1000);
    SendButton(ButtonRelease, Button1, 52, 53, 1050, Button1Mask);
    SendButton(ButtonPress, Button1, 53, 53, 1300);
    SendButton(ButtonRelease, Button1, 53, 53, 1350, Button1Mask);
    // Long after, by the events' own clock: a single click again, on the other block.
    SendButton(ButtonPress, Button1, 202, 23, 5000);
    SendButton(ButtonPress, Button3, 202, 23, 5010);
    Deliver();
    EXPECT_EQ(plug.log, (Log{"left down 50 50", "left up 50 50", "left dbl 51 50", "left up 51 50",
                             "right down 200 20", "right down 200 20"}));
}

TEST_F(X11ViewTest, KeysUseShiftButNotControlAndGoToTheMousePoint) {
    XEvent move{};
    move.xmotion.type = MotionNotify;
    move.xmotion.window = view->Window();
    move.xmotion.x = 62;
    move.xmotion.y = 63;
    XSendEvent(host, view->Window(), False, NoEventMask, &move);
    SendKey(XK_b, ControlMask);
    SendKey(XK_b, ShiftMask);
    SendKey(XK_1, ShiftMask);
    SendKey(XK_Up, 0);
    SendKey(XK_space, 0);
    SendKey(XK_Return, 0);
    Deliver();
    EXPECT_EQ(plug.log, (Log{"plug key 16", "left key 60 60 16", "plug key 16", "left key 60 60 16",
                             "plug key 1", "left key 60 60 1", "plug key 0", "left key 60 60 0"}));
}

TEST_F(X11ViewTest, ResizingToTheSameSizeDoesNothingAndANewSizeResizesTheWindow) {
    g->Resize(kW, kH);
    g->Resize(kW + 40, kH - 20);
    XSync(host, False);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(host, view->Window(), &a));
    EXPECT_EQ(a.width, kW + 40);
    EXPECT_EQ(a.height, kH - 20);
}

} // namespace
