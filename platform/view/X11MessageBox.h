// Stand-in for the system alert the Cocoa view shows on Linux: a small modal window of ours with
// the caption, the text and up to three buttons. Return presses the default button, Escape the
// one named "Cancel" when there is one.
#pragma once

#include "X11Modal.h"

// buttons: the default, alternate and other button's names, null for none (the default is
// needed). Waits in a nested loop: the position of the button pressed, or -1 when the window
// was closed without one.
int X11ShowMessageBox(const X11Owner& owner, const char* text, const char* caption,
                      const char* const buttons[3]);
