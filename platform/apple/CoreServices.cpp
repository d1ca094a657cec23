// Stand-in for the Component Manager and the system-version query of CoreServices.
#include "CoreServices.h"

#include <new>

namespace {
// Answers as Mac OS X 10.6.8 would, the first system every Audio Unit view path here supports.
constexpr SInt32 kSystemVersion = 0x1068;
} // namespace

void SetComponentInstanceStorage(ComponentInstance instance, void* storage) {
    // A null instance is ignored, as the getter answers null for it.
    if (instance) instance->storage = storage;
}

void* GetComponentInstanceStorage(ComponentInstance instance) {
    return instance ? instance->storage : nullptr;
}

OSErr GetComponentInfo(Component component, ComponentDescription* description, void*, void*, void*) {
    // Only the description is kept; the other out-parameters are never written.
    if (!component) return invalidComponentID;
    if (description) *description = component->description;
    return noErr;
}

OSStatus OpenComponentWithEntry(const ComponentDescription* description, ComponentRoutineProcPtr entry,
                                ComponentInstance* instance) {
    if (!description || !entry || !instance) return paramErr;
    *instance = nullptr;
    // Storage starts null; the entry's open call can set it through SetComponentInstanceStorage.
    ComponentInstance record = new (std::nothrow) ComponentInstanceRecord{*description, nullptr, entry};
    if (!record) return badComponentSelector;
    // The open call gets the instance itself as its only argument slot.
    uintptr_t self = ComponentArg(record);
    OSStatus status = CallComponentDispatch(record, kComponentOpenSelect, &self, 1);
    // On failure the record is freed and *instance stays null, so the caller has nothing to close.
    if (status != noErr) {
        delete record;
        return status;
    }
    *instance = record;
    return noErr;
}

OSStatus CloseComponent(ComponentInstance instance) {
    if (!instance) return invalidComponentID;
    uintptr_t self = ComponentArg(instance);
    OSStatus status = CallComponentDispatch(instance, kComponentCloseSelect, &self, 1);
    // The record is freed whatever the close call answers; its status is passed on.
    delete instance;
    return status;
}

OSStatus CallComponentDispatch(ComponentInstance instance, SInt16 what, const uintptr_t* args, int nArgs) {
    if (!instance || !instance->entry) return invalidComponentID;
    // At most 8 slots, so paramSize is at most 64 bytes and fits its UInt8.
    if (nArgs < 0 || nArgs > kComponentMaxParams || (nArgs > 0 && !args)) return paramErr;
    ComponentParameters p{};
    p.what = what;
    p.paramSize = static_cast<UInt8>(nArgs * sizeof(uintptr_t));
    for (int i = 0; i < nArgs; ++i)
        p.params[i] = args[i];
    // The entry receives the current storage, so storage set during open reaches every later call.
    return instance->entry(&p, instance->storage);
}

OSStatus CallComponentVersion(ComponentInstance instance) {
    return CallComponentDispatch(instance, kComponentVersionSelect, nullptr, 0);
}

OSStatus CallComponentCanDo(ComponentInstance instance, SInt16 selector) {
    // Casting to SInt32 sign-extends the negative built-in selectors into the slot.
    uintptr_t arg = ComponentArg(static_cast<SInt32>(selector));
    return CallComponentDispatch(instance, kComponentCanDoSelect, &arg, 1);
}

OSErr Gestalt(OSType selector, SInt32* response) {
    // Only the system-version selector is answered; *response is left unchanged for any other.
    if (!response) return paramErr;
    if (selector != gestaltSystemVersion) return -5551; // gestaltUndefSelectorErr
    *response = kSystemVersion;
    return noErr;
}
