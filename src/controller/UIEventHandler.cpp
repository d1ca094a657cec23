/*
 * Routes each parameter change by its index to the key-area engine setting that index encodes, and
 * writes the parameter's status-bar text. OnParamChange clamps the value with limited. It sends
 * indices below the end of the CC steps to patternDataChange, which finds the matching pattern,
 * lane, step or CC-step block and hands it to processPatternParamChange to decode and call the
 * stepper. Every other index is matched against lane switches, scenes, global settings and the
 * per-key-area fields. While showInfo is set, showInfoString then builds the text. mouseEvent
 * handles clicks on four control kinds and takes the plug-in lock for the about box and the solo.
 */
#include "UIEventHandler.h"

#include "Halvo.h"
#include "IParam.h"
#include "MIDITranspose.h"
#include "ParamMap.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "VelocityManager.h"

#include <cmath>
#include <cstdio>

namespace {

using ParamMap::Address;

// Rates above the table's last row play whole notes.
constexpr double kSlowestResolution = 4.0;
// The gate-in-steps text counts a full gate (100) as 32 steps.
constexpr double kGateStepSpan = 31.0;
// The gate never closes completely: -1.0 (or below) would end a note as it starts.
constexpr double kShortestGate = -0.9;

// Indexed by the step note-list value; showInfoString writes nothing for a value outside this
// table.
const char* const kOrderTexts[] = {"Order: Play", "Order: Off",  "Order: Previous", "Order: First",
                                   "Order: Last", "Order: High", "Order: Low",      "Order: Random"};
// Indexed by the pattern step mode value, with the same bound check as the order texts.
const char* const kModeTexts[] = {"Mode: Order",        "Mode: Chord Memory", "Mode: Length",
                                  "Mode: Gate",         "Mode: Accent",       "Mode: Transpose",
                                  "Mode: Divide notes", "Mode: Shift notes",  "Mode: Sequence"};
// Derived from the arrays, so the bound checks in showInfoString follow any change to the tables.
constexpr int kOrderTextCount = static_cast<int>(sizeof kOrderTexts / sizeof kOrderTexts[0]);
constexpr int kModeTextCount = static_cast<int>(sizeof kModeTexts / sizeof kModeTexts[0]);

// Each step lane's block and lane id (the step editor's mode).
struct StepLane {
    int base;
    int laneId;
};
// Scanned in this order by patternDataChange and checked by the static_assert below; laneId is
// what patternDataValuesUpdated receives for a changed step.
constexpr StepLane kStepLanes[] = {
    {ParamMap::kStepNoteList, ParamMap::kLaneNoteList}, {ParamMap::kStepSource, ParamMap::kLaneSource},
    {ParamMap::kStepLength, ParamMap::kLaneLength},     {ParamMap::kStepGate, ParamMap::kLaneGate},
    {ParamMap::kStepAccent, ParamMap::kLaneAccent},     {ParamMap::kStepTranspose, ParamMap::kLaneTranspose},
    {ParamMap::kStepDiv, ParamMap::kLaneDiv},           {ParamMap::kStepShift, ParamMap::kLaneShift},
    {ParamMap::kStepChord, ParamMap::kLaneChord},
};

// The per-pattern blocks that patternDataChange tries with the pattern stride; the first block
// whose decode succeeds handles the index.
constexpr int kPatternBlocks[] = {
    ParamMap::kGate,           ParamMap::kRateFreeToggle, ParamMap::kRate,    ParamMap::kRateFreeMode,
    ParamMap::kSortOrder,      ParamMap::kSwing,          ParamMap::kOctaves, ParamMap::kTranspose,
    ParamMap::kResetOnNewNote, ParamMap::kPatternSteps};

// The pattern, lane, step and CC-step blocks all lie below the end of the CC steps; most of the
// table (scenes, lane switches, settings) lies above and skips their look-ups.
constexpr int kPatternDataEnd = ParamMap::kStepCC + ParamMap::kCCStepBlock;
// Checks at compile time that every pattern, lane and step block ends at or below kPatternDataEnd.
// Without that, OnParamChange's skip of patternDataChange for higher indices would drop a block's
// changes.
constexpr bool patternDataBelowItsEnd() {
    for (const int base : kPatternBlocks)
        if (base + ParamMap::kPatternBlock > kPatternDataEnd) return false;
    for (const int base : {ParamMap::kResetOnPatternReset, ParamMap::kDirection})
        if (base + ParamMap::kLaneBlock > kPatternDataEnd) return false;
    for (const StepLane& lane : kStepLanes)
        if (lane.base + ParamMap::kStepBlock > kPatternDataEnd) return false;
    return true;
}
static_assert(patternDataBelowItsEnd(), "every pattern-data block ends with the CC steps");

// Half-open range: base is inside, base + size is not.
bool inBlock(int index, int base, int size) {
    return index >= base && index < base + size;
}

// Only exactly 1.0 reads "On"; 0.5, for example, reads "Off".
const char* onOff(double value) {
    return value == 1.0 ? "On" : "Off";
}

} // namespace

// The router reaches the editor's views, the application object and the note engine through the
// plug-in object, which may build or drop its editor while the router lives.
UIEventHandler::UIEventHandler(HalvoApp*, PatternView*, SceneView*, PatternManager* patternManager,
                               NoteEngine*, Halvo* plug)
    : patternManager(patternManager), plug(plug) {}

// A null parameter returns the value untouched. Not-a-number becomes the minimum. Otherwise the
// value is clamped: with a range of 0..127, a value of 200 becomes 127.
double UIEventHandler::limited(const IParam* param, double value) {
    if (!param) return value;
    if (std::isnan(value)) return param->GetMin();
    if (value < param->GetMin()) return param->GetMin();
    if (value > param->GetMax()) return param->GetMax();
    return value;
}

// Divides by 100 and halves positive results. For example, 100 gives 0.5, 60 gives 0.3 and -50
// stays at -0.5. The upper clamp to 1.0 only acts on values above 200.
double UIEventHandler::gateOf(double value) {
    double g = value / 100.0;
    if (g > 0.0) g /= 2.0;
    if (g > 1.0) g = 1.0;
    if (g <= -1.0) g = kShortestGate;
    return g;
}

// Null without a pattern manager; every caller in this file checks the result.
PatternEngine* UIEventHandler::keyArea(int t) const {
    return patternManager ? patternManager->getPattern(t) : nullptr;
}

// Any thread; value is already limited.
bool UIEventHandler::patternDataChange(int index, double value) {
    // A separate text value lets octaves and transpose show their rounded numbers while
    // processPatternParamChange receives the raw value.
    double textValue = value;
    Address a;
    for (const int base : kPatternBlocks) {
        // The decode here only tests membership; processPatternParamChange decodes the index again
        // itself.
        if (!ParamMap::fromPattern(base, index, a)) continue;
        if (base == ParamMap::kRate) {
            // The rate shows its own text, whatever the show-info flag.
            processPatternParamChange(base, index, value, kPatternStride, false);
            return true;
        }
        // Adding 0.5 before truncation rounds non-negative values, so 2.6 shows as 3, matching
        // setOctaves' rounding.
        if (base == ParamMap::kOctaves) textValue = static_cast<int>(value + 0.5);
        // lround rounds halves away from zero: -2.5 shows as -3, matching setTranspose.
        if (base == ParamMap::kTranspose) textValue = static_cast<double>(std::lround(value));
        processPatternParamChange(base, index, value, kPatternStride, false);
        if (showInfo) showInfoString(index, textValue, false);
        return true;
    }
    // Per-lane blocks decode with the lane stride and perLane set, which is the only combination
    // processPatternParamChange accepts for them.
    for (const int base : {ParamMap::kResetOnPatternReset, ParamMap::kDirection}) {
        if (!ParamMap::fromLane(base, index, a)) continue;
        processPatternParamChange(base, index, value, kLaneStride, true);
        if (showInfo) showInfoString(index, value, false);
        return true;
    }
    for (const StepLane& lane : kStepLanes) {
        if (!ParamMap::fromStep(lane.base, index, a)) continue;
        processPatternParamChange(lane.base, index, value, kStepStride, false);
        // A restore shows the step editor afresh once every value is in (its last step): one
        // look per value would redo the loop bar for each of them.
        if (!plug->isRestoring()) plug->patternDataValuesUpdated(lane.laneId, a.step);
        if (showInfo) showInfoString(index, value, false);
        return true;
    }
    // a.lane is the absolute lane id here. It goes as is to patternDataValuesUpdated, while
    // processPatternParamChange subtracts kFirstCCLane for the stepper.
    if (ParamMap::fromCCStep(index, a)) {
        processPatternParamChange(ParamMap::kStepCC, index, value, kCCStepStride, false);
        if (!plug->isRestoring()) plug->patternDataValuesUpdated(a.lane, a.step);
        if (showInfo) showInfoString(index, value, false);
        return true;
    }
    // False lets OnParamChange go on to the rest of the table.
    return false;
}

// Any thread.
void UIEventHandler::OnParamChange(int index, double value) {
    // An index without a parameter changes nothing and shows no text.
    const IParam* param = plug->GetParam(index);
    if (!param) return;
    value = limited(param, value);
    // v truncates toward zero, and on holds only for exactly 1.0; the branches below read
    // whichever fits their field.
    const int v = static_cast<int>(value);
    const bool on = value == 1.0;
    double textValue = value;
    Address a;

    // The index test spares most of the table the block scans. A true result has already written
    // its own text, so the return also skips the shared text at the end.
    if (index < kPatternDataEnd && patternDataChange(index, value)) return;

    if (ParamMap::fromLaneSwitch(index, a)) {
        // The CC lanes' switches are read by the MIDI output itself: the stepper keeps none.
        if (a.lane < ParamMap::kStepDataLanes)
            if (PatternEngine* area = keyArea(a.keyArea))
                area->getStepper()->setPlayStep(a.pattern, a.lane, a.step, v == 1);
    } else if (ParamMap::fromScene(ParamMap::kSceneStepLength, index, a)) {
        // Scene data slot 0 holds the length plus one (value 3 gives 4); slots 1 and 2 take the
        // pattern and repeat values as they are.
        if (PatternEngine* area = keyArea(a.keyArea)) area->setSceneStepData(a.step, 0, v + 1);
    } else if (ParamMap::fromScene(ParamMap::kSceneStepPattern, index, a)) {
        if (PatternEngine* area = keyArea(a.keyArea)) area->setSceneStepData(a.step, 1, v);
    } else if (ParamMap::fromScene(ParamMap::kSceneStepRepeat, index, a)) {
        if (PatternEngine* area = keyArea(a.keyArea)) area->setSceneStepData(a.step, 2, v);
    } else if (index == ParamMap::kKeyAreaSelection) {
        // The same number selects the plug-in's key area and the manager's current pattern.
        plug->selectKeyarea(v);
        if (patternManager) patternManager->setCurrentPattern(v);
    } else if (index == ParamMap::kScale || index == ParamMap::kScaleKey || index == ParamMap::kScaleMode) {
        // Scale settings go to every key area's transposer; the scale value is passed minus one,
        // so 0 becomes -1.
        for (int t = 0; t < ParamMap::kKeyAreas; ++t) {
            PatternEngine* area = keyArea(t);
            if (!area) continue;
            MIDITranspose* transposer = area->getTransposer();
            if (index == ParamMap::kScale)
                transposer->setScale(v - 1);
            else if (index == ParamMap::kScaleKey)
                transposer->setKey(v);
            else
                transposer->setMode(v);
        }
    } else if (index == ParamMap::kDrawTool || index == ParamMap::kSelectionTool) {
        // Only a switch turning on picks a tool (0 draw, 1 selection); turning one off changes
        // nothing.
        if (v == 1) plug->patternToolChanged(index == ParamMap::kDrawTool ? 0 : 1);
    } else if (index == ParamMap::kPatternCCSelection || index == ParamMap::kPatternStepMode) {
        // The CC selection is offset past the step lanes (value 2 gives kFirstCCLane + 2); the
        // step mode passes as is. Every step of the mode is then refreshed, where
        // patternDataChange refreshes only one.
        const int mode = index == ParamMap::kPatternCCSelection ? ParamMap::kFirstCCLane + v : v;
        plug->patternDataChanged(mode);
        for (int s = 0; s < ParamMap::kSteps; ++s)
            plug->patternDataValuesUpdated(mode, s);
    } else if (index == ParamMap::kCCTeachSelection) {
        plug->setCCControlValue(v);
    } else if (index == ParamMap::kCCTeach) {
        plug->enableCCTeachMode(v == 1);
    } else if (index == ParamMap::kMidiOutput) {
        plug->setEXTMDIOut(v);
    } else {
        // Each key area's own index is tried in turn. The final else moves on to the next key
        // area, and break stops after the first match; an index that matches none changes nothing.
        for (int t = 0; t < ParamMap::kKeyAreas; ++t) {
            PatternEngine* area = keyArea(t);
            if (!area) continue;
            if (index == ParamMap::keyArea(ParamMap::kNoteRelease, t)) {
                area->noteRelease = on;
            } else if (index == ParamMap::keyArea(ParamMap::kHoldTranspose, t)) {
                area->setHoldTransposeMode(on);
            } else if (index == ParamMap::keyArea(ParamMap::kHoldBypass, t)) {
                area->setHoldBypassMode(on);
            } else if (index == ParamMap::keyArea(ParamMap::kHold, t)) {
                area->setHoldMode(on);
            } else if (index == ParamMap::keyArea(ParamMap::kSceneOnOff, t)) {
                area->activateScene(on);
                plug->activatePatternSequencer(on);
            } else if (index == ParamMap::keyArea(ParamMap::kArpOnNoteCount, t)) {
                // Stored one-based: a value of 0 arms after one note.
                area->arpOnNoteCount = v + 1;
            } else if (index == ParamMap::keyArea(ParamMap::kVelocityMode, t)) {
                area->getVelocityManager()->mode = v;
            } else if (index == ParamMap::keyArea(ParamMap::kKeyAreaOnOff, t)) {
                area->activate(on);
            } else if (index == ParamMap::keyArea(ParamMap::kMidiInChannel, t)) {
                // MIDI channels are stored one-based, so a value of 0 is channel 1. routingChanged
                // follows the input channel and key-range changes but not the output channel.
                area->inputChannel = v + 1;
                area->routingChanged();
            } else if (index == ParamMap::keyArea(ParamMap::kMidiOutChannel, t)) {
                area->outputChannel = v + 1;
            } else if (index == ParamMap::keyArea(ParamMap::kKeyAreaPatterns, t)) {
                area->setKeyAreaPattern(v);
                // The pattern view is only told when this key area is the one shown.
                if (plug->shownKeyArea() == t) plug->currentKeyareaPatternChanged(v);
            } else if (index == ParamMap::keyArea(ParamMap::kKeyAreaStartNote, t)) {
                // Key values are offset by 12: a start value of 0 gives lowKey 12, while the same
                // end value gives highKey 13.
                area->lowKey = v + 12;
                area->routingChanged();
            } else if (index == ParamMap::keyArea(ParamMap::kKeyAreaEndNote, t)) {
                // One above the start's offset: the end note is played too.
                area->highKey = v + 13;
                area->routingChanged();
            } else if (index == ParamMap::keyArea(ParamMap::kKeyAreaBaseNote, t)) {
                area->outputBaseKey = v + 12;
            } else if (index == ParamMap::keyArea(ParamMap::kKeyAreaVolume, t)) {
                area->volume = value;
            } else if (index == ParamMap::keyArea(ParamMap::kHoldSync, t)) {
                area->setHoldSync(v + 1);
            } else if (index == ParamMap::keyArea(ParamMap::kSceneEnd, t)) {
                // Clamped from above to the last scene step.
                area->lastSceneStep = v < PatternEngine::kSceneSteps - 1 ? v : PatternEngine::kSceneSteps - 1;
            } else if (index == ParamMap::keyArea(ParamMap::kSendCC, t)) {
                area->sendOnlyCC = v == 1;
                plug->updateSendOnlyCCText(t);
            } else if (index == ParamMap::keyArea(ParamMap::kCMTrigger, t)) {
                area->chordMemoryTrigger = v == 1;
                plug->updateChordMemoryTrigger(t);
            } else {
                continue;
            }
            break;
        }
    }
    // Shared text for every index handled above, including ones that matched no engine field.
    if (showInfo) showInfoString(index, textValue, false);
}

// Any thread. The index is decoded with the block's stride as the parameter map lays it out.
void UIEventHandler::processPatternParamChange(int base, int index, double value, int stride, bool perLane) {
    // The stride and perLane together pick the decoder; the step stride ignores perLane. Any other
    // combination decodes nothing and the call returns without effect.
    Address a;
    bool decoded = false;
    if (stride == kPatternStride && !perLane)
        decoded = ParamMap::fromPattern(base, index, a);
    else if (stride == kLaneStride && perLane)
        decoded = ParamMap::fromLane(base, index, a);
    else if (stride == kStepStride)
        decoded = ParamMap::fromStep(base, index, a);
    else if (stride == kCCStepStride)
        decoded = base == ParamMap::kStepCC && ParamMap::fromCCStep(index, a);
    PatternEngine* area = decoded ? keyArea(a.keyArea) : nullptr;
    if (!area) return;
    // Clamped again because this public method can be called without OnParamChange.
    value = limited(plug->GetParam(index), value);
    PatternStepper* stepper = area->getStepper();
    const int p = a.pattern;
    const int s = a.step;
    const int v = static_cast<int>(value);
    const bool on = value == 1.0;

    // A base outside these cases does nothing.
    switch (base) {
    case ParamMap::kGate:
        stepper->setGate(p, gateOf(value));
        break;
    case ParamMap::kRateFreeToggle:
        stepper->setRateFreeMode(p, on);
        // The free-mode switch also tells the plug-in, with the key area and pattern, besides
        // setting the stepper.
        plug->enableFreeMode(a.keyArea, p, on);
        break;
    case ParamMap::kRate:
        // Rates inside the table set their resolution and show their text whatever showInfo says;
        // that is why patternDataChange returns before its own text for the rate.
        if (v >= 0 && v < PatternStepper::kRates) {
            stepper->setResolution(p, PatternStepper::rateResolution(v));
            showPlainInfoString(PatternStepper::rateText(v));
        } else {
            stepper->setResolution(p, kSlowestResolution);
        }
        break;
    case ParamMap::kRateFreeMode:
        stepper->setRateFreeValue(p, value);
        break;
    case ParamMap::kSortOrder:
        area->setSortOrder(p, v);
        break;
    case ParamMap::kSwing:
        stepper->setSwing(p, value);
        break;
    case ParamMap::kOctaves:
        area->setOctaves(p, static_cast<int>(value + 0.5));
        break;
    case ParamMap::kTranspose:
        stepper->setTranspose(p, static_cast<int>(std::lround(value)));
        break;
    case ParamMap::kResetOnNewNote:
        stepper->setResetOnNewNote(p, on);
        break;
    case ParamMap::kPatternSteps:
        // Stored plus one: a value of 15 gives a 16-step pattern.
        stepper->setPatternLength(p, v + 1);
        break;
    case ParamMap::kResetOnPatternReset:
        stepper->setResetOnPatternReset(p, a.lane, on);
        break;
    case ParamMap::kDirection:
        stepper->setLoopDirection(p, a.lane, v);
        break;
    case ParamMap::kStepNoteList:
        stepper->setStepMode(p, s, v);
        break;
    case ParamMap::kStepSource:
        stepper->setStepChordMemory(p, s, v);
        break;
    case ParamMap::kStepLength:
        stepper->setStepLength(p, s, value);
        break;
    case ParamMap::kStepGate:
        stepper->setStepGate(p, s, gateOf(value));
        break;
    case ParamMap::kStepAccent:
        stepper->setStepAccent(p, s, value);
        break;
    case ParamMap::kStepTranspose:
        stepper->setStepTranspose(p, s, v);
        break;
    case ParamMap::kStepDiv:
        // Stored plus one: a value of 0 divides a step into 1.
        stepper->setStepDiv(p, s, value + 1);
        break;
    case ParamMap::kStepShift:
        stepper->setStepSampleShift(p, s, value);
        break;
    case ParamMap::kStepChord:
        stepper->setStepChordNotes(p, s, v);
        break;
    case ParamMap::kStepCC:
        // The stepper's CC index counts from the first CC lane, so lane kFirstCCLane is CC 0.
        stepper->setStepCC(p, s, a.lane - ParamMap::kFirstCCLane, v);
        break;
    default:
        break;
    }
}

// Emptied first so that a missing parameter leaves an empty string; out needs IParam::kDisplaySize
// characters.
void UIEventHandler::displayText(int index, double value, char* out) const {
    out[0] = '\0';
    if (const IParam* param = plug->GetParam(index)) param->GetDisplayForHost(value, false, out);
}

// Any thread; builds the text on the stack.
void UIEventHandler::showInfoString(int index, double value, bool) {
    using namespace ParamMap;
    // Texts are built on the stack; snprintf cuts anything longer than kTextSize - 1 characters.
    char text[kTextSize];
    char display[IParam::kDisplaySize];
    const int v = static_cast<int>(value);
    // Used for the pattern transpose text, so it rounds the same way as setTranspose.
    const int rounded = static_cast<int>(std::lround(value));

    // Shows the parameter's own display text after the label.
    auto showDisplay = [&](const char* label) {
        displayText(index, value, display);
        showPlainInfoString(label, display);
    };
    // Formats one number into the text; the argument type follows the call, so "%d" calls pass an
    // int and "%.0f" calls a double.
    auto show = [&](const char* format, auto number) {
        std::snprintf(text, sizeof text, format, number);
        showPlainInfoString(text);
    };

    // Shown as a percentage of 127: 127 gives 100 and 64 gives 50.
    if (index == kGlobalVolume) {
        show("Global Volume: %d", static_cast<int>(value / 127.0 * 100.0));
    } else if (index == kKeyAreaSelection) {
        // Shown one-based: value 0 is "Track: 1".
        show("Track: %.0f", value + 1);
    } else if (inBlock(index, kNoteRelease, kKeyAreaBlock)) {
        showPlainInfoString("Note release: ", onOff(value));
    } else if (inBlock(index, kHoldTranspose, kKeyAreaBlock)) {
        showPlainInfoString("Hold Transpose: ", onOff(value));
    } else if (inBlock(index, kHoldBypass, kKeyAreaBlock)) {
        showPlainInfoString("Hold bypass: ", onOff(value));
    } else if (index == kHold) {
        showPlainInfoString(value == 0.0 ? "Hold: Off" : "Hold: On");
    } else if (inBlock(index, kArpOnNoteCount, kKeyAreaBlock)) {
        show("Arp on note count: %.0f", value + 1);
    } else if (inBlock(index, kGate, kPatternBlock)) {
        showDoubleInfoString("Gate: ", value);
    } else if (inBlock(index, kRateFreeToggle, kKeyAreaBlock)) {
        showPlainInfoString(value == 1.0 ? "Free mode: On" : "Free mode: Off");
    } else if (inBlock(index, kRateFreeMode, kPatternBlock)) {
        show("Rate: %.2f Hz", value);
    } else if (inBlock(index, kSortOrder, kKeyAreaBlock)) {
        showDisplay("Play order: ");
    } else if (inBlock(index, kSwing, kPatternBlock)) {
        // Shown as a percentage with one decimal: 0.25 reads "Swing: 25.0".
        showDoubleInfoString("Swing: ", value * 100.0);
    } else if (inBlock(index, kOctaves, kPatternBlock)) {
        show("Octaves: %.0f", value);
    } else if (inBlock(index, kTranspose, kPatternBlock)) {
        showIntInfoString("Transpose: ", rounded);
    } else if (inBlock(index, kVelocityMode, kKeyAreaBlock)) {
        showDisplay("Velocity mode: ");
    } else if (inBlock(index, kResetOnNewNote, kKeyAreaBlock)) {
        showPlainInfoString(value == 0.0 ? "Reset on new note: Off" : "Reset on new note: On");
    } else if (inBlock(index, kResetOnPatternReset, kLaneBlock)) {
        showPlainInfoString("Reset on pattern reset: ", onOff(value));
    } else if (inBlock(index, kStepOnOff, kSteps * kKeyAreas)) {
        showPlainInfoString(value == 1.0 ? "Pattern step: On" : "Pattern step: Off");
    } else if (inBlock(index, kPatternSteps, kPatternBlock)) {
        // Plus one, as with setPatternLength.
        showIntInfoString("Pattern length: ", static_cast<int>(value + 1));
    } else if (inBlock(index, kKeyAreaOnOff, kKeyAreaBlock)) {
        showPlainInfoString(value == 0.0 ? "Track: Off" : "Track: On");
    } else if (index == kScale) {
        showDisplay("Scale: ");
    } else if (index == kScaleKey) {
        showDisplay("Scale key: ");
    } else if (index == kScaleMode) {
        showDisplay("Scale mode: ");
    } else if (inBlock(index, kStepLength, kStepBlock)) {
        showIntInfoString("Length: ", v);
    } else if (inBlock(index, kStepGate, kStepBlock)) {
        // The steps text needs the flag and a non-negative value; negative gates fall back to the
        // plain number.
        if (gateLengthInSteps && value >= 0.0)
            show("Gate: %.0f steps", value / 100.0 * kGateStepSpan + 1);
        else
            showIntInfoString("Gate: ", v);
    } else if (inBlock(index, kStepAccent, kStepBlock)) {
        showIntInfoString("Accent: ", v);
    } else if (inBlock(index, kStepTranspose, kStepBlock)) {
        showIntInfoString("Transpose: ", v);
    } else if (inBlock(index, kStepDiv, kStepBlock)) {
        showIntInfoString("Div: ", v);
    } else if (inBlock(index, kStepShift, kStepBlock)) {
        showIntInfoString("Shift: ", v);
    } else if (inBlock(index, kStepNoteList, kStepBlock)) {
        // A value outside the order texts writes nothing.
        if (v >= 0 && v < kOrderTextCount) showPlainInfoString(kOrderTexts[v]);
    } else if (inBlock(index, kStepSource, kStepBlock)) {
        show("Chord memory slot: %.0f", value);
    } else if (index == kMidiInChannel) {
        showIntInfoString("MIDI in: ", static_cast<int>(value + 1));
    } else if (index == kMidiOutChannel) {
        showIntInfoString("MIDI out: ", static_cast<int>(value + 1));
    } else if (inBlock(index, kKeyAreaPatterns, kKeyAreaBlock)) {
        show("Pattern: %.0f", value + 1);
    } else if (inBlock(index, kKeyAreaVolume, kKeyAreaBlock)) {
        showIntInfoString("Key area Volume: ", static_cast<int>(value * 100.0));
    } else if (inBlock(index, kSceneStepLength, kSceneBlock)) {
        show("Step length: %.0f", value + 1);
    } else if (inBlock(index, kSceneStepPattern, kSceneBlock)) {
        show("Pattern: %.0f", value + 1);
    } else if (inBlock(index, kSceneStepRepeat, kSceneBlock)) {
        show("Repeat: %.0f times", value + 1);
    } else if (inBlock(index, kDirection, kLaneBlock)) {
        showDisplay("Loop direction: ");
    } else if (index == kPatternCCSelection) {
        show("CC edit: %.0f", value + 1);
    } else if (index == kCCTeachSelection) {
        // 0 means disabled; any other value shows one less, so 1 reads "Teach CC : 0".
        if (value == 0.0)
            showPlainInfoString("Teach CC : disabled");
        else
            showIntInfoString("Teach CC : ", static_cast<int>(value - 1));
    } else if (index == kCCTeach) {
        showPlainInfoString(value == 0.0 ? "CC teach: Off" : "CC teach: On");
    } else if (index == kPatternStepMode) {
        if (v >= 0 && v < kModeTextCount) showPlainInfoString(kModeTexts[v]);
    }
}

void UIEventHandler::showPlainInfoString(const char* text) {
    // A null text writes nothing.
    if (text) plug->setStausbarText(text);
}

void UIEventHandler::showPlainInfoString(const char* text, const char* text2) {
    char joined[kTextSize];
    // A null part counts as empty, and the joined text is cut to kTextSize - 1 characters.
    std::snprintf(joined, sizeof joined, "%s%s", text ? text : "", text2 ? text2 : "");
    plug->setStausbarText(joined);
}

void UIEventHandler::showIntInfoString(const char* label, int value) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%s%d", label ? label : "", value);
    plug->setStausbarText(text);
}

void UIEventHandler::showDoubleInfoString(const char* label, double value) {
    char text[kTextSize];
    // One decimal place: 0.56 reads "0.6" after the label.
    std::snprintf(text, sizeof text, "%s%.1f", label ? label : "", value);
    plug->setStausbarText(text);
}

// Editor thread: clicks on the controls the router observes.
void UIEventHandler::mouseEvent(IControl* control, int, int, MouseEvent event, IMouseMod* mod) {
    // A null control is ignored.
    if (!control) return;
    const bool up = event == kMouseUp;
    switch (control->kind) {
    case kKindShowsInfo:
        // Any event with the right button shows the text for the parameter's current value.
        if (mod && mod->R) {
            const int index = control->ParamIdx();
            if (const IParam* param = plug->GetParam(index)) showInfoString(index, param->Value(), false);
        }
        return;
    case kKindAboutBox:
        if (up) {
            // The lock is held only for the toggle and released at the end of the block.
            IPlugBase::IMutexLock lock(plug);
            plug->toggleAboutBox();
        }
        return;
    case kKindWebLink:
        if (up) plug->OpenFinlandLink();
        return;
    case kKindKeyAreaSwitch:
        // Only a mouse-up with Control solos. The control's tag gives the key area, and a nonzero
        // control value is passed as on.
        if (up && mod && mod->C) {
            IPlugBase::IMutexLock lock(plug);
            plug->trackExclusiveSolo(control->tag, control->value != 0.0);
        }
        return;
    default:
        return;
    }
}
