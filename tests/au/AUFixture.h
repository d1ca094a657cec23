// Opens a TestPlugAU instance through the component entry, as a host does, and checks at the
// end that closing it left no CF object alive.
#pragma once

#include "TestPlugAU.h"

#include <gtest/gtest.h>

#include <functional>

// What the entry's factory makes in the test program: a TestPlugAU unless a test says otherwise.
extern std::function<IPlugAU*()> gMakePlug;

// Each test gets an opened instance in unit and its TestPlugAU in plug; TearDown closes the
// instance and checks that no CF objects were leaked.
class AUFixture : public ::testing::Test {
protected:
    static ComponentDescription Description() {
        return ComponentDescription{0x61756678 /* 'aufx' */, TestPlugAU::kUniqueId, TestPlugAU::kMakerId, 0,
                                    0};
    }

    // The live count is taken before opening, so everything the open and the test create must be
    // gone by TearDown.
    void SetUp() override {
        CFBundleSetMainBundleIdentifier("com.example.testhost");
        liveBefore = CFGetLiveObjectCount();
        const ComponentDescription cd = Description();
        // A failed ASSERT here ends the test before its body runs, and unit stays null so TearDown
        // skips the close.
        ASSERT_EQ(noErr, OpenComponentWithEntry(&cd, IPlugAU::IPlugAUEntry, &unit));
        // The entry stores the plug-in object as the instance's storage, which is how tests reach
        // it directly.
        plug = static_cast<TestPlugAU*>(GetComponentInstanceStorage(unit));
        ASSERT_NE(nullptr, plug);
    }

    // The live-object check runs even when the open failed.
    void TearDown() override {
        if (unit) {
            EXPECT_EQ(noErr, CloseComponent(unit));
        }
        EXPECT_EQ(liveBefore, CFGetLiveObjectCount()) << "CF objects left alive";
    }

    // size goes in by value; the unit's reported size comes back through sizeOut when the caller
    // asks for it.
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                 UInt32 size, UInt32* sizeOut = nullptr) {
        OSStatus status = AudioUnitGetProperty(unit, id, scope, element, data, &size);
        if (sizeOut) *sizeOut = size;
        return status;
    }
    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T* value) {
        return get(id, scope, element, value, sizeof(T));
    }
    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
        return AudioUnitSetProperty(unit, id, scope, element, &value, sizeof(T));
    }

    // Describes 32-bit float linear PCM with one frame per packet and 4 bytes per frame; because
    // the flags make it non-interleaved, those 4 bytes cover one channel's sample per buffer.
    static AudioStreamBasicDescription Format(UInt32 channels, Float64 rate = 44100.0,
                                              UInt32 flags = kAudioFormatFlagIsFloat |
                                                             kAudioFormatFlagIsPacked |
                                                             kAudioFormatFlagIsNonInterleaved,
                                              UInt32 formatID = kAudioFormatLinearPCM) {
        return AudioStreamBasicDescription{rate, formatID, flags, 4, 1, 4, channels, 32, 0};
    }

    AudioUnit unit = nullptr;
    TestPlugAU* plug = nullptr;
    long liveBefore = 0;
};
