// The chord memory: 16 chord slots a key area can play instead of the held notes.
#pragma once

#include "ChordMemoryChord.h"
#include "ChordMemoryNoteList.h"
#include "Relaxed.h"

#include <memory>
#include <vector>

class Engine;
class NoteList;

// One per plug-in instance, owned by the engine. The chords are edited on the user-interface
// thread (chord keyboard, chord-memory buttons) and on the thread that loads a chord-memory
// preset or a state, while the editor draws them and the key areas spread them on the audio
// thread. Each edit is one edit of a slot, under that slot's edit lock, which only editing
// threads take; every reader reads the slot's published chord without a lock (see
// ChordMemoryNoteList). Every slot exists from construction and keeps its storage for its whole
// life, so no edit frees or moves what another thread reads.
//
// Slot numbers and keys come from saved states, chord-memory files and the step lanes: a slot
// outside 0..15 is ignored and keys outside 0..127 are refused everywhere.
class ChordMemory {
public:
    static constexpr int kSlots = 16;
    // Inversion keeps chord keys on the three octaves of the chord keyboard.
    static constexpr int kLowestInvertedKey = 0;
    static constexpr int kHighestInvertedKey = 35;

    explicit ChordMemory(Engine* engine);
    ~ChordMemory();
    ChordMemory(const ChordMemory&) = delete;
    ChordMemory& operator=(const ChordMemory&) = delete;

    // Takes ownership of a preset chord of the chord table and appends it; null is ignored.
    // Called while the editor is built.
    void addPreChord(ChordMemoryChord* preChord);
    int getPreChordCount() const { return static_cast<int>(preChords.size()); }
    // Preset chord n in table order, or null.
    const ChordMemoryChord* getPreChord(int n) const;

    // Slot n 0..15, made first when it is missing and create is set; null for any other n.
    // Every slot exists from construction, so only the constructor ever makes one.
    ChordMemoryNoteList* chord(int n, bool create = false);
    // Slot n 0..15, or null. Any thread.
    ChordMemoryNoteList* getChord(int n) const;
    // The number of slots (16), which the state chunk and the chord-memory files store.
    int getSlotCount() const { return slotCount; }

    // Sets slot n's base key; false when n or the key is out of range.
    bool setChordBaseKey(int n, int key);
    // Switches a key 0..127 on or off in slot n. On: false when the chord is full (8 keys),
    // already holds the key, or the key or slot is out of range. Off: false when the key was
    // not in the chord.
    bool enableKeyInChord(int n, int key, bool on);
    // Any thread.
    bool isChordKeyEnabled(int n, int key) const;

    // Empty a slot; its base key stays.
    void resetSlot(int n);
    void resetCurrentSlot();
    // Empties every slot and sets its base key back to 12.
    void resetAll();

    // The slot the chord keyboard shows and the chord-memory buttons edit; a slot outside
    // 0..15 is ignored.
    void setCurrentSlot(int n);
    int getCurrentSlot() const { return currentSlot; }

    // The current slot becomes preset chord n with base key 12; nothing happens for an n that
    // names no preset chord. Keys the slot cannot hold are left out.
    void setChordFromPreChord(int n);
    // Copies the current slot (keys and base key) to the clipboard.
    void copyChord();
    // Replaces the current slot with the clipboard; nothing happens before the first copy.
    void pasteChord();
    // Up: the lowest key of the current slot moves an octave up; down: the highest moves an
    // octave down. Nothing happens when the moved key would leave 0..35; a key that lands on
    // a key the chord already holds is dropped.
    void invert(bool up);

    // For the key areas, audio thread. Slot n's expansion rebuilt as its chord spread over a
    // played key (keys outside 0..127 dropped), or null for a slot outside 0..15.
    NoteList* expandChord(int n, int playedKey, int velocity);
    // Adds slot n's chord spread over a played key to any list (to merge the chords of several
    // held notes into one); returns the number of notes added, 0 for a slot outside 0..15.
    int spreadChord(int n, int playedKey, int velocity, NoteList* target) const;

private:
    ChordMemoryNoteList* currentChord() const { return getChord(currentSlot); }

    int slotCount = 0;
    std::vector<std::unique_ptr<ChordMemoryChord>> preChords;
    std::unique_ptr<ChordMemoryNoteList> slots[kSlots];
    // The chord keyboard sets it on the user-interface thread, a chord-memory load on another.
    Relaxed<int> currentSlot = 0;
    ChordMemoryNoteList clipboard;
    bool clipboardHoldsChord = false;
};
