// The class-info dictionary: what it holds and what a restore accepts.
#include "AUFixture.h"

namespace {

using State = AUFixture;

CFMutableDictionaryRef copyState(AudioUnit unit) {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, &size));
    return const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(state));
}

SInt32 number(CFDictionaryRef dict, const char* key) {
    SInt32 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, __CFStringMakeConstantString(key))),
                     kCFNumberSInt32Type, &value);
    return value;
}

TEST_F(State, TheDictionaryCarriesIdentityPresetNameAndValues) {
    CFMutableDictionaryRef state = copyState(unit);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0x10204, number(state, "version"));
    EXPECT_EQ(static_cast<SInt32>(Description().componentType), number(state, "type"));
    EXPECT_EQ(TestPlugAU::kUniqueId, number(state, "subtype"));
    EXPECT_EQ(TestPlugAU::kMakerId, number(state, "manufacturer"));
    EXPECT_EQ(8 * TestPlugAU::kParams,
              CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(state, CFSTR("data")))));

    // The named preset is selected first, then the values saved with the state win.
    plug->GetParam(TestPlugAU::kGain)->SetLimited(-20.0);
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                          &state, sizeof state));
    EXPECT_EQ(0.0, plug->GetParam(TestPlugAU::kGain)->Value());
    EXPECT_EQ(0, plug->GetCurrentPresetIdx());
    CFRelease(state);
}

TEST_F(State, ADictionaryOfAnotherUnitOrWithoutDataIsRefused) {
    struct Case {
        const char* name;
        const char* key;
        bool remove;
        SInt32 value;
        double gainAfter; // -20 unchanged; a dictionary without data still selects its preset
    };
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
            for (const char* k : {"version", "type", "subtype", "manufacturer", "name", "data"})
                if (std::strcmp(k, c.key) != 0)
                    CFDictionarySetValue(copy, __CFStringMakeConstantString(k),
                                         CFDictionaryGetValue(state, __CFStringMakeConstantString(k)));
            CFRelease(state);
            state = copy;
        } else {
            CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &c.value);
            CFDictionarySetValue(state, key, n);
            CFRelease(n);
        }
        plug->GetParam(TestPlugAU::kGain)->SetLimited(-20.0);
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                       sizeof state))
            << c.name;
        EXPECT_EQ(c.gainAfter, plug->GetParam(TestPlugAU::kGain)->Value()) << c.name;
        CFRelease(state);
    }
    CFStringRef notADictionary = CFSTR("state");
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                   &notADictionary, sizeof notADictionary));
}

} // namespace
