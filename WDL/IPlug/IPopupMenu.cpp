/*
 * Builds popup menus as trees: each menu owns its items, and each item owns its sub-menu, deleting
 * it when replaced or destroyed. The root menu keeps a flat list of the items that carry data;
 * AddItem appends to it and replacing a sub-menu prunes it, and getItemWithdata steps through it
 * from the chosen id.
 */
#include "IPopupMenu.h"

#include <algorithm>

namespace {
// Chosen ids below this belong to no data-carrying menu: the preset menus number their
// file-carrying sub-menus from 1000 on.
constexpr int kFirstDataMenuId = 1000;

// Walks up from menu through each parent item's owner; true when tree is menu itself or one of its
// ancestors.
bool isInTree(const IPopupMenu* menu, const IPopupMenu* tree) {
    while (menu) {
        if (menu == tree) return true;
        const IPopupMenuItem* parent = menu->GetParentItem();
        menu = parent ? parent->GetOwner() : nullptr;
    }
    return false;
}
} // namespace

IPopupMenuItem::IPopupMenuItem(const char* text, int flags) : text(text ? text : ""), flags(flags) {}

IPopupMenuItem::~IPopupMenuItem() {
    delete submenu;
}

void IPopupMenuItem::setSubMenu(IPopupMenu* m) {
    // Without this check, setting the current sub-menu again would delete it.
    if (m == submenu) return;
    if (submenu) {
        // The old sub-menu's data items must not stay in the root's list once they are gone.
        if (owner) {
            // The root is reached through the item's owner, so the list is pruned only for an item
            // that is in a menu.
            std::vector<IPopupMenuItem*>& list = owner->getFirstMenu()->dataItems;
            IPopupMenu* old = submenu;
            list.erase(
                std::remove_if(list.begin(), list.end(),
                               [old](const IPopupMenuItem* item) { return isInTree(item->owner, old); }),
                list.end());
        }
        // Cleared before the delete so the old sub-menu no longer points at this item.
        submenu->parentItem = nullptr;
        delete submenu;
    }
    submenu = m;
    if (m) m->parentItem = this;
}

void IPopupMenuItem::SetData(const char* d) {
    if (d)
        data = d;
    else
        data.reset();
}

IPopupMenu::IPopupMenu(int idBase) : idBase(idBase) {}

IPopupMenu::~IPopupMenu() {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete *it;
}

IPopupMenuItem* IPopupMenu::AddItem(IPopupMenuItem* item, int index) {
    if (!item) return nullptr;
    const int count = GetNItems();
    // An index of -1 or past the end appends and any other negative index inserts at the front:
    // with 3 items, 7 becomes 3 and -5 becomes 0.
    if (index == -1 || index > count)
        index = count;
    else if (index < 0)
        index = 0;
    items.insert(items.begin() + index, item);
    // The id is the count after insertion plus idBase, so it follows insertion order rather than
    // position: with idBase 0, an item inserted at 0 into a menu of 2 gets id 3.
    item->id = GetNItems() + idBase;
    item->owner = this;
    // Data is checked only now, and the item joins the list of the root as it stands at this
    // moment.
    if (item->data) getFirstMenu()->dataItems.push_back(item);
    return item;
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, int index, int flags) {
    return AddItem(new IPopupMenuItem(text, flags), index);
}

IPopupMenuItem* IPopupMenu::AddSeparator(int index) {
    return AddItem("", index, IPopupMenuItem::kSeparator);
}

IPopupMenuItem* IPopupMenu::GetItem(int position) const {
    if (position < 0 || position >= GetNItems()) return nullptr;
    return items[position];
}

IPopupMenuItem* IPopupMenu::GetItemById(int id) const {
    // Depth first: an item is checked before its own sub-menu.
    for (IPopupMenuItem* item : items) {
        if (item->id == id) return item;
        if (item->submenu)
            if (IPopupMenuItem* found = item->submenu->GetItemById(id)) return found;
    }
    return nullptr;
}

IPopupMenu* IPopupMenu::getFirstMenu() {
    IPopupMenu* menu = this;
    while (menu->parentItem && menu->parentItem->owner)
        menu = menu->parentItem->owner;
    return menu;
}

IPopupMenuItem* IPopupMenu::getItemWithdata(bool next, bool select) {
    if (dataItems.empty()) return nullptr;
    const int chosen = GetChosenItemIdx();
    IPopupMenuItem* result = nullptr;
    // With ids 1000, 1001 and 1002 in the list and nothing at or above 1000 chosen, next gives
    // 1000 and previous gives 1002.
    if (chosen < kFirstDataMenuId) {
        result = next ? dataItems.front() : dataItems.back();
    } else {
        const size_t count = dataItems.size();
        for (size_t i = 0; i < count; ++i) {
            if (dataItems[i]->id != chosen) continue;
            // The list wraps: next from 1002 is (2 + 1) % 3 = 0, giving 1000. A chosen id not in
            // the list leaves result null.
            result = next ? dataItems[(i + 1) % count] : dataItems[(i + count - 1) % count];
            break;
        }
    }
    if (select && result) SetChosenItemIdx(result->id);
    return result;
}

void IPopupMenu::SetPrefix(int p) {
    // Values outside 0 to 3 are ignored and the prefix stays as it was.
    if (p >= 0 && p <= 3) prefix = p;
}
