// The QuiloMIDIFX library as a host loads it: found by its entry, opened as a MIDI effect, and
// handing the MIDI of a render to the host's callback.
#include "AUHost.h"
#include "MidiFXFixture.h"
#include "support/StereoBufferList.h"

namespace {

struct Received {
    int calls = 0;
    std::vector<Packet> packets;
    const AudioTimeStamp* renderStamp = nullptr;
};

OSStatus Collect(void* user, const AudioTimeStamp* timeStamp, UInt32 midiOutNum, const MIDIPacketList* list) {
    Received* r = static_cast<Received*>(user);
    EXPECT_EQ(r->renderStamp, timeStamp);
    EXPECT_EQ(0u, midiOutNum);
    ++r->calls;
    for (const Packet& p : Decode(list))
        r->packets.push_back(p);
    return noErr;
}

TEST(QuiloMIDIFXLibrary, PassesTheHostsMidiThroughItsCallback) {
    AUHost host;
    ASSERT_TRUE(host.load(QUILO_MIDIFX_LIBRARY)) << host.error();
    const long liveBefore = CFGetLiveObjectCount();
    const ComponentDescription quiloFX{0x61756D69 /* 'aumi' */, 0x61727078 /* 'arpx' */,
                                       0x484C564F /* 'HLVO' */, 0, 0};
    ASSERT_EQ(noErr, host.open(quiloFX, "com.example.midifxhost"));
    AudioUnit unit = host.unit();
    Received received;
    const AUMIDIOutputCallbackStruct callback{Collect, &received};
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global,
                                          0, &callback, sizeof callback));
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    ASSERT_EQ(noErr, MusicDeviceMIDIEvent(unit, 0xB0, 7, 100, 5));

    constexpr UInt32 kFrames = 512;
    std::vector<float> left(kFrames), right(kFrames);
    StereoBufferList buffers;
    AudioBufferList* list = buffers.set(left.data(), right.data(), kFrames);
    AudioTimeStamp stamp{};
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    received.renderStamp = &stamp;
    ASSERT_EQ(noErr, AudioUnitRender(unit, &flags, &stamp, 0, kFrames, list));
    EXPECT_EQ(1, received.calls);
    EXPECT_EQ((std::vector<Packet>{{5, {0xB0, 0x07, 0x64}}}), received.packets);

    AudioUnitUninitialize(unit);
    EXPECT_EQ(noErr, host.close());
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

} // namespace
