#include "MenuModel.h"

#include "IPopupMenu.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0.
size_t sequenceLength(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f; // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return n;
}

std::string prefixed(int prefix, int position, const std::string& text) {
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
        const size_t n = sequenceLength(text, i);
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
        if (item.separator || (item.title != head && item.text != head)) continue;
        if (slash == std::string::npos) {
            if (FindPosition(int(i), choice)) return true;
        } else if (item.submenu && item.submenu->FindPath(path.substr(slash + 1), choice)) {
            return true;
        }
    }
    return false;
}
