// The preset information panel: the current preset's name, author, description and usage under
// their headings, in a bitmap font on a framed box that is as tall as its lines. It measures
// itself on the first drawing after new data, and a click on it hides it. Editor thread only.
#pragma once

#include "BitmapText.h"
#include "IControl.h"

#include <string>
#include <vector>

// The look both panels share.
namespace PanelLook {
const IColor kBackground(250, 62, 89, 124);
const IColor kFrame(255, 255, 255, 255);
constexpr int kMargin = 5;
// Indented lines start this much further in, on both sides.
constexpr int kIndent = 10;
} // namespace PanelLook

class InfoControl : public ITextControl {
public:
    static constexpr const char* kNoInfo = "NO INFO";

    InfoControl(IPlugBase* plug, IRECT rect, BitmapText* font, const char* text = "");

    // The lines of the four texts, trimmed: "NO INFO" centred when all are empty, otherwise each
    // heading followed by its text, indented and broken to the panel's width.
    void setData(const char* name, const char* author, const char* description, const char* usage);
    // Without blanks, tabs, carriage returns and line feeds at either end.
    static std::string trim(const std::string& text);

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    bool Draw(IGraphics* g) override;

    const std::vector<TextLine>& getLines() const { return lines; }

    std::vector<TextLine> lines;
    BitmapText* font;
    // -1 until measured; the controller sets it back with each setData.
    int measuredHeight = -1;
};
