/*
 * Runs one single-line text field in a child X window of its own. Key, button and drag events that
 * the owner forwards go into a TextEditModel. After each change, edited() refreshes the selection
 * offer and redraws. Draw paints the model into an X11Canvas and puts the canvas on the window.
 * The style comes from IText, the field's font size is scaled down, and typed text passes the
 * filter through the model's accepts rule.
 */
#include "X11TextField.h"

#include "IPlugStructs.h"
#include "X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

namespace {

// Inset on each side of the text; the text area is w - 2*kMargin wide (w=100 gives 94).
constexpr int kMargin = 3;
constexpr LICE_pixel kSelection = LICE_RGBA(48, 112, 192, 255);
constexpr LICE_pixel kSelectionText = LICE_RGBA(255, 255, 255, 255);

TextEditModel::Rules rulesOf(TextEntryFilter filter) {
    TextEditModel::Rules rules;
    // The lambda owns the moved filter, so the rule outlives the caller's copy.
    rules.accepts = [filter = std::move(filter)](const std::string& s) { return filter.Accepts(s); };
    return rules;
}

} // namespace

X11TextFieldStyle X11TextFieldStyleFor(const IText* txt) {
    X11TextFieldStyle style;
    if (!txt) return style;
    // Truncated: mSize 14 gives 12.6, so 12.
    style.fontSize = int(txt->mSize * 0.9);
    style.align = txt->mAlign;
    const IColor& fg = txt->mTextEntryFGColor;
    const IColor& bg = txt->mTextEntryBGColor;
    // Alpha is forced opaque; the IColor alpha is ignored.
    style.foreground = LICE_RGBA(fg.R, fg.G, fg.B, 255);
    style.background = LICE_RGBA(bg.R, bg.G, bg.B, 255);
    return style;
}

X11TextField::X11TextField(_XDisplay* display, unsigned long parent, int x, int y, int w, int h,
                           const X11TextFieldStyle& style, TextEntryFilter filter, TextClipboard* clipboard)
    : display(display), x(x), y(y), w(w > 1 ? w : 1), h(h > 1 ? h : 1), style(style),
      canvas(this->w, this->h, style.fontSize > 0 ? style.fontSize : 1), model(rulesOf(std::move(filter))),
      clipboard(clipboard) {
    // Any align value other than 1 or 2 falls back to left.
    const TextEditModel::Align align = style.align == 1   ? TextEditModel::Align::kCentre
                                       : style.align == 2 ? TextEditModel::Align::kRight
                                                          : TextEditModel::Align::kLeft;
    model.SetLayout(X11MeasureWith(canvas.Font()), this->w - 2 * kMargin,
                    std::max(1, canvas.Font().GetLineHeight()), 1, align);
    X11ErrorTrap trap(display);
    XSetWindowAttributes a{};
    // Only exposures are selected; keys and buttons reach the field through its owner calling
    // HandleKey, Press and Drag.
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

int X11TextField::areaLeft() const {
    return kMargin;
}

int X11TextField::areaTop() const {
    // Centres one line vertically: h=24 with a line height of 15 gives 4.
    return (h - model.LineHeight()) / 2;
}

void X11TextField::edited() {
    offer.Update(model, clipboard);
    Draw();
}

X11TextField::KeyResult X11TextField::HandleKey(_XEvent* event) {
    XKeyEvent& k = reinterpret_cast<XEvent*>(event)->xkey;
    char chars[8];
    KeySym sym = NoSymbol;
    const int n = XLookupString(&k, chars, sizeof chars, &sym, nullptr);
    // Return and Escape are answered before the model sees them, so they never edit the text.
    if (sym == XK_Return || sym == XK_KP_Enter) return KeyResult::kCommit;
    if (sym == XK_Escape) return KeyResult::kCancel;
    const X11TextKey key = X11TextKeyOf(sym, k.state);
    bool used = true;
    if (key.kind == X11TextKey::kKey)
        used = model.Press(key.key, key.modifiers);
    else if (key.kind == X11TextKey::kCommand)
        model.Perform(key.command, clipboard);
    else if (n == 1 && static_cast<unsigned char>(chars[0]) >= 0x20 && chars[0] != 0x7f)
        // XLookupString gives Latin-1; the field holds UTF-8.
        model.Type(X11Canvas::FromLatin1(chars, 1));
    else
        used = false;
    if (!used) return KeyResult::kIgnored;
    edited();
    return KeyResult::kEdited;
}

void X11TextField::Press(int button, int px, int py, unsigned state, unsigned long time) {
    // Parent pixels become text-area pixels: px=50, x=20 and the margin 3 give ax=27.
    const int ax = px - x - areaLeft(), ay = py - y - areaTop();
    if (button == Button1) {
        model.Click(ax, ay, clicks.Press(time, px, py), X11TextModifiers(state));
        dragging = true;
    } else if (button == Button2 && clipboard) {
        model.PasteAt(ax, ay, clipboard->PasteSelected());
    }
    // Runs for every button, so the field redraws even after a press that changed nothing.
    edited();
}

void X11TextField::Drag(int px, int py) {
    // Motion only selects after a main-button press in the field set dragging.
    if (!dragging) return;
    model.Drag(px - x - areaLeft(), py - y - areaTop());
    edited();
}

void X11TextField::Draw() {
    canvas.Fill(0, 0, w, h, style.background | 0xff000000u);
    // The sub-bitmap limits drawing to the text area's line.
    LICE_SubBitmap area(&canvas.Bitmap(), areaLeft(), areaTop(), w - 2 * kMargin, model.LineHeight());
    X11DrawTextEdit(&area, model, canvas.Font(),
                    X11TextColours{style.foreground | 0xff000000u, kSelection, kSelectionText}, true);
    canvas.Put(display, window);
}
