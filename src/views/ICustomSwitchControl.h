// The editor's switch: the stock switch drawn as a frame of its image or as its parameter's display
// text in a bitmap font, that can ignore clicks, lock once on, open its parameter's menu on a click,
// change by dragging, tell its observers of clicks, and open the second parameter's menu on a
// right click.
#pragma once

#include "IControl.h"

class BitmapText;

class ICustomSwitchControl : public ISwitchControl {
public:
    using ISwitchControl::ISwitchControl;

    // Typed text to the value of the display text it names, letter case aside; no match leaves
    // value as it was.
    void mapDisplayTexts(char* text, int* value) override;
    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseUp(int x, int y, IMouseMod* mod) override { IControl::OnMouseUp(x, y, mod); }
    // Dragging up by five control heights moves the value by 1 (by a tenth of that with shift or
    // control).
    void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
    // Only the text prompt; a double click never resets the switch.
    void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
    bool Draw(IGraphics* g) override;

    // Not owned; may be null.
    BitmapText* font = nullptr;
    bool bitmapMode = false;
    bool ignoreClick = false;
    bool drawn = false;
    bool lockWhenOn = false;
    bool promptOnClick = false;

    static constexpr int kDragDivisor = 5;
    static constexpr int kFineDragDivisor = 50;
};
