/*
 * Implements a switch whose left click is gated by flags in a fixed order, whose right click opens
 * the second parameter's menu, and which can also be dragged vertically like a fader. Typed text
 * is matched against the parameter's display texts, ignoring ASCII case. Drawing shows nothing
 * until drawn is set. After that it shows either the stock bitmap frame or the parameter's display
 * text for its current value, in the bitmap font.
 */
#include "ICustomSwitchControl.h"

#include "BitmapText.h"
#include "IParam.h"

#include <string>

namespace {

// Only A to Z are lowered; every other byte is compared as it is.
std::string lowerAscii(const char* text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

void ICustomSwitchControl::mapDisplayTexts(char* text, int* value) {
    if (!text || !value || !param) return;
    const std::string typed = lowerAscii(text);
    // The first display text that matches wins, so texts that differ only in case resolve to the
    // lowest value.
    for (int v = 0; v < param->GetNDisplayTexts(); ++v)
        if (lowerAscii(param->GetDisplayText(v)) == typed) {
            *value = v;
            return;
        }
}

void ICustomSwitchControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    if (!mod) return;
    if (mod->L) {
        // The checks run in this order: an active text prompt swallows the click, then
        // prompt-on-click, then ignoreClick, then the lock.
        if (textPrompt) return;
        if (promptOnClick) {
            PromptUserInput(x, y);
            return;
        }
        if (ignoreClick) return;
        // Once the parameter is exactly 1.0, a locked switch can no longer be clicked off.
        if (lockWhenOn && param && param->Value() == 1.0) return;
        ISwitchControl::OnMouseDown(x, y, mod);
        NotifyMouseEvent(this, x, y, kMouseDown, mod);
    } else if (mod->R) {
        PromptSecondaryUserInput(x, y);
    }
}

void ICustomSwitchControl::OnMouseDrag(int, int, int, int dY, IMouseMod* mod) {
    if (promptOnClick && !textPrompt) return;
    // With a 20-pixel control, dragging up 20 pixels adds 20 / 20 / 5 = 0.2, or 0.02 with shift or
    // control held.
    const double divisor = mod && (mod->S || mod->C) ? kFineDragDivisor : kDragDivisor;
    // A control without height has no scale to drag along.
    if (rect.T == rect.B) return;
    value = value + static_cast<double>(dY) / (rect.T - rect.B) / divisor;
    SetDirty(true);
}

void ICustomSwitchControl::OnMouseDblClick(int x, int y, IMouseMod* mod) {
    if (mod && mod->L && textPrompt) PromptUserInput(x, y);
}

bool ICustomSwitchControl::Draw(IGraphics* g) {
    if (!drawn) return true;
    // In bitmap mode the font and the display text are never used.
    if (bitmapMode) return IBitmapControl::Draw(g);
    if (font) {
        const char* shown = "";
        if (param) {
            const double v = param->Value();
            // A display text exists only for values an int holds.
            if (v > -2147483648.0 && v < 2147483648.0) shown = param->GetDisplayText(static_cast<int>(v));
        }
        font->Draw(g, shown, &rect, false);
    }
    return true;
}
