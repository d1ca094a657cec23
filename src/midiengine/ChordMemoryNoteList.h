#pragma once

#include "NoteList.h"
#include "Relaxed.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// One chord slot of the chord memory. The list part holds the chord's keys (at most 8, each
// once) and the slot keeps the chord's base key beside them; a chord played over a key is moved
// by (played key - base key). The expansion is the chord spread over a played key, rebuilt by
// the key area on every use.
//
// The chord is edited on the user-interface, host and loader threads while the editor draws it
// and the audio thread spreads it. Edits take the slot's edit lock (never the audio thread's),
// change the list part under it and then publish the whole chord in one atomic word (its keys,
// one byte each). Every reader on another thread (spread, the keyboard, saving) reads only the
// published word and the base key, a Relaxed value of its own, so a read at the same moment as
// an edit sees the old or the new chord, never half of each. The list part's own readers
// (getNote, getSortedNotes, getCount) are for a thread that knows no edit runs. Nothing here
// allocates after construction.
class ChordMemoryNoteList : public NoteList {
public:
    static constexpr int kChordCapacity = 8;
    static constexpr int kDefaultBaseKey = 12; // C0

    // The published chord: its base key and its keys in rising order.
    struct Keys {
        int baseKey = kDefaultBaseKey;
        int count = 0;
        int key[kChordCapacity] = {};
    };

    ChordMemoryNoteList();

    int getBaseKey() const { return baseKey; }
    // Takes a base key 0..127; returns false and keeps the old one for anything else.
    bool setBaseKey(int key);
    // The list's edits, each followed by the publication of the chord. Editing threads.
    Note* add(int key, int velocity, bool octaveCopy = false);
    bool remove(int key);
    void clear();
    // Makes this chord a copy of another's published chord: its base key and its keys.
    void copyFrom(const ChordMemoryNoteList& other);
    // The base key (refused out of range, as by setBaseKey) and the keys, in one edit; keys the
    // chord cannot hold are left out.
    void assign(int key, const std::vector<int>& keys);
    // Up: the lowest key moves an octave up; down: the highest moves an octave down. Nothing
    // happens when the moved key would leave lowest..highest; a key that lands on a key the
    // chord already holds is dropped. One edit.
    void invert(bool up, int lowest, int highest);

    // Any thread, no lock.
    Keys published() const;
    bool hasKey(int key) const;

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
    // Under the edit lock.
    void publish();

    std::mutex editLock;
    Relaxed<int> baseKey = kDefaultBaseKey;
    std::atomic<std::uint64_t> publishedKeys{~std::uint64_t{0}};
    NoteList expansion; // audio thread
};
