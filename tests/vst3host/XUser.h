// A person at the X server's keyboard and mouse, on a connection of its own. What it does goes
// through the server's input devices (the XTEST extension), so grabs and the keyboard focus decide
// where it lands, as they do for a real keyboard and mouse; the tests' own windows are found as a
// person sees them. And a window manager (Debian's openbox or xfwm4) on the test's server, when installed.
#pragma once

#include <memory>
#include <string>
#include <vector>

class XUser {
public:
    XUser();
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    // Whether the server answered and offers XTEST.
    bool ready() const;

    // Moves the pointer to (x, y) of window.
    void pointAt(unsigned long window, int x, int y);
    // Presses and releases a button (1 left, 3 right) where the pointer is.
    void click(int button);
    // Presses and releases a key, by its X key symbol name ("Escape", "Down", "Return", "a").
    void type(const std::string& keysymName);
    // Holds a modifier key ("Control_L") down while it types a key ("s").
    void typeWith(const std::string& modifierName, const std::string& keysymName);
    // Types each character of text (letters, digits and space), capitals with Shift.
    void typeText(const std::string& text);

    // The window that has the keyboard focus.
    unsigned long focus() const;
    // Whether another client holds the keyboard (an open menu does): found by trying to grab it
    // for a moment, which a client that is grabbing meanwhile tries again.
    bool keyboardTaken();
    // The menu levels shown: override-redirect windows mapped on the root that were not there
    // when the user sat down.
    int menusShown() const;
    // The first menu level shown, or 0.
    unsigned long firstMenu() const;
    // A viewable window with this name anywhere on the screen, or 0.
    unsigned long windowNamed(const std::string& name) const;
    // What window is transient for (WM_TRANSIENT_FOR), or 0.
    unsigned long transientFor(unsigned long window) const;
    // Whether a window manager manages window (it holds WM_STATE).
    bool managed(unsigned long window) const;
    // Whether window's _NET_WM_STATE holds the state named ("_NET_WM_STATE_MODAL").
    bool inState(unsigned long window, const std::string& state) const;
    // The windows the window manager manages, bottom first (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> stacking() const;
    // Waits until the window manager has handled everything the user did so far (it answers a
    // request sent after it): whether it answered.
    bool windowManagerCaughtUp();
    // A key sent straight to window with SendEvent, past the focus and every grab.
    void sendKey(unsigned long window, const std::string& keysymName);

private:
    struct Connection;
    std::unique_ptr<Connection> x;
};

// A window manager from Debian on the test's X server ($DISPLAY), managing every window mapped
// from now on: openbox, or Xfce's xfwm4 (in a D-Bus session of its own); Running() is false when
// it is not installed or did not start within a few seconds.
class WindowManager {
public:
    enum class Kind { kOpenbox, kXfwm4 };

    explicit WindowManager(Kind kind = Kind::kOpenbox);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return running; }

private:
    // The manager's process group: it and the D-Bus session's helpers.
    int pid = 0;
    bool running = false;
    // An empty settings folder of its own.
    std::string settings;
};
