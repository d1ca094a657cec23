/*
 * Left clicks take the stock path; a right click opens the second parameter's menu only with
 * contextMenu set, and drags need drag set.
 */
#include "ICustomKnobMultiControl.h"

void ICustomKnobMultiControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    if (mod && !mod->R)
        IControl::OnMouseDown(x, y, mod);
    else if (mod && contextMenu)
        PromptSecondaryUserInput(x, y);
    SetDirty(true);
}

void ICustomKnobMultiControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) {
    // A drag with drag clear changes nothing and does not even redraw.
    if (!drag) return;
    SetDirty(true);
    IKnobMultiControl::OnMouseDrag(x, y, dX, dY, mod);
}
