#pragma once

// Moves MIDI keys inside a selected musical scale: by scale degrees (transpose) or by semitones
// snapped up into the scale (transposeOld).
//
// The setters run on the user-interface thread as plain stores while the audio thread
// transposes; a transposition racing a change may give one note of the old scale, never a key
// outside 0..127 and never an endless walk.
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

    // The note moved by n scale degrees; a note outside the scale first moves up to the next
    // degree. Limited to 0..127. Audio thread.
    int transpose(int note, int n) const;
    // The note moved by n semitones, then up into the scale. Limited to 0..127. Audio thread.
    int transposeOld(int note, int n) const;

    int getScale() const { return scale; }
    int getKey() const { return key; }
    int getMode() const { return mode; }
    // The degree flags indexed by the pitch class relative to the key.
    const int* getDegrees() const { return degrees; }

private:
    void rotate();
    int relativePitchClass(long long note) const;
    bool isDegree(long long note) const { return degrees[relativePitchClass(note)] != 0; }

    int mode = 0;
    int scaleNotes[kPitchClasses];
    int degrees[kPitchClasses];
    int scale = 0;
    int key = 0;
};
