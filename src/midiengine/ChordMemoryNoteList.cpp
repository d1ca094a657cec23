#include "ChordMemoryNoteList.h"

ChordMemoryNoteList::ChordMemoryNoteList() : NoteList(kChordCapacity), expansion(kKeyCount) {}

bool ChordMemoryNoteList::setBaseKey(int key) {
    if (key < 0 || key >= kKeyCount) return false;
    baseKey = key;
    return true;
}

Note* ChordMemoryNoteList::add(int key, int velocity, bool octaveCopy) {
    Note* note = NoteList::add(key, velocity, octaveCopy);
    publish();
    return note;
}

bool ChordMemoryNoteList::remove(int key) {
    const bool removed = NoteList::remove(key);
    publish();
    return removed;
}

void ChordMemoryNoteList::clear() {
    NoteList::clear();
    publish();
}

void ChordMemoryNoteList::publish() {
    std::uint64_t word = ~std::uint64_t{0};
    int byte = 0;
    for (int key = 0; key < kKeyCount && byte < kChordCapacity; ++key) {
        if (!getNote(key)) continue;
        word &= ~(kNoKey << (8 * byte));
        word |= static_cast<std::uint64_t>(key) << (8 * byte);
        ++byte;
    }
    publishedKeys.store(word, std::memory_order_release);
}

void ChordMemoryNoteList::copyFrom(const ChordMemoryNoteList& other) {
    if (&other == this) return;
    NoteList::clear();
    baseKey = other.getBaseKey();
    for (const Note* note : other.getSortedNotes())
        NoteList::add(note->key, note->velocity, false);
    publish();
}

int ChordMemoryNoteList::spread(NoteList* target, int playedKey, int velocity) const {
    if (!target || playedKey < 0 || playedKey >= kKeyCount) return 0;
    const int offset = playedKey - baseKey;
    int added = 0;
    // The published word rather than the list: see the class comment.
    const std::uint64_t keys = publishedKeys.load(std::memory_order_acquire);
    for (int byte = 0; byte < kChordCapacity; ++byte) {
        const std::uint64_t key = (keys >> (8 * byte)) & kNoKey;
        if (key == kNoKey) break;
        const int spreadKey = static_cast<int>(key) + offset;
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
