#include "PatternStepper.h"

#include "ActionListener.h"
#include "NoteList.h"
#include "Util.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kSixteenth = 0.25;
// A switch whose first step would end within this many samples plays one step more.
constexpr double kSwitchGuardSamples = 30.0;

// The gate mapping of a note: the mapped step gate plus the pattern gate gives the stop as a
// fraction of the note's span past its end, kept within these bounds.
constexpr double kLongestGate = 1.5;
constexpr double kShortestGate = -0.95;
// A gate sum this close to 0 stops the note this much before its span ends, so that the next
// step's note-on does not meet this note-off on the same sample.
constexpr double kZeroGate = 0.01;
// "Gate length in steps": a step gate g > 0 (0..0.5 for the values 0..100) gives trunc(g * 62 + 1)
// steps, 1 to 32.
constexpr double kGateStepsScale = 62.0;

// The ranges of the parameters behind the setters.
constexpr double kMinGate = -1.0; // mapped "Gate" and "Step gate"
constexpr double kMaxGate = 1.0;
constexpr double kMinStepLength = 1.0; // "Step length"
constexpr double kMaxStepLength = 8.0;
constexpr double kMaxAccent = 100.0;   // "Step accent", percent either way
constexpr double kMaxDiv = 8.0;        // "Step div" + 1
constexpr double kMaxShift = 50.0;     // "Step shift", percent of a step either way
constexpr int kMaxChordNotes = 255;    // eight bits, one per held note
constexpr int kChordMemoryValues = 16; // "Step source": none or one of the 16 slots
constexpr int kMaxCcValue = 127;
constexpr double kMinFreeRate = 1.0; // "Rate Free mode", steps per second
constexpr double kMaxFreeRate = 20.0;
constexpr int kDirections = 4;
constexpr int kSortOrders = 4;

struct Rate {
    const char* text;
    double beats;
};

constexpr Rate kRateTable[PatternStepper::kRates] = {
    {"Rate: 1/1", 4.0},       {"Rate: 1/2D", 3.0},         {"Rate: 1/1T", 8.0 / 3.0},
    {"Rate: 1/2", 2.0},       {"Rate: 1/4D", 1.5},         {"Rate: 1/2T", 4.0 / 3.0},
    {"Rate: 1/4", 1.0},       {"Rate: 1/8D", 0.75},        {"Rate: 1/4T", 2.0 / 3.0},
    {"Rate: 1/8", 0.5},       {"Rate: 1/16D", 0.375},      {"Rate: 1/8T", 1.0 / 3.0},
    {"Rate: 1/16", 0.25},     {"Rate: 1/32D", 0.1875},     {"Rate: 1/16T", 1.0 / 6.0},
    {"Rate: 1/32", 0.125},    {"Rate: 1/64D", 0.09375},    {"Rate: 1/32T", 1.0 / 12.0},
    {"Rate: 1/64", 0.0625},   {"Rate: 1/128D", 0.046875},  {"Rate: 1/64T", 1.0 / 24.0},
    {"Rate: 1/128", 0.03125}, {"Rate: 1/256D", 0.0234375}, {"Rate: 1/128T", 1.0 / 48.0},
};
// Beyond the table: a whole note.
constexpr double kSlowestRate = 4.0;

// One value from the system's random device, or, where it cannot be opened, from the clock and
// the instance's address (two instances still draw apart).
std::uint32_t randomSeed(const void* instance) {
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (...) {
        auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(instance));
        return static_cast<std::uint32_t>(ticks ^ (ticks >> 32) ^ address ^ (address >> 32));
    }
}

// The order modes of the "Step note list".
enum OrderMode {
    kPlay = 0,
    kOff = 1,
    kPrevious = 2,
    kFirst = 3,
    kLast = 4,
    kHighest = 5,
    kLowest = 6,
    kRandom = 7
};

bool isPingPong(int direction) {
    return direction == 2 || direction == 3;
}

bool isUsableResolution(double beats) {
    return std::isfinite(beats) && beats > 0.0;
}

} // namespace

PatternStepper::PatternStepper(Util* timing, NoteList* notes, ActionListener* actionListener, Engine* owner)
    : Stepper(kSixteenth, kSteps, owner), listener(actionListener), noteList(notes), random(randomSeed(this)),
      actionPool(kActionPoolSize) {
    util = timing;
    setSteps(kSteps);
    actions.reserve(static_cast<size_t>(kActionPoolSize));
    init();
}

double PatternStepper::rateResolution(int index) {
    if (index < 0 || index >= kRates) return kSlowestRate;
    return kRateTable[index].beats;
}

const char* PatternStepper::rateText(int index) {
    if (index < 0 || index >= kRates) return nullptr;
    return kRateTable[index].text;
}

void PatternStepper::init() {
    dropActions(false, 0);
    for (PatternParameters& parameters : patternParameters)
        parameters = PatternParameters();
    for (auto& steps : patternSteps)
        for (PatternStep& step : steps)
            step = PatternStep();
    controlLoopers.clear();
    controlLoopers.reserve(static_cast<size_t>(kPatterns * kLanes));
    for (int i = 0; i < kPatterns * kLanes; ++i)
        controlLoopers.emplace_back(kSteps);
    patternParameters[0].direction = 0;
    patternParameters[0].sortOrder = NoteList::kDescending;

    currentPattern = 0;
    noteDirection = 0;
    noteWalkState = 0;
    lastPlayedIndex = 0;
    patternSwitched = false;
    stop(-1.0, 0);
}

// --- Setters -------------------------------------------------------------------------------

void PatternStepper::setSwing(int n, double swing) {
    if (!validPattern(n) || !std::isfinite(swing)) return;
    patternParameters[n].swing = std::clamp(swing, 0.0, 1.0);
}

void PatternStepper::setGate(int n, double gate) {
    if (!validPattern(n) || !std::isfinite(gate)) return;
    patternParameters[n].gate = std::clamp(gate, kMinGate, kMaxGate);
}

void PatternStepper::setOctaves(int n, int octaves) {
    if (!validPattern(n)) return;
    // The key area wraps its octave counter at this count.
    patternParameters[n].octaves = std::max(1, octaves);
}

void PatternStepper::setTranspose(int n, int transpose) {
    if (!validPattern(n)) return;
    patternParameters[n].transpose = transpose;
}

void PatternStepper::setResetOnNewNote(int n, bool on) {
    if (!validPattern(n)) return;
    patternParameters[n].resetOnNewNote = on ? 1 : 0;
}

void PatternStepper::setPatternLength(int n, int length) {
    if (!validPattern(n)) return;
    patternParameters[n].length = std::clamp(length, 1, kSteps);
    request(lengthRequest(n));
}

int PatternStepper::getCurrentPatternLength() const {
    return patternParameters[currentPattern].length;
}

void PatternStepper::setDirectionAndSortOrder(int n, int direction, int sortOrder) {
    if (!validPattern(n) || direction < 0 || direction >= kDirections || sortOrder < 0 ||
        sortOrder >= kSortOrders)
        return;
    patternParameters[n].direction = direction;
    patternParameters[n].sortOrder = sortOrder;
    request(kDirectionRequest);
}

void PatternStepper::setResolution(int n, double beats) {
    if (!validPattern(n) || !isUsableResolution(beats)) return;
    PatternParameters& parameters = patternParameters[n];
    if (beats == parameters.resolution) return;
    parameters.resolution = beats;
    parameters.effectiveResolution = beats;
    request(kResolutionRequest | rateRequest(n));
}

void PatternStepper::setRateFreeMode(int n, bool on) {
    if (!validPattern(n)) return;
    patternParameters[n].rateFreeMode = on;
    request(kResolutionRequest);
}

void PatternStepper::setRateFreeValue(int n, double hz) {
    if (!validPattern(n) || !std::isfinite(hz)) return;
    patternParameters[n].rateFreeValue = std::clamp(hz, kMinFreeRate, kMaxFreeRate);
    request(kResolutionRequest);
}

void PatternStepper::setStepGate(int n, int s, double gate) {
    if (!validStep(n, s) || !std::isfinite(gate)) return;
    stepOf(n, s).gate = std::clamp(gate, kMinGate, kMaxGate);
}

void PatternStepper::setStepLength(int n, int s, double length) {
    if (!validStep(n, s) || !std::isfinite(length)) return;
    stepOf(n, s).length = std::clamp(length, kMinStepLength, kMaxStepLength);
}

void PatternStepper::setStepAccent(int n, int s, double accent) {
    if (!validStep(n, s) || !std::isfinite(accent)) return;
    stepOf(n, s).accent = std::clamp(accent, -kMaxAccent, kMaxAccent);
}

void PatternStepper::setStepDiv(int n, int s, double div) {
    if (!validStep(n, s) || !std::isfinite(div)) return;
    stepOf(n, s).div = std::clamp(div, 1.0, kMaxDiv);
}

void PatternStepper::setStepSampleShift(int n, int s, double shift) {
    if (!validStep(n, s) || !std::isfinite(shift)) return;
    stepOf(n, s).sampleShift = std::clamp(shift, -kMaxShift, kMaxShift);
}

void PatternStepper::setStepTranspose(int n, int s, int transpose) {
    if (!validStep(n, s)) return;
    stepOf(n, s).transpose = transpose;
}

void PatternStepper::setStepMode(int n, int s, int mode) {
    if (!validStep(n, s)) return;
    // Kept as given; the note choice plays a mode it does not know as "Play".
    stepOf(n, s).mode = mode;
}

void PatternStepper::setStepChordNotes(int n, int s, int chordNotes) {
    if (!validStep(n, s)) return;
    stepOf(n, s).chordNotes = std::clamp(chordNotes, 0, kMaxChordNotes);
}

void PatternStepper::setStepChordMemory(int n, int s, int chordMemory) {
    if (!validStep(n, s) || chordMemory < 0 || chordMemory >= kChordMemoryValues) return;
    stepOf(n, s).chordMemory = chordMemory;
}

void PatternStepper::setPlayStep(int n, int laneIndex, int s, bool on) {
    if (!validStep(n, s) || laneIndex < 0 || laneIndex >= PatternStep::kSwitchedLanes) return;
    stepOf(n, s).lanePlay[laneIndex] = on;
}

void PatternStepper::setStepCC(int n, int s, int k, int value) {
    if (!validStep(n, s) || k < 0 || k >= PatternStep::kCcLanes) return;
    stepOf(n, s).cc[k] = std::clamp(value, 0, kMaxCcValue);
}

ControlLooper* PatternStepper::getControlLooper(int n, int l) {
    if (!validLane(n, l)) return nullptr;
    return &lane(n, l);
}

void PatternStepper::setLoopDirection(int n, int l, int mode) {
    if (!validLane(n, l) || mode < Looper::kUp || mode > Looper::kDownAlt) return;
    laneDirectionRequests[n * kLanes + l].post(mode);
    laneDirectionPatterns.fetch_or(1u << n, std::memory_order_release);
}

void PatternStepper::setResetOnPatternReset(int n, int l, bool on) {
    if (!validLane(n, l)) return;
    lane(n, l).resetOnPatternReset = on;
}

void PatternStepper::enableControlLooper(int n, int l, bool on) {
    if (!validLane(n, l)) return;
    lane(n, l).enabled = on;
}

bool PatternStepper::isControlLooperEnabled(int n, int l) const {
    return validLane(n, l) && lane(n, l).enabled;
}

void PatternStepper::toggleEnableControlLooper(int n, int l) {
    if (!validLane(n, l)) return;
    bool on = !lane(n, l).enabled;
    for (int p = 0; p < kPatterns; ++p)
        lane(p, l).enabled = on;
}

PatternParameters* PatternStepper::getPatternParameters(int n) {
    if (!validPattern(n)) return nullptr;
    return &patternParameters[n];
}

PatternStep* PatternStepper::getPatternStep(int n, int s) {
    if (!validStep(n, s)) return nullptr;
    return &stepOf(n, s);
}

bool PatternStepper::getCurrentResetOnNewNote() const {
    return patternParameters[currentPattern].resetOnNewNote != 0;
}

void PatternStepper::setNoteList(NoteList* notes) {
    if (notes == nullptr) return;
    noteList = notes;
    noteList->sortNotes(patternParameters[currentPattern].sortOrder);
}

void PatternStepper::applyRequests() {
    // A plain load first: the exchange (a locked instruction) only when something waits.
    if (requests.load(std::memory_order_relaxed) == 0 &&
        laneDirectionPatterns.load(std::memory_order_relaxed) == 0)
        return;
    const unsigned what = requests.exchange(0, std::memory_order_acquire);
    if (what & kResolutionRequest) {
        patternResolution = patternParameters[currentPattern].resolution;
        applyResolution();
        if (listener != nullptr && (what & rateRequest(currentPattern))) listener->resolutionChanged();
    }
    if (what & lengthRequest(currentPattern)) applyPatternLength();
    if (what & kDirectionRequest) applyDirection();
    std::uint32_t patterns = laneDirectionPatterns.exchange(0, std::memory_order_acquire);
    for (int n = 0; patterns != 0; ++n, patterns >>= 1) {
        if (!(patterns & 1u)) continue;
        int mode = 0;
        for (int l = 0; l < kLanes; ++l)
            if (laneDirectionRequests[n * kLanes + l].take(&mode)) lane(n, l).setDirection(mode);
    }
}

// --- Clock control -------------------------------------------------------------------------

PatternStep& PatternStepper::laneStep(int l) {
    return stepOf(currentPattern, lane(currentPattern, l).getCurrent());
}

bool PatternStepper::laneApplies(int l, const PatternStep& step) const {
    if (!lane(currentPattern, l).enabled) return false;
    return l >= PatternStep::kSwitchedLanes || step.lanePlay[l];
}

double PatternStepper::getStepLength() {
    const PatternStep& step = laneStep(kLengthLane);
    return laneApplies(kLengthLane, step) ? step.length.load() : 1.0;
}

bool PatternStepper::getFreeMode() {
    return patternParameters[currentPattern].rateFreeMode;
}

double PatternStepper::currentPatternResolution(double samplesPerBeatValue) const {
    const PatternParameters& parameters = patternParameters[currentPattern];
    if (parameters.rateFreeMode && util != nullptr && parameters.rateFreeValue > 0.0 &&
        samplesPerBeatValue > 0.0) {
        // Beats per step for that many steps per second.
        double beats = util->sampleRate / parameters.rateFreeValue / samplesPerBeatValue;
        if (isUsableResolution(beats)) return beats;
    }
    return isUsableResolution(parameters.effectiveResolution) ? parameters.effectiveResolution.load()
                                                              : kSixteenth;
}

void PatternStepper::applyResolution() {
    effectiveResolution = currentPatternResolution(util != nullptr ? util->samplesPerBeat : 0.0);
    Stepper::setResolution(effectiveResolution);
}

void PatternStepper::applyDirection() {
    int direction = patternParameters[currentPattern].direction;
    if (direction != noteDirection) {
        noteDirection = direction;
        noteWalkState = 0;
    }
}

void PatternStepper::applyPatternLength() {
    setEnd(patternParameters[currentPattern].length);
}

void PatternStepper::restartNoteWalk() {
    // A walk that was turning down starts again from the top.
    bool walkingDown = noteWalkState == 1 || noteWalkState == 3;
    notePlayIndex = walkingDown && noteList != nullptr ? noteList->getHighestPlayIndex() : -1;
    noteWalkState = 0;
    if (listener != nullptr) listener->noteListReset();
}

void PatternStepper::resetAllControlLoopers() {
    for (ControlLooper& looper : controlLoopers)
        looper.reset();
}

void PatternStepper::start(bool) {
    setStarted(1);
    applyResolution();
    setSteps(patternParameters[currentPattern].length);
    noteWalkState = 0;
    const ControlLooper& order = lane(currentPattern, kOrderLane);
    if (order.enabled && (order.resetOnPatternReset || resetOnNewNotePending)) {
        notePlayIndex = -1;
        if (listener != nullptr) listener->noteListReset();
    }
}

void PatternStepper::stop(double position, int offset) {
    noteWalkState = 0;
    // The running step ends here when its end lies at this very sample.
    if (position >= 0.0 && util != nullptr) stopSteps(position, 1.0, getSamplesPerBeat(), offset);
    Stepper::stop();
    for (ControlLooper& looper : controlLoopers)
        looper.stop();
    stopAllActions(offset);
    notePlayIndex = -1;
    resetOnNewNotePending = false;
    holdResetPending = false;
}

void PatternStepper::panicReset() {
    stop(0.0, 0);
}

void PatternStepper::resetInHoldMode() {
    holdResetPending = true;
    dropActions(false, 0);
}

bool PatternStepper::resetInResetOnNewNoteMode(int) {
    resetOnNewNotePending = true;
    return getCurrentResetOnNewNote();
}

void PatternStepper::resetControlLoopersWhenPatternIsChangesInSequencerMode(int n) {
    if (!validPattern(n)) return;
    for (int l = 0; l < kLanes; ++l)
        lane(n, l).stop();
    notePlayIndex = -1;
}

void PatternStepper::setKeyAreaPatternInOffline(int n) {
    if (!validPattern(n)) return;
    currentPattern = n;
    applyPatternLength();
    // A key area in scene mode switches this way while it plays: the clock takes the new
    // pattern's rate and the walk its direction at once.
    applyResolution();
    applyDirection();
}

void PatternStepper::setKeyAreaPattern(int n, double samplesPerBeatValue, double position, int offset) {
    if (!validPattern(n)) return;
    holdResetPending = false;
    patternSwitched = true;
    currentPattern = n;
    applyPatternLength();
    stopAllActions(offset);
    resetAllControlLoopers();
    applyDirection();
    applyResolution();

    // The new pattern starts on its loop start, in the step that is running now.
    double runningStart = getCurrentStepRecord()->startBeat;
    Looper::reset();
    Step* record = getCurrentStepRecord();
    record->startBeat = runningStart;
    record->startSample = -1.0;
    record->ended = false;

    if (util != nullptr && util->samplesPerBeat > 0.0) {
        double r = getResolution();
        double spb = samplesPerBeatValue > 0.0 && std::isfinite(samplesPerBeatValue) ? samplesPerBeatValue
                                                                                     : util->samplesPerBeat;
        if (!std::isfinite(position)) position = util->samplePosition + offset;
        double end;
        if (getFreeMode()) {
            // One step from the switch.
            end = std::round(position + r * spb);
            record->endBeat = beatAtSample(end);
        } else {
            // The grid line after the one nearest to the switch; one further when that is
            // too close to play.
            double k = std::floor(beatAtSample(position) / r + 0.5) + 1.0;
            end = sampleAtBeat(k * r);
            if (end - position <= kSwitchGuardSamples) {
                k = std::floor(beatAtSample(end) / r + 0.5) + 1.0;
                end = sampleAtBeat(k * r);
            }
            record->endBeat = k * r;
        }
        record->endSample = end;
    }
    record->started = true;
    setStarted(1);
    applyPatternLength();
    notePlayIndex = -1;
}

// --- Actions -------------------------------------------------------------------------------

StepperAction* PatternStepper::takeAction() {
    StepperAction* action = actionPool.take();
    if (action) action->reset();
    return action;
}

void PatternStepper::releaseAction(StepperAction* action) {
    action->clearNote();
    actionPool.give(action);
}

void PatternStepper::dropActions(bool report, int offset) {
    // Taken from the back of a reversed list, so the reports go front to back and a report
    // that stops the stepper again finds only what is still left.
    std::reverse(actions.begin(), actions.end());
    while (!actions.empty()) {
        StepperAction* action = actions.back();
        actions.pop_back();
        if (report && action->started && listener != nullptr) {
            action->offset = offset;
            listener->actionStopped(action);
        }
        releaseAction(action);
    }
}

void PatternStepper::stopAllActions(int offset) {
    dropActions(true, offset);
}

bool PatternStepper::removeAction(size_t index, StepperAction* action) {
    if (index < actions.size() && actions[index] == action) {
        actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(index));
        releaseAction(action);
        return true;
    }
    // The report changed the list: take the action out wherever it is and end the walk.
    auto it = std::find(actions.begin(), actions.end(), action);
    if (it != actions.end()) {
        actions.erase(it);
        releaseAction(action);
    }
    return false;
}

void PatternStepper::stopActions(double, double frames, int offset) {
    // The timing record does not change while a piece runs: the pass start and the window are
    // the same for every action.
    const double passStart = passStartBeat(offset);
    const double samplesPerBeatValue = util->samplesPerBeat;
    const double window = std::trunc(frames);
    for (size_t i = 0; i < actions.size();) {
        StepperAction* action = actions[i];
        if (!action->started) {
            ++i;
            continue;
        }
        const double stop = samplesFrom(passStart, action->stopBeat, samplesPerBeatValue);
        if (!(stop < window)) {
            ++i;
            continue;
        }
        action->offset = offset + stop;
        if (listener != nullptr) listener->actionStopped(action);
        if (!removeAction(i, action)) return;
    }
}

void PatternStepper::startActions(double, double frames, int offset) {
    const double passStart = passStartBeat(offset);
    const double samplesPerBeatValue = util->samplesPerBeat;
    const double window = std::trunc(frames);
    for (std::size_t i = 0; i < actions.size();) {
        StepperAction* action = actions[i];
        if (action->started) {
            ++i;
            continue;
        }
        const double start = samplesFrom(passStart, action->startBeat, samplesPerBeatValue);
        if (!(start < window)) {
            ++i;
            continue;
        }
        // A divided step appends its further parts here; the walk reaches them in turn.
        if (action->note == nullptr)
            getActionEndPosition(action->swungStartSample, samplesPerBeatValue, action);
        action->offset = offset + start;
        action->started = true;
        if (listener != nullptr) listener->actionStarted(action);
        if (i >= actions.size() || actions[i] != action) return;
        const double stop = samplesFrom(passStart, action->stopBeat, samplesPerBeatValue);
        if (!(stop < window)) {
            ++i;
            continue;
        }
        action->offset = offset + stop;
        if (listener != nullptr) listener->actionStopped(action);
        if (!removeAction(i, action)) return;
    }
}

void PatternStepper::processActions(double position, double frames, int offset) {
    stopActions(position, frames, offset);
    startActions(position, frames, offset);
}

StepperAction* PatternStepper::getActionStartPosition(double samplesPerBeatValue, double, double beat,
                                                      int kind) {
    StepperAction* action = takeAction();
    if (action == nullptr) return nullptr;
    const double r = getResolution();
    const PatternParameters& parameters = patternParameters[currentPattern];
    const double s = sampleAtBeat(beat);

    // The action made while another waits is the next step's: its lanes are looked up ahead.
    const int lookAhead = actions.empty() ? 0 : 1;
    const int k = lane(currentPattern, kShiftLane).getFutureStep(lookAhead);
    const PatternStep& shiftStep = stepOf(currentPattern, k);
    const double shift = laneApplies(kShiftLane, shiftStep)
                             ? std::trunc(std::clamp(shiftStep.sampleShift.load(), -kMaxShift, kMaxShift))
                             : 0.0;
    ControlLooper& lengthLooper = lane(currentPattern, kLengthLane);
    if (lengthLooper.enabled) lengthLooper.getFutureStep(lookAhead);

    double startBeat = beat;
    double swungSample = s;
    if (shift != 0.0) {
        startBeat = beat + r * shift / 100.0;
        swungSample = s + r * samplesPerBeatValue * shift / 100.0;
    } else {
        // Every second grid line swings.
        const double g = std::round(beat / r);
        if (g >= 0.0 && std::fmod(g, 2.0) == 1.0) {
            const double swing = std::clamp(parameters.swing.load(), 0.0, 1.0);
            startBeat = beat + r * swing * 0.5;
            swungSample = s + std::round(r * samplesPerBeatValue * swing * 0.5);
        }
    }

    action->startSample = s;
    action->step = k;
    action->swungStartSample = swungSample;
    action->startBeat = startBeat;
    action->beat = beat;
    action->kind = kind;
    actions.push_back(action);
    return action;
}

void PatternStepper::getActionEndPosition(double startSample, double samplesPerBeatValue,
                                          StepperAction* action) {
    const PatternParameters& parameters = patternParameters[currentPattern];
    const double e = currentPatternResolution(samplesPerBeatValue);
    const double f = std::clamp(parameters.gate.load(), kMinGate, kMaxGate);

    const PatternStep& shiftStep = stepOf(currentPattern, std::clamp(action->step, 0, kSteps - 1));
    const double shiftEnd = laneApplies(kShiftLane, shiftStep)
                                ? std::trunc(std::clamp(shiftStep.sampleShift.load(), -kMaxShift, kMaxShift))
                                : 0.0;

    Note note = getNextNote(action);
    const double g = note.gate;
    double length = std::isfinite(note.length) ? note.length : 1.0;
    const double d = std::isfinite(note.division) ? note.division : 1.0;

    double gate = g;
    if (g > 1.0)
        gate = 2.0;
    else if (g < kShortestGate)
        gate = kShortestGate;
    else if (g > 0.0)
        gate = g + 1.0;
    note.gate = gate;
    action->noteLength = static_cast<int>(std::trunc(length));

    const double patternGate = f > 0.0 ? 1.0 + f : f;
    double t = gate + patternGate;
    if (t > -kZeroGate && t < kZeroGate) t = -kZeroGate;
    double u = std::max(kShortestGate, std::min(kLongestGate, t));

    if (gateLengthInSteps && g > 0.0) {
        // The step gate is spent on the note's length (the pattern gate shortens it when
        // negative); the note then fills its span like a zero gate instead of being stretched
        // by the step gate a second time.
        const double steps = std::trunc(g * kGateStepsScale + 1.0);
        length = f < 0.0 ? length * steps * (f + 1.0) : length * steps;
        u = -kZeroGate;
    }

    double end = stepBoundary(action->beat, length, e);
    // Shift or swing can move the start to or past the end of the span: the first step after a
    // start off the grid is only the rest of a step, and a rate made faster after the action was
    // scheduled shortens the span. The note then spans what the boundary rule gives from its
    // start; a span that ended before its start would stop the note before it starts, and the
    // note-on would follow its note-off and hang.
    if (!(end > action->startBeat)) end = stepBoundary(action->startBeat, length, e);
    action->endBeat = end;
    const double shiftedEnd = end + (end - action->startBeat) * shiftEnd / 100.0;
    const int parts = static_cast<int>(std::clamp(std::trunc(std::max(d, 1.0)), 1.0, kMaxDiv));

    if (parts <= 1) {
        action->stopBeat = shiftedEnd + u * (shiftedEnd - action->startBeat);
        note.startSample = startSample;
        action->swungStartSample = startSample;
        action->step = 0;
        action->setNote(note);
        return;
    }

    // A divided step: equal parts of the span, each its own action with a copy of the note.
    const double spanStart = action->startBeat;
    const double partLength = (shiftedEnd - spanStart) / parts;
    for (int i = 0; i < parts; ++i) {
        StepperAction* part = i == 0 ? action : takeAction();
        if (part == nullptr) break;
        part->startBeat = spanStart + i * partLength;
        part->beat = part->startBeat;
        part->endBeat = part->startBeat + partLength;
        part->stopBeat = part->endBeat + u * partLength;
        part->spanStart = spanStart;
        part->spanEnd = shiftedEnd;
        part->ratchet = true;
        part->ratchetIndex = i;
        part->ratchetCount = parts;
        part->step = action->step;
        Note copy = note;
        copy.ratchetIndex = i;
        copy.startSample = i == 0 ? startSample : 0.0;
        part->setNote(copy);
        if (i == 0) continue;
        part->kind = action->kind;
        part->noteLength = action->noteLength;
        part->startSample = sampleAtBeat(part->startBeat);
        part->swungStartSample = part->startSample;
        actions.push_back(part);
    }
}

Note PatternStepper::getNextNote(StepperAction*) {
    Note note;
    // Each lane's value comes from the step its looper points at now.
    auto valueStep = [this](int l) -> const PatternStep& {
        return stepOf(currentPattern, lane(currentPattern, l).getFutureStep(0));
    };

    const PatternStep& accent = valueStep(kAccentLane);
    note.accent = laneApplies(kAccentLane, accent) ? accent.accent.load() : 0.0;
    const PatternStep& transpose = valueStep(kTransposeLane);
    note.stepTranspose = laneApplies(kTransposeLane, transpose) ? transpose.transpose.load() : 0;
    const PatternStep& gate = valueStep(kGateLane);
    note.gate = laneApplies(kGateLane, gate) ? gate.gate.load() : 0.0;
    const PatternStep& length = laneStep(kLengthLane);
    note.length = laneApplies(kLengthLane, length) ? length.length.load() : 1.0;
    const PatternStep& div = valueStep(kDivLane);
    note.division = laneApplies(kDivLane, div) ? div.div.load() : 1.0;
    const PatternStep& shift = laneStep(kShiftLane);
    note.shift = laneApplies(kShiftLane, shift) ? shift.sampleShift.load() : 0.0;
    const PatternStep& chordNotes = valueStep(kChordNotesLane);
    note.chordNotes = laneApplies(kChordNotesLane, chordNotes) ? chordNotes.chordNotes.load() : 0;
    const PatternStep& chordMemory = valueStep(kChordMemoryLane);
    note.chordMemory = laneApplies(kChordMemoryLane, chordMemory) ? chordMemory.chordMemory.load() : -1;

    const PatternStep& order = valueStep(kOrderLane);
    note.rest = !order.lanePlay[kOrderLane] || (lane(currentPattern, kOrderLane).enabled && order.mode == 1);

    // The CC lanes have no switch: their values always go out.
    for (int k = 0; k < Note::kCcLaneCount; ++k)
        note.ccValues[k] = valueStep(kFirstCcLane + k).cc[k];
    note.step = getCurrent();
    return note;
}

// --- Step handlers -------------------------------------------------------------------------

void PatternStepper::restartPattern(int offset) {
    bool orderLaneReset = false;
    for (int l = 0; l < kLanes; ++l) {
        ControlLooper& looper = lane(currentPattern, l);
        if (!looper.resetOnPatternReset) continue;
        looper.reset();
        if (l == kOrderLane) orderLaneReset = true;
    }
    if (orderLaneReset && lane(currentPattern, kOrderLane).enabled) restartNoteWalk();
    stopAllActions(offset);
    // The pattern's first step takes over the timing of the step that just started.
    Step running = *getCurrentStepRecord();
    Looper::reset();
    Step* record = getCurrentStepRecord();
    *record = running;
    record->started = true;
    record->ended = false;
    setStarted(1);
}

void PatternStepper::resetLanesAtPatternWrap() {
    bool orderLaneReset = false;
    for (int n = 0; n < kPatterns; ++n) {
        for (int l = 0; l < kLanes; ++l) {
            ControlLooper& looper = lane(n, l);
            if (!looper.resetOnPatternReset) continue;
            looper.reset();
            if (l == kOrderLane) orderLaneReset = true;
        }
    }
    // Once, however many patterns reset their order lane.
    const ControlLooper& order = lane(currentPattern, kOrderLane);
    if (orderLaneReset && order.enabled && (order.resetOnPatternReset || resetOnNewNotePending))
        restartNoteWalk();
}

double PatternStepper::startSteps(double position, double remaining, double samplesPerBeatValue, bool,
                                  int offset, int blockOffset) {
    Step* record = getCurrentStepRecord();
    // The host jumped back in its loop (taken once per block): whatever sounds stops here and
    // the current step starts again at the new position.
    if (takeLoopJump() && (!record->started || util->beatPosition < record->startBeat)) {
        stopAllActions(offset);
        beginStep(record, util->beatPosition, util->samplePosition);
    }
    if (record->started) return 0.0;
    if (!isDue(offset, remaining, record->startBeat)) return remaining;

    double a = samplesToBeat(offset, record->startBeat);
    // What falls before the step start is played first, with the lanes of the step before.
    processActions(position, a, offset);
    record->started = true;
    int stepOffset = offset + static_cast<int>(a);
    if (listener != nullptr)
        listener->patternStepStarted(position + a, getCurrent(), record->startSample, record->endSample,
                                     samplesPerBeatValue, resetOnNewNotePending, stepOffset);
    // Stopped by the key area from inside its report.
    if (getStarted() == 0) return a;

    bool restarted = false;
    if (resetOnNewNotePending) {
        resetOnNewNotePending = false;
        if (getCurrentResetOnNewNote()) {
            restartPattern(stepOffset);
            restarted = true;
        }
    }

    // One step ahead: the next step's action is made now, so that a negative shift can start
    // it before its grid line. Afresh (nothing waiting, a restart, a switch) this step's too.
    const Step* current = getCurrentStepRecord();
    if (!actions.empty() && !restarted && !patternSwitched) {
        getActionStartPosition(samplesPerBeatValue, blockOffset, current->endBeat, 0);
    } else {
        getActionStartPosition(samplesPerBeatValue, blockOffset, current->startBeat, 0);
        getActionStartPosition(samplesPerBeatValue, blockOffset, current->endBeat, 1);
        patternSwitched = false;
    }
    return a;
}

double PatternStepper::stopSteps(double position, double remaining, double samplesPerBeatValue, int offset) {
    if (endingStep) return remaining;
    Step* record = getCurrentStepRecord();
    if (!record->started || record->ended || !isDue(offset, remaining, record->endBeat)) return remaining;
    record->ended = true;
    if (getStarted() == 0) return 0.0;

    double endBeat = record->endBeat;
    double e = samplesToBeat(offset, endBeat);
    // What falls before the step end is played first, with the lanes of this step.
    processActions(position, e, offset);
    if (getStarted() == 0) return e;

    for (int l = 0; l < kLanes; ++l)
        lane(currentPattern, l).nextStep();
    if (nextStep()) resetLanesAtPatternWrap();

    int endOffset = offset + static_cast<int>(e);
    record->endSample = util->samplePosition + endOffset;
    if (listener != nullptr) {
        endingStep = true;
        listener->patternStepEnded(getCurrent(), record->endSample, samplesPerBeatValue, endOffset);
        endingStep = false;
    }
    // Stopped by the key area from inside its report: the clock starts afresh next time.
    if (getStarted() == 0) return e;

    // A free rate follows the tempo: steps per second stay steps per second.
    if (getFreeMode()) applyResolution();
    getNexStepStartSample(position + e, endBeat, getCurrentStepRecord(), samplesPerBeatValue, false);
    return e;
}

void PatternStepper::relocated(int offset) {
    stopAllActions(offset);
}

void PatternStepper::doProcess(double position, double frames, double, bool, int blockOffset) {
    if (getStarted() == 0) return;
    processActions(position, frames, blockOffset);
}

// --- Note choice ---------------------------------------------------------------------------

bool PatternStepper::playNote() {
    applyDirection();
    const bool pingPong = isPingPong(noteDirection);
    const bool holdReset = holdResetPending;
    if (holdReset) notePlayIndex = -1;

    // "Previous", "First" ... "Lowest" (and "Off") hold the walk where it is.
    const PatternStep& order = laneStep(kOrderLane);
    const bool fixedChoice = patternParameters[currentPattern].patternOn &&
                             lane(currentPattern, kOrderLane).enabled && order.mode >= kOff &&
                             order.mode <= kLowest;
    if (!fixedChoice) {
        if (noteWalkState == 0)
            ++notePlayIndex;
        else if (noteWalkState == 1)
            --notePlayIndex;
    }
    holdResetPending = false;

    const int top = std::max(0, noteList != nullptr ? noteList->getHighestPlayIndex() : -1);
    bool wrapped = (notePlayIndex < 0 && pingPong) || holdReset;
    if (notePlayIndex > top) {
        if (!pingPong) {
            notePlayIndex = 0;
            return true;
        }
        // The top note plays again and the walk turns down.
        noteWalkState = 1;
        notePlayIndex = top;
    }
    if (notePlayIndex < 0) {
        // The bottom note plays again and the walk turns up.
        if (pingPong) noteWalkState = 0;
        notePlayIndex = 0;
    }
    return wrapped;
}

Note* PatternStepper::getNoteByPlayIndex(int) {
    if (noteList == nullptr) return nullptr;
    const PatternStep& step = laneStep(kOrderLane);
    const bool patternOn = patternParameters[currentPattern].patternOn;
    int mode = lane(currentPattern, kOrderLane).enabled ? step.mode : kPlay;
    // The "Step note list" offers modes 0 to 7; any other value (a corrupt state) plays as "Play".
    if (mode < kPlay || mode > kRandom) mode = kPlay;
    const bool off = !step.play || (patternOn && step.mode == kOff);
    const int count = noteList->getCount();

    int index = notePlayIndex;
    switch (mode) {
    case kPrevious:
        index = lastPlayedIndex;
        break;
    case kFirst:
        index = 0;
        break;
    case kLast:
        index = count - 1;
        break;
    case kHighest:
    case kLowest: {
        const std::vector<Note*>& byKey = noteList->getSortedNotes();
        index = byKey.empty() ? -1 : (mode == kHighest ? byKey.back() : byKey.front())->playIndex;
        break;
    }
    case kRandom:
        index = count > 0 ? std::uniform_int_distribution<int>(0, count - 1)(random) : 0;
        break;
    default:
        break;
    }
    if (mode != kPrevious) lastPlayedIndex = index;

    Note* found = noteList->findNoteByPlayIndex(index);
    if (found == nullptr) {
        // The walk points past the notes held now: it starts again at the first.
        if (patternOn && step.mode != kPrevious) {
            notePlayIndex = 0;
            lastPlayedIndex = 0;
        }
        found = noteList->findNoteByPlayIndex(notePlayIndex);
    }
    if (off) return found;
    if (Note* chosen = noteList->findNoteByPlayIndex(index)) return chosen;
    return noteList->findNoteByPlayIndex(0);
}
