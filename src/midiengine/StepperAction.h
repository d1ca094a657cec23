#pragma once

#include "Note.h"
#include "StepperActionKey.h"

#include <vector>

// One scheduled note event of a pattern stepper: made when a step starts (for the next grid
// beat), given its note and its end when it starts, reported stopped and then released.
//
// The stepper keeps a fixed pool of actions made at construction and hands them out on the
// audio thread, so scheduling never allocates: an action owns its note record and a key list
// with room for every key a step can start.
class StepperAction {
public:
    // A step starts at most eight held notes together (the chord-notes bit mask).
    static constexpr int kMaxKeys = 8;

    StepperAction();
    StepperAction(const StepperAction&) = delete;
    StepperAction& operator=(const StepperAction&) = delete;

    // Back to a new action with a fresh id: not started, no note, no keys, one step long.
    void reset();
    // Gives the action its note (a copy kept inside the action).
    Note* setNote(const Note& value);
    // Drops the note and the keys.
    void clearNote();

    // Whole sample position of the action's grid beat (absolute).
    double startSample = 0.0;
    // Step of the shift lane's looper when the action was made, whose shift moves the note's
    // end; 0 once a single note's end is computed, kept for the parts of a divided step.
    int step = 0;
    // The output keys the key area started for this action.
    std::vector<StepperActionKey> keys;
    // The action has been reported started.
    bool started = false;
    // 1 when made; the whole note length in steps once the end is computed.
    int noteLength = 1;
    // startSample moved by swing or shift.
    double swungStartSample = 0.0;
    // Sample offset inside the host block at which the action was reported started or stopped.
    double offset = 0.0;
    // The note to play, made when the action starts; null before.
    Note* note = nullptr;
    // 0 for the first action made at a step start, 1 for the second when two are made.
    int kind = 0;
    // Beats, kept in double precision so that long sessions do not drift.
    double startBeat = 0.0; // start, swing or shift applied
    double beat = 0.0;      // the step's grid beat
    double endBeat = 0.0;   // end of the note's span
    double stopBeat = 0.0;  // stop, gate applied
    double spanStart = 0.0; // parts of a divided step: the whole span
    double spanEnd = 0.0;
    // The action is one part of a divided step (a ratchet).
    bool ratchet = false;
    int ratchetIndex = 0;
    int ratchetCount = 0;
    // Serial number, unique among the actions of the process.
    int id = 0;

private:
    Note noteRecord;

    // The next serial number; safe when several instances run on several threads.
    static int takeId();
};
