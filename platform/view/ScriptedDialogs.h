// Stand-in for a user at the window layer's dialogs, for tests: a script of actions (type into a
// field, pick a list entry, press a button) played against the dialogs the editor runs, with what
// each dialog showed recorded.
#pragma once

#include "Dialogs.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ScriptedDialogs : public DialogBackend {
public:
    struct Action {
        enum Kind { kSetText, kSelect, kPress } kind;
        int id;
        std::string text;
        int index;
    };

    // What one dialog showed while it ran.
    struct Run {
        int dialogId = 0;
        std::string title;
        int width = 0, height = 0;
        bool centred = false;
        // Every control's text as the dialog opened, by id.
        std::map<int, std::string> opened;
        // The drop-down lists' strings and selection as the dialog opened, by id.
        std::map<int, std::vector<std::string>> lists;
        std::map<int, int> selected;
        // For each button pressed: whether the dialog was still open afterwards.
        std::vector<bool> openAfterPress;
        // The texts when the script ran out or the dialog ended.
        std::map<int, std::string> last;
        bool ended = false;
        int result = 0;
    };

    // Queued for the next dialogs, in order; one dialog takes actions until it ends.
    void SetText(int id, std::string text) { script.push_back({Action::kSetText, id, std::move(text), 0}); }
    void Select(int id, int index) { script.push_back({Action::kSelect, id, "", index}); }
    void Press(int id) { script.push_back({Action::kPress, id, "", 0}); }

    // Plays the script until the dialog ends or the script runs out (the dialog is then closed).
    void RunModal(HWND dialog) override;

    std::deque<Action> script;
    std::vector<Run> runs;
    // Called with each dialog as it opens, after its initialisation.
    std::function<void(HWND)> onOpen;
};
