#include "X11TextField.h"

#include "IPlugStructs.h"
#include "X11ErrorTrap.h"
#include "wdlstring.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr int kMargin = 3;

// The start of the UTF-8 character before pos.
size_t previousCharacter(const std::string& s, size_t pos) {
    return pos == 0 ? 0 : utf8BoundaryBefore(s, pos - 1);
}

size_t nextCharacter(const std::string& s, size_t pos) {
    if (pos >= s.size()) return s.size();
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xc0) == 0x80)
        ++pos;
    return pos;
}

} // namespace

X11TextFieldStyle X11TextFieldStyleFor(const IText* txt) {
    X11TextFieldStyle style;
    if (!txt) return style;
    style.fontSize = int(txt->mSize * 0.9);
    style.align = txt->mAlign;
    const IColor& fg = txt->mTextEntryFGColor;
    const IColor& bg = txt->mTextEntryBGColor;
    style.foreground = LICE_RGBA(fg.R, fg.G, fg.B, 255);
    style.background = LICE_RGBA(bg.R, bg.G, bg.B, 255);
    return style;
}

X11TextField::X11TextField(_XDisplay* display, unsigned long parent, int x, int y, int w, int h,
                           const X11TextFieldStyle& style, TextEntryFilter filter)
    : display(display), x(x), y(y), w(w > 1 ? w : 1), h(h > 1 ? h : 1), style(style),
      filter(std::move(filter)), canvas(this->w, this->h, style.fontSize > 0 ? style.fontSize : 1) {
    X11ErrorTrap trap(display);
    XSetWindowAttributes a{};
    a.event_mask = ExposureMask;
    window = XCreateWindow(display, parent, x, y, unsigned(this->w), unsigned(this->h), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWEventMask, &a);
    XMapRaised(display, window);
    Draw();
}

X11TextField::~X11TextField() {
    X11ErrorTrap trap(display);
    XDestroyWindow(display, window);
    XFlush(display);
}

bool X11TextField::Insert(const std::string& s) {
    std::string edited = text;
    edited.insert(caret, s);
    if (!filter.Accepts(edited)) return false;
    text = edited;
    caret += s.size();
    return true;
}

X11TextField::KeyResult X11TextField::HandleKey(_XEvent* event) {
    XKeyEvent& k = reinterpret_cast<XEvent*>(event)->xkey;
    char chars[8];
    KeySym sym = NoSymbol;
    const int n = XLookupString(&k, chars, sizeof chars, &sym, nullptr);
    std::string edited = text;
    size_t at = caret;
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
        return KeyResult::kCommit;
    case XK_Escape:
        return KeyResult::kCancel;
    case XK_BackSpace:
        at = previousCharacter(text, caret);
        edited.erase(at, caret - at);
        break;
    case XK_Delete:
        edited.erase(caret, nextCharacter(text, caret) - caret);
        break;
    case XK_Left:
        caret = previousCharacter(text, caret);
        Draw();
        return KeyResult::kEdited;
    case XK_Right:
        caret = nextCharacter(text, caret);
        Draw();
        return KeyResult::kEdited;
    case XK_Home:
        caret = 0;
        Draw();
        return KeyResult::kEdited;
    case XK_End:
        caret = text.size();
        Draw();
        return KeyResult::kEdited;
    default: {
        if (n != 1 || static_cast<unsigned char>(chars[0]) < 0x20 || chars[0] == 0x7f)
            return KeyResult::kIgnored;
        // XLookupString gives Latin-1; the field holds UTF-8.
        Insert(X11Canvas::FromLatin1(chars, 1));
        Draw();
        return KeyResult::kEdited;
    }
    }
    if (filter.Accepts(edited)) {
        text = edited;
        caret = at;
    }
    Draw();
    return KeyResult::kEdited;
}

void X11TextField::Draw() {
    canvas.Fill(0, 0, w, h, style.background | 0xff000000u);
    const unsigned flags = style.align == 1 ? DT_CENTER : style.align == 2 ? DT_RIGHT : DT_LEFT;
    canvas.Text(text, kMargin, 0, w - 2 * kMargin, h, style.foreground | 0xff000000u, flags);
    // The caret, after the text before it, placed as the alignment places the whole text.
    const int whole = canvas.TextWidth(text), before = canvas.TextWidth(text.substr(0, caret));
    const int room = w - 2 * kMargin;
    const int start = flags == DT_CENTER  ? kMargin + (room - whole) / 2
                      : flags == DT_RIGHT ? kMargin + room - whole
                                          : kMargin;
    canvas.Fill(start + before, 2, 1, h - 4, style.foreground | 0xff000000u);
    canvas.Put(display, window);
}
