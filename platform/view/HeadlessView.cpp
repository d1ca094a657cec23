/*
 * Acts as a view with no screen: every menu, text field, alert, URL and presented area the editor
 * asks for is recorded, and each answer comes from what the test set beforehand. Menus are
 * answered by the chooser over a MenuModel of the IPopupMenu. A committed text field is applied
 * either to its parameter through IGraphics or to the control itself. ViewInput learns through two
 * callbacks whether a field is open and how to close it.
 */
#include "HeadlessView.h"

#include "IControl.h"
#include "IGraphics.h"

#include <cstring>

HeadlessView::HeadlessView(IGraphics* graphics, void* parent, int w, int h)
    : graphics(graphics), parent(parent), width(w), height(h), input(graphics) {
    // The callbacks hold this, so they read and close the field of this view object.
    input.textEntryOpen = [this] { return textEntryOpen; };
    input.endTextEntry = [this] { EndTextEntry(); };
}

HeadlessView::Chooser HeadlessView::ChoosePath(const std::string& path) {
    return [path](IPopupMenu* menu, MenuChoice* choice) {
        return MenuModel::Build(menu).FindPath(path, choice);
    };
}

HeadlessView::Chooser HeadlessView::ChoosePosition(int position) {
    return [position](IPopupMenu* menu, MenuChoice* choice) {
        return MenuModel::Build(menu).FindPosition(position, choice);
    };
}

bool HeadlessView::ChooseFromMenu(IPopupMenu* menu, const ViewArea& r, MenuChoice* choice) {
    menuRects.push_back(r);
    menus.push_back(MenuModel::Build(menu));
    // The release of the press that opened the menu belongs to the menu.
    input.MenuClosed(false);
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
    filter = TextEntryFilter::For(p, p ? c->textEntryLength : 0);
}

bool HeadlessView::CommitTextEntry(const char* text) {
    if (!textEntryOpen) return false;
    textEntryOpen = false;
    // The text passes through the field's filter, so the value applied may differ from what was
    // given.
    const std::string typed = filter.Type(text ? text : "");
    if (textEntry.param)
        graphics->SetFromStringAfterPrompt(textEntry.control, textEntry.param, typed.c_str());
    else
        textEntry.control->TextFromTextEntry(typed.c_str());
    return true;
}

int HeadlessView::ShowAlert(const char* text, const char* caption, const char* const buttons[3]) {
    alerts.push_back(std::string(caption ? caption : "") + "\n" + (text ? text : ""));
    // An answer is used up even when it names no button of the alert.
    if (alertAnswers.empty()) return -1;
    const std::string answer = alertAnswers.front();
    alertAnswers.pop_front();
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && answer == buttons[i]) return i;
    return -1;
}
