/*
 * Lays out and draws the settings panel. addControl hides each switch and moves it to its own row.
 * The first Draw measures the title lines and rows with the font and sets height, without filling
 * a background; later draws fill the framed box and draw the title, each switch and its label.
 * Hide passes visibility on to the rows only once height is known, and a click that lands on no
 * row toggles the panel.
 */
#include "SettingsControl.h"

#include "IGraphics.h"
#include "InfoControl.h"

namespace {

// Labels start this far right of the panel's left, beside the switches.
constexpr int kLabelLeft = 35;

void moveTo(IRECT* r, int left, int top) {
    *r = IRECT(left, top, left + r->W(), top + r->H());
}

} // namespace

SettingsControl::SettingsControl(IPlugBase* plug, IRECT rect, BitmapText* font, const char* text)
    : ITextControl(plug, rect, text), font(font) {
    titleLines.emplace_back(kTitle, 0, 1);
}

void SettingsControl::addControl(IControl* control, std::string label) {
    if (!control) return;
    control->Hide(true);
    const int left = rect.L + margin;
    // Row n is placed at the panel's top + (n + 1) × 30, so the first switch sits at +30 and the
    // band above it is left for the title.
    const int top = rect.T + (static_cast<int>(rows.size()) + 1) * rowHeight;
    // A control is hit where its target rectangle is, so both move.
    moveTo(&control->rect, left, top);
    moveTo(&control->targetRect, left, top);
    rows.push_back({control, std::move(label)});
}

void SettingsControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    // Only the first row whose switch is hit receives the click.
    for (Setting& row : rows)
        if (row.control->IsHit(x, y)) {
            row.control->OnMouseDown(x, y, mod);
            return;
        }
    // Reached only when no switch was hit: the click flips the panel between shown and hidden.
    Hide(!hidden);
}

void SettingsControl::Hide(bool hide) {
    ITextControl::Hide(hide);
    // Before the first draw only the panel's own flag changes; that draw then gives every row the
    // panel's hidden state.
    if (height == -1) return;
    for (Setting& row : rows)
        row.control->Hide(hide);
}

bool SettingsControl::Draw(IGraphics* g) {
    const int h = font ? font->LineHeight() : 0;
    const bool laidOut = height != -1;
    // On the first pass the rows take the panel's state, because Hide calls made before layout did
    // not reach them.
    if (!laidOut) {
        SetDirty(false);
        for (Setting& row : rows)
            row.control->Hide(hidden);
    }
    // On the first pass height is -1, so rect.B becomes top - 1 and no background is drawn; the
    // title rectangle uses the old bottom so the text still has the control's original area.
    const int oldBottom = rect.B;
    rect.B = rect.T + height;
    if (laidOut) {
        g->FillIRect(&PanelLook::kBackground, &rect);
        g->DrawRect(&PanelLook::kFrame, &rect);
    }
    int sum = 0;
    for (std::size_t i = 0; i < titleLines.size(); ++i) {
        const TextLine& line = titleLines[i];
        const int indent = line.indent ? PanelLook::kIndent : 0;
        if (font) {
            font->leftAlign = line.leftAlign;
            font->topAlign = line.topAlign;
            IRECT r(rect.L + margin + indent, rect.T + margin + static_cast<int>(i) * h,
                    rect.R - margin - indent, oldBottom - margin);
            font->Draw(g, line.text.c_str(), &r, !laidOut);
        }
        sum += h;
    }
    // The font is shared with the labels, so the title's alignment is reset before the rows are
    // drawn.
    if (font) {
        font->leftAlign = 0;
        font->topAlign = 0;
    }
    for (Setting& row : rows) {
        row.control->Draw(g);
        if (laidOut && font) {
            IRECT r(rect.L + kLabelLeft, row.control->rect.T, rect.R - margin, row.control->rect.B);
            font->Draw(g, row.label.c_str(), &r, false);
        }
        sum += rowHeight;
    }
    height = sum + 2 * margin;
    rect.B = rect.T + height;
    return true;
}
