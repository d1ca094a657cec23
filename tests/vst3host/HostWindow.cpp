/*
 * Builds the test host's window on Xlib. The constructor opens a display only when DISPLAY is set;
 * it makes a top-level window and, for the embedder kind, an InputOnly focus window plus a socket
 * window that receives its children's map and configure requests. All X state sits in Connection,
 * and pump drains pending events into Connection::handle, which records or forwards keys, answers
 * WM_TAKE_FOCUS and XEmbed focus requests, and tracks the embedded window. Without a display every
 * method returns early or returns an empty result. The recorded keys and the focus-request count
 * can be read from other threads, so they sit behind a mutex and an atomic.
 */
#include "HostWindow.h"

#include "support/WaitFor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

// The XEmbed messages (opcodes of the _XEMBED client message) and focus detail the embedder uses.
constexpr long kXEmbedEmbeddedNotify = 0;
constexpr long kXEmbedWindowActivate = 1;
constexpr long kXEmbedWindowDeactivate = 2;
constexpr long kXEmbedRequestFocus = 3;
constexpr long kXEmbedFocusIn = 4;
// The XEmbed focus detail that tells the plug to keep focus on its current widget rather than on
// its first or last one.
constexpr long kXEmbedFocusCurrent = 0;

} // namespace

struct HostWindow::Connection {
    Display* display = nullptr;
    // Chooses in key() whether keys are kept, echoed to the only child, or forwarded to the plug.
    Kind kind = Kind::kPlain;
    // The top-level window; the editor's parent (the top-level, or the embedder's socket); the
    // window that holds the keyboard focus (the top-level, or the embedder's focus window).
    ::Window top = 0;
    ::Window window = 0;
    ::Window focus = 0;
    // The embedded editor's window, once the embedder has seen it made.
    ::Window plug = 0;
    // These atoms are interned only for the embedder. handle() checks them for non-zero first, so
    // a plain window never matches a client message against atom 0.
    Atom protocols = 0;
    Atom takeFocus = 0;
    Atom xembed = 0;
    // Incremented by pump's thread and read by focusRequests() from any thread.
    std::atomic<int> focusRequests{0};
    // mutable so that the const keys() can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> keys;

    // Waits up to 5 s for the window to be viewable (or not): a window manager maps it in its
    // own time.
    bool waitUntilViewable(bool viewable) const {
        return waitFor(
            [&] {
                XWindowAttributes a;
                // A failed XGetWindowAttributes counts as not yet in the wanted state, so the poll
                // continues until the timeout.
                return XGetWindowAttributes(display, top, &a) && (a.map_state == IsViewable) == viewable;
            },
            5000);
    }

    ::Window onlyChild() const {
        if (!display || !window) return 0;
        // XSync makes sure windows just created or destroyed are known to the server before the
        // tree is queried.
        XSync(display, False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        ::Window only = 0;
        // Only exactly one child counts; with zero or several children the result is 0.
        if (XQueryTree(display, window, &root, &parent, &children, &n) && n == 1) only = children[0];
        // The child list is freed whatever its length, including when it held several windows.
        if (children) XFree(children);
        return only;
    }

    // Follows the XEmbed layout: l[0] is a timestamp, l[1] the message, l[2] the detail and l[3]
    // data. With no event mask and no propagation, XSendEvent delivers the event only to the
    // client that created plug.
    void sendXEmbed(long message, long detail, long data1) {
        XEvent m{};
        m.xclient.type = ClientMessage;
        m.xclient.window = plug;
        m.xclient.message_type = xembed;
        m.xclient.format = 32;
        m.xclient.data.l[0] = CurrentTime;
        m.xclient.data.l[1] = message;
        m.xclient.data.l[2] = detail;
        m.xclient.data.l[3] = data1;
        XSendEvent(display, plug, False, NoEventMask, &m);
    }

    // A key sent into the editor's window, as GTK's socket sends it.
    void forward(::Window to, XKeyEvent key) {
        // The key is retargeted so the receiver sees it as its own, with no subwindow.
        key.window = to;
        key.subwindow = 0;
        XEvent e{};
        e.xkey = key;
        XSendEvent(display, to, False, key.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }

    void key(XKeyEvent& k) {
        // Looking up index 0 gives the unshifted keysym, so Shift with s is recorded as "Shift+s"
        // rather than "Shift+S".
        const char* name = XKeysymToString(XLookupKeysym(&k, 0));
        const std::string symbol = name ? name : "?";
        // Once a plug exists, the embedder records only "a" and "space" and forwards every other
        // key without recording it. Before a plug exists, it records every key.
        if (kind == Kind::kEmbedder && plug && symbol != "a" && symbol != "space") {
            forward(plug, k);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The modifier state is the one before the event, so releasing Control_L while Ctrl is
            // held gives "Ctrl+Control_L up", and releasing s gives "Ctrl+s up".
            keys.push_back(std::string(k.state & ControlMask ? "Ctrl+" : "") +
                           (k.state & ShiftMask ? "Shift+" : "") + symbol +
                           (k.type == KeyRelease ? " up" : ""));
        }
        if (kind == Kind::kEchoing)
            if (const ::Window editor = onlyChild()) forward(editor, k);
    }

    void handle(XEvent& e) {
        switch (e.type) {
        case KeyPress:
        case KeyRelease:
            key(e.xkey);
            break;
        case ClientMessage:
            // For WM_TAKE_FOCUS, data.l[1] carries the window manager's timestamp. The focus goes
            // to the focus window, not the window the offer came to.
            if (protocols && e.xclient.message_type == protocols && Atom(e.xclient.data.l[0]) == takeFocus) {
                XSetInputFocus(display, focus, RevertToParent, Time(e.xclient.data.l[1]));
            } else if (xembed && e.xclient.message_type == xembed &&
                       e.xclient.data.l[1] == kXEmbedRequestFocus) {
                // An XEmbed request carries its timestamp in l[0]. The focus window takes the
                // input focus, then FOCUS_IN tells the plug it has the logical focus, and the
                // request is counted.
                XSetInputFocus(display, focus, RevertToParent, Time(e.xclient.data.l[0]));
                if (plug) sendXEmbed(kXEmbedFocusIn, kXEmbedFocusCurrent, 0);
                ++focusRequests;
            }
            break;
        case CreateNotify:
            // The first window created in the socket becomes the plug and gets EMBEDDED_NOTIFY
            // with the socket as data1. Later children are ignored until that plug is destroyed.
            if (xembed && e.xcreatewindow.parent == window && !plug) {
                plug = e.xcreatewindow.window;
                sendXEmbed(kXEmbedEmbeddedNotify, 0, long(window));
            }
            break;
        case MapRequest:
            // Because the socket selects SubstructureRedirect, a child's map request only takes
            // effect if it is granted here.
            XMapWindow(display, e.xmaprequest.window);
            break;
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            XWindowChanges c{};
            c.x = r.x;
            c.y = r.y;
            c.width = r.width;
            c.height = r.height;
            c.border_width = r.border_width;
            // Only position, size and border are passed on; sibling and stacking bits are masked
            // out, so the zeroed stacking fields in c are never used.
            XConfigureWindow(display, r.window,
                             unsigned(r.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth)), &c);
            break;
        }
        case DestroyNotify:
            // Clearing plug lets the next child created in the socket become the plug.
            if (e.xdestroywindow.window == plug) plug = 0;
            break;
        case FocusIn:
        case FocusOut:
            // Only focus changes on the focus window are turned into XEmbed WINDOW_ACTIVATE or
            // WINDOW_DEACTIVATE messages for the plug.
            if (plug && e.xfocus.window == focus)
                sendXEmbed(e.type == FocusIn ? kXEmbedWindowActivate : kXEmbedWindowDeactivate, 0, 0);
            break;
        default:
            break;
        }
    }
};

HostWindow::HostWindow(int width, int height, Kind kind) : x(std::make_unique<Connection>()) {
    x->kind = kind;
    // Without DISPLAY, or when the display fails to open, display stays null, and every other
    // method checks it and returns early.
    if (!std::getenv("DISPLAY")) return;
    x->display = XOpenDisplay(nullptr);
    if (!x->display) return;
    Display* d = x->display;
    x->top = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
    XStoreName(d, x->top, "Test host");
    // As a toolkit's window: it takes the focus from the window manager.
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(d, x->top, &hints);
    constexpr long kKeys = KeyPressMask | KeyReleaseMask;
    // For the plain kinds, the top-level window gets keys and focus changes directly, because
    // window, focus and top are the same window.
    XSelectInput(d, x->top, kKeys | FocusChangeMask);
    x->window = x->focus = x->top;
    if (kind == Kind::kEmbedder) {
        // GTK's top-level: the focus the window manager offers goes to a focus window just
        // outside the top-level's area, so that no window under the pointer takes the keys.
        x->protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        x->takeFocus = XInternAtom(d, "WM_TAKE_FOCUS", False);
        // Advertising WM_TAKE_FOCUS makes the window manager send a client message instead of
        // setting the focus itself; handle() then passes the focus to the focus window.
        XSetWMProtocols(d, x->top, &x->takeFocus, 1);
        XSetWindowAttributes focusAttributes{};
        focusAttributes.override_redirect = True;
        focusAttributes.event_mask = kKeys | FocusChangeMask;
        x->focus = XCreateWindow(d, x->top, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWOverrideRedirect | CWEventMask, &focusAttributes);
        XMapWindow(d, x->focus);
        // GTK's socket: it sees the editor's window made, and maps and sizes it as asked.
        x->xembed = XInternAtom(d, "_XEMBED", False);
        x->window = XCreateSimpleWindow(d, x->top, 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
        // SubstructureNotify brings the children's create and destroy events; SubstructureRedirect
        // brings their map and configure requests to handle().
        XSelectInput(d, x->window, SubstructureNotifyMask | SubstructureRedirectMask);
        XMapWindow(d, x->window);
    }
    XMapWindow(d, x->top);
    // XSync makes sure the windows exist on the server before id() is handed to an editor.
    XSync(d, False);
}

HostWindow::~HostWindow() {
    if (!x->display) return;
    // The windows are destroyed while the connection is still open, and only then is the display
    // closed.
    destroy();
    XCloseDisplay(x->display);
}

void HostWindow::destroy() {
    // A second call returns here, because the first call zeroed top.
    if (!x->display || !x->top) return;
    XDestroyWindow(x->display, x->top);
    XSync(x->display, False);
    // With window zeroed, onlyChild() and everything built on it return 0 or empty results
    // afterwards.
    x->top = x->window = x->focus = x->plug = 0;
}

void* HostWindow::id() const {
    // The editor's parent is the socket for the embedder and the top-level window otherwise.
    // Without a display, a fixed non-zero number is returned, so the id is never null.
    return reinterpret_cast<void*>(x->display ? uintptr_t(x->window) : uintptr_t(0x5A17));
}

bool HostWindow::real() const {
    return x->display != nullptr;
}

unsigned long HostWindow::topLevel() const {
    return x->top;
}

unsigned long HostWindow::focusWindow() const {
    return x->focus;
}

bool HostWindow::takeFocus() {
    // It waits until the window is viewable first, because XSetInputFocus on a window that is not
    // viewable raises a BadMatch error.
    if (!x->display || !x->top || !x->waitUntilViewable(true)) return false;
    XSetInputFocus(x->display, x->focus, RevertToParent, CurrentTime);
    ::Window focus = 0;
    int revert = 0;
    // Success is judged by reading the focus back from the server.
    XGetInputFocus(x->display, &focus, &revert);
    return focus == x->focus;
}

void HostWindow::hideAndShow() {
    if (!x->display || !x->top) return;
    XUnmapWindow(x->display, x->top);
    XSync(x->display, False);
    // Waiting until the window is not viewable makes the unmap take effect before the map. The
    // result is ignored, so after 5 s the code goes on regardless.
    x->waitUntilViewable(false);
    XMapWindow(x->display, x->top);
    XSync(x->display, False);
    x->waitUntilViewable(true);
}

void HostWindow::pump() {
    if (!x->display) return;
    // XPending flushes output and returns the number of queued events, so the loop handles
    // everything already received without blocking.
    while (XPending(x->display)) {
        XEvent e;
        XNextEvent(x->display, &e);
        x->handle(e);
    }
}

std::vector<std::string> HostWindow::keys() const {
    std::lock_guard<std::mutex> lock(x->mutex);
    // Returns a copy made under the lock, so the caller never sees the vector while handle()
    // appends to it.
    return x->keys;
}

int HostWindow::focusRequests() const {
    return x->focusRequests;
}

unsigned long HostWindow::child() const {
    return x->onlyChild();
}

std::vector<unsigned long> HostWindow::childPixels(int left, int top, int width, int height) const {
    std::vector<unsigned long> pixels;
    const ::Window editor = child();
    if (!editor) return pixels;
    // XGetImage returns null when the rectangle does not fit the window, and the vector then stays
    // empty. A 2 × 2 rectangle yields the pixels at (0,0), (1,0), (0,1) and (1,1), in that order.
    if (XImage* image =
            XGetImage(x->display, editor, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back(XGetPixel(image, column, row));
        XDestroyImage(image);
    }
    return pixels;
}

std::pair<int, int> HostWindow::childSize() const {
    const ::Window editor = child();
    if (!editor) return {0, 0};
    XWindowAttributes attributes;
    // A window that has gone since child() looked also gives 0 × 0.
    if (!XGetWindowAttributes(x->display, editor, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}
