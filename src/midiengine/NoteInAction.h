// One queued input-note event with its sample offset and its four key-area flags.
#pragma once

#include "Dimensions.h"

class NoteInAction {
public:
    static constexpr int kNoteOff = 0;
    static constexpr int kNoteOn = 1;
    static constexpr int kKeyAreas = Dimensions::kKeyAreas;

    int key = 0;
    int velocity = 127;        // 127 for note-offs
    double offset = 0.0;       // samples until the event is due; due at 0.0 or less
    double queuedOffset = 0.0; // the offset in its host block, handed to the listener
    int type = kNoteOn;
    int channel = 1; // 1..16
    // Per key area: 1 = for that key area, -1 = held back there (bookkeeping only), 0 = not for it.
    int hits[kKeyAreas] = {};
    bool forControlZone = false; // queued for the control zone rather than for a key area
};
