#include "HeadlessView.h"

#include "IControl.h"
#include "IGraphics.h"

#include <cstring>

HeadlessView::HeadlessView(IGraphics* graphics, void* parent, int w, int h)
    : graphics(graphics), parent(parent), width(w), height(h) {}

bool HeadlessView::ChooseFromMenu(IPopupMenu* menu, const ViewArea& r, MenuChoice* choice) {
    menuRects.push_back(r);
    if (!chooser || !menu || !choice) return false;
    return chooser(menu, choice);
}

void HeadlessView::OpenTextEntry(IControl* c, IText*, const ViewArea& r, const char* str, IParam* p) {
    if (!c || textEntryOpen) return;
    textEntryOpen = true;
    textEntry.control = c;
    textEntry.param = p;
    textEntry.rect = r;
    textEntry.shown = str ? str : "";
}

bool HeadlessView::CommitTextEntry(const char* text) {
    if (!textEntryOpen) return false;
    textEntryOpen = false;
    if (textEntry.param)
        graphics->SetFromStringAfterPrompt(textEntry.control, textEntry.param, text);
    else
        textEntry.control->TextFromTextEntry(text);
    return true;
}

int HeadlessView::ShowAlert(const char* text, const char* caption, const char* const buttons[3]) {
    alerts.push_back(std::string(caption ? caption : "") + "\n" + (text ? text : ""));
    if (alertAnswers.empty()) return -1;
    const std::string answer = alertAnswers.front();
    alertAnswers.pop_front();
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && answer == buttons[i]) return i;
    return -1;
}
