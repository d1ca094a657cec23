/*
 * Draws and runs a modal dialog, given as a list of label, edit, drop-down and button children, in
 * its own X11 window on the editor's connection. DialogSession keeps the dialog's state: focus as
 * an index into a tab order, one TextEditModel per edit, and whether the focused drop-down's list
 * is open. It turns clicks, drags and keys into edits, selection changes and DialogCommand calls,
 * and paints the whole dialog into a LICE bitmap. RunModal creates the window, feeds its X events
 * to the session and repaints after each one, until the dialog has ended or the window is gone.
 * Edit text flows both ways: editOf reloads a model whose control text was changed elsewhere, and
 * edited writes the model's text back to the control.
 */
#include "X11Dialogs.h"

#include "ViewBackend.h"
#include "X11Clipboard.h"
#include "X11ErrorTrap.h"
#include "X11View.h"
#include "lice/lice.h"
#include "lice/lice_text.h"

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
// Pixel height asked of CreateFont for the Verdana face the session draws with.
constexpr int kFontHeight = 13;
// Room between a field's frame and its text.
constexpr int kPadding = 4;
// Width kept free at the right of a drop-down's box for its arrow; the shown choice is clipped
// short of it.
constexpr int kArrowWidth = 16;

bool isEdit(HWND c) {
    return c->kind == DialogControlKind::kEdit;
}

// An edit styled ES_WANTRETURN is multi-line: its text area fills the frame, and Ctrl+Return types
// a line feed into it instead of pressing the default button.
bool takesLineFeeds(HWND c) {
    return isEdit(c) && (c->style & ES_WANTRETURN);
}

void fill(LICE_IBitmap* b, int x, int y, int w, int h, LICE_pixel colour) {
    LICE_FillRect(b, x, y, w, h, colour, 1.0f, LICE_BLIT_MODE_COPY);
}

// Draws `thickness` one-pixel rectangles, each one pixel further in; thickness 2 on a box 6 high
// fills rows y and y+5 at full width, then rows y+1 and y+4 two pixels narrower.
void frame(LICE_IBitmap* b, int x, int y, int w, int h, LICE_pixel colour, int thickness = 1) {
    for (int i = 0; i < thickness; ++i) {
        fill(b, x + i, y + i, w - 2 * i, 1, colour);
        fill(b, x + i, y + h - 1 - i, w - 2 * i, 1, colour);
        fill(b, x + i, y + i, 1, h - 2 * i, colour);
        fill(b, x + w - 1 - i, y + i, 1, h - 2 * i, colour);
    }
}

} // namespace

DialogSession::DialogSession(HWND dialog, TextClipboard* clipboard)
    : dialog(dialog), clipboard(clipboard), font(std::make_unique<LICE_CachedFont>()) {
    // Buttons join the tab order even without WS_TABSTOP, so they can always be clicked and
    // reached with Tab; controls left out of it never take a click or focus.
    for (HWND c : dialog->children)
        if ((c->style & WS_TABSTOP) || c->kind == DialogControlKind::kButton) tabOrder.push_back(c);
    // With no tab stops, focus is not set here, and Focus() yields null because it checks the
    // index against tabOrder's size.
    if (!tabOrder.empty()) focus = 0;
    // If CreateFont fails, the cached font keeps the face it already had; on success the font owns
    // the HFONT and releases it.
    if (HFONT system =
            CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Verdana"))
        font->SetFromHFont(system, LICE_FONT_FLAG_OWNS_HFONT);
    // Clamped to 1 so the division by the line height below never divides by zero.
    const int lineHeight = std::max(1, font->GetLineHeight());
    for (HWND c : dialog->children) {
        if (!isEdit(c)) continue;
        TextEditModel::Rules rules;
        rules.maxBytes = kMaxText;
        rules.multiLine = takesLineFeeds(c);
        auto model = std::make_unique<TextEditModel>(rules);
        int x, y, w, h;
        TextArea(c, &x, &y, &w, &h);
        // The visible line count is the text area's height in whole lines, at least 1; a 40-pixel
        // area with 13-pixel lines shows 3.
        model->SetLayout(X11MeasureWith(*font), w, lineHeight, std::max(1, h / lineHeight));
        model->SetText(c->text);
        edits.emplace_back(c, std::move(model));
    }
}

DialogSession::~DialogSession() = default;

HWND DialogSession::Focus() const {
    return focus >= 0 && focus < static_cast<int>(tabOrder.size()) ? tabOrder[static_cast<std::size_t>(focus)]
                                                                   : nullptr;
}

// Looks up the model without resyncing it to the control, so painting and write-back see the model
// as the user left it.
const TextEditModel* DialogSession::Edit(HWND control) const {
    for (const auto& [c, model] : edits)
        if (c == control) return model.get();
    return nullptr;
}

TextEditModel* DialogSession::editOf(HWND control) {
    for (auto& [c, model] : edits)
        if (c == control) {
            // Text set on the control elsewhere since the last edit replaces the model's text, so
            // keys and clicks always act on what the control holds.
            if (model->Text() != c->text) model->SetText(c->text);
            return model.get();
        }
    return nullptr;
}

TextEditModel* DialogSession::focusedEdit() {
    return editOf(Focus());
}

// Single-line fields get one line, centred vertically: an edit at y 10, 21 high, with 13-pixel
// lines has its text at y 14. Multi-line fields fill the frame less the padding. The extra 2
// pixels of width are taken off the right edge.
void DialogSession::TextArea(HWND edit, int* x, int* y, int* w, int* h) const {
    const int lineHeight = std::max(1, font->GetLineHeight());
    *x = edit->x + kPadding;
    *w = std::max(1, edit->w - 2 * kPadding - 2);
    if (takesLineFeeds(edit)) {
        *y = edit->y + kPadding;
        *h = std::max(lineHeight, edit->h - 2 * kPadding);
    } else {
        *y = edit->y + (edit->h - lineHeight) / 2;
        *h = lineHeight;
    }
}

// Runs after every change to a model: copies its text back to the control and hands the model and
// the clipboard to the offer.
void DialogSession::edited(HWND control) {
    const TextEditModel* model = Edit(control);
    if (!model) return;
    control->text = model->Text();
    offer.Update(*model, clipboard);
}

// A button styled BS_DEFPUSHBUTTON wins at once; otherwise the last IDOK button among the
// children; null if neither exists, in which case press only closes the list.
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

// Wraps around the tab order; an unset focus counts as 0. With 3 stops, Shift+Tab from 0 gives (0
// - 1 + 3) % 3 = 2.
void DialogSession::moveFocus(int step) {
    listOpen = false;
    const int n = static_cast<int>(tabOrder.size());
    if (!n) return;
    focus = ((focus < 0 ? 0 : focus) + step + n) % n;
    // An edit entered from the keyboard has its whole text selected, to be typed over.
    if (TextEditModel* model = focusedEdit()) {
        model->SelectAll();
        edited(Focus());
    }
}

// The closed box is one line plus padding and frame, but never taller than the control: with
// 13-pixel lines a 100-pixel control still draws a 23-pixel box.
int DialogSession::boxHeight(HWND dropDown) const {
    return std::min(dropDown->h, std::max(1, font->GetLineHeight()) + 2 * kPadding + 2);
}

// The open list hangs below the box, one kListRowHeight row per string.
void DialogSession::listArea(HWND list, int* x, int* y, int* w, int* h) const {
    *x = list->x;
    *y = list->y + boxHeight(list);
    *w = list->w;
    *h = static_cast<int>(list->strings.size()) * kListRowHeight;
}

void DialogSession::Click(int x, int y, int clickCount, unsigned modifiers) {
    dragging = nullptr;
    HWND focused = Focus();
    // An open list is served first: a click on it picks the row under the pointer, and a click
    // anywhere else closes it and is then handled as usual.
    if (listOpen && focused && focused->kind == DialogControlKind::kDropDown) {
        int lx, ly, lw, lh;
        listArea(focused, &lx, &ly, &lw, &lh);
        listOpen = false;
        if (x >= lx && x < lx + lw && y >= ly && y < ly + lh) {
            // Row index is the offset from the list's top in whole rows; a click 2.5 rows down
            // picks string 2.
            SendMessage(focused, CB_SETCURSEL, static_cast<unsigned long>((y - ly) / kListRowHeight), 0);
            return;
        }
    }
    const int at = controlAt(x, y);
    // A click on no tab-order control leaves focus and every control as they were.
    if (at < 0) return;
    focus = at;
    HWND c = tabOrder[static_cast<std::size_t>(at)];
    if (c->kind == DialogControlKind::kButton) {
        press(c);
    } else if (c->kind == DialogControlKind::kDropDown) {
        // Each click on a drop-down toggles its list, but a drop-down with no strings never opens
        // one.
        listOpen = !listOpen && !c->strings.empty();
    } else if (TextEditModel* model = editOf(c)) {
        int ax, ay, aw, ah;
        TextArea(c, &ax, &ay, &aw, &ah);
        model->Click(x - ax, y - ay, clickCount, modifiers);
        // Remembered so that motion with the button held extends the selection in this edit (see
        // Drag).
        dragging = c;
        edited(c);
    }
}

int DialogSession::controlAt(int x, int y) const {
    for (std::size_t i = 0; i < tabOrder.size(); ++i) {
        const HWND c = tabOrder[i];
        if (x >= c->x && x < c->x + c->w && y >= c->y && y < c->y + c->h) return static_cast<int>(i);
    }
    return -1;
}

void DialogSession::Drag(int x, int y) {
    // A drag ends once focus has moved to another control, for example by Tab while the button is
    // held.
    if (!dragging || dragging != Focus()) return;
    if (TextEditModel* model = editOf(dragging)) {
        int ax, ay, aw, ah;
        TextArea(dragging, &ax, &ay, &aw, &ah);
        model->Drag(x - ax, y - ay);
        edited(dragging);
    }
}

// A middle click pastes the PRIMARY selection at the pointer into the edit under it and focuses
// that edit. Unlike Tab, it does not select the text first. A click on anything but an edit is
// ignored.
void DialogSession::MiddleClick(int x, int y) {
    dragging = nullptr;
    const int at = controlAt(x, y);
    HWND c = at < 0 ? nullptr : tabOrder[static_cast<std::size_t>(at)];
    TextEditModel* model = editOf(c);
    if (!model) return;
    listOpen = false;
    focus = at;
    int ax, ay, aw, ah;
    TextArea(c, &ax, &ay, &aw, &ah);
    if (clipboard) model->PasteAt(x - ax, y - ay, clipboard->PasteSelected());
    edited(c);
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
    // Escape first closes an open list; only a second Escape cancels the dialog.
    case Key::kEscape:
        if (listOpen)
            listOpen = false;
        else
            DialogCommand(dialog, IDCANCEL);
        break;
    case Key::kCtrlReturn:
        // Ctrl+Return in a multi-line edit types a line feed; anywhere else it acts as Return.
        if (focused && takesLineFeeds(focused)) {
            Type("\n");
            break;
        }
        [[fallthrough]];
    case Key::kReturn:
        // Return presses the focused button, or else the default button, so Return in an edit ends
        // the dialog through it.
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
    }
}

void DialogSession::Press(TextEditModel::Key key, unsigned modifiers) {
    HWND focused = Focus();
    // Up and Down on a drop-down step its choice, clamped to the list's ends: Down on the last of
    // 3 strings stays at 2, and Up with no choice (-1) gives 0.
    if (focused && focused->kind == DialogControlKind::kDropDown &&
        (key == TextEditModel::Key::kUp || key == TextEditModel::Key::kDown)) {
        const long n = static_cast<long>(focused->strings.size());
        long index = SendMessage(focused, CB_GETCURSEL, 0, 0) + (key == TextEditModel::Key::kUp ? -1 : 1);
        index = std::max(0L, std::min(n - 1, index));
        SendMessage(focused, CB_SETCURSEL, static_cast<unsigned long>(index), 0);
        return;
    }
    // Any other editing key goes to the focused edit only.
    if (TextEditModel* model = focusedEdit()) {
        model->Press(key, modifiers);
        edited(focused);
    }
}

void DialogSession::Perform(TextCommand command) {
    if (TextEditModel* model = focusedEdit()) {
        model->Perform(command, clipboard);
        edited(Focus());
    }
}

void DialogSession::Type(const std::string& text) {
    if (TextEditModel* model = focusedEdit()) {
        model->Type(text);
        edited(Focus());
    }
}

// Repaints the whole dialog each time, in children order, then the open list above everything.
void DialogSession::Paint(LICE_IBitmap* into) {
    if (!into) return;
    LICE_Clear(into, kFace);
    font->SetTextColor(kText);
    const int lineHeight = std::max(1, font->GetLineHeight());
    // Draws one line clipped to the rectangle, with the text converted from UTF-8 to Latin-1
    // before drawing.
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
            // The focused field is shown by a two-pixel frame in the focus colour.
            frame(into, c->x, c->y, c->w, c->h, hasFocus ? kFocus : kBorder, hasFocus ? 2 : 1);
            if (const TextEditModel* model = Edit(c)) {
                int x, y, w, h;
                TextArea(c, &x, &y, &w, &h);
                // Drawing into a sub-bitmap keeps the edit's text inside its text area.
                LICE_SubBitmap area(into, x, y, w, h);
                X11DrawTextEdit(&area, *model, *font, X11TextColours{kText, kChosen, kChosenText}, hasFocus);
            }
            break;
        }
        case DialogControlKind::kDropDown: {
            const int box = boxHeight(c);
            fill(into, c->x, c->y, c->w, box, kField);
            frame(into, c->x, c->y, c->w, box, hasFocus ? kFocus : kBorder, hasFocus ? 2 : 1);
            const long sel = SendMessage(c, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives -1 when nothing is chosen; the box is then left empty.
            if (sel >= 0)
                drawText(c->strings[static_cast<std::size_t>(sel)], c->x + kPadding,
                         c->y + (box - lineHeight) / 2, c->w - kArrowWidth - kPadding, lineHeight, DT_LEFT);
            // A small downward triangle at the right.
            const int ax = c->x + c->w - kArrowWidth + 3, ay = c->y + box / 2 - 2;
            // Rows 9, 7, 5, 3 and 1 pixels wide, each starting one pixel further right, make a
            // triangle centred at ax + 4.
            for (int i = 0; i < 5; ++i)
                fill(into, ax + i, ay + i, 9 - 2 * i, 1, kText);
            break;
        }
        case DialogControlKind::kButton: {
            fill(into, c->x, c->y, c->w, c->h, kButton);
            // The default button keeps a thick frame even without focus, drawn in the plain button
            // border colour.
            const bool marked = hasFocus || (c->style & BS_DEFPUSHBUTTON);
            frame(into, c->x, c->y, c->w, c->h, hasFocus ? kFocus : kButtonBorder, marked ? 2 : 1);
            // "&" marks the access key, shown underlined.
            std::string label;
            int underlined = -1;
            // Each '&' followed by a character is dropped and the next character's position is
            // noted: "&Save" shows "Save" with "S" underlined; a trailing '&' is drawn as it is.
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
            // The position is checked against the converted text, whose length can differ from the
            // label's; the underline runs one pixel below the ascender under that one character.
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
            // The highlighted row follows the control's selected field; the text colour is
            // switched per row and restored afterwards.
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

// The dialog backend of an X11 view, holding the owner it got from that view.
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

// The keys the dialog itself answers; the others are the focused edit's.
bool dialogKeyOf(KeySym sym, unsigned state, DialogSession::Key* key) {
    switch (sym) {
    case XK_Tab:
        *key = state & ShiftMask ? DialogSession::Key::kBackTab : DialogSession::Key::kTab;
        return true;
    case XK_ISO_Left_Tab:
        *key = DialogSession::Key::kBackTab;
        return true;
    case XK_Return:
    case XK_KP_Enter:
        *key = state & ControlMask ? DialogSession::Key::kCtrlReturn : DialogSession::Key::kReturn;
        return true;
    case XK_Escape:
        *key = DialogSession::Key::kEscape;
        return true;
    case XK_space:
        *key = DialogSession::Key::kSpace;
        return true;
    default:
        return false;
    }
}

// The dialog's window on the editor's own connection, its events handled in the editor's nested
// loop: the editor keeps drawing and ticking behind it, and the dialog ends with the editor.
void X11Dialogs::RunModal(HWND dialog) {
    Display* d = owner.display;
    // A dialog without a display, on a visual that is not plain TrueColor, or with no area is not
    // shown at all.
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
    X11MarkModalDialog(d, window, X11ModalParent(owner));
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSizeHints hints{};
    // Equal minimum and maximum sizes keep the window at the dialog's fixed size.
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = dialog->w;
    hints.min_height = hints.max_height = dialog->h;
    XSetWMNormalHints(d, window, &hints);
    // Motion is only reported while button 1 is held, which is all Drag needs.
    XSelectInput(d, window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                     StructureNotifyMask | FocusChangeMask);
    XMapRaised(d, window);

    DialogSession session(dialog, owner.clipboard);
    ClickCounter clicks;
    LICE_MemBitmap surface(dialog->w, dialog->h);
    auto present = [&]() {
        session.Paint(&surface);
        X11PutBitmap(d, window, &surface);
    };
    // The loop stops once the dialog has ended or DestroyNotify has cleared window. The handler
    // claims only this window's events by returning true for them.
    X11RunModalWindow(
        owner, X11ModalStack::Layer{window, present}, [&] { return dialog->ended || !window; },
        [&](_XEvent* event) {
            XEvent& e = *reinterpret_cast<XEvent*>(event);
            if (e.xany.window != window) return false;
            switch (e.type) {
            case MapNotify:
                // Focus is given on MapNotify, once the window can actually take it.
                XSetInputFocus(d, window, RevertToParent, CurrentTime);
                present();
                break;
            case Expose:
                // Only the last Expose of a series repaints, since each paint redraws everything.
                if (e.xexpose.count == 0) present();
                break;
            case ButtonPress:
                if (e.xbutton.button == Button1)
                    session.Click(e.xbutton.x, e.xbutton.y,
                                  clicks.Press(e.xbutton.time, e.xbutton.x, e.xbutton.y),
                                  X11TextModifiers(e.xbutton.state));
                else if (e.xbutton.button == Button2)
                    session.MiddleClick(e.xbutton.x, e.xbutton.y);
                // After a press that ended the dialog, nothing more is drawn.
                if (!dialog->ended) present();
                break;
            case MotionNotify: {
                // Only where the pointer is now.
                XEvent later;
                // Queued motion is merged so that only the latest pointer position drives the
                // drag.
                while (XCheckTypedWindowEvent(d, window, MotionNotify, &later))
                    e = later;
                session.Drag(e.xmotion.x, e.xmotion.y);
                present();
                break;
            }
            case KeyPress: {
                char chars[8];
                KeySym sym = NoSymbol;
                XKeyEvent plain = e.xkey;
                // Ctrl is cleared for the lookup so Ctrl+letter still yields the letter's keysym,
                // not a control character. Text typed with Ctrl held is then dropped below.
                plain.state &= ~unsigned(ControlMask);
                const int n = XLookupString(&plain, chars, sizeof chars, &sym, nullptr);
                DialogSession::Key key;
                const X11TextKey text = X11TextKeyOf(sym, e.xkey.state);
                // Dialog keys win over editing keys, editing keys over clipboard commands, and
                // commands over plain characters.
                if (dialogKeyOf(sym, e.xkey.state, &key))
                    session.Press(key);
                else if (text.kind == X11TextKey::kKey)
                    session.Press(text.key, text.modifiers);
                else if (text.kind == X11TextKey::kCommand)
                    session.Perform(text.command);
                else if (n > 0 && !(e.xkey.state & ControlMask))
                    session.Type(X11Canvas::FromLatin1(chars, n));
                if (!dialog->ended) present();
                break;
            }
            case ClientMessage:
                // The window manager's close button cancels the dialog, as Escape does.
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

// owner must be a ViewBackend; only an X11View gets dialogs, and any other owner, or none, yields
// null.
std::unique_ptr<DialogBackend> MakeX11Dialogs(void* owner) {
    X11View* view = owner ? dynamic_cast<X11View*>(static_cast<ViewBackend*>(owner)) : nullptr;
    if (!view) return nullptr;
    return std::make_unique<X11Dialogs>(view->Owner());
}
