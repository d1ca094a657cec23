// How long the framework holds the plug-in mutex for whole-state work. The audio thread waits
// on the same mutex, so a restore of the program's 56738 parameters under the lock is a
// dropout of at least this length.
#include "IPlugBase.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kAllParams = 56738;
constexpr int kHostParams = 17080;

// A plug-in whose parameter changes cost nothing: what is measured is the framework's part.
class BenchPlug : public IPlugBase {
public:
    BenchPlug()
        : IPlugBase(kHostParams, kAllParams, "0-2", 0, "Quilo", "", "Halvo", 0x10204, 0, 0, 0, true, true,
                    true, kAPIVST3) {
        initialize(kHostParams, kAllParams, "0-2", 0, "Quilo", "", "Halvo", 0x10204, 0, 0, 0, true, true,
                   true);
        for (int i = 0; i < kAllParams; ++i)
            GetParam(i)->InitInt("Step", i % 128, 0, 127, "");
    }
    void OnParamChange(int) override { ++changes; }
    void BeginInformHostOfParamChange(int) override {}
    void InformHostOfParamChange(int, double) override {}
    void EndInformHostOfParamChange(int) override {}
    void InformHostOfProgramChange() override {}
    int GetSamplePos() override { return 0; }
    double GetTempo() override { return 120.0; }
    void GetTimeSig(int*, int*) override {}
    void GetTime(ITimeInfo*) override {}
    void ResizeGraphics(int, int) override {}
    bool SendMidiMsg(IMidiMsg*) override { return true; }
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }
    long changes = 0;
};

void BM_UnserializeProgramSizedParams(benchmark::State& state) {
    BenchPlug plug;
    ByteChunk chunk;
    plug.SerializeParams(&chunk);
    for (auto _ : state)
        benchmark::DoNotOptimize(plug.UnserializeParams(&chunk, 0, false));
    state.SetItemsProcessed(state.iterations() * kAllParams);
}
BENCHMARK(BM_UnserializeProgramSizedParams)->Unit(benchmark::kMicrosecond);

void BM_SerializeProgramSizedParams(benchmark::State& state) {
    BenchPlug plug;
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
    BenchPlug plug;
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
