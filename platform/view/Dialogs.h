// Stand-in for the window layer's modal dialog boxes (SWELL's Win32-style dialogs): a dialog is
// built from a resource list of controls in dialog units and run modally with a procedure of its
// own, which gets the initialisation and every command. Only what the preset dialogs use.
//
// A backend shows a running dialog and turns the user's actions into commands: X11Dialogs in a
// window beside the editor's, ScriptedDialogs in tests. Editor thread only.
#pragma once

#include <string>
#include <vector>

struct HWND__;
typedef HWND__* HWND;
typedef int (*DLGPROC)(HWND dialog, unsigned message, unsigned long wParam, long lParam);

// Message, command and index numbers of the Win32 interface.
enum : unsigned {
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    CB_ADDSTRING = 0x0143,
    CB_GETCURSEL = 0x0147,
    CB_SETCURSEL = 0x014E,
};
enum { GWL_USERDATA = -21, IDOK = 1, IDCANCEL = 2, CB_ERR = -1 };
// Control styles as the resources carry them.
enum : unsigned {
    WS_TABSTOP = 0x00010000,
    CBS_DROPDOWNLIST = 0x0003,
    ES_WANTRETURN = 0x1000,
    BS_DEFPUSHBUTTON = 0x0001,
};

enum class DialogControlKind { kLabel, kDropDown, kEdit, kButton };

// One control of a resource list; position and size in dialog units.
struct DialogControlDef {
    DialogControlKind kind;
    int id; // -1 for a label without one
    const char* text;
    int x, y, w, h;
    unsigned style;
};

struct DialogResource {
    int id;
    const char* title;
    // Pixels.
    int width, height;
    std::vector<DialogControlDef> controls;
};

// The module's dialog resources, found by id.
class DialogResourceList {
public:
    void Add(DialogResource resource) { resources.push_back(std::move(resource)); }
    const DialogResource* Find(int id) const;

private:
    std::vector<DialogResource> resources;
};

// A dialog or one of its controls. Controls have the dialog as parent; positions are pixels,
// a control's relative to its dialog.
struct HWND__ {
    HWND__* parent = nullptr;
    bool isDialog = false;
    DialogControlKind kind = DialogControlKind::kLabel;
    int id = -1;
    std::string text;
    int x = 0, y = 0, w = 0, h = 0;
    unsigned style = 0;
    // Drop-down lists: the strings and the selected index (-1: none).
    std::vector<std::string> strings;
    int selected = -1;
    // Dialogs only.
    std::vector<HWND__*> children; // owned
    long userData = 0;
    DLGPROC proc = nullptr;
    void* owner = nullptr;
    bool centred = false;
    bool ended = false;
    int result = 0;

    HWND__() = default;
    ~HWND__();
    HWND__(const HWND__&) = delete;
    HWND__& operator=(const HWND__&) = delete;
};

// Shows a running dialog and hands it the user's commands (DialogCommand) until the procedure
// ends it. A backend that can no longer show it ends it with IDCANCEL, as a closed window does.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual void RunModal(HWND dialog) = 0;
};

// Dialogs owned by this window (the editor's window, as IGraphics::GetWindow gives it) run on
// this backend; null removes it. Without one, a dialog over an X11 view runs in an X11 window,
// and any other has none.
void SetDialogBackend(void* owner, DialogBackend* backend);

// The dialog of the resource, its procedure initialised with param, run modally: the result given
// to EndDialog, or -1 when there is no such resource or no backend to show it.
int SWELL_DialogBox(const DialogResourceList& resources, int id, void* owner, DLGPROC proc, long param);
// Builds the controls of the list into the dialog, with positions and sizes scaled.
void SWELL_GenerateDialogFromList(HWND dialog, const DialogControlDef* controls, int count, float scale);
// The scale of dialog units to pixels.
constexpr float kDialogUnitScale = 1.8f;

// The procedure gets the command of control id (a button pressed); true when the dialog ended.
bool DialogCommand(HWND dialog, int id);

// The backend places a centred dialog over its owner.
void CenterWindow(HWND dialog);
HWND GetDlgItem(HWND dialog, int id);
// Drop-down lists: CB_ADDSTRING (lParam: the text) gives the new index, CB_SETCURSEL (wParam:
// the index, -1 for none) the index or CB_ERR, CB_GETCURSEL the selected index or CB_ERR.
long SendMessage(HWND control, unsigned message, unsigned long wParam, long lParam);
bool SetDlgItemText(HWND dialog, int id, const char* text);
// Copies at most size - 1 bytes of the text, ended at a whole UTF-8 character, and a zero; the
// bytes copied. 0 with out empty when there is no such control.
int GetDlgItemText(HWND dialog, int id, char* out, int size);
long SetWindowLong(HWND window, int index, long value);
long GetWindowLong(HWND window, int index);
// The modal run ends with the result once the procedure returns.
bool EndDialog(HWND dialog, int result);
