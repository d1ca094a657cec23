// Stand-in for the Cocoa view's native popup menu on Linux: a menu tree shown in override-redirect
// X11 windows of our own, one per open level, with the pointer and keyboard grabbed. A release or
// a click on an item chooses it; Escape or a click outside cancels; the arrow keys and Return
// navigate, and sub-menus open on hover.
#pragma once

#include "MenuModel.h"
#include "X11Modal.h"

// Shows model with its top-left corner at (x, y) of owner's window and waits in a nested loop:
// true with the chosen item. releaseSeen, when given, tells whether a button release reached the
// menu (the release of the press that opened it belongs to the menu).
bool X11ChooseFromMenu(const X11Owner& owner, const MenuModel& model, int x, int y, MenuChoice* choice,
                       bool* releaseSeen = nullptr);
