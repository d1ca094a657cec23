#include "X11Dialogs.h"

#include "ViewBackend.h"
#include "X11ErrorTrap.h"
#include "X11View.h"
#include "lice/lice.h"
#include "lice/lice_text.h"
#include "wdlstring.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr LICE_pixel kFace = LICE_RGBA(232, 232, 232, 255);
constexpr LICE_pixel kText = LICE_RGBA(24, 24, 24, 255);
constexpr LICE_pixel kField = LICE_RGBA(255, 255, 255, 255);
constexpr LICE_pixel kBorder = LICE_RGBA(128, 128, 128, 255);
constexpr LICE_pixel kFocus = LICE_RGBA(48, 112, 192, 255);
constexpr LICE_pixel kButton = LICE_RGBA(214, 214, 214, 255);
constexpr LICE_pixel kButtonBorder = LICE_RGBA(96, 96, 96, 255);
constexpr LICE_pixel kChosen = LICE_RGBA(48, 112, 192, 255);
constexpr LICE_pixel kChosenText = LICE_RGBA(255, 255, 255, 255);
constexpr int kFontHeight = 13;
// Room between a field's frame and its text.
constexpr int kPadding = 4;
constexpr int kArrowWidth = 16;

bool isEdit(HWND c) {
    return c->kind == DialogControlKind::kEdit;
}

bool takesLineFeeds(HWND c) {
    return isEdit(c) && (c->style & ES_WANTRETURN);
}

void fill(LICE_IBitmap* b, int x, int y, int w, int h, LICE_pixel colour) {
    LICE_FillRect(b, x, y, w, h, colour, 1.0f, LICE_BLIT_MODE_COPY);
}

void frame(LICE_IBitmap* b, int x, int y, int w, int h, LICE_pixel colour, int thickness = 1) {
    for (int i = 0; i < thickness; ++i) {
        fill(b, x + i, y + i, w - 2 * i, 1, colour);
        fill(b, x + i, y + h - 1 - i, w - 2 * i, 1, colour);
        fill(b, x + i, y + i, 1, h - 2 * i, colour);
        fill(b, x + w - 1 - i, y + i, 1, h - 2 * i, colour);
    }
}

} // namespace

DialogSession::DialogSession(HWND dialog) : dialog(dialog), font(std::make_unique<LICE_CachedFont>()) {
    for (HWND c : dialog->children)
        if ((c->style & WS_TABSTOP) || c->kind == DialogControlKind::kButton) tabOrder.push_back(c);
    if (!tabOrder.empty()) focus = 0;
    if (HFONT system =
            CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Verdana"))
        font->SetFromHFont(system, LICE_FONT_FLAG_OWNS_HFONT);
}

DialogSession::~DialogSession() = default;

HWND DialogSession::Focus() const {
    return focus >= 0 && focus < static_cast<int>(tabOrder.size()) ? tabOrder[static_cast<std::size_t>(focus)]
                                                                   : nullptr;
}

HWND DialogSession::defaultButton() const {
    HWND ok = nullptr;
    for (HWND c : dialog->children) {
        if (c->kind != DialogControlKind::kButton) continue;
        if (c->style & BS_DEFPUSHBUTTON) return c;
        if (c->id == IDOK) ok = c;
    }
    return ok;
}

void DialogSession::press(HWND button) {
    listOpen = false;
    if (button) DialogCommand(dialog, button->id);
}

void DialogSession::moveFocus(int step) {
    listOpen = false;
    const int n = static_cast<int>(tabOrder.size());
    if (n) focus = ((focus < 0 ? 0 : focus) + step + n) % n;
}

int DialogSession::boxHeight(HWND dropDown) const {
    return std::min(dropDown->h, std::max(1, font->GetLineHeight()) + 2 * kPadding + 2);
}

void DialogSession::listArea(HWND list, int* x, int* y, int* w, int* h) const {
    *x = list->x;
    *y = list->y + boxHeight(list);
    *w = list->w;
    *h = static_cast<int>(list->strings.size()) * kListRowHeight;
}

void DialogSession::Click(int x, int y) {
    HWND focused = Focus();
    if (listOpen && focused && focused->kind == DialogControlKind::kDropDown) {
        int lx, ly, lw, lh;
        listArea(focused, &lx, &ly, &lw, &lh);
        listOpen = false;
        if (x >= lx && x < lx + lw && y >= ly && y < ly + lh) {
            SendMessage(focused, CB_SETCURSEL, static_cast<unsigned long>((y - ly) / kListRowHeight), 0);
            return;
        }
    }
    for (std::size_t i = 0; i < tabOrder.size(); ++i) {
        HWND c = tabOrder[i];
        if (x < c->x || x >= c->x + c->w || y < c->y || y >= c->y + c->h) continue;
        focus = static_cast<int>(i);
        if (c->kind == DialogControlKind::kButton)
            press(c);
        else if (c->kind == DialogControlKind::kDropDown)
            listOpen = !listOpen && !c->strings.empty();
        return;
    }
}

void DialogSession::Press(Key key) {
    HWND focused = Focus();
    switch (key) {
    case Key::kTab:
        moveFocus(1);
        break;
    case Key::kBackTab:
        moveFocus(-1);
        break;
    case Key::kEscape:
        if (listOpen)
            listOpen = false;
        else
            DialogCommand(dialog, IDCANCEL);
        break;
    case Key::kCtrlReturn:
        if (focused && takesLineFeeds(focused)) {
            Type("\n");
            break;
        }
        [[fallthrough]];
    case Key::kReturn:
        if (listOpen)
            listOpen = false;
        else
            press(focused && focused->kind == DialogControlKind::kButton ? focused : defaultButton());
        break;
    case Key::kSpace:
        if (focused && focused->kind == DialogControlKind::kButton)
            press(focused);
        else if (focused && focused->kind == DialogControlKind::kDropDown)
            listOpen = !listOpen && !focused->strings.empty();
        else
            Type(" ");
        break;
    case Key::kBackspace:
        if (focused && isEdit(focused) && !focused->text.empty()) {
            std::string& t = focused->text;
            t.resize(utf8BoundaryBefore(t, t.size() - 1));
        }
        break;
    case Key::kUp:
    case Key::kDown:
        if (focused && focused->kind == DialogControlKind::kDropDown) {
            const long n = static_cast<long>(focused->strings.size());
            long index = SendMessage(focused, CB_GETCURSEL, 0, 0) + (key == Key::kUp ? -1 : 1);
            index = std::max(0L, std::min(n - 1, index));
            SendMessage(focused, CB_SETCURSEL, static_cast<unsigned long>(index), 0);
        }
        break;
    }
}

void DialogSession::Type(const std::string& text) {
    HWND focused = Focus();
    if (!focused || !isEdit(focused)) return;
    // Character by character, so that the limit never cuts one in half.
    for (std::size_t i = 0, next = 0; i < text.size(); i = next) {
        next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        if (focused->text.size() + (next - i) > kMaxText) break;
        const char c = text[i];
        if (c == '\n' && !takesLineFeeds(focused)) continue;
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') continue;
        focused->text.append(text, i, next - i);
    }
}

void DialogSession::Paint(LICE_IBitmap* into) {
    if (!into) return;
    LICE_Clear(into, kFace);
    font->SetTextColor(kText);
    const int lineHeight = std::max(1, font->GetLineHeight());
    auto drawText = [&](const std::string& text, int x, int y, int w, int h, unsigned flags) {
        RECT r{x, y, x + w, y + h};
        const std::string shown = X11Canvas::Latin1(text);
        font->DrawText(into, shown.c_str(), -1, &r, flags | DT_SINGLELINE | DT_NOPREFIX);
    };
    HWND focused = Focus();
    for (HWND c : dialog->children) {
        const bool hasFocus = c == focused;
        switch (c->kind) {
        case DialogControlKind::kLabel:
            drawText(c->text, c->x, c->y, c->w, c->h, DT_LEFT);
            break;
        case DialogControlKind::kEdit: {
            fill(into, c->x, c->y, c->w, c->h, kField);
            frame(into, c->x, c->y, c->w, c->h, hasFocus ? kFocus : kBorder, hasFocus ? 2 : 1);
            // The lines that end the text, as many as fit; a line too wide shows its end.
            std::vector<std::string> lines(1);
            for (char ch : c->text)
                if (ch == '\n')
                    lines.emplace_back();
                else
                    lines.back() += ch;
            const int room = std::max(1, (c->h - 2 * kPadding) / lineHeight);
            const std::size_t first = lines.size() > static_cast<std::size_t>(room) ? lines.size() - room : 0;
            const int top = room == 1 ? c->y + (c->h - lineHeight) / 2 : c->y + kPadding;
            for (std::size_t i = first; i < lines.size(); ++i) {
                std::string shown = X11Canvas::Latin1(lines[i]);
                const int width = c->w - 2 * kPadding - 2;
                while (!shown.empty() && font->MeasureWidth(shown.c_str(), -1) > width)
                    shown.erase(0, 1);
                const int y = top + static_cast<int>(i - first) * lineHeight;
                RECT r{c->x + kPadding, y, c->x + c->w - kPadding, y + lineHeight};
                font->DrawText(into, shown.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
                if (hasFocus && i + 1 == lines.size()) {
                    const int caret = c->x + kPadding + font->MeasureWidth(shown.c_str(), -1) + 1;
                    fill(into, caret, y + 1, 1, lineHeight - 2, kText);
                }
            }
            break;
        }
        case DialogControlKind::kDropDown: {
            const int box = boxHeight(c);
            fill(into, c->x, c->y, c->w, box, kField);
            frame(into, c->x, c->y, c->w, box, hasFocus ? kFocus : kBorder, hasFocus ? 2 : 1);
            const long sel = SendMessage(c, CB_GETCURSEL, 0, 0);
            if (sel >= 0)
                drawText(c->strings[static_cast<std::size_t>(sel)], c->x + kPadding,
                         c->y + (box - lineHeight) / 2, c->w - kArrowWidth - kPadding, lineHeight, DT_LEFT);
            // A small downward triangle at the right.
            const int ax = c->x + c->w - kArrowWidth + 3, ay = c->y + box / 2 - 2;
            for (int i = 0; i < 5; ++i)
                fill(into, ax + i, ay + i, 9 - 2 * i, 1, kText);
            break;
        }
        case DialogControlKind::kButton: {
            fill(into, c->x, c->y, c->w, c->h, kButton);
            const bool marked = hasFocus || (c->style & BS_DEFPUSHBUTTON);
            frame(into, c->x, c->y, c->w, c->h, hasFocus ? kFocus : kButtonBorder, marked ? 2 : 1);
            // "&" marks the access key, shown underlined.
            std::string label;
            int underlined = -1;
            for (std::size_t i = 0; i < c->text.size(); ++i) {
                if (c->text[i] == '&' && i + 1 < c->text.size()) {
                    underlined = static_cast<int>(label.size());
                    continue;
                }
                label += c->text[i];
            }
            const std::string shown = X11Canvas::Latin1(label);
            const int width = font->MeasureWidth(shown.c_str(), -1);
            const int x = c->x + (c->w - width) / 2, y = c->y + (c->h - lineHeight) / 2;
            RECT r{x, y, x + width + 1, y + lineHeight};
            font->DrawText(into, shown.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
            if (underlined >= 0 && underlined < static_cast<int>(shown.size())) {
                const int ux = x + font->MeasureWidth(shown.c_str(), underlined);
                const int uw = font->MeasureWidth(shown.c_str() + underlined, 1);
                fill(into, ux, y + font->GetAscender() + 1, uw, 1, kText);
            }
            break;
        }
        }
    }
    // The open list lies over everything else.
    if (listOpen && focused && focused->kind == DialogControlKind::kDropDown) {
        int x, y, w, h;
        listArea(focused, &x, &y, &w, &h);
        fill(into, x, y, w, h, kField);
        for (std::size_t i = 0; i < focused->strings.size(); ++i) {
            const int ry = y + static_cast<int>(i) * kListRowHeight;
            const bool chosen = static_cast<int>(i) == focused->selected;
            if (chosen) fill(into, x, ry, w, kListRowHeight, kChosen);
            font->SetTextColor(chosen ? kChosenText : kText);
            drawText(focused->strings[i], x + kPadding, ry + (kListRowHeight - lineHeight) / 2,
                     w - 2 * kPadding, lineHeight, DT_LEFT);
        }
        font->SetTextColor(kText);
        frame(into, x, y, w, h, kBorder);
    }
}

namespace {

class X11Dialogs : public DialogBackend {
public:
    explicit X11Dialogs(X11Owner owner) : owner(std::move(owner)) {}
    void RunModal(HWND dialog) override;

private:
    X11Owner owner;
};

// Where the dialog goes on the screen: centred over its owner when asked, else on the screen.
void placement(Display* d, ::Window owner, HWND dialog, int* x, int* y) {
    const int screen = DefaultScreen(d);
    int cx = DisplayWidth(d, screen) / 2, cy = DisplayHeight(d, screen) / 2;
    XWindowAttributes a;
    if (dialog->centred && owner && XGetWindowAttributes(d, owner, &a)) {
        int ox = 0, oy = 0;
        ::Window child;
        XTranslateCoordinates(d, owner, RootWindow(d, screen), 0, 0, &ox, &oy, &child);
        cx = ox + a.width / 2;
        cy = oy + a.height / 2;
    }
    *x = std::max(0, cx - dialog->w / 2);
    *y = std::max(0, cy - dialog->h / 2);
}

DialogSession::Key keyOf(KeySym sym, unsigned state, bool* isKey) {
    *isKey = true;
    switch (sym) {
    case XK_Tab:
        return state & ShiftMask ? DialogSession::Key::kBackTab : DialogSession::Key::kTab;
    case XK_ISO_Left_Tab:
        return DialogSession::Key::kBackTab;
    case XK_Return:
    case XK_KP_Enter:
        return state & ControlMask ? DialogSession::Key::kCtrlReturn : DialogSession::Key::kReturn;
    case XK_Escape:
        return DialogSession::Key::kEscape;
    case XK_BackSpace:
        return DialogSession::Key::kBackspace;
    case XK_Up:
        return DialogSession::Key::kUp;
    case XK_Down:
        return DialogSession::Key::kDown;
    case XK_space:
        return DialogSession::Key::kSpace;
    default:
        *isKey = false;
        return DialogSession::Key::kSpace;
    }
}

// The dialog's window on the editor's own connection, its events handled in the editor's nested
// loop: the editor keeps drawing and ticking behind it, and the dialog ends with the editor.
void X11Dialogs::RunModal(HWND dialog) {
    Display* d = owner.display;
    if (!d || !X11IsPlainTrueColor(d) || dialog->w <= 0 || dialog->h <= 0) return;
    // Its errors stay here; a window gone ends the loop, and the dialog layer ends a dialog still
    // running with IDCANCEL, as a closed window does.
    X11ErrorTrap trap(d);
    const int screen = DefaultScreen(d);
    int x = 0, y = 0;
    placement(d, owner.window, dialog, &x, &y);
    ::Window window =
        XCreateSimpleWindow(d, RootWindow(d, screen), x, y, unsigned(dialog->w), unsigned(dialog->h), 0,
                            BlackPixel(d, screen), WhitePixel(d, screen));
    XStoreName(d, window, dialog->text.c_str());
    if (const unsigned long top = X11TopLevelOf(d, owner.window)) XSetTransientForHint(d, window, top);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, window, &deleteWindow, 1);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialogType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialogType), 1);
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom modal = XInternAtom(d, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = dialog->w;
    hints.min_height = hints.max_height = dialog->h;
    XSetWMNormalHints(d, window, &hints);
    XSelectInput(d, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    XMapRaised(d, window);

    DialogSession session(dialog);
    LICE_MemBitmap surface(dialog->w, dialog->h);
    auto present = [&]() {
        session.Paint(&surface);
        X11PutBitmap(d, window, &surface);
    };
    X11RunModal(
        owner, [&] { return dialog->ended || !window; },
        [&](_XEvent* event) {
            XEvent& e = *reinterpret_cast<XEvent*>(event);
            if (e.xany.window != window) return false;
            switch (e.type) {
            case MapNotify:
                XSetInputFocus(d, window, RevertToParent, CurrentTime);
                present();
                break;
            case Expose:
                if (e.xexpose.count == 0) present();
                break;
            case ButtonPress:
                if (e.xbutton.button == Button1) {
                    session.Click(e.xbutton.x, e.xbutton.y);
                    if (!dialog->ended) present();
                }
                break;
            case KeyPress: {
                char chars[8];
                KeySym sym = NoSymbol;
                XKeyEvent plain = e.xkey;
                plain.state &= ~unsigned(ControlMask);
                const int n = XLookupString(&plain, chars, sizeof chars, &sym, nullptr);
                bool isKey = false;
                const DialogSession::Key key = keyOf(sym, e.xkey.state, &isKey);
                if (isKey)
                    session.Press(key);
                else if (n > 0 && !(e.xkey.state & ControlMask))
                    session.Type(X11Canvas::FromLatin1(chars, n));
                if (!dialog->ended) present();
                break;
            }
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) DialogCommand(dialog, IDCANCEL);
                break;
            case DestroyNotify:
                // Gone without our asking: the layer closes the dialog.
                window = 0;
                break;
            default:
                break;
            }
            return true;
        });
    if (window) XDestroyWindow(d, window);
}

} // namespace

std::unique_ptr<DialogBackend> MakeX11Dialogs(void* owner) {
    X11View* view = owner ? dynamic_cast<X11View*>(static_cast<ViewBackend*>(owner)) : nullptr;
    if (!view) return nullptr;
    return std::make_unique<X11Dialogs>(view->Owner());
}
