#pragma once

#include "Note.h"

#include <vector>

// One set of a hold record: every key of the set (its real notes) and the keys of it that are
// still down (its active notes), each a copy of the note as it was pressed.
//
// A key is kept once in each list, so neither list grows beyond the 128 keys and the lists,
// reserved at construction, never allocate on the audio thread.
class HoldModeNotes {
public:
    using Notes = std::vector<Note>;

    static constexpr int kKeyCount = 128;

    HoldModeNotes();

    // Remembers a pressed key in both lists; a key already there takes the new velocity.
    // Keys outside 0..127 are ignored.
    void add(const Note* note);
    // A released key leaves the active notes; with fromReal it also leaves the real notes.
    // Without fromReal nothing happens unless the key is one of the real notes.
    void remove(int key, bool fromReal);
    // Appends copies of the active or real notes to the given list.
    void cloneActiveNotes(Notes* list) const;
    void cloneRealNotes(Notes* list) const;
    void clear();

    const Notes& getRealNotes() const { return realNotes; }
    const Notes& getActiveNotes() const { return activeNotes; }
    bool hasKeyDown() const { return !activeNotes.empty(); }
    bool isEmpty() const { return realNotes.empty(); }
    bool hasRealNote(int key) const;
    // The lowest key of the set, or -1 when it is empty.
    int lowestKey() const;

private:
    friend class HoldMode;

    static void put(Notes& list, const Note& note);
    static bool erase(Notes& list, int key);

    Notes realNotes;
    Notes activeNotes;
};
