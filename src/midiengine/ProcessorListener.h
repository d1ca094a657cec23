// How finished output-note actions leave the engine.
#pragma once

#include <vector>

class NoteOutAction;

class ProcessorListener {
public:
    // Audio thread: turn the listed actions into MIDI. The list stays owned by the note engine.
    virtual void processNotes(std::vector<NoteOutAction*>* actions, int frames) = 0;
    // Audio thread: the engine has started (true) or stopped (false) producing notes.
    virtual void prosessorStarted(bool started) = 0;

protected:
    ~ProcessorListener() = default;
};
