#include "HoldMode.h"

#include <utility>

HoldMode::HoldMode() : newNotes(new HoldModeNotes), heldNotes(new HoldModeNotes) {
    capturedChord.reserve(HoldModeNotes::kKeyCount);
}

HoldMode::~HoldMode() {
    delete newNotes;
    delete heldNotes;
}

bool HoldMode::addNote(int key, int velocity) {
    if (key < 0 || key >= HoldModeNotes::kKeyCount) return false;
    const Note note(key, velocity);

    // Once a chord is captured every key press is a transposition for the next swap: a key
    // never joins the transposed chord itself.
    if (transposeMode && transposePhase == kChordCaptured) {
        if (state != kCollecting) {
            state = kCollecting;
            newNotes->clear();
        }
        collect(note);
        return false;
    }

    if (state != kCollecting) {
        if (heldNotes->hasKeyDown() || heldNotes->isEmpty()) {
            heldNotes->add(&note);
            state = kHolding;
            return true;
        }
        // Every key of the held chord is up: this key starts the next chord.
        state = kCollecting;
        newNotes->clear();
        newNotes->add(&note);
        if (transposeMode && transposePhase == kNoChordCaptured) {
            if (capturedChord.empty()) heldNotes->cloneRealNotes(&capturedChord);
            transposePhase = kChordCaptured;
        }
        return false;
    }

    collect(note);
    return false;
}

void HoldMode::collect(const Note& note) {
    // A key pressed after every collected key was released starts a new chord.
    if (!newNotes->hasKeyDown()) newNotes->clear();
    newNotes->add(&note);
}

bool HoldMode::removeNote(int key) {
    if (state == kHolding) {
        heldNotes->remove(key, false);
        return false;
    }
    newNotes->remove(key, false);
    return true;
}

void HoldMode::reset() {
    transposePhase = kNoChordCaptured;
    state = kIdle;
    newNotes->clear();
    heldNotes->clear();
    capturedChord.clear();
}

bool HoldMode::swap() {
    if (newNotes->isEmpty()) return false;

    std::swap(newNotes, heldNotes);
    if (transposeMode && transposePhase == kChordCaptured && !capturedChord.empty()) adoptTransposedChord();
    newNotes->clear();
    state = kHolding;
    return true;
}

void HoldMode::adoptTransposedChord() {
    // heldNotes is the collected set here; its active notes are the keys still down.
    int lowestCaptured = capturedChord.front().key;
    for (const Note& note : capturedChord)
        if (note.key < lowestCaptured) lowestCaptured = note.key;
    const int semitones = heldNotes->lowestKey() - lowestCaptured;

    HoldModeNotes::Notes& real = heldNotes->realNotes;
    real.clear();
    for (const Note& captured : capturedChord) {
        const int key = captured.key + semitones;
        if (key < 0 || key >= HoldModeNotes::kKeyCount) continue;
        Note moved = captured;
        moved.key = key;
        HoldModeNotes::put(real, moved);
    }
    // A key still down stays active only when it is part of the held chord, so that its release
    // is recognised; the other transposing keys are not held.
    HoldModeNotes::Notes& active = heldNotes->activeNotes;
    for (auto it = active.begin(); it != active.end();)
        it = heldNotes->hasRealNote(it->key) ? it + 1 : active.erase(it);
}

void HoldMode::setTransposeMode(bool on) {
    capturedChord.clear();
    transposeMode = on;
    transposePhase = kNoChordCaptured;
}
