// Stand-in for the Cocoa view's event handling: a view's mouse, wheel and key events, in view or
// X11 terms, turned into the editor's calls.
#pragma once

#include <functional>

class IGraphics;
struct IMouseMod;

// The editor's key codes for the keys it knows; -1 for any other key.
namespace ViewKey {
constexpr int kSpace = 0;
constexpr int kUp = 1;
constexpr int kDown = 2;
constexpr int kLeft = 3;
constexpr int kRight = 4;
constexpr int kDigit0 = 5;   // '0'..'9' are 5..14
constexpr int kLetterA = 15; // 'a'..'z', either case, are 15..40
constexpr int kNone = -1;

// The code of a character, or kNone.
int FromChar(unsigned ch);
// The code of a VST3 key: the virtual codes of the arrows and space, else the character key; a
// key of 0 with a keyCode from 128 on stands for the character keyCode - 128 + '0'.
int FromVST3(char16_t key, short keyCode);
} // namespace ViewKey

// Modifier and button bits of a view event; they have the values of X11's event state bits.
namespace ViewMod {
constexpr unsigned kShift = 1u << 0;
constexpr unsigned kControl = 1u << 2;
constexpr unsigned kAlt = 1u << 3;   // Mod1
constexpr unsigned kSuper = 1u << 6; // Mod4, standing in for the command key
constexpr unsigned kButton1 = 1u << 8;
constexpr unsigned kButton3 = 1u << 10;
} // namespace ViewMod

class ViewInput {
public:
    // Presses of one button this close in time (ms) and space (pixels) count as one more click.
    static constexpr unsigned long kDoubleClickTime = 400;
    static constexpr int kDoubleClickDistance = 4;

    explicit ViewInput(IGraphics* graphics) : graphics(graphics) {}

    // A view point (origin bottom-left, height H) to the editor point, as the Cocoa view maps it.
    static void ViewToEditor(double vx, double vy, int H, int* x, int* y);
    // An X11 pixel is the view point (xx, H - yy).
    static void X11ToEditor(int xx, int yy, int* x, int* y) {
        *x = xx - 2;
        *y = yy - 3;
    }
    // The editor's modifiers for button (0 for a move, which counts as the left one) and state.
    static IMouseMod Mod(int button, unsigned state);

    // Events at editor points. Buttons are X11's: 1 left, 3 right, 4 and 5 the wheel.
    // Returns the click count of a press.
    int Press(int button, unsigned state, unsigned long timeMs, int x, int y);
    // A press whose clicks the window system counted (the Part's view events): a left press of
    // two or more is a double click.
    void PressCounted(int button, unsigned state, int clickCount, int x, int y);
    void Release(int button, unsigned state, int x, int y);
    void Move(unsigned state, int x, int y);
    void Wheel(int x, int y, unsigned state, int d);
    // At the last mouse point; false for kNone or when the editor did not take the key.
    bool Key(int code);

    int LastX() const { return lastX; }
    int LastY() const { return lastY; }
    // The release of the press that opened a menu belongs to the menu.
    void SwallowNextRelease() { swallowRelease = true; }
    // A menu opened during a press has closed: unless the menu took a release, the next release
    // is the press's own and the editor does not get it.
    void MenuClosed(bool releaseSeen) {
        if (!buttonHeld) return;
        if (releaseSeen)
            buttonHeld = false;
        else
            swallowRelease = true;
    }

    // Whether a text field is open, and how to end one unapplied.
    std::function<bool()> textEntryOpen;
    std::function<void()> endTextEntry;

private:
    IGraphics* graphics;
    int lastX = 0;
    int lastY = 0;
    int lastButton = 0;
    unsigned long lastTime = 0;
    int lastPressX = 0;
    int lastPressY = 0;
    int clicks = 0;
    bool swallowRelease = false;
    // Between a press of button 1 or 3 and its release.
    bool buttonHeld = false;
};
