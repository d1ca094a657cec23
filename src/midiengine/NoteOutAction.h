// One output-note event: a start (note-on) or a stop (note-off) that a key area or the note
// engine requests. Actions are made with NoteEngine::makeAction, from the note engine's pool, and
// the note engine owns every action once it is requested.
#pragma once

class NoteOutAction {
public:
    static constexpr int kStop = 0;
    static constexpr int kStart = 1;
    static constexpr int kCCLanes = 8;

    int key = 0;       // output key 0..127
    int transpose = 0; // semitones the scale transposer added to the played key
    int velocity = 127;
    double start = 0.0;          // sample offset in the host block, never below 0
    double requestedStart = 0.0; // the start before it was clamped to 0
    int type = kStart;
    int channel = 1;         // output MIDI channel 1..16
    bool sendOnlyCC = false; // the start sends only its CC lanes: no note-on, no editor display
    bool sentStop = false;   // the stop was handed to the controller
    bool sentStart = false;  // the start was handed to the controller
    int ccValues[kCCLanes] = {};
    int keyArea = 0;
    int step = -1;          // pattern step 0..31; -1 for actions the note engine makes itself
    bool rest = false;      // the step is off: no note-on and no part in note counting
    bool sendNoteOn = true; // cleared when the start is merged into the same note still sounding
    int requestOrder = 0;   // the order in which the note engine received the request in its piece
};
