/*
 * Owns one PatternEngine per key area, creating them at construction and deleting them at
 * destruction. It forwards each piece of a block and each stop only to active key areas, but hands
 * requests to all of them. It keeps exactly one key area marked as shown, key area 0 from the
 * start.
 */
#include "PatternManager.h"

#include "Engine.h"
#include "PatternEngine.h"

PatternManager::PatternManager(Util* util, Engine* engine) : engine(engine) {
    engine->patternManager = this;
    for (int i = 0; i < kKeyAreas; ++i)
        patternEngines[i] = new PatternEngine(util, engine, i);
    // Runs only after the loop, since it clears the shown flag of every key area.
    setCurrentPattern(0);
}

PatternManager::~PatternManager() {
    for (PatternEngine* keyArea : patternEngines)
        delete keyArea;
}

void PatternManager::process(double position, double frames, double samplesPerBeat, bool restart,
                             int blockOffset) {
    for (PatternEngine* keyArea : patternEngines)
        if (keyArea->active) keyArea->process(position, frames, samplesPerBeat, restart, blockOffset);
}

void PatternManager::stop() {
    for (PatternEngine* keyArea : patternEngines)
        if (keyArea->active) keyArea->stop(0);
}

void PatternManager::applyRequests() {
    // Switched-off key areas too: switching off is itself a request.
    for (PatternEngine* keyArea : patternEngines)
        keyArea->applyRequests();
}

PatternEngine* PatternManager::getPattern(int n) const {
    return n >= 0 && n < kKeyAreas ? patternEngines[n] : nullptr;
}

void PatternManager::setCurrentPattern(int n) {
    if (n < 0 || n >= kKeyAreas) return;
    // Clearing every flag first leaves only key area n shown.
    for (PatternEngine* keyArea : patternEngines)
        keyArea->shown = false;
    currentKeyArea = n;
    patternEngines[n]->shown = true;
}

bool PatternManager::isSequencerEnabled() const {
    // Any single key area in sequencer mode 1 is enough.
    for (PatternEngine* keyArea : patternEngines)
        if (keyArea->sequencerMode == 1) return true;
    return false;
}
