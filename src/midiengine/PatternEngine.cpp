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

// Audio thread (before the first piece of a block).
void PatternEngine::applyRequests() {
    int value = 0;
    if (activeRequest.take(&value) && value == 0) {
        // Its notes are cut at once, so that the note engine's release of the key area finds
        // nothing of it still sounding and no note is stopped twice.
        stopAllPlayingNotes(0);
        stop(0);
        engine->noteEngine->trackDisabled(index, inputChannel);
    }
    if (patternRequest.take(&value)) selectPattern(value);
}

void PatternEngine::activate(bool on) {
    active = on;
    activeRequest.post(on ? 1 : 0);
}

// --- Input notes -----------------------------------------------------------------------------

// Audio thread.
bool PatternEngine::addNote(int key, int velocity, int sampleOffset, bool) {
    if (!validKey(key)) return false;
    if (noteList->getCount() == 0) started = true;
    // Only a pattern that restarts on new notes asks the stepper for the restart.
    if (stepper->getCurrentResetOnNewNote() && stepper->resetInResetOnNewNoteMode(sampleOffset))
        octaveCounter = 0;
    if (!noteList->add(key, velocity, false)) return false;
    ++noteCounter;
    return true;
}

// Audio thread.
bool PatternEngine::removeNote(double samplePosition, int key, int sampleOffset) {
    if (!validKey(key)) return true;
    takeOut(key, samplePosition, sampleOffset);
    noteList->sortNotes(sortOrder);
    return true;
}

void PatternEngine::takeOut(int key, double samplePosition, int sampleOffset) {
    if (!noteList->remove(key)) return;
    if (noteCounter > 0) --noteCounter;
    heldNotesChanged();
    if (noteList->getCount() > 0) return;

    clearSceneCounters();
    octaveCounter = 0;
    stepCounter = 0;
    // The keys still sounding stop here, once; the stepper's stop then finds them stopped.
    stopAllActionKeys(sampleOffset);
    if (!holdOn) {
        stepper->stop(samplePosition, sampleOffset);
        processPendingNotes();
    } else {
        stepper->resetInHoldMode();
    }
}

void PatternEngine::heldNotesChanged() {
    int channel = inputChannel;
    engine->viewManager->viewEvent(ViewManager::kHeldNotesChanged, &channel);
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
        NoteOutAction* stop = noteEngine->makeAction();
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

// Audio thread.
void PatternEngine::patternStepStarted(double, int, double, double, double, bool, int) {}

// Audio thread.
void PatternEngine::patternStepEnded(int, double, double, int) {
    ++stepCounter;
    if (stepCounter >= stepper->getCurrentPatternLength()) stepCounter = 0;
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
    const int steps = zone && zone->sync >= 0 ? zone->sync : stepper->getCurrentPatternLength();
    setPendingPatternChange(pattern, steps);
}

// Audio thread.
bool PatternEngine::setPendingPatternChange(int pattern, int steps) {
    if (!validPattern(pattern)) return false;
    if (pattern == stepper->getCurrentPattern() || sceneMode || !started) {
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
    return parameters ? parameters->octaves : 1;
}

double PatternEngine::getResolution(int pattern) const {
    const PatternParameters* parameters = stepper->getPatternParameters(pattern);
    return parameters ? parameters->effectiveResolution : 0.0;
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
    // The pattern change above marks a phrase as started; none is.
    started = false;
}

// Audio thread.
void PatternEngine::reset(int sampleOffset) {
    octaveCounter = 0;
    stepCounter = 0;
    pendingChange = false;
    clearSceneCounters();
    holdSyncCounter = 0;
    releaseHold.reset();
    stepper->stop(-1.0, sampleOffset);
    stopAllPlayingNotes(sampleOffset);
    noteList->sortNotes(sortOrder);
    hold.reset();
    stepper->reset();
    // The stops the stepper reported go out now: left waiting they would be sent much later.
    processPendingNotes();
}
