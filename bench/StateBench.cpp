// Saving and restoring a whole state chunk (warm instance, a state away from the defaults), as
// hosts do when they save a project, load one or switch presets. The restore holds the plug-in's
// mutex from its first step to its last, so its time is also how long the audio thread may wait
// for it.
#include "ChordMemory.h"
#include "Halvo.h"
#include "ParamMap.h"
#include "PatternEngine.h"
#include "PatternStepper.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Halvo> makeChangedState() {
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    ChordMemory* chords = plug->getEngine().chordMemory;
    for (int slot = 0; slot < ChordMemory::kSlots; ++slot)
        for (int key : {0, 4, 7, 11})
            chords->enableKeyInChord(slot, key + slot, true);
    for (int t = 0; t < ParamMap::kKeyAreas; ++t)
        for (int p = 0; p < ParamMap::kPatterns; ++p) {
            plug->keyArea(t)->getStepper()->getControlLooper(p, t + 1)->setRange(2, 10);
            IParam* gate = plug->GetParam(ParamMap::pattern(ParamMap::kGate, t, p));
            gate->SetNormalized(gate->GetNormalized(30.0));
        }
    return plug;
}

void BM_StateSave(benchmark::State& state) {
    auto plug = makeChangedState();
    ByteChunk chunk;
    for (auto _ : state) {
        chunk.Clear();
        plug->SerializeState(&chunk);
        benchmark::DoNotOptimize(chunk.Data());
    }
    state.counters["bytes"] = chunk.Size();
}
BENCHMARK(BM_StateSave)->Unit(benchmark::kMicrosecond);

// Every iteration restores the whole state: two pushes of every parameter through the routing
// (the reset, then the values) and the conversions. Its time is the mutex's hold.
void BM_StateRestore(benchmark::State& state) {
    auto source = makeChangedState();
    ByteChunk chunk;
    source->SerializeState(&chunk);
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    for (auto _ : state)
        benchmark::DoNotOptimize(plug->UnserializeState(&chunk, 0, false));
    state.SetItemsProcessed(state.iterations() * 2 * plug->NParams());
}
BENCHMARK(BM_StateRestore)->Unit(benchmark::kMillisecond);

} // namespace
