// Stand-in for the Cocoa view's text field on Linux: a child window of the editor's X11 window,
// drawn by us, holding the text the user types through a filter. It edits as a desktop text field
// does (TextEditModel): caret, selection, clipboard, and the text scrolled to keep the caret in
// view. The view that owns it decides when typing ends (Return, loss of focus, a click outside,
// the wheel).
#pragma once

#include "TextEditModel.h"
#include "TextEntryFilter.h"
#include "X11Modal.h"

#include <string>

struct X11TextFieldStyle {
    int fontSize = 12;
    // 0 left, 1 centre, 2 right.
    int align = 0;
    LICE_pixel foreground = LICE_RGBA(0, 0, 0, 255);
    LICE_pixel background = LICE_RGBA(255, 255, 255, 255);
};

struct IText;

// A field for the style: its font a tenth smaller ((int)(size * 0.9)), its alignment, and its
// text-entry colours.
X11TextFieldStyle X11TextFieldStyleFor(const IText* txt);

class X11TextField {
public:
    enum class KeyResult { kEdited, kCommit, kCancel, kIgnored };

    // Opens the field at (x, y, w, h) of parent's pixels, empty. clipboard: where it copies to and
    // pastes from (none: nowhere).
    X11TextField(_XDisplay* display, unsigned long parent, int x, int y, int w, int h,
                 const X11TextFieldStyle& style, TextEntryFilter filter, TextClipboard* clipboard = nullptr);
    ~X11TextField();
    X11TextField(const X11TextField&) = delete;
    X11TextField& operator=(const X11TextField&) = delete;

    // A key press: Return (commit), Escape (cancel), editing and clipboard keys and typed
    // characters. A change the filter refuses leaves the text as it was.
    KeyResult HandleKey(_XEvent* keyPress);
    // A press of a button at (px, py) of the parent's pixels, in the field: the main button puts
    // the caret there or selects (a double click a word, with Shift up to there), the middle one
    // pastes the selected text there.
    void Press(int button, int px, int py, unsigned state, unsigned long time);
    // The pointer at (px, py) of the parent's pixels with the main button held since a press in
    // the field: it selects.
    void Drag(int px, int py);
    void Release() { dragging = false; }
    bool Dragging() const { return dragging; }

    const std::string& Text() const { return model.Text(); }
    const TextEditModel& Model() const { return model; }
    unsigned long Window() const { return window; }
    // Whether (x, y) of the parent's pixels lies in the field.
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    void Draw();

private:
    // The text area's top-left corner in the field's pixels.
    int areaLeft() const;
    int areaTop() const;
    // After a change: a new selection is offered, and the field drawn.
    void edited();

    _XDisplay* display;
    unsigned long window = 0;
    int x, y, w, h;
    X11TextFieldStyle style;
    X11Canvas canvas;
    TextEditModel model;
    TextClipboard* clipboard;
    ClickCounter clicks;
    bool dragging = false;
    SelectionOffer offer;
};
