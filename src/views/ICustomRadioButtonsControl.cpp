/*
 * Turns clicks into a value that is an even fraction across the group, and reports every click
 * with modifiers to observers as a mouse-up. A right click with contextMenu set is rewritten into
 * a left click, chooses the button, and then opens the second parameter's menu. Labels live in
 * fixed 32-byte slots, grown to the group's size when a label is first set. Drawing rounds the
 * value back to the nearest button and fades every unusable one.
 */
#include "ICustomRadioButtonsControl.h"

#include "BitmapText.h"
#include "IGraphics.h"

#include <cstring>

void ICustomRadioButtonsControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    if (!mod) return;
    if (!mod->R) {
        OnMouseDownCustom(x, y, mod);
    } else if (contextMenu) {
        // The caller's record becomes a plain left click, which the observers then see too.
        mod->L = true;
        mod->R = false;
        OnMouseDownCustom(x, y, mod);
        // The button is chosen before the menu opens, so the menu appears with the value already
        // taken from the click.
        PromptSecondaryUserInput(x, y);
    }
    SetDirty(true);
    // Reported as a mouse-up even though this is a press, with the modifiers as rewritten above.
    NotifyMouseEvent(this, x, y, kMouseUp, mod);
}

void ICustomRadioButtonsControl::OnMouseDownCustom(int x, int y, IMouseMod* mod) {
    // OnMouseDown clears R before it calls this, so this prompt serves only callers that pass R
    // set.
    if (mod && mod->R) {
        PromptUserInput(x, y);
        return;
    }
    const int n = NButtons();
    // With five buttons, a click on button 3 gives 3 / 4 = 0.75. With enabledCount 2, only buttons
    // 0 to 2 can be chosen.
    for (int i = 0; i < n; ++i)
        if (IsUsable(i) && ButtonRect(i)->Contains(x, y)) {
            // A group of one button has no step between values: it stands for 0.
            value = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
            break;
        }
    SetDirty(true);
}

void ICustomRadioButtonsControl::OnMouseOver(int x, int y, IMouseMod* mod) {
    if (hoverControl) hoverControl->OnMouseOver(x, y, mod);
}

void ICustomRadioButtonsControl::OnMouseOut() {
    SetDirty(false);
    if (hoverControl) hoverControl->OnMouseOut();
}

void ICustomRadioButtonsControl::SetLabel(int i, const char* text) {
    const int n = NButtons();
    if (i < 0 || i >= n) return;
    // The vector only grows: a smaller group never shrinks it.
    if (static_cast<int>(labels.size()) < n)
        labels.resize(static_cast<size_t>(n), std::array<char, kLabelSize>{});
    std::array<char, kLabelSize>& slot = labels[static_cast<size_t>(i)];
    // Clearing the slot first and copying at most 31 bytes keeps the last byte zero, so a
    // 40-character text is stored as its first 31 characters.
    slot.fill(0);
    if (text) std::strncpy(slot.data(), text, kLabelSize - 1);
}

const char* ICustomRadioButtonsControl::Label(int i) const {
    // Indices that were never set read as an empty label.
    if (i < 0 || i >= static_cast<int>(labels.size())) return "";
    return labels[static_cast<size_t>(i)].data();
}

bool ICustomRadioButtonsControl::Draw(IGraphics* g) {
    const int n = NButtons();
    if (n == 0) return true;
    // This also overrides a gray-out.
    blend.mWeight = 1.0f;
    // Rounds to the nearest button: value 0.75 in five buttons gives 3.5, so button 3. Values at
    // or above 1 select the last button, and values at or below 0 select the first.
    const double nearest = value * (n - 1) + 0.5;
    int selected = 0;
    if (nearest >= n - 1)
        selected = n - 1;
    else if (nearest > 0)
        selected = static_cast<int>(nearest);
    for (int i = 0; i < n; ++i) {
        // Frame 1 marks a usable, unselected button. Frame 2 marks the selected button while the
        // group is active, and also every unusable button, drawn faded.
        int frame = 1;
        if (!IsUsable(i)) {
            // Every later button is unusable too, so the weight stays faded for the rest.
            blend.mWeight = kFadedWeight;
            frame = 2;
        } else if (i == selected && active) {
            frame = 2;
        }
        IRECT r = *ButtonRect(i);
        g->DrawBitmap(&bitmap, &r, frame, &blend);
    }
    // Labels go over the button images, in the same rectangles.
    if (font)
        for (int i = 0; i < n; ++i) {
            IRECT r = *ButtonRect(i);
            font->Draw(g, Label(i), &r, false);
        }
    return true;
}
