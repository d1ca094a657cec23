// The VST3 binding of the plug-in base: one object that is the host's component, audio
// processor, edit controller and unit information at once. It turns the host's calls into
// IPlugBase calls and the plug-in's MIDI into host events, and nothing more.
#pragma once

#include "HostNotificationQueue.h"
#include "IPlugBase.h"
#include "VST3Helpers.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class IPlugVST3View;

// What the host sees of one IParam: its information, built on request from the parameter
// (tens of thousands of stored informations would cost tens of megabytes), and conversions
// and value through it.
class IPlugParameter : public Steinberg::Vst::Parameter {
public:
    IPlugParameter(IPlugBase* plug, IParam* param, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId);

    // An empty name gets the plug-in's title for unnamed parameters; a parameter never defined
    // is hidden and read-only, a host-excluded one hidden and not automatable.
    void getInfo(Steinberg::Vst::ParameterInfo& info) const override;
    // 0 for a double parameter, else maximum - minimum truncated.
    Steinberg::int32 getStepCount() const override;
    // ((default - minimum) / (maximum - minimum)) ^ (1 / shape), limited to 0..1.
    Steinberg::Vst::ParamValue getDefaultNormalized() const;

    bool setNormalized(Steinberg::Vst::ParamValue v) override;
    Steinberg::Vst::ParamValue getNormalized() const override;
    void toString(Steinberg::Vst::ParamValue valueNormalized,
                  Steinberg::Vst::String128 string) const override;
    // Reads the text as a number (none reads as 0), limited to the range. Always true.
    bool fromString(const Steinberg::Vst::TChar* string,
                    Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    const char* isA() const override { return "IPlugParameter"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

private:
    IPlugBase* mPlug;
    IParam* mParam;
    Steinberg::Vst::UnitID mUnitId;
};

class IPlugVST3 : public IPlugBase,
                  public Steinberg::Vst::IUnitInfo,
                  public Steinberg::Vst::SingleComponentEffect {
public:
    // Ids the host may send that are no parameter index. 'prst', the program change, is never
    // registered: a host point for it is ignored like any unknown id.
    static constexpr Steinberg::Vst::ParamID kBypassParamId = 0x62706173; // 'bpas'
    static constexpr Steinberg::Vst::ParamID kPresetParamId = 0x70727374; // 'prst'
    // A state stream longer than this is read only this far: the largest valid one is a
    // tenth of it.
    static constexpr int32_t kMaxStateStream = 4 << 20;
    // How often the host's run loop delivers queued notifications.
    static constexpr int kNotificationTimerMs = 100;
    // Larger blocks are refused: the block size decides what the scratch buffers allocate.
    static constexpr int32_t kMaxBlockSize = 1 << 20;
    // An event bus's channel count is its number of MIDI channels.
    static constexpr int32_t kMidiChannels = 16;

    IPlugVST3(IPlugInstanceInfo instanceInfo, int nHostParams, int nParams, const char* channelIOStr,
              int nPresets, const char* effectName, const char* productName, const char* makerName,
              int version, int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
              bool isInstrument, int sideChainChannels = 0);
    ~IPlugVST3() override;

    // The plug-in constructor's set-up, once its settings and engine exist: the parameters,
    // presets and channels (every channel connected) and the bus labels.
    void initialize(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                    const char* effectName, const char* productName, const char* makerName, int version,
                    int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
                    bool isInstrument);

    // Host, user-interface thread: identifies the host, then makes the buses and the parameters
    // the host sees. Again after terminate, without duplicates.
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
    // Also closes every view and drops the notifications that wait.
    Steinberg::tresult terminate() override;
    // Before initialize: the run loop of the module's host context, whose timer delivers the
    // host notifications.
    void setHostRunLoop(Steinberg::Linux::IRunLoop* runLoop);

    Steinberg::tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    Steinberg::tresult setActive(Steinberg::TBool state) override;
    // Refuses an unknown sample size, a block size outside 1..kMaxBlockSize and a sample rate
    // that is not a positive number, changing nothing.
    Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // Audio thread. Holds the plug-in mutex for the block when no other thread holds it or waits
    // for it; otherwise the block returns at once, silent and without new MIDI, and its
    // parameter changes and note events wait for the next block that gets the mutex (applied
    // first, the notes at offset 0). The transport is read from each block that plays.
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 getLatencySamples() override;
    Steinberg::uint32 getTailSamples() override;

    Steinberg::int32 getUnitCount() override;
    Steinberg::tresult getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    // No program list: each answers none.
    Steinberg::int32 getProgramListCount() override { return 0; }
    Steinberg::tresult getProgramListInfo(Steinberg::int32 listIndex,
                                          Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                      Steinberg::Vst::String128 name) override;
    Steinberg::tresult getProgramInfo(Steinberg::Vst::ProgramListID, Steinberg::int32, Steinberg::CStringA,
                                      Steinberg::Vst::String128) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID, Steinberg::int32) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult getProgramPitchName(Steinberg::Vst::ProgramListID, Steinberg::int32, Steinberg::int16,
                                           Steinberg::Vst::String128) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::Vst::UnitID getSelectedUnit() override { return Steinberg::Vst::kRootUnitId; }
    Steinberg::tresult selectUnit(Steinberg::Vst::UnitID) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult getUnitByBus(Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32,
                                    Steinberg::int32, Steinberg::Vst::UnitID&) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult setUnitProgramData(Steinberg::int32, Steinberg::int32, Steinberg::IBStream*) override {
        return Steinberg::kNotImplemented;
    }

    // The component's own state pair: the whole state travels in the controller's, so the
    // component writes nothing and accepts any stream (a host that sees a failure here would
    // drop the controller's state too).
    Steinberg::tresult getComponentData(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    Steinberg::tresult setComponentData(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    Steinberg::tresult setComponentState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    // The controller's state: the plug-in's state chunk, then the bypass flag as a native int32.
    // False when the chunk cannot be made or the stream does not take every byte.
    Steinberg::tresult getEditorState(Steinberg::IBStream* state) override;
    // Reads the stream from its position to its end (at most kMaxStateStream bytes); the
    // plug-in tells how long the chunk at the start is; the 4 bytes after it are the bypass flag,
    // 0 or 1. Chunk and flag are applied together or not at all: a missing or other flag, or a
    // chunk the plug-in refuses, answers false and changes nothing. The stream is left after the
    // flag (or at its end when shorter).
    Steinberg::tresult setEditorState(Steinberg::IBStream* state) override;

    // Parameter ids are indices; 'bpas' reads the bypass flag, every other id reads 0.
    Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id) override;
    // Stores into the parameter only (the plug-in hears host changes through process): a
    // value that is no number is refused, the others limited to 0..1.
    Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id,
                                          Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult getParameterInfo(Steinberg::int32 paramIndex,
                                        Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult getParamStringByValue(Steinberg::Vst::ParamID id,
                                             Steinberg::Vst::ParamValue valueNormalized,
                                             Steinberg::Vst::String128 string) override;
    // The text is read up to 128 units, terminated or not.
    Steinberg::tresult getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                             Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    // "editor" makes a view of this plug-in (which it holds) and enters it in the view list.
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return SingleComponentEffect::addRef(); }
    Steinberg::uint32 release() override { return SingleComponentEffect::release(); }
    const char* isA() const override { return "IPlugVST3"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

    // The plug-in side of the base, supplied here. Only parameters the host sees (an index
    // below the host count, not host-excluded) are reported. On the user-interface thread the
    // host hears at once; a value from any other thread waits in the queue and reaches the
    // host with a begin and end of its own, and begin and end from there are dropped. While
    // the host restores a state, the restore's changes are left to one restart request.
    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;
    void InformHostOfProgramChange() override {}
    // Through the host's IComponentHandler3, when it has one and a view is open.
    void PopupHostContextMenuForParam(int paramIdx, int x, int y) override;
    // The transport of the last block that brought one; before that 120 BPM, 4/4, stopped at 0.
    int GetSamplePos() override;
    double GetTempo() override;
    void GetTimeSig(int* numerator, int* denominator) override;
    void GetTime(ITimeInfo* timeInfo) override;
    // Resizes the first open view; from another thread the resize waits for the
    // user-interface thread.
    void ResizeGraphics(int w, int h) override;
    // Tells the host, which then asks for the latency again (from the user-interface thread).
    void SetLatency(int samples) override;

    // User-interface thread: hands the host what waits in the queue. Anywhere else nothing, and
    // nothing when the host calls back into the plug-in while it is being handed the queue: the
    // outer call goes on with the rest, in order.
    void DeliverHostNotifications();
    bool OnUserInterfaceThread() const { return std::this_thread::get_id() == mUIThread.load(); }
    // The view list, for the views themselves.
    void AddView(IPlugVST3View* view);
    void RemoveView(IPlugVST3View* view);
    int NViews() const { return static_cast<int>(mViews.size()); }
    bool IsHostVisible(int paramIdx);
    // Audio thread: queues the message for the block's output events.
    bool SendMidiMsg(IMidiMsg* msg) override;

    // Speaker arrangement for a channel count: 1 mono, 2 stereo, 3 L R S, 4 first-order
    // ambisonics, 5 5.0, 6 5.1; any other count none.
    static Steinberg::Vst::SpeakerArrangement getSpeakerArrForChans(int32_t nChans);

private:
    // locked: the block holds the plug-in mutex; else the input is held for the next block.
    void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes, bool locked);
    void ReadInputEvents(Steinberg::Vst::IEventList* events, int nFrames, bool locked);
    void SilenceOutputs(Steinberg::Vst::ProcessData& data, int nFrames);
    template <class Sample> void ProcessAudio(Steinberg::Vst::ProcessData& data, int nFrames);
    void WriteOutputEvents(Steinberg::Vst::IEventList* events, int nFrames);

    // Answers the run loop's timer by delivering the queue.
    class NotificationTimer : public Steinberg::Linux::ITimerHandler {
    public:
        explicit NotificationTimer(IPlugVST3* plug) : mPlug(plug) {}
        Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        // The plug-in unregisters it before it goes: a run loop's references change nothing.
        Steinberg::uint32 addRef() override { return 2; }
        Steinberg::uint32 release() override { return 1; }
        void onTimer() override { mPlug->DeliverHostNotifications(); }

    private:
        IPlugVST3* mPlug;
    };

    // True for a call of the restore that the host's setEditorState runs.
    bool InsideHostRestore() const { return std::this_thread::get_id() == mRestoringThread.load(); }
    void StartNotificationTimer();
    void StopNotificationTimer();

    int mSideChainChannels;
    HostNotificationQueue mNotifications;
    bool mDelivering = false; // user-interface thread only
    std::atomic<std::thread::id> mUIThread{std::this_thread::get_id()};
    std::atomic<std::thread::id> mRestoringThread{};
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
    NotificationTimer mTimer{this};
    bool mTimerRegistered = false;
    bool mSideChainWasActive = false;
    // The views made and not yet destroyed, not owned.
    std::vector<IPlugVST3View*> mViews;
    IMidiQueue mMidiOutputQueue{IMidiQueue::kDefaultSize, IMidiQueue::kDefaultSize};
    // The bypass value of a block that found the mutex held, for the next block that gets it.
    static constexpr int kNoHeldBypass = -1;
    std::atomic<int> mHeldBypass{kNoHeldBypass};
    Steinberg::Vst::ProcessContext mTransport;
};
