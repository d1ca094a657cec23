#include "Engine.h"

#include "ChordMemory.h"
#include "ControlZone.h"
#include "NoteEngine.h"
#include "PatternManager.h"
#include "ViewManager.h"

Engine::~Engine() {
    delete patternManager;
    delete viewManager;
    delete noteEngine;
    delete chordMemory;
    delete controlZone;
}

void Engine::init(Util* util) {
    if (viewManager) return;
    // The order is fixed: the parts made later reach the earlier ones through this record
    // (most constructors also register themselves here).
    viewManager = new ViewManager(this);
    patternManager = new PatternManager(util, this);
    noteEngine = new NoteEngine(this);
    chordMemory = new ChordMemory(this);
    controlZone = new ControlZone(this);
}
