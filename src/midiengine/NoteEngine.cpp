#include "NoteEngine.h"

#include "ControlZone.h"
#include "Engine.h"
#include "NoteEngineListener.h"
#include "NoteInAction.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "ViewManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Room reserved at construction so that the audio thread does not allocate for the lists.
constexpr size_t kInputQueueCapacity = 512;
constexpr size_t kHeldBackCapacity = 128;
constexpr size_t kOutgoingCapacity = 1024;
constexpr size_t kRequestCapacity = 256;
constexpr size_t kPlayingCapacity = 128;

constexpr int kMaxVelocity = 127;

bool validChannel(int channel) {
    return channel >= 1 && channel <= 16;
}
bool validKey(int key) {
    return key >= 0 && key <= 127;
}
bool validStep(int step) {
    return step >= 0 && step < NoteEngine::kSteps;
}
bool validKeyArea(int keyArea) {
    return keyArea >= 0 && keyArea < NoteEngine::kKeyAreas;
}
bool sendable(const NoteOutAction* action) {
    return validKey(action->key) && validChannel(action->channel);
}

// Stable and in place: the lists are short, and sorting must not allocate on the audio thread.
void sortByStart(std::vector<NoteOutAction*>& actions) {
    for (size_t i = 1; i < actions.size(); ++i) {
        NoteOutAction* action = actions[i];
        size_t j = i;
        for (; j > 0 && actions[j - 1]->start > action->start; --j)
            actions[j] = actions[j - 1];
        actions[j] = action;
    }
}

} // namespace

NoteEngine::NoteEngine(Engine* engine)
    : engine(engine), actionPool(kActionPoolSize), eventPool(kEventPoolSize) {
    engine->noteEngine = this;
    pending.reserve(kInputQueueCapacity);
    staging.reserve(kInputQueueCapacity);
    for (std::vector<NoteInAction*>& waiting : preActions)
        waiting.reserve(kHeldBackCapacity);
    pendingReleases.reserve(kInputQueueCapacity);
    outgoing.reserve(kOutgoingCapacity);
    for (int channel = 0; channel < kChannelRows; ++channel) {
        playingNotes[channel].reserve(kPlayingCapacity);
        startRequests[channel].reserve(kRequestCapacity);
        stopRequests[channel].reserve(kRequestCapacity);
    }
}

NoteEngine::~NoteEngine() {
    releaseAll(pending);
    releaseAll(staging);
    for (std::vector<NoteInAction*>& waiting : preActions)
        releaseAll(waiting);
    for (NoteOutAction* action : outgoing)
        deleteAction(action);
    for (int channel = 0; channel < kChannelRows; ++channel) {
        for (NoteOutAction* action : startRequests[channel])
            deleteAction(action);
        for (NoteOutAction* action : stopRequests[channel])
            deleteAction(action);
    }
}

// Audio thread. Null when the pool is exhausted (see FixedPool): the caller goes without.
NoteOutAction* NoteEngine::makeAction() {
    NoteOutAction* action = actionPool.take();
    if (action) *action = NoteOutAction();
    return action;
}

// Audio thread. A record the pool does not own (made by a caller outside the engine) is freed.
void NoteEngine::deleteAction(NoteOutAction* action) {
    if (action && !actionPool.give(action)) delete action;
}

int NoteEngine::actionsInUse() const {
    return actionPool.inUse();
}

// MIDI input. Like the output actions, input events come from a pool; null when it is exhausted.
NoteInAction* NoteEngine::makeEvent(int type, int channel, int key, int velocity, int sampleOffset) {
    NoteInAction* event = eventPool.take();
    if (!event) return nullptr;
    *event = NoteInAction();
    event->type = type;
    event->channel = channel;
    event->key = key;
    event->velocity = velocity;
    event->offset = sampleOffset;
    event->queuedOffset = sampleOffset;
    return event;
}

void NoteEngine::releaseEvent(NoteInAction* event) {
    if (event && !eventPool.give(event)) delete event;
}

void NoteEngine::releaseAll(std::vector<NoteInAction*>& events) {
    for (NoteInAction* event : events)
        releaseEvent(event);
    events.clear();
}

int NoteEngine::eventsInUse() const {
    return eventPool.inUse();
}

// The acceptance test of key area u for an event; with omni the event takes the key area's channel.
// Hold bypass keeps new notes from a holding key area; a note-off still reaches it, since the
// key it releases may have been pressed before the bypass (a note passed through by the bypass
// has its note-off passed through before this test is made).
PatternEngine* NoteEngine::acceptingKeyArea(int keyArea, int& channel, int key, bool omni,
                                            bool noteOn) const {
    PatternEngine* area = engine->patternManager->getPattern(keyArea);
    if (!area) return nullptr;
    if (omni) channel = area->inputChannel;
    const bool bypassed = noteOn && area->holdOn && area->holdBypass;
    const bool accepts = area->active && validChannel(channel) && area->inputChannel == channel &&
                         area->lowKey <= key && area->highKey >= key && !bypassed;
    return accepts ? area : nullptr;
}

int NoteEngine::addNote(int channel, int key, int velocity, int sampleOffset, int* hits, bool omni) {
    if (!validKey(key) || !validChannel(channel)) return 0;
    velocity = std::clamp(velocity, 0, kMaxVelocity);
    sampleOffset = std::max(0, sampleOffset);
    int unusedHits[kKeyAreas];
    if (!hits) hits = unusedHits;

    const int inputChannel = channel;
    const ControlZone* zone = engine->controlZone;
    if (zone->enabled && key <= zone->highKey) {
        NoteInAction* event = makeEvent(NoteInAction::kNoteOn, channel, key, velocity, sampleOffset);
        if (!event) return 1;
        std::fill(event->hits, event->hits + kKeyAreas, 1);
        event->forControlZone = true;
        staging.push_back(event);
        passedThrough[inputChannel][key] = false;
        return 1;
    }

    // A note held back by a key area's note-count gate is claimed too: passed through, its
    // note-on would sound at the receiver while its note-off, once the gate opened, went to the
    // key area.
    bool claimed = false;
    for (int u = 0; u < kKeyAreas; ++u) {
        PatternEngine* area = acceptingKeyArea(u, channel, key, omni, true);
        if (!area) continue;
        NoteInAction* event = makeEvent(NoteInAction::kNoteOn, channel, key, velocity, sampleOffset);
        if (!event) continue;
        if (area->getNoteCount() > 0) {
            event->hits[u] = 1;
            hits[u] = 1;
            staging.push_back(event);
            adoptWaitingNoteOff(event, u);
        } else if (static_cast<int>(preActions[u].size()) + 1 >= area->arpOnNoteCount) {
            // Enough keys are down: the held-back notes go to the key area now, this one in time.
            hits[u] = 1;
            releaseHeldBackNotes(u, sampleOffset);
            released[u] = true;
            event->hits[u] = 1;
            staging.push_back(event);
            adoptWaitingNoteOff(event, u);
        } else {
            event->hits[u] = -1;
            preActions[u].push_back(event);
        }
        claimed = true;
    }
    passedThrough[inputChannel][key] = !claimed;
    return claimed ? 2 : 0;
}

// The held-back notes reach the key area at once; their copies only count them as held when due.
void NoteEngine::releaseHeldBackNotes(int keyArea, int sampleOffset) {
    for (NoteInAction* waiting : preActions[keyArea]) {
        pending.push_back(waiting);
        if (listener)
            listener->addNote(-1.0, sampleOffset, waiting->key, waiting->velocity, waiting->channel, keyArea);
    }
    preActions[keyArea].clear();
}

bool NoteEngine::forgetHeldBackNote(int keyArea, int key) {
    std::vector<NoteInAction*>& waiting = preActions[keyArea];
    const size_t before = waiting.size();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [this, key](NoteInAction* event) {
                                     if (event->key != key) return false;
                                     releaseEvent(event);
                                     return true;
                                 }),
                  waiting.end());
    return waiting.size() != before;
}

bool NoteEngine::stagingHasChannel(int channel) const {
    return std::any_of(staging.begin(), staging.end(), [channel](const NoteInAction* event) {
        return event->channel == channel && !event->waitsForNoteOn;
    });
}

// A note-on for key area u was staged: a note-off of its key that came earlier but lies at or
// after it in the block ends it, as if the host had sent the two in offset order. The note-off
// moves behind the note-on, so that at one sample the note-on is delivered first.
void NoteEngine::adoptWaitingNoteOff(const NoteInAction* noteOn, int keyArea) {
    for (size_t i = 0; i < staging.size(); ++i) {
        NoteInAction* event = staging[i];
        if (!event->waitsForNoteOn || event->key != noteOn->key || event->channel != noteOn->channel ||
            event->hits[keyArea] != 1 || event->offset < noteOn->offset)
            continue;
        event->waitsForNoteOn = false;
        staging.erase(staging.begin() + static_cast<std::ptrdiff_t>(i));
        staging.push_back(event);
        return;
    }
}

bool NoteEngine::removeNote(int channel, int key, int sampleOffset, bool omni) {
    if (!validKey(key) || !validChannel(channel)) return false;
    sampleOffset = std::max(0, sampleOffset);

    // A zone key's note-off is dropped; but a key that a key area took while the zone was off
    // is still held there, and only its note-off releases it.
    const ControlZone* zone = engine->controlZone;
    if (zone->enabled && key <= zone->highKey && held[channel][key] <= 0) return false;
    // Its note-on was passed through: so is its note-off, whatever the key areas do meanwhile
    // (switched on, hold bypass switched off), or the receiver's note would hang. A key area
    // that took an earlier note-on of the key (the key struck again while hold bypass was on)
    // still gets the note-off, or it would hold the key for good.
    const bool passed = passedThrough[channel][key];
    passedThrough[channel][key] = false;

    bool queued = false;
    for (int u = 0; u < kKeyAreas; ++u) {
        PatternEngine* area = acceptingKeyArea(u, channel, key, omni, false);
        if (!area) continue;
        if (passed && heldByKeyArea[u][area->inputChannel][key] <= 0) continue;
        // A key held back by the note-count gate is forgotten (its note-on was claimed, so is
        // its note-off); the gate then needs one more key.
        if (forgetHeldBackNote(u, key)) {
            queued = true;
            continue;
        }
        NoteInAction* noteOff = makeEvent(NoteInAction::kNoteOff, channel, key, kMaxVelocity, sampleOffset);
        if (!noteOff) continue;
        noteOff->hits[u] = 1;
        if (area->getNoteCount() <= 0 && !stagingHasChannel(area->inputChannel)) {
            // Nothing to release yet; a note-on of the key may still come for this block with an
            // earlier offset (a host that does not order its events), which this note-off ends.
            noteOff->waitsForNoteOn = true;
            staging.push_back(noteOff);
            continue;
        }
        queueNoteOff(noteOff, u);
        queued = true;
    }
    return queued && !passed;
}

void NoteEngine::queueNoteOff(NoteInAction* noteOff, int keyArea) {
    // A key latched by hold is counted but up, and a held-back note let through is down but not
    // yet counted: for both, as for a key not yet pressed, the note-off ends a note-on of the key
    // queued for this block.
    const PatternEngine* area = engine->patternManager->getPattern(keyArea);
    if (heldByKeyArea[keyArea][noteOff->channel][noteOff->key] < 1 ||
        !area->isKeyDown(noteOff->channel, noteOff->key)) {
        // Its note-on may still be queued: release the key no earlier than it starts, right behind it.
        for (const std::vector<NoteInAction*>* list : {&pending, &staging}) {
            for (const NoteInAction* event : *list) {
                if (event->type == NoteInAction::kNoteOn && event->key == noteOff->key &&
                    event->channel == noteOff->channel && event->hits[keyArea] != 0 &&
                    event->offset > noteOff->offset) {
                    noteOff->offset = event->offset;
                    noteOff->queuedOffset = event->queuedOffset;
                }
            }
        }
        staging.push_back(noteOff);
        return;
    }
    // Ahead of what is staged at its sample, but never ahead of an event of its own key that came
    // before it: a note-on of the key staged at the same sample would otherwise be delivered after
    // this note-off and leave the key down with no note-off to come.
    size_t insertAt = 0;
    for (size_t i = 0; i < staging.size(); ++i) {
        const NoteInAction* event = staging[i];
        const bool earlierNoteOff =
            event->type == NoteInAction::kNoteOff && static_cast<int>(event->offset) < noteOff->offset;
        const bool sameKey =
            event->key == noteOff->key && event->channel == noteOff->channel && event->hits[keyArea] != 0;
        if (earlierNoteOff || sameKey) insertAt = i + 1;
    }
    staging.insert(staging.begin() + static_cast<std::ptrdiff_t>(insertAt), noteOff);
}

// Audio thread: start of a block.
bool NoteEngine::preProcess(double) {
    for (NoteInAction* event : staging) {
        if (event->waitsForNoteOn)
            releaseEvent(event);
        else
            pending.push_back(event);
    }
    staging.clear();
    if (heldTotal > 0 && idle) {
        idle = false;
        return true;
    }
    return false;
}

// Audio thread: every event of the block falls due inside it, even one a host placed outside.
void NoteEngine::limitPendingOffsets(int frames) {
    if (frames < 1) return;
    const double last = frames - 1;
    for (NoteInAction* event : pending) {
        event->offset = std::clamp(event->offset, 0.0, last);
        event->queuedOffset = std::clamp(event->queuedOffset, 0.0, last);
    }
}

// Audio thread: delivers what is due and returns the length of the next piece, which ends at the
// next queued event (each event reaches the listener at its own sample).
int NoteEngine::processNotes(double samplePosition, double frames, double) {
    if (pending.empty()) return static_cast<int>(frames);
    if (postProcessNotes(samplePosition)) {
        for (NoteInAction* event : pending)
            event->offset -= 1.0;
        return 1;
    }
    double next = pending.front()->offset;
    for (const NoteInAction* event : pending)
        next = std::min(next, event->offset);
    const int length = static_cast<int>(next > frames ? frames : next);
    for (NoteInAction* event : pending)
        event->offset -= length;
    return length;
}

// Audio thread: delivers every due event in queue order.
bool NoteEngine::postProcessNotes(double samplePosition) {
    bool delivered = false;
    size_t kept = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        NoteInAction* event = pending[i];
        if (event->offset > 0.0) {
            pending[kept++] = event;
            continue;
        }
        deliver(event, samplePosition);
        releaseEvent(event);
        delivered = true;
    }
    pending.resize(kept);
    return delivered;
}

void NoteEngine::deliver(NoteInAction* event, double samplePosition) {
    const int channel = event->channel;
    const int key = event->key;
    if (event->type == NoteInAction::kNoteOn) {
        ControlZone* zone = engine->controlZone;
        if (event->forControlZone) {
            // Queued for the zone: if the zone was switched off meanwhile, nobody takes it, and
            // nothing will release it, so it is not counted.
            zone->incomingNote(key, channel);
        } else if (!zone->incomingNote(key, channel)) {
            if (listener)
                listener->addNote(samplePosition, event->queuedOffset, key, event->velocity, channel,
                                  event->hits);
            // The listener clears the flag of a key area that did not take the note (switched
            // off since the note was queued): a note nobody took is not counted, as no note-off
            // would release it.
            for (int u = 0; u < kKeyAreas; ++u)
                if (event->hits[u] != 0 && !keepReleasedKey(u, channel, key)) countHeld(u, channel, key);
        }
    } else if (listener) {
        // Offered whatever the key's count says: the count is shared by the key areas of the
        // channel, and a key area that holds the key must get its note-off even when another
        // one's hold logic already let the count go. A key area that does not hold the key
        // ignores it.
        listener->removeNote(samplePosition, event->queuedOffset, key, event->velocity, channel, event->hits);
        for (int u = 0; u < kKeyAreas; ++u) {
            if (event->hits[u] != 1) continue;
            PendingNote release;
            release.key = key;
            release.channel = channel;
            release.keyArea = u;
            pendingReleases.push_back(release);
        }
    }
    int shownChannel = channel;
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &shownChannel);
}

// A key struck again in the piece whose note-off released it keeps the count that release was
// about to lower.
bool NoteEngine::keepReleasedKey(int keyArea, int channel, int key) {
    for (PendingNote& release : pendingReleases) {
        if (!release.active || release.keyArea != keyArea || release.channel != channel || release.key != key)
            continue;
        release.active = false;
        return true;
    }
    return false;
}

// A key is down or up in a key area: struck again while down it is not counted twice, since the
// key area takes one note-off as its release.
void NoteEngine::countHeld(int keyArea, int channel, int key) {
    int& count = heldByKeyArea[keyArea][channel][key];
    if (count >= 1) return;
    ++count;
    ++held[channel][key];
    ++heldTotal;
}

void NoteEngine::releaseHeld(int keyArea, int channel, int key) {
    int& count = heldByKeyArea[keyArea][channel][key];
    if (count <= 0) return;
    --count;
    if (held[channel][key] > 0) --held[channel][key];
    if (heldTotal > 0) --heldTotal;
}

void NoteEngine::addHoldModeNote(int channel, int key, int keyArea) {
    if (!validChannel(channel) || !validKey(key) || !validKeyArea(keyArea) ||
        heldByKeyArea[keyArea][channel][key] >= 1)
        return;
    countHeld(keyArea, channel, key);
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &channel);
}

void NoteEngine::removeHoldModeNote(int channel, int key, int keyArea) {
    if (!validChannel(channel) || !validKey(key) || !validKeyArea(keyArea) ||
        heldByKeyArea[keyArea][channel][key] <= 0)
        return;
    releaseHeld(keyArea, channel, key);
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &channel);
}

// Audio thread, after each piece: the releases of the piece lower the held counts.
void NoteEngine::postProcessOutgoingNotes() {
    for (PendingNote& release : pendingReleases) {
        if (!release.active) continue;
        releaseHeld(release.keyArea, release.channel, release.key);
        release.active = false;
        engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &release.channel);
    }
    pendingReleases.clear();

    // Every count is kept at 0 or above as it is lowered, so no repair pass over the table is needed.
    for (int channel = 1; channel < kChannelRows; ++channel)
        if (!stopRequests[channel].empty() || !startRequests[channel].empty()) resolveRequests(channel);
    requestsInPiece = 0;
}

// Audio thread: the requests of one output channel in the order they happen, stops first at the
// same sample. A note that starts and stops within one piece is thus listed on, then off, and a
// stop followed by a start of the same note at the same sample is merged into one sounding note.
// A start resolved early by the stop that ends it is taken out of the list (left null).
void NoteEngine::resolveRequests(int channel) {
    std::vector<NoteOutAction*>& stops = stopRequests[channel];
    std::vector<NoteOutAction*>& starts = startRequests[channel];
    sortByStart(stops);
    sortByStart(starts);
    size_t nextStop = 0;
    size_t nextStart = 0;
    while (nextStop < stops.size() || nextStart < starts.size()) {
        const bool stopFirst =
            nextStart == starts.size() || (nextStop < stops.size() && starts[nextStart] &&
                                           stops[nextStop]->start <= starts[nextStart]->start);
        if (stopFirst) {
            NoteOutAction* stop = stops[nextStop++];
            resolveStop(stop, starts, nextStart);
        } else if (NoteOutAction* start = starts[nextStart++]) {
            resolveStart(start);
        }
    }
    stops.clear();
    starts.clear();
}

void NoteEngine::resolveStop(NoteOutAction* stop, std::vector<NoteOutAction*>& starts,
                             size_t firstUnresolved) {
    if (stop->rest) {
        deleteAction(stop);
        return;
    }
    int& count = playCount[stop->channel][stop->key][stop->step];
    if (count > 1) {
        // Another start of the same note still holds it.
        --count;
        deleteAction(stop);
        return;
    }
    const double stopSample = std::floor(stop->start);
    for (size_t i = firstUnresolved; i < starts.size(); ++i) {
        NoteOutAction* start = starts[i];
        if (!start) continue;
        if (start->start > stopSample) break;
        if (start->key != stop->key || start->step != stop->step || start->rest) continue;
        if (count > 0) {
            // The note keeps sounding and now belongs to the new start.
            start->sendNoteOn = false;
            --count;
            deleteAction(stop);
            return;
        }
        if (start->requestOrder < stop->requestOrder) {
            // A note that ends at the sample it starts: its note-on goes out first.
            resolveStart(start);
            starts[i] = nullptr;
        }
        break;
    }
    sendStop(stop);
    if (count > 0) --count;
}

void NoteEngine::resolveStart(NoteOutAction* start) {
    if (start->rest) {
        deleteAction(start);
        return;
    }
    int& count = playCount[start->channel][start->key][start->step];
    const bool sounds = count < 1 && start->sendNoteOn;
    if (sounds) startNote(start);
    ++count;
    if (!sounds) deleteAction(start);
}

bool NoteEngine::removePlayingNote(int channel, int key) {
    std::vector<PlayingNoteEngineNote>& playing = playingNotes[channel];
    auto entry = std::find_if(playing.begin(), playing.end(),
                              [key](const PlayingNoteEngineNote& note) { return note.key == key; });
    if (entry == playing.end()) return false;
    playing.erase(entry);
    return true;
}

// The stop goes out: its playing entry is removed and the editor told. Without a playing entry
// the key does not sound on that channel (two key areas playing it as one note both stop it, a
// key area is switched off while its stop still waits): a note-off would only cut the key when
// it sounds again, or a note the controller passed through to that channel.
void NoteEngine::sendStop(NoteOutAction* stop) {
    if (!removePlayingNote(stop->channel, stop->key)) {
        deleteAction(stop);
        return;
    }
    stop->type = NoteOutAction::kStop;
    outgoing.push_back(stop);
    engine->viewManager->viewEvent(ViewManager::kRemovePlayingNote, stop);
}

// A stop the note engine makes itself: velocity 127 at the block start, no step.
void NoteEngine::appendEngineStop(int channel, int key, int keyArea) {
    NoteOutAction* stop = makeAction();
    if (!stop) return;
    stop->key = key;
    stop->velocity = kMaxVelocity;
    stop->start = 0.0;
    stop->requestedStart = 0.0;
    stop->type = NoteOutAction::kStop;
    stop->channel = channel;
    stop->keyArea = keyArea;
    stop->step = -1;
    stop->sendNoteOn = true;
    outgoing.push_back(stop);
}

void NoteEngine::clearCounts(int channel, int key) {
    std::fill(playCount[channel][key], playCount[channel][key] + kSteps, 0);
}

// Audio thread. Requests for keys or channels outside MIDI are dropped here, before any table is
// indexed. A start must name its step, because notes are counted per step.
void NoteEngine::requestStartNote(NoteOutAction* action) {
    if (!action) return;
    if (!sendable(action) || (!action->rest && !validStep(action->step))) {
        deleteAction(action);
        return;
    }
    action->requestOrder = requestsInPiece++;
    startRequests[action->channel].push_back(action);
}

// Audio thread. A stop without a step cannot be counted: it stops its note at once.
void NoteEngine::requestStopNote(NoteOutAction* action) {
    if (!action) return;
    if (!sendable(action)) {
        deleteAction(action);
        return;
    }
    if (!action->rest && !validStep(action->step)) {
        forceStopNote(action);
        return;
    }
    action->requestOrder = requestsInPiece++;
    stopRequests[action->channel].push_back(action);
}

// Audio thread.
void NoteEngine::startNote(NoteOutAction* action) {
    if (!sendable(action)) {
        deleteAction(action);
        return;
    }
    if (validKeyArea(action->keyArea) && released[action->keyArea]) {
        // Notes still waiting behind the key area's note-count gate are forgotten; they never
        // sounded, so no stop is made for them.
        releaseAll(preActions[action->keyArea]);
        released[action->keyArea] = false;
    }
    action->type = NoteOutAction::kStart;
    PlayingNoteEngineNote playing;
    playing.keyArea = action->keyArea;
    playing.key = action->key;
    playingNotes[action->channel].push_back(playing);
    outgoing.push_back(action);
    if (!action->sendOnlyCC && !action->rest)
        engine->viewManager->viewEvent(ViewManager::kShowPlayingNote, action);
}

// Audio thread.
void NoteEngine::stopNote(NoteOutAction* action) {
    if (!action) return;
    if (!sendable(action)) {
        deleteAction(action);
        return;
    }
    sendStop(action);
}

// Audio thread. A force stop without a step (the key areas' own) clears the note's count on
// every step, so that later starts of the key are not swallowed.
void NoteEngine::forceStopNote(NoteOutAction* action) {
    if (!action) return;
    if (!sendable(action)) {
        deleteAction(action);
        return;
    }
    if (validStep(action->step)) {
        int& count = playCount[action->channel][action->key][action->step];
        if (count > 0) --count;
    } else {
        clearCounts(action->channel, action->key);
    }
    sendStop(action);
}

// Audio thread: deletes the actions that were handed to the controller.
void NoteEngine::postProcess() {
    size_t kept = 0;
    for (NoteOutAction* action : outgoing) {
        const bool sent = action->type == NoteOutAction::kStart ? action->sentStart : action->sentStop;
        if (sent)
            deleteAction(action);
        else
            outgoing[kept++] = action;
    }
    outgoing.resize(kept);
}

// Audio thread: the stop sequence releases every key area and every held input note.
void NoteEngine::stop() {
    idle = true;
    if (listener) listener->lastNoteRemoved();
    for (std::vector<NoteInAction*>& waiting : preActions)
        releaseAll(waiting);
    PatternManager* manager = engine->patternManager;
    for (int u = 0; u < kKeyAreas; ++u)
        manager->getPattern(u)->stop(0);
    std::memset(playCount, 0, sizeof playCount);
    std::memset(held, 0, sizeof held);
    std::memset(heldByKeyArea, 0, sizeof heldByKeyArea);
    if (listener) listener->noteEngineStopped();
    heldTotal = 0;
    manager->stop();

    for (int channel = 1; channel < kChannelRows; ++channel) {
        for (NoteOutAction* stop : stopRequests[channel]) {
            if (stop->rest)
                deleteAction(stop); // a rest never sounded
            else
                sendStop(stop);
        }
        stopRequests[channel].clear();
        for (NoteOutAction* start : startRequests[channel])
            deleteAction(start);
        startRequests[channel].clear();
    }
    requestsInPiece = 0;
    for (int channel = 1; channel < kChannelRows; ++channel) {
        for (const PlayingNoteEngineNote& playing : playingNotes[channel])
            appendEngineStop(channel, playing.key, playing.keyArea);
        playingNotes[channel].clear();
    }
}

// Audio thread: all notes off. The controller has ended every note at the receiver (controller
// 123), so nothing of the old notes may stay behind to stop a new one later: the key areas stop,
// and every stop they leave, every queued request, sounding entry, count and held-back note is
// dropped without a note-off. The input events queued for the coming block stay: they are new.
void NoteEngine::reset() {
    heldTotal = 0;
    PatternManager* manager = engine->patternManager;
    for (int u = 0; u < kKeyAreas; ++u)
        manager->getPattern(u)->stop(0);
    std::memset(held, 0, sizeof held);
    std::memset(heldByKeyArea, 0, sizeof heldByKeyArea);
    if (listener) listener->lastNoteRemoved();

    for (NoteOutAction* action : outgoing)
        deleteAction(action);
    outgoing.clear();
    for (int channel = 1; channel < kChannelRows; ++channel) {
        for (NoteOutAction* action : startRequests[channel])
            deleteAction(action);
        startRequests[channel].clear();
        for (NoteOutAction* action : stopRequests[channel])
            deleteAction(action);
        stopRequests[channel].clear();
        playingNotes[channel].clear();
    }
    requestsInPiece = 0;
    std::memset(playCount, 0, sizeof playCount);
    pendingReleases.clear();
    for (int u = 0; u < kKeyAreas; ++u) {
        releaseAll(preActions[u]);
        released[u] = false;
    }
    engine->viewManager->viewEvent(ViewManager::kEmptyPlayingNotes, nullptr);
}

void NoteEngine::trackDisabled(int keyArea, int) {
    if (!validKeyArea(keyArea)) return;
    // Notes held back by its note-count gate are forgotten: their note-offs no longer reach the
    // key area, and let through when it is switched on again they would play with nobody
    // holding them.
    releaseAll(preActions[keyArea]);
    released[keyArea] = false;
    // Its own counts go, on every channel (its input channel may have changed); the other key
    // areas keep theirs.
    for (int channel = 1; channel < kChannelRows; ++channel)
        for (int key = 0; key < kKeys; ++key)
            while (heldByKeyArea[keyArea][channel][key] > 0)
                releaseHeld(keyArea, channel, key);
    for (int channel = 1; channel < kChannelRows; ++channel) {
        std::vector<PlayingNoteEngineNote>& playing = playingNotes[channel];
        size_t kept = 0;
        for (const PlayingNoteEngineNote& note : playing) {
            if (note.keyArea != keyArea) {
                playing[kept++] = note;
                continue;
            }
            appendEngineStop(channel, note.key, keyArea);
            // The note is gone: a later start of it must sound again.
            clearCounts(channel, note.key);
        }
        playing.resize(kept);
    }
}
