// The control registry filled in the editor's shape (56,287 entries): filling it, showing and
// hiding a key area and a pattern, the locks, copying and pasting a pattern and a key area with
// every value different, and the per-step switch lookup of MIDI output. Reports the heap
// allocations of each; the pastes are measured on BenchPlug and again through Halvo's own
// parameter handling and router, as the commands run them under the plug-in mutex.
#include "BenchPlug.h"
#include "ControlManager.h"
#include "Halvo.h"
#include "HeapCount.h"
#include "IPlugStructs.h"
#include "support/EditorShapedRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using registry_shape::EditorShapedRegistry;

// One plug-in with the editor-shaped stub controls filed in its registry.
template <class Plug> struct Filled {
    Filled() : shape(plug.get()) { shape.registerAll(registry); }
    std::unique_ptr<Plug> plug = std::make_unique<Plug>();
    EditorShapedRegistry shape;
    ControlManager registry{plug.get()};
};

struct QuiloPlug : Halvo {
    QuiloPlug() : Halvo(IPlugInstanceInfo(), kQuiloVST3Identity) {}
};

Filled<BenchPlug>& benchPlug() {
    static Filled<BenchPlug> filled;
    return filled;
}

Filled<QuiloPlug>& quiloPlug() {
    static Filled<QuiloPlug> filled;
    return filled;
}

ByteChunk clipboardOf(int values, double v) {
    ByteChunk chunk;
    for (int i = 0; i < values; ++i)
        chunk.Put(&v);
    return chunk;
}

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_op"] =
        static_cast<double>(heapAllocationCount() - before) / static_cast<double>(state.iterations());
}

void BM_RegistryFill(benchmark::State& state) {
    const EditorShapedRegistry& shape = benchPlug().shape;
    size_t bytes = 0;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        const size_t heapBefore = heapInUse();
        auto registry = std::make_unique<ControlManager>();
        shape.registerAll(*registry);
        bytes = heapInUse() - heapBefore;
        benchmark::DoNotOptimize(registry.get());
        state.PauseTiming();
        registry.reset();
        state.ResumeTiming();
    }
    reportAllocations(state, before);
    state.counters["heap_bytes"] = static_cast<double>(bytes);
    state.counters["entries"] = static_cast<double>(shape.entries.size());
}
BENCHMARK(BM_RegistryFill)->Unit(benchmark::kMillisecond);

void BM_HideKeyAreaControls(benchmark::State& state) {
    ControlManager& registry = benchPlug().registry;
    const long before = heapAllocationCount();
    for (auto _ : state)
        registry.hideKeyAreaControls(1);
    reportAllocations(state, before);
}
BENCHMARK(BM_HideKeyAreaControls)->Unit(benchmark::kMicrosecond);

void BM_ShowKeyAreaPatternControls(benchmark::State& state) {
    ControlManager& registry = benchPlug().registry;
    const long before = heapAllocationCount();
    bool show = true;
    for (auto _ : state) {
        registry.showKeyAreaPatternControls(1, 2, show, 4);
        show = !show;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ShowKeyAreaPatternControls)->Unit(benchmark::kMicrosecond);

void BM_LockAllControls(benchmark::State& state) {
    ControlManager& registry = benchPlug().registry;
    const long before = heapAllocationCount();
    bool lock = true;
    for (auto _ : state) {
        registry.lockAllControls(29, lock);
        lock = !lock;
    }
    registry.lockAllControls(29, false);
    reportAllocations(state, before);
}
BENCHMARK(BM_LockAllControls)->Unit(benchmark::kMicrosecond);

// Copies into an emptied clipboard, as the commands do.
void BM_CopyPattern(benchmark::State& state) {
    ControlManager& registry = benchPlug().registry;
    ByteChunk clipboard;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        clipboard.Clear();
        registry.copyPattern(1, 1, &clipboard);
    }
    reportAllocations(state, before);
    state.counters["bytes"] = clipboard.Size();
}
BENCHMARK(BM_CopyPattern)->Unit(benchmark::kMicrosecond);

void BM_CopyKeyArea(benchmark::State& state) {
    ControlManager& registry = benchPlug().registry;
    ByteChunk clipboard;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        clipboard.Clear();
        registry.copyKeyArea(1, &clipboard);
    }
    reportAllocations(state, before);
    state.counters["bytes"] = clipboard.Size();
}
BENCHMARK(BM_CopyKeyArea)->Unit(benchmark::kMicrosecond);

// Pastes alternate between an all-0 and an all-1 clipboard, so every value differs from the
// control's and reaches the plug-in.
template <class Plug> void pastePattern(benchmark::State& state, Filled<Plug>& filled) {
    const ByteChunk low = clipboardOf(1164, 0.0), high = clipboardOf(1164, 1.0);
    bool flip = false;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        filled.registry.pastePattern(2, 5, flip ? &high : &low);
        flip = !flip;
    }
    reportAllocations(state, before);
}

template <class Plug> void pasteKeyArea(benchmark::State& state, Filled<Plug>& filled) {
    const ByteChunk low = clipboardOf(13977, 0.0), high = clipboardOf(13977, 1.0);
    bool flip = false;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        filled.registry.pasteKeyArea(2, flip ? &high : &low);
        flip = !flip;
    }
    reportAllocations(state, before);
}

void BM_PastePattern(benchmark::State& state) {
    pastePattern(state, benchPlug());
}
BENCHMARK(BM_PastePattern)->Unit(benchmark::kMicrosecond);

void BM_PastePatternThroughRouter(benchmark::State& state) {
    pastePattern(state, quiloPlug());
}
BENCHMARK(BM_PastePatternThroughRouter)->Unit(benchmark::kMicrosecond);

void BM_PasteKeyArea(benchmark::State& state) {
    pasteKeyArea(state, benchPlug());
}
BENCHMARK(BM_PasteKeyArea)->Unit(benchmark::kMillisecond);

void BM_PasteKeyAreaThroughRouter(benchmark::State& state) {
    pasteKeyArea(state, quiloPlug());
}
BENCHMARK(BM_PasteKeyAreaThroughRouter)->Unit(benchmark::kMillisecond);

// The switch of the last step of a CC lane: the longest walk of the lane entries.
void BM_LaneSwitchLookup(benchmark::State& state) {
    const ControlManager& registry = benchPlug().registry;
    const long before = heapAllocationCount();
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.getKeyAreaPatternDataControlByIndex(1, 1, 12, 30613, 31 - (n & 1)));
        ++n;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_LaneSwitchLookup)->Unit(benchmark::kNanosecond);

} // namespace
