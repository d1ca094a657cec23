#include "HalvoApp.h"

#include "Engine.h"
#include "NoteEngine.h"
#include "PatternEngine.h"
#include "PatternManager.h"

namespace {

bool listensTo(const PatternEngine* keyArea, int channel, int key) {
    return keyArea && keyArea->inputChannel == channel && keyArea->lowKey <= key && keyArea->highKey >= key;
}

// A note-on goes only to a key area that is switched on: one switched off after the note was
// queued would keep the key in its note list, and play it when switched on again with nobody
// holding it.
bool takesNotes(const PatternEngine* keyArea, int channel, int key) {
    return keyArea && keyArea->active && listensTo(keyArea, channel, key);
}

} // namespace

HalvoApp::HalvoApp(Util* util, ProcessorListener* listener, Engine* engine) : Application(listener, engine) {
    this->util = util;
    engine->noteEngine->setListener(this);
    engine->application = this;
}

// Audio thread. The copies of notes that the note-count gate let through carry -1 and are not
// routed again: their key area got them when the gate opened. A key area that does not take the
// note (switched off or no longer listening since it was queued) gets its flag cleared, so that
// the note engine does not count a key that no note-off will release.
bool HalvoApp::addNote(double, double offset, int key, int velocity, int channel, int* hits) {
    PatternManager* manager = engine->patternManager;
    for (int i = 0; i < PatternManager::kKeyAreas; ++i) {
        if (hits[i] != 1) continue;
        PatternEngine* keyArea = manager->getPattern(i);
        if (takesNotes(keyArea, channel, key))
            keyArea->addNote(key, velocity, static_cast<int>(offset), true, channel);
        else
            hits[i] = 0;
    }
    return true;
}

// MIDI input, when the note-count gate of a key area opens.
bool HalvoApp::addNote(double, double offset, int key, int velocity, int channel, int keyArea) {
    PatternEngine* area = engine->patternManager->getPattern(keyArea);
    if (takesNotes(area, channel, key)) area->addNote(key, velocity, static_cast<int>(offset), true, channel);
    return true;
}

// Audio thread. A key area that lets the note go keeps its flag at 1; one that keeps holding it
// (latched, or a key it never took on this channel) leaves 0, so the note engine keeps the key
// counted. A key area gets the note-off of a key it took on this channel even when its channel
// or key range changed since the note-off was queued: its release at the next block start
// would find the key inside again if the routing changed back meanwhile.
bool HalvoApp::removeNote(double samplePosition, double offset, int key, int, int channel, int* hits) {
    PatternManager* manager = engine->patternManager;
    for (int i = 0; i < PatternManager::kKeyAreas; ++i) {
        PatternEngine* keyArea = manager->getPattern(i);
        if (!keyArea || hits[i] != 1) continue;
        hits[i] = 0;
        if (keyArea->isKeyDown(channel, key) &&
            keyArea->removeNote(samplePosition, key, static_cast<int>(offset)))
            hits[i] = 1;
    }
    return true;
}

bool HalvoApp::isKeyAreaInHoldState(int channel, int key) {
    PatternManager* manager = engine->patternManager;
    for (int i = 0; i < PatternManager::kKeyAreas; ++i) {
        const PatternEngine* keyArea = manager->getPattern(i);
        if (listensTo(keyArea, channel, key) && keyArea->holdOn) return true;
    }
    return false;
}

void HalvoApp::noteEngineStopped() {}

// Audio thread.
void HalvoApp::lastNoteRemoved() {
    engine->patternManager->stop();
}

// Audio thread: the whole per-piece work of the key areas.
void HalvoApp::doProcess(double position, double frames, double samplesPerBeat, bool, int blockOffset) {
    engine->patternManager->process(position, frames, samplesPerBeat, false, blockOffset);
}
