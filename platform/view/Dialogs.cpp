/*
 * Builds Win32-style modal dialogs from resources and runs them on a backend chosen per owner
 * window. SWELL_DialogBox fills a dialog on its own stack with controls scaled from dialog units,
 * sends WM_INITDIALOG, then hands the dialog to the registered backend, or to one made by
 * MakeX11Dialogs for that call alone. Backends and procedures act on the dialog through
 * DialogCommand, GetDlgItem, SendMessage and the text calls. EndDialog only marks the dialog ended
 * with a result, which SWELL_DialogBox returns once the run comes back. One mutex guards the
 * process-wide registry of backends.
 */
#include "Dialogs.h"

#include "X11Dialogs.h"
#include "wdlstring.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::map<void*, DialogBackend*>& registry() {
    static std::map<void*, DialogBackend*> backends;
    return backends;
}

// The lookup happens under the lock, but the bare pointer is returned; the registry holds no
// ownership of backends.
DialogBackend* registeredBackend(void* owner) {
    std::lock_guard<std::mutex> lock(registryLock());
    auto it = registry().find(owner);
    return it == registry().end() ? nullptr : it->second;
}

int scaled(int units, float scale) {
    // Rounds to the nearest pixel: 7 units at 1.8 are 12.6, plus 0.5 is 13.1, truncated to 13.
    return static_cast<int>(units * scale + 0.5f);
}

} // namespace

const DialogResource* DialogResourceList::Find(int id) const {
    for (const DialogResource& r : resources)
        if (r.id == id) return &r;
    return nullptr;
}

// Controls belong to their dialog and are deleted with it, so the dialog on SWELL_DialogBox's
// stack frees every control when that call returns.
HWND__::~HWND__() {
    for (HWND__* child : children)
        delete child;
}

void SetDialogBackend(void* owner, DialogBackend* backend) {
    std::lock_guard<std::mutex> lock(registryLock());
    if (backend)
        registry()[owner] = backend;
    else
        registry().erase(owner);
}

int SWELL_DialogBox(const DialogResourceList& resources, int id, void* owner, DLGPROC proc, long param) {
    const DialogResource* resource = resources.Find(id);
    if (!resource || !proc) return -1;
    // A backend made only for this dialog is destroyed on return; a registered one is borrowed.
    std::unique_ptr<DialogBackend> ownBackend;
    DialogBackend* backend = registeredBackend(owner);
    if (!backend) {
        ownBackend = MakeX11Dialogs(owner);
        backend = ownBackend.get();
    }
    if (!backend) return -1;

    HWND__ dialog;
    dialog.isDialog = true;
    dialog.id = resource->id;
    dialog.text = resource->title ? resource->title : "";
    dialog.w = resource->width;
    dialog.h = resource->height;
    dialog.owner = owner;
    dialog.proc = proc;
    SWELL_GenerateDialogFromList(&dialog, resource->controls.data(),
                                 static_cast<int>(resource->controls.size()), kDialogUnitScale);
    // The procedure may end the dialog while it initialises, in which case the backend never runs.
    proc(&dialog, WM_INITDIALOG, 0, param);
    if (!dialog.ended) backend->RunModal(&dialog);
    // A backend that stopped showing the dialog closed it, as the window's close box does.
    if (!dialog.ended) DialogCommand(&dialog, IDCANCEL);
    return dialog.ended ? dialog.result : -1;
}

void SWELL_GenerateDialogFromList(HWND dialog, const DialogControlDef* controls, int count, float scale) {
    if (!dialog || !controls) return;
    for (int i = 0; i < count; ++i) {
        const DialogControlDef& def = controls[i];
        HWND__* control = new HWND__;
        control->parent = dialog;
        control->kind = def.kind;
        control->id = def.id;
        control->text = def.text ? def.text : "";
        control->x = scaled(def.x, scale);
        control->y = scaled(def.y, scale);
        control->w = scaled(def.w, scale);
        control->h = scaled(def.h, scale);
        control->style = def.style;
        dialog->children.push_back(control);
    }
}

bool DialogCommand(HWND dialog, int id) {
    // A dialog that has already ended reports true without calling its procedure again; null or
    // non-dialog windows report false.
    if (!dialog || !dialog->isDialog || dialog->ended || !dialog->proc) return dialog && dialog->ended;
    // Only the low 16 bits of the id are passed, as WM_COMMAND's control id.
    dialog->proc(dialog, WM_COMMAND, static_cast<unsigned long>(id & 0xFFFF), 0);
    return dialog->ended;
}

void CenterWindow(HWND dialog) {
    if (dialog) dialog->centred = true;
}

HWND GetDlgItem(HWND dialog, int id) {
    if (!dialog) return nullptr;
    for (HWND__* child : dialog->children)
        if (child->id == id) return child;
    return nullptr;
}

long SendMessage(HWND control, unsigned message, unsigned long wParam, long lParam) {
    if (!control || control->kind != DialogControlKind::kDropDown) return CB_ERR;
    const int count = static_cast<int>(control->strings.size());
    switch (message) {
    case CB_ADDSTRING:
        control->strings.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        // The new string's index is the count before the push, so the first string added gets 0.
        return count;
    case CB_SETCURSEL: {
        const long index = static_cast<long>(wParam);
        // An out-of-range index, -1 included, clears the selection and reports CB_ERR.
        if (index < 0 || index >= count) {
            control->selected = -1;
            return CB_ERR;
        }
        control->selected = static_cast<int>(index);
        return index;
    }
    case CB_GETCURSEL:
        return control->selected >= 0 && control->selected < count ? control->selected : CB_ERR;
    default:
        return CB_ERR;
    }
}

bool SetDlgItemText(HWND dialog, int id, const char* text) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return false;
    control->text = text ? text : "";
    return true;
}

int GetDlgItemText(HWND dialog, int id, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    HWND control = GetDlgItem(dialog, id);
    if (!control) return 0;
    // Room is counted against the buffer: size 4 leaves 3 bytes, cut back so no UTF-8 character is
    // split.
    const std::size_t n = utf8BoundaryBefore(control->text, static_cast<std::size_t>(size - 1));
    std::memcpy(out, control->text.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

long SetWindowLong(HWND window, int index, long value) {
    if (!window || index != GWL_USERDATA) return 0;
    const long old = window->userData;
    window->userData = value;
    return old;
}

long GetWindowLong(HWND window, int index) {
    return window && index == GWL_USERDATA ? window->userData : 0;
}

bool EndDialog(HWND dialog, int result) {
    if (!dialog || !dialog->isDialog) return false;
    // This only records the result; the backend's loop and SWELL_DialogBox see ended and stop.
    dialog->ended = true;
    dialog->result = result;
    return true;
}
