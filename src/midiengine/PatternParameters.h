#pragma once

#include "Relaxed.h"

// The parameters of one pattern. The pattern stepper's setters keep every value inside the
// range of its parameter; the audio thread reads them. Each value is written whole from any
// thread (Relaxed); the stepper hands what changes its clock over to the audio thread.
struct PatternParameters {
    // "Swing", 0..1.
    Relaxed<double> swing = 0.0;
    // The pattern's rate in beats per step, as last given by the Rate parameter.
    Relaxed<double> effectiveResolution = 0.25;
    // Pattern gate, the "Gate" value v mapped as g = v / 100, halved when positive (-1..1).
    Relaxed<double> gate = 0.0;
    // The value last given by setResolution; 0 until the first one.
    Relaxed<double> resolution = 0.0;
    // Pattern length in steps, 1..32.
    Relaxed<int> length = 1;
    // Note-walk direction: 0 and 1 walk up the play order, 2 and 3 ping-pong.
    Relaxed<int> direction = 0;
    // Sort order of the note list (NoteList::SortOrder).
    Relaxed<int> sortOrder = 0;
    // Octave range of the note walk, at least 1.
    Relaxed<int> octaves = 1;
    // Pattern transpose in semitones or scale degrees.
    Relaxed<int> transpose = 0;
    // "Reset on new note".
    Relaxed<int> resetOnNewNote = 0;
    // "Rate free toggle": the rate is given in steps per second.
    Relaxed<bool> rateFreeMode = false;
    // Free rate in steps per second; 0 until the controller sets it, then 1..20.
    Relaxed<double> rateFreeValue = 0.0;
    // Read by the note choice: an order-lane choice ("First", "Last", ...) holds the walk.
    Relaxed<bool> patternOn = true;
};
