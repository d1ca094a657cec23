// The VST3 binding of the plug-in base: one object that is the host's component, audio
// processor, edit controller and unit information at once. It turns the host's calls into
// IPlugBase calls and the plug-in's MIDI into host events, and nothing more.
#pragma once

#include "IPlugBase.h"
#include "VST3Helpers.h"

#include <cstdint>
#include <vector>

class IPlugVST3View;

// What the host sees of one IParam: its information, filled once, and conversions through it.
class IPlugParameter : public Steinberg::Vst::Parameter {
public:
    IPlugParameter(IParam* param, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId);

    void toString(Steinberg::Vst::ParamValue valueNormalized,
                  Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string,
                    Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    const char* isA() const override { return "IPlugParameter"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

private:
    IParam* mParam;
};

class IPlugVST3 : public IPlugBase,
                  public Steinberg::Vst::IUnitInfo,
                  public Steinberg::Vst::SingleComponentEffect {
public:
    // Ids the host may send that are no parameter index.
    static constexpr Steinberg::Vst::ParamID kBypassParamId = 0x62706173; // 'bpas'
    static constexpr Steinberg::Vst::ParamID kPresetParamId = 0x70727374; // 'prst'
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
    Steinberg::tresult terminate() override;

    Steinberg::tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    Steinberg::tresult setActive(Steinberg::TBool state) override;
    // Refuses an unknown sample size, a block size outside 1..kMaxBlockSize and a sample rate
    // that is not a positive number, changing nothing.
    Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // Audio thread, under the plug-in mutex for the whole block.
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 getLatencySamples() override;
    Steinberg::uint32 getTailSamples() override;

    Steinberg::int32 getUnitCount() override;
    Steinberg::tresult getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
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

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return SingleComponentEffect::addRef(); }
    Steinberg::uint32 release() override { return SingleComponentEffect::release(); }
    const char* isA() const override { return "IPlugVST3"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

    // The plug-in side of the base, supplied here.
    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;
    void InformHostOfProgramChange() override {}
    // The transport of the last block that brought one; before that 120 BPM, 4/4, stopped at 0.
    int GetSamplePos() override;
    double GetTempo() override;
    void GetTimeSig(int* numerator, int* denominator) override;
    void GetTime(ITimeInfo* timeInfo) override;
    void ResizeGraphics(int, int) override {}
    // Tells the host, which then asks for the latency again.
    void SetLatency(int samples) override;
    // Audio thread: queues the message for the block's output events.
    bool SendMidiMsg(IMidiMsg* msg) override;

    // Speaker arrangement for a channel count: 1 mono, 2 stereo, 3 L R S, 4 first-order
    // ambisonics, 5 5.0, 6 5.1; any other count none.
    static Steinberg::Vst::SpeakerArrangement getSpeakerArrForChans(int32_t nChans);

private:
    void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
    void ReadInputEvents(Steinberg::Vst::IEventList* events, int nFrames);
    template <class Sample> void ProcessAudio(Steinberg::Vst::ProcessData& data, int nFrames);
    void WriteOutputEvents(Steinberg::Vst::IEventList* events, int nFrames);

    int mSideChainChannels;
    bool mSideChainWasActive = false;
    // Open editor views, not owned.
    std::vector<IPlugVST3View*> mViews;
    IMidiQueue mMidiOutputQueue{IMidiQueue::kDefaultSize, IMidiQueue::kDefaultSize};
    Steinberg::Vst::ProcessContext mTransport;
};
