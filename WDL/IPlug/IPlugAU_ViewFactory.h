// The Cocoa view factory of an Audio Unit build and the C exports of its library: the two
// component entries and the class lookup that finds the view factory by name.
#pragma once

#include "IPlugAU.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

class IGraphics;
class IGraphicsLinux;

// One view-factory object: the plug-in whose view it made.
struct IPlugAUViewFactory {
    IPlugAU* mPlug = nullptr;

    static void* Init();
    static void Release(void* self);
    // The editor's view, or null when the plug-in has none. The size is ignored.
    static NSView* UIViewForAudioUnit(void* self, AudioUnit unit, NSSize size);
    static unsigned InterfaceVersion(void*) { return 0; }
};

// Registers, at load, the folder of the bundle that holds the library at libraryPath under
// bundleID: the bundle folder X of a library inside X/Contents/<arch>/, else the library's folder.
void IPlugAURegisterBundle(const char* bundleID, const char* libraryPath);
// The resource folder of the bundle registered under bundleID, its Contents/Resources; "" when no
// bundle has that identifier.
std::string IPlugAUBundleResourceDir(const char* bundleID);
// The editor surface of an Audio Unit build: its resources are those of the bundle with bundleID.
IGraphicsLinux* IPlugAUMakeGraphics(IPlugAU* plug, const char* bundleID, int width, int height, int fps);
// Each Audio Unit build's own editor surface, made for the plug-in's editor.
IGraphics* MakeGraphics(IPlugAU* plug, int width, int height, int fps);

#define IPLUG_AU_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the exports of an Audio Unit library: ENTRY and VIEW_ENTRY (the component entries),
// objc_getClass (the view factory VIEW_CLASS, described as DESCRIPTION), and what happens when
// the library loads: the bundle BUNDLE_ID is registered and MAKE_PLUG becomes the entry's factory.
#define IPLUG_AU_LIBRARY(ENTRY, VIEW_ENTRY, VIEW_CLASS, DESCRIPTION, BUNDLE_ID, MAKE_PLUG)                   \
    IPLUG_AU_EXPORT OSStatus ENTRY(ComponentParameters* params, void* storage) {                             \
        return IPlugAU::IPlugAUEntry(params, storage);                                                       \
    }                                                                                                        \
    IPLUG_AU_EXPORT OSStatus VIEW_ENTRY(ComponentParameters* params, void* storage) {                        \
        return IPlugAU::IPlugAUCarbonViewEntry(params, storage);                                             \
    }                                                                                                        \
    IPLUG_AU_EXPORT const AUCocoaUIBaseClass* objc_getClass(const char* name) {                              \
        static const AUCocoaUIBaseClass viewClass = {                                                        \
            VIEW_CLASS,                                                                                      \
            IPlugAUViewFactory::Init,                                                                        \
            IPlugAUViewFactory::Release,                                                                     \
            IPlugAUViewFactory::UIViewForAudioUnit,                                                          \
            IPlugAUViewFactory::InterfaceVersion,                                                            \
            [](void*) {                                                                                      \
                return CFStringCreateWithCString(kCFAllocatorDefault, DESCRIPTION, kCFStringEncodingUTF8);   \
            },                                                                                               \
        };                                                                                                   \
        return name && std::strcmp(name, viewClass.name) == 0 ? &viewClass : nullptr;                        \
    }                                                                                                        \
    __attribute__((constructor)) static void IPlugAURegisterThisBundle() {                                   \
        IPlugAU::SetMakePlug([]() -> IPlugAU* { return MAKE_PLUG(); });                                      \
        Dl_info self{};                                                                                      \
        if (dladdr(reinterpret_cast<void*>(&ENTRY), &self) && self.dli_fname)                                \
            IPlugAURegisterBundle(BUNDLE_ID, self.dli_fname);                                                \
    }
