#include "HostWindow.h"

#include "support/WaitFor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

struct HostWindow::Connection {
    Display* display = nullptr;
    ::Window window = 0;

    // Waits up to 5 s for the window to be viewable (or not): a window manager maps it in its
    // own time.
    bool waitUntilViewable(bool viewable) const {
        return waitFor(
            [&] {
                XWindowAttributes a;
                return XGetWindowAttributes(display, window, &a) && (a.map_state == IsViewable) == viewable;
            },
            5000);
    }
};

HostWindow::HostWindow(int width, int height) : x(std::make_unique<Connection>()) {
    if (!std::getenv("DISPLAY")) return;
    x->display = XOpenDisplay(nullptr);
    if (!x->display) return;
    x->window = XCreateSimpleWindow(x->display, DefaultRootWindow(x->display), 0, 0, unsigned(width),
                                    unsigned(height), 0, 0, 0);
    XStoreName(x->display, x->window, "Test host");
    // As a toolkit's window: it takes the focus from the window manager.
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(x->display, x->window, &hints);
    XMapWindow(x->display, x->window);
    XSync(x->display, False);
}

HostWindow::~HostWindow() {
    if (!x->display) return;
    destroy();
    XCloseDisplay(x->display);
}

void HostWindow::destroy() {
    if (!x->display || !x->window) return;
    XDestroyWindow(x->display, x->window);
    XSync(x->display, False);
    x->window = 0;
}

void* HostWindow::id() const {
    return reinterpret_cast<void*>(x->display ? uintptr_t(x->window) : uintptr_t(0x5A17));
}

bool HostWindow::real() const {
    return x->display != nullptr;
}

bool HostWindow::takeFocus() {
    if (!x->display || !x->window || !x->waitUntilViewable(true)) return false;
    XSetInputFocus(x->display, x->window, RevertToParent, CurrentTime);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x->display, &focus, &revert);
    return focus == x->window;
}

void HostWindow::hideAndShow() {
    if (!x->display || !x->window) return;
    XUnmapWindow(x->display, x->window);
    XSync(x->display, False);
    x->waitUntilViewable(false);
    XMapWindow(x->display, x->window);
    XSync(x->display, False);
    x->waitUntilViewable(true);
}

unsigned long HostWindow::child() const {
    if (!x->display || !x->window) return 0;
    XSync(x->display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    ::Window only = 0;
    if (XQueryTree(x->display, x->window, &root, &parent, &children, &n) && n == 1) only = children[0];
    if (children) XFree(children);
    return only;
}

std::vector<unsigned long> HostWindow::childPixels(int left, int top, int width, int height) const {
    std::vector<unsigned long> pixels;
    const ::Window editor = child();
    if (!editor) return pixels;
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
    if (!XGetWindowAttributes(x->display, editor, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}
