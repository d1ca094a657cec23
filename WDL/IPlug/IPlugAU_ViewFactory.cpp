/*
 * Builds the editor's window for an Audio Unit host and finds the bundle folders its resources
 * come from. UIViewForAudioUnit takes the plug-in from the unit's instance storage and gives its
 * editor a view factory that builds an IPlugAUCocoaView of the editor's size. It then returns the
 * view the editor opens. That view turns window events into mouse presses, releases and moves in
 * editor coordinates, carrying the modifier state. IPlugAURegisterBundle registers a library's
 * bundle folder at load, and IPlugAUBundleResourceDir later finds it again by identifier so the
 * editor gets its resource folder.
 */
#include "IPlugAU_ViewFactory.h"

#include "HeadlessView.h"
#include "IGraphicsLinux.h"

#include <memory>
#include <new>
#include <string>

namespace {

// The editor's view in a host's window: the window system's events go to the editor through the
// view's event mapping; menus, text fields and alerts stay headless.
class IPlugAUCocoaView : public NSView, public HeadlessView {
public:
    IPlugAUCocoaView(IGraphics* graphics, int w, int h)
        : NSView{NSSize{double(w), double(h)}, &IPlugAUCocoaView::HandleEvent},
          HeadlessView(graphics, nullptr, w, h) {}

    // The headless size changes first, then the frame the host sees, so both report w by h.
    void Resize(int w, int h) override {
        HeadlessView::Resize(w, h);
        frameSize = NSSize{double(w), double(h)};
    }

private:
    // Only these four modifier flags become ViewMod bits; any other flag is dropped.
    static unsigned State(unsigned long flags) {
        unsigned state = 0;
        if (flags & NSEventModifierFlagShift) state |= ViewMod::kShift;
        if (flags & NSEventModifierFlagControl) state |= ViewMod::kControl;
        if (flags & NSEventModifierFlagOption) state |= ViewMod::kAlt;
        if (flags & NSEventModifierFlagCommand) state |= ViewMod::kSuper;
        return state;
    }

    // The constructor registers this as the view's event handler, so self is the IPlugAUCocoaView
    // that passed it.
    static void HandleEvent(NSView* self, const NSEvent* event) {
        auto* view = static_cast<IPlugAUCocoaView*>(self);
        int x = 0, y = 0;
        // The position is converted with the view's current height, so a resize before the event
        // changes the mapping.
        ViewInput::ViewToEditor(event->locationInView.x, event->locationInView.y, view->Height(), &x, &y);
        const unsigned state = State(event->modifierFlags);
        // A triple or longer click still counts as a double click.
        const int clicks = event->clickCount >= 2 ? 2 : 1;
        ViewInput& input = view->Input();
        // Button 1 is the left mouse button and 3 the right. Event types not listed here, such as
        // keys or other buttons, are ignored.
        switch (event->type) {
        case NSEventTypeLeftMouseDown:
            input.PressCounted(1, state, clicks, x, y);
            break;
        case NSEventTypeRightMouseDown:
            input.PressCounted(3, state, clicks, x, y);
            break;
        case NSEventTypeLeftMouseUp:
            input.Release(1, state, x, y);
            break;
        case NSEventTypeRightMouseUp:
            input.Release(3, state, x, y);
            break;
        case NSEventTypeMouseMoved:
            input.Move(state, x, y);
            break;
        case NSEventTypeLeftMouseDragged:
            input.Move(state | ViewMod::kButton1, x, y);
            break;
        case NSEventTypeRightMouseDragged:
            input.Move(state | ViewMod::kButton3, x, y);
            break;
        }
    }
};

} // namespace

void* IPlugAUViewFactory::Init() {
    // With nothrow, a failed allocation returns null instead of throwing into the host;
    // UIViewForAudioUnit checks for a null factory.
    return new (std::nothrow) IPlugAUViewFactory;
}

void IPlugAUViewFactory::Release(void* self) {
    delete static_cast<IPlugAUViewFactory*>(self);
}

NSView* IPlugAUViewFactory::UIViewForAudioUnit(void* self, AudioUnit unit, NSSize) {
    IPlugAUViewFactory* factory = static_cast<IPlugAUViewFactory*>(self);
    if (!factory) return nullptr;
    // The factory keeps the plug-in of the last unit it made a view for.
    factory->mPlug = static_cast<IPlugAU*>(GetComponentInstanceStorage(unit));
    auto* editor = dynamic_cast<IGraphicsLinux*>(factory->mPlug ? factory->mPlug->GetGUI() : nullptr);
    if (!editor) return nullptr;
    // The factory is set once per editor, and later calls reuse it. An editor that already had
    // another factory keeps that one.
    if (!editor->HasViewFactory())
        editor->SetViewFactory([](IGraphicsLinux* graphics, void*) -> std::unique_ptr<ViewBackend> {
            return std::make_unique<IPlugAUCocoaView>(graphics, graphics->Width(), graphics->Height());
        });
    auto* view = static_cast<ViewBackend*>(editor->OpenWindow(nullptr));
    // This yields null when the opened backend is not an IPlugAUCocoaView, for example when
    // another view factory built it.
    return dynamic_cast<IPlugAUCocoaView*>(view);
}

void IPlugAURegisterBundle(const char* bundleID, const char* libraryPath) {
    if (!bundleID || !libraryPath) return;
    std::string folder(libraryPath);
    const size_t slash = folder.rfind('/');
    // Example: "/a/b.component/Contents/MacOS/lib.dylib" gives "/a/b.component/Contents/MacOS"
    // here, then "/a/b.component" below. A path with no slash gives ".", and "/lib.dylib" gives
    // "/".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    // X/Contents/<arch>: the bundle is X.
    const size_t archSlash = folder.rfind('/');
    // Requiring archSlash >= 9 keeps the compare from starting before the string's first
    // character.
    if (archSlash != std::string::npos && archSlash >= 9 &&
        folder.compare(archSlash - 9, 9, "/Contents") == 0)
        folder = folder.substr(0, archSlash - 9);
    CFBundleRegisterFolder(bundleID, folder.c_str());
}

std::string IPlugAUBundleResourceDir(const char* bundleID) {
    if (!bundleID) return "";
    CFStringRef id = CFStringCreateWithCString(kCFAllocatorDefault, bundleID, kCFStringEncodingUTF8);
    CFBundleRef bundle = id ? CFBundleGetBundleWithIdentifier(id) : nullptr;
    if (id) CFRelease(id);
    CFURLRef url = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
    if (!url) return "";
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    if (!path) return "";
    // The buffer is sized to the longest UTF-8 form plus the terminator, then cut at the first NUL
    // after the copy.
    std::string folder(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(path),
                                                                             kCFStringEncodingUTF8)) +
                           1,
                       '\0');
    const bool ok =
        CFStringGetCString(path, &folder[0], static_cast<CFIndex>(folder.size()), kCFStringEncodingUTF8);
    CFRelease(path);
    if (!ok) return "";
    folder.resize(std::strlen(folder.c_str()));
    // The resource folder is found from the bundle URL, not from the library path.
    return folder + "/Contents/Resources";
}

IGraphicsLinux* IPlugAUMakeGraphics(IPlugAU* plug, const char* bundleID, int width, int height, int fps) {
    auto* graphics = new IGraphicsLinux(plug, width, height, fps);
    graphics->SetResourceDir(IPlugAUBundleResourceDir(bundleID).c_str());
    return graphics;
}
