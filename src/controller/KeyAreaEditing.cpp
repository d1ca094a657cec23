// Key-area and pattern editing: keeping the editor, the control registry and the engine in step
// when the shown key area, pattern or lane changes, and the step editor's range commands.
//
// Threads: the model (the engine's key area, the "Key Area Patterns" values, CC teach) changes
// at once on whichever thread switches (the editor, the audio thread for automation, a learned
// controller, the control zone, program changes and scenes, the restoring threads). The views
// follow under viewsLock: at once off the audio thread; on it, only a bit is set and the editor's
// next tick (OnIdle) brings them to the model, the newest choice winning, without the plug-in's
// mutex. The views' work writes control flags, relaxed atomics and the loop bar's lock-free
// binding, and never allocates. The range commands, randomize and solo are commands: they run
// under the plug-in's mutex (HalvoCommands.cpp).
#include "Halvo.h"

#include "ControlManager.h"
#include "CopyPasteManager.h"
#include "IControl.h"
#include "IGraphics.h"
#include "ILoopSelectionControl.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "PatternView.h"
#include "SceneView.h"

#include <algorithm>

namespace {

// The outside web page the editor's link opens.
constexpr const char* kFinlandLink = "https://www.halvo.fi/quilo";
constexpr const char* kSendingOnlyCCText = "Sending only CC";
constexpr const char* kTriggerCMText = "Trigger CM";

bool validKeyArea(int k) {
    return k >= 0 && k < ParamMap::kKeyAreas;
}
bool validPattern(int p) {
    return p >= 0 && p < ParamMap::kPatterns;
}
bool validLane(int lane) {
    return lane >= 0 && lane < ParamMap::kLanes;
}

} // namespace

int Halvo::currentKeyArea() const {
    return shownKeyArea();
}

int Halvo::currentPattern() const {
    return shownPattern();
}

int Halvo::currentMode() const {
    return editor.patternView ? editor.patternView->editBarMode.load() : paramInt(ParamMap::kPatternStepMode);
}

void Halvo::userEdit(IControl* control, int paramIdx, double value) {
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    const double normalized = p->GetNormalized(value);
    if (onAudioThread()) {
        // The control follows the parameter at the editor's next tick.
        if (p->GetNormalized() != normalized) SetParameterFromGUI(paramIdx, normalized);
        ShowInEditorLater(paramIdx);
        return;
    }
    if (control && control->ParamIdx() != paramIdx) control = nullptr;
    if (control && control->value != normalized) {
        control->SetValueFromUserInput(normalized);
        return;
    }
    // The control already shows the value (or there is none): the parameter may still differ.
    if (control) control->SetValueFromPlug(normalized);
    if (p->GetNormalized() != normalized) setParameterFromUserInput(paramIdx, value);
}

void Halvo::showValue(IControl* control, int paramIdx, double value) {
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    const double normalized = p->GetNormalized(value);
    p->SetNormalized(normalized);
    if (onAudioThread())
        ShowInEditorLater(paramIdx);
    else if (control)
        control->SetValueFromPlug(normalized);
}

void Halvo::selectKeyarea(int k) {
    if (!validKeyArea(k)) return;
    if (k != currentKeyArea()) {
        engine.patternManager->setCurrentPattern(k);
        // With a CC lane shown, CC teach works on that lane of k.
        if (currentMode() >= ParamMap::kFirstCCLane)
            showCCTeachLane(k, paramInt(ParamMap::kPatternCCSelection));
    }
    viewsFollow(false);
}

void Halvo::currentKeyareaPatternChanged(int p) {
    if (!validPattern(p)) return;
    viewsFollow(true);
}

void Halvo::changeCurrentKeyareaPatternControl(int pattern) {
    changeKeyareaPatternControl(shownKeyArea(), pattern);
}

void Halvo::changeKeyareaPatternControl(int k, int pattern) {
    if (!validKeyArea(k) || !validPattern(pattern)) return;
    const int paramIdx = ParamMap::keyArea(ParamMap::kKeyAreaPatterns, k);
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    IControl* control = controlManager->getKeyAreaGlobalControl(k, ParamMap::kKeyAreaPatterns);
    const PatternEngine* area = keyArea(k);
    const bool engineChose =
        area->pendingChange ? area->pendingPattern == pattern : area->getCurrentKeyAreaPattern() == pattern;
    if (!engineChose) {
        // A zone key only names the pattern: it is selected as a click on the control would.
        userEdit(control, paramIdx, pattern);
        return;
    }
    // The engine chose the pattern itself (a program change, a scene): the control, the
    // parameter and the host follow, but the choice is not sent back to the engine, where it
    // would select the pattern again without the wait the engine chose. The editor follows when
    // it shows that key area.
    showValue(control, paramIdx, pattern);
    if (paramIdx < NHostParams()) InformHostOfParamChange(paramIdx, p->GetNormalized());
    if (k == currentKeyArea()) viewsFollow(false);
}

void Halvo::viewsFollow(bool reshowPattern) {
    if (onAudioThread()) {
        editorWork.fetch_or(kFollowModel, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(viewsLock);
    followModel(reshowPattern);
}

void Halvo::followModel(bool reshowPattern) {
    const int k = currentKeyArea();
    const int p = currentPattern();
    if (!validKeyArea(k) || !validPattern(p)) return;
    if (k != viewsKeyArea)
        showKeyArea(k, p, currentMode());
    else if (p != viewsPattern || reshowPattern)
        changeCurrentKeyareaPattern(p, currentMode());
}

void Halvo::showKeyArea(int k, int p, int lane) {
    controlManager->hideKeyAreaControls(viewsKeyArea);
    viewsKeyArea = k;
    viewsPattern = p;
    if (PatternView* view = editor.patternView) {
        view->selectPattern(k);
        view->setCurrentKeyAreaPattern(p);
    }
    if (editor.sceneView) editor.sceneView->setCurrentScene(k);
    showPatternControls(k, p, true, lane);
    showKeyAreaFlags(k);
    for (int s = 0; s < ParamMap::kSteps; ++s)
        showStepValue(lane, s);
}

// The pattern shown so far is hidden, p shown with its bars and lane controls.
void Halvo::changeCurrentKeyareaPattern(int p, int lane) {
    const int k = viewsKeyArea;
    controlManager->showKeyAreaPatternControls(k, viewsPattern, false, -1);
    viewsPattern = p;
    if (editor.patternView) editor.patternView->setCurrentKeyAreaPattern(p);
    showPatternControls(k, p, true, lane);
    if (ILoopSelectionControl* loop = editor.loopSelection) {
        loop->resetOtherPatternLoopers();
        if (validLane(lane)) loop->setLooper(keyArea(k)->getStepper()->getControlLooper(p, lane));
    }
    for (int s = 0; s < ParamMap::kSteps; ++s)
        showStepValue(lane, s);
    showLane(lane);
}

// Editor thread, on every redraw tick.
void Halvo::showEditorWork() {
    if (!editorWork.load(std::memory_order_relaxed)) return;
    // Taken under the lock: a choice another thread shows meanwhile cancels its kind first.
    std::lock_guard<std::mutex> lock(viewsLock);
    const unsigned work = editorWork.exchange(0, std::memory_order_acquire);
    if (work & kFollowModel) followModel(false);
    if (work & kShowLane) showLane(laneToShow);
    if (work & kShowFreeMode) {
        const int k = viewsKeyArea, p = viewsPattern;
        showFreeMode(k, p, paramInt(ParamMap::pattern(ParamMap::kRateFreeToggle, k, p)) == 1);
    }
    if (work & kShowSteps) {
        auto showSteps = [this](int lane) {
            const std::uint32_t steps = stepsToShow[lane].exchange(0);
            for (int s = 0; s < ParamMap::kSteps; ++s)
                if (steps & (1u << s)) showStepValue(lane, s);
        };
        // The lane named last goes last: the loop bar ends on its looper, as it would have.
        const int last = lastLaneToShow.exchange(-1);
        for (int lane = 0; lane < ParamMap::kLanes; ++lane)
            if (lane != last) showSteps(lane);
        if (validLane(last)) showSteps(last);
    }
    if ((work & kShowDrawMode) && editor.patternView)
        editor.patternView->setDrawMode(drawModeToShow == 0 ? kDrawModeDraw : kDrawModeSelect);
    if ((work & kShowSequencer) && editor.sceneView)
        editor.sceneView->sequencerActive = sequencerToShow.load();
}

void Halvo::showKeyareaPattern(int k, int p, bool show, int lane) {
    std::lock_guard<std::mutex> lock(viewsLock);
    showPatternControls(k, p, show, lane);
}

void Halvo::showPatternControls(int k, int p, bool show, int lane) {
    controlManager->showKeyAreaPatternControls(k, p, show, lane);
    if (!show || k != viewsKeyArea || p != viewsPattern) return;
    showFreeMode(k, p, paramInt(ParamMap::pattern(ParamMap::kRateFreeToggle, k, p)) == 1);
}

void Halvo::enableFreeMode(int k, int p, bool on) {
    if (!validKeyArea(k) || !validPattern(p)) return;
    if (onAudioThread()) {
        editorWork.fetch_or(kShowFreeMode, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(viewsLock);
    showFreeMode(k, p, on);
}

void Halvo::showFreeMode(int k, int p, bool on) {
    if (!validKeyArea(k) || !validPattern(p) || k != viewsKeyArea || p != viewsPattern) return;
    if (IControl* rate = controlManager->getKeyAreaPatternControl(k, p, ParamMap::kRate)) rate->Hide(on);
    if (IControl* free = controlManager->getKeyAreaPatternControl(k, p, ParamMap::kRateFreeMode))
        free->Hide(!on);
}

void Halvo::activatePatternSequencer(bool on) {
    if (onAudioThread()) {
        sequencerToShow = on;
        editorWork.fetch_or(kShowSequencer, std::memory_order_release);
        return;
    }
    // Newer than a scene mode the audio thread left for the tick.
    std::lock_guard<std::mutex> lock(viewsLock);
    editorWork.fetch_and(~kShowSequencer);
    if (editor.sceneView) editor.sceneView->sequencerActive = on;
}

void Halvo::showCCTeachLane(int k, int lane) {
    if (!validKeyArea(k) || lane < 0 || lane >= kCCLanes) return;
    ccTeachEntry = k * kCCLanes + lane;
    const int cc = ccNumbers[k][lane];
    showValue(controlManager->getGlobalControl(ParamMap::kCCTeachSelection), ParamMap::kCCTeachSelection,
              cc >= 0 ? cc + 1 : 0);
}

void Halvo::patternDataChanged(int mode) {
    if (!validLane(mode)) return;
    if (mode >= ParamMap::kFirstCCLane) showCCTeachLane(currentKeyArea(), mode - ParamMap::kFirstCCLane);
    if (onAudioThread()) {
        laneToShow = mode;
        editorWork.fetch_or(kShowLane, std::memory_order_release);
        return;
    }
    // Newer than a lane the audio thread left for the tick.
    std::lock_guard<std::mutex> lock(viewsLock);
    editorWork.fetch_and(~kShowLane);
    showLane(mode);
}

void Halvo::showLane(int mode) {
    const int k = viewsKeyArea;
    const int p = viewsPattern;
    if (!validLane(mode) || !validKeyArea(k)) return;
    for (int lane = 0; lane < ParamMap::kLanes; ++lane)
        controlManager->hideKeyAreaPatternDataControls(k, p, lane, true);
    if (mode >= 1 && mode < ParamMap::kStepDataLanes && orderOnly) {
        // Every lane is switched step by step with the ORDER lane's switches.
        controlManager->hideKeyAreaPatternDataControlByParamIdx(k, p, ParamMap::kLaneNoteList, false,
                                                                ParamMap::kLaneSwitch);
        controlManager->hideKeyAreaPatternDataControls(k, p, mode, false);
        controlManager->hideKeyAreaPatternDataControlByParamIdx(k, p, mode, true, ParamMap::kLaneSwitch);
    } else {
        controlManager->hideKeyAreaPatternDataControls(k, p, mode, false);
    }
    if (editor.patternView) editor.patternView->setEditBarMode(mode);
}

void Halvo::patternDataValuesUpdated(int lane, int step) {
    if (!validLane(lane) || step < 0 || step >= ParamMap::kSteps) return;
    if (onAudioThread()) {
        stepsToShow[lane].fetch_or(1u << step, std::memory_order_relaxed);
        lastLaneToShow.store(lane, std::memory_order_relaxed);
        editorWork.fetch_or(kShowSteps, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(viewsLock);
    showStepValue(lane, step);
}

void Halvo::showStepValue(int lane, int step) {
    const int k = viewsKeyArea;
    const int p = viewsPattern;
    const IControl* entry = controlManager->getKeyAreaPatternStepDataControl(k, p, lane, step);
    const IParam* param = entry ? GetParam(entry->ParamIdx()) : nullptr;
    if (!param) return;
    if (ILoopSelectionControl* loop = editor.loopSelection) {
        // Dragging the loop of one lane moves every lane's loop of the pattern with it.
        PatternStepper* stepper = keyArea(k)->getStepper();
        loop->resetOtherPatternLoopers();
        loop->setLooper(stepper->getControlLooper(p, lane));
        loop->resetOtherPatternLoopers();
        for (int other = 0; other < ParamMap::kLanes; ++other)
            if (other != lane) loop->addOtherPatternLooper(stepper->getControlLooper(p, other));
    }
    if (editor.patternView)
        editor.patternView->updateBarValue(lane, step, param->GetMin(), param->GetMax(), param->Value());
}

// Editor thread: the step editor's bars are those of the pattern the views show.
void Halvo::updatePatternDataValues(int lane, int step, double normalized) {
    IControl* entry =
        controlManager->getKeyAreaPatternStepDataControl(viewsKeyArea, viewsPattern, lane, step);
    if (entry) entry->SetValueFromUserInput(normalized);
}

bool Halvo::hasPatternValues(int p) {
    const int k = viewsKeyArea;
    if (!validKeyArea(k) || !validPattern(p)) return false;
    for (int lane = 0; lane < ParamMap::kStepDataLanes; ++lane)
        for (int s = 0; s < ParamMap::kSteps; ++s) {
            const IParam* param = GetParam(ParamMap::laneValue(k, p, lane, s));
            if (param && param->Value() != param->GetDefault()) return true;
        }
    return false;
}

bool Halvo::hasPatternDataValues(int lane) {
    const int k = viewsKeyArea;
    const int p = viewsPattern;
    if (!validKeyArea(k) || !validPattern(p) || !validLane(lane)) return false;
    for (int s = 0; s < ParamMap::kSteps; ++s) {
        const IParam* param = GetParam(ParamMap::laneValue(k, p, lane, s));
        if (param && param->Value() != param->GetDefault()) return true;
    }
    return false;
}

bool Halvo::stepSelection(int* first, int* last) const {
    const PatternView* view = editor.patternView;
    if (!view || view->drawMode != kDrawModeSelect) return false;
    const int start = view->selectionStart;
    const int end = view->selectionEnd;
    if (start < 0 || end < 0) return false;
    *first = std::min(start, end);
    *last = std::max(start, end);
    return true;
}

bool Halvo::inSelectionMode() const {
    return editor.patternView && editor.patternView->drawMode == kDrawModeSelect;
}

void Halvo::copyPatternDataAreaSteps(bool wholeLane) {
    CopyPasteManager& clip = *copyPasteManager;
    const int k = currentKeyArea();
    const int p = currentPattern();
    const int mode = currentMode();
    clip.laneClipboardValid = true;
    clip.laneOfLaneClipboard = mode;
    clip.laneClipboard.Clear();
    int first = -1, last = -1;
    if (!wholeLane && stepSelection(&first, &last)) {
        clip.firstStep = first;
        clip.lastStep = last;
        controlManager->copyPatternStepDataArea(k, p, mode, &clip.laneClipboard, first, last);
    } else {
        clip.firstStep = -1;
        clip.lastStep = -1;
        controlManager->copyPatternStepData(k, p, mode, &clip.laneClipboard);
    }
}

void Halvo::pastePatternDataAreaSteps(bool) {
    const CopyPasteManager& clip = *copyPasteManager;
    if (!clip.laneClipboardValid || clip.laneClipboard.Size() == 0) return;
    int first = 0, last = 0;
    const int target = stepSelection(&first, &last) ? first : 0;
    const int k = currentKeyArea();
    const int p = currentPattern();
    if (clip.firstStep < 0)
        controlManager->pastePatternStepData(k, p, clip.laneOfLaneClipboard, &clip.laneClipboard);
    else
        controlManager->pastePatternStepDataArea(k, p, clip.laneOfLaneClipboard, &clip.laneClipboard,
                                                 clip.lastStep - clip.firstStep + 1, target);
}

void Halvo::randomizePatternData() {
    const int k = currentKeyArea();
    const int p = currentPattern();
    const int mode = currentMode();
    int first = 0, last = ParamMap::kSteps - 1;
    if (inSelectionMode() && !stepSelection(&first, &last)) return;
    for (int s = first; s <= last; ++s) {
        IControl* entry = controlManager->getKeyAreaPatternStepDataControl(k, p, mode, s);
        const IParam* param = entry ? GetParam(entry->ParamIdx()) : nullptr;
        if (!param) continue;
        const int range = static_cast<int>(param->GetMax() - param->GetMin());
        // A lane without a range has nothing to choose from (and would divide by 0).
        if (range <= 0) continue;
        const unsigned r = random() % static_cast<unsigned>(range + 1);
        entry->SetValueFromUserInput(static_cast<double>(r) / range);
    }
}

void Halvo::trackExclusiveSolo(int k, bool on) {
    if (!validKeyArea(k)) return;
    for (int t = 0; t < kKeyAreas; ++t) {
        if (t == k) continue;
        userEdit(controlManager->getKeyAreaGlobalControl(t, ParamMap::kKeyAreaOnOff),
                 ParamMap::keyArea(ParamMap::kKeyAreaOnOff, t), on ? 0.0 : 1.0);
    }
}

void Halvo::toggleHoldOnOff() {
    const int k = currentKeyArea();
    const PatternEngine* area = keyArea(k);
    if (!area) return;
    userEdit(controlManager->getKeyAreaGlobalControl(k, ParamMap::kHold),
             ParamMap::keyArea(ParamMap::kHold, k), area->holdOn ? 0.0 : 1.0);
}

void Halvo::toggleHoldBypassOnOff() {
    const int k = currentKeyArea();
    const PatternEngine* area = keyArea(k);
    if (!area) return;
    userEdit(controlManager->getKeyAreaGlobalControl(k, ParamMap::kHoldBypass),
             ParamMap::keyArea(ParamMap::kHoldBypass, k), area->holdBypass && area->holdOn ? 0.0 : 1.0);
}

void Halvo::toggleStepControlOnOff(int lane) {
    PatternEngine* area = keyArea(currentKeyArea());
    if (area && validLane(lane)) area->getStepper()->toggleEnableControlLooper(currentPattern(), lane);
}

void Halvo::patternToolChanged(int mode) {
    showValue(controlManager->getGlobalControl(ParamMap::kDrawTool), ParamMap::kDrawTool,
              mode == 0 ? 1.0 : 0.0);
    showValue(controlManager->getGlobalControl(ParamMap::kSelectionTool), ParamMap::kSelectionTool,
              mode != 0 ? 1.0 : 0.0);
    if (onAudioThread()) {
        drawModeToShow = mode;
        editorWork.fetch_or(kShowDrawMode, std::memory_order_release);
        return;
    }
    // Newer than a tool the audio thread left for the tick.
    std::lock_guard<std::mutex> lock(viewsLock);
    editorWork.fetch_and(~kShowDrawMode);
    if (editor.patternView) editor.patternView->setDrawMode(mode == 0 ? kDrawModeDraw : kDrawModeSelect);
}

void Halvo::updateSendOnlyCCText(int k) {
    const PatternEngine* area = keyArea(k);
    if (!area || k != currentKeyArea()) return;
    const bool on = area->sendOnlyCC;
    showValue(controlManager->getKeyAreaGlobalControl(k, ParamMap::kSendCC),
              ParamMap::keyArea(ParamMap::kSendCC, k), on ? 1.0 : 0.0);
    showKeyAreaFlags(k);
}

void Halvo::updateChordMemoryTrigger(int k) {
    const PatternEngine* area = keyArea(k);
    if (!area || k != currentKeyArea()) return;
    const bool on = area->chordMemoryTrigger;
    showValue(controlManager->getKeyAreaGlobalControl(k, ParamMap::kCMTrigger),
              ParamMap::keyArea(ParamMap::kCMTrigger, k), on ? 1.0 : 0.0);
    showKeyAreaFlags(k);
}

// The parameters, not the engine: while a restore or a reset pushes every parameter, the key
// area is selected before its flags' parameters reach the engine, and writing the engine's old
// flags into them then would keep those flags.
void Halvo::showKeyAreaFlags(int k) {
    if (!validKeyArea(k)) return;
    if (onAudioThread()) {
        // The texts' controls take a lock the editor's drawing takes: its next tick shows them.
        keyAreaFlagsToShow = k;
        return;
    }
    if (editor.sendOnlyCCText)
        editor.sendOnlyCCText->SetTextFromPlug(
            paramInt(ParamMap::keyArea(ParamMap::kSendCC, k)) == 1 ? kSendingOnlyCCText : "");
    if (editor.triggerCMText)
        editor.triggerCMText->SetTextFromPlug(
            paramInt(ParamMap::keyArea(ParamMap::kCMTrigger, k)) == 1 ? kTriggerCMText : "");
}

void Halvo::toggleAboutBox() {
    IControl* box = editor.aboutBox;
    if (!box) return;
    box->Hide(!box->hidden);
    if (editor.aboutText) editor.aboutText->Hide(box->hidden);
}

void Halvo::OpenFinlandLink() {
    if (IGraphics* g = GetGUI()) g->OpenURL(kFinlandLink);
}

const char* Halvo::finlandLink() {
    return kFinlandLink;
}
