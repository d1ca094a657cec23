#include "Halvo.h"

#include "ChordMemory.h"
#include "ControlManager.h"
#include "ControlZone.h"
#include "ControlZoneEditor.h"
#include "CopyPasteManager.h"
#include "DoubleRadioButtonsListener.h"
#include "HalvoApp.h"
#include "ICustomSwitchControl.h"
#include "IGraphics.h"
#include "IGraphicsLinux.h"
#include "MIDITranspose.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "ParameterTable.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "PatternView.h"
#include "PresetBoxes.h"
#include "PresetLoader.h"
#include "QuiloIdentity.h"
#include "UIEventHandler.h"
#include "ViewManager.h"
#include "mutex.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr const char* kChannelIO = "0-2";
constexpr int kPresets = 0;
constexpr int kLatency = 0;
constexpr int kSideChainChannels = 0;
// Index of the last pattern of a key area: "Key Area Patterns" is normalised over 0..11.
constexpr double kLastPattern = ParamMap::kPatterns - 1;

// The tempo the controller counts with when the host gives none.
constexpr double kFallbackBeatsPerMinute = 120.0;
constexpr double kFallbackSampleRate = 44100.0;
// The CC-teach ramp climbs this much a block and starts again above the highest controller value.
constexpr double kRampStep = 0.1;
constexpr double kRampTop = 127.0;
constexpr int kAllChannels = 16;
constexpr int kNoteOffVelocity = 127;
// Controllers that MIDI learn takes; pitch bend is learned as the last of them.
constexpr int kFirstLearnedCC = 1;
constexpr int kLastLearnedCC = 119;
constexpr int kPitchBendCC = 119;

bool positiveAndFinite(double value) {
    return std::isfinite(value) && value > 0.0;
}

// A whole number of a double (samples, a parameter value), limited to the int range; not a
// number gives 0.
int wholeNumber(double value) {
    if (!(value == value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// (seconds of the current time AND 0xFFFFF) x 1000 + milliseconds.
std::uint32_t timeSeed() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    const long long seconds = ms / 1000;
    return static_cast<std::uint32_t>((seconds & 0xFFFFF) * 1000 + ms % 1000);
}

} // namespace

Halvo::Halvo(IPlugInstanceInfo info) : Halvo(info, kHalvoIdentity) {}

Halvo::Halvo(IPlugInstanceInfo info, const HalvoIdentity& identity)
    : HalvoBinding(info, identity.hostVisibleParams, ParamMap::kCount, kChannelIO, kPresets, kQuiloName, "",
                   kQuiloMaker, kQuiloVersion, identity.uniqueId, kQuiloMakerId, kLatency, true, true, true,
                   kSideChainChannels),
      mIdentity(identity) {
    // The settings file was read by the settings member; the engine exists but is not built.
    engine.init(&util);
    // The parameters exist from here on; nothing above may touch one.
    initialize(info, 0, kChannelIO, kPresets, kQuiloName, "", kQuiloMaker, kQuiloVersion, identity.uniqueId,
               kQuiloMakerId, kLatency, true, true, true);
    // The editor's surface reads the skin and the chord table, whose names the chord selection
    // shows.
    IGraphicsLinux* surface = makeEditorSurface();
    std::vector<std::string> chordNames;
    for (int i = 0; i < engine.chordMemory->getPreChordCount(); ++i)
        chordNames.push_back(engine.chordMemory->getPreChord(i)->name);
    ParameterTable(*this, GetHost()).defineAll(chordNames, identity.midiOutputChoices);

    initTimeInfo();
    for (auto& row : ccNumbers)
        for (std::atomic<int>& cc : row)
            cc = -1;
    for (auto& row : passedNoteOutKey)
        for (int& key : row)
            key = -1;
    passThroughQueue.reserve(kPassThroughReserve);

    app = new HalvoApp(&util, this, &engine);
    controlManager = new ControlManager(this);
    copyPasteManager = new CopyPasteManager(controlManager);
    ControlZoneEditor().initialize(engine.controlZone);

    std::memset(presetName, 0, sizeof presetName);
    std::memset(presetAuthor, 0, sizeof presetAuthor);
    std::memset(presetDescription, 0, sizeof presetDescription);
    std::memset(presetUsage, 0, sizeof presetUsage);

    // The instance's own generator: seeding the C library's would reseed the host's and every
    // other plug-in's.
    random.seed(timeSeed());

    // The preset boxes' menus and the preset worker, before the editor: its two boxes take their
    // menus from them when they are made.
    presetLoader = std::make_unique<PresetLoader>(this);
    mainPresetBox = std::make_unique<MainPresetBox>(this);
    chordMemoryPresetBox = std::make_unique<ChordMemoryPresetBox>(this);
    presetLoader->setStepMenu(mainPresetBox->getUtil());

    // The editor with its views and the router; without an editor, the router alone.
    const bool withEditor = buildEditor(surface);
    if (!withEditor) {
        engine.viewManager->setViews(this, nullptr);
        router = new UIEventHandler(app, nullptr, nullptr, engine.patternManager, engine.noteEngine, this);
    }
    makeVirtualOutput();
    statusText.set(kWelcomeText);
    if (withEditor)
        AttachGraphics(surface);
    else
        delete surface;

    for (int i = 0; i < SettingsManager::kNumSettings; ++i) {
        setParameterFromUserInput(kSettingParams[i], settings.settings[i] ? 1.0 : 0.0);
        if (settingSwitches[i]) settingSwitches[i]->SetValueFromPlug(settings.settings[i] ? 1.0 : 0.0);
    }
    applySettings();

    if (IParam* teachSelection = GetParam(ParamMap::kCCTeachSelection)) teachSelection->SetNormalized(0.0);
    if (IControl* teachSelection = controlManager->getGlobalControl(ParamMap::kCCTeachSelection))
        teachSelection->SetValueFromPlug(0.0);

    if (identity.pushesParametersWhenBuilt) OnParamReset();
}

#if defined(QUILO_AU)
namespace {
// The instances made in this process so far: each QuiloAU instance names its MIDI source after it.
std::atomic<int> AUFromInstance{0};
} // namespace
#endif

void Halvo::makeVirtualOutput() {
#if defined(QUILO_AU)
    if (mIdentity.deliverable != QuiloDeliverable::kAU) return;
    const std::string name = "Quilo " + std::to_string(AUFromInstance.fetch_add(1));
    virtualOutput = initializeVirtualOutput(name);
    // The parameter table gave "MIDI output" its one value "Host"; the output adds the second.
    IParam* p = GetParam(ParamMap::kMidiOutput);
    if (virtualOutput && p && p->GetNDisplayTexts() == 1) {
        p->InitEnum("MIDI output", 0, 2);
        p->SetDisplayText(1, "Virtual output");
    }
    restoreVirtualOutputSwitch();
#endif
}

// The switch is never drawn: only this brings the output back after a state or a reset set it
// to "Host".
void Halvo::restoreVirtualOutputSwitch() {
    if (virtualOutput) setParameterFromUserInput(ParamMap::kMidiOutput, 1.0);
}

void Halvo::setEXTMDIOut(int value) {
#if defined(QUILO_AU)
    setExternalMIDIOut(value);
#else
    (void)value;
#endif
}

Halvo::~Halvo() {
    // The preset worker first, while everything it uses still stands (its own pointer here
    // included: a load under way reads it until it ends).
    if (presetLoader) presetLoader->stop();
    presetLoader.reset();
    delete app;
    app = nullptr;
    delete router;
    router = nullptr;
    // The fonts go with the members; the controls that draw with them go with the binding base
    // and never use them on their way.
    delete stepModeListener;
    stepModeListener = nullptr;
    delete copyPasteManager;
    copyPasteManager = nullptr;
    delete controlManager;
    controlManager = nullptr;
    // The engine, then the settings, then the binding base go as members and base.
}

PatternEngine* Halvo::keyArea(int k) const {
    return engine.patternManager ? engine.patternManager->getPattern(k) : nullptr;
}

int Halvo::shownKeyArea() const {
    return engine.patternManager->currentKeyArea;
}

int Halvo::shownPattern() const {
    const int k = shownKeyArea();
    if (k < 0 || k >= kKeyAreas) return 0;
    const int p = paramInt(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, k));
    return p < 0 ? 0 : (p > kLastPattern ? static_cast<int>(kLastPattern) : p);
}

double Halvo::paramValue(int paramIdx) const {
    const IParam* p = GetParam(paramIdx);
    return p ? p->Value() : 0.0;
}

int Halvo::paramInt(int paramIdx) const {
    return wholeNumber(paramValue(paramIdx));
}

void Halvo::setParameterFromUserInput(int paramIdx, double value) {
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    const double normalized = p->GetNormalized(value);
    // The editor's controls of the parameter show it, as after an edit of one of them; the
    // audio thread leaves that to the editor's next tick.
    if (onAudioThread())
        ShowInEditorLater(paramIdx);
    else if (IGraphics* g = GetGUI())
        g->SetParameterFromPlug(paramIdx, normalized, true);
    SetParameterFromGUI(paramIdx, normalized);
}

bool Halvo::MidiNoteName(int key, char* out) {
    if (!noteNames || !out) return false;
    if (key >= 24 && key <= ControlZone::kLastKey) {
        std::snprintf(out, kNoteNameSize, "Pattern %d", key % 12 + 1);
        return true;
    }
    if (key >= ControlZone::kFirstKey && key < 24) {
        const std::string& name = engine.controlZone->getControlZoneControlNameForKey(key);
        std::snprintf(out, kNoteNameSize, "%s", name.c_str());
    }
    char text[kNoteNameSize] = {};
    int length = 0;
    bool contributed = false;
    for (int k = 0; k < kKeyAreas; ++k) {
        const int start = paramInt(ParamMap::keyArea(ParamMap::kKeyAreaStartNote, k));
        const int end = paramInt(ParamMap::keyArea(ParamMap::kKeyAreaEndNote, k));
        const int base = paramInt(ParamMap::keyArea(ParamMap::kKeyAreaBaseNote, k));
        if (key < start || key > end) continue;
        const int n = base + key - start;
        const int written =
            std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%sT%d %s%d",
                          contributed ? ";" : "", k + 1, kNoteNames[n % 12], n / 12 - 1);
        if (written > 0) length = std::min(length + written, static_cast<int>(sizeof text) - 1);
        contributed = true;
    }
    if (!contributed) return false;
    std::memcpy(out, text, static_cast<size_t>(length) + 1);
    return true;
}

void Halvo::allNotesOff() {
    allNotesOffRequested = true;
}

void Halvo::send(int offset, int status, int data1, int data2) {
    IMidiMsg msg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                 static_cast<uint8_t>(data2));
    SendMidiMsg(&msg);
}

// Audio thread.
void Halvo::ProcessMidiMsg(IMidiMsg* msg) {
    IMutexLock lock(this);
    AudioThreadScope audioScope(this);
    if (!msg) return;
    const int kind = msg->StatusMsg();
    const int channel = (msg->mStatus & 15) + 1;
    const int data1 = msg->mData1;
    const int data2 = msg->mData2;
    // A data byte where the status should be is no message. A channel message with a data byte
    // of 128 or more is broken: a controller of 128 would name a MIDI-learn slot past the 128
    // there are, and none of them should reach the receiver.
    if (msg->mStatus < 0x80) return;
    const bool channelMessage = msg->mStatus < 0xF0;
    if (channelMessage && (data1 >= kKeys || data2 >= kKeys)) return;
    NoteEngine* notes = engine.noteEngine;

    switch (kind) {
    case IMidiMsg::kNoteOn:
        if (data2 > 0) {
            int hits[kKeyAreas] = {-1, -1, -1, -1};
            const int taken = notes->addNote(channel, data1, data2, msg->mOffset, hits, false);
            if (taken <= 0) {
                passThroughQueue.push_back({*msg, false});
            } else if (taken > 1 && editor.patternView) {
                // The incoming-note lamps of the key areas that took it light up.
                for (int k = 0; k < kKeyAreas; ++k)
                    if (hits[k] > 0) editor.patternView->incomingNote(k);
            }
            return;
        }
        [[fallthrough]];
    case IMidiMsg::kNoteOff: {
        // The note engine forgets the mark when it takes the note-off: read it first.
        const bool endsPassedNote = notes->passedThrough[channel][data1];
        if (!notes->removeNote(channel, data1, msg->mOffset, false))
            passThroughQueue.push_back({*msg, endsPassedNote});
        return;
    }
    case IMidiMsg::kControlChange:
        if (data1 == IMidiMsg::kAllNotesOff) {
            allNotesOffRequested = true;
        } else if (data1 >= kFirstLearnedCC && data1 <= kLastLearnedCC) {
            if (!processCCMessage(data1, data2)) SendMidiMsg(msg);
        }
        return;
    case IMidiMsg::kProgramChange:
        engine.controlZone->changePatternViaProgramChange(data1);
        return;
    case IMidiMsg::kPitchWheel:
        if (!processCCMessage(kPitchBendCC, data2)) SendMidiMsg(msg);
        return;
    default:
        SendMidiMsg(msg);
        return;
    }
}

// The learned control's parameter changes as a move of the control would change it (within the
// control's range), and the control shows it at the editor's next tick: MIDI input runs on the
// audio thread, which never touches the editor.
bool Halvo::processCCMessage(int cc, int value) {
    const int slotIdx = ParamMap::midiLearnSlot(cc);
    IParam* slot = GetParam(slotIdx);
    if (!slot) return false;
    const int pending = pendingMidiLearnControl.exchange(-1);
    if (pending >= 0) userEdit(controlManager->getMIDILearnControl(cc), slotIdx, pending);
    const int control = wholeNumber(slot->Value());
    if (control < 0) return false;
    double normalized = value / 127.0;
    int paramIdx = -1;
    if (const IGraphics* g = GetGUI()) {
        // The editor's control list and each control's parameter and range are fixed once it
        // is built.
        const IControl* learned = g->GetControl(control);
        if (!learned) return false;
        paramIdx = learned->ParamIdx();
        normalized = std::clamp(normalized, learned->clampLo, learned->clampHi);
    } else {
        paramIdx = controlManager->getControlParamIdx(control);
    }
    const IParam* param = GetParam(paramIdx);
    if (!param) return false;
    if (param->GetNormalized() != normalized) SetParameterFromGUI(paramIdx, normalized);
    ShowInEditorLater(paramIdx);
    return true;
}

void Halvo::setCCControlValue(int v) {
    const int k = shownKeyArea();
    const int lane = paramInt(ParamMap::kPatternCCSelection);
    if (k < 0 || k >= kKeyAreas || lane < 0 || lane >= kCCLanes || v < 0 || v > kKeys) return;
    ccTeachEntry = k * kCCLanes + lane;
    ccNumbers[k][lane] = v - 1;
}

void Halvo::enableCCTeachMode(bool on) {
    if (!on) {
        ccTeachEntry = -1;
        ccTeachOn = false;
        return;
    }
    const int k = shownKeyArea();
    const int lane = paramInt(ParamMap::kPatternCCSelection);
    if (const PatternEngine* area = keyArea(k)) ccTeachChannel = area->outputChannel;
    ccTeachEntry = lane >= 0 && lane < kCCLanes && k >= 0 && k < kKeyAreas ? k * kCCLanes + lane : -1;
    ccTeachOn = true;
}

void Halvo::initTimeInfo() {
    fillTimeInfo(ITimeInfo(), usableSamplesPerBeatAt(kFallbackBeatsPerMinute), 0.0);
}

double Halvo::usableSamplesPerBeatAt(double tempo) const {
    const double sampleRate = positiveAndFinite(GetSampleRate()) ? GetSampleRate() : kFallbackSampleRate;
    return sampleRate * 60.0 / tempo;
}

double Halvo::usableSamplesPerBeat() {
    const double samplesPerBeat = GetSamplesPerBeat();
    return positiveAndFinite(samplesPerBeat) ? samplesPerBeat
                                             : usableSamplesPerBeatAt(kFallbackBeatsPerMinute);
}

void Halvo::fillTimeInfo(const ITimeInfo& info, double samplesPerBeat, double blockStart) {
    const bool running = info.mTransportIsRunning;
    const bool loop = info.mTransportLoopEnabled;
    util.transportRunning = running;
    util.loopEnabled = loop;
    util.loopStart = std::max(0, wholeNumber(info.mCycleStart * samplesPerBeat));
    util.loopEnd = loop ? std::max(0, wholeNumber(info.mCycleEnd * samplesPerBeat)) : -1.0;
    util.sampleRate = positiveAndFinite(GetSampleRate()) ? GetSampleRate() : kFallbackSampleRate;
    util.samplesPerBeat = samplesPerBeat;
    // A position that is not a number is left to the engine.
    const double beat = info.mPPQPos < 0.0 ? 0.0 : info.mPPQPos;
    util.beatPosition = running ? beat : ownBeatCounter;
    util.samplePosition = blockStart < 0.0 ? 0.0 : blockStart;
}

void Halvo::readTransport(int nFrames, double* blockStart, int* blockFrames) {
    const double samplesPerBeat = usableSamplesPerBeat();
    ITimeInfo info;
    GetTime(&info);
    double start = GetSamplePos();
    if (start < 0.0) start = 0.0;
    int frames = nFrames;

    if (!info.mTransportIsRunning) {
        previousBlockStart = -1.0;
        previousBlockFrames = 0;
    } else if (previousBlockStart == -1.0) {
        previousBlockStart = start;
        previousBlockFrames = frames;
    } else {
        const double expected = previousBlockStart + previousBlockFrames;
        const int d = wholeNumber(expected - start);
        if (d >= 2 && d < nFrames) {
            // The host repeats the end of the last block: only what is new is played.
            start = expected;
            frames = nFrames - d;
        } else if (d >= 0 && info.mTransportLoopEnabled) {
            const double loopStart = std::max(0, wholeNumber(info.mCycleStart * samplesPerBeat));
            const double loopEnd = std::max(0, wholeNumber(info.mCycleEnd * samplesPerBeat));
            if (d > (loopEnd - loopStart) * 0.5) util.loopWrapped = true;
        }
        // A skip forward (d < 0) is played as the host reports it: the engine's clock treats a
        // jump of more than a grid cell as a relocation and plays on through smaller moves.
        previousBlockStart = start;
        previousBlockFrames = frames;
    }
    fillTimeInfo(info, samplesPerBeat, start);
    *blockStart = util.samplePosition;
    *blockFrames = frames;
}

void Halvo::sendCCTeachRamp() {
    ccTeachRamp += kRampStep;
    if (ccTeachRamp > kRampTop) ccTeachRamp = 0.0;
    if (!ccTeachOn) return;
    const int entry = ccTeachEntry;
    if (entry < 0 || entry >= kKeyAreas * kCCLanes) return;
    const int cc = ccNumbers[entry / kCCLanes][entry % kCCLanes];
    if (cc < 0 || cc >= kKeys) return;
    const int channel = ccTeachChannel;
    if (channel < 1 || channel > kAllChannels) return;
    IMidiMsg msg;
    msg.MakeControlChangeMsg(cc, static_cast<int>(ccTeachRamp) / 127.0, channel - 1);
    SendMidiMsg(&msg);
}

// Audio thread, under the binding's lock.
void Halvo::ProcessDoubleReplacing(double**, double** outputs, int nFrames) {
    AudioThreadScope audioScope(this);
    if (nFrames > 0) {
        for (int c = 0; outputs && c < NOutChannels(); ++c)
            if (outputs[c]) std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(nFrames));
        processingStarted = true;
        util.loopWrapped = false;
        sendCCTeachRamp();
        if (allNotesOffRequested.exchange(false)) setAllNotesOff();

        double start = 0.0;
        int frames = 0;
        readTransport(nFrames, &start, &frames);
        if (frames > 0)
            app->processDoubleReplacing(start, 0.0, util.samplesPerBeat, util.transportRunning,
                                        util.loopEnabled, util.loopStart, util.loopEnd, frames,
                                        GetHost() == kHostCubase);
        ownBeatCounter = util.transportRunning ? 0.0 : ownBeatCounter + frames / util.samplesPerBeat;
    }
    flushPassThrough(nFrames);
}

bool Halvo::claimedByKeyArea(int channel, int key) const {
    for (int k = 0; k < kKeyAreas; ++k) {
        const PatternEngine* area = keyArea(k);
        if (area->inputChannel != channel || !area->active || !area->playing) continue;
        if (key < area->lowKey || key > area->highKey) continue;
        if (!(area->holdBypass && area->holdOn)) return true;
    }
    return false;
}

int Halvo::transposeAllOutputKey(int key) {
    MIDITranspose* transposer = keyArea(0)->getTransposer();
    return transposeAsSemitones ? transposer->transposeOld(key, 0) : transposer->transpose(key, 0);
}

void Halvo::flushPassThrough(int nFrames) {
    const bool transposeAll = transposeAllOutput;
    const int lastOffset = nFrames > 0 ? nFrames - 1 : 0;
    for (PassThrough& entry : passThroughQueue) {
        IMidiMsg& msg = entry.msg;
        // An offset the host gave outside its block is kept inside, so that no host drops the
        // note (a lost note-off would leave it hanging).
        msg.mOffset = std::clamp(msg.mOffset, 0, lastOffset);
        const int channel = (msg.mStatus & 15) + 1;
        const int key = msg.mData1;
        const bool noteOff = msg.StatusMsg() == IMidiMsg::kNoteOff ||
                             (msg.StatusMsg() == IMidiMsg::kNoteOn && msg.mData2 == 0);
        if (!entry.endsPassedNote && claimedByKeyArea(channel, key)) continue;
        int& outKey = passedNoteOutKey[channel][key];
        if (noteOff) {
            if (outKey >= 0)
                msg.mData1 = static_cast<uint8_t>(outKey);
            else if (transposeAll)
                msg.mData1 = static_cast<uint8_t>(transposeAllOutputKey(key));
            outKey = -1;
        } else {
            if (transposeAll) msg.mData1 = static_cast<uint8_t>(transposeAllOutputKey(key));
            outKey = msg.mData1;
        }
        SendMidiMsg(&msg);
    }
    passThroughQueue.clear();
}

// Audio thread.
void Halvo::processNotes(std::vector<NoteOutAction*>* actions, int) {
    if (!actions) return;
    const double volume = globalVolume;
    for (NoteOutAction* a : *actions) {
        if (!a) continue;
        if (a->channel < 1 || a->channel > kAllChannels || a->key < 0 || a->key >= kKeys) continue;
        const int offset = static_cast<int>(a->start);
        const int channel = a->channel - 1;
        if (a->type != NoteOutAction::kStart) {
            send(offset, 0x80 | channel, a->key, kNoteOffVelocity);
            a->sentStop = true;
            continue;
        }
        int velocity = static_cast<int>(volume - 64.0 + a->velocity);
        if (velocity < 2) velocity = 1;
        if (velocity >= 127) velocity = 127;
        if (!a->sendOnlyCC && !a->rest) send(offset, 0x90 | channel, a->key, velocity);
        const PatternEngine* area = keyArea(a->keyArea);
        if (area && a->step >= 0 && a->step < ParamMap::kSteps) {
            // The lanes of the pattern the key area plays, not the one the editor shows.
            const int pattern = area->getCurrentKeyAreaPattern();
            for (int j = 0; j < kCCLanes; ++j) {
                const int cc = ccNumbers[a->keyArea][j];
                if (cc < 0 || cc >= kKeys) continue;
                const int lane = ParamMap::kFirstCCLane + j;
                if (paramInt(ParamMap::laneSwitch(a->keyArea, pattern, lane, a->step)) == 0) continue;
                const int value = std::clamp(a->ccValues[j], 0, kKeys - 1);
                IMidiMsg msg;
                msg.MakeControlChangeMsg(cc, value / 127.0, channel);
                msg.mOffset = offset;
                SendMidiMsg(&msg);
            }
        }
        a->sentStart = true;
    }
}

// Audio thread.
void Halvo::setAllNotesOff() {
    NoteEngine* notes = engine.noteEngine;
    for (int channel = 1; channel <= kAllChannels; ++channel)
        for (const PlayingNoteEngineNote& note : notes->playingNotes[channel])
            send(0, 0x80 | (channel - 1), note.key & 127, kNoteOffVelocity);
    for (int channel = 0; channel < kAllChannels; ++channel)
        send(0, 0xB0 | channel, IMidiMsg::kAllNotesOff, 0);
    notes->reset();
}

Halvo* MakePlug() {
    static WDL_Mutex creation;
    WDL_MutexLock lock(&creation);
    IPlugInstanceInfo info;
#if defined(QUILO_AU) || defined(QUILO_MIDIFX)
    // The bundle whose resources the editor reads, and the class a host asks for the editor's view.
    info.mBundleID.Set(kHalvoIdentity.bundleId);
    info.mCocoaViewFactoryClassName.Set(
        kHalvoIdentity.deliverable == QuiloDeliverable::kAU ? "Quilo_View_64_au" : "Quilo_View_64_au_midifx");
#endif
    // Out of memory while building: the host gets no instance rather than an exception.
    try {
        return new Halvo(info);
    } catch (...) {
        return nullptr;
    }
}

void Halvo::setStausbarText(const char* text) {
    if (!processingStarted) return;
    statusText.set(text);
    // The status bar's text takes a lock its drawing takes: the audio thread leaves it to the
    // editor's next tick, which shows the newest text.
    if (onAudioThread())
        statusTextToShow = true;
    else if (editor.statusBar)
        editor.statusBar->SetTextFromPlug(text);
}

void Halvo::UnnamedParamTitle(int paramIdx, char* title, int size) {
    const int m = paramIdx - ParamMap::kMidiLearnSlot;
    if (title && size > 0 && m >= 0 && m < ParamMap::kMidiLearnSlots) {
        std::snprintf(title, static_cast<size_t>(size), "MIDI learn %d", m);
        return;
    }
    HalvoBinding::UnnamedParamTitle(paramIdx, title, size);
}
