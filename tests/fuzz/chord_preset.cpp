// Fuzz target: a chord-memory preset's bytes from outside through the chord reader into a chord
// memory that already holds chords. Checks: a file the reader refuses changes nothing, and one it
// takes holds its whole layout (a count of 0 to 16, at most 8 keys a slot, every value there);
// afterwards at most 8 keys a slot, every key and base key inside 0..127; what the memory then
// holds writes a file that reads back to the same memory.
#include "fuzz/FuzzInput.h"

#include "ChordMemory.h"
#include "ChordMemoryNoteList.h"
#include "Engine.h"
#include "Note.h"
#include "PresetFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bytes the layout of the file's count and key counts asks for, or 0 when a count is out
// of range or the bytes end first.
std::size_t neededBytes(const uint8_t* data, std::size_t size) {
    auto intAt = [&](std::size_t at, int* v) {
        if (at + 4 > size) return false;
        std::uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | data[at + static_cast<std::size_t>(i)];
        *v = static_cast<int>(u);
        return true;
    };
    int count = 0;
    if (!intAt(0, &count) || count < 0 || count > ChordMemory::kSlots) return 0;
    std::size_t at = 4;
    for (int i = 0; i < count; ++i) {
        int keys = 0;
        if (!intAt(at + 4, &keys) || keys < 0 || keys > ChordMemoryNoteList::kChordCapacity) return 0;
        at += 8 + 4 * static_cast<std::size_t>(keys);
    }
    return at <= size ? at : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The engine owns the chord memory it is given.
    Engine engine;
    ChordMemory& memory = *new ChordMemory(&engine);
    memory.setChordBaseKey(4, 60);
    memory.enableKeyInChord(4, 64, true);
    const std::vector<unsigned char> before = PresetFile::writeChordPreset(memory);
    PresetFile::ChordPreset preset;
    const bool taken = PresetFile::parseChordPreset(data, size, &preset);
    FUZZ_CHECK(taken == (neededBytes(data, size) > 0), "%zu bytes: taken %d", size, taken);
    if (!taken) {
        FUZZ_CHECK(preset.slots.empty(), "a refused file gave %zu slots", preset.slots.size());
        FUZZ_CHECK(PresetFile::writeChordPreset(memory) == before, "a refused file changed the chords");
        return 0;
    }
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
    PresetFile::ChordPreset again;
    FUZZ_CHECK(PresetFile::parseChordPreset(written.data(), written.size(), &again),
               "a written file refused");
    PresetFile::applyChordPreset(again, copy);
    FUZZ_CHECK(PresetFile::writeChordPreset(copy) == written, "a written chord file reads back otherwise");
    return 0;
}
