// Stand-in for what the Cocoa view's native menus, text fields and alerts share on Linux: windows
// of our own over the editor's X11 window, drawn with the raster kit and the system font, and the
// nested event loop that keeps the editor's redraw tick running while one of them waits for the
// user. Used on the editor thread only, with the view's own display connection.
#pragma once

#include "TextEditModel.h"
#include "lice/lice.h"
#include "lice/lice_text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Xlib's own types, declared as Xlib declares them, so that this header does not bring in Xlib's
// macros.
struct _XDisplay;
union _XEvent;

// A place in a window that a user (or a script) can point at, in the window's pixels.
struct X11Target {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

// A window shown and waiting: a menu level (0 the top menu) with its items by title, or an
// alert (level 0) with its buttons by name.
struct X11Shown {
    enum Kind { kMenu, kAlert };
    Kind kind = kMenu;
    unsigned long window = 0;
    int level = 0;
    std::vector<X11Target> targets;
};

class X11Clipboard;

// The modal windows of ours over one editor that are open now, bottom first: a dialog, and the
// question it asks over it. Each new one is transient for the topmost; the ones below it wait,
// but still draw themselves when exposed.
class X11ModalStack {
public:
    struct Layer {
        unsigned long window = 0;
        // Draws the window whole again.
        std::function<void()> redraw;
    };

    void Push(Layer layer) { layers.push_back(std::move(layer)); }
    // Removes window's layer, and any above it.
    void Pop(unsigned long window);
    // The topmost modal window, or 0.
    unsigned long Top() const { return layers.empty() ? 0 : layers.back().window; }
    // The layer of window when it lies below the topmost one, else null.
    const Layer* Waiting(unsigned long window) const;

private:
    std::vector<Layer> layers;
};

// The editor window that a modal window belongs to.
struct X11Owner {
    static constexpr int kTickMs = 100;

    _XDisplay* display = nullptr;
    unsigned long window = 0;
    // The editor's redraw tick, every kTickMs while a nested loop runs.
    std::function<void()> tick;
    // Events for windows that are not the modal window's own (the editor's exposes).
    std::function<void(_XEvent*)> forward;
    // Told each time a modal window has been mapped, with where its targets lie.
    std::function<void(const X11Shown&)> shown;
    // Whether the editor's window has gone (its host destroyed it): a nested loop then ends.
    std::function<bool()> gone;
    // The editor's modal windows open now, and its clipboard, which answers other clients while
    // a nested loop runs; both live as long as the editor's window (null: none).
    X11ModalStack* modals = nullptr;
    X11Clipboard* clipboard = nullptr;
    // The server time of the user's latest key or button event, which a nested loop keeps up to
    // date: modal windows take the keyboard, and the clipboard its selections, at that time (null:
    // none is kept).
    unsigned long* userTime = nullptr;
};

// The server time of a key or button event (the user's doing), 0 for any other event.
unsigned long X11UserTimeOf(const _XEvent* event);

// Runs owner's events until done() is true or the owner's window has gone: handle gets each event and answers
// whether it was for the modal window; the others go to forward. owner.tick runs every kTickMs meanwhile.
void X11RunModal(const X11Owner& owner, const std::function<bool()>& done,
                 const std::function<bool(_XEvent*)>& handle);
// The same for a modal window (a dialog or a message box) that stays above the editor and the
// modal windows below it: it is on owner's modal stack while it runs, the windows below draw
// themselves again when exposed, and a click on one of them, or on the editor, brings this one
// back above them with the keyboard. When it ends, the modal window below it, if any, gets the
// keyboard back.
void X11RunModalWindow(const X11Owner& owner, const X11ModalStack::Layer& layer,
                       const std::function<bool()>& done, const std::function<bool(_XEvent*)>& handle);

// What a new modal window over owner's editor is transient for: the topmost modal window of ours,
// else the host's top-level window (X11TopLevelOf); 0 for none.
unsigned long X11ModalParent(const X11Owner& owner);

// Marks a new top-level window of ours as a modal dialog for the window manager: a dialog
// (_NET_WM_WINDOW_TYPE_DIALOG), modal (_NET_WM_STATE_MODAL), transient for parent when there is
// one, with WM_DELETE_WINDOW for its close box.
void X11MarkModalDialog(_XDisplay* display, unsigned long window, unsigned long parent);

// Brings window (a mapped top-level window of ours) above its siblings with the keyboard focus:
// asked of an EWMH window manager (_NET_ACTIVE_WINDOW, from an application, at time), and set
// directly too for a desktop without one.
void X11Activate(_XDisplay* display, unsigned long window, unsigned long time);

// A bitmap the size of a window, drawn with the system font and put into the window whole.
class X11Canvas {
public:
    // The system font at fontHeight pixels.
    X11Canvas(int w, int h, int fontHeight);

    LICE_SysBitmap& Bitmap() { return bitmap; }
    void Fill(int x, int y, int w, int h, LICE_pixel colour);
    // One line of UTF-8 text in the rectangle, vertically centred; characters the font cannot show
    // are drawn as '?'. flags are the DT_ alignments.
    void Text(const std::string& utf8, int x, int y, int w, int h, LICE_pixel colour,
              unsigned flags = DT_LEFT);
    int TextWidth(const std::string& utf8);
    LICE_CachedFont& Font() { return font; }
    // Copies the bitmap into window (a 24-bit TrueColor window at 32 bits per pixel).
    void Put(_XDisplay* display, unsigned long window);

    // UTF-8 as the font's Latin-1 bytes.
    static std::string Latin1(const std::string& utf8);
    // Latin-1 bytes (what XLookupString gives) as UTF-8.
    static std::string FromLatin1(const char* bytes, int n);

private:
    LICE_SysBitmap bitmap;
    LICE_CachedFont font;
};

// What a key press means to a text field: a caret or deletion key with its modifiers (Left,
// Right, Up, Down, Home, End, Backspace, Delete, keypad ones too, with Shift and Control), a
// clipboard command (Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V; Ctrl+Insert, Shift+Delete, Shift+Insert), or
// neither.
struct X11TextKey {
    enum Kind { kNone, kKey, kCommand };
    Kind kind = kNone;
    TextEditModel::Key key = TextEditModel::Key::kLeft;
    unsigned modifiers = 0;
    TextCommand command = TextCommand::kSelectAll;
};
// TextEditModel's modifiers of an X11 event's state: Shift and Control.
unsigned X11TextModifiers(unsigned state);
// keysym: the key's symbol as XLookupString gives it (so a keypad digit with Num Lock is a digit);
// state: the event's modifiers.
X11TextKey X11TextKeyOf(unsigned long keysym, unsigned state);

// How a model measures text drawn with font: the width of its Latin-1 form, as X11Canvas draws it.
TextEditModel::Measure X11MeasureWith(LICE_CachedFont& font);

struct X11TextColours {
    LICE_pixel text, selection, selectionText;
};
// Draws the model's visible lines into area, a bitmap the size of the field's text area (drawing
// into it clips), in font, with the selection and the caret when the field has the focus.
void X11DrawTextEdit(LICE_IBitmap* area, const TextEditModel& model, LICE_CachedFont& font,
                     const X11TextColours& colours, bool focused);

// Whether the display's default visual is 24-bit TrueColor with 0xRRGGBB pixels at 32 bits per
// pixel, the layout of our bitmaps.
bool X11IsPlainTrueColor(_XDisplay* display);

// Copies a bitmap into window at its top-left corner (a 24-bit TrueColor window at 32 bits per pixel).
void X11PutBitmap(_XDisplay* display, unsigned long window, LICE_IBitmap* bitmap);

// The top-level window that holds window, what a modal window over it is transient for: the
// nearest of window and its ancestors that a window manager manages (it holds WM_STATE), which
// is the host's window and not the manager's frame around it; with no window manager, the
// ancestor just below the root. 0 for no window, and when window, or an ancestor, goes during the
// walk.
unsigned long X11TopLevelOf(_XDisplay* display, unsigned long window);
