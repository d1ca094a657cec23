/*
 * Acts as a person at the X server, over a Display connection of its own held in Connection.
 * Pointer moves, clicks and key presses go through XTEST, so the server's grabs and focus decide
 * where they land; the queries read back focus, grabs, new override-redirect windows, window names
 * and window-manager properties. The constructor records the override-redirect windows already on
 * the root, which menus() then leaves out, and loads Xlib's key symbol table. When no display
 * opened, each method does nothing or answers 0, false or empty; the input methods also need
 * XTEST. WindowManager spawns openbox or xfwm4 in a process group of its own, waits until it
 * manages and focuses windows, and ends that group on destruction.
 */
#include "XUser.h"

#include "support/WaitFor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

// The process environment, which the WindowManager constructor copies, with two variables left
// out, for the spawned window manager.
extern char** environ;

// Keeps Xlib types out of the header. display stays null when DISPLAY is unset or the server
// refused, and xtest records whether XTEST answered; ready() needs both.
struct XUser::Connection {
    Display* display = nullptr;
    bool xtest = false;
    // The override-redirect windows there before the user sat down (a window manager's own).
    std::vector<::Window> before;

    // Every window below (and with) w, depth first.
    void collect(::Window w, std::vector<::Window>* all) const {
        all->push_back(w);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        // A window that went away between being listed and being queried makes XQueryTree fail: it
        // stays in the list, but its subtree is skipped.
        if (!XQueryTree(display, w, &root, &parent, &children, &n)) return;
        for (unsigned i = 0; i < n; ++i)
            collect(children[i], all);
        if (children) XFree(children);
    }
    // Only direct children of the root are looked at. A window counts as a menu level when it is
    // override-redirect, viewable and not in before. XQueryTree lists children bottom first in
    // stacking order, so front() is the lowest new one.
    std::vector<::Window> menus() const {
        std::vector<::Window> found;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) return found;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
                a.map_state == IsViewable &&
                std::find(before.begin(), before.end(), children[i]) == before.end())
                found.push_back(children[i]);
        }
        if (children) XFree(children);
        return found;
    }
    // Whether window holds the property name; its 32-bit items (up to 4096) go to values when given.
    bool property(::Window window, const char* name, std::vector<unsigned long>* values = nullptr) const {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const bool held =
            XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, values ? 4096 : 0,
                               False, AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
            type != None;
        if (held && values && format == 32)
            values->assign(reinterpret_cast<const unsigned long*>(data),
                           reinterpret_cast<const unsigned long*>(data) + n);
        if (data) XFree(data);
        return held;
    }
    // A name with no keysym, or a keysym with no keycode in the current keyboard map, sends
    // nothing and reports nothing.
    void key(const std::string& keysymName, bool down) {
        const KeySym sym = XStringToKeysym(keysymName.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code) return;
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    }
};

namespace {

// The server reports an error on a window that went meanwhile: the tests' own windows come and
// go while the user looks at them, which is no fault.
int ignoreErrors(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on; its default handler would end the process on such an error.
    return 0;
}

} // namespace

XUser::XUser() : x(std::make_unique<Connection>()) {
    // Without DISPLAY, or when XOpenDisplay fails, display stays null and every later call is a
    // no-op.
    if (!std::getenv("DISPLAY")) return;
    x->display = XOpenDisplay(nullptr);
    if (!x->display) return;
    // XSetErrorHandler is process-wide, so this handler also covers every other Xlib connection in
    // the test process.
    XSetErrorHandler(ignoreErrors);
    // Xlib reads its table of key symbol names on first use, process-wide: here, before the
    // editor's thread uses Xlib too.
    XStringToKeysym("Escape");
    // Taken once: any override-redirect window mapped now, such as a window manager's, is never
    // counted by menusShown or firstMenu.
    x->before = x->menus();
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTEST, ready() is false and the input methods do nothing, but the queries still
    // work.
    x->xtest = XTestQueryExtension(x->display, &event, &error, &major, &minor);
}

XUser::~XUser() {
    if (x->display) XCloseDisplay(x->display);
}

bool XUser::ready() const {
    return x->display && x->xtest;
}

// (px, py) is relative to window. XTranslateCoordinates turns it into root coordinates for
// XTestFakeMotionEvent, e.g. a window whose origin is at root (100, 50) and the point (10, 5) give
// (110, 55).
void XUser::pointAt(unsigned long window, int px, int py) {
    if (!ready()) return;
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(x->display, window, DefaultRootWindow(x->display), px, py, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x->display, DefaultScreen(x->display), rootX, rootY, CurrentTime);
    // XSync sends the faked event and waits until the server has handled it, so the pointer has
    // moved by the time this returns.
    XSync(x->display, False);
}

void XUser::click(int button) {
    if (!ready()) return;
    // Press and release follow with no pause; whichever window the pointer and any active grab
    // select gets both.
    XTestFakeButtonEvent(x->display, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(x->display, unsigned(button), False, CurrentTime);
    XSync(x->display, False);
}

void XUser::type(const std::string& keysymName) {
    if (!ready()) return;
    x->key(keysymName, true);
    x->key(keysymName, false);
    XSync(x->display, False);
}

// The modifier goes down first and comes up last, so the key's press and release are both seen
// with the modifier held.
void XUser::typeWith(const std::string& modifierName, const std::string& keysymName) {
    if (!ready()) return;
    x->key(modifierName, true);
    x->key(keysymName, true);
    x->key(keysymName, false);
    x->key(modifierName, false);
    XSync(x->display, False);
}

// A capital is typed as its lowercase keysym with Shift_L held, e.g. 'Q' becomes Shift_L plus "q";
// a space becomes "space"; any other character is passed as a one-character keysym name. There is
// no ready() check here because type and typeWith make it.
void XUser::typeText(const std::string& text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z')
            typeWith("Shift_L", std::string(1, char(c - 'A' + 'a')));
        else
            type(c == ' ' ? std::string("space") : std::string(1, c));
}

// Answers 0 without a display; otherwise whatever XGetInputFocus reports, which may also be None
// or PointerRoot rather than a real window.
unsigned long XUser::focus() const {
    if (!x->display) return 0;
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(x->display, &focused, &revert);
    return focused;
}

bool XUser::keyboardTaken() {
    if (!x->display) return false;
    // A grab on the root that succeeds means no other client held the keyboard. It is released at
    // once and synced so that this check leaves no grab behind.
    const int answer = XGrabKeyboard(x->display, DefaultRootWindow(x->display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (answer == GrabSuccess) {
        XUngrabKeyboard(x->display, CurrentTime);
        XSync(x->display, False);
    }
    // Only AlreadyGrabbed and GrabFrozen count as taken; other failures such as GrabInvalidTime
    // answer false.
    return answer == AlreadyGrabbed || answer == GrabFrozen;
}

// Each call lists the root's children again, so the count is current.
int XUser::menusShown() const {
    return x->display ? static_cast<int>(x->menus().size()) : 0;
}

unsigned long XUser::firstMenu() const {
    if (!x->display) return 0;
    const std::vector<::Window> menus = x->menus();
    return menus.empty() ? 0 : menus.front();
}

// Searches every window depth first from the root, nested ones included, for an exact WM_NAME
// match. The first viewable match in that order wins. Windows without a name, or whose name cannot
// be fetched, are skipped.
unsigned long XUser::windowNamed(const std::string& name) const {
    if (!x->display) return 0;
    std::vector<::Window> all;
    x->collect(DefaultRootWindow(x->display), &all);
    for (::Window w : all) {
        char* title = nullptr;
        if (!XFetchName(x->display, w, &title) || !title) continue;
        const bool same = name == title;
        // The title is freed before the viewable check, so it is freed on every path through the
        // loop.
        XFree(title);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(x->display, w, &a) && a.map_state == IsViewable) return w;
    }
    return 0;
}

unsigned long XUser::transientFor(unsigned long window) const {
    ::Window owner = 0;
    // XGetTransientForHint fails when the window has no such hint, which gives 0.
    return x->display && XGetTransientForHint(x->display, window, &owner) ? owner : 0;
}

bool XUser::managed(unsigned long window) const {
    // Only the property's presence is checked, not its contents.
    return x->display && x->property(window, "WM_STATE");
}

bool XUser::inState(unsigned long window, const std::string& state) const {
    std::vector<unsigned long> states;
    if (!x->display || !x->property(window, "_NET_WM_STATE", &states)) return false;
    // Interning with False creates the atom if it is missing; the property's 32-bit items are
    // atoms, compared one by one.
    const Atom wanted = XInternAtom(x->display, state.c_str(), False);
    return std::find(states.begin(), states.end(), wanted) != states.end();
}

std::vector<unsigned long> XUser::stacking() const {
    std::vector<unsigned long> windows;
    // Stays empty when no window manager keeps the property or there is no display.
    if (x->display) x->property(DefaultRootWindow(x->display), "_NET_CLIENT_LIST_STACKING", &windows);
    return windows;
}

bool XUser::windowManagerCaughtUp() {
    if (!x->display) return false;
    // A window manager answers _NET_REQUEST_FRAME_EXTENTS, for a window it will manage once mapped,
    // by putting _NET_FRAME_EXTENTS on it; it handles its events in the order they came.
    Display* d = x->display;
    // The probe is never mapped; it exists only so that the answer has somewhere to land.
    const ::Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    // Sent to the root with the redirect and notify masks, so a window manager selecting
    // SubstructureRedirect on the root receives it.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    // False when the 5000 limit passes without _NET_FRAME_EXTENTS appearing, e.g. with no window
    // manager running. The probe is destroyed either way.
    const bool answered = waitFor([&] { return x->property(probe, "_NET_FRAME_EXTENTS"); }, 5000);
    XDestroyWindow(d, probe);
    XSync(d, False);
    return answered;
}

// Only a KeyPress is sent, with no release, and time, position and modifier state are left zero.
// An unknown name still sends the event with keycode 0. XSendEvent marks the event as sent, which
// a client may treat differently from a real key.
void XUser::sendKey(unsigned long window, const std::string& keysymName) {
    if (!x->display) return;
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = x->display;
    e.xkey.window = window;
    e.xkey.root = DefaultRootWindow(x->display);
    e.xkey.keycode = XKeysymToKeycode(x->display, XStringToKeysym(keysymName.c_str()));
    e.xkey.same_screen = True;
    XSendEvent(x->display, window, False, KeyPressMask, &e);
    XSync(x->display, False);
}

WindowManager::WindowManager(Kind kind) {
    // A connection of its own, used only to watch for the window manager and closed at the end of
    // the constructor.
    Display* d = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!d) return;
    // Its own configuration only: a user's settings must not change what the tests see. xfwm4
    // reads its settings from Xfce's settings daemon, which the D-Bus session starts and which
    // keeps them under XDG_CONFIG_HOME, here an empty folder; GTK's accessibility bus stays off.
    std::vector<std::string> environment;
    // strncmp is nonzero for every other variable, so XDG_CONFIG_HOME and NO_AT_BRIDGE are
    // dropped. xfwm4 gets its own values appended; openbox gets neither.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) && std::strncmp(*e, "NO_AT_BRIDGE=", 13))
            environment.push_back(*e);
    std::vector<const char*> argv;
    if (kind == Kind::kXfwm4) {
        char pattern[] = "/tmp/quilo-xfwm4-XXXXXX";
        // mkdtemp replaces the X's in place. If it fails, settings stays empty and XDG_CONFIG_HOME
        // is set to an empty value.
        if (mkdtemp(pattern)) settings = pattern;
        environment.push_back("XDG_CONFIG_HOME=" + settings);
        environment.push_back("NO_AT_BRIDGE=1");
        argv = {"dbus-run-session", "xfwm4", "--replace", "--compositor=off"};
    } else {
        // The system-wide openbox configuration is named explicitly, so a user's own rc.xml is not
        // read.
        argv = {"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"};
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // envp points into the strings held by environment, which must outlive the spawn call below.
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr of the child, and of everything it starts, go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    // A process group of its own, which the D-Bus session's daemons join.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 makes the child the leader of a new group whose id is its pid, so kill(-pid)
    // in the destructor reaches it and the helpers that joined the group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    // posix_spawnp searches PATH. When it reports failure, e.g. because the program is not
    // installed, pid stays 0 and running stays false.
    if (posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char**>(argv.data()), envp.data()) ==
        0)
        pid = child;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // A window manager announces itself on the root window once it manages the screen.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // Waits, with a limit of 5000, for _NET_SUPPORTING_WM_CHECK to hold exactly one window on the
    // root.
    running = pid && waitFor(
                         [&] {
                             Atom type = None;
                             int format = 0;
                             unsigned long n = 0, after = 0;
                             unsigned char* data = nullptr;
                             const bool found =
                                 XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                                    &type, &format, &n, &after, &data) == Success &&
                                 n == 1;
                             if (data) XFree(data);
                             return found;
                         },
                         5000);
    // It focuses new windows only once it has started: a window of ours, mapped until it gets
    // the focus, tells.
    if (running) {
        // Each attempt maps a new probe that accepts input, waits up to 200 for it to take the
        // focus, then destroys it. Attempts repeat until one is focused or the 5000 limit passes.
        running = waitFor(
            [&] {
                const ::Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
                XWMHints hints{};
                hints.flags = InputHint;
                hints.input = True;
                XSetWMHints(d, probe, &hints);
                XMapWindow(d, probe);
                const bool focused = waitFor(
                    [&] {
                        ::Window focus = 0;
                        int revert = 0;
                        XGetInputFocus(d, &focus, &revert);
                        return focus == probe;
                    },
                    200);
                XDestroyWindow(d, probe);
                XSync(d, False);
                return focused;
            },
            5000);
    }
    XCloseDisplay(d);
}

// SIGTERM goes to the whole process group, but waitpid reaps only the leader. The settings folder
// is removed with the error_code overload, so a failure to remove it does not throw.
WindowManager::~WindowManager() {
    if (pid) {
        kill(-pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::error_code ec;
    if (!settings.empty()) std::filesystem::remove_all(settings, ec);
}
