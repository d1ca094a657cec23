/*
 * Resets pooled step actions to an empty state with a new serial number, and keeps each action's
 * note as a copy inside the action rather than pointing at the caller's note.
 */
#include "StepperAction.h"

#include <atomic>

int StepperAction::takeId() {
    static std::atomic<unsigned> counter{0};
    // Kept non-negative when the counter wraps after 2^31 actions.
    return static_cast<int>(counter.fetch_add(1, std::memory_order_relaxed) & 0x7fffffffu);
}

StepperAction::StepperAction() {
    // Room for kMaxKeys keys, which the keys.clear() in reset and clearNote keeps.
    keys.reserve(kMaxKeys);
}

void StepperAction::reset() {
    startSample = 0.0;
    step = 0;
    keys.clear();
    started = false;
    noteLength = 1;
    swungStartSample = 0.0;
    offset = 0.0;
    note = nullptr;
    noteRecord = Note();
    kind = 0;
    startBeat = beat = endBeat = stopBeat = spanStart = spanEnd = 0.0;
    ratchet = false;
    ratchetIndex = 0;
    ratchetCount = 0;
    id = takeId();
}

Note* StepperAction::setNote(const Note& value) {
    noteRecord = value;
    // Points at this action's own record, which a later setNote overwrites in place.
    note = &noteRecord;
    return note;
}

void StepperAction::clearNote() {
    note = nullptr;
    keys.clear();
}
