/*
 * Renders an Audio Unit that takes and sends MIDI, an effect or an instrument, on the shared
 * binding. The block's outgoing messages wait in a queue sized to the block and leave as packet
 * lists through the host's MIDI output callback once the render's notifications are done. Each
 * render also times the frames it covers against the host clock and moves the sample rate to the
 * nearest standard rate once estimates of that rate keep agreeing. With several output buses, only
 * the render call for the last connected bus runs the block. A few properties (parameter flags,
 * bus names, layout tags, clump names, bypass, offline, host identity, the MIDI callback) are
 * answered here and the rest go to the base.
 */
#include "IPlugAUMIDIFX.h"

#include "IGraphics.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The flags every parameter info answer starts from; GetProperty adds writable only for parameters
// the host may automate.
constexpr AudioUnitParameterOptions kReadOnlyParamFlags = kAudioUnitParameterFlag_IsReadable |
                                                          kAudioUnitParameterFlag_HasCFNameString |
                                                          kAudioUnitParameterFlag_CFNameRelease;

// The rates tested in this order; a later one replaces the choice only when strictly nearer.
constexpr double kHostRates[] = {44100.0, 88200.0, 176400.0, 48000.0, 96000.0, 192000.0};

// Room for the host's name in UTF-8, terminator included.
constexpr int kHostNameSize = 256;

// The string follows the Create rule, so the caller releases it.
CFStringRef MakeCFString(const char* text) {
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    // Text that is not valid UTF-8 gives an empty string rather than null.
    return s ? s : CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
}

} // namespace

IPlugAUMIDIFX::IPlugAUMIDIFX(IPlugInstanceInfo info, int nHostParams, int nParams, const char* channelIOStr,
                             int nPresets, const char* effectName, const char* productName,
                             const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
                             bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugScChans)
    : IPlugAU(info, nHostParams, nParams, channelIOStr, nPresets, effectName, productName, mfrName,
              vendorVersion, uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst,
              plugScChans) {
    // The tick-to-nanosecond ratio that HostNanoseconds divides by.
    mach_timebase_info(&mTimebase);
    // A zero denominator would divide by zero in HostNanoseconds, so the ratio falls back to 1/1.
    if (mTimebase.denom == 0) mTimebase = {1, 1};
    ResetEstimate();
}

// Every parameter is host-visible: nParams is passed for both counts.
IPlugAUMIDIFX::IPlugAUMIDIFX(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                             const char* effectName, const char* productName, const char* mfrName,
                             int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                             bool plugDoesChunks, bool plugIsInst, int plugScChans)
    : IPlugAUMIDIFX(info, nParams, nParams, channelIOStr, nPresets, effectName, productName, mfrName,
                    vendorVersion, uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst,
                    plugScChans) {}

void IPlugAUMIDIFX::initialize(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                               const char* effectName, const char* productName, const char* mfrName,
                               int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                               bool plugDoesChunks, bool plugIsInst, int plugScChans) {
    IPlugAU::initialize(info, nParams, channelIOStr, nPresets, effectName, productName, mfrName,
                        vendorVersion, uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst,
                        plugScChans);
    // The rate estimate starts over, as it does in the constructor.
    ResetEstimate();
    // With side-chain channels there are two input buses, so both are named.
    if (plugScChans > 0) {
        SetInputBusLabel(0, "main input");
        SetInputBusLabel(1, "aux input");
    } else {
        SetInputBusLabel(0, "input");
    }
    if (!plugIsInst) {
        SetOutputBusLabel(0, "output");
    } else {
        // Each instrument output is numbered from 1, so bus 0 reads "output 1".
        char label[32];
        for (int i = 0; i < mOutBuses.GetSize(); ++i) {
            std::snprintf(label, sizeof label, "output %i", i + 1);
            SetOutputBusLabel(i, label);
        }
    }
}

// Queued only when the host has given a MIDI output callback, and the answer is whether the queue
// took the message; RenderFinished sends it after the render.
bool IPlugAUMIDIFX::SendMidiMsg(IMidiMsg* msg) {
    if (!msg || !mMidiCallback.midiOutputCallback) return false;
    return mMidiQueue.Add(msg);
}

// The count is 1 for an existing input or output bus and 0 for any other scope or element; null
// tags asks only for the count, which GetProperty uses to size its answer.
int IPlugAUMIDIFX::GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element,
                                        AudioChannelLayoutTag* tags) {
    const BusChannels* bus = nullptr;
    if (scope == kAudioUnitScope_Output)
        bus = GetBus(scope, element);
    else if (scope == kAudioUnitScope_Input)
        bus = GetBus(scope, element);
    if (!bus) return 0;
    if (tags) tags[0] = GetTagForNumChannels(bus->mNPlugChannels);
    return 1;
}

// Only mono and stereo have a tag of their own; every other count answers Unknown.
AudioChannelLayoutTag IPlugAUMIDIFX::GetTagForNumChannels(int nChannels) {
    switch (nChannels) {
    case 1:
        return kAudioChannelLayoutTag_Mono;
    case 2:
        return kAudioChannelLayoutTag_Stereo;
    default:
        return kAudioChannelLayoutTag_Unknown;
    }
}

// GetHost looks the host up by bundle identifier before OnHostIdentified runs.
void IPlugAUMIDIFX::HostSpecificInit() {
    GetHost();
    OnHostIdentified();
}

// The sizes are ignored, and nothing happens while there is no editor.
void IPlugAUMIDIFX::ResizeGraphics(int, int) {
    if (GetGUI()) OnWindowResize();
}

void IPlugAUMIDIFX::SetBlockSize(int blockSize) {
    // Zero or negative block sizes still leave room for one message; the queue is sized before the
    // base resizes its buffers.
    mMidiQueue.Resize(blockSize > 0 ? blockSize : 1);
    IPlugAU::SetBlockSize(blockSize);
}

void IPlugAUMIDIFX::ResetEstimate() {
    // A negative time marks that no window has started yet.
    mLastEstimateTime = -1.0;
    mFramesSinceEstimate = 0;
    mDifferingEstimates = 0;
    mDifferingRate = 0.0;
}

// Mach ticks scaled by the timebase ratio; working in double keeps the product of ticks and
// numerator from overflowing.
double IPlugAUMIDIFX::HostNanoseconds() const {
    return static_cast<double>(mach_absolute_time()) * mTimebase.numer / mTimebase.denom;
}

// Example: 47000 keeps 44100 (2900 away) until 48000 (1000 away) replaces it. At 46050, 44100 and
// 48000 are equally near, so 44100 stays. NaN and rates above the limit fail the test and give 0.
double IPlugAUMIDIFX::SnapSampleRate(double rate) {
    if (!(rate <= kMaxEstimatedRate)) return 0.0;
    double chosen = kHostRates[0];
    for (double candidate : kHostRates)
        if (std::fabs(rate - candidate) < std::fabs(rate - chosen)) chosen = candidate;
    return chosen;
}

// Audio thread.
void IPlugAUMIDIFX::calculateSampleRate(int nFrames) {
    // Renders that found the mutex held count too: their frames passed.
    nFrames += mSkippedFrames.exchange(0);
    // An offline render runs at no rate of its own.
    if (IsRenderingOffline()) {
        ResetEstimate();
        return;
    }
    const double now = HostNanoseconds();
    // The first timed render only opens the window.
    if (mLastEstimateTime < 0.0) {
        mLastEstimateTime = now;
        mFramesSinceEstimate += nFrames;
        return;
    }
    const double seconds = (now - mLastEstimateTime) / 1e9;
    // A window shorter than the minimum keeps gathering frames, so short gaps do not skew the
    // estimate.
    if (seconds < kMinEstimateSeconds) {
        mFramesSinceEstimate += nFrames;
        return;
    }
    // Example: 48000 frames over 1.0 s estimates 48000, which snaps to 48000.
    const double snapped = SnapSampleRate(mFramesSinceEstimate / seconds);
    if (snapped > 0.0) {
        // Agreeing with the current rate clears any run of differing estimates.
        if (snapped == GetSampleRate()) {
            mDifferingEstimates = 0;
        } else if (snapped != mDifferingRate) {
            // Only estimates of one rate in a row count: stalls and pauses do not add up.
            mDifferingRate = snapped;
            mDifferingEstimates = 1;
        } else if (mDifferingEstimates >= kEstimatesBeforeChange) {
            SetSampleRate(snapped);
            mDifferingEstimates = 0;
            mDifferingRate = 0.0;
        } else {
            ++mDifferingEstimates;
        }
    }
    // A new window opens here, and the current block's frames are its first.
    mFramesSinceEstimate = 0;
    mLastEstimateTime = now;
    mFramesSinceEstimate += nFrames;
}

bool IPlugAUMIDIFX::ProcessesBlockForBus(int bus) {
    // The last bus before the first unconnected one, or the last bus when all are connected.
    // Example: three buses with bus 2 unconnected gives 1.
    int last = mOutBuses.GetSize() - 1;
    for (int i = 0; i < mOutBuses.GetSize(); ++i)
        if (!mOutBuses.Get(i)->mConnected) {
            last = i - 1;
            break;
        }
    if (bus != last) return false;
    // The buses after it are unconnected, so the plug-in is told their channels are not connected.
    for (int i = last + 1; i < mOutBuses.GetSize(); ++i) {
        const BusChannels* later = mOutBuses.Get(i);
        SetOutputChannelConnections(later->mPlugChannelStartIdx, later->mNPlugChannels, false);
    }
    return true;
}

// Audio thread: what the block queued, in packet lists of the platform's size; a full list goes
// to the host at once and a new one takes the rest, so nothing is lost or reordered.
// A message is stamped inside the render: an offset past it (a short render of the block, or an
// input event's own offset) is stamped at the render's last frame.
void IPlugAUMIDIFX::RenderFinished(const AudioTimeStamp* timeStamp, UInt32 nFrames) {
    const AUMIDIOutputCallback callback = mMidiCallback.midiOutputCallback;
    if (!callback || mMidiQueue.Empty()) return;
    MIDIPacketList list;
    MIDIPacket* packet = MIDIPacketListInit(&list);
    // The render's last frame index; an empty render still stamps at 0.
    const int lastOffset = nFrames > 0 ? static_cast<int>(nFrames) - 1 : 0;
    while (!mMidiQueue.Empty()) {
        const IMidiMsg* msg = mMidiQueue.Peek();
        const int size = MidiMessageSize(msg->mStatus);
        // A status with no known size is dropped, but it still leaves the queue.
        if (size > 0) {
            const Byte bytes[3] = {msg->mStatus, msg->mData1, msg->mData2};
            // Example: in a 256-frame render, offset 300 is stamped 255 and -4 is stamped 0.
            const int offset = msg->mOffset < 0 ? 0 : (msg->mOffset > lastOffset ? lastOffset : msg->mOffset);
            const MIDITimeStamp stamp = static_cast<MIDITimeStamp>(offset);
            MIDIPacket* added =
                MIDIPacketListAdd(&list, sizeof list, packet, stamp, static_cast<UInt32>(size), bytes);
            // A full list goes to the host now, and the message is retried in a fresh list.
            if (!added) {
                callback(mMidiCallback.userData, timeStamp, 0, &list);
                packet = MIDIPacketListInit(&list);
                added =
                    MIDIPacketListAdd(&list, sizeof list, packet, stamp, static_cast<UInt32>(size), bytes);
            }
            if (added) packet = added;
        }
        mMidiQueue.Remove();
    }
    // Sends what is left in the last, partly filled list.
    if (list.numPackets > 0) callback(mMidiCallback.userData, timeStamp, 0, &list);
}

OSStatus IPlugAUMIDIFX::DispatchOther(ComponentParameters* params) {
    // Any other selector goes to the base.
    if (params->what != kMusicDeviceSysExSelect) return IPlugAU::DispatchOther(params);
    const UInt8* data = ComponentParam<const UInt8*>(params, 0);
    const UInt32 length = ComponentParam<UInt32>(params, 1);
    // Null data and lengths beyond the int range are ignored with success, since the size is cast
    // to int.
    if (!data || length > 0x7FFFFFFF) return noErr;
    // On the render thread without waiting: a message of any length cannot be held, so one that
    // finds the mutex held is dropped (the plug-in takes none).
    IBlockLock lock(this);
    if (!lock.Taken()) return noErr;
    // Input held from earlier renders is applied first, so the system exclusive message follows it
    // in order.
    ApplyHeldInput();
    ISysEx sysex;
    sysex.mData = data;
    sysex.mSize = static_cast<int>(length);
    ProcessSysEx(&sysex);
    return noErr;
}

OSStatus IPlugAUMIDIFX::GetProperty(AudioUnitPropertyID propID, AudioUnitScope scope,
                                    AudioUnitElement element, UInt32* dataSize, Boolean* writable,
                                    void* data) {
    // Sets the size and writable flag that each answered case reports.
    auto answer = [&](UInt32 size, bool canWrite) {
        *dataSize = size;
        *writable = canWrite;
    };
    const bool global = scope == kAudioUnitScope_Global;
    switch (propID) {
    case kAudioUnitProperty_ParameterInfo: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        // Only host-visible parameters have info. The base fills it in, then the flags are
        // replaced.
        if (element >= static_cast<AudioUnitElement>(NHostParams())) return kAudioUnitErr_InvalidElement;
        const OSStatus status = IPlugAU::GetProperty(propID, scope, element, dataSize, writable, data);
        if (status != noErr || !data) return status;
        AudioUnitParameterInfo* info = static_cast<AudioUnitParameterInfo*>(data);
        info->flags = kReadOnlyParamFlags;
        if (GetParam(static_cast<int>(element))->mCanAutomate)
            info->flags |= static_cast<UInt32>(kAudioUnitParameterFlag_IsWritable);
        return noErr;
    }
    case kAudioUnitProperty_ParameterValueStrings:
        if (!global) return kAudioUnitErr_InvalidProperty;
        // Value strings are bounded by all parameters, not only the host-visible ones.
        if (element >= static_cast<AudioUnitElement>(NParams())) return kAudioUnitErr_InvalidElement;
        return IPlugAU::GetProperty(propID, scope, element, dataSize, writable, data);
    case kAudioUnitProperty_AudioChannelLayout:
        // The layout is always refused, so a host cannot read one.
        return kAudioUnitErr_InvalidPropertyValue;
    case kAudioUnitProperty_ElementName: {
        const WDL_String* label = nullptr;
        if (scope == kAudioUnitScope_Output) {
            if (element >= static_cast<AudioUnitElement>(mOutBuses.GetSize()))
                return kAudioUnitErr_InvalidElement;
            label = GetOutputBusLabel(static_cast<int>(element));
        } else if (scope == kAudioUnitScope_Input) {
            // Only input elements 0 and 1 have names. A bus without a label gets an empty string,
            // which the host releases.
            if (element > 1) return kAudioUnitErr_InvalidElement;
            label = GetInputBusLabel(static_cast<int>(element));
        } else {
            return kAudioUnitErr_InvalidScope;
        }
        answer(sizeof(CFStringRef), false);
        if (data) *static_cast<CFStringRef*>(data) = MakeCFString(label ? label->Get() : "");
        return noErr;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags: {
        // Offered only for instruments with more than one output bus; the count sizes the answer.
        if (!IsInst() || mOutBuses.GetSize() == 1) return kAudioUnitErr_InvalidProperty;
        const int n = GetChannelLayoutTags(scope, element, nullptr);
        if (n == 0) return kAudioUnitErr_InvalidProperty;
        answer(static_cast<UInt32>(sizeof(AudioChannelLayoutTag) * n), false);
        if (data) GetChannelLayoutTags(scope, element, static_cast<AudioChannelLayoutTag*>(data));
        return noErr;
    }
    case kAudioUnitProperty_ParameterClumpName: {
        if (!global) return kAudioUnitErr_InvalidProperty;
        answer(sizeof(AudioUnitParameterNameInfo), false);
        if (!data) return noErr;
        AudioUnitParameterNameInfo* request = static_cast<AudioUnitParameterNameInfo*>(data);
        const UInt32 clump = request->inID;
        // Clump IDs start at 1, so ID 1 names group 0; 0 or an ID past the group count is not in
        // use.
        if (clump == 0 || clump > static_cast<UInt32>(mParamGroups.GetSize()))
            return kAudioUnitErr_PropertyNotInUse;
        request->outName = MakeCFString(mParamGroups.Get(static_cast<int>(clump - 1)));
        return noErr;
    }
    case kAudioUnitProperty_OfflineRender:
        return kAudioUnitErr_InvalidProperty;
    case kAudioUnitProperty_MIDIOutputCallbackInfo:
        if (!global) return kAudioUnitErr_InvalidProperty;
        if (!DoesMIDI()) return badComponentSelector;
        // Announces a single MIDI output, named in a one-element array that the caller releases.
        answer(sizeof(CFArrayRef), false);
        if (data) {
            const void* names[] = {CFSTR("MIDI Callback")};
            *static_cast<CFArrayRef*>(data) =
                CFArrayCreate(kCFAllocatorDefault, names, 1, &kCFTypeArrayCallBacks);
        }
        return noErr;
    case kAudioUnitProperty_MIDIOutputCallback:
        if (!global) return kAudioUnitErr_InvalidProperty;
        if (!DoesMIDI()) return badComponentSelector;
        // Reported writable with its size, but reading the value itself is refused.
        answer(sizeof(AUMIDIOutputCallbackStruct), true);
        return data ? OSStatus(kAudioUnitErr_InvalidProperty) : OSStatus(noErr);
    default:
        return IPlugAU::GetProperty(propID, scope, element, dataSize, writable, data);
    }
}

OSStatus IPlugAUMIDIFX::SetProperty(AudioUnitPropertyID propID, AudioUnitScope scope,
                                    AudioUnitElement element, UInt32 dataSize, const void* data) {
    switch (propID) {
    case kAudioUnitProperty_BypassEffect:
    case kAudioUnitProperty_OfflineRender: {
        // Both properties take a UInt32 where any non-zero value means on.
        if (!data || dataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
        InformListeners(propID, scope);
        const bool on = *static_cast<const UInt32*>(data) != 0;
        if (propID == kAudioUnitProperty_OfflineRender) {
            // Offline rendering only records the flag.
            mRenderingOffline.store(on, std::memory_order_relaxed);
            return noErr;
        }
        // Bypass sets the atomic flag read by render and the base's flag, deactivates the plug-in
        // while on, then resets it.
        SetBypassed(on);
        mIsBypassed = on;
        OnActivate(!on);
        Reset();
        return noErr;
    }
    case kAudioUnitProperty_AUHostIdentifier: {
        if (!data || dataSize < sizeof(AUHostIdentifier)) return kAudioUnitErr_InvalidPropertyValue;
        InformListeners(propID, scope);
        const AUHostIdentifier* host = static_cast<const AUHostIdentifier*>(data);
        char name[kHostNameSize] = "";
        // With no name given, the host is set with an empty name.
        if (host->hostName) CFStringGetCString(host->hostName, name, sizeof name, kCFStringEncodingUTF8);
        const int minor = host->hostVersion.minorAndBugRev;
        // minorAndBugRev holds the minor version in its high nibble and the bug fix in its low
        // nibble. Example: major 2 with 0x31 packs to 0x020301.
        SetHost(name, (minor & 0x0F) | (minor & 0xF0) << 4 | host->hostVersion.majorRev << 16);
        OnHostIdentified();
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallback: {
        // Listeners hear of the change before the value is checked.
        InformListeners(propID, scope);
        if (scope != kAudioUnitScope_Global || !data || !DoesMIDI()) return kAudioUnitErr_InvalidProperty;
        if (dataSize < sizeof(AUMIDIOutputCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
        mMidiCallback = *static_cast<const AUMIDIOutputCallbackStruct*>(data);
        // A null callback also clears the user data, and SendMidiMsg then refuses messages.
        if (!mMidiCallback.midiOutputCallback) mMidiCallback.userData = nullptr;
        return noErr;
    }
    default:
        return IPlugAU::SetProperty(propID, scope, element, dataSize, data);
    }
}
