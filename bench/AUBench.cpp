// The Audio Unit library through its entry, as a host calls it: opening an instance (the
// plug-in's construction), Initialize (which pushes all 56738 parameters to the plug-in) and a
// host's discovery of the 417 host-visible parameters (their information, value texts and the
// text of their current values, with every CF object released); saving and restoring the default
// state through the class info; and a 64-frame render through the fast-dispatch procedure of an
// idle and of a busy Quilo, of one that finds a restore holding the unit, and of the test
// plug-in, whose block is only a few additions: the binding's own share.
#include "AUHost.h"
#include "AUMidiOutput.h"
#include "AUPlayer.h"
#include "HeapCount.h"
#include "IMidiOutput.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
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

AUHost& testPlugHost() {
    static AUHost* loaded = [] {
        auto* h = new AUHost;
        if (!h->load(TEST_PLUG_AU_LIBRARY)) std::abort();
        return h;
    }();
    return *loaded;
}

// Counts what the unit sends, without keeping it, so that long runs never fill up.
class CountingMidiOutput : public IMidiOutput {
public:
    bool Send(const IMidiMsg& msg) override {
        notes += (msg.mStatus & 0xF0) == 0x90 && msg.mData2 > 0;
        return true;
    }
    long notes = 0;
};
CountingMidiOutput* gCounter = nullptr;
std::unique_ptr<IMidiOutput> makeCounter() {
    auto counter = std::make_unique<CountingMidiOutput>();
    gCounter = counter.get();
    return counter;
}

constexpr AudioUnitParameterID kKeyAreaOnOff = 2865;

// Opens the unit with a counting output, prepares it for 64-frame blocks at 48 kHz with the
// transport running and, when busy, switches on every key area and holds a chord in each.
void prepareToRender(AUHost& h, AUPlayer** player, bool busy) {
    AUSetMakeMidiOutput(makeCounter);
    h.open(AUHost::QuiloDescription());
    AUSetMakeMidiOutput(nullptr);
    *player = new AUPlayer(h.unit());
    if ((*player)->prepare(48000.0, 64) != noErr) std::abort();
    AUPlayer::Transport transport;
    transport.playing = true;
    (*player)->setTransport(transport);
    if (!busy) return;
    // A chord inside each key area's default range.
    const int lowest[] = {36, 60, 72, 84};
    for (int t = 0; t < 4; ++t) {
        (*player)->setParameter(kKeyAreaOnOff + t, 1.0f);
        for (int step : {0, 4, 7})
            (*player)->startNote(lowest[t] + step, 100);
    }
}

void renderBlocks(benchmark::State& state, AUHost& h, bool busy) {
    AUPlayer* player = nullptr;
    prepareToRender(h, &player, busy);
    // Warm up: the first blocks start the patterns.
    for (int i = 0; i < 64; ++i)
        player->renderNext();
    const long notesBefore = gCounter ? gCounter->notes : 0;
    const long allocationsBefore = heapAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(player->renderNext());
    state.counters["allocs/render"] =
        benchmark::Counter(static_cast<double>(heapAllocationCount() - allocationsBefore) /
                           static_cast<double>(state.iterations()));
    if (gCounter)
        state.counters["notes/render"] = benchmark::Counter(
            static_cast<double>(gCounter->notes - notesBefore) / static_cast<double>(state.iterations()));
    AudioUnitUninitialize(h.unit());
    delete player;
    gCounter = nullptr;
    h.close();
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

namespace {

void BM_AUSaveState(benchmark::State& state) {
    host().open(AUHost::QuiloDescription());
    AudioUnitInitialize(host().unit());
    for (auto _ : state) {
        CFPropertyListRef classInfo = nullptr;
        UInt32 size = sizeof classInfo;
        AudioUnitGetProperty(host().unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                             &classInfo, &size);
        state.PauseTiming();
        CFRelease(classInfo);
        state.ResumeTiming();
    }
    host().close();
}
BENCHMARK(BM_AUSaveState)->Unit(benchmark::kMicrosecond);

void BM_AURestoreState(benchmark::State& state) {
    host().open(AUHost::QuiloDescription());
    AudioUnitInitialize(host().unit());
    CFPropertyListRef classInfo = nullptr;
    UInt32 size = sizeof classInfo;
    AudioUnitGetProperty(host().unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &classInfo,
                         &size);
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioUnitSetProperty(host().unit(), kAudioUnitProperty_ClassInfo,
                                                      kAudioUnitScope_Global, 0, &classInfo,
                                                      sizeof classInfo));
    CFRelease(classInfo);
    host().close();
}
BENCHMARK(BM_AURestoreState)->Unit(benchmark::kMillisecond);

void BM_AURenderIdle(benchmark::State& state) {
    renderBlocks(state, host(), false);
}
BENCHMARK(BM_AURenderIdle)->Unit(benchmark::kMicrosecond);

void BM_AURenderBusy(benchmark::State& state) {
    renderBlocks(state, host(), true);
}
BENCHMARK(BM_AURenderBusy)->Unit(benchmark::kMicrosecond);

// Renders while a restore holds the unit: its ClassInfo listener, which runs inside the restore,
// waits until the renders are done. Each comes back at once, silent; BM_AURenderIdle is what a
// quiet block costs beside it.
void BM_AURenderWhileARestoreHoldsTheUnit(benchmark::State& state) {
    AUPlayer* player = nullptr;
    prepareToRender(host(), &player, false);
    for (int i = 0; i < 64; ++i)
        player->renderNext();
    AudioUnit unit = host().unit();
    CFPropertyListRef classInfo = nullptr;
    UInt32 size = sizeof classInfo;
    AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &classInfo, &size);
    struct Hold {
        std::promise<void> entered;
        std::promise<void> done;
    } hold;
    auto listener = [](void* user, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        Hold* h = static_cast<Hold*>(user);
        h->entered.set_value();
        h->done.get_future().wait();
    };
    AudioUnitAddPropertyListener(unit, kAudioUnitProperty_ClassInfo, listener, &hold);
    std::thread restorer([&] {
        AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &classInfo,
                             sizeof classInfo);
    });
    hold.entered.get_future().wait();
    const long allocationsBefore = heapAllocationCount();
    bool silent = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(player->renderNext());
        silent = silent && player->lastBlockSilent();
    }
    state.counters["allocs/render"] =
        benchmark::Counter(static_cast<double>(heapAllocationCount() - allocationsBefore) /
                           static_cast<double>(state.iterations()));
    state.counters["silent"] = silent ? 1.0 : 0.0;
    hold.done.set_value();
    restorer.join();
    AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_ClassInfo, listener, &hold);
    CFRelease(classInfo);
    AudioUnitUninitialize(unit);
    delete player;
    gCounter = nullptr;
    host().close();
}
BENCHMARK(BM_AURenderWhileARestoreHoldsTheUnit)->Unit(benchmark::kMicrosecond);

// The test plug-in's block adds a ramp to two channels of 64 samples: what remains is the binding.
void BM_AURenderBindingOnly(benchmark::State& state) {
    renderBlocks(state, testPlugHost(), false);
}
BENCHMARK(BM_AURenderBindingOnly)->Unit(benchmark::kMicrosecond);

} // namespace
