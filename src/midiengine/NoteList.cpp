#include "NoteList.h"

#include <algorithm>

NoteList::NoteList(int capacity) : capacity(std::clamp(capacity, 0, kKeyCount)) {
    sorted.reserve(kKeyCount);
}

Note* NoteList::add(int key, int velocity, bool /*octaveCopy*/) {
    if (key < 0 || key >= kKeyCount || count >= kMaxNotes || count >= capacity) return nullptr;

    if (Note* existing = notes[key]) {
        existing->velocity = velocity;
        return nullptr;
    }

    Note* note = &store[key];
    *note = Note(key, velocity);
    auto higher = std::find_if(sorted.begin(), sorted.end(), [key](const Note* n) { return n->key > key; });
    sorted.insert(higher, note);
    notes[key] = note;
    note->asPlayedIndex = static_cast<int>(sorted.size()) - 1;
    ++count;
    return note;
}

bool NoteList::remove(int key) {
    Note* note = getNote(key);
    if (!note) return false;

    sorted.erase(std::find(sorted.begin(), sorted.end(), note));
    notes[key] = nullptr;
    --count;
    // After a release the as-played order falls back to key order.
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i]->asPlayedIndex = static_cast<int>(i);
    return true;
}

void NoteList::clear() {
    for (Note*& slot : notes)
        slot = nullptr;
    sorted.clear();
    count = 0;
}

void NoteList::sortNotes(int order) {
    if (count == 0) return;

    const int size = static_cast<int>(sorted.size());
    for (int i = 0; i < size; ++i) {
        Note* note = sorted[i];
        switch (order) {
        case kAscending:
            note->playIndex = i;
            break;
        case kDescending:
            note->playIndex = size - 1 - i;
            break;
        case kAsPlayed:
            note->playIndex = note->asPlayedIndex;
            break;
        case kReversedAsPlayed:
            note->playIndex = size - 1 - note->asPlayedIndex;
            break;
        default:
            break;
        }
    }
    computeVelocities();
}

void NoteList::computeVelocities() {
    int sum = 0;
    for (const Note* note : sorted)
        sum += note->velocity;
    averageVelocity = sum / count;

    for (int octave = kHighestOctave; octave >= 0; --octave) {
        const int velocity = latestVelocityInOctave(octave);
        if (velocity >= 0) {
            highOctaveVelocity = velocity;
            break;
        }
    }
    for (int octave = 0; octave <= kHighestOctave; ++octave) {
        const int velocity = latestVelocityInOctave(octave);
        if (velocity >= 0) {
            lowOctaveVelocity = velocity;
            break;
        }
    }
}

int NoteList::latestVelocityInOctave(int octave) const {
    const Note* note = findNoteOnListByAsPlayedIndex(findHighestAsPlayedIndexInOctave(octave), octave);
    return note ? note->velocity : -1;
}

int NoteList::findHighestAsPlayedIndexInOctave(int octave) const {
    if (octave < 0 || octave > kHighestOctave) return -1;
    int highest = -1;
    const int last = std::min(octave * 12 + 11, kKeyCount - 1);
    for (int key = octave * 12; key <= last; ++key)
        if (notes[key]) highest = std::max(highest, notes[key]->asPlayedIndex);
    return highest;
}

Note* NoteList::findNoteOnListByAsPlayedIndex(int index, int octave) const {
    if (octave < 0 || octave > kHighestOctave) return nullptr;
    const int last = std::min(octave * 12 + 11, kKeyCount - 1);
    for (int key = octave * 12; key <= last; ++key)
        if (notes[key] && notes[key]->asPlayedIndex == index) return notes[key];
    return nullptr;
}

Note* NoteList::findNoteByPlayIndex(int playIndex) const {
    for (Note* note : sorted)
        if (note->playIndex == playIndex) return note;
    return nullptr;
}

int NoteList::getHighestPlayIndex() const {
    int highest = -1;
    for (const Note* note : sorted)
        highest = std::max(highest, note->playIndex);
    return highest;
}

Note* NoteList::getNote(int key) const {
    if (key < 0 || key >= kKeyCount) return nullptr;
    return notes[key];
}
