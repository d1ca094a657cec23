// The global settings panel: the seven switches of the settings file, one row each with its label,
// under the title "GLOBAL SETTINGS", on a framed box. It lays itself out on its first drawing;
// from then on its switches show and hide with it. A click on a switch goes to the switch, a
// click elsewhere hides the panel. Editor thread only.
#pragma once

#include "BitmapText.h"
#include "IControl.h"

#include <string>
#include <vector>

// One row: a switch the editor owns, and its label.
struct Setting {
    IControl* control;
    std::string label;
};

class SettingsControl : public ITextControl {
public:
    static constexpr const char* kTitle = "GLOBAL SETTINGS";
    // The rows' labels, in the order of the settings file.
    static constexpr const char* kLabels[] = {"Enable MIDI note names",     "Start notes immediately",
                                              "Use only ORDER on/off",      "Transpose as semitones",
                                              "Transpose all output notes", "Disable Control Zone",
                                              "Gate length in steps"};

    SettingsControl(IPlugBase* plug, IRECT rect, BitmapText* font, const char* text = "");

    // Hides the control and moves it (drawing and hit rectangles, size kept) to the next row:
    // left at the panel's left + margin, top at the panel's top + (rows so far + 1) x row height.
    void addControl(IControl* control, std::string label);

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    bool Draw(IGraphics* g) override;
    // Once laid out, the rows show and hide with the panel.
    void Hide(bool hide) override;

    std::vector<Setting> rows;
    std::vector<TextLine> titleLines;
    BitmapText* font;
    int margin = 5;
    // -1 until laid out.
    int height = -1;
    int rowHeight = 30;
};
