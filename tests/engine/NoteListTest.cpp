/*
 * Checks NoteList, a store of held keys that refuses keys outside 0 to 127, a repeated key, and
 * any addition past its capacity. Each held note has an as-played index, which follows pressing
 * order and is renumbered when a key is released. It also has a play index, which only sortNotes
 * assigns, from the chosen order. The tests read the list-wide velocities after sortNotes, and the
 * lookups by key, by play index and by octave.
 */
#include "NoteList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lists the play index of each key in the order given. Every key must be held, since the note from
// getNote is dereferenced without a check.
std::vector<int> playIndices(const NoteList& list, const std::vector<int>& keys) {
    std::vector<int> indices;
    for (int key : keys)
        indices.push_back(list.getNote(key)->playIndex);
    return indices;
}

// Does the same for the as-played index, which add and remove keep current without any sort.
std::vector<int> asPlayedIndices(const NoteList& list, const std::vector<int>& keys) {
    std::vector<int> indices;
    for (int key : keys)
        indices.push_back(list.getNote(key)->asPlayedIndex);
    return indices;
}

// Each out-of-range key is refused by add, is not found by getNote, and is not removed. Keys 0 and
// 127 are the edge keys still accepted.
TEST(NoteList, RefusesKeysOutsideTheMidiRange) {
    NoteList list;
    for (int key : {128, 1000, -1, -12}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(list.add(key, 100), nullptr);
        EXPECT_EQ(list.getNote(key), nullptr);
        EXPECT_FALSE(list.remove(key));
    }
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_NE(list.add(0, 100), nullptr);
    EXPECT_NE(list.add(127, 100), nullptr);
}

TEST(NoteList, HoldsAtMost127NotesAndNoMoreThanItsCapacity) {
    NoteList list;
    for (int key = 0; key < 127; ++key)
        ASSERT_NE(list.add(key, 100), nullptr) << key;
    // The default list stops at 127 notes, so key 127 is refused once keys 0 to 126 are held, even
    // though it is in range. A list built with a capacity of 8 stops at 8.
    EXPECT_EQ(list.add(127, 100), nullptr);
    EXPECT_EQ(list.getCount(), 127);

    NoteList chord(8);
    for (int key = 0; key < 8; ++key)
        ASSERT_NE(chord.add(key, 0), nullptr);
    EXPECT_EQ(chord.add(8, 0), nullptr);
    EXPECT_EQ(chord.getCount(), 8);
}

TEST(NoteList, AddingAKeyAgainOnlyTakesTheNewVelocity) {
    NoteList list;
    Note* note = list.add(60, 90);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->key, 60);
    EXPECT_EQ(note->velocity, 90);
    EXPECT_EQ(note->playIndex, Note::kNoPlayIndex);

    // A repeated key makes add return null and adds nothing, but the held note takes the new
    // velocity and keeps as-played index 0.
    EXPECT_EQ(list.add(60, 30), nullptr);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getNote(60)->velocity, 30);
    EXPECT_EQ(list.getNote(60)->asPlayedIndex, 0);
}

TEST(NoteList, KeepsKeyOrderAndRenumbersAsPlayedAfterARelease) {
    NoteList list;
    list.add(60, 100);
    list.add(64, 100);
    list.add(62, 100);
    EXPECT_EQ(asPlayedIndices(list, {60, 64, 62}), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(list.getSortedNotes().size(), 3u);
    EXPECT_EQ(list.getSortedNotes()[0]->key, 60);
    EXPECT_EQ(list.getSortedNotes()[1]->key, 62);
    EXPECT_EQ(list.getSortedNotes()[2]->key, 64);

    // remove reports whether the key was held, so removing 64 a second time gives false. Keys 60
    // and 62 close up to as-played indices 0 and 1.
    EXPECT_TRUE(list.remove(64));
    EXPECT_FALSE(list.remove(64));
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(asPlayedIndices(list, {60, 62}), (std::vector<int>{0, 1}));

    // A key pressed after the release is the latest played.
    list.add(50, 100);
    EXPECT_EQ(asPlayedIndices(list, {60, 62, 50}), (std::vector<int>{0, 1, 2}));

    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_TRUE(list.getSortedNotes().empty());
    EXPECT_EQ(list.getNote(60), nullptr);
    EXPECT_NE(list.add(60, 100), nullptr);
}

// One sort order, with the play indices expected for keys 60, 64 and 62 pressed in that order. The
// name becomes the test's name.
struct SortCase {
    const char* name;
    int order;
    std::vector<int> playIndicesInPressingOrder;
};

class NoteListSortOrder : public ::testing::TestWithParam<SortCase> {};

TEST_P(NoteListSortOrder, AssignsPlayIndicesToKeysPressed60_64_62) {
    NoteList list;
    list.add(60, 100);
    list.add(64, 100);
    list.add(62, 100);
    list.sortNotes(GetParam().order);
    EXPECT_EQ(playIndices(list, {60, 64, 62}), GetParam().playIndicesInPressingOrder);
}

// Ascending ranks 60, 62, 64 as 0, 1, 2, so 64 gets 2 and 62 gets 1. An order outside the four
// known ones leaves every play index at -100.
INSTANTIATE_TEST_SUITE_P(Orders, NoteListSortOrder,
                         ::testing::Values(SortCase{"Ascending", NoteList::kAscending, {0, 2, 1}},
                                           SortCase{"Descending", NoteList::kDescending, {2, 0, 1}},
                                           SortCase{"AsPlayed", NoteList::kAsPlayed, {0, 1, 2}},
                                           SortCase{
                                               "ReversedAsPlayed", NoteList::kReversedAsPlayed, {2, 1, 0}},
                                           SortCase{"UnknownOrderAssignsNothing", 4, {-100, -100, -100}},
                                           SortCase{"NegativeOrderAssignsNothing", -1, {-100, -100, -100}}),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST(NoteList, FindsNotesByPlayIndex) {
    NoteList list;
    EXPECT_EQ(list.getHighestPlayIndex(), -1);
    list.add(60, 100);
    list.add(64, 100);
    list.add(62, 100);
    // Descending numbers 64, 62, 60 as 0, 1, 2. An index past the last one finds nothing, and an
    // empty list answers -1 as its highest.
    list.sortNotes(NoteList::kDescending);
    EXPECT_EQ(list.findNoteByPlayIndex(0)->key, 64);
    EXPECT_EQ(list.findNoteByPlayIndex(2)->key, 60);
    EXPECT_EQ(list.findNoteByPlayIndex(3), nullptr);
    EXPECT_EQ(list.getHighestPlayIndex(), 2);
}

TEST(NoteList, ListWideVelocitiesFollowTheLatestNoteOfTheHighestAndLowestOctave) {
    NoteList list;
    list.sortNotes(NoteList::kAscending);
    EXPECT_EQ(list.getHighOctaveVelocity(), 0);
    EXPECT_EQ(list.getLowOctaveVelocity(), 0);
    EXPECT_EQ(list.getAverageVelocity(), 0);

    list.add(40, 10); // octave 3
    list.add(45, 20); // octave 3
    list.add(90, 30); // octave 7
    list.add(84, 50); // octave 7, pressed after 90
    list.add(20, 70); // octave 1
    list.sortNotes(NoteList::kAscending);
    // Taking the octave as the key divided by 12, the highest octave is 7, whose latest note is 84
    // at velocity 50. The lowest is octave 1, holding 20 at 70, and the average is 180 / 5 = 36.
    EXPECT_EQ(list.getHighOctaveVelocity(), 50);
    EXPECT_EQ(list.getLowOctaveVelocity(), 70);
    EXPECT_EQ(list.getAverageVelocity(), 36);

    // The release renumbers as played in key order: 90 is now the latest of octave 7.
    list.remove(20);
    list.sortNotes(NoteList::kAscending);
    EXPECT_EQ(list.getHighOctaveVelocity(), 30);
    EXPECT_EQ(list.getLowOctaveVelocity(), 20);
    // The lowest octave is now 3, where 45 is the latest at 20, and the average of 110 / 4 = 27.5
    // is answered as 27.
    EXPECT_EQ(list.getAverageVelocity(), 27);

    list.add(127, 99); // octave 10 holds keys 120 to 127
    list.sortNotes(NoteList::kAscending);
    EXPECT_EQ(list.getHighOctaveVelocity(), 99);

    // Emptied, the list keeps its last velocities.
    list.clear();
    list.sortNotes(NoteList::kAscending);
    EXPECT_EQ(list.getHighOctaveVelocity(), 99);
    EXPECT_EQ(list.getLowOctaveVelocity(), 20);
}

// A list is sorted again before every step: a new velocity of a held key or another sort order
// since the last sort must show, however the list was sorted before.
TEST(NoteList, SortingAgainFollowsEveryChangeSinceTheLastSort) {
    NoteList list;
    list.add(60, 100);
    list.add(64, 50);
    list.sortNotes(NoteList::kAscending);
    // (100 + 50) / 2 = 75.
    EXPECT_EQ(list.getAverageVelocity(), 75);
    EXPECT_EQ(list.getNote(60)->playIndex, 0);

    list.add(60, 20); // struck again, softer
    list.sortNotes(NoteList::kAscending);
    // Only the newer velocity of 60 counts, so the average is (20 + 50) / 2 = 35.
    EXPECT_EQ(list.getAverageVelocity(), 35);

    list.sortNotes(NoteList::kDescending);
    // Descending puts 64 first, which moves 60 to play index 1; the next ascending sort brings it
    // back to 0.
    EXPECT_EQ(list.getNote(60)->playIndex, 1);
    list.sortNotes(NoteList::kAscending);
    EXPECT_EQ(list.getNote(60)->playIndex, 0);
}

TEST(NoteList, OctaveSearchesAnswerNothingOutsideOctaves0To10) {
    NoteList list;
    list.add(125, 100);
    list.add(121, 100);
    // Keys 125 and 121 are both in octave 10, with as-played indices 0 and 1, so the highest there
    // is 1 and index 1 names key 121. Octave 9 holds nothing and answers -1.
    EXPECT_EQ(list.findHighestAsPlayedIndexInOctave(10), 1);
    EXPECT_EQ(list.findNoteOnListByAsPlayedIndex(1, 10)->key, 121);
    EXPECT_EQ(list.findNoteOnListByAsPlayedIndex(2, 10), nullptr);
    EXPECT_EQ(list.findHighestAsPlayedIndexInOctave(9), -1);
    // Octaves below 0 or above 10 answer -1 and null, the same as an empty octave.
    for (int octave : {11, -1, 1000}) {
        EXPECT_EQ(list.findHighestAsPlayedIndexInOctave(octave), -1);
        EXPECT_EQ(list.findNoteOnListByAsPlayedIndex(0, octave), nullptr);
    }
}

} // namespace
