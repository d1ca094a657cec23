#include "Halvo.h"

#include "ControlManager.h"
#include "ControlZone.h"
#include "ControlZoneEditor.h"
#include "CopyPasteManager.h"
#include "HalvoApp.h"
#include "ParameterTable.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "QuiloIdentity.h"
#include "ViewManager.h"
#include "mutex.h"

#include <chrono>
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

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The settings switches in file order (SettingsManager::Setting).
constexpr int kSettingParams[SettingsManager::kNumSettings] = {
    ParamMap::kSettingNoteNames,          ParamMap::kSettingStartNotesImmediately,
    ParamMap::kSettingOrderOnly,          ParamMap::kSettingTransposeAsSemitones,
    ParamMap::kSettingTransposeAllOutput, ParamMap::kSettingDisableControlZone,
    ParamMap::kSettingGateLengthInSteps};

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
    // The chord table arrives with the editor; until then the chord selection has no texts.
    ParameterTable(*this, GetHost()).defineAll({}, identity.midiOutputChoices);

    for (auto& row : ccNumbers)
        for (int& cc : row)
            cc = -1;

    app = new HalvoApp(&util, this, &engine);
    controlManager = new ControlManager();
    copyPasteManager = new CopyPasteManager(controlManager);
    ControlZoneEditor().initialize(engine.controlZone);

    std::memset(presetName, 0, sizeof presetName);
    std::memset(presetAuthor, 0, sizeof presetAuthor);
    std::memset(presetDescription, 0, sizeof presetDescription);
    std::memset(presetUsage, 0, sizeof presetUsage);

    // The instance's own generator: seeding the C library's would reseed the host's and every
    // other plug-in's.
    random.seed(timeSeed());

    engine.viewManager->setViews(this, nullptr);

    // The editor steps (surface, skin, chord table, fonts, controls, views, router, preset
    // boxes, panels, AttachGraphics) come here, once the editor exists.
    std::snprintf(statusText, sizeof statusText, "%s", kWelcomeText);

    for (int i = 0; i < SettingsManager::kNumSettings; ++i)
        setParameterFromUserInput(kSettingParams[i], settings.settings[i] ? 1.0 : 0.0);
    applySettings();

    if (IParam* teachSelection = GetParam(ParamMap::kCCTeachSelection)) teachSelection->SetNormalized(0.0);

    if (identity.pushesParametersWhenBuilt) OnParamReset();
}

Halvo::~Halvo() {
    delete app;
    app = nullptr;
    delete copyPasteManager;
    copyPasteManager = nullptr;
    delete controlManager;
    controlManager = nullptr;
    // The engine, then the settings, then the binding base go as members and base.
}

void Halvo::applySettings() {
    const bool* s = settings.settings;
    for (int k = 0; k < kKeyAreas; ++k) {
        PatternEngine* area = keyArea(k);
        area->getStepper()->setGateLengthInSteps(s[SettingsManager::kGateLengthInSteps]);
        area->transposeAsSemitones = s[SettingsManager::kTransposeAsSemitones];
    }
    noteNames = s[SettingsManager::kNoteNames];
    engine.setStartNoteImmediately(s[SettingsManager::kStartNotesImmediately]);
    orderOnly = s[SettingsManager::kOrderOnly];
    transposeAllOutput = s[SettingsManager::kTransposeAllOutputNotes];
    engine.controlZone->enabled = !s[SettingsManager::kDisableControlZone];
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
    const int p = static_cast<int>(paramValue(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, k)));
    return p < 0 ? 0 : (p > kLastPattern ? static_cast<int>(kLastPattern) : p);
}

double Halvo::paramValue(int paramIdx) const {
    const IParam* p = GetParam(paramIdx);
    return p ? p->Value() : 0.0;
}

void Halvo::setParameterFromUserInput(int paramIdx, double value) {
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    SetParameterFromGUI(paramIdx, p->GetNormalized(value));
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
        const int start = static_cast<int>(paramValue(ParamMap::keyArea(ParamMap::kKeyAreaStartNote, k)));
        const int end = static_cast<int>(paramValue(ParamMap::keyArea(ParamMap::kKeyAreaEndNote, k)));
        const int base = static_cast<int>(paramValue(ParamMap::keyArea(ParamMap::kKeyAreaBaseNote, k)));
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

void Halvo::processNotes(std::vector<NoteOutAction*>*, int) {}

void Halvo::changeCurrentKeyareaPatternControl(int pattern) {
    changeKeyareaPatternControl(shownKeyArea(), pattern);
}

void Halvo::changeKeyareaPatternControl(int k, int pattern) {
    if (k < 0 || k >= kKeyAreas) return;
    const int paramIdx = ParamMap::keyArea(ParamMap::kKeyAreaPatterns, k);
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    // The engine chose the pattern itself (a program change, a scene, a zone key): the
    // parameter and the host follow, but the selection is not sent back to the engine, where it
    // would select the pattern again without the wait the engine chose.
    p->SetNormalized(p->GetNormalized(pattern));
    if (paramIdx < NHostParams()) InformHostOfParamChange(paramIdx, p->GetNormalized());
}

void Halvo::toggleHoldOnOff() {
    const int k = shownKeyArea();
    const PatternEngine* area = keyArea(k);
    if (!area) return;
    setParameterFromUserInput(ParamMap::keyArea(ParamMap::kHold, k), area->holdOn ? 0.0 : 1.0);
}

void Halvo::toggleHoldBypassOnOff() {
    const int k = shownKeyArea();
    const PatternEngine* area = keyArea(k);
    if (!area) return;
    setParameterFromUserInput(ParamMap::keyArea(ParamMap::kHoldBypass, k),
                              area->holdBypass && area->holdOn ? 0.0 : 1.0);
}

void Halvo::toggleStepControlOnOff(int lane) {
    PatternEngine* area = keyArea(shownKeyArea());
    if (area) area->getStepper()->toggleEnableControlLooper(shownPattern(), lane);
}

void Halvo::allNotesOff() {}

Halvo* MakePlug() {
    static WDL_Mutex creation;
    WDL_MutexLock lock(&creation);
    return new Halvo(IPlugInstanceInfo());
}
