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

// Keys waiting at the note-count gate when the range leaves them out are forgotten there, as held
// keys are let go: released meanwhile (their note-offs no longer reach the key area), they must
// not come in when the range takes them back and the gate opens.
TEST(RoutingChange, ForgetsTheKeysHeldBackAtTheGateOutsideTheNewRange) {
    KeyAreaHarness h;
    h.area()->arpOnNoteCount = 3;
    h.press(78, 0);
    h.press(90, 0);
    h.runTo(kStep);
    const int high = h.area()->highKey;
    h.area()->highKey = 60;
    h.area()->routingChanged();
    h.release(90, kStep + 100);
    h.runTo(2 * kStep);
    EXPECT_THAT(h.engine.noteEngine->preActions[0], IsEmpty());
    h.area()->highKey = high;
    h.area()->routingChanged();
    h.press(44, 2 * kStep + 10);
    h.press(70, 2 * kStep + 20);
    h.press(78, 2 * kStep + 30);
    h.runTo(3 * kStep);
    EXPECT_EQ(h.area()->getNoteCount(), 3);
    EXPECT_FALSE(h.area()->isKeyDown(1, 90));
    for (int key : {44, 70, 78})
        h.release(key, 3 * kStep + 10);
    h.runTo(kEnd);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_THAT(h.heardBetween(3 * kStep + 1024, kEnd), IsEmpty());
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

namespace {

// Key 50, taken on channel 2, is still held when the key area's input channel moves to
// channel 1: down, latched by hold, or playing on as the released last key under note release.
// It may come again on channel 1. Once it is up on both channels and hold is off, the arpeggio
// ends and the note engine counts nothing, on either channel.
struct SecondChannelCase {
    bool hold;
    bool noteRelease;
    bool upBeforeTheChange; // released on channel 2 before the change
    bool struckOnTheNewChannel;
};

std::string nameOf(const SecondChannelCase& c) {
    std::string name = c.hold ? "Hold" : "NoHold";
    name += c.noteRelease ? "NoteRelease" : "";
    name += c.upBeforeTheChange ? "UpBefore" : "DownAtTheChange";
    name += c.struckOnTheNewChannel ? "StruckOnTheNewChannel" : "";
    return name;
}

std::vector<SecondChannelCase> secondChannelCases() {
    std::vector<SecondChannelCase> cases;
    for (int bits = 0; bits < 16; ++bits)
        cases.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
    return cases;
}

class KeyOnTwoChannels : public ::testing::TestWithParam<SecondChannelCase> {};

TEST_P(KeyOnTwoChannels, LeavesNothingCountedOrPlayingOnceTheKeyIsUp) {
    const SecondChannelCase& c = GetParam();
    constexpr long kMoved = kChange + 1024; // between two step boundaries
    constexpr long kHoldOff = kMoved + 4 * kStep;
    constexpr long kLast = kHoldOff + 8 * kStep;
    KeyAreaHarness h;
    h.setUp(0, 2, 36, 96);
    h.area()->setHoldMode(c.hold);
    h.area()->noteRelease = c.noteRelease;
    h.press(50, 0, 100, 2);
    if (c.upBeforeTheChange) h.release(50, kMoved - 2000, 2);
    h.runTo(kMoved);
    h.area()->inputChannel = 1;
    h.area()->routingChanged();
    if (c.struckOnTheNewChannel) {
        h.press(50, kMoved + 1000, 100, 1);
        h.release(50, kMoved + 3000, 1);
    }
    if (!c.upBeforeTheChange) h.release(50, kMoved + 2000, 2);
    h.runTo(kHoldOff);
    h.area()->setHoldMode(false);
    h.runTo(kLast);

    EXPECT_EQ(h.engine.noteEngine->held[1][50], 0);
    EXPECT_EQ(h.engine.noteEngine->held[2][50], 0);
    EXPECT_EQ(h.engine.noteEngine->heldTotal, 0);
    EXPECT_EQ(h.area()->getNoteCount(), 0);
    EXPECT_TRUE(h.engine.noteEngine->idle);
    EXPECT_THAT(h.heardBetween(kHoldOff + 2 * kStep, kLast), IsEmpty());
    EXPECT_TRUE(h.everyNoteEndsOnce());
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyOnTwoChannels, ::testing::ValuesIn(secondChannelCases()),
                         [](const auto& info) { return nameOf(info.param); });

} // namespace
