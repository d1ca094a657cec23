// The virtual MIDI output: its set-up, the "IAC Driver" walk, which maker makes it, and the switch.
#include "AUFixture.h"
#include "FakeMidiOutput.h"

namespace {

using Log = std::vector<std::string>;

// Each test starts from a blank script and log, with the fake as the virtual-output maker.
// TearDown clears both makers and the statics so no later test sees them.
class MidiOutput : public ::testing::Test {
protected:
    void SetUp() override {
        FakeMidiOutput::Reset();
        IPlugAU::SetMakeVirtualOutput(FakeMidiOutput::Make);
    }
    void TearDown() override {
        IPlugAU::SetMakeVirtualOutput(nullptr);
        IPlugAU::SetMakeMidiOutput(nullptr);
        FakeMidiOutput::Reset();
    }
};

TEST_F(MidiOutput, SetUpOpensTheVirtualSourceAndTheFirstIACDriverPortOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> ports;
        Log calls;
    };
    // Per case: the ports the fake reports and the exact calls expected. The virtual source is
    // named From plus the given name, and only the first fitting port is opened: index 1 in the
    // first case. Neither Synth A nor IAC Bus fits, so the second case opens no extra port.
    const Case cases[] = {
        {"an IAC Driver port among others",
         {"Synth A", "IAC Driver Bus 1", "IAC Driver Bus 2"},
         {"make RtMidi Output Client", "openVirtualPort From Quilo 0", "openPort 1 IAC Driver Bus 1",
          "setUpDone"}},
        {"no IAC Driver port",
         {"Synth A", "IAC Bus"},
         {"make RtMidi Output Client", "openVirtualPort From Quilo 0", "setUpDone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, because Log and NextScript are static and shared across iterations.
        FakeMidiOutput::Reset();
        FakeMidiOutput::NextScript().ports = c.ports;
        {
            TestPlugAU plug;
            EXPECT_EQ(nullptr, plug.GetMidiOutput());
            EXPECT_TRUE(plug.initializeVirtualOutput("Quilo 0"));
            EXPECT_EQ(c.calls, FakeMidiOutput::Log());
            // Made once: a second call opens nothing.
            EXPECT_TRUE(plug.initializeVirtualOutput("Quilo 7"));
            EXPECT_EQ(c.calls, FakeMidiOutput::Log());
        }
        // Leaving the block destroys plug, which closes the port before the output is deleted;
        // only the last two log entries are compared.
        EXPECT_EQ((Log{"closePort", "delete"}),
                  Log(FakeMidiOutput::Log().end() - 2, FakeMidiOutput::Log().end()));
    }
}

// A host that records what the libraries it loads send: its maker wins over the library's own.
std::unique_ptr<IMidiOutput> MakeHostRecorder() {
    // Logs host maker instead of a make entry, so a test can tell which maker ran, and records the
    // output in Last the way Make does.
    FakeMidiOutput::Log().push_back("host maker");
    auto made = std::make_unique<FakeMidiOutput>(FakeMidiOutput::Script{});
    FakeMidiOutput::Last() = made.get();
    return made;
}

// With a process-wide maker set, the virtual maker installed by SetUp is never called, so the log
// has no make entry.
TEST_F(MidiOutput, TheProcessWideMakerComesFirst) {
    IPlugAU::SetMakeMidiOutput(MakeHostRecorder);
    TestPlugAU plug;
    EXPECT_TRUE(plug.initializeVirtualOutput("Quilo 3"));
    EXPECT_EQ((Log{"host maker", "openVirtualPort From Quilo 3", "setUpDone"}), FakeMidiOutput::Log());
}

TEST_F(MidiOutput, FailuresInSetUpNeverLeaveTheBinding) {
    struct Case {
        const char* name;
        FakeMidiOutput::Script script;
        bool made;
        const char* printed;
    };
    // Each failure's message is printed to stderr as a newline, the message and two newlines. A
    // refused client or virtual source leaves no output bound and answers false. A refused extra
    // port keeps the output and answers true.
    const Case cases[] = {
        {"the library makes no client",
         {{}, true, false, false},
         false,
         "\nMidiOutAlsa::initialize: no client\n\n"},
        {"the virtual source is refused", {{}, false, true, false}, false, "\nvirtual port refused\n\n"},
        // The virtual source stands; only the extra port is missing.
        {"the IAC Driver port is refused",
         {{"IAC Driver Bus 1"}, false, false, true},
         true,
         "\nport refused\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMidiOutput::Reset();
        FakeMidiOutput::NextScript() = c.script;
        TestPlugAU plug;
        ::testing::internal::CaptureStderr();
        const bool made = plug.initializeVirtualOutput("Quilo 0");
        EXPECT_EQ(c.printed, ::testing::internal::GetCapturedStderr());
        EXPECT_EQ(c.made, made);
        EXPECT_EQ(c.made, plug.GetMidiOutput() != nullptr);
        // SendMidiMsg answers false even when the message goes out, as the Count of 1 on the kept
        // output shows.
        plug.setExternalMIDIOut(1);
        IMidiMsg msg(0, 0x90, 60, 100);
        EXPECT_FALSE(plug.SendMidiMsg(&msg));
        if (c.made) {
            EXPECT_EQ(1, FakeMidiOutput::Last()->Count());
        }
    }
    // With no virtual maker at all, set-up answers false.
    IPlugAU::SetMakeVirtualOutput(nullptr);
    TestPlugAU withoutLibrary;
    EXPECT_FALSE(withoutLibrary.initializeVirtualOutput("Quilo 0"));
}

TEST_F(MidiOutput, MessagesLeaveAtOnceWhileTheSwitchIsOne) {
    TestPlugAU plug;
    IMidiMsg msg(5, 0xB0, 7, 100);
    // Nothing to send through before the output exists.
    plug.setExternalMIDIOut(1);
    // With the switch on but no output yet, the send answers false and nothing is recorded.
    EXPECT_FALSE(plug.SendMidiMsg(&msg));
    ASSERT_TRUE(plug.initializeVirtualOutput("Quilo 0"));
    FakeMidiOutput* out = FakeMidiOutput::Last();

    // The message goes out, yet the send still answers false. A null message sends nothing, so
    // Count stays at 1.
    EXPECT_FALSE(plug.SendMidiMsg(&msg));
    EXPECT_FALSE(plug.SendMidiMsg(nullptr));
    ASSERT_EQ(1, out->Count());
    // Worked bytes: status 0xB0 with data 7 and 100 (0x64) makes a three-byte message, and its
    // offset of 5 is kept.
    EXPECT_EQ((std::vector<int>{0xB0, 0x07, 0x64}), out->Bytes(0));
    EXPECT_EQ(5, out->Get(0).mOffset);

    out->Clear();
    // With the switch at 0 messages are dropped; set back to 1 they go out again.
    plug.setExternalMIDIOut(0);
    EXPECT_FALSE(plug.SendMidiMsg(&msg));
    EXPECT_EQ(0, out->Count());
    plug.setExternalMIDIOut(1);
    EXPECT_FALSE(plug.SendMidiMsg(&msg));
    EXPECT_EQ(1, out->Count());

    // Several in order; the list answers true.
    out->Clear();
    // Four note-ons on notes 60 to 63 with offsets 0 to 3. The list send answers true, and they
    // arrive in the order they were added.
    WDL_TypedBuf<IMidiMsg> more;
    for (int note = 60; note < 64; ++note)
        more.Add(IMidiMsg(note - 60, 0x91, static_cast<uint8_t>(note), 100));
    EXPECT_TRUE(plug.SendMidiMsgs(&more));
    ASSERT_EQ(4, out->Count());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((std::vector<int>{0x91, 60 + i, 100}), out->Bytes(i));
}

} // namespace
