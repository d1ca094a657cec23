/*
 * Runs the editor view's lifecycle: attached opens the graphics window inside the host's parent
 * and registers the view's event and timer handlers on the run loop that the plug frame offers,
 * and removed and the destructor undo that. The X connection's descriptor drives OnEvents and the
 * timer drives OnTimer, and both pass on the plug-in's host notifications. mOpen gates every
 * access to the window, and the two registration flags record what is on the run loop, so
 * unregistering only touches handlers that were actually registered.
 */
#include "IPlugVST3View.h"

#include "IGraphicsLinux.h"
#include "IPlugVST3.h"
#include "X11View.h"

#include <cstring>

using namespace Steinberg;

IPlugVST3View::IPlugVST3View(IPlugVST3* plug) : mPlug(plug) {
    // The reference is released last in the destructor, so mPlug stays valid in every method.
    mPlug->addRef();
    mPlug->AddView(this);
}

IPlugVST3View::~IPlugVST3View() {
    // The editor closes before RemoveView and release so OnGUIClose still reaches a live plug-in;
    // the unregister after it covers a view whose editor closed itself while its timer stayed
    // registered.
    if (mOpen) removed();
    UnregisterFromRunLoop();
    mPlug->RemoveView(this);
    mPlug->release();
}

IGraphics* IPlugVST3View::Graphics() const {
    return mPlug->GetGUI();
}

X11View* IPlugVST3View::Window() const {
    IGraphics* graphics = Graphics();
    // Null unless the editor is open and its backend is an X11View; any other backend also yields
    // null through the dynamic_cast.
    return graphics && mOpen ? dynamic_cast<X11View*>(static_cast<ViewBackend*>(graphics->GetWindow()))
                             : nullptr;
}

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type) {
    if (!Graphics()) return kResultFalse;
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type) {
    IGraphics* graphics = Graphics();
    if (!graphics || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    // A second attached closes the previous editor first, so only one window is ever open.
    if (mOpen) removed();
    // A view factory already set on the graphics is kept; the X11 one is installed only when there
    // is none.
    if (auto* linux = dynamic_cast<IGraphicsLinux*>(graphics); linux && !linux->HasViewFactory())
        linux->SetViewFactory([](IGraphicsLinux* g, void* window) -> std::unique_ptr<ViewBackend> {
            return X11View::Open(g, window);
        });
    // On failure mOpen stays false and nothing is registered.
    if (!graphics->OpenWindow(parent)) return kResultFalse;
    mOpen = true;
    CPluginView::attached(parent, type);
    mRect = ViewRect{0, 0, graphics->Width(), graphics->Height()};
    // This needs a frame; a frame set after attaching registers through setFrame instead.
    RegisterOnRunLoop();
    mPlug->OnGUIOpen();
    return kResultOk;
}

tresult IPlugVST3View::removed() {
    UnregisterFromRunLoop();
    CloseEditor();
    return CPluginView::removed();
}

void IPlugVST3View::CloseEditor() {
    // Only the event handler comes off here; the timer stays until removed. mKeys is dropped
    // because it was made on this graphics.
    if (mRunLoop && mEventHandlerRegistered) mRunLoop->unregisterEventHandler(&mEventHandler);
    mEventHandlerRegistered = false;
    mKeys.reset();
    if (IGraphics* graphics = Graphics(); graphics && mOpen) {
        mPlug->OnGUIClose();
        graphics->CloseWindow();
    }
    mOpen = false;
}

tresult IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16) {
    IGraphics* graphics = Graphics();
    if (!graphics || !mOpen) return kResultFalse;
    const int code = ViewKey::FromVST3(key, keyCode);
    if (X11View* window = Window()) return window->Input().Key(code) ? kResultTrue : kResultFalse;
    // Without an X11 window the key goes to a ViewInput made on first use and kept until the
    // editor closes.
    if (!mKeys) mKeys = std::make_unique<ViewInput>(graphics);
    return mKeys->Key(code) ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::getSize(ViewRect* size) {
    IGraphics* graphics = Graphics();
    if (!graphics || !size) return kResultFalse;
    *size = ViewRect{0, 0, graphics->Width(), graphics->Height()};
    return kResultOk;
}

tresult IPlugVST3View::onSize(ViewRect* newSize) {
    if (!Graphics()) return kResultFalse;
    // Notifications go out even for a null rectangle.
    mPlug->DeliverHostNotifications();
    if (!newSize) return kResultOk;
    mRect = *newSize;
    // Only a change requested through resize reaches OnWindowResize; a size the host imposes on
    // its own does not.
    if (mResizePending) {
        mResizePending = false;
        mPlug->OnWindowResize();
    }
    return kResultOk;
}

tresult IPlugVST3View::setFrame(IPlugFrame* frame) {
    // A different frame may bring a different run loop, so the handlers leave the old one before
    // the frame is replaced; the same frame keeps its registrations.
    if (frame != mPlugFrame.get()) UnregisterFromRunLoop();
    CPluginView::setFrame(frame);
    if (!Graphics()) return kResultFalse;
    if (mOpen) RegisterOnRunLoop();
    return kResultOk;
}

void IPlugVST3View::resize(int w, int h) {
    if (!mPlugFrame) return;
    // Set before resizeView, because the host may call onSize from inside it.
    mResizePending = true;
    ViewRect rect{0, 0, w, h};
    mPlugFrame->resizeView(this, &rect);
}

void IPlugVST3View::OnEvents() {
    if (X11View* window = Window()) window->DrainEvents();
    mPlug->DeliverHostNotifications();
}

void IPlugVST3View::OnTimer() {
    if (X11View* window = Window()) {
        window->Update();
        // The host destroyed our parent, or the X server went: the editor closes, the timer
        // stays for the host's notifications until removed.
        if (window->Closed()) CloseEditor();
    } else if (auto* linux = dynamic_cast<IGraphicsLinux*>(Graphics()); linux && mOpen) {
        linux->OnTimer();
    }
    mPlug->DeliverHostNotifications();
}

void IPlugVST3View::RegisterOnRunLoop() {
    if (!mRunLoop) {
        if (!mPlugFrame) return;
        // The run loop is looked up once and cached until UnregisterFromRunLoop.
        mRunLoop = queryAs<Linux::IRunLoop>(mPlugFrame.get());
        if (!mRunLoop) return;
    }
    // An editor that closed itself left the timer registered.
    if (X11View* window = Window(); window && !mEventHandlerRegistered)
        mEventHandlerRegistered =
            mRunLoop->registerEventHandler(&mEventHandler, window->Descriptor()) == kResultOk;
    // The timer is registered even without an X11 window; only a kResultOk counts as registered,
    // so a failed registration is never undone.
    if (!mTimerRegistered) mTimerRegistered = mRunLoop->registerTimer(&mTimerHandler, kTimerMs) == kResultOk;
}

void IPlugVST3View::UnregisterFromRunLoop() {
    if (!mRunLoop) return;
    if (mEventHandlerRegistered) mRunLoop->unregisterEventHandler(&mEventHandler);
    if (mTimerRegistered) mRunLoop->unregisterTimer(&mTimerHandler);
    mEventHandlerRegistered = mTimerRegistered = false;
    mRunLoop.reset();
}

bool IPlugVST3View::isTypeOf(const char* name, bool askBaseClass) const {
    return (name && std::strcmp(name, "IPlugVST3View") == 0) ||
           (askBaseClass && CPluginView::isTypeOf(name, true));
}

tresult IPlugVST3View::EventHandler::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // The handlers are members of the view with fixed counts, so handing out this needs no
    // reference counting.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::IEventHandler::iid)) {
        *obj = static_cast<Linux::IEventHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult IPlugVST3View::TimerHandler::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::ITimerHandler::iid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
