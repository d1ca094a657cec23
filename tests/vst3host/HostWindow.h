// A window of the test host's own to embed an editor in: a real one when an X server answers
// (DISPLAY set), else a made-up id. It has a host's keyboard: it records the keys it gets, and,
// as some hosts do, may send keys on into the editor's window.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class HostWindow {
public:
    enum class Kind {
        // A plain top-level window, the editor's parent.
        kPlain,
        // A plain window that sends every key it gets back into the editor's window.
        kEchoing,
        // An XEmbed embedder as GTK's socket is (Ardour's plug-in window), the editor's parent,
        // in a top-level window as GTK's: the keyboard focus stays on a focus window of its own,
        // given when the window manager offers the focus (WM_TAKE_FOCUS) and when the editor asks
        // for it (XEMBED_REQUEST_FOCUS); it keeps the keys of its own shortcuts ("a" and
        // "space", as Ardour does) and sends the others on to the editor's window.
        kEmbedder,
    };

    explicit HostWindow(int width = 800, int height = 600, Kind kind = Kind::kPlain);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The window the editor opens in.
    void* id() const;
    bool real() const;
    // The one child window in it (the editor's), or 0 when it has none (or several).
    unsigned long child() const;
    // Width and height of the one child window in it, or 0 x 0 when it has none (or several).
    std::pair<int, int> childSize() const;
    // The pixels of a rectangle of the one child window, row by row, as the X server holds them
    // once every request before has reached it; empty without one child.
    std::vector<unsigned long> childPixels(int left, int top, int width, int height) const;
    // The host's top-level window, which a window manager manages.
    unsigned long topLevel() const;
    // The window of the host's that holds the keyboard focus while the user works in the host's
    // window: its top-level window, or the embedder's focus window.
    unsigned long focusWindow() const;
    // Gives the focus window the keyboard focus, as a window manager gives it to the window a
    // user works in, once the window is shown (a window manager may still be showing it): whether
    // it has the focus.
    bool takeFocus();
    // Unmaps the window and maps it again, as a host hides its plug-in window and shows it again;
    // returns once the window is shown again.
    void hideAndShow();
    // Destroys the window (and the editor's window in it), as a host closing its own does while
    // the editor is open.
    void destroy();

    // The host's main loop: handles every event the server has sent the host. Called on the
    // thread that made the window, with the editor's timer.
    void pump();
    // The keys the host got and kept, in order, each as "[Ctrl+][Shift+]<key symbol>", with " up"
    // for a release. Any thread.
    std::vector<std::string> keys() const;
    // How often an editor has asked the embedder for the focus. Any thread.
    int focusRequests() const;

private:
    struct Connection;
    std::unique_ptr<Connection> x;
};
