// The MIDI leaving the Audio Unit builds: a busy 512-frame render of QuiloAU (four key areas
// playing fast, every message sent to a recording MIDI output object in place of RtMidi) and,
// in QuiloMIDIFX, the flush of 100 queued messages into packet lists for the host's callback.
// Reports the time per call and the heap allocations per call after a warm-up; the goal is none.
#include "HeapCount.h"
#include "Halvo.h"
#include "support/StereoBufferList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr UInt32 kFrames = 512;

struct Renderer {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    double sampleTime = 0;

    OSStatus render(AudioUnit unit) {
        StereoBufferList buffers;
        AudioBufferList* list = buffers.set(left.data(), right.data(), kFrames);
        AudioTimeStamp stamp{};
        stamp.mSampleTime = sampleTime;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        sampleTime += kFrames;
        AudioUnitRenderActionFlags flags = 0;
        return AudioUnitRender(unit, &flags, &stamp, 0, kFrames, list);
    }
};

AudioUnit Open(OSType type, OSType subtype) {
    IPlugAU::SetMakePlug([]() -> IPlugAU* { return MakePlug(); });
    const ComponentDescription description{type, subtype, 0x484C564F /* 'HLVO' */, 0, 0};
    AudioUnit unit = nullptr;
    if (OpenComponentWithEntry(&description, IPlugAU::IPlugAUEntry, &unit) != noErr) return nullptr;
    const Float64 rate = 48000.0;
    AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, sizeof rate);
    const UInt32 frames = kFrames;
    AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                         sizeof frames);
    AudioUnitInitialize(unit);
    return unit;
}

void Close(AudioUnit unit) {
    AudioUnitUninitialize(unit);
    CloseComponent(unit);
}

void Report(benchmark::State& state, long allocations) {
    state.counters["allocations/call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

#if defined(QUILO_AU)
RecordingMidiOutput* gOutput = nullptr;

void BM_AURenderToVirtualOutput(benchmark::State& state) {
    IPlugAU::SetMakeVirtualOutput([](const std::string&) -> std::unique_ptr<IMidiOutput> {
        auto out = std::make_unique<RecordingMidiOutput>(1 << 16);
        gOutput = out.get();
        return out;
    });
    AudioUnit unit = Open(0x61756D75 /* 'aumu' */, 0x61727067 /* 'arpg' */);
    Halvo* plug = static_cast<Halvo*>(GetComponentInstanceStorage(unit));
    // Key area 1 plays its default range fast with a held chord.
    plug->GetParam(ParamMap::pattern(ParamMap::kRate, 0, 0))->SetLimited(18);
    plug->OnParamChange(ParamMap::pattern(ParamMap::kRate, 0, 0));
    for (UInt32 key : {48u, 52u, 55u, 59u})
        MusicDeviceMIDIEvent(unit, 0x90, key, 100, 0);
    Renderer renderer;
    for (int i = 0; i < 200; ++i)
        renderer.render(unit);
    long sent = 0;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        renderer.render(unit);
        sent += gOutput->Count();
        gOutput->Clear();
    }
    Report(state, heapAllocationCount() - before);
    state.counters["messages/call"] =
        benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
    Close(unit);
    IPlugAU::SetMakeVirtualOutput(nullptr);
}
BENCHMARK(BM_AURenderToVirtualOutput)->Unit(benchmark::kMicrosecond);
#endif

#if defined(QUILO_MIDIFX)
int gPackets = 0;
OSStatus CountPackets(void*, const AudioTimeStamp*, UInt32, const MIDIPacketList* list) {
    gPackets += static_cast<int>(list->numPackets);
    return noErr;
}

// The render of a block with 100 messages queued: the flush is the difference to the render of
// an empty queue (BM_MidiFXRenderEmpty).
void RenderWithQueued(benchmark::State& state, int queued) {
    AudioUnit unit = Open(0x61756D69 /* 'aumi' */, 0x61727078 /* 'arpx' */);
    IPlugAU* plug = static_cast<IPlugAU*>(GetComponentInstanceStorage(unit));
    const AUMIDIOutputCallbackStruct callback{CountPackets, nullptr};
    AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &callback,
                         sizeof callback);
    Renderer renderer;
    for (int i = 0; i < 20; ++i)
        renderer.render(unit);
    const long before = heapAllocationCount();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < queued; ++i) {
            IMidiMsg msg(i * 5, 0xB0, 7, static_cast<uint8_t>(i));
            plug->SendMidiMsg(&msg);
        }
        state.ResumeTiming();
        renderer.render(unit);
    }
    Report(state, heapAllocationCount() - before);
    Close(unit);
}

void BM_MidiFXRenderEmpty(benchmark::State& state) {
    RenderWithQueued(state, 0);
}
BENCHMARK(BM_MidiFXRenderEmpty)->Unit(benchmark::kMicrosecond);

void BM_MidiFXRenderFlushing100(benchmark::State& state) {
    RenderWithQueued(state, 100);
}
BENCHMARK(BM_MidiFXRenderFlushing100)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
