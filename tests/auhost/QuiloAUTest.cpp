// QuiloAU as a host meets it: loaded with dlopen, opened through Quilo_Entry, and asked what
// the unit checks name, with the refusals of what a host might pass in.
#include "AUHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string text(CFStringRef s) {
    char buf[256] = "";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    return buf;
}

class QuiloAU : public ::testing::Test {
protected:
    void SetUp() override {
        // The CF object count is taken after the library is loaded and before the unit opens, so
        // TearDown's matching check covers only what open and the test create: every CF object a
        // test receives must be released before it ends.
        ASSERT_TRUE(host.load(QUILO_AU_LIBRARY)) << host.error();
        liveBefore = CFGetLiveObjectCount();
        ASSERT_EQ(noErr, host.open(AUHost::QuiloDescription(), "com.example.testhost"));
        unit = host.unit();
    }
    void TearDown() override {
        EXPECT_EQ(noErr, host.close());
        EXPECT_EQ(liveBefore, CFGetLiveObjectCount()) << "CF objects left alive after close";
    }
    // The size passed in is sizeof(T), so the caller's type decides how much room the unit sees;
    // when size is given it receives what the unit wrote back.
    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T* value,
                 UInt32* size = nullptr) {
        UInt32 n = sizeof(T);
        OSStatus status = AudioUnitGetProperty(unit, id, scope, element, value, &n);
        if (size) *size = n;
        return status;
    }
    // sizeof(T) is the size the unit checks, so the value's declared type matters: a Float64
    // literal passes 8 bytes.
    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
        return AudioUnitSetProperty(unit, id, scope, element, &value, sizeof(T));
    }
    // A float, packed, non-interleaved format of 4 bytes per channel sample, with the channel
    // count and rate as given.
    static AudioStreamBasicDescription Format(UInt32 channels, Float64 rate = 48000.0) {
        return AudioStreamBasicDescription{rate,
                                           kAudioFormatLinearPCM,
                                           kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                               kAudioFormatFlagIsNonInterleaved,
                                           4,
                                           1,
                                           4,
                                           channels,
                                           32,
                                           0};
    }

    AUHost host;
    AudioUnit unit = nullptr;
    long liveBefore = 0;
};

constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
constexpr AudioUnitScope kInput = kAudioUnitScope_Input;
constexpr AudioUnitScope kOutput = kAudioUnitScope_Output;

TEST_F(QuiloAU, AnswersTheUnitChecks) {
    EXPECT_EQ(66052, CallComponentVersion(unit));
    // count starts at 9, so the 0 expected for the input scope shows that the unit wrote it.
    UInt32 count = 9;
    for (auto [scope, expected] :
         {std::pair<AudioUnitScope, UInt32>{kGlobal, 1}, {kInput, 0}, {kOutput, 1}}) {
        ASSERT_EQ(noErr, get(kAudioUnitProperty_ElementCount, scope, 0, &count));
        EXPECT_EQ(expected, count) << scope;
    }
    AUChannelInfo pair{};
    UInt32 size = 0;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_SupportedNumChannels, kGlobal, 0, &pair, &size));
    // Four bytes is one channel pair: no inputs and two outputs.
    EXPECT_EQ(4u, size);
    EXPECT_EQ(0, pair.inChannels);
    EXPECT_EQ(2, pair.outChannels);

    AudioStreamBasicDescription format{};
    Boolean writable = false;
    ASSERT_EQ(noErr,
              AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_StreamFormat, kOutput, 0, &size, &writable));
    // 40 bytes is the size of an AudioStreamBasicDescription, and the format is writable on the
    // output scope only; the input scope has none.
    EXPECT_EQ(40u, size);
    EXPECT_TRUE(writable);
    ASSERT_EQ(noErr, get(kAudioUnitProperty_StreamFormat, kOutput, 0, &format));
    EXPECT_EQ(44100.0, format.mSampleRate);
    EXPECT_EQ(0x6C70636Du, format.mFormatID);
    EXPECT_EQ(41u, format.mFormatFlags);
    EXPECT_EQ(2u, format.mChannelsPerFrame);
    EXPECT_EQ(32u, format.mBitsPerChannel);
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(kAudioUnitProperty_StreamFormat, kInput, 0, &format));

    std::vector<AudioUnitParameterID> ids(417);
    // 417 ids of 4 bytes each is 1668 bytes, and the list runs from 0 to 416.
    size = 1668;
    ASSERT_EQ(noErr,
              AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kGlobal, 0, ids.data(), &size));
    EXPECT_EQ(1668u, size);
    EXPECT_EQ(0u, ids.front());
    EXPECT_EQ(416u, ids.back());

    UInt32 frames = 0, instruments = 0;
    // lastError starts at 1 and latency and tail at -1, so each zero checked below was written by
    // the unit.
    OSStatus lastError = 1;
    Float64 latency = -1, tail = -1;
    ASSERT_EQ(noErr, get(kMusicDeviceProperty_InstrumentCount, kGlobal, 0, &instruments));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, &frames));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_Latency, kGlobal, 0, &latency));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_TailTime, kGlobal, 0, &tail));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_LastRenderError, kGlobal, 0, &lastError));
    EXPECT_EQ(1u, instruments);
    EXPECT_EQ(1024u, frames);
    EXPECT_EQ(0.0, latency);
    EXPECT_EQ(0.0, tail);
    EXPECT_EQ(noErr, lastError);

    // These three elements each answer with a procedure, while element 3 is refused as an invalid
    // element.
    for (AudioUnitElement element : {14u, 7u, 6u}) {
        void* proc = nullptr;
        ASSERT_EQ(noErr, get(kAudioUnitProperty_FastDispatch, kGlobal, element, &proc));
        EXPECT_NE(nullptr, proc);
    }
    void* proc = nullptr;
    EXPECT_EQ(kAudioUnitErr_InvalidElement, get(kAudioUnitProperty_FastDispatch, kGlobal, 3, &proc));
    UInt32 anything = 0;
    // An unknown property id is refused as an invalid property.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(9999, kGlobal, 0, &anything));
}

TEST_F(QuiloAU, DescribesItsParameters) {
    struct Case {
        AudioUnitElement id;
        const char* name; // null: only the answer is checked
        OSStatus status;
        AudioUnitParameterUnit unitKind;
        float min, max, def;
    };
    // Ids past the list's last entry, 416, are still described up to 56737; only 56738 is refused.
    const Case cases[] = {
        {0, "Global volume", noErr, kAudioUnitParameterUnit_Generic, 0, 127, 64},
        {25, nullptr, noErr, kAudioUnitParameterUnit_Indexed, 0, 3, 0},
        {417, nullptr, noErr, 0, 0, 0, 0},
        {56737, nullptr, noErr, 0, 0, 0, 0},
        {56738, nullptr, kAudioUnitErr_InvalidProperty, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(c.status, get(kAudioUnitProperty_ParameterInfo, kGlobal, c.id, &info)) << c.id;
        if (c.status != noErr) continue;
        // Every described id carries the same flags.
        EXPECT_EQ(0xC8000010u, info.flags) << c.id;
        // Only ids 0 and 25 have a unit and range filled in their case; the other cases leave them
        // zero.
        if (c.id <= 25) {
            EXPECT_EQ(c.unitKind, info.unit) << c.id;
            EXPECT_EQ(c.min, info.minValue) << c.id;
            EXPECT_EQ(c.max, info.maxValue) << c.id;
            EXPECT_EQ(c.def, info.defaultValue) << c.id;
        }
        if (c.name) {
            EXPECT_EQ(c.name, text(info.cfNameString));
        }
        // The name string comes to the caller to release; keeping it would break TearDown's
        // live-object check.
        CFRelease(info.cfNameString);
    }
    CFArrayRef texts = nullptr;
    // Parameter 25 is indexed from 0 to 3, so it has four value strings, "1" to "4".
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ParameterValueStrings, kGlobal, 25, &texts));
    ASSERT_EQ(4, CFArrayGetCount(texts));
    for (CFIndex i = 0; i < 4; ++i)
        EXPECT_EQ(std::to_string(i + 1), text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(texts, i))));
    CFRelease(texts);
    // size starts at 99 so the 0 checked last shows that the refused info call wrote it.
    UInt32 size = 99;
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              get(kAudioUnitProperty_ParameterValueStrings, kGlobal, 0, &texts, &size));
    Boolean writable = true;
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterValueStrings, kGlobal, 0, &size,
                                       &writable));
    EXPECT_EQ(0u, size);
}

// The library reads the editor's resources from its bundle, so a host finds the editor's view.
TEST_F(QuiloAU, OffersItsEditorsView) {
    AudioUnitCocoaViewInfo view{};
    ComponentDescription ui{};
    ASSERT_EQ(noErr, get(kAudioUnitProperty_CocoaUI, kGlobal, 0, &view));
    // The bundle location and class name from the Cocoa UI answer are released here for the same
    // live-object count.
    CFRelease(view.mCocoaAUViewBundleLocation);
    CFRelease(view.mCocoaAUViewClass[0]);
    EXPECT_EQ(noErr, get(kAudioUnitProperty_GetUIComponentList, kGlobal, 0, &ui));
    // getClass gives a lookup by class name; the factory from init must be released after the view
    // is made.
    const AUCocoaUIBaseClass* viewClass = host.getClass()("Quilo_View_64_au");
    ASSERT_NE(nullptr, viewClass);
    void* factory = viewClass->init();
    EXPECT_NE(nullptr, viewClass->uiViewForAudioUnit(factory, unit, NSSize{0, 0}));
    viewClass->release(factory);
}

TEST_F(QuiloAU, InitializesOnlyWithAStereoOutput) {
    // A mono format is refused, and after that refusal initializing fails too.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(1)));
    EXPECT_EQ(badComponentSelector, AudioUnitInitialize(unit));
    AudioStreamBasicDescription neither = Format(2);
    // Non-interleaved alone, without the float and packed flags, is refused even with two
    // channels.
    neither.mFormatFlags = kAudioFormatFlagIsNonInterleaved;
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_StreamFormat, kOutput, 0, neither));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(2, 48000.0)));
    Float64 rate = 0;
    // Setting the output format carries its rate into the global sample rate.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_SampleRate, kGlobal, 0, &rate));
    EXPECT_EQ(48000.0, rate);
    EXPECT_EQ(noErr, AudioUnitInitialize(unit));
    EXPECT_EQ(noErr, AudioUnitUninitialize(unit));
}

struct Heard {
    void* userData;
    AudioUnitElement element;
    Float64 rateSeen;
};
std::vector<Heard> heard;

// The listener reads the sample rate while it is called, so rateSeen shows whether the change has
// been stored yet.
void Listener(void* userData, AudioUnit unit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement element) {
    Float64 rate = 0;
    UInt32 size = sizeof rate;
    AudioUnitGetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, &size);
    heard.push_back(Heard{userData, element, rate});
}

TEST_F(QuiloAU, ListenersRunOnceBeforeTheChange) {
    heard.clear();
    int A = 0, B = 0;
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_SampleRate, Listener, &A));
    // Both registrations use the same procedure with different user data; only the first, with &A,
    // is called.
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_SampleRate, Listener, &B));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_SampleRate, kGlobal, 0, 96000.0));
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(&A, heard[0].userData);
    EXPECT_EQ(0u, heard[0].element);
    // 44100 is the rate before the set, so the listener runs before the new rate is stored.
    EXPECT_EQ(44100.0, heard[0].rateSeen);
    // A short set is refused before any listener hears of it; a bad rate after.
    const Float64 nan = std::nan("");
    // Four bytes is shorter than a Float64, and this set is refused without any listener call; the
    // full-size NaN at the next set is refused only after the listener has run, so heard grows to
    // 2.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kGlobal, 0, &nan, 4));
    EXPECT_EQ(1u, heard.size());
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, set(kAudioUnitProperty_SampleRate, kGlobal, 0, nan));
    EXPECT_EQ(2u, heard.size());
    ASSERT_EQ(noErr,
              AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_SampleRate, Listener, &A));
}

TEST_F(QuiloAU, PlaysNotesFromTheMusicDeviceSelectors) {
    // Two arguments, pitch 60 and velocity 100; the note id that comes back is the pitch.
    MusicDeviceNoteParams note{2, 60.0f, 100.0f, {}};
    NoteInstanceID id = 0;
    ASSERT_EQ(noErr, MusicDeviceStartNote(unit, 0, 0, &id, 0, &note));
    EXPECT_EQ(60u, id);
    EXPECT_EQ(noErr, MusicDeviceStopNote(unit, 0, id, 0));
    EXPECT_EQ(noErr, MusicDeviceMIDIEvent(unit, 0xB0, 123, 0, 0));
    // A system status byte and a data byte above 127 are both refused as parameter errors.
    EXPECT_EQ(kAudio_ParamError, MusicDeviceMIDIEvent(unit, 0xF0, 0, 0, 0));
    EXPECT_EQ(kAudio_ParamError, MusicDeviceMIDIEvent(unit, 0x90, 200, 100, 0));
}

TEST(QuiloAUHost, TheLibraryRegistersItsBundle) {
    AUHost host;
    ASSERT_TRUE(host.load(QUILO_AU_LIBRARY)) << host.error();
    // The bundle can be found by identifier as soon as the library is loaded, and its folder is a
    // prefix of the library's path ending in QuiloAU.component.
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.Halvo.audiounit.Quilo"));
    ASSERT_NE(nullptr, bundle);
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const std::string folder = text(path);
    EXPECT_EQ(std::string(QUILO_AU_LIBRARY).substr(0, folder.size()), folder);
    EXPECT_EQ("/QuiloAU.component", folder.substr(folder.rfind('/')));
    CFRelease(path);
    CFRelease(url);
}

TEST(QuiloAUHost, TheHostsOrderRunsThrough) {
    AUHost host;
    ASSERT_TRUE(host.load(QUILO_AU_LIBRARY)) << host.error();
    // The count is taken before the whole host order runs, so the order must free everything it
    // creates; steps not marked required may fail without failing the test.
    const long liveBefore = CFGetLiveObjectCount();
    for (const AUHost::Step& step : host.runHostOrder(AUHost::QuiloDescription())) {
        if (step.required) {
            EXPECT_EQ(noErr, step.status) << step.what;
        }
    }
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

} // namespace
