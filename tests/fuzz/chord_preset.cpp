// Fuzz target: a chord-memory preset's bytes from outside through the chord reader into a chord
// memory. Checks: at most 16 slots with at most 8 keys each, every key and base key inside
// 0..127; what the memory then holds writes a file that reads back to the same memory.
#include "fuzz/FuzzInput.h"

#include "ChordMemory.h"
#include "ChordMemoryNoteList.h"
#include "Engine.h"
#include "Note.h"
#include "PresetFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The engine owns the chord memory it is given.
    Engine engine;
    ChordMemory& memory = *new ChordMemory(&engine);
    const PresetFile::ChordPreset preset = PresetFile::parseChordPreset(data, size);
    FUZZ_CHECK(preset.slots.size() <= static_cast<std::size_t>(ChordMemory::kSlots), "%zu slots",
               preset.slots.size());
    PresetFile::applyChordPreset(preset, memory);
    for (int s = 0; s < ChordMemory::kSlots; ++s) {
        const ChordMemoryNoteList* chord = memory.getChord(s);
        FUZZ_CHECK(chord->getBaseKey() >= 0 && chord->getBaseKey() <= 127, "base key %d",
                   chord->getBaseKey());
        FUZZ_CHECK(chord->getSortedNotes().size() <=
                       static_cast<std::size_t>(ChordMemoryNoteList::kChordCapacity),
                   "slot %d holds %zu keys", s, chord->getSortedNotes().size());
        for (const Note* note : chord->getSortedNotes())
            FUZZ_CHECK(note->key >= 0 && note->key <= 127, "key %d", note->key);
    }
    const std::vector<unsigned char> written = PresetFile::writeChordPreset(memory);
    Engine other;
    ChordMemory& copy = *new ChordMemory(&other);
    PresetFile::applyChordPreset(PresetFile::parseChordPreset(written.data(), written.size()), copy);
    FUZZ_CHECK(PresetFile::writeChordPreset(copy) == written, "a written chord file reads back otherwise");
    return 0;
}
