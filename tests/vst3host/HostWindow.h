// A window of the test host's own to embed an editor in: a real one when an X server answers
// (DISPLAY set), else a made-up id.
#pragma once

#include <memory>
#include <utility>
#include <vector>

class HostWindow {
public:
    explicit HostWindow(int width = 800, int height = 600);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void* id() const;
    bool real() const;
    // The one child window in it (the editor's), or 0 when it has none (or several).
    unsigned long child() const;
    // Width and height of the one child window in it, or 0 x 0 when it has none (or several).
    std::pair<int, int> childSize() const;
    // The pixels of a rectangle of the one child window, row by row, as the X server holds them
    // once every request before has reached it; empty without one child.
    std::vector<unsigned long> childPixels(int left, int top, int width, int height) const;
    // Gives the window the keyboard focus, as a window manager gives it to the window a user
    // works in, once the window is shown (a window manager may still be showing it): whether it
    // has the focus.
    bool takeFocus();
    // Unmaps the window and maps it again, as a host hides its plug-in window and shows it again;
    // returns once the window is shown again.
    void hideAndShow();
    // Destroys the window (and the editor's window in it), as a host closing its own does while
    // the editor is open.
    void destroy();

private:
    struct Connection;
    std::unique_ptr<Connection> x;
};
