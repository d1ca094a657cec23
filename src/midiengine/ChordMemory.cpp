/*
 * Holds numbered chord slots and a list of preset chords for the engine; on construction it
 * registers itself as the engine's chord memory and creates every slot. Slot access checks n
 * against 0..kSlots-1 and returns null outside it. chord creates a missing slot and counts it,
 * while getChord never creates one. Edits of the current slot (preset, copy, paste, invert) go
 * through currentChord, and expanding or spreading a played key delegates to the slot's note list.
 */
#include "ChordMemory.h"

#include "Engine.h"

ChordMemory::ChordMemory(Engine* engine) {
    engine->chordMemory = this;
    for (int n = 0; n < kSlots; ++n)
        chord(n, true);
}

ChordMemory::~ChordMemory() = default;

void ChordMemory::addPreChord(ChordMemoryChord* preChord) {
    // A null preset is ignored; the list takes ownership of the others.
    if (preChord) preChords.emplace_back(preChord);
}

const ChordMemoryChord* ChordMemory::getPreChord(int n) const {
    if (n < 0 || n >= getPreChordCount()) return nullptr;
    return preChords[n].get();
}

ChordMemoryNoteList* ChordMemory::chord(int n, bool create) {
    if (n < 0 || n >= kSlots) return nullptr;
    // A slot is created only once, and slotCount counts each creation.
    if (!slots[n] && create) {
        slots[n] = std::make_unique<ChordMemoryNoteList>();
        ++slotCount;
    }
    return slots[n].get();
}

ChordMemoryNoteList* ChordMemory::getChord(int n) const {
    if (n < 0 || n >= kSlots) return nullptr;
    return slots[n].get();
}

bool ChordMemory::setChordBaseKey(int n, int key) {
    ChordMemoryNoteList* slot = chord(n, true);
    return slot && slot->setBaseKey(key);
}

bool ChordMemory::enableKeyInChord(int n, int key, bool on) {
    ChordMemoryNoteList* slot = chord(n, true);
    if (!slot) return false;
    // Chord keys carry no velocity of their own; the played note's velocity is used.
    return on ? slot->add(key, 0, false) != nullptr : slot->remove(key);
}

bool ChordMemory::isChordKeyEnabled(int n, int key) const {
    const ChordMemoryNoteList* slot = getChord(n);
    return slot && slot->hasKey(key);
}

void ChordMemory::resetSlot(int n) {
    if (ChordMemoryNoteList* slot = getChord(n)) slot->clear();
}

void ChordMemory::resetCurrentSlot() {
    resetSlot(currentSlot);
}

// Unlike resetSlot's clear, this restores the default base key with no keys.
void ChordMemory::resetAll() {
    for (int n = 0; n < kSlots; ++n) {
        if (ChordMemoryNoteList* slot = getChord(n)) slot->assign(ChordMemoryNoteList::kDefaultBaseKey, {});
    }
}

void ChordMemory::setCurrentSlot(int n) {
    if (n >= 0 && n < kSlots) currentSlot = n;
}

void ChordMemory::setChordFromPreChord(int n) {
    const ChordMemoryChord* preChord = getPreChord(n);
    ChordMemoryNoteList* slot = currentChord();
    if (!preChord || !slot) return;
    slot->assign(ChordMemoryNoteList::kDefaultBaseKey, preChord->keys);
}

void ChordMemory::copyChord() {
    const ChordMemoryNoteList* slot = currentChord();
    if (!slot) return;
    clipboard.copyFrom(*slot);
    // The flag makes a paste before any copy do nothing.
    clipboardHoldsChord = true;
}

void ChordMemory::pasteChord() {
    ChordMemoryNoteList* slot = currentChord();
    if (!slot || !clipboardHoldsChord) return;
    slot->copyFrom(clipboard);
}

void ChordMemory::invert(bool up) {
    if (ChordMemoryNoteList* slot = currentChord()) slot->invert(up, kLowestInvertedKey, kHighestInvertedKey);
}

NoteList* ChordMemory::expandChord(int n, int playedKey, int velocity) {
    ChordMemoryNoteList* slot = getChord(n);
    return slot ? slot->expand(playedKey, velocity) : nullptr;
}

// A missing slot spreads nothing and returns 0.
int ChordMemory::spreadChord(int n, int playedKey, int velocity, NoteList* target) const {
    const ChordMemoryNoteList* slot = getChord(n);
    return slot ? slot->spread(target, playedKey, velocity) : 0;
}
