// A pattern stepper driven block by block as its key area drives it, with a listener that
// records every step and action event at its sample offset.
#pragma once

#include "ActionListener.h"
#include "Engine.h"
#include "NoteList.h"
#include "PatternStepper.h"
#include "StepperAction.h"
#include "Util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Round numbers: a sixteenth is 480 samples.
constexpr double kHarnessSamplesPerBeat = 1920.0;

// One action event as the key area saw it.
struct ActionEvent {
    bool started;
    int id;
    int offset; // inside the host block
    int block;  // the host block it was reported in
    double startBeat;
    double stopBeat;
    double beat;
    int kind;
    bool ratchet;
    int ratchetIndex;
    int ratchetCount;
    Note note; // the note the action carried
};

struct StepReport {
    bool started;
    int step;
    int offset;
    int block;
    double samplePosition; // step start: its position; step end: the end sample
};

class RecordingActionListener : public ActionListener {
public:
    void actionStarted(StepperAction* a) override {
        actions.push_back(record(true, a));
        if (onActionStarted) onActionStarted(a);
    }
    void actionStopped(StepperAction* a) override { actions.push_back(record(false, a)); }
    void patternStepStarted(double position, int step, double, double, double, bool, int offset) override {
        steps.push_back({true, step, offset, block, position});
        if (onStepStarted) onStepStarted(step, offset);
    }
    void patternStepEnded(int step, double endSample, double, int offset) override {
        steps.push_back({false, step, offset, block, endSample});
        if (onStepEnded) onStepEnded(step, offset, endSample);
    }
    void resolutionChanged() override { ++resolutionChanges; }
    void noteListReset() override { ++noteListResets; }

    std::vector<ActionEvent> starts() const { return only(true); }
    std::vector<ActionEvent> stops() const { return only(false); }
    std::vector<StepReport> stepStarts() const {
        std::vector<StepReport> out;
        for (const StepReport& s : steps)
            if (s.started) out.push_back(s);
        return out;
    }
    std::vector<StepReport> stepEnds() const {
        std::vector<StepReport> out;
        for (const StepReport& s : steps)
            if (!s.started) out.push_back(s);
        return out;
    }
    // The stop reported for an action id, or null.
    const ActionEvent* stopOf(int id) const {
        for (const ActionEvent& e : actions)
            if (!e.started && e.id == id) return &e;
        return nullptr;
    }
    void clear() {
        actions.clear();
        steps.clear();
    }

    std::vector<ActionEvent> actions;
    std::vector<StepReport> steps;
    int resolutionChanges = 0;
    int noteListResets = 0;
    int block = 0;
    std::function<void(StepperAction*)> onActionStarted;
    std::function<void(int step, int offset)> onStepStarted;
    std::function<void(int step, int offset, double endSample)> onStepEnded;

private:
    ActionEvent record(bool started, const StepperAction* a) const {
        return {started,         a->id,           static_cast<int>(a->offset),
                block,           a->startBeat,    a->stopBeat,
                a->beat,         a->kind,         a->ratchet,
                a->ratchetIndex, a->ratchetCount, a->note != nullptr ? *a->note : Note()};
    }
    std::vector<ActionEvent> only(bool started) const {
        std::vector<ActionEvent> out;
        for (const ActionEvent& e : actions)
            if (e.started == started) out.push_back(e);
        return out;
    }
};

class PatternStepperTest : public ::testing::Test {
protected:
    PatternStepperTest() {
        util.transportRunning = true;
        util.sampleRate = 48000.0;
        util.samplesPerBeat = kHarnessSamplesPerBeat;
    }

    // What the controller pushes at start-up for pattern n, so that tests start from the
    // plug-in's defaults: 32 steps of a sixteenth, gate -10, Lo-Hi.
    void controllerDefaults(int n) {
        stepper.setPatternLength(n, 32);
        stepper.setResolution(n, 0.25);
        stepper.setGate(n, -0.1);
        stepper.setDirectionAndSortOrder(n, 0, NoteList::kAscending);
        for (int s = 0; s < PatternStepper::kSteps; ++s)
            stepper.setStepDiv(n, s, 1.0);
    }

    // One host block starting at `beat`, processed as one sub-block or cut at `cuts`, the way
    // the key area runs its stepper (started first when it is not).
    void block(double beat, int frames, std::vector<int> cuts = {}, bool jumped = false) {
        util.beatPosition = beat;
        util.samplePosition = std::round(beat * kHarnessSamplesPerBeat);
        util.loopWrapped = jumped;
        cuts.push_back(frames);
        int from = 0;
        for (int to : cuts) {
            if (stepper.getStarted() == 0) stepper.start(false);
            stepper.process(util.samplePosition + from, to - from, kHarnessSamplesPerBeat, false, from);
            from = to;
        }
        ++listener.block;
    }

    // Consecutive blocks of `frames` from beat 0 for `beats` beats.
    void run(double beats, int frames = 960) {
        int blocks = static_cast<int>(std::lround(beats * kHarnessSamplesPerBeat / frames));
        for (int i = 0; i < blocks; ++i)
            block(i * frames / kHarnessSamplesPerBeat, frames);
    }

    static double sampleOf(double beat) { return std::round(beat * kHarnessSamplesPerBeat); }

    Util util;
    Engine engine;
    NoteList notes;
    RecordingActionListener listener;
    PatternStepper stepper{&util, &notes, &listener, &engine};
};
