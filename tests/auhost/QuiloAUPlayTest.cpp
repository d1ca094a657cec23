// QuiloAU playing in a host's render loop and keeping its state: the class-info dictionary with
// its refusals, parameters through the entry, the MIDI it sends, and renders on one thread while
// another thread plays, automates, resizes and saves and restores.
#include "AUHost.h"
#include "AUMidiOutput.h"
#include "AUPlayer.h"
#include "IMidiOutput.h"
#include "RestoreDuringRenders.h"
#include "support/StereoBufferList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

RecordingMidiOutput* gRecorder = nullptr;
int gRecorderCapacity = 65536;

std::unique_ptr<IMidiOutput> makeRecorder() {
    auto recorder = std::make_unique<RecordingMidiOutput>(gRecorderCapacity);
    gRecorder = recorder.get();
    return recorder;
}

constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
// The size of the default state chunk, and where the three parameters lie that are saved at
// -1.0 and restored limited to 0.0.
constexpr CFIndex kDefaultStateSize = 462163;
constexpr CFIndex kLimitedOnRestoreAt = 252043;
constexpr CFIndex kLimitedOnRestoreSize = 24;

class QuiloAUPlaying : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(QUILO_AU_LIBRARY)) << host.error();
        liveBefore = CFGetLiveObjectCount();
        AUSetMakeMidiOutput(makeRecorder);
        const OSStatus opened = host.open(AUHost::QuiloDescription(), "com.example.testhost");
        AUSetMakeMidiOutput(nullptr);
        ASSERT_EQ(noErr, opened);
        unit = host.unit();
        ASSERT_NE(nullptr, gRecorder);
        recorder = gRecorder;
    }
    void TearDown() override {
        EXPECT_EQ(noErr, host.close());
        EXPECT_EQ(liveBefore, CFGetLiveObjectCount()) << "CF objects left alive after close";
    }

    std::vector<std::vector<int>> sent() const {
        std::vector<std::vector<int>> bytes;
        for (int i = 0; i < recorder->Count(); ++i) {
            const IMidiMsg& m = recorder->Get(i);
            bytes.push_back({m.mStatus, m.mData1, m.mData2});
        }
        return bytes;
    }

    AUHost host;
    AudioUnit unit = nullptr;
    RecordingMidiOutput* recorder = nullptr;
    long liveBefore = 0;
};

CFDictionaryRef saveState(AudioUnit unit) {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kGlobal, 0, &state, &size));
    return static_cast<CFDictionaryRef>(state);
}

OSStatus restoreState(AudioUnit unit, CFPropertyListRef state) {
    return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kGlobal, 0, &state, sizeof state);
}

CFDataRef dataOf(CFDictionaryRef state) {
    return static_cast<CFDataRef>(CFDictionaryGetValue(state, CFSTR("data")));
}

std::vector<UInt8> bytesOf(CFDictionaryRef state) {
    CFDataRef data = dataOf(state);
    const UInt8* p = CFDataGetBytePtr(data);
    return std::vector<UInt8>(p, p + CFDataGetLength(data));
}

TEST_F(QuiloAUPlaying, TheClassInfoNamesTheUnitAndCarriesTheDefaultState) {
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    CFDictionaryRef state = saveState(unit);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(6, CFDictionaryGetCount(state));
    struct Key {
        const char* name;
        SInt32 value;
    };
    for (const Key& k : {Key{"version", 66052}, Key{"type", 1635085685}, Key{"subtype", 1634889831},
                         Key{"manufacturer", 1212962383}}) {
        SInt32 value = 0;
        CFNumberGetValue(
            static_cast<CFNumberRef>(CFDictionaryGetValue(state, __CFStringMakeConstantString(k.name))),
            kCFNumberSInt32Type, &value);
        EXPECT_EQ(k.value, value) << k.name;
    }
    CFStringRef name = static_cast<CFStringRef>(CFDictionaryGetValue(state, CFSTR("name")));
    ASSERT_EQ(CFStringGetTypeID(), CFGetTypeID(name));
    EXPECT_EQ(0, CFStringGetLength(name));
    EXPECT_EQ(kDefaultStateSize, CFDataGetLength(dataOf(state)));
    CFRelease(state);
}

// Each dictionary is refused before or while its data is read, and the user's state stays byte
// for byte what it was: also when the data is a damaged copy of that state.
TEST_F(QuiloAUPlaying, RefusedDictionariesChangeNothing) {
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    // The user's state: Gate T1 P1 and Rate T2 P4 moved.
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, 29, kGlobal, 0, 60.0f, 0));
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, 140, kGlobal, 0, 5.0f, 0));
    CFDictionaryRef saved = saveState(unit);
    const std::vector<UInt8> before = bytesOf(saved);
    // The chord count lies at bytes 631-634 of the data.
    ASSERT_EQ(std::vector<UInt8>(before.begin() + 631, before.begin() + 635),
              (std::vector<UInt8>{16, 0, 0, 0}));
    auto damaged = [&before](size_t size, SInt32 chordCount) {
        std::vector<UInt8> bytes = before;
        std::memcpy(bytes.data() + 631, &chordCount, sizeof chordCount);
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(size));
    };
    const size_t whole = before.size();
    // The damages of a user's VST3 state that a restore once half applied, in the same chunk: a
    // byte gone (the data stays long enough for the layout only up to its last value), the 16th
    // chord's key count raised to 1, the third setting 2.0.
    auto removed = [&before](size_t at) {
        std::vector<UInt8> bytes = before;
        bytes.erase(bytes.begin() + static_cast<long>(at));
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    };
    auto changedAt = [&before](size_t at, const void* value, size_t n) {
        std::vector<UInt8> bytes = before;
        std::memcpy(bytes.data() + at, value, n);
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    };
    SInt32 keyCount = -1;
    std::memcpy(&keyCount, before.data() + 759, sizeof keyCount);
    ASSERT_EQ(0, keyCount);
    double storedThird = -1.0;
    std::memcpy(&storedThird, before.data() + 8251, sizeof storedThird);
    ASSERT_EQ(0.0, storedThird);
    const SInt32 oneKey = 1;
    const double thirdSetting = 2.0;
    auto withValue = [saved](const char* key, CFTypeRef value) {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
        for (const char* k : {"version", "type", "subtype", "manufacturer", "name", "data"}) {
            CFStringRef cfKey = __CFStringMakeConstantString(k);
            const bool replaced = std::strcmp(k, key) == 0;
            if (!replaced)
                CFDictionarySetValue(copy, cfKey, CFDictionaryGetValue(saved, cfKey));
            else if (value)
                CFDictionarySetValue(copy, cfKey, value);
        }
        if (value) CFRelease(value);
        return copy;
    };
    const SInt32 otherSubtype = 0x61727078; // 'arpx'
    const UInt8 shortChunk[] = {0x00, 0x00, 0x00, 0x06};
    struct Case {
        const char* what;
        std::function<CFMutableDictionaryRef()> make;
    };
    const Case cases[] = {
        {"subtype 'arpx'",
         [&] { return withValue("subtype", CFNumberCreate(nullptr, kCFNumberSInt32Type, &otherSubtype)); }},
        {"no data", [&] { return withValue("data", nullptr); }},
        {"data 00 00 00 06", [&] { return withValue("data", CFDataCreate(nullptr, shortChunk, 4)); }},
        {"data of 2 bytes", [&] { return withValue("data", CFDataCreate(nullptr, shortChunk, 2)); }},
        {"chord count 0x7FFFFFFF", [&] { return withValue("data", damaged(whole, 0x7FFFFFFF)); }},
        {"chord count -1", [&] { return withValue("data", damaged(whole, -1)); }},
        {"chord count 17", [&] { return withValue("data", damaged(whole, 17)); }},
        {"cut to 1,000 bytes", [&] { return withValue("data", damaged(1000, 16)); }},
        {"cut to half", [&] { return withValue("data", damaged(whole / 2, 16)); }},
        {"cut to 100 bytes", [&] { return withValue("data", damaged(100, 16)); }},
        {"the byte at 9264 removed", [&] { return withValue("data", removed(9264)); }},
        {"the byte at 43720 removed", [&] { return withValue("data", removed(43720)); }},
        {"the 16th chord's key count 1",
         [&] { return withValue("data", changedAt(759, &oneKey, sizeof oneKey)); }},
        {"the third setting 2.0",
         [&] { return withValue("data", changedAt(8251, &thirdSetting, sizeof thirdSetting)); }},
        {"type as a string",
         [&] {
             return withValue("type", CFStringCreateWithCString(nullptr, "aumu", kCFStringEncodingUTF8));
         }},
    };
    for (const Case& c : cases) {
        CFMutableDictionaryRef hostile = c.make();
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, restoreState(unit, hostile)) << c.what;
        EXPECT_EQ(1, CFGetRetainCount(hostile)) << c.what;
        CFRelease(hostile);
        CFDictionaryRef after = saveState(unit);
        EXPECT_TRUE(before == bytesOf(after)) << c.what;
        CFRelease(after);
    }
    CFRelease(saved);
}

TEST_F(QuiloAUPlaying, ASecondInstanceTakesTheFirstsState) {
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    CFDictionaryRef first = saveState(unit);
    const ComponentDescription description = AUHost::QuiloDescription();
    AudioUnit second = nullptr;
    ASSERT_EQ(noErr, OpenComponentWithEntry(&description, host.entry(), &second));
    ASSERT_EQ(noErr, AudioUnitInitialize(second));
    ASSERT_EQ(noErr, restoreState(second, first));
    CFDictionaryRef copied = saveState(second);
    const std::vector<UInt8> a = bytesOf(first), b = bytesOf(copied);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const bool limitedOnRestore = i >= static_cast<size_t>(kLimitedOnRestoreAt) &&
                                      i < static_cast<size_t>(kLimitedOnRestoreAt + kLimitedOnRestoreSize);
        if (!limitedOnRestore) {
            ASSERT_EQ(a[i], b[i]) << "byte " << i;
        }
    }
    EXPECT_NE(0, std::memcmp(a.data() + kLimitedOnRestoreAt, b.data() + kLimitedOnRestoreAt,
                             kLimitedOnRestoreSize));
    CFRelease(copied);
    CFRelease(first);
    EXPECT_EQ(noErr, CloseComponent(second));
}

TEST_F(QuiloAUPlaying, ParametersAreLimitedAndScheduledUntilTheFirstError) {
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(noErr, AudioUnitSetParameter(unit, 0, kGlobal, 0, 200.0f, 0));
    ASSERT_EQ(noErr, AudioUnitGetParameter(unit, 0, kGlobal, 0, &value));
    EXPECT_EQ(127.0f, value);
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitSetParameter(unit, 0, kAudioUnitScope_Input, 0, 1.0f, 0));
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitGetParameter(unit, 0, kAudioUnitScope_Input, 0, &value));
    AudioUnitParameterEvent events[3] = {};
    events[0].parameter = 0;
    events[0].eventType = kParameterEvent_Immediate;
    events[0].eventValues.immediate.value = 10.0f;
    events[1].parameter = 0;
    events[1].eventType = kParameterEvent_Ramped;
    events[1].eventValues.ramp.startValue = 50.0f;
    events[1].eventValues.ramp.endValue = 60.0f;
    events[2].scope = kAudioUnitScope_Input;
    events[2].parameter = 0;
    events[2].eventType = kParameterEvent_Immediate;
    events[2].eventValues.immediate.value = 20.0f;
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, AudioUnitScheduleParameters(unit, events, 3));
    ASSERT_EQ(noErr, AudioUnitGetParameter(unit, 0, kGlobal, 0, &value));
    EXPECT_EQ(10.0f, value);
}

std::vector<AudioUnitEvent> drainEvents() {
    std::vector<AudioUnitEvent> events(kAUEventLogCapacity);
    events.resize(AUEventLogDrain(events.data(), kAUEventLogCapacity));
    return events;
}

void mouse(NSView* view, NSEventType type, double x, double y) {
    const NSEvent event{type, NSPoint{x, y}, 1, 0};
    NSViewHandleEvent(view, &event);
}

// The host hears of the editor's changes to the parameters it sees, and of no others: a drag on
// the global volume knob in the view the host opened, and "MIDI output", which a restore sets
// back to the virtual output as the editor would.
TEST_F(QuiloAUPlaying, TheHostHearsTheEditorsChangesOfTheParametersItSees) {
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    const AUCocoaUIBaseClass* viewClass = host.getClass()("Quilo_View_64_au");
    ASSERT_NE(nullptr, viewClass);
    void* factory = viewClass->init();
    NSView* view = viewClass->uiViewForAudioUnit(factory, unit, NSSize{0, 0});
    ASSERT_NE(nullptr, view);
    ASSERT_GT(view->frameSize.height, 200.0);
    drainEvents();

    // The knob's centre in the skin is (764, 158); the view's origin is at its bottom left.
    const double x = 764 + 2, y = view->frameSize.height - 158 - 3;
    mouse(view, NSEventTypeLeftMouseDown, x, y);
    mouse(view, NSEventTypeLeftMouseDragged, x, y + 10);
    mouse(view, NSEventTypeLeftMouseDragged, x, y + 20);
    mouse(view, NSEventTypeLeftMouseUp, x, y + 20);
    // The press reaches the knob before the gesture begins; the drag's values come inside it.
    const std::vector<AudioUnitEvent> events = drainEvents();
    std::vector<AudioUnitEventType> types;
    for (const AudioUnitEvent& e : events)
        types.push_back(e.mEventType);
    const auto begin = std::find(types.begin(), types.end(), kAudioUnitEvent_BeginParameterChangeGesture);
    ASSERT_NE(types.end(), begin);
    EXPECT_EQ(1, std::count(types.begin(), types.end(), kAudioUnitEvent_BeginParameterChangeGesture));
    EXPECT_EQ(1, std::count(types.begin(), types.end(), kAudioUnitEvent_EndParameterChangeGesture));
    EXPECT_EQ(kAudioUnitEvent_EndParameterChangeGesture, types.back());
    EXPECT_GE(std::count(begin, types.end(), kAudioUnitEvent_ParameterValueChange), 2)
        << "each drag step reaches the host";
    for (const AudioUnitEvent& e : events) {
        EXPECT_EQ(unit, e.mArgument.mParameter.mAudioUnit);
        EXPECT_EQ(0u, e.mArgument.mParameter.mParameterID);
        EXPECT_EQ(static_cast<AudioUnitScope>(kGlobal), e.mArgument.mParameter.mScope);
        EXPECT_EQ(0u, e.mArgument.mParameter.mElement);
    }
    AudioUnitParameterValue volume = 0;
    ASSERT_EQ(noErr, AudioUnitGetParameter(unit, 0, kGlobal, 0, &volume));
    EXPECT_GT(volume, 64.0f) << "an upward drag turns the knob up from its default";

    // The host sets "MIDI output" to "Host"; a restore of that state brings the virtual output
    // back through the editor's path, and the host hears nothing of it.
    constexpr AudioUnitParameterID kMidiOutput = 30477;
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, kMidiOutput, kGlobal, 0, 0.0f, 0));
    CFDictionaryRef state = saveState(unit);
    drainEvents();
    ASSERT_EQ(noErr, restoreState(unit, state));
    CFRelease(state);
    AudioUnitParameterValue output = 0;
    ASSERT_EQ(noErr, AudioUnitGetParameter(unit, kMidiOutput, kGlobal, 0, &output));
    EXPECT_EQ(1.0f, output);
    for (const AudioUnitEvent& e : drainEvents())
        EXPECT_NE(kMidiOutput, e.mArgument.mParameter.mParameterID);
    viewClass->release(factory);
}

struct Notified {
    AudioUnitRenderActionFlags flags;
    UInt32 bus;
    UInt32 frames;
};
std::vector<Notified> notified;
OSStatus Notify(void*, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32 bus, UInt32 frames,
                AudioBufferList*) {
    notified.push_back(Notified{*flags, bus, frames});
    return noErr;
}

// Two channels of 512 frames as the host hands them: without data, or its own filled with 1.0f.
struct HostBuffers {
    explicit HostBuffers(bool withData) {
        for (float* channel : data)
            std::fill(channel, channel + 512, 1.0f);
        buffers.set(withData ? data[0] : nullptr, withData ? data[1] : nullptr, 512);
    }
    bool silent() const {
        for (UInt32 c = 0; c < 2; ++c) {
            const float* p = static_cast<const float*>(list.mBuffers[c].mData);
            if (!p) return false;
            for (int s = 0; s < 512; ++s)
                if (p[s] != 0.0f) return false;
        }
        return true;
    }
    StereoBufferList buffers;
    AudioBufferList& list = *buffers.list();
    float data[2][512];
};

// The render contract through the fast-dispatch procedure, with and without an output format
// and with bypass on.
TEST_F(QuiloAUPlaying, RendersAreCheckedAndComeBackSilent) {
    struct Case {
        const char* what;
        bool setFormat;
        bool bypass;
    };
    for (const Case& c : {Case{"format set", true, false}, Case{"no format ever set", false, false},
                          Case{"bypassed", true, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(noErr, host.open(AUHost::QuiloDescription(), "com.example.testhost"));
        unit = host.unit();
        const UInt32 frames = 512;
        ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0,
                                              &frames, sizeof frames));
        if (c.setFormat) {
            const AudioStreamBasicDescription format{44100.0, kAudioFormatLinearPCM, 41, 4, 1, 4, 2, 32, 0};
            ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat,
                                                  kAudioUnitScope_Output, 0, &format, sizeof format));
        }
        const UInt32 bypass = c.bypass;
        ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_BypassEffect, kGlobal, 0, &bypass,
                                              sizeof bypass));
        ASSERT_EQ(noErr, AudioUnitInitialize(unit));
        ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, Notify, nullptr));
        AudioUnitRenderProc render = nullptr;
        UInt32 size = sizeof render;
        ASSERT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_FastDispatch, kGlobal,
                                              kAudioUnitRenderSelect, &render, &size));
        void* storage = GetComponentInstanceStorage(unit);
        notified.clear();
        AudioTimeStamp at{};
        at.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus refused = c.bypass ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidPropertyValue};
        HostBuffers tooLong(true);
        EXPECT_EQ(refused, render(storage, &flags, &at, 0, 513, &tooLong.list));
        AudioTimeStamp noSampleTime{};
        EXPECT_EQ(refused, render(storage, &flags, &noSampleTime, 0, 512, &tooLong.list));
        EXPECT_TRUE(notified.empty());
        for (bool withData : {false, true}) {
            HostBuffers out(withData);
            notified.clear();
            ASSERT_EQ(noErr, render(storage, &flags, &at, 0, 512, &out.list));
            EXPECT_TRUE(out.silent()) << "host buffers " << withData;
            at.mSampleTime += 512;
            if (c.bypass) {
                EXPECT_TRUE(notified.empty());
                continue;
            }
            ASSERT_EQ(2u, notified.size());
            EXPECT_EQ(4u, notified[0].flags);
            EXPECT_EQ(8u, notified[1].flags);
            for (const Notified& n : notified) {
                EXPECT_EQ(0u, n.bus);
                EXPECT_EQ(512u, n.frames);
            }
        }
        EXPECT_EQ(noErr, AudioUnitRemoveRenderNotify(unit, Notify, nullptr));
        EXPECT_EQ(noErr, host.close());
    }
    // The fixture closes what it opened last.
    ASSERT_EQ(noErr, host.open(AUHost::QuiloDescription(), "com.example.testhost"));
}

TEST_F(QuiloAUPlaying, MidiLeavesAtOnceOrWithTheNextRender) {
    AUPlayer player(unit);
    ASSERT_EQ(noErr, player.prepare(44100.0, 512, false));
    recorder->Clear();
    // Controller 7 is not learned: it passes at once.
    ASSERT_EQ(noErr, player.midi(0xB0, 7, 100, 5));
    EXPECT_EQ((std::vector<std::vector<int>>{{0xB0, 7, 100}}), sent());
    // All notes off and a note outside every key area's channel wait for the block.
    ASSERT_EQ(noErr, player.midi(0xB0, 123, 0, 9));
    ASSERT_EQ(noErr, player.midi(0x91, 60, 100, 37));
    EXPECT_EQ(1u, sent().size());
    recorder->Clear();
    ASSERT_EQ(noErr, player.renderNext());
    std::vector<std::vector<int>> expected;
    for (int channel = 0; channel < 16; ++channel)
        expected.push_back({0xB0 | channel, 123, 0});
    expected.push_back({0x91, 60, 100});
    EXPECT_EQ(expected, sent());
}

TEST_F(QuiloAUPlaying, RendersStaySilentAndSendTheArpeggioInAHostsLoop) {
    AUPlayer player(unit);
    ASSERT_EQ(noErr, player.prepare(48000.0, 512));
    AUPlayer::Transport transport;
    transport.playing = true;
    player.setTransport(transport);
    recorder->Clear();
    for (int key : {48, 52, 55})
        ASSERT_EQ(noErr, player.startNote(key, 100));
    // 188 blocks reach sample 96,256: one bar at 120 BPM and the first step of the next.
    while (player.sampleTime() < 96000.0) {
        ASSERT_EQ(noErr, player.renderNext()) << player.sampleTime();
        ASSERT_TRUE(player.lastBlockSilent()) << player.sampleTime();
    }
    int noteOns = 0;
    for (const std::vector<int>& m : sent())
        if ((m[0] & 0xF0) == 0x90 && m[2] > 0) {
            EXPECT_EQ(0x90, m[0]);
            ++noteOns;
        }
    // A sixteenth note per step.
    EXPECT_EQ(17, noteOns);
}

// A restore while the arpeggio plays: renders that come while the restore holds the unit come
// back at once, silent and sending nothing, and the keys released there (MIDI on the render
// thread) are let go with the next render: the arpeggio stops and every note ends.
TEST_F(QuiloAUPlaying, RendersDuringARestoreReturnAtOnceAndTheKeysReleasedThereEndTheirNotes) {
    AUPlayer player(unit);
    ASSERT_EQ(noErr, player.prepare(48000.0, 64));
    AUPlayer::Transport transport;
    transport.playing = true;
    player.setTransport(transport);
    CFDictionaryRef state = saveState(unit);
    ASSERT_NE(nullptr, state);
    for (int key : {48, 52, 55})
        ASSERT_EQ(noErr, player.midi(0x90, static_cast<UInt32>(key), 100));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(noErr, player.renderNext());
    ASSERT_GT(NoteOns(sent()), 0) << "the arpeggio plays before the restore";

    const int sentBefore = recorder->Count();
    int sentDuring = -1;
    const RendersDuringRestore seen = RestoreWhileRendering(unit, player, state, 8, [&] {
        for (int key : {48, 52, 55})
            EXPECT_EQ(noErr, player.midi(0x80, static_cast<UInt32>(key), 0, 10));
        sentDuring = recorder->Count();
    });
    CFRelease(state);
    EXPECT_EQ(noErr, seen.restored);
    ASSERT_TRUE(seen.returnedWhileHeld) << "a render waited for the restore";
    EXPECT_EQ(0, seen.failedRenders);
    EXPECT_EQ(0, seen.noisyBlocks);
    EXPECT_EQ(sentBefore, sentDuring) << "nothing is sent while the restore holds the unit";

    // The next render lets the keys go; a bar later no new note has started and none sounds.
    ASSERT_EQ(noErr, player.renderNext());
    const int noteOnsAfterRelease = NoteOns(sent());
    for (int i = 0; i < 750; ++i)
        ASSERT_EQ(noErr, player.renderNext());
    EXPECT_EQ(noteOnsAfterRelease, NoteOns(sent())) << "the keys released during the restore are up";
    EXPECT_EQ(0, NotesStillSounding(sent())) << "every note that played has ended";
}

// One thread renders 20,000 blocks while the other plays, changes programs, automates, resizes
// and saves and restores; afterwards every note that was sent has been released. Renders that
// find the main thread in the unit answer at once and play nothing, so a key held from the start
// makes sure notes play.
TEST(QuiloAURenderThread, RendersAnswerZeroWhileTheMainThreadChangesEverything) {
    AUHost host;
    ASSERT_TRUE(host.load(QUILO_AU_LIBRARY)) << host.error();
    gRecorderCapacity = 1 << 21;
    AUSetMakeMidiOutput(makeRecorder);
    const OSStatus opened = host.open(AUHost::QuiloDescription(), "com.example.testhost");
    AUSetMakeMidiOutput(nullptr);
    gRecorderCapacity = 65536;
    ASSERT_EQ(noErr, opened);
    RecordingMidiOutput* recorder = gRecorder;
    AUPlayer player(host.unit());
    ASSERT_EQ(noErr, player.prepare(48000.0, 512));
    AUPlayer::Transport transport;
    transport.playing = true;
    transport.tempo = 180.0;
    player.setTransport(transport);
    // The main thread's block sizes replace the buffers the unit lends for a render.
    player.setReadsOutput(false);

    ASSERT_EQ(noErr, player.midi(0x90, 48, 100, 0));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(noErr, player.renderNext(64));

    constexpr int kRenders = 20000;
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> failures{0};
    std::thread renderThread([&] {
        while (!started)
            std::this_thread::yield();
        for (int i = 0; i < kRenders; ++i)
            if (player.renderNext(64) != noErr) failures.fetch_add(1);
        done = true;
    });

    AUPlayer control(host.unit());
    int round = 0;
    while (!done) {
        started = true;
        const int key = 36 + round % 24;
        EXPECT_EQ(noErr, control.midi(0x90, key, 100, round % 64));
        EXPECT_EQ(noErr, control.midi(0x80, key, 0, 63));
        EXPECT_EQ(noErr, control.midi(0xC0, round % 2 ? 0x0D : 0x00, 0));
        const AudioUnitParameterID id = round % 417;
        const float value = static_cast<float>(round % 3);
        EXPECT_EQ(noErr, round % 2 ? control.setParameter(id, value) : control.scheduleParameter(id, value));
        const UInt32 frames = round % 2 ? 1024 : 512;
        EXPECT_EQ(noErr, AudioUnitSetProperty(host.unit(), kAudioUnitProperty_MaximumFramesPerSlice, kGlobal,
                                              0, &frames, sizeof frames));
        if (round % 8 == 0) {
            CFPropertyListRef state = nullptr;
            EXPECT_EQ(noErr, control.save(&state));
            EXPECT_EQ(noErr, control.restore(state));
            CFRelease(state);
        }
        ++round;
    }
    renderThread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(kRenders + 64, player.renders());

    ASSERT_EQ(noErr, control.midi(0x80, 48, 0, 0));
    ASSERT_EQ(noErr, control.midi(0xB0, 123, 0, 0));
    ASSERT_EQ(noErr, player.renderNext(64));
    ASSERT_LT(recorder->Count(), 1 << 21) << "the recorder filled up";
    // Open notes per channel and key: a note-on opens one, a note-off closes one.
    std::vector<int> open(16 * 128, 0);
    int noteOns = 0;
    for (int i = 0; i < recorder->Count(); ++i) {
        const IMidiMsg& m = recorder->Get(i);
        const int kind = m.mStatus >> 4, slot = (m.mStatus & 0x0F) * 128 + (m.mData1 & 127);
        if (kind == 9 && m.mData2 > 0) {
            ++open[slot];
            ++noteOns;
        } else if ((kind == 8 || kind == 9) && open[slot] > 0)
            --open[slot];
    }
    EXPECT_GT(noteOns, 0);
    for (int slot = 0; slot < 16 * 128; ++slot)
        EXPECT_EQ(0, open[slot]) << "channel " << slot / 128 + 1 << " key " << slot % 128;
    AudioUnitUninitialize(host.unit());
    EXPECT_EQ(noErr, host.close());
}

} // namespace
