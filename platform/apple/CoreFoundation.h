// Stand-in for CoreFoundation: reference-counted strings, numbers, data, dictionaries, arrays,
// file URLs and bundles, as far as the Audio Unit bindings and their hosts use them.
#pragma once

#include "MacTypes.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const void* CFTypeRef;
typedef unsigned long CFTypeID;
typedef long CFIndex;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFData* CFDataRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef const struct __CFArray* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFBundle* CFBundleRef;
typedef CFTypeRef CFPropertyListRef;
typedef UInt32 CFStringEncoding;

#define kCFAllocatorDefault ((CFAllocatorRef)0)

enum { kCFStringEncodingUTF8 = 0x08000100 };

typedef enum { kCFNumberSInt32Type = 3, kCFNumberFloat64Type = 6 } CFNumberType;

typedef enum { kCFURLPOSIXPathStyle = 0 } CFURLPathStyle;

// Element callbacks: a null retain or release leaves elements alone.
typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    const void* copyDescription;
    const void* equal;
} CFArrayCallBacks;

typedef struct {
    CFIndex version;
    const void* retain;
    const void* release;
    const void* copyDescription;
    const void* equal;
    const void* hash;
} CFDictionaryKeyCallBacks;

typedef struct {
    CFIndex version;
    const void* retain;
    const void* release;
    const void* copyDescription;
    const void* equal;
} CFDictionaryValueCallBacks;

// Elements and values that are CF objects, retained while held.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);

CFTypeID CFStringGetTypeID(void);
CFTypeID CFNumberGetTypeID(void);
CFTypeID CFDataGetTypeID(void);
CFTypeID CFDictionaryGetTypeID(void);
CFTypeID CFArrayGetTypeID(void);
CFTypeID CFURLGetTypeID(void);
CFTypeID CFBundleGetTypeID(void);

// Null for a null text or one that is not valid UTF-8.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// Copies the text and its terminator; false (and buffer "" when it holds a byte) when it does not fit.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The length in UTF-16 units, as CoreFoundation counts.
CFIndex CFStringGetLength(CFStringRef string);
// The most bytes length UTF-16 units can take in the encoding, without the terminator.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// A constant string: never freed, and retain and release do nothing to it.
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// Converts to the asked type; false when the number cannot be stored exactly in it.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);

// Keys are strings, compared by their text; keys and values are retained while held.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CFIndex CFArrayGetCount(CFArrayRef array);
// Null outside the array.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);

// Bundles live as long as the process; they are not counted among the live objects.
CFBundleRef CFBundleGetMainBundle(void);
// Null when no bundle with that identifier is known.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
// Null for a main bundle whose host set no identifier.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Null when the bundle has no folder (the main bundle here).
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);

// What this stand-in adds for its hosts and tests.
// The identifier of the process's main bundle, as a host application would carry it.
void CFBundleSetMainBundleIdentifier(const char* identifier);
// Makes the bundle with this identifier known, in this folder; a second call moves it (a test's override).
void CFBundleRegisterFolder(const char* identifier, const char* folder);
// Forgets the bundle's folder: the identifier then names no bundle.
void CFBundleUnregister(const char* identifier);
// The CF objects alive in the process, constants and bundles not counted.
long CFGetLiveObjectCount(void);

#ifdef __cplusplus
}
#endif
