// The step editor: a frame in its heaviest case and in two lanes, queueing a note event on the
// audio thread's side, and applying a full frame of queued events.
#include "BenchPlug.h"
#include "ControlLooper.h"
#include "EngineInstance.h"
#include "HeapCount.h"
#include "IGraphicsLinux.h"
#include "ImageTable.h"
#include "NoteOutAction.h"
#include "PatternStepper.h"
#include "PatternView.h"
#include "ProcessorListener.h"

#include <benchmark/benchmark.h>

namespace {

// Base for the image resource ids the editor loads: the background takes this plus 101, the note
// list strip this plus 103.
constexpr int kPatternViewBenchIds = 7500;

// A listener that drops every note and start notice, so the engine runs with nothing listening.
// The misspelled override must keep its spelling to match the base class.
struct Quiet : ProcessorListener {
    void processNotes(std::vector<NoteOutAction*>*, int) override {}
    void prosessorStarted(bool) override {}
};

// Claims every pattern has values and data values, and ignores value updates and preset loads.
struct AllValues : PatternViewController {
    void updatePatternDataValues(int, int, double) override {}
    bool hasPatternValues(int) override { return true; }
    bool hasPatternDataValues(int) override { return true; }
    void triggerPresetLoadFromUIThread() override {}
};

// A step editor on the product images, drawn once so the surface's drawing rectangle is whole.
struct Editor {
    // Sets up key areas 0 to 3 (as 1 to 4, keys 0 to 127) before the engine is handed to the view.
    // The view is attached before the graphics go to the plug, then a full draw runs.
    explicit Editor(int mode) {
        for (int t = 0; t < 4; ++t)
            door.setUpKeyArea(t, t + 1, 0, 127);
        g = new IGraphicsLinux(&plug, 1000, 680, 30);
        g->SetResourceDir(QUILO_RESOURCE_DIR);
        g->AttachBackground(kPatternViewBenchIds + 101, "background.png");
        strip = g->LoadIBitmap(kPatternViewBenchIds + 103, "noteliststrip_21x8_30frames.png", 30);
        view = new PatternView(&plug, IRECT(10, 292, 778, 403), -1, &door.engine, &strip, nullptr, 30,
                               IChannelBlend::kBlendNone);
        view->controller = &controller;
        g->AttachControl(view);
        plug.AttachGraphics(g);
        view->setEditBarMode(mode);
        // Bar ranges by mode: 8 gives 0 to 255, 0 gives 0 to 7, any other gives -100 to 100. Step
        // values follow, e.g. mode 8, s=7: 259 & 0xff = 3; other modes, s=31: 31*6-96 = 90.
        double lo = mode == 8 || mode == 0 ? 0 : -100, hi = mode == 8 ? 255 : mode == 0 ? 7 : 100;
        for (int s = 0; s < 32; ++s)
            view->updateBarValue(mode, s, lo, hi,
                                 mode == 8   ? (s * 37) & 0xff
                                 : mode == 0 ? s % 8
                                             : s * 6 - 96);
        IRECT all(0, 0, 1000, 680);
        g->Draw(&all);
    }
    BenchPlug plug;
    // Declared before door, so it exists when door is built with its address.
    Quiet quiet;
    EngineInstance door{&quiet};
    AllValues controller;
    IGraphicsLinux* g;
    IBitmap strip;
    PatternView* view;
};

// Times only the view's own draw; the surface and setup come from the constructor.
void drawFrames(benchmark::State& state, Editor& e) {
    for (auto _ : state)
        benchmark::DoNotOptimize(e.view->Draw(e.g));
}

// Mode 8 with the pointer over the view, looper (0, 8) of stepper 0 limited to 4 to 28, and a
// left-button drag selection from x 20 to 300.
void BM_PatternViewDrawHeaviest(benchmark::State& state) {
    Editor e(8);
    e.view->OnMouseOver(100, 300, nullptr);
    e.door.stepper(0)->getControlLooper(0, 8)->setRange(4, 28);
    e.view->setDrawMode(kDrawModeSelect);
    IMouseMod left(true, false);
    e.view->OnMouseDown(20, 300, &left);
    e.view->OnMouseDrag(300, 300, 1, 0, &left);
    // 512 held notes stay listed and drawn on every frame.
    NoteOutAction a;
    for (int n = 0; n < 512; ++n) {
        a.keyArea = 0;
        a.step = n % 32;
        // n/32*8 spreads the 512 notes over keys 0, 8, ... 120 (n=511 gives 120), 16 notes per
        // step.
        a.key = n / 32 * 8;
        e.view->addNote(&a);
    }
    // One untimed draw, so the first timed frame doesn't also pay for the notes just added.
    e.view->Draw(e.g);
    drawFrames(state, e);
}
BENCHMARK(BM_PatternViewDrawHeaviest)->Unit(benchmark::kMicrosecond);

void BM_PatternViewDrawGate(benchmark::State& state) {
    Editor e(3);
    drawFrames(state, e);
}
BENCHMARK(BM_PatternViewDrawGate)->Unit(benchmark::kMicrosecond);

void BM_PatternViewDrawOrder(benchmark::State& state) {
    Editor e(0);
    drawFrames(state, e);
}
BENCHMARK(BM_PatternViewDrawOrder)->Unit(benchmark::kMicrosecond);

// The audio thread's side: one event into the queue, which the frame below drains.
void BM_PatternViewQueueNoteEvent(benchmark::State& state) {
    Editor e(3);
    NoteOutAction a;
    a.step = 3;
    a.key = 60;
    long allocations = 0;
    int queued = 0;
    for (auto _ : state) {
        long before = heapAllocationCount();
        e.view->addNote(&a);
        allocations += heapAllocationCount() - before;
        if (++queued == 4096) {
            state.PauseTiming();
            e.view->applyNoteEvents();
            queued = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_PatternViewQueueNoteEvent);

// Each iteration queues 4096 events untimed; only the apply is measured.
void BM_PatternViewApply4096Events(benchmark::State& state) {
    Editor e(3);
    NoteOutAction a;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4096; ++i) {
            a.keyArea = i & 3;
            a.step = (i >> 2) & 31;
            // e.g. i=130: key area 2, step (32 & 31) = 0, key 1*4+10 = 14; every third event (i %
            // 3 == 2) is a removal.
            a.key = (i >> 7) * 4 + 10;
            if (i % 3 == 2)
                e.view->removeNote(&a);
            else
                e.view->addNote(&a);
        }
        state.ResumeTiming();
        e.view->applyNoteEvents();
    }
}
BENCHMARK(BM_PatternViewApply4096Events)->Unit(benchmark::kMicrosecond);

} // namespace
