#include "Stepper.h"

#include "Engine.h"
#include "Util.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSixteenth = 0.25;
bool isUsableResolution(double beats) {
    return std::isfinite(beats) && beats > 0.0;
}

// The part of what a step handler reports as consumed that the walk accepts: nothing
// negative, nothing beyond what is left.
double consumedSamples(double reported, double remaining) {
    if (!(reported > 0.0)) return 0.0;
    return std::min(reported, remaining);
}

} // namespace

Stepper::Stepper(double resolution, int steps, Engine* engine)
    : Looper(steps), engine(engine), resolution(isUsableResolution(resolution) ? resolution : kSixteenth),
      stepRecords(static_cast<size_t>(getCapacity())) {}

void Stepper::setResolution(double beats) {
    if (isUsableResolution(beats)) resolution = beats;
}

void Stepper::stop() {
    Looper::reset();
    nextStepStart = -1.0;
    // The clock always begins on the loop's first step, whatever the direction mode.
    setCurrent(getStart());
    setStarted(0);
    stepRecords[0].started = false;
    getCurrentStepRecord()->started = false;
}

double Stepper::getStepLength() {
    return 1.0;
}

Step* Stepper::getStepRecord(int index) {
    return &stepRecords[static_cast<size_t>(std::clamp(index, 0, getCapacity() - 1))];
}

double Stepper::stepBoundary(double beat, double lengthInSteps, double resolution) {
    if (!isUsableResolution(resolution)) resolution = kSixteenth;
    // A length lane value that is not a count of steps is ignored: the step lasts one step.
    if (!std::isfinite(lengthInSteps) || lengthInSteps < 0.0) lengthInSteps = 1.0;
    double n = lengthInSteps + std::floor(beat / resolution);
    double end = n * resolution;
    // At rates faster than the merge length, a step of a whole grid cell is not merged, so
    // "1/64" plays sixty-fourths; what is left of a cell after an off-grid start still is.
    double merge = std::min(kMergeBeats, resolution * (1.0 - kGridTolerance));
    if (end - beat < merge) end = (n + 1.0) * resolution;
    return end;
}

double Stepper::beatAtSample(double samplePosition) const {
    return util->beatPosition + (samplePosition - util->samplePosition) / util->samplesPerBeat;
}

double Stepper::sampleAtBeat(double beat) const {
    return std::round(util->samplePosition + (beat - util->beatPosition) * util->samplesPerBeat);
}

double Stepper::snappedBeat(double beat) const {
    double steps = beat / resolution;
    if (steps - std::floor(steps) >= kGridTolerance) steps = std::ceil(steps);
    return steps * resolution;
}

void Stepper::relocated(int) {}

bool Stepper::hostRelocated(int blockOffset) const {
    if (!continuing || nextStepStart == -1.0 || util->loopWrapped) return false;
    if (util->transportRunning && !lastTransportRunning) return true;
    // Within a grid cell of where the clock left off is no jump: a late or repeated stretch is
    // played from where the clock stands, without cutting what sounds.
    double moved = passStartBeat(blockOffset) - expectedBeat;
    return !(std::fabs(moved) <= resolution);
}

bool Stepper::takeLoopJump() {
    if (util == nullptr || !util->loopWrapped || loopJumpTaken) return false;
    loopJumpTaken = true;
    return true;
}

void Stepper::beginStep(Step* record, double startBeat, double startSample) {
    record->begin(startBeat, startSample);
    record->endBeat = stepBoundary(startBeat, getStepLength(), resolution);
    nextStepStart = record->endBeat;
}

void Stepper::firstStepStart(double position, double* beat, double* sample) const {
    bool immediately = engine != nullptr && engine->startNoteImmediately;
    if (util->loopWrapped || immediately || !util->transportRunning) {
        // At the piece where the key arrives, its own sample and beat: the block start would
        // make the first step depend on how the host cuts its blocks.
        *beat = beatAtSample(position);
        *sample = position;
    } else {
        *beat = snappedBeat(beatAtSample(position));
        *sample = sampleAtBeat(*beat);
    }
}

void Stepper::getNexStepStartSample(double position, double beat, Step* record, double samplesPerBeatValue,
                                    bool snap) {
    (void)samplesPerBeatValue;
    if (record == nullptr || util == nullptr) return;
    double startBeat = beat;
    double startSample;
    if (snap)
        firstStepStart(position, &startBeat, &startSample);
    else
        startSample = sampleAtBeat(beat);
    beginStep(record, startBeat, startSample);
}

void Stepper::process(double position, double frames, double samplesPerBeatValue, bool flag,
                      int blockOffset) {
    // A clock without a tempo cannot place a step; the engine keeps such values away.
    if (util == nullptr || !(util->samplesPerBeat > 0.0) || !std::isfinite(util->samplesPerBeat)) return;

    applyRequests();
    samplesPerBeat = samplesPerBeatValue;
    setStarted(1);

    // A sub-block that does not continue the previous one belongs to a new host block.
    if (blockOffset < lastSubBlockEnd || util->samplePosition != loopJumpBlockPosition) {
        loopJumpTaken = false;
        loopJumpBlockPosition = util->samplePosition;
    }
    lastSubBlockEnd = blockOffset + frames;

    // After a relocation the step that sounded ends here, and the clock starts again on the
    // grid at the new position instead of playing every step in between at once (a jump
    // forward) or holding the note until the old position comes round again (a jump back).
    if (hostRelocated(blockOffset)) {
        relocated(blockOffset);
        nextStepStart = -1.0;
    }
    continuing = true;
    lastTransportRunning = util->transportRunning;
    expectedBeat = passEndBeat(blockOffset, frames);

    bool firstCall = false;
    if (nextStepStart == -1.0) {
        double startBeat, startSample;
        firstStepStart(position, &startBeat, &startSample);
        beginStep(getCurrentStepRecord(), startBeat, startSample);
        firstCall = true;
    }

    int offset = blockOffset;
    double pos = position;
    double remaining = frames;
    // Each pass either consumes a whole sample (or all that is left) or counts as idle; two idle
    // passes in a row end the walk, so it finishes after at most 2 × frames + 2 passes. Steps
    // whose boundaries lie in the rest of the sub-block are then handled by the next one.
    int idlePasses = 0;
    while (remaining > 0.0) {
        double before = remaining;
        double a = consumedSamples(
            startSteps(pos, remaining, samplesPerBeatValue, firstCall, offset, blockOffset), remaining);
        offset += static_cast<int>(a);
        pos += a;
        remaining -= a;

        double e = consumedSamples(stopSteps(pos, remaining, samplesPerBeatValue, offset), remaining);
        offset += static_cast<int>(e);
        pos += e;
        remaining -= e;

        // Stopped from inside the step handlers: nothing more to do in this sub-block.
        if (getStarted() == 0) return;

        if (before - remaining >= 1.0 || remaining <= 0.0)
            idlePasses = 0;
        else if (++idlePasses >= 2)
            break;
    }

    doProcess(position, frames, samplesPerBeatValue, flag, blockOffset);
}
