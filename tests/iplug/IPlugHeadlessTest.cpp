/*
 * Runs a plug-in on the headless binding with a scripted transport, queued MIDI input and a record
 * of host informs. The tests check that initialize uses the counts given to the constructor and
 * that the transport moves only while running. HeadlessPlug notes each block's frame count, sample
 * position and beat position. The tests drive it with runBlock and then read outputs, sent,
 * informs and seen.
 */
#include "IPlugHeadless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A plug-in on the headless binding that keeps the base's processing and MIDI pass-through and
// notes what each block saw.
class HeadlessPlug : public IPlugHeadless {
public:
    // The constructor receives 2 host-visible and 4 total parameters, and initialize repeats the
    // other arguments without any counts, so the counts it uses come from the constructor.
    HeadlessPlug()
        : IPlugHeadless(IPlugInstanceInfo(), 2, 4, "0-2", 0, "Quilo", "", "Halvo", 0x10204, 1, 2, 0, true,
                        true, true, 0) {
        initialize(IPlugInstanceInfo(), 0, "0-2", 0, "Quilo", "", "Halvo", 0x10204, 1, 2, 0, true, true,
                   true);
    }
    void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override {
        IPlugBase::ProcessDoubleReplacing(inputs, outputs, nFrames);
        ITimeInfo info;
        GetTime(&info);
        // mPPQPos is cut to four characters, so 0.5 prints as "0.50".
        seen.push_back(std::to_string(nFrames) + " at " + std::to_string(GetSamplePos()) + " beat " +
                       std::to_string(info.mPPQPos).substr(0, 4));
    }
    void OnParamChange(int paramIdx) override { seen.push_back("change " + std::to_string(paramIdx)); }
    // Outgoing MIDI is accepted without further action.
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }
    std::vector<std::string> seen;
};

TEST(IPlugHeadless, InitializeUsesTheStoredCountsAndConnectsTheOutputs) {
    HeadlessPlug plug;
    EXPECT_EQ(plug.NParams(), 4);
    EXPECT_EQ(plug.NHostParams(), 2);
    EXPECT_EQ(plug.NOutChannels(), 2);
    plug.runBlock(8);
    ASSERT_EQ(plug.outputs[0].size(), 8u);
    for (const std::vector<double>& channel : plug.outputs)
        for (double sample : channel)
            EXPECT_EQ(sample, 0.0) << "the base silences its outputs";
}

TEST(IPlugHeadless, RecordsMidiAndHostInformation) {
    HeadlessPlug plug;
    // Offsets 3 and 5 lie inside the 16-frame block; both messages are consumed from midiIn and
    // passed through in order.
    plug.midiIn.push_back(IMidiMsg(3, 0x90, 60, 100));
    plug.midiIn.push_back(IMidiMsg(5, 0xB1, 7, 64));
    plug.runBlock(16);
    EXPECT_TRUE(plug.midiIn.empty());
    ASSERT_EQ(plug.sent.size(), 2u);
    EXPECT_EQ(plug.sent[0].mOffset, 3);
    EXPECT_EQ(plug.sent[0].mStatus, 0x90);
    EXPECT_EQ(plug.sent[1].mStatus, 0xB1);

    plug.SetParameterFromGUI(1, 1.0);
    // Index 2 is past the two host-visible parameters, so it reaches OnParamChange without a host
    // inform.
    plug.SetParameterFromGUI(2, 1.0); // hidden from the host
    ASSERT_EQ(plug.informs.size(), 1u);
    EXPECT_EQ(plug.informs[0].paramIdx, 1);
    EXPECT_EQ(plug.informs[0].normalized, 1.0);
    EXPECT_EQ(plug.seen.back(), "change 2");
}

TEST(IPlugHeadless, ScriptedTransportMovesOnWhileRunning) {
    HeadlessPlug plug;
    plug.transport.mTransportIsRunning = true;
    plug.transport.mSamplePos = 0;
    plug.transport.mPPQPos = 0;
    // At 44100*60/120 = 22050 samples per beat, 11025 frames is half a beat, and each block starts
    // where the previous one ended.
    plug.runBlock(11025); // half a beat at 120 BPM and 44.1 kHz
    plug.runBlock(11025);
    // Once the transport stops, the position stays at 22050 and beat 1.00 across further blocks,
    // including a zero-frame one.
    plug.transport.mTransportIsRunning = false;
    plug.runBlock(512);
    plug.runBlock(0);
    const std::vector<std::string> expected = {"11025 at 0 beat 0.00", "11025 at 11025 beat 0.50",
                                               "512 at 22050 beat 1.00", "0 at 22050 beat 1.00"};
    EXPECT_EQ(plug.seen, expected);
    int num = 0, den = 0;
    plug.transport.mNumerator = 7;
    plug.transport.mDenominator = 8;
    plug.GetTimeSig(&num, &den);
    EXPECT_EQ(num, 7);
    EXPECT_EQ(den, 8);
}

// Positions beyond the int range, and NaN, read as 0, while values in range truncate toward zero,
// so 1234.9 reads as 1234.
TEST(IPlugHeadless, SamplePositionOutsideTheIntRangeReadsAsZero) {
    HeadlessPlug plug;
    const struct {
        double position;
        int expected;
    } cases[] = {{1e12, 0}, {-1e12, 0}, {std::nan(""), 0}, {-1.0, -1}, {1234.9, 1234}};
    for (const auto& c : cases) {
        plug.transport.mSamplePos = c.position;
        EXPECT_EQ(plug.GetSamplePos(), c.expected) << c.position;
    }
}

} // namespace
