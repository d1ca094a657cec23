#include "PatternEngine.h"

#include "ChordMemory.h"
#include "ControlZone.h"
#include "Engine.h"
#include "MIDITranspose.h"
#include "NoteEngine.h"
#include "NoteList.h"
#include "NoteOutAction.h"
#include "PatternStepper.h"
#include "StepperAction.h"
#include "Util.h"
#include "VelocityManager.h"
#include "ViewManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

constexpr int kMaxVelocity = 127;
constexpr int kOctave = 12;
// Chord-notes lane: bit 7 is the lowest held note, bit 0 the eighth.
constexpr int kChordNoteBits = 8;
// The requests of one piece: a step starting and stopping up to eight keys, several steps in a
// long block; reserved so that the audio thread does not allocate.
constexpr size_t kPendingOutputCapacity = 4096;
// Notes sounding at once: eight keys for each of the steps whose notes overlap.
constexpr size_t kPlayingCapacity = 2048;
// Transpose amounts beyond any key distance change nothing (the transposer limits them too).
constexpr long long kMaxTransposeAmount = 1000;

bool validKey(int key) {
    return key >= 0 && key <= 127;
}

// "Sort order" 0..7: the note sort order and the walking direction of the note choice.
struct SortChoice {
    int sortOrder;
    int direction;
};
constexpr SortChoice kSortChoices[] = {
    {0, 0}, // "Lo-Hi"
    {1, 1}, // "Hi-Lo"
    {2, 0}, // "As played"
    {3, 0}, // "Reversed"
    {0, 2}, // "Lo-Hi alt"
    {1, 3}, // "Hi-Lo alt"
    {2, 2}, // "As played alt"
    {3, 2}, // "Reversed alt"
};
constexpr int kSortChoiceCount = static_cast<int>(sizeof kSortChoices / sizeof kSortChoices[0]);

} // namespace

PatternEngine::PatternEngine(Util* util, Engine* engine, int index)
    : util(util), index(index), engine(engine), velocityManager(new VelocityManager),
      transposer(new MIDITranspose), noteList(new NoteList), expansionList(new NoteList) {
    playingNotes.reserve(kPlayingCapacity);
    pendingOutput.reserve(kPendingOutputCapacity);
    stepper = new PatternStepper(util, noteList, this, engine);
    const SceneStep initial;
    std::uint64_t word = 0;
    word = withSceneStepField(word, 0, initial.length);
    word = withSceneStepField(word, 1, initial.pattern);
    word = withSceneStepField(word, 2, initial.repeats);
    for (std::atomic<std::uint64_t>& request : sceneStepRequests)
        request.store(word, std::memory_order_relaxed);
}

PatternEngine::~PatternEngine() {
    // Requests never handed over go back to the note engine's pool.
    NoteEngine* noteEngine = engine ? engine->noteEngine : nullptr;
    for (NoteOutActionStruct& pending : pendingOutput) {
        if (noteEngine)
            noteEngine->deleteAction(pending.action);
        else
            delete pending.action;
    }
    delete stepper;
    delete expansionList;
    delete noteList;
    delete transposer;
    delete velocityManager;
}

// A scene step request holds field f (0 length, 1 pattern, 2 repeats) in bits 16f..16f+15, so
// that the three travel in one word; values beyond 16 bits are kept at its bounds.
std::uint64_t PatternEngine::withSceneStepField(std::uint64_t word, int field, int value) {
    const int shift = 16 * field;
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(
        std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX))));
    return (word & ~(std::uint64_t{0xffff} << shift)) | (std::uint64_t{bits} << shift);
}

int PatternEngine::sceneStepField(std::uint64_t word, int field) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(word >> (16 * field)));
}

bool PatternEngine::validPattern(int pattern) const {
    return pattern >= 0 && pattern < PatternStepper::kPatterns;
}

// --- Blocks ----------------------------------------------------------------------------------

// Audio thread.
void PatternEngine::process(double position, double frames, double samplesPerBeatOfPiece, bool restart,
                            int blockOffset) {
    if (noteList->getCount() == 0 && sequencerMode == 0) {
        playing = false;
        processPendingNotes();
        return;
    }
    playing = true;
    samplesPerBeat = samplesPerBeatOfPiece;
    if (stepper->getStarted() == 0) {
        // A scene starts on its first pattern; the clock then starts on that pattern's rate.
        if (sceneMode && currentSceneStep == 0)
            changePattern(sceneSteps[0].pattern, samplesPerBeatOfPiece, position, blockOffset);
        stepper->start(started);
    }
    stepper->process(position, frames, samplesPerBeatOfPiece, restart, blockOffset);
    processPendingNotes();
}

// Audio thread.
void PatternEngine::processPendingNotes() {
    NoteEngine* noteEngine = engine->noteEngine;
    for (NoteOutActionStruct& pending : pendingOutput) {
        NoteOutAction* action = pending.action;
        action->keyArea = index;
        if (pending.start) {
            action->start = std::max(0.0, action->start);
            noteEngine->requestStartNote(action);
        } else {
            noteEngine->requestStopNote(action);
        }
    }
    pendingOutput.clear();
}

// Audio thread (before the first piece of a block). In the order of the controller's
// parameters, so that a restored state ends as it was saved.
void PatternEngine::applyRequests() {
    int value = 0;
    if (holdTransposeRequest.take(&value)) applyHoldTransposeMode(value != 0);
    if (holdBypassRequest.take(&value)) applyHoldBypassMode(value != 0);
    if (holdRequest.take(&value)) applyHoldMode(value != 0);
    if (sceneRequest.take(&value)) applySceneMode(value != 0);
    if (activeRequest.take(&value) && value == 0) {
        // Its notes are cut at once, so that the note engine's release of the key area finds
        // nothing of it still sounding and no note is stopped twice.
        stopAllPlayingNotes(0);
        stop(0);
        engine->noteEngine->trackDisabled(index, inputChannel);
    }
    if (patternRequest.take(&value)) selectPattern(value);
    if (routingRequest.take(&value)) releaseKeysOutsideRouting();
    std::uint32_t steps = pendingSceneSteps.load(std::memory_order_relaxed)
                              ? pendingSceneSteps.exchange(0, std::memory_order_acquire)
                              : 0;
    for (int c = 0; steps != 0; ++c, steps >>= 1) {
        if (!(steps & 1u)) continue;
        const std::uint64_t word = sceneStepRequests[c].load(std::memory_order_acquire);
        sceneSteps[c].length = sceneStepField(word, 0);
        sceneSteps[c].pattern = sceneStepField(word, 1);
        sceneSteps[c].repeats = sceneStepField(word, 2);
    }
    stepper->applyRequests();
    transposer->applyRequests();
}

void PatternEngine::activate(bool on) {
    active = on;
    activeRequest.post(on ? 1 : 0);
}

void PatternEngine::setHoldMode(bool on) {
    holdRequest.post(on ? 1 : 0);
}

void PatternEngine::setHoldTransposeMode(bool on) {
    holdTransposeRequest.post(on ? 1 : 0);
}

void PatternEngine::setHoldBypassMode(bool on) {
    holdBypassRequest.post(on ? 1 : 0);
}

void PatternEngine::activateScene(bool on) {
    sceneRequest.post(on ? 1 : 0);
}

void PatternEngine::routingChanged() {
    routingRequest.post(1);
}

int PatternEngine::channelOf(int key) const {
    return keyChannel[key] > 0 ? keyChannel[key] : inputChannel.load();
}

// Audio thread, at the start of a block. Hold and note release treat each key as they treat
// its note-off; when the key area lets the key go, the note engine's count of it (one per key
// area that took it, on the channel it was taken on) goes too. Keys held back at its note-count
// gate outside the new routing are forgotten. The later real note-off then finds no key area and
// passes through.
void PatternEngine::releaseKeysOutsideRouting() {
    const int channel = inputChannel;
    const int low = lowKey;
    const int high = highKey;
    const double position = util ? util->samplePosition : -1.0;
    NoteEngine* noteEngine = engine->noteEngine;
    for (int key = 0; key < NoteList::kKeyCount; ++key) {
        if (!keyDown[key]) continue;
        const int takenOn = channelOf(key);
        if (takenOn == channel && key >= low && key <= high) continue;
        if (removeNote(position, key, 0)) noteEngine->removeHoldModeNote(takenOn, key, index);
    }
    noteEngine->forgetHeldBackNotesOutside(index, channel, low, high);
}

void PatternEngine::setHoldSync(int steps) {
    // Hold mode divides by it.
    holdSync = std::max(1, steps);
}

void PatternEngine::setSceneStepData(int sceneStep, int field, int value) {
    if (sceneStep < 0 || sceneStep >= kSceneSteps || field < 0 || field >= kSceneStepFields) return;
    std::atomic<std::uint64_t>& word = sceneStepRequests[sceneStep];
    std::uint64_t old = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(old, withSceneStepField(old, field, value), std::memory_order_release,
                                       std::memory_order_relaxed)) {
    }
    pendingSceneSteps.fetch_or(1u << sceneStep, std::memory_order_release);
}

// --- Input notes -----------------------------------------------------------------------------

// Audio thread.
bool PatternEngine::addNote(int key, int velocity, int sampleOffset, bool, int channel) {
    if (!validKey(key)) return false;
    keyDown[key] = true;
    keyChannel[key] = channel > 0 ? channel : inputChannel.load();
    if (holdOn || noteRelease) {
        // The record decides: a key pressed while a chord is latched (or a released key waits)
        // is collected for the next swap.
        HoldMode& record = holdOn ? hold : releaseHold;
        if (!record.addNote(key, velocity)) return false;
    }
    if (noteList->getCount() == 0) started = true;
    // Only a pattern that restarts on new notes asks the stepper for the restart.
    if (stepper->getCurrentResetOnNewNote() && stepper->resetInResetOnNewNoteMode(sampleOffset))
        octaveCounter = 0;
    const bool added = noteList->add(key, velocity, false) != nullptr;
    noteCounter = noteList->getCount();
    return added;
}

// Audio thread.
bool PatternEngine::removeNote(double samplePosition, int key, int sampleOffset) {
    if (!validKey(key)) return true;
    // A key this key area never took (hold bypass passed it on, or another key area on the
    // channel has it) holds nothing here: the note engine's count of it belongs to the key area
    // that took it, and letting it go here would end that key area's note early or leave it
    // sounding.
    if (!keyDown[key]) return false;
    keyDown[key] = false;
    NoteEngine* noteEngine = engine->noteEngine;

    if (holdOn) {
        const bool inHeldChord = hold.getHeldNotes()->hasRealNote(key);
        if (!hold.removeNote(key)) {
            // Latched. A key the held chord does not hold (a key that only transposed it) is
            // latched by nothing: its count goes.
            if (!inHeldChord) noteEngine->removeHoldModeNote(channelOf(key), key, index);
            return false;
        }
        // A collected key that the latched chord also holds stays latched, and counted, until the
        // swap.
        if (inHeldChord) return false;
        noteEngine->removeHoldModeNote(channelOf(key), key, index);
        takeOut(key, samplePosition, sampleOffset);
        return false;
    }

    if (noteRelease && noteCounter == 1) {
        // The last key: it plays on until the next step boundary. A key collected meanwhile and
        // released again is forgotten by the record (and its count released, unless it is the
        // waiting key itself, struck again).
        if (releaseHold.getState() == HoldMode::kCollecting) {
            releaseHold.removeNote(key);
            if (!noteList->getNote(key)) noteEngine->removeHoldModeNote(channelOf(key), key, index);
        }
        releasePending = true;
        releaseHold.setState(HoldMode::kCollecting);
        return false;
    }

    takeOut(key, samplePosition, sampleOffset);
    noteList->sortNotes(sortOrder);
    return true;
}

void PatternEngine::takeOut(int key, double samplePosition, int sampleOffset) {
    if (!noteList->remove(key)) return;
    noteCounter = noteList->getCount();
    heldNotesChanged();
    if (noteList->getCount() > 0) return;

    clearSceneCounters();
    octaveCounter = 0;
    stepCounter = 0;
    // The keys still sounding stop here, once; the stepper's stop then finds them stopped.
    stopAllActionKeys(sampleOffset);
    if (!holdOn && !noteRelease) {
        stepper->stop(samplePosition, sampleOffset);
        processPendingNotes();
        // A pattern chosen while the phrase played is where the next one starts.
        applyPendingChange(sampleOffset);
    } else {
        stepper->resetInHoldMode();
    }
}

void PatternEngine::heldNotesChanged() {
    int channel = inputChannel;
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &channel);
}

bool PatternEngine::isKeyDown(int channel, int key) const {
    return validKey(key) && keyDown[key] && channelOf(key) == channel;
}

bool PatternEngine::hasNote(int key) const {
    return noteList->getNote(key) != nullptr;
}

int PatternEngine::getNoteCount() const {
    return noteList->getCount();
}

// --- Step actions ----------------------------------------------------------------------------

NoteList* PatternEngine::chooseNoteList(const Note& step) {
    ChordMemory* chords = engine->chordMemory;
    if (chords && chordMemoryTrigger) {
        // Every held note plays the chord of the slot its key selects, all merged into one list.
        expansionList->clear();
        for (const Note* held : noteList->getSortedNotes()) {
            const int slot = std::clamp(held->key - lowKey, 0, ChordMemory::kSlots - 1);
            chords->spreadChord(slot, held->key, held->velocity, expansionList);
        }
        return expansionList;
    }
    if (chords && step.chordMemory > 0 && noteList->getCount() > 0) {
        // The lane's slot (value - 1) spread over the lowest held note; a slot outside the
        // chord memory plays the held notes.
        const Note* lowest = noteList->getSortedNotes().front();
        if (NoteList* expansion = chords->expandChord(step.chordMemory - 1, lowest->key, lowest->velocity))
            return expansion;
    }
    return noteList;
}

// Audio thread.
void PatternEngine::actionStarted(StepperAction* action) {
    if (!action || !action->note) return;
    const Note step = *action->note;
    NoteList* list = chooseNoteList(step);
    // Sorted with the current pattern's sort order, so the walk finds every note by play index.
    stepper->setNoteList(list);

    if (step.chordNotes == 0) {
        if (!step.rest && stepper->playNote()) {
            const int octaves = std::max(1, getOctaves(stepper->getCurrentPattern()));
            octaveCounter = (octaveCounter + 1) % octaves;
        }
        if (const Note* chosen = stepper->getNoteByPlayIndex(0)) playNote(chosen, action);
        return;
    }
    // The notes the mask selects, lowest first, all at once; the walk stays where it is.
    const std::vector<Note*>& byKey = list->getSortedNotes();
    for (int i = 0; i < kChordNoteBits && i < static_cast<int>(byKey.size()); ++i)
        if (step.chordNotes & (1 << (kChordNoteBits - 1 - i))) playNote(byKey[i], action);
}

void PatternEngine::playNote(const Note* chosen, StepperAction* action) {
    Note* note = action->note;
    // A step that is off sounds nothing (the note engine drops such starts and their stops), so
    // none is made. Every key started must be recorded to be stopped.
    if (note->rest || action->keys.size() >= static_cast<size_t>(StepperAction::kMaxKeys)) return;
    note->key = chosen->key + kOctave * octaveCounter;
    note->velocity = chosen->velocity;
    const int outputKey = startNote(note, action->offset, action);
    if (outputKey < 0) return;
    StepperActionKey key;
    key.key = outputKey;
    key.playing = true;
    key.channel = outputChannel;
    action->keys.push_back(key);
}

// Audio thread.
int PatternEngine::startNote(Note* note, double startSample, StepperAction* action) {
    const double base = velocityManager->getVelocity(stepper->getNoteList(), note);
    const double level = std::isfinite(volume) ? volume * kMaxVelocity : 0.0;
    const int velocity = static_cast<int>(std::clamp(std::trunc(base + level), 0.0, double(kMaxVelocity)));
    note->velocity = velocity;

    const long long amount = std::clamp(static_cast<long long>(note->stepTranspose) +
                                            stepper->getCurrentPatternParameters()->transpose,
                                        -kMaxTransposeAmount, kMaxTransposeAmount);
    const int transposed = transposeAsSemitones
                               ? transposer->transposeOld(note->key, static_cast<int>(amount))
                               : transposer->transpose(note->key, static_cast<int>(amount));
    note->transpose = transposed - note->key;
    const long long outputKey = static_cast<long long>(transposed) + outputBaseKey - lowKey;
    note->playedKey = note->key;
    if (outputKey < 0 || outputKey > 127) return -1;
    note->key = static_cast<int>(outputKey);

    NoteOutAction* start = engine->noteEngine->makeAction();
    if (!start) return -1;
    start->requestedStart = startSample;
    start->start = std::max(0.0, startSample);
    start->type = NoteOutAction::kStart;
    start->transpose = note->transpose;
    start->velocity = velocity;
    std::copy(note->ccValues, note->ccValues + Note::kCcLaneCount, start->ccValues);
    start->step = note->step;
    start->rest = note->rest;
    start->sendNoteOn = true;
    start->channel = outputChannel;
    start->keyArea = index;
    start->sendOnlyCC = sendOnlyCC;
    start->key = note->key;
    pendingOutput.push_back({start, true});
    if (!note->rest)
        playingNotes.push_back({note->playedKey, note->key, outputChannel, action ? action->id : -1});
    return note->key;
}

// Audio thread.
void PatternEngine::actionStopped(StepperAction* action) {
    if (action) stopActionKeys(action, action->offset);
}

void PatternEngine::stopActionKeys(StepperAction* action, double offset) {
    const Note* note = action->note;
    for (StepperActionKey& key : action->keys) {
        if (!key.playing) continue;
        key.playing = false;
        NoteOutAction* stop = engine->noteEngine->makeAction();
        // Without an action the note's stop is left to the note engine's stop sequence, which
        // ends every note still listed as sounding.
        if (!stop) continue;
        stop->key = key.key;
        stop->velocity = kMaxVelocity;
        stop->start = offset;
        stop->requestedStart = offset;
        stop->type = NoteOutAction::kStop;
        // The channel the note was started on, whatever "MIDI out channel" says now.
        stop->channel = key.channel;
        stop->keyArea = index;
        stop->step = note ? note->step : -1;
        stop->rest = note ? note->rest : false;
        stop->sendNoteOn = true;
        pendingOutput.push_back({stop, false});
        forgetPlayingNote(action->id, key.key, key.channel);
    }
}

void PatternEngine::stopAllActionKeys(double offset) {
    for (StepperAction* action : stepper->getActions())
        stopActionKeys(action, offset);
}

void PatternEngine::forgetPlayingNote(int actionId, int outputKey, int channel) {
    for (auto it = playingNotes.begin(); it != playingNotes.end(); ++it) {
        if (it->actionId == actionId && it->outputKey == outputKey && it->channel == channel) {
            playingNotes.erase(it);
            return;
        }
    }
}

// Audio thread.
void PatternEngine::stopAllPlayingNotes(int sampleOffset) {
    NoteEngine* noteEngine = engine->noteEngine;
    for (const PlayingNote& playing : playingNotes) {
        // Without an action the note is left to the note engine's stop sequence.
        if (NoteOutAction* stop = noteEngine->makeAction()) {
            stop->key = playing.outputKey;
            stop->velocity = kMaxVelocity;
            stop->start = std::max(0, sampleOffset);
            stop->requestedStart = sampleOffset;
            stop->type = NoteOutAction::kStop;
            stop->channel = playing.channel;
            stop->keyArea = index;
            stop->rest = true;
            stop->sendNoteOn = true;
            stop->step = -1;
            noteEngine->forceStopNote(stop);
        }
        // Its action, if it still waits in the stepper, has nothing left to stop.
        for (StepperAction* action : stepper->getActions()) {
            if (action->id != playing.actionId) continue;
            for (StepperActionKey& key : action->keys)
                if (key.playing && key.key == playing.outputKey && key.channel == playing.channel) {
                    key.playing = false;
                    break;
                }
        }
    }
    playingNotes.clear();
    if (!holdOn) engine->viewManager->viewEvent(ViewManager::kEmptyPlayingNotes, nullptr);
}

// --- Steps -----------------------------------------------------------------------------------

int PatternEngine::holdSyncSteps() const {
    // 33 or more: the pattern's length.
    constexpr int kLongestHoldSync = 32;
    if (holdSync > kLongestHoldSync) return std::max(1, stepper->getCurrentPatternLength());
    return std::max(1, holdSync.load());
}

// Audio thread, from inside the stepper's step start.
void PatternEngine::patternStepStarted(double position, int, double, double, double samplesPerBeatValue, bool,
                                       int offset) {
    if (sceneMode) {
        // Only a scene step of length 0 ends here; a repeat then only counts.
        if (sceneStepPlayed == sceneSteps[currentSceneStep].length)
            sceneStepBoundary(false, position, offset);
    } else if (pendingChange && pendingLength == 0) {
        pendingChange = false;
        if (pendingPattern != stepper->getCurrentPattern())
            changePattern(pendingPattern, samplesPerBeatValue, position, offset);
    }
    // A release armed again at the step end just before waits for the next boundary.
    if (releasePending && !releaseRearmed) processHoldIdleNotes(position, offset);
    releaseRearmed = false;
    if (stepCounter >= stepper->getCurrentPatternLength()) stepCounter = 0;
    if (sceneStepPlayed >= PatternStepper::kSteps) sceneStepPlayed = 0;
}

// Audio thread, from inside the stepper's step end; `endSample` is the absolute sample of the end.
void PatternEngine::patternStepEnded(int, double endSample, double samplesPerBeatValue, int offset) {
    ++sceneStepPlayed;
    ++stepCounter;
    bool swapped = false;
    if (holdOn) {
        ++holdSyncCounter;
        if (stepCounter % holdSyncSteps() == 0) {
            holdSyncCounter = 0;
            if (hold.getState() == HoldMode::kCollecting) {
                processHoldIdleNotes(endSample, offset);
                swapped = true;
            }
        }
    }
    if (sceneMode) {
        if (sceneStepPlayed == sceneSteps[currentSceneStep].length)
            sceneStepBoundary(true, endSample, offset);
    } else if (pendingChange) {
        ++pendingSteps;
        if (pendingLength == 0 || stepCounter % pendingLength == 0) {
            pendingChange = false;
            if (pendingPattern != stepper->getCurrentPattern())
                changePattern(pendingPattern, samplesPerBeatValue, endSample, offset);
        }
    }
    if (!swapped && releasePending) processHoldIdleNotes(endSample, offset);
    if (stepCounter >= stepper->getCurrentPatternLength()) stepCounter = 0;
    if (sceneStepPlayed >= PatternStepper::kSteps) sceneStepPlayed = 0;
}

void PatternEngine::sceneStepBoundary(bool restart, double position, int sampleOffset) {
    const SceneStep& step = sceneSteps[currentSceneStep];
    sceneStepPlayed = 0;
    if (sceneRepeatsDone != step.repeats) {
        // The scene step plays its pattern once more.
        ++sceneRepeatsDone;
        if (restart && validPattern(step.pattern)) {
            stepper->resetControlLoopersWhenPatternIsChangesInSequencerMode(step.pattern);
            changePattern(step.pattern, samplesPerBeat, position, sampleOffset);
        }
        return;
    }
    currentSceneStep =
        currentSceneStep >= lastSceneStep || currentSceneStep >= kSceneSteps - 1 ? 0 : currentSceneStep + 1;
    sceneRepeatsDone = 0;
    const int next = sceneSteps[currentSceneStep].pattern;
    const int playingPattern = stepper->getCurrentPattern();
    if (!validPattern(next) || next == playingPattern) return;
    stepper->resetControlLoopersWhenPatternIsChangesInSequencerMode(playingPattern);
    stepper->resetControlLoopersWhenPatternIsChangesInSequencerMode(next);
    changePattern(next, samplesPerBeat, position, sampleOffset);
}

void PatternEngine::applySceneMode(bool on) {
    sceneMode = on;
    sceneRepeatsDone = 0;
    if (!(playing && active)) sceneStepPlayed = 0;
}

// --- Hold ------------------------------------------------------------------------------------

// Audio thread.
void PatternEngine::processHoldIdleNotes(double position, int sampleOffset) {
    HoldMode& record = holdOn ? hold : releaseHold;
    bool stillPending = false;
    if (swapHeldChord(record, position, sampleOffset)) {
        if (&record == &releaseHold) {
            // Note release: of the keys pressed while the last one waited, those already up again
            // end now when others are still down; when all are up, they play until the next
            // boundary like any released last key.
            bool anyDown = false;
            for (const Note* note : noteList->getSortedNotes())
                anyDown = anyDown || keyDown[note->key];
            if (anyDown) {
                for (int key = 0; key < NoteList::kKeyCount; ++key) {
                    if (keyDown[key] || !noteList->getNote(key)) continue;
                    engine->noteEngine->removeHoldModeNote(channelOf(key), key, index);
                    takeOut(key, position, sampleOffset);
                }
            } else if (noteList->getCount() > 0) {
                stillPending = true;
                releaseRearmed = true;
                releaseHold.setState(HoldMode::kCollecting);
            }
        }
    } else {
        record.reset();
        if (releasePending) releaseNoteList(sampleOffset);
        stopAllPlayingNotes(sampleOffset);
        stopAllActionKeys(sampleOffset);
        if (!holdOn)
            stepper->stop(position, sampleOffset);
        else
            stepper->resetInHoldMode();
        processPendingNotes();
        if (!holdOn) applyPendingChange(sampleOffset);
        record.setState(HoldMode::kHolding);
    }
    releasePending = stillPending;
}

bool PatternEngine::swapHeldChord(HoldMode& record, double position, int sampleOffset) {
    if (!record.swap()) return false;
    releaseNoteList(sampleOffset);
    NoteEngine* noteEngine = engine->noteEngine;
    for (const Note& note : record.getHeldNotes()->getRealNotes()) {
        noteList->add(note.key, note.velocity, false);
        noteEngine->addHoldModeNote(channelOf(note.key), note.key, index);
    }
    noteCounter = noteList->getCount();
    heldNotesChanged();
    if (noteList->getCount() > 0) {
        started = true;
        noteList->sortNotes(sortOrder);
    } else {
        // Every key of the moved chord fell outside MIDI: nothing is left to play.
        stepper->stop(position, sampleOffset);
        processPendingNotes();
    }
    return true;
}

// The old chord leaves at once; the walk starts again with whatever comes next. The pattern
// plays on: its step and scene counts stay.
void PatternEngine::releaseNoteList(int sampleOffset) {
    NoteEngine* noteEngine = engine->noteEngine;
    while (noteList->getCount() > 0) {
        const int key = noteList->getSortedNotes().front()->key;
        noteEngine->removeHoldModeNote(channelOf(key), key, index);
        noteList->remove(key);
    }
    noteCounter = 0;
    heldNotesChanged();
    octaveCounter = 0;
    stopAllActionKeys(sampleOffset);
    stepper->resetInHoldMode();
}

// Audio thread, at the start of a block.
void PatternEngine::applyHoldMode(bool on) {
    if (on == holdOn) return;
    const double position = util->samplePosition;
    if (on) {
        // A released key waiting for its step boundary: a chord collected meanwhile takes its
        // place now; then whatever plays is latched.
        if (releasePending) swapHeldChord(releaseHold, position, 0);
        releasePending = false;
        releaseHold.reset();
        holdOn = true;
        for (int key = 0; key < NoteList::kKeyCount; ++key) {
            const Note* note = noteList->getNote(key);
            if (!note) continue;
            hold.addNote(key, note->velocity);
            if (!keyDown[key]) hold.removeNote(key);
        }
        return;
    }

    clearSceneCounters();
    holdOn = false;
    NoteEngine* noteEngine = engine->noteEngine;
    // The latched keys leave; keys still down play on, and so do keys held down while a new
    // chord was being collected.
    for (int key = 0; key < NoteList::kKeyCount; ++key) {
        if (keyDown[key] || !noteList->getNote(key)) continue;
        noteEngine->removeHoldModeNote(channelOf(key), key, index);
        noteList->remove(key);
    }
    for (const Note& note : hold.getNewNotes()->getActiveNotes())
        if (keyDown[note.key]) noteList->add(note.key, note.velocity, false);
    noteCounter = noteList->getCount();
    heldNotesChanged();
    if (noteList->getCount() == 0) {
        // Nothing is held any more: the pattern stops, its notes at once.
        octaveCounter = 0;
        stepCounter = 0;
        stopAllActionKeys(0);
        stepper->stop(position, 0);
        processPendingNotes();
        engine->viewManager->viewEvent(ViewManager::kEmptyPlayingNotes, nullptr);
    }
    noteList->sortNotes(sortOrder);
    hold.reset();
}

void PatternEngine::applyHoldTransposeMode(bool on) {
    // Switching it on ends hold bypass; switching it off leaves hold bypass as it is.
    if (on) holdBypass = false;
    holdTranspose = on;
    hold.setTransposeMode(on);
}

void PatternEngine::applyHoldBypassMode(bool on) {
    // Switching it on ends hold transpose; switching it off leaves hold transpose as it is.
    if (on) {
        holdTranspose = false;
        hold.setTransposeMode(false);
    }
    holdBypass = on;
}

// --- Patterns --------------------------------------------------------------------------------

// Audio thread.
void PatternEngine::changePattern(int pattern, double samplesPerBeatValue, double position,
                                  int sampleOffset) {
    if (!validPattern(pattern)) return;
    octaveCounter = 0;
    stepCounter = 0;
    started = true;
    // A running clock switches on the grid; a stopped one just takes the pattern.
    if (stepper->getStarted() != 0)
        stepper->setKeyAreaPattern(pattern, samplesPerBeatValue, position, sampleOffset);
    else
        stepper->setKeyAreaPatternInOffline(pattern);
    if (shown) engine->viewManager->viewEvent(ViewManager::kReportCurrentPattern, &pattern);
}

void PatternEngine::setKeyAreaPattern(int pattern) {
    patternRequest.post(pattern);
}

void PatternEngine::selectPattern(int pattern) {
    if (!validPattern(pattern)) return;
    const ControlZone* zone = engine->controlZone;
    const int steps = zone && zone->sync >= 0 ? zone->sync.load() : stepper->getCurrentPatternLength();
    setPendingPatternChange(pattern, steps);
}

// Audio thread.
bool PatternEngine::setPendingPatternChange(int pattern, int steps) {
    if (!validPattern(pattern)) return false;
    // Nothing plays while the clock is stopped (the keys of the phrase are gone), even if the
    // phrase has not been stopped yet.
    if (pattern == stepper->getCurrentPattern() || sceneMode || !started || stepper->getStarted() == 0) {
        // The newest choice wins: a change still waiting is dropped.
        pendingChange = false;
        stepper->setKeyAreaPatternInOffline(pattern);
        return false;
    }
    pendingPattern = pattern;
    pendingLength = std::max(0, steps);
    pendingSteps = 0;
    pendingChange = true;
    return true;
}

void PatternEngine::applyPendingChange(int sampleOffset) {
    if (!pendingChange) return;
    pendingChange = false;
    if (pendingPattern != stepper->getCurrentPattern())
        changePattern(pendingPattern, samplesPerBeat, util->samplePosition + sampleOffset, sampleOffset);
}

int PatternEngine::getCurrentKeyAreaPattern() const {
    return stepper->getCurrentPattern();
}

void PatternEngine::setOctaves(int pattern, int octaves) {
    if (!validPattern(pattern) || octaves == getOctaves(pattern)) return;
    stepper->setOctaves(pattern, octaves);
}

int PatternEngine::getOctaves(int pattern) const {
    const PatternParameters* parameters = stepper->getPatternParameters(pattern);
    return parameters ? parameters->octaves.load() : 1;
}

double PatternEngine::getResolution(int pattern) const {
    const PatternParameters* parameters = stepper->getPatternParameters(pattern);
    return parameters ? parameters->effectiveResolution.load() : 0.0;
}

void PatternEngine::setSortOrder(int pattern, int uiOrder) {
    SortChoice choice{uiOrder, 0};
    if (uiOrder >= 0 && uiOrder < kSortChoiceCount) choice = kSortChoices[uiOrder];
    stepper->setDirectionAndSortOrder(pattern, choice.direction, choice.sortOrder);
    sortOrder = choice.sortOrder;
}

// --- Stop and reset --------------------------------------------------------------------------

void PatternEngine::clearSceneCounters() {
    currentSceneStep = 0;
    sceneStepPlayed = 0;
    sceneRepeatsDone = 0;
}

// Audio thread.
void PatternEngine::stop(int sampleOffset) {
    started = false;
    if (sceneMode)
        changePattern(sceneSteps[0].pattern, samplesPerBeat, util->samplePosition + sampleOffset,
                      sampleOffset);
    else
        applyPendingChange(sampleOffset);
    reset(sampleOffset);
    playing = false;
    noteList->clear();
    heldNotesChanged();
    noteCounter = 0;
    // The note engine forgets its input notes now; their note-offs will not come here.
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    // The pattern change above marks a phrase as started; none is.
    started = false;
}

// Audio thread.
void PatternEngine::reset(int sampleOffset) {
    octaveCounter = 0;
    stepCounter = 0;
    pendingChange = false;
    releasePending = false;
    releaseRearmed = false;
    clearSceneCounters();
    holdSyncCounter = 0;
    releaseHold.reset();
    stepper->stop(-1.0, sampleOffset);
    stopAllPlayingNotes(sampleOffset);
    // Latched and released keys leave, with the note engine's count of each (a key still down
    // is released by its note-off).
    NoteEngine* noteEngine = engine->noteEngine;
    for (int key = 0; key < NoteList::kKeyCount; ++key) {
        if (keyDown[key] || !noteList->getNote(key)) continue;
        noteEngine->removeHoldModeNote(channelOf(key), key, index);
        noteList->remove(key);
    }
    noteCounter = noteList->getCount();
    noteList->sortNotes(sortOrder);
    hold.reset();
    stepper->reset();
    // The stops the stepper reported go out now: left waiting they would be sent much later.
    processPendingNotes();
}
