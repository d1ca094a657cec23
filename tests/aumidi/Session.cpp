/*
 * Opens the plug-in as an Audio Unit through its component entry and drives it the way a host
 * does. The constructor installs host callbacks, sample rate and maximum block size, then
 * initializes the unit. renderBlocks advances mSample one block at a time, and BeatAndTempo and
 * TransportState read mSample through the self pointer, so the plug-in sees a playing transport
 * that moves with each render. playChord sends note events between runs of renderBlocks.
 */
#include "Session.h"

#include "support/StereoBufferList.h"

namespace {
// The comma expression lets SetMakePlug run while this translation unit's statics are initialized,
// so the factory is set before any Session opens the component.
const bool kMakePlugSet = (IPlugAU::SetMakePlug([]() -> IPlugAU* { return MakePlug(); }), true);

constexpr double kTempo = 120.0;
// 48000 * 60 / 120 gives 24000 samples per beat.
constexpr double kSamplesPerBeat = Session::kRate * 60.0 / kTempo;
} // namespace

Session::Session() {
    const ComponentDescription quilo{0x61756D75 /* 'aumu' */, 0x61727067 /* 'arpg' */,
                                     0x484C564F /* 'HLVO' */, 0, 0};
    // On failure no property is set and mPlug stays null, which tests check through plug().
    if (OpenComponentWithEntry(&quilo, IPlugAU::IPlugAUEntry, &mUnit) != noErr) return;
    mPlug = static_cast<Halvo*>(GetComponentInstanceStorage(mUnit));
    // this becomes the self argument that both static callbacks cast back to Session; the nullptr
    // slots install no callback for those entries.
    HostCallbackInfo callbacks{this, BeatAndTempo, nullptr, TransportState, nullptr};
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                         sizeof callbacks);
    const Float64 rate = kRate;
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, sizeof rate);
    const UInt32 frames = kBlock;
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                         sizeof frames);
    // The rate and block size are set before AudioUnitInitialize, so the unit is initialized with
    // them.
    AudioUnitInitialize(mUnit);
}

Session::~Session() {
    // Only a unit that was opened is uninitialized and closed.
    if (mUnit) {
        AudioUnitUninitialize(mUnit);
        CloseComponent(mUnit);
    }
}

// The beat comes from the rendered sample count, e.g. after 48 blocks mSample is 24576, giving
// beat 1.024.
OSStatus Session::BeatAndTempo(void* self, Float64* beat, Float64* tempo) {
    *beat = static_cast<Session*>(self)->mSample / kSamplesPerBeat;
    *tempo = kTempo;
    return noErr;
}

OSStatus Session::TransportState(void* self, Boolean* playing, Boolean* changed, Float64* sample,
                                 Boolean* cycling, Float64* cycleStart, Float64* cycleEnd) {
    *playing = true;
    *changed = false;
    *sample = static_cast<Session*>(self)->mSample;
    *cycling = false;
    *cycleStart = 0.0;
    *cycleEnd = 0.0;
    return noErr;
}

OSStatus Session::renderBlocks(int n) {
    StereoBufferList buffers;
    for (int i = 0; i < n; ++i) {
        AudioBufferList* list = buffers.set(mLeft.data(), mRight.data(), kBlock);
        AudioTimeStamp stamp{};
        // The stamp carries the running sample position, so each render continues where the
        // previous one ended.
        stamp.mSampleTime = mSample;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus status = AudioUnitRender(mUnit, &flags, &stamp, 0, kBlock, list);
        // Stops at the first error without advancing mSample, so the failed block is not counted
        // as played.
        if (status != noErr) return status;
        mSample += kBlock;
    }
    return noErr;
}

void Session::playChord() {
    constexpr int kChord[] = {48, 52, 55};
    // Two bars of 4/4 at 120 BPM are four seconds.
    const int twoBars = static_cast<int>(8 * kSamplesPerBeat / kBlock);
    for (int key : kChord)
        MusicDeviceMIDIEvent(mUnit, 0x90, static_cast<UInt32>(key), 100, 0);
    renderBlocks(twoBars);
    for (int key : kChord)
        MusicDeviceMIDIEvent(mUnit, 0x80, static_cast<UInt32>(key), 0, 0);
    // 375 / 2 truncates to 187 blocks, which is 95744 samples: one bar minus half a block.
    renderBlocks(twoBars / 2);
}
