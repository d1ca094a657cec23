/*
 * Draws the control's text in the bitmap font, first copying it into a local buffer of kMaxText
 * characters.
 */
#include "ICustomTextControl.h"

#include "BitmapText.h"

bool ICustomTextControl::Draw(IGraphics* g) {
    // Without a font nothing is drawn, and the call still reports success.
    if (!font) return true;
    char shown[kMaxText];
    GetText(shown, kMaxText);
    return font->Draw(g, shown, &rect, false);
}
