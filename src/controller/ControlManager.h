// The registry of the editor's controls by key area, pattern and lane, keyed by the base index of
// each control's parameter block (or the parameter index of a single parameter), so that the
// controller can find, show, hide, lock, copy and paste all gate knobs of a key area or the step
// switches of one lane without arithmetic on parameter indices.
//
// Threads: the editor's construction fills it, on the thread that creates the instance; its
// structure is read-only from then on, so lookups from any thread need no lock. Lookups, the
// visibility operations and the locks allocate nothing and only write control flags (relaxed
// atomics) and IParam::mSkipOnRestore, so the audio and loader threads may call them. Copy and
// paste run under the plug-in mutex.
//
// Every operation does nothing, or returns null, for a key area outside 0-3, a pattern outside
// 0-11, a lane outside 0-16, a step outside 0-31 or a negative n: a restored chunk and the
// context menus can hand over -1.
//
// Clipboards hold nothing but doubles, the normalised values of the flagged entries' parameters,
// in the registry's order: a lane is its lane entries, then its step entries; a pattern its
// pattern entries, then lanes 0-16; a key area its patterns 0-11, then its key-area entries.
// Copies append (callers empty the clipboard first); pastes read from the start, stop at the
// first value the clipboard does not hold, and hand each value to its control as a user edit.
#pragma once

#include "Dimensions.h"

#include <vector>

class ByteChunk;
class IControl;
class IPlugBase;

struct GlobalControl {
    int key;
    IControl* control; // not owned
    // Entries with false are skipped by copy and paste.
    bool inClipboard;
};

class PatternDataControl {
public:
    explicit PatternDataControl(int lane) : lane(lane) {}

    // Appends the lane's flagged values.
    void copy(ByteChunk* chunk) const;
    // Reads the lane's values from pos; the next position, or -1 when the clipboard ran out.
    int paste(const ByteChunk* chunk, int pos) const;
    // Every flagged step entry takes the value of step entry `step`.
    void copyStepDataToAll(int step) const;
    // Flagged step entries from `from` to `to` - 1 (limited to the lane) take step's value.
    void copyStepDataToArea(int step, int from, int to) const;
    void hide(bool hide) const;

    int lane;
    // The lane's own controls, the per-step lane switches among them.
    std::vector<GlobalControl> laneEntries;
    // One per step, in step order.
    std::vector<GlobalControl> stepEntries;
};

class PatternControl {
public:
    PatternControl();

    void copy(ByteChunk* chunk) const;
    int paste(const ByteChunk* chunk, int pos) const;
    // The pattern entries and every lane's entries.
    void hide(bool hide) const;

    std::vector<GlobalControl> patternEntries;
    std::vector<PatternDataControl> lanes; // lanes 0-16
};

class KeyAreaControlStore {
public:
    KeyAreaControlStore();

    void copy(ByteChunk* chunk) const;
    int paste(const ByteChunk* chunk, int pos) const;

    std::vector<PatternControl> patterns; // patterns 0-11
    std::vector<GlobalControl> keyAreaEntries;
};

class SceneControlStore {
public:
    std::vector<GlobalControl> sceneEntries;
};

class ControlManager {
public:
    // plug: whose parameters the locks mark when no editor has registered controls (may be null).
    explicit ControlManager(IPlugBase* plug = nullptr);

    // Registration: each appends to the end of its list.
    void addKeyAreaPatternDataControl(int keyArea, int pattern, IControl* control, int lane, int key);
    void addKeyAreaPatternDataStepControl(int keyArea, int pattern, IControl* control, int lane, int key);
    void addKeyAreaPatternControl(int keyArea, int pattern, IControl* control, int key);
    void addKeyAreaGlobalControl(int keyArea, IControl* control, int key, bool inClipboard);
    void addSceneControl(int keyArea, IControl* control, int key);
    void addGlobalControl(IControl* control);
    void addMIDILearnControl(IControl* control);

    // Lookups: the control, or null. Searches walk from the front; the n-th match counts from 0.
    IControl* getGlobalControl(int paramIdx) const;
    IControl* getMIDILearnControl(int n) const;
    KeyAreaControlStore* getKeyAreaControlStore(int keyArea);
    IControl* getKeyAreaGlobalControl(int keyArea, int key) const;
    IControl* getControlFromKeyArea(int keyArea, int pattern, int key) const;
    IControl* getKeyAreaPatternControl(int keyArea, int pattern, int key) const;
    IControl* getKeyAreaPatternControl(int keyArea, int pattern, int key, int n) const;
    IControl* getKeyAreaPatternDataControl(int keyArea, int pattern, int lane, int key) const;
    // With key 30613: the per-step switch of step n.
    IControl* getKeyAreaPatternDataControlByIndex(int keyArea, int pattern, int lane, int key, int n) const;
    IControl* getKeyAreaPatternStepDataControl(int keyArea, int pattern, int lane, int step) const;
    IControl* getSceneControl(int keyArea, int key, int n) const;

    // Shows or hides the pattern's, the key area's and its scene entries, hides every lane of the
    // pattern, then with show shows lane `lane` alone (none for a lane outside 0-16, e.g. -1).
    void showKeyAreaPatternControls(int keyArea, int pattern, bool show, int lane);
    // Hides everything of the key area: all patterns and lanes, its key-area and scene entries.
    void hideKeyAreaControls(int keyArea);
    void hideKeyAreaPatternDataControls(int keyArea, int pattern, int lane, bool hide);
    // Only the lane entries with that key (one lane's 32 switches with 30613).
    void hideKeyAreaPatternDataControlByParamIdx(int keyArea, int pattern, int lane, bool hide, int key);

    // Sets skip-on-restore on the parameters of the pattern entries with that key: a locked
    // parameter keeps its value when a state or preset is restored and when all controls are
    // reset.
    void lockControl(int keyArea, int pattern, int key, bool lock);
    // In all 48 patterns. Without registered controls (no editor) the five lock bases (Gate 29,
    // Swing 269, Octaves 317, Transpose 365, Rate 125) reach their 48 parameters directly.
    void lockAllControls(int key, bool lock);

    void copyPattern(int keyArea, int pattern, ByteChunk* chunk) const;
    void pastePattern(int keyArea, int pattern, const ByteChunk* chunk) const;
    void copyKeyArea(int keyArea, ByteChunk* chunk) const;
    void pasteKeyArea(int keyArea, const ByteChunk* chunk) const;
    void copyPatternStepData(int keyArea, int pattern, int lane, ByteChunk* chunk) const;
    void pastePatternStepData(int keyArea, int pattern, int lane, const ByteChunk* chunk) const;
    // Flagged step entries first to last inclusive, both limited to the lane's steps; nothing
    // when first > last.
    void copyPatternStepDataArea(int keyArea, int pattern, int lane, ByteChunk* chunk, int first,
                                 int last) const;
    // Step entries from first on, at most count of them and never past the lane's last step.
    void pastePatternStepDataArea(int keyArea, int pattern, int lane, const ByteChunk* chunk, int count,
                                  int first) const;
    void copyPatternStepToAll(int keyArea, int pattern, int lane, int step) const;
    // Steps from to to - 1 (each limited to 0-32; nothing when from >= to) take step's value.
    void copyPatternStepToArea(int keyArea, int pattern, int lane, int step, int from, int to) const;

    // The stand-in for the editor's control list until the editor exists: MIDI learn sees control
    // i only as "changes parameter p". Control index -> its parameter, or -1 for a control without
    // one and an index the list does not hold.
    int getControlParamIdx(int controlIndex) const;
    // Files control index with its parameter (-1: none); the list grows to hold the index.
    // Negative indices are ignored.
    void setControlParamIdx(int controlIndex, int paramIdx);
    int getControlCount() const { return static_cast<int>(controlParams.size()); }

    static constexpr int kKeyAreas = Dimensions::kKeyAreas;
    static constexpr int kPatterns = Dimensions::kPatterns;
    static constexpr int kLanes = Dimensions::kLanes;
    static constexpr int kSteps = Dimensions::kSteps;

private:
    const PatternControl* patternAt(int keyArea, int pattern) const;
    const PatternDataControl* laneAt(int keyArea, int pattern, int lane) const;
    PatternControl* patternAt(int keyArea, int pattern);
    PatternDataControl* laneAt(int keyArea, int pattern, int lane);

    std::vector<KeyAreaControlStore> keyAreas; // key areas 0-3
    std::vector<SceneControlStore> scenes;     // key areas 0-3
    std::vector<IControl*> globalControls;     // not owned
    std::vector<IControl*> midiLearnControls;  // entry n: the learn slot of controller n; not owned
    IPlugBase* plug;                           // not owned
    bool hasEntries = false;
    std::vector<int> controlParams;
};
