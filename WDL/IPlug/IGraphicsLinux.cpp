/*
 * Runs the Linux editor surface through a ViewBackend. OpenWindow makes the view, from the factory
 * or as a headless one, and records the thread that made it. OnTimer then runs the plug-in's idle
 * work, applies a pending resize and draws the dirty area, which DrawScreen presents pixel for
 * pixel. A resize asked for on another thread while a view is open is packed into an atomic and
 * applied on the next OnTimer or OpenWindow. Alerts, menus, text entry and URLs go to the view,
 * and each gives a neutral result when no view is open.
 */
#include "IGraphicsLinux.h"

#include "HeadlessView.h"
#include "IPlugBase.h"
#include "IPopupMenu.h"

namespace {

// The message-box types and the answers the callers rely on.
enum EMessageBoxType { kMBOkCancel = 1, kMBOk = 2, kMBYesNoCancel = 3, kMBYesNo = 4 };
enum EMessageBoxResult { kNoAnswer = 0, kDefaultAnswer = 1, kOtherAnswer = 2, kAlternateAnswer = 7 };

} // namespace

IGraphicsLinux::IGraphicsLinux(IPlugBase* plug, int w, int h, int fps)
    : IGraphics(plug, w, h, fps), resourceDir(DefaultResourceDir()) {}

IGraphicsLinux::~IGraphicsLinux() {
    CloseWindow();
}

ViewArea IGraphicsLinux::ToView(const IRECT& r, int H) {
    // Example: H 100 and r (10, 20, 30, 40) give origin (10, 59) and size 21×21, with the view's y
    // axis counting from the bottom.
    return ViewArea{r.L, H - 1 - r.B, r.R - r.L + 1, r.B - r.T + 1};
}

IRECT IGraphicsLinux::FromView(const ViewArea& v, int H) {
    // Example: the view area (10, 59, 21, 21) at H 100 comes back as (10, 20, 31, 41), one past
    // the original R and B.
    return IRECT(v.x, H - (v.h + v.y), v.w + v.x, H - v.y);
}

ViewArea IGraphicsLinux::PixelsToView(const IRECT& r, int H) {
    // Example: r (10, 20, 30, 40) at H 100 gives (10, 60, 20, 20), and FromView turns that back
    // into r exactly.
    return ViewArea{r.L, H - r.B, r.R - r.L, r.B - r.T};
}

void* IGraphicsLinux::OpenWindow(void* parentView) {
    // Closing first ends any text entry on the old view before it is destroyed.
    CloseWindow();
    if (viewFactory)
        view = viewFactory(this, parentView);
    else
        view = std::make_unique<HeadlessView>(this, parentView, Width(), Height());
    // The thread is recorded only when a view was made. A factory that returns null leaves the
    // previous thread id.
    if (view) viewThread = std::this_thread::get_id();
    // Applies a size that another thread stored before this call.
    ApplyPendingResize();
    return view.get();
}

void IGraphicsLinux::CloseWindow() {
    if (!view) return;
    view->EndTextEntry();
    view.reset();
}

void IGraphicsLinux::OnTimer() {
    if (!view) return;
    // The plug-in's editor-thread work first: what it changes is drawn in the same tick.
    if (plug) plug->OnIdle();
    ApplyPendingResize();
    IRECT r;
    // IsDirty fills r. When nothing is dirty, nothing is drawn or presented.
    if (!IsDirty(&r)) return;
    Draw(&r);
}

bool IGraphicsLinux::DrawScreen(IRECT* r) {
    if (!view) return false;
    // Only the pixels redrawn: the dirty controls' rectangles end before R and B.
    if (r) view->Present(PixelsToView(*r, Height()));
    return true;
}

void IGraphicsLinux::ForceEndUserEdit() {
    if (view) view->EndTextEntry();
}

void IGraphicsLinux::Resize(int w, int h) {
    // With no view open, the resize is applied at once, on any thread.
    if (view && std::this_thread::get_id() != viewThread) {
        // Example: 800×600 is stored as (800 << 32) | 600. The cast to unsigned keeps the height
        // out of the high half.
        pendingSize.store((static_cast<long long>(w) << 32) | static_cast<unsigned>(h));
        return;
    }
    ApplyResize(w, h);
}

void IGraphicsLinux::ApplyResize(int w, int h) {
    // An unchanged size changes neither the surface nor the view.
    if (w == Width() && h == Height()) return;
    IGraphics::Resize(w, h);
    if (view) view->Resize(w, h);
}

void IGraphicsLinux::ApplyPendingResize() {
    // The exchange takes the size and marks it as none in one step, so each stored size is applied
    // once. A newer store replaces an older one that has not been applied.
    const long long size = pendingSize.exchange(-1);
    if (size < 0) return;
    ApplyResize(static_cast<int>(size >> 32), static_cast<int>(size & 0xffffffff));
}

int IGraphicsLinux::ShowMessageBox(const char* text, const char* caption, int type) {
    if (!view) return kNoAnswer;
    // kMBOk and unknown types show only the default button.
    const char* buttons[3] = {kDefaultButton, nullptr, nullptr};
    switch (type) {
    case kMBOkCancel:
        buttons[1] = "Cancel";
        break;
    case kMBYesNoCancel:
        buttons[0] = "Yes";
        buttons[1] = "No";
        buttons[2] = "Cancel";
        break;
    case kMBYesNo:
        buttons[0] = "Yes";
        buttons[1] = "No";
        break;
    default:
        break;
    }
    // Button index 0 gives kDefaultAnswer, 1 gives kAlternateAnswer and 2 gives kOtherAnswer. Any
    // other result, such as a dismissed alert, gives kNoAnswer.
    switch (view->ShowAlert(text, caption, buttons)) {
    case 0:
        return kDefaultAnswer;
    case 1:
        return kAlternateAnswer;
    case 2:
        return kOtherAnswer;
    default:
        return kNoAnswer;
    }
}

IPopupMenu* IGraphicsLinux::CreateIPopupMenu(IPopupMenu* menu, IRECT* r) {
    // Mouse capture is released even when no menu can be shown.
    ReleaseMouseCapture();
    if (!view || !menu || !r) return nullptr;
    MenuChoice choice;
    if (!view->ChooseFromMenu(menu, ToView(*r, Height()), &choice) || !choice.menu) return nullptr;
    IPopupMenuItem* item = choice.menu->GetItem(choice.position);
    // Only what a user can choose: no separator, no disabled item, none that opens a sub-menu.
    if (!item || item->GetIsSeparator() || !item->GetEnabled() || item->GetSubmenu()) return nullptr;
    // The chosen id is set on the menu that holds the item and on the top menu, so a caller
    // holding either one can read it.
    choice.menu->SetChosenItemIdx(item->GetId());
    choice.menu->getFirstMenu()->SetChosenItemIdx(item->GetId());
    return choice.menu;
}

void IGraphicsLinux::CreateTextEntry(IControl* c, IText* txt, IRECT* r, const char* str, IParam* p) {
    if (!view || !c || !r) return;
    view->OpenTextEntry(c, txt, ToView(*r, Height()), str, p);
}

bool IGraphicsLinux::OpenURL(const char* url, const char*, const char*, const char*) {
    if (!view || !url) return false;
    return view->OpenURL(url);
}
