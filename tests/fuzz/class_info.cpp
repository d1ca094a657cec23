// Fuzz target for the Audio Unit class-info dictionary as a saved project hands it back: the bytes
// choose, for each key, whether it is there and with which value type (number whole or not, in
// range or not, string, data, dictionary), and the "data" bytes; the dictionary is set through the
// unit's entry. A refused dictionary must change nothing, and the unit must neither crash nor
// release what it was handed.
#include "FuzzInput.h"

#include "au/TestPlugAU.h"

#include <cstdint>
#include <string>

namespace {

const char* const kKeys[] = {"version", "type", "subtype", "manufacturer", "name", "data"};

const ComponentDescription kDescription{0x61756678 /* 'aufx' */, TestPlugAU::kUniqueId, TestPlugAU::kMakerId,
                                        0, 0};

// The value the input asks for, or null for no key; the unit's own value is one choice.
CFTypeRef makeValue(FuzzInput& in, CFDictionaryRef own, CFStringRef key) {
    switch (in.below(8)) {
    case 0:
        return nullptr;
    case 1:
    case 2: {
        CFTypeRef value = CFDictionaryGetValue(own, key);
        if (value) CFRetain(value);
        return value;
    }
    case 3: {
        const SInt32 v = in.i32();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v);
    }
    case 4: {
        const Float64 v = in.f64();
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &v);
    }
    case 5: {
        const std::string text = in.bytes(in.below(32));
        return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
    }
    case 6: {
        const std::string bytes = in.bytes(in.below(256, 2));
        return CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                            static_cast<CFIndex>(bytes.size()));
    }
    default:
        return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks);
    }
}

CFPropertyListRef getState(AudioUnit unit) {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    const OSStatus status =
        AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size);
    FUZZ_CHECK(status == noErr && state, "get state %d", static_cast<int>(status));
    return state;
}

std::string dataOf(CFPropertyListRef state) {
    CFDataRef data =
        static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("data")));
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
}

// The identity a dictionary must carry before anything is restored from it: the four numbers as
// whole SInt32 values, the unit's own type, subtype and manufacturer, and a name that is a string.
bool identityHolds(CFPropertyListRef handed, CFDictionaryRef own) {
    if (CFGetTypeID(handed) != CFDictionaryGetTypeID()) return false;
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(handed);
    for (const char* name : {"version", "type", "subtype", "manufacturer"}) {
        CFStringRef key = __CFStringMakeConstantString(name);
        CFTypeRef value = CFDictionaryGetValue(dict, key);
        SInt32 v = 0, mine = 0;
        if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
            !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &v))
            return false;
        CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(own, key)), kCFNumberSInt32Type,
                         &mine);
        if (std::strcmp(name, "version") != 0 && v != mine) return false;
    }
    CFTypeRef name = CFDictionaryGetValue(dict, CFSTR("name"));
    return name && CFGetTypeID(name) == CFStringGetTypeID();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool factorySet =
        (IPlugAU::SetMakePlug([]() -> IPlugAU* { return new TestPlugAU(); }), true);
    (void)factorySet;
    FuzzInput in(bytes, size);
    AudioUnit unit = nullptr;
    FUZZ_CHECK(OpenComponentWithEntry(&kDescription, IPlugAU::IPlugAUEntry, &unit) == noErr, "open");
    const long liveBefore = CFGetLiveObjectCount();

    CFPropertyListRef own = getState(unit);
    const std::string before = dataOf(own);
    CFPropertyListRef handed = nullptr;
    if (in.below(16) == 0) {
        handed = CFStringCreateWithCString(kCFAllocatorDefault, "not a dictionary", kCFStringEncodingUTF8);
    } else {
        CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (const char* name : kKeys) {
            CFStringRef key = __CFStringMakeConstantString(name);
            if (CFTypeRef value = makeValue(in, static_cast<CFDictionaryRef>(own), key)) {
                CFDictionarySetValue(dict, key, value);
                CFRelease(value);
            }
        }
        if (in.flag()) CFDictionarySetValue(dict, CFSTR("extra"), CFSTR("ignored"));
        handed = dict;
    }
    const OSStatus status = AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                 0, &handed, sizeof handed);
    FUZZ_CHECK(status == noErr || status == kAudioUnitErr_InvalidPropertyValue, "set state %d",
               static_cast<int>(status));
    // Still the caller's: it must be alive and whole to be released here.
    FUZZ_CHECK(CFGetRetainCount(handed) == 1, "the unit kept or released the dictionary");
    CFPropertyListRef after = getState(unit);
    if (!identityHolds(handed, static_cast<CFDictionaryRef>(own)))
        FUZZ_CHECK(status != noErr && dataOf(after) == before, "a dictionary of no identity was taken");
    CFRelease(handed);
    CFRelease(after);
    CFRelease(own);
    FUZZ_CHECK(CFGetLiveObjectCount() == liveBefore, "CF objects leaked: %ld",
               CFGetLiveObjectCount() - liveBefore);
    FUZZ_CHECK(CloseComponent(unit) == noErr, "close");
    return 0;
}
