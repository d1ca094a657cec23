/*
 * Tests the hold (latch) record HoldMode, which keeps a held chord and a set of newly collected
 * notes, and the HoldModeNotes set behind both. A fixture plays the record the way a key area
 * does: a press or release reaches the NoteList only when HoldMode accepts it, and a hold-sync
 * step swaps a collected chord in and rebuilds the list from the held real notes. The tests follow
 * the state from idle to holding, to collecting once every key is up and a new key comes, and back
 * to holding after the swap. They also cover transpose mode, where each new key moves a captured
 * chord, and keys outside 0..127.
 */
#include "HoldMode.h"
#include "NoteList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keys in stored order, so the expected vectors check order as well as content.
std::vector<int> keysOf(const HoldModeNotes::Notes& notes) {
    std::vector<int> keys;
    for (const Note& note : notes)
        keys.push_back(note.key);
    return keys;
}

// Plays a hold record the way its key area does: a key goes to the note list when the record
// lets it, a release takes it out when the record lets it, and the hold-sync step swaps a
// collected chord in.
class HoldModeTest : public ::testing::Test {
protected:
    // A refused key is only collected by the record; the list keeps sounding the latched chord
    // until holdSync.
    bool press(int key, int velocity = 100) {
        if (!hold.addNote(key, velocity)) return false;
        list.add(key, velocity);
        return true;
    }

    void release(int key) {
        if (hold.removeNote(key)) list.remove(key);
    }

    // Does nothing unless the record is collecting and swap succeeds. The whole list is then
    // replaced, so latched keys not in the new chord drop out.
    void holdSync() {
        if (hold.getState() != HoldMode::kCollecting || !hold.swap()) return;
        list.clear();
        for (const Note& note : hold.getHeldNotes()->getRealNotes())
            list.add(note.key, note.velocity);
    }

    // getSortedNotes yields ascending keys, which is why every expected list is sorted.
    std::vector<int> listKeys() const {
        std::vector<int> keys;
        for (const Note* note : list.getSortedNotes())
            keys.push_back(note->key);
        return keys;
    }

    HoldMode hold;
    NoteList list;
};

TEST_F(HoldModeTest, ReleasedKeysStayLatchedUntilANewChordIsSwappedIn) {
    EXPECT_EQ(hold.getState(), HoldMode::kIdle);
    EXPECT_TRUE(press(60));
    EXPECT_EQ(hold.getState(), HoldMode::kHolding);
    EXPECT_TRUE(press(64));
    release(60);
    release(64);
    EXPECT_EQ(listKeys(), (std::vector<int>{60, 64}));
    EXPECT_FALSE(hold.getHeldNotes()->hasKeyDown());

    // Every key is up, so this press starts a new chord. It is refused, and 60 and 64 keep
    // sounding.
    EXPECT_FALSE(press(67));
    EXPECT_EQ(hold.getState(), HoldMode::kCollecting);
    EXPECT_EQ(listKeys(), (std::vector<int>{60, 64}));

    holdSync();
    EXPECT_EQ(hold.getState(), HoldMode::kHolding);
    EXPECT_EQ(listKeys(), (std::vector<int>{67}));
    // A successful swap moves the collected notes into the held set and leaves the new set empty.
    EXPECT_TRUE(hold.getNewNotes()->isEmpty());

    hold.reset();
    EXPECT_EQ(hold.getState(), HoldMode::kIdle);
    EXPECT_TRUE(hold.getHeldNotes()->isEmpty());
    EXPECT_TRUE(hold.getNewNotes()->isEmpty());
}

TEST_F(HoldModeTest, TheCollectedChordIsLatchedEvenWhenReleasedBeforeTheSwap) {
    press(48);
    release(48);
    press(67, 80);
    press(71, 90);
    release(67);
    release(71);
    holdSync();
    EXPECT_EQ(listKeys(), (std::vector<int>{67, 71}));
    EXPECT_EQ(list.getNote(71)->velocity, 90);
    // As played: 67 first.
    EXPECT_EQ(list.getNote(67)->asPlayedIndex, 0);

    // All keys up again: the next key starts the next chord.
    EXPECT_FALSE(press(72));
    // Only 72 remains, because the swap drops the earlier chord 67 and 71.
    holdSync();
    EXPECT_EQ(listKeys(), (std::vector<int>{72}));
}

TEST_F(HoldModeTest, AKeyPressedAfterTheCollectedKeysWereReleasedStartsTheChordAgain) {
    press(48);
    release(48);
    press(67);
    press(71);
    release(67);
    release(71);
    press(74);
    holdSync();
    // 74 came after 67 and 71 were both up, so it replaced them in the collection.
    EXPECT_EQ(listKeys(), (std::vector<int>{74}));
}

TEST_F(HoldModeTest, KeysStillDownAtTheSwapLetTheNewChordGrow) {
    press(48);
    release(48);
    press(67);
    holdSync();
    EXPECT_EQ(listKeys(), (std::vector<int>{67}));

    // 67 was still down at the swap, so the record is holding and accepts 71 directly.
    EXPECT_TRUE(press(71));
    EXPECT_EQ(listKeys(), (std::vector<int>{67, 71}));
    release(67);
    release(71);
    EXPECT_EQ(listKeys(), (std::vector<int>{67, 71}));
}

TEST_F(HoldModeTest, SwapWithNothingCollectedChangesNothing) {
    press(60);
    EXPECT_FALSE(hold.swap());
    EXPECT_EQ(hold.getState(), HoldMode::kHolding);
    EXPECT_EQ(keysOf(hold.getHeldNotes()->getRealNotes()), (std::vector<int>{60}));
}

TEST_F(HoldModeTest, HoldTransposeMovesTheLatchedChordOntoEachNewKey) {
    hold.setTransposeMode(true);
    press(60);
    press(64);
    press(67);
    for (int key : {60, 64, 67})
        release(key);

    // Transpose mode captures the released chord 60, 64, 67 instead of collecting 62 as a chord of
    // its own.
    EXPECT_FALSE(press(62));
    EXPECT_EQ(hold.getTransposePhase(), HoldMode::kChordCaptured);
    EXPECT_EQ(keysOf(hold.getCapturedChord()), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(listKeys(), (std::vector<int>{60, 64, 67}));

    holdSync();
    // The chord moves by 62 - 60 = 2: 60, 64, 67 become 62, 66, 69.
    EXPECT_EQ(listKeys(), (std::vector<int>{62, 66, 69}));

    // Every later key moves the captured chord again, and never joins the moved chord itself.
    EXPECT_FALSE(press(65));
    EXPECT_EQ(listKeys(), (std::vector<int>{62, 66, 69}));
    holdSync();
    // The move starts from the captured chord, not the moved one: 65 - 60 = 5 gives 65, 69, 72.
    EXPECT_EQ(listKeys(), (std::vector<int>{65, 69, 72}));

    release(65);
    EXPECT_FALSE(press(57));
    holdSync();
    // The move can go down: 57 - 60 = -3 gives 57, 61, 64.
    EXPECT_EQ(listKeys(), (std::vector<int>{57, 61, 64}));
    EXPECT_EQ(keysOf(hold.getHeldNotes()->getRealNotes()), (std::vector<int>{57, 61, 64}));
}

TEST_F(HoldModeTest, HoldTransposeDropsKeysMovedOutsideTheMidiRange) {
    hold.setTransposeMode(true);
    press(100);
    press(120);
    release(100);
    release(120);
    press(110);
    holdSync();
    // 110 - 100 = 10 moves 100 to 110 and 120 to 130. 130 is above 127 and is dropped from both
    // the list and the held notes.
    EXPECT_EQ(listKeys(), (std::vector<int>{110}));
    EXPECT_EQ(keysOf(hold.getHeldNotes()->getRealNotes()), (std::vector<int>{110}));
}

TEST_F(HoldModeTest, TogglingHoldTransposeDropsTheCapturedChord) {
    hold.setTransposeMode(true);
    press(60);
    press(64);
    release(60);
    release(64);
    press(62);
    ASSERT_EQ(hold.getTransposePhase(), HoldMode::kChordCaptured);

    // Setting transpose mode again, even to the same value, clears the captured chord.
    hold.setTransposeMode(true);
    EXPECT_EQ(hold.getTransposePhase(), HoldMode::kNoChordCaptured);
    EXPECT_TRUE(hold.getCapturedChord().empty());
    // With no chord captured the collected chord itself is latched.
    holdSync();
    EXPECT_EQ(listKeys(), (std::vector<int>{62}));
}

TEST_F(HoldModeTest, NoteReleaseSwapsInTheKeyPressedBeforeTheBoundary) {
    EXPECT_TRUE(press(60));
    // The key area keeps the released last key playing and marks the record.
    hold.setState(HoldMode::kCollecting);
    EXPECT_FALSE(press(64));
    EXPECT_EQ(listKeys(), (std::vector<int>{60}));
    holdSync();
    EXPECT_EQ(listKeys(), (std::vector<int>{64}));
}

TEST_F(HoldModeTest, KeysOutsideTheMidiRangeAreNotCollected) {
    press(60);
    release(60);
    for (int key : {-1, 128})
        EXPECT_FALSE(hold.addNote(key, 100));
    EXPECT_EQ(hold.getState(), HoldMode::kHolding);
    EXPECT_TRUE(hold.getNewNotes()->isEmpty());
}

TEST(HoldModeNotes, KeepsEachKeyOnceAndReleasesOnlyKnownKeys) {
    HoldModeNotes set;
    const Note low(48, 100);
    set.add(&low);
    // Each tap adds key 60 and then removes it with false, which takes it out of the active notes
    // only.
    for (int tap = 0; tap < 300; ++tap) {
        const Note tapped(60, tap % 128);
        set.add(&tapped);
        set.remove(60, false);
    }
    EXPECT_EQ(keysOf(set.getRealNotes()), (std::vector<int>{48, 60}));
    EXPECT_EQ(keysOf(set.getActiveNotes()), (std::vector<int>{48}));
    // The single real entry for 60 keeps the last tap's velocity: 299 % 128 = 43.
    EXPECT_EQ(set.getRealNotes()[1].velocity, 299 % 128);

    // A released key the set never had leaves the active notes alone.
    HoldModeNotes::Notes copies;
    set.cloneActiveNotes(&copies);
    set.remove(72, false);
    EXPECT_EQ(keysOf(set.getActiveNotes()), (std::vector<int>{48}));

    // With true, the key leaves the real notes as well as the active notes.
    set.remove(48, true);
    EXPECT_TRUE(set.getActiveNotes().empty());
    EXPECT_EQ(keysOf(set.getRealNotes()), (std::vector<int>{60}));
    set.cloneRealNotes(&copies);
    // The clones append rather than replace: 48 comes from cloneActiveNotes and 60 from
    // cloneRealNotes.
    EXPECT_EQ(keysOf(copies), (std::vector<int>{48, 60}));
}

} // namespace
