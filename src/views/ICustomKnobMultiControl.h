// The editor's knob: the stock frame-strip knob that drags only when allowed, opens the second
// parameter's menu on a right click when allowed, and sends its value on every click.
#pragma once

#include "IControl.h"

class ICustomKnobMultiControl : public IKnobMultiControl {
public:
    using IKnobMultiControl::IKnobMultiControl;

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;

    bool drag = false;
    bool contextMenu = false;
};
