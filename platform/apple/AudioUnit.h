// Stand-in for the AudioUnit and AudioToolbox frameworks (version 2 Audio Units, music devices):
// types, selectors, properties, status codes, structures and the host-side calls.
#pragma once

#include "CoreFoundation.h"
#include "CoreServices.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the types, selector numbers, property IDs, status codes and structures that a host and
// an Audio Unit share, and the host-side calls that carry them. Each host call is marshalled into
// the unit's component entry under one of the selector values below. The property, scope and
// element numbers pick what the call acts on, and the structures are the data passed by pointer.
// Events a unit reports go through AUEventListenerNotify into a bounded process-wide log that the
// host drains in order. The C++ size checks at the end fix the byte layouts both sides must agree
// on.
typedef ComponentInstance AudioUnit;
// AudioUnit and AudioComponentInstance name the same ComponentInstance type, so either one can be
// passed to the calls below.
typedef ComponentInstance AudioComponentInstance;
// IDs, scopes, elements, flags, units and format words all share the type UInt32, so values of
// different kinds mix with no compiler warning; only parameter values are Float32.
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;
typedef UInt32 AudioUnitParameterUnit;
typedef UInt32 AudioUnitParameterOptions;
typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;
typedef UInt32 MusicDeviceInstrumentID;
typedef UInt32 MusicDeviceGroupID;
typedef UInt32 NoteInstanceID;

// Global scope addresses the unit as a whole. Input and Output address its buses, and the element
// argument then picks one bus within that scope.
enum { kAudioUnitScope_Global = 0, kAudioUnitScope_Input = 1, kAudioUnitScope_Output = 2 };

// The host calls pass one of these as the selector of the component dispatch, so the unit's entry
// knows which call it is. The numbering skips 8, 12 and 13, and the music-device calls sit in the
// 0x0100 range.
enum {
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitAddRenderNotifySelect = 15,
    kAudioUnitRemoveRenderNotifySelect = 16,
    kAudioUnitScheduleParametersSelect = 17,
    // This matches the listener by both proc and user data, while select 11 takes only a proc.
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
    kMusicDevicePrepareInstrumentSelect = 0x0103,
    kMusicDeviceReleaseInstrumentSelect = 0x0104,
    kMusicDeviceStartNoteSelect = 0x0105,
    kMusicDeviceStopNoteSelect = 0x0106,
    kAudioUnitCarbonViewCreateSelect = 0x0301,
};

// Passed as the id argument of the property calls. Several carry a structure declared below, for
// example ParameterInfo with AudioUnitParameterInfo, StreamFormat with AudioStreamBasicDescription
// and CocoaUI with AudioUnitCocoaViewInfo.
enum {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    // Answered with a procedure pointer of one of the fast-dispatch types declared below, which
    // take the component's storage rather than the unit.
    kAudioUnitProperty_FastDispatch = 5,
    kAudioUnitProperty_CPULoad = 6,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    // Carries an array of AUChannelInfo pairs, so the property size divided by 4 gives the number
    // of pairs.
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_GetUIComponentList = 18,
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    // Carries an AURenderCallbackStruct, the source the unit pulls input from.
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_FactoryPresets = 24,
    // Carries a HostCallbackInfo.
    kAudioUnitProperty_HostCallbacks = 27,
    // Carries an AUPreset, as PresentPreset does.
    kAudioUnitProperty_CurrentPreset = 28,
    kAudioUnitProperty_ElementName = 30,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_SupportedChannelLayoutTags = 32,
    // Carries an AudioUnitParameterStringFromValue; ParameterIDName carries an
    // AudioUnitParameterNameInfo, and ParameterValueFromString carries an
    // AudioUnitParameterValueFromString.
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterIDName = 34,
    kAudioUnitProperty_ParameterClumpName = 35,
    kAudioUnitProperty_PresentPreset = 36,
    kAudioUnitProperty_OfflineRender = 37,
    kAudioUnitProperty_ParameterValueFromString = 38,
    // Carries an AUHostIdentifier. MIDIOutputCallback carries an AUMIDIOutputCallbackStruct.
    kAudioUnitProperty_AUHostIdentifier = 46,
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,
    kAudioUnitProperty_MIDIOutputCallback = 48,
    kMusicDeviceProperty_InstrumentCount = 1000,
};

// Failures are negative. AUEventListenerNotify returns kAudio_ParamError for a null event.
enum {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudio_ParamError = -50,
};

// An Indexed parameter takes whole numbers from minValue to maxValue. A CustomUnit parameter names
// its unit in unitName.
enum {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_CustomUnit = 26,
};

// Bits of AudioUnitParameterInfo.flags. HasCFNameString says cfNameString is set. The cast keeps
// IsWritable, the top bit, within int, the range C requires of an enumerator.
enum {
    kAudioUnitParameterFlag_CFNameRelease = 0x10,
    kAudioUnitParameterFlag_HasCFNameString = 0x08000000,
    kAudioUnitParameterFlag_IsReadable = 0x40000000,
    kAudioUnitParameterFlag_IsWritable = (int)0x80000000,
};

enum { kAudioFormatLinearPCM = 0x6C70636D /* 'lpcm' */ };
// Bits of mFormatFlags. Float samples with one packed buffer per channel set 1 | 8 | 32 = 41.
enum {
    kAudioFormatFlagIsFloat = 1,
    kAudioFormatFlagIsPacked = 8,
    kAudioFormatFlagIsNonInterleaved = 32,
};

// Set in ioActionFlags when a render notify is called, marking whether the call comes before or
// after the unit renders.
enum { kAudioUnitRenderAction_PreRender = 4, kAudioUnitRenderAction_PostRender = 8 };
// The bit in AudioTimeStamp.mFlags saying mSampleTime holds a value.
enum { kAudioTimeStampSampleTimeValid = 1 };

// The component type of the old view components, 'auvw'.
enum { kAudioUnitCarbonViewComponentType = 0x61757677 };
// 'aumu'.
enum { kAudioUnitType_MusicDevice = 0x61756D75 };

// Immediate events read eventValues.immediate, and Ramped events read eventValues.ramp.
typedef enum { kParameterEvent_Immediate = 1, kParameterEvent_Ramped = 2 } AUParameterEventType;

// Describes one stream. For packed, interleaved linear PCM, mBytesPerFrame = mChannelsPerFrame *
// mBitsPerChannel / 8: stereo 32-bit float gives 8. A non-interleaved stream describes one channel
// per buffer, so it gives 4.
typedef struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
} AudioStreamBasicDescription;

typedef struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
} SMPTETime;

// Only the fields whose bit is set in mFlags carry a value.
typedef struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
} AudioTimeStamp;

// mDataByteSize counts the bytes at mData: 512 mono float frames take 2048.
typedef struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
} AudioBuffer;

// mNumberBuffers buffers follow one another; callers allocate room for them all.
typedef struct AudioBufferList {
    // Room for n buffers is 8 + n * 16 bytes, given the 16-byte AudioBuffer checked below and its
    // 8-byte alignment. Two buffers need 40 bytes, more than sizeof reports.
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
} AudioBufferList;

// name is a fixed 52-byte C string. With HasCFNameString set, cfNameString holds the name, and
// with CFNameRelease set as well the caller releases it. minValue through maxValue bound the
// values the parameter takes.
typedef struct AudioUnitParameterInfo {
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
} AudioUnitParameterInfo;

// Set through MakeConnection on the destination unit: the source unit's output bus
// sourceOutputNumber feeds this unit's input bus destInputNumber.
typedef struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
} AudioUnitConnection;

// inRefCon is the inputProcRefCon given with the callback. The callback fills ioData with
// inNumberFrames frames for bus inBusNumber.
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);

typedef struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
} AURenderCallbackStruct;

typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement);

// The fast-dispatch procedures take the component's storage in place of the unit.
typedef OSStatus (*AudioUnitRenderProc)(void* inComponentStorage, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                        UInt32 inNumberFrames, AudioBufferList* ioData);
typedef OSStatus (*AudioUnitGetParameterProc)(void* inComponentStorage, AudioUnitParameterID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement,
                                              AudioUnitParameterValue* outValue);
typedef OSStatus (*AudioUnitSetParameterProc)(void* inComponentStorage, AudioUnitParameterID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement,
                                              AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames);

typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* inHostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void* inHostUserData,
                                                        UInt32* outDeltaSampleOffsetToNextBeat,
                                                        Float32* outTimeSig_Numerator,
                                                        UInt32* outTimeSig_Denominator,
                                                        Float64* outCurrentMeasureDownBeat);
typedef OSStatus (*HostCallback_GetTransportState)(void* inHostUserData, Boolean* outIsPlaying,
                                                   Boolean* outTransportStateChanged,
                                                   Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                   Float64* outCycleStartBeat, Float64* outCycleEndBeat);
typedef OSStatus (*HostCallback_GetTransportState2)(void* inHostUserData, Boolean* outIsPlaying,
                                                    Boolean* outIsRecording,
                                                    Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine,
                                                    Boolean* outIsCycling, Float64* outCycleStartBeat,
                                                    Float64* outCycleEndBeat);

// Set by the host through HostCallbacks. Each proc gets hostUserData as its first argument, and a
// proc left null gives the unit nothing to call.
typedef struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
    HostCallback_GetTransportState2 transportStateProc2;
} HostCallbackInfo;

typedef struct AUPreset {
    SInt32 presetNumber;
    CFStringRef presetName;
} AUPreset;

// The unit's answer to CocoaUI: where the bundle holding its view lies, and the names of the
// view-factory classes inside it. One name is declared, but the property size tells how many
// follow, (size - 8) / 8, so 16 bytes means one.
typedef struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation;
    CFStringRef mCocoaAUViewClass[1];
} AudioUnitCocoaViewInfo;

// inValue null asks for the text of the current value. The caller releases outString.
typedef struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    const AudioUnitParameterValue* inValue;
    CFStringRef outString;
} AudioUnitParameterStringFromValue;

// The inDesiredLength value asking for the whole name rather than one cut to a length.
enum { kAudioUnitParameterName_Full = -1 };
// The caller releases outName.
typedef struct AudioUnitParameterNameInfo {
    AudioUnitParameterID inID;
    SInt32 inDesiredLength;
    CFStringRef outName;
} AudioUnitParameterNameInfo;

// The unit reads inString and writes the parsed value to outValue.
typedef struct AudioUnitParameterValueFromString {
    AudioUnitParameterID inParamID;
    CFStringRef inString;
    AudioUnitParameterValue outValue;
} AudioUnitParameterValueFromString;

typedef struct MIDIPacketList MIDIPacketList;
// The unit calls this with the userData the host set through MIDIOutputCallback. midiOutNum tells
// which of its MIDI outputs sent the packets.
typedef OSStatus (*AUMIDIOutputCallback)(void* userData, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                                         const MIDIPacketList* pktlist);
typedef struct AUMIDIOutputCallbackStruct {
    AUMIDIOutputCallback midiOutputCallback;
    void* userData;
} AUMIDIOutputCallbackStruct;

// The high 16 bits pick the layout and the low 16 bits give the channel count: Stereo is (101 <<
// 16) | 2 = 6619138, with 2 channels.
typedef UInt32 AudioChannelLayoutTag;
enum {
    kAudioChannelLayoutTag_Mono = (100U << 16) | 1,
    kAudioChannelLayoutTag_Stereo = (101U << 16) | 2,
    kAudioChannelLayoutTag_Unknown = 0xFFFF0000U,
};

// One input/output channel-count pair in the SupportedNumChannels array.
typedef struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
} AUChannelInfo;

// A version in the Apple layout; read it by field name, the byte order differs by platform.
typedef struct AUNumVersion {
    // Version 1.2.3 has majorRev 1 and minorAndBugRev 0x23, with the minor number in the high
    // nibble and the bug-fix number in the low nibble.
    UInt8 nonRelRev;
    UInt8 stage;
    UInt8 minorAndBugRev;
    UInt8 majorRev;
} AUNumVersion;

typedef struct AUHostIdentifier {
    CFStringRef hostName;
    AUNumVersion hostVersion;
} AUHostIdentifier;

typedef struct NoteParamsControlValue {
    AudioUnitParameterID mID;
    AudioUnitParameterValue mValue;
} NoteParamsControlValue;

// argCount counts mPitch and mVelocity plus one per control, so a note with no controls has 2.
// Each control past the declared one needs room after the struct.
typedef struct MusicDeviceNoteParams {
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
    NoteParamsControlValue mControls[1];
} MusicDeviceNoteParams;

// eventType picks the union member to read. A ramp's startBufferOffset is signed, so a ramp can
// begin before the current buffer, for example at -100.
typedef struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    union {
        struct {
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
} AudioUnitParameterEvent;

typedef UInt32 AudioUnitEventType;
// Both gesture events and value changes read mArgument.mParameter, while PropertyChange reads
// mArgument.mProperty.
enum {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};

typedef struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
} AudioUnitParameter;

typedef struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
} AudioUnitProperty;

// mEventType picks the valid union member. Each event is copied whole into a slot of the event
// log.
typedef struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    union {
        AudioUnitParameter mParameter;
        AudioUnitProperty mProperty;
    } mArgument;
} AudioUnitEvent;

// AUEventListenerNotify takes one of these but does not read it.
typedef struct OpaqueAUEventListener* AUEventListenerRef;

// Appends the event to a bounded process-wide log and calls the listener the host set, if any.
// Safe on the audio thread: it neither blocks nor allocates. A full log drops the event.
OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                               const AudioUnitEvent* event);

// The host's side of the log: events come out in the order they went in.
typedef void (*AUEventLogListener)(void* userData, const AudioUnitEvent* event);
// Slots in the log. Position pos uses slot pos % 4096, so while 4096 events wait undrained every
// further notify counts as dropped.
enum { kAUEventLogCapacity = 4096 };
// The listener is called on whichever thread calls AUEventListenerNotify, after the event is
// logged. A null listener stops the calls.
void AUEventLogSetListener(AUEventLogListener listener, void* userData);
// Copies up to maxEvents of the oldest events into out and returns how many it took. A null out
// discards them. Only one thread may drain at a time.
UInt32 AUEventLogDrain(AudioUnitEvent* out, UInt32 maxEvents);
// A running count of events lost because the log was full; nothing resets it.
UInt32 AUEventLogDropped(void);

// Host-side calls: each marshals its arguments into the unit's entry.
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
// Reports the size of the property's data and whether it can be set, without reading the data.
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
// ioDataSize holds the room at outData on the way in and the bytes written on the way out.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
// bufferOffset is the frame, within the next rendered buffer, where the new value takes effect.
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffset);
OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 count);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* userData);
OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
// The proc is called with PreRender set before each render and with PostRender set after it.
OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* refCon);
OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* refCon);
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* timeStamp, UInt32 outputBus, UInt32 nFrames,
                         AudioBufferList* ioData);
// status and the data bytes are MIDI channel-message bytes. offsetSampleFrame is where, within the
// next buffer, the event applies.
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame);
OSStatus MusicDeviceSysEx(AudioUnit unit, const UInt8* data, UInt32 length);
// outNoteInstanceID receives the ID that MusicDeviceStopNote later takes.
OSStatus MusicDeviceStartNote(AudioUnit unit, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                              const MusicDeviceNoteParams* params);
OSStatus MusicDeviceStopNote(AudioUnit unit, MusicDeviceGroupID group, NoteInstanceID noteInstanceID,
                             UInt32 offsetSampleFrame);

#ifdef __cplusplus
}

// The structures are checked against their 64-bit layout, so a field change that shifts a size
// fails the build rather than the exchange between host and unit.
static_assert(sizeof(AudioStreamBasicDescription) == 40, "AudioStreamBasicDescription is 40 bytes");
// 52 bytes of name, padded to 56, then unitName to 64, clumpID plus padding to 72, cfNameString to
// 80, and five 4-byte fields to 100, padded to 104.
static_assert(sizeof(AudioUnitParameterInfo) == 104, "AudioUnitParameterInfo is 104 bytes");
static_assert(sizeof(AudioUnitConnection) == 16, "AudioUnitConnection is 16 bytes");
static_assert(sizeof(AURenderCallbackStruct) == 16, "AURenderCallbackStruct is 16 bytes");
static_assert(sizeof(HostCallbackInfo) == 40, "HostCallbackInfo is 40 bytes");
static_assert(sizeof(AUPreset) == 16, "AUPreset is 16 bytes");
// One bundle URL plus one class name, 8 bytes each.
static_assert(sizeof(AudioUnitCocoaViewInfo) == 16, "AudioUnitCocoaViewInfo is 16 bytes");
static_assert(sizeof(AudioUnitParameterStringFromValue) == 24,
              "AudioUnitParameterStringFromValue is 24 bytes");
static_assert(sizeof(AudioUnitParameterNameInfo) == 16, "AudioUnitParameterNameInfo is 16 bytes");
static_assert(sizeof(AudioUnitParameterValueFromString) == 24,
              "AudioUnitParameterValueFromString is 24 bytes");
static_assert(sizeof(AUMIDIOutputCallbackStruct) == 16, "AUMIDIOutputCallbackStruct is 16 bytes");
static_assert(sizeof(AUChannelInfo) == 4, "AUChannelInfo is 4 bytes");
// Four 8-byte fields take 32 bytes, the 24-byte SMPTETime follows, and mFlags with mReserved end
// at 64.
static_assert(sizeof(AudioTimeStamp) == 64, "AudioTimeStamp is 64 bytes");
static_assert(sizeof(AudioBuffer) == 16, "AudioBuffer is 16 bytes");
static_assert(sizeof(AUNumVersion) == 4, "AUNumVersion is 4 bytes");
// The 4-byte type, 4 bytes of padding, and a 24-byte union whose members are a pointer plus three
// UInt32 fields.
static_assert(sizeof(AudioUnitEvent) == 32, "AudioUnitEvent is 32 bytes");
#endif
