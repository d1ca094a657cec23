/*
 * Turns an IPopupMenu tree into a MenuModel that records what each position shows and whether it
 * can be chosen, then finds items by path or by position. Build recurses into sub-menus, cleaning
 * each text to valid UTF-8 and numbering titles when the menu asks for a prefix. FindPath matches
 * one path segment per level against either the title or the raw text.
 */
#include "MenuModel.h"

#include "IPopupMenu.h"
#include "wdlstring.h"

#include <cstdio>

namespace {

std::string prefixed(int prefix, int position, const std::string& text) {
    // The prefix selects a format: prefix 2 turns position 4 into "05: ". Any prefix outside 1 to
    // 3 leaves the text bare.
    static const char* const formats[] = {"", "%1d: ", "%02d: ", "%03d: "};
    if (prefix < 1 || prefix > 3) return text;
    char number[16];
    std::snprintf(number, sizeof number, formats[prefix], position + 1);
    return number + text;
}

} // namespace

std::string MenuText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8SequenceLength(text, i);
        // utf8SequenceLength gives 0 for a byte that starts no well-formed sequence. Only that
        // byte becomes '?', so the scan resumes at the next byte.
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

MenuModel MenuModel::Build(IPopupMenu* menu) {
    MenuModel model;
    model.menu = menu;
    if (!menu) return model;
    for (int i = 0; i < menu->GetNItems(); ++i) {
        const IPopupMenuItem* source = menu->GetItem(i);
        Item item;
        item.text = MenuText(source->GetText());
        item.title = prefixed(menu->GetPrefix(), i, item.text);
        if (IPopupMenu* sub = source->GetSubmenu()) {
            item.submenu = std::make_unique<MenuModel>(Build(sub));
        } else if (source->GetIsSeparator()) {
            item.separator = true;
        } else {
            item.indented = source->GetIsTitle();
            item.checked = source->GetChecked();
            item.disabled = !source->GetEnabled();
        }
        model.items.push_back(std::move(item));
    }
    return model;
}

bool MenuModel::FindPosition(int position, MenuChoice* choice) const {
    if (position < 0 || position >= int(items.size()) || !items[size_t(position)].Choosable()) return false;
    if (choice) {
        choice->menu = menu;
        choice->position = position;
    }
    return true;
}

bool MenuModel::FindPath(const std::string& path, MenuChoice* choice) const {
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        // Separators are skipped before comparing. When a matching name cannot be chosen, or its
        // sub-path fails, the search moves on to the next item of that name.
        if (item.separator || (item.title != head && item.text != head)) continue;
        if (slash == std::string::npos) {
            if (FindPosition(int(i), choice)) return true;
        } else if (item.submenu && item.submenu->FindPath(path.substr(slash + 1), choice)) {
            return true;
        }
    }
    return false;
}
