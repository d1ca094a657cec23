// The RtMidi output object over a stand-in for the library's output: each message with its own
// length, in order, stamped 0, from the sender thread; what is queued at close still leaves.
#include "RtMidiOutput.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Stands in for the library's output port: only sendMessageWithTimeStamp records anything, and the
// other overrides do nothing, so the output under test can open, send and close without a device.
class FakePort : public MidiOutPort {
public:
    struct Sent {
        std::vector<int> bytes;
        unsigned long long timeStamp;
    };
    void openVirtualPort(const std::string&) override {}
    unsigned int getPortCount() override { return 0; }
    std::string getPortName(unsigned int) override { return {}; }
    void openPort(unsigned int, const std::string&) override {}
    void closePort() override {}
    void sendMessageWithTimeStamp(const std::vector<unsigned char>* message,
                                  unsigned long long timeStamp) override {
        // The sender thread calls this while the test thread may call sent(), so both take mLock.
        std::lock_guard<std::mutex> hold(mLock);
        mSent.push_back({std::vector<int>(message->begin(), message->end()), timeStamp});
    }
    // Returns a copy taken under the lock, so the test inspects a fixed list even while the sender
    // could still be running.
    std::vector<Sent> sent() {
        std::lock_guard<std::mutex> hold(mLock);
        return mSent;
    }

private:
    std::mutex mLock;
    std::vector<Sent> mSent;
};

TEST(RtMidiOutput, EachMessageLeavesWithItsOwnLengthInOrder) {
    struct Case {
        IMidiMsg msg;
        std::vector<int> bytes; // empty: refused
    };
    // The expected length follows the MIDI status byte: 0xB0, 0x93, 0xE1 and 0xF2 keep three
    // bytes, 0xC2, 0xD0, 0xF1 and 0xF3 two, and 0xF6, 0xF8, 0xFF and 0xF4 one. 0xF0, 0xF7 and
    // 0x40, which is a data byte rather than a status, must make Send return false and send
    // nothing.
    const Case cases[] = {
        {IMidiMsg(5, 0xB0, 7, 100), {0xB0, 0x07, 0x64}},
        {IMidiMsg(0, 0x93, 60, 0), {0x93, 60, 0}},
        {IMidiMsg(0, 0xE1, 0, 64), {0xE1, 0, 64}},
        {IMidiMsg(0, 0xC2, 5, 0), {0xC2, 5}},
        {IMidiMsg(0, 0xD0, 0x21, 0), {0xD0, 0x21}},
        {IMidiMsg(0, 0xF2, 1, 2), {0xF2, 1, 2}},
        {IMidiMsg(0, 0xF1, 3, 0), {0xF1, 3}},
        {IMidiMsg(0, 0xF3, 4, 0), {0xF3, 4}},
        {IMidiMsg(0, 0xF6, 0, 0), {0xF6}},
        {IMidiMsg(0, 0xF8, 0, 0), {0xF8}},
        {IMidiMsg(0, 0xFF, 0, 0), {0xFF}},
        {IMidiMsg(0, 0xF4, 0, 0), {0xF4}},
        {IMidiMsg(0, 0xF0, 0, 0), {}},
        {IMidiMsg(0, 0xF7, 0, 0), {}},
        {IMidiMsg(0, 0x40, 0, 0), {}},
    };
    auto port = std::make_unique<FakePort>();
    FakePort* sentTo = port.get();
    RtMidiOutput out(std::move(port));
    out.setUpDone();
    std::vector<std::vector<int>> expected;
    for (const Case& c : cases) {
        // The status is printed in hex on failure so the failing case can be told apart.
        EXPECT_EQ(!c.bytes.empty(), out.Send(c.msg)) << std::hex << int(c.msg.mStatus);
        if (!c.bytes.empty()) expected.push_back(c.bytes);
    }
    // closePort comes before reading the fake, so everything still queued has been sent and the
    // list is complete.
    out.closePort();
    const std::vector<FakePort::Sent> sent = sentTo->sent();
    ASSERT_EQ(expected.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(expected[i], sent[i].bytes);
        EXPECT_EQ(0u, sent[i].timeStamp);
    }
}

TEST(RtMidiOutput, AFullQueueDropsTheRestAndCountsThem) {
    auto port = std::make_unique<FakePort>();
    FakePort* sentTo = port.get();
    RtMidiOutput out(std::move(port));
    // The sender has not started: nothing leaves the queue until then.
    const int extra = 3;
    // The loop sends kQueueSize + 3 messages before the sender starts, so the last 3 find the
    // queue full and Dropped must report exactly 3.
    for (int i = 0; i < RtMidiOutput::kQueueSize + extra; ++i)
        out.Send(IMidiMsg(0, 0xB0, 7, static_cast<uint8_t>(i & 0x7F)));
    EXPECT_EQ(extra, out.Dropped());
    out.setUpDone();
    out.closePort();
    const std::vector<FakePort::Sent> sent = sentTo->sent();
    ASSERT_EQ(static_cast<size_t>(RtMidiOutput::kQueueSize), sent.size());
    // The last message kept is number kQueueSize - 1, masked to 7 bits as it was sent. This shows
    // the first kQueueSize messages were kept and the later ones were refused, not written over
    // older ones.
    EXPECT_EQ((std::vector<int>{0xB0, 7, (RtMidiOutput::kQueueSize - 1) & 0x7F}), sent.back().bytes);
}

} // namespace
