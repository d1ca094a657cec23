// The editor surface at the program's size: about 56,300 controls on 56,738 parameters, of which
// about 600 are visible at a time. Measures the idle redraw tick (warm, and with the caches
// flushed as after the host's own work between ticks), host values reaching their controls,
// the refresh after a restore and a mouse move, with the heap allocations of the audio-thread
// paths (the goal is none), and reports the memory a control takes.
#include "BenchPlug.h"
#include "HeapCount.h"
#include "IControl.h"
#include "IGraphicsLinux.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <memory>
#include <vector>

namespace {

constexpr int kControls = 56300;
// One control in this many is visible: about 600 of them.
constexpr int kVisibleEvery = 94;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr size_t kCacheLine = 64;

class PlainControl : public IControl {
public:
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
};

// A settled editor of n controls: the background, then controls on a grid of 20 x 20 cells,
// each on its own parameter, all but every kVisibleEvery-th one hidden.
struct Editor {
    explicit Editor(int n) {
        const size_t before = heapInUse();
        g = new IGraphicsLinux(&plug, kWidth, kHeight, 30);
        g->AttachControl(new PlainControl(&plug, IRECT(0, 0, kWidth, kHeight)));
        constexpr int kCell = 20;
        constexpr int kColumns = kWidth / kCell;
        constexpr int kRows = kHeight / kCell;
        for (int i = 1; i < n; ++i) {
            const int cell = i % (kColumns * kRows);
            const int x = (cell % kColumns) * kCell, y = (cell / kColumns) * kCell;
            auto* c =
                new PlainControl(&plug, IRECT(x, y, x + kCell, y + kCell), (i - 1) % BenchPlug::kAllParams);
            c->hidden = i % kVisibleEvery != 0;
            g->AttachControl(c);
        }
        heapBytes = heapInUse() - before;
        plug.AttachGraphics(g);
        g->HandleMouseOver(true);
        g->OpenWindow(nullptr);
        settle();
    }
    void settle() {
        for (int tick = 0; tick < 3; ++tick)
            g->OnTimer();
        IRECT all(0, 0, kWidth, kHeight);
        g->Draw(&all);
        g->Draw(&all);
    }

    BenchPlug plug;
    IGraphicsLinux* g;
    size_t heapBytes = 0;
};

// Evicts the editor's memory from every cache level: the surface, its sets, its list of
// controls and the controls themselves, as after the host's own work between two ticks.
void flushCaches(IGraphics* g) {
    auto flush = [](const void* data, size_t bytes) {
        const char* p = static_cast<const char*>(data);
        for (size_t i = 0; i < bytes; i += kCacheLine)
            _mm_clflush(p + i);
    };
    flush(g, sizeof(IGraphicsLinux));
    flush(g->GetControlSets().Data(), g->GetControlSets().DataBytes());
    for (int i = 0; i < g->GetNControls(); ++i)
        flush(g->GetControl(i), sizeof(PlainControl));
    _mm_mfence();
}

// The walk over every control that the sets replace, for comparison.
bool plainIsDirty(IGraphics* g, IRECT* r) {
    bool dirty = false;
    for (int i = 1; i < g->GetNControls(); ++i) {
        IControl* c = g->GetControl(i);
        if ((c->hidden && !c->dirtyWhenHidden) || !c->IsDirty()) continue;
        dirty = true;
        *r = r->Union(*c->GetDirtyRECT());
    }
    return dirty;
}

void BM_IdleTick(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const bool plain = state.range(1) != 0;
    Editor editor(kControls);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            flushCaches(editor.g);
            state.ResumeTiming();
        }
        IRECT r;
        benchmark::DoNotOptimize(plain ? plainIsDirty(editor.g, &r) : editor.g->IsDirty(&r));
    }
    state.SetLabel(std::string(cold ? "cold" : "warm") + (plain ? ", walk over every control" : ", sets"));
}
// Flushing takes far longer than a tick, so the cold runs have a fixed count.
constexpr int kColdTicks = 300;
BENCHMARK(BM_IdleTick)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick)->Args({1, 0})->Args({1, 1})->Iterations(kColdTicks)->Unit(benchmark::kMicrosecond);

void BM_SetParameterFromPlug(benchmark::State& state) {
    Editor editor(static_cast<int>(state.range(0)));
    const long before = heapAllocationCount();
    int n = 0;
    for (auto _ : state)
        editor.g->SetParameterFromPlug(500, (++n & 1) ? 0.25 : 0.75, true);
    state.counters["allocs"] = static_cast<double>(heapAllocationCount() - before);
}
BENCHMARK(BM_SetParameterFromPlug)->Arg(1000)->Arg(kControls)->Unit(benchmark::kNanosecond);

// One block of host automation: 1,000 parameters changed.
void BM_SetParameterFromPlugBlock(benchmark::State& state) {
    constexpr int kChanges = 1000;
    Editor editor(kControls);
    const long before = heapAllocationCount();
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (int k = 0; k < kChanges; ++k)
            editor.g->SetParameterFromPlug((k * 53) % BenchPlug::kAllParams, (n & 1) ? 0.25 : 0.75, true);
    }
    state.counters["allocs"] = static_cast<double>(heapAllocationCount() - before);
}
BENCHMARK(BM_SetParameterFromPlugBlock)->Unit(benchmark::kMicrosecond);

void BM_UpdateAfterSerialize(benchmark::State& state) {
    Editor editor(kControls);
    const long before = heapAllocationCount();
    for (auto _ : state)
        editor.g->updateAfterSerialize();
    state.counters["allocs"] = static_cast<double>(heapAllocationCount() - before);
}
BENCHMARK(BM_UpdateAfterSerialize)->Unit(benchmark::kMicrosecond);

// The hit search from the top and the mouse-over calls, between two visible controls.
void BM_MouseMove(benchmark::State& state) {
    Editor editor(kControls);
    int n = 0;
    for (auto _ : state) {
        IMouseMod mod;
        ++n;
        benchmark::DoNotOptimize(editor.g->OnMouseOver((n & 1) ? 5 : 505, 5, &mod));
    }
}
BENCHMARK(BM_MouseMove)->Unit(benchmark::kMicrosecond);

// Not a time: the size of a plain control and the heap the whole editor's controls take.
void BM_ControlMemory(benchmark::State& state) {
    std::unique_ptr<Editor> editor;
    for (auto _ : state)
        editor = std::make_unique<Editor>(kControls);
    state.counters["bytes/control"] = sizeof(PlainControl);
    state.counters["heap MB"] = static_cast<double>(editor->heapBytes) / (1 << 20);
    state.counters["heap bytes/control"] = static_cast<double>(editor->heapBytes) / kControls;
}
BENCHMARK(BM_ControlMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
