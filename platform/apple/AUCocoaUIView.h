// Stand-in for the Objective-C side of an Audio Unit's Cocoa view: the view-factory class
// (AUCocoaUIBase) and the class lookup that finds it by name in the plug-in's library.
#pragma once

#include "AudioUnit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NSSize {
    double width;
    double height;
} NSSize;
typedef struct NSPoint {
    double x;
    double y;
} NSPoint;

// The mouse events the window system hands a view, with AppKit's values.
typedef enum NSEventType {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
} NSEventType;

// Modifier flags of an event, with AppKit's values.
enum {
    NSEventModifierFlagShift = 1u << 17,
    NSEventModifierFlagControl = 1u << 18,
    NSEventModifierFlagOption = 1u << 19,
    NSEventModifierFlagCommand = 1u << 20,
};

// An event at a point of the view (origin bottom-left): its click count counts presses of one
// button close in time and place, as the window system counts them.
typedef struct NSEvent {
    NSEventType type;
    NSPoint locationInView;
    long clickCount;
    unsigned long modifierFlags;
} NSEvent;

// The editor's view as the window system knows it: its size, and what the window system calls
// with each event in the view.
typedef struct NSView {
    NSSize frameSize;
    void (*handleEvent)(struct NSView* self, const NSEvent* event);
} NSView;

// The window system hands an event to the view under it.
static inline void NSViewHandleEvent(NSView* view, const NSEvent* event) {
    if (view && view->handleEvent && event) view->handleEvent(view, event);
}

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
