/*
 * Checks the MIDI message helpers, the queue that holds messages until their sample offset, the
 * host-name lookup and the trace name lookups. The queue tests tag each message with its send
 * order in data1 through noteAt, add it with Add, and read everything back with drain. drain takes
 * messages off the front with Peek and Remove until Empty, so each expectation is a list of offset
 * and send-order pairs. A second constructor argument of 0 gives a queue that cannot grow.
 */
#include "Hosts.h"
#include "IPlugStructs.h"
#include "Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IMidiMsg, MakersFillTheWholeMessage) {
    struct Case {
        const char* what;
        IMidiMsg msg;
        int offset, status, data1, data2;
    };
    std::vector<Case> cases;
    // Every field starts at a value no maker below writes, so a field a maker left alone would
    // show; each case copies m as it stands when pushed.
    IMidiMsg m(99, 1, 2, 3);
    m.MakeNoteOnMsg(60, 100, 17, 3);
    // Arguments are note, velocity, offset and channel: 0x90 for note on ORed with channel 3 gives
    // 0x93.
    cases.push_back({"note on", m, 17, 0x93, 60, 100});
    m.MakeNoteOffMsg(61, 5, 15);
    // Arguments are note, offset and channel, so 0x80 with channel 15 gives 0x8F, and velocity is
    // written as 0.
    cases.push_back({"note off has velocity 0", m, 5, 0x8F, 61, 0});
    m.MakeControlChangeMsg(7, 0.5, 2);
    // The value is scaled by 127 and truncated: 0.5 × 127 = 63.5 gives 63. With no offset given,
    // the earlier offset 5 is replaced by 0.
    cases.push_back({"control change truncates value x 127, offset 0", m, 0, 0xB2, 7, 63});
    m.MakeControlChangeMsg(IMidiMsg::kAllNotesOff, 1.0, 0);
    // kAllNotesOff is controller 123, and 1.0 × 127 gives 127.
    cases.push_back({"all notes off", m, 0, 0xB0, 123, 127});
    m.MakeNoteOnMsg(60, 100, 0, 0x20);
    // The channel is ORed in without masking: 0x90 | 0x20 = 0xB0, which reads as a control change.
    cases.push_back({"an unmasked channel changes the kind", m, 0, 0xB0, 60, 100});
    for (const Case& c : cases) {
        EXPECT_EQ(c.msg.mOffset, c.offset) << c.what;
        EXPECT_EQ(c.msg.mStatus, c.status) << c.what;
        EXPECT_EQ(c.msg.mData1, c.data1) << c.what;
        EXPECT_EQ(c.msg.mData2, c.data2) << c.what;
    }
}

// NoteNumber answers for note on, note off and polyphonic aftertouch, and Velocity only for note
// on and note off; both give -1 otherwise. System statuses and a byte below 0x80 read as kNone.
TEST(IMidiMsg, ReadersAnswerOnlyForTheirKinds) {
    struct Case {
        int status;
        IMidiMsg::EStatusMsg kind;
        int note, velocity;
    };
    const Case cases[] = {
        {0x93, IMidiMsg::kNoteOn, 64, 90},         {0x80, IMidiMsg::kNoteOff, 64, 90},
        {0xA1, IMidiMsg::kPolyAftertouch, 64, -1}, {0xB0, IMidiMsg::kControlChange, -1, -1},
        {0xC2, IMidiMsg::kProgramChange, -1, -1},  {0xD0, IMidiMsg::kChannelAftertouch, -1, -1},
        {0xEF, IMidiMsg::kPitchWheel, -1, -1},     {0xF8, IMidiMsg::kNone, -1, -1},
        {0xF0, IMidiMsg::kNone, -1, -1},           {0x45, IMidiMsg::kNone, -1, -1},
    };
    for (const Case& c : cases) {
        IMidiMsg msg(0, static_cast<uint8_t>(c.status), 64, 90);
        EXPECT_EQ(msg.StatusMsg(), c.kind) << std::hex << c.status;
        EXPECT_EQ(msg.NoteNumber(), c.note) << std::hex << c.status;
        EXPECT_EQ(msg.Velocity(), c.velocity) << std::hex << c.status;
        // ControlChangeIdx returns data1 whatever the status.
        EXPECT_EQ(msg.ControlChangeIdx(), 64);
    }
}

// Drains the queue as a binding does; each message carries its send order in data1.
std::vector<std::pair<int, int>> drain(IMidiQueue& q) {
    std::vector<std::pair<int, int>> out;
    while (!q.Empty()) {
        out.emplace_back(q.Peek()->mOffset, q.Peek()->mData1);
        q.Remove();
    }
    return out;
}

// A note on, channel 0, velocity 100; the tag sits in data1, so callers mask tags above 127 with
// 0x7F.
IMidiMsg noteAt(int offset, int tag) {
    return IMidiMsg(offset, 0x90, static_cast<uint8_t>(tag), 100);
}

// Delivery is by ascending offset, and equal offsets keep their send order: offsets 5, 3, 5, 0
// sent as 0 to 3 come out as (0,3), (3,1), (5,0), (5,2).
TEST(IMidiQueue, KeepsOffsetOrderAndSendOrderForEqualOffsets) {
    struct Case {
        const char* what;
        std::vector<int> offsets;
        std::vector<std::pair<int, int>> delivered; // offset, send order
    };
    const Case cases[] = {
        {"out of order", {5, 3, 5, 0}, {{0, 3}, {3, 1}, {5, 0}, {5, 2}}},
        {"already in order", {0, 0, 1, 9}, {{0, 0}, {0, 1}, {1, 2}, {9, 3}}},
        {"reversed", {9, 4, 4, 1}, {{1, 3}, {4, 1}, {4, 2}, {9, 0}}},
        {"host example", {10, 0, 10}, {{0, 1}, {10, 0}, {10, 2}}},
    };
    for (const Case& c : cases) {
        IMidiQueue q;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            IMidiMsg m = noteAt(c.offsets[i], static_cast<int>(i));
            // m ends with this iteration, yet drain later reads it intact, so Add keeps its own
            // copy.
            EXPECT_TRUE(q.Add(&m));
        }
        EXPECT_EQ(drain(q), c.delivered) << c.what;
    }
}

TEST(IMidiQueue, InsertsOnlyAmongPendingMessages) {
    IMidiQueue q;
    for (int i = 0; i < 3; ++i) {
        IMidiMsg m = noteAt(10 * (i + 1), i);
        q.Add(&m);
    }
    // With offset 10 delivered, the offset-0 message goes ahead of the pending 20 and 30 only.
    q.Remove(); // offset 10 delivered
    IMidiMsg early = noteAt(0, 7);
    q.Add(&early);
    EXPECT_EQ(drain(q), (std::vector<std::pair<int, int>>{{0, 7}, {20, 1}, {30, 2}}));
}

// Fills all 1024 slots exactly; the starting size and the grow step are both 1024.
TEST(IMidiQueue, CompactsWhenDeliveredAndGrowsWhenFull) {
    IMidiQueue q(1024, 1024);
    for (int i = 0; i < 1024; ++i) {
        IMidiMsg m = noteAt(i, i & 0x7F);
        ASSERT_TRUE(q.Add(&m));
    }
    EXPECT_EQ(q.GetSize(), 1024);
    // Every slot now holds a delivered message, so the next Add reclaims them instead of growing.
    drain(q);
    IMidiMsg next = noteAt(3, 1);
    EXPECT_TRUE(q.Add(&next));
    EXPECT_EQ(q.GetSize(), 1024) << "compacted, not grown";
    EXPECT_EQ(q.ToDo(), 1);
    drain(q);

    IMidiQueue full(1024, 1024);
    for (int i = 0; i < 1025; ++i) {
        // Offsets fall from 1025 to 1, so each Add inserts at the front. The 1025th message
        // overflows, and the queue grows by one step, from 1024 to 2048.
        IMidiMsg m = noteAt(1025 - i, i & 0x7F);
        ASSERT_TRUE(full.Add(&m));
    }
    EXPECT_EQ(full.GetSize(), 2048);
    auto out = drain(full);
    ASSERT_EQ(out.size(), 1025u);
    // Whatever the moves, delivery runs 1, 2 … 1025.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].first, static_cast<int>(i + 1));
}

// The message handed to Add may be one of the queue's own (its front, say): it is copied before
// compaction or growth moves the buffer under it.
TEST(IMidiQueue, AddTakesACopyOfAMessageFromTheQueueItself) {
    IMidiQueue compacting(3, 0);
    for (int i = 0; i < 3; ++i) {
        IMidiMsg m = noteAt(i, i);
        compacting.Add(&m);
    }
    // All three slots are used, but only offsets 1 and 2 are pending.
    compacting.Remove(); // full, front 1: the next Add compacts
    // Peek points into the buffer that compaction moves. The copy taken first lands after the
    // pending offset-1 message, which was sent earlier.
    EXPECT_TRUE(compacting.Add(compacting.Peek()));
    EXPECT_EQ(drain(compacting), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {2, 2}}));

    // Capacity 1 and step 1, so the second Add grows the buffer while Peek points into it.
    IMidiQueue growing(1, 1);
    IMidiMsg m = noteAt(4, 9);
    growing.Add(&m);
    EXPECT_TRUE(growing.Add(growing.Peek()));
    EXPECT_EQ(drain(growing), (std::vector<std::pair<int, int>>{{4, 9}, {4, 9}}));
}

TEST(IMidiQueue, AFullQueueThatCannotGrowDropsAndSaysSo) {
    IMidiQueue q(4, 0);
    for (int i = 0; i < 4; ++i) {
        IMidiMsg m = noteAt(i, i);
        ASSERT_TRUE(q.Add(&m));
    }
    IMidiMsg late = noteAt(0, 9);
    // A full queue that cannot grow rejects the message with false and leaves its four messages
    // untouched.
    EXPECT_FALSE(q.Add(&late));
    EXPECT_EQ(drain(q), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    // A null message is refused too.
    EXPECT_FALSE(q.Add(nullptr));
}

TEST(IMidiQueue, ResizeRoundsUpAndKeepsPendingMessages) {
    IMidiQueue q(1024, 1024);
    // Asking for 0 gives 512 slots and a grow step of 512.
    EXPECT_EQ(q.Resize(0), 512) << "a queue resized to nothing stays usable";
    EXPECT_EQ(q.GetGrowStep(), 512);
    IMidiMsg m = noteAt(0, 1);
    EXPECT_TRUE(q.Add(&m));

    // With the earlier message, 701 are pending; the Remove below leaves 700.
    for (int i = 0; i < 700; ++i) {
        IMidiMsg more = noteAt(i, i & 0x7F);
        ASSERT_TRUE(q.Add(&more));
    }
    q.Remove();
    // 700 pending messages need 1024 slots although 100 were asked for; the grow step comes out as
    // 512 here and as 1024 after asking for 513.
    EXPECT_EQ(q.Resize(100), 1024) << "700 pending messages need two blocks";
    EXPECT_EQ(q.GetGrowStep(), 512);
    EXPECT_EQ(q.ToDo(), 700);
    // The earlier offset-0 message was sent first, so Remove took it, and the front is the loop's
    // first message, also at offset 0.
    EXPECT_EQ(q.Peek()->mOffset, 0);
    EXPECT_EQ(q.Resize(513), 1024);
    EXPECT_EQ(q.GetGrowStep(), 1024);
}

// Matching ignores case and finds a host's word anywhere, even inside another word, so "Olive"
// gives Ableton Live. "Cubase Live Edition" gives Cubase, not Ableton Live. Names with no known
// word, the empty name and null all give kHostUnknown.
TEST(Hosts, LookUpHostTakesTheFirstKnownWordInTheName) {
    struct Case {
        const char* name;
        EHost host;
    };
    const Case cases[] = {
        {"Cubase 10.5", kHostCubase},
        {"REAPER", kHostReaper},
        {"Ableton Live 11", kHostAbletonLive},
        {"", kHostUnknown},
        {nullptr, kHostUnknown},
        {"Ardour", kHostArdour},
        {"Bitwig Studio", kHostUnknown},
        {"Qtractor", kHostUnknown},
        {"Carla", kHostUnknown},
        {"Logic Pro X", kHostLogic},
        {"Cubase Live Edition", kHostCubase},
        {"Olive Tree", kHostAbletonLive},
        {"PreSonus Studio One", kHostStudioOne},
        {"vst3plugintesthost", kHostVST3TestHost},
        {"Digital Performer", kHostDigitalPerformer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookUpHost(c.name), c.host) << (c.name ? c.name : "null");

    // Only the first 255 characters count.
    std::string padded(255, 'x');
    // 255 x's fill the part that counts, so "reaper" after them is not seen; 249 + 6 = 255 still
    // fits.
    EXPECT_EQ(LookUpHost((padded + "reaper").c_str()), kHostUnknown);
    EXPECT_EQ(LookUpHost((std::string(249, 'x') + "reaper").c_str()), kHostReaper);
}

// TRACE compiles as a statement, and the opcode, selector, property and scope name lookups give
// empty strings.
TEST(Log, TraceNamesAreEmpty) {
    TRACE;
    EXPECT_STREQ(VSTOpcodeStr(12), "");
    EXPECT_STREQ(AUSelectStr(1), "");
    EXPECT_STREQ(AUPropertyStr(8), "");
    EXPECT_STREQ(AUScopeStr(0), "");
}

} // namespace
