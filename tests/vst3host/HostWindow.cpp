#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

struct HostWindow::Connection {
    Display* display = nullptr;
    ::Window window = 0;
};

HostWindow::HostWindow() : x(std::make_unique<Connection>()) {
    if (!std::getenv("DISPLAY")) return;
    x->display = XOpenDisplay(nullptr);
    if (!x->display) return;
    x->window = XCreateSimpleWindow(x->display, DefaultRootWindow(x->display), 0, 0, 800, 600, 0, 0, 0);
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

std::vector<unsigned long> HostWindow::childPixels(int left, int top, int width, int height) const {
    std::vector<unsigned long> pixels;
    if (!x->display || !x->window) return pixels;
    XSync(x->display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(x->display, x->window, &root, &parent, &children, &n) && n == 1) {
        if (XImage* image = XGetImage(x->display, children[0], left, top, unsigned(width), unsigned(height),
                                      AllPlanes, ZPixmap)) {
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    pixels.push_back(XGetPixel(image, column, row));
            XDestroyImage(image);
        }
    }
    if (children) XFree(children);
    return pixels;
}

std::pair<int, int> HostWindow::childSize() const {
    if (!x->display || !x->window) return {0, 0};
    XSync(x->display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::pair<int, int> size{0, 0};
    if (XQueryTree(x->display, x->window, &root, &parent, &children, &n) && n == 1) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x->display, children[0], &attributes))
            size = {attributes.width, attributes.height};
    }
    if (children) XFree(children);
    return size;
}
