// Properties through AudioUnitGetPropertyInfo, AudioUnitGetProperty and AudioUnitSetProperty:
// sizes, scopes, values, the checks of what a host passes in, and who owns what comes back.
#include "AUFixture.h"

#include "IGraphicsLinux.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Properties = AUFixture;

// Converts a CFString to std::string through a 256-byte UTF-8 buffer, which is enough for the
// short texts these tests compare.
std::string text(CFStringRef s) {
    char buf[256] = "";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    return buf;
}

// Short names for the three scopes the tests use; scope 3 appears as a bare number wherever a
// scope outside these is meant.
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
constexpr AudioUnitScope kInput = kAudioUnitScope_Input;
constexpr AudioUnitScope kOutput = kAudioUnitScope_Output;

TEST_F(Properties, InfoAnswersSizeAndWritableFlagPerIdAndScope) {
    struct Case {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus status;
        UInt32 size;
        bool writable;
    };
    // Expected status, size and writability per id, scope and element. MakeConnection and
    // SetRenderCallback exist only on the input scope at element 0. The parameter list on the
    // input scope answers with size 0. ParameterInfo refuses element kParams. FastDispatch refuses
    // an unknown selector with an element error, not a property error. StreamFormat takes any
    // element in the global scope but refuses element 1 on input or output and refuses scope 3.
    // ElementCount answers even for scope 3.
    const Case cases[] = {
        {kAudioUnitProperty_ClassInfo, kOutput, 0, noErr, 8, true},
        {kAudioUnitProperty_MakeConnection, kInput, 0, noErr, 16, true},
        {kAudioUnitProperty_MakeConnection, kOutput, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_SampleRate, kInput, 3, noErr, 8, true},
        {kAudioUnitProperty_ParameterList, kGlobal, 0, noErr, 4 * TestPlugAU::kHostParams, false},
        {kAudioUnitProperty_ParameterList, kInput, 0, noErr, 0, false},
        {kAudioUnitProperty_ParameterInfo, kGlobal, TestPlugAU::kHiddenB, noErr, 104, false},
        {kAudioUnitProperty_ParameterInfo, kGlobal, TestPlugAU::kParams, kAudioUnitErr_InvalidProperty, 0,
         false},
        {kAudioUnitProperty_ParameterInfo, kOutput, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_FastDispatch, kGlobal, kAudioUnitRenderSelect, noErr, 8, false},
        {kAudioUnitProperty_FastDispatch, kGlobal, 3, kAudioUnitErr_InvalidElement, 0, false},
        {kAudioUnitProperty_StreamFormat, kGlobal, 7, noErr, 40, true},
        {kAudioUnitProperty_StreamFormat, kInput, 0, noErr, 40, true},
        {kAudioUnitProperty_StreamFormat, kInput, 1, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_StreamFormat, kOutput, 1, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_StreamFormat, 3, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_ElementCount, 3, 0, noErr, 4, false},
        {kAudioUnitProperty_Latency, kGlobal, 0, noErr, 8, false},
        {kAudioUnitProperty_Latency, kOutput, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_SupportedNumChannels, kGlobal, 0, noErr, 4, false},
        {kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, noErr, 4, true},
        {kAudioUnitProperty_ParameterValueStrings, kGlobal, TestPlugAU::kMode, noErr, 8, false},
        {kAudioUnitProperty_ParameterValueStrings, kGlobal, TestPlugAU::kGain, kAudioUnitErr_InvalidProperty,
         0, false},
        {kAudioUnitProperty_GetUIComponentList, kGlobal, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_TailTime, kGlobal, 0, noErr, 8, false},
        {kAudioUnitProperty_BypassEffect, kGlobal, 0, noErr, 4, true},
        {kAudioUnitProperty_LastRenderError, kGlobal, 0, noErr, 4, false},
        {kAudioUnitProperty_SetRenderCallback, kInput, 0, noErr, 16, true},
        {kAudioUnitProperty_SetRenderCallback, kInput, 1, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_FactoryPresets, kGlobal, 0, noErr, 8, false},
        {kAudioUnitProperty_HostCallbacks, kGlobal, 0, noErr, 40, true},
        {kAudioUnitProperty_CurrentPreset, kOutput, 0, noErr, 16, true},
        {kAudioUnitProperty_PresentPreset, kGlobal, 0, noErr, 16, true},
        {kAudioUnitProperty_CocoaUI, kGlobal, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_ParameterStringFromValue, kGlobal, 0, noErr, 24, false},
        {kAudioUnitProperty_ParameterIDName, kGlobal, 0, noErr, 16, false},
        {kAudioUnitProperty_ParameterValueFromString, kGlobal, 0, noErr, 24, false},
        {kAudioUnitProperty_MIDIOutputCallbackInfo, kGlobal, 0, noErr, 8, false},
        {kAudioUnitProperty_MIDIOutputCallback, kGlobal, 0, noErr, 16, true},
        {kMusicDeviceProperty_InstrumentCount, kGlobal, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {kAudioUnitProperty_AUHostIdentifier, kGlobal, 0, kAudioUnitErr_InvalidProperty, 0, false},
        {9999, kGlobal, 0, kAudioUnitErr_InvalidProperty, 0, false},
    };
    for (const Case& c : cases) {
        // Sentinels that no correct answer holds, so an answer that skipped writing would show.
        UInt32 size = 12345;
        Boolean writable = 7;
        EXPECT_EQ(c.status, AudioUnitGetPropertyInfo(unit, c.id, c.scope, c.element, &size, &writable))
            << "id " << c.id << " scope " << c.scope << " element " << c.element;
        // On an error the outputs are not checked.
        if (c.status != noErr) continue;
        EXPECT_EQ(c.size, size) << "id " << c.id;
        EXPECT_EQ(c.writable, writable != 0) << "id " << c.id;
    }
}

TEST_F(Properties, ValuesOfTheUnitAndItsBuses) {
    UInt32 count = 0;
    for (AudioUnitScope scope : {kGlobal, kInput, kOutput}) {
        // Each of the three scopes has one element; scope 3 reports zero.
        ASSERT_EQ(noErr, get(kAudioUnitProperty_ElementCount, scope, 0, &count));
        EXPECT_EQ(1u, count) << scope;
    }
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ElementCount, 3, 0, &count));
    EXPECT_EQ(0u, count);

    AudioStreamBasicDescription format{};
    // Default output format: 44100 Hz linear PCM, two channels of 32 bits. Bytes per frame and per
    // packet are 4, the size of one channel's sample rather than of both channels.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_StreamFormat, kOutput, 0, &format));
    EXPECT_EQ(44100.0, format.mSampleRate);
    EXPECT_EQ(static_cast<UInt32>(kAudioFormatLinearPCM), format.mFormatID);
    EXPECT_EQ(41u, format.mFormatFlags);
    EXPECT_EQ(4u, format.mBytesPerPacket);
    EXPECT_EQ(1u, format.mFramesPerPacket);
    EXPECT_EQ(4u, format.mBytesPerFrame);
    EXPECT_EQ(2u, format.mChannelsPerFrame);
    EXPECT_EQ(32u, format.mBitsPerChannel);

    AUChannelInfo pair{};
    ASSERT_EQ(noErr, get(kAudioUnitProperty_SupportedNumChannels, kGlobal, 0, &pair));
    EXPECT_EQ(2, pair.inChannels);
    EXPECT_EQ(2, pair.outChannels);

    UInt32 frames = 0;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, &frames));
    EXPECT_EQ(1024u, frames);
    Float64 seconds = -1;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_Latency, kGlobal, 0, &seconds));
    EXPECT_EQ(0.0, seconds);
    OSStatus lastError = 1;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_LastRenderError, kGlobal, 0, &lastError));
    EXPECT_EQ(noErr, lastError);

    // Each of the three selectors answers with a non-null function pointer.
    for (AudioUnitElement element :
         {kAudioUnitRenderSelect, kAudioUnitSetParameterSelect, kAudioUnitGetParameterSelect}) {
        void* proc = nullptr;
        ASSERT_EQ(noErr, get(kAudioUnitProperty_FastDispatch, kGlobal, element, &proc));
        EXPECT_NE(nullptr, proc) << element;
    }
    // Write-only properties hand nothing out.
    AudioUnitConnection connection{};
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(kAudioUnitProperty_MakeConnection, kInput, 0, &connection));
}

TEST_F(Properties, ParameterListHasOneIdPerHostVisibleParameter) {
    // Pre-filled with 99 so any id the call did not write stays visible.
    std::vector<AudioUnitParameterID> ids(TestPlugAU::kHostParams, 99);
    UInt32 size = 0;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ParameterList, kGlobal, 0, ids.data(),
                         4 * TestPlugAU::kHostParams, &size));
    EXPECT_EQ(4u * TestPlugAU::kHostParams, size);
    EXPECT_EQ((std::vector<AudioUnitParameterID>{0, 1, 2, 3}), ids);
    // A buffer that holds three of the four ids gets none.
    std::vector<AudioUnitParameterID> shortList(4, 99);
    // The refusal is InvalidPropertyValue, and the untouched 99s show that the size is checked
    // before anything is written.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              get(kAudioUnitProperty_ParameterList, kGlobal, 0, shortList.data(), 12));
    EXPECT_EQ((std::vector<AudioUnitParameterID>(4, 99)), shortList);
}

TEST_F(Properties, ParameterInfoGivesUnitRangeDefaultAndAReleasedName) {
    struct Case {
        AudioUnitElement id;
        const char* name;
        AudioUnitParameterUnit unitKind;
        const char* unitName;
        float min, max, def;
    };
    // Only the custom-unit gain carries a unit name; the others leave unitName null. Offset's
    // range is -12 to 12 with a default of 3.
    const Case cases[] = {
        {TestPlugAU::kGain, "Gain", kAudioUnitParameterUnit_CustomUnit, "dB", -70, 12, 0},
        {TestPlugAU::kMode, "Mode", kAudioUnitParameterUnit_Indexed, nullptr, 0, 2, 1},
        {TestPlugAU::kActive, "Active", kAudioUnitParameterUnit_Boolean, nullptr, 0, 1, 1},
        {TestPlugAU::kOffset, "Offset", kAudioUnitParameterUnit_Indexed, nullptr, -12, 12, 3},
        {TestPlugAU::kHiddenA, "Hidden A", kAudioUnitParameterUnit_Generic, nullptr, 0, 1, 0.5f},
    };
    for (const Case& c : cases) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(noErr, get(kAudioUnitProperty_ParameterInfo, kGlobal, c.id, &info)) << c.name;
        EXPECT_STREQ(c.name, info.name);
        EXPECT_EQ(c.name, text(info.cfNameString));
        // Every listed parameter gets the same flags word.
        EXPECT_EQ(0xC8000010u, info.flags) << c.name;
        EXPECT_EQ(c.unitKind, info.unit) << c.name;
        if (c.unitName)
            EXPECT_EQ(c.unitName, text(info.unitName)) << c.name;
        else
            EXPECT_EQ(nullptr, info.unitName) << c.name;
        EXPECT_EQ(c.min, info.minValue) << c.name;
        EXPECT_EQ(c.max, info.maxValue) << c.name;
        EXPECT_EQ(c.def, info.defaultValue) << c.name;
        // The caller owns cfNameString and releases it on each pass.
        CFRelease(info.cfNameString);
    }
}

TEST_F(Properties, ValueStringsAreTheDisplayTextsInOrder) {
    CFArrayRef texts = nullptr;
    // Mode has three display texts, the first Up and the last Random; the array is the caller's to
    // release.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_ParameterValueStrings, kGlobal, TestPlugAU::kMode, &texts));
    ASSERT_EQ(3, CFArrayGetCount(texts));
    EXPECT_EQ("Up", text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(texts, 0))));
    EXPECT_EQ("Random", text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(texts, 2))));
    CFRelease(texts);
    UInt32 size = 99;
    texts = nullptr;
    // Gain has no display texts, so the call is refused and texts stays null.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              get(kAudioUnitProperty_ParameterValueStrings, kGlobal, TestPlugAU::kGain, &texts, 8, &size));
    EXPECT_EQ(nullptr, texts);
}

TEST_F(Properties, ParameterTextsConvertBothWays) {
    // Asks for the display text of a value and returns it, or returns error plus the status. A
    // returned string is released here because the caller owns it.
    auto fromValue = [this](AudioUnitParameterID id, const float* value) {
        AudioUnitParameterStringFromValue request{id, value, nullptr};
        OSStatus status = get(kAudioUnitProperty_ParameterStringFromValue, kGlobal, 0, &request);
        std::string s = status == noErr ? text(request.outString) : "error " + std::to_string(status);
        if (status == noErr) CFRelease(request.outString);
        return s;
    };
    const float gain = -6.0f, mode = 2.0f, offset = 5.0f;
    EXPECT_EQ("-6.0", fromValue(TestPlugAU::kGain, &gain));
    EXPECT_EQ("Random", fromValue(TestPlugAU::kMode, &mode));
    // Offset's text is the value negated: 5 shows as -5. With no value given the answer is -3, the
    // negated default of 3.
    EXPECT_EQ("-5", fromValue(TestPlugAU::kOffset, &offset));
    EXPECT_EQ("-3", fromValue(TestPlugAU::kOffset, nullptr));
    // An id equal to kParams gets an error status instead of a text.
    EXPECT_EQ("error -10879", fromValue(TestPlugAU::kParams, nullptr));

    // Seeds outValue with 42 so that a refused conversion shows the value left untouched.
    auto toValue = [this](AudioUnitParameterID id, const char* s, float* out) {
        CFStringRef in = CFStringCreateWithCString(kCFAllocatorDefault, s, kCFStringEncodingUTF8);
        AudioUnitParameterValueFromString request{id, in, 42.0f};
        OSStatus status = get(kAudioUnitProperty_ParameterValueFromString, kGlobal, 0, &request);
        *out = request.outValue;
        CFRelease(in);
        return status;
    };
    float value = 0;
    EXPECT_EQ(noErr, toValue(TestPlugAU::kMode, "Down", &value));
    EXPECT_EQ(1.0f, value);
    // Text that is not one of Mode's display texts is refused, and outValue keeps the seed of 42.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, toValue(TestPlugAU::kMode, "Sideways", &value));
    EXPECT_EQ(42.0f, value);
    // The reverse conversion also negates for Offset: -5 gives 5.
    EXPECT_EQ(noErr, toValue(TestPlugAU::kOffset, "-5", &value));
    EXPECT_EQ(5.0f, value);
    EXPECT_EQ(noErr, toValue(TestPlugAU::kGain, "-3.5", &value));
    EXPECT_EQ(-3.5f, value);
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, toValue(TestPlugAU::kParams, "1", &value));

    struct NameCase {
        SInt32 length;
        const char* name;
    };
    // Lengths of -1 and -7, and a length longer than the name, all give the whole name; 3 cuts it
    // to Off, and 0 gives an empty name.
    for (const NameCase& c : {NameCase{-1, "Offset"}, NameCase{3, "Off"}, NameCase{0, ""},
                              NameCase{-7, "Offset"}, NameCase{100, "Offset"}}) {
        AudioUnitParameterNameInfo request{TestPlugAU::kOffset, c.length, nullptr};
        ASSERT_EQ(noErr, get(kAudioUnitProperty_ParameterIDName, kGlobal, 0, &request));
        EXPECT_EQ(c.name, text(request.outName)) << c.length;
        // Each returned name is released by the caller.
        CFRelease(request.outName);
    }
}

TEST_F(Properties, PresetsAreListedAndSelected) {
    CFArrayRef presets = nullptr;
    // There are two factory presets; the one numbered 1 is named Loud.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_FactoryPresets, kGlobal, 0, &presets));
    ASSERT_EQ(2, CFArrayGetCount(presets));
    const AUPreset* second = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, 1));
    EXPECT_EQ(1, second->presetNumber);
    EXPECT_EQ("Loud", text(second->presetName));
    CFRelease(presets);

    // Selecting preset 1 loads its values, so gain becomes 6. CurrentPreset then reports number 1
    // with a name the caller must release.
    EXPECT_EQ(noErr, set(kAudioUnitProperty_PresentPreset, kGlobal, 0, AUPreset{1, nullptr}));
    EXPECT_EQ(6.0, plug->GetParam(TestPlugAU::kGain)->Value());
    AUPreset current{};
    ASSERT_EQ(noErr, get(kAudioUnitProperty_CurrentPreset, kGlobal, 0, &current));
    EXPECT_EQ(1, current.presetNumber);
    EXPECT_EQ("Loud", text(current.presetName));
    CFRelease(current.presetName);
    // A preset that does not exist is still answered with 0.
    EXPECT_EQ(noErr, set(kAudioUnitProperty_CurrentPreset, kGlobal, 0, AUPreset{7, nullptr}));
    // The unknown number 7 leaves the current index at 1.
    EXPECT_EQ(1, plug->GetCurrentPresetIdx());
}

TEST_F(Properties, MidiOutputCallbackIsListedAndIgnored) {
    CFArrayRef names = nullptr;
    // One stream name is listed, and setting a callback record is accepted.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_MIDIOutputCallbackInfo, kGlobal, 0, &names));
    ASSERT_EQ(1, CFArrayGetCount(names));
    EXPECT_EQ("Default Stream", text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(names, 0))));
    CFRelease(names);
    EXPECT_EQ(noErr, set(kAudioUnitProperty_MIDIOutputCallback, kGlobal, 0, AUMIDIOutputCallbackStruct{}));
}

TEST_F(Properties, ShortOrMissingDataIsRefusedBeforeAnythingIsReadOrWritten) {
    // Static so the capture-less lambda can count through it; it is reset here because the static
    // outlives each run of the test.
    static int calls;
    calls = 0;
    auto listener = [](void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) { ++calls; };
    for (AudioUnitPropertyID id : {0u, 1u, 2u, 8u, 14u, 21u, 23u, 27u, 28u, 36u, 46u})
        ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, id, listener, nullptr));

    struct SetCase {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        UInt32 size;
    };
    // Each size is below what its property needs. Every such set, and every set with null data,
    // must be refused with a value error before any listener runs, so calls stays 0 and the rate
    // stays 44100.
    const SetCase sets[] = {{0, kGlobal, 7},  {1, kInput, 15},  {2, kGlobal, 4}, {8, kOutput, 39},
                            {14, kGlobal, 2}, {21, kGlobal, 3}, {23, kInput, 8}, {28, kGlobal, 15},
                            {36, kGlobal, 8}, {46, kGlobal, 12}};
    unsigned char junk[64];
    std::memset(junk, 0xAB, sizeof junk);
    for (const SetCase& c : sets) {
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  AudioUnitSetProperty(unit, c.id, c.scope, 0, junk, c.size))
            << "short set of " << c.id;
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  AudioUnitSetProperty(unit, c.id, c.scope, 0, nullptr, 64))
            << "null set of " << c.id;
    }
    // Id 27 has a listener but no short case; here only a null pointer with size 40 is tried.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, AudioUnitSetProperty(unit, 27, kGlobal, 0, nullptr, 40));
    EXPECT_EQ(0, calls);
    EXPECT_EQ(44100.0, plug->GetSampleRate());

    struct GetCase {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        UInt32 size;
    };
    // A get with too small a buffer is refused, the size stays as passed, and the buffer's 0xCD
    // fill is untouched.
    for (const GetCase& c :
         {GetCase{2, kGlobal, 7}, GetCase{8, kOutput, 39}, GetCase{4, kGlobal, 103}, GetCase{13, kGlobal, 3},
          GetCase{14, kGlobal, 3}, GetCase{24, kGlobal, 4}, GetCase{33, kGlobal, 16}}) {
        unsigned char out[128];
        std::memset(out, 0xCD, sizeof out);
        UInt32 size = c.size;
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  AudioUnitGetProperty(unit, c.id, c.scope, 0, out, &size))
            << "short get of " << c.id;
        EXPECT_EQ(c.size, size);
        for (unsigned char b : out)
            ASSERT_EQ(0xCD, b) << "get of " << c.id << " wrote into a short buffer";
    }
    // A null size pointer is a parameter error, distinct from the property errors above.
    EXPECT_EQ(kAudio_ParamError, AudioUnitGetProperty(unit, 2, kGlobal, 0, junk, nullptr));
    // Data null only asks the size.
    UInt32 size = 0;
    EXPECT_EQ(noErr,
              AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kGlobal, 0, nullptr, &size));
    // Four host-visible parameters at four bytes each give 16.
    EXPECT_EQ(16u, size);
}

TEST_F(Properties, OutOfRangeRatesAndBlockSizesAreRefusedAfterTheListeners) {
    static int calls;
    calls = 0;
    auto listener = [](void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) { ++calls; };
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, 2, listener, nullptr));
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, 14, listener, nullptr));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int expectedCalls = 0;
    // Unlike short data, these values are well formed, so each refused set still runs its listener
    // once and calls climbs by one per value. Zero, negative, NaN and infinite rates are refused,
    // and the rate stays 44100.
    for (double rate : {0.0, -44100.0, nan, inf}) {
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, set(kAudioUnitProperty_SampleRate, kGlobal, 0, rate))
            << rate;
        EXPECT_EQ(++expectedCalls, calls);
    }
    EXPECT_EQ(44100.0, plug->GetSampleRate());
    // Block sizes of 0 and above 65536 are refused; 65536 itself is accepted.
    for (UInt32 frames : {0u, 65537u, 0xFFFFFFFFu}) {
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
                  set(kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, frames))
            << frames;
        EXPECT_EQ(++expectedCalls, calls);
    }
    EXPECT_EQ(1024, plug->GetBlockSize());
    EXPECT_EQ(noErr, set(kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0, UInt32(65536)));
    EXPECT_EQ(65536, plug->GetBlockSize());
    EXPECT_EQ(noErr, set(kAudioUnitProperty_SampleRate, kGlobal, 0, 96000.0));
    EXPECT_EQ(96000.0, plug->GetSampleRate());
}

TEST_F(Properties, StreamFormatsAreCheckedAgainstTheChannelConfiguration) {
    const UInt32 floatOnly = kAudioFormatFlagIsFloat, packedOnly = kAudioFormatFlagIsPacked;
    struct Case {
        const char* name;
        AudioUnitScope scope;
        AudioUnitElement element;
        AudioStreamBasicDescription format;
        OSStatus status;
        int hostChannels; // of the bus afterwards
    };
    // A hostChannels of -1 marks a bus that GetBus does not return. Only two channels are
    // accepted, and a count above the int range such as 0x80000002 is refused too. The float flag
    // or the packed flag alone is enough, but a format with neither, or one that is not linear
    // PCM, is refused. The global scope at element 5 reaches the output bus.
    const Case cases[] = {
        {"stereo output", kOutput, 0, Format(2, 48000), noErr, 2},
        {"stereo through the global scope", kGlobal, 5, Format(2), noErr, 2},
        {"mono output", kOutput, 0, Format(1), kAudioUnitErr_InvalidProperty, 0},
        {"no channels", kOutput, 0, Format(0), kAudioUnitErr_InvalidProperty, 0},
        {"more channels than an int", kOutput, 0, Format(0x80000002u), kAudioUnitErr_InvalidProperty, 0},
        {"float only", kOutput, 0, Format(2, 44100, floatOnly), noErr, 2},
        {"packed only", kOutput, 0, Format(2, 44100, packedOnly), noErr, 2},
        {"neither float nor packed", kOutput, 0, Format(2, 44100, kAudioFormatFlagIsNonInterleaved),
         kAudioUnitErr_InvalidProperty, 0},
        {"not lpcm", kOutput, 0, Format(2, 44100, floatOnly, 0x61616320 /* 'aac ' */),
         kAudioUnitErr_InvalidProperty, 0},
        {"stereo input", kInput, 0, Format(2), noErr, 2},
        {"second output bus", kOutput, 1, Format(2), kAudioUnitErr_InvalidProperty, -1},
    };
    // The channel count is read from the bus GetBus returns after the set; a refused set leaves it
    // at 0.
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, set(kAudioUnitProperty_StreamFormat, c.scope, c.element, c.format)) << c.name;
        const auto* bus = plug->GetBus(c.scope, c.element);
        if (bus)
            EXPECT_EQ(c.hostChannels, bus->mNHostChannels) << c.name;
        else
            EXPECT_EQ(-1, c.hostChannels) << c.name;
    }
}

TEST_F(Properties, AFormatSetsTheSampleRateOnlyWhenItIsARate) {
    ASSERT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(2, 48000)));
    Float64 rate = 0;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_SampleRate, kGlobal, 0, &rate));
    EXPECT_EQ(48000.0, rate);
    // Formats whose rate is zero, negative, NaN or infinite are still accepted with noErr, but the
    // plug keeps 48000 because none of them is taken as a rate.
    for (double bad :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(2, bad)));
        EXPECT_EQ(48000.0, plug->GetSampleRate()) << bad;
    }
    // After those bad rates the unit still initializes.
    EXPECT_EQ(noErr, AudioUnitInitialize(unit));
}

TEST_F(Properties, InitializeFailsAfterARefusedMonoOutputFormat) {
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(1)));
    // The refused mono format leaves the output bus with no channels, so initialization fails with
    // badComponentSelector, the plug stays inactive and no change call is made. Setting stereo
    // afterwards lets it succeed.
    EXPECT_EQ(badComponentSelector, AudioUnitInitialize(unit));
    EXPECT_FALSE(plug->IsActive());
    EXPECT_EQ(0, plug->count("change"));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(2)));
    EXPECT_EQ(noErr, AudioUnitInitialize(unit));
}

TEST_F(Properties, WhileInitializedAFormatMustFitTheOtherSide) {
    ASSERT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kInput, 0, Format(2)));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kOutput, 0, Format(2)));
    ASSERT_EQ(noErr, AudioUnitInitialize(unit));
    // Once the unit is initialized, only a channel count that fits the configuration is legal: 2
    // on output, and 1 on neither side.
    EXPECT_TRUE(plug->CheckLegalIO(kOutput, 0, 2));
    EXPECT_FALSE(plug->CheckLegalIO(kOutput, 0, 1));
    EXPECT_FALSE(plug->CheckLegalIO(kInput, 0, 1));
    // The global scope is the output bus.
    EXPECT_TRUE(plug->CheckLegalIO(kGlobal, 3, 2));
    EXPECT_FALSE(plug->CheckLegalIO(kGlobal, 0, 1));
    // Any element of the global scope returns the output bus, element 9 included.
    EXPECT_EQ(plug->outBuses().Get(0), plug->GetBus(kGlobal, 9));
    // On the output buses, -1 answers 2 host channels and 0 answers -1.
    EXPECT_EQ(2, plug->NHostChannelsConnected(&plug->outBuses(), -1));
    EXPECT_EQ(-1, plug->NHostChannelsConnected(&plug->outBuses(), 0));
}

TEST_F(Properties, HostCallbacksAreCopiedAsFarAsTheHostsRecordReaches) {
    auto beat = [](void*, Float64*, Float64*) -> OSStatus { return noErr; };
    auto location = [](void*, UInt32*, Float32*, UInt32*, Float64*) -> OSStatus { return noErr; };
    auto transport = [](void*, Boolean*, Boolean*, Float64*, Boolean*, Float64*, Float64*) -> OSStatus {
        return noErr;
    };
    int userData = 0;
    // A full record copied with its whole size sets every field.
    HostCallbackInfo full{&userData, beat, location, transport, nullptr};
    ASSERT_EQ(noErr,
              AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kGlobal, 0, &full, sizeof full));
    // The unary plus turns the lambda into the function pointer that the record stores.
    EXPECT_EQ(+transport, plug->hostCallbacks().transportStateProc);
    // An older host's record of two fields: the others are cleared.
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kGlobal, 0, &full, 16));
    EXPECT_EQ(&userData, plug->hostCallbacks().hostUserData);
    EXPECT_EQ(+beat, plug->hostCallbacks().beatAndTempoProc);
    EXPECT_EQ(nullptr, plug->hostCallbacks().musicalTimeLocationProc);
    EXPECT_EQ(nullptr, plug->hostCallbacks().transportStateProc);
    // Host callbacks are refused outside the global scope.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitSetProperty(unit, kAudioUnitProperty_HostCallbacks, kInput, 0, &full, sizeof full));
}

TEST_F(Properties, HostIdentifierSetsHostAndVersionByFieldName) {
    AUHostIdentifier logic{CFSTR("Logic Pro X"), AUNumVersion{}};
    logic.hostVersion.majorRev = 10;
    logic.hostVersion.minorAndBugRev = 0x43;
    logic.hostVersion.stage = 0x80;
    logic.hostVersion.nonRelRev = 7;
    ASSERT_EQ(noErr, set(kAudioUnitProperty_AUHostIdentifier, kGlobal, 0, logic));
    EXPECT_EQ(kHostLogic, plug->GetHost());
    // Worked number: majorRev 10 lands as 0x0A in the third byte and minorAndBugRev 0x43 in the
    // second. Stage and nonRelRev do not appear, which gives 0x000A4300.
    EXPECT_EQ(0x000A4300, plug->GetHostVersionWord());
    AUHostIdentifier nameless{nullptr, AUNumVersion{}};
    ASSERT_EQ(noErr, set(kAudioUnitProperty_AUHostIdentifier, kGlobal, 0, nameless));
    // A record with no name sets the host back to unknown.
    EXPECT_EQ(kHostUnknown, plug->GetHost());
}

TEST(HostLookup, TheMainBundleDecidesTheHostAtConstruction) {
    struct Case {
        const char* mainBundle;
        EHost host;
    };
    // The bundle identifier picks the host when the plug is built; an identifier not in the lookup
    // gives kHostUnknown.
    for (const Case& c : {Case{"com.apple.logic10", kHostLogic}, Case{"com.ableton.live", kHostAbletonLive},
                          Case{"com.example.other", kHostUnknown}, Case{"", kHostUnknown}}) {
        CFBundleSetMainBundleIdentifier(c.mainBundle);
        TestPlugAU plug;
        EXPECT_EQ(c.host, plug.GetHost()) << c.mainBundle;
        // Known from then on, whatever the main bundle says.
        CFBundleSetMainBundleIdentifier("com.steinberg.cubase");
        EXPECT_EQ(c.host, plug.GetHost()) << c.mainBundle;
    }
}

TEST_F(Properties, TheEditorsPropertiesNeedAnEditorAndARegisteredBundle) {
    // Without an editor, both UI properties are refused.
    ComponentDescription ui{};
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(kAudioUnitProperty_GetUIComponentList, kGlobal, 0, &ui));
    AudioUnitCocoaViewInfo view{};
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(kAudioUnitProperty_CocoaUI, kGlobal, 0, &view));

    plug->AttachGraphics(new IGraphicsLinux(plug, 100, 100, 0));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_GetUIComponentList, kGlobal, 0, &ui));
    // The component list names the plug's unique id and maker id with zero flags.
    EXPECT_EQ(0x61757677u, ui.componentType);
    EXPECT_EQ(static_cast<OSType>(TestPlugAU::kUniqueId), ui.componentSubType);
    EXPECT_EQ(static_cast<OSType>(TestPlugAU::kMakerId), ui.componentManufacturer);
    EXPECT_EQ(0u, ui.componentFlags);
    EXPECT_EQ(0u, ui.componentFlagsMask);

    // Even with graphics attached, CocoaUI needs the bundle registered. Unregistering before and
    // after keeps the registry state from carrying over to other tests.
    CFBundleUnregister("com.Halvo.audiounit.Quilo");
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, get(kAudioUnitProperty_CocoaUI, kGlobal, 0, &view));
    CFBundleRegisterFolder("com.Halvo.audiounit.Quilo", "/opt/Quilo.component");
    UInt32 size = 0;
    // The view info is 16 bytes. Its bundle URL, its view class name and the path copied from the
    // URL are all released here.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_CocoaUI, kGlobal, 0, &view, 16, &size));
    EXPECT_EQ(16u, size);
    CFStringRef path = CFURLCopyFileSystemPath(view.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    EXPECT_EQ("/opt/Quilo.component", text(path));
    EXPECT_EQ("Quilo_View_64_au", text(view.mCocoaAUViewClass[0]));
    CFRelease(path);
    CFRelease(view.mCocoaAUViewBundleLocation);
    CFRelease(view.mCocoaAUViewClass[0]);
    CFBundleUnregister("com.Halvo.audiounit.Quilo");
}

TEST_F(Properties, BypassIsStoredAndRead) {
    UInt32 bypassed = 7;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_BypassEffect, kGlobal, 0, &bypassed));
    EXPECT_EQ(0u, bypassed);
    // Any non-zero bypass value reads back as 1, and the set ends with a reset call on the plug.
    ASSERT_EQ(noErr, set(kAudioUnitProperty_BypassEffect, kGlobal, 0, UInt32(5)));
    ASSERT_EQ(noErr, get(kAudioUnitProperty_BypassEffect, kGlobal, 0, &bypassed));
    EXPECT_EQ(1u, bypassed);
    EXPECT_EQ("reset", plug->calls.back());
}

TEST_F(Properties, UnlistedPropertiesAreRefusedAfterTheirListeners) {
    static int calls;
    calls = 0;
    auto listener = [](void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) { ++calls; };
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, 9999, listener, nullptr));
    UInt32 value = 1;
    // The unlisted id runs its listener and is then refused. The parameter list is read-only, so
    // setting it is refused too; no listener is on it, so calls stays at 1.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(9999, kGlobal, 0, value));
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_ParameterList, kGlobal, 0, value));
    EXPECT_EQ(1, calls);
}

} // namespace
