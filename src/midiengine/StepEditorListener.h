// What the engine asks of the step editor: the playing-note display. Implemented by the editor;
// called on the audio thread.
#pragma once

class NoteOutAction;

class StepEditorListener {
public:
    virtual void addNote(NoteOutAction* action) = 0;    // show a playing note (key, key area, step)
    virtual void removeNote(NoteOutAction* action) = 0; // the note stopped
    virtual void emptyPlayingNotes() = 0;

protected:
    ~StepEditorListener() = default;
};
