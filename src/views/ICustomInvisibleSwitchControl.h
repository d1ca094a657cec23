// A clickable area over the background that toggles its parameter: the stock invisible switch.
#pragma once

#include "IControl.h"

class ICustomInvisibleSwitchControl : public IInvisibleSwitchControl {
public:
    ICustomInvisibleSwitchControl(IPlugBase* plug, IRECT rect, int paramIdx)
        : IInvisibleSwitchControl(plug, rect, paramIdx) {}
};
