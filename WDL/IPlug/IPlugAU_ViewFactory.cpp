#include "IPlugAU_ViewFactory.h"

#include "IGraphicsLinux.h"

#include <new>
#include <string>

void* IPlugAUViewFactory::Init() {
    return new (std::nothrow) IPlugAUViewFactory;
}

void IPlugAUViewFactory::Release(void* self) {
    delete static_cast<IPlugAUViewFactory*>(self);
}

NSView* IPlugAUViewFactory::UIViewForAudioUnit(void* self, AudioUnit unit, NSSize) {
    IPlugAUViewFactory* factory = static_cast<IPlugAUViewFactory*>(self);
    if (!factory) return nullptr;
    factory->mPlug = static_cast<IPlugAU*>(GetComponentInstanceStorage(unit));
    IGraphics* editor = factory->mPlug ? factory->mPlug->GetGUI() : nullptr;
    return editor ? static_cast<NSView*>(editor->OpenWindow(nullptr)) : nullptr;
}

void IPlugAURegisterBundle(const char* bundleID, const char* libraryPath) {
    if (!bundleID || !libraryPath) return;
    std::string folder(libraryPath);
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    // X/Contents/<arch>: the bundle is X.
    const size_t archSlash = folder.rfind('/');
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
    std::string folder(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(path),
                                                                             kCFStringEncodingUTF8)) +
                           1,
                       '\0');
    const bool ok =
        CFStringGetCString(path, &folder[0], static_cast<CFIndex>(folder.size()), kCFStringEncodingUTF8);
    CFRelease(path);
    if (!ok) return "";
    folder.resize(std::strlen(folder.c_str()));
    return folder + "/Contents/Resources";
}

IGraphicsLinux* IPlugAUMakeGraphics(IPlugAU* plug, const char* bundleID, int width, int height, int fps) {
    auto* graphics = new IGraphicsLinux(plug, width, height, fps);
    graphics->SetResourceDir(IPlugAUBundleResourceDir(bundleID).c_str());
    return graphics;
}
