#pragma once

// One note record: a held key of a key area's note list, or the copy of it that a step plays,
// carrying that step's lane values. Copies are made by value.
struct Note {
    static constexpr int kCcLaneCount = 8;
    static constexpr int kNoPlayIndex = -100;

    Note() = default;
    Note(int key, int velocity);

    // MIDI key; in a started copy the output key after transposition.
    int key = 0;
    // The key before transposition, set when the copy is started.
    int playedKey = -1;
    // Position in the playing order that the list's sort order assigns.
    int playIndex = kNoPlayIndex;
    // Order in which the keys were pressed; the list sets it, -1 outside a list.
    int asPlayedIndex = -1;
    // Step copies: the step is off, so no note-on is sent.
    bool rest = false;
    int velocity = 127;
    // Step copies: accent in percent.
    double accent = 0.0;
    // Semitones the scale transposer added when the copy was started.
    int transpose = 0;
    // Step copies: the step's transpose.
    int stepTranspose = 0;
    // Step copies: the step index 0..31; -1 for a note that no step made.
    int step = -1;
    // Step copies: the step's controller lane values.
    int ccValues[kCcLaneCount] = {};

    // Step copies: the remaining lane values the note choice gathers.
    double gate = 0.0;
    double length = 1.0;
    double division = 1.0;
    double shift = 0.0;
    // Bit mask of the held notes the step plays together; 0 = walk the list.
    int chordNotes = 0;
    // Chord-memory lane value; -1 when the lane is off, 0 = none.
    int chordMemory = -1;
    // Start sample of the action that plays the copy; -1 until the action is timed.
    double startSample = -1.0;
    // Part number of a divided step.
    int ratchetIndex = 0;
};
