// One key area ("T1" to "T4"): takes the input notes routed to it, runs its pattern stepper over
// every piece of a block and turns the stepper's step actions into output-note requests for the
// note engine.
#pragma once

#include "ActionListener.h"
#include "ControlRequest.h"
#include "HoldMode.h"
#include "Relaxed.h"

#include <atomic>
#include <cstdint>

#include <vector>

class Engine;
class MIDITranspose;
class NoteList;
class NoteOutAction;
class PatternStepper;
class StepperAction;
class VelocityManager;
struct Note;
struct Util;

// Threads. The key area's structure (its note lists, hold records, playing notes, pending
// output and the stepper's actions) is changed on the audio thread only: process, addNote,
// removeNote, stop, reset, setPendingPatternChange, applyRequests and the stepper's reports all
// run there.
//
// The controller's router also calls activate, setHoldMode, setHoldTransposeMode,
// setHoldBypassMode, setKeyAreaPattern and activateScene from the user-interface and
// preset-loader threads, and from the audio thread in the middle of a block (automation, MIDI
// learn, control-zone keys). These calls only record the request, without a lock (the newest
// value of each wins); applyRequests carries them out on the audio thread, flags included. The
// processor calls PatternManager::applyRequests at the start of every block, so a request takes
// effect at the next block; an owner that knows no block can run (it holds the lock the host's
// process call holds, or processing has not started) may call it at once. activate also stores
// `active` at once, so that the MIDI input stops taking notes for a key area that is being
// switched off.
//
// setHoldSync and the other fields the router writes (the scalars below) are Relaxed: the
// audio thread reads each whole, old or new. setSceneStepData records the whole scene step
// (each step has its own request, so a restore of all 16 loses none) and applyRequests copies
// it in; the key area's stepper and transposer take their requests there too.
class PatternEngine final : private ActionListener {
public:
    static constexpr int kSceneSteps = 16;
    static constexpr int kSceneStepFields = 3;

    // A request the key area makes in a piece: a start or a stop, handed to the note engine at
    // the end of the piece.
    struct NoteOutActionStruct {
        NoteOutAction* action;
        bool start;
    };
    // A note this key area started and has not stopped.
    struct PlayingNote {
        int inputKey;  // the played key (octave included) before transposition
        int outputKey; // the key sent
        int channel;   // the output channel it was sent on
        int actionId;  // the step action that started it
    };
    // One step of a scene: play `pattern` for `length` steps, `repeats` + 1 times.
    // The audio thread reads the three together: a change comes whole through applyRequests.
    struct SceneStep {
        Relaxed<int> length = 1;
        Relaxed<int> repeats = 1;
        Relaxed<int> pattern = 0;
    };

    PatternEngine(Util* util, Engine* engine, int index);
    ~PatternEngine();
    PatternEngine(const PatternEngine&) = delete;
    PatternEngine& operator=(const PatternEngine&) = delete;

    // Audio thread: runs the key area over one piece of a block.
    void process(double position, double frames, double samplesPerBeat, bool restart, int blockOffset);
    // Audio thread: hands the requests of the piece to the note engine.
    void processPendingNotes();
    // Audio thread (and the MIDI input, when the note-count gate opens): an input note arrives
    // on `channel` (0: the key area's input channel). True when the key went into the note list.
    bool addNote(int key, int velocity, int sampleOffset, bool, int channel = 0);
    // Audio thread: an input note is released at the absolute `samplePosition`, `sampleOffset`
    // into the block. True when the note engine may release its count of the key.
    bool removeNote(double samplePosition, int key, int sampleOffset);
    // Audio thread: starts a copy of a held note for a step action at `startSample` (an offset
    // in the block): velocity, scale transposition and output key mapping. Returns the output
    // key, or -1 when no note is started (the output key lies outside MIDI, or the note
    // engine's action pool is exhausted).
    int startNote(Note* note, double startSample, StepperAction* action);

    // "Keyarea on/off". Any thread: see the threading rule above.
    void activate(bool on);
    // Audio thread: the key area stops; its notes are released and its note list emptied.
    void stop(int sampleOffset);
    // Audio thread: the stepper stops and every note the key area plays is stopped.
    void reset(int sampleOffset);

    // "Hold", "Hold transpose", "Hold bypass" and "Scene on/off". Any thread: see the threading
    // rule above.
    void setHoldMode(bool on);
    void setHoldTransposeMode(bool on);
    void setHoldBypassMode(bool on);
    void activateScene(bool on);
    // "Hold sync" + 1: a collected chord is swapped in every that many steps (at least 1; 33 or
    // more means at the pattern's end).
    void setHoldSync(int steps);
    // Scene step 0..15: field 0 its length in steps, 1 its pattern, 2 its repeats. Any thread:
    // see the threading rule above.
    void setSceneStepData(int sceneStep, int field, int value);

    // The input channel or key range was changed (they are written directly). Any thread: at
    // the next block start the key area releases every key it holds down that they no longer
    // admit, as if the key's note-off came at offset 0; that note-off no longer reaches it.
    void routingChanged();

    // "Key Area Patterns". Any thread: see the threading rule above.
    void setKeyAreaPattern(int pattern);
    // Audio thread (program changes): selects a pattern at once while nothing plays, else after
    // `steps` steps (0: at the next step start). True when the change waits.
    bool setPendingPatternChange(int pattern, int steps);
    // Audio thread: switches the stepper to `pattern` now; `position` is the absolute sample of
    // the moment, `sampleOffset` its offset in the block.
    void changePattern(int pattern, double samplesPerBeat, double position, int sampleOffset);
    // The stepper's current pattern.
    int getCurrentKeyAreaPattern() const;

    // Audio thread: carries out the requests recorded since the last call.
    void applyRequests();

    void setOctaves(int pattern, int octaves);
    int getOctaves(int pattern) const;
    // The Rate of a pattern in beats, 0.0 outside 0..11.
    double getResolution(int pattern) const;
    // "Sort order" value 0..7 of a pattern: its sort order and walking direction.
    void setSortOrder(int pattern, int uiOrder);

    bool hasNote(int key) const;
    // Audio thread: the key was taken on the channel and its note-off has not come since (a
    // latched key is up).
    bool isKeyDown(int channel, int key) const;
    // The number of notes in the note list.
    int getNoteCount() const;

    NoteList* getNoteList() const { return noteList; }
    PatternStepper* getStepper() const { return stepper; }
    MIDITranspose* getTransposer() const { return transposer; }
    VelocityManager* getVelocityManager() const { return velocityManager; }
    const std::vector<PlayingNote>& getPlayingNotes() const { return playingNotes; }
    const HoldMode& getHold() const { return hold; }
    const HoldMode& getReleaseHold() const { return releaseHold; }

    Util* util;
    Relaxed<bool> chordMemoryTrigger = false;   // every held note plays the chord-memory slot of its key
    Relaxed<bool> transposeAsSemitones = false; // "Transpose as semitones"
    int octaveCounter = 0;                      // the octave layer of the next walked note
    Relaxed<int> holdSync = 1;                  // swap a collected hold chord every holdSync steps
    int stepCounter = 0;                        // steps ended since the pattern start
    Relaxed<bool> holdOn = false;               // "Hold"
    Relaxed<bool> holdTranspose = false;        // "Hold transpose"
    Relaxed<bool> holdBypass = false;           // "Hold bypass"
    Relaxed<bool> noteRelease = false;          // "Note release"
    // Note release: the last key went up; it plays on until the next step boundary.
    bool releasePending = false;
    // The release was armed again at a step end: the step start at the same sample is no
    // boundary for it.
    bool releaseRearmed = false;
    Relaxed<int> arpOnNoteCount = 1; // "Arp on note count"
    int noteCounter = 0;             // held keys
    bool pendingChange = false;
    int pendingLength = 0; // steps; 0 = at the next step start
    int pendingPattern = 0;
    int pendingSteps = 0;
    SceneStep sceneSteps[kSceneSteps];
    Relaxed<int> lastSceneStep = kSceneSteps - 1;
    Relaxed<bool> sceneMode = false;   // "Scene on/off"
    Relaxed<int> currentSceneStep = 0; // the scene strip reads it
    int sceneStepPlayed = 0;
    int holdSyncCounter = 0;
    int sceneRepeatsDone = 0;
    int index;
    Relaxed<bool> shown = false;   // the key area the editor shows
    bool started = false;          // a phrase has started: pattern selections wait for a step boundary
    Relaxed<bool> playing = false; // the scene strip reads it
    double samplesPerBeat = 0.0;
    Relaxed<bool> active = false; // "Keyarea on/off"
    Relaxed<int> inputChannel = 1;
    Relaxed<int> outputChannel = 1;
    Relaxed<double> volume = 0.0; // "Volume": volume x 127 is added to every velocity
    Relaxed<int> sortOrder = 0;
    Relaxed<bool> sendOnlyCC = false;
    Engine* engine;
    Relaxed<int> sequencerMode = 0; // 1: the key area runs without held notes
    Relaxed<int> lowKey = -1;
    Relaxed<int> highKey = -1;
    Relaxed<int> outputBaseKey = -1;

private:
    // ActionListener: the stepper's reports, audio thread.
    void actionStarted(StepperAction* action) override;
    void actionStopped(StepperAction* action) override;
    void patternStepStarted(double position, int step, double startSample, double endSample,
                            double samplesPerBeat, bool resetOnNewNote, int offset) override;
    void patternStepEnded(int step, double endSample, double samplesPerBeat, int offset) override;
    void resolutionChanged() override {}
    void noteListReset() override { octaveCounter = 0; }

    // The list the stepper walks for this step: a chord-memory expansion or the held notes.
    NoteList* chooseNoteList(const Note& step);
    // Starts a held (or expanded) note for the action and records its output key.
    void playNote(const Note* chosen, StepperAction* action);
    // Requests a stop for every key of the action still playing, at `offset`; each key is
    // stopped once.
    void stopActionKeys(StepperAction* action, double offset);
    void stopAllActionKeys(double offset);
    // Stops every note the key area plays at once (bypassing the requests).
    void stopAllPlayingNotes(int sampleOffset);
    void forgetPlayingNote(int actionId, int outputKey, int channel);
    // The hold swap at a hold-sync step, or at the step boundary after a note release: the
    // collected chord replaces the note list, or, when none was collected, the released keys
    // end and the pattern stops. `position` is the absolute sample of the moment.
    void processHoldIdleNotes(double position, int sampleOffset);
    // The record's collected chord replaces the note list; false when none was collected.
    bool swapHeldChord(HoldMode& record, double position, int sampleOffset);
    // Takes every key of the note list out, releasing the note engine's count of each; the
    // sounding keys stop at `sampleOffset` and the walk starts again.
    void releaseNoteList(int sampleOffset);
    void applyHoldMode(bool on);
    void applyHoldTransposeMode(bool on);
    void applyHoldBypassMode(bool on);
    void applySceneMode(bool on);
    // A scene step is over (at a step end, or at a step start for a scene step of length 0).
    void sceneStepBoundary(bool restart, double position, int sampleOffset);
    int holdSyncSteps() const;
    // A released key leaves the note list; when the list becomes empty the pattern stops.
    void takeOut(int key, double samplePosition, int sampleOffset);
    // The channel a key was taken on: the note engine counts it there.
    int channelOf(int key) const;
    // Audio thread: the keys down that the input channel and key range no longer admit are
    // released.
    void releaseKeysOutsideRouting();
    void clearSceneCounters();
    void applyPendingChange(int sampleOffset);
    // Selects a pattern from the controller: at once or pending.
    void selectPattern(int pattern);
    void heldNotesChanged();
    bool validPattern(int pattern) const;
    static std::uint64_t withSceneStepField(std::uint64_t word, int field, int value);
    static int sceneStepField(std::uint64_t word, int field);

    HoldMode hold;
    HoldMode releaseHold;
    VelocityManager* velocityManager; // owned
    MIDITranspose* transposer;        // owned
    NoteList* noteList;               // owned: the held notes
    NoteList* expansionList;          // owned: the held notes' chords in chord-memory trigger mode
    std::vector<PlayingNote> playingNotes;
    std::vector<NoteOutActionStruct> pendingOutput;
    PatternStepper* stepper; // owned

    // The input keys that are down (their note-off has not come): latched and released keys
    // still in the note list are the others.
    bool keyDown[128] = {};
    // The input channel each key was last taken on (0: none yet).
    int keyChannel[128] = {};

    ControlRequest holdTransposeRequest;
    ControlRequest holdBypassRequest;
    ControlRequest holdRequest;
    ControlRequest sceneRequest;
    ControlRequest activeRequest;
    ControlRequest patternRequest;
    ControlRequest routingRequest;
    // The scene steps as last requested, three 16-bit fields in one word, and a flag per step
    // that a request waits.
    std::atomic<std::uint64_t> sceneStepRequests[kSceneSteps];
    std::atomic<std::uint32_t> pendingSceneSteps{0};
};
