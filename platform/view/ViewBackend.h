// Stand-in for the window system beneath the editor (the Cocoa view, its timer, menus, text
// fields and alerts): the view a host embeds, as the editor surface on Linux drives it.
#pragma once

class IControl;
class IParam;
class ViewInput;
class IPopupMenu;
struct IText;

// A rectangle in view coordinates, origin bottom-left. A prompt's (menu, text field) is one
// pixel larger each way than the editor rectangle it came from; a presented one covers exactly
// the pixels redrawn (IGraphicsLinux::ToView and PixelsToView).
struct ViewArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The item a user chose: a menu of the tree shown and a position in it.
struct MenuChoice {
    IPopupMenu* menu = nullptr;
    int position = -1;
};

class ViewBackend {
public:
    virtual ~ViewBackend() = default;

    // Shows the part r of the editor's off-screen surface.
    virtual void Present(const ViewArea& r) = 0;
    // Shows the menu tree at r and waits for the user: true with the chosen item, false when
    // nothing was chosen.
    virtual bool ChooseFromMenu(IPopupMenu* menu, const ViewArea& r, MenuChoice* choice) = 0;
    // Opens a text field at r for the control (and its parameter, when p is set); the view
    // hands the typed text back through IGraphics::SetFromStringAfterPrompt, or the control's
    // TextFromTextEntry without a parameter. Nothing while a field is open.
    virtual void OpenTextEntry(IControl* c, IText* txt, const ViewArea& r, const char* str, IParam* p) = 0;
    // Closes an open text field without applying it.
    virtual void EndTextEntry() = 0;
    // Shows an alert with up to three buttons (default, alternate, other; null for none) and
    // waits: the position of the button pressed, or -1.
    virtual int ShowAlert(const char* text, const char* caption, const char* const buttons[3]) = 0;
    virtual bool OpenURL(const char* url) = 0;
    virtual void Resize(int w, int h) = 0;
    // The view's own event mapping, for views that take events in view or X11 terms.
    virtual ViewInput* GetInput() { return nullptr; }
};
