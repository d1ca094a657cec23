#include "ChordMemoryNoteList.h"

ChordMemoryNoteList::ChordMemoryNoteList() : NoteList(kChordCapacity), expansion(kKeyCount) {}

bool ChordMemoryNoteList::setBaseKey(int key) {
    if (key < 0 || key >= kKeyCount) return false;
    baseKey = key;
    return true;
}

void ChordMemoryNoteList::copyFrom(const ChordMemoryNoteList& other) {
    if (&other == this) return;
    clear();
    baseKey = other.baseKey;
    for (const Note* note : other.getSortedNotes())
        add(note->key, note->velocity, false);
}

int ChordMemoryNoteList::spread(NoteList* target, int playedKey, int velocity) const {
    if (!target || playedKey < 0 || playedKey >= kKeyCount) return 0;
    const int offset = playedKey - baseKey;
    int added = 0;
    // The key table rather than the sorted vector: see the class comment.
    for (int key = 0; key < kKeyCount; ++key) {
        if (!getNote(key)) continue;
        const int spreadKey = key + offset;
        if (spreadKey < 0) continue;
        if (spreadKey >= kKeyCount) break;
        if (target->add(spreadKey, velocity, false)) ++added;
    }
    return added;
}

NoteList* ChordMemoryNoteList::expand(int playedKey, int velocity) {
    expansion.clear();
    spread(&expansion, playedKey, velocity);
    return &expansion;
}
