/*
 * Keeps a key area's held notes three ways at once: a per-key pointer table into a fixed store, a
 * vector of the same pointers in ascending key order, and per-note as-played and play indices. add
 * and remove keep the table, the vector and the count in step and raise a change counter.
 * sortNotes reads that counter to skip work when nothing changed, then derives play indices from
 * the chosen order and refreshes the list-wide velocities. The finders read either the per-key
 * table by octave or the key-ordered vector.
 */
#include "NoteList.h"

#include <algorithm>

NoteList::NoteList(int capacity) : capacity(std::clamp(capacity, 0, kKeyCount)) {
    sorted.reserve(kKeyCount);
}

Note* NoteList::add(int key, int velocity, bool /*octaveCopy*/) {
    if (key < 0 || key >= kKeyCount || count >= kMaxNotes || count >= capacity) return nullptr;

    // Raised before the duplicate check, so a velocity update alone also makes the next sortNotes
    // recompute.
    ++changes;
    if (Note* existing = notes[key]) {
        existing->velocity = velocity;
        return nullptr;
    }

    Note* note = &store[key];
    *note = Note(key, velocity);
    // Inserting before the first higher key keeps sorted ascending; the new note then takes the
    // as-played index one past all others, e.g. 2 when it becomes the third note.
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

    // The find always succeeds, because add, remove and clear keep every note in the table also in
    // sorted.
    sorted.erase(std::find(sorted.begin(), sorted.end(), note));
    notes[key] = nullptr;
    --count;
    ++changes;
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
    ++changes;
}

void NoteList::sortNotes(int order) {
    if (count == 0) return;
    // Unchanged since the last sort in this order: the indices and velocities stand (a key area
    // sorts its list before every step it plays).
    if (changes == sortedChanges && order == sortedOrder) return;
    // The cache starts at ~0u and -1, so the first call always sorts.
    sortedChanges = changes;
    sortedOrder = order;

    const int size = static_cast<int>(sorted.size());
    for (int i = 0; i < size; ++i) {
        Note* note = sorted[i];
        switch (order) {
        case kAscending:
            note->playIndex = i;
            break;
        case kDescending:
            // With three notes, key-order position 0 gets play index 2 and position 2 gets 0.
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
    // Integer average, never a division by zero because sortNotes returns early on an empty list;
    // velocities 100 and 51 give 75.
    averageVelocity = sum / count;
    // The highest and the lowest octave that hold a note are those of the last and the first key
    // in key order, and their notes lie together at that end of the list.
    const int highOctave = sorted.back()->key / 12;
    const Note* latest = sorted.back();
    // Keys 60, 64 and 72 give high octave 6, so only 72 is scanned and its velocity taken.
    for (auto n = sorted.rbegin(); n != sorted.rend() && (*n)->key / 12 == highOctave; ++n)
        if ((*n)->asPlayedIndex > latest->asPlayedIndex) latest = *n;
    highOctaveVelocity = latest->velocity;
    const int lowOctave = sorted.front()->key / 12;
    latest = sorted.front();
    for (auto n = sorted.begin(); n != sorted.end() && (*n)->key / 12 == lowOctave; ++n)
        if ((*n)->asPlayedIndex > latest->asPlayedIndex) latest = *n;
    lowOctaveVelocity = latest->velocity;
}

int NoteList::findHighestAsPlayedIndexInOctave(int octave) const {
    if (octave < 0 || octave > kHighestOctave) return -1;
    int highest = -1;
    // Octave 10 covers only keys 120 to 127, since the last key is clamped to 127.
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
