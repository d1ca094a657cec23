// Stand-in for the Objective-C side of an Audio Unit's Cocoa view: the view-factory class
// (AUCocoaUIBase) and the class lookup that finds it by name in the plug-in's library.
#pragma once

#include "AudioUnit.h"

#ifdef __cplusplus
extern "C" {
#endif

// The editor's view as the window layer knows it.
typedef struct NSView NSView;
typedef struct NSSize {
    double width;
    double height;
} NSSize;

// One view-factory class: its name and its methods, self being what init made.
typedef struct AUCocoaUIBaseClass {
    const char* name;
    // alloc and init: a new object, freed by release.
    void* (*init)(void);
    void (*release)(void* self);
    // The editor's view for the unit, or null when the unit has no editor.
    NSView* (*uiViewForAudioUnit)(void* self, AudioUnit unit, NSSize size);
    unsigned (*interfaceVersion)(void* self);
    // The caller releases it.
    CFStringRef (*description)(void* self);
} AUCocoaUIBaseClass;

// What a plug-in library exports as "objc_getClass": its class of that name, or null.
typedef const AUCocoaUIBaseClass* (*ObjCClassLookupProc)(const char* name);

#ifdef __cplusplus
}
#endif
