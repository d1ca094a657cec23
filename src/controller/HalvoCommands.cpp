// The plug-in object's own commands: the command rows of ParamChanged (tools, preset and
// chord-memory buttons, panels, the editor size), the context menus' five-integer commands, the
// key shortcuts, the settings switches, and the editor's modal question.
//
// Threads: a command never runs on the audio thread and never two at once. On any other thread
// it runs under the plug-in's recursive mutex, so it lands between two blocks, restores and the
// preset worker's loads. One that arrives on the audio thread (a control learned to a MIDI
// controller) only sets its bit; the preset worker runs it under the mutex. A restore runs none.
#include "Halvo.h"

#include "ChordMemory.h"
#include "ControlManager.h"
#include "ControlZone.h"
#include "CopyPasteManager.h"
#include "IGraphics.h"
#include "IKeyboardControl.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "PatternView.h"
#include "PresetBoxes.h"
#include "PresetLoader.h"
#include "UIEventHandler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The momentary commands, in the order of their bits in the posted set.
constexpr int kCommands[] = {ParamMap::kRandomize,   ParamMap::kCopyTool,   ParamMap::kPasteTool,
                             ParamMap::kClearTool,   ParamMap::kPanicTool,  ParamMap::kBoxLeft,
                             ParamMap::kBoxRight,    ParamMap::kBoxInfo,    ParamMap::kCMBoxLeft,
                             ParamMap::kCMBoxRight,  ParamMap::kCMCopyTool, ParamMap::kCMPasteTool,
                             ParamMap::kCMClearTool, ParamMap::kCMApply,    ParamMap::kCMInvRight,
                             ParamMap::kCMInvLeft,   ParamMap::kBoxSettings};
constexpr int kCommandCount = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
static_assert(kCommandCount <= 32, "one bit a command");

int commandBit(int paramIdx) {
    for (int i = 0; i < kCommandCount; ++i)
        if (kCommands[i] == paramIdx) return i;
    return -1;
}

// The commands in rising order, searched by halves: every value a restore pushes is asked about.
constexpr std::array<int, kCommandCount> sortedCommands() {
    std::array<int, kCommandCount> sorted{};
    for (int i = 0; i < kCommandCount; ++i)
        sorted[i] = kCommands[i];
    for (int i = 1; i < kCommandCount; ++i)
        for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
            const int t = sorted[j];
            sorted[j] = sorted[j - 1];
            sorted[j - 1] = t;
        }
    return sorted;
}
constexpr std::array<int, kCommandCount> kSortedCommands = sortedCommands();

// The lock switches and the block each one locks.
struct Lock {
    int param;
    int base;
};
constexpr Lock kLocks[] = {{ParamMap::kLockGate, ParamMap::kGate},
                           {ParamMap::kLockSwing, ParamMap::kSwing},
                           {ParamMap::kLockOctaves, ParamMap::kOctaves},
                           {ParamMap::kLockTranspose, ParamMap::kTranspose},
                           {ParamMap::kLockRate, ParamMap::kRate}};

// Key codes of the editor: '0'-'9' are 5-14, 'a'-'z' 15-40.
constexpr int kKeyDigit0 = 5;
constexpr int kKeyA = 15;
int letter(char c) {
    return kKeyA + (c - 'a');
}
// The positions of "Pattern Step mode" the letter keys choose (ORDER to SEQ).
struct StepModeKey {
    char key;
    int position;
};
constexpr StepModeKey kStepModeKeys[] = {{'a', 0}, {'q', 0}, {'w', 1}, {'z', 1}, {'e', 2}, {'r', 3},
                                         {'t', 4}, {'y', 5}, {'u', 6}, {'i', 7}, {'o', 8}};
// The digit keys' commands; 1 to 4 choose patterns instead.
struct DigitKey {
    int digit;
    int param;
};
constexpr DigitKey kDigitKeys[] = {{0, ParamMap::kPasteTool},     {5, ParamMap::kDrawTool},
                                   {6, ParamMap::kSelectionTool}, {7, ParamMap::kRandomize},
                                   {8, ParamMap::kClearTool},     {9, ParamMap::kCopyTool}};
constexpr int kFirstPatternDigit = 1;
constexpr int kLastPatternDigit = 4;

// The context menus' entries.
enum LearnChoice { kLearn = 0, kUnlearn = 1 };
enum CopyChoice { kCopy = 0, kPaste = 1, kPasteToAll = 2, kToggleSendOnlyCC = 3, kToggleTriggerCM = 4 };
enum StepChoice { kToggleLane = 0, kLearnStep = 1, kUnlearnStep = 2, kCopyToAll = 3, kResetSteps = 4 };

// The information texts are off while a context command changes many values at once.
class InfoTextsOff {
public:
    explicit InfoTextsOff(UIEventHandler* router) : router(router) { router->showInfo = false; }
    ~InfoTextsOff() { router->showInfo = true; }
    InfoTextsOff(const InfoTextsOff&) = delete;
    InfoTextsOff& operator=(const InfoTextsOff&) = delete;

private:
    UIEventHandler* router;
};

} // namespace

Halvo::AudioThreadScope::AudioThreadScope(Halvo* plug)
    : plug(plug && plug->audioThread.Enter() ? plug : nullptr) {}

Halvo::AudioThreadScope::~AudioThreadScope() {
    if (plug) plug->audioThread.Leave();
}

bool Halvo::onAudioThread() const {
    return audioThread.HeldHere() || InsideBlock();
}

bool Halvo::isCommand(int paramIdx) {
    return paramIdx >= kSortedCommands.front() && paramIdx <= kSortedCommands.back() &&
           std::binary_search(kSortedCommands.begin(), kSortedCommands.end(), paramIdx);
}

void Halvo::OnParamChange(int paramIdx) {
    if (const IParam* p = GetParam(paramIdx)) ParamChanged(paramIdx, p->Value());
}

// Any thread. Only the pressed state (1) of a command runs it, and never during a restore;
// every value still reaches the router, which has nothing to do for most commands.
void Halvo::ParamChanged(int paramIdx, double value) {
    const IParam* param = GetParam(paramIdx);
    if (!param) return;
    value = UIEventHandler::limited(param, value);
    const bool pressed = value == 1.0;
    char text[StatusText::kSize];

    if (isCommand(paramIdx)) {
        if (pressed && !restoring) runCommand(paramIdx);
        router->OnParamChange(paramIdx, value);
        return;
    }
    switch (paramIdx) {
    case ParamMap::kGlobalVolume:
        globalVolume = value;
        break;
    case ParamMap::kChordMemorySelection:
        std::snprintf(text, sizeof text, "Chord memory slot : %.0f", value + 1);
        setStausbarText(text);
        return;
    case ParamMap::kApplyChordSelection: {
        char display[IParam::kDisplaySize];
        param->GetDisplayForHost(value, false, display);
        router->showPlainInfoString("Apply chord: ", display);
        break;
    }
    case ParamMap::kControlZoneSync: {
        double v = value;
        if (v > 0.0) v = std::pow(2.0, static_cast<int>(v) + 1);
        engine.controlZone->sync = static_cast<int>(v);
        if (v == 0.0)
            std::snprintf(text, sizeof text, "Control zone sync : %s", " Next");
        else
            std::snprintf(text, sizeof text, "Control zone sync : %.0f Steps", v);
        setStausbarText(text);
        router->OnParamChange(paramIdx, v);
        return;
    }
    case ParamMap::kResize:
        if (!restoring && GetGUI()) requestResize(value == 1.0);
        return;
    case ParamMap::kSettingNoteNames:
    case ParamMap::kSettingStartNotesImmediately:
    case ParamMap::kSettingOrderOnly:
        // The settings switches act through their mouse events.
        return;
    default:
        for (const Lock& lock : kLocks)
            if (paramIdx == lock.param) controlManager->lockAllControls(lock.base, pressed);
        break;
    }
    router->OnParamChange(paramIdx, value);
}

void Halvo::runCommand(int paramIdx) {
    if (paramIdx == ParamMap::kPanicTool) {
        allNotesOffRequested = true;
        return;
    }
    if (onAudioThread()) {
        // Preset steps are the worker's own requests; everything else waits for it as a bit.
        // The panels belong to the editor thread: their toggles wait for its next tick, and
        // two before it cancel out as the presses would.
        if (paramIdx == ParamMap::kBoxLeft)
            previousPreset();
        else if (paramIdx == ParamMap::kBoxRight)
            nextPreset();
        else if (paramIdx == ParamMap::kBoxInfo)
            panelToggles.fetch_xor(kInfoPanelToggle);
        else if (paramIdx == ParamMap::kBoxSettings)
            panelToggles.fetch_xor(kSettingsPanelToggle);
        else
            postCommand(paramIdx);
        return;
    }
    IMutexLock lock(this);
    performCommand(paramIdx);
}

void Halvo::postCommand(int paramIdx) {
    const int bit = commandBit(paramIdx);
    if (bit < 0 || !presetLoader) return;
    postedCommands.fetch_or(1u << bit);
    presetLoader->requestCommands();
}

void Halvo::runPostedCommands() {
    IMutexLock lock(this);
    const unsigned posted = postedCommands.exchange(0);
    for (int bit = 0; bit < kCommandCount; ++bit)
        if (posted & (1u << bit)) performCommand(kCommands[bit]);
}

// Under the plug-in's mutex, off the audio thread.
void Halvo::performCommand(int paramIdx) {
    ChordMemory* chords = engine.chordMemory;
    switch (paramIdx) {
    case ParamMap::kRandomize:
        randomizePatternData();
        return;
    case ParamMap::kCopyTool:
        copyPatternDataAreaSteps(false);
        return;
    case ParamMap::kPasteTool:
        pastePatternDataAreaSteps(false);
        return;
    case ParamMap::kClearTool:
        if (editor.patternView) editor.patternView->resetCurrentSteps();
        return;
    case ParamMap::kPanicTool:
        allNotesOffRequested = true;
        return;
    case ParamMap::kBoxLeft:
    case ParamMap::kBoxRight:
        if (mainPresetBox) mainPresetBox->step(paramIdx == ParamMap::kBoxRight);
        return;
    case ParamMap::kBoxInfo:
        showPresetInfo();
        return;
    case ParamMap::kCMBoxLeft:
    case ParamMap::kCMBoxRight:
        if (chordMemoryPresetBox) chordMemoryPresetBox->step(paramIdx == ParamMap::kCMBoxRight);
        return;
    case ParamMap::kCMCopyTool:
        chords->copyChord();
        break;
    case ParamMap::kCMPasteTool:
        chords->pasteChord();
        break;
    case ParamMap::kCMClearTool:
        chords->resetCurrentSlot();
        break;
    case ParamMap::kCMApply:
        chords->setChordFromPreChord(paramInt(ParamMap::kApplyChordSelection));
        break;
    case ParamMap::kCMInvRight:
    case ParamMap::kCMInvLeft:
        chords->invert(paramIdx == ParamMap::kCMInvRight);
        break;
    case ParamMap::kBoxSettings:
        if (IControl* panel = editor.settingsPanel) panel->Hide(!panel->hidden);
        return;
    default:
        return;
    }
    // A chord command: the keyboard shows the slot's chord again.
    if (editor.keyboard) editor.keyboard->controlDirty(editor.chordSlotSelector);
}

void Halvo::requestResize(bool toggle) {
    // Several requests before the editor's next tick add up as the presses would.
    bool compact = wantCompact.load();
    while (!wantCompact.compare_exchange_weak(compact, toggle && !compact)) {
    }
    resizeRequested = true;
}

// Editor thread, on every redraw tick.
void Halvo::OnIdle() {
    // What the audio thread changed: the controls of its parameters, the status text, the key
    // area's indicators, then the views of what it switched (which show the indicators of a key
    // area they switch to).
    HalvoBinding::OnIdle();
    if (statusTextToShow.exchange(false) && editor.statusBar)
        editor.statusBar->SetTextFromPlug(statusText.get().c_str());
    if (const int k = keyAreaFlagsToShow.exchange(-1); k >= 0) showKeyAreaFlags(k);
    showEditorWork();
    if (const unsigned toggles = panelToggles.exchange(0)) {
        IMutexLock lock(this);
        if (toggles & kInfoPanelToggle) performCommand(ParamMap::kBoxInfo);
        if (toggles & kSettingsPanelToggle) performCommand(ParamMap::kBoxSettings);
    }
    if (!resizeRequested.exchange(false)) return;
    IGraphics* g = GetGUI();
    if (!g || editor.fullHeight <= 0) return;
    const int height = wantCompact ? editor.compactHeight : editor.fullHeight;
    if (height != g->Height()) g->Resize(g->Width(), height);
}

void Halvo::storeLoopers(CopyPasteManager::LoopRange* row, int k, int p) {
    PatternStepper* stepper = keyArea(k)->getStepper();
    for (int l = 0; l < ParamMap::kStepDataLanes; ++l) {
        const ControlLooper* looper = stepper->getControlLooper(p, l);
        row[l] = {looper->getStart(), looper->getEnd()};
    }
}

void Halvo::restoreLoopers(const CopyPasteManager::LoopRange* row, int k, int p) {
    PatternStepper* stepper = keyArea(k)->getStepper();
    for (int l = 0; l < ParamMap::kStepDataLanes; ++l) {
        ControlLooper* looper = stepper->getControlLooper(p, l);
        looper->setRange(row[l].loopStart, row[l].loopEnd);
        looper->setCurrent(looper->getStart());
        looper->setSteps(looper->getEnd() - looper->getStart());
    }
}

// Editor thread: the picked entry of a control's context menu.
void Halvo::OnParamChange(int controlIdx, int, int secondIdx, int x, int y) {
    IMutexLock lock(this);
    if (secondIdx < ParamMap::kMidiLearnMenu || secondIdx > ParamMap::kResetStepsMenu) return;
    const int choice = paramInt(secondIdx);
    const int k = currentKeyArea();
    const int p = currentPattern();
    if (k < 0 || k >= kKeyAreas || p < 0 || p >= ParamMap::kPatterns) return;
    CopyPasteManager& clip = *copyPasteManager;

    switch (secondIdx) {
    case ParamMap::kMidiLearnMenu:
        if (choice == kLearn) {
            pendingMidiLearnControl = controlIdx;
        } else if (choice == kUnlearn) {
            forgetLearnedControls(-1);
            pendingMidiLearnControl = -1;
        }
        return;
    case ParamMap::kPatternCopyMenu: {
        InfoTextsOff quiet(router);
        if (choice == kCopy) {
            clip.patternClipboard.Clear();
            clip.patternSource = p;
            clip.patternSourceKeyArea = k;
            controlManager->copyPattern(k, p, &clip.patternClipboard);
            storeLoopers(clip.patternLoopers[0], k, p);
        } else if (clip.patternSource >= 0 && choice == kPaste) {
            if (clip.patternClipboard.Size() > 0 &&
                (p != clip.patternSource || k != clip.patternSourceKeyArea))
                controlManager->pastePattern(k, p, &clip.patternClipboard);
            restoreLoopers(clip.patternLoopers[0], k, p);
        } else if (clip.patternSource >= 0 && choice == kPasteToAll) {
            clip.pastePatternToAll(k);
            for (int target = 0; target < ParamMap::kPatterns; ++target)
                restoreLoopers(clip.patternLoopers[0], k, target);
        }
        return;
    }
    case ParamMap::kKeyAreaCopyMenu: {
        InfoTextsOff quiet(router);
        keyAreaCommand(choice, k);
        return;
    }
    case ParamMap::kResetStepsMenu:
        stepCommand(choice, k, p, x, y);
        return;
    default:
        return;
    }
}

void Halvo::keyAreaCommand(int choice, int k) {
    CopyPasteManager& clip = *copyPasteManager;
    PatternEngine* area = keyArea(k);
    switch (choice) {
    case kCopy:
        clip.keyAreaClipboard.Clear();
        clip.keyAreaSource = k;
        controlManager->copyKeyArea(k, &clip.keyAreaClipboard);
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            storeLoopers(clip.keyAreaLoopers[p], k, p);
        return;
    case kPaste:
        // Nothing was copied yet: no loop ranges to bring back either.
        if (clip.keyAreaSource < 0) return;
        if (clip.keyAreaClipboard.Size() > 0 && k != clip.keyAreaSource)
            controlManager->pasteKeyArea(k, &clip.keyAreaClipboard);
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            restoreLoopers(clip.keyAreaLoopers[p], k, p);
        return;
    case kPasteToAll: {
        if (clip.keyAreaClipboard.Size() == 0) return;
        for (int t = 0; t < kKeyAreas; ++t)
            if (t != clip.keyAreaSource) controlManager->pasteKeyArea(t, &clip.keyAreaClipboard);
        CopyPasteManager::LoopRange ranges[ParamMap::kStepDataLanes];
        for (int p = 0; p < ParamMap::kPatterns; ++p) {
            storeLoopers(ranges, k, p);
            for (int t = 0; t < kKeyAreas; ++t)
                if (t != k) restoreLoopers(ranges, t, p);
        }
        return;
    }
    case kToggleSendOnlyCC:
        area->sendOnlyCC = !area->sendOnlyCC;
        updateSendOnlyCCText(k);
        return;
    case kToggleTriggerCM:
        area->chordMemoryTrigger = !area->chordMemoryTrigger;
        updateChordMemoryTrigger(k);
        return;
    default:
        return;
    }
}

void Halvo::stepCommand(int choice, int k, int p, int x, int y) {
    PatternView* view = editor.patternView;
    if (choice == kResetSteps) {
        if (view) view->resetCurrentSteps();
        return;
    }
    const int mode = currentMode();
    const int step = view ? view->getStep(x, y) : -1;
    const IControl* control = controlManager->getKeyAreaPatternStepDataControl(k, p, mode, step);
    // No step under the mouse, or none the registry knows: nothing to work on.
    if (step < 0 || !control) return;
    switch (choice) {
    case kToggleLane:
        keyArea(k)->getStepper()->toggleEnableControlLooper(p, mode);
        return;
    case kLearnStep:
        pendingMidiLearnControl = control->controlIdx;
        return;
    case kUnlearnStep:
        if (control->controlIdx >= 0) forgetLearnedControls(control->controlIdx);
        pendingMidiLearnControl = -1;
        return;
    case kCopyToAll: {
        const int start = view->selectionStart;
        const int end = view->selectionEnd;
        if (start >= 0 && end >= 0)
            controlManager->copyPatternStepToArea(k, p, mode, step, std::min(start, end),
                                                  std::max(start, end) + 1);
        else
            controlManager->copyPatternStepToAll(k, p, mode, step);
        return;
    }
    default:
        return;
    }
}

void Halvo::forgetLearnedControls(int controlIdx) {
    for (int m = 0; m < ParamMap::kMidiLearnSlots; ++m) {
        const int slot = ParamMap::midiLearnSlot(m);
        if (controlIdx >= 0 && paramInt(slot) != controlIdx) continue;
        userEdit(controlManager->getMIDILearnControl(m), slot, -1.0);
    }
}

// Editor thread, for every key before any control sees it.
bool Halvo::keyDown(int key) {
    for (const StepModeKey& k : kStepModeKeys)
        if (key == letter(k.key)) {
            userEdit(editor.stepModeGroup, ParamMap::kPatternStepMode, k.position);
            return true;
        }
    const int digit = key - kKeyDigit0;
    for (const DigitKey& d : kDigitKeys)
        if (digit == d.digit) {
            ParamChanged(d.param, 1.0);
            return true;
        }
    if (digit >= kFirstPatternDigit && digit <= kLastPatternDigit) {
        const int k = currentKeyArea();
        if (k < 0 || k >= kKeyAreas) return true;
        userEdit(controlManager->getKeyAreaGlobalControl(k, ParamMap::kKeyAreaPatterns),
                 ParamMap::keyArea(ParamMap::kKeyAreaPatterns, k), digit - kFirstPatternDigit);
        return true;
    }
    return false;
}

void Halvo::applySettings() {
    const bool* s = settings.settings;
    const bool gateInSteps = s[SettingsManager::kGateLengthInSteps];
    for (int k = 0; k < kKeyAreas; ++k) {
        PatternEngine* area = keyArea(k);
        area->getStepper()->setGateLengthInSteps(gateInSteps);
        area->transposeAsSemitones = s[SettingsManager::kTransposeAsSemitones];
    }
    if (editor.patternView) editor.patternView->gateInSteps = gateInSteps;
    if (router) router->gateLengthInSteps = gateInSteps;
    noteNames = s[SettingsManager::kNoteNames];
    engine.setStartNoteImmediately(s[SettingsManager::kStartNotesImmediately]);
    orderOnly = s[SettingsManager::kOrderOnly];
    transposeAllOutput = s[SettingsManager::kTransposeAllOutputNotes];
    transposeAsSemitones = s[SettingsManager::kTransposeAsSemitones];
    engine.controlZone->enabled = !s[SettingsManager::kDisableControlZone];
}

// Editor thread: every mouse notification of a settings switch stores and saves its setting.
void Halvo::mouseEvent(IControl* control, int, int, MouseEvent, IMouseMod*) {
    if (!control) return;
    const int paramIdx = control->ParamIdx();
    const auto found = std::find(std::begin(kSettingParams), std::end(kSettingParams), paramIdx);
    if (found == std::end(kSettingParams)) return;
    const bool v = control->value == 1.0;
    settings.settings[found - std::begin(kSettingParams)] = v;
    settings.saveSettings();
    applySettings();
    // The step editor shows the lanes ORDER only changes.
    if (paramIdx == ParamMap::kSettingOrderOnly) patternDataChanged(currentMode());
}

// Editor thread, on every mouse-down: the overlay that takes the mouse alone.
int Halvo::HostRequestingAboutBox() {
    const IGraphics* g = GetGUI();
    if (!g) return -1;
    for (IControl* overlay : {editor.presetInfoPanel, editor.settingsPanel, editor.aboutBox}) {
        if (!overlay || overlay->hidden) continue;
        const int idx = overlay->controlIdx;
        if (idx >= 0 && g->GetControl(idx) == overlay) return idx;
    }
    return -1;
}

void Halvo::showPresetInfo() {
    if (PresetInfoView* info = editor.presetInfo) {
        info->setData(presetName, presetAuthor, presetDescription, presetUsage);
        info->resetMeasuredHeight();
    }
    if (IControl* panel = editor.presetInfoPanel) panel->Hide(!panel->hidden);
}
