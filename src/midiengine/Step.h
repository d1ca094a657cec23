#pragma once

// The timing record of one step index of the step clock: when the step starts and ends, in
// beats and samples, and whether its start and end have been handled. The records are made
// once with the clock and reused every time the step index comes round again.
struct Step {
    bool started = false;      // the step's start has been handled
    bool ended = false;        // the step's end has been handled
    double startBeat = 0.0;    // beat at which the step starts
    double endBeat = 0.0;      // beat of the step's end, the next step's start
    double startSample = -1.0; // sample position of the start, handed to the listener (informative)
    double endSample = -1.0;   // absolute sample position of the end, set by a pattern switch

    // Back to the values of a new record.
    void clear();
    // Ready for a step that starts at startBeat: not started, not ended, no end sample yet.
    void begin(double startBeatValue, double startSampleValue);
};
