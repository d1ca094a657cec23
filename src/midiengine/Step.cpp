/*
 * Resets a step timing record, either wholly or for a fresh start.
 */
#include "Step.h"

void Step::clear() {
    *this = Step();
}

void Step::begin(double startBeatValue, double startSampleValue) {
    started = false;
    ended = false;
    endSample = 0.0;
    // endBeat is left as it was; Stepper::beginStep sets it right after.
    startBeat = startBeatValue;
    startSample = startSampleValue;
}
