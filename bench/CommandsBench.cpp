// The editor's commands with the editor's controls in place (the registry filled in the editor's
// shape, the step editor, the loop bar): how long each holds the plug-in's mutex, which is how
// long the audio thread may wait for it, and what a control-zone pattern change costs on the
// audio thread. Pastes alternate between two clipboards that differ in every value, so each one
// really changes every control it reaches.
#include "HeapCount.h"
#include "plugin/EditorHarness.h"

#include "CopyPasteManager.h"
#include "PatternStepper.h"

#include <benchmark/benchmark.h>

namespace {

using editor_harness::Editor;

Editor& editor() {
    static Editor e;
    return e;
}

// The clipboard with every normalised value moved by a quarter, within 0..1, into out.
void shifted(const ByteChunk& clip, ByteChunk* out) {
    for (int pos = 0; pos + static_cast<int>(sizeof(double)) <= clip.Size(); pos += sizeof(double)) {
        double v = 0.0;
        clip.Get(&v, pos);
        v = v < 0.5 ? v + 0.25 : v - 0.25;
        out->Put(&v);
    }
}

void assign(ByteChunk& to, const ByteChunk& from) {
    to.Clear();
    to.PutBytes(from.Data(), from.Size());
}

void chooseFromMenu(Editor& e, int menuParam, int choice) {
    IParam* p = e.halvo.GetParam(menuParam);
    p->SetNormalized(p->GetNormalized(choice));
    e.halvo.OnParamChange(-1, -1, menuParam, 0, 0);
}

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_op"] =
        static_cast<double>(heapAllocationCount() - before) / static_cast<double>(state.iterations());
}

// 30475 "Paste to all": key area 1 into the other three, 3 x 13,977 values.
void BM_PasteKeyAreaToAll(benchmark::State& state) {
    Editor& e = editor();
    e.halvo.selectKeyarea(0);
    chooseFromMenu(e, ParamMap::kKeyAreaCopyMenu, 0);
    CopyPasteManager* clip = e.halvo.getCopyPasteManager();
    ByteChunk copies[2];
    assign(copies[0], clip->keyAreaClipboard);
    shifted(clip->keyAreaClipboard, &copies[1]);
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        assign(clip->keyAreaClipboard, copies[next]);
        next = 1 - next;
        state.ResumeTiming();
        chooseFromMenu(e, ParamMap::kKeyAreaCopyMenu, 2);
    }
}
BENCHMARK(BM_PasteKeyAreaToAll)->Unit(benchmark::kMillisecond);

// 30474 "Paste": pattern 0 into pattern 1, 1,164 values.
void BM_PastePattern(benchmark::State& state) {
    Editor& e = editor();
    const int patterns = ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0);
    e.halvo.selectKeyarea(0);
    e.setParam(patterns, 0);
    chooseFromMenu(e, ParamMap::kPatternCopyMenu, 0);
    CopyPasteManager* clip = e.halvo.getCopyPasteManager();
    ByteChunk copies[2];
    assign(copies[0], clip->patternClipboard);
    shifted(clip->patternClipboard, &copies[1]);
    int next = 1;
    e.setParam(patterns, 1);
    for (auto _ : state) {
        state.PauseTiming();
        assign(clip->patternClipboard, copies[next]);
        next = 1 - next;
        state.ResumeTiming();
        chooseFromMenu(e, ParamMap::kPatternCopyMenu, 1);
    }
}
BENCHMARK(BM_PastePattern)->Unit(benchmark::kMicrosecond);

// "Randomize" on the chord lane (0..255): 32 steps.
void BM_RandomizeLane(benchmark::State& state) {
    Editor& e = editor();
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneChord);
    for (auto _ : state)
        e.halvo.ParamChanged(ParamMap::kRandomize, 1.0);
}
BENCHMARK(BM_RandomizeLane)->Unit(benchmark::kMicrosecond);

// The settings panel shown or hidden.
void BM_SettingsPanelToggle(benchmark::State& state) {
    Editor& e = editor();
    for (auto _ : state)
        e.halvo.ParamChanged(ParamMap::kBoxSettings, 1.0);
}
BENCHMARK(BM_SettingsPanelToggle)->Unit(benchmark::kMicrosecond);

// Audio thread: the control zone chose another pattern of the shown key area; the parameter and
// the engine take it, and the views are left to the editor's next tick.
void BM_ControlZonePatternChange(benchmark::State& state) {
    Editor& e = editor();
    e.halvo.selectKeyarea(0);
    int pattern = 0;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        pattern = (pattern + 1) % ParamMap::kPatterns;
        Halvo::AudioThreadScope audio(&e.halvo);
        e.halvo.changeCurrentKeyareaPatternControl(pattern);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ControlZonePatternChange)->Unit(benchmark::kMicrosecond);

// Editor thread: the tick after such a change, at which the registry's visibility, the step
// editor's bars and the loop bar follow (the plug-in's mutex is not held meanwhile).
void BM_EditorTickAfterAPatternChange(benchmark::State& state) {
    Editor& e = editor();
    e.halvo.selectKeyarea(0);
    int pattern = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pattern = (pattern + 1) % ParamMap::kPatterns;
        {
            Halvo::AudioThreadScope audio(&e.halvo);
            e.halvo.changeCurrentKeyareaPatternControl(pattern);
        }
        state.ResumeTiming();
        e.halvo.OnIdle();
    }
    state.counters["shows_pattern"] = e.halvo.editorPattern() == pattern ? 1.0 : 0.0;
}
BENCHMARK(BM_EditorTickAfterAPatternChange)->Unit(benchmark::kMicrosecond);

// A host restore with the full editor: every value through the router, the step editor's bars
// and the loop bar's rebinding for each step-lane value.
void BM_RestoreWithEditor(benchmark::State& state) {
    Editor& e = editor();
    ByteChunk saved;
    e.halvo.SerializeState(&saved);
    for (auto _ : state) {
        state.PauseTiming();
        ByteChunk chunk;
        chunk.PutBytes(saved.Data(), saved.Size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(e.halvo.UnserializeState(&chunk, 0, false));
    }
}
BENCHMARK(BM_RestoreWithEditor)->Unit(benchmark::kMillisecond);

} // namespace
