// Rebinding the loop bar as a state restore does, once for each of its 26,112 step-lane
// changes: a reset, the bound looper, a reset and the 16 linked loopers.
#include "BenchPlug.h"
#include "HeapCount.h"
#include "ILoopSelectionControl.h"
#include "Looper.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_LoopBarRebindsOfARestore(benchmark::State& state) {
    constexpr int kRebinds = 26112;
    constexpr int kLanes = 17;
    BenchPlug plug;
    ILoopSelectionControl bar(&plug, IRECT(0, 0, 768, 15), nullptr, nullptr, -1, IChannelBlend());
    std::vector<Looper> loopers(kLanes, Looper(32));
    const long before = heapAllocationCount();
    for (auto _ : state)
        for (int i = 0; i < kRebinds; ++i) {
            bar.resetOtherPatternLoopers();
            bar.setLooper(&loopers[static_cast<size_t>(i % kLanes)]);
            bar.resetOtherPatternLoopers();
            for (int k = 1; k < kLanes; ++k)
                bar.addOtherPatternLooper(&loopers[static_cast<size_t>((i + k) % kLanes)]);
        }
    benchmark::DoNotOptimize(bar.binding().otherCount);
    state.counters["allocs"] = static_cast<double>(heapAllocationCount() - before);
}
BENCHMARK(BM_LoopBarRebindsOfARestore)->Unit(benchmark::kMicrosecond);

} // namespace
