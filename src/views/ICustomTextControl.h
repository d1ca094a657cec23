// A line of text drawn with a bitmap font. The text is set from the editor, audio and loader
// threads (the status bar) through the stock text control, whose guard Draw copies it out under.
#pragma once

#include "IControl.h"

class BitmapText;

class ICustomTextControl : public ITextControl {
public:
    using ITextControl::ITextControl;

    bool Draw(IGraphics* g) override;

    // Not owned; nothing is drawn without one.
    BitmapText* font = nullptr;
};
