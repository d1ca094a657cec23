/*
 * Builds the two save dialogs' resources once and runs their procedures through saveDialogProc,
 * which sends WM_INITDIALOG to an init function, the OK command to an ok function and closes on
 * Cancel. Each init stores the Halvo passed as lParam in the window's user data, and plugOf reads
 * it back when OK is pressed. The main dialog fills its type list and copies the current preset
 * texts under the plug-in's mutex; the chord-memory dialog starts from the box's shown name. On
 * OK, each handler checks the name, asks before replacing an existing user preset file and calls
 * the Halvo save. The dialog closes only when that save succeeds; a failed save shows a message
 * and leaves the dialog open.
 */
#include "SaveDialogs.h"

#include "FileResource.h"
#include "Halvo.h"
#include "IGraphics.h"
#include "PresetBoxes.h"
#include "PresetUtil.h"

#include <cstring>
#include <string>

namespace {

// The editor's message-box types and the answer that agrees.
constexpr int kOkCancel = 1;
constexpr int kOkOnly = 2;
// ShowMessageBox's answer for OK; messageBox answers 0 when there is no editor, which never equals
// this.
constexpr int kAnswerOk = 1;
// Names shorter than this are refused without a word.
constexpr std::size_t kMinNameLength = 4;
// The main dialog reads the name once, at most 31 bytes (the preset's name field holds 32); the
// other texts and the chord-memory name at most 254 bytes.
constexpr int kNameBuffer = 32;
constexpr int kTextBuffer = 255;

using K = DialogControlKind;

// Label rows carry id -1, so no code looks them up; every control that code reads or sets has its
// own id from SaveDialogIds.
DialogResourceList makeResources() {
    DialogResourceList list;
    list.Add({IDD_SAVE_PRESET,
              "Save preset",
              396,
              468,
              {
                  {K::kLabel, -1, "Type", 10, 10, 200, 8, 0},
                  {K::kDropDown, IDC_PRESET_TYPE, "", 10, 20, 200, 20, WS_TABSTOP | CBS_DROPDOWNLIST},
                  {K::kLabel, -1, "Preset name (min length 4)", 10, 40, 200, 8, 0},
                  {K::kEdit, IDC_PRESET_NAME, "", 10, 50, 200, 12, WS_TABSTOP},
                  {K::kLabel, -1, "Author", 10, 70, 200, 8, 0},
                  {K::kEdit, IDC_PRESET_AUTHOR, "", 10, 80, 200, 12, WS_TABSTOP},
                  {K::kLabel, -1, "Description (line feed ctrl+enter)", 10, 100, 100, 8, 0},
                  {K::kEdit, IDC_PRESET_DESCRIPTION, "", 10, 110, 200, 50, WS_TABSTOP | ES_WANTRETURN},
                  {K::kLabel, -1, "Usage (line feed ctrl+enter)", 10, 170, 100, 8, 0},
                  {K::kEdit, IDC_PRESET_USAGE, "", 10, 180, 200, 50, WS_TABSTOP | ES_WANTRETURN},
                  {K::kButton, IDOK, "&OK", 105, 240, 50, 14, 0},
                  {K::kButton, IDCANCEL, "&Cancel", 160, 240, 50, 14, 0},
              }});
    // The OK button here has its own id, IDC_CM_OK, not IDOK, so SaveCMPreset passes that id to
    // saveDialogProc; BS_DEFPUSHBUTTON makes it the button Enter presses.
    list.Add({IDD_SAVE_CM_PRESET,
              "Save preset",
              396,
              126,
              {
                  {K::kLabel, -1, "Preset name (min length 4)", 10, 10, 200, 8, 0},
                  {K::kEdit, IDC_CM_PRESET_NAME, "", 10, 20, 200, 12, WS_TABSTOP},
                  {K::kButton, IDC_CM_OK, "&OK", 105, 50, 50, 14, BS_DEFPUSHBUTTON},
                  {K::kButton, IDCANCEL, "&Cancel", 160, 50, 50, 14, 0},
              }});
    return list;
}

// Null until the init function has stored the pointer, and also when the dialog was opened with a
// null lParam; both ok handlers then return with nothing done.
Halvo* plugOf(HWND dialog) {
    return reinterpret_cast<Halvo*>(GetWindowLong(dialog, GWL_USERDATA));
}

// Without an editor no box appears and the answer is 0, which callers treat as not OK.
int messageBox(Halvo* plug, const char* text, const char* caption, int type) {
    IGraphics* gui = plug->GetGUI();
    return gui ? gui->ShowMessageBox(text, caption, type) : 0;
}

// Only an agreeing answer replaces the file; a declined question, or one that could not be
// asked, keeps the dialog open with its contents.
bool mayOverwrite(Halvo* plug) {
    return messageBox(plug, SaveDialogTexts::kOverwriteQuestion, SaveDialogTexts::kOverwriteCaption,
                      kOkCancel) == kAnswerOk;
}

void reportNotSaved(Halvo* plug) {
    messageBox(plug, SaveDialogTexts::kNotSaved, "", kOkOnly);
}

// GetDlgItemText copies at most size - 1 characters and returns how many it copied; the resize
// trims the buffer to that count, so with size 32 a 40-character name comes back as its first 31.
std::string itemText(HWND dialog, int id, int size) {
    std::string text(static_cast<std::size_t>(size), '\0');
    text.resize(static_cast<std::size_t>(GetDlgItemText(dialog, id, &text[0], size)));
    return text;
}

void initSavePreset(HWND dialog, long lParam) {
    CenterWindow(dialog);
    HWND types = GetDlgItem(dialog, IDC_PRESET_TYPE);
    for (const char* type : PresetUtil::userPresetTypes)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<long>(type));
    // Selecting the first type keeps CB_GETCURSEL in okSavePreset off -1 whenever the list has at
    // least one entry.
    SendMessage(types, CB_SETCURSEL, 0, 0);
    if (Halvo* plug = reinterpret_cast<Halvo*>(lParam)) {
        std::string name, author, description, usage;
        {
            // The preset worker writes the texts under the plug-in's mutex.
            IPlugBase::IMutexLock lock(plug);
            name = plug->presetName;
            author = plug->presetAuthor;
            description = plug->presetDescription;
            usage = plug->presetUsage;
        }
        SetDlgItemText(dialog, IDC_PRESET_NAME, name.c_str());
        SetDlgItemText(dialog, IDC_PRESET_DESCRIPTION, description.c_str());
        SetDlgItemText(dialog, IDC_PRESET_AUTHOR, author.c_str());
        SetDlgItemText(dialog, IDC_PRESET_USAGE, usage.c_str());
    }
    // Stored last: nothing in this function reads the user data, and okSavePreset only runs after
    // initialisation.
    SetWindowLong(dialog, GWL_USERDATA, lParam);
}

void okSavePreset(HWND dialog) {
    Halvo* plug = plugOf(dialog);
    MainPresetBox* box = plug ? plug->getMainPresetBox() : nullptr;
    if (!box) return;
    // CB_GETCURSEL gives -1 when nothing is selected; the range check that follows also rejects
    // any index past the last type.
    const long type = SendMessage(GetDlgItem(dialog, IDC_PRESET_TYPE), CB_GETCURSEL, 0, 0);
    if (type < 0 || type >= PresetUtil::kTypes) return;
    const std::string name = itemText(dialog, IDC_PRESET_NAME, kNameBuffer);
    // The question is about the file the save would write.
    if (FileResource().userPresetExists(box->getUtil()->convertSavedFileName(name)) && !mayOverwrite(plug))
        return;
    const std::string description = itemText(dialog, IDC_PRESET_DESCRIPTION, kTextBuffer);
    const std::string author = itemText(dialog, IDC_PRESET_AUTHOR, kTextBuffer);
    const std::string usage = itemText(dialog, IDC_PRESET_USAGE, kTextBuffer);
    // A name under kMinNameLength bytes returns without a message and leaves the dialog open;
    // "abc" (3 bytes) is refused, "abcd" is taken. In this dialog the check runs after the
    // overwrite question.
    if (name.size() < kMinNameLength) return;
    // The selected index is passed to the save as the preset's type; on failure the message
    // appears and every field keeps what was typed.
    if (!plug->savePreset(name, author, description, usage, static_cast<int>(type))) {
        reportNotSaved(plug);
        return;
    }
    // Reached only after a successful save, so Cancel is the only other way the dialog closes.
    EndDialog(dialog, IDOK);
}

// Unlike initSavePreset, the pointer is stored before anything else, and no mutex is taken because
// only the box's shown name is read.
void initSaveCMPreset(HWND dialog, long lParam) {
    CenterWindow(dialog);
    SetWindowLong(dialog, GWL_USERDATA, lParam);
    Halvo* plug = reinterpret_cast<Halvo*>(lParam);
    ChordMemoryPresetBox* box = plug ? plug->getChordMemoryPresetBox() : nullptr;
    // The box's placeholder is no name: a name typed into it would keep the dashes.
    const std::string shown = box ? box->getShownName() : std::string();
    SetDlgItemText(dialog, IDC_CM_PRESET_NAME, shown == PresetBoxBase::kNoPresetName ? "" : shown.c_str());
}

void okSaveCMPreset(HWND dialog) {
    Halvo* plug = plugOf(dialog);
    ChordMemoryPresetBox* box = plug ? plug->getChordMemoryPresetBox() : nullptr;
    if (!box) return;
    // Up to 254 bytes are read here, against 31 in the main dialog.
    const std::string name = itemText(dialog, IDC_CM_PRESET_NAME, kTextBuffer);
    // In this dialog the length is checked before the file check, so a short name never triggers
    // the overwrite question.
    if (name.size() < kMinNameLength) return;
    if (FileResource().userCMPresetExists(box->getUtil()->convertSavedFileName(name)) && !mayOverwrite(plug))
        return;
    if (!plug->saveCMPreset(name)) {
        reportNotSaved(plug);
        return;
    }
    EndDialog(dialog, IDOK);
}

// What both save dialogs do with a message: initialise, close on Cancel, save on okId.
int saveDialogProc(HWND dialog, unsigned message, unsigned long wParam, long lParam, void (*init)(HWND, long),
                   int okId, void (*ok)(HWND)) {
    // Returning 1 from WM_INITDIALOG lets the dialog manager put keyboard focus on the first
    // tab-stop control.
    if (message == WM_INITDIALOG) {
        init(dialog, lParam);
        return 1;
    }
    // Every message except WM_INITDIALOG and WM_COMMAND returns 0 and is left to the dialog
    // manager's default handling.
    if (message != WM_COMMAND) return 0;
    // The low word of wParam carries the id of the control or command that was chosen.
    const int command = static_cast<int>(wParam & 0xFFFF);
    if (command == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return 1;
    }
    if (command == okId) {
        ok(dialog);
        return 1;
    }
    return 0;
}

} // namespace

// A function-local static is built on its first call and shared after that, so both dialogs read
// the same list.
const DialogResourceList& saveDialogResources() {
    static const DialogResourceList resources = makeResources();
    return resources;
}

int SavePreset(HWND dialog, unsigned message, unsigned long wParam, long lParam) {
    return saveDialogProc(dialog, message, wParam, lParam, initSavePreset, IDOK, okSavePreset);
}

int SaveCMPreset(HWND dialog, unsigned message, unsigned long wParam, long lParam) {
    return saveDialogProc(dialog, message, wParam, lParam, initSaveCMPreset, IDC_CM_OK, okSaveCMPreset);
}
