#pragma once

class StepperAction;

// What the pattern stepper reports to its key area. Every call comes from the audio thread,
// from inside Stepper::process or from the stepper's stop and pattern-switch operations.
class ActionListener {
public:
    // The action's start is due at its `offset` inside the host block.
    virtual void actionStarted(StepperAction* action) = 0;
    // The action's stop is due at its `offset`; the action is deleted right after.
    virtual void actionStopped(StepperAction* action) = 0;
    // A step started at `offset` inside the host block (`position` is its absolute sample
    // position and `startSample` that of the step's start beat).
    virtual void patternStepStarted(double position, int step, double startSample, double endSample,
                                    double samplesPerBeat, bool resetOnNewNote, int offset) = 0;
    // A step ended at `offset` inside the host block, at the absolute sample `endSample`;
    // `step` is the step that follows.
    virtual void patternStepEnded(int step, double endSample, double samplesPerBeat, int offset) = 0;
    // The current pattern's rate changed.
    virtual void resolutionChanged() = 0;
    // The note walk restarted from the beginning of the note list.
    virtual void noteListReset() = 0;

protected:
    ~ActionListener() = default;
};
