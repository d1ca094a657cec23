// gtest comes before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "iplug/EditorFixture.h"

#include "X11TextField.h"
#include "X11View.h"
#include "lice/lice.h"

#include <atomic>
#include <thread>

#include "SelectionPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// A colour block whose clicks are logged.
class Block : public RecordingControl {
public:
    // Keeps the colour it is given. The fixture's controls are Blocks, so a test can tell which
    // one reached a pixel by that pixel's value.
    Block(EditorPlug* plug, const char* name, IRECT r, LICE_pixel colour)
        : RecordingControl(plug, name, r), colour(colour) {}
    // Fills the control's whole rectangle on the surface in copy mode, so whatever lay there
    // before is replaced, not blended. Returns true for every call. In the tick test, the
    // rectangle (10, 10, 20, 20) is expected to fill exactly 10 x 10 pixels.
    bool Draw(IGraphics* g) override {
        LICE_FillRect(g->GetDrawBitmap(), rect.L, rect.T, rect.W(), rect.H(), colour, 1.f,
                      LICE_BLIT_MODE_COPY);
        return true;
    }
    // Public so that a test can change it and then mark the control dirty. The next drawing shows
    // the new colour.
    LICE_pixel colour;
};

// Returns the first target of a shown modal window whose name matches, or nullptr when none does.
// The message-box cases pass "" to click nothing; that works as long as no button has an empty
// name. The menu's separator does have the name "".
const X11Target* find(const X11Shown& s, const char* name) {
    for (const X11Target& t : s.targets)
        if (t.name == name) return &t;
    return nullptr;
}

// Starts an X server, then opens the host's connection and a mapped 600 x 400 parent window on it.
// It builds a 320 x 200 editor with a background and two coloured blocks, then opens the view in
// the parent. Each test starts with an empty log.
class X11ViewTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 200;

    void SetUp() override {
        // Tests without an X server are skipped rather than failed; every step below needs the
        // server.
        if (!server.Running()) GTEST_SKIP() << "no X server could be started";
        host = XOpenDisplay(nullptr);
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 600, 400, 0, 0, 0);
        XMapWindow(host, parent);
        // The view works on a connection of its own, so the parent must exist on the server before
        // the view names it as its parent.
        XSync(host, False);

        g = makeEditor(plug, kW, kH);
        // These colours come back in the pixel checks: (200, 40, 40) reads as 0xc82828 and (20,
        // 20, 30) as 0x14141e once the top byte is masked off.
        g->AttachControl(new Block(&plug, "bg", IRECT(0, 0, kW, kH), LICE_RGBA(20, 20, 30, 255)));
        left = new Block(&plug, "left", IRECT(10, 10, 110, 90), LICE_RGBA(200, 40, 40, 255));
        g->AttachControl(left);
        g->AttachControl(new Block(&plug, "right", IRECT(150, 10, 250, 90), LICE_RGBA(40, 200, 90, 255)));
        plug.AttachGraphics(g);
        // Opening here means every test starts with a view in place and its first events already
        // handled.
        openView();
    }

    // Opens the surface g as an X11 view inside the host's window, its first events handled.
    void openView() {
        // Set before OpenWindow, so that OpenWindow builds an X11View rather than another backend.
        g->SetViewFactory([](IGraphicsLinux* graphics, void* p) -> std::unique_ptr<ViewBackend> {
            return X11View::Open(graphics, p);
        });
        // The returned pointer is converted to ViewBackend first and only then down to X11View. A
        // direct conversion from void* would be wrong whenever the ViewBackend base does not sit
        // at the start of the object.
        view =
            static_cast<X11View*>(static_cast<ViewBackend*>(g->OpenWindow(reinterpret_cast<void*>(parent))));
        ASSERT_NE(view, nullptr);
        // The events that opening causes (mapping, exposure) are handled here. Clearing the log
        // after that leaves only what the test itself does.
        view->DrainEvents();
        plug.log.clear();
    }

    void TearDown() override {
        // The view is closed before the host's connection, while the parent it lives in still
        // exists.
        if (g) g->CloseWindow();
        if (host) XCloseDisplay(host);
    }

    // Sends a button event from the host's connection, as a window manager or a test tool would.
    void SendButton(int type, unsigned button, int x, int y, Time time, unsigned state = 0) {
        // Sent with an empty event mask, so the X server delivers the event to the client that
        // created the view's window. The time is the caller's, which lets double-click logic be
        // tested with made-up clocks.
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
        // Not flushed here. Deliver's XSync flushes everything sent, in order.
        XSendEvent(host, view->Window(), False, NoEventMask, &e);
    }

    // The keycode comes from the host's keyboard mapping, and modifiers go in state. With to
    // given, the key goes to another window, such as a menu or message box.
    void SendKey(KeySym sym, unsigned state, Window to = 0) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = host;
        e.xkey.window = to ? to : view->Window();
        e.xkey.root = DefaultRootWindow(host);
        e.xkey.keycode = XKeysymToKeycode(host, sym);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(host, e.xkey.window, False, NoEventMask, &e);
    }

    // A button or motion event at (x, y) of window w, sent as the server would report it.
    void SendTo(Window w, int type, int x, int y, unsigned button = 0, unsigned state = 0) {
        // Unlike SendButton, this one syncs at once. It is called from inside modal callbacks,
        // whose own loop reads the event before any Deliver would run.
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = host;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow(host);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        XSendEvent(host, w, False, NoEventMask, &e);
        XSync(host, False);
    }

    // Lets the view handle what the host sent: the host's connection is flushed and synced, so
    // the server has queued every event by the time the view reads.
    void Deliver() {
        // The wait-and-drain is repeated so that events arriving after the first drain are handled
        // too, including ones the view's own handling leads to.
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

// Expects exactly one child of the parent: the view's window, at the editor's size and viewable.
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

    // Under the XEmbed specification, _XEMBED_INFO holds two CARD32 values, the protocol version
    // and the flags. Xlib hands 32-bit property data back as an array of long, hence the cast
    // below.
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

    // Closing the editor must destroy the embedded window, leaving the parent with no children.
    g->CloseWindow();
    ASSERT_TRUE(XQueryTree(host, parent, &root, &up, &children, &n));
    EXPECT_EQ(n, 0u) << "closing destroys the child";
    if (children) XFree(children);
}

// The rectangle (40, 30, 63, 53) is expected to show the 24 x 24 pixels x 40..63, y 30..53, so its
// right and bottom edges count as inside. The yellow everywhere else on the surface must never
// reach the window.
TEST_F(X11ViewTest, TheWindowShowsTheSurfaceInsideThePresentedRectangle) {
    // Whatever lies on the surface outside the presented rectangle must not reach the window.
    LICE_SysBitmap* s = g->GetDrawBitmap();
    LICE_FillRect(s, 0, 0, kW, kH, LICE_RGBA(255, 255, 0, 255), 1.f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(s, 40, 30, 24, 24, LICE_RGBA(1, 2, 3, 255), 1.f, LICE_BLIT_MODE_COPY);
    // ToView is handed the editor height, kH, along with the rectangle; the test then checks the
    // result in window coordinates.
    view->Present(IGraphicsLinux::ToView(IRECT(40, 30, 63, 53), kH));
    XSync(host, False);
    XImage* image = XGetImage(host, view->Window(), 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // inside counts the pixels of the presented area, 24 x 24 = 576. Any yellow pixel outside that
    // area means too much was presented.
    int inside = 0, mismatched = 0, yellowOutside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Only the low 24 bits carry colour, so the top byte is dropped before comparing.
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

// Expects a tick to present only what the dirty control drew. Yellow painted on the surface after
// opening must stay off the window.
TEST_F(X11ViewTest, ATickShowsExactlyThePixelsOfTheDirtyControl) {
    // A surface whose background draws nothing, with a 10 x 10 block at (10, 10, 20, 20).
    g->CloseWindow();
    // Built directly instead of through makeEditor, so that the background is a RecordingControl
    // that draws nothing. Without that, a tick could not be told apart from a full redraw.
    g = new IGraphicsLinux(&plug, kW, kH, 30);
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, kW, kH)));
    auto* dot = new Block(&plug, "dot", IRECT(10, 10, 20, 20), LICE_RGBA(0, 0, 255, 255));
    g->AttachControl(dot);
    plug.AttachGraphics(g);
    openView();
    // Everything around the block changes on the surface only; a tick must not show it.
    LICE_FillRect(g->GetDrawBitmap(), 0, 0, kW, kH, LICE_RGBA(255, 255, 0, 255), 1.f, LICE_BLIT_MODE_COPY);
    // The block's colour changes to white and it is marked dirty. Only its 10 x 10 pixels may
    // change on the next tick.
    dot->colour = LICE_RGBA(255, 255, 255, 255);
    dot->SetDirty(false);
    // One tick, then XSync, so that the host's XGetImage reads what the tick sent.
    view->Tick();
    XSync(host, False);
    XImage* image = XGetImage(host, view->Window(), 0, 0, 40, 40, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int white = 0, yellow = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const unsigned long shown = XGetPixel(image, x, y) & 0xffffff;
            white += shown == 0xffffff;
            yellow += shown == 0xffff00;
        }
    // (19, 19) is the block's last pixel. (20, 15) and (15, 20) lie just past its right and bottom
    // edges and must equal untouched background, such as (30, 30).
    EXPECT_EQ(XGetPixel(image, 19, 19) & 0xffffff, 0xffffffu);
    EXPECT_EQ(XGetPixel(image, 20, 15) & 0xffffff, XGetPixel(image, 30, 30) & 0xffffff)
        << "x 20 is not shown";
    EXPECT_EQ(XGetPixel(image, 15, 20) & 0xffffff, XGetPixel(image, 30, 30) & 0xffffff)
        << "y 20 is not shown";
    XDestroyImage(image);
    // 100 white pixels is the block and nothing more. No yellow means nothing else on the surface
    // was presented.
    EXPECT_EQ(white, 10 * 10);
    EXPECT_EQ(yellow, 0);
}

// Opening alone must draw every control. Each probe lies inside one block or the background: (50,
// 50) is in left, (200, 50) in right and (300, 150) only in the background.
TEST_F(X11ViewTest, OpeningDrawsEveryControlIntoTheWindow) {
    XImage* image = XGetImage(host, view->Window(), 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 50, 50) & 0xffffff, 0xc82828u);
    EXPECT_EQ(XGetPixel(image, 200, 50) & 0xffffff, 0x28c85au);
    EXPECT_EQ(XGetPixel(image, 300, 150) & 0xffffff, 0x14141eu);
    XDestroyImage(image);
}

// The presses at 1000 and 1300 are 250 apart by the events' own times, and the second is expected
// to become a double click. The log shows (52, 53) as "50 50".
TEST_F(X11ViewTest, SentClicksReachTheControlAndDoubleClicksCountFromEventTimes) {
    SendButton(ButtonPress, Button1, 52, 53, 1000);
    SendButton(ButtonRelease, Button1, 52, 53, 1050, Button1Mask);
    SendButton(ButtonPress, Button1, 53, 53, 1300);
    SendButton(ButtonRelease, Button1, 53, 53, 1350, Button1Mask);
    // Long after, by the events' own clock: a single click again, on the other block.
    SendButton(ButtonPress, Button1, 202, 23, 5000);
    // A press of another button 10 after the one at 5000 is expected to be a plain down, not a
    // double click.
    SendButton(ButtonPress, Button3, 202, 23, 5010);
    Deliver();
    EXPECT_EQ(plug.log, (Log{"left down 50 50", "left up 50 50", "left dbl 51 50", "left up 51 50",
                             "right down 200 20", "right down 200 20"}));
}

// A pointer move to (62, 63) comes first. Of the six keys that follow, four are expected to reach
// the editor, each logged first by the plug and then by the control under the pointer, at "60 60".
TEST_F(X11ViewTest, KeysUseShiftButNotControlAndGoToTheMousePoint) {
    XEvent move{};
    move.xmotion.type = MotionNotify;
    move.xmotion.window = view->Window();
    move.xmotion.x = 62;
    move.xmotion.y = 63;
    // Not synced alone. Events sent from one connection to one window arrive in the order they
    // were sent, so the move reaches the view before the keys.
    XSendEvent(host, view->Window(), False, NoEventMask, &move);
    SendKey(XK_b, ControlMask);
    SendKey(XK_b, ShiftMask);
    SendKey(XK_1, ShiftMask);
    SendKey(XK_Up, 0);
    SendKey(XK_space, 0);
    SendKey(XK_Return, 0);
    Deliver();
    // Each key that reaches the editor appears twice: first for the plug, then for the left block
    // under the last pointer position.
    EXPECT_EQ(plug.log, (Log{"plug key 16", "left key 60 60 16", "plug key 16", "left key 60 60 16",
                             "plug key 1", "left key 60 60 1", "plug key 0", "left key 60 60 0"}));
}

// The host's window as an XEmbed embedder: the XEmbed messages it sends the view, and the focus
// requests the view sends it (XEMBED_REQUEST_FOCUS, with the click's time).
class XEmbedHost {
public:
    // Opcode values from the XEmbed specification: XEMBED_EMBEDDED_NOTIFY and
    // XEMBED_REQUEST_FOCUS.
    static constexpr long kEmbeddedNotify = 0, kRequestFocus = 3;

    XEmbedHost(Display* host, Window parent, Window view)
        : host(host), parent(parent), view(view), xembed(XInternAtom(host, "_XEMBED", False)) {}

    // Lays the message out as XEmbed does: l[0] time (left 0 here), l[1] opcode, l[3] data1.
    // format can be set to something other than 32 to send a message the view must ignore.
    void send(long message, long data1 = 0, int format = 32) {
        XEvent m{};
        m.xclient.type = ClientMessage;
        m.xclient.window = view;
        m.xclient.message_type = xembed;
        m.xclient.format = format;
        // l[1] carries the opcode and l[3] carries data1, such as the embedder's window for a
        // notify.
        m.xclient.data.l[1] = message;
        m.xclient.data.l[3] = data1;
        XSendEvent(host, view, False, NoEventMask, &m);
    }
    // The times of the focus requests that reached the host's window since last asked.
    std::vector<long> focusRequests() {
        // The XSync brings every event for the host's connection into its queue. The loop then
        // removes only ClientMessages on the parent, keeping the times of focus requests, which
        // travel in l[0].
        XSync(host, False);
        std::vector<long> times;
        XEvent e;
        while (XCheckTypedWindowEvent(host, parent, ClientMessage, &e))
            if (e.xclient.message_type == xembed && e.xclient.data.l[1] == kRequestFocus)
                times.push_back(e.xclient.data.l[0]);
        return times;
    }
    // The server's time now, as it stamps events: read off a property change of the host's.
    Time now() {
        // Selecting PropertyChangeMask before the change is what makes the PropertyNotify come to
        // this connection.
        XSelectInput(host, parent, PropertyChangeMask);
        // Appending zero items leaves the property as it was. The server still reports a
        // PropertyNotify, and its time is the server's current time.
        XChangeProperty(host, parent, xembed, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XEvent e;
        // Blocks until that PropertyNotify arrives. The selection is then cleared, so later
        // property changes do not pile up in the host's queue.
        XWindowEvent(host, parent, PropertyChangeMask, &e);
        XSelectInput(host, parent, NoEventMask);
        return e.xproperty.time;
    }
    Window focus() {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(host, &focused, &revert);
        return focused;
    }

    Display* host;
    Window parent, view;
    Atom xembed;
};

// Expects a click to send XEMBED_REQUEST_FOCUS to the parent only after a valid notify from the
// parent itself. Until then, the view takes the focus directly.
TEST_F(X11ViewTest, AClickAsksTheWindowItIsEmbeddedInForTheFocusOnceItSpeaksXEmbedAndTakesItOtherwise) {
    XEmbedHost embedder(host, parent, view->Window());
    const Window elsewhere = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
    // messages lists what the host sends before the click. asks says whether a focus request with
    // the click's time is expected, leaving the focus on the parent.
    struct Case {
        const char* what;
        // XEmbed messages the host sends first: opcode, data1 (format 32 unless given).
        std::vector<std::vector<long>> messages;
        bool asks;
    } cases[] = {
        {"no XEmbed message", {}, false},
        {"a notify that names another window, or comes in another format",
         {{XEmbedHost::kEmbeddedNotify, long(elsewhere)}, {XEmbedHost::kEmbeddedNotify, long(parent), 8}},
         false},
        // Activation, focus in and out, modality on and off, and an opcode no version has.
        {"the messages that need no answer", {{1}, {2}, {4}, {5}, {10}, {11}, {99}}, false},
        {"a notify from the window it is in", {{XEmbedHost::kEmbeddedNotify, long(parent)}}, true},
        {"the other messages after it", {{1}, {4}, {5}, {2}, {99}}, true},
    };
    // Every case runs on the same view, in order, so the state carries over. The first three cases
    // must not turn asking on, and the last checks that the other messages leave it on after the
    // fourth.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const auto& m : k.messages)
            embedder.send(m[0], m.size() > 1 ? m[1] : 0, m.size() > 2 ? int(m[2]) : 32);
        // The host's window has the focus, then a click comes, stamped as the server stamps it.
        const Time time = embedder.now();
        // The parent holds the focus before the click. Afterwards, the focus tells whether the
        // view took it (the view's window) or only asked for it (still the parent).
        XSetInputFocus(host, parent, RevertToParent, time);
        SendButton(ButtonPress, Button1, 52, 53, time);
        SendButton(ButtonRelease, Button1, 52, 53, time, Button1Mask);
        Deliver();
        // At most one request is expected, and its time is the click's.
        EXPECT_EQ(embedder.focusRequests(), k.asks ? std::vector<long>{long(time)} : std::vector<long>{});
        EXPECT_EQ(embedder.focus(), k.asks ? parent : view->Window()) << "the embedder keeps the focus";
        EXPECT_FALSE(view->Closed());
    }
}

// Once the view knows its embedder, an opened text field must take the focus itself so that keys
// reach it. Return closes the field and gives the focus back to the parent.
TEST_F(X11ViewTest, ATextFieldTakesTheFocusFromAnEmbedderAndGivesItBackWhenItEnds) {
    XEmbedHost embedder(host, parent, view->Window());
    // A notify naming the parent switches the view to asking its embedder for the focus, as the
    // previous test shows.
    embedder.send(XEmbedHost::kEmbeddedNotify, long(parent));
    XSetInputFocus(host, parent, RevertToParent, CurrentTime);
    Deliver();
    IParam* p = plug.GetParam(3);
    p->InitInt("int", 0, -1000, 1000);
    IRECT r = left->rect;
    // The prompt rectangle is the left block's own, and the field edits parameter 3, an integer
    // from -1000 to 1000.
    g->CreateTextEntry(left, &left->text, &r, "", p);
    XSync(host, False);
    EXPECT_EQ(embedder.focus(), view->Window()) << "every key typed goes into the field";
    SendKey(XK_a, 0);
    SendKey(XK_Return, 0);
    Deliver();
    EXPECT_FALSE(view->TextEntryIsOpen());
    EXPECT_EQ(embedder.focus(), parent);
}

// Only the second call changes the size; the first asks for the size the window already has. The
// window is expected to take kW + 40 by kH - 20.
TEST_F(X11ViewTest, ResizingToTheSameSizeDoesNothingAndANewSizeResizesTheWindow) {
    g->Resize(kW, kH);
    g->Resize(kW + 40, kH - 20);
    XSync(host, False);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(host, view->Window(), &a));
    EXPECT_EQ(a.width, kW + 40);
    EXPECT_EQ(a.height, kH - 20);
}

// A block whose right click shows a menu of notes, with a sub-menu, and logs what was chosen.
class MenuBlock : public Block {
public:
    using Block::Block;
    // Logs the press as every RecordingControl does, then opens the menu only for the right
    // button.
    void OnMouseDown(int x, int y, IMouseMod* mod) override {
        RecordingControl::OnMouseDown(x, y, mod);
        // mod->R comes from the button pressed, so a left press logs only "down".
        if (!mod->R) return;
        IPopupMenu menu;
        menu.AddItem("C");
        menu.AddItem("C#", -1, IPopupMenuItem::kChecked);
        menu.AddItem("D", -1, IPopupMenuItem::kDisabled);
        menu.AddSeparator();
        auto* more = new IPopupMenu(100);
        menu.AddItem("More")->setSubMenu(more);
        more->AddItem("E");
        more->AddItem("F");
        // Expected to return the menu whose item was chosen, or nullptr when the menu was
        // cancelled. That is why "-1" means no choice, and " in more" marks a choice from the
        // sub-menu.
        IPopupMenu* chosen = plug->GetGUI()->CreateIPopupMenu(&menu, &rect);
        record("chose " + str(chosen ? chosen->GetChosenItemIdx() : -1) + (chosen == more ? " in more" : ""));
    }
};

// Replaces the base fixture's editor with a second surface on the same plug, whose notes block at
// (10, 10, 110, 90) opens the menu.
class X11MenuTest : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        // After a skip or a fatal failure in the base SetUp there is no view to replace, so
        // nothing more is done.
        if (IsSkipped() || HasFatalFailure()) return;
        // Attached after the surface: a second surface on the same plug-in, with the menu block.
        g->CloseWindow();
        g2 = new IGraphicsLinux(&plug, kW, kH, 30);
        g2->AttachControl(new Block(&plug, "bg", IRECT(0, 0, kW, kH), LICE_RGBA(20, 20, 30, 255)));
        g2->AttachControl(new MenuBlock(&plug, "notes", IRECT(10, 10, 110, 90), LICE_RGBA(200, 40, 40, 255)));
        plug.AttachGraphics(g2);
        // g now points at the new surface, so openView embeds it and TearDown closes it.
        g = g2;
        openView();
    }
    IGraphicsLinux* g2 = nullptr;
};

// The modal callback drives the menus. At level 0 it lets go of the opening press where there is
// no item, then rests the pointer on "More". At level 1 it clicks "F", so the choice comes from
// the sub-menu.
TEST_F(X11MenuTest, ARightClickMenuIsChosenWithEventsInItsWindows) {
    std::vector<X11Shown> shown;
    int menuX = -1, menuY = -1;
    // Called each time a modal window is shown. level is 0 for the top menu and more for a
    // sub-menu.
    view->SetModalShown([&](const X11Shown& s) {
        shown.push_back(s);
        if (s.level == 0) {
            Window child = 0;
            // The menu's corner is converted into the view window's coordinates, to check where it
            // opened relative to the editor.
            XTranslateCoordinates(host, s.window, view->Window(), 0, 0, &menuX, &menuY, &child);
            // The release of the opening press lands on no item; then the pointer rests on "More".
            SendTo(s.window, ButtonRelease, 5, -20, Button3, Button3Mask);
            // Target coordinates are relative to the menu window. The move lands 20 pixels in from
            // the item's left, at its middle row.
            const X11Target* more = find(s, "More");
            ASSERT_NE(more, nullptr);
            SendTo(s.window, MotionNotify, more->x + 20, more->y + more->h / 2);
        } else {
            const X11Target* f = find(s, "F");
            ASSERT_NE(f, nullptr);
            // Press and release both land on F, so F is chosen on release.
            SendTo(s.window, ButtonPress, f->x + 10, f->y + f->h / 2, Button1);
            SendTo(s.window, ButtonRelease, f->x + 10, f->y + f->h / 2, Button1, Button1Mask);
        }
    });
    SendButton(ButtonPress, Button3, 52, 53, 1000);
    Deliver();
    // Exactly two log lines are expected. The release at level 0 chose nothing and left the menu
    // open.
    EXPECT_EQ(plug.log, (Log{"notes down 50 50", "notes chose 102 in more"}));
    ASSERT_EQ(shown.size(), 2u);
    // The prompt rectangle is the block's, (10, 10, 110, 90). Its left is 10 and its bottom 90, so
    // 5 below that is 95.
    EXPECT_EQ(menuX, 10) << "the menu opens at the prompt rectangle's left";
    EXPECT_EQ(menuY, 95) << "and 5 pixels below its bottom";
    std::vector<std::string> names;
    for (const X11Target& t : shown[0].targets)
        names.push_back(t.name);
    // The separator is a target too, with an empty name, between D and More.
    EXPECT_EQ(names, (std::vector<std::string>{"C", "C#", "D", "", "More"}));
    // Both menu windows are gone, and a later click is the editor's again.
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    // No window the callback saw may still be a child of the root once the choice is made.
    XQueryTree(host, DefaultRootWindow(host), &root, &up, &children, &n);
    for (unsigned i = 0; i < n; ++i)
        for (const X11Shown& s : shown)
            EXPECT_NE(children[i], s.window);
    if (children) XFree(children);
}

// Cancelling logs "chose -1". The release of the opening press comes only after the menu has gone,
// yet must not reach the block as "up". A click after that is an ordinary down and up.
TEST_F(X11MenuTest, EscapeOrAClickOutsideCancelsAndTheOpeningReleaseStaysWithTheMenu) {
    struct Case {
        const char* how;
        bool escape;
    } cases[] = {{"escape", true}, {"click outside", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        plug.log.clear();
        // Both cases share one view, so each sets its own callback and starts with a clear log.
        view->SetModalShown([&](const X11Shown& s) {
            if (k.escape) {
                SendKey(XK_Escape, 0, s.window);
                XSync(host, False);
            } else {
                // x -30 lies to the left of the menu window, outside it, so the press cancels.
                SendTo(s.window, ButtonPress, -30, 10, Button1);
            }
        });
        SendButton(ButtonPress, Button3, 52, 53, 1000);
        Deliver();
        // The button is let go after the menu has gone: that release is the menu's.
        SendButton(ButtonRelease, Button3, 52, 53, 1100, Button3Mask);
        // Times 9000 and 9100 are far from 1000, so this press is not counted as a double click.
        SendButton(ButtonPress, Button1, 52, 53, 9000);
        SendButton(ButtonRelease, Button1, 52, 53, 9100, Button1Mask);
        Deliver();
        // The second down and up prove that the editor gets its clicks again after the menu.
        EXPECT_EQ(plug.log,
                  (Log{"notes down 50 50", "notes chose -1", "notes down 50 50", "notes up 50 50"}));
    }
}

// Expects the same choice as the click test, reached by keys alone. Down three times gives C, C#
// and then More, skipping the disabled D and the separator. Right enters More at E, Down moves to
// F, and Return chooses it.
TEST_F(X11MenuTest, KeysWalkTheMenuPastSeparatorsAndDisabledItemsIntoSubMenus) {
    view->SetModalShown([&](const X11Shown& s) {
        // The keys all go to the top menu's window. Level 1 does nothing, since the keys are
        // already queued.
        if (s.level != 0) return;
        // C, C#, (D disabled, separator) More, then into More: E, F.
        for (KeySym k : {XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Return})
            SendKey(k, 0, s.window);
        XSync(host, False);
    });
    SendButton(ButtonPress, Button3, 52, 53, 1000);
    Deliver();
    // The log matches the click test's, so key choice and click choice give the same result.
    EXPECT_EQ(plug.log, (Log{"notes down 50 50", "notes chose 102 in more"}));
}

// With the parent 60 pixels from the screen's right and bottom, a menu opened below the block
// would run off the screen. It must be moved so that it lies wholly on the screen.
TEST_F(X11MenuTest, AMenuNearTheScreensCornerStaysOnTheScreen) {
    // The host's window sits so that the menu would open past the screen's right and bottom.
    const int screenW = DisplayWidth(host, DefaultScreen(host)),
              screenH = DisplayHeight(host, DefaultScreen(host));
    XMoveWindow(host, parent, screenW - 60, screenH - 60);
    XSync(host, False);
    // The view handles the move before the menu opens, so its idea of where it sits is current.
    view->DrainEvents();
    int x = -1, y = -1;
    XWindowAttributes a{};
    view->SetModalShown([&](const X11Shown& s) {
        Window child = 0;
        XGetWindowAttributes(host, s.window, &a);
        XTranslateCoordinates(host, s.window, DefaultRootWindow(host), 0, 0, &x, &y, &child);
        SendKey(XK_Escape, 0, s.window);
        XSync(host, False);
    });
    SendButton(ButtonPress, Button3, 52, 53, 1000);
    Deliver();
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + a.width, screenW);
    EXPECT_LE(y + a.height, screenH);
    // A width above zero shows that the callback ran; without it, the bounds checks above would
    // pass on their initial values.
    EXPECT_GT(a.width, 0);
}

// Opens both menu levels with the pointer on "More", takes a picture of the screen's corner and
// checks colours of items and marks. The picture is also written as a PNG for a person to look at.
TEST_F(X11MenuTest, TheMenuShowsItsMarksAndTheItemUnderThePointer) {
    // Pixels of the screen, read once both levels are open.
    XImage* screen = nullptr;
    // A copy of the top menu's targets, kept for reading item positions after the callback
    // returns.
    X11Shown top;
    view->SetModalShown([&](const X11Shown& s) {
        if (s.level == 0) {
            // Only the top level hovers. The sub-menu that opens calls back with another level,
            // and that call takes the picture.
            top = s;
            const X11Target* more = find(s, "More");
            SendTo(s.window, MotionNotify, more->x + 20, more->y + more->h / 2);
            return;
        }
        // The view's connection is synced so that the menus' drawing has reached the server before
        // the host reads the screen.
        XSync(view->GetDisplay(), False);
        // Read from the root, so that both menu windows appear in one picture.
        screen = XGetImage(host, DefaultRootWindow(host), 0, 0, 400, 300, AllPlanes, ZPixmap);
        SendKey(XK_Escape, 0, s.window);
        XSync(host, False);
    });
    SendButton(ButtonPress, Button3, 52, 53, 1000);
    Deliver();
    ASSERT_NE(screen, nullptr);
    // The screen's pixels go into a LICE bitmap with full alpha, so LICE can read and write them.
    LICE_MemBitmap sheet(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            sheet.getBits()[y * sheet.getRowSpan() + x] = LICE_pixel(XGetPixel(screen, x, y)) | 0xff000000u;
    XDestroyImage(screen);
    // Written only for inspection; no check reads the file back.
    LICE_WritePNG(QUILO_BUILD_DIR "/menu-sheet.png", &sheet, false);

    // The menu's top-left corner is at (10, 95) of the editor, which sits at the screen's corner.
    const auto at = [&](const char* name, int x) {
        // Reads the pixel x in from the menu's left, on the middle row of the named item. Offsets
        // of (10, 95) place the menu on the screen.
        const X11Target* t = find(top, name);
        return LICE_GetPixel(&sheet, 10 + x, 95 + t->y + t->h / 2) & 0xffffff;
    };
    // Counts pixels between columns x0 and x1 of an item's rows whose lowest byte is below 100,
    // which the test takes as ink.
    const auto darkInColumn = [&](const char* name, int x0, int x1) {
        const X11Target* t = find(top, name);
        int dark = 0;
        // The rows run over the item's full height, from t->y to t->y + t->h.
        for (int y = t->y; y < t->y + t->h; ++y)
            for (int x = x0; x < x1; ++x)
                dark += (LICE_GetPixel(&sheet, 10 + x, 95 + y) & 0xff) < 100;
        return dark;
    };
    // The hovered item, "More", must differ from a plain one, "C". The tick column (4..20) holds
    // ink only for the checked item, and the text column (22..60) holds ink only for enabled
    // items.
    EXPECT_EQ(at("More", 4), 0x306cccu) << "the item under the pointer is lit";
    EXPECT_EQ(at("C", 4), 0xf6f6f6u);
    EXPECT_GT(darkInColumn("C#", 4, 20), 4) << "a checked item carries a tick";
    EXPECT_EQ(darkInColumn("C", 4, 20), 0);
    EXPECT_GT(darkInColumn("C", 22, 60), 4) << "texts are drawn";
    EXPECT_EQ(darkInColumn("D", 22, 60), 0) << "a disabled item is grey";
}

// Each case opens the field on the left block and types, then ends with Return, Escape, a wheel
// turn or a click on the right block. Only Return and the click apply the typed value; the wheel
// and the click are also passed on to the control under the pointer.
TEST_F(X11ViewTest, ATextFieldAppliesOnReturnOrAClickOutsideAndNotOnEscapeOrTheWheel) {
    IParam* p = plug.GetParam(3);
    p->InitInt("int", 0, -1000, 1000);
    // A limit of 4 is not reached by the Return case, which never holds more than three
    // characters.
    left->textEntryLength = 4;
    // The normalized value of 0, to which every case resets and to which the cases that do not
    // apply must return.
    const double zero = p->GetNormalized(0);
    struct Case {
        const char* how;
        std::vector<KeySym> keys;
        // After the keys: a press of this button at (x, y) of the window, or none.
        unsigned button;
        // The press's position is in the window's coordinates: (50, 50) is on the left block and
        // (202, 23) on the right one.
        int x, y;
        double value; // the normalized value the control ends with
        Log log;
    } cases[] = {
        {"return",
         {XK_1, XK_2, XK_x, XK_5, XK_BackSpace, XK_7, XK_Return},
         0,
         0,
         0,
         p->GetNormalized(127),
         {}},
        {"escape", {XK_1, XK_2, XK_Escape}, 0, 0, 0, zero, {}},
        {"wheel", {XK_1, XK_2}, Button4, 50, 50, zero, {"left wheel 48 47 1"}},
        {"click outside", {XK_minus, XK_4}, Button1, 202, 23, p->GetNormalized(-4), {"right down 200 20"}},
    };
    // Return case traced: "1" and "2" give "12", x is expected to be dropped, "5" gives "125",
    // BackSpace gives "12" and "7" gives "127", applied on Return.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        // The value is reset so that each case starts from 0 whatever the previous one applied.
        left->value = zero;
        plug.log.clear();
        IRECT r = left->rect;
        // The shown text is not used, as it says: the field starts empty.
        g->CreateTextEntry(left, &left->text, &r, "shown text is not used", p);
        ASSERT_TRUE(view->TextEntryIsOpen());
        for (KeySym key : k.keys)
            SendKey(key, 0);
        // The press's time, 2000, is far from any earlier click in the test.
        if (k.button) SendButton(ButtonPress, k.button, k.x, k.y, 2000);
        Deliver();
        EXPECT_FALSE(view->TextEntryIsOpen());
        EXPECT_NEAR(left->value, k.value, 1e-12);
        // Drawing lines vary with redraws, so only the input lines are compared.
        Log clicks;
        for (const std::string& line : plug.log)
            if (line.find(" draw") == std::string::npos) clicks.push_back(line);
        EXPECT_EQ(clicks, k.log);
    }
}

// Expects the style to become the field's font size and alignment, and the field to be a child
// window covering the prompt rectangle in its background colour. Its text must be drawn at the
// right in its foreground colour.
TEST_F(X11ViewTest, ATextFieldIsAChildOverThePromptRectangleInTheStylesColours) {
    IText style(12, IColor(255, 0, 0, 0), "Arial", IText::kStyleNormal, IText::kAlignFar);
    style.mTextEntryBGColor = IColor(255, 250, 240, 200);
    style.mTextEntryFGColor = IColor(255, 10, 20, 30);
    // The test pins how X11TextFieldStyleFor turns size 12 and far alignment into the field's
    // values.
    const X11TextFieldStyle fieldStyle = X11TextFieldStyleFor(&style);
    EXPECT_EQ(fieldStyle.fontSize, 10);
    EXPECT_EQ(fieldStyle.align, 2);

    // IRECT(150, 10, 250, 30) becomes a window 101 x 21 at (150, 10): both edges are inside.
    IRECT r(150, 10, 250, 30);
    g->CreateTextEntry(left, &style, &r, "", nullptr);
    // A second request while one field is open must not make a second child window.
    g->CreateTextEntry(left, &style, &r, "", nullptr);
    XSync(view->GetDisplay(), False);
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(host, view->Window(), &root, &up, &children, &n));
    // The count includes every child of the view's window, so 1 means exactly the field.
    ASSERT_EQ(n, 1u) << "a second request while one is open does nothing";
    XWindowAttributes a;
    XGetWindowAttributes(host, children[0], &a);
    XFree(children);
    EXPECT_EQ(a.x, 150);
    EXPECT_EQ(a.y, 10);
    EXPECT_EQ(a.width, 101);
    EXPECT_EQ(a.height, 21);
    XImage* image = XGetImage(host, view->Window(), 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // (160, 20) is inside the field, where its background (250, 240, 200) should show as 0xfaf0c8.
    EXPECT_EQ(XGetPixel(image, 160, 20) & 0xffffff, 0xfaf0c8u);
    XDestroyImage(image);

    // Typed text without a parameter goes to the control as it is; it is drawn at the field's
    // right, in its own colour.
    for (KeySym key : {XK_H, XK_i, XK_exclam})
        SendKey(key, key == XK_i ? 0 : ShiftMask);
    // Shift with H and "!" and none with i type "Hi!". Without a parameter, the text is expected
    // to go to the control as it is.
    Deliver();
    XSync(view->GetDisplay(), False);
    // The capture starts at x 140, so the field covers x 10..110 of it and its middle, x 200 of
    // the view, falls at 60.
    image = XGetImage(host, view->Window(), 140, 0, 120, 40, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    LICE_MemBitmap field(120, 40);
    int inkLeft = 0, inkRight = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            field.getBits()[y * field.getRowSpan() + x] = LICE_pixel(p) | 0xff000000u;
            // Ink is counted only inside the field and split at its middle. Far alignment must
            // leave the left half without any.
            if (x >= 10 && x < 110 && y >= 10 && y <= 30 && (p & 0xff) < 100) (x < 60 ? inkLeft : inkRight)++;
        }
    XDestroyImage(image);
    LICE_WritePNG(QUILO_BUILD_DIR "/text-field.png", &field, false);
    EXPECT_EQ(inkLeft, 0);
    EXPECT_GT(inkRight, 10);
    SendKey(XK_Return, 0);
    Deliver();
    // Return applies the text, which the block logs as "text Hi!".
    EXPECT_EQ(plug.log.back(), "left text Hi!");
}

// The editor's text field edits as a desktop field does: keys move the caret and select, a click
// puts the caret where it lands, and the clipboard is X11's, shared with other programs.
TEST_F(X11ViewTest, ATextFieldHasACaretASelectionAndTheDesktopsClipboard) {
    // Near alignment here, so that a click near the field's left edge lands before the first
    // character.
    IText style(12, IColor(255, 0, 0, 0), "Arial", IText::kStyleNormal, IText::kAlignNear);
    IRECT r = left->rect;
    g->CreateTextEntry(left, &style, &r, "", nullptr);
    ASSERT_TRUE(view->TextEntryIsOpen());
    // Typed into an empty field, leaving "bass one" with the caret at its end.
    for (KeySym key : {XK_b, XK_a, XK_s, XK_s, XK_space, XK_o, XK_n, XK_e})
        SendKey(key, 0);
    // Ctrl+Left to the start of "one", Shift+Ctrl+Right over it, Ctrl+C.
    SendKey(XK_Left, ControlMask);
    // From the caret at the end, Ctrl+Left goes to the start of "one" and Shift+Ctrl+Right selects
    // it up to the end.
    SendKey(XK_Right, ControlMask | ShiftMask);
    SendKey(XK_c, ControlMask);
    Deliver();
    // After Ctrl+C, the view's window is expected to own CLIPBOARD. Making the selection is
    // expected to give it PRIMARY as well.
    EXPECT_EQ(SelectionPeer::owner("CLIPBOARD"), view->Window());
    EXPECT_EQ(SelectionPeer::owner("PRIMARY"), view->Window()) << "a selection is offered as PRIMARY";
    // Another program asks while the editor's loop runs.
    std::string copied, selected;
    std::atomic<bool> asked{false};
    // ask blocks until an answer comes or its 3-second limit passes. It runs on another thread so
    // that the view can answer from this one meanwhile.
    std::thread other([&] {
        copied = SelectionPeer::ask("CLIPBOARD");
        selected = SelectionPeer::ask("PRIMARY");
        asked = true;
    });
    while (!asked)
        view->WaitAndDrain(10);
    // join orders the other thread's writes to copied and selected before they are read here.
    other.join();
    EXPECT_EQ(copied, "one");
    EXPECT_EQ(selected, "one");

    // Another program's Latin-1 text, pasted over the selection: the field holds UTF-8.
    SelectionPeer peer;
    // true offers the text as STRING only, so the view must ask for STRING and turn the byte 0xe9
    // into UTF-8.
    ASSERT_TRUE(peer.offer("CLIPBOARD", "caf\xe9", true));
    // Pasting replaces the selected "one", giving "bass café".
    SendKey(XK_v, ControlMask);
    // A click before "bass" (the field's left edge), then typing there.
    SendButton(ButtonPress, Button1, left->rect.L + 2, left->rect.T + 10, 5000);
    // A click at the field's left edge puts the caret before "bass", so "x" goes in first.
    SendButton(ButtonRelease, Button1, left->rect.L + 2, left->rect.T + 10, 5000, Button1Mask);
    SendKey(XK_x, 0);
    // A keypad digit with Num Lock types the digit; it moves nothing.
    SendKey(XK_KP_Left, Mod2Mask);
    // With Num Lock (Mod2), the keypad key types "4" at the caret, giving "x4bass café", and moves
    // nothing.
    SendKey(XK_Return, 0);
    Deliver();
    EXPECT_FALSE(view->TextEntryIsOpen());
    // The é arrives as its UTF-8 bytes C3 A9.
    EXPECT_EQ(plug.log.back(), "left text x4bass caf\xC3\xA9");
}

// Each case gives a box type, keys to press, a button to click ("" for none), the answer expected
// and the button names the box is expected to show, in target order.
TEST_F(X11ViewTest, AMessageBoxAnswersTheButtonPressed) {
    struct Case {
        int type;
        // Keys pressed, then the button clicked ("" for none).
        std::vector<KeySym> keys;
        const char* click;
        int answer;
        std::vector<std::string> buttons;
    } cases[] = {
        {3, {}, "No", 7, {"Cancel", "No", "Yes"}},
        {3, {XK_Escape}, "", 2, {"Cancel", "No", "Yes"}},
        {3, {XK_Return}, "", 1, {"Cancel", "No", "Yes"}},
        {1, {XK_Escape}, "", 7, {"Cancel", "OK"}},
        {1, {}, "OK", 1, {"Cancel", "OK"}},
        {2, {XK_Escape}, "OK", 1, {"OK"}},
        {4, {XK_Escape}, "No", 7, {"No", "Yes"}},
        {9, {XK_Return}, "", 1, {"OK"}},
    };
    // Only the first box shown is written out as a PNG; the rest would repeat it.
    bool sheetWritten = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        std::vector<std::string> buttons;
        // Called while ShowMessageBox waits. Everything that ends the box is sent from inside this
        // callback.
        view->SetModalShown([&](const X11Shown& s) {
            for (const X11Target& t : s.targets)
                buttons.push_back(t.name);
            // Syncing the view's connection makes the box's drawing reach the server before the
            // host reads it.
            if (!sheetWritten) {
                XSync(view->GetDisplay(), False);
                XWindowAttributes a;
                XGetWindowAttributes(host, s.window, &a);
                XImage* image = XGetImage(host, s.window, 0, 0, unsigned(a.width), unsigned(a.height),
                                          AllPlanes, ZPixmap);
                LICE_MemBitmap sheet(a.width, a.height);
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x)
                        sheet.getBits()[y * sheet.getRowSpan() + x] =
                            LICE_pixel(XGetPixel(image, x, y)) | 0xff000000u;
                XDestroyImage(image);
                LICE_WritePNG(QUILO_BUILD_DIR "/message-box.png", &sheet, false);
                sheetWritten = true;
            }
            // Keys go first and a click after, so a case with both shows which one decides. In the
            // "OK"-only case, the answer expected is OK's even though Escape came first.
            for (KeySym key : k.keys)
                SendKey(key, 0, s.window);
            // find returns nullptr for a name no button has, and "" is used that way to click
            // nothing.
            if (const X11Target* t = find(s, k.click)) {
                SendTo(s.window, ButtonPress, t->x + 5, t->y + 5, Button1);
                SendTo(s.window, ButtonRelease, t->x + 5, t->y + 5, Button1, Button1Mask);
            }
            XSync(host, False);
        });
        // ShowMessageBox returns only once the box has an answer, so the callback must end it or
        // the test would hang.
        EXPECT_EQ(g->ShowMessageBox("A preset of that name exists. Overwrite it?", "Save preset", k.type),
                  k.answer);
        EXPECT_EQ(buttons, k.buttons);
    }
}

// A resize asked for on another thread must leave the size and the window as they are. The next
// tick on the view's thread applies it.
TEST_F(X11ViewTest, AResizeAskedForOnAnotherThreadWaitsForTheNextTick) {
    // The local thread is named host and hides the fixture's member, so the member is reached
    // through this->host below.
    std::thread host([&] { g->Resize(kW + 40, kH - 20); });
    host.join();
    // The width stays kW after the thread has joined, so the resize was only queued.
    EXPECT_EQ(g->Width(), kW);
    XWindowAttributes a;
    // Syncing the view's connection means that, had the resize already gone out, the host would
    // see it.
    XSync(view->GetDisplay(), False);
    ASSERT_TRUE(XGetWindowAttributes(this->host, view->Window(), &a));
    EXPECT_EQ(a.width, kW);
    // The tick applies the queued size to the window and to the editor's width and height alike.
    view->Tick();
    XSync(view->GetDisplay(), False);
    ASSERT_TRUE(XGetWindowAttributes(this->host, view->Window(), &a));
    EXPECT_EQ(a.width, kW + 40);
    EXPECT_EQ(a.height, kH - 20);
    EXPECT_EQ(g->Height(), kH - 20);
}

} // namespace
