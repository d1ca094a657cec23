#pragma once

#include "Relaxed.h"

class NoteList;
struct Note;

// The base velocity of the notes a key area starts, chosen by "Velocity mode".
class VelocityManager {
public:
    enum Mode { kMax = 0, kNote = 1, kFirst = 2, kLast = 3, kAverage = 4 };

    // The mode's base velocity (127; the note's own; the latest pressed note's of the highest
    // or of the lowest octave; the average of the list; 0 for an unknown mode) plus the note's
    // accent in percent of 127, truncated. Not limited: the key area adds its volume first.
    // Audio thread.
    int getVelocity(const NoteList* list, const Note* note) const;

    Relaxed<int> mode = kMax; // "Velocity mode", written by the controller on any thread
};
