// How long the framework holds the plug-in mutex for whole-state work. The audio thread waits
// on the same mutex, so a restore of the program's 56738 parameters under the lock is a
// dropout of at least this length.
#include "BenchPlug.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kAllParams = BenchPlug::kAllParams;

// Every parameter an int with a value, so that the chunk holds realistic data.
class ValuedPlug : public BenchPlug {
public:
    ValuedPlug() {
        for (int i = 0; i < kAllParams; ++i)
            GetParam(i)->InitInt("Step", i % 128, 0, 127, "");
    }
};

void BM_UnserializeProgramSizedParams(benchmark::State& state) {
    ValuedPlug plug;
    ByteChunk chunk;
    plug.SerializeParams(&chunk);
    for (auto _ : state)
        benchmark::DoNotOptimize(plug.UnserializeParams(&chunk, 0, false));
    state.SetItemsProcessed(state.iterations() * kAllParams);
}
BENCHMARK(BM_UnserializeProgramSizedParams)->Unit(benchmark::kMicrosecond);

void BM_SerializeProgramSizedParams(benchmark::State& state) {
    ValuedPlug plug;
    ByteChunk chunk;
    for (auto _ : state) {
        chunk.Clear();
        benchmark::DoNotOptimize(plug.SerializeParams(&chunk));
    }
    state.SetItemsProcessed(state.iterations() * kAllParams);
}
BENCHMARK(BM_SerializeProgramSizedParams)->Unit(benchmark::kMicrosecond);

// One steady-state block of the float path: two outputs converted from the scratch buffers.
void BM_ProcessFloatBlock(benchmark::State& state) {
    ValuedPlug plug;
    const int frames = static_cast<int>(state.range(0));
    plug.SetBlockSize(frames);
    plug.SetOutputChannelConnections(0, 2, true);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outputs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        plug.AttachOutputBuffers(0, 2, outputs);
        plug.ProcessBuffers(0.0f, frames);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProcessFloatBlock)->Arg(512);

} // namespace
