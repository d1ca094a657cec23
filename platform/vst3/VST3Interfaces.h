// Stands in for the VST 3 SDK's interface headers: the interfaces in vtable order, their structs and
// constants, as x86_64 Linux hosts lay them out.
#pragma once

#include "VST3Base.h"

namespace Steinberg {

// ---- Factory

struct PFactoryInfo {
    // Bit flags that are OR-ed into the flags field below. The enum is int32, so each value fits
    // that field without conversion.
    enum FactoryFlags : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 0x1,
        kLicenseCheck = 0x2,
        kComponentNonDiscardable = 0x8,
        kUnicode = 0x10,
    };
    // The three char arrays sit end to end with no padding: 64 + 256 + 128 = 448 bytes. That puts
    // flags at 448, and its 4 bytes give the 452 asserted below.
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};
// These asserts fix the byte layout a host reads. If an array length or the field order changes,
// compilation stops here rather than a host misreading the struct at run time.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
    // The largest int32 value, used as a cardinality that sets no practical limit on instances.
    static constexpr int32 kManyInstances = 0x7FFFFFFF;
    // The asserts show that cid takes 16 bytes, since cardinality starts at offset 16.
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};
// 16 + 4 + 32 + 64 = 116 with no padding. Alignment is 4 because no member is wider than int32.
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);

// Begins with exactly the PClassInfo layout.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    // classFlags starts at 116, exactly where PClassInfo ends. A pointer to this struct can
    // therefore be read as a PClassInfo for its first 116 bytes.
    uint32 classFlags;
    // The later offsets follow from the array sizes: 120 + 128 = 248, 248 + 64 = 312, 312 + 64 =
    // 376, and 376 + 64 = 440 for the whole struct.
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, cardinality) == 16 && offsetof(PClassInfo2, category) == 20 &&
              offsetof(PClassInfo2, name) == 52 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);

// Category and sub-categories stay 8-bit.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    // Each char16 takes two bytes, so this name spans 128 bytes, from 52 to 180. That is why
    // classFlags sits at 180 here but at 116 in PClassInfo2, so the two structs cannot be copied
    // into each other by offset.
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    // Each of the three wide strings takes 128 bytes: 312 to 440, 440 to 568 and 568 to 696, the
    // asserted size.
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
static_assert(offsetof(PClassInfoW, cardinality) == 16 && offsetof(PClassInfoW, category) == 20 &&
              offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    // Declaration order fixes each method's vtable slot. Adding or moving a method shifts every
    // later slot, and derived interfaces such as IPluginFactory2 append their methods after these
    // four.
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid are 16-byte ids, not strings.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

    // A static constexpr member takes no storage in the object, so the iid adds nothing to the
    // vtable or to the object layout.
    static constexpr InterfaceID iid = makeIID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

class IPluginFactory2 : public IPluginFactory {
public:
    // This slot comes after the four IPluginFactory methods, so an IPluginFactory2 pointer still
    // works wherever an IPluginFactory is expected.
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    static constexpr InterfaceID iid = makeIID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    // Appended after getClassInfo2. It takes the PClassInfoW layout, whose name, vendor and
    // version fields are 16-bit text while category stays 8-bit.
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;

    static constexpr InterfaceID iid = makeIID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

// Base of IComponent and IEditController, whose own methods follow initialize and terminate in
// their vtables.
class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    static constexpr InterfaceID iid = makeIID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// ---- Streams

class IBStream : public FUnknown {
public:
    // Values for the mode argument of seek, which takes them as a plain int32.
    enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    // Byte counts are int32 while the positions in seek and tell are int64. One read or write
    // therefore moves at most the int32 range, even when the stream is larger.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;

    static constexpr InterfaceID iid = makeIID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// Derives from FUnknown rather than IBStream, so it is a separate interface with its own iid, not
// an extension of the IBStream vtable.
class ISizeableStream : public FUnknown {
public:
    virtual tresult getStreamSize(int64& size) = 0;
    virtual tresult setStreamSize(int64 size) = 0;

    static constexpr InterfaceID iid = makeIID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

// ---- Editor view

struct ViewRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;
    // Nothing clamps the result, so a rect with right below left yields a negative width. For left
    // 10 and right 810 the width is 800.
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};
// Four int32 edges in the order left, top, right, bottom, 4 bytes each with no padding.
static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4);
static_assert(offsetof(ViewRect, top) == 4 && offsetof(ViewRect, right) == 8 &&
              offsetof(ViewRect, bottom) == 12);

// A FIDString value of the kind that IPlugView::isPlatformTypeSupported and attached take as their
// type argument.
constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// This forward declaration lets IPlugView::setFrame name IPlugFrame before that class is defined
// below it.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    // Twelve pure virtual methods follow FUnknown's, and their order fixes each one's vtable slot.
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    // Takes an IPlugFrame, whose single method resizeView takes back an IPlugView and a ViewRect.
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr InterfaceID iid = makeIID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown {
public:
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr InterfaceID iid = makeIID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    virtual tresult setContentScaleFactor(float factor) = 0;

    static constexpr InterfaceID iid = makeIID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
};

namespace Linux {

using TimerInterval = uint64;
using FileDescriptor = int;

class IEventHandler : public FUnknown {
public:
    // Returns void, unlike most methods here, so the handler reports no tresult to its caller.
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    static constexpr InterfaceID iid = makeIID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class ITimerHandler : public FUnknown {
public:
    // Also returns void. Handlers of this type are passed to IRunLoop::registerTimer together with
    // an interval.
    virtual void onTimer() = 0;

    static constexpr InterfaceID iid = makeIID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// Offered by the host, through the plug frame or the factory's host context.
class IRunLoop : public FUnknown {
public:
    // A handler is registered against a file descriptor, but unregisterEventHandler takes only the
    // handler, not the descriptor.
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    // The interval is a TimerInterval, a uint64 count of milliseconds as the parameter name
    // states.
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr InterfaceID iid = makeIID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

} // namespace Linux

namespace Vst {

using Steinberg::String128;
using Steinberg::TChar;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using TSamples = int64;
using TQuarterNotes = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using CtrlNumber = int16;
using KnobMode = int32;

// kNumMediaTypes equals the number of media types before it, 2, so it can size arrays indexed by
// MediaType.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
// Sample32 is float and Sample64 is double. These two values match the two pointer names in the
// AudioBusBuffers union.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

constexpr uint32 kNoTail = 0;
// The largest uint32, the top of getTailSamples' return range, so no finite tail length below it
// can collide with it.
constexpr uint32 kInfiniteTail = 0xFFFFFFFF;
// kNoParamId is the largest uint32 and lies above kMaxParamId, the largest int32, so it never
// falls inside the range 0 to kMaxParamId.
constexpr ParamID kNoParamId = 0xFFFFFFFF;
constexpr ParamID kMaxParamId = 0x7FFFFFFF;
constexpr UnitID kRootUnitId = 0;
// Both "no" markers are -1, distinct from kRootUnitId 0.
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
constexpr FIDString kEditor = "editor";

namespace SpeakerArr {
constexpr SpeakerArrangement kEmpty = 0;
// Each mask's channel count is its number of set bits. kMono has one, kStereo 0x3 has two,
// k30Music 0x103 three, kAmbi1stOrderACN 0xF00000 four, k50 0x37 five and k51 0x3F six.
constexpr SpeakerArrangement kMono = 1ull << 19;
constexpr SpeakerArrangement kStereo = 0x3;
constexpr SpeakerArrangement k30Music = 0x103;
constexpr SpeakerArrangement kAmbi1stOrderACN = 0xF00000;
constexpr SpeakerArrangement k50 = 0x37;
constexpr SpeakerArrangement k51 = 0x3F;

// A bus's channel count is the number of speakers in its arrangement.
constexpr int32 getChannelCount(SpeakerArrangement arr) {
    // arr &= arr - 1 clears the lowest set bit, so the loop runs once per set bit. For 0x37,
    // binary 110111, it runs five times and returns 5, while kEmpty returns 0 at once. Being
    // constexpr, it counts constant arguments at compile time.
    int32 n = 0;
    for (; arr; arr &= arr - 1)
        ++n;
    return n;
}
} // namespace SpeakerArr

// Each flag is its own bit, from 0x1 to 0x800, so several can be OR-ed into the int32 that
// IComponentHandler::restartComponent takes.
enum RestartFlags : int32 {
    kReloadComponent = 0x1,
    kIoChanged = 0x2,
    kParamValuesChanged = 0x4,
    kLatencyChanged = 0x8,
    kParamTitlesChanged = 0x10,
    kMidiCCAssignmentChanged = 0x20,
    kNoteExpressionChanged = 0x40,
    kIoTitlesChanged = 0x80,
    kPrefetchableSupportChanged = 0x100,
    kRoutingInfoChanged = 0x200,
    kKeyswitchChanged = 0x400,
    kParamIDMappingChanged = 0x800,
};

// MIDI controller numbers beyond the 128 ordinary ones, as CC output events use them.
enum ControllerNumbers : int32 {
    // These values continue past the ordinary controller numbers 0 to 127.
    kAfterTouch = 128,
    kPitchBend = 129,
    // kCountCtrlNumber and kCtrlProgramChange share the value 130, so a switch over this enum can
    // use only one of them as a case label.
    kCountCtrlNumber = 130,
    kCtrlProgramChange = 130,
    kCtrlPolyPressure = 131,
    kCtrlQuarterFrame = 132,
};

// Class categories and flags of the factory's class information.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
// Bits for the classFlags field of PClassInfo2 and PClassInfoW, typed uint32 to match that field.
enum ComponentFlags : uint32 { kDistributable = 0x1, kSimpleModeSupported = 0x2 };

// ---- Buses and component

struct BusInfo {
    // Bits for the flags field at the end of this struct.
    enum BusFlags : uint32 { kDefaultActive = 0x1, kIsControlVoltage = 0x2 };
    MediaType mediaType;
    BusDirection direction;
    // Audio: channels; event: MIDI channels.
    int32 channelCount;
    // name runs from 12 to 268, so a String128 takes 256 bytes, which is 128 two-byte characters.
    String128 name;
    BusType busType;
    uint32 flags;
};
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, direction) == 4 && offsetof(BusInfo, channelCount) == 8 &&
              offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 &&
              offsetof(BusInfo, flags) == 272);

// Three int32 fields, 12 bytes in all, passed by reference in both directions to
// IComponent::getRoutingInfo.
struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12 && alignof(RoutingInfo) == 4);
static_assert(offsetof(RoutingInfo, busIndex) == 4 && offsetof(RoutingInfo, channel) == 8);

class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    // Bus counts and bus info are looked up per pair of media type and direction, and index runs
    // over that pair's buses.
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    static constexpr InterfaceID iid = makeIID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// ---- Processing

struct ProcessSetup {
    // Three int32 fields fill 12 bytes, then 4 bytes of padding place the double sampleRate at 16
    // on its 8-byte alignment, for 24 bytes in all.
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4 &&
              offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
    // 4 bytes of padding follow numChannels so the uint64 silenceFlags starts at 8. With only 64
    // flag bits, channels past index 63 have no bit.
    int32 numChannels;
    // Bit n: channel n is all zeros.
    uint64 silenceFlags;
    // Both members are pointers at offset 16, so the struct holds a single pointer. The name that
    // is read chooses float or double samples, matching kSample32 and kSample64.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct FrameRate {
    enum FrameRateFlags : uint32 { kPullDownRate = 1, kDropRate = 2 };
    uint32 framesPerSecond;
    uint32 flags;
};
static_assert(sizeof(FrameRate) == 8 && alignof(FrameRate) == 4 && offsetof(FrameRate, flags) == 4);

// Two one-byte notes followed by an int16 give 4 bytes with 2-byte alignment.
struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2);
static_assert(offsetof(Chord, rootNote) == 1 && offsetof(Chord, chordMask) == 2);

struct ProcessContext {
    // Bits OR-ed into state. The transport bits sit below bit 8 and the other bits from bit 8 up.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };
    // state takes 4 bytes, followed by 4 bytes of padding before the first double at 8.
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    // Two int32 fields at 80 and 84, then the 4-byte Chord at 88 and smpteOffsetSubframes at 92,
    // keep the struct packed up to FrameRate at 96.
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    // The last field ends at 108, and the struct pads to 112 because its 8-byte alignment needs a
    // multiple of 8.
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(
    offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
    offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
    offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48 &&
    offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64 &&
    offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
    offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88 &&
    offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
    offsetof(ProcessContext, samplesToNextClock) == 104);

// The fields follow declaration order with no padding: two int16 values, then four 4-byte fields,
// giving 2 + 2 + 4 * 4 = 20 bytes.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};
static_assert(sizeof(NoteOnEvent) == 20 && alignof(NoteOnEvent) == 4);
static_assert(offsetof(NoteOnEvent, pitch) == 2 && offsetof(NoteOnEvent, tuning) == 4 &&
              offsetof(NoteOnEvent, velocity) == 8 && offsetof(NoteOnEvent, length) == 12 &&
              offsetof(NoteOnEvent, noteId) == 16);

// The field order differs from NoteOnEvent: velocity sits at 4 here, where NoteOnEvent has tuning,
// so neither struct can be read through the other.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16 && alignof(NoteOffEvent) == 4);
static_assert(offsetof(NoteOffEvent, pitch) == 2 && offsetof(NoteOffEvent, velocity) == 4 &&
              offsetof(NoteOffEvent, noteId) == 8 && offsetof(NoteOffEvent, tuning) == 12);

// Two 4-byte fields, then an 8-byte pointer at 8, give 16 bytes with 8-byte alignment.
struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };
    uint32 size;
    uint32 type;
    const uint8* bytes;
};
static_assert(sizeof(DataEvent) == 16 && alignof(DataEvent) == 8);
static_assert(offsetof(DataEvent, type) == 4 && offsetof(DataEvent, bytes) == 8);

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};
static_assert(sizeof(PolyPressureEvent) == 12 && alignof(PolyPressureEvent) == 4);
static_assert(offsetof(PolyPressureEvent, pitch) == 2 && offsetof(PolyPressureEvent, pressure) == 4 &&
              offsetof(PolyPressureEvent, noteId) == 8);

// noteId sits at 4 beside typeId, so the double value lands on 8 with no padding.
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};
static_assert(sizeof(NoteExpressionValueEvent) == 16 && alignof(NoteExpressionValueEvent) == 8);
static_assert(offsetof(NoteExpressionValueEvent, noteId) == 4 &&
              offsetof(NoteExpressionValueEvent, value) == 8);

// textLen at 8 leaves 4 bytes of padding before the text pointer at 16. At 24 bytes this is the
// largest union member in Event.
struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};
static_assert(sizeof(NoteExpressionTextEvent) == 24 && alignof(NoteExpressionTextEvent) == 8);
static_assert(offsetof(NoteExpressionTextEvent, noteId) == 4 &&
              offsetof(NoteExpressionTextEvent, textLen) == 8 &&
              offsetof(NoteExpressionTextEvent, text) == 16);

// Four 16-bit fields fill exactly 8 bytes, so the text pointer needs no padding.
struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};
static_assert(sizeof(ChordEvent) == 16 && alignof(ChordEvent) == 8);
static_assert(offsetof(ChordEvent, bassNote) == 2 && offsetof(ChordEvent, mask) == 4 &&
              offsetof(ChordEvent, textLen) == 6 && offsetof(ChordEvent, text) == 8);

// Three 16-bit fields use 6 bytes, and 2 bytes of padding put the text pointer at 8.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};
static_assert(sizeof(ScaleEvent) == 16 && alignof(ScaleEvent) == 8);
static_assert(offsetof(ScaleEvent, mask) == 2 && offsetof(ScaleEvent, textLen) == 4 &&
              offsetof(ScaleEvent, text) == 8);

// Every field is one byte and alignment is 1, so the struct sits in the Event union with no
// padding of its own.
struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};
static_assert(sizeof(LegacyMIDICCOutEvent) == 4 && alignof(LegacyMIDICCOutEvent) == 1);
static_assert(offsetof(LegacyMIDICCOutEvent, channel) == 1 && offsetof(LegacyMIDICCOutEvent, value) == 2 &&
              offsetof(LegacyMIDICCOutEvent, value2) == 3);

// 48 bytes: a host copies exactly this many in getEvent.
struct Event {
    // flags is uint16, so only bits 0 to 15 exist; kUserReserved2 is the top bit.
    enum EventFlags : uint16 { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
    // type tells which union member holds the data. kLegacyMIDICCOutEvent takes the largest
    // uint16, 65535, apart from the consecutive values 0 to 7.
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    // flags at 16 and type at 18 end at 20, and 4 bytes of padding put the union at 24 for its
    // 8-byte members.
    uint16 flags;
    uint16 type;
    // The largest member, NoteExpressionTextEvent, is 24 bytes, so 24 + 24 gives the asserted size
    // of 48.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};
static_assert(sizeof(Event) == 48 && alignof(Event) == 8);
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8 &&
              offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24 &&
              offsetof(Event, midiCCOut) == 24);

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    // The event is written into the caller's Event, all 48 bytes of it, and the tresult can report
    // a bad index.
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;

    static constexpr InterfaceID iid = makeIID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    // Each point is a sampleOffset and value pair, both returned through references rather than as
    // a struct.
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    // The index of the new point comes back through the index reference, which leaves the return
    // value free for the result code.
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    static constexpr InterfaceID iid = makeIID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Returns the queue for id and gives its position through index, so the same queue can later
    // be reached with getParameterData.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

    static constexpr InterfaceID iid = makeIID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// Five int32 fields end at 20, and 4 bytes of padding align the first pointer, inputs, at 24.
// Seven 8-byte pointers then run to 80.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4 && offsetof(ProcessData, numSamples) == 8 &&
              offsetof(ProcessData, numInputs) == 12 && offsetof(ProcessData, numOutputs) == 16 &&
              offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64 &&
              offsetof(ProcessData, processContext) == 72);

class IAudioProcessor : public FUnknown {
public:
    // Arrangements arrive as two arrays, each with its own count and one SpeakerArrangement per
    // bus. SpeakerArr::getChannelCount gives each bus's channel count.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // ProcessData is passed by reference, so the argument itself cannot be null.
    virtual tresult process(ProcessData& data) = 0;
    // Returns a count of samples, with kNoTail and kInfiniteTail as its two special values.
    virtual uint32 getTailSamples() = 0;

    static constexpr InterfaceID iid = makeIID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

class IProcessContextRequirements : public FUnknown {
public:
    virtual uint32 getProcessContextRequirements() = 0;

    static constexpr InterfaceID iid = makeIID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

// ---- Edit controller

struct ParameterInfo {
    // Bits OR-ed into flags. kIsProgramChange and kIsBypass sit at bits 15 and 16, apart from the
    // low five.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    // id takes 4 bytes, and the three String128 titles follow at 4, 260 and 516, 256 bytes each
    // with no padding.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // 0 continuous, 1 a toggle, n discrete steps.
    int32 stepCount;
    // stepCount ends at 776, already a multiple of 8, so this double needs no padding. unitId and
    // flags then fill 784 to 792.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);

class IComponentHandler : public FUnknown {
public:
    // beginEdit, performEdit and endEdit all take a ParamID, and only performEdit also carries a
    // normalized value.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    // The int32 flags argument is a mask built from RestartFlags bits.
    virtual tresult restartComponent(int32 flags) = 0;

    static constexpr InterfaceID iid = makeIID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

// Derives from FUnknown, not from IComponentHandler, so its four methods start their own vtable
// after FUnknown's rather than after restartComponent.
class IComponentHandler2 : public FUnknown {
public:
    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;

    static constexpr InterfaceID iid = makeIID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
};

struct IContextMenuItem {
    enum Flags : int32 {
        kIsSeparator = 1 << 0,
        kIsDisabled = 1 << 1,
        kIsChecked = 1 << 2,
        // Group start also sets the disabled bit: 8 | 2 = 10, so a test for kIsDisabled is true on
        // it.
        kIsGroupStart = (1 << 3) | kIsDisabled,
        // Group end also sets the separator bit: 16 | 1 = 17, so a test for kIsSeparator is true
        // on it.
        kIsGroupEnd = (1 << 4) | kIsSeparator,
    };
    // name fills bytes 0 to 256, then tag and flags at 256 and 260 bring the struct to 264 bytes.
    String128 name;
    int32 tag;
    int32 flags;
};
static_assert(sizeof(IContextMenuItem) == 264 && alignof(IContextMenuItem) == 4);
static_assert(offsetof(IContextMenuItem, tag) == 256 && offsetof(IContextMenuItem, flags) == 260);

class IContextMenuTarget : public FUnknown {
public:
    virtual tresult executeMenuItem(int32 tag) = 0;

    static constexpr InterfaceID iid = makeIID(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);
};

class IContextMenu : public FUnknown {
public:
    using Item = IContextMenuItem;
    virtual int32 getItemCount() = 0;
    // The target comes back through a pointer to a pointer, so the caller passes the address of
    // its own IContextMenuTarget* variable.
    virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult popup(UCoord x, UCoord y) = 0;

    static constexpr InterfaceID iid = makeIID(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);
};

class IComponentHandler3 : public FUnknown {
public:
    // The caller releases the menu.
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;

    static constexpr InterfaceID iid = makeIID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
};

// Derives from IPluginBase, so initialize and terminate come before setComponentState in its
// vtable.
class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    // Conversions run both ways per ParamID: normalized to plain here, and plain back to
    // normalized in the next method.
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;

    static constexpr InterfaceID iid = makeIID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

class IEditController2 : public FUnknown {
public:
    virtual tresult setKnobMode(KnobMode mode) = 0;
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;

    static constexpr InterfaceID iid = makeIID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

// ---- Units and programs

struct UnitInfo {
    // Two int32 IDs come before a String128 name running from 8 to 264, with programListId at 264,
    // for 268 bytes in all.
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
static_assert(sizeof(UnitInfo) == 268 && alignof(UnitInfo) == 4);
static_assert(offsetof(UnitInfo, parentUnitId) == 4 && offsetof(UnitInfo, name) == 8 &&
              offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
    // id is followed by name from 4 to 260, then programCount at 260, for 264 bytes.
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264 && alignof(ProgramListInfo) == 4);
static_assert(offsetof(ProgramListInfo, name) == 4 && offsetof(ProgramListInfo, programCount) == 260);

class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CStringA attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    // listOrUnitId is a plain int32. ProgramListID and UnitID are both int32 aliases, so either
    // kind of ID fits.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    static constexpr InterfaceID iid = makeIID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

// ---- Messages between component and controller

class IAttributeList : public FUnknown {
public:
    using AttrID = const char*;
    // Every getter returns its value through a reference, and every method takes an AttrID, a
    // plain C string key.
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // sizeInBytes counts bytes, not characters.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // Returns a pointer and a size by reference instead of copying into a caller's buffer, unlike
    // getString.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

    static constexpr InterfaceID iid = makeIID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

class IMessage : public FUnknown {
public:
    // A message pairs an ID string with an attribute list, which is reached through getAttributes.
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;

    static constexpr InterfaceID iid = makeIID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

class IConnectionPoint : public FUnknown {
public:
    // connect and disconnect take the peer IConnectionPoint, and notify takes an IMessage.
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;

    static constexpr InterfaceID iid = makeIID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

// ---- Host

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    // Unlike IPluginFactory::createInstance, which takes its ids as FIDString, this method takes
    // cid and iid as TUID.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;

    static constexpr InterfaceID iid = makeIID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

} // namespace Vst
} // namespace Steinberg
