/*
 * Keeps one chord slot editable under a lock while readers on other threads see it through one
 * atomic word. Every edit takes editLock, changes the list part and ends with publish(), which
 * packs the keys into the word; published(), hasKey() and spread() decode that word without the
 * lock, and expand() runs spread() into the expansion list made at construction.
 */
#include "ChordMemoryNoteList.h"

ChordMemoryNoteList::ChordMemoryNoteList() : NoteList(kChordCapacity), expansion(kKeyCount) {}

// An out-of-range key is refused before the lock is taken, so a refused call never waits for a
// running edit.
bool ChordMemoryNoteList::setBaseKey(int key) {
    if (key < 0 || key >= kKeyCount) return false;
    std::lock_guard<std::mutex> lock(editLock);
    baseKey = key;
    return true;
}

Note* ChordMemoryNoteList::add(int key, int velocity, bool octaveCopy) {
    std::lock_guard<std::mutex> lock(editLock);
    Note* note = NoteList::add(key, velocity, octaveCopy);
    publish();
    return note;
}

bool ChordMemoryNoteList::remove(int key) {
    std::lock_guard<std::mutex> lock(editLock);
    const bool removed = NoteList::remove(key);
    publish();
    return removed;
}

void ChordMemoryNoteList::clear() {
    std::lock_guard<std::mutex> lock(editLock);
    NoteList::clear();
    publish();
}

// Keys are scanned upward, so the bytes come out in rising order, and the scan stops after eight
// keys. Example: keys 0, 4 and 7 give 0x00, 0x04 and 0x07 in bytes 0..2 and 0xff in bytes 3..7; no
// key goes above 127, so 0xff is never taken for a key.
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
    // The other chord's published copy, so no second edit lock is taken.
    const Keys copied = other.published();
    std::lock_guard<std::mutex> lock(editLock);
    NoteList::clear();
    baseKey = copied.baseKey;
    // Chord keys carry no velocity of their own.
    for (int i = 0; i < copied.count; ++i)
        NoteList::add(copied.key[i], 0, false);
    publish();
}

void ChordMemoryNoteList::assign(int key, const std::vector<int>& keys) {
    std::lock_guard<std::mutex> lock(editLock);
    // An out-of-range base key keeps the old one, but the keys are still replaced.
    if (key >= 0 && key < kKeyCount) baseKey = key;
    NoteList::clear();
    for (int k : keys)
        NoteList::add(k, 0, false);
    publish();
}

void ChordMemoryNoteList::invert(bool up, int lowest, int highest) {
    std::lock_guard<std::mutex> lock(editLock);
    if (getCount() == 0) return;
    // Sorted rising, so front is the lowest key and back the highest. Example, up on 0, 4, 7: key
    // 0 becomes 12, giving 4, 7, 12.
    const std::vector<Note*>& keys = getSortedNotes();
    const Note* moved = up ? keys.front() : keys.back();
    const int key = moved->key;
    const int velocity = moved->velocity;
    const int newKey = up ? key + 12 : key - 12;
    if (newKey < lowest || newKey > highest) return;

    const bool taken = getNote(newKey) != nullptr;
    // The moved key is removed either way; when its new place is taken, the chord loses one key.
    NoteList::remove(key);
    if (!taken) NoteList::add(newKey, velocity, false);
    publish();
}

ChordMemoryNoteList::Keys ChordMemoryNoteList::published() const {
    Keys out;
    out.baseKey = baseKey;
    // Decoding stops at the first empty byte, since publish() fills the bytes from 0 without gaps.
    const std::uint64_t keys = publishedKeys.load(std::memory_order_acquire);
    for (int byte = 0; byte < kChordCapacity; ++byte) {
        const std::uint64_t key = (keys >> (8 * byte)) & kNoKey;
        if (key == kNoKey) break;
        out.key[out.count++] = static_cast<int>(key);
    }
    return out;
}

bool ChordMemoryNoteList::hasKey(int key) const {
    if (key < 0 || key >= kKeyCount) return false;
    const std::uint64_t keys = publishedKeys.load(std::memory_order_acquire);
    for (int byte = 0; byte < kChordCapacity; ++byte) {
        const std::uint64_t k = (keys >> (8 * byte)) & kNoKey;
        if (k == kNoKey) break;
        if (static_cast<int>(k) == key) return true;
    }
    return false;
}

int ChordMemoryNoteList::spread(NoteList* target, int playedKey, int velocity) const {
    if (!target || playedKey < 0 || playedKey >= kKeyCount) return 0;
    // Example: base key 12, chord 0, 4, 7 and played key 60 give offset 48 and the notes 48, 52
    // and 55.
    const int offset = playedKey - baseKey;
    int added = 0;
    // The published word rather than the list: see the class comment.
    const std::uint64_t keys = publishedKeys.load(std::memory_order_acquire);
    for (int byte = 0; byte < kChordCapacity; ++byte) {
        const std::uint64_t key = (keys >> (8 * byte)) & kNoKey;
        if (key == kNoKey) break;
        const int spreadKey = static_cast<int>(key) + offset;
        if (spreadKey < 0) continue;
        // Keys rise byte by byte, so once one lands above 127 every later one does too and the
        // loop ends; a key below 0 only skips itself.
        if (spreadKey >= kKeyCount) break;
        if (target->add(spreadKey, velocity, false)) ++added;
    }
    return added;
}

NoteList* ChordMemoryNoteList::expand(int playedKey, int velocity) {
    // The same list is reused on every call, so what the returned pointer shows changes with the
    // next expand().
    expansion.clear();
    spread(&expansion, playedKey, velocity);
    return &expansion;
}
