// The base of every plug-in object: identity, parameters, presets, channel configuration and
// audio buffers, sample rate and block size, the identified host, the editor surface and the
// recursive mutex that keeps the audio thread and state access apart. The bindings derive from
// it and supply the host side; the plug-in overrides the plug-in side.
#pragma once

#include "HeldMidiQueue.h"
#include "Hosts.h"
#include "IParam.h"
#include "ParamChangeQueue.h"
#include "IPlugStructs.h"
#include "ThreadMark.h"
#include "heapbuf.h"
#include "mutex.h"
#include "ptrlist.h"
#include "wdlstring.h"

class IGraphics;
struct IRECT;
struct ISysEx;

class IPlugBase {
public:
    // Names are kept in fields of this size.
    static constexpr int kMaxNameSize = 128;
    // Holds the longest version text, "v65535.255.255", and its terminator.
    static constexpr int kVersionTextSize = 16;

    // Holds the plug-in's recursive mutex for its own lifetime; a null plug-in holds nothing.
    // The only way the framework takes the mutex. Runs on the audio thread as on any other.
    class IMutexLock {
    public:
        explicit IMutexLock(IPlugBase* plug) : mpMutex(plug ? &plug->mMutex : nullptr) {
            if (mpMutex) mpMutex->Enter();
        }
        ~IMutexLock() {
            if (mpMutex) mpMutex->Leave();
        }
        IMutexLock(const IMutexLock&) = delete;
        IMutexLock& operator=(const IMutexLock&) = delete;

    private:
        WDL_Mutex* mpMutex;
    };

    // What the audio thread holds for one block (a process or render call, or MIDI input on the
    // audio thread): the mutex, entered only when no other thread holds it or waits for it, so
    // the audio thread never waits and never keeps a restore out for longer than one block. When
    // Taken() is false the caller touches nothing of the plug-in's state: it keeps its input
    // with HoldMidiMsg and HoldParamChange and returns at once. While it is taken,
    // InsideBlock() is true on its thread.
    class IBlockLock {
    public:
        explicit IBlockLock(IPlugBase* plug);
        ~IBlockLock();
        IBlockLock(const IBlockLock&) = delete;
        IBlockLock& operator=(const IBlockLock&) = delete;
        bool Taken() const { return mpPlug != nullptr; }

    private:
        IPlugBase* mpPlug;
    };

    // Stores identity and defaults only: parameters, presets and channels exist once the
    // binding's initialisation has run initialize().
    IPlugBase(int nHostParams, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
              const char* productName, const char* makerName, int version, int uniqueId, int makerId,
              int latency, bool doesMidi, bool doesChunks, bool isInstrument, EAPI api);
    // Every parameter host-visible.
    IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
              const char* productName, const char* makerName, int version, int uniqueId, int makerId,
              int latency, bool doesMidi, bool doesChunks, bool isInstrument, EAPI api);
    IPlugBase(const IPlugBase&) = delete;
    IPlugBase& operator=(const IPlugBase&) = delete;

    // Creates the parameters (those from nHostParams on hidden from the host), the preset
    // slots and the channels that the channel string ("0-2", "1-1 2-2") declares.
    void initialize(int nHostParams, int nParams, const char* channelIOStr, int nPresets,
                    const char* effectName, const char* productName, const char* makerName, int version,
                    int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
                    bool isInstrument);

    // Host-facing operations, in slot order. "Locks" means: enters and leaves the mutex.
    virtual ~IPlugBase();
    virtual void Reset();                                                                       // locks
    virtual void OnParamChange(int paramIdx);                                                   // locks
    virtual void OnParamChange(int controlIdx, int paramIdx, int secondParamIdx, int x, int y); // locks
    // Audio thread. The base copies each input to the output of the same index and silences
    // the other outputs.
    virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
    virtual void ProcessSingleReplacing(float** inputs, float** outputs, int nFrames);
    virtual void OnGUIOpen() {}
    virtual void OnGUIClose() {}
    // Editor thread, at every redraw tick: the controls of the parameters ShowInEditorLater named
    // show their values. An override calls the base first.
    virtual void OnIdle();
    virtual void OnActivate(bool active); // locks
    // The base passes the message on to SendMidiMsg.
    virtual void ProcessMidiMsg(IMidiMsg* msg);
    virtual void ProcessSysEx(ISysEx*) {}
    // Writes "" and answers false: the host uses its own note names.
    virtual bool MidiNoteName(int noteNumber, char* name);
    // Under the mutex: SerializeParams.
    virtual bool SerializeState(ByteChunk* chunk);
    // UnserializeParams.
    virtual int UnserializeState(ByteChunk* chunk, int startPos, bool skipFlagged);
    virtual void PopupHostContextMenuForParam(int, int, int) {}
    virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
    virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
    virtual void EndInformHostOfParamChange(int paramIdx) = 0;
    virtual void InformHostOfProgramChange() = 0;
    // The editor offers every key here first; false leaves it to the controls.
    virtual bool keyDown(int) { return false; }
    virtual int GetSamplePos() = 0;
    virtual double GetTempo() = 0;
    virtual void GetTimeSig(int* numerator, int* denominator) = 0;
    virtual void GetTime(ITimeInfo* timeInfo) = 0;
    virtual EHost GetHost() { return mHost; }
    virtual EAPI GetAPI() { return mAPI; }
    virtual void ResizeGraphics(int w, int h) = 0;
    virtual void UserResizedWindow(IRECT*) {}
    // The index of the one control that receives mouse-downs, or -1 for none.
    virtual int HostRequestingAboutBox() { return -1; }
    virtual void OnWindowResize() {}
    virtual void OnHostIdentified() {}
    virtual void HostSpecificInit() {}
    // Takes ownership of the editor surface (null is ignored).
    virtual void AttachGraphics(IGraphics* graphics);
    // Resizes every scratch buffer to n doubles, zero-filled, when n is new.
    virtual void SetBlockSize(int blockSize);
    virtual void SetLatency(int samples) { mLatency = samples; }
    // Audio thread.
    virtual bool SendMidiMsg(IMidiMsg* msg) = 0;
    virtual bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) = 0;
    // Under the mutex: appends the value of every parameter as a native double, in index order.
    // False only when the chunk cannot grow.
    virtual bool SerializeParams(ByteChunk* chunk);
    // Under the mutex: reads one double per parameter from startPos, then pushes every parameter
    // to OnParamChange and calls Reset. The position after the last value, or -1 when the data
    // ran out (the first parameter past the end gets 0.0 limited to its range).
    virtual int UnserializeParams(ByteChunk* chunk, int startPos, bool skipFlagged);
    // Refreshes the editor's controls from their parameters, when there is an editor.
    virtual void RedrawParamControls();
    // The base keeps no bank of presets in chunks: both refuse.
    virtual bool SerializePresets(ByteChunk*) { return false; }
    virtual int UnserializePresets(ByteChunk*, int) { return -1; }
    // The base has nothing to compare with and answers false.
    virtual bool CompareState(const unsigned char*, int) { return false; }
    virtual void PresetsChangedByHost() {}
    // How many bytes at the start of data (size bytes) form one state chunk as SerializeState
    // writes it, for a host stream that stores more after the chunk. The base cannot tell and
    // takes all but the last 4 bytes.
    virtual int StateChunkLength(const unsigned char* data, int size);
    // The title a host is shown for a parameter registered without a name, since hosts refuse
    // empty ones: "Unused N" for a parameter never defined, else "Parameter N" (N its index).
    virtual void UnnamedParamTitle(int paramIdx, char* title, int size);

    // Bus labels: inputs 0 and 1 only, outputs any index >= 0. Null when there is none.
    void SetInputBusLabel(int idx, const char* label);
    void SetOutputBusLabel(int idx, const char* label);
    const WDL_String* GetInputBusLabel(int idx) const { return mInputBusLabels.Get(idx); }
    const WDL_String* GetOutputBusLabel(int idx) const { return mOutputBusLabels.Get(idx); }

    void SetHost(const char* hostName, int hostVersion);
    int GetHostVersionWord() const { return mHostVersion; }

    void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
    double GetSampleRate() const { return mSampleRate; }
    int GetBlockSize() const { return mBlockSize; }
    int GetLatency() const { return mLatency; }
    int GetTailSize() const { return mTailSize; }
    bool GetIsBypassed() const { return mIsBypassed; }

    // The version word, or its decimal form (0x10204 gives 10204).
    int GetEffectVersion(bool decimal) const;
    // "v1.2.4"; buf holds at least kVersionTextSize characters.
    void GetEffectVersionStr(char* buf) const;
    // Sample rate x 60 / tempo, or 0 when the host reports no positive tempo.
    double GetSamplesPerBeat();

    const char* GetEffectName() const { return mEffectName; }
    const char* GetProductName() const { return mProductName; }
    const char* GetMfrName() const { return mMfrName; }
    int GetUniqueID() const { return mUniqueID; }
    int GetMfrID() const { return mMfrID; }
    bool DoesMIDI() const { return mDoesMIDI; }
    bool DoesStateChunks() const { return mStateChunks; }
    bool IsInst() const { return mIsInst; }

    // Whether a configuration of nIn inputs and nOut outputs was declared; a negative count
    // matches any value on its side.
    bool LegalIO(int nIn, int nOut) const;
    int NInChannels() const { return mInChannels.GetSize(); }
    int NOutChannels() const { return mOutChannels.GetSize(); }
    int NChannelIO() const { return mChannelIO.GetSize(); }

    // A disconnected channel reads and writes its own scratch buffer.
    void SetInputChannelConnections(int idx, int n, bool connected);
    void SetOutputChannelConnections(int idx, int n, bool connected);

    // Audio thread: hand the block's host buffers to the connected channels idx to idx + n - 1,
    // one host buffer per connected channel. Double buffers are used in place; float inputs
    // are converted into scratch buffers, float outputs written from them after processing.
    // Scratch buffers grow here when a host sends more frames than its announced block size.
    void AttachInputBuffers(int idx, int n, double** buffers, int nFrames);
    void AttachInputBuffers(int idx, int n, float** buffers, int nFrames);
    void AttachOutputBuffers(int idx, int n, double** buffers);
    void AttachOutputBuffers(int idx, int n, float** buffers);
    // Audio thread: runs ProcessDoubleReplacing on the attached buffers (the first argument
    // only chooses the sample type). When the scratch buffers cannot hold the block (out of
    // memory), the block's outputs are silenced instead.
    void ProcessBuffers(double, int nFrames);
    void ProcessBuffers(float, int nFrames);
    // Audio thread, while bypassed: inputs copied to the outputs of the same index, the rest
    // silenced.
    void PassThroughBuffers(double, int nFrames);
    void PassThroughBuffers(float, int nFrames);
    void ZeroScratchBuffers();

    // Editor thread, takes no lock: the editor's way to change a parameter. The host hears of
    // it only for host-visible parameters.
    void SetParameterFromGUI(int paramIdx, double normalizedValue);
    // The same for a control's second parameter; the plug-in hears it through the five-integer
    // OnParamChange.
    void SetParameterFromGUI(int controlIdx, int paramIdx, int secondParamIdx, double normalizedValue, int x,
                             int y);
    // OnParamChange for every parameter in index order, then Reset.
    void OnParamReset();

    // Any thread, no lock, no allocation: the parameter's controls show its value at the
    // editor's next tick (the value it has then). The audio thread never touches the editor.
    void ShowInEditorLater(int paramIdx);
    // Under the mutex: a host's change of a parameter (normalised): the value, shown by the
    // editor at its next tick, then OnParamChange.
    void SetParameterFromHost(int paramIdx, double normalizedValue);

    // Whether the calling thread holds a block lock of this plug-in: it runs a host's real-time
    // call (a block, MIDI or parameter input), where nothing may wait or touch the editor. Any
    // thread; reads no thread-local storage, so a host's new audio thread allocates nothing.
    bool InsideBlock() const { return mBlockThread.HeldHere(); }

    // Any thread that could not take the block lock: the message waits, in order, for the next
    // ApplyHeldInput. False when it found no room (counted in HeldMidiDropped).
    bool HoldMidiMsg(const IMidiMsg& msg);
    // The same for a parameter change, in the binding's own form (ApplyHeldParamChange reads
    // it); the newest value of each parameter wins. Indices outside the list are ignored.
    void HoldParamChange(int paramIdx, double value);
    // Under the mutex, before a block or MIDI input that took the block lock goes on: the held
    // parameter changes, then the held messages, at offset 0. A held block is not played again:
    // only its input is kept.
    void ApplyHeldInput();
    // How many messages found the held queue full.
    unsigned HeldMidiDropped() const { return mHeldMidi.Dropped(); }

    // Null outside the list, and before initialize().
    IParam* GetParam(int idx) const { return mParams.Get(idx); }
    // The parameters that exist.
    int NParams() const { return mParams.GetSize(); }
    int NHostParams() const { return mNHostParams; }
    IGraphics* GetGUI() const { return mGraphics; }

    int NPresets() const { return mPresets.GetSize(); }
    int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
    // An initialised slot is read back into the parameters; an uninitialised one is named
    // "user preset N" and takes the current values.
    bool RestorePreset(int idx);
    bool RestorePreset(const char* name);
    // "" when idx is out of range.
    const char* GetPresetName(int idx) const;
    // Deletes the slots never initialised, keeping the order of the others; the number left.
    int PruneUninitializedPresets();

protected:
    // A held parameter change as the binding applies it; the base's is SetParameterFromHost.
    virtual void ApplyHeldParamChange(int paramIdx, double value) { SetParameterFromHost(paramIdx, value); }

    // The reading half of UnserializeParams, under the mutex: the values only, nobody told. A
    // plug-in that must change some values before they are pushed calls it, then OnParamChange
    // for every parameter and Reset, as UnserializeParams does.
    int ReadParamValues(const ByteChunk* chunk, int startPos, bool skipFlagged);

    struct ChannelIO {
        int mIn;
        int mOut;
    };
    struct InChannel {
        bool mConnected = false;
        // This channel's slot in mInData.
        double** mSrc = nullptr;
        WDL_TypedBuf<double> mScratchBuf;
    };
    struct OutChannel {
        bool mConnected = false;
        // This channel's slot in mOutData.
        double** mDest = nullptr;
        // The host's float buffer of the current block, written after processing; not owned.
        float* mFDest = nullptr;
        WDL_TypedBuf<double> mScratchBuf;
    };

    WDL_TypedBuf<ChannelIO> mChannelIO;
    WDL_Mutex mMutex;
    int mNHostParams;
    // The declared count; NParams() is the number created.
    int mNParams;
    char mEffectName[kMaxNameSize] = {};
    char mProductName[kMaxNameSize] = {};
    char mMfrName[kMaxNameSize] = {};
    int mUniqueID;
    int mMfrID;
    int mVersion;
    EAPI mAPI;
    EHost mHost = kHostUninit;
    int mHostVersion = 0;
    bool mStateChunks;
    bool mIsInst;
    double mSampleRate = 44100.0;
    int mBlockSize = 0;
    int mLatency;
    WDL_PtrList<IParam> mParams;
    int mTailSize = 0;
    IGraphics* mGraphics = nullptr;
    WDL_PtrList<IPreset> mPresets;
    int mCurrentPresetIdx = 0;
    WDL_TypedBuf<double*> mInData;
    WDL_TypedBuf<double*> mOutData;
    WDL_PtrList<InChannel> mInChannels;
    WDL_PtrList<OutChannel> mOutChannels;
    WDL_PtrList<WDL_String> mInputBusLabels;
    WDL_PtrList<WDL_String> mOutputBusLabels;
    // Distinct parameter group names in first-seen order; filled by the VST3 binding.
    WDL_PtrList<const char> mParamGroups;
    bool mIsBypassed = false;
    bool mDoesMIDI;

private:
    // Input of blocks that found the mutex held, and the parameters whose controls wait for the
    // editor's next tick.
    HeldMidiQueue mHeldMidi;
    ParamChangeQueue mHeldParams;
    ParamChangeQueue mEditorDisplay;
    // The thread that holds a block lock, while one does (under the mutex, so never two).
    ThreadMark mBlockThread;

    // Makes every scratch buffer hold at least nFrames doubles and points the slots that use
    // scratch buffers (disconnected channels, float buffers, missing host buffers) at them.
    // Allocates only when a block is larger than any before. False when memory ran out.
    bool FitScratchBuffers(int nFrames);
    void SilenceOutputs(int nFrames);
    void WriteFloatOutputs(int nFrames);
    void CopyInputsToOutputs(int nFrames);
};
