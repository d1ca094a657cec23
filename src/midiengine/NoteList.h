#pragma once

#include "Dimensions.h"

#include "Note.h"

#include <vector>

// The notes a key area holds: one slot per MIDI key, the same notes in ascending key order, the
// order they were pressed in, the play order of the chosen sort order and the list-wide
// velocities the velocity modes read.
//
// The notes live in a store inside the list, one record per key, so adding and removing never
// allocate: the list is used on the audio thread. It takes no lock; the key area decides which
// thread may change it.
class NoteList {
public:
    static constexpr int kKeyCount = Dimensions::kKeys;
    // A list never holds more than 127 notes, whatever its capacity.
    static constexpr int kMaxNotes = 127;
    static constexpr int kHighestOctave = 10;

    // Sort orders; any other value leaves the play indices as they are.
    enum SortOrder { kAscending = 0, kDescending = 1, kAsPlayed = 2, kReversedAsPlayed = 3 };

    explicit NoteList(int capacity = kKeyCount);
    virtual ~NoteList() = default;
    NoteList(const NoteList&) = delete;
    NoteList& operator=(const NoteList&) = delete;

    // Adds a key 0..127 and returns its note. Returns null when the key is outside 0..127 or the
    // list is full; a key already in the list only takes the new velocity and also gives null.
    // Every caller passes false for octaveCopy. Audio thread.
    Note* add(int key, int velocity, bool octaveCopy = false);
    // Removes a key; the remaining notes are renumbered as played in key order. Audio thread.
    bool remove(int key);
    // Removes every note.
    void clear();

    // Assigns the play indices of the given sort order and recomputes the list-wide velocities.
    // Audio thread.
    void sortNotes(int order);

    // The highest as-played index among the keys of an octave 0..10, or -1.
    int findHighestAsPlayedIndexInOctave(int octave) const;
    // The note of an octave 0..10 with the given as-played index, or null.
    Note* findNoteOnListByAsPlayedIndex(int index, int octave) const;
    // The note with the given play index, or null.
    Note* findNoteByPlayIndex(int playIndex) const;
    // The highest play index in the list, or -1 when it is empty.
    int getHighestPlayIndex() const;

    // The note of a key, or null (also for keys outside 0..127).
    Note* getNote(int key) const;
    // The notes in ascending key order.
    const std::vector<Note*>& getSortedNotes() const { return sorted; }
    int getCount() const { return count; }
    int getCapacity() const { return capacity; }

    int getHighOctaveVelocity() const { return highOctaveVelocity; }
    int getLowOctaveVelocity() const { return lowOctaveVelocity; }
    int getAverageVelocity() const { return averageVelocity; }

private:
    // The average velocity, and those of the latest pressed notes of the highest and the lowest
    // octave that hold a note.
    void computeVelocities();

    Note* notes[kKeyCount] = {};
    std::vector<Note*> sorted;
    int count = 0;
    int capacity = kKeyCount;
    int highOctaveVelocity = 0;
    int lowOctaveVelocity = 0;
    int averageVelocity = 0;
    // Counts every change of the notes; the play indices and velocities were made at
    // `sortedChanges` in `sortedOrder`.
    unsigned changes = 0;
    unsigned sortedChanges = ~0u;
    int sortedOrder = -1;

    Note store[kKeyCount];
};
