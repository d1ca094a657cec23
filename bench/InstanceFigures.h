// What building and releasing one Halvo costs: the time of each and the heap the instance holds.
#pragma once

#include "Halvo.h"
#include "HeapCount.h"

#include <benchmark/benchmark.h>

#include <chrono>

struct InstanceFigures {
    double constructMs = 0.0;
    double destroyMs = 0.0;
    double heapBytes = 0.0;
};

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Builds one instance and releases it.
inline InstanceFigures measureInstance() {
    InstanceFigures f;
    const std::size_t before = heapInUse();
    auto start = std::chrono::steady_clock::now();
    Halvo* plug = new Halvo(IPlugInstanceInfo());
    f.constructMs = msSince(start);
    f.heapBytes = static_cast<double>(heapInUse() - before);
    start = std::chrono::steady_clock::now();
    delete plug;
    f.destroyMs = msSince(start);
    return f;
}

// Figures taken once, while the program started, reported as one benchmark's counters.
inline void reportInstance(benchmark::State& state, const InstanceFigures& f) {
    for (auto _ : state)
        benchmark::DoNotOptimize(f.constructMs);
    state.counters["construct_ms"] = f.constructMs;
    state.counters["destroy_ms"] = f.destroyMs;
    state.counters["heap_bytes"] = f.heapBytes;
}
