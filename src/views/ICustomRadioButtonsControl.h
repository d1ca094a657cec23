// The editor's radio-button group: the stock group with labels in a bitmap font, a limit on how
// many buttons are usable (the rest are drawn faded and select nothing), an active flag (an
// inactive group shows no selection but keeps its value), a control that mouse-over is passed on
// to, observers told of clicks, and optionally the second parameter's menu on a right click.
#pragma once

#include "IControl.h"

#include <array>
#include <vector>

class BitmapText;

class ICustomRadioButtonsControl : public IRadioButtonsControl {
public:
    // One label: at most 31 characters and the terminator.
    static constexpr int kLabelSize = 32;
    // The weight of a button that cannot be chosen.
    static constexpr float kFadedWeight = 0.15f;

    using IRadioButtonsControl::IRadioButtonsControl;

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    // Chooses the usable button under the point, then pushes the value either way; a right click
    // only opens the parameter's prompt.
    void OnMouseDownCustom(int x, int y, IMouseMod* mod);
    void OnMouseDblClick(int, int, IMouseMod*) override {}
    void OnMouseOver(int x, int y, IMouseMod* mod) override;
    void OnMouseOut() override;
    bool Draw(IGraphics* g) override;

    // Label i of the group (ignored outside it), cut to 31 characters; a group with no label set
    // draws empty ones.
    void SetLabel(int i, const char* text);
    const char* Label(int i) const;
    // Button i can be chosen: every one with enabledCount -1, else those up to enabledCount.
    bool IsUsable(int i) const { return enabledCount == -1 || i <= enabledCount; }

    // Not owned; may be null.
    BitmapText* font = nullptr;
    bool contextMenu = false;
    bool active = true;
    // Not owned; may be null.
    IControl* hoverControl = nullptr;
    int enabledCount = -1;
    std::vector<std::array<char, kLabelSize>> labels;
};
