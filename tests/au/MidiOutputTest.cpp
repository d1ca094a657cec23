// The MIDI output an instance gets when it is made, and what SendMidiMsg hands it.
#include "AUFixture.h"

namespace {

std::unique_ptr<IMidiOutput> MakeRecorder() {
    return std::make_unique<RecordingMidiOutput>(4);
}

TEST(MidiOutput, EachInstanceMadeAfterTheFactoryIsSetRecordsWhatItSends) {
    struct Case {
        IPlugAU::MakeMidiOutputProc factory;
        bool records;
    };
    for (const Case& c : {Case{nullptr, false}, Case{MakeRecorder, true}}) {
        IPlugAU::SetMakeMidiOutput(c.factory);
        TestPlugAU plug;
        IPlugAU::SetMakeMidiOutput(nullptr);
        IMidiMsg msg(5, 0xB0, 7, 100);
        EXPECT_EQ(c.records, plug.SendMidiMsg(&msg));
        EXPECT_FALSE(plug.SendMidiMsg(nullptr));
        auto* recorder = static_cast<RecordingMidiOutput*>(plug.GetMidiOutput());
        ASSERT_EQ(c.records, recorder != nullptr);
        if (!recorder) continue;
        WDL_TypedBuf<IMidiMsg> more;
        for (int note = 60; note < 64; ++note)
            more.Add(IMidiMsg(0, 0x91, static_cast<uint8_t>(note), 100));
        EXPECT_TRUE(plug.SendMidiMsgs(&more));
        // Full at four: the rest are refused, the first ones kept.
        ASSERT_EQ(4, recorder->Count());
        const int want[][3] = {{0xB0, 7, 100}, {0x91, 60, 100}, {0x91, 61, 100}, {0x91, 62, 100}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(want[i][0], recorder->Get(i).mStatus) << i;
            EXPECT_EQ(want[i][1], recorder->Get(i).mData1) << i;
            EXPECT_EQ(want[i][2], recorder->Get(i).mData2) << i;
        }
        EXPECT_EQ(5, recorder->Get(0).mOffset);
        recorder->Clear();
        EXPECT_TRUE(plug.SendMidiMsg(&msg));
        EXPECT_EQ(1, recorder->Count());
    }
}

} // namespace
