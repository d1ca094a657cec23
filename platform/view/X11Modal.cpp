#include "X11Modal.h"

#include "X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <poll.h>

void X11RunModal(const X11Owner& owner, const std::function<bool()>& done,
                 const std::function<bool(_XEvent*)>& handle) {
    using Clock = std::chrono::steady_clock;
    Display* d = owner.display;
    X11ErrorTrap trap(d);
    auto next = Clock::now() + std::chrono::milliseconds(X11Owner::kTickMs);
    const auto finished = [&] { return done() || (owner.gone && owner.gone()); };
    while (!finished()) {
        if (!XPending(d)) {
            // Rounded up: a wait cut short of the tick would spin until it comes.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, left > 0 ? int(left) : 0);
        }
        while (!finished() && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (!handle(&e) && owner.forward) owner.forward(&e);
        }
        if (Clock::now() >= next) {
            if (owner.tick) owner.tick();
            next += std::chrono::milliseconds(X11Owner::kTickMs);
            if (next < Clock::now()) next = Clock::now() + std::chrono::milliseconds(X11Owner::kTickMs);
        }
    }
}

X11Canvas::X11Canvas(int w, int h, int fontHeight) : bitmap(w > 0 ? w : 1, h > 0 ? h : 1) {
    font.SetFromHFont(CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Sans"),
                      LICE_FONT_FLAG_OWNS_HFONT);
}

void X11Canvas::Fill(int x, int y, int w, int h, LICE_pixel colour) {
    LICE_FillRect(&bitmap, x, y, w, h, colour, 1.f, LICE_BLIT_MODE_COPY);
}

std::string X11Canvas::Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (i + n > utf8.size()) n = 1;
        unsigned code = c;
        if (n == 2) code = (unsigned(c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f);
        out += (n == 1 && c < 0x80) || (n == 2 && code <= 0xff) ? char(code) : '?';
        i += n;
    }
    return out;
}

std::string X11Canvas::FromLatin1(const char* bytes, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

void X11Canvas::Text(const std::string& utf8, int x, int y, int w, int h, LICE_pixel colour, unsigned flags) {
    const std::string text = Latin1(utf8);
    const int lineHeight = font.GetLineHeight();
    RECT r{x, y + (h - lineHeight) / 2, x + w, y + (h - lineHeight) / 2 + lineHeight};
    font.SetTextColor(colour);
    font.DrawText(&bitmap, text.c_str(), -1, &r, flags | DT_SINGLELINE | DT_NOPREFIX);
}

int X11Canvas::TextWidth(const std::string& utf8) {
    const std::string text = Latin1(utf8);
    return font.MeasureWidth(text.c_str(), int(text.size()));
}

void X11Canvas::Put(_XDisplay* display, unsigned long window) {
    X11PutBitmap(display, window, &bitmap);
}

void X11PutBitmap(_XDisplay* display, unsigned long window, LICE_IBitmap* bitmap) {
    if (!display || !window || !bitmap || !bitmap->getBits()) return;
    X11ErrorTrap trap(display);
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(bitmap->getBits()),
                                 unsigned(bitmap->getWidth()), unsigned(bitmap->getHeight()), 32,
                                 bitmap->getRowSpan() * 4);
    if (!image) return;
    image->byte_order = LSBFirst;
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0,
              unsigned(bitmap->getWidth()), unsigned(bitmap->getHeight()));
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(display);
}

bool X11IsPlainTrueColor(_XDisplay* d) {
    X11ErrorTrap trap(d);
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    XVisualInfo templ{};
    templ.visualid = XVisualIDFromVisual(v);
    int n = 0;
    XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &templ, &n);
    bool ok = info && n > 0 && info->depth == 24 && info->c_class == TrueColor &&
              info->red_mask == 0xff0000 && info->green_mask == 0xff00 && info->blue_mask == 0xff;
    if (info) XFree(info);
    if (!ok) return false;
    int nFormats = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &nFormats);
    bool thirtyTwo = false;
    for (int i = 0; i < nFormats; ++i)
        if (formats[i].depth == 24) thirtyTwo = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return thirtyTwo;
}

unsigned long X11TopLevelOf(_XDisplay* d, unsigned long window) {
    X11ErrorTrap trap(d);
    // The atom exists once a window manager has managed a window on this server.
    const Atom wmState = XInternAtom(d, "WM_STATE", True);
    Window w = window;
    while (w) {
        if (wmState != None) {
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // A window gone meanwhile ends the walk.
            if (XGetWindowProperty(d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n, &after,
                                   &data) != Success)
                return 0;
            if (data) XFree(data);
            if (type != None) return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        // No window up to here is a window manager's client: there is no window manager, and the
        // window below the root stands for the top-level.
        if (parent == root || !parent) return w;
        w = parent;
    }
    return 0;
}
