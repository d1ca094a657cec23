// The Audio Unit library through its entry, as a host calls it: opening an instance (the
// plug-in's construction), Initialize (which pushes all 56738 parameters to the plug-in) and a
// host's discovery of the 417 host-visible parameters (their information, value texts and the
// text of their current values, with every CF object released).
#include "AUHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kHostVisible = 417;

// The library stays loaded for the whole run, as in a host.
AUHost& host() {
    static AUHost* loaded = [] {
        auto* h = new AUHost;
        if (!h->load(QUILO_AU_LIBRARY)) std::abort();
        return h;
    }();
    return *loaded;
}

void BM_AUOpen(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(host().open(AUHost::QuiloDescription()));
        state.PauseTiming();
        host().close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AUOpen)->Unit(benchmark::kMillisecond);

void BM_AUClose(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        host().open(AUHost::QuiloDescription());
        state.ResumeTiming();
        host().close();
    }
}
BENCHMARK(BM_AUClose)->Unit(benchmark::kMillisecond);

void BM_AUInitialize(benchmark::State& state) {
    host().open(AUHost::QuiloDescription());
    for (auto _ : state) {
        benchmark::DoNotOptimize(AudioUnitInitialize(host().unit()));
        state.PauseTiming();
        AudioUnitUninitialize(host().unit());
        state.ResumeTiming();
    }
    host().close();
}
BENCHMARK(BM_AUInitialize)->Unit(benchmark::kMillisecond);

void BM_AUDiscovery(benchmark::State& state) {
    host().open(AUHost::QuiloDescription());
    AudioUnit unit = host().unit();
    for (auto _ : state) {
        for (AudioUnitParameterID id = 0; id < kHostVisible; ++id) {
            AudioUnitParameterInfo info{};
            UInt32 size = sizeof info;
            if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                     &info, &size) == noErr)
                CFRelease(info.cfNameString);
            CFArrayRef texts = nullptr;
            size = sizeof texts;
            if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                     id, &texts, &size) == noErr)
                CFRelease(texts);
            AudioUnitParameterStringFromValue text{id, nullptr, nullptr};
            size = sizeof text;
            if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue,
                                     kAudioUnitScope_Global, 0, &text, &size) == noErr)
                CFRelease(text.outString);
        }
    }
    state.SetItemsProcessed(state.iterations() * kHostVisible);
    host().close();
}
BENCHMARK(BM_AUDiscovery)->Unit(benchmark::kMillisecond);

} // namespace
