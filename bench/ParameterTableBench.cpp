// What the parameter table costs each instance a host creates (hosts create instances while
// scanning plug-ins and loading projects): the time to create and define the 56738 parameters,
// and the heap they hold.
#include "HeapCount.h"
#include "BenchPlug.h"
#include "ParamMap.h"
#include "ParameterTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A chord table of a realistic size.
std::vector<std::string> chordNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("Chord " + std::to_string(i));
    return names;
}

// Creating the parameter objects (the plug-in base) and defining them, as an instance does.
void BM_CreateAndDefineParameterTable(benchmark::State& state) {
    const std::vector<std::string> chords = chordNames();
    for (auto _ : state) {
        auto plug = std::make_unique<BenchPlug>();
        ParameterTable(*plug, kHostUnknown).defineAll(chords, 0);
        benchmark::DoNotOptimize(plug->GetParam(ParamMap::kCount - 1));
        state.PauseTiming();
        plug.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ParamMap::kCount);
}
BENCHMARK(BM_CreateAndDefineParameterTable)->Unit(benchmark::kMillisecond);

// Defining only: names, ranges and texts of parameters that already exist.
void BM_DefineParameterTable(benchmark::State& state) {
    const std::vector<std::string> chords = chordNames();
    for (auto _ : state) {
        state.PauseTiming();
        auto plug = std::make_unique<BenchPlug>();
        state.ResumeTiming();
        ParameterTable(*plug, kHostUnknown).defineAll(chords, 0);
        benchmark::DoNotOptimize(plug->GetParam(ParamMap::kCount - 1));
        state.PauseTiming();
        plug.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ParamMap::kCount);
}
BENCHMARK(BM_DefineParameterTable)->Unit(benchmark::kMillisecond);

// The heap one instance's table holds, and what its display texts would hold if every
// parameter kept copies of its texts instead of sharing the lists.
void BM_ParameterTableMemory(benchmark::State& state) {
    const std::vector<std::string> chords = chordNames();
    size_t tableBytes = 0, definedBytes = 0, copiedTextBytes = 0;
    int texts = 0;
    for (auto _ : state) {
        size_t before = heapInUse();
        auto plug = std::make_unique<BenchPlug>();
        size_t created = heapInUse();
        ParameterTable(*plug, kHostUnknown).defineAll(chords, 0);
        size_t defined = heapInUse();
        tableBytes = defined - before;
        definedBytes = defined - created;

        state.PauseTiming();
        std::vector<IParam> copies(static_cast<size_t>(ParamMap::kCount));
        size_t copiesBefore = heapInUse();
        texts = 0;
        for (int i = 0; i < ParamMap::kCount; ++i) {
            const IParam* p = plug->GetParam(i);
            for (int v = 0; v < p->GetNDisplayTexts(); ++v)
                copies[static_cast<size_t>(i)].SetDisplayText(v, p->GetDisplayText(v));
            texts += p->GetNDisplayTexts();
        }
        copiedTextBytes = heapInUse() - copiesBefore;
        copies.clear();
        plug.reset();
        state.ResumeTiming();
    }
    state.counters["table_bytes"] = static_cast<double>(tableBytes);
    state.counters["defining_adds_bytes"] = static_cast<double>(definedBytes);
    state.counters["sizeof_IParam"] = static_cast<double>(sizeof(IParam));
    state.counters["display_texts"] = texts;
    state.counters["copied_texts_would_add_bytes"] = static_cast<double>(copiedTextBytes);
}
BENCHMARK(BM_ParameterTableMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
