// One key area ("T1" to "T4"): takes the input notes routed to it and plays its patterns.
#pragma once

class Engine;
struct Util;

class PatternEngine {
public:
    PatternEngine(Util* util, Engine* engine, int index);
    PatternEngine(const PatternEngine&) = delete;
    PatternEngine& operator=(const PatternEngine&) = delete;

    // Audio thread: runs the key area over one piece of a block.
    void process(double position, double frames, double samplesPerBeat, bool restart, int blockOffset);
    // Audio thread (and the MIDI input when the note-count gate opens): an input note arrives.
    bool addNote(int key, int velocity, int sampleOffset, bool);
    // Audio thread: an input note is released; true when the note engine may release its count.
    bool removeNote(double samplePosition, int key, int sampleOffset);
    void stop(int sampleOffset);
    void setKeyAreaPattern(int pattern);
    int getCurrentKeyAreaPattern() const { return currentPattern; }
    int getNoteCount() const { return noteCounter; }

    Util* util;
    bool holdOn = false;     // "Hold"
    bool holdBypass = false; // "Hold bypass"
    int arpOnNoteCount = 1;  // "Arp on note count"
    int noteCounter = 0;     // held keys
    int index;
    bool shown = false; // the key area the editor shows
    double samplesPerBeat = 0.0;
    bool active = false; // "Keyarea on/off"
    int inputChannel = 1;
    int outputChannel = 1;
    int sequencerMode = 0;
    Engine* engine;
    int lowKey = -1;
    int highKey = -1;
    int outputBaseKey = -1;

private:
    int currentPattern = 0;
};
