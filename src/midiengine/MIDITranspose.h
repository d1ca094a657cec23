#pragma once

#include "Relaxed.h"

#include <atomic>

// Moves MIDI keys inside a selected musical scale: by scale degrees (transpose) or by semitones
// snapped up into the scale (transposeOld).
//
// The setters run on any thread (user interface, preset loader, the audio thread itself) and
// only record the wanted scale, key and mode. The degree table is rebuilt from them on the
// audio thread, by applyRequests at the next block start or by the next transposition, so a
// transposition always reads one whole table, never one that is being rewritten.
class MIDITranspose {
public:
    static constexpr int kScaleCount = 40;
    static constexpr int kPitchClasses = 12;
    static constexpr int kScaleOff = -1;

    // The scale tables: one flag per pitch class 0 (root) to 11, 1 = in the scale. The index is
    // the "Scale" parameter value minus 1.
    static const int* const scales[kScaleCount];
    // The "Scale" parameter's texts for the values 1 to 40 ("Off" is value 0). The blanks and
    // spellings are the shown texts as they have always been.
    static constexpr const char* scaleNames[kScaleCount] = {
        "Major",
        "Minor",
        "Melodic Minor",
        "Harmonic Minor",
        "Minor Pentatonic",
        "Major Pentatonic",
        "Blues Pentatonic",
        "Neut. Pentatonic",
        "Dim Half",
        "Dim Whole",
        "Whole",
        "Augmented",
        "Chromatic",
        "Roumanian Minor",
        "Spanish Gypsy ",
        "Blues",
        "Diatonic",
        "Double Harmonic ",
        "Eight Tone Spanish ",
        "Enigmatic",
        "Leading Whole Tone ",
        "Lydian Augmented ",
        "Neoploitan Major",
        "Neopolitan Minor ",
        "Pelog",
        "Prometheus",
        "Promet. Neop.",
        "Six Tone Sym.",
        "Super Locrian",
        "Lydian Minor",
        "Lydian Dim",
        "Nine Tone Scale",
        "Aux Dim",
        "Aux Augmented",
        "Aux Dim Blues",
        "Major Locrian",
        "Overtone",
        "Dim Whole Tone ",
        "Pure Minor",
        "Dominant 7th",
    };

    MIDITranspose();

    // Selects table index, or switches transposing off with -1 (the tables stay as they were).
    // Other values are ignored.
    void setScale(int index);
    // The root pitch class; any value is taken modulo 12.
    void setKey(int key);
    // The rotation of the scale in semitones; any value is taken modulo 12. Re-rotates at once
    // when a scale is selected.
    void setMode(int mode);

    // Audio thread, or an owner that knows no block runs: rebuilds the degree table when a
    // setter ran since the last rebuild.
    void applyRequests();

    // The note moved by n scale degrees; a note outside the scale first moves up to the next
    // degree. Limited to 0..127. Audio thread.
    int transpose(int note, int n);
    // The note moved by n semitones, then up into the scale. Limited to 0..127. Audio thread.
    int transposeOld(int note, int n);

    // What was last set; any thread.
    int getScale() const { return scale; }
    int getKey() const { return key; }
    int getMode() const { return mode; }
    // The degree flags indexed by the pitch class relative to the key, requests applied first.
    // Audio thread, or an owner that knows no block runs.
    const int* getDegrees();

private:
    void changed() { requested.fetch_add(1, std::memory_order_release); }
    int relativePitchClass(long long note) const;
    bool isDegree(long long note) const { return degrees[relativePitchClass(note)] != 0; }

    // Written by the setters on any thread.
    Relaxed<int> mode = 0;
    Relaxed<int> scale = 0;
    Relaxed<int> key = 0;
    std::atomic<unsigned> requested{0};

    // The audio thread's table and the scale and key it was built for.
    int scaleNotes[kPitchClasses];
    int degrees[kPitchClasses];
    int appliedScale = 0;
    int appliedKey = 0;
    unsigned applied = 0;
};
