// Stand-in for the Component Manager and the system-version query of CoreServices: component
// descriptions, instance records with their storage, and the parameter block of a call.
#pragma once

#include "MacTypes.h"

#ifdef __cplusplus
#include <cstring>
#include <type_traits>
extern "C" {
#endif

typedef struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
} ComponentDescription;

// The slots of one call: one pointer-sized slot per argument after the instance, in the order
// of the host call. A pointer or an integer is stored as its value (integers sign- or
// zero-extended); a Float32 as its bit pattern in the low 4 bytes.
enum { kComponentMaxParams = 8 };
typedef struct ComponentParameters {
    UInt8 flags;
    // Bytes of params in use: 8 per argument.
    UInt8 paramSize;
    SInt16 what;
    UInt32 padding;
    uintptr_t params[kComponentMaxParams];
} ComponentParameters;

typedef OSStatus (*ComponentRoutineProcPtr)(ComponentParameters* params, void* storage);

// One open component: what it is, the storage its open call set and its entry.
typedef struct ComponentInstanceRecord {
    ComponentDescription description;
    void* storage;
    ComponentRoutineProcPtr entry;
} ComponentInstanceRecord;
typedef ComponentInstanceRecord* ComponentInstance;
typedef ComponentInstance Component;

enum {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
};

// The status of a selector a component does not handle, (OSStatus)0x80008002.
enum { badComponentSelector = (OSStatus)0x80008002 };
enum { invalidComponentID = -3000 };

void SetComponentInstanceStorage(ComponentInstance instance, void* storage);
void* GetComponentInstanceStorage(ComponentInstance instance);
// The description the instance was opened with; name, info and icon are not kept (null is left alone).
OSErr GetComponentInfo(Component component, ComponentDescription* description, void* name, void* info,
                       void* icon);

// Makes an instance record and calls the entry's open selector with it; on success *instance
// is the open instance. A failed open frees the record and answers the entry's status.
OSStatus OpenComponentWithEntry(const ComponentDescription* description, ComponentRoutineProcPtr entry,
                                ComponentInstance* instance);
// Calls the close selector and frees the record.
OSStatus CloseComponent(ComponentInstance instance);
// Calls selector what of the instance's entry with the given argument slots.
OSStatus CallComponentDispatch(ComponentInstance instance, SInt16 what, const uintptr_t* args, int nArgs);
OSStatus CallComponentVersion(ComponentInstance instance);
OSStatus CallComponentCanDo(ComponentInstance instance, SInt16 selector);

// The system version as 0xMMmb (10.6.8 is 0x1068).
enum { gestaltSystemVersion = 0x73797376 /* 'sysv' */ };
OSErr Gestalt(OSType selector, SInt32* response);

#ifdef __cplusplus
}

// Both sides of a call store and read the slots through these.
template <class T> uintptr_t ComponentArg(T value) {
    static_assert(sizeof(T) <= sizeof(uintptr_t), "one slot per argument");
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_floating_point<T>::value) {
        uintptr_t slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        return slot;
    } else {
        return static_cast<uintptr_t>(value);
    }
}

// Slot i of the call as T; 0 when the call carries fewer arguments.
template <class T> T ComponentParam(const ComponentParameters* p, int i) {
    if (i < 0 || i >= kComponentMaxParams || static_cast<unsigned>(i + 1) * sizeof(uintptr_t) > p->paramSize)
        return T();
    uintptr_t slot = p->params[i];
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<T>(slot);
    } else if constexpr (std::is_floating_point<T>::value) {
        T value;
        std::memcpy(&value, &slot, sizeof value);
        return value;
    } else {
        return static_cast<T>(slot);
    }
}

static_assert(sizeof(ComponentDescription) == 20, "ComponentDescription is 20 bytes");
#endif
