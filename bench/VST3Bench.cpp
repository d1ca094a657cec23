// The VST3 binding's controller side: saving and loading the editor state through the bundle as
// a host does while an audio thread runs blocks (both hold the mutex that process takes; a block
// that finds it held returns at once, so the longest block shows whether any waited), and the
// heap that the 56738 parameter objects the host sees cost next to the parameter table they
// stand for.
#include "HeapCount.h"
#include "BenchPlug.h"
#include "IPlugVST3.h"
#include "ParamMap.h"
#include "ParameterTable.h"
#include "QuiloVST3Module.h"
#include "VST3Host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vst3host;

// An instance processing 64-frame blocks back to back on a thread of its own, as a host's audio
// thread does. A note no key area takes tells the blocks apart: a block that plays passes it
// through (its own, or one an earlier block held), and a block that found a save or a restore
// holding the plug-in returns at once and keeps it. A new one goes in only once the last came
// out, so returned blocks hold one note at most. Keeps the longest block, and the time and
// allocations of the played and the returned ones.
class RunningInstance {
public:
    struct Blocks {
        double longestUs = 0.0;
        double longestPlayedUs = 0.0, longestReturnedUs = 0.0;
        double playedUs = 0.0, returnedUs = 0.0;
        long played = 0, returned = 0;
        long returnedAllocations = 0;
    };

    RunningInstance() {
        std::string error;
        if (!plugin.create(quiloVST3Module(), quiloVST3Module().classes[0].cid, host.unknown(), &error) ||
            !plugin.start(48000.0, kBlock, Steinberg::Vst::kSample32, &error))
            std::abort();
    }
    ~RunningInstance() {
        stop();
        plugin.shutdown();
    }

    void start() {
        blocks = Blocks{};
        running = true;
        audio = std::thread([this] {
            EventList in, out;
            bool markerHeld = false;
            while (running) {
                in.events.clear();
                if (!markerHeld)
                    in.events = {noteOn(kMarkerOffset, kMarkerChannel, kMarkerKey, 0.5f),
                                 noteOff(kMarkerOffset + 1, kMarkerChannel, kMarkerKey)};
                out.events.clear();
                const long allocations = threadHeapAllocationCount();
                const auto start = std::chrono::steady_clock::now();
                plugin.process(kBlock, &in, &out, nullptr, nullptr);
                const double us =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                        .count();
                const bool played = std::any_of(out.events.begin(), out.events.end(), [](const Event& e) {
                    return e.type == Event::kNoteOnEvent && e.noteOn.pitch == kMarkerKey;
                });
                markerHeld = !played;
                blocks.longestUs = std::max(blocks.longestUs, us);
                if (played) {
                    blocks.longestPlayedUs = std::max(blocks.longestPlayedUs, us);
                    blocks.playedUs += us;
                    ++blocks.played;
                } else {
                    blocks.longestReturnedUs = std::max(blocks.longestReturnedUs, us);
                    blocks.returnedUs += us;
                    ++blocks.returned;
                    blocks.returnedAllocations += threadHeapAllocationCount() - allocations;
                }
                std::this_thread::yield();
            }
        });
    }
    // What the blocks since start did.
    Blocks stop() {
        running = false;
        if (audio.joinable()) audio.join();
        return blocks;
    }

    HostApplication host;
    Plugin plugin;

private:
    static constexpr Steinberg::int32 kBlock = 64;
    static constexpr Steinberg::int16 kMarkerChannel = 15;
    static constexpr Steinberg::int16 kMarkerKey = 100;
    static constexpr Steinberg::int32 kMarkerOffset = 5;

    std::atomic<bool> running{false};
    Blocks blocks;
    std::thread audio;
};

void reportBlocks(benchmark::State& state, const RunningInstance::Blocks& blocks) {
    state.counters["longest_audio_block_us"] = blocks.longestUs;
    state.counters["blocks_returned"] = static_cast<double>(blocks.returned);
    state.counters["blocks_played"] = static_cast<double>(blocks.played);
    state.counters["longest_played_us"] = blocks.longestPlayedUs;
    state.counters["longest_returned_us"] = blocks.longestReturnedUs;
    if (blocks.played > 0)
        state.counters["played_block_us"] = blocks.playedUs / static_cast<double>(blocks.played);
    if (blocks.returned > 0) {
        state.counters["returned_block_us"] = blocks.returnedUs / static_cast<double>(blocks.returned);
        state.counters["returned_block_allocs"] =
            static_cast<double>(blocks.returnedAllocations) / static_cast<double>(blocks.returned);
    }
}

void BM_VST3EditorStateSave(benchmark::State& state) {
    RunningInstance instance;
    MemoryStream stream;
    instance.start();
    for (auto _ : state) {
        stream.data.clear();
        stream.position = 0;
        benchmark::DoNotOptimize(instance.plugin.controller()->getState(&stream));
    }
    reportBlocks(state, instance.stop());
    state.counters["bytes"] = static_cast<double>(stream.data.size());
}
BENCHMARK(BM_VST3EditorStateSave)->Unit(benchmark::kMicrosecond);

// Restores back to back while the audio thread runs blocks, then the audio thread alone for as
// long: the longest block of each run, side by side.
void BM_VST3EditorStateLoad(benchmark::State& state) {
    RunningInstance instance;
    MemoryStream saved;
    instance.plugin.controller()->getState(&saved);
    instance.start();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        saved.position = 0;
        benchmark::DoNotOptimize(instance.plugin.controller()->setState(&saved));
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const RunningInstance::Blocks during = instance.stop();
    instance.start();
    std::this_thread::sleep_for(elapsed);
    const RunningInstance::Blocks alone = instance.stop();
    reportBlocks(state, during);
    state.counters["longest_block_without_restores_us"] = alone.longestUs;
    state.counters["longest_above_without_us"] = during.longestUs - alone.longestUs;
    if (alone.played > 0)
        state.counters["quiet_block_us"] = alone.playedUs / static_cast<double>(alone.played);
}
BENCHMARK(BM_VST3EditorStateLoad)->Unit(benchmark::kMillisecond);

// The parameter objects and their container as the binding makes them, beside the table.
void BM_VST3ParameterObjectsMemory(benchmark::State& state) {
    const std::vector<std::string> chords = {"Major", "Minor"};
    size_t tableBytes = 0, objectBytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto plug = std::make_unique<BenchPlug>();
        ParameterTable(*plug, kHostUnknown).defineAll(chords, 0);
        const size_t table = heapInUse();
        auto container = std::make_unique<Steinberg::Vst::ParameterContainer>();
        container->reserve(plug->NParams());
        for (int i = 0; i < plug->NParams(); ++i)
            container->addParameter(new IPlugParameter(plug.get(), plug->GetParam(i),
                                                       static_cast<Steinberg::Vst::ParamID>(i), 0));
        const size_t objects = heapInUse();
        tableBytes = table - before;
        objectBytes = objects - table;
        state.PauseTiming();
        container.reset();
        plug.reset();
        state.ResumeTiming();
    }
    state.counters["table_bytes"] = static_cast<double>(tableBytes);
    state.counters["parameter_objects_bytes"] = static_cast<double>(objectBytes);
    state.counters["sizeof_IPlugParameter"] = static_cast<double>(sizeof(IPlugParameter));
    state.counters["stored_info_would_add_bytes"] =
        static_cast<double>(sizeof(Steinberg::Vst::ParameterInfo)) * ParamMap::kCount;
}
BENCHMARK(BM_VST3ParameterObjectsMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
