// The MIDI-effect binding: Quilo's MIDI handed to the host's callback, the properties in which a
// MIDI effect differs, the sample-rate estimate and the system-exclusive selector.
#include "MidiFXFixture.h"

#include "IPlugAUMIDIFX.h"

#include <string>

namespace {

constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
constexpr AudioUnitScope kInput = kAudioUnitScope_Input;
constexpr AudioUnitScope kOutput = kAudioUnitScope_Output;

// Converts the string, then releases it, so callers must pass an owned reference: a copied value,
// or one retained first.
std::string Text(CFStringRef s) {
    char buf[256] = "";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    CFRelease(s);
    return buf;
}

// A MIDI effect without MIDI and without state chunks, with a side chain; it records what
// reaches it.
class NoMidiFX : public IPlugAUMIDIFX {
public:
    // The same bundle identifier and view factory class name that the MIDI effect's bundle and
    // Cocoa view use in these tests.
    static IPlugInstanceInfo Info() {
        IPlugInstanceInfo info;
        info.mBundleID.Set("com.Halvo.audiounit.QuiloFX");
        info.mCocoaViewFactoryClassName.Set("Quilo_View_64_au_midifx");
        return info;
    }
    // Takes the subtype and manufacturer codes of QuiloFXDescription, so the entry opens it in
    // place of Halvo. Parameter 0 gets a gain range of -1 to 1.
    NoMidiFX()
        : IPlugAUMIDIFX(Info(), 1, "3-2", 0, "Test", "Test", "Halvo", 0x10000, 0x61727078, 0x484C564F, 0,
                        false, false, false, 1) {
        initialize(Info(), 1, "3-2", 0, "Test", "Test", "Halvo", 0x10000, 0x61727078, 0x484C564F, 0, false,
                   false, false, 1);
        GetParam(0)->InitDouble("Gain", 0.0, -1.0, 1.0, 0.01);
    }
    // Keeps a copy of each ISysEx, including its data pointer, so a test can compare that pointer
    // with the caller's buffer.
    void ProcessSysEx(ISysEx* sysex) override { sysexes.push_back(*sysex); }
    void OnHostIdentified() override { ++hostIdentified; }
    // Writes a single four-byte marker, so the ClassInfo chunk can be checked for exactly those
    // bytes.
    bool SerializeState(ByteChunk* chunk) override {
        const int marker = 0x51554C4F;
        return chunk->Put(&marker) > 0;
    }
    std::vector<ISysEx> sysexes;
    int hostIdentified = 0;
};

class MidiFX : public MidiFXFixture {};
class MidiFXWithoutMidi : public MidiFXFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp opens the unit, so the entry makes NoMidiFX; TearDown clears
        // it again.
        gMakeMidiFX = [] { return new NoMidiFX; };
        MidiFXFixture::SetUp();
    }
    NoMidiFX* fx() const { return static_cast<NoMidiFX*>(plug()); }
};

TEST_F(MidiFX, TheBlocksMidiReachesTheCallbackByTimeStampWithinTheRender) {
    ASSERT_EQ(noErr, setCallback(true));
    ASSERT_EQ(noErr, midi(0xB0, 7, 100, 5));
    ASSERT_EQ(noErr, midi(0xB0, 123, 0, 9));
    ASSERT_EQ(noErr, midi(0x91, 60, 100, 37));
    ASSERT_EQ(noErr, render());
    // Controller 123 at offset 9 does not reach the host as sent. The block starts instead with an
    // all-notes-off, controller 123 on each of the 16 channels at stamp 0, ahead of the other
    // messages ordered by offset.
    std::vector<int> allNotesOff;
    for (int channel = 0; channel < 16; ++channel)
        allNotesOff.insert(allNotesOff.end(), {0xB0 | channel, 0x7B, 0x00});
    EXPECT_EQ(1, calls);
    EXPECT_EQ((std::vector<Packet>{{0, allNotesOff}, {5, {0xB0, 0x07, 0x64}}, {37, {0x91, 0x3C, 0x64}}}),
              packets);

    // Same offsets share a packet.
    packets.clear();
    ASSERT_EQ(noErr, midi(0xB0, 7, 1, 0));
    ASSERT_EQ(noErr, midi(0xB0, 8, 2, 0));
    ASSERT_EQ(noErr, midi(0xB0, 9, 3, 100));
    ASSERT_EQ(noErr, render());
    EXPECT_EQ((std::vector<Packet>{{0, {0xB0, 7, 1, 0xB0, 8, 2}}, {100, {0xB0, 9, 3}}}), packets);
}

// SendMidiMsg reports false while no callback is set, and again once it is cleared; a render
// without a callback calls nothing, even with MIDI queued.
TEST_F(MidiFX, WithoutTheCallbackNothingIsQueuedOrCalled) {
    IMidiMsg msg(0, 0x90, 60, 100);
    EXPECT_FALSE(plug()->SendMidiMsg(&msg));
    ASSERT_EQ(noErr, midi(0xB0, 7, 100, 5));
    ASSERT_EQ(noErr, render());
    EXPECT_EQ(0, calls);
    // A callback set and then cleared.
    ASSERT_EQ(noErr, setCallback(true));
    EXPECT_TRUE(plug()->SendMidiMsg(&msg));
    ASSERT_EQ(noErr, render());
    EXPECT_EQ(1, calls);
    ASSERT_EQ(noErr, setCallback(false));
    EXPECT_FALSE(plug()->SendMidiMsg(&msg));
    ASSERT_EQ(noErr, render());
    EXPECT_EQ(1, calls);
}

TEST_F(MidiFX, MoreThanAListHoldsArrivesCompleteAndInOrder) {
    ASSERT_EQ(noErr, setCallback(true));
    // Controller 7 with both value and offset equal to i, for i from 0 to 39: forty distinct
    // stamps.
    for (UInt32 i = 0; i < 40; ++i)
        ASSERT_EQ(noErr, midi(0xB0, 7, i, i));
    ASSERT_EQ(noErr, render());
    // 20 three-byte messages at distinct offsets fill one list.
    EXPECT_EQ(2, calls);
    ASSERT_EQ(40u, packets.size());
    // Order and completeness survive the split into two lists: packet i has stamp i and value i.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ((Packet{static_cast<MIDITimeStamp>(i), {0xB0, 7, i}}), packets[i]);
}

TEST_F(MidiFX, EachMessageKeepsItsOwnLength) {
    ASSERT_EQ(noErr, setCallback(true));
    struct Case {
        IMidiMsg msg;
        std::vector<int> bytes;
    };
    // Lengths follow the status. Channel pressure, program change and song select keep one data
    // byte, clock keeps none and pitch bend keeps two; unused data bytes are dropped.
    const Case cases[] = {
        {IMidiMsg(1, 0xD0, 0x21, 0), {0xD0, 0x21}}, {IMidiMsg(2, 0xF8, 0, 0), {0xF8}},
        {IMidiMsg(3, 0xC3, 4, 0), {0xC3, 4}},       {IMidiMsg(4, 0xE0, 0, 64), {0xE0, 0, 64}},
        {IMidiMsg(5, 0xF3, 2, 0), {0xF3, 2}},
    };
    for (const Case& c : cases) {
        IMidiMsg m = c.msg;
        EXPECT_TRUE(plug()->SendMidiMsg(&m));
    }
    // An offset beyond the render is stamped at its last frame.
    IMidiMsg late(5000, 0xB0, 1, 2);
    EXPECT_TRUE(plug()->SendMidiMsg(&late));
    ASSERT_EQ(noErr, render());
    ASSERT_EQ(6u, packets.size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(cases[i].bytes, packets[i].bytes);
        EXPECT_EQ(static_cast<MIDITimeStamp>(cases[i].msg.mOffset), packets[i].stamp);
    }
    // Offset 5000 lies past the 512-frame render, so its stamp is kBlock - 1, which is 511.
    EXPECT_EQ((Packet{kBlock - 1, {0xB0, 1, 2}}), packets[5]);

    // A render shorter than the block stamps it at its own last frame.
    packets.clear();
    IMidiMsg pastShortRender(100, 0xB0, 1, 3);
    EXPECT_TRUE(plug()->SendMidiMsg(&pastShortRender));
    ASSERT_EQ(noErr, render(64));
    EXPECT_EQ((std::vector<Packet>{{63, {0xB0, 1, 3}}}), packets);
}

TEST_F(MidiFX, AnswersTheMidiEffectsProperties) {
    CFArrayRef names = nullptr;
    UInt32 size = 0;
    Boolean writable = true;
    ASSERT_EQ(noErr, AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_MIDIOutputCallbackInfo, kGlobal, 0,
                                              &size, &writable));
    // The info property is one CF array reference, 8 bytes, and read-only. The callback property
    // is the two-pointer record, 16 bytes, and writable.
    EXPECT_EQ(8u, size);
    EXPECT_FALSE(writable);
    ASSERT_EQ(noErr, get(kAudioUnitProperty_MIDIOutputCallbackInfo, kGlobal, 0, &names));
    ASSERT_EQ(1, CFArrayGetCount(names));
    // CFArrayGetValueAtIndex does not hand over ownership, so the value is retained for Text to
    // release.
    EXPECT_EQ("MIDI Callback", Text(static_cast<CFStringRef>(CFRetain(CFArrayGetValueAtIndex(names, 0)))));
    CFRelease(names);
    ASSERT_EQ(noErr, AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_MIDIOutputCallback, kGlobal, 0, &size,
                                              &writable));
    EXPECT_EQ(16u, size);
    EXPECT_TRUE(writable);

    AudioUnitParameterInfo info{};
    // Element 416 is answered and 417 is refused, so 416 is the highest parameter ID; an unknown
    // ID is refused for value strings too.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ParameterInfo, kGlobal, 416, &info));
    // Every Halvo parameter may be automated.
    EXPECT_EQ(0xC8000010u, info.flags);
    CFRelease(info.cfNameString);
    EXPECT_EQ(kAudioUnitErr_InvalidElement, get(kAudioUnitProperty_ParameterInfo, kGlobal, 417, &info));
    CFArrayRef texts = nullptr;
    EXPECT_EQ(kAudioUnitErr_InvalidElement,
              get(kAudioUnitProperty_ParameterValueStrings, kGlobal, 56738, &texts));

    struct Name {
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus status;
        const char* text;
    };
    // ElementName answers by scope and element: one output and two inputs, the second with an
    // empty name, and nothing in the global scope.
    const Name names30[] = {
        {kOutput, 0, noErr, "output 1"},
        {kOutput, 1, kAudioUnitErr_InvalidElement, nullptr},
        {kInput, 0, noErr, "input"},
        {kInput, 1, noErr, ""},
        {kInput, 2, kAudioUnitErr_InvalidElement, nullptr},
        {kGlobal, 0, kAudioUnitErr_InvalidScope, nullptr},
    };
    for (const Name& n : names30) {
        CFStringRef name = nullptr;
        EXPECT_EQ(n.status, get(kAudioUnitProperty_ElementName, n.scope, n.element, &name))
            << n.scope << " " << n.element;
        // Text releases name, so only names that were returned are passed to it.
        if (n.text) {
            EXPECT_EQ(n.text, Text(name));
        }
    }

    UInt32 tags[2] = {};
    // Channel layout tags, the channel layout, clump names and offline render are refused on read,
    // each with the error listed here.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              get(kAudioUnitProperty_SupportedChannelLayoutTags, kOutput, 0, &tags));
    UInt32 layout = 0;
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              get(kAudioUnitProperty_AudioChannelLayout, kOutput, 0, &layout));
    AudioUnitParameterNameInfo clump{0, -1, nullptr};
    EXPECT_EQ(kAudioUnitErr_PropertyNotInUse, get(kAudioUnitProperty_ParameterClumpName, kGlobal, 0, &clump));
    clump.inID = 1;
    EXPECT_EQ(kAudioUnitErr_PropertyNotInUse, get(kAudioUnitProperty_ParameterClumpName, kGlobal, 0, &clump));
    UInt32 offline = 0;
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(kAudioUnitProperty_OfflineRender, kGlobal, 0, &offline));

    // Property 48: no data, a short record, and a set outside the global scope.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kGlobal, 0, nullptr, 16));
    // A zeroed record passed with 8 bytes, half its size, is a bad value; the full record set on
    // the output scope is an unknown property.
    const AUMIDIOutputCallbackStruct callback{};
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitSetProperty(unit, kAudioUnitProperty_MIDIOutputCallback, kGlobal, 0, &callback, 8));
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              set(kAudioUnitProperty_MIDIOutputCallback, kOutput, 0, callback));
}

TEST_F(MidiFX, TheHostIdentifierCarriesItsVersionDigits) {
    // The major version 10 and the two nibbles 4 and 3 of 0x43 make the word 0x000A0403.
    AUHostIdentifier logic{CFSTR("Logic Pro X"), {0, 0, 0x43, 10}};
    ASSERT_EQ(noErr, set(kAudioUnitProperty_AUHostIdentifier, kGlobal, 0, logic));
    EXPECT_EQ(kHostLogic, plug()->GetHost());
    EXPECT_EQ(0x000A0403, plug()->GetHostVersionWord());
}

TEST_F(MidiFX, BypassPassesTheAudioButNotTheBlocksMidi) {
    ASSERT_EQ(noErr, setCallback(true));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_BypassEffect, kGlobal, 0, UInt32{1}));
    UInt32 bypassed = 0;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_BypassEffect, kGlobal, 0, &bypassed));
    EXPECT_EQ(1u, bypassed);
    EXPECT_TRUE(plug()->GetIsBypassed());
    // A controller 123 would make the block send its all-notes-off.
    ASSERT_EQ(noErr, midi(0xB0, 123, 0, 0));
    ASSERT_EQ(noErr, render());
    // While bypassed, the controller produces no callback call at all.
    EXPECT_EQ(0, calls);
    // A call the checks refuse is refused while bypassed too.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, render(kBlock + 1));

    ASSERT_EQ(noErr, set(kAudioUnitProperty_BypassEffect, kGlobal, 0, UInt32{0}));
    ASSERT_EQ(noErr, render());
    EXPECT_EQ(1, calls);
}

// The host renders 512 frames every 11.6 ms: about 44100 frames a second.
constexpr UInt64 kSlowStep = 11600000;
// 512 frames at 48000 a second.
constexpr UInt64 kSteadyStep = 10666667;

// Each render happens at the scripted time, 11.6 ms apart, and rates records the rate after it, so
// rates[29] is call 30 and rates[30] is call 31.
TEST_F(MidiFX, TheSampleRateFollowsTheHostAfterSixEstimatesInARow) {
    UInt64 now = 1000000000;
    ScriptHostClock(now);
    std::vector<Float64> rates;
    for (int call = 1; call <= 31; ++call) {
        ScriptHostClock(now);
        ASSERT_EQ(noErr, render());
        rates.push_back(sampleRate());
        now += kSlowStep;
    }
    // Calls 6, 11, ..., 26 estimate 2560 / 0.058 s; the sixth estimate (call 31, 348 ms) takes it.
    EXPECT_EQ(48000.0, rates[29]);
    // 2560 frames over 58 ms is about 44137.9, which snaps to 44100 as the first case of the
    // snapping test shows.
    EXPECT_EQ(44100.0, rates[30]);
}

TEST_F(MidiFX, StallsAndOfflineRendersDoNotAddUp) {
    UInt64 now = 1000000000;
    // Renders n full blocks, each at the current scripted time, then advances the clock by step.
    auto renders = [&](int n, UInt64 step) {
        for (int i = 0; i < n; ++i) {
            ScriptHostClock(now);
            ASSERT_EQ(noErr, render());
            now += step;
        }
    };
    // Five estimates of 44100, one of the current rate, then five of 44100 again: no change.
    renders(26, kSlowStep);
    // The estimate at call 31 spans one slow and four steady steps, 54.3 ms, about 47170 frames a
    // second. That snaps to 48000, the current rate, and so breaks the run of five.
    renders(5, kSteadyStep);
    // The next five estimates, at calls 36 to 56, are 44100 again, but a run of five is not
    // enough.
    renders(25, kSlowStep);
    EXPECT_EQ(48000.0, sampleRate());
    renders(5, kSlowStep);
    EXPECT_EQ(44100.0, sampleRate());

    // Offline the estimate stays reset, whatever the clock says.
    ASSERT_EQ(noErr, set(kAudioUnitProperty_OfflineRender, kGlobal, 0, UInt32{1}));
    // While offline, even a hundred steady renders leave the rate where it is.
    renders(100, kSteadyStep);
    EXPECT_EQ(44100.0, sampleRate());
    ASSERT_EQ(noErr, set(kAudioUnitProperty_OfflineRender, kGlobal, 0, UInt32{0}));
    // After offline ends, 30 renders are one short: as in the previous test, the sixth estimate
    // comes on the 31st render.
    renders(30, kSteadyStep);
    EXPECT_EQ(44100.0, sampleRate());
    renders(1, kSteadyStep);
    EXPECT_EQ(48000.0, sampleRate());
}

TEST(MidiFXEstimate, SnapsToTheNearestHostRate) {
    struct Case {
        double rate;
        double snapped;
    };
    // 46050 and 46051 mark the boundary between 44100 and 48000; above 250000 no host rate matches
    // and the result is 0.
    const Case cases[] = {{44137.9, 44100}, {46000, 44100},   {46050, 44100}, {46051, 48000}, {70000, 88200},
                          {94000, 96000},   {250000, 192000}, {250001, 0},    {1e12, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.snapped, IPlugAUMIDIFX::SnapSampleRate(c.rate)) << c.rate;
}

TEST(MidiFXLayout, TagsByChannelCount) {
    // The expected tags carry the channel count in their low 16 bits; three channels give
    // 0xFFFF0000.
    EXPECT_EQ(static_cast<AudioChannelLayoutTag>(100 << 16 | 1), IPlugAUMIDIFX::GetTagForNumChannels(1));
    EXPECT_EQ(static_cast<AudioChannelLayoutTag>(101 << 16 | 2), IPlugAUMIDIFX::GetTagForNumChannels(2));
    EXPECT_EQ(0xFFFF0000u, IPlugAUMIDIFX::GetTagForNumChannels(3));
}

TEST_F(MidiFXWithoutMidi, RefusesTheMidiPropertiesAsAnUnknownSelector) {
    CFArrayRef names = nullptr;
    // Without MIDI output, both MIDI properties are answered as an unknown selector, while setting
    // the callback is refused as an invalid property.
    EXPECT_EQ(badComponentSelector, get(kAudioUnitProperty_MIDIOutputCallbackInfo, kGlobal, 0, &names));
    UInt32 size = 0;
    Boolean writable = false;
    EXPECT_EQ(badComponentSelector, AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_MIDIOutputCallback,
                                                             kGlobal, 0, &size, &writable));
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, setCallback(true));
}

TEST_F(MidiFXWithoutMidi, HandsSystemExclusiveOnAndKeepsTheStateChunk) {
    const UInt8 sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    ASSERT_EQ(noErr, MusicDeviceSysEx(unit, sysex, sizeof sysex));
    // A null buffer is ignored: only the first call reaches ProcessSysEx.
    ASSERT_EQ(noErr, MusicDeviceSysEx(unit, nullptr, 4));
    ASSERT_EQ(1u, fx()->sysexes.size());
    // The pointers themselves are compared: the message points into the caller's buffer, with
    // offset 0.
    EXPECT_EQ(sysex, fx()->sysexes[0].mData);
    EXPECT_EQ(6, fx()->sysexes[0].mSize);
    EXPECT_EQ(0, fx()->sysexes[0].mOffset);
    // SendSysEx reports false for this plug-in, with no callback set.
    EXPECT_FALSE(fx()->SendSysEx(&fx()->sysexes[0]));

    // Told once at open, once for the host identifier.
    EXPECT_EQ(1, fx()->hostIdentified);
    AUHostIdentifier host{CFSTR("Some Host"), {0, 0, 0x21, 2}};
    ASSERT_EQ(noErr, set(kAudioUnitProperty_AUHostIdentifier, kGlobal, 0, host));
    EXPECT_EQ(2, fx()->hostIdentified);

    // The chunk, though the plug-in keeps none.
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ClassInfo, kGlobal, 0, &state));
    CFDataRef data =
        static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("data")));
    ASSERT_NE(nullptr, data);
    // The chunk's data entry holds the four bytes SerializeState wrote, in the same byte order.
    ASSERT_EQ(4, CFDataGetLength(data));
    int marker = 0;
    std::memcpy(&marker, CFDataGetBytePtr(data), sizeof marker);
    EXPECT_EQ(0x51554C4F, marker);
    CFRelease(state);

    CFStringRef name = nullptr;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ElementName, kInput, 1, &name));
    // NoMidiFX names input 1 where Halvo leaves it empty, and its output name carries no number.
    EXPECT_EQ("aux input", Text(name));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ElementName, kOutput, 0, &name));
    EXPECT_EQ("output", Text(name));
}

} // namespace
