/*
 * Holds the machinery that the editor's own menus, text fields and alerts share on X11.
 * X11RunModal is a nested event loop: it sleeps on the display connection until the next kTickMs
 * deadline, records the user's latest key or button time, hands each event to the caller's handler
 * and forwards the rest. X11RunModalWindow builds on it with the owner's X11ModalStack, so windows
 * lower in the stack redraw on expose while any other event for them is held back. X11Canvas draws
 * UTF-8 text through its Latin-1 form with a LICE cached font, and X11PutBitmap sends the pixels
 * through an XImage that borrows the bitmap's memory. The rest maps key symbols to text-field
 * actions, draws a TextEditModel, and asks the window manager to treat windows of ours as modal
 * dialogs and activate them.
 */
#include "X11Modal.h"

#include "X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <poll.h>

// The window manager judges our requests to take the keyboard or a selection by this time.
unsigned long X11UserTimeOf(const _XEvent* event) {
    // XEvent is Xlib's typedef of union _XEvent, so the cast only changes the name from the one
    // the header can use without including Xlib.
    const XEvent& e = *reinterpret_cast<const XEvent*>(event);
    if (e.type == KeyPress || e.type == KeyRelease) return e.xkey.time;
    if (e.type == ButtonPress || e.type == ButtonRelease) return e.xbutton.time;
    // Motion, expose, focus and client messages all give 0, which X11RunModal takes as no new user
    // time.
    return 0;
}

void X11ModalStack::Pop(unsigned long window) {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].window == window) {
            // Drops layer i and every layer above it: with [A, B, C], Pop(B) leaves [A]. A window
            // not on the stack leaves it unchanged.
            layers.resize(i);
            return;
        }
}

const X11ModalStack::Layer* X11ModalStack::Waiting(unsigned long window) const {
    if (!window || layers.empty()) return nullptr;
    // The loop stops before the last layer, so the topmost is never waiting: with [A, B],
    // Waiting(A) is A's layer and Waiting(B) is null.
    for (std::size_t i = 0; i + 1 < layers.size(); ++i)
        if (layers[i].window == window) return &layers[i];
    return nullptr;
}

void X11RunModal(const X11Owner& owner, const std::function<bool()>& done,
                 const std::function<bool(_XEvent*)>& handle) {
    using Clock = std::chrono::steady_clock;
    Display* d = owner.display;
    X11ErrorTrap trap(d);
    // The first tick falls one full kTickMs after the loop starts.
    auto next = Clock::now() + std::chrono::milliseconds(X11Owner::kTickMs);
    // done() is asked first; gone is asked only when the owner set it.
    const auto finished = [&] { return done() || (owner.gone && owner.gone()); };
    while (!finished()) {
        // Sleeps only when Xlib's queue is empty, because events already read into that queue
        // would not make the socket readable again.
        if (!XPending(d)) {
            // Rounded up: a wait cut short of the tick would spin until it comes.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            // Returns when the connection has data or the deadline passes; a deadline already past
            // polls without waiting.
            poll(&p, 1, left > 0 ? int(left) : 0);
        }
        // finished() is checked before each event, so events still queued when the modal window
        // ends stay for whichever loop reads next.
        while (!finished() && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            // The time is stored before handle runs, so an activation or selection claim made for
            // this event uses this event's time.
            if (const unsigned long time = X11UserTimeOf(reinterpret_cast<_XEvent*>(&e));
                time && owner.userTime)
                *owner.userTime = time;
            // Only events the handler declined reach the editor.
            if (!handle(&e) && owner.forward) owner.forward(&e);
        }
        if (Clock::now() >= next) {
            if (owner.tick) owner.tick();
            next += std::chrono::milliseconds(X11Owner::kTickMs);
            // After a long stall no ticks are caught up: with next at 100 ms and now at 450 ms,
            // next becomes 200, still behind, so it resets to 550.
            if (next < Clock::now()) next = Clock::now() + std::chrono::milliseconds(X11Owner::kTickMs);
        }
    }
}

// A zero or negative size is raised to one pixel, so the bitmap always has pixels to draw into.
X11Canvas::X11Canvas(int w, int h, int fontHeight) : bitmap(w > 0 ? w : 1, h > 0 ? h : 1) {
    font.SetFromHFont(CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Sans"),
                      LICE_FONT_FLAG_OWNS_HFONT);
}

void X11Canvas::Fill(int x, int y, int w, int h, LICE_pixel colour) {
    // Copy mode at full alpha replaces the pixels instead of blending them.
    LICE_FillRect(&bitmap, x, y, w, h, colour, 1.f, LICE_BLIT_MODE_COPY);
}

std::string X11Canvas::Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: under 0x80 one byte, 0xC0–0xDF two, 0xE0–0xEF three,
        // 0xF0 and up four; a stray continuation byte counts as one.
        size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        // A sequence cut off at the end of the string is taken one byte at a time.
        if (i + n > utf8.size()) n = 1;
        unsigned code = c;
        if (n == 2) code = (unsigned(c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f);
        // "é" (C3 A9) gives (0x03 << 6) | 0x29 = 0xE9 and is kept. "Ā" (C4 80) gives 0x100, and
        // any three- or four-byte character becomes a single '?', as does a lone byte of 0x80 or
        // more.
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
            // Latin-1 byte values equal their code points, so a byte of 0x80 or more becomes two
            // UTF-8 bytes: 0xE9 becomes C3 A9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

void X11Canvas::Text(const std::string& utf8, int x, int y, int w, int h, LICE_pixel colour, unsigned flags) {
    const std::string text = Latin1(utf8);
    const int lineHeight = font.GetLineHeight();
    // One line high and centred in h: with h = 24 and a 14-pixel line, the top is y + 5. An odd
    // leftover pixel falls below the text.
    RECT r{x, y + (h - lineHeight) / 2, x + w, y + (h - lineHeight) / 2 + lineHeight};
    font.SetTextColor(colour);
    // A length of -1 means the NUL-terminated string; DT_SINGLELINE and DT_NOPREFIX keep the text
    // on one line and show '&' as it is.
    font.DrawText(&bitmap, text.c_str(), -1, &r, flags | DT_SINGLELINE | DT_NOPREFIX);
}

int X11Canvas::TextWidth(const std::string& utf8) {
    const std::string text = Latin1(utf8);
    // Measured on the same Latin-1 form that Text draws, so widths match what appears on screen.
    return font.MeasureWidth(text.c_str(), int(text.size()));
}

void X11Canvas::Put(_XDisplay* display, unsigned long window) {
    X11PutBitmap(display, window, &bitmap);
}

void X11PutBitmap(_XDisplay* display, unsigned long window, LICE_IBitmap* bitmap) {
    if (!display || !window || !bitmap || !bitmap->getBits()) return;
    X11ErrorTrap trap(display);
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // The image uses the bitmap's own pixels, at depth 24 and 32 bits per pixel, with the row span
    // counted in pixels, so a line is span × 4 bytes. The window's visual must have that layout,
    // which X11IsPlainTrueColor checks.
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(bitmap->getBits()),
                                 unsigned(bitmap->getWidth()), unsigned(bitmap->getHeight()), 32,
                                 bitmap->getRowSpan() * 4);
    if (!image) return;
    // The bitmap's 32-bit pixels lie in memory as little-endian words.
    image->byte_order = LSBFirst;
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0,
              unsigned(bitmap->getWidth()), unsigned(bitmap->getHeight()));
    // The pointer is cleared first, so XDestroyImage frees only the image and leaves the pixels to
    // the bitmap that owns them.
    image->data = nullptr;
    XDestroyImage(image);
    // Sends the image now instead of when the output buffer next flushes.
    XFlush(display);
}

bool X11IsPlainTrueColor(_XDisplay* d) {
    X11ErrorTrap trap(d);
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    XVisualInfo templ{};
    templ.visualid = XVisualIDFromVisual(v);
    int n = 0;
    XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &templ, &n);
    // The exact masks mean a 0x00RRGGBB word can go to the server unchanged.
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
        // A window that cannot be queried, such as one already destroyed, ends the walk with 0.
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        // No window up to here is a window manager's client: there is no window manager, and the
        // window below the root stands for the top-level.
        if (parent == root || !parent) return w;
        w = parent;
    }
    return 0;
}

void X11RunModalWindow(const X11Owner& owner, const X11ModalStack::Layer& layer,
                       const std::function<bool()>& done, const std::function<bool(_XEvent*)>& handle) {
    Display* d = owner.display;
    X11ModalStack* modals = owner.modals;
    // Pushed before the loop, so a modal window started from handle stacks above this one.
    if (modals) modals->Push(layer);
    X11RunModal(owner, done, [&](_XEvent* event) {
        if (handle(event)) return true;
        XEvent& e = *reinterpret_cast<XEvent*>(event);
        // xany.window is the window field shared by every event type.
        if (const X11ModalStack::Layer* below = modals ? modals->Waiting(e.xany.window) : nullptr) {
            // A count of 0 marks the last expose of a series, so the window below redraws once per
            // series.
            if (e.type == Expose && e.xexpose.count == 0 && below->redraw) below->redraw();
            if (e.type == ButtonPress) X11Activate(d, layer.window, e.xbutton.time);
            // The window manager gave it the keyboard (a click on the host's window, whose modal
            // window it is): this one takes it back.
            if (e.type == FocusIn && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyPointer)
                X11Activate(d, layer.window, owner.userTime ? *owner.userTime : 0);
            // Everything else waits with the window below: it answers nothing until this one ends.
            return true;
        }
        // A click on the editor brings this window back, and because the lambda returns false, the
        // editor still gets the click through forward.
        if (e.type == ButtonPress && e.xbutton.window == owner.window)
            X11Activate(d, layer.window, e.xbutton.time);
        return false;
    });
    if (!modals) return;
    // Also drops any layers that nested windows left above this one.
    modals->Pop(layer.window);
    // The keyboard goes back where it was before this window came, not where the desktop puts it
    // when a focused window goes.
    if (const unsigned long below = modals->Top())
        X11Activate(d, below, owner.userTime ? *owner.userTime : 0);
}

unsigned long X11ModalParent(const X11Owner& owner) {
    if (owner.modals && owner.modals->Top()) return owner.modals->Top();
    return X11TopLevelOf(owner.display, owner.window);
}

void X11MarkModalDialog(_XDisplay* d, unsigned long window, unsigned long parent) {
    X11ErrorTrap trap(d);
    // parent 0 leaves the window without a transient hint.
    if (parent) XSetTransientForHint(d, window, parent);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW listed, the close box arrives as a ClientMessage the modal window's
    // handler can answer.
    XSetWMProtocols(d, window, &deleteWindow, 1);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialogType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialogType), 1);
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom modal = XInternAtom(d, "_NET_WM_STATE_MODAL", False);
    // Replacing the property leaves _NET_WM_STATE_MODAL as the window's only state.
    XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
}

void X11Activate(_XDisplay* d, unsigned long window, unsigned long time) {
    // A missing display or window 0 does nothing.
    if (!d || !window) return;
    X11ErrorTrap trap(d);
    const Window root = DefaultRootWindow(d);
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.window = window;
    m.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    m.xclient.format = 32;
    // From an application, at the user's time; no window of ours is known to be active.
    m.xclient.data.l[0] = 1;
    m.xclient.data.l[1] = long(time);
    // EWMH requests go to the root window with these masks, so the window manager receives them.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
    // Without a window manager nobody answers that: the window is raised and focused here.
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    // A window that went meanwhile fails here, in this trap, not in the one of the modal window
    // around it, whose answer would count as lost.
    XSync(d, False);
}

unsigned X11TextModifiers(unsigned state) {
    return (state & ShiftMask ? TextEditModel::kShift : 0u) |
           (state & ControlMask ? TextEditModel::kControl : 0u);
}

X11TextKey X11TextKeyOf(unsigned long keysym, unsigned state) {
    X11TextKey k;
    // Only Shift and Control count; Alt and other modifiers are ignored here.
    const bool shift = state & ShiftMask, control = state & ControlMask;
    k.modifiers = X11TextModifiers(state);
    // Both lambdas fill the shared k, so the result keeps the modifiers set above.
    const auto key = [&](TextEditModel::Key which) {
        k.kind = X11TextKey::kKey;
        k.key = which;
        return k;
    };
    const auto command = [&](TextCommand which) {
        k.kind = X11TextKey::kCommand;
        k.command = which;
        return k;
    };
    switch (keysym) {
    case XK_Left:
    case XK_KP_Left:
        return key(TextEditModel::Key::kLeft);
    case XK_Right:
    case XK_KP_Right:
        return key(TextEditModel::Key::kRight);
    case XK_Up:
    case XK_KP_Up:
        return key(TextEditModel::Key::kUp);
    case XK_Down:
    case XK_KP_Down:
        return key(TextEditModel::Key::kDown);
    case XK_Home:
    case XK_KP_Home:
        return key(TextEditModel::Key::kHome);
    case XK_End:
    case XK_KP_End:
        return key(TextEditModel::Key::kEnd);
    case XK_BackSpace:
        return key(TextEditModel::Key::kBackspace);
    case XK_Delete:
    case XK_KP_Delete:
        // Only Shift+Delete cuts; Ctrl+Delete and Ctrl+Shift+Delete stay the Delete key with their
        // modifiers.
        return shift && !control ? command(TextCommand::kCut) : key(TextEditModel::Key::kDelete);
    case XK_Insert:
    case XK_KP_Insert:
        if (control && !shift) return command(TextCommand::kCopy);
        if (shift && !control) return command(TextCommand::kPaste);
        // Insert alone, or with both modifiers, means nothing.
        return k;
    default:
        break;
    }
    // Letter shortcuts need Control without Shift, so Ctrl+Shift+C means nothing.
    if (!control || shift) return k;
    // Caps Lock gives the capital's symbol.
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    switch (keysym) {
    case XK_a:
        return command(TextCommand::kSelectAll);
    case XK_c:
        return command(TextCommand::kCopy);
    case XK_x:
        return command(TextCommand::kCut);
    case XK_v:
        return command(TextCommand::kPaste);
    default:
        return k;
    }
}

TextEditModel::Measure X11MeasureWith(LICE_CachedFont& font) {
    // The measure refers to font, which must outlive the returned function.
    return [&font](const std::string& utf8) {
        const std::string shown = X11Canvas::Latin1(utf8);
        // Empty text, including text that turns out empty in Latin-1, measures 0 without a call to
        // the font.
        return shown.empty() ? 0 : font.MeasureWidth(shown.c_str(), int(shown.size()));
    };
}

void X11DrawTextEdit(LICE_IBitmap* area, const TextEditModel& model, LICE_CachedFont& font,
                     const X11TextColours& colours, bool focused) {
    if (!area) return;
    const std::string& text = model.Text();
    const int lineHeight = model.LineHeight();
    const auto draw = [&](std::size_t from, std::size_t to, int x, int y, LICE_pixel colour) {
        const std::string shown = X11Canvas::Latin1(text.substr(from, to - from));
        if (shown.empty()) return;
        RECT r{x, y, x + font.MeasureWidth(shown.c_str(), int(shown.size())) + 1, y + lineHeight};
        font.SetTextColor(colour);
        font.DrawText(area, shown.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    };
    const std::vector<TextEditModel::Line>& lines = model.Lines();
    const std::size_t first = std::size_t(std::max(0, model.FirstVisibleLine()));
    // first is kept at 0 or more and last at no more than the line count, so every index in the
    // loop is valid.
    const std::size_t last = std::min(lines.size(), first + std::size_t(model.VisibleLines()));
    const std::size_t selStart = model.SelectionStart(), selEnd = model.SelectionEnd();
    for (std::size_t i = first; i < last; ++i) {
        const TextEditModel::Line& line = lines[i];
        // Rows are counted from the first visible line, which sits at the top of area.
        const int y = int(i - first) * lineHeight;
        draw(line.begin, line.end, model.LineX(i), y, colours.text);
        // The selected part of the line, drawn again over its highlight.
        const std::size_t from = std::max(line.begin, selStart), to = std::min(line.end, selEnd);
        if (!focused || from >= to) continue;
        const int x0 = model.XOf(i, from), x1 = model.XOf(i, to);
        LICE_FillRect(area, x0, y, x1 - x0, lineHeight, colours.selection, 1.f, LICE_BLIT_MODE_COPY);
        draw(from, to, x0, y, colours.selectionText);
    }
    if (focused) {
        const int caretY = model.CaretY();
        // The caret is drawn only when it falls inside the visible rows, as a 1-pixel bar inset
        // one pixel at its top and bottom.
        if (caretY >= 0 && caretY < model.VisibleLines() * lineHeight)
            LICE_FillRect(area, model.CaretX(), caretY + 1, 1, lineHeight - 2, colours.text, 1.f,
                          LICE_BLIT_MODE_COPY);
    }
}
