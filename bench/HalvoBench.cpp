// What building and releasing one plug-in instance costs (hosts create instances while scanning
// plug-ins and loading projects): time and heap of the first instance in a process and of a warm
// one, without the editor, and the final push of every parameter on its own.
#include "Halvo.h"
#include "InstanceFigures.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The instances read and write their settings in a support folder of their own, not the user's.
void useTemporarySupportFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilo-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0])) setenv("QUILO_SUPPORT_DIR", (pattern + "/Halvo/Quilo/").c_str(), 1);
}

// Measured while the program starts, before any other benchmark has warmed the allocator.
const InstanceFigures kFirstInstance = [] {
    useTemporarySupportFolder();
    return measureInstance();
}();

void BM_HalvoFirstInstance(benchmark::State& state) {
    reportInstance(state, kFirstInstance);
}
BENCHMARK(BM_HalvoFirstInstance)->Iterations(1);

void BM_HalvoConstruct(benchmark::State& state) {
    for (auto _ : state) {
        auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
        benchmark::DoNotOptimize(plug.get());
        state.PauseTiming();
        plug.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HalvoConstruct)->Unit(benchmark::kMillisecond);

void BM_HalvoDestroy(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
        state.ResumeTiming();
        plug.reset();
    }
}
BENCHMARK(BM_HalvoDestroy)->Unit(benchmark::kMillisecond);

// The heap a warm instance holds, with the share of the plug-in base's parameters.
void BM_HalvoHeap(benchmark::State& state) {
    InstanceFigures f;
    for (auto _ : state)
        f = measureInstance();
    state.counters["heap_bytes"] = f.heapBytes;
}
BENCHMARK(BM_HalvoHeap)->Unit(benchmark::kMillisecond)->Iterations(5);

// The push of every parameter that ends QuiloVST3's constructor.
void BM_HalvoOnParamReset(benchmark::State& state) {
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    for (auto _ : state)
        plug->OnParamReset();
    state.SetItemsProcessed(state.iterations() * plug->NParams());
}
BENCHMARK(BM_HalvoOnParamReset)->Unit(benchmark::kMillisecond);

} // namespace
