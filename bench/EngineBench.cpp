// The engine's audio path, block by block as a host drives it: four active key areas, each
// holding a four-note chord, playing 32 steps of "1/64" with every lane in use (the last key
// area in hold mode). Reports the time per block, how much of the block's real-time budget that
// is, and the heap allocations per block after a warm-up (counted by the replaced global
// operator new of HeapCount.cpp); the goal is none at all.
#include "ChordMemory.h"
#include "Dimensions.h"
#include "EngineInstance.h"
#include "HeapCount.h"
#include "MIDITranspose.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternStepper.h"
#include "ProcessorListener.h"
#include "VelocityManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr double kSampleRate = 48000.0;
constexpr double kTempo = 120.0;
constexpr int kKeyAreas = Dimensions::kKeyAreas;
constexpr int kSteps = Dimensions::kSteps;
constexpr int kFastRate = 18; // "Rate: 1/64"
constexpr int kLowKey = 36;
constexpr int kHighKey = 127;
// Each key area holds its own four-note chord on its own channel.
constexpr int kChords[kKeyAreas][4] = {
    {48, 52, 55, 59}, {60, 63, 67, 70}, {62, 65, 69, 72}, {55, 59, 62, 65}};
// Bars played before the measurement: every step, lane wrap and pattern wrap has run.
constexpr int kWarmUpBars = 4;

// Stands in for the plug-in object: reads every action as the controller would.
class CountingListener : public ProcessorListener {
public:
    void processNotes(std::vector<NoteOutAction*>* actions, int) override {
        for (const NoteOutAction* action : *actions) {
            if (action->type == NoteOutAction::kStart && action->rest) continue;
            ++messages;
            if (action->type == NoteOutAction::kStart && action->keyArea >= 0 && action->keyArea < kKeyAreas)
                ++noteOns[action->keyArea];
        }
    }
    void prosessorStarted(bool) override {}
    long messages = 0;
    long noteOns[kKeyAreas] = {};
};

// Every lane of the pattern carries values that change from step to step.
void fillPattern(PatternStepper* stepper, int pattern, int keyArea) {
    stepper->setPatternLength(pattern, kSteps);
    stepper->setResolution(pattern, PatternStepper::rateResolution(kFastRate));
    stepper->setGate(pattern, -0.1);
    stepper->setSwing(pattern, 0.2);
    stepper->setTranspose(pattern, keyArea);
    for (int s = 0; s < kSteps; ++s) {
        stepper->setStepMode(pattern, s, s % 8 == 1 ? 0 : s % 8);            // order: every mode but "Off"
        stepper->setStepChordMemory(pattern, s, s % 5 == 0 ? 1 + s % 3 : 0); // chord-memory slots 1..3
        stepper->setStepLength(pattern, s, 1 + s % 2);                       // length
        stepper->setStepGate(pattern, s, (s % 7 - 3) / 10.0);                // gate
        stepper->setStepAccent(pattern, s, (s % 9) * 10.0 - 40.0);           // accent
        stepper->setStepTranspose(pattern, s, s % 5 - 2);                    // transpose
        stepper->setStepDiv(pattern, s, 1 + s % 4);                          // division
        stepper->setStepSampleShift(pattern, s, (s % 5 - 2) * 10.0);         // shift
        stepper->setStepChordNotes(pattern, s, s % 6 == 3 ? 0xC0 : 0);       // chord notes
        for (int k = 0; k < PatternStep::kCcLanes; ++k)
            stepper->setStepCC(pattern, s, k, (s * 4 + k * 16) % 128); // the eight CC lanes
    }
    // The lanes loop over their own ranges, so they drift against the main step.
    for (int l = 0; l < PatternStepper::kLanes; ++l)
        if (ControlLooper* looper = stepper->getControlLooper(pattern, l))
            looper->setRange(0, kSteps - 1 - l % 5);
}

struct EngineScenario {
    explicit EngineScenario(int frames) : frames(frames) {
        for (int slot = 0; slot < 3; ++slot) {
            engine.chordMemory->setChordBaseKey(slot, 12);
            for (int key : {12, 16 + slot, 19, 22 + slot})
                engine.chordMemory->enableKeyInChord(slot, key, true);
        }
        for (int a = 0; a < kKeyAreas; ++a) {
            PatternEngine* keyArea = instance.setUpKeyArea(a, a + 1, kLowKey, kHighKey);
            keyArea->getTransposer()->setScale(a); // a different scale in each key area
            keyArea->getVelocityManager()->mode = a % 5;
            keyArea->setSortOrder(0, a * 2);
            keyArea->setOctaves(0, 1 + a % 3);
            fillPattern(keyArea->getStepper(), 0, a);
        }
        // The last key area holds: a chord pressed again is collected and swapped in every
        // four steps.
        PatternEngine* holding = instance.keyArea(kKeyAreas - 1);
        holding->setHoldMode(true);
        holding->setHoldSync(4);
        pressChords();
        const long warmUp = static_cast<long>(kWarmUpBars * 4 * util.samplesPerBeat);
        while (position < warmUp)
            block();
    }

    void pressChords() {
        for (int a = 0; a < kKeyAreas; ++a)
            for (int key : kChords[a])
                instance.noteOn(a + 1, key, 100, 0);
    }
    void releaseChords(int offset) {
        for (int a = 0; a < kKeyAreas; ++a)
            for (int key : kChords[a])
                instance.noteOff(a + 1, key, offset);
    }

    // One host block, as the controller fills the timing record and calls the processor.
    void block() {
        instance.runBlock(instance.blockAt(static_cast<double>(position), frames));
        position += frames;
    }

    int frames;
    long position = 0;
    CountingListener listener;
    EngineInstance instance{&listener, kSampleRate, kSampleRate * 60.0 / kTempo};
    Engine& engine = instance.engine;
    Util& util = instance.util;
};

// A key area that stayed silent through the warm-up would make the figures meaningless.
bool allKeyAreasPlay(benchmark::State& state, const EngineScenario& scenario) {
    for (long notes : scenario.listener.noteOns) {
        if (notes == 0) {
            state.SkipWithError("a key area played nothing during the warm-up");
            return false;
        }
    }
    return true;
}

void report(benchmark::State& state, const EngineScenario& scenario, long allocations) {
    const double blocks = static_cast<double>(state.iterations());
    state.counters["allocs/block"] = blocks > 0 ? allocations / blocks : 0.0;
    state.counters["msgs/block"] = blocks > 0 ? scenario.listener.messages / blocks : 0.0;
    // Seconds of audio made per second of processing: the real-time budget used is its inverse.
    state.counters["x realtime"] =
        benchmark::Counter(blocks * scenario.frames / kSampleRate, benchmark::Counter::kIsRate);
}

// Four key areas hold their chords: the steady state of a playing arpeggiator.
void BM_EngineBlockHeldChords(benchmark::State& state) {
    EngineScenario scenario(static_cast<int>(state.range(0)));
    if (!allKeyAreasPlay(state, scenario)) return;
    scenario.listener.messages = 0;
    const long before = heapAllocationCount();
    for (auto _ : state)
        scenario.block();
    report(state, scenario, heapAllocationCount() - before);
}
BENCHMARK(BM_EngineBlockHeldChords)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

// Only the blocks that send notes, timed one by one: the blocks in between (most of them at
// 64 frames) cost far less and would hide what a step start costs.
void BM_EngineBlockThatSendsNotes(benchmark::State& state) {
    EngineScenario scenario(static_cast<int>(state.range(0)));
    if (!allKeyAreasPlay(state, scenario)) return;
    scenario.listener.messages = 0;
    long timed = 0;
    const long before = heapAllocationCount();
    for (auto _ : state) {
        for (;;) {
            const long sent = scenario.listener.messages;
            const auto start = std::chrono::steady_clock::now();
            scenario.block();
            const auto end = std::chrono::steady_clock::now();
            if (scenario.listener.messages == sent) continue;
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            ++timed;
            break;
        }
    }
    const long allocations = heapAllocationCount() - before;
    state.counters["allocs/block"] = timed > 0 ? static_cast<double>(allocations) / timed : 0.0;
    state.counters["msgs/block"] = timed > 0 ? static_cast<double>(scenario.listener.messages) / timed : 0.0;
}
BENCHMARK(BM_EngineBlockThatSendsNotes)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same, with every chord released and pressed again once a bar: the input side at work.
void BM_EngineBlockChordChanges(benchmark::State& state) {
    EngineScenario scenario(static_cast<int>(state.range(0)));
    if (!allKeyAreasPlay(state, scenario)) return;
    scenario.listener.messages = 0;
    const long bar = static_cast<long>(4 * scenario.util.samplesPerBeat);
    const long before = heapAllocationCount();
    for (auto _ : state) {
        const long inBar = scenario.position % bar;
        if (inBar < scenario.frames) {
            scenario.releaseChords(static_cast<int>(inBar));
            scenario.block();
            scenario.pressChords();
        } else {
            scenario.block();
        }
    }
    report(state, scenario, heapAllocationCount() - before);
}
BENCHMARK(BM_EngineBlockChordChanges)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace
