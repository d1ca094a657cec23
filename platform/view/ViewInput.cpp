/*
 * Turns the window system's pointer and key events into the editor's IGraphics calls: key codes
 * become ViewKey values, view coordinates become editor pixels, and button presses are counted
 * into double clicks. Every pointer event records the pointer's place in lastX and lastY, which
 * Key passes along with a key because a key event carries no place of its own. Press counts a
 * press and hands it to PressCounted, and Release skips the editor's call while swallowRelease is
 * set.
 */
#include "ViewInput.h"

#include "IControl.h"
#include "IGraphics.h"

#include <cstdlib>

namespace ViewKey {

int FromChar(unsigned ch) {
    if (ch == ' ') return kSpace;
    if (ch >= '0' && ch <= '9') return kDigit0 + int(ch - '0');
    if (ch >= 'a' && ch <= 'z') return kLetterA + int(ch - 'a');
    if (ch >= 'A' && ch <= 'Z') return kLetterA + int(ch - 'A');
    return kNone;
}

int FromVST3(char16_t key, short keyCode) {
    // The VST3 virtual key codes of the keys the editor knows.
    enum { kVSpace = 7, kVLeft = 11, kVUp = 12, kVRight = 13, kVDown = 14 };
    switch (keyCode) {
    case kVSpace:
        return kSpace;
    case kVLeft:
        return kLeft;
    case kVUp:
        return kUp;
    case kVRight:
        return kRight;
    case kVDown:
        return kDown;
    default:
        break;
    }
    // A zero character with a code of 128 or above is read as a digit counted from 128: code 131
    // gives '3', so kDigit0 + 3.
    if (key == 0 && keyCode >= 128) return FromChar(unsigned(keyCode - 128 + '0'));
    return FromChar(key);
}

} // namespace ViewKey

// Flips y from the view's bottom-left origin to the editor's top-left and shifts both axes: with H
// 300, (50, 100) becomes (48, 197).
void ViewInput::ViewToEditor(double vx, double vy, int H, int* x, int* y) {
    *x = int(vx) - 2;
    *y = H - int(vy) - 3;
}

IMouseMod ViewInput::Mod(int button, unsigned state) {
    const bool command = state & ViewMod::kSuper;
    IMouseMod mod;
    // Button 3 is the right button alone; any other button, including 0 for hover and wheel, is
    // the left one, and with Super it also counts as right.
    if (button == 3) {
        mod.R = true;
    } else {
        mod.L = true;
        mod.R = command;
    }
    mod.S = state & ViewMod::kShift;
    mod.C = state & ViewMod::kControl;
    mod.A = state & ViewMod::kAlt;
    return mod;
}

int ViewInput::Press(int button, unsigned state, unsigned long timeMs, int x, int y) {
    // Buttons 4 and 5 are the wheel, up and down, and are never counted as clicks.
    if (button == 4 || button == 5) {
        Wheel(x, y, state, button == 4 ? 1 : -1);
        return 0;
    }
    if (button != 1 && button != 3) return 0;
    lastX = x;
    lastY = y;
    // A press continues the run only on the same button, within kDoubleClickTime and
    // kDoubleClickDistance of the last press. Presses at 1000 and 1300 ms at the same place give
    // 2. If the time goes backwards, the unsigned difference wraps to a large value and the run
    // restarts.
    const bool again = button == lastButton && clicks > 0 && timeMs - lastTime <= kDoubleClickTime &&
                       std::abs(x - lastPressX) <= kDoubleClickDistance &&
                       std::abs(y - lastPressY) <= kDoubleClickDistance;
    clicks = again ? clicks + 1 : 1;
    lastButton = button;
    lastTime = timeMs;
    lastPressX = x;
    lastPressY = y;
    const int counted = clicks;
    PressCounted(button, state, counted, x, y);
    return counted;
}

void ViewInput::PressCounted(int button, unsigned state, int clickCount, int x, int y) {
    if (button != 1 && button != 3) return;
    lastX = x;
    lastY = y;
    IMouseMod mod = Mod(button, state);
    buttonHeld = true;
    swallowRelease = false;
    // Only the left button's second and later presses become a double click; the right button
    // always sends OnMouseDown.
    if (button == 1 && clickCount >= 2)
        graphics->OnMouseDblClick(x, y, &mod);
    else
        graphics->OnMouseDown(x, y, &mod);
}

void ViewInput::Release(int button, unsigned state, int x, int y) {
    if (button != 1 && button != 3) return;
    lastX = x;
    lastY = y;
    buttonHeld = false;
    if (swallowRelease) {
        swallowRelease = false;
        return;
    }
    IMouseMod mod = Mod(button, state);
    graphics->OnMouseUp(x, y, &mod);
}

void ViewInput::Move(unsigned state, int x, int y) {
    lastX = x;
    lastY = y;
    const bool held = state & (ViewMod::kButton1 | ViewMod::kButton3);
    if (!held) {
        IMouseMod mod = Mod(0, state);
        graphics->OnMouseOver(x, y, &mod);
        return;
    }
    // A drag is not sent while a text field is open; a hover always is.
    if (textEntryOpen && textEntryOpen()) return;
    // With both buttons held, the drag is reported as the left button's.
    IMouseMod mod = Mod((state & ViewMod::kButton1) ? 1 : 3, state);
    graphics->OnMouseDrag(x, y, &mod);
}

void ViewInput::Wheel(int x, int y, unsigned state, int d) {
    // Any open text field is closed before the wheel scrolls.
    if (endTextEntry) endTextEntry();
    lastX = x;
    lastY = y;
    IMouseMod mod = Mod(0, state);
    graphics->OnMouseWheel(x, y, &mod, d);
}

bool ViewInput::Key(int code) {
    if (code == ViewKey::kNone) return false;
    // The key goes to the editor at the pointer's last recorded place.
    return graphics->OnKeyDown(lastX, lastY, code);
}
