#pragma once

#include "Looper.h"
#include "Step.h"
#include "Util.h"

#include <cmath>
#include <vector>

class Engine;

// The clock that cuts musical time into steps. It is the looper of the pattern's main step
// (`current` is the step being played), holds the step length in beats (the resolution), one
// timing record per step index, and the beat at which the next step begins. Once per audio
// sub-block the key area calls process(), which walks through the sub-block asking the concrete
// stepper to start the current step when its start falls inside, then to end it when its end
// falls inside, until the sub-block is used up, and finally hands the whole sub-block to the
// concrete stepper's action processing.
//
// Everything but the setters runs on the audio thread; nothing here allocates after
// construction.
class Stepper : public Looper {
public:
    // A step that would be shorter than this many beats is merged with the next grid cell.
    static constexpr double kMergeBeats = 0.1;
    // A start less than this fraction of a step past a grid line counts as being on the line.
    static constexpr double kGridTolerance = 0.001;
    // Beats and samples meet through doubles: a beat that lies this close below a whole sample is
    // counted at that sample, so a boundary lands on the same sample wherever the block was cut.
    static constexpr double kSampleTolerance = 1e-4;

    // A clock of `steps` step indices, each `resolution` beats long. A resolution that is not a
    // positive number gives a sixteenth note.
    Stepper(double resolution, int steps, Engine* engine);
    Stepper(const Stepper&) = delete;
    Stepper& operator=(const Stepper&) = delete;

    // Step length in beats; a value that is not a positive, finite number is ignored.
    // Audio thread: the clock reads it at the next step boundary.
    void setResolution(double beats);
    double getResolution() const { return resolution; }
    double getSamplesPerBeat() const { return samplesPerBeat; }
    // Beat at which the next step begins; -1.0 while the clock is stopped.
    double getNextStepStart() const { return nextStepStart; }

    // Stops the clock: the next process() starts it afresh on the loop's first step.
    void stop() override;
    virtual bool getFreeMode() = 0;
    // Starts the current step when its start beat falls inside the pass beginning at block
    // offset `offset`; returns the samples consumed before that start (all of `remaining` when
    // nothing starts).
    virtual double startSteps(double position, double remaining, double samplesPerBeat, bool firstCall,
                              int offset, int blockOffset) = 0;
    // Ends the current step when its end beat falls inside the pass and moves to the next
    // step; returns the samples consumed up to that end (all of `remaining` when nothing ends).
    virtual double stopSteps(double position, double remaining, double samplesPerBeat, int offset) = 0;
    // Processes the scheduled actions of the whole sub-block.
    virtual void doProcess(double position, double frames, double samplesPerBeat, bool flag,
                           int blockOffset) = 0;
    // Length of the current step in steps.
    virtual double getStepLength();
    virtual void panicReset() = 0;
    // Audio thread, first thing in every clock run: the concrete stepper carries out what other
    // threads asked of it.
    virtual void applyRequests() {}

    // Makes `record` the timing record of a step that starts at `beat` (snap false) or, with
    // snap true, where a starting clock would put it; sets the next step start from its end.
    void getNexStepStartSample(double position, double beat, Step* record, double samplesPerBeat, bool snap);

    // Runs the clock over one sub-block: `position` is its absolute sample position, `frames`
    // its length and `blockOffset` its sample offset inside the host block. Audio thread.
    void process(double position, double frames, double samplesPerBeat, bool flag, int blockOffset);

    // The timing record of a step index (clamped to the clock's steps).
    Step* getStepRecord(int index);
    Step* getCurrentStepRecord() { return getStepRecord(getCurrent()); }

    // The step boundary rule: the end of a step of `lengthInSteps` steps that starts at `beat`,
    // counted from the grid line at or below the start; a step that would be shorter than a
    // tenth of a beat, or than a grid cell at rates faster than that, reaches to the next line.
    static double stepBoundary(double beat, double lengthInSteps, double resolution);

    // Conversions against the host block in `Util`.
    double beatAtSample(double samplePosition) const;
    // Rounded half away from zero.
    double sampleAtBeat(double beat) const;
    // The beat of the first grid line at or after `beat` (a start just past a line stays).
    double snappedBeat(double beat) const;

    // For a pass that starts at `offset` samples into the host block: the beat at its start,
    // the beat at its end when `remaining` samples are left, and the whole samples from its
    // start to `beat` (0 when the beat is already behind).
    // Inline: the walk asks them for every action in every pass.
    double passStartBeat(int offset) const { return util->beatPosition + offset / util->samplesPerBeat; }
    double passEndBeat(int offset, double remaining) const {
        return passStartBeat(offset) + std::trunc(remaining) / util->samplesPerBeat;
    }
    double samplesToBeat(int offset, double beat) const {
        return samplesFrom(passStartBeat(offset), beat, util->samplesPerBeat);
    }
    // The same from a pass start beat already known (a walk over many actions in one pass).
    static double samplesFrom(double passStart, double beat, double samplesPerBeat) {
        double samples = (beat - passStart) * samplesPerBeat;
        if (!(samples > 0.0)) return 0.0;
        return std::trunc(samples + kSampleTolerance);
    }

protected:
    // True once per host block in which the host jumped back inside its cycle: the concrete
    // stepper re-anchors its current step only when this answers true. Later passes and
    // sub-blocks of the same block see false, so steps that start after the jump keep their
    // places on the grid instead of being pulled back to the block start again.
    bool takeLoopJump();
    // The host moved without its cycle (a jump forward or back, or a transport start while the
    // clock ran on its own): the concrete stepper ends whatever sounds at `offset`, and the
    // clock then starts its current step afresh on the host's grid. Audio thread.
    virtual void relocated(int offset);
    // Clears `record` for a step starting at startBeat and applies the boundary rule.
    void beginStep(Step* record, double startBeat, double startSample);

    Util* util = nullptr; // set by the concrete stepper's constructor
    Engine* engine;
    double nextStepStart = -1.0;

private:
    Relaxed<double> resolution;
    double samplesPerBeat = 0.0;
    std::vector<Step> stepRecords;

    // Which host block the loop jump was taken in.
    bool loopJumpTaken = false;
    double loopJumpBlockPosition = -1.0;
    double lastSubBlockEnd = 0.0;

    // Where the previous sub-block ended, in beats, and whether the transport ran then: a
    // sub-block that does not continue it is a relocation.
    double expectedBeat = 0.0;
    bool continuing = false;
    bool lastTransportRunning = false;

    // True when the host moved since the previous sub-block (a loop jump is left to the
    // concrete stepper, which restarts its step in place).
    bool hostRelocated(int blockOffset) const;

    // Where a starting clock puts its first step: at once, at the piece's own sample and beat,
    // after a loop jump, with start-notes-immediately or with the transport stopped; else on
    // the next grid line.
    void firstStepStart(double position, double* beat, double* sample) const;
};
