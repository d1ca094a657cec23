/*
 * Tests ChordMemory through the Engine that owns it: sixteen slots, each a NoteList chord with a
 * base key, with keys within 0..127 and at most eight per slot. Out-of-range slots, keys and
 * preset indices are refused without changing anything. The fixture's setChord resets a slot, sets
 * its base key and then enables keys, so each case starts from a known slot. The cases cover
 * inversion, preset chords, copy and paste, resets, loading hostile records, and expanding or
 * spreading a chord over a played key.
 */
#include "ChordMemory.h"
#include "Engine.h"
#include "NoteList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keys come from getSortedNotes, so comparisons do not depend on the order in which keys were
// enabled.
std::vector<int> keysOf(const NoteList* list) {
    std::vector<int> keys;
    for (const Note* note : list->getSortedNotes())
        keys.push_back(note->key);
    return keys;
}

class ChordMemoryTest : public ::testing::Test {
protected:
    // The engine owns the chord memory, as in the plug-in.
    ChordMemoryTest() : memory(new ChordMemory(&engine)) {}

    // The slot is reset first, so keys left by an earlier case in the same slot do not stay. The
    // base key is set before the keys, and an ASSERT here leaves only this helper, not the test.
    void setChord(int slot, const std::vector<int>& keys, int baseKey = 12) {
        memory->resetSlot(slot);
        ASSERT_TRUE(memory->setChordBaseKey(slot, baseKey));
        for (int key : keys)
            ASSERT_TRUE(memory->enableKeyInChord(slot, key, true)) << key;
    }

    std::vector<int> chordKeys(int slot) const { return keysOf(memory->getChord(slot)); }

    Engine engine;
    ChordMemory* memory;
};

TEST_F(ChordMemoryTest, StartsWithSixteenEmptySlotsOnBaseKey12) {
    // Constructing ChordMemory with the engine registers it as engine.chordMemory.
    EXPECT_EQ(engine.chordMemory, memory);
    EXPECT_EQ(memory->getSlotCount(), 16);
    EXPECT_EQ(memory->getCurrentSlot(), 0);
    EXPECT_EQ(memory->getPreChordCount(), 0);
    for (int slot = 0; slot < 16; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(memory->getChord(slot), nullptr);
        // For a valid slot, chord(slot, false) returns the same list as getChord.
        EXPECT_EQ(memory->chord(slot, false), memory->getChord(slot));
        EXPECT_EQ(memory->getChord(slot)->getCount(), 0);
        EXPECT_EQ(memory->getChord(slot)->getBaseKey(), 12);
    }
    // Asking for slot 16 with true still returns null and does not add a slot, as the next line
    // checks.
    EXPECT_EQ(memory->chord(16, true), nullptr);
    EXPECT_EQ(memory->getSlotCount(), 16);
}

TEST_F(ChordMemoryTest, KeysSwitchOnAndOffAndANinthKeyIsRefused) {
    for (int key = 0; key < 8; ++key)
        ASSERT_TRUE(memory->enableKeyInChord(3, key * 4, true));
    EXPECT_FALSE(memory->enableKeyInChord(3, 35, true));
    EXPECT_FALSE(memory->isChordKeyEnabled(3, 35));
    EXPECT_EQ(memory->getChord(3)->getCount(), 8);

    EXPECT_TRUE(memory->isChordKeyEnabled(3, 4));
    EXPECT_TRUE(memory->enableKeyInChord(3, 4, false));
    EXPECT_FALSE(memory->isChordKeyEnabled(3, 4));
    // Disabling a key that is not in the chord reports false.
    EXPECT_FALSE(memory->enableKeyInChord(3, 4, false));
    // Once a place is free, 35 fits.
    EXPECT_TRUE(memory->enableKeyInChord(3, 35, true));
    EXPECT_EQ(chordKeys(3), (std::vector<int>{0, 8, 12, 16, 20, 24, 28, 35}));
    EXPECT_EQ(chordKeys(2), std::vector<int>{});
}

// What a corrupt state, chord-memory file or step lane can hand over: nothing is dereferenced,
// nothing changes.
TEST_F(ChordMemoryTest, SlotsAndKeysOutOfRangeAreIgnored) {
    setChord(0, {12, 16, 19});
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int.
    for (int slot : {-1, 16, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(memory->chord(slot, true), nullptr);
        EXPECT_EQ(memory->getChord(slot), nullptr);
        EXPECT_FALSE(memory->setChordBaseKey(slot, 20));
        EXPECT_FALSE(memory->enableKeyInChord(slot, 20, true));
        EXPECT_FALSE(memory->isChordKeyEnabled(slot, 12));
        memory->resetSlot(slot);
        EXPECT_EQ(memory->expandChord(slot, 60, 100), nullptr);
        NoteList target;
        EXPECT_EQ(memory->spreadChord(slot, 60, 100, &target), 0);
        EXPECT_EQ(target.getCount(), 0);
        memory->setCurrentSlot(slot);
        // An invalid slot leaves the current slot at 0.
        EXPECT_EQ(memory->getCurrentSlot(), 0);
    }
    for (int key : {-1, 128, 1000}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(memory->enableKeyInChord(0, key, true));
        EXPECT_FALSE(memory->isChordKeyEnabled(0, key));
        EXPECT_FALSE(memory->setChordBaseKey(0, key));
    }
    EXPECT_EQ(memory->getSlotCount(), 16);
    EXPECT_EQ(chordKeys(0), (std::vector<int>{12, 16, 19}));
    EXPECT_EQ(memory->getChord(0)->getBaseKey(), 12);
    // 127 is accepted, so the upper bound is inclusive.
    EXPECT_TRUE(memory->setChordBaseKey(0, 127));
    EXPECT_TRUE(memory->enableKeyInChord(0, 127, true));
}

TEST_F(ChordMemoryTest, InversionMovesTheOuterKeyByAnOctaveInsideTheKeyboard) {
    struct Case {
        const char* name;
        std::vector<int> chord;
        bool up;
        std::vector<int> expected;
    };
    // Up moves the lowest key up an octave, e.g. {0,4,7} becomes {4,7,12}; down moves the highest
    // key down, so 35 becomes 23. A move is skipped if it would leave 0..35, as 34 + 12 = 46
    // would. A key already above 35, such as 44, may still move down to 32.
    const std::vector<Case> cases = {
        {"major triad up", {0, 4, 7}, true, {4, 7, 12}},
        {"second inversion up", {4, 7, 12}, true, {7, 12, 16}},
        {"down below key 0 does nothing", {0, 4, 7}, false, {0, 4, 7}},
        {"down onto a held key drops it", {0, 12}, false, {0}},
        {"up onto a held key drops it", {0, 12}, true, {12}},
        {"up past key 35 does nothing", {30, 34}, true, {30, 34}},
        {"down from the top key", {24, 28, 35}, false, {23, 24, 28}},
        {"up to key 35", {23, 30}, true, {30, 35}},
        {"a key above the keyboard still moves down", {40, 44}, false, {32, 40}},
        {"an empty chord stays empty", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setChord(5, c.chord, 7);
        memory->setCurrentSlot(5);
        memory->invert(c.up);
        EXPECT_EQ(chordKeys(5), c.expected);
        // Inversion never changes the base key.
        EXPECT_EQ(memory->getChord(5)->getBaseKey(), 7);
    }
}

TEST_F(ChordMemoryTest, APresetChordReplacesTheCurrentSlotWithBaseKey12) {
    memory->addPreChord(new ChordMemoryChord("Maj", {0, 4, 7}));
    // A null preset is ignored, so the count stays 2.
    memory->addPreChord(nullptr);
    // A table line with keys a slot cannot hold: out of range, doubled, more than eight.
    memory->addPreChord(new ChordMemoryChord("Wide", {-3, 0, 200, 2, 2, 4, 5, 7, 9, 11, 12, 14}));
    ASSERT_EQ(memory->getPreChordCount(), 2);
    EXPECT_EQ(memory->getPreChord(1)->name, "Wide");

    setChord(4, {1, 2, 3}, 20);
    memory->setCurrentSlot(4);
    // The preset replaces keys 1, 2, 3 and sets the base key from 20 back to 12.
    memory->setChordFromPreChord(0);
    EXPECT_EQ(chordKeys(4), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(memory->getChord(4)->getBaseKey(), 12);

    memory->setChordFromPreChord(1);
    EXPECT_EQ(chordKeys(4), (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12}));

    for (int n : {-1, 2, 50}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(memory->getPreChord(n), nullptr);
        // An invalid index leaves the slot as it was.
        memory->setChordFromPreChord(n);
        EXPECT_EQ(chordKeys(4), (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12}));
    }
}

TEST_F(ChordMemoryTest, CopyAndPasteCarryKeysAndBaseKeyToAnotherSlot) {
    setChord(9, {10, 20}, 30);
    memory->setCurrentSlot(9);
    // Paste before any copy leaves the slot unchanged.
    memory->pasteChord(); // nothing copied yet
    EXPECT_EQ(chordKeys(9), (std::vector<int>{10, 20}));

    setChord(1, {12, 15, 19}, 15);
    memory->setCurrentSlot(1);
    memory->copyChord();
    // The clipboard is a copy: editing the source afterwards does not reach the paste.
    memory->enableKeyInChord(1, 22, true);

    memory->setCurrentSlot(9);
    memory->pasteChord();
    EXPECT_EQ(chordKeys(9), (std::vector<int>{12, 15, 19}));
    // Paste carries the base key as well as the keys.
    EXPECT_EQ(memory->getChord(9)->getBaseKey(), 15);

    // An empty slot copied and pasted empties the target and takes its base key.
    memory->setCurrentSlot(2);
    memory->copyChord();
    memory->setCurrentSlot(9);
    memory->pasteChord();
    EXPECT_EQ(chordKeys(9), std::vector<int>{});
    // Slot 2 was never set, so the paste empties slot 9 and gives it the default base key 12.
    EXPECT_EQ(memory->getChord(9)->getBaseKey(), 12);
}

TEST_F(ChordMemoryTest, ResettingASlotKeepsItsBaseKeyResettingAllDoesNot) {
    setChord(0, {0, 7}, 24);
    setChord(6, {3}, 30);
    setChord(15, {5}, 2);

    memory->setCurrentSlot(6);
    memory->resetCurrentSlot();
    EXPECT_EQ(chordKeys(6), std::vector<int>{});
    // Resetting one slot clears its keys but keeps base key 30.
    EXPECT_EQ(memory->getChord(6)->getBaseKey(), 30);
    memory->resetSlot(15);
    EXPECT_EQ(chordKeys(15), std::vector<int>{});
    EXPECT_EQ(memory->getChord(15)->getBaseKey(), 2);
    EXPECT_EQ(chordKeys(0), (std::vector<int>{0, 7}));

    memory->resetAll();
    for (int slot = 0; slot < 16; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(memory->getChord(slot)->getCount(), 0);
        EXPECT_EQ(memory->getChord(slot)->getBaseKey(), 12);
    }
    // resetAll does not move the current slot.
    EXPECT_EQ(memory->getCurrentSlot(), 6);
}

// How the chord-memory file and state readers fill the slots: reset, then per slot base key and
// keys, whatever the stream holds.
TEST_F(ChordMemoryTest, LoadingHostileSlotRecordsKeepsWhatFits) {
    setChord(3, {1, 2}, 40);
    // resetAll first, as the readers do, which also clears slot 3.
    memory->resetAll();
    struct Record {
        int slot;
        int baseKey;
        std::vector<int> keys;
    };
    // Slot 1's base key -5 is refused, so it stays 12, and only key 7 is valid. Slot 2's base key
    // 300 is refused and its first eight keys are kept. Slots 16 and -1 are ignored.
    const std::vector<Record> records = {
        {0, 24, {24, 28, 31}}, {1, -5, {-1, 128, 7}}, {2, 300, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {16, 30, {30}},        {-1, 30, {30}},
    };
    for (const Record& record : records) {
        memory->setChordBaseKey(record.slot, record.baseKey);
        for (int key : record.keys)
            memory->enableKeyInChord(record.slot, key, true);
    }
    EXPECT_EQ(chordKeys(0), (std::vector<int>{24, 28, 31}));
    EXPECT_EQ(memory->getChord(0)->getBaseKey(), 24);
    EXPECT_EQ(chordKeys(1), std::vector<int>{7});
    EXPECT_EQ(memory->getChord(1)->getBaseKey(), 12);
    EXPECT_EQ(chordKeys(2), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(memory->getChord(2)->getBaseKey(), 12);
    EXPECT_EQ(chordKeys(3), std::vector<int>{});
    EXPECT_EQ(memory->getSlotCount(), 16);
}

TEST_F(ChordMemoryTest, AChordPlayedOverAKeyMovesByThePlayedKeyMinusTheBaseKey) {
    setChord(2, {12, 16, 19}); // C major on base key 12
    // The offset is 62 - 12 = 50, so 12, 16, 19 become 62, 66, 69, each with the played velocity.
    NoteList* expansion = memory->expandChord(2, 62, 90);
    ASSERT_NE(expansion, nullptr);
    // The expansion is a list held by the chord itself, so each call returns the same pointer.
    EXPECT_EQ(expansion, memory->getChord(2)->getExpansion());
    EXPECT_EQ(keysOf(expansion), (std::vector<int>{62, 66, 69}));
    for (const Note* note : expansion->getSortedNotes())
        EXPECT_EQ(note->velocity, 90);

    // Rebuilt on every use; the chord itself is untouched.
    expansion = memory->expandChord(2, 48, 70);
    EXPECT_EQ(keysOf(expansion), (std::vector<int>{48, 52, 55}));
    EXPECT_EQ(expansion->getNote(48)->velocity, 70);
    EXPECT_EQ(chordKeys(2), (std::vector<int>{12, 16, 19}));

    // A base key below the chord plays the chord above the played key.
    setChord(3, {0, 7}, 0);
    // The offset is 60 - 0 = 60, so 0 and 7 become 60 and 67.
    EXPECT_EQ(keysOf(memory->expandChord(3, 60, 100)), (std::vector<int>{60, 67}));

    // An empty slot expands to nothing.
    EXPECT_EQ(memory->expandChord(4, 60, 100)->getCount(), 0);
}

TEST_F(ChordMemoryTest, SpreadingNeverProducesAKeyOutsideTheMidiRange) {
    struct Case {
        const char* name;
        std::vector<int> chord;
        int baseKey;
        int playedKey;
        std::vector<int> expected;
    };
    // The offset is played key minus base key. For 110 over 12 it is 98, giving 110, 122 and 133,
    // and 133 is cut. For 10 over 24 it is -14, giving -14, -2 and 16, so only 16 is left. A
    // played key outside 0..127 yields nothing.
    const std::vector<Case> cases = {
        {"high notes cut at 127", {12, 24, 35}, 12, 110, {110, 122}},
        {"top key reaches 127", {12, 23}, 12, 116, {116, 127}},
        {"low notes cut at 0", {0, 12, 30}, 24, 10, {16}},
        {"played key 0 over base key 127", {127, 100}, 127, 0, {0}},
        {"played key above 127 plays nothing", {12}, 12, 128, {}},
        {"negative played key plays nothing", {12}, 12, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setChord(7, c.chord, c.baseKey);
        const NoteList* expansion = memory->expandChord(7, c.playedKey, 100);
        EXPECT_EQ(keysOf(expansion), c.expected);
    }
}

// Trigger mode: the chords of several held notes are merged into one list.
TEST_F(ChordMemoryTest, ChordsOfSeveralKeysMergeIntoOneList) {
    setChord(0, {12, 16, 19});
    setChord(1, {12, 14});
    // merged starts as slot 0 over 60: 60, 64, 67.
    NoteList* merged = memory->expandChord(0, 60, 100);
    // With offset 64 - 12 = 52, slot 1 gives 64 and 66. Only 66 is new, so the count is 1, but the
    // existing 64 takes velocity 50.
    EXPECT_EQ(memory->spreadChord(1, 64, 50, merged), 1);  // 66 added, 64 already there
    // With offset 109, slot 0 gives 121, 125 and 128; 128 is out of range.
    EXPECT_EQ(memory->spreadChord(0, 121, 80, merged), 2); // 121 and 125; 128 dropped
    EXPECT_EQ(keysOf(merged), (std::vector<int>{60, 64, 66, 67, 121, 125}));
    // A key both chords produce takes the later velocity.
    EXPECT_EQ(merged->getNote(64)->velocity, 50);
    EXPECT_EQ(merged->getNote(67)->velocity, 100);
    // A null target adds nothing and returns 0.
    EXPECT_EQ(memory->spreadChord(1, 60, 100, nullptr), 0);
}

} // namespace
