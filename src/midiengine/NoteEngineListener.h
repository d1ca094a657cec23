// How the note engine hands due input notes and its stop events upward.
#pragma once

// Every operation runs on the audio thread, except that the key-area addNote is also called
// from the MIDI input when the note-count gate of a key area opens.
class NoteEngineListener {
public:
    // A due note-on; hits points at the event's four key-area flags.
    virtual bool addNote(double samplePosition, double offset, int key, int velocity, int channel,
                         int* hits) = 0;
    // A note-on for the one given key area.
    virtual bool addNote(double samplePosition, double offset, int key, int velocity, int channel,
                         int keyArea) = 0;
    // A due note-off; leaves hits[i] at 1 for every key area i that let the note go.
    virtual bool removeNote(double samplePosition, double offset, int key, int velocity, int channel,
                            int* hits) = 0;
    virtual bool isKeyAreaInHoldState(int channel, int key) = 0;
    virtual void noteEngineStopped() = 0;
    virtual void lastNoteRemoved() = 0;

protected:
    ~NoteEngineListener() = default;
};
