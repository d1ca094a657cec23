#pragma once

#include "NoteList.h"
#include "Relaxed.h"

#include <atomic>
#include <cstdint>

// One chord slot of the chord memory. The list part holds the chord's keys (at most 8, each
// once) and the slot keeps the chord's base key beside them; a chord played over a key is moved
// by (played key - base key). The expansion is the chord spread over a played key, rebuilt by
// the key area on every use.
//
// The chord is edited on the user-interface and loader threads while the audio thread spreads
// it. The list part belongs to the editing thread; every edit then publishes the whole chord in
// one atomic word (its keys, one byte each), which is all a spread reads: a spread at the same
// moment as an edit plays the old or the new chord, never half of each. The base key is a
// Relaxed value of its own. Nothing here allocates after construction.
class ChordMemoryNoteList : public NoteList {
public:
    static constexpr int kChordCapacity = 8;
    static constexpr int kDefaultBaseKey = 12; // C0

    ChordMemoryNoteList();

    int getBaseKey() const { return baseKey; }
    // Takes a base key 0..127; returns false and keeps the old one for anything else.
    bool setBaseKey(int key);
    // The list's edits, each followed by the publication of the chord. Editing threads.
    Note* add(int key, int velocity, bool octaveCopy = false);
    bool remove(int key);
    void clear();
    // Makes this chord a copy of another: its base key and its keys.
    void copyFrom(const ChordMemoryNoteList& other);

    // Adds the chord spread over a played key to a list: every chord key moved by (played key -
    // base key), with the played velocity. Keys that land outside 0..127 are dropped, and so is
    // everything when the played key itself is outside 0..127; keys the list already holds take
    // the velocity. Returns the number of notes added. Audio thread.
    int spread(NoteList* target, int playedKey, int velocity) const;
    // Rebuilds the expansion as this chord spread over a played key and returns it. Audio thread.
    NoteList* expand(int playedKey, int velocity);
    NoteList* getExpansion() { return &expansion; }

private:
    // Bytes 0..7: the chord's keys in rising order, kNoKey where the chord has fewer.
    static constexpr std::uint64_t kNoKey = 0xff;
    void publish();

    Relaxed<int> baseKey = kDefaultBaseKey;
    std::atomic<std::uint64_t> publishedKeys{~std::uint64_t{0}};
    NoteList expansion; // audio thread
};
