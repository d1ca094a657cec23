// The index map of the plug-in's 56738 parameters: where every setting of the musical model
// lives. The state chunk and the preset files store one value per parameter in index order, so
// every index here is part of the stored format and never moves. Every index is computed through
// the functions below; none is written out by hand at a call site.
//
// Index variables: key area t 0-3, pattern p 0-11, step s 0-31, lane k 0-16 (lanes 0-8 hold
// step data, 9-16 are the CC lanes n = k - 9), CC lane n 0-7, scene column c 0-15.
#pragma once

#include "Dimensions.h"

#include <cstring>

namespace ParamMap {

constexpr int kCount = 56738;
// The host sees the parameters below these counts: the VST3 build and the Audio Unit builds.
constexpr int kHostVisibleVST3 = 17080;
constexpr int kHostVisibleAU = 417;

// The engine's dimensions: the blocks below are laid out by them.
constexpr int kKeyAreas = Dimensions::kKeyAreas;
constexpr int kPatterns = Dimensions::kPatterns;
constexpr int kSteps = Dimensions::kSteps;
// The looping lanes of a pattern: the step-data lanes, then the CC lanes.
constexpr int kLanes = Dimensions::kLanes;
constexpr int kStepDataLanes = Dimensions::kValueLanes;
constexpr int kCCLanes = Dimensions::kCcLanes;
constexpr int kSceneColumns = 16;
constexpr int kMidiLearnSlots = 128;

// Lane ids (also the step editor's modes), in lane order.
constexpr int kLaneNoteList = 0;
constexpr int kLaneSource = 1;
constexpr int kLaneLength = 2;
constexpr int kLaneGate = 3;
constexpr int kLaneAccent = 4;
constexpr int kLaneTranspose = 5;
constexpr int kLaneDiv = 6;
constexpr int kLaneShift = 7;
constexpr int kLaneChord = 8;
constexpr int kFirstCCLane = 9;

// Single parameters.
constexpr int kGlobalVolume = 0;
constexpr int kKeyAreaSelection = 1;
constexpr int kScale = 3253;
constexpr int kScaleKey = 3254;
constexpr int kScaleMode = 3255;
constexpr int kChordMemorySelection = 17080;
constexpr int kDrawTool = 18145;
constexpr int kSelectionTool = 18146;
constexpr int kRandomize = 18147;
constexpr int kCopyTool = 18148;
constexpr int kPasteTool = 18149;
constexpr int kClearTool = 18150;
constexpr int kPanicTool = 18151;
constexpr int kBoxLeft = 18152;
constexpr int kBoxRight = 18153;
constexpr int kBoxBrowser = 18154;
constexpr int kBoxInfo = 18156;
constexpr int kCMBoxLeft = 18158;
constexpr int kCMBoxRight = 18159;
constexpr int kApplyChordSelection = 18161;
constexpr int kCMCopyTool = 18162;
constexpr int kCMPasteTool = 18163;
constexpr int kCMClearTool = 18164;
constexpr int kCMApply = 18165;
constexpr int kCMInvRight = 18166;
constexpr int kCMInvLeft = 18167;
// The five locks, the only parameters a restore skips.
constexpr int kLockGate = 18168;
constexpr int kLockSwing = 18169;
constexpr int kLockOctaves = 18170;
constexpr int kLockTranspose = 18171;
constexpr int kLockRate = 18172;
constexpr int kPatternCCSelection = 30461;
constexpr int kCCTeachSelection = 30462;
constexpr int kCCTeach = 30463;
constexpr int kControlZoneSync = 30465;
constexpr int kResize = 30466;
// Named by the step editor and the scene strip as their parameters; never defined.
constexpr int kStepEditor = 30467;
constexpr int kSceneStrip = 30471;
constexpr int kPatternStepMode = 30469;
// Context menus: controls name them as their second parameter, the entries are their texts.
constexpr int kMidiLearnMenu = 30473;
constexpr int kPatternCopyMenu = 30474;
constexpr int kKeyAreaCopyMenu = 30475;
constexpr int kResetStepsMenu = 30476;
constexpr int kMidiOutput = 30477;
constexpr int kBoxSettings = 30608;

// The settings panel's seven switches: defined by their controls only, so they keep the
// undefined parameter's defaults in the table.
constexpr int kSettingNoteNames = 30606;
constexpr int kSettingStartNotesImmediately = 30607;
constexpr int kSettingOrderOnly = 56725;
constexpr int kSettingTransposeAsSemitones = 56726;
constexpr int kSettingTransposeAllOutput = 56731;
constexpr int kSettingDisableControlZone = 56736;
constexpr int kSettingGateLengthInSteps = 56737;

// Per key area: base + t.
constexpr int kNoteRelease = 5;
constexpr int kHoldTranspose = 9;
constexpr int kHoldBypass = 13;
constexpr int kHold = 17;
constexpr int kSceneOnOff = 21;
constexpr int kArpOnNoteCount = 25;
constexpr int kVelocityMode = 413;
constexpr int kKeyAreaOnOff = 2865;
constexpr int kMidiInChannel = 17096;
constexpr int kMidiOutChannel = 17100;
constexpr int kKeyAreaPatterns = 17104;
constexpr int kKeyAreaStartNote = 17109;
constexpr int kKeyAreaEndNote = 17113;
constexpr int kKeyAreaBaseNote = 17117;
constexpr int kKeyAreaVolume = 17121;
constexpr int kHoldSync = 18141;
constexpr int kSceneEnd = 30609;
constexpr int kSendCC = 56727;
constexpr int kCMTrigger = 56732;

// Per pattern: base + 12t + p.
constexpr int kGate = 29;
constexpr int kRateFreeToggle = 77;
constexpr int kRate = 125;
constexpr int kRateFreeMode = 173;
constexpr int kSortOrder = 221;
constexpr int kSwing = 269;
constexpr int kOctaves = 317;
constexpr int kTranspose = 365;
constexpr int kResetOnNewNote = 417;
constexpr int kPatternSteps = 2817;

// Per pattern and lane: base + 204t + 17p + k.
constexpr int kResetOnPatternReset = 465;
constexpr int kDirection = 17317;

// Per pattern and step: base + 384t + 32p + s.
constexpr int kStepOnOff = 1281;
constexpr int kStepLength = 3256;
constexpr int kStepGate = 4792;
constexpr int kStepAccent = 6328;
constexpr int kStepTranspose = 7864;
constexpr int kStepDiv = 9400;
constexpr int kStepShift = 10936;
constexpr int kStepNoteList = 12472;
constexpr int kStepChord = 14008;
constexpr int kStepSource = 15544;

// CC lane steps: 18173 + 3072t + 256p + 32n + s (18173 to 30460).
constexpr int kStepCC = 18173;

// Scene steps: base + 16t + c.
constexpr int kSceneStepLength = 17125;
constexpr int kSceneStepPattern = 17189;
constexpr int kSceneStepRepeat = 17253;

// MIDI-learn slot of controller m: 30478 + m (the index learned for it, -1 for none).
constexpr int kMidiLearnSlot = 30478;

// Per-step lane switches. Lanes 0-8: 30613 + 288 (12t + p) + 32k + s (30613 to 44436), nine
// lanes a pattern. The CC lanes 9-16 have a block of their own: 44437 + 256 (12t + p) +
// 32 (k - 9) + s (44437 to 56724). An earlier layout put every lane at 30613 + 288 (12t + p) +
// 32k + s, so a CC lane's switches fell on lanes 0-7 of the next pattern (of key area 4, pattern
// 12: on 44437 to 44692) and toggling them changed another pattern.
//
// Restoring a chunk written with the earlier layout (usesOldLaneSwitchLayout, below): the
// switch of CC lane k (9-16) of key area t, pattern p, step s takes the stored value at
// oldLaneSwitch(t, p, k, s). Those values must be read from the chunk itself, never from the
// parameters: the old run 44437 to 44692 (key area 4, pattern 12) is also the new place of key
// area 1, pattern 1.
constexpr int kLaneSwitch = 30613;
constexpr int kCCLaneSwitch = 44437;

// Sizes of the blocks: the number of indices from the base on.
constexpr int kKeyAreaBlock = kKeyAreas;
constexpr int kPatternBlock = kKeyAreas * kPatterns;
constexpr int kLaneBlock = kPatternBlock * kLanes;
constexpr int kStepBlock = kPatternBlock * kSteps;
constexpr int kCCStepBlock = kStepBlock * kCCLanes;
constexpr int kSceneBlock = kKeyAreas * kSceneColumns;
constexpr int kLaneSwitchBlock = kStepBlock * kStepDataLanes;
constexpr int kCCLaneSwitchBlock = kStepBlock * kCCLanes;

// The strides of the stored layout are the engine's sizes: a change of those would move every
// stored index.
static_assert(kPatterns * kLanes == 204, "per pattern and lane: 204 a key area");
static_assert(kPatterns * kSteps == 384, "per pattern and step: 384 a key area");
static_assert(kPatterns * kCCLanes * kSteps == 3072, "CC lane steps: 3072 a key area");
static_assert(kStepDataLanes * kSteps == 288, "lane switches: 288 a pattern");
static_assert(kFirstCCLane == kStepDataLanes, "the CC lanes follow the step-data lanes");

// Blocks that follow each other without a gap.
static_assert(kStepCC + kCCStepBlock == kPatternCCSelection, "the CC steps end at 30460");
static_assert(kLaneSwitch + kLaneSwitchBlock == kCCLaneSwitch, "the CC lane switches follow lanes 0-8");
static_assert(kCCLaneSwitch + kCCLaneSwitchBlock == kSettingOrderOnly, "the CC lane switches end at 56724");
static_assert(kSceneEnd + kKeyAreaBlock == kLaneSwitch, "the lane switches follow the scene ends");
static_assert(kCMTrigger + kKeyAreaBlock == kSettingDisableControlZone, "the CM triggers end at 56735");
static_assert(kSettingGateLengthInSteps + 1 == kCount, "the table holds 56738 parameters");

constexpr int keyArea(int base, int t) {
    return base + t;
}
constexpr int pattern(int base, int t, int p) {
    return base + kPatterns * t + p;
}
constexpr int lane(int base, int t, int p, int k) {
    return base + kPatterns * kLanes * t + kLanes * p + k;
}
constexpr int step(int base, int t, int p, int s) {
    return base + kPatterns * kSteps * t + kSteps * p + s;
}
constexpr int ccStep(int t, int p, int n, int s) {
    return kStepCC + kPatterns * kCCLanes * kSteps * t + kCCLanes * kSteps * p + kSteps * n + s;
}
constexpr int scene(int base, int t, int c) {
    return base + kSceneColumns * t + c;
}
constexpr int midiLearnSlot(int m) {
    return kMidiLearnSlot + m;
}

// The step block of a step-data lane 0-8, in lane order; -1 for any other lane.
constexpr int stepDataLaneBase(int k) {
    constexpr int bases[kStepDataLanes] = {kStepNoteList,  kStepSource, kStepLength, kStepGate, kStepAccent,
                                           kStepTranspose, kStepDiv,    kStepShift,  kStepChord};
    return k >= 0 && k < kStepDataLanes ? bases[k] : -1;
}

// The value of lane k 0-16 at a step: a step-data lane's step block or a CC lane's step.
constexpr int laneValue(int t, int p, int k, int s) {
    return k < kStepDataLanes ? step(stepDataLaneBase(k), t, p, s) : ccStep(t, p, k - kStepDataLanes, s);
}

// The on/off switch of lane k 0-16 at a step.
constexpr int laneSwitch(int t, int p, int k, int s) {
    return k < kStepDataLanes
               ? kLaneSwitch + kStepDataLanes * kSteps * (kPatterns * t + p) + kSteps * k + s
               : kCCLaneSwitch + kCCLanes * kSteps * (kPatterns * t + p) + kSteps * (k - kStepDataLanes) + s;
}

// Where the earlier layout kept the switch of lane k 0-16 (see above); equal to laneSwitch for
// lanes 0-8.
constexpr int oldLaneSwitch(int t, int p, int k, int s) {
    return kLaneSwitch + kStepDataLanes * kSteps * (kPatterns * t + p) + kSteps * k + s;
}

// What an index inside a block stands for; the fields a block does not have stay -1.
struct Address {
    int keyArea = -1;
    int pattern = -1;
    int lane = -1;
    // The step, or the scene column.
    int step = -1;
};

// Each finds the address of index in one kind of block and answers false when the index lies
// outside the block.
constexpr bool fromKeyArea(int base, int index, Address& a) {
    if (index < base || index >= base + kKeyAreaBlock) return false;
    a = Address{};
    a.keyArea = index - base;
    return true;
}

constexpr bool fromPattern(int base, int index, Address& a) {
    if (index < base || index >= base + kPatternBlock) return false;
    a = Address{};
    a.keyArea = (index - base) / kPatterns;
    a.pattern = (index - base) % kPatterns;
    return true;
}

constexpr bool fromLane(int base, int index, Address& a) {
    if (index < base || index >= base + kLaneBlock) return false;
    a = Address{};
    a.keyArea = (index - base) / (kPatterns * kLanes);
    a.pattern = (index - base) % (kPatterns * kLanes) / kLanes;
    a.lane = (index - base) % kLanes;
    return true;
}

// The lane is left -1: a step block does not say which lane it is.
constexpr bool fromStep(int base, int index, Address& a) {
    if (index < base || index >= base + kStepBlock) return false;
    a = Address{};
    a.keyArea = (index - base) / (kPatterns * kSteps);
    a.pattern = (index - base) % (kPatterns * kSteps) / kSteps;
    a.step = (index - base) % kSteps;
    return true;
}

// The lane is the lane id 9-16.
constexpr bool fromCCStep(int index, Address& a) {
    if (index < kStepCC || index >= kStepCC + kCCStepBlock) return false;
    int offset = index - kStepCC;
    a = Address{};
    a.keyArea = offset / (kPatterns * kCCLanes * kSteps);
    a.pattern = offset % (kPatterns * kCCLanes * kSteps) / (kCCLanes * kSteps);
    a.lane = kFirstCCLane + offset % (kCCLanes * kSteps) / kSteps;
    a.step = offset % kSteps;
    return true;
}

// Either switch block; the lane is 0-16.
constexpr bool fromLaneSwitch(int index, Address& a) {
    int lanes = 0, offset = 0, firstLane = 0;
    if (index >= kLaneSwitch && index < kLaneSwitch + kLaneSwitchBlock) {
        lanes = kStepDataLanes;
        offset = index - kLaneSwitch;
        firstLane = 0;
    } else if (index >= kCCLaneSwitch && index < kCCLaneSwitch + kCCLaneSwitchBlock) {
        lanes = kCCLanes;
        offset = index - kCCLaneSwitch;
        firstLane = kFirstCCLane;
    } else {
        return false;
    }
    int patternIndex = offset / (lanes * kSteps);
    a = Address{};
    a.keyArea = patternIndex / kPatterns;
    a.pattern = patternIndex % kPatterns;
    a.lane = firstLane + offset % (lanes * kSteps) / kSteps;
    a.step = offset % kSteps;
    return true;
}

// The step field holds the scene column.
constexpr bool fromScene(int base, int index, Address& a) {
    if (index < base || index >= base + kSceneBlock) return false;
    a = Address{};
    a.keyArea = (index - base) / kSceneColumns;
    a.step = (index - base) % kSceneColumns;
    return true;
}

// Whether a stored parameter block keeps the CC lanes' switches in the earlier layout. Blocks of
// versions 1 to 4 do. A version-5 block does when it holds every value from the first index the
// earlier layout never defined (44693) to the end of the CC switch block (56724), and all of
// them are 0.0: in the new layout these are switches, on (1.0) by default. (44437 to 44692 say
// nothing: there the earlier layout kept key area 4, pattern 12's switches, mostly 1.0.) A new
// block whose switches at 44693..56724 are all off is read as old.
// values: the stored doubles in native order from parameter 0 on; storedValues: how many there
// are.
inline bool usesOldLaneSwitchLayout(int version, const unsigned char* values, int storedValues) {
    if (version >= 1 && version <= 4) return true;
    if (version != 5 || !values) return false;
    constexpr int kFirstNeverDefined =
        oldLaneSwitch(kKeyAreas - 1, kPatterns - 1, kLanes - 1, kSteps - 1) + 1;
    constexpr int kLast = kCCLaneSwitch + kCCLaneSwitchBlock - 1;
    static_assert(kFirstNeverDefined == 44693 && kLast == 56724,
                  "the never-defined run of the earlier layout");
    if (storedValues <= kLast) return false;
    for (int i = kFirstNeverDefined; i <= kLast; ++i) {
        double v;
        std::memcpy(&v, values + sizeof(double) * static_cast<unsigned>(i), sizeof v);
        if (v != 0.0) return false;
    }
    return true;
}

} // namespace ParamMap
