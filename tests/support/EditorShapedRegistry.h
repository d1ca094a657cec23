// Stub controls filed in the registry exactly as the editor's assembly files its real ones: the
// same lists, keys, order and in-clipboard flags, each control bound to its own parameter in the
// block its key names. 56,287 entries in all.
#pragma once

#include "ControlManager.h"
#include "IControl.h"
#include "IPlugBase.h"
#include "ParamMap.h"

#include <memory>
#include <vector>

namespace registry_shape {

class StubControl : public IControl {
public:
    // A 10x10 rectangle at the origin bound to paramIdx; Draw draws nothing and returns false.
    StubControl(IPlugBase* plug, int paramIdx) : IControl(plug, IRECT(0, 0, 10, 10), paramIdx) {}
    bool Draw(IGraphics*) override { return false; }
};

// Chooses which ControlManager method registerAll files an entry with.
enum class Level { kLane, kStep, kPattern, kKeyArea, kScene, kGlobal, kMidiLearn };

// Fields that do not apply to the level hold -1; inClipboard is passed on only for key-area
// entries; control points at an object owned by controls.
struct Entry {
    Level level;
    int keyArea;
    int pattern;
    int lane;
    int key;
    bool inClipboard;
    IControl* control;
};

// Per key area: the key-area entries in order with their in-clipboard flags.
struct KeyAreaKey {
    int key;
    bool inClipboard;
};
// Filed in this order for each key area, after all of that key area's patterns.
constexpr KeyAreaKey kKeyAreaKeys[] = {
    {ParamMap::kKeyAreaOnOff, false},   {ParamMap::kArpOnNoteCount, true},
    {ParamMap::kHoldSync, true},        {ParamMap::kHold, true},
    {ParamMap::kHoldTranspose, true},   {ParamMap::kHoldBypass, true},
    {ParamMap::kSceneOnOff, true},      {ParamMap::kNoteRelease, true},
    {ParamMap::kVelocityMode, true},    {ParamMap::kKeyAreaStartNote, false},
    {ParamMap::kKeyAreaEndNote, false}, {ParamMap::kKeyAreaBaseNote, false},
    {ParamMap::kKeyAreaVolume, true},   {ParamMap::kMidiInChannel, false},
    {ParamMap::kMidiOutChannel, false}, {ParamMap::kKeyAreaPatterns, false},
};

// The pattern entries before and after the 32 step switches.
constexpr int kPatternKeysBefore[] = {ParamMap::kRate, ParamMap::kRateFreeMode, ParamMap::kRateFreeToggle};
// These follow the kSteps step switches in each pattern.
constexpr int kPatternKeysAfter[] = {ParamMap::kSortOrder, ParamMap::kResetOnNewNote, ParamMap::kPatternSteps,
                                     ParamMap::kTranspose, ParamMap::kOctaves,        ParamMap::kGate,
                                     ParamMap::kSwing};

// Each scene key is filed once per scene column, key by key.
constexpr int kSceneKeys[] = {ParamMap::kSceneStepLength, ParamMap::kSceneStepPattern,
                              ParamMap::kSceneStepRepeat};

// Stand-ins for the editor's 31 global controls: single parameters.
constexpr int kGlobalParams[] = {
    ParamMap::kGlobalVolume,     ParamMap::kKeyAreaSelection,    ParamMap::kScale,
    ParamMap::kScaleKey,         ParamMap::kScaleMode,           ParamMap::kChordMemorySelection,
    ParamMap::kDrawTool,         ParamMap::kSelectionTool,       ParamMap::kRandomize,
    ParamMap::kCopyTool,         ParamMap::kPasteTool,           ParamMap::kClearTool,
    ParamMap::kPanicTool,        ParamMap::kApplyChordSelection, ParamMap::kCMCopyTool,
    ParamMap::kCMPasteTool,      ParamMap::kCMClearTool,         ParamMap::kCMApply,
    ParamMap::kCMInvRight,       ParamMap::kCMInvLeft,           ParamMap::kLockGate,
    ParamMap::kLockSwing,        ParamMap::kLockOctaves,         ParamMap::kLockTranspose,
    ParamMap::kLockRate,         ParamMap::kPatternCCSelection,  ParamMap::kCCTeachSelection,
    ParamMap::kCCTeach,          ParamMap::kControlZoneSync,     ParamMap::kMidiOutput,
    ParamMap::kSettingNoteNames,
};

// Number of entries the constructor reserves room for in both vectors.
constexpr int kEntries = 56287;

// The step entries' key: the lane's step block, or the CC steps' base for the CC lanes.
constexpr int stepKey(int k) {
    // A lane below kStepDataLanes gets its own step block base; every lane from there on shares
    // kStepCC.
    return k < ParamMap::kStepDataLanes ? ParamMap::stepDataLaneBase(k) : ParamMap::kStepCC;
}

// Makes the controls (bound to plug's parameters) in the editor's order; registerAll files them.
class EditorShapedRegistry {
public:
    // For each key area: every pattern's before-keys, step switches, after-keys and then per lane
    // the reset and direction entries, its kSteps lane switches and its kSteps step values; then
    // the key-area keys and scene entries. MIDI learn slots and globals come once, after all key
    // areas.
    explicit EditorShapedRegistry(IPlugBase* plug) : plug(plug) {
        entries.reserve(kEntries);
        controls.reserve(kEntries);
        for (int t = 0; t < ParamMap::kKeyAreas; ++t) {
            for (int p = 0; p < ParamMap::kPatterns; ++p) {
                for (int key : kPatternKeysBefore)
                    add(Level::kPattern, t, p, -1, key, true, ParamMap::pattern(key, t, p));
                for (int s = 0; s < ParamMap::kSteps; ++s)
                    add(Level::kPattern, t, p, -1, ParamMap::kStepOnOff, true,
                        ParamMap::step(ParamMap::kStepOnOff, t, p, s));
                for (int key : kPatternKeysAfter)
                    add(Level::kPattern, t, p, -1, key, true, ParamMap::pattern(key, t, p));
                for (int k = 0; k < ParamMap::kLanes; ++k) {
                    add(Level::kLane, t, p, k, ParamMap::kResetOnPatternReset, true,
                        ParamMap::lane(ParamMap::kResetOnPatternReset, t, p, k));
                    add(Level::kLane, t, p, k, ParamMap::kDirection, true,
                        ParamMap::lane(ParamMap::kDirection, t, p, k));
                    for (int s = 0; s < ParamMap::kSteps; ++s)
                        add(Level::kLane, t, p, k, ParamMap::kLaneSwitch, true,
                            ParamMap::laneSwitch(t, p, k, s));
                    for (int s = 0; s < ParamMap::kSteps; ++s)
                        add(Level::kStep, t, p, k, stepKey(k), true, ParamMap::laneValue(t, p, k, s));
                }
            }
            for (const KeyAreaKey& k : kKeyAreaKeys)
                add(Level::kKeyArea, t, -1, -1, k.key, k.inClipboard, ParamMap::keyArea(k.key, t));
            for (int key : kSceneKeys)
                for (int c = 0; c < ParamMap::kSceneColumns; ++c)
                    add(Level::kScene, t, -1, -1, key, true, ParamMap::scene(key, t, c));
        }
        for (int m = 0; m < ParamMap::kMidiLearnSlots; ++m)
            add(Level::kMidiLearn, -1, -1, -1, -1, true, ParamMap::midiLearnSlot(m));
        for (int param : kGlobalParams)
            add(Level::kGlobal, -1, -1, -1, param, true, param);
    }

    // Files entries in construction order; the controls stay owned by this object and the registry
    // gets only raw pointers.
    void registerAll(ControlManager& registry) const {
        for (const Entry& e : entries) {
            switch (e.level) {
            case Level::kLane:
                registry.addKeyAreaPatternDataControl(e.keyArea, e.pattern, e.control, e.lane, e.key);
                break;
            case Level::kStep:
                registry.addKeyAreaPatternDataStepControl(e.keyArea, e.pattern, e.control, e.lane, e.key);
                break;
            case Level::kPattern:
                registry.addKeyAreaPatternControl(e.keyArea, e.pattern, e.control, e.key);
                break;
            case Level::kKeyArea:
                registry.addKeyAreaGlobalControl(e.keyArea, e.control, e.key, e.inClipboard);
                break;
            case Level::kScene:
                registry.addSceneControl(e.keyArea, e.control, e.key);
                break;
            case Level::kGlobal:
                registry.addGlobalControl(e.control);
                break;
            case Level::kMidiLearn:
                registry.addMIDILearnControl(e.control);
                break;
            }
        }
    }

    IPlugBase* plug;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<StubControl>> controls;

private:
    // Pushes the control before its entry, so entries[i].control is always controls[i].get().
    void add(Level level, int t, int p, int k, int key, bool inClipboard, int paramIdx) {
        controls.push_back(std::make_unique<StubControl>(plug, paramIdx));
        entries.push_back({level, t, p, k, key, inClipboard, controls.back().get()});
    }
};

} // namespace registry_shape
