// Quilo as a MIDI effect, opened through the component entry as a host does ('aumi' 'arpx'
// 'HLVO'): 48 kHz, 512-frame blocks, a MIDI output callback that decodes every packet list and
// checks that it comes inside a render call, for output 0, with that call's time stamp. The host
// clock is scripted.
#pragma once

#include "Halvo.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Quilo as a host finds the MIDI effect: 'aumi' 'arpx' 'HLVO'.
inline ComponentDescription QuiloFXDescription() {
    return ComponentDescription{0x61756D69 /* 'aumi' */, 0x61727078 /* 'arpx' */, 0x484C564F /* 'HLVO' */, 0,
                                0};
}

// What the entry makes: Halvo unless a test says otherwise.
extern std::function<IPlugAU*()> gMakeMidiFX;

// The host clock of the whole process, in nanoseconds, while a test scripts it.
void ScriptHostClock(UInt64 nanoseconds);
void StopScriptingHostClock();

struct Packet {
    MIDITimeStamp stamp;
    std::vector<int> bytes;
    bool operator==(const Packet& o) const { return stamp == o.stamp && bytes == o.bytes; }
};
std::ostream& operator<<(std::ostream& os, const Packet& p);

// The packets of one list, read as a host reads them.
std::vector<Packet> Decode(const MIDIPacketList* list);

class MidiFXFixture : public ::testing::Test {
protected:
    static constexpr UInt32 kBlock = 512;

    void SetUp() override;
    void TearDown() override;
    IPlugAU* plug() const { return mPlug; }
    OSStatus setCallback(bool on);
    OSStatus render(UInt32 frames = kBlock);
    OSStatus midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
        return MusicDeviceMIDIEvent(unit, status, data1, data2, offset);
    }
    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& v) {
        return AudioUnitSetProperty(unit, id, scope, element, &v, sizeof v);
    }
    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T* v,
                 UInt32* size = nullptr) {
        UInt32 n = sizeof(T);
        const OSStatus status = AudioUnitGetProperty(unit, id, scope, element, v, &n);
        if (size) *size = n;
        return status;
    }
    Float64 sampleRate() {
        Float64 rate = 0;
        get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate);
        return rate;
    }
    // Every packet the callback received, in order, and the number of calls.
    std::vector<Packet> packets;
    int calls = 0;
    AudioUnit unit = nullptr;
    double sampleTime = 0;

private:
    static OSStatus Callback(void* self, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                             const MIDIPacketList* list);

    IPlugAU* mPlug = nullptr;
    const AudioTimeStamp* mRenderStamp = nullptr;
    std::vector<float> mLeft = std::vector<float>(kBlock), mRight = std::vector<float>(kBlock);
    long mLiveBefore = 0;
};
