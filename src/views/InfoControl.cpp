/*
 * Builds the panel's lines from four preset texts, trimmed and broken to the inner width by the
 * font. Drawing works in two passes: the first draw after measuredHeight is reset only sizes the
 * rectangle from the line count, and later draws paint the box and the lines. Each line's
 * alignment flags and indent are applied to the shared font while that line is drawn, and the
 * flags are reset to 0 afterwards.
 */
#include "InfoControl.h"

#include "IGraphics.h"

InfoControl::InfoControl(IPlugBase* plug, IRECT rect, BitmapText* font, const char* text)
    : ITextControl(plug, rect, text), font(font) {}

// An input of two spaces, then "a b", then a line feed gives "a b"; an all-blank text gives an
// empty string.
std::string InfoControl::trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void InfoControl::setData(const char* name, const char* author, const char* description, const char* usage) {
    const char* headings[] = {"NAME:", "AUTHOR:", "DESCRIPTION:", "USAGE:"};
    const std::string texts[] = {trim(name ? name : ""), trim(author ? author : ""),
                                 trim(description ? description : ""), trim(usage ? usage : "")};
    lines.clear();
    bool empty = true;
    // The panel counts as empty only when all four trimmed texts are empty.
    for (const std::string& t : texts)
        empty = empty && t.empty();
    if (empty) {
        // Centred both ways: the only line is not broken.
        lines.emplace_back(kNoInfo, 0, 0);
        return;
    }
    std::vector<TextLine> unbroken;
    for (int i = 0; i < 4; ++i) {
        // Headings and texts get both alignment flags at 1, unlike the centred NO INFO line. Only
        // the texts are indented.
        unbroken.emplace_back(headings[i], 1, 1);
        unbroken.emplace_back(texts[i], 1, 1);
        unbroken.back().indent = true;
    }
    IRECT inner(rect.L + PanelLook::kMargin, rect.T + PanelLook::kMargin, rect.R - PanelLook::kMargin,
                rect.B - PanelLook::kMargin);
    // Without a font the lines are kept unbroken.
    lines = font ? font->fitTowidth(std::move(unbroken), &inner) : std::move(unbroken);
}

void InfoControl::OnMouseDown(int, int, IMouseMod*) {
    // Each click flips the panel between hidden and shown.
    Hide(!hidden);
}

bool InfoControl::Draw(IGraphics* g) {
    const int h = font ? font->LineHeight() : 0;
    if (measuredHeight == -1) {
        // Six lines of 10 pixels with a margin of 5 give a height of 70. This pass only resizes
        // and asks for a redraw, without drawing.
        measuredHeight = static_cast<int>(lines.size()) * h + 2 * PanelLook::kMargin;
        rect.B = rect.T + measuredHeight;
        SetDirty(false);
        return true;
    }
    // The measured height is reapplied on every draw, so the bottom edge follows it.
    rect.B = rect.T + measuredHeight;
    g->FillIRect(&PanelLook::kBackground, &rect);
    g->DrawRect(&PanelLook::kFrame, &rect);
    if (!font) return true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const int indent = line.indent ? PanelLook::kIndent : 0;
        // The alignment flags are set on the shared font for each line and reset to 0 after the
        // loop.
        font->leftAlign = line.leftAlign;
        font->topAlign = line.topAlign;
        IRECT r(rect.L + PanelLook::kMargin + indent, rect.T + PanelLook::kMargin + static_cast<int>(i) * h,
                rect.R - PanelLook::kMargin - indent, rect.B - PanelLook::kMargin);
        font->Draw(g, line.text.c_str(), &r, false);
    }
    font->leftAlign = 0;
    font->topAlign = 0;
    return true;
}
