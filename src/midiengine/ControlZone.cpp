#include "ControlZone.h"

#include "Engine.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "ViewManager.h"

#include <cstddef>

namespace {

// Command ids: 1..9 toggle the step lanes 0..8, 10 and 11 step the presets back and forth,
// 12 toggles hold, 13 hold bypass, 14 is the panic, 15..30 select patterns 0..15.
constexpr int kFirstLaneCommand = 1;
constexpr int kLastLaneCommand = 9;
constexpr int kPreviousPresetCommand = 10;
constexpr int kNextPresetCommand = 11;
constexpr int kHoldCommand = 12;
constexpr int kHoldBypassCommand = 13;
constexpr int kPanicCommand = 14;
constexpr int kFirstPatternCommand = 15;
constexpr int kLastPatternCommand = 30;

// By default keys 12..23 carry the commands 1..12 and keys 24..35 select patterns 1 to 12.
constexpr int kFirstPatternKey = 24;

constexpr int kPatternsPerKeyArea = 12;

const char* const kLaneKeywords[] = {"order",     "chordmemory", "length", "gate", "accent",
                                     "transpose", "div",         "shift",  "seq"};

} // namespace

ControlZone::ControlZone(Engine* engine) : engine(engine), keyIds(kKeys) {
    for (int i = 0; i < kKeys; ++i) {
        const int key = kFirstKey + i;
        keyIds[i] =
            key < kFirstPatternKey ? kFirstLaneCommand + i : kFirstPatternCommand + (key - kFirstPatternKey);
    }
    // The two preset steps have no keyword here, so their keys have no name.
    for (int id = kFirstLaneCommand; id <= kLastLaneCommand; ++id)
        keywords[id] = kLaneKeywords[id - kFirstLaneCommand];
    keywords[kHoldCommand] = "hold";
    keywords[kHoldBypassCommand] = "holdbypass";
    keywords[kPanicCommand] = "panic";
    for (int id = kFirstPatternCommand; id <= kLastPatternCommand; ++id)
        keywords[id] = "pattern" + std::to_string(id - kFirstPatternCommand + 1);
}

// Audio thread.
int ControlZone::incomingNote(int key, int) {
    if (!enabled || key > highKey) return 0;
    if (key < lowKey || key < kFirstKey || key > kLastKey) return 1;
    const size_t slot = static_cast<size_t>(key - kFirstKey);
    const int id = slot < keyIds.size() ? keyIds[slot] : 0;
    ViewManager* views = engine->viewManager;
    if (id >= kFirstLaneCommand && id <= kLastLaneCommand) {
        int lane = id - kFirstLaneCommand;
        views->viewEvent(ViewManager::kToggleStepControl, &lane);
    } else if (id >= kFirstPatternCommand && id <= kLastPatternCommand) {
        int pattern = id - kFirstPatternCommand;
        views->viewEvent(ViewManager::kSelectPattern, &pattern);
    } else if (id == kPreviousPresetCommand) {
        views->viewEvent(ViewManager::kPreviousPreset, nullptr);
    } else if (id == kNextPresetCommand) {
        views->viewEvent(ViewManager::kNextPreset, nullptr);
    } else if (id == kHoldCommand) {
        views->viewEvent(ViewManager::kToggleHold, nullptr);
    } else if (id == kHoldBypassCommand) {
        views->viewEvent(ViewManager::kToggleHoldBypass, nullptr);
    } else if (id == kPanicCommand) {
        views->viewEvent(ViewManager::kAllNotesOff, nullptr);
    }
    return 1;
}

// Audio thread. Programs above 47 (or below 0) select nothing.
void ControlZone::changePatternViaProgramChange(int program) {
    if (program < 0 || program >= kPrograms) return;
    const int area = program / kPatternsPerKeyArea;
    int pattern = program % kPatternsPerKeyArea;
    PatternManager* manager = engine->patternManager;
    PatternEngine* keyArea = manager->getPattern(area);
    if (keyArea == nullptr) return;
    const int steps = sync;
    const int length = steps >= 1 ? steps : keyArea->getStepper()->getCurrentPatternLength();
    const bool pending = keyArea->setPendingPatternChange(pattern, length);
    // The editor follows: another key area, or a switch still to come, selects key area and
    // pattern; a switch made at once in the shown key area only selects the pattern.
    if (area != manager->currentKeyArea || pending) {
        int number = program;
        engine->viewManager->viewEvent(ViewManager::kSelectKeyAreaPattern, &number);
    } else {
        engine->viewManager->viewEvent(ViewManager::kSelectPattern, &pattern);
    }
}

// User-interface thread (the host's note-name query). The map is only read: an id without a
// keyword (including ids from the file outside 1..30) answers the empty name without adding
// an entry, so the query never allocates and never changes the map.
const std::string& ControlZone::getControlZoneControlNameForKey(int key) const {
    static const std::string noName;
    if (key < kFirstKey || key > kLastKey) return noName;
    const size_t slot = static_cast<size_t>(key - kFirstKey);
    if (slot >= keyIds.size()) return noName;
    auto found = keywords.find(keyIds[slot]);
    return found == keywords.end() ? noName : found->second;
}
