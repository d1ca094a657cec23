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

// Stable and in place: the lists are short and almost always in order already, and sorting must
// not allocate on the audio thread.
template <typename T, typename Key> void sortStablyBy(std::vector<T*>& items, Key T::*key) {
    for (size_t i = 1; i < items.size(); ++i) {
        T* item = items[i];
        size_t j = i;
        for (; j > 0 && items[j - 1]->*key > item->*key; --j)
            items[j] = items[j - 1];
        items[j] = item;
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

// MIDI input. The note is only recorded here, with the key areas that accept it; what it does
// there (the note-count gate) is decided at the block start, in offset order (see preProcess).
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
    // key area. Only the key areas the gate will let it through to light up.
    bool claimed = false;
    for (int u = 0; u < kKeyAreas; ++u) {
        PatternEngine* area = acceptingKeyArea(u, channel, key, omni, true);
        if (!area) continue;
        NoteInAction* event = makeEvent(NoteInAction::kNoteOn, channel, key, velocity, sampleOffset);
        if (!event) continue;
        event->hits[u] = 1;
        if (area->getNoteCount() > 0 || waitingAtGate(u) + 1 >= area->arpOnNoteCount) hits[u] = 1;
        staging.push_back(event);
        claimed = true;
    }
    passedThrough[inputChannel][key] = !claimed;
    return claimed ? 2 : 0;
}

// The notes held back at key area u's gate, with those queued for it in this block.
int NoteEngine::waitingAtGate(int keyArea) const {
    int waiting = static_cast<int>(preActions[keyArea].size());
    for (const NoteInAction* event : staging)
        if (event->type == NoteInAction::kNoteOn && !event->forControlZone && event->hits[keyArea] == 1)
            ++waiting;
    return waiting;
}

// The held-back notes reach the key area at once; their copies count them as held at the sample
// where the gate opens (the offsets they came with may belong to an earlier block), so that a
// note-off after it in the block finds them counted.
void NoteEngine::releaseHeldBackNotes(int keyArea, int sampleOffset) {
    for (NoteInAction* waiting : preActions[keyArea]) {
        waiting->offset = sampleOffset;
        waiting->queuedOffset = sampleOffset;
        pending.push_back(waiting);
        if (listener)
            listener->addNote(-1.0, sampleOffset, waiting->key, waiting->velocity, waiting->channel, keyArea);
    }
    preActions[keyArea].clear();
}

// Forgets the notes held back at key area u's gate that the test picks; true when it forgot any.
template <typename Test> bool NoteEngine::forgetHeldBack(int keyArea, Test forget) {
    std::vector<NoteInAction*>& waiting = preActions[keyArea];
    const size_t before = waiting.size();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [this, &forget](NoteInAction* event) {
                                     if (!forget(event)) return false;
                                     releaseEvent(event);
                                     return true;
                                 }),
                  waiting.end());
    return waiting.size() != before;
}

void NoteEngine::forgetHeldBackNotesOutside(int keyArea, int channel, int lowKey, int highKey) {
    if (!validKeyArea(keyArea)) return;
    forgetHeldBack(keyArea, [=](const NoteInAction* event) {
        return event->channel != channel || event->key < lowKey || event->key > highKey;
    });
}

bool NoteEngine::forgetHeldBackNote(int keyArea, int key) {
    return forgetHeldBack(keyArea, [key](const NoteInAction* event) { return event->key == key; });
}

// MIDI input. Recorded for every key area that accepts it; at the block start it releases the
// key there if the key is down then, or struck earlier in the block (see preProcess).
bool NoteEngine::removeNote(int channel, int key, int sampleOffset, bool omni) {
    if (!validKey(key) || !validChannel(channel)) return false;
    sampleOffset = std::max(0, sampleOffset);

    // A zone key's note-off is dropped; but a key that a key area took while the zone was off
    // is still held there (or waits at its note-count gate), and only its note-off releases it.
    const ControlZone* zone = engine->controlZone;
    if (zone->enabled && key <= zone->highKey && !keyAreasMayHold(channel, key)) return false;
    // Its note-on was passed through: so is its note-off, whatever the key areas do meanwhile
    // (switched on, hold bypass switched off), or the receiver's note would hang. The key areas
    // still get it: one that took an earlier strike of the key (struck again while hold bypass
    // was on), or a strike in this block that came in after this note-off, is released by it.
    const bool passed = passedThrough[channel][key];
    passedThrough[channel][key] = false;

    bool claimed = false;
    for (int u = 0; u < kKeyAreas; ++u) {
        PatternEngine* area = acceptingKeyArea(u, channel, key, omni, false);
        if (!area) continue;
        // A key the key area does not hold and has not been given (a key passed through while
        // it was off or bypassed, or never pressed) is no business of it: the controller passes
        // the note-off on.
        if (mayHoldKey(u, area, channel, key)) claimed = true;
        NoteInAction* noteOff = makeEvent(NoteInAction::kNoteOff, channel, key, kMaxVelocity, sampleOffset);
        if (!noteOff) continue;
        noteOff->hits[u] = 1;
        staging.push_back(noteOff);
    }
    return claimed && !passed;
}

// Whether key area u holds the key on the channel, holds it back at its gate, or has a note-on of
// it queued for this block.
bool NoteEngine::mayHoldKey(int keyArea, const PatternEngine* area, int channel, int key) const {
    if (area->isKeyDown(channel, key) || heldByKeyArea[keyArea][channel][key] > 0) return true;
    for (const NoteInAction* event : preActions[keyArea])
        if (event->key == key && event->channel == channel) return true;
    for (const NoteInAction* event : staging)
        if (event->type == NoteInAction::kNoteOn && event->hits[keyArea] == 1 && event->key == key &&
            event->channel == channel && !event->forControlZone)
            return true;
    return false;
}

// Whether any key area holds the key on the channel, holds it back at its gate, or has a note-on
// of it queued for this block.
bool NoteEngine::keyAreasMayHold(int channel, int key) const {
    auto isKey = [channel, key](const NoteInAction* event) {
        return event->type == NoteInAction::kNoteOn && !event->forControlZone && event->key == key &&
               event->channel == channel;
    };
    if (held[channel][key] > 0 || std::any_of(staging.begin(), staging.end(), isKey)) return true;
    for (const std::vector<NoteInAction*>& waiting : preActions)
        if (std::any_of(waiting.begin(), waiting.end(), isKey)) return true;
    return false;
}

// Audio thread: start of a block. The events queued since the last block act as if the host had
// handed them over in offset order (in arrival order at one sample), whatever order they came
// in: each is placed in the block's queue, held back or let through by a note-count gate, or
// dropped, in that order.
bool NoteEngine::preProcess(double) {
    sortStablyBy(staging, &NoteInAction::offset);
    for (NoteInAction* event : staging) {
        if (event->forControlZone)
            pending.push_back(event);
        else if (event->type == NoteInAction::kNoteOn)
            queueNoteOn(event);
        else
            queueNoteOff(event);
    }
    staging.clear();
    if (heldTotal > 0 && idle) {
        idle = false;
        return true;
    }
    return false;
}

int NoteEngine::keyAreaOf(const NoteInAction* event) {
    for (int u = 0; u < kKeyAreas; ++u)
        if (event->hits[u] == 1) return u;
    return -1;
}

// A note-on for one key area, at the block start. A key area that holds notes takes it at its
// sample; otherwise its note-count gate holds it back, or opens and lets the held-back notes in
// at once with it. A key area switched off since the note came takes nothing.
void NoteEngine::queueNoteOn(NoteInAction* event) {
    const int u = keyAreaOf(event);
    PatternEngine* area = u >= 0 ? engine->patternManager->getPattern(u) : nullptr;
    if (!area || !area->active) {
        releaseEvent(event);
        return;
    }
    if (area->getNoteCount() > 0) {
        pending.push_back(event);
    } else if (static_cast<int>(preActions[u].size()) + 1 >= area->arpOnNoteCount) {
        // Enough keys are down: the held-back notes go to the key area now, this one in time.
        releaseHeldBackNotes(u, static_cast<int>(event->queuedOffset));
        released[u] = true;
        pending.push_back(event);
    } else {
        event->hits[u] = -1;
        preActions[u].push_back(event);
    }
}

// A note-off for one key area, at the block start: a key held back at the gate is forgotten (the
// gate then needs one more key); a key that is down, or struck earlier in the block, is released
// at the note-off's sample; anything else has nothing to release.
void NoteEngine::queueNoteOff(NoteInAction* event) {
    const int u = keyAreaOf(event);
    const PatternEngine* area = u >= 0 ? engine->patternManager->getPattern(u) : nullptr;
    if (!area || forgetHeldBackNote(u, event->key)) {
        releaseEvent(event);
        return;
    }
    bool struck = area->isKeyDown(event->channel, event->key);
    for (const NoteInAction* queued : pending)
        struck = struck || (queued->type == NoteInAction::kNoteOn && queued->hits[u] == 1 &&
                            queued->key == event->key && queued->channel == event->channel);
    if (struck)
        pending.push_back(event);
    else
        releaseEvent(event);
}

// Audio thread, before preProcess: every event of the block falls due inside it, even one a host
// placed outside, and preProcess orders them by that sample (a note-on placed after the block
// falls due at its last sample, in arrival order with whatever else falls due there).
void NoteEngine::limitPendingOffsets(int frames) {
    if (frames < 1) return;
    const double last = frames - 1;
    for (std::vector<NoteInAction*>* events : {&staging, &pending}) {
        for (NoteInAction* event : *events) {
            event->offset = std::clamp(event->offset, 0.0, last);
            event->queuedOffset = std::clamp(event->queuedOffset, 0.0, last);
        }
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
        // A held-back note let through by its gate is already the key area's (it came while the
        // zone was off), so the zone, switched on since, does not take it: it is counted.
        const bool heldBack = std::find(event->hits, event->hits + kKeyAreas, -1) != event->hits + kKeyAreas;
        if (event->forControlZone) {
            // Queued for the zone: if the zone was switched off meanwhile, nobody takes it, and
            // nothing will release it, so it is not counted.
            zone->incomingNote(key, channel);
        } else if (heldBack || !zone->incomingNote(key, channel)) {
            if (listener)
                listener->addNote(samplePosition, event->queuedOffset, key, event->velocity, channel,
                                  event->hits);
            // The listener clears the flag of a key area that did not take the note (switched
            // off since the note was queued): a note nobody took is not counted, as no note-off
            // would release it.
            for (int u = 0; u < kKeyAreas; ++u)
                if (event->hits[u] != 0 && !keepReleasedKey(u, key)) countHeld(u, channel, key);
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
bool NoteEngine::keepReleasedKey(int keyArea, int key) {
    for (PendingNote& release : pendingReleases) {
        if (!release.active || release.keyArea != keyArea || release.key != key) continue;
        release.active = false;
        return true;
    }
    return false;
}

// A key area holds a key or does not, as its note list does: struck again while held (also on
// another channel, after the key area's input channel changed) the key is not counted twice,
// since the key area lets it go once. The count stays on the channel the key was first taken on.
void NoteEngine::countHeld(int keyArea, int channel, int key) {
    int& countedChannel = countedOn[keyArea][key];
    if (countedChannel != 0) return;
    countedChannel = channel;
    ++heldByKeyArea[keyArea][channel][key];
    ++held[channel][key];
    ++heldTotal;
}

// Whatever channel the release names, the key area's count of the key goes.
void NoteEngine::releaseHeld(int keyArea, int key) {
    int& countedChannel = countedOn[keyArea][key];
    if (countedChannel == 0) return;
    const int channel = countedChannel;
    countedChannel = 0;
    if (heldByKeyArea[keyArea][channel][key] > 0) --heldByKeyArea[keyArea][channel][key];
    if (held[channel][key] > 0) --held[channel][key];
    if (heldTotal > 0) --heldTotal;
}

void NoteEngine::addHoldModeNote(int channel, int key, int keyArea) {
    if (!validChannel(channel) || !validKey(key) || !validKeyArea(keyArea) || countedOn[keyArea][key] != 0)
        return;
    countHeld(keyArea, channel, key);
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &channel);
}

void NoteEngine::removeHoldModeNote(int channel, int key, int keyArea) {
    if (!validChannel(channel) || !validKey(key) || !validKeyArea(keyArea) || countedOn[keyArea][key] == 0)
        return;
    releaseHeld(keyArea, key);
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &channel);
}

// Audio thread, after each piece: the releases of the piece lower the held counts.
void NoteEngine::postProcessOutgoingNotes() {
    for (PendingNote& release : pendingReleases) {
        if (!release.active) continue;
        releaseHeld(release.keyArea, release.key);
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
    sortStablyBy(stops, &NoteOutAction::start);
    sortStablyBy(starts, &NoteOutAction::start);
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
    std::memset(countedOn, 0, sizeof countedOn);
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
    std::memset(countedOn, 0, sizeof countedOn);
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
    // Its own counts go, whatever channel they were taken on; the other key areas keep theirs.
    for (int key = 0; key < kKeys; ++key)
        releaseHeld(keyArea, key);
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
