#pragma once

#include "NoteList.h"

// One chord slot of the chord memory. The list part holds the chord's keys (at most 8, each
// once) and the slot keeps the chord's base key beside them; a chord played over a key is moved
// by (played key - base key). The expansion is the chord spread over a played key, rebuilt by
// the key area on every use.
//
// Chord keys are read from the list's key table, a fixed array of 128 entries that only ever
// points into the list's own note store: the chord is edited on the user-interface and loader
// threads while the audio thread spreads it, and a spread at the same moment as an edit sees
// the old or the new keys, never freed memory. Nothing here allocates after construction.
class ChordMemoryNoteList : public NoteList {
public:
    static constexpr int kChordCapacity = 8;
    static constexpr int kDefaultBaseKey = 12; // C0

    ChordMemoryNoteList();

    int getBaseKey() const { return baseKey; }
    // Takes a base key 0..127; returns false and keeps the old one for anything else.
    bool setBaseKey(int key);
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
    int baseKey = kDefaultBaseKey;
    NoteList expansion;
};
