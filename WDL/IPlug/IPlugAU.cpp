/*
 * Connects a plug-in to an Audio Unit host through the Component Manager. IPlugAUEntry creates the
 * plug through the registered factory on open, deletes it on close, and sends every other selector
 * to Dispatch. Dispatch fans out to property get and set, parameter, render and MIDI handling.
 * Selectors that a host calls on its render thread skip the instance mutex and try the block lock
 * instead; when that lock is busy, MIDI and parameter changes are held and applied, in order, by
 * the next call that gets it. initialize builds the input and output bus lists. Stream formats and
 * connections fill in each bus's host channel count and input type, and Render reads these to pull
 * upstream audio and attach buffers. Render-notify callbacks live in immutable lists that are
 * swapped atomically, and state travels as a CF dictionary.
 */
#include "IPlugAU.h"

#include "IGraphics.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The flags every parameter reports: readable, writable, with a CF name the host releases.
constexpr AudioUnitParameterOptions kParamFlags =
    kAudioUnitParameterFlag_IsReadable | static_cast<UInt32>(kAudioUnitParameterFlag_IsWritable) |
    kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;

// The first system version with Cocoa views for Audio Units (10.5).
constexpr SInt32 kCocoaViewSystemVersion = 0x1050;

// Host names and preset names longer than this are cut.
constexpr int kHostNameSize = 256;

// Returns a string the caller owns and must release. If the text will not convert, the fallback is
// an empty string, so callers always get a usable reference to release.
CFStringRef MakeCFString(const char* text) {
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    // A text cut inside a character is not UTF-8; the host still gets a string.
    return s ? s : CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
}

// The elements of the factory-preset array are AUPreset copies that the array owns.
const void* RetainPreset(CFAllocatorRef, const void* value) {
    // This is the retain callback of the preset array. It copies the AUPreset onto the heap and
    // retains its name, so the array keeps its own copy even though the appended preset is a stack
    // value that goes out of scope.
    const AUPreset* preset = static_cast<const AUPreset*>(value);
    AUPreset* copy = new AUPreset(*preset);
    CFRetain(copy->presetName);
    return copy;
}

// This is the release callback: it drops the name reference taken in RetainPreset and deletes the
// heap copy.
void ReleasePreset(CFAllocatorRef, const void* value) {
    const AUPreset* preset = static_cast<const AUPreset*>(value);
    CFRelease(preset->presetName);
    delete preset;
}

// The callbacks are version 0 with retain and release set. They have no description or equality
// callbacks, so the array compares elements by pointer.
const CFArrayCallBacks kPresetArrayCallBacks = {0, RetainPreset, ReleasePreset, nullptr, nullptr};

// A property that the host only sets: asking its value is refused.
OSStatus WriteOnly(const void* data) {
    // Null data is a size query and is answered normally. A request for the actual value gets
    // InvalidProperty.
    return data ? OSStatus(kAudioUnitErr_InvalidProperty) : OSStatus(noErr);
}

// This rejects NaN, both infinities, zero and negatives. It is used for every sample rate the host
// sends.
bool IsFiniteAndPositive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// A short MIDI message: a status byte of a channel message or a system message other than
// the start and end of system exclusive, and data bytes below 0x80.
bool IsShortMidiMessage(UInt32 status, UInt32 data1, UInt32 data2) {
    // For example, (0x90, 60, 100) passes, while 0xF0 as status, 0x3C as status, or 0x80 as a data
    // byte each fail. Values above 0xFF are possible because the host passes UInt32s.
    if (status < 0x80 || status > 0xFF || status == 0xF0 || status == 0xF7) return false;
    return data1 <= 0x7F && data2 <= 0x7F;
}

} // namespace

namespace {
// This holds the plug factory shared by all instances. While it is null, every open fails with
// badComponentSelector.
std::atomic<IPlugAU::MakePlugProc> gMakePlug{nullptr};
} // namespace

// The output factory is passed straight on to AUSetMakeMidiOutput.
void IPlugAU::SetMakeMidiOutput(MakeMidiOutputProc makeOutput) {
    AUSetMakeMidiOutput(makeOutput);
}

// Set this before the host opens any instance, since the open path loads it.
void IPlugAU::SetMakePlug(MakePlugProc makePlug) {
    gMakePlug.store(makePlug);
}

// Here the number of parameters the host sees can be smaller than the total. The trailing
// sidechain count is unused in this constructor.
IPlugAU::IPlugAU(IPlugInstanceInfo, int nHostParams, int nParams, const char* channelIOStr, int nPresets,
                 const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                 int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
                 bool plugIsInst, int)
    : IPlugBase(nHostParams, nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
                uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIAU) {}

// This constructor shows every parameter to the host by passing nParams as the host count too.
IPlugAU::IPlugAU(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                 const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                 int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
                 bool plugIsInst, int plugScChans)
    : IPlugAU(info, nParams, nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, plugScChans) {}

// The second argument is ignored; the parameter counts come from the members the constructor
// already set. Input is either one bus holding all inputs or, with a sidechain, two buses.
void IPlugAU::initialize(IPlugInstanceInfo info, int, const char* channelIOStr, int nPresets,
                         const char* effectName, const char* productName, const char* mfrName,
                         int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                         bool plugDoesChunks, bool plugIsInst, int plugScChans) {
    IPlugBase::initialize(mNHostParams, mNParams, channelIOStr, nPresets, effectName, productName, mfrName,
                          vendorVersion, uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst);
    // This empties the host callbacks, so transport, tempo and time-signature queries find null
    // procedures until the host sets HostCallbacks.
    mHostCallbacks = HostCallbackInfo{};
    mBundleID.Set(info.mBundleID.Get());
    mCocoaViewFactoryClassName.Set(info.mCocoaViewFactoryClassName.Get());

    const int nIn = NInChannels();
    const int nOut = NOutChannels();
    // Each input bus gets an InputBusConnection at the same index. AssessInputConnections,
    // SetProperty and Render index both lists by the same i, so the two lists must stay the same
    // length.
    auto addInputBus = [this](int nPlugChannels, int startIdx) {
        BusChannels* bus = mInBuses.Add(new BusChannels);
        bus->mNPlugChannels = nPlugChannels;
        bus->mPlugChannelStartIdx = startIdx;
        mInBusConnections.Add(new InputBusConnection);
    };
    // With nIn = 4 and plugScChans = 2, bus 0 is channels 0–1 and bus 1 (the sidechain) is
    // channels 2–3. A sidechain count of zero, or one that covers every input, gives one bus.
    if (plugScChans > 0 && plugScChans < nIn) {
        addInputBus(nIn - plugScChans, 0);
        addInputBus(plugScChans, nIn - plugScChans);
    } else if (nIn > 0) {
        addInputBus(nIn, 0);
    }
    // An instrument has one output bus per stereo pair; the last bus may be mono.
    const int busWidth = plugIsInst ? 2 : nOut;
    // For an instrument with nOut = 5 the buses are (2 channels at 0), (2 at 2) and (1 at 4). An
    // effect gets one bus of nOut channels. When nOut is 0 the loop makes no bus.
    for (int start = 0; start < nOut; start += busWidth) {
        BusChannels* bus = mOutBuses.Add(new BusChannels);
        bus->mNPlugChannels = nOut - start < busWidth ? nOut - start : busWidth;
        bus->mPlugChannelStartIdx = start;
    }

    const int maxChannels = nIn > nOut ? nIn : nOut;
    // This is one pointer array, sized for the wider side plus one, that Render reuses for both
    // input and output channel pointers.
    mChannelPtrs.Resize(maxChannels + 1);
    // An AudioBufferList already has room for one AudioBuffer; the extra nIn + 1 entries let any
    // input bus (at most nIn channels) be described in this one block.
    mBufferListRoom.Resize(static_cast<int>(sizeof(AudioBufferList) + sizeof(AudioBuffer) * (nIn + 1)));
    // No connection record is set yet, so this marks every input channel unconnected.
    AssessInputConnections();
    // A default slice size gives the scratch buffers room before the host sets
    // MaximumFramesPerSlice.
    SetBlockSize(1024);
}

// The render-notify lists come from calloc in PublishRenderNotify. Both the current list and every
// retired one are freed here, once rendering can no longer reach them.
IPlugAU::~IPlugAU() {
    CloseMidiOutput();
    mPropertyListeners.Empty(true);
    mInBuses.Empty(true);
    mOutBuses.Empty(true);
    mInBusConnections.Empty(true);
    std::free(mRenderNotify.load());
    for (int i = 0; i < mRetiredRenderNotify.GetSize(); ++i)
        std::free(mRetiredRenderNotify.Get(i));
}

// storage is the instance storage set on open, the plug itself, so it is null until open succeeds.
OSStatus IPlugAU::IPlugAUEntry(ComponentParameters* params, void* storage) {
    if (!params) return badComponentSelector;
    IPlugAU* plug = static_cast<IPlugAU*>(storage);
    try {
        if (params->what == kComponentOpenSelect) {
            ComponentInstance ci = ComponentParam<ComponentInstance>(params, 0);
            if (!ci) return badComponentSelector;
            const MakePlugProc makePlug = gMakePlug.load();
            IPlugAU* made = makePlug ? makePlug() : nullptr;
            if (!made) return badComponentSelector;
            try {
                // mCI and the instance storage are set only after both calls succeed. A throwing
                // init therefore deletes the plug and leaves nothing pointing at it, and the outer
                // catch returns badComponentSelector.
                made->HostSpecificInit();
                made->PruneUninitializedPresets();
            } catch (...) {
                delete made;
                throw;
            }
            made->mCI = ci;
            SetComponentInstanceStorage(ci, made);
            return noErr;
        }
        if (params->what == kComponentCloseSelect) {
            if (plug) {
                // Close resets the input connection records and bus states before deleting the
                // plug.
                plug->ClearConnections();
                delete plug;
            }
            return noErr;
        }
        if (!plug) return badComponentSelector;
        // What a host calls on its render thread never waits: each takes the block lock itself.
        if (IsRenderThreadSelector(params->what)) return plug->Dispatch(params);
        // Every other selector runs under the instance mutex, so property and state changes never
        // interleave with one another.
        IMutexLock lock(plug);
        return plug->Dispatch(params);
    } catch (...) {
        return badComponentSelector;
    }
}

// Dispatch runs either under the instance mutex or, for render-thread selectors, without it. The
// cases for those selectors each take the block lock on their own.
OSStatus IPlugAU::Dispatch(ComponentParameters* params) {
    switch (params->what) {
    case kComponentVersionSelect:
        return GetEffectVersion(false);
    // This answers 1 for the listed Audio Unit selectors and 0 for anything else.
    case kComponentCanDoSelect: {
        switch (ComponentParam<SInt32>(params, 0)) {
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitAddPropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerSelect:
        case kAudioUnitRenderSelect:
        case kAudioUnitAddRenderNotifySelect:
        case kAudioUnitRemoveRenderNotifySelect:
        case kAudioUnitScheduleParametersSelect:
            return 1;
        default:
            return 0;
        }
    }
    // Initialize is refused when the host-set channel counts do not form a legal layout. mActive
    // is set first; from then on CheckLegalIO for one scope also counts the other side.
    case kAudioUnitInitializeSelect:
        if (!CheckLegalIO()) return badComponentSelector;
        mActive = true;
        OnParamReset();
        OnActivate(true);
        return noErr;
    case kAudioUnitUninitializeSelect:
        mActive = false;
        OnActivate(false);
        return noErr;
    // This asks GetProperty with null data, so only the size and writability are computed. Either
    // output pointer may be null.
    case kAudioUnitGetPropertyInfoSelect: {
        UInt32 size = 0;
        Boolean writable = false;
        OSStatus status = GetProperty(ComponentParam<AudioUnitPropertyID>(params, 0),
                                      ComponentParam<AudioUnitScope>(params, 1),
                                      ComponentParam<AudioUnitElement>(params, 2), &size, &writable, nullptr);
        if (UInt32* outSize = ComponentParam<UInt32*>(params, 3)) *outSize = size;
        if (Boolean* outWritable = ComponentParam<Boolean*>(params, 4)) *outWritable = writable;
        return status;
    }
    case kAudioUnitGetPropertySelect:
        // The get goes through GetPropertyChecked, which checks the host's buffer size before
        // anything is written.
        return GetPropertyChecked(ComponentParam<AudioUnitPropertyID>(params, 0),
                                  ComponentParam<AudioUnitScope>(params, 1),
                                  ComponentParam<AudioUnitElement>(params, 2),
                                  ComponentParam<void*>(params, 3), ComponentParam<UInt32*>(params, 4));
    case kAudioUnitSetPropertySelect:
        // The host passes the data pointer in slot 3 and its size in slot 4, so they are read in
        // swapped order here.
        return SetProperty(ComponentParam<AudioUnitPropertyID>(params, 0),
                           ComponentParam<AudioUnitScope>(params, 1),
                           ComponentParam<AudioUnitElement>(params, 2), ComponentParam<UInt32>(params, 4),
                           ComponentParam<const void*>(params, 3));
    case kAudioUnitGetParameterSelect:
        // This uses the same static procedure a host gets through FastDispatch.
        return GetParamProc(
            this, ComponentParam<AudioUnitParameterID>(params, 0), ComponentParam<AudioUnitScope>(params, 1),
            ComponentParam<AudioUnitElement>(params, 2), ComponentParam<AudioUnitParameterValue*>(params, 3));
    case kAudioUnitSetParameterSelect:
        // This also uses the fast-dispatch procedure; the buffer offset in slot 4 is passed but
        // SetParamProc ignores it.
        return SetParamProc(
            this, ComponentParam<AudioUnitParameterID>(params, 0), ComponentParam<AudioUnitScope>(params, 1),
            ComponentParam<AudioUnitElement>(params, 2), ComponentParam<AudioUnitParameterValue>(params, 3),
            ComponentParam<UInt32>(params, 4));
    case kAudioUnitResetSelect:
        Reset();
        return noErr;
    case kAudioUnitAddPropertyListenerSelect: {
        // A listener with the same property and procedure as an existing one is not added again,
        // even with different user data. The first user data stays.
        PropertyListener listener{ComponentParam<AudioUnitPropertyID>(params, 0),
                                  ComponentParam<AudioUnitPropertyListenerProc>(params, 1),
                                  ComponentParam<void*>(params, 2)};
        for (int i = 0; i < mPropertyListeners.GetSize(); ++i) {
            const PropertyListener* l = mPropertyListeners.Get(i);
            if (l->mPropID == listener.mPropID && l->mListenerProc == listener.mListenerProc) return noErr;
        }
        mPropertyListeners.Add(new PropertyListener(listener));
        return noErr;
    }
    case kAudioUnitRemovePropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: {
        // Plain removal ignores user data and removes the first entry with that property and
        // procedure. The with-user-data variant also needs the user data to match. Removing an
        // unknown listener still answers noErr.
        const bool matchUserData = params->what == kAudioUnitRemovePropertyListenerWithUserDataSelect;
        const AudioUnitPropertyID propID = ComponentParam<AudioUnitPropertyID>(params, 0);
        const AudioUnitPropertyListenerProc proc = ComponentParam<AudioUnitPropertyListenerProc>(params, 1);
        void* userData = ComponentParam<void*>(params, 2);
        for (int i = 0; i < mPropertyListeners.GetSize(); ++i) {
            const PropertyListener* l = mPropertyListeners.Get(i);
            if (l->mPropID == propID && l->mListenerProc == proc &&
                (!matchUserData || l->mProcArgs == userData)) {
                mPropertyListeners.Delete(i, true);
                break;
            }
        }
        return noErr;
    }
    case kAudioUnitRenderSelect:
        return RenderProc(this, ComponentParam<AudioUnitRenderActionFlags*>(params, 0),
                          ComponentParam<const AudioTimeStamp*>(params, 1), ComponentParam<UInt32>(params, 2),
                          ComponentParam<UInt32>(params, 3), ComponentParam<AudioBufferList*>(params, 4));
    case kAudioUnitAddRenderNotifySelect:
    case kAudioUnitRemoveRenderNotifySelect: {
        // The new list is built as a copy, so render never sees a list being edited. Adding allows
        // duplicates. Removing drops the first entry with the same inputProc whatever its refCon;
        // an unknown proc returns without publishing.
        const AURenderCallbackStruct callback{ComponentParam<AURenderCallback>(params, 0),
                                              ComponentParam<void*>(params, 1)};
        const RenderNotifyList* current = mRenderNotify.load();
        const int count = current ? current->mCount : 0;
        WDL_TypedBuf<AURenderCallbackStruct> next;
        for (int i = 0; i < count; ++i)
            next.Add(current->mCallbacks[i]);
        if (params->what == kAudioUnitAddRenderNotifySelect) {
            next.Add(callback);
        } else {
            int i = 0;
            while (i < next.GetSize() && next.Get()[i].inputProc != callback.inputProc)
                ++i;
            if (i == next.GetSize()) return noErr;
            std::memmove(next.Get() + i, next.Get() + i + 1,
                         sizeof(AURenderCallbackStruct) * (next.GetSize() - i - 1));
            next.Resize(next.GetSize() - 1, false);
        }
        // This swaps the new list in for render to find; the list it replaces is kept until
        // destruction.
        PublishRenderNotify(next.Get(), next.GetSize());
        return noErr;
    }
    case kAudioUnitScheduleParametersSelect: {
        // Only immediate events are applied and ramped ones are skipped. The first failing event
        // stops the loop, and the events before it stay applied.
        const AudioUnitParameterEvent* events = ComponentParam<const AudioUnitParameterEvent*>(params, 0);
        const UInt32 count = ComponentParam<UInt32>(params, 1);
        if (!events && count > 0) return kAudio_ParamError;
        for (UInt32 i = 0; i < count; ++i) {
            const AudioUnitParameterEvent& e = events[i];
            if (e.eventType != kParameterEvent_Immediate) continue;
            OSStatus status =
                SetParamProc(this, e.parameter, e.scope, e.element, e.eventValues.immediate.value,
                             e.eventValues.immediate.bufferOffset);
            if (status != noErr) return status;
        }
        return noErr;
    }
    case kMusicDeviceMIDIEventSelect: {
        // slot 3 is the sample offset within the block; ReceiveMidi clamps it to the current
        // block.
        const UInt32 status = ComponentParam<UInt32>(params, 0);
        const UInt32 data1 = ComponentParam<UInt32>(params, 1);
        const UInt32 data2 = ComponentParam<UInt32>(params, 2);
        if (!IsShortMidiMessage(status, data1, data2)) return kAudio_ParamError;
        ReceiveMidi(IMidiMsg(0, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                             static_cast<uint8_t>(data2)),
                    ComponentParam<UInt32>(params, 3));
        return noErr;
    }
    case kMusicDeviceStartNoteSelect: {
        NoteInstanceID* outNoteID = ComponentParam<NoteInstanceID*>(params, 2);
        const MusicDeviceNoteParams* note = ComponentParam<const MusicDeviceNoteParams*>(params, 4);
        if (!outNoteID || !note) return kAudio_ParamError;
        // A pitch of 60.7 plays key 60. A pitch that is negative, 128 or more, or not finite is
        // refused before any note is sent.
        const Float32 pitch = note->mPitch;
        if (!std::isfinite(pitch) || pitch < 0.0f || pitch >= 128.0f) return kAudio_ParamError;
        const int key = static_cast<int>(pitch);
        const Float32 v = note->mVelocity;
        // The velocity is clamped: 127.5 gives 127, -3 gives 0, NaN gives 0, and 64.9 gives 64.
        const int velocity = !std::isfinite(v) || v <= 0.0f ? 0 : v >= 127.0f ? 127 : static_cast<int>(v);
        *outNoteID = static_cast<NoteInstanceID>(key);
        IMidiMsg msg;
        // The note instance ID is the key itself, so StopNote with that ID sends the note-off for
        // the same key. The channel and offset fields start at 0, and ReceiveMidi replaces the
        // offset.
        msg.MakeNoteOnMsg(key, velocity, 0, 0);
        ReceiveMidi(msg, ComponentParam<UInt32>(params, 3));
        return noErr;
    }
    case kMusicDeviceStopNoteSelect: {
        const NoteInstanceID key = ComponentParam<NoteInstanceID>(params, 1);
        // IDs above 127 cannot have come from StartNote, which hands out only keys 0–127, so they
        // are ignored with noErr.
        if (key > 127) return noErr;
        IMidiMsg msg;
        msg.MakeNoteOffMsg(static_cast<int>(key), 0, 0);
        ReceiveMidi(msg, ComponentParam<UInt32>(params, 2));
        return noErr;
    }
    // Preparing and releasing instruments needs no work, so both succeed at once.
    case kMusicDevicePrepareInstrumentSelect:
    case kMusicDeviceReleaseInstrumentSelect:
        return noErr;
    default:
        // Other selectors, including any not handled above, go to DispatchOther.
        return DispatchOther(params);
    }
}

// IPlugAUEntry dispatches these without the instance mutex. Render, SetParameter,
// ScheduleParameters and the MIDI and note selectors handled in Dispatch each take IBlockLock
// themselves, so a busy mutex never blocks the host's audio thread.
bool IPlugAU::IsRenderThreadSelector(SInt16 what) {
    switch (what) {
    case kAudioUnitRenderSelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitScheduleParametersSelect:
    case kMusicDeviceMIDIEventSelect:
    case kMusicDeviceSysExSelect:
    case kMusicDeviceStartNoteSelect:
    case kMusicDeviceStopNoteSelect:
        return true;
    default:
        return false;
    }
}

void IPlugAU::ReceiveMidi(IMidiMsg msg, UInt32 offset) {
    // This only tries the lock. If another thread holds it, the message is queued rather than
    // waited for.
    IBlockLock lock(this);
    if (!lock.Taken()) {
        HoldMidiMsg(msg);
        return;
    }
    // What came while the mutex was held goes first, so the messages stay in order.
    ApplyHeldInput();
    msg.mOffset = ClampOffset(offset);
    ProcessMidiMsg(&msg);
}

int IPlugAU::ClampOffset(UInt32 offset) const {
    // With a block of 512 the last valid offset is 511, so 600 becomes 511 and 100 stays 100. A
    // block size of 1 or less always gives 0.
    const int last = GetBlockSize() - 1;
    if (last <= 0) return 0;
    return offset > static_cast<UInt32>(last) ? last : static_cast<int>(offset);
}

// This is the entry point of the separate Carbon view component. Its storage is a ViewRecord
// created on open. Create finds the plug through the audio unit's instance storage and opens the
// editor window in the host's window. Close closes that window and frees the record.
OSStatus IPlugAU::IPlugAUCarbonViewEntry(ComponentParameters* params, void* storage) {
    // The view component's storage: its own instance and the plug-in whose view it made.
    struct ViewRecord {
        ComponentInstance mViewCI;
        IPlugAU* mPlug;
    };
    if (!params) return badComponentSelector;
    ViewRecord* record = static_cast<ViewRecord*>(storage);
    try {
        switch (params->what) {
        case kComponentOpenSelect: {
            ComponentInstance ci = ComponentParam<ComponentInstance>(params, 0);
            if (!ci) return badComponentSelector;
            SetComponentInstanceStorage(ci, new ViewRecord{ci, nullptr});
            return noErr;
        }
        case kComponentCloseSelect:
            // mPlug is null until Create succeeds, so closing an unused view only frees the
            // record.
            if (record && record->mPlug && record->mPlug->GetGUI()) record->mPlug->GetGUI()->CloseWindow();
            delete record;
            return noErr;
        case kAudioUnitCarbonViewCreateSelect: {
            if (!record) return badComponentSelector;
            AudioUnit unit = ComponentParam<AudioUnit>(params, 0);
            void* window = ComponentParam<void*>(params, 1);
            void* parentControl = ComponentParam<void*>(params, 2);
            void** outControl = ComponentParam<void**>(params, 5);
            // This reads the storage IPlugAUEntry gave the unit on open, which is the IPlugAU
            // itself.
            record->mPlug = static_cast<IPlugAU*>(GetComponentInstanceStorage(unit));
            void* control = nullptr;
            if (record->mPlug && record->mPlug->GetGUI())
                control = record->mPlug->GetGUI()->OpenWindow(window, parentControl, 0, 0);
            if (outControl) *outControl = control;
            return noErr;
        }
        default:
            return badComponentSelector;
        }
    } catch (...) {
        return badComponentSelector;
    }
}

// The size is always asked first. Null data gets the size only; a buffer smaller than needed is
// refused with nothing written; otherwise a second call fills the data. For example, 10 host
// parameters need 40 bytes, so a 32-byte buffer is refused.
OSStatus IPlugAU::GetPropertyChecked(AudioUnitPropertyID propID, AudioUnitScope scope,
                                     AudioUnitElement element, void* data, UInt32* ioDataSize) {
    if (!ioDataSize) return kAudio_ParamError;
    UInt32 size = 0;
    Boolean writable = false;
    OSStatus status = GetProperty(propID, scope, element, &size, &writable, nullptr);
    // On error, ioDataSize keeps the caller's value.
    if (status != noErr || !data) {
        if (status == noErr) *ioDataSize = size;
        return status;
    }
    if (*ioDataSize < size) return kAudioUnitErr_InvalidPropertyValue;
    status = GetProperty(propID, scope, element, &size, &writable, data);
    if (status == noErr) *ioDataSize = size;
    return status;
}

// With null data, only the size and writability are reported. Otherwise the value is also written.
// Each case calls answer before writing; a case that fails first leaves dataSize untouched, and
// GetPropertyChecked then reads no size.
OSStatus IPlugAU::GetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                              UInt32* dataSize, Boolean* writable, void* data) {
    auto answer = [&](UInt32 size, bool canWrite) {
        *dataSize = size;
        *writable = canWrite;
    };
    const bool global = scope == kAudioUnitScope_Global;
    const int nParams = NParams();

    switch (propID) {
    case kAudioUnitProperty_ClassInfo:
        answer(sizeof(CFPropertyListRef), true);
        // GetState creates a new dictionary, which the caller then owns.
        return data ? GetState(static_cast<CFPropertyListRef*>(data)) : noErr;
    case kAudioUnitProperty_MakeConnection:
        if (!global && scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitConnection), true);
        return WriteOnly(data);
    case kAudioUnitProperty_SampleRate:
        answer(sizeof(Float64), true);
        if (data) *static_cast<Float64*>(data) = GetSampleRate();
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        // The IDs are 0 to NHostParams − 1, and other scopes list none. Get and SetParameter
        // accept any ID below NParams, so hidden parameters are still reachable by ID.
        const int n = global ? NHostParams() : 0;
        answer(static_cast<UInt32>(sizeof(AudioUnitParameterID) * n), false);
        if (data) {
            AudioUnitParameterID* ids = static_cast<AudioUnitParameterID*>(data);
            for (int i = 0; i < n; ++i)
                ids[i] = static_cast<AudioUnitParameterID>(i);
        }
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo: {
        // The element is the parameter index, checked against the full parameter count rather than
        // the host count.
        if (!global || element >= static_cast<AudioUnitElement>(nParams))
            return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitParameterInfo), false);
        if (!data) return noErr;
        const IParam* param = GetParam(static_cast<int>(element));
        AudioUnitParameterInfo* info = static_cast<AudioUnitParameterInfo*>(data);
        std::memset(info, 0, sizeof *info);
        // With the CFNameRelease flag the host releases cfNameString, which is created here for
        // each request. The C name is cut to fit the info's name field.
        info->flags = kParamFlags;
        std::snprintf(info->name, sizeof info->name, "%s", param->GetNameForHost());
        info->cfNameString = MakeCFString(param->GetNameForHost());
        // Int and enum report indexed, bool reports boolean, and every other type reports a custom
        // unit named by its label, or generic when the label is empty.
        switch (param->Type()) {
        case IParam::kTypeInt:
        case IParam::kTypeEnum:
            info->unit = kAudioUnitParameterUnit_Indexed;
            break;
        case IParam::kTypeBool:
            info->unit = kAudioUnitParameterUnit_Boolean;
            break;
        default:
            if (param->GetLabelForHost()[0]) {
                info->unit = kAudioUnitParameterUnit_CustomUnit;
                // The unit name stays the plug-in's: the host does not release it.
                info->unitName = __CFStringMakeConstantString(param->GetLabelForHost());
            } else {
                info->unit = kAudioUnitParameterUnit_Generic;
            }
        }
        // These are plain values, not normalized ones, narrowed to Float32.
        info->minValue = static_cast<AudioUnitParameterValue>(param->GetMin());
        info->maxValue = static_cast<AudioUnitParameterValue>(param->GetMax());
        info->defaultValue = static_cast<AudioUnitParameterValue>(param->GetDefault());
        return noErr;
    }
    case kAudioUnitProperty_FastDispatch: {
        // The element names the selector. Only render, set parameter and get parameter have fast
        // procedures; each takes the plug pointer as its first argument, which is why
        // MakeConnection passes the upstream unit's instance storage.
        void* proc = nullptr;
        switch (element) {
        case kAudioUnitRenderSelect:
            proc = reinterpret_cast<void*>(&RenderProc);
            break;
        case kAudioUnitSetParameterSelect:
            proc = reinterpret_cast<void*>(&SetParamProc);
            break;
        case kAudioUnitGetParameterSelect:
            proc = reinterpret_cast<void*>(&GetParamProc);
            break;
        default:
            return kAudioUnitErr_InvalidElement;
        }
        answer(sizeof(void*), false);
        if (data) *static_cast<void**>(data) = proc;
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat: {
        // Global scope means output bus 0, through GetBus.
        const BusChannels* bus = GetBus(scope, element);
        if (!bus) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioStreamBasicDescription), true);
        if (!data) return noErr;
        // The host's channel count is used once it has set one; until then the bus reports its
        // plug channel count.
        const int nChannels = bus->mNHostChannels >= 0 ? bus->mNHostChannels : bus->mNPlugChannels;
        AudioStreamBasicDescription* asbd = static_cast<AudioStreamBasicDescription*>(data);
        *asbd = AudioStreamBasicDescription{};
        asbd->mSampleRate = GetSampleRate();
        // The format is always 32-bit float, packed and non-interleaved, with one channel per
        // buffer, so a frame in each buffer is 4 bytes.
        asbd->mFormatID = kAudioFormatLinearPCM;
        asbd->mFormatFlags =
            kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
        asbd->mBytesPerPacket = sizeof(Float32);
        asbd->mFramesPerPacket = 1;
        asbd->mBytesPerFrame = sizeof(Float32);
        asbd->mChannelsPerFrame = static_cast<UInt32>(nChannels);
        asbd->mBitsPerChannel = 8 * sizeof(Float32);
        return noErr;
    }
    case kAudioUnitProperty_ElementCount: {
        answer(sizeof(UInt32), false);
        if (data) {
            // Global scope is one element, input and output are the bus counts, and any other
            // scope is 0.
            UInt32 n = 0;
            if (global)
                n = 1;
            else if (scope == kAudioUnitScope_Input)
                n = static_cast<UInt32>(mInBuses.GetSize());
            else if (scope == kAudioUnitScope_Output)
                n = static_cast<UInt32>(mOutBuses.GetSize());
            *static_cast<UInt32*>(data) = n;
        }
        return noErr;
    }
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(Float64), false);
        // Both properties report the plug latency in seconds. For example, 512 samples at 44100 Hz
        // gives about 0.0116.
        if (data) *static_cast<Float64*>(data) = static_cast<Float64>(GetLatency()) / GetSampleRate();
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        // Each channel-IO entry becomes one pair, with its counts narrowed to SInt16.
        const int n = NChannelIO();
        answer(static_cast<UInt32>(sizeof(AUChannelInfo) * n), false);
        if (data) {
            AUChannelInfo* pairs = static_cast<AUChannelInfo*>(data);
            for (int i = 0; i < n; ++i) {
                pairs[i].inChannels = static_cast<SInt16>(mChannelIO.Get()[i].mIn);
                pairs[i].outChannels = static_cast<SInt16>(mChannelIO.Get()[i].mOut);
            }
        }
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(UInt32), true);
        // This reports the current block size, the value last set through MaximumFramesPerSlice or
        // the initial 1024.
        if (data) *static_cast<UInt32*>(data) = static_cast<UInt32>(GetBlockSize());
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
        if (!global || element >= static_cast<AudioUnitElement>(nParams))
            return kAudioUnitErr_InvalidProperty;
        const IParam* param = GetParam(static_cast<int>(element));
        // With no display texts the property is refused and the size is reported as 0.
        const int n = param->GetNDisplayTexts();
        if (n == 0) {
            answer(0, false);
            return kAudioUnitErr_InvalidProperty;
        }
        answer(sizeof(CFArrayRef), false);
        if (!data) return noErr;
        // The texts go in the order they were added. The caller owns the returned array, and each
        // string is released once the array holds it.
        CFMutableArrayRef texts = CFArrayCreateMutable(kCFAllocatorDefault, n, &kCFTypeArrayCallBacks);
        for (int i = 0; i < n; ++i) {
            CFStringRef text = MakeCFString(param->GetDisplayTextAtIdx(i));
            CFArrayAppendValue(texts, text);
            CFRelease(text);
        }
        *static_cast<CFArrayRef*>(data) = texts;
        return noErr;
    }
    case kAudioUnitProperty_GetUIComponentList:
        // This is offered only when the plug has a GUI. The description points at the Carbon view
        // component, with the plug's unique ID as subtype and manufacturer ID as manufacturer.
        if (!GetGUI()) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(ComponentDescription), false);
        if (data) {
            ComponentDescription* cd = static_cast<ComponentDescription*>(data);
            *cd = ComponentDescription{kAudioUnitCarbonViewComponentType, static_cast<OSType>(GetUniqueID()),
                                       static_cast<OSType>(GetMfrID()), 0, 0};
        }
        return noErr;
    case kAudioUnitProperty_BypassEffect:
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(UInt32), true);
        // Reading the bypass state answers 1 when bypassed and 0 otherwise.
        if (data) *static_cast<UInt32*>(data) = IsBypassed() ? 1 : 0;
        return noErr;
    case kAudioUnitProperty_LastRenderError:
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(OSStatus), false);
        // No render error is kept, so noErr is always reported.
        if (data) *static_cast<OSStatus*>(data) = noErr;
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        // The render callback property can only be set, and only for an input bus that exists.
        if ((!global && scope != kAudioUnitScope_Input) ||
            element >= static_cast<AudioUnitElement>(mInBuses.GetSize()))
            return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AURenderCallbackStruct), true);
        return WriteOnly(data);
    case kAudioUnitProperty_FactoryPresets: {
        answer(sizeof(CFArrayRef), false);
        if (!data) return noErr;
        // Appending copies the stack preset through kPresetArrayCallBacks. Releasing the name here
        // leaves the array's copy holding its only reference, and the caller owns the array.
        const int n = NPresets();
        CFMutableArrayRef presets = CFArrayCreateMutable(kCFAllocatorDefault, n, &kPresetArrayCallBacks);
        for (int i = 0; i < n; ++i) {
            AUPreset preset{i, MakeCFString(GetPresetName(i))};
            CFArrayAppendValue(presets, &preset);
            CFRelease(preset.presetName);
        }
        *static_cast<CFArrayRef*>(data) = presets;
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(HostCallbackInfo), true);
        return WriteOnly(data);
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset: {
        // The preset name is created here, so the caller owns and must release it.
        answer(sizeof(AUPreset), true);
        if (data) {
            const int idx = GetCurrentPresetIdx();
            *static_cast<AUPreset*>(data) = AUPreset{idx, MakeCFString(GetPresetName(idx))};
        }
        return noErr;
    }
    case kAudioUnitProperty_CocoaUI: {
        SInt32 version = 0;
        // This needs a GUI, a system version of at least 10.5, and a loaded bundle with the plug's
        // bundle ID.
        if (!GetGUI() || Gestalt(gestaltSystemVersion, &version) != noErr ||
            version < kCocoaViewSystemVersion)
            return kAudioUnitErr_InvalidProperty;
        CFStringRef bundleID = MakeCFString(GetBundleID());
        CFBundleRef bundle = CFBundleGetBundleWithIdentifier(bundleID);
        CFRelease(bundleID);
        if (!bundle) return kAudioUnitErr_InvalidProperty;
        // The bundle URL is copied only when data is wanted, so a size query creates nothing that
        // would have to be released.
        CFURLRef url = data ? CFBundleCopyBundleURL(bundle) : nullptr;
        if (data && !url) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitCocoaViewInfo), false);
        if (data) {
            AudioUnitCocoaViewInfo* info = static_cast<AudioUnitCocoaViewInfo*>(data);
            info->mCocoaAUViewBundleLocation = url;
            // Only class slot 0 is filled, with the factory class name; the host owns both the URL
            // and the string.
            info->mCocoaAUViewClass[0] = MakeCFString(GetCocoaViewFactoryClassName());
        }
        return noErr;
    }
    case kAudioUnitProperty_ParameterStringFromValue: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitParameterStringFromValue), false);
        if (!data) return noErr;
        AudioUnitParameterStringFromValue* request = static_cast<AudioUnitParameterStringFromValue*>(data);
        const IParam* param = GetParam(static_cast<int>(request->inParamID));
        if (!param || request->inParamID >= static_cast<AudioUnitParameterID>(nParams))
            return kAudioUnitErr_InvalidProperty;
        char text[IParam::kDisplaySize];
        // A null inValue means the current value. Matching display texts are used, as
        // GetDisplayForHost does by default.
        const double value = request->inValue ? *request->inValue : param->Value();
        param->GetDisplayForHost(value, false, text);
        request->outString = MakeCFString(text);
        return noErr;
    }
    case kAudioUnitProperty_ParameterIDName: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitParameterNameInfo), false);
        if (!data) return noErr;
        AudioUnitParameterNameInfo* request = static_cast<AudioUnitParameterNameInfo*>(data);
        if (request->inID >= static_cast<AudioUnitParameterID>(nParams)) return kAudioUnitErr_InvalidProperty;
        char name[IParam::kTextSize];
        std::snprintf(name, sizeof name, "%s", GetParam(static_cast<int>(request->inID))->GetNameForHost());
        const SInt32 length = request->inDesiredLength;
        // For example, "Cutoff Frequency" with a desired length of 6 becomes "Cutoff". A negative
        // length, or one of 32 or more, keeps the whole name.
        if (length >= 0 && length < static_cast<SInt32>(sizeof name)) name[length] = '\0';
        request->outName = MakeCFString(name);
        return noErr;
    }
    case kAudioUnitProperty_ParameterValueFromString: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitParameterValueFromString), false);
        if (!data) return noErr;
        AudioUnitParameterValueFromString* request = static_cast<AudioUnitParameterValueFromString*>(data);
        if (request->inParamID >= static_cast<AudioUnitParameterID>(nParams))
            return kAudioUnitErr_InvalidProperty;
        const IParam* param = GetParam(static_cast<int>(request->inParamID));
        char text[IParam::kDisplaySize];
        // A string that does not fit 127 UTF-8 bytes is refused.
        if (!CFStringGetCString(request->inString, text, sizeof text, kCFStringEncodingUTF8))
            return kAudioUnitErr_InvalidPropertyValue;
        // A parameter with display texts only accepts an exact text and returns the mapped
        // integer. Otherwise strtod reads the leading number, so "abc" gives 0, and with negated
        // display "-6" gives 6.
        if (param->GetNDisplayTexts() > 0) {
            int value = 0;
            if (!param->MapDisplayText(text, &value)) return kAudioUnitErr_InvalidProperty;
            request->outValue = static_cast<AudioUnitParameterValue>(value);
        } else {
            const double value = std::strtod(text, nullptr);
            request->outValue = static_cast<AudioUnitParameterValue>(param->mNegateDisplay ? -value : value);
        }
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallbackInfo: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(CFArrayRef), false);
        if (data) {
            // One output stream is named, and the caller owns the array.
            const void* names[] = {CFSTR("Default Stream")};
            *static_cast<CFArrayRef*>(data) =
                CFArrayCreate(kCFAllocatorDefault, names, 1, &kCFTypeArrayCallBacks);
        }
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallback:
        // The MIDI output callback is writable but not readable; SetProperty accepts it and
        // ignores the data.
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AUMIDIOutputCallbackStruct), true);
        return WriteOnly(data);
    case kMusicDeviceProperty_InstrumentCount:
        // Only an instrument reports this property, and it reports one instrument.
        if (!global || !IsInst()) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(UInt32), false);
        if (data) *static_cast<UInt32*>(data) = 1;
        return noErr;
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

// Each set is handled in three steps: minimum sizes are checked, listeners are called, then the
// change is applied. Listeners hear of a set before it takes effect, including one that is later
// refused, always with element 0.
OSStatus IPlugAU::SetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                              UInt32 dataSize, const void* data) {
    // The size a set reads; 0 for one that reads nothing.
    UInt32 needed = 0;
    switch (propID) {
    case kAudioUnitProperty_ClassInfo:
        needed = sizeof(CFPropertyListRef);
        break;
    case kAudioUnitProperty_MakeConnection:
        needed = sizeof(AudioUnitConnection);
        break;
    case kAudioUnitProperty_SampleRate:
        needed = sizeof(Float64);
        break;
    case kAudioUnitProperty_StreamFormat:
        needed = sizeof(AudioStreamBasicDescription);
        break;
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_BypassEffect:
        needed = sizeof(UInt32);
        break;
    case kAudioUnitProperty_SetRenderCallback:
        needed = sizeof(AURenderCallbackStruct);
        break;
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
        needed = sizeof(AUPreset);
        break;
    case kAudioUnitProperty_AUHostIdentifier:
        needed = sizeof(AUHostIdentifier);
        break;
    default:
        break;
    }
    // Older hosts pass a shorter host callback record; any length is read up to its size.
    const bool readsData = needed > 0 || propID == kAudioUnitProperty_HostCallbacks;
    // HostCallbacks needs non-null data but accepts any size, down to 0. Properties not in the
    // table pass through unchecked.
    if (readsData && (!data || dataSize < needed)) return kAudioUnitErr_InvalidPropertyValue;

    for (int i = 0; i < mPropertyListeners.GetSize(); ++i) {
        const PropertyListener* l = mPropertyListeners.Get(i);
        if (l->mPropID == propID) l->mListenerProc(l->mProcArgs, mCI, propID, scope, 0);
    }

    switch (propID) {
    case kAudioUnitProperty_ClassInfo:
        return SetState(*static_cast<const CFPropertyListRef*>(data));
    case kAudioUnitProperty_MakeConnection:
        if (scope != kAudioUnitScope_Global && scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidProperty;
        return MakeConnection(static_cast<const AudioUnitConnection*>(data));
    case kAudioUnitProperty_SampleRate: {
        const Float64 rate = *static_cast<const Float64*>(data);
        // A sample rate of 0, -1, infinity or NaN is refused with nothing changed. A valid rate is
        // stored and the plug is reset.
        if (!IsFiniteAndPositive(rate)) return kAudioUnitErr_InvalidPropertyValue;
        SetSampleRate(rate);
        Reset();
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat:
        return SetStreamFormat(scope, element, static_cast<const AudioStreamBasicDescription*>(data));
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        const UInt32 frames = *static_cast<const UInt32*>(data);
        // The frame count must be between 1 and kMaxBlockSize. SetBlockSize here also resizes and
        // clears the scratch buffers.
        if (frames == 0 || frames > static_cast<UInt32>(kMaxBlockSize))
            return kAudioUnitErr_InvalidPropertyValue;
        SetBlockSize(static_cast<int>(frames));
        Reset();
        return noErr;
    }
    case kAudioUnitProperty_BypassEffect:
        // Any nonzero value bypasses. The store is relaxed, as the render thread reads the flag
        // without the mutex.
        mBypassed.store(*static_cast<const UInt32*>(data) != 0, std::memory_order_relaxed);
        Reset();
        return noErr;
    case kAudioUnitProperty_SetRenderCallback: {
        if (scope != kAudioUnitScope_Input || element >= static_cast<AudioUnitElement>(mInBuses.GetSize()))
            return kAudioUnitErr_InvalidProperty;
        InputBusConnection* connection = mInBusConnections.Get(static_cast<int>(element));
        *connection = InputBusConnection{};
        const AURenderCallbackStruct* callback = static_cast<const AURenderCallbackStruct*>(data);
        if (callback->inputProc) connection->mUpstreamRenderCallback = *callback;
        AssessInputConnections();
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks: {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
        HostCallbackInfo callbacks{};
        // A shorter record fills only its leading fields and leaves the rest zero.
        // HostTransportState, GetTempo and GetTime then find those procedures null.
        std::memcpy(&callbacks, data, dataSize < sizeof callbacks ? dataSize : sizeof callbacks);
        mHostCallbacks = callbacks;
        return noErr;
    }
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
        RestorePreset(static_cast<int>(static_cast<const AUPreset*>(data)->presetNumber));
        return noErr;
    case kAudioUnitProperty_AUHostIdentifier: {
        const AUHostIdentifier* host = static_cast<const AUHostIdentifier*>(data);
        char name[kHostNameSize] = "";
        if (host->hostName) CFStringGetCString(host->hostName, name, sizeof name, kCFStringEncodingUTF8);
        // For example, major 2 with minorAndBugRev 0x15 gives 0x021500. The host name is cut to
        // 255 bytes, and a null name passes an empty string.
        SetHost(name, host->hostVersion.majorRev << 16 | host->hostVersion.minorAndBugRev << 8);
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallback:
        return noErr;
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

// This accepts a format only for an existing bus, with 1 to 0x7FFF channels, a legal layout,
// linear PCM, and the float or packed flag. The sample rate is taken only when finite and
// positive, but a bad rate does not refuse the format.
OSStatus IPlugAU::SetStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                  const AudioStreamBasicDescription* asbd) {
    BusChannels* bus = GetBus(scope, element);
    if (!bus) return kAudioUnitErr_InvalidProperty;
    // The bus is reset to 0 channels before the checks, so a refused format leaves it at 0 rather
    // than its earlier count.
    bus->mNHostChannels = 0;
    // Beyond any real channel count; also keeps the count from turning negative as an int.
    constexpr UInt32 kMaxChannels = 0x7FFF;
    const UInt32 nChannels = asbd->mChannelsPerFrame;
    const bool legal = nChannels > 0 && nChannels <= kMaxChannels &&
                       CheckLegalIO(scope, static_cast<int>(element), static_cast<int>(nChannels)) &&
                       asbd->mFormatID == kAudioFormatLinearPCM &&
                       (asbd->mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked)) != 0;
    if (!legal) return kAudioUnitErr_InvalidProperty;
    bus->mNHostChannels = static_cast<int>(nChannels);
    if (IsFiniteAndPositive(asbd->mSampleRate)) SetSampleRate(asbd->mSampleRate);
    return noErr;
}

OSStatus IPlugAU::MakeConnection(const AudioUnitConnection* connection) {
    // The destination input is one of this unit's input buses. The connection record is cleared
    // first, so a null source disconnects the bus.
    const UInt32 element = connection->destInputNumber;
    if (element >= static_cast<UInt32>(mInBuses.GetSize())) return kAudioUnitErr_InvalidProperty;
    InputBusConnection* record = mInBusConnections.Get(static_cast<int>(element));
    *record = InputBusConnection{};
    AudioUnit source = connection->sourceAudioUnit;
    // A unit fed by itself would pull its own render for ever.
    if (source && source == mCI) return kAudioUnitErr_InvalidProperty;
    if (source) {
        AudioStreamBasicDescription format{};
        UInt32 size = sizeof format;
        // The upstream output format becomes this input's format through SetProperty, which also
        // checks legality and calls StreamFormat listeners.
        if (AudioUnitGetProperty(source, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output,
                                 connection->sourceOutputNumber, &format, &size) != noErr ||
            SetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, element, sizeof format,
                        &format) != noErr)
            return kAudioUnitErr_InvalidProperty;
        AudioUnitRenderProc renderProc = nullptr;
        size = sizeof renderProc;
        // A source without a fast render procedure is still connected and is pulled through
        // AudioUnitRender.
        if (AudioUnitGetProperty(source, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                                 kAudioUnitRenderSelect, &renderProc, &size) != noErr)
            renderProc = nullptr;
        record->mUpstreamUnit = source;
        record->mUpstreamBusIdx = static_cast<int>(connection->sourceOutputNumber);
        record->mUpstreamRenderProc = renderProc;
        // The fast procedure gets this storage as its first argument, just as this unit's own
        // RenderProc gets its IPlugAU.
        record->mUpstreamObj = GetComponentInstanceStorage(source);
    }
    AssessInputConnections();
    return noErr;
}

IPlugAU::BusChannels* IPlugAU::GetBus(AudioUnitScope scope, AudioUnitElement busIdx) {
    // Elements above the largest int are refused before the cast, so they never become negative
    // indices. Callers take null as no such bus.
    if (busIdx > 0x7FFFFFFF) return nullptr;
    switch (scope) {
    case kAudioUnitScope_Global:
        return mOutBuses.Get(0);
    case kAudioUnitScope_Input:
        return mInBuses.Get(static_cast<int>(busIdx));
    case kAudioUnitScope_Output:
        return mOutBuses.Get(static_cast<int>(busIdx));
    default:
        return nullptr;
    }
}

// This sums the host channel counts of buses that have one set (0 or more), leaving out
// excludeIdx. With counts (-1, 2, 1) and excludeIdx 2 it gives 2; with none set it gives -1, and a
// bus set to 0 makes the total 0 rather than -1.
int IPlugAU::NHostChannelsConnected(const WDL_PtrList<BusChannels>* buses, int excludeIdx) const {
    bool anySet = false;
    int total = 0;
    for (int i = 0; i < buses->GetSize(); ++i) {
        const int n = buses->Get(i)->mNHostChannels;
        if (i != excludeIdx && n >= 0) {
            anySet = true;
            total += n;
        }
    }
    return anySet ? total : -1;
}

bool IPlugAU::CheckLegalIO(AudioUnitScope scope, int busIdx, int nChannels) {
    if (scope == kAudioUnitScope_Input) {
        // For example, input bus 1 proposing 2 channels while bus 0 has 2 checks LegalIO(4, …).
        // The output side counts only once the unit is active; before that it is -1.
        const int others = NHostChannelsConnected(&mInBuses, busIdx);
        const int nOut = mActive ? NHostChannelsConnected(&mOutBuses, -1) : -1;
        return LegalIO(nChannels + (others > 0 ? others : 0), nOut);
    }
    if (scope == kAudioUnitScope_Global) busIdx = 0;
    const int others = NHostChannelsConnected(&mOutBuses, busIdx);
    const int nIn = mActive ? NHostChannelsConnected(&mInBuses, -1) : -1;
    return LegalIO(nIn, nChannels + (others > 0 ? others : 0));
}

bool IPlugAU::CheckLegalIO() {
    // When both totals are zero, the check passes without asking LegalIO. Unset sides are -1, not
    // 0, so they go on to LegalIO.
    const int nIn = NHostChannelsConnected(&mInBuses, -1);
    const int nOut = NHostChannelsConnected(&mOutBuses, -1);
    return (nIn == 0 && nOut == 0) || LegalIO(nIn, nOut);
}

void IPlugAU::AssessInputConnections() {
    // All input channels are marked unconnected first, then each connected bus marks its own.
    IMutexLock lock(this);
    SetInputChannelConnections(0, NInChannels(), false);
    for (int i = 0; i < mInBuses.GetSize(); ++i) {
        BusChannels* bus = mInBuses.Get(i);
        InputBusConnection* connection = mInBusConnections.Get(i);
        // The checks run in priority order: fast procedure with an object, then a unit without
        // one, then a host callback, and otherwise none. A MakeConnection followed by
        // SetRenderCallback therefore ends as a callback, since the latter clears the record.
        if (connection->mUpstreamRenderProc && connection->mUpstreamObj)
            connection->mInputType = eDirectFastProc;
        else if (connection->mUpstreamUnit)
            connection->mInputType = eDirectNoFastProc;
        else if (connection->mUpstreamRenderCallback.inputProc)
            connection->mInputType = eRenderCallback;
        else
            connection->mInputType = eNotConnected;
        bus->mConnected = connection->mInputType != eNotConnected;
        if (!bus->mConnected) continue;
        // A connected bus with no host format counts as carrying its plug channel count.
        if (bus->mNHostChannels < 0) bus->mNHostChannels = bus->mNPlugChannels;
        const int nConnected =
            bus->mNHostChannels < bus->mNPlugChannels ? bus->mNHostChannels : bus->mNPlugChannels;
        // Only min(host, plug) channels are connected. For example, a 2-channel bus fed 1 host
        // channel connects its first channel and leaves the second unconnected.
        SetInputChannelConnections(bus->mPlugChannelStartIdx, nConnected, true);
        SetInputChannelConnections(bus->mPlugChannelStartIdx + nConnected, bus->mNPlugChannels - nConnected,
                                   false);
    }
}

void IPlugAU::ClearConnections() {
    // This resets every record and puts every bus back to unset (-1) and unconnected; input types
    // are not recomputed here.
    for (int i = 0; i < mInBusConnections.GetSize(); ++i)
        *mInBusConnections.Get(i) = InputBusConnection{};
    for (WDL_PtrList<BusChannels>* buses : {&mInBuses, &mOutBuses}) {
        for (int i = 0; i < buses->GetSize(); ++i) {
            buses->Get(i)->mConnected = false;
            buses->Get(i)->mNHostChannels = -1;
        }
    }
}

void IPlugAU::InformListeners(AudioUnitPropertyID propID, AudioUnitScope scope) {
    for (int i = 0; i < mPropertyListeners.GetSize(); ++i) {
        const PropertyListener* l = mPropertyListeners.Get(i);
        // Every listener for the property is called in turn, with element 0.
        if (l->mPropID == propID) l->mListenerProc(l->mProcArgs, mCI, propID, scope, 0);
    }
}

void IPlugAU::PublishRenderNotify(const AURenderCallbackStruct* callbacks, int count) {
    // The header and the callbacks share one calloc block. A failed allocation throws bad_alloc,
    // which IPlugAUEntry turns into badComponentSelector, leaving the old list in place.
    const size_t bytes = sizeof(RenderNotifyList) + sizeof(AURenderCallbackStruct) * (count > 0 ? count : 0);
    RenderNotifyList* next = static_cast<RenderNotifyList*>(std::calloc(1, bytes));
    if (!next) throw std::bad_alloc();
    next->mCount = count;
    if (count > 0) std::memcpy(next->mCallbacks, callbacks, sizeof(AURenderCallbackStruct) * count);
    // The swap happens after the list is complete, so the render thread's acquire load sees either
    // the whole old list or the whole new one.
    RenderNotifyList* old = mRenderNotify.exchange(next);
    // Render may still be walking the old list.
    if (old) mRetiredRenderNotify.Add(old);
}

// This calls each registered callback in order. Each one gets its own copy of the flag, so one
// callback's change never reaches the next.
void IPlugAU::CallRenderNotify(AudioUnitRenderActionFlags flag, const AudioTimeStamp* timeStamp, UInt32 bus,
                               UInt32 nFrames, AudioBufferList* ioData) {
    const RenderNotifyList* list = mRenderNotify.load(std::memory_order_acquire);
    if (!list) return;
    for (int i = 0; i < list->mCount; ++i) {
        AudioUnitRenderActionFlags flags = flag;
        const AURenderCallbackStruct& c = list->mCallbacks[i];
        c.inputProc(c.inputProcRefCon, &flags, timeStamp, bus, nFrames, ioData);
    }
}

// This serves both Dispatch and fast-dispatch callers. It only tries the block lock. A busy lock
// gives a silent block rather than waiting. When the lock is taken, held MIDI and parameter
// changes are applied first so they land in this block.
OSStatus IPlugAU::RenderProc(void* plug, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                             UInt32 outputBus, UInt32 nFrames, AudioBufferList* ioData) {
    if (!plug) return kAudio_ParamError;
    try {
        IPlugAU* self = static_cast<IPlugAU*>(plug);
        // Initialize, SetState and SetProperty(14) change what the block reads and writes: a
        // render that finds them (or anything else) holding the mutex is silent instead.
        IBlockLock lock(self);
        if (!lock.Taken()) return self->RenderSilence(nFrames, ioData);
        self->ApplyHeldInput();
        return self->Render(flags, timeStamp, outputBus, nFrames, ioData);
    } catch (...) {
        // Exceptions become a status rather than crossing into the host's render call.
        return kAudioUnitErr_InvalidPropertyValue;
    }
}

// The flags argument is unused. A bypass that skips rendering fills the outputs with silence
// before any notify callback or input pull.
OSStatus IPlugAU::Render(AudioUnitRenderActionFlags*, const AudioTimeStamp* timeStamp, UInt32 outputBus,
                         UInt32 nFrames, AudioBufferList* ioData) {
    RenderStarting(nFrames);
    const bool bypassed = IsBypassed() && BypassSkipsRender();
    // While bypassed a call that fails the checks just answers 0.
    const OSStatus refused = bypassed ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidPropertyValue};
    // These checks need a valid sample time, an existing bus, a frame count within the block size
    // that the scratch buffers were sized for, no more buffers than the bus has channels, and each
    // buffer holding nFrames floats.
    if (!timeStamp || !(timeStamp->mFlags & kAudioTimeStampSampleTimeValid) ||
        outputBus >= static_cast<UInt32>(mOutBuses.GetSize()) ||
        nFrames > static_cast<UInt32>(GetBlockSize()) || !ioData)
        return refused;
    BusChannels* out = mOutBuses.Get(static_cast<int>(outputBus));
    const int frames = static_cast<int>(nFrames);
    const int nBuffers = static_cast<int>(ioData->mNumberBuffers);
    if (nBuffers > out->mNPlugChannels) return refused;
    for (int i = 0; i < nBuffers; ++i)
        if (ioData->mBuffers[i].mDataByteSize < nFrames * sizeof(Float32)) return refused;
    if (bypassed) {
        // Silence, so no host reads through a null pointer or plays what the buffers held before.
        for (int i = 0; i < nBuffers; ++i) {
            AudioBuffer& b = ioData->mBuffers[i];
            if (!b.mData) {
                // The scratch area is laid out by plug channel with a stride of nFrames. For
                // example, a bus starting at channel 2, with i = 1 and 256 frames, starts at float
                // 768.
                float* scratch = mOutScratchBuf.Get() + (out->mPlugChannelStartIdx + i) * frames;
                std::memset(scratch, 0, sizeof(float) * nFrames);
                b.mData = scratch;
            } else {
                std::memset(b.mData, 0, sizeof(float) * nFrames);
            }
        }
        return noErr;
    }

    // Pre-render callbacks see the output buffers before inputs are pulled or processed.
    CallRenderNotify(kAudioUnitRenderAction_PreRender, timeStamp, outputBus, nFrames, ioData);

    // Inputs are pulled once per sample time. A second call at the same time for another output
    // bus reuses the inputs already attached.
    if (timeStamp->mSampleTime != mLastRenderSampleTime) {
        AudioBufferList* inputs = static_cast<AudioBufferList*>(mBufferListRoom.Get());
        for (int i = 0; i < mInBuses.GetSize(); ++i) {
            const BusChannels* bus = mInBuses.Get(i);
            const InputBusConnection* connection = mInBusConnections.Get(i);
            if (!bus->mConnected) continue;
            // AssessInputConnections has set the host count of every connected bus, so n is never
            // negative here.
            const int n =
                bus->mNHostChannels < bus->mNPlugChannels ? bus->mNHostChannels : bus->mNPlugChannels;
            inputs->mNumberBuffers = static_cast<UInt32>(n);
            for (int j = 0; j < n; ++j) {
                AudioBuffer& b = inputs->mBuffers[j];
                b.mNumberChannels = 1;
                b.mDataByteSize = nFrames * sizeof(Float32);
                // Null data asks an upstream unit to supply its own buffers. A render callback is
                // given the scratch buffers instead, just below.
                b.mData = nullptr;
            }
            AudioUnitRenderActionFlags pullFlags = 0;
            OSStatus status = noErr;
            switch (connection->mInputType) {
            case eDirectFastProc:
                status = connection->mUpstreamRenderProc(connection->mUpstreamObj, &pullFlags, timeStamp,
                                                         static_cast<UInt32>(connection->mUpstreamBusIdx),
                                                         nFrames, inputs);
                break;
            case eDirectNoFastProc:
                status = AudioUnitRender(connection->mUpstreamUnit, &pullFlags, timeStamp,
                                         static_cast<UInt32>(connection->mUpstreamBusIdx), nFrames, inputs);
                break;
            case eRenderCallback:
                for (int j = 0; j < n; ++j)
                    inputs->mBuffers[j].mData =
                        mInScratchBuf.Get() + (bus->mPlugChannelStartIdx + j) * frames;
                status = connection->mUpstreamRenderCallback.inputProc(
                    connection->mUpstreamRenderCallback.inputProcRefCon, &pullFlags, timeStamp,
                    static_cast<UInt32>(i), nFrames, inputs);
                break;
            default:
                break;
            }
            // A failed pull ends the render with the upstream status, skipping post-render
            // callbacks and RenderFinished.
            if (status != noErr) return status;
            float** channels = mChannelPtrs.Get();
            for (int j = 0; j < n; ++j) {
                channels[j] = static_cast<float*>(inputs->mBuffers[j].mData);
                // An upstream that leaves a buffer null fails the render.
                if (!channels[j]) return kAudioUnitErr_InvalidPropertyValue;
            }
            AttachInputBuffers(bus->mPlugChannelStartIdx, n, channels, frames);
        }
        mLastRenderSampleTime = timeStamp->mSampleTime;
    }

    // A bus whose format the host never set has its plug channels, as its format says.
    const int nHost = out->mNHostChannels >= 0 ? out->mNHostChannels : out->mNPlugChannels;
    // This runs on the first render of the bus and whenever the buffer count differs from the host
    // count. Because mNHostChannels is not changed here, a mismatch repeats it every block.
    if (!out->mConnected || out->mNHostChannels != nBuffers) {
        // For example, a 2-channel bus with host count 2 given 1 buffer connects its first channel
        // and marks the second unconnected.
        const int nConnected = nHost < nBuffers ? nHost : nBuffers;
        const int n = nConnected > 0 ? nConnected : 0;
        SetOutputChannelConnections(out->mPlugChannelStartIdx, n, true);
        SetOutputChannelConnections(out->mPlugChannelStartIdx + n, out->mNPlugChannels - n, false);
        out->mConnected = true;
    }
    // After the buffer-count check this always equals nBuffers.
    const int nAttached = nBuffers < out->mNPlugChannels ? nBuffers : out->mNPlugChannels;
    float** channels = mChannelPtrs.Get();
    for (int i = 0; i < nAttached; ++i) {
        AudioBuffer& b = ioData->mBuffers[i];
        // A null buffer gets scratch memory, and its pointer is written back so the host reads the
        // output from there.
        if (!b.mData) b.mData = mOutScratchBuf.Get() + (out->mPlugChannelStartIdx + i) * frames;
        channels[i] = static_cast<float*>(b.mData);
    }
    AttachOutputBuffers(out->mPlugChannelStartIdx, nAttached, channels);
    // Processing runs only when ProcessesBlockForBus allows it for this bus. A bypass that does
    // not skip rendering passes the input through instead of processing it.
    if (ProcessesBlockForBus(static_cast<int>(outputBus))) {
        if (IsBypassed())
            PassThroughBuffers(0.0f, frames);
        else
            ProcessBuffers(0.0f, frames);
    }

    CallRenderNotify(kAudioUnitRenderAction_PostRender, timeStamp, outputBus, nFrames, ioData);
    // Post-render callbacks, then RenderFinished, run only after a successful render.
    RenderFinished(timeStamp, nFrames);
    return noErr;
}

// This is used when the block lock is busy. Frames are checked against kMaxBlockSize rather than
// the block size. Each buffer is zeroed up to its own byte size. Null buffers share the one
// mSilence buffer, or stay null when there is none.
OSStatus IPlugAU::RenderSilence(UInt32 nFrames, AudioBufferList* ioData) {
    if (!ioData || nFrames > static_cast<UInt32>(kMaxBlockSize)) return kAudioUnitErr_InvalidPropertyValue;
    RenderSkipped(nFrames);
    const size_t bytes = sizeof(float) * nFrames;
    for (UInt32 i = 0; i < ioData->mNumberBuffers; ++i) {
        AudioBuffer& b = ioData->mBuffers[i];
        if (!b.mData) {
            if (!mSilence) continue;
            b.mData = mSilence.get();
            std::memset(b.mData, 0, bytes);
        } else {
            std::memset(b.mData, 0, bytes < b.mDataByteSize ? bytes : b.mDataByteSize);
        }
    }
    return noErr;
}

// Any thread: a parameter's value is an atomic, read without the mutex.
OSStatus IPlugAU::GetParamProc(void* plug, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                               AudioUnitParameterValue* value) {
    // This takes no lock and returns the plain value narrowed to Float32. IDs at or above NParams
    // are refused.
    IPlugAU* self = static_cast<IPlugAU*>(plug);
    if (!self || !value) return kAudio_ParamError;
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
    const IParam* param = id < static_cast<AudioUnitParameterID>(self->NParams())
                              ? self->GetParam(static_cast<int>(id))
                              : nullptr;
    if (!param) return kAudioUnitErr_InvalidParameter;
    *value = static_cast<AudioUnitParameterValue>(param->Value());
    return noErr;
}

OSStatus IPlugAU::SetParamProc(void* plug, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                               AudioUnitParameterValue value, UInt32) {
    // The value is checked before any change: bad scope, unknown ID or a non-finite value leave
    // the parameter untouched.
    IPlugAU* self = static_cast<IPlugAU*>(plug);
    if (!self) return kAudio_ParamError;
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
    IParam* param = id < static_cast<AudioUnitParameterID>(self->NParams())
                        ? self->GetParam(static_cast<int>(id))
                        : nullptr;
    if (!param) return kAudioUnitErr_InvalidParameter;
    if (!std::isfinite(value)) return kAudio_ParamError;
    IBlockLock lock(self);
    if (!lock.Taken()) {
        // The host reads the value back at once; the plug-in hears of it with the next block
        // that gets the mutex, which sets it again in case a restore replaced it meanwhile.
        param->SetLimited(value);
        self->HoldParamChange(static_cast<int>(id), value);
        return noErr;
    }
    // Held input is applied first, so a change queued earlier cannot overwrite this one.
    self->ApplyHeldInput();
    self->ApplyHeldParamChange(static_cast<int>(id), value);
    return noErr;
}

// An out-of-range index is ignored. The value is limited to the range. The editor update is
// scheduled, and OnParamChange is called under the block lock the callers hold.
void IPlugAU::ApplyHeldParamChange(int paramIdx, double value) {
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    param->SetLimited(value);
    ShowInEditorLater(paramIdx);
    OnParamChange(paramIdx);
}

void IPlugAU::NotifyHostOfParam(AudioUnitEventType type, int paramIdx) {
    // This sends an AUEventListenerNotify about the parameter to host listeners, with a null
    // listener and object, global scope and element 0.
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter =
        AudioUnitParameter{mCI, static_cast<AudioUnitParameterID>(paramIdx), kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &event);
}

void IPlugAU::BeginInformHostOfParamChange(int paramIdx) {
    // A begin gesture is sent before a run of value changes made from the editor.
    NotifyHostOfParam(kAudioUnitEvent_BeginParameterChangeGesture, paramIdx);
}

void IPlugAU::InformHostOfParamChange(int paramIdx, double) {
    // The value argument is ignored; the event names only the parameter, and the host reads the
    // value through GetParameter.
    NotifyHostOfParam(kAudioUnitEvent_ParameterValueChange, paramIdx);
}

void IPlugAU::EndInformHostOfParamChange(int paramIdx) {
    // This ends the gesture opened by BeginInformHostOfParamChange.
    NotifyHostOfParam(kAudioUnitEvent_EndParameterChangeGesture, paramIdx);
}

void IPlugAU::InformHostOfProgramChange() {
    // Listeners registered for PresentPreset are called, so hosts that watch it see the new
    // program.
    InformListeners(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global);
}

bool IPlugAU::HostTransportState(Boolean* playing, Float64* sample, Boolean* cycling, Float64* cycleStart,
                                 Float64* cycleEnd) {
    // The first transport procedure is preferred, then the second, whose recording flag is
    // discarded. This returns false when neither exists, and the changed flag is always dropped.
    const HostCallbackInfo& h = mHostCallbacks;
    Boolean changed = false;
    if (h.transportStateProc)
        return h.transportStateProc(h.hostUserData, playing, &changed, sample, cycling, cycleStart,
                                    cycleEnd) == noErr;
    if (h.transportStateProc2) {
        Boolean recording = false;
        return h.transportStateProc2(h.hostUserData, playing, &recording, &changed, sample, cycling,
                                     cycleStart, cycleEnd) == noErr;
    }
    return false;
}

int IPlugAU::GetSamplePos() {
    Boolean playing = false, cycling = false;
    Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    if (!HostTransportState(&playing, &sample, &cycling, &cycleStart, &cycleEnd)) return 0;
    if (!std::isfinite(sample)) return 0;
    // Positions round half up, so 1023.5 gives 1024 and -0.7 gives 0. Results outside the int
    // range are clamped, and a missing transport or a non-finite position gives 0.
    const double rounded = std::trunc(sample + 0.5);
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}

double IPlugAU::GetTempo() {
    const HostCallbackInfo& h = mHostCallbacks;
    if (h.beatAndTempoProc) {
        Float64 beat = 0.0, tempo = 0.0;
        // The cached tempo changes only on a successful call with a positive tempo, so a failed or
        // zero answer returns the last good tempo.
        if (h.beatAndTempoProc(h.hostUserData, &beat, &tempo) == noErr && tempo > 0.0) mTempo = tempo;
    }
    return mTempo;
}

void IPlugAU::GetTimeSig(int* numerator, int* denominator) {
    const HostCallbackInfo& h = mHostCallbacks;
    if (!h.musicalTimeLocationProc || !numerator || !denominator) return;
    UInt32 toNextBeat = 0, den = 0;
    Float32 num = 0.0f;
    Float64 downBeat = 0.0;
    // On a failed call both outputs keep the caller's values.
    if (h.musicalTimeLocationProc(h.hostUserData, &toNextBeat, &num, &den, &downBeat) != noErr) return;
    // A signature of 0 or a negative count is no signature: keep the one the caller has.
    if (!(num >= 1.0f) || num > static_cast<Float32>(INT_MAX) || den == 0 ||
        den > static_cast<UInt32>(INT_MAX))
        return;
    *numerator = static_cast<int>(num);
    *denominator = static_cast<int>(den);
}

// Fields are written only when the host gives a usable value, so the caller's defaults remain
// otherwise. A beat or sample position of 0 leaves them unchanged. The transport and loop flags
// are written whenever the transport call succeeds.
void IPlugAU::GetTime(ITimeInfo* info) {
    if (!info) return;
    const HostCallbackInfo& h = mHostCallbacks;
    if (h.beatAndTempoProc) {
        Float64 beat = 0.0, tempo = 0.0;
        if (h.beatAndTempoProc(h.hostUserData, &beat, &tempo) == noErr) {
            if (tempo > 0.0) info->mTempo = tempo;
            if (beat > 0.0) info->mPPQPos = beat;
        }
    }
    Boolean playing = false, cycling = false;
    Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    if (HostTransportState(&playing, &sample, &cycling, &cycleStart, &cycleEnd)) {
        if (sample > 0.0) info->mSamplePos = sample;
        // A loop may start at beat 0.
        if (cycleStart >= 0.0 && cycleEnd > cycleStart) {
            info->mCycleStart = cycleStart;
            info->mCycleEnd = cycleEnd;
        }
        info->mTransportIsRunning = playing;
        info->mTransportLoopEnabled = cycling;
    }
    if (h.musicalTimeLocationProc) {
        UInt32 toNextBeat = 0, den = 0;
        Float32 num = 0.0f;
        Float64 downBeat = 0.0;
        if (h.musicalTimeLocationProc(h.hostUserData, &toNextBeat, &num, &den, &downBeat) == noErr) {
            // A numerator of 6.0 gives 6, while NaN, values below 1 and values above the largest
            // int are skipped.
            if (num >= 1.0f && num <= static_cast<Float32>(INT_MAX)) info->mNumerator = static_cast<int>(num);
            if (den > 0 && den <= static_cast<UInt32>(INT_MAX)) info->mDenominator = static_cast<int>(den);
            if (downBeat > 0.0) info->mLastBar = downBeat;
        }
    }
}

EHost IPlugAU::GetHost() {
    // A host never named through AUHostIdentifier is found the first time from the main bundle's
    // identifier. If that name stays unknown, the host is set again with an empty name.
    if (IPlugBase::GetHost() == kHostUninit) {
        char name[kHostNameSize] = "";
        CFStringRef id = CFBundleGetIdentifier(CFBundleGetMainBundle());
        if (id) CFStringGetCString(id, name, sizeof name, kCFStringEncodingUTF8);
        SetHost(name, 0);
        if (IPlugBase::GetHost() == kHostUnknown) SetHost("", 0);
    }
    return IPlugBase::GetHost();
}

void IPlugAU::SetBlockSize(int blockSize) {
    // A negative size gives empty scratch buffers. Both buffers are zeroed before the base class
    // records the size.
    const int n = blockSize > 0 ? blockSize : 0;
    mInScratchBuf.Resize(n * NInChannels());
    mOutScratchBuf.Resize(n * NOutChannels());
    if (mInScratchBuf.GetSize() > 0)
        std::memset(mInScratchBuf.Get(), 0, sizeof(float) * mInScratchBuf.GetSize());
    if (mOutScratchBuf.GetSize() > 0)
        std::memset(mOutScratchBuf.Get(), 0, sizeof(float) * mOutScratchBuf.GetSize());
    IPlugBase::SetBlockSize(blockSize);
}

void IPlugAU::SetLatency(int samples) {
    // Listeners are called before the base class stores the new latency.
    InformListeners(kAudioUnitProperty_Latency, kAudioUnitScope_Global);
    IPlugBase::SetLatency(samples);
}

// The dictionary holds the version, the component type, subtype and manufacturer as SInt32, the
// current preset name, and the chunk or parameter data. The caller owns it.
OSStatus IPlugAU::GetState(CFPropertyListRef* out) {
    if (!out) return kAudio_ParamError;
    ComponentDescription cd{};
    OSErr err = GetComponentInfo(mCI, &cd, nullptr, nullptr, nullptr);
    if (err != noErr) return err;

    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    auto putNumber = [dict](CFStringRef key, SInt32 value) {
        CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
        CFDictionarySetValue(dict, key, n);
        CFRelease(n);
    };
    putNumber(CFSTR("version"), GetEffectVersion(false));
    putNumber(CFSTR("type"), static_cast<SInt32>(cd.componentType));
    putNumber(CFSTR("subtype"), static_cast<SInt32>(cd.componentSubType));
    putNumber(CFSTR("manufacturer"), static_cast<SInt32>(cd.componentManufacturer));
    CFStringRef name = MakeCFString(GetPresetName(GetCurrentPresetIdx()));
    CFDictionarySetValue(dict, CFSTR("name"), name);
    CFRelease(name);

    ByteChunk chunk;
    // Parameter serialization always counts as saved. A failed chunk save leaves out the data key,
    // and SetState refuses a dictionary without it.
    const bool saved = StateIsChunk() ? SerializeState(&chunk) : (SerializeParams(&chunk), true);
    if (saved) {
        CFDataRef bytes = CFDataCreate(kCFAllocatorDefault, chunk.Data(), chunk.Size());
        CFDictionarySetValue(dict, CFSTR("data"), bytes);
        CFRelease(bytes);
    }
    *out = dict;
    return noErr;
}

// Only a dictionary whose type, subtype and manufacturer match this component's is accepted, and
// it needs a version and a string name.
OSStatus IPlugAU::SetState(CFPropertyListRef dictionary) {
    ComponentDescription cd{};
    OSErr err = GetComponentInfo(mCI, &cd, nullptr, nullptr, nullptr);
    if (err != noErr) return err;
    if (CFGetTypeID(dictionary) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(dictionary);

    auto getNumber = [dict](CFStringRef key, SInt32* value) {
        CFTypeRef n = CFDictionaryGetValue(dict, key);
        return n && CFGetTypeID(n) == CFNumberGetTypeID() &&
               CFNumberGetValue(static_cast<CFNumberRef>(n), kCFNumberSInt32Type, value);
    };
    SInt32 version = 0, type = 0, subtype = 0, manufacturer = 0;
    CFTypeRef name = CFDictionaryGetValue(dict, CFSTR("name"));
    if (!getNumber(CFSTR("version"), &version) || !getNumber(CFSTR("type"), &type) ||
        !getNumber(CFSTR("subtype"), &subtype) || !getNumber(CFSTR("manufacturer"), &manufacturer) || !name ||
        CFGetTypeID(name) != CFStringGetTypeID() || static_cast<OSType>(type) != cd.componentType ||
        static_cast<OSType>(subtype) != cd.componentSubType ||
        static_cast<OSType>(manufacturer) != cd.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;

    char presetName[IPreset::kNameSize] = "";
    CFStringGetCString(static_cast<CFStringRef>(name), presetName, sizeof presetName, kCFStringEncodingUTF8);
    // The preset named in the state is restored before its data, so the data then overwrites its
    // values. The name is cut to the preset name size. A dictionary whose data is then refused
    // still leaves this preset restored.
    RestorePreset(presetName);

    CFTypeRef data = CFDictionaryGetValue(dict, CFSTR("data"));
    if (!data || CFGetTypeID(data) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    CFDataRef bytes = static_cast<CFDataRef>(data);
    const CFIndex length = CFDataGetLength(bytes);
    ByteChunk chunk;
    // Lengths above the largest int, and a chunk that cannot reach the full length, are refused
    // before any copy.
    if (length > 0x7FFFFFFF || chunk.Resize(static_cast<int>(length)) != static_cast<int>(length))
        return kAudioUnitErr_InvalidPropertyValue;
    if (length > 0) std::memcpy(chunk.Data(), CFDataGetBytePtr(bytes), static_cast<size_t>(length));
    const int pos = StateIsChunk() ? UnserializeState(&chunk, 0, false) : UnserializeParams(&chunk, 0, false);
    // A read position of 0 or less means nothing was restored, and the state is refused. Otherwise
    // the controls are redrawn with the new values.
    if (pos <= 0) return kAudioUnitErr_InvalidPropertyValue;
    RedrawParamControls();
    return noErr;
}
