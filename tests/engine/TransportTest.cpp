// The host moves under a held chord: the transport starts while the engine runs on its own
// clock, or the host relocates forward or back. What sounds stops where the host now is, the
// held keys play on, the next note falls on the host's grid, and nothing hangs or bursts.
#include "KeyAreaHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;

namespace {

constexpr long kStep = KeyAreaHarness::kSixteenth;
constexpr long kGateEnd = kStep * 9 / 10;

// The first grid line (a sixteenth) at or after a sample.
long gridAtOrAfter(long sample) {
    return (sample + kStep - 1) / kStep * kStep;
}

// Sorted by sample within each stretch the host played, note-offs first at one sample.
void sortStretch(std::vector<Heard>& heard) {
    std::stable_sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) {
        if (a.sample != b.sample) return a.sample < b.sample;
        return !a.on && b.on;
    });
}

// Every note-on is ended by exactly one note-off of its key after it, over the stretches the
// host played one after the other.
bool everyNoteEndsOnce(std::vector<Heard> before, std::vector<Heard> after) {
    sortStretch(before);
    sortStretch(after);
    before.insert(before.end(), after.begin(), after.end());
    std::vector<int> open;
    for (const Heard& h : before) {
        auto same = std::find(open.begin(), open.end(), h.key);
        if (h.on) {
            if (same != open.end()) return false; // a second note-on while the key sounds
            open.push_back(h.key);
        } else {
            if (same == open.end()) return false;
            open.erase(same);
        }
    }
    return open.empty();
}

TEST(Transport, TheHostMovingUnderAHeldChordRestartsTheArpeggioOnItsGrid) {
    struct Case {
        const char* name;
        bool runningBefore;
        long movedFrom; // the host position where the move happens
        long movedTo;
        int soundingKey; // the note cut short
    };
    // 60, 64, 67 go round from sample 0, a step every 6000 samples, each note 5400 long.
    const Case cases[] = {
        {"transport starts ahead of the own clock", false, 14848, 100000 + 2500, 67},
        {"transport starts behind the own clock", false, 14848, 2500, 67},
        {"jump forward", true, 20480, 500000, 60},
        {"jump back", true, 50176, 12500, 67},
        {"jump back onto a grid line", true, 50176, 24000, 67},
    };
    const int keys[] = {60, 64, 67};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAreaHarness h;
        h.util.transportRunning = c.runningBefore;
        h.press(60, 0);
        h.press(64, 0);
        h.press(67, 0);
        h.runTo(c.movedFrom);
        ASSERT_EQ(h.blockStart, c.movedFrom);
        const std::vector<Heard> before = h.listener.heard;

        h.util.transportRunning = true;
        h.blockStart = c.movedTo;
        h.runTo(c.movedTo + 8 * kStep);
        h.release(60, h.blockStart + 100);
        h.release(64, h.blockStart + 100);
        h.release(67, h.blockStart + 100);
        const long released = h.blockStart + 100;
        h.runTo(h.blockStart + 2 * kStep);
        const std::vector<Heard> after(h.listener.heard.begin() + static_cast<long>(before.size()),
                                       h.listener.heard.end());

        // The cut note ends where the host now is; the walk goes on from the next grid line.
        std::vector<Heard> expected = {off(c.soundingKey, c.movedTo)};
        int next = static_cast<int>(std::find(keys, keys + 3, c.soundingKey) - keys) + 1;
        for (long line = gridAtOrAfter(c.movedTo); line < released; line += kStep, ++next) {
            expected.push_back(on(keys[next % 3], line));
            expected.push_back(off(keys[next % 3], std::min(line + kGateEnd, released)));
        }
        std::vector<Heard> heard = after;
        sortStretch(heard);
        EXPECT_THAT(heard, ElementsAreArray(expected));
        EXPECT_TRUE(everyNoteEndsOnce(before, after));
        EXPECT_EQ(h.engine.noteEngine->actionsInUse(), 0);
    }
}

// A jump back inside the host's cycle is the loop's own: the step clock restarts in place at
// the loop start, once, and the relocation rule leaves it alone.
TEST(Transport, ALoopJumpRestartsTheArpeggioAtTheLoopStartOnce) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.press(67, 0);
    h.runTo(96256); // the note of step 16 (64) sounds from 96000
    const std::vector<Heard> before = h.listener.heard;
    h.blockStart = 48000;
    h.util.loopWrapped = true;
    h.block();
    h.util.loopWrapped = false;
    h.runTo(48000 + 3 * kStep);
    std::vector<Heard> heard(h.listener.heard.begin() + static_cast<long>(before.size()),
                             h.listener.heard.end());
    sortStretch(heard);
    EXPECT_THAT(heard,
                ElementsAreArray({off(64, 48000), on(67, 48000), off(67, 48000 + kGateEnd), on(60, 54000),
                                  off(60, 54000 + kGateEnd), on(64, 60000), off(64, 60000 + kGateEnd)}));
}

// A host that reports its position as not a number: the block's sample position places the
// steps, and the arpeggio goes on on its grid.
TEST(Transport, APositionThatIsNotANumberIsTakenFromTheBlock) {
    KeyAreaHarness h;
    h.press(60, 0);
    h.press(64, 0);
    h.runTo(2 * kStep);
    for (int i = 0; i < 24; ++i) {
        h.util.samplePosition = std::nan("");
        h.util.beatPosition = std::nan("");
        h.app->processDoubleReplacing(static_cast<double>(h.blockStart), 0.0, h.util.samplesPerBeat, true,
                                      false, 0.0, -1.0, 512, false);
        h.blockStart += 512;
    }
    h.runTo(6 * kStep);
    std::vector<Heard> heard = h.listener.heard;
    sortStretch(heard);
    std::vector<Heard> expected;
    for (int i = 0; i < 6; ++i) {
        expected.push_back(on(i % 2 == 0 ? 60 : 64, i * kStep));
        expected.push_back(off(i % 2 == 0 ? 60 : 64, i * kStep + kGateEnd));
    }
    EXPECT_THAT(heard, ElementsAreArray(expected));
}

} // namespace

namespace {

// A chord pressed off the grid: where the first step starts is the key's own sample, so what
// is heard does not depend on how the host cuts its blocks.
TEST(Transport, AChordPressedOffTheGridSoundsTheSameInEveryBlockSize) {
    struct Case {
        const char* name;
        bool running;
        bool immediately;
        long firstOn;  // where the first note starts
        long firstOff; // and ends, at nine tenths of its step
    };
    const Case cases[] = {
        // The first step runs from the key to the next grid line.
        {"start notes immediately", true, true, 3000, 3000 + (kStep - 3000) * 9 / 10},
        // The engine's own clock starts on the key.
        {"transport stopped", false, false, 3000, 3000 + kGateEnd},
        {"on the grid", true, false, kStep, kStep + kGateEnd},
    };
    constexpr long kPressed = 3000;
    constexpr long kReleased = kPressed + 5 * kStep + 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Heard> first;
        for (int frames : {1, 7, 64, 512, 4096}) {
            SCOPED_TRACE(frames);
            KeyAreaHarness h;
            h.util.transportRunning = c.running;
            h.engine.setStartNoteImmediately(c.immediately);
            for (int key : {60, 64, 67}) {
                h.press(key, kPressed);
                h.release(key, kReleased);
            }
            h.runTo(kReleased + 2 * kStep, frames);
            const std::vector<Heard> heard = h.timeline();
            ASSERT_FALSE(heard.empty());
            ASSERT_GE(heard.size(), 2u);
            EXPECT_EQ(heard[0], on(60, c.firstOn));
            EXPECT_EQ(heard[1], off(60, c.firstOff));
            EXPECT_TRUE(h.everyNoteEndsOnce());
            if (first.empty())
                first = heard;
            else
                EXPECT_THAT(heard, ElementsAreArray(first));
        }
    }
}

} // namespace
