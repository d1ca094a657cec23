/*
 * Implements the registry declared alongside it as three nested stores: a key area holds patterns,
 * a pattern holds lanes, and a lane holds lane entries and step entries. Each store copies, pastes
 * and hides by walking its own entry lists and then handing off to its children, so a key-area
 * clipboard is its patterns' clipboards joined together. ControlManager checks every index through
 * patternAt and laneAt, which give null for bad input, before it touches a store. Registration
 * sets hasEntries, which lockAllControls uses to choose between the registered controls and the
 * plug-in's parameters.
 */
#include "ControlManager.h"

#include "IControl.h"
#include "IParam.h"
#include "IPlugBase.h"
#include "IPlugStructs.h"
#include "ParamMap.h"

#include <algorithm>
#include <cstddef>

namespace {

// Half-open bounds check used for every index: 0 to count - 1 passes, so a count of 0 rejects
// everything, and so does the -1 that callers may hand over.
bool inRange(int index, int count) {
    return index >= 0 && index < count;
}

// Only for indices already known to be non-negative: a negative int cast to size_t would become a
// huge subscript.
std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// The normalised value of the entry's parameter; a control without one gives its own value, so
// that copy and paste still agree on the positions of the values after it.
double valueOf(const GlobalControl& entry) {
    if (const IParam* param = entry.control->GetParam()) return param->GetNormalized();
    return entry.control->value;
}

// Appends one double per flagged entry, in list order. Unflagged entries add nothing, so paste
// must skip exactly the same entries to stay aligned with what was copied.
void copyEntries(const std::vector<GlobalControl>& entries, ByteChunk* chunk) {
    for (const GlobalControl& entry : entries) {
        if (!entry.inClipboard) continue;
        const double v = valueOf(entry);
        chunk->Put(&v);
    }
}

// Passes pos from one ByteChunk::Get to the next. Once pos goes negative, the next entry returns
// -1, so a short clipboard stops partway and leaves the remaining controls untouched. An empty
// list returns the incoming pos unchanged, so a -1 from an earlier store still travels on.
int pasteEntries(const std::vector<GlobalControl>& entries, const ByteChunk* chunk, int pos) {
    for (const GlobalControl& entry : entries) {
        if (pos < 0) return -1;
        if (!entry.inClipboard) continue;
        double v = 0.0;
        // A negative result is taken as the end of the clipboard, and that value is not applied.
        pos = chunk->Get(&v, pos);
        if (pos >= 0) entry.control->SetValueFromUserInput(v);
    }
    return pos;
}

void hideEntries(const std::vector<GlobalControl>& entries, bool hide) {
    for (const GlobalControl& entry : entries)
        entry.control->Hide(hide);
}

// Returns the n-th entry with the matching key, counting from 0. The post-decrement compares
// before lowering, so with n = 1 the first match sees 1 and the second match sees 0 and is
// returned. Because && short-circuits, entries with other keys never lower n.
IControl* findNth(const std::vector<GlobalControl>& entries, int key, int n) {
    if (n < 0) return nullptr;
    for (const GlobalControl& entry : entries)
        if (entry.key == key && n-- == 0) return entry.control;
    return nullptr;
}

} // namespace

void PatternDataControl::copy(ByteChunk* chunk) const {
    copyEntries(laneEntries, chunk);
    copyEntries(stepEntries, chunk);
}

// Lane entries are read before step entries, as in copy. The inner result, possibly -1, becomes
// the start of the step pass, which then returns -1 at once unless the step list is empty.
int PatternDataControl::paste(const ByteChunk* chunk, int pos) const {
    return pasteEntries(stepEntries, chunk, pasteEntries(laneEntries, chunk, pos));
}

// Covers the whole step list, so the source step is also rewritten with its own value when it is
// flagged.
void PatternDataControl::copyStepDataToAll(int step) const {
    copyStepDataToArea(step, 0, static_cast<int>(stepEntries.size()));
}

// The source value is read once before the loop, so overwriting the source step does not change
// the later targets. Example: with 32 steps, from -5 and to 40 clamp to 0 and 32, which covers
// steps 0-31; from >= to after clamping copies nothing.
void PatternDataControl::copyStepDataToArea(int step, int from, int to) const {
    const int count = static_cast<int>(stepEntries.size());
    if (!inRange(step, count)) return;
    from = std::clamp(from, 0, count);
    to = std::clamp(to, 0, count);
    const double v = valueOf(stepEntries[at(step)]);
    for (int s = from; s < to; ++s)
        if (stepEntries[at(s)].inClipboard) stepEntries[at(s)].control->SetValueFromUserInput(v);
}

void PatternDataControl::hide(bool hide) const {
    hideEntries(laneEntries, hide);
    hideEntries(stepEntries, hide);
}

// Builds one PatternDataControl per lane, numbered 0 to kLanes - 1. The reserve keeps emplace_back
// from reallocating while they are added.
PatternControl::PatternControl() {
    lanes.reserve(at(Dimensions::kLanes));
    for (int k = 0; k < Dimensions::kLanes; ++k)
        lanes.emplace_back(k);
}

// Pattern entries come first, then the lanes in index order; paste reads them in the same order.
void PatternControl::copy(ByteChunk* chunk) const {
    copyEntries(patternEntries, chunk);
    for (const PatternDataControl& lane : lanes)
        lane.copy(chunk);
}

int PatternControl::paste(const ByteChunk* chunk, int pos) const {
    pos = pasteEntries(patternEntries, chunk, pos);
    for (const PatternDataControl& lane : lanes)
        pos = lane.paste(chunk, pos);
    return pos;
}

void PatternControl::hide(bool hide) const {
    hideEntries(patternEntries, hide);
    for (const PatternDataControl& lane : lanes)
        lane.hide(hide);
}

// Default-constructs every pattern, and each pattern builds its own lanes, so the whole tree of
// empty lists exists before any registration.
KeyAreaControlStore::KeyAreaControlStore() : patterns(at(Dimensions::kPatterns)) {}

// The key-area entries come after all patterns, so they sit at the end of a key-area clipboard.
void KeyAreaControlStore::copy(ByteChunk* chunk) const {
    for (const PatternControl& pattern : patterns)
        pattern.copy(chunk);
    copyEntries(keyAreaEntries, chunk);
}

int KeyAreaControlStore::paste(const ByteChunk* chunk, int pos) const {
    for (const PatternControl& pattern : patterns)
        pos = pattern.paste(chunk, pos);
    return pasteEntries(keyAreaEntries, chunk, pos);
}

// Both vectors are sized up front, so registration only ever appends to lists that already exist.
ControlManager::ControlManager(IPlugBase* plug)
    : keyAreas(at(kKeyAreas)), scenes(at(kKeyAreas)), plug(plug) {}

const PatternControl* ControlManager::patternAt(int keyArea, int pattern) const {
    if (!inRange(keyArea, kKeyAreas) || !inRange(pattern, kPatterns)) return nullptr;
    return &keyAreas[at(keyArea)].patterns[at(pattern)];
}

const PatternDataControl* ControlManager::laneAt(int keyArea, int pattern, int lane) const {
    const PatternControl* p = patternAt(keyArea, pattern);
    if (!p || !inRange(lane, kLanes)) return nullptr;
    return &p->lanes[at(lane)];
}

// Forwards to the const overload and casts the constness away. This is valid because the stores
// are non-const members owned by this object.
PatternControl* ControlManager::patternAt(int keyArea, int pattern) {
    return const_cast<PatternControl*>(static_cast<const ControlManager*>(this)->patternAt(keyArea, pattern));
}

PatternDataControl* ControlManager::laneAt(int keyArea, int pattern, int lane) {
    return const_cast<PatternDataControl*>(
        static_cast<const ControlManager*>(this)->laneAt(keyArea, pattern, lane));
}

// An invalid address or a null control is dropped without notice. Lane, step, pattern and scene
// entries are always flagged for the clipboard.
void ControlManager::addKeyAreaPatternDataControl(int keyArea, int pattern, IControl* control, int lane,
                                                  int key) {
    PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (!l || !control) return;
    l->laneEntries.push_back({key, control, true});
    hasEntries = true;
}

void ControlManager::addKeyAreaPatternDataStepControl(int keyArea, int pattern, IControl* control, int lane,
                                                      int key) {
    PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (!l || !control) return;
    l->stepEntries.push_back({key, control, true});
    hasEntries = true;
}

void ControlManager::addKeyAreaPatternControl(int keyArea, int pattern, IControl* control, int key) {
    PatternControl* p = patternAt(keyArea, pattern);
    if (!p || !control) return;
    p->patternEntries.push_back({key, control, true});
    hasEntries = true;
}

// The only registration whose clipboard flag comes from the caller. With false, the control stays
// out of key-area copy and paste.
void ControlManager::addKeyAreaGlobalControl(int keyArea, IControl* control, int key, bool inClipboard) {
    if (!inRange(keyArea, kKeyAreas) || !control) return;
    keyAreas[at(keyArea)].keyAreaEntries.push_back({key, control, inClipboard});
    hasEntries = true;
}

void ControlManager::addSceneControl(int keyArea, IControl* control, int key) {
    if (!inRange(keyArea, kKeyAreas) || !control) return;
    scenes[at(keyArea)].sceneEntries.push_back({key, control, true});
    hasEntries = true;
}

// Global and MIDI-learn registrations leave hasEntries unset, so they alone keep lockAllControls
// on its direct-parameter path.
void ControlManager::addGlobalControl(IControl* control) {
    if (control) globalControls.push_back(control);
}

void ControlManager::addMIDILearnControl(IControl* control) {
    if (control) midiLearnControls.push_back(control);
}

// A linear scan, so if several controls share a parameter, the first one registered is returned.
IControl* ControlManager::getGlobalControl(int paramIdx) const {
    for (IControl* control : globalControls)
        if (control->ParamIdx() == paramIdx) return control;
    return nullptr;
}

IControl* ControlManager::getMIDILearnControl(int n) const {
    return inRange(n, static_cast<int>(midiLearnControls.size())) ? midiLearnControls[at(n)] : nullptr;
}

KeyAreaControlStore* ControlManager::getKeyAreaControlStore(int keyArea) {
    return inRange(keyArea, kKeyAreas) ? &keyAreas[at(keyArea)] : nullptr;
}

IControl* ControlManager::getKeyAreaGlobalControl(int keyArea, int key) const {
    return inRange(keyArea, kKeyAreas) ? findNth(keyAreas[at(keyArea)].keyAreaEntries, key, 0) : nullptr;
}

// Gives the same result as the three-argument getKeyAreaPatternControl: the first pattern entry
// with the key.
IControl* ControlManager::getControlFromKeyArea(int keyArea, int pattern, int key) const {
    return getKeyAreaPatternControl(keyArea, pattern, key, 0);
}

IControl* ControlManager::getKeyAreaPatternControl(int keyArea, int pattern, int key) const {
    return getKeyAreaPatternControl(keyArea, pattern, key, 0);
}

IControl* ControlManager::getKeyAreaPatternControl(int keyArea, int pattern, int key, int n) const {
    const PatternControl* p = patternAt(keyArea, pattern);
    return p ? findNth(p->patternEntries, key, n) : nullptr;
}

IControl* ControlManager::getKeyAreaPatternDataControl(int keyArea, int pattern, int lane, int key) const {
    return getKeyAreaPatternDataControlByIndex(keyArea, pattern, lane, key, 0);
}

IControl* ControlManager::getKeyAreaPatternDataControlByIndex(int keyArea, int pattern, int lane, int key,
                                                              int n) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    return l ? findNth(l->laneEntries, key, n) : nullptr;
}

// Finds the entry by position, not by key. The step must fall inside both kSteps and the lane's
// registered step list, so any step the lane has not registered gives null.
IControl* ControlManager::getKeyAreaPatternStepDataControl(int keyArea, int pattern, int lane,
                                                           int step) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (!l || !inRange(step, kSteps) || !inRange(step, static_cast<int>(l->stepEntries.size())))
        return nullptr;
    return l->stepEntries[at(step)].control;
}

IControl* ControlManager::getSceneControl(int keyArea, int key, int n) const {
    return inRange(keyArea, kKeyAreas) ? findNth(scenes[at(keyArea)].sceneEntries, key, n) : nullptr;
}

// All lanes are hidden before the chosen lane is shown, so at most one lane of the pattern is
// visible afterwards.
void ControlManager::showKeyAreaPatternControls(int keyArea, int pattern, bool show, int lane) {
    const PatternControl* p = patternAt(keyArea, pattern);
    if (!p) return;
    hideEntries(p->patternEntries, !show);
    hideEntries(keyAreas[at(keyArea)].keyAreaEntries, !show);
    hideEntries(scenes[at(keyArea)].sceneEntries, !show);
    for (const PatternDataControl& l : p->lanes)
        l.hide(true);
    if (show && inRange(lane, kLanes)) p->lanes[at(lane)].hide(false);
}

// Walks every pattern of the key area, not only one, so no lane stays visible.
void ControlManager::hideKeyAreaControls(int keyArea) {
    if (!inRange(keyArea, kKeyAreas)) return;
    for (const PatternControl& p : keyAreas[at(keyArea)].patterns)
        p.hide(true);
    hideEntries(keyAreas[at(keyArea)].keyAreaEntries, true);
    hideEntries(scenes[at(keyArea)].sceneEntries, true);
}

void ControlManager::hideKeyAreaPatternDataControls(int keyArea, int pattern, int lane, bool hide) {
    if (const PatternDataControl* l = laneAt(keyArea, pattern, lane)) l->hide(hide);
}

void ControlManager::hideKeyAreaPatternDataControlByParamIdx(int keyArea, int pattern, int lane, bool hide,
                                                             int key) {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (!l) return;
    for (const GlobalControl& entry : l->laneEntries)
        if (entry.key == key) entry.control->Hide(hide);
}

// Reaches each parameter through its control, so pattern entries whose control has no parameter
// are skipped.
void ControlManager::lockControl(int keyArea, int pattern, int key, bool lock) {
    const PatternControl* p = patternAt(keyArea, pattern);
    if (!p) return;
    for (const GlobalControl& entry : p->patternEntries)
        if (entry.key == key)
            if (IParam* param = entry.control->GetParam()) param->mSkipOnRestore = lock;
}

// Once any entry is registered, the lock goes through the controls of all kKeyAreas × kPatterns
// patterns. Without entries, the parameter index comes from ParamMap::pattern for each key area
// and pattern. A null plug or a key outside the five does nothing.
void ControlManager::lockAllControls(int key, bool lock) {
    if (hasEntries) {
        for (int t = 0; t < kKeyAreas; ++t)
            for (int p = 0; p < kPatterns; ++p)
                lockControl(t, p, key, lock);
        return;
    }
    const bool lockable = key == ParamMap::kGate || key == ParamMap::kSwing || key == ParamMap::kOctaves ||
                          key == ParamMap::kTranspose || key == ParamMap::kRate;
    if (!plug || !lockable) return;
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < kPatterns; ++p)
            if (IParam* param = plug->GetParam(ParamMap::pattern(key, t, p))) param->mSkipOnRestore = lock;
}

// A null chunk does nothing. The paste counterparts start at position 0 and drop the end position,
// so a short clipboard fills only the first controls in order.
void ControlManager::copyPattern(int keyArea, int pattern, ByteChunk* chunk) const {
    const PatternControl* p = patternAt(keyArea, pattern);
    if (p && chunk) p->copy(chunk);
}

void ControlManager::pastePattern(int keyArea, int pattern, const ByteChunk* chunk) const {
    const PatternControl* p = patternAt(keyArea, pattern);
    if (p && chunk) p->paste(chunk, 0);
}

void ControlManager::copyKeyArea(int keyArea, ByteChunk* chunk) const {
    if (inRange(keyArea, kKeyAreas) && chunk) keyAreas[at(keyArea)].copy(chunk);
}

void ControlManager::pasteKeyArea(int keyArea, const ByteChunk* chunk) const {
    if (inRange(keyArea, kKeyAreas) && chunk) keyAreas[at(keyArea)].paste(chunk, 0);
}

void ControlManager::copyPatternStepData(int keyArea, int pattern, int lane, ByteChunk* chunk) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (l && chunk) l->copy(chunk);
}

void ControlManager::pastePatternStepData(int keyArea, int pattern, int lane, const ByteChunk* chunk) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (l && chunk) l->paste(chunk, 0);
}

// Both bounds are clamped to the range from 0 to the last step index, so first -1 starts at step 0
// and last 99 ends at the final step. The empty-list check returns before the clamp, whose upper
// bound would otherwise be -1.
void ControlManager::copyPatternStepDataArea(int keyArea, int pattern, int lane, ByteChunk* chunk, int first,
                                             int last) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (!l || !chunk || l->stepEntries.empty()) return;
    const int lastStep = static_cast<int>(l->stepEntries.size()) - 1;
    first = std::clamp(first, 0, lastStep);
    last = std::clamp(last, 0, lastStep);
    for (int s = first; s <= last; ++s) {
        const GlobalControl& entry = l->stepEntries[at(s)];
        if (!entry.inClipboard) continue;
        const double v = valueOf(entry);
        chunk->Put(&v);
    }
}

// A null lane gives steps 0, and first >= steps then returns, so l is used only when it is valid.
// Unflagged steps count toward count but read nothing. Example: with 32 steps, first 30 and count
// 8, end is 32 and steps 30-31 are pasted, reading from clipboard position 0.
void ControlManager::pastePatternStepDataArea(int keyArea, int pattern, int lane, const ByteChunk* chunk,
                                              int count, int first) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    const int steps = l ? static_cast<int>(l->stepEntries.size()) : 0;
    if (!chunk || count <= 0 || !inRange(first, kSteps) || first >= steps) return;
    const int end = first + std::min(count, steps - first);
    int pos = 0;
    for (int s = first; s < end && pos >= 0; ++s) {
        const GlobalControl& entry = l->stepEntries[at(s)];
        if (!entry.inClipboard) continue;
        double v = 0.0;
        pos = chunk->Get(&v, pos);
        if (pos >= 0) entry.control->SetValueFromUserInput(v);
    }
}

void ControlManager::copyPatternStepToAll(int keyArea, int pattern, int lane, int step) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (l && inRange(step, kSteps)) l->copyStepDataToAll(step);
}

void ControlManager::copyPatternStepToArea(int keyArea, int pattern, int lane, int step, int from,
                                           int to) const {
    const PatternDataControl* l = laneAt(keyArea, pattern, lane);
    if (!l || !inRange(step, kSteps)) return;
    // Clamped here to 0..kSteps, then clamped again to the lane's step count inside
    // copyStepDataToArea.
    from = std::clamp(from, 0, kSteps);
    to = std::clamp(to, 0, kSteps);
    if (from < to) l->copyStepDataToArea(step, from, to);
}

// An index past the list returns -1, the same as a control filed without a parameter, so callers
// cannot tell the two apart.
int ControlManager::getControlParamIdx(int controlIndex) const {
    if (controlIndex < 0 || controlIndex >= getControlCount()) return -1;
    return controlParams[at(controlIndex)];
}

// Growing fills the new slots with -1, so indices that were skipped read as controls without a
// parameter. Example: on an empty list, index 3 makes four slots, with slots 0-2 set to -1.
void ControlManager::setControlParamIdx(int controlIndex, int paramIdx) {
    if (controlIndex < 0) return;
    if (controlIndex >= getControlCount()) controlParams.resize(at(controlIndex) + 1, -1);
    controlParams[at(controlIndex)] = paramIdx;
}
