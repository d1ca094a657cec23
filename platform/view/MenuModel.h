// Stand-in for the native menu the Cocoa view builds from an IPopupMenu: the menu as the user
// sees it, one entry per position, with rendered titles, flags and sub-menus. Both views show
// and choose from it.
#pragma once

#include "ViewBackend.h"

#include <memory>
#include <string>
#include <vector>

class IPopupMenu;

struct MenuModel {
    struct Item {
        // The prefix number and the text; bytes that are no valid UTF-8 become '?'.
        std::string title;
        // The text as the menu holds it, so that a path may name an item either way.
        std::string text;
        bool separator = false;
        // Title items are drawn indented; they can still be chosen.
        bool indented = false;
        bool checked = false;
        bool disabled = false;
        std::unique_ptr<MenuModel> submenu;

        // Only plain enabled items can be chosen; one that opens a sub-menu cannot.
        bool Choosable() const { return !separator && !disabled && !submenu; }
    };

    // The menu this level shows; the model does not own it.
    IPopupMenu* menu = nullptr;
    std::vector<Item> items;

    // The whole tree under menu; an empty model for null.
    static MenuModel Build(IPopupMenu* menu);

    // The item named by a path of titles or texts separated by '/' ("Factory/1 bass/Foo"): true
    // with its menu and position when it can be chosen.
    bool FindPath(const std::string& path, MenuChoice* choice) const;
    // The choosable item at position of this level.
    bool FindPosition(int position, MenuChoice* choice) const;
};

// text as valid UTF-8: every byte that does not start or continue a well-formed sequence is '?'.
std::string MenuText(const std::string& text);
