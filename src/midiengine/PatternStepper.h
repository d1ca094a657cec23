#pragma once

#include "Dimensions.h"

#include "ControlLooper.h"
#include "ControlRequest.h"
#include "FixedPool.h"
#include "PatternParameters.h"
#include "PatternStep.h"
#include "Stepper.h"
#include "StepperAction.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

class ActionListener;
class Engine;
class NoteList;
struct Util;

// The step clock of one key area: holds its 12 patterns with their parameters, 32 steps per
// pattern and 17 lane loopers per pattern, knows the current pattern, applies its rate to the
// clock, switches patterns, and turns the steps that start into timed actions that it reports
// to its key area through ActionListener.
//
// Threads: the setters are called by the controller's router on any thread (user interface,
// preset loader, the audio thread itself). Each stores whole values (Relaxed), checked against
// its parameter's range. What the clock and the note walk also change themselves (the clock's
// resolution, the main step's range, the walk's direction, a lane looper's direction) is only
// requested there: applyRequests carries the requests out on the audio thread, at the start of
// every block (through the key area) and of every clock run. Each pattern and each lane looper
// keeps its own request, so a state restore that sets them all before the next block loses
// none. Everything else runs on the audio thread (the clock, start, stop, the resets and the
// pattern switches), and nothing there allocates: actions come from a pool made at
// construction.
class PatternStepper : public Stepper {
public:
    static constexpr int kPatterns = Dimensions::kPatterns;
    static constexpr int kSteps = Dimensions::kSteps;
    // Lanes 0 to 8 select step values (order .. chord notes); 9 to 16 are the CC lanes.
    static constexpr int kLanes = Dimensions::kLanes;
    enum Lane {
        kOrderLane = 0,
        kChordMemoryLane = 1,
        kLengthLane = 2,
        kGateLane = 3,
        kAccentLane = 4,
        kTransposeLane = 5,
        kDivLane = 6,
        kShiftLane = 7,
        kChordNotesLane = 8,
        kFirstCcLane = 9
    };
    static_assert(kFirstCcLane == Dimensions::kValueLanes, "the CC lanes follow the value lanes");
    // Actions alive at once: one per step, eight parts for a divided one, held for as long as
    // the longest note lasts. When the pool runs dry a new step is not scheduled (FixedPool).
    static constexpr int kActionPoolSize = 2048;
    // Entries of the Rate table; its parameter offers the first 23.
    static constexpr int kRates = 24;

    PatternStepper(Util* util, NoteList* notes, ActionListener* listener, Engine* engine);
    PatternStepper(const PatternStepper&) = delete;
    PatternStepper& operator=(const PatternStepper&) = delete;

    // The Rate table: the step length in beats of a Rate index (4.0 beyond the table) and its
    // text (null beyond the table).
    static double rateResolution(int index);
    static const char* rateText(int index);

    // Back to the values of a new stepper: 12 fresh patterns, their steps and lane loopers,
    // and the clock stopped. Not on the audio thread.
    void init();

    // Setters of the controller (pattern n 0..11, step s 0..31, lane l 0..16). Indices outside
    // their ranges are ignored; values are limited to their parameters' ranges, and values that
    // are not numbers are ignored.
    void setSwing(int n, double swing);
    void setGate(int n, double gate);
    void setOctaves(int n, int octaves);
    void setTranspose(int n, int transpose);
    void setResetOnNewNote(int n, bool on);
    void setPatternLength(int n, int length);
    int getCurrentPatternLength() const;
    void setDirectionAndSortOrder(int n, int direction, int sortOrder);
    void setResolution(int n, double beats);
    void setRateFreeMode(int n, bool on);
    void setRateFreeValue(int n, double hz);
    void setStepGate(int n, int s, double gate);
    void setStepLength(int n, int s, double length);
    void setStepAccent(int n, int s, double accent);
    void setStepDiv(int n, int s, double div);
    void setStepSampleShift(int n, int s, double shift);
    void setStepTranspose(int n, int s, int transpose);
    void setStepMode(int n, int s, int mode);
    void setStepChordNotes(int n, int s, int chordNotes);
    void setStepChordMemory(int n, int s, int chordMemory);
    // The step's on/off switch of lane 0..8.
    void setPlayStep(int n, int lane, int s, bool on);
    // CC lane k 0..7.
    void setStepCC(int n, int s, int k, int value);
    // The lane looper; null outside the ranges. Its range is written through its setters.
    ControlLooper* getControlLooper(int n, int l);
    void setLoopDirection(int n, int l, int mode);
    void setResetOnPatternReset(int n, int l, bool on);
    void enableControlLooper(int n, int l, bool on);
    bool isControlLooperEnabled(int n, int l) const;
    // Writes the negation of lane l of pattern n to lane l of all 12 patterns.
    void toggleEnableControlLooper(int n, int l);
    // Null outside 0..11.
    PatternParameters* getPatternParameters(int n);
    PatternParameters* getCurrentPatternParameters() { return &patternParameters[currentPattern]; }
    // Null outside the ranges.
    PatternStep* getPatternStep(int n, int s);
    bool getCurrentResetOnNewNote() const;
    // The key area's note list (or a chord-memory expansion), sorted with the current
    // pattern's sort order. Null is ignored. Audio thread.
    void setNoteList(NoteList* notes);
    NoteList* getNoteList() const { return noteList; }
    // "Gate length in steps": a positive step gate gives the note's length in steps.
    void setGateLengthInSteps(bool on) { gateLengthInSteps = on; }
    bool getGateLengthInSteps() const { return gateLengthInSteps; }
    int getCurrentPattern() const { return currentPattern; }
    // The resolution applied to the clock (a free rate already converted to beats).
    double getEffectiveResolution() const { return effectiveResolution; }

    // Audio thread, or an owner that knows no block runs: carries out the requested changes of
    // the clock, the main step's range, the note walk's direction and the lane loopers'
    // directions.
    void applyRequests() override;

    // Clock control by the key area; audio thread.
    double getStepLength() override;
    bool getFreeMode() override;
    // The key area starts playing: the clock takes the current pattern's rate and length.
    void start(bool);
    // Stops the clock: ends the running step when its end lies at `offset` (position >= 0 is
    // the absolute sample position of the moment), resets every looper, reports every started
    // action stopped at `offset` and drops the rest.
    void stop(double position, int offset);
    using Stepper::stop;
    void panicReset() override;
    // The hold logic restarts the note walk; the actions are dropped without a report (the key
    // area has stopped their keys).
    void resetInHoldMode();
    // A new note asks for a pattern restart at the next step start; true when the current
    // pattern restarts on new notes.
    bool resetInResetOnNewNoteMode(int);
    // Resets the 17 lane loopers of pattern n and restarts the note walk.
    void resetControlLoopersWhenPatternIsChangesInSequencerMode(int n);
    // Switches to pattern n at once while the transport does not run or nothing plays.
    void setKeyAreaPatternInOffline(int n);
    // Switches to pattern n while playing: `position` is the absolute sample position of the
    // moment and `offset` its offset inside the host block.
    void setKeyAreaPattern(int n, double samplesPerBeat, double position, int offset);

    // Reports every action that has started as stopped at `offset` and drops them all.
    void stopAllActions(int offset);
    // Makes the action of the step whose grid beat is `beat` (swing or shift applied) and
    // appends it; null when the action pool is used up.
    StepperAction* getActionStartPosition(double samplesPerBeat, double blockOffset, double beat, int kind);
    // Gives the action its note and its end and stop beats from gate, length and the "Gate
    // length in steps" setting, and splits a divided step into parts.
    void getActionEndPosition(double startSample, double samplesPerBeat, StepperAction* action);
    // Reports the actions whose start (and, in the same window, stop) falls in the `frames`
    // samples from block offset `offset`.
    void startActions(double position, double frames, int offset);
    // The step values of every lane for the action that starts now.
    Note getNextNote(StepperAction* action);
    // Advances the note walk through the note list; true when it wrapped (or a hold reset
    // restarted it), which moves the key area to its next octave. Audio thread.
    bool playNote();
    // The note of the note list the order lane's step chooses, or null. Audio thread.
    Note* getNoteByPlayIndex(int);
    // Seeds the generator of "Order: Random" (each stepper has its own).
    void setRandomSeed(std::uint32_t seed) { random.seed(seed); }
    int getLastPlayedIndex() const { return lastPlayedIndex; }
    // The scheduled actions, in creation order.
    const std::vector<StepperAction*>& getActions() const { return actions; }

    // Note-walk state.
    int getNotePlayIndex() const { return notePlayIndex; }
    int getNoteWalkState() const { return noteWalkState; }
    int getNoteDirection() const { return noteDirection; }
    bool isResetOnNewNotePending() const { return resetOnNewNotePending; }
    bool isHoldResetPending() const { return holdResetPending; }
    bool isPatternSwitched() const { return patternSwitched; }

    // The clock's step handlers; audio thread, from Stepper::process.
    double startSteps(double position, double remaining, double samplesPerBeat, bool firstCall, int offset,
                      int blockOffset) override;
    double stopSteps(double position, double remaining, double samplesPerBeat, int offset) override;
    void doProcess(double position, double frames, double samplesPerBeat, bool flag,
                   int blockOffset) override;

protected:
    // The host moved: what sounds stops at `offset` and nothing scheduled is kept.
    void relocated(int offset) override;

private:
    bool validPattern(int n) const { return n >= 0 && n < kPatterns; }
    bool validStep(int n, int s) const { return validPattern(n) && s >= 0 && s < kSteps; }
    bool validLane(int n, int l) const { return validPattern(n) && l >= 0 && l < kLanes; }
    ControlLooper& lane(int n, int l) { return controlLoopers[static_cast<std::size_t>(n * kLanes + l)]; }
    const ControlLooper& lane(int n, int l) const {
        return controlLoopers[static_cast<std::size_t>(n * kLanes + l)];
    }
    PatternStep& stepOf(int n, int s) { return patternSteps[n][s]; }
    // The step of the current pattern that a lane's looper points at.
    PatternStep& laneStep(int l);
    // The lane of the current pattern is on and the step it points at has its switch set.
    bool laneApplies(int l, const PatternStep& step) const;

    // The resolution of the current pattern: its free rate at the given samples per beat when
    // free mode is on (and the rate can be converted), else its Rate resolution.
    double currentPatternResolution(double samplesPerBeatValue) const;
    // Applies the current pattern's resolution to the clock.
    void applyResolution();
    // Takes the current pattern's direction for the note walk; a new one restarts the walk's
    // turning state.
    void applyDirection();
    // Main looper end = the current pattern's length.
    void applyPatternLength();
    // The note walk starts again from the beginning of the list.
    void restartNoteWalk();
    void resetAllControlLoopers();

    StepperAction* takeAction();
    void releaseAction(StepperAction* action);
    // Takes every action out of the list and releases it; reports the started ones stopped at
    // `offset` when `report` is set.
    void dropActions(bool report, int offset);
    // Takes an action out of the list after its report; false when the report changed the
    // list, which ends the walk that made it.
    bool removeAction(std::size_t index, StepperAction* action);
    // Reports the actions whose stop falls in the `frames` samples from block offset `offset`.
    void stopActions(double position, double frames, int offset);
    // Reports the stops, then the starts, that fall in the `frames` samples from `offset`.
    void processActions(double position, double frames, int offset);
    // An event at `beat` falls in the `frames` samples from block offset `offset`: before the
    // window's end (the end itself belongs to what follows; a late one counts at the start).
    bool isDue(int offset, double frames, double beat) const {
        return samplesToBeat(offset, beat) < std::trunc(frames);
    }

    // The pattern restarts on a new note at the step that just started at `offset`.
    void restartPattern(int offset);
    // The main step wrapped: the lane loopers that follow the pattern start again.
    void resetLanesAtPatternWrap();

    Relaxed<bool> gateLengthInSteps = false;
    std::vector<StepperAction*> actions;
    ActionListener* listener;
    PatternParameters patternParameters[kPatterns];
    PatternStep patternSteps[kPatterns][kSteps];
    std::vector<ControlLooper> controlLoopers;
    int noteDirection = 0;
    Relaxed<int> currentPattern = 0;
    Relaxed<double> effectiveResolution = 0.25;
    double patternResolution = 0.0;
    bool resetOnNewNotePending = false;
    bool holdResetPending = false;
    bool patternSwitched = false;
    int notePlayIndex = -1;
    int noteWalkState = 0;
    int lastPlayedIndex = 0;
    NoteList* noteList;

    // "Order: Random" draws from this instance's own generator.
    std::mt19937 random;

    FixedPool<StepperAction> actionPool;
    // The requests of the setters, for applyRequests: bits of what to re-apply from the current
    // pattern, the patterns whose Rate or length was set (only the current one's reaches the
    // clock), the patterns whose lane loopers have a direction request, and those requests.
    enum Request : unsigned { kResolutionRequest = 1, kDirectionRequest = 2 };
    static unsigned rateRequest(int n) { return 1u << (4 + n); }
    static unsigned lengthRequest(int n) { return 1u << (4 + kPatterns + n); }
    static_assert(4 + 2 * kPatterns <= 32, "the request bits fit one word");
    void request(unsigned what) { requests.fetch_or(what, std::memory_order_release); }
    std::atomic<unsigned> requests{0};
    std::atomic<std::uint32_t> laneDirectionPatterns{0};
    ControlRequest laneDirectionRequests[kPatterns * kLanes];

    // Set while a step end is reported, so that a stop called from the report does not end the
    // step a second time.
    bool endingStep = false;
};
