// The VST3 binding's controller side: saving and loading the editor state through the bundle as
// a host does (both hold the mutex that process holds, so the longest block an audio thread
// runs meanwhile is how long it waited), and the heap that the 56738 parameter objects the host
// sees cost next to the parameter table they stand for.
#include "HeapCount.h"
#include "BenchPlug.h"
#include "IPlugVST3.h"
#include "ParamMap.h"
#include "ParameterTable.h"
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

// The bundle stays loaded for the whole run, as in a host.
Module& module() {
    static Module* loaded = [] {
        auto* m = new Module;
        std::string error;
        if (!m->load(QUILO_VST3_BUNDLE, &error)) std::abort();
        return m;
    }();
    return *loaded;
}

// An instance processing 64-frame blocks on a thread of its own, which keeps the longest block.
class RunningInstance {
public:
    RunningInstance() {
        std::string error;
        if (!plugin.create(module(), module().classes[0].cid, host.unknown(), &error) ||
            !plugin.start(48000.0, 64, Steinberg::Vst::kSample32, &error))
            std::abort();
        audio = std::thread([this] {
            while (running) {
                const auto start = std::chrono::steady_clock::now();
                plugin.process(64, nullptr, nullptr, nullptr, nullptr);
                const double us =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                        .count();
                if (us > longestBlockUs.load()) longestBlockUs = us;
                std::this_thread::yield();
            }
        });
    }
    ~RunningInstance() {
        running = false;
        audio.join();
        plugin.shutdown();
    }

    HostApplication host;
    Plugin plugin;
    std::atomic<bool> running{true};
    std::atomic<double> longestBlockUs{0.0};
    std::thread audio;
};

void BM_VST3EditorStateSave(benchmark::State& state) {
    RunningInstance instance;
    MemoryStream stream;
    for (auto _ : state) {
        stream.data.clear();
        stream.position = 0;
        benchmark::DoNotOptimize(instance.plugin.controller()->getState(&stream));
    }
    state.counters["bytes"] = static_cast<double>(stream.data.size());
    state.counters["longest_audio_block_us"] = instance.longestBlockUs.load();
}
BENCHMARK(BM_VST3EditorStateSave)->Unit(benchmark::kMicrosecond);

void BM_VST3EditorStateLoad(benchmark::State& state) {
    RunningInstance instance;
    MemoryStream saved;
    instance.plugin.controller()->getState(&saved);
    for (auto _ : state) {
        saved.position = 0;
        benchmark::DoNotOptimize(instance.plugin.controller()->setState(&saved));
    }
    state.counters["longest_audio_block_us"] = instance.longestBlockUs.load();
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
