// QuiloAU's virtual MIDI output: the instance's source and its "MIDI output" parameter with a fake
// MIDI library, the real library where ALSA cannot make its client, and the real library on a
// JACK server, where our own JACK client reads what arrives.
#include "FakeMidiOutput.h"
#include "JackMidiReader.h"
#include "QuiloMidiOut.h"
#include "RtMidiOutput.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<int>;

// Collects every message the fake recorded, in order, as byte vectors, so they compare directly
// with what a JACK reader returns.
std::vector<Bytes> Recorded(const FakeMidiOutput& out) {
    std::vector<Bytes> all;
    for (int i = 0; i < out.Count(); ++i)
        all.push_back(out.Bytes(i));
    return all;
}

// Lists the parameter's display texts by index, which are the choices the "MIDI output" switch
// offers.
std::vector<std::string> Texts(const IParam* p) {
    std::vector<std::string> texts;
    for (int i = 0; i < p->GetNDisplayTexts(); ++i)
        texts.push_back(p->GetDisplayTextAtIdx(i));
    return texts;
}

// Each note-on is ended by a later note-off of its channel and key.
::testing::AssertionResult EveryNoteEnds(const std::vector<Bytes>& messages) {
    int ons = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        const Bytes& m = messages[i];
        // Skips anything that is not a three-byte note-on with nonzero velocity, because a note-on
        // with velocity 0 counts as a note-off.
        if (m.size() != 3 || (m[0] & 0xF0) != 0x90 || m[2] == 0) continue;
        ++ons;
        bool ended = false;
        for (size_t j = i + 1; j < messages.size() && !ended; ++j) {
            const Bytes& o = messages[j];
            // Matches on the channel in the low nibble and on the key. For example, 0x91 60 100 is
            // ended by 0x81 60 or 0x91 60 0, but not by 0x80 60 0, which is on another channel.
            ended = o.size() == 3 && (o[0] & 0x0F) == (m[0] & 0x0F) && o[1] == m[1] &&
                    ((o[0] & 0xF0) == 0x80 || ((o[0] & 0xF0) == 0x90 && o[2] == 0));
        }
        if (!ended)
            return ::testing::AssertionFailure() << "note " << m[1] << " at message " << i << " never ends";
    }
    // A list with no note-on fails, so a silent run cannot pass.
    if (ons == 0) return ::testing::AssertionFailure() << "no note was played";
    return ::testing::AssertionSuccess();
}

class VirtualOutput : public ::testing::Test {
protected:
    // Each test starts with the fake factory installed and the fake's log cleared, so Log() and
    // Last() cover only instances made in that test.
    void SetUp() override {
        FakeMidiOutput::Reset();
        IPlugAU::SetMakeVirtualOutput(FakeMidiOutput::Make);
    }
    // Restores the empty factory and removes the API override, so later tests choose their own.
    void TearDown() override {
        IPlugAU::SetMakeVirtualOutput(nullptr);
        FakeMidiOutput::Reset();
        unsetenv("QUILO_MIDI_API");
    }
};

TEST_F(VirtualOutput, EachInstanceNamesItsSourceAndOffersVirtualOutput) {
    Session first;
    Session second;
    ASSERT_TRUE(first.plug() && second.plug());
    const std::vector<std::string>& log = FakeMidiOutput::Log();
    // Two instances must leave six log lines, with each instance's openVirtualPort at index 1 and
    // index 4.
    ASSERT_EQ(6u, log.size());
    const std::string prefix = "openVirtualPort From Quilo ";
    ASSERT_EQ(0u, log[1].rfind(prefix, 0)) << log[1];
    // The source number is read from the first line rather than fixed, and the second instance
    // must get the next number, e.g. "From Quilo 3" then "From Quilo 4".
    const int n = std::stoi(log[1].substr(prefix.size()));
    EXPECT_EQ(prefix + std::to_string(n + 1), log[4]);

    for (const Session* s : {&first, &second}) {
        EXPECT_TRUE(s->plug()->hasVirtualOutput());
        const IParam* midiOutput = s->plug()->GetParam(ParamMap::kMidiOutput);
        EXPECT_EQ((std::vector<std::string>{"Host", "Virtual output"}), Texts(midiOutput));
        // Value 1.0 is index 1, "Virtual output": it is the default when the output exists.
        EXPECT_EQ(1.0, midiOutput->Value());
    }
}

TEST_F(VirtualOutput, WithoutTheOutputOnlyHostIsOffered) {
    // Overrides the factory installed by SetUp, so this session gets no virtual output.
    IPlugAU::SetMakeVirtualOutput(nullptr);
    Session session;
    ASSERT_TRUE(session.plug());
    EXPECT_FALSE(session.plug()->hasVirtualOutput());
    const IParam* midiOutput = session.plug()->GetParam(ParamMap::kMidiOutput);
    EXPECT_EQ(std::vector<std::string>{"Host"}, Texts(midiOutput));
    // With "Host" as the only choice, the value is 0.
    EXPECT_EQ(0.0, midiOutput->Value());
}

TEST_F(VirtualOutput, TheSwitchComesBackAfterRestoresAndResets) {
    Session session;
    ASSERT_TRUE(session.plug());
    FakeMidiOutput* out = FakeMidiOutput::Last();
    ASSERT_NE(nullptr, out);
    IMidiMsg msg(0, 0xB0, 7, 100);

    // "Host": the parameter as a state of another deliverable leaves it.
    ASSERT_EQ(noErr,
              AudioUnitSetParameter(session.unit(), ParamMap::kMidiOutput, kAudioUnitScope_Global, 0, 0, 0));
    session.plug()->SendMidiMsg(&msg);
    // With "Host" chosen, SendMidiMsg must not reach the fake.
    EXPECT_EQ(0, out->Count());
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    // The ClassInfo state is captured while the parameter is 0, so restoring it would bring back
    // "Host" unless the switch is set back to 1.
    ASSERT_EQ(noErr, AudioUnitGetProperty(session.unit(), kAudioUnitProperty_ClassInfo,
                                          kAudioUnitScope_Global, 0, &state, &size));

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a state restore",
         [&] {
             EXPECT_EQ(noErr, AudioUnitSetProperty(session.unit(), kAudioUnitProperty_ClassInfo,
                                                   kAudioUnitScope_Global, 0, &state, sizeof state));
         }},
        {"a reset of all controls", [&] { session.plug()->resetAllControls(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from "Host" and an empty record, so the count after the action reflects
        // only that case.
        AudioUnitSetParameter(session.unit(), ParamMap::kMidiOutput, kAudioUnitScope_Global, 0, 0, 0);
        out->Clear();
        c.act();
        EXPECT_EQ(1.0, session.plug()->GetParam(ParamMap::kMidiOutput)->Value());
        session.plug()->SendMidiMsg(&msg);
        // Exactly one recorded message shows the virtual output is active again after the action.
        EXPECT_EQ(1, out->Count());
    }
    // The property list returned through ClassInfo is released once all cases have used it.
    CFRelease(state);
}

TEST_F(VirtualOutput, ThePlayedChordLeavesThroughTheOutput) {
    Session session;
    ASSERT_TRUE(session.plug());
    session.playChord();
    // Last() is the fake made for this session, which recorded everything the chord produced.
    const std::vector<Bytes> sent = Recorded(*FakeMidiOutput::Last());
    EXPECT_TRUE(EveryNoteEnds(sent));
}

TEST_F(VirtualOutput, WhereALSACannotMakeItsClientThePlugInRunsWithHostOnly) {
    // The test needs a machine without the ALSA sequencer device, so that opening the client fails
    // with ENOENT, whose text the expected message contains.
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    IPlugAU::SetMakeVirtualOutput(MakeRtMidiOutput);
    // Selects ALSA for the real library through the environment; TearDown removes the variable.
    setenv("QUILO_MIDI_API", "alsa", 1);
    ::testing::internal::CaptureStderr();
    Session session;
    // Stderr is captured only around construction, because the message is printed while the
    // instance opens its output.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(session.plug());
    // One message, in the library's error format: neither ALSA's own line nor the library's text
    // before ours.
    EXPECT_EQ(std::string("\nQuilo has no virtual MIDI output: the ALSA sequencer does not open (") +
                  std::strerror(ENOENT) + ")\n\n",
              printed);
    EXPECT_FALSE(session.plug()->hasVirtualOutput());
    EXPECT_EQ(nullptr, session.plug()->GetMidiOutput());
    EXPECT_EQ(std::vector<std::string>{"Host"}, Texts(session.plug()->GetParam(ParamMap::kMidiOutput)));
    // Rendering still succeeds when only "Host" is available.
    EXPECT_EQ(noErr, session.renderBlocks(4));
}

// Skips where no JACK server runs, but not in CI, whose test script starts one. Under
// ThreadSanitizer our reader's cycles run late and the dummy driver drops them (its log shows the
// xruns), so the real port is checked in the other builds; the sanitizer still sees the output's
// threads through the fake port.
bool JackOrSkip() {
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer this returns before the server check, so the JACK tests skip in that
    // build.
    return false;
#endif
    if (JackServerAnswers()) return true;
    const char* ci = std::getenv("CI");
    // In CI a missing server is recorded as a failure as well as causing a skip; elsewhere it only
    // skips.
    EXPECT_FALSE(ci && std::string(ci) == "true") << "no JACK server answers in CI";
    return false;
}

TEST_F(VirtualOutput, TheSendRefusesEmptyAndLongMessagesOnJack) {
    if (!JackOrSkip()) GTEST_SKIP() << "no JACK server answers (scripts/test starts one), or ThreadSanitizer";
    // The send is exercised directly on the library wrapper with the JACK API, without a Session.
    QuiloMidiOut out(RtMidi::UNIX_JACK, "Quilo send check");
    out.openVirtualPort("check");
    JackMidiReader reader("Quilo send reader");
    ASSERT_TRUE(reader.ok());
    const std::vector<std::string> sources = reader.outputPorts("Quilo send check.*:check");
    // Exactly one match is required, so the reader connects to this client's port and no other.
    ASSERT_EQ(1u, sources.size());
    // connectFrom waits until cycles run with the connection, so messages sent afterwards can
    // reach the reader.
    ASSERT_TRUE(reader.connectFrom(sources[0]));

    struct Case {
        std::vector<unsigned char> message;
        const char* printed;
    };
    const Case cases[] = {
        {{}, "\nRtMidiOut::sendMessage: no data in message argument!\n\n"},
        {{0x90, 0x3C, 0x64, 0x00},
         "\nRtMidiOut::sendMessage: message format problem ... not sysex but > 3 bytes?\n\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // Each refused message must print exactly the library's error. The later check that every
        // event received is the note-on shows that neither refused message reached JACK.
        out.sendMessageWithTimeStamp(&c.message, 0);
        EXPECT_EQ(c.printed, ::testing::internal::GetCapturedStderr());
    }
    // A cycle the server drops loses its events: the valid message goes again until one arrives.
    const std::vector<unsigned char> noteOn = {0x90, 0x3C, 0x64};
    // At most 10 tries of up to 50 steps of 10 ms each, about 5 s in all.
    for (int attempt = 0; attempt < 10 && reader.count() == 0; ++attempt) {
        out.sendMessageWithTimeStamp(&noteOn, 0);
        reader.waitFor(1, 50);
    }
    const std::vector<std::vector<int>> received = reader.events();
    ASSERT_FALSE(received.empty());
    // Repeated sends may deliver more than one copy, and each copy must be exactly the note-on.
    for (const Bytes& event : received)
        EXPECT_EQ((Bytes{0x90, 0x3C, 0x64}), event);
}

TEST_F(VirtualOutput, OnJackTheVirtualSourceAndTheIACDriverReceiveWhatTheFakeRecords) {
    if (!JackOrSkip()) GTEST_SKIP() << "no JACK server answers (scripts/test starts one), or ThreadSanitizer";
    // The same run with the fake library: what should arrive.
    std::vector<Bytes> expected;
    {
        Session session;
        ASSERT_TRUE(session.plug());
        session.playChord();
        // The fake's recording from the same chord is the reference the JACK run must match byte
        // for byte.
        expected = Recorded(*FakeMidiOutput::Last());
    }
    ASSERT_TRUE(EveryNoteEnds(expected));

    IPlugAU::SetMakeVirtualOutput(MakeRtMidiOutput);
    setenv("QUILO_MIDI_API", "jack", 1);
    // Besides the reader, a second client with this name must receive the same messages. This test
    // never connects it, so whatever reaches it is delivered by the plug-in's output.
    JackMidiReader iac("IAC Driver");
    JackMidiReader reader("Quilo reader");
    ASSERT_TRUE(iac.ok() && reader.ok());
    const std::string sourcePattern = "RtMidi Output Client.*:From Quilo ";
    // Ports are listed before the session opens, so its own source can be found by difference even
    // if other matching ports already exist.
    const std::vector<std::string> before = reader.outputPorts(sourcePattern);
    {
        Session session;
        ASSERT_TRUE(session.plug());
        ASSERT_TRUE(session.plug()->hasVirtualOutput());
        // This instance's source: the one port that was not there before.
        std::vector<std::string> sources;
        for (const std::string& port : reader.outputPorts(sourcePattern))
            if (std::find(before.begin(), before.end(), port) == before.end()) sources.push_back(port);
        ASSERT_EQ(1u, sources.size());
        ASSERT_TRUE(reader.connectFrom(sources[0]));
        session.playChord();
        // Both clients must reach the number of events the fake recorded.
        ASSERT_TRUE(reader.waitFor(static_cast<int>(expected.size())));
        ASSERT_TRUE(iac.waitFor(static_cast<int>(expected.size())));
        // The cast holds because MakeRtMidiOutput is the installed factory; no message may be lost
        // to a full queue.
        EXPECT_EQ(0, static_cast<RtMidiOutput*>(session.plug()->GetMidiOutput())->Dropped());
    }
    // The comparison comes after the session closes, so everything queued has been sent.
    EXPECT_EQ(expected, reader.events());
    EXPECT_EQ(expected, iac.events());
}

} // namespace
