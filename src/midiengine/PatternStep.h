#pragma once

#include "Dimensions.h"

#include "Relaxed.h"

// The values of one step of a pattern, lane by lane. Each lane's looper chooses which step's
// value of that lane applies (Looper, ControlLooper); `lanePlay` switches a step's value of one
// lane off so that the lane's default holds for that step.
//
// The controller's router writes the fields from the user-interface and preset-loader threads
// through the pattern stepper's setters, which keep them inside their parameters' ranges; the
// audio thread reads them. Each value is written whole (Relaxed); the lanes are independent, so
// a step read during an edit mixes old and new lanes, never a torn value.
struct PatternStep {
    static constexpr int kCcLanes = Dimensions::kCcLanes;
    // Lanes 0 to 8 have a per-step on/off switch; the CC lanes have none.
    static constexpr int kSwitchedLanes = Dimensions::kValueLanes;

    // The step plays. Nothing switches it off; the note choice reads it.
    Relaxed<bool> play = true;
    // Step gate, mapped like the pattern gate (-1..1).
    Relaxed<double> gate = 0.0;
    // Note length in steps.
    Relaxed<double> length = 1.0;
    Relaxed<int> transpose = 0;
    // Accent in percent.
    Relaxed<double> accent = 0.0;
    // Order mode of the "Step note list" (0 "Play" .. 7 "Random").
    Relaxed<int> mode = 0;
    // Number of equal notes the step is played as; 0 and 1 both mean one note.
    Relaxed<double> div = 0.0;
    // Bit mask of the held notes played together; 0 = the note walk.
    Relaxed<int> chordNotes = 0;
    // Chord-memory lane value: 0 = none, c = slot c - 1.
    Relaxed<int> chordMemory = 0;
    // Controller values of the eight CC lanes.
    Relaxed<int> cc[kCcLanes] = {};
    // The step's on/off switch of lanes 0 to 8.
    Relaxed<bool> lanePlay[kSwitchedLanes] = {true, true, true, true, true, true, true, true, true};
    // Shift of the step start in percent of a step (-50..50).
    Relaxed<double> sampleShift = 0.0;
};
