// Stand-in for the window layer's dialog windows on X11: a running dialog in a modal window of
// its own over the editor's window, drawn with the raster kit and system-font text, its events
// handled in a loop of its own on the editor thread until the dialog ends.
#pragma once

#include "Dialogs.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class LICE_CachedFont;
class LICE_IBitmap;

// What the user does at a dialog, whatever shows it: focus, typing, the drop-down list and the
// buttons, turned into the dialog's texts and commands; and the dialog drawn as its window shows
// it. Tab moves the focus, Return presses the default button (OK without one), Escape Cancel;
// Ctrl+Return puts a line feed into an edit that accepts line feeds.
class DialogSession {
public:
    enum class Key { kTab, kBackTab, kReturn, kCtrlReturn, kEscape, kBackspace, kUp, kDown, kSpace };
    // Typing stops at this many bytes in one edit.
    static constexpr std::size_t kMaxText = 1024;
    static constexpr int kListRowHeight = 20;

    explicit DialogSession(HWND dialog);
    ~DialogSession();
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    // At a point of the dialog, in its pixels.
    void Click(int x, int y);
    void Press(Key key);
    // UTF-8 text into the focused edit.
    void Type(const std::string& text);
    // Draws the whole dialog into the bitmap, which has the dialog's size.
    void Paint(LICE_IBitmap* into);

    HWND Focus() const;
    bool ListOpen() const { return listOpen; }

private:
    void press(HWND button);
    void moveFocus(int step);
    HWND defaultButton() const;
    // The height of a drop-down's box as drawn: one line of text with its padding, at most the
    // control's height.
    int boxHeight(HWND dropDown) const;
    // The open list's rectangle, in dialog pixels: just below the drawn box.
    void listArea(HWND list, int* x, int* y, int* w, int* h) const;

    HWND dialog;
    std::vector<HWND> tabOrder;
    int focus = -1;
    bool listOpen = false;
    std::unique_ptr<LICE_CachedFont> font;
};

// The X11 backend of the dialogs owned by an X11 view (owner is a ViewBackend); null for any
// other owner.
std::unique_ptr<DialogBackend> MakeX11Dialogs(void* owner);
