// The class-info dictionary: what it holds and what a restore accepts.
#include "AUFixture.h"

#include <cstring>
#include <functional>

namespace {

using State = AUFixture;

// Reads the unit's class-info property and returns it as a mutable dictionary, which the caller
// releases; the tests edit it in place and set it back.
CFMutableDictionaryRef copyState(AudioUnit unit) {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, &size));
    return const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(state));
}

// Returns the number under a C-string key as a 32-bit integer; the tests read the identity fields
// with it.
SInt32 number(CFDictionaryRef dict, const char* key) {
    SInt32 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, __CFStringMakeConstantString(key))),
                     kCFNumberSInt32Type, &value);
    return value;
}

TEST_F(State, TheDictionaryCarriesIdentityPresetNameAndValues) {
    CFMutableDictionaryRef state = copyState(unit);
    ASSERT_NE(nullptr, state);
    // 0x10204 is the version the test plug-in passes to its base class.
    EXPECT_EQ(0x10204, number(state, "version"));
    EXPECT_EQ(static_cast<SInt32>(Description().componentType), number(state, "type"));
    EXPECT_EQ(TestPlugAU::kUniqueId, number(state, "subtype"));
    EXPECT_EQ(TestPlugAU::kMakerId, number(state, "manufacturer"));
    // Eight bytes for each of the six parameters, 48 in all, so the two parameters hidden from the
    // host are saved too.
    EXPECT_EQ(8 * TestPlugAU::kParams,
              CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(state, CFSTR("data")))));

    // The named preset is selected first, then the values saved with the state win.
    plug->GetParam(TestPlugAU::kGain)->SetLimited(-20.0);
    // Gain was 0 when the state was copied and is now -20; preset 0, which the dictionary names,
    // would set -6, so reading 0 afterwards shows the saved data was applied after the preset.
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, sizeof state));
    EXPECT_EQ(0.0, plug->GetParam(TestPlugAU::kGain)->Value());
    EXPECT_EQ(0, plug->GetCurrentPresetIdx());
    CFRelease(state);
}

TEST_F(State, ADictionaryOfAnotherUnitOrWithoutDataIsRefused) {
    // Each case either removes a key or overwrites it with a 32-bit number, and gives the gain
    // expected after the refused set.
    struct Case {
        const char* name;
        const char* key;
        bool remove;
        SInt32 value;
        double gainAfter; // -20 unchanged; a dictionary without data still selects its preset
    };
    // Only the missing data still moves the gain: the named preset, -6 dB, is selected before the
    // data is found missing, while a wrong identity or a missing version stops the set before any
    // preset.
    const Case cases[] = {
        {"another subtype", "subtype", false, 0x61727078, -20.0},
        {"another maker", "manufacturer", false, 1, -20.0},
        {"no version", "version", true, 0, -20.0},
        {"no data", "data", true, 0, -6.0},
    };
    for (const Case& c : cases) {
        CFMutableDictionaryRef state = copyState(unit);
        CFStringRef key = __CFStringMakeConstantString(c.key);
        if (c.remove) {
            // The stand-in has no remove: rebuild the dictionary without the key.
            CFMutableDictionaryRef copy = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr);
            // Copies the six listed keys, except the one under test, into a new dictionary that
            // then replaces the original.
            for (const char* k : {"version", "type", "subtype", "manufacturer", "name", "data"})
                if (std::strcmp(k, c.key) != 0)
                    CFDictionarySetValue(copy, __CFStringMakeConstantString(k),
                                         CFDictionaryGetValue(state, __CFStringMakeConstantString(k)));
            CFRelease(state);
            state = copy;
        } else {
            // Replaces the key's value with the case's number, such as maker 1 in place of the
            // unit's own.
            CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &c.value);
            CFDictionarySetValue(state, key, n);
            CFRelease(n);
        }
        // Gain is set to -20 before each try, so anything the refused set still applied shows in
        // the check below.
        plug->GetParam(TestPlugAU::kGain)->SetLimited(-20.0);
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                       sizeof state))
            << c.name;
        EXPECT_EQ(c.gainAfter, plug->GetParam(TestPlugAU::kGain)->Value()) << c.name;
        CFRelease(state);
    }
    // A property list that is a string rather than a dictionary is refused too.
    CFStringRef notADictionary = CFSTR("state");
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                   &notADictionary, sizeof notADictionary));
}

// Values of the wrong kind, as a damaged project hands them back: refused before any preset is
// selected, and the dictionary stays the caller's.
TEST_F(State, KeysOfTheWrongKindAreRefusedAndChangeNothing) {
    // Each case makes a fresh value of the wrong kind for one key; the function runs once per
    // pass, and each pass releases its own value.
    struct Case {
        const char* name;
        const char* key;
        std::function<CFTypeRef()> value;
    };
    const Case cases[] = {
        {"type as a string", "type",
         [] { return CFTypeRef(CFStringCreateWithCString(nullptr, "aufx", kCFStringEncodingUTF8)); }},
        {"name as a number", "name",
         [] {
             const SInt32 v = 1;
             return CFTypeRef(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
         }},
        {"version of three and a half", "version",
         [] {
             // A version that is a number but not a whole one is refused.
             const Float64 v = 3.5;
             return CFTypeRef(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
         }},
        {"version beyond 32 bits", "version",
         [] {
             // 4294967296 is 2 to the 32nd, one past the largest 32-bit unsigned value, so it fits
             // no 32-bit field.
             const Float64 v = 4294967296.0;
             return CFTypeRef(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
         }},
        {"subtype as data", "subtype", [] { return CFTypeRef(CFDataCreate(nullptr, nullptr, 0)); }},
    };
    for (const Case& c : cases) {
        CFMutableDictionaryRef state = copyState(unit);
        CFTypeRef value = c.value();
        CFDictionarySetValue(state, __CFStringMakeConstantString(c.key), value);
        CFRelease(value);
        // Preset 1 is selected so the index checked after the refusal has a known value to keep.
        ASSERT_EQ(noErr,
                  AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, -20.0f, 0));
        plug->RestorePreset(1);
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                       sizeof state))
            << c.name;
        EXPECT_EQ(1, plug->GetCurrentPresetIdx()) << c.name;
        // A retain count of one shows the refused set kept no reference of its own, so the release
        // below is the last.
        EXPECT_EQ(1, CFGetRetainCount(state)) << c.name;
        CFRelease(state);
    }
    // A whole number stored as a double is a number like any other.
    CFMutableDictionaryRef state = copyState(unit);
    // 66052 is 0x10204, the unit's own version, here stored as a double.
    const Float64 version = 66052.0;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &version);
    CFDictionarySetValue(state, CFSTR("version"), n);
    CFRelease(n);
    EXPECT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, sizeof state));
    CFRelease(state);
    // A null property list is refused as well.
    CFPropertyListRef none = nullptr;
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &none,
                                   sizeof none));
}

} // namespace
