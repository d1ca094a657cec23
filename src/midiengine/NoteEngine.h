// The note engine: takes the input notes in with their sample offsets and hands each one to the
// application object exactly at its sample; collects the key areas' output notes, counts the
// notes that sound and lists what the processor hands to the controller.
#pragma once

#include "Dimensions.h"

#include "FixedPool.h"
#include "NoteInAction.h"
#include "NoteOutAction.h"
#include "PendingNote.h"
#include "PlayingNoteEngineNote.h"

#include <memory>
#include <vector>

class Engine;
class NoteEngineListener;
class PatternEngine;

class NoteEngine {
public:
    static constexpr int kChannelRows = Dimensions::kChannels + 1; // MIDI channels 1..16; row 0 is unused
    static constexpr int kKeys = Dimensions::kKeys;
    static constexpr int kKeyAreas = Dimensions::kKeyAreas;
    static constexpr int kSteps = Dimensions::kSteps;
    // Output actions preallocated per instance; far more than the four key areas request at once.
    static constexpr int kActionPoolSize = 2048;
    // Input events preallocated per instance: more than a host queues before one block.
    static constexpr int kEventPoolSize = 1024;

    explicit NoteEngine(Engine* engine);
    ~NoteEngine();
    NoteEngine(const NoteEngine&) = delete;
    NoteEngine& operator=(const NoteEngine&) = delete;

    void setListener(NoteEngineListener* noteListener) { listener = noteListener; }

    // MIDI input (inside the host's process call): queue a note-on. Returns 1 when the control
    // zone took the key, 2 when a key area accepted it (to play, or to hold back at its
    // note-count gate), 0 otherwise; hits[i] is set to 1 for every key area i whose gate lets it
    // through as things stand.
    int addNote(int channel, int key, int velocity, int sampleOffset, int* hits, bool omni);
    // MIDI input: queue a note-off; true when a key area claimed it (it holds the key, holds it
    // back or has a note-on of it queued). False, so that the controller passes it through, for
    // a key no key area holds and for a key whose note-on was passed through.
    bool removeNote(int channel, int key, int sampleOffset, bool omni);

    // Audio thread, called by the processor. A block's input events act as if they had come in
    // offset order (in arrival order at one sample), whatever order the host handed them over
    // in: limitPendingOffsets brings every offset inside the block, then preProcess places them.
    void limitPendingOffsets(int frames);
    bool preProcess(double samplePosition);
    int processNotes(double samplePosition, double frames, double loopEnd);
    bool postProcessNotes(double samplePosition);
    void postProcessOutgoingNotes();
    void postProcess();
    void stop();

    // Audio thread: a key area's hold logic keeps a released key counted, and lets it go. Each
    // key area has its own count of a key, so none can release another's; it counts a key once,
    // on the channel it took it on, and lets it go whatever channel the release names.
    void addHoldModeNote(int channel, int key, int keyArea);
    void removeHoldModeNote(int channel, int key, int keyArea);
    // Audio thread, when a key area's routing changed: the keys held back at its note-count gate
    // that it no longer listens to are forgotten, as the keys it holds are let go.
    void forgetHeldBackNotesOutside(int keyArea, int channel, int lowKey, int highKey);

    // Output actions come from this instance's pool: every action handed to the note engine is
    // made here, and the note engine gives it back once it is sent or dropped. makeAction answers
    // null when the pool is exhausted (see FixedPool). Audio thread.
    NoteOutAction* makeAction();
    void deleteAction(NoteOutAction* action);
    int actionsInUse() const;
    // Input events taken from the pool and not yet given back.
    int eventsInUse() const;

    // Audio thread: the key areas request starts and stops while they run; the requests are
    // resolved after the piece by postProcessOutgoingNotes.
    void requestStartNote(NoteOutAction* action);
    void requestStopNote(NoteOutAction* action);
    void startNote(NoteOutAction* action);
    void stopNote(NoteOutAction* action);
    // Audio thread: stops a note at once, bypassing the requests (a key area cutting a note short).
    void forceStopNote(NoteOutAction* action);
    // Audio thread (the controller's all-notes-off, before the block).
    void reset();
    // Audio thread: a key area was switched off; its held input notes, its held-back notes and
    // its sounding notes are released (the key area calls it when it applies the switch).
    void trackDisabled(int keyArea, int inputChannel);

    std::vector<PlayingNoteEngineNote> playingNotes[kChannelRows]; // notes whose note-on was sent
    int playCount[kChannelRows][kKeys][kSteps] = {};               // starts sharing each note
    std::vector<NoteOutAction*> startRequests[kChannelRows];
    std::vector<NoteOutAction*> stopRequests[kChannelRows];
    std::vector<PendingNote> pendingReleases;
    std::vector<NoteOutAction*> outgoing;
    NoteEngineListener* listener = nullptr; // not owned
    Engine* engine;
    int heldTotal = 0;                  // held input notes over all channels and keys
    bool idle = true;                   // not producing notes
    std::vector<NoteInAction*> pending; // events of the current block, each due at its offset
    // Events queued since the last block, one per key area that accepts the note, in arrival order.
    std::vector<NoteInAction*> staging;
    std::vector<NoteInAction*> preActions[kKeyAreas]; // first notes held back by "Arp on note count"
    bool released[kKeyAreas] = {};                    // the held-back notes were just let through
    int held[kChannelRows][kKeys] = {}; // held input notes per channel and key, over the key areas
    // Each key area's count of a key (0 or 1), in the row of the channel it counts it on.
    int heldByKeyArea[kKeyAreas][kChannelRows][kKeys] = {};
    int countedOn[kKeyAreas][kKeys] = {}; // the channel a key area counts a key on; 0: not held
    // Keys whose latest note-on no key area claimed (the controller passed it through): their
    // note-off is passed through too.
    bool passedThrough[kChannelRows][kKeys] = {};

private:
    NoteInAction* makeEvent(int type, int channel, int key, int velocity, int sampleOffset);
    void releaseEvent(NoteInAction* event);
    void releaseAll(std::vector<NoteInAction*>& events);
    PatternEngine* acceptingKeyArea(int keyArea, int& channel, int key, bool omni, bool noteOn) const;
    void releaseHeldBackNotes(int keyArea, int sampleOffset);
    bool forgetHeldBackNote(int keyArea, int key);
    template <typename Test> bool forgetHeldBack(int keyArea, Test forget);
    int waitingAtGate(int keyArea) const;
    bool mayHoldKey(int keyArea, const PatternEngine* area, int channel, int key) const;
    bool keyAreasMayHold(int channel, int key) const;
    static int keyAreaOf(const NoteInAction* event);
    void queueNoteOn(NoteInAction* event);
    void queueNoteOff(NoteInAction* event);
    void deliver(NoteInAction* event, double samplePosition);

    void resolveRequests(int channel);
    void resolveStop(NoteOutAction* stop, std::vector<NoteOutAction*>& starts, size_t firstUnresolved);
    void resolveStart(NoteOutAction* start);
    void sendStop(NoteOutAction* stop);
    bool removePlayingNote(int channel, int key);
    void appendEngineStop(int channel, int key, int keyArea);
    void clearCounts(int channel, int key);
    // Raises or lowers one key area's count of a held key, with the sums.
    void countHeld(int keyArea, int channel, int key);
    void releaseHeld(int keyArea, int key);
    bool keepReleasedKey(int keyArea, int key);

    int requestsInPiece = 0;
    FixedPool<NoteOutAction> actionPool;
    FixedPool<NoteInAction> eventPool;
};
