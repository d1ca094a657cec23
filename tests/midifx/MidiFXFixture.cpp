/*
 * Installs the fixture's plug-in factory and scripted host clock, decodes MIDI packet lists, and
 * drives one MIDI-effect unit per test. SetUp opens the unit through the entry, sets 48 kHz and
 * 512-frame slices, then initializes it. render() wraps each AudioUnitRender with the stamp that
 * Callback checks. TearDown closes the unit, resets the factory and clock hooks, and checks that
 * no CF objects outlive the test.
 */
#include "MidiFXFixture.h"

#include "support/StereoBufferList.h"

#include <atomic>
#include <cstring>
#include <iomanip>

std::function<IPlugAU*()> gMakeMidiFX;

namespace {
// Runs during static initialization, so the entry's factory is in place before any test. It makes
// gMakeMidiFX's plug-in when a test has set one, and MakePlug's otherwise.
const bool kMakePlugSet =
    (IPlugAU::SetMakePlug([]() -> IPlugAU* { return gMakeMidiFX ? gMakeMidiFX() : MakePlug(); }), true);

std::atomic<UInt64> gNow{0};
UInt64 ScriptedClock() {
    return gNow.load();
}
} // namespace

// Stores the time and installs the scripted clock; calling it again only moves the time.
void ScriptHostClock(UInt64 nanoseconds) {
    gNow.store(nanoseconds);
    QuiloSetHostClock(ScriptedClock);
}

void StopScriptingHostClock() {
    QuiloSetHostClock(nullptr);
}

std::ostream& operator<<(std::ostream& os, const Packet& p) {
    os << p.stamp << ":";
    for (int b : p.bytes)
        os << " " << std::hex << std::setw(2) << std::setfill('0') << b << std::dec;
    return os;
}

// Reads the packet count, and each packet's stamp and length, with memcpy at their offsets so no
// alignment is assumed. It then steps on with MIDIPacketNext, which advances past the data by that
// length.
std::vector<Packet> Decode(const MIDIPacketList* list) {
    std::vector<Packet> out;
    UInt32 n;
    std::memcpy(&n, list, sizeof n);
    const MIDIPacket* p = &list->packet[0];
    for (UInt32 i = 0; i < n; ++i) {
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(p);
        Packet packet;
        UInt16 length;
        std::memcpy(&packet.stamp, raw + offsetof(MIDIPacket, timeStamp), sizeof packet.stamp);
        std::memcpy(&length, raw + offsetof(MIDIPacket, length), sizeof length);
        const unsigned char* data = raw + offsetof(MIDIPacket, data);
        packet.bytes.assign(data, data + length);
        out.push_back(packet);
        p = MIDIPacketNext(p);
    }
    return out;
}

void MidiFXFixture::SetUp() {
    CFBundleSetMainBundleIdentifier("com.example.midifxhost");
    // Counted before the open, so TearDown's comparison covers everything from open to close.
    mLiveBefore = CFGetLiveObjectCount();
    const ComponentDescription quiloFX = QuiloFXDescription();
    ASSERT_EQ(noErr, OpenComponentWithEntry(&quiloFX, IPlugAU::IPlugAUEntry, &unit));
    mPlug = static_cast<IPlugAU*>(GetComponentInstanceStorage(unit));
    ASSERT_NE(nullptr, mPlug);
    ASSERT_EQ(noErr, set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, Float64{48000.0}));
    ASSERT_EQ(noErr,
              set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{kBlock}));
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
}

void MidiFXFixture::TearDown() {
    StopScriptingHostClock();
    if (unit) {
        AudioUnitUninitialize(unit);
        EXPECT_EQ(noErr, CloseComponent(unit));
    }
    // Reset so the next test's entry makes the default plug-in again.
    gMakeMidiFX = nullptr;
    EXPECT_EQ(mLiveBefore, CFGetLiveObjectCount()) << "CF objects left alive";
}

OSStatus MidiFXFixture::setCallback(bool on) {
    const AUMIDIOutputCallbackStruct callback{on ? Callback : nullptr, this};
    return set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, callback);
}

OSStatus MidiFXFixture::Callback(void* self, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                                 const MIDIPacketList* list) {
    MidiFXFixture* f = static_cast<MidiFXFixture*>(self);
    EXPECT_NE(nullptr, f->mRenderStamp) << "called outside a render";
    EXPECT_EQ(f->mRenderStamp, timeStamp);
    EXPECT_EQ(0u, midiOutNum);
    ++f->calls;
    for (const Packet& p : Decode(list))
        f->packets.push_back(p);
    return noErr;
}

OSStatus MidiFXFixture::render(UInt32 frames) {
    StereoBufferList buffers;
    AudioBufferList* list = buffers.set(mLeft.data(), mRight.data(), frames);
    AudioTimeStamp stamp{};
    stamp.mSampleTime = sampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    // Set only for the length of the render, so Callback can fail a call made outside one.
    // sampleTime then advances by the frames rendered, e.g. 0, 512, 1024 for three full blocks.
    mRenderStamp = &stamp;
    const OSStatus status = AudioUnitRender(unit, &flags, &stamp, 0, frames, list);
    mRenderStamp = nullptr;
    sampleTime += frames;
    return status;
}
