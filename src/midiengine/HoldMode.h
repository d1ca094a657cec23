#pragma once

#include "HoldModeNotes.h"

// A key area's hold (latch) record: decides which pressed keys reach the note list while
// holding and which released keys leave it. The key area keeps two: one for "Hold" and one for
// "Note release".
//
// The held set is the chord the note list holds; while all of its keys are up, pressed keys are
// collected as a new chord, which the key area swaps in at its next hold-sync step (swap). In
// transpose mode the held chord is captured when the first new key comes, and every collected
// chord then moves the captured chord onto its lowest key.
//
// addNote, removeNote and swap run on the audio thread and never allocate. The record takes no
// lock; reset and setTransposeMode are called by the key area, which decides on which thread.
class HoldMode {
public:
    enum State { kIdle = 0, kCollecting = 1, kHolding = 2 };
    enum TransposePhase { kNoChordCaptured = 3, kChordCaptured = 4 };

    HoldMode();
    ~HoldMode();
    HoldMode(const HoldMode&) = delete;
    HoldMode& operator=(const HoldMode&) = delete;

    // A key went down. True when the key joins the held chord and goes to the note list now;
    // false when it is collected for the next swap.
    bool addNote(int key, int velocity);
    // A key went up. True when the release takes the key out of the note list; false when the
    // key stays latched.
    bool removeNote(int key);
    // Forgets both sets and the captured chord.
    void reset();

    // The hold-sync swap, record side. When a chord was collected, it becomes the held chord (in
    // transpose mode with a captured chord: the captured chord moved by the collected chord's
    // lowest key minus the captured chord's lowest key, keys outside 0..127 dropped), the
    // collected set is emptied, the state becomes holding and the call returns true. The key
    // area then takes every note out of its note list and adds the held set's real notes
    // (getHeldNotes()) directly, in their order. Returns false, changing nothing, when nothing
    // was collected.
    bool swap();

    // Hold transpose switched on or off: the captured chord is dropped and the next chord
    // change captures again.
    void setTransposeMode(bool on);

    int getState() const { return state; }
    // The key area marks a released last key in note-release mode with kCollecting.
    void setState(int newState) { state = newState; }
    bool isTransposeMode() const { return transposeMode; }
    int getTransposePhase() const { return transposePhase; }
    const HoldModeNotes* getHeldNotes() const { return heldNotes; }
    const HoldModeNotes* getNewNotes() const { return newNotes; }
    const HoldModeNotes::Notes& getCapturedChord() const { return capturedChord; }

private:
    void collect(const Note& note);
    void adoptTransposedChord();

    int state = kIdle;
    HoldModeNotes* newNotes;
    HoldModeNotes* heldNotes;
    HoldModeNotes::Notes capturedChord;
    bool transposeMode = false;
    int transposePhase = kNoChordCaptured;
};
