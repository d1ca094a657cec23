// A key area's input channel or key range changed while it holds keys: the keys it no longer
// admits are released at the next block start as their note-offs would release them, and their
// real note-offs, which no longer reach it, pass through.
#include "KeyAreaHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr long kStep = KeyAreaHarness::kSixteenth;
constexpr long kChange = 4 * kStep;
constexpr long kEnd = 12 * kStep;

// The start note moves and the base note with it, so that the keys still play as pressed.
void playAsPressedFrom(PatternEngine* a, int low) {
    a->lowKey = low;
    a->outputBaseKey = low;
}

struct RoutingCase {
    const char* name;
    bool hold;
    std::function<void(PatternEngine*)> change;
    // The keys the key area still plays after the change.
    std::vector<int> playedAfter;
    int heldCount40;
    int heldCount50;
    // Whether the real note-offs on channel 1 still reach a key area.
    bool noteOff40Claimed;
    bool noteOff50Claimed;
};

class RoutingChange : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(RoutingChange, ReleasesExactlyTheKeysNoLongerAdmitted) {
    const RoutingCase& c = GetParam();
    KeyAreaHarness h;
    if (c.hold) h.area()->setHoldMode(true);
    h.press(40, 0);
    h.press(50, 0);
    h.runTo(kChange);
    c.change(h.area());
    h.area()->routingChanged();
    h.runTo(kEnd);

    std::vector<int> played;
    for (const Heard& heard : h.heardBetween(kChange + 512, kEnd))
        if (heard.on) played.push_back(heard.key);
    if (c.playedAfter.empty()) {
        EXPECT_THAT(played, IsEmpty());
    } else {
        EXPECT_FALSE(played.empty());
        EXPECT_THAT(played, Each(::testing::AnyOfArray(c.playedAfter)));
        for (int key : c.playedAfter)
            EXPECT_THAT(played, ::testing::Contains(key));
    }
    EXPECT_EQ(h.engine.noteEngine->held[1][40], c.heldCount40);
    EXPECT_EQ(h.engine.noteEngine->held[1][50], c.heldCount50);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, c.heldCount40 + c.heldCount50);
    EXPECT_TRUE(h.noNoteEndsTwice());

    EXPECT_EQ(h.engine.noteEngine->removeNote(1, 40, 0, false), c.noteOff40Claimed);
    EXPECT_EQ(h.engine.noteEngine->removeNote(1, 50, 0, false), c.noteOff50Claimed);
}

const RoutingCase kRoutingCases[] = {
    {"StartNoteAboveAKey",
     false,
     [](PatternEngine* a) { playAsPressedFrom(a, 42); },
     {50},
     0,
     1,
     false,
     true},
    {"EndNoteBelowAKey", false, [](PatternEngine* a) { a->highKey = 45; }, {40}, 1, 0, true, false},
    {"RangeStillAdmittingBoth",
     false,
     [](PatternEngine* a) { playAsPressedFrom(a, 40); },
     {40, 50},
     1,
     1,
     true,
     true},
    {"OtherChannel", false, [](PatternEngine* a) { a->inputChannel = 2; }, {}, 0, 0, false, false},
    // Hold latches what the change releases, as it latches released keys: both play on and
    // stay counted until hold goes off.
    {"HoldLatchesTheReleasedKey",
     true,
     [](PatternEngine* a) { playAsPressedFrom(a, 42); },
     {40, 50},
     1,
     1,
     false,
     true},
    {"HoldLatchesOnAnotherChannel",
     true,
     [](PatternEngine* a) { a->inputChannel = 2; },
     {40, 50},
     1,
     1,
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoutingChange, ::testing::ValuesIn(kRoutingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The walk-through: a range change ends key 40 and key 50 plays on; a channel change
// then ends key 50 too, the engine stops, and hold switched off later finds nothing to release.
TEST(RoutingChange, ChannelAfterRangeLeavesTheEngineIdle) {
    KeyAreaHarness h;
    h.press(40, 0);
    h.press(50, 0);
    h.runTo(kChange);
    playAsPressedFrom(h.area(), 42);
    h.area()->routingChanged();
    h.runTo(2 * kChange);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 1);
    h.area()->inputChannel = 2;
    h.area()->routingChanged();
    h.block();
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_TRUE(h.engine.noteEngine->idle);
    h.runTo(kEnd);
    EXPECT_THAT(h.heardBetween(2 * kChange + 1024, kEnd), IsEmpty());
    EXPECT_TRUE(h.everyNoteEndsOnce());
}

// Another key area on the channel holds the same key: its count of the key stays until its own
// note-off, so the engine does not stop under it.
TEST(RoutingChange, KeepsTheCountOfAKeyAnotherKeyAreaHolds) {
    KeyAreaHarness h;
    h.setUp(1, 1, 36, 96);
    h.area(1)->outputChannel = 2;
    h.press(50, 0);
    h.runTo(kChange);
    h.area(0)->inputChannel = 3;
    h.area(0)->routingChanged();
    h.runTo(kEnd);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 1);
    std::vector<int> areasPlaying;
    for (const Heard& heard : h.heardBetween(kChange + 512, kEnd))
        if (heard.on) areasPlaying.push_back(heard.keyArea);
    EXPECT_FALSE(areasPlaying.empty());
    EXPECT_THAT(areasPlaying, Each(1));

    h.release(50, kEnd);
    h.runTo(kEnd + 4 * kStep);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_TRUE(h.everyNoteEndsOnce());
}

// A key taken on the old channel and latched by hold: switching hold off releases the count on
// the channel the key was taken on, not on the new one.
TEST(RoutingChange, HoldOffReleasesTheCountOnTheChannelTheKeyCameOn) {
    KeyAreaHarness h;
    h.area()->setHoldMode(true);
    h.press(50, 0);
    h.runTo(kChange);
    h.area()->inputChannel = 2;
    h.area()->routingChanged();
    h.runTo(2 * kChange);
    EXPECT_EQ(h.engine.noteEngine->held[1][50], 1);
    h.area()->setHoldMode(false);
    h.runTo(kEnd);
    EXPECT_EQ(h.engine.noteEngine->held[1][50], 0);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_THAT(h.heardBetween(2 * kChange + 1024, kEnd), IsEmpty());
    EXPECT_TRUE(h.everyNoteEndsOnce());
}

} // namespace
