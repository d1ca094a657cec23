/*
 * Binds the plug-in to the VST3 single-component effect. IPlugParameter adapts one IParam to the
 * SDK's Parameter. IPlugVST3's initialize registers the buses, the bypass for effects, one
 * parameter per IParam and one unit per parameter group, and process runs each audio block. When
 * process cannot take the block lock, it silences the outputs and holds the block's parameter
 * changes and notes; the next block that gets the lock applies them first. Parameter changes
 * reported off the user-interface thread, resizes and restart requests queue in mNotifications.
 * The controller entry points deliver them through DeliverHostNotifications. Editor state is the
 * plug-in's serialized state followed by a 32-bit bypass flag.
 */
#include "IPlugVST3.h"

#include "IGraphics.h"
#include "IPlugVST3View.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Limits n to 0..max.
int limitCount(int n, int max) {
    // Example: limitCount(5, 2) gives 2 and limitCount(-1, 2) gives 0.
    return n < 0 ? 0 : (n > max ? max : n);
}

// A host's event offset inside the block: 0..nFrames - 1, or 0 for an empty block.
int limitOffset(int32 offset, int nFrames) {
    if (nFrames <= 0 || offset < 0) return 0;
    // Example: with 256 frames, an offset of 300 becomes 255 and -5 becomes 0.
    return offset < nFrames ? offset : nFrames - 1;
}

// The null pointer argument only picks the overload, and with it the 32-bit or 64-bit channel
// array of the bus.
float** busChannels(AudioBusBuffers& bus, float*) {
    return bus.channelBuffers32;
}
double** busChannels(AudioBusBuffers& bus, double*) {
    return bus.channelBuffers64;
}

} // namespace

// ---- IPlugParameter

IPlugParameter::IPlugParameter(IPlugBase* plug, IParam* param, ParamID id, UnitID unitId)
    : Parameter(id), mPlug(plug), mParam(param), mUnitId(unitId) {
    mPrecision = param->GetPrecision();
}

void IPlugParameter::getInfo(ParameterInfo& info) const {
    // Reset first, so that every field not set below is zero.
    info = ParameterInfo{};
    info.id = mId;
    const char* name = mParam->GetNameForHost();
    if (name[0]) {
        copyToString16(info.title, name, 128);
    } else {
        char title[128] = {};
        // A parameter with no host name gets a title from the plug-in, by its index.
        mPlug->UnnamedParamTitle(static_cast<int>(mId), title, sizeof(title));
        copyToString16(info.title, title, 128);
    }
    copyToString16(info.units, mParam->GetLabelForHost(), 128);
    info.stepCount = getStepCount();
    info.defaultNormalizedValue = getDefaultNormalized();
    info.unitId = mUnitId;
    // A host makes and stores an automation control for every automatable parameter: the
    // host-excluded ones, whose changes it never hears of, are hidden and not automatable.
    const bool hostVisible = static_cast<int>(mId) < mPlug->NHostParams() && !mParam->mHostExcluded;
    // A parameter of type none is also read-only, whatever its visibility.
    if (mParam->Type() == IParam::kTypeNone)
        info.flags = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;
    else if (!hostVisible)
        info.flags = ParameterInfo::kIsHidden;
    else
        info.flags = mParam->mCanAutomate ? ParameterInfo::kCanAutomate : ParameterInfo::kNoFlags;
}

int32 IPlugParameter::getStepCount() const {
    if (mParam->Type() == IParam::kTypeDouble) return 0;
    const double steps = mParam->GetMax() - mParam->GetMin();
    // Non-continuous types step once per unit of range: an integer from 0 to 10 has 10 steps. A
    // negative or overlarge range reports 0, which hosts take as continuous.
    return steps >= 0.0 && steps < 2147483647.0 ? static_cast<int32>(steps) : 0;
}

ParamValue IPlugParameter::getDefaultNormalized() const {
    const double minVal = mParam->GetMin(), maxVal = mParam->GetMax();
    // The default is mapped through the parameter's shape. Example: with min 0, max 10, default
    // 2.5 and shape 2, this gives 0.25 to the power 0.5, so 0.5.
    const double v = std::pow((mParam->GetDefault() - minVal) / (maxVal - minVal), 1.0 / mParam->GetShape());
    // A host refuses a default outside 0..1, and some parameters default below their range.
    if (!(v >= 0.0)) return 0.0;
    return v > 1.0 ? 1.0 : v;
}

bool IPlugParameter::setNormalized(ParamValue v) {
    // An infinite or NaN value is refused and leaves the parameter as it was. Any other value is
    // clamped to 0..1.
    if (!std::isfinite(v)) return false;
    mParam->SetNormalized(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
    return true;
}

ParamValue IPlugParameter::getNormalized() const {
    return mParam->GetNormalized();
}

void IPlugParameter::toString(ParamValue valueNormalized, String128 string) const {
    char text[IParam::kDisplaySize];
    mParam->GetDisplayForHost(valueNormalized, true, text, true);
    copyToString16(string, text, 128);
}

bool IPlugParameter::fromString(const TChar* string, ParamValue& valueNormalized) const {
    // The host's text may lack its terminator: no more than 128 units are read.
    TChar bounded[129] = {};
    for (int i = 0; string && i < 128 && string[i]; ++i)
        bounded[i] = string[i];
    char text[129];
    copyFromString16(text, bounded, sizeof(text));
    // Text that does not start with a number reads as 0, the normalized value of plain 0. The
    // conversion always reports success.
    valueNormalized = mParam->GetNormalized(std::atof(text));
    return true;
}

ParamValue IPlugParameter::toPlain(ParamValue valueNormalized) const {
    return mParam->GetNonNormalized(valueNormalized);
}

ParamValue IPlugParameter::toNormalized(ParamValue plainValue) const {
    return mParam->GetNormalized(plainValue);
}

bool IPlugParameter::isTypeOf(const char* name, bool askBaseClass) const {
    return (name && std::strcmp(name, "IPlugParameter") == 0) ||
           (askBaseClass && Parameter::isTypeOf(name, true));
}

// ---- IPlugVST3

IPlugVST3::IPlugVST3(IPlugInstanceInfo, int nHostParams, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* makerName, int version,
                     int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
                     bool isInstrument, int sideChainChannels)
    : IPlugBase(nHostParams, nParams, channelIOStr, nPresets, effectName, productName, makerName, version,
                uniqueId, makerId, latency, doesMidi, doesChunks, isInstrument, kAPIVST3),
      mSideChainChannels(sideChainChannels), mTransport{} {
    // Defaults reported until the first block brings a process context: 120 beats per minute in
    // 4/4.
    mTransport.tempo = 120.0;
    mTransport.timeSigNumerator = 4;
    mTransport.timeSigDenominator = 4;
}

IPlugVST3::~IPlugVST3() {
    // The timer is unregistered before the object goes, so the run loop does not keep a
    // registration for mTimer.
    StopNotificationTimer();
}

void IPlugVST3::initialize(IPlugInstanceInfo, int, const char* channelIOStr, int nPresets,
                           const char* effectName, const char* productName, const char* makerName,
                           int version, int uniqueId, int makerId, int latency, bool doesMidi,
                           bool doesChunks, bool isInstrument) {
    // The count argument is ignored. The counts stored by the constructor are passed instead.
    IPlugBase::initialize(mNHostParams, mNParams, channelIOStr, nPresets, effectName, productName, makerName,
                          version, uniqueId, makerId, latency, doesMidi, doesChunks, isInstrument);
    SetInputChannelConnections(0, NInChannels(), true);
    SetOutputChannelConnections(0, NOutChannels(), true);

    SetInputBusLabel(0, "Main Input");
    if (mSideChainChannels > 0) SetInputBusLabel(1, "Aux Input");
    if (IsInst()) {
        // Instruments label one stereo bus per channel pair, so 6 outputs give Output 1 to Output
        // 3.
        for (int i = 0; i < NOutChannels() / 2; ++i) {
            char label[32];
            std::snprintf(label, sizeof(label), "Output %i", i + 1);
            SetOutputBusLabel(i, label);
        }
    } else {
        SetOutputBusLabel(0, "Output");
    }
}

// Maps a channel count to an arrangement. Counts outside 1 to 6 give the empty arrangement.
SpeakerArrangement IPlugVST3::getSpeakerArrForChans(int32_t nChans) {
    switch (nChans) {
    case 1:
        return SpeakerArr::kMono;
    case 2:
        return SpeakerArr::kStereo;
    case 3:
        return SpeakerArr::k30Music;
    case 4:
        return SpeakerArr::kAmbi1stOrderACN;
    case 5:
        return SpeakerArr::k50;
    case 6:
        return SpeakerArr::k51;
    default:
        return SpeakerArr::kEmpty;
    }
}

namespace {

const char* labelText(const WDL_String* label) {
    return label ? label->Get() : "";
}

} // namespace

tresult IPlugVST3::initialize(FUnknown* context) {
    tresult result = SingleComponentEffect::initialize(context);

    if (IPtr<IHostApplication> app = queryAs<IHostApplication>(context)) {
        String128 wide{};
        if (app->getName(wide) == kResultOk) {
            // The last unit is zeroed so the name ends even when the host filled all 128.
            wide[127] = 0;
            char name[128];
            copyFromString16(name, wide, sizeof(name));
            SetHost(name, 0);
        }
    }

    if (result == kResultOk) {
        // The side-chain bus carries at most two channels, though the main input count below
        // subtracts the full side-chain count.
        int sideChain = mSideChainChannels > 2 ? 2 : mSideChainChannels;
        // Example: 4 inputs with 2 side-chain channels give a stereo main bus. A count outside 1
        // to 6 adds no main input bus.
        int mainInputs = NInChannels() - mSideChainChannels;
        if (mainInputs >= 1 && mainInputs <= 6)
            addAudioInput(labelText(GetInputBusLabel(0)), getSpeakerArrForChans(mainInputs));

        if (IsInst()) {
            for (int i = 0; i < NOutChannels() / 2; ++i)
                addAudioOutput(labelText(GetOutputBusLabel(i)), SpeakerArr::kStereo);
        } else {
            addAudioOutput(labelText(GetOutputBusLabel(0)), getSpeakerArrForChans(NOutChannels()));
        }

        if (sideChain > 0)
            addAudioInput(labelText(GetInputBusLabel(1)), getSpeakerArrForChans(sideChain), kAux, 0);

        if (DoesMIDI()) {
            addEventInput("MIDI Input", kMidiChannels);
            addEventOutput("MIDI Output", kMidiChannels);
        }

        // No program-change parameter: a host's program change would restore a preset on the
        // audio thread.
        parameters.reserve(NParams() + 1);
        if (!IsInst()) {
            auto* bypass = new StringListParameter(
                "Bypass", kBypassParamId, nullptr,
                ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsBypass, kRootUnitId);
            bypass->appendString("off");
            bypass->appendString("on");
            parameters.addParameter(bypass);
        }

        // Units are numbered by first appearance of each group, root being 0. Parameters in groups
        // Osc, Filter, Osc get units 1, 2, 1.
        mParamGroups.Empty();
        for (int i = 0; i < NParams(); ++i) {
            IParam* param = GetParam(i);
            UnitID unit = kRootUnitId;
            const char* group = param->GetParamGroupForHost();
            if (group[0]) {
                int found = -1;
                for (int g = 0; g < mParamGroups.GetSize() && found < 0; ++g)
                    if (std::strcmp(mParamGroups.Get(g), group) == 0) found = g;
                if (found < 0) {
                    mParamGroups.Add(group);
                    found = mParamGroups.GetSize() - 1;
                }
                unit = found + 1;
            }
            // Each parameter's id is its index, which the id checks in the controller and process
            // paths rely on.
            parameters.addParameter(new IPlugParameter(this, param, static_cast<ParamID>(i), unit));
        }
        // The initializing thread is stored as mUIThread.
        mUIThread = std::this_thread::get_id();
        // The notification queue is sized for the indexes that can be host-visible: the smaller of
        // the two counts.
        mNotifications.Resize(NHostParams() < NParams() ? NHostParams() : NParams());
        // Registers the timer only when a run loop was set beforehand through setHostRunLoop.
        StartNotificationTimer();
    }

    // These two run even when the base initialization failed.
    OnHostIdentified();
    RestorePreset(0);
    return result;
}

tresult IPlugVST3::terminate() {
    StopNotificationTimer();
    // A view the host still holds stays valid (it holds the plug-in) but leaves the list.
    mViews.clear();
    return SingleComponentEffect::terminate();
}

void IPlugVST3::setHostRunLoop(Linux::IRunLoop* runLoop) {
    // The registration with the old loop is removed before the pointer changes. The timer starts
    // again only through StartNotificationTimer.
    StopNotificationTimer();
    mRunLoop = IPtr<Linux::IRunLoop>(runLoop);
}

void IPlugVST3::StartNotificationTimer() {
    if (mRunLoop && !mTimerRegistered)
        mTimerRegistered = mRunLoop->registerTimer(&mTimer, kNotificationTimerMs) == kResultOk;
}

void IPlugVST3::StopNotificationTimer() {
    if (mRunLoop && mTimerRegistered) mRunLoop->unregisterTimer(&mTimer);
    mTimerRegistered = false;
}

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) {
    // process reconnects the channels the host's buffers bring.
    SetInputChannelConnections(0, NInChannels(), false);
    SetOutputChannelConnections(0, NOutChannels(), false);

    // Only the first input and output arrangements decide legality. A missing side counts as 0
    // channels.
    int nIn = numIns > 0 && inputs ? SpeakerArr::getChannelCount(inputs[0]) : 0;
    int nOut = numOuts > 0 && outputs ? SpeakerArr::getChannelCount(outputs[0]) : 0;
    if (!LegalIO(nIn, nOut)) return kResultFalse;

    // A main bus is rebuilt only when its channel count differs from the requested one.
    if (auto* bus = static_cast<AudioBus*>(audioInputs.at(0));
        bus && SpeakerArr::getChannelCount(bus->getArrangement()) != nIn)
        audioInputs.replace(0, std::make_unique<AudioBus>("Input", kMain, BusInfo::kDefaultActive,
                                                          getSpeakerArrForChans(nIn)));
    if (auto* bus = static_cast<AudioBus*>(audioOutputs.at(0));
        bus && SpeakerArr::getChannelCount(bus->getArrangement()) != nOut)
        audioOutputs.replace(0, std::make_unique<AudioBus>("Output", kMain, BusInfo::kDefaultActive,
                                                           getSpeakerArrForChans(nOut)));

    // One input bus is accepted without a side chain, and two with one. Any other input bus count
    // returns false, after the main buses above have been updated.
    if (numIns == 1 && mSideChainChannels == 0) return kResultOk;
    if (numIns == 2 && mSideChainChannels > 0 && inputs) {
        int nSideChain = SpeakerArr::getChannelCount(inputs[1]);
        if (auto* bus = static_cast<AudioBus*>(audioInputs.at(1));
            bus && SpeakerArr::getChannelCount(bus->getArrangement()) != nSideChain)
            audioInputs.replace(
                1, std::make_unique<AudioBus>("Sidechain Input", kAux, 0, getSpeakerArrForChans(nSideChain)));
        return kResultOk;
    }
    return kResultFalse;
}

tresult IPlugVST3::setActive(TBool state) {
    OnActivate(state != 0);
    return kResultOk;
}

tresult IPlugVST3::setupProcessing(ProcessSetup& setup) {
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
    if (setup.maxSamplesPerBlock <= 0 || setup.maxSamplesPerBlock > kMaxBlockSize) return kResultFalse;
    // The negated test refuses NaN as well as zero and negative rates.
    if (!(setup.sampleRate > 0.0) || !std::isfinite(setup.sampleRate)) return kResultFalse;
    SetSampleRate(setup.sampleRate);
    // A new setup starts unbypassed. Reset runs after the rate and block size are set.
    mIsBypassed = false;
    SetBlockSize(setup.maxSamplesPerBlock);
    Reset();
    // Stored last, so process picks the sample type of an accepted setup only.
    processSetup = setup;
    return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() {
    // A negative latency is reported as 0.
    return static_cast<uint32>(GetLatency() > 0 ? GetLatency() : 0);
}

uint32 IPlugVST3::getTailSamples() {
    return static_cast<uint32>(GetTailSize() > 0 ? GetTailSize() : 0);
}

tresult IPlugVST3::process(ProcessData& data) {
    const int nFrames = data.numSamples > 0 ? data.numSamples : 0;
    IBlockLock lock(this);
    if (!lock.Taken()) {
        // A restore, a save or a command holds the plug-in: this block plays nothing, and its
        // input waits for the next block that gets the lock.
        if (data.inputParameterChanges) ApplyParameterChanges(data.inputParameterChanges, false);
        if (DoesMIDI() && data.inputEvents) ReadInputEvents(data.inputEvents, nFrames, false);
        SilenceOutputs(data, nFrames);
        return kResultOk;
    }

    // Without a context from the host, the transport of the previous block stays.
    if (data.processContext) mTransport = *data.processContext;
    // The exchange takes a held bypass exactly once and marks the slot empty again.
    if (const int bypass = mHeldBypass.exchange(kNoHeldBypass); bypass != kNoHeldBypass)
        mIsBypassed = bypass != 0;
    // Held input comes from earlier blocks, so it is applied before this block's own changes and
    // notes.
    ApplyHeldInput();
    if (data.inputParameterChanges) ApplyParameterChanges(data.inputParameterChanges, true);
    if (DoesMIDI() && data.inputEvents) ReadInputEvents(data.inputEvents, nFrames, true);

    // With any other sample size, no audio runs, but queued output events are still written.
    if (processSetup.symbolicSampleSize == kSample32)
        ProcessAudio<float>(data, nFrames);
    else if (processSetup.symbolicSampleSize == kSample64)
        ProcessAudio<double>(data, nFrames);

    // Called even without an output list, so the queue is drained every block.
    WriteOutputEvents(data.outputEvents, nFrames);
    return kResultOk;
}

// Audio thread: the last point of each queue; values that are no number are ignored, the others
// limited to 0..1 before they reach the parameter. Without the lock they wait for the next block.
// The program-change id 'prst' is never registered (no preset is restored on the audio thread),
// so a point for it is ignored like any unknown id.
void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes, bool locked) {
    const int32 nQueues = changes->getParameterCount();
    for (int32 i = 0; i < nQueues; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue) continue;
        const int32 nPoints = queue->getPointCount();
        if (nPoints <= 0) continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        // Only the last point counts. Points at offsets 0, 128 and 255 with values 0.1, 0.5 and
        // 0.9 set 0.9 for the whole block.
        if (queue->getPoint(nPoints - 1, offset, value) != kResultOk || !std::isfinite(value)) continue;
        value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);

        const ParamID id = queue->getParameterId();
        if (id == kBypassParamId) {
            if (locked)
                mIsBypassed = value > 0.5;
            else
                mHeldBypass = value > 0.5 ? 1 : 0;
        } else if (id < static_cast<ParamID>(NParams())) {
            if (locked)
                SetParameterFromHost(static_cast<int>(id), value);
            else
                HoldParamChange(static_cast<int>(id), value);
        }
    }
}

// Audio thread: note-ons and note-offs that name a real key and channel reach the plug-in, at
// an offset inside the block (held ones later, at offset 0); every other event kind is skipped.
void IPlugVST3::ReadInputEvents(IEventList* events, int nFrames, bool locked) {
    const int32 nEvents = events->getEventCount();
    for (int32 i = 0; i < nEvents; ++i) {
        Event e{};
        if (events->getEvent(i, e) != kResultOk) continue;
        IMidiMsg msg;
        // The offset is limited before the kind is checked, so every kept event lands inside the
        // block.
        const int offset = limitOffset(e.sampleOffset, nFrames);
        if (e.type == Event::kNoteOnEvent) {
            const NoteOnEvent& on = e.noteOn;
            if (on.pitch < 0 || on.pitch > 127 || on.channel < 0 || on.channel > 15) continue;
            // The test also rejects a NaN velocity.
            if (!(on.velocity >= 0.0f && on.velocity <= 1.0f)) continue;
            // Single precision, as the host's value is: every v / 127 comes back as v.
            msg.MakeNoteOnMsg(on.pitch, static_cast<int>(on.velocity * 127.0f), offset, on.channel);
        } else if (e.type == Event::kNoteOffEvent) {
            const NoteOffEvent& off = e.noteOff;
            if (off.pitch < 0 || off.pitch > 127 || off.channel < 0 || off.channel > 15) continue;
            // A note-off's velocity is not kept: MakeNoteOffMsg stores 0.
            msg.MakeNoteOffMsg(off.pitch, offset, off.channel);
        } else {
            continue;
        }
        if (locked)
            ProcessMidiMsg(&msg);
        else
            HoldMidiMsg(msg);
    }
}

// Audio thread, without the lock: zeros in the host's output buffers, which is all a block of
// this instrument ever writes to them.
void IPlugVST3::SilenceOutputs(ProcessData& data, int nFrames) {
    if (!data.outputs || nFrames <= 0) return;
    const bool doubles = processSetup.symbolicSampleSize == kSample64;
    // An unknown sample size leaves the buffers untouched, as does a null bus array or channel.
    if (!doubles && processSetup.symbolicSampleSize != kSample32) return;
    for (int32 i = 0; i < data.numOutputs; ++i) {
        AudioBusBuffers& bus = data.outputs[i];
        for (int32 c = 0; c < bus.numChannels; ++c) {
            if (doubles) {
                if (bus.channelBuffers64 && bus.channelBuffers64[c])
                    std::memset(bus.channelBuffers64[c], 0, sizeof(double) * static_cast<size_t>(nFrames));
            } else if (bus.channelBuffers32 && bus.channelBuffers32[c]) {
                std::memset(bus.channelBuffers32[c], 0, sizeof(float) * static_cast<size_t>(nFrames));
            }
        }
    }
}

// Audio thread: connects the channels the host's buses bring (at most the plug-in's own) and
// runs the block, or passes it through while bypassed.
template <class Sample> void IPlugVST3::ProcessAudio(ProcessData& data, int nFrames) {
    const int nIn = NInChannels();
    if (data.numInputs > 0 && data.inputs) {
        AudioBusBuffers& mainBus = data.inputs[0];
        if (mSideChainChannels <= 0) {
            // Example: a mono host bus on a stereo plug-in connects channel 0 and disconnects
            // channel 1.
            const int n = limitCount(mainBus.numChannels, nIn);
            SetInputChannelConnections(0, n, true);
            SetInputChannelConnections(n, nIn - n, false);
            AttachInputBuffers(0, n, busChannels(mainBus, static_cast<Sample*>(nullptr)), nFrames);
        } else {
            // The side-chain channels are the last inputs. With 4 inputs and 2 side-chain
            // channels, the main bus fills 0 and 1 and the side chain fills 2 and 3.
            const int nSideChain = limitCount(mSideChainChannels, nIn);
            const int nMain = nIn - nSideChain;
            Bus* sideChainBus = audioInputs.at(1);
            if (sideChainBus && sideChainBus->isActive()) {
                mSideChainWasActive = true;
                SetInputChannelConnections(0, nIn, true);
            } else {
                // Scratch buffers are zeroed once, on the change from an active to an inactive
                // side-chain bus.
                if (mSideChainWasActive) {
                    ZeroScratchBuffers();
                    mSideChainWasActive = false;
                }
                const int n = limitCount(mainBus.numChannels, nIn);
                SetInputChannelConnections(0, n, true);
                SetInputChannelConnections(n, nIn - n, false);
            }
            AttachInputBuffers(0, nMain, busChannels(mainBus, static_cast<Sample*>(nullptr)), nFrames);
            // Side-chain buffers are attached only when the host passes a second input bus.
            if (data.numInputs > 1)
                AttachInputBuffers(nMain, nSideChain,
                                   busChannels(data.inputs[1], static_cast<Sample*>(nullptr)), nFrames);
        }
    }

    const int nOut = NOutChannels();
    int channel = 0;
    // Host output buses fill the plug-in's channels in turn. Four outputs on two stereo host buses
    // give channels 0 and 1, then 2 and 3.
    for (int32 i = 0; data.outputs && i < data.numOutputs && channel < nOut; ++i) {
        AudioBusBuffers& bus = data.outputs[i];
        const int n = limitCount(bus.numChannels, nOut - channel);
        // A host bus beyond the plug-in's buses counts as inactive.
        Bus* ownBus = audioOutputs.at(i);
        SetOutputChannelConnections(channel, n, ownBus && ownBus->isActive());
        // Everything after this bus is disconnected, and later iterations connect their own range
        // again.
        SetOutputChannelConnections(channel + n, nOut - (channel + n), false);
        Sample** buffers = busChannels(bus, static_cast<Sample*>(nullptr));
        // A bus without a channel array leaves those channels unattached.
        if (buffers) AttachOutputBuffers(channel, n, buffers);
        channel += n;
    }

    if (mIsBypassed)
        PassThroughBuffers(Sample(0), nFrames);
    else
        ProcessBuffers(Sample(0), nFrames);
}

// Audio thread: the queued messages become the block's output events in offset order. Without
// an output list they are dropped, so old offsets never reach a later block.
void IPlugVST3::WriteOutputEvents(IEventList* events, int nFrames) {
    // Remove sits in the loop step, so a skipped message, or any message when there is no list, is
    // still taken off.
    for (; !mMidiOutputQueue.Empty(); mMidiOutputQueue.Remove()) {
        if (!events) continue;
        const IMidiMsg* msg = mMidiOutputQueue.Peek();
        Event e{};
        e.busIndex = 0;
        e.sampleOffset = limitOffset(msg->mOffset, nFrames);
        // The channel is the low nibble of the status byte.
        const int16 channel = static_cast<int16>(msg->mStatus & 0x0F);
        switch (msg->StatusMsg()) {
        case IMidiMsg::kNoteOn:
            e.type = Event::kNoteOnEvent;
            e.noteOn.channel = channel;
            e.noteOn.pitch = msg->mData1;
            // Example: velocity 127 becomes 1.0.
            e.noteOn.velocity = static_cast<float>(msg->mData2) / 127.0f;
            e.noteOn.noteId = -1;
            break;
        case IMidiMsg::kNoteOff:
            e.type = Event::kNoteOffEvent;
            e.noteOff.channel = channel;
            e.noteOff.pitch = msg->mData1;
            e.noteOff.velocity = static_cast<float>(msg->mData2) / 127.0f;
            e.noteOff.noteId = -1;
            break;
        case IMidiMsg::kControlChange:
            e.type = Event::kLegacyMIDICCOutEvent;
            e.midiCCOut.controlNumber = msg->mData1;
            e.midiCCOut.channel = static_cast<int8>(channel);
            // The value is masked to 7 bits before it narrows to int8.
            e.midiCCOut.value = static_cast<int8>(msg->mData2 & 0x7F);
            break;
        default:
            // Other kinds are not sent, but they still leave the queue.
            continue;
        }
        events->addEvent(e);
    }
}

int32 IPlugVST3::getUnitCount() {
    // One unit per parameter group, plus the root.
    return mParamGroups.GetSize() + 1;
}

tresult IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    if (unitIndex == 0) {
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        copyToString16(info.name, "Root Unit", 128);
        info.programListId = kNoProgramListId;
        return kResultTrue;
    }
    // Valid indexes are 0 to the group count. Index g names group g - 1, matching the unit ids
    // given in initialize.
    if (unitIndex < 0 || unitIndex > mParamGroups.GetSize()) return kResultFalse;
    info.id = unitIndex;
    info.parentUnitId = kRootUnitId;
    copyToString16(info.name, mParamGroups.Get(unitIndex - 1), 128);
    info.programListId = kNoProgramListId;
    return kResultTrue;
}

// No program list: a host would switch its programs through 'prst' on the audio thread.
tresult IPlugVST3::getProgramListInfo(int32, ProgramListInfo&) {
    return kResultFalse;
}

tresult IPlugVST3::getProgramName(ProgramListID, int32, String128) {
    return kResultFalse;
}

// ---- Edit controller

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    // Like the controller calls that follow, this first delivers what is pending. The delivery
    // does nothing off the user-interface thread.
    DeliverHostNotifications();
    return SingleComponentEffect::getParameterInfo(paramIndex, info);
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) {
    DeliverHostNotifications();
    // Bypass is not an IParam. Its value is the binding's flag.
    if (id == kBypassParamId) {
        IMutexLock lock(this);
        return mIsBypassed ? 1.0 : 0.0;
    }
    // Unknown ids read as 0.
    const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    return param ? param->GetNormalized() : 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    DeliverHostNotifications();
    IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    // An unknown id or a non-finite value is refused. Any other value is clamped to 0..1.
    if (!param || !std::isfinite(value)) return kResultFalse;
    param->SetNormalized(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
    return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    DeliverHostNotifications();
    const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    // Ids that are not IParams, such as the bypass, go to the base class, which answers from the
    // registered parameter objects.
    if (!param || !string) return SingleComponentEffect::getParamStringByValue(id, valueNormalized, string);
    char text[IParam::kDisplaySize];
    param->GetDisplayForHost(valueNormalized, true, text, true);
    copyToString16(string, text, 128);
    return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    DeliverHostNotifications();
    return SingleComponentEffect::getParamValueByString(id, string, valueNormalized);
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    DeliverHostNotifications();
    return SingleComponentEffect::normalizedParamToPlain(id, valueNormalized);
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    DeliverHostNotifications();
    return SingleComponentEffect::plainParamToNormalized(id, plainValue);
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    tresult result = SingleComponentEffect::setComponentHandler(handler);
    // Delivered after the handler is set, so values already queued reach it.
    DeliverHostNotifications();
    return result;
}

IPlugView* IPlugVST3::createView(FIDString name) {
    DeliverHostNotifications();
    // Only the editor view is made. Any other name gets null.
    if (!name || std::strcmp(name, kEditor) != 0) return nullptr;
    return new IPlugVST3View(this);
}

// ---- State

tresult IPlugVST3::getEditorState(IBStream* state) {
    DeliverHostNotifications();
    if (!state) return kResultFalse;
    ByteChunk chunk;
    bool made;
    {
        IMutexLock lock(this);
        made = SerializeState(&chunk);
        const int32 bypass = mIsBypassed ? 1 : 0;
        made = made && chunk.Put(&bypass) >= 0;
    }
    if (!made) return kResultFalse;
    int done = 0;
    // The host can write in parts. A write of nothing or of too much fails rather than looping.
    while (done < chunk.Size()) {
        int32 written = 0;
        if (state->write(chunk.Data() + done, chunk.Size() - done, &written) != kResultOk || written <= 0 ||
            written > chunk.Size() - done)
            return kResultFalse;
        done += written;
    }
    return kResultOk;
}

tresult IPlugVST3::setEditorState(IBStream* state) {
    DeliverHostNotifications();
    if (!state) return kResultFalse;
    int64 start = -1;
    // The start position is kept for the seek at the end. A stream that cannot tell gets no seek.
    if (state->tell(&start) != kResultOk) start = -1;

    std::vector<unsigned char> bytes;
    constexpr int32 kPiece = 1 << 16;
    // Reads in 64-kilobyte pieces up to kMaxStateStream, stopping at an error or an empty read.
    while (static_cast<int64>(bytes.size()) < kMaxStateStream) {
        const size_t old = bytes.size();
        const int32 want =
            static_cast<int32>(std::min<int64>(kPiece, kMaxStateStream - static_cast<int64>(old)));
        bytes.resize(old + static_cast<size_t>(want));
        int32 got = 0;
        const tresult result = state->read(bytes.data() + old, want, &got);
        // A count outside 0..want counts as nothing read.
        if (got < 0 || got > want) got = 0;
        bytes.resize(old + static_cast<size_t>(got));
        if (result != kResultOk || got == 0) break;
    }

    const int size = static_cast<int>(bytes.size());
    int length = size > 0 ? StateChunkLength(bytes.data(), size) : 0;
    if (length > size) length = size;
    if (length <= 0) return kResultFalse;

    // The stream is checked whole before anything changes: a flag that is missing or other than 0
    // or 1 (a stream cut or shifted after the chunk) refuses the chunk too, and the plug-in's own
    // restore refuses a chunk that does not hold its layout. So false always means unchanged, and
    // ok means that chunk and flag were both applied.
    int32 flag = -1;
    // The flag follows the chunk. With fewer than 4 bytes after it, the flag stays -1 and the
    // chunk is refused. Example: 100 bytes with a 96-byte chunk read the flag from bytes 96 to 99.
    if (size - length >= 4) std::memcpy(&flag, bytes.data() + length, sizeof(flag));
    bool applied = false;
    ByteChunk chunk;
    if ((flag == 0 || flag == 1) && chunk.PutBytes(bytes.data(), length) >= 0) {
        IMutexLock lock(this);
        // mRestoringThread is set only for the span of the restore and cleared after it, whether
        // or not the restore succeeded.
        mRestoringThread = std::this_thread::get_id();
        applied = UnserializeState(&chunk, 0, false) > 0;
        mRestoringThread = std::thread::id();
        if (applied) {
            mIsBypassed = flag == 1;
            RedrawParamControls();
        }
    }
    // One request for the whole restore, instead of a change for every parameter.
    if (applied) mNotifications.RequestRestart(kParamValuesChanged);
    DeliverHostNotifications();
    // Seeks to just past chunk and flag, capped at what was read. Bytes beyond that stay unread in
    // the stream.
    if (start >= 0) state->seek(start + std::min(size, length + 4), IBStream::kIBSeekSet, nullptr);
    return applied ? kResultOk : kResultFalse;
}

tresult IPlugVST3::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // IUnitInfo is answered here. Every other interface goes to the base class.
    if (answerInterface<IUnitInfo>(iid, this, obj)) return kResultOk;
    return SingleComponentEffect::queryInterface(iid, obj);
}

bool IPlugVST3::isTypeOf(const char* name, bool askBaseClass) const {
    return (name && std::strcmp(name, "IPlugVST3") == 0) ||
           (askBaseClass && SingleComponentEffect::isTypeOf(name, true));
}

bool IPlugVST3::IsHostVisible(int paramIdx) {
    const IParam* param = GetParam(paramIdx);
    // The same rule as the hidden flag in getInfo, so the host is told only of parameters it can
    // see.
    return param && paramIdx < NHostParams() && !param->mHostExcluded;
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
    // Gestures are sent only on the user-interface thread. A change reported elsewhere is
    // delivered later as its own begin, perform and end.
    if (!IsHostVisible(paramIdx) || InsideHostRestore() || !OnUserInterfaceThread()) return;
    DeliverHostNotifications();
    beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    if (!IsHostVisible(paramIdx) || InsideHostRestore()) return;
    if (!OnUserInterfaceThread()) {
        // Off the user-interface thread, the value waits in the queue for the next delivery.
        mNotifications.Push(paramIdx, normalizedValue);
        return;
    }
    // Queued values are delivered first, so they reach the host before this newer one.
    DeliverHostNotifications();
    performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
    if (!IsHostVisible(paramIdx) || InsideHostRestore() || !OnUserInterfaceThread()) return;
    endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::DeliverHostNotifications() {
    // The flag stops a delivery that the host calls back into from starting another.
    if (!OnUserInterfaceThread() || mDelivering || mNotifications.Empty()) return;
    struct Delivering {
        explicit Delivering(bool& flag) : flag(flag) { flag = true; }
        // The destructor clears the flag on every way out, including early returns of the handler.
        ~Delivering() { flag = false; }
        bool& flag;
    } delivering(mDelivering);
    int w = 0, h = 0;
    // A pending resize goes first, then values, then restart flags.
    if (mNotifications.TakeResize(&w, &h)) ResizeGraphics(w, h);
    IComponentHandler* handler = getComponentHandler();
    // Without a handler the values are dropped: a host that sets one later reads them itself.
    mNotifications.Drain([handler](int idx, double value) {
        if (!handler) return;
        handler->beginEdit(static_cast<ParamID>(idx));
        handler->performEdit(static_cast<ParamID>(idx), value);
        handler->endEdit(static_cast<ParamID>(idx));
    });
    // The restart flags are taken even without a handler, so they are dropped with the values.
    if (const int flags = mNotifications.TakeRestartFlags(); flags && handler)
        handler->restartComponent(flags);
}

void IPlugVST3::PopupHostContextMenuForParam(int paramIdx, int x, int y) {
    IComponentHandler* handler = getComponentHandler();
    // The menu needs a handler that offers IComponentHandler3, and it anchors to the first open
    // view.
    if (!handler || mViews.empty()) return;
    IPtr<IComponentHandler3> handler3 = queryAs<IComponentHandler3>(handler);
    if (!handler3) return;
    const ParamID id = static_cast<ParamID>(paramIdx);
    IContextMenu* menu = handler3->createContextMenu(mViews.front(), &id);
    if (!menu) return;
    menu->popup(x, y);
    // The menu is released right after it pops up.
    menu->release();
}

void IPlugVST3::ResizeGraphics(int w, int h) {
    // Off the user-interface thread, the size is queued for the next delivery. On it, the first
    // view is resized when an editor exists.
    if (!OnUserInterfaceThread()) {
        mNotifications.RequestResize(w, h);
        return;
    }
    if (GetGUI() && !mViews.empty()) mViews.front()->resize(w, h);
}

void IPlugVST3::AddView(IPlugVST3View* view) {
    mViews.push_back(view);
}

void IPlugVST3::RemoveView(IPlugVST3View* view) {
    for (auto it = mViews.begin(); it != mViews.end(); ++it)
        if (*it == view) {
            // Only the first matching entry is removed.
            mViews.erase(it);
            return;
        }
}

int IPlugVST3::GetSamplePos() {
    const TSamples pos = mTransport.projectTimeSamples;
    // Clamped to the int range: 3e9 samples give INT_MAX.
    return pos > INT_MAX ? INT_MAX : (pos < INT_MIN ? INT_MIN : static_cast<int>(pos));
}

double IPlugVST3::GetTempo() {
    return mTransport.tempo;
}

void IPlugVST3::GetTimeSig(int* numerator, int* denominator) {
    if (numerator) *numerator = mTransport.timeSigNumerator;
    if (denominator) *denominator = mTransport.timeSigDenominator;
}

void IPlugVST3::GetTime(ITimeInfo* timeInfo) {
    if (!timeInfo) return;
    timeInfo->mTempo = mTransport.tempo;
    timeInfo->mSamplePos = static_cast<double>(mTransport.projectTimeSamples);
    timeInfo->mPPQPos = mTransport.projectTimeMusic;
    timeInfo->mLastBar = mTransport.barPositionMusic;
    timeInfo->mCycleStart = mTransport.cycleStartMusic;
    timeInfo->mCycleEnd = mTransport.cycleEndMusic;
    timeInfo->mNumerator = mTransport.timeSigNumerator;
    timeInfo->mDenominator = mTransport.timeSigDenominator;
    // Running and looping come from the state bit flags of the host's context.
    timeInfo->mTransportIsRunning = (mTransport.state & ProcessContext::kPlaying) != 0;
    timeInfo->mTransportLoopEnabled = (mTransport.state & ProcessContext::kCycleActive) != 0;
}

void IPlugVST3::SetLatency(int samples) {
    IPlugBase::SetLatency(samples);
    // The restart request is delivered at once on the user-interface thread. Elsewhere it waits
    // for the next delivery.
    mNotifications.RequestRestart(kLatencyChanged);
    DeliverHostNotifications();
}

bool IPlugVST3::SendMidiMsg(IMidiMsg* msg) {
    // Queued until WriteOutputEvents at the end of the block. A message the queue drops still
    // reports true.
    if (msg) mMidiOutputQueue.Add(msg);
    return true;
}

tresult IPlugVST3::NotificationTimer::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // Answers FUnknown and the timer handler with the same pointer. Every other interface gets
    // null and kNoInterface.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::ITimerHandler::iid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
