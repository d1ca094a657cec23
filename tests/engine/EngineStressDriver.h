// Plays a scenario decoded from bytes through the whole engine exactly as a host and the
// controller would call it (a Util per block, input notes with sample offsets, one
// processDoubleReplacing per block, parameter changes through the router's setters and
// requests, the control zone's commands answered like the controller), and checks after every
// block what a receiving instrument and a host would be hurt by: offsets outside the block,
// keys, channels or velocities outside MIDI, a note-off without a sounding note, unbounded work,
// and at the end, with every key released, hold off and the transport stopped, a note left
// sounding or an action or input event not given back.
//
// The same driver serves the seeded randomised test (bytes from a generator) and the fuzz
// target (bytes from the fuzzer). It uses no test framework: it returns what it found.
#pragma once

#include "ChordMemory.h"
#include "ControlZone.h"
#include "ControllerListener.h"
#include "Engine.h"
#include "EngineInstance.h"
#include "HalvoApp.h"
#include "MIDITranspose.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "ProcessorListener.h"
#include "StepEditorListener.h"
#include "Util.h"
#include "VelocityManager.h"
#include "ViewManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace stress {

// Numbers taken from the scenario bytes; past the end every read answers 0. One read per
// statement: the order of the reads in one call's arguments is the compiler's choice, and a
// scenario must decode the same in every build.
class ByteSource {
public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool exhausted() const { return at >= size; }
    int byte() { return at < size ? data[at++] : 0; }
    // A whole number lo..hi (inclusive).
    int range(int lo, int hi) {
        const int value = draw(lo, hi);
        if (record) *record += " " + std::to_string(value);
        return value;
    }
    bool chance(int percent) { return range(0, 99) < percent; }
    template <typename T, std::size_t N> T pick(const T (&values)[N]) {
        return values[static_cast<std::size_t>(range(0, static_cast<int>(N) - 1))];
    }

    // When set, every number read is written here.
    std::string* record = nullptr;

private:
    int draw(int lo, int hi) {
        if (hi <= lo) return lo;
        const unsigned span = static_cast<unsigned>(hi - lo) + 1u;
        unsigned value = static_cast<unsigned>(byte());
        if (span > 256u) value = value << 8 | static_cast<unsigned>(byte());
        if (span > 65536u) value = value << 8 | static_cast<unsigned>(byte());
        return lo + static_cast<int>(value % span);
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

struct Report {
    std::vector<std::string> faults; // empty when every check held
    long noteOns = 0;
    long noteOffs = 0;
    long blocks = 0;
    long frames = 0;
    int mostActionsInBlock = 0;
    // Notes still sounding, a few seconds after every key was released and hold switched off,
    // with the transport still running (before the stop that must end everything).
    int soundingAfterRelease = 0;
    // Note-ons started in the last part of that time.
    long noteOnsAfterRelease = 0;
    // A key area was switched off while it held keys and another key area listened to its
    // channel: the note engine keeps those keys counted (left as the design has it), and a
    // later note-off that comes in ahead of its note-on in a block is then taken as releasing
    // the old count.
    bool switchedOffWhileHeld = false;
    // Steps (at the rate each key area runs) of the blocks after which a key area held keys it
    // can sound and had notes sounding, at a tempo a musician sets and a step rate the "Rate"
    // menu or the free rate's 1 to 20 steps a second gives.
    double stepsWithKeys = 0.0;
};

// The steps with keys after which a scenario is expected to have played more than 50 notes. Not
// a promise for each scenario: a pattern may rest on most steps, or hold one note over many
// (step lengths, gate in steps), so the soak asks it of nearly all scenarios, not of each.
constexpr double kStepsThatPlayMusic = 128.0;

inline std::string describe(const char* what, long a = 0, long b = 0, long c = 0, long d = 0) {
    return std::string(what) + " [" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
           " " + std::to_string(d) + "]";
}

// What a receiving instrument and the host see of the engine's output.
class CheckingListener : public ProcessorListener {
public:
    struct Event {
        int offset;
        int order;
        bool on;
        int channel;
        int key;
    };

    void processNotes(std::vector<NoteOutAction*>* actions, int) override {
        if (!inBlockRan && inBlock) {
            inBlockRan = true;
            inBlock();
        }
        ++callsInBlock;
        for (const NoteOutAction* a : *actions) {
            ++actionsInBlock;
            if (!a) {
                fault("null action in the output list");
                continue;
            }
            const bool start = a->type == NoteOutAction::kStart;
            if (!(a->start >= 0.0) || a->start >= frames)
                fault(
                    describe("offset outside the block", static_cast<long>(a->start), frames, a->key, start));
            if (a->key < 0 || a->key > 127) fault(describe("key outside MIDI", a->key));
            if (a->channel < 1 || a->channel > 16) fault(describe("channel outside MIDI", a->channel));
            if (start && (a->velocity < 0 || a->velocity > 127))
                fault(describe("velocity outside MIDI", a->velocity));
            if (start && a->rest) continue; // the controller sends nothing for a rest
            if (a->key < 0 || a->key > 127 || a->channel < 1 || a->channel > 16) continue;
            if (trace)
                trace->push_back(std::string(start ? "  on " : "  off ") + std::to_string(a->key) + " ch " +
                                 std::to_string(a->channel) + " at " + std::to_string(a->start) + " area " +
                                 std::to_string(a->keyArea) + " step " + std::to_string(a->step) +
                                 (a->sendOnlyCC ? " cc only" : ""));
            // A CC-only start still counts: its stop goes out as a note-off.
            events.push_back({static_cast<int>(a->start), order++, start, a->channel, a->key});
            if (start && a->keyArea >= 0 && a->keyArea < 4) ++startsByKeyArea[a->keyArea];
        }
    }
    void prosessorStarted(bool) override { ++callsInBlock; }

    void beginBlock(int blockFrames) {
        frames = blockFrames;
        events.clear();
        order = 0;
        std::fill(std::begin(startsByKeyArea), std::end(startsByKeyArea), 0);
        inBlockRan = false;
        callsInBlock = 0;
        actionsInBlock = 0;
    }
    // The block as the host's offset-ordered queue delivers it.
    void endBlock(Report* report) {
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.offset < b.offset; });
        for (const Event& e : events) {
            int& count = sounding[e.channel][e.key];
            if (e.on) {
                ++count;
                ++report->noteOns;
                afterPanic[e.channel][e.key] = false;
            } else if (count > 0) {
                --count;
                ++report->noteOffs;
            } else if (afterPanic[e.channel][e.key]) {
                fault(describe("note-off of a note the panic ended", e.channel, e.key, e.offset));
            } else {
                fault(describe("note-off without a sounding note", e.channel, e.key, e.offset));
            }
        }
    }
    // Controller 123 on every channel: the receiver ends everything, and nothing of those notes
    // may come out of the engine afterwards (a late note-off would cut a new note of the key).
    void allNotesOff() {
        for (int channel = 0; channel < 17; ++channel)
            for (int key = 0; key < 128; ++key) {
                if (sounding[channel][key] > 0) afterPanic[channel][key] = true;
                sounding[channel][key] = 0;
            }
    }
    int soundingNotes() const {
        int total = 0;
        for (const auto& channel : sounding)
            for (int count : channel)
                total += count;
        return total;
    }
    void fault(const std::string& text) {
        if (faults.size() < kMaxFaults) faults.push_back("block " + std::to_string(block) + ": " + text);
    }

    static constexpr std::size_t kMaxFaults = 20;
    std::vector<std::string>* trace = nullptr;
    std::function<void()> inBlock; // runs at the block's first output
    bool inBlockRan = false;
    std::vector<std::string> faults;
    std::vector<Event> events;
    int sounding[17][128] = {};
    int startsByKeyArea[4] = {};   // in the current block
    bool afterPanic[17][128] = {}; // ended by the panic, not sounded since
    int frames = 0;
    int order = 0;
    int callsInBlock = 0;
    int actionsInBlock = 0;
    long block = 0;
};

class QuietStepEditor : public StepEditorListener {
public:
    void addNote(NoteOutAction*) override {}
    void removeNote(NoteOutAction*) override {}
    void emptyPlayingNotes() override {}
};

class Driver;

// Answers the engine's view events as the controller does: the toggles and selections push
// parameters, which the router turns into the key areas' requests; the panic waits for the
// next block.
class ControllerStandIn : public ControllerListener {
public:
    explicit ControllerStandIn(Driver* driver) : driver(driver) {}
    void changeCurrentKeyareaPatternControl(int pattern) override;
    void CMPresetLoaded() override {}
    void nextPreset() override {}
    void previousPreset() override {}
    void toggleStepControlOnOff(int lane) override;
    void toggleHoldOnOff() override;
    void toggleHoldBypassOnOff() override;
    void allNotesOff() override;
    void changeKeyareaPatternControl(int keyArea, int pattern) override;

private:
    Driver* driver;
};

class Driver {
public:
    static constexpr int kKeyAreas = PatternManager::kKeyAreas;
    static constexpr int kLongestBlock = 65536;

    Driver() : controller(this) { engine.viewManager->setViews(&controller, &stepEditor); }

    PatternEngine* area(int t) { return engine.patternManager->getPattern(t); }
    PatternStepper* stepper(int t) { return area(t)->getStepper(); }
    NoteEngine& notes() { return *engine.noteEngine; }

    // Off: key areas keep their input channels and key ranges while the scenario plays (so that
    // the checks after every key is released apply to every scenario).
    bool changeRanges = true;
    // When set, every operation is described here (for finding out what a failing scenario did).
    std::vector<std::string>* trace = nullptr;

    // The scenario: 4 bytes seed the set-up, then one operation per kRecordBytes bytes (a
    // fixed size, so that taking records out leaves the others as they were).
    static constexpr std::size_t kSeedBytes = 4;
    static constexpr std::size_t kRecordBytes = 16;

    Report run(const std::uint8_t* data, std::size_t size) {
        listener.trace = trace;
        listener.inBlock = [this] { runDeferred(); };
        // The lowest bit of the first byte is left out: a fuzz input keeps it for the mode.
        std::uint32_t seed = 0;
        for (std::size_t i = 0; i < kSeedBytes && i < size; ++i)
            seed = seed << 8 | (i == 0 ? data[i] & 0xfe : data[i]);
        std::vector<std::uint8_t> setUpBytes(2048);
        std::mt19937 generator(seed);
        for (std::uint8_t& b : setUpBytes)
            b = static_cast<std::uint8_t>(generator());
        ByteSource setUpSource(setUpBytes.data(), setUpBytes.size());
        // The "Random" note choice draws from the scenario's seed, so that a scenario plays the
        // same every time it runs.
        for (int t = 0; t < kKeyAreas; ++t)
            stepper(t)->setRandomSeed(seed + static_cast<std::uint32_t>(t));
        setUp(setUpSource);
        for (std::size_t at = kSeedBytes; at < size && at / kRecordBytes < kMostOperations;
             at += kRecordBytes) {
            const std::size_t length = std::min(kRecordBytes, size - at);
            if (whileBlockRuns(data + at, length)) {
                deferred.emplace_back(data + at, data + at + length);
                continue;
            }
            ByteSource in(data + at, length);
            step(in);
        }
        finish();
        report.faults = listener.faults;
        return report;
    }

    // --- What the controller does for the engine's view events ---------------------------

    void selectPattern(int keyArea, int pattern) {
        // The control's range is 0..11: a zone key for pattern 13 selects the last.
        const int p = std::clamp(pattern, 0, PatternStepper::kPatterns - 1);
        if (PatternEngine* a = area(keyArea)) a->setKeyAreaPattern(p);
    }
    void toggleLane(int lane) {
        const int k = engine.patternManager->currentKeyArea;
        stepper(k)->toggleEnableControlLooper(stepper(k)->getCurrentPattern(), lane);
    }
    void toggleHold() {
        const int k = engine.patternManager->currentKeyArea;
        area(k)->setHoldMode(!area(k)->holdOn);
    }
    void toggleHoldBypass() {
        const int k = engine.patternManager->currentKeyArea;
        area(k)->setHoldBypassMode(!(area(k)->holdBypass && area(k)->holdOn));
    }
    void requestAllNotesOff() { allNotesOffRequested = true; }
    int currentKeyArea() const { return engine.patternManager->currentKeyArea; }

private:
    static constexpr std::size_t kMostOperations = 100000;
    // The shortest step any rate gives, in beats: the merge rule keeps steps at least a
    // grid cell of the fastest rate, "1/128T".
    static constexpr double kShortestStepBeats = 1.0 / 48.0;

    struct Key {
        int channel;
        int key;
        bool operator<(const Key& o) const {
            return channel != o.channel ? channel < o.channel : key < o.key;
        }
    };

    // --- Set-up: what the controller pushes at start-up, varied by the scenario ----------

    void setUp(ByteSource& in) {
        cubase = in.chance(20);
        sampleRate = in.chance(80) ? 48000.0 : in.pick({44100.0, 96000.0, 22050.0});
        samplesPerBeat = sampleRate * 60.0 / in.pick({120.0, 90.0, 140.0, 174.0, 60.0});
        for (int t = 0; t < kKeyAreas; ++t) {
            PatternEngine* a = area(t);
            const bool on = t == 0 || in.chance(50);
            a->activate(on);
            params.active[t] = on;
            a->inputChannel = in.chance(70) ? 1 : in.range(1, 3);
            a->outputChannel = in.chance(70) ? t + 1 : in.range(1, 16);
            a->lowKey = in.chance(70) ? 36 : in.range(0, 72);
            a->highKey = in.chance(70) ? 96 : in.range(a->lowKey, 127);
            a->outputBaseKey = in.chance(80) ? a->lowKey.load() : in.range(0, 127);
            a->holdSync = 1;
            a->getTransposer()->setScale(in.chance(70) ? MIDITranspose::kScaleOff : in.range(0, 39));
            a->getVelocityManager()->mode = in.range(0, 4);
            PatternStepper* s = a->getStepper();
            for (int p = 0; p < PatternStepper::kPatterns; ++p) {
                s->setPatternLength(p, in.chance(60) ? 16 : in.range(1, 32));
                s->setResolution(p, PatternStepper::rateResolution(in.chance(60) ? 12 : in.range(0, 23)));
                s->setGate(p, gate(in.chance(60) ? -10 : in.range(-100, 100)));
                a->setSortOrder(p, in.range(0, 7));
                a->setOctaves(p, in.chance(70) ? 1 : in.range(1, 4));
                for (int step = 0; step < PatternStepper::kSteps; ++step)
                    s->setStepDiv(p, step, 1.0);
            }
        }
        nextFrames = blockSize(in);
    }

    // The router's gate transform of a "Gate" or "Step gate" value.
    static double gate(double value) {
        double g = value / 100.0;
        if (g > 0.0) g *= 0.5;
        g = std::min(g, 1.0);
        if (g <= -1.0) g = -0.9;
        return g;
    }

    int blockSize(ByteSource& in) {
        switch (in.range(0, 15)) {
        case 0:
            return 1;
        case 1:
            return in.range(2, 63);
        case 2:
            return in.range(64, 4096);
        case 3:
            return in.chance(70) ? in.range(4097, 16384) : in.range(16385, kLongestBlock);
        case 4:
        case 5:
            return 128;
        case 6:
        case 7:
            return 256;
        case 8:
        case 9:
            return 1024;
        default:
            return in.chance(50) ? 64 : 512;
        }
    }

    // --- One operation of the scenario -------------------------------------------------

    void traceLine(const char* what, const std::string& read) {
        if (trace) trace->push_back("block " + std::to_string(report.blocks) + " " + what + ":" + read);
    }

    // A parameter change now and then lands while the next block runs (the user-interface
    // thread, automation or MIDI learn): it is made from inside the block, at the first output of
    // the block, or after the block when it sends nothing. The last byte of a full record decides.
    static bool whileBlockRuns(const std::uint8_t* record, std::size_t length) {
        if (length < kRecordBytes || record[kRecordBytes - 1] % 100 >= 15) return false;
        const int op = record[0] % 100; // as operation() reads it
        return op >= 63 && op < 93;     // pattern and key-area parameters
    }

    void runDeferred() {
        std::vector<std::vector<std::uint8_t>> now;
        now.swap(deferred);
        for (const std::vector<std::uint8_t>& record : now) {
            ByteSource in(record.data(), record.size());
            step(in);
        }
    }

    void step(ByteSource& in) {
        std::string read;
        if (trace) in.record = &read;
        const char* what = operation(in);
        traceLine(what, read);
        in.record = nullptr;
    }

    const char* operation(ByteSource& in) {
        const int op = in.range(0, 99);
        if (op < 30)
            block(in);
        else if (op < 44)
            noteOn(in);
        else if (op < 56)
            noteOff(in);
        else if (op < 60)
            transport(in);
        else if (op < 63)
            tempo(in);
        else if (op < 82)
            patternParameter(in);
        else if (op < 93)
            keyAreaParameter(in);
        else if (op < 95)
            zone(in);
        else if (op < 97)
            chordMemory(in);
        else if (op < 98)
            requestAllNotesOff();
        else
            setting(in);
        static const char* const kNames[] = {"block",        "note on", "note off", "transport",
                                             "tempo",        "pattern", "key area", "zone",
                                             "chord memory", "panic",   "setting"};
        static const int kEnds[] = {30, 44, 56, 60, 63, 82, 93, 95, 97, 98, 100};
        int i = 0;
        while (op >= kEnds[i])
            ++i;
        return kNames[i];
    }

    int offsetInNextBlock(ByteSource& in) {
        const int kind = in.range(0, 99);
        // Now and then a host hands an offset outside the block.
        if (kind < 3) return in.pick({-1, -1000, nextFrames, nextFrames + 7, 1 << 20});
        // Messages often share a sample: the block start, or the sample of the one before.
        if (kind < 15) return 0;
        if (kind < 30 && !inputs.empty()) return inputs.back().offset;
        return in.range(0, nextFrames - 1);
    }

    int inputChannel(ByteSource& in) {
        if (in.chance(85)) return area(in.range(0, kKeyAreas - 1))->inputChannel;
        return in.range(1, 16);
    }

    // MIDI input is collected for the next block and handed to the note engine before it, in
    // offset order as hosts deliver it, or now and then in the order it came.
    struct Input {
        int offset;
        bool on;
        int channel;
        int key;
        int velocity;
    };

    void noteOn(ByteSource& in) {
        const int channel = inputChannel(in);
        int key;
        if (in.chance(85)) {
            const PatternEngine* a = area(in.range(0, kKeyAreas - 1));
            key = in.range(std::max(0, a->lowKey.load()), std::clamp(a->highKey.load(), 0, 127));
        } else {
            key = in.range(0, 127);
        }
        const int velocity = in.chance(5) ? 0 : in.range(1, 127);
        // A note-on of velocity 0 is the controller's note-off.
        inputs.push_back({offsetInNextBlock(in), velocity > 0, channel, key, velocity});
    }

    void noteOff(ByteSource& in) {
        std::vector<Key> candidates;
        for (const auto& held : down)
            candidates.push_back(held.first);
        for (const Input& input : inputs)
            if (input.on) candidates.push_back({input.channel, input.key});
        if (!candidates.empty() && in.chance(90)) {
            const Key key =
                candidates[static_cast<std::size_t>(in.range(0, static_cast<int>(candidates.size()) - 1))];
            inputs.push_back({offsetInNextBlock(in), false, key.channel, key.key, 0});
            return;
        }
        const int offset = offsetInNextBlock(in);
        const int channel = inputChannel(in);
        const int key = in.range(0, 127);
        inputs.push_back({offset, false, channel, key, 0});
    }

    // Before a block: what the controller's MIDI input does with each message.
    void deliverInputs(int frames) {
        if (inputsInOrder)
            std::stable_sort(inputs.begin(), inputs.end(),
                             [](const Input& a, const Input& b) { return a.offset < b.offset; });
        for (const Input& input : inputs) {
            if (trace)
                trace->push_back(std::string(input.on ? "  in on " : "  in off ") +
                                 std::to_string(input.key) + " ch " + std::to_string(input.channel) + " at " +
                                 std::to_string(input.offset));
            if (input.on) {
                int hits[kKeyAreas] = {-1, -1, -1, -1};
                door.noteOn(input.channel, input.key, input.velocity, input.offset, hits);
            } else {
                door.noteOff(input.channel, input.key, input.offset);
            }
        }
        trackKeysDown(frames);
        inputs.clear();
    }

    // Which keys the player holds after the block, in the order the note engine delivers the
    // messages whatever order they came in: at their offsets (limited to the block), in arrival
    // order at one sample.
    void trackKeysDown(int frames) {
        struct Due {
            double offset;
            const Input* input;
        };
        std::vector<Due> due;
        for (const Input& input : inputs) {
            const double offset = std::max(0, input.offset);
            due.push_back({std::min(offset, static_cast<double>(frames - 1)), &input});
        }
        std::stable_sort(due.begin(), due.end(),
                         [](const Due& a, const Due& b) { return a.offset < b.offset; });
        // A key is down or up: a second note-on of a key that is down strikes it again, and one
        // note-off releases it.
        for (const Due& d : due) {
            const Key key{d.input->channel, d.input->key};
            if (d.input->on)
                down[key] = 1;
            else
                down.erase(key);
        }
    }

    void transport(ByteSource& in) {
        switch (in.range(0, 5)) {
        case 0:
            running = !running;
            break;
        case 1: // jump forward
            moveHost(hostSample + in.pick({1.0, 100.0, 6000.0, 24000.0, 96001.0, 1e7, 1e9}));
            break;
        case 2: // jump back
            moveHost(std::max(0.0, hostSample - in.pick({1.0, 100.0, 6000.0, 24000.0, 96001.0, 1e7})));
            break;
        case 3: // the host's cycle: set it, or jump back inside it for the next block
            if (!loopEnabled || in.chance(30)) {
                loopEnabled = in.chance(80);
                loopStart = std::floor(hostSample / samplesPerBeatOr(24000.0)) * samplesPerBeatOr(24000.0);
                loopEnd = loopEnabled ? loopStart + in.range(1, 16) * samplesPerBeatOr(24000.0) : -1.0;
            } else {
                moveHost(loopStart + in.pick({0.0, 0.0, 17.0, 512.0}));
                loopWrapped = true;
            }
            break;
        case 4: // a position that is not a number, once
            positionNotANumber = true;
            break;
        default:
            moveHost(in.range(0, 1 << 20));
            break;
        }
    }

    double samplesPerBeatOr(double fallback) const {
        return std::isfinite(samplesPerBeat) && samplesPerBeat > 0.0 ? samplesPerBeat : fallback;
    }

    void moveHost(double sample) {
        hostSample = sample;
        hostBeat = sample / samplesPerBeatOr(24000.0);
    }

    void tempo(ByteSource& in) {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        switch (in.range(0, 3)) {
        case 0: // beats per minute a musician would set
            samplesPerBeat = sampleRate * 60.0 / in.range(20, 999);
            break;
        case 1: // a host without a tempo: 0 beats per minute and what that gives
            samplesPerBeat = in.pick({0.0, inf, -24000.0, nan, 0.0});
            break;
        case 2:
            samplesPerBeat = in.pick({1.0, 1e-3, 1e12, 3.5, 100.0});
            break;
        default:
            sampleRate = in.pick({48000.0, 44100.0, 0.0, 96000.0, nan});
            break;
        }
    }

    // --- Parameters through the router's setters ---------------------------------------

    void patternParameter(ByteSource& in) {
        const int t = in.range(0, kKeyAreas - 1);
        PatternEngine* a = area(t);
        PatternStepper* s = a->getStepper();
        const int p = in.chance(60) ? s->getCurrentPattern() : in.range(0, PatternStepper::kPatterns - 1);
        const int st = in.range(0, PatternStepper::kSteps - 1);
        switch (in.range(0, 27)) {
        case 0:
            s->setResolution(p, PatternStepper::rateResolution(in.range(0, 25)));
            break;
        case 1:
            s->setRateFreeMode(p, in.chance(50));
            break;
        case 2:
            s->setRateFreeValue(p, in.chance(90) ? in.range(100, 2000) / 100.0 : in.pick({0.0, -3.0, 1e9}));
            break;
        case 3:
            s->setGate(p, gate(in.range(-100, 100)));
            break;
        case 4:
            s->setStepGate(p, st, gate(in.range(-100, 100)));
            break;
        case 5:
            s->setStepLength(p, st, in.range(1, 8));
            break;
        case 6:
            s->setStepDiv(p, st, in.range(0, 7) + 1);
            break;
        case 7:
            s->setStepSampleShift(p, st, in.range(-50, 50));
            break;
        case 8:
            s->setStepAccent(p, st, in.range(-100, 100));
            break;
        case 9:
            s->setStepTranspose(p, st, in.chance(95) ? in.range(-24, 24) : in.pick({-100000, 100000, 127}));
            break;
        case 10:
            s->setStepMode(p, st, in.chance(95) ? in.range(0, 7) : in.pick({8, 12, -1}));
            break;
        case 11:
            s->setStepChordNotes(p, st, in.range(0, 255));
            break;
        case 12:
            s->setStepChordMemory(p, st, in.range(0, 16));
            break;
        case 13: {
            const bool on = in.chance(60);
            const int lane = in.range(0, 8);
            s->setPlayStep(p, lane, st, on);
            break;
        }
        case 14: {
            const int value = in.range(0, 127);
            const int lane = in.range(0, 7);
            s->setStepCC(p, st, lane, value);
            break;
        }
        case 15:
            s->setSwing(p, in.range(0, 100) / 100.0);
            break;
        case 16:
            a->setOctaves(p, in.range(0, 4));
            break;
        case 17:
            s->setTranspose(p, in.range(-24, 24));
            break;
        case 18:
            s->setResetOnNewNote(p, in.chance(50));
            break;
        case 19:
            s->setPatternLength(p, in.range(0, 31) + 1);
            break;
        case 20:
            a->setSortOrder(p, in.range(0, 7));
            break;
        case 21: {
            const int direction = in.range(0, 3);
            const int lane = in.range(0, PatternStepper::kLanes - 1);
            s->setLoopDirection(p, lane, direction);
            break;
        }
        case 22: {
            const bool on = in.chance(50);
            const int lane = in.range(0, PatternStepper::kLanes - 1);
            s->setResetOnPatternReset(p, lane, on);
            break;
        }
        case 23: { // the loop selection of a lane
            ControlLooper* looper = s->getControlLooper(p, in.range(0, PatternStepper::kLanes - 1));
            const int from = in.range(0, 31);
            if (looper) looper->setRange(from, in.range(from + 1, 32));
            break;
        }
        case 24:
            toggleLaneOf(s, p, in.range(0, PatternStepper::kLanes - 1));
            break;
        case 25:
            s->setGateLengthInSteps(in.chance(50));
            break;
        default:
            s->setStepGate(p, st, gate(in.range(-100, 100)));
            s->setStepLength(p, st, in.range(1, 8));
            break;
        }
    }

    bool keysHeldIn(const PatternEngine* a) const {
        bool held = a->getNoteCount() > 0;
        for (const auto& key : down)
            held = held || (key.first.channel == a->inputChannel && key.first.key >= a->lowKey &&
                            key.first.key <= a->highKey);
        for (const Input& input : inputs)
            held = held || (input.on && input.channel == a->inputChannel && input.key >= a->lowKey &&
                            input.key <= a->highKey);
        return held;
    }

    // As the router changes a key area's input channel or key range: the keys it no longer
    // admits are released at the next block start.
    template <typename Change> void changeRouting(PatternEngine* a, Change change) {
        change();
        a->routingChanged();
    }

    void toggleLaneOf(PatternStepper* s, int p, int lane) { s->toggleEnableControlLooper(p, lane); }

    void keyAreaParameter(ByteSource& in) {
        const int t = in.range(0, kKeyAreas - 1);
        PatternEngine* a = area(t);
        switch (in.range(0, 23)) {
        case 0:
            params.active[t] = !params.active[t];
            if (!params.active[t] && keysHeldIn(a))
                for (int u = 0; u < kKeyAreas; ++u)
                    if (u != t && area(u)->active && area(u)->inputChannel == a->inputChannel)
                        report.switchedOffWhileHeld = true;
            a->activate(params.active[t]);
            break;
        case 1:
        case 2:
            params.hold[t] = in.chance(60);
            a->setHoldMode(params.hold[t]);
            break;
        case 3:
            a->setHoldTransposeMode(in.chance(50));
            break;
        case 4:
            a->setHoldBypassMode(in.chance(50));
            break;
        case 5:
            a->noteRelease = in.chance(50);
            break;
        case 6:
            params.scene[t] = in.chance(50);
            a->activateScene(params.scene[t]);
            break;
        case 7:
            a->arpOnNoteCount = in.range(0, 3) + 1;
            break;
        case 8:
            a->setHoldSync(in.range(0, 32) + 1);
            break;
        case 9: {
            int value = 0;
            if (in.range(0, 2) == 0) {
                value = in.range(0, 11);
            } else {
                value = in.range(0, 31);
                value += in.range(0, 1);
            }
            const int field = in.range(0, 2);
            const int sceneStep = in.range(0, 15);
            a->setSceneStepData(sceneStep, field, value);
            break;
        }
        case 10:
            a->lastSceneStep = std::min(in.range(0, 15), 15);
            break;
        case 11:
        case 12:
            a->setKeyAreaPattern(in.range(0, 11));
            break;
        case 13:
            if (changeRanges) changeRouting(a, [&] { a->inputChannel = in.range(0, 15) + 1; });
            break;
        case 14:
            a->outputChannel = in.range(0, 15) + 1;
            break;
        case 15: // start note, end note, base note
            if (changeRanges) changeRouting(a, [&] { a->lowKey = in.range(0, 115) + 12; });
            break;
        case 16:
            if (changeRanges) changeRouting(a, [&] { a->highKey = in.range(0, 115) + 13; });
            break;
        case 17:
            a->outputBaseKey = in.range(0, 115) + 12;
            break;
        case 18:
            a->volume = in.range(-100, 100) / 100.0;
            break;
        case 19:
            a->getVelocityManager()->mode = in.range(0, 5);
            break;
        case 20:
            a->sendOnlyCC = in.chance(30);
            break;
        case 21:
            a->chordMemoryTrigger = in.chance(40);
            break;
        case 22:
            engine.patternManager->setCurrentPattern(t);
            break;
        default: {
            const int scale = in.range(0, 40) - 1;
            const int key = in.range(0, 11);
            const int mode = in.range(0, 11);
            for (int k = 0; k < kKeyAreas; ++k) {
                area(k)->getTransposer()->setScale(scale);
                area(k)->getTransposer()->setKey(key);
                area(k)->getTransposer()->setMode(mode);
                area(k)->transposeAsSemitones = in.chance(30);
            }
            break;
        }
        }
    }

    void zone(ByteSource& in) {
        ControlZone* zone = engine.controlZone;
        switch (in.range(0, 4)) {
        case 0:
        case 1: { // a zone key pressed and released
            const int channel = inputChannel(in);
            const int key = in.range(0, ControlZone::kLastKey);
            inputs.push_back({offsetInNextBlock(in), true, channel, key, 100});
            inputs.push_back({offsetInNextBlock(in), false, channel, key, 0});
            break;
        }
        case 2:
            zone->changePatternViaProgramChange(in.range(0, 50));
            break;
        case 3:
            zone->sync = in.range(0, 16);
            break;
        default:
            zone->enabled = in.chance(70);
            break;
        }
    }

    void chordMemory(ByteSource& in) {
        ChordMemory* chords = engine.chordMemory;
        const int slot = in.range(0, 15);
        switch (in.range(0, 4)) {
        case 0:
        case 1: {
            const bool on = in.chance(70);
            const int key = in.range(0, 35);
            chords->enableKeyInChord(slot, key, on);
            break;
        }
        case 2:
            chords->setChordBaseKey(slot, in.range(0, 35));
            break;
        case 3:
            chords->setCurrentSlot(slot);
            chords->invert(in.chance(50));
            break;
        default:
            chords->resetSlot(slot);
            break;
        }
    }

    void setting(ByteSource& in) { engine.setStartNoteImmediately(in.chance(50)); }

    // --- One host block ----------------------------------------------------------------

    void block(ByteSource& in) {
        runBlock(nextFrames);
        nextFrames = blockSize(in);
        inputsInOrder = in.chance(90);
    }

    void runBlock(int frames) {
        deliverInputs(frames);
        if (allNotesOffRequested) {
            // The controller's all-notes-off, before the block: controller 123 on every channel,
            // then the note engine's reset.
            allNotesOffRequested = false;
            listener.allNotesOff();
            notes().reset();
            checkPanicLeftNothing();
        }
        const double spbForBeats = samplesPerBeatOr(24000.0);
        HostBlock host;
        host.frames = frames;
        host.running = running;
        host.loopEnabled = loopEnabled;
        host.loopStart = loopStart;
        host.loopEnd = loopEnd;
        host.sampleRate = sampleRate;
        host.samplesPerBeat = samplesPerBeat;
        host.loopWrapped = loopWrapped;
        host.hostIsCubase = cubase;
        host.beatPosition = running ? hostBeat : stoppedBeats;
        host.samplePosition = running ? hostSample : 0.0;
        if (positionNotANumber) {
            host.samplePosition = std::numeric_limits<double>::quiet_NaN();
            host.beatPosition = std::numeric_limits<double>::quiet_NaN();
            positionNotANumber = false;
        }
        const double position = host.samplePosition;
        if (trace)
            trace->push_back("block " + std::to_string(report.blocks) + " runs " + std::to_string(frames) +
                             (running ? " running at " : " stopped at ") + std::to_string(position) +
                             " beat " + std::to_string(host.beatPosition) + " spb " +
                             std::to_string(samplesPerBeat) + (loopWrapped ? " loop wrapped" : ""));
        listener.block = report.blocks;
        listener.beginBlock(frames);
        door.runBlock(host);
        listener.endBlock(&report);
        runDeferred();
        checkLatchedKeysCounted();
        if (trace && std::getenv("QUILO_STRESS_ACTIONS")) {
            for (int t = 0; t < kKeyAreas; ++t)
                for (const StepperAction* a : stepper(t)->getActions()) {
                    char text[200];
                    std::snprintf(text, sizeof text,
                                  "  area %d action %d beat %.4f start %.4f end %.4f stop %.4f %s", t, a->id,
                                  a->beat, a->startBeat, a->endBeat, a->stopBeat,
                                  a->started ? "started" : "");
                    trace->push_back(text);
                }
            char text[200];
            int playing = 0;
            for (const auto& list : notes().playingNotes)
                playing += static_cast<int>(list.size());
            std::snprintf(text, sizeof text,
                          "  util beat %.4f sample %.1f spb %.2f held %d idle %d playing %d",
                          util.beatPosition, util.samplePosition, util.samplesPerBeat, notes().heldTotal,
                          notes().idle ? 1 : 0, playing);
            trace->push_back(text);
            for (int t = 0; t < kKeyAreas; ++t) {
                const PatternEngine* a = area(t);
                std::string keys;
                for (const Note* n : a->getNoteList()->getSortedNotes())
                    keys += " " + std::to_string(n->key);
                std::snprintf(
                    text, sizeof text, "  area %d %s ch %d->%d keys %d..%d hold %d playing %zu notes:", t,
                    a->active ? "on" : "off", a->inputChannel.load(), a->outputChannel.load(),
                    a->lowKey.load(), a->highKey.load(), a->holdOn ? 1 : 0, a->getPlayingNotes().size());
                trace->push_back(text + keys);
            }
        }
        afterBlock(frames, spbForBeats);
    }

    void afterBlock(int frames, double spbForBeats) {
        loopWrapped = false;
        for (int t = 0; t < kKeyAreas; ++t)
            if (musicalTempo() && musicalRate(stepper(t)->getEffectiveResolution()) && canSound(area(t)) &&
                !area(t)->getPlayingNotes().empty())
                report.stepsWithKeys += frames / (stepper(t)->getEffectiveResolution() * samplesPerBeat);
        ++report.blocks;
        report.frames += frames;
        report.mostActionsInBlock = std::max(report.mostActionsInBlock, listener.actionsInBlock);
        // Bounded work: every piece of the block (one per input event, and the stop sequence)
        // reaches the listener at most twice, and each step that falls in the block starts and
        // stops at most 8 parts of 8 keys in each key area.
        const int steps = static_cast<int>(std::min(1e6, frames / (spbForBeats * kShortestStepBeats))) + 3;
        const long mostActions = 4L * 128 * steps + 4 * 2048 + 1024;
        if (listener.actionsInBlock > mostActions)
            listener.fault(describe("unbounded output in one block", listener.actionsInBlock, frames));
        if (notes().actionsInUse() > NoteEngine::kActionPoolSize)
            listener.fault(describe("output actions taken from the heap", notes().actionsInUse()));
        for (int t = 0; t < kKeyAreas; ++t)
            if (stepper(t)->getActions().size() > static_cast<std::size_t>(PatternStepper::kActionPoolSize))
                listener.fault(describe("step actions beyond the pool", t));
        if (running) {
            hostSample += frames;
            hostBeat += frames / spbForBeats;
            stoppedBeats = 0.0;
        } else {
            stoppedBeats += frames / spbForBeats;
        }
    }

    // A tempo a musician sets (20 to 999 beats a minute) at a sample rate a host runs at.
    bool musicalTempo() const {
        if (!(sampleRate >= 22050.0 && sampleRate <= 96000.0) || !std::isfinite(samplesPerBeat)) return false;
        const double bpm = sampleRate * 60.0 / samplesPerBeat;
        return bpm >= 20.0 && bpm <= 999.0;
    }

    // A step length the "Rate" menu gives (1/128T to 1/1), or the free rate within its parameter's
    // range (1 to 20 steps a second); a free rate set beyond it (the driver sets 1e9) is not one.
    bool musicalRate(double beats) const {
        if (beats >= kShortestStepBeats && beats <= PatternStepper::rateResolution(0)) return true;
        const double stepsPerSecond = sampleRate / (beats * samplesPerBeat);
        return stepsPerSecond >= 1.0 && stepsPerSecond <= 20.0;
    }

    // Whether a key area switched on holds a key that it plays inside MIDI (chord-memory trigger
    // plays the chords of the slots, which may be empty).
    static bool canSound(const PatternEngine* a) {
        if (!a->active || a->chordMemoryTrigger) return false;
        for (const Note* n : a->getNoteList()->getSortedNotes()) {
            const int out = n->key + a->outputBaseKey - a->lowKey;
            if (out >= 0 && out <= 127) return true;
        }
        return false;
    }

    // --- Checks after every block ------------------------------------------------------

    // Nothing the old notes left in the note engine can stop a new note.
    void checkPanicLeftNothing() {
        for (int channel = 1; channel < NoteEngine::kChannelRows; ++channel) {
            if (!notes().playingNotes[channel].empty())
                listener.fault(describe("a playing entry left after the panic", channel));
            if (!notes().stopRequests[channel].empty() || !notes().startRequests[channel].empty())
                listener.fault(describe("a queued request left after the panic", channel));
        }
        if (!notes().outgoing.empty()) listener.fault("output left after the panic");
        if (notes().heldTotal != 0)
            listener.fault(describe("held counts left after the panic", notes().heldTotal));
    }

    // A key area that holds a latched chord keeps its keys counted, so that no other key area's
    // bookkeeping (layered key areas on one channel) lets the stop sequence end the chord.
    void checkLatchedKeysCounted() {
        for (int t = 0; t < kKeyAreas; ++t) {
            const PatternEngine* a = area(t);
            if (!a->active || !a->holdOn || a->getNoteCount() == 0) continue;
            int counted = 0;
            for (const auto& channel : notes().heldByKeyArea[t])
                for (int count : channel)
                    counted += count;
            if (counted == 0) listener.fault(describe("a latched chord no longer counted as held", t));
        }
    }

    // --- The end: every key up, hold off, the transport stopped ------------------------

    void finish() {
        // What is still queued goes first (a zone key may switch hold on), then hold goes off and
        // every key still down is released.
        inputsInOrder = true;
        runBlock(nextFrames);
        for (int t = 0; t < kKeyAreas; ++t) {
            area(t)->setHoldMode(false);
            params.hold[t] = false;
        }
        for (const auto& held : down)
            for (int i = 0; i < held.second; ++i)
                inputs.push_back({0, false, held.first.channel, held.first.key, 0});
        // A few seconds with the transport as it is: the arpeggios end with their keys. A key
        // area with "Note release" plays its last key, and keys tapped meanwhile, up to the next
        // step boundaries, which can lie further off.
        for (int i = 0; i < 200; ++i) {
            runBlock(512);
            if (i < 150) continue;
            for (int t = 0; t < kKeyAreas; ++t)
                if (!area(t)->noteRelease && !area(t)->releasePending)
                    report.noteOnsAfterRelease += listener.startsByKeyArea[t];
        }
        report.soundingAfterRelease = listener.soundingNotes();
        if (report.noteOnsAfterRelease > 0 && !report.switchedOffWhileHeld)
            listener.fault(
                describe("notes started long after every key was released", report.noteOnsAfterRelease));
        // Then the transport stops (starting it first if it was stopped).
        if (!running) {
            running = true;
            runBlock(512);
        }
        running = false;
        for (int i = 0; i < 4; ++i)
            runBlock(512);

        if (const int left = listener.soundingNotes())
            listener.fault(describe("notes left sounding after the transport stopped", left));
        if (notes().actionsInUse() != 0)
            listener.fault(describe("output actions not given back", notes().actionsInUse()));
        if (notes().eventsInUse() != 0)
            listener.fault(describe("input events not given back", notes().eventsInUse()));
        if (notes().heldTotal != 0)
            listener.fault(describe("input notes still counted held", notes().heldTotal));
        for (int t = 0; t < kKeyAreas; ++t) {
            if (area(t)->getNoteCount() != 0)
                listener.fault(describe("a key area still holds notes", t, area(t)->getNoteCount()));
            if (!stepper(t)->getActions().empty())
                listener.fault(describe("a stepper still has actions", t,
                                        static_cast<long>(stepper(t)->getActions().size())));
        }
    }

    struct Switches {
        bool active[kKeyAreas] = {};
        bool hold[kKeyAreas] = {};
        bool scene[kKeyAreas] = {};
    };

    CheckingListener listener;
    EngineInstance door{&listener};
    Util& util = door.util;
    Engine& engine = door.engine;
    QuietStepEditor stepEditor;
    ControllerStandIn controller;
    Report report;
    Switches params;
    std::map<Key, int> down; // input keys down (pressed and not released since)
    std::vector<Input> inputs;
    bool inputsInOrder = true;
    std::vector<std::vector<std::uint8_t>> deferred; // parameter changes for the next block

    bool cubase = false;
    bool running = true;
    bool loopEnabled = false;
    bool loopWrapped = false;
    bool positionNotANumber = false;
    bool allNotesOffRequested = false;
    double loopStart = 0.0;
    double loopEnd = -1.0;
    double sampleRate = 48000.0;
    double samplesPerBeat = 24000.0;
    double hostSample = 0.0;
    double hostBeat = 0.0;
    double stoppedBeats = 0.0;
    int nextFrames = 512;
};

inline void ControllerStandIn::changeCurrentKeyareaPatternControl(int pattern) {
    driver->selectPattern(driver->currentKeyArea(), pattern);
}
inline void ControllerStandIn::toggleStepControlOnOff(int lane) {
    driver->toggleLane(lane);
}
inline void ControllerStandIn::toggleHoldOnOff() {
    driver->toggleHold();
}
inline void ControllerStandIn::toggleHoldBypassOnOff() {
    driver->toggleHoldBypass();
}
inline void ControllerStandIn::allNotesOff() {
    driver->requestAllNotesOff();
}
inline void ControllerStandIn::changeKeyareaPatternControl(int keyArea, int pattern) {
    driver->selectPattern(keyArea, pattern);
}

// Runs one scenario on a fresh engine.
inline Report play(const std::uint8_t* data, std::size_t size, bool changeRanges) {
    auto driver = std::make_unique<Driver>();
    driver->changeRanges = changeRanges;
    return driver->run(data, size);
}

// A fuzz input chooses the mode with the lowest bit of its first byte.
inline Report play(const std::uint8_t* data, std::size_t size) {
    return play(data, size, size > 0 && (data[0] & 1) != 0);
}

} // namespace stress
