/*
 * Plays the queued script against one modal dialog and records a Run: what the dialog showed as it
 * opened, whether each press left it open, and its texts and result at the end. Actions left over
 * after the dialog ends stay queued for the next dialog.
 */
#include "ScriptedDialogs.h"

namespace {

// Controls with a negative id, such as unnamed labels, are left out.
std::map<int, std::string> textsOf(HWND dialog) {
    std::map<int, std::string> texts;
    for (HWND__* child : dialog->children)
        if (child->id >= 0) texts[child->id] = child->text;
    return texts;
}

} // namespace

void ScriptedDialogs::RunModal(HWND dialog) {
    Run run;
    run.dialogId = dialog->id;
    run.title = dialog->text;
    run.width = dialog->w;
    run.height = dialog->h;
    run.centred = dialog->centred;
    run.opened = textsOf(dialog);
    for (HWND__* child : dialog->children)
        if (child->kind == DialogControlKind::kDropDown) {
            run.lists[child->id] = child->strings;
            run.selected[child->id] = child->selected;
        }
    if (onOpen) onOpen(dialog);
    while (!dialog->ended && !script.empty()) {
        const Action action = script.front();
        script.pop_front();
        switch (action.kind) {
        case Action::kSetText:
            SetDlgItemText(dialog, action.id, action.text.c_str());
            break;
        case Action::kSelect:
            // The index goes through wParam as SendMessage expects; an out-of-range index clears
            // the selection.
            SendMessage(GetDlgItem(dialog, action.id), CB_SETCURSEL, static_cast<unsigned long>(action.index),
                        0);
            break;
        case Action::kPress:
            DialogCommand(dialog, action.id);
            run.openAfterPress.push_back(!dialog->ended);
            break;
        }
    }
    run.last = textsOf(dialog);
    run.ended = dialog->ended;
    run.result = dialog->result;
    runs.push_back(std::move(run));
}
