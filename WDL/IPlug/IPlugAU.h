// The Audio Unit binding (version 2, Component Manager style): the component entry and its
// selectors, the properties, buses and input connections, property listeners, render
// notifications, the host callbacks, rendering and the parameter procedures.
#pragma once

#include "IPlugBase.h"

#include "AUCocoaUIView.h"
#include "AUMidiOutput.h"
#include "AudioUnit.h"
#include "IMidiOutput.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class IPlugAU : public IPlugBase {
public:
    // The largest block a host may announce (MaximumFramesPerSlice).
    static constexpr int kMaxBlockSize = 65536;

    // The deliverable's MakePlug, which the open selector calls for each new instance. The
    // framework library is built apart from the deliverables, so each library hands its own
    // over when it loads (IPLUG_AU_LIBRARY does).
    using MakePlugProc = IPlugAU* (*)();
    static void SetMakePlug(MakePlugProc makePlug);
    // The MIDI output object of the instance's virtual MIDI source (initializeVirtualOutput) comes
    // from the process-wide maker when one is set (a host that records what the libraries it loads
    // send), else from the library's own maker (QuiloAU: its RtMidi port), which gets the MIDI
    // library's client name and may throw the library's error. Without either nothing is sent.
    using MakeMidiOutputProc = AUMakeMidiOutputProc;
    static void SetMakeMidiOutput(MakeMidiOutputProc makeOutput);
    using MakeVirtualOutputProc = std::unique_ptr<IMidiOutput> (*)(const std::string& clientName);
    static void SetMakeVirtualOutput(MakeVirtualOutputProc makeOutput);
    IMidiOutput* GetMidiOutput() const { return mMidiOutput.get(); }

    // The virtual MIDI source "From " + name, made once (IPlugAU_MIDIOut.cpp): true when the
    // output exists. An "IAC Driver" port, when there is one, receives the same messages.
    bool initializeVirtualOutput(std::string name);
    // Messages leave through the virtual output only while on is 1. Any thread.
    void setExternalMIDIOut(int on) { mExternalMIDIOut.store(on, std::memory_order_relaxed); }

    // The counts in the order of the plug-in base: host-visible parameters, then all of them.
    IPlugAU(IPlugInstanceInfo info, int nHostParams, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
            int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
            int plugScChans);
    // Every parameter host-visible.
    IPlugAU(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
            int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
            int plugScChans);
    ~IPlugAU() override;

    // The binding's part of construction: the base's parameters, presets and channels (with the
    // two counts the constructor stored; nParams is not used), then the buses and their
    // connection records, and a block size of 1024.
    void initialize(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                    const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                    int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
                    bool plugIsInst, int plugScChans = 0);

    // The component entries. Nothing thrown inside leaves them. Every selector but open, close
    // and those of the render thread (IsRenderThreadSelector) runs under the plug-in's mutex.
    static OSStatus IPlugAUEntry(ComponentParameters* params, void* storage);
    static OSStatus IPlugAUCarbonViewEntry(ComponentParameters* params, void* storage);

    // The fast-dispatch procedures; plug is the component's storage. Render runs on the host's
    // render thread and never waits: it takes the block lock (IPlugBase::IBlockLock) when no
    // other thread holds the mutex or waits for it, first applies what was held for it, and
    // otherwise answers at once with silent buffers, sending nothing. SetParamProc likewise:
    // without the mutex the value is stored at once and the plug-in hears of it with the next
    // render. GetParamProc reads the value without the mutex.
    static OSStatus RenderProc(void* plug, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                               UInt32 outputBus, UInt32 nFrames, AudioBufferList* ioData);
    static OSStatus GetParamProc(void* plug, AudioUnitParameterID id, AudioUnitScope scope,
                                 AudioUnitElement element, AudioUnitParameterValue* value);
    static OSStatus SetParamProc(void* plug, AudioUnitParameterID id, AudioUnitScope scope,
                                 AudioUnitElement element, AudioUnitParameterValue value,
                                 UInt32 bufferOffset);

    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;
    // Tells the listeners of PresentPreset.
    void InformHostOfProgramChange() override;
    // Audio thread: the transport as the host callbacks report it; a value the host does not
    // report leaves the default.
    int GetSamplePos() override;
    double GetTempo() override;
    void GetTimeSig(int* numerator, int* denominator) override;
    void GetTime(ITimeInfo* timeInfo) override;
    // Looks the host up by the main bundle's identifier while it is still unknown.
    EHost GetHost() override;
    // Resizes and zeroes the float scratch buffers, then the base's.
    void SetBlockSize(int blockSize) override;
    // Tells the listeners of Latency first.
    void SetLatency(int samples) override;
    // Audio thread: the message goes to the virtual output at once (when it exists and the switch
    // is 1); the answer is always false.
    bool SendMidiMsg(IMidiMsg* msg) override;
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) override;
    void ResizeGraphics(int, int) override {}

    // Calls every listener of the property with (user data, unit, id, scope, element 0).
    void InformListeners(AudioUnitPropertyID propID, AudioUnitScope scope);

    ComponentInstance GetComponentInstance() const { return mCI; }
    const char* GetBundleID() const { return mBundleID.Get(); }
    const char* GetCocoaViewFactoryClassName() const { return mCocoaViewFactoryClassName.Get(); }
    bool IsActive() const { return mActive; }
    bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }

protected:
    struct BusChannels {
        bool mConnected = false;
        // -1 until the host sets a format.
        int mNHostChannels = -1;
        int mNPlugChannels = 0;
        int mPlugChannelStartIdx = 0;
    };

    enum EInputType { eNotConnected = 0, eDirectFastProc, eDirectNoFastProc, eRenderCallback };

    struct InputBusConnection {
        void* mUpstreamObj = nullptr;
        AudioUnit mUpstreamUnit = nullptr;
        int mUpstreamBusIdx = 0;
        AudioUnitRenderProc mUpstreamRenderProc = nullptr;
        AURenderCallbackStruct mUpstreamRenderCallback = {nullptr, nullptr};
        EInputType mInputType = eNotConnected;
    };

    struct PropertyListener {
        AudioUnitPropertyID mPropID;
        AudioUnitPropertyListenerProc mListenerProc;
        void* mProcArgs;
    };

    // data null asks only for the size and the writable flag.
    virtual OSStatus GetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                                 UInt32* dataSize, Boolean* writable, void* data);
    // Listeners first (unless the data is too short or missing), then the change.
    virtual OSStatus SetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                                 UInt32 dataSize, const void* data);
    // The class-info dictionary; the caller releases it.
    virtual OSStatus GetState(CFPropertyListRef* out);
    virtual OSStatus SetState(CFPropertyListRef dictionary);

    // Global means output bus 0. Null when the bus does not exist.
    BusChannels* GetBus(AudioUnitScope scope, AudioUnitElement busIdx);
    // The host channels set on the buses of the list but the excluded one; -1 when none is set.
    int NHostChannelsConnected(const WDL_PtrList<BusChannels>* buses, int excludeIdx) const;
    bool CheckLegalIO(AudioUnitScope scope, int busIdx, int nChannels);
    bool CheckLegalIO();
    void AssessInputConnections();
    // Every input connection emptied, every bus unconnected with its host channels unset.
    void ClearConnections();

    // What a binding built on this one changes of the entry and the render.
    // A selector the entry does not know.
    virtual OSStatus DispatchOther(ComponentParameters*) { return badComponentSelector; }
    // First of every render call, before its checks.
    virtual void RenderStarting(UInt32 /*nFrames*/) {}
    // While bypassed: true answers the call at once; false renders with the inputs passed through.
    virtual bool BypassSkipsRender() const { return true; }
    // Whether the call for this output bus runs the block.
    virtual bool ProcessesBlockForBus(int) { return true; }
    // After the post-render notifications of a call that rendered.
    virtual void RenderFinished(const AudioTimeStamp*, UInt32 /*nFrames*/) {}
    // Without the mutex, for a render call that found it held.
    virtual void RenderSkipped(UInt32 /*nFrames*/) {}
    // Under the mutex: a parameter change from the host in plain units, limited to the range,
    // shown by the editor at its next tick, then OnParamChange.
    void ApplyHeldParamChange(int paramIdx, double value) override;
    // Whether "data" of the class-info dictionary is the state chunk (else the parameters).
    virtual bool StateIsChunk() const { return DoesStateChunks(); }
    void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }

    WDL_PtrList<BusChannels> mInBuses;
    WDL_PtrList<BusChannels> mOutBuses;
    WDL_PtrList<InputBusConnection> mInBusConnections;
    HostCallbackInfo mHostCallbacks = {};

private:
    // The render notifications as one immutable list: render reads it without a lock, and a
    // change publishes a new list. Replaced lists are kept until the plug-in goes.
    struct RenderNotifyList {
        int mCount = 0;
        AURenderCallbackStruct mCallbacks[1];
    };
    void PublishRenderNotify(const AURenderCallbackStruct* callbacks, int count);
    void CallRenderNotify(AudioUnitRenderActionFlags flag, const AudioTimeStamp* timeStamp, UInt32 bus,
                          UInt32 nFrames, AudioBufferList* ioData);

    OSStatus Dispatch(ComponentParameters* params);
    // The selectors a host calls on its render thread (render, parameters, MIDI, system
    // exclusive): the entry runs them without the mutex, and each takes the block lock itself.
    static bool IsRenderThreadSelector(SInt16 what);
    // A message from a MIDI selector, with the host's offset into the next render: at once when
    // the block lock is free (after what was held), else held for the next render at offset 0.
    void ReceiveMidi(IMidiMsg msg, UInt32 offset);
    // A render that found the mutex held: every buffer silent (one without memory of its own
    // gets the silent room), nothing else touched.
    OSStatus RenderSilence(UInt32 nFrames, AudioBufferList* ioData);
    // closePort, then the MIDI output object goes.
    void CloseMidiOutput();
    OSStatus GetPropertyChecked(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                                void* data, UInt32* ioDataSize);
    OSStatus SetStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                             const AudioStreamBasicDescription* asbd);
    OSStatus MakeConnection(const AudioUnitConnection* connection);
    int ClampOffset(UInt32 offset) const;
    OSStatus Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 outputBus,
                    UInt32 nFrames, AudioBufferList* ioData);
    void NotifyHostOfParam(AudioUnitEventType type, int paramIdx);
    // The first transport procedure the host gave; false when it gave none or it failed.
    bool HostTransportState(Boolean* playing, Float64* sample, Boolean* cycling, Float64* cycleStart,
                            Float64* cycleEnd);

    ComponentInstance mCI = nullptr;
    WDL_String mBundleID;
    WDL_String mCocoaViewFactoryClassName;
    WDL_PtrList<PropertyListener> mPropertyListeners;
    std::atomic<RenderNotifyList*> mRenderNotify{nullptr};
    WDL_PtrList<RenderNotifyList> mRetiredRenderNotify;
    std::unique_ptr<IMidiOutput> mMidiOutput;
    std::atomic<int> mExternalMIDIOut{0};
    bool mActive = false;
    std::atomic<bool> mBypassed{false};
    double mLastRenderSampleTime = -1.0;
    double mTempo = 120.0;
    WDL_TypedBuf<float> mInScratchBuf;
    WDL_TypedBuf<float> mOutScratchBuf;
    // Room for the per-bus buffer list and the channel pointers of a render call.
    WDL_HeapBuf mBufferListRoom;
    WDL_TypedBuf<float*> mChannelPtrs;
    // Silent room for the buffers without memory of a render that found the mutex held: the
    // largest block, made once (its pages stay unmapped until a render writes them).
    struct FreeDeleter {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float[], FreeDeleter> mSilence{
        static_cast<float*>(std::calloc(kMaxBlockSize, sizeof(float)))};
};
