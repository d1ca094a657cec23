// The owner record of the engine parts; every part reaches the others through it.
#pragma once

#include "Relaxed.h"

class ChordMemory;
class ControlZone;
class NoteEngine;
class NoteEngineListener;
class PatternManager;
class ViewManager;
struct Util;

class Engine {
public:
    Engine() = default;
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Builds the parts, once, before the application object is made.
    void init(Util* util);
    void setStartNoteImmediately(bool on) { startNoteImmediately = on; }

    Relaxed<bool> startNoteImmediately = false; // set from any thread, read by the step clock
    PatternManager* patternManager = nullptr;   // owned
    ViewManager* viewManager = nullptr;         // owned
    NoteEngine* noteEngine = nullptr;           // owned
    NoteEngineListener* application = nullptr;  // the application object, owned by the controller
    ChordMemory* chordMemory = nullptr;         // owned
    ControlZone* controlZone = nullptr;         // owned
};
