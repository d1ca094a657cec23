// Stand-in for what the Cocoa view's native menus, text fields and alerts share on Linux: windows
// of our own over the editor's X11 window, drawn with the raster kit and the system font, and the
// nested event loop that keeps the editor's redraw tick running while one of them waits for the
// user. Used on the editor thread only, with the view's own display connection.
#pragma once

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
};

// Runs owner's events until done() is true or the owner's window has gone: handle gets each event and answers
// whether it was for the modal window; the others go to forward. owner.tick runs every kTickMs meanwhile.
void X11RunModal(const X11Owner& owner, const std::function<bool()>& done,
                 const std::function<bool(_XEvent*)>& handle);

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
