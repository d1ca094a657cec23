// Stand-in for the window layer's dialog windows on X11: a running dialog in a modal window of
// its own over the editor's window, drawn with the raster kit and system-font text, its events
// handled in a loop of its own on the editor thread until the dialog ends.
#pragma once

#include "Dialogs.h"
#include "TextEditModel.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LICE_CachedFont;
class LICE_IBitmap;

// What the user does at a dialog, whatever shows it: focus, typing and editing, the drop-down list
// and the buttons, turned into the dialog's texts and commands; and the dialog drawn as its window
// shows it. Tab moves the focus (an edit it enters has its text selected), Return presses the
// default button (OK without one), Escape Cancel; Ctrl+Return puts a line feed into an edit that
// accepts line feeds. Each edit is a desktop text field (TextEditModel): its caret, selection and
// clipboard, its long lines wrapped or scrolled in view.
class DialogSession {
public:
    enum class Key { kTab, kBackTab, kReturn, kCtrlReturn, kEscape, kSpace };
    // An edit keeps at most this many bytes.
    static constexpr std::size_t kMaxText = 1024;
    static constexpr int kListRowHeight = 20;

    // clipboard: where copied text goes and pasted text comes from, and where a selection is
    // offered; none: copying and pasting do nothing.
    explicit DialogSession(HWND dialog, TextClipboard* clipboard = nullptr);
    ~DialogSession();
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    // A press of the main button at a point of the dialog, in its pixels: the clickCount-th in a
    // row there (a double click selects a word in an edit); kShift extends an edit's selection.
    void Click(int x, int y, int clickCount = 1, unsigned modifiers = 0);
    // The pointer moved with the main button held since a Click in an edit: it selects.
    void Drag(int x, int y);
    // A middle click: in an edit, the clipboard's selected text pasted at the point.
    void MiddleClick(int x, int y);
    void Press(Key key);
    // Caret and deletion keys with TextEditModel's modifiers, for the focused edit; Up and Down
    // also move the choice of a focused drop-down list.
    void Press(TextEditModel::Key key, unsigned modifiers = 0);
    // Select all, copy, cut and paste in the focused edit.
    void Perform(TextCommand command);
    // UTF-8 text into the focused edit, as typed.
    void Type(const std::string& text);
    // Draws the whole dialog into the bitmap, which has the dialog's size.
    void Paint(LICE_IBitmap* into);

    HWND Focus() const;
    bool ListOpen() const { return listOpen; }
    // The editing state of an edit control; null for any other control.
    const TextEditModel* Edit(HWND control) const;
    // Where an edit's text area lies in the dialog's pixels: the model's (0, 0).
    void TextArea(HWND edit, int* x, int* y, int* w, int* h) const;

private:
    void press(HWND button);
    // The position in the tab order of the control at (x, y), or -1.
    int controlAt(int x, int y) const;
    void moveFocus(int step);
    HWND defaultButton() const;
    // The height of a drop-down's box as drawn: one line of text with its padding, at most the
    // control's height.
    int boxHeight(HWND dropDown) const;
    // The open list's rectangle, in dialog pixels: just below the drawn box.
    void listArea(HWND list, int* x, int* y, int* w, int* h) const;
    // The focused edit's model, its text first brought up to the control's (the dialog's
    // procedure may have set it); null when no edit has the focus.
    TextEditModel* focusedEdit();
    TextEditModel* editOf(HWND control);
    // After an edit changed: the control holds its text, and a new selection is offered.
    void edited(HWND control);

    HWND dialog;
    TextClipboard* clipboard;
    std::vector<HWND> tabOrder;
    int focus = -1;
    bool listOpen = false;
    // The edit a press of the main button began in, which a drag selects in.
    HWND dragging = nullptr;
    std::unique_ptr<LICE_CachedFont> font;
    std::vector<std::pair<HWND, std::unique_ptr<TextEditModel>>> edits;
    SelectionOffer offer;
};

// The X11 backend of the dialogs owned by an X11 view (owner is a ViewBackend); null for any
// other owner.
std::unique_ptr<DialogBackend> MakeX11Dialogs(void* owner);
