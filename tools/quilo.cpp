// The host-free driver: plays a scenario through the engine exactly as a host would call it
// (the timing record filled per block, input notes queued with their sample offsets, one
// processDoubleReplacing per block) and prints the MIDI it produces as a table.
#include "EngineInstance.h"
#include "KeyNames.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternStepper.h"
#include "ProcessorListener.h"
#include "QuiloIdentity.h"
#include "VelocityManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kBeatsPerBar = 4;
constexpr int kChannel = 1;
constexpr int kInputVelocity = 100;
// The keys below 36 are the control zone's (remote-control commands), so the key area starts
// above them and plays every key it gets as it is.
constexpr int kLowestKey = 36;
constexpr int kHighestKey = 127;
constexpr int kMaxChordKeys = 16;
constexpr int kDefaultRate = 12; // "Rate: 1/16"
constexpr const char* kRatePrefix = "Rate: ";

struct Options {
    double tempo = 120.0;
    double sampleRate = 48000.0;
    int blockSize = 64;
    std::vector<int> chord = {60, 64, 67}; // C major: C4 E4 G4
    int bars = 2;
    int rate = kDefaultRate;
    bool running = true;
};

using keynames::noteName;
using keynames::parseKey;

bool parseChord(const std::string& text, std::vector<int>* chord) {
    std::vector<int> keys;
    size_t from = 0;
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        int key;
        if (!parseKey(text.substr(from, comma - from), &key)) return false;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        from = comma + 1;
    }
    if (keys.empty() || keys.size() > static_cast<size_t>(kMaxChordKeys)) return false;
    *chord = keys;
    return true;
}

bool parseNumber(const char* text, double low, double high, double* value) {
    char* end = nullptr;
    double number = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(number) || number < low || number > high) return false;
    *value = number;
    return true;
}

bool parseWhole(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}

// A rate as the Rate menu shows it without its prefix: "1/16", "1/8T", "1/4D".
bool parseRate(const std::string& text, int* rate) {
    for (int i = 0; i < PatternStepper::kRates; ++i) {
        const char* name = PatternStepper::rateText(i);
        if (name != nullptr && text == name + std::strlen(kRatePrefix)) {
            *rate = i;
            return true;
        }
    }
    return false;
}

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: quilo [options]\n"
                 "Plays a held chord through Quilo's engine without a host and prints the MIDI it sends.\n"
                 "\n"
                 "  --tempo BPM          tempo, 20 to 999 (120)\n"
                 "  --sample-rate HZ     sample rate, 8000 to 384000 (48000)\n"
                 "  --block FRAMES       frames per host block, 1 to 8192 (64)\n"
                 "  --chord KEYS         held keys, names or numbers, comma-separated, %d to %d (C4,E4,G4)\n"
                 "  --bars N             bars of 4/4 the chord is held, 1 to 64 (2)\n"
                 "  --rate RATE          step rate as the Rate menu names it: 1/16, 1/8T, 1/4D ... (1/16)\n"
                 "  --stopped            host transport stopped: the engine runs on its own clock\n"
                 "  --running            host transport running from position 0 (the default)\n"
                 "  --help               this text\n",
                 kLowestKey, kHighestKey);
}

// Reads the options; false (with a message) when one is unknown or out of range.
bool parseOptions(int argc, char** argv, Options* options, bool* help) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const bool flag = name == "--help" || name == "-h" || name == "--stopped" || name == "--running";
        if (flag && hasValue) {
            std::fprintf(stderr, "quilo: %s takes no value (see --help)\n", name.c_str());
            return false;
        }
        if (name == "--help" || name == "-h") {
            *help = true;
            return true;
        }
        if (name == "--stopped" || name == "--running") {
            options->running = name == "--running";
            continue;
        }
        static const char* const kValueOptions[] = {"--tempo", "--sample-rate", "--block",
                                                    "--bars",  "--rate",        "--chord"};
        if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) == std::end(kValueOptions)) {
            std::fprintf(stderr, "quilo: unknown option %s (see --help)\n", name.c_str());
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quilo: %s needs a value\n", name.c_str());
                return false;
            }
            value = argv[++i];
        }
        bool ok;
        if (name == "--tempo")
            ok = parseNumber(value.c_str(), 20.0, 999.0, &options->tempo);
        else if (name == "--sample-rate")
            ok = parseNumber(value.c_str(), 8000.0, 384000.0, &options->sampleRate);
        else if (name == "--block")
            ok = parseWhole(value.c_str(), 1, 8192, &options->blockSize);
        else if (name == "--bars")
            ok = parseWhole(value.c_str(), 1, 64, &options->bars);
        else if (name == "--rate")
            ok = parseRate(value, &options->rate);
        else {
            ok = parseChord(value, &options->chord);
            if (ok && *std::min_element(options->chord.begin(), options->chord.end()) < kLowestKey) {
                std::fprintf(stderr, "quilo: --chord: keys below %s are the control zone's\n",
                             noteName(kLowestKey).c_str());
                return false;
            }
        }
        if (!ok) {
            std::fprintf(stderr, "quilo: %s: value \"%s\" not accepted (see --help)\n", name.c_str(),
                         value.c_str());
            return false;
        }
    }
    return true;
}

// One MIDI message as the plug-in would send it.
struct Message {
    int offset;
    bool on;
    int key;
    int velocity;
    int channel;
};

// Stands in for the plug-in object: turns the engine's output actions into note messages the
// way the controller does (velocities 1..127, no note-on for rests or CC-only steps).
class MidiRecorder : public ProcessorListener {
public:
    void processNotes(std::vector<NoteOutAction*>* actions, int) override {
        for (const NoteOutAction* action : *actions) {
            if (action == nullptr) continue;
            const int offset = static_cast<int>(action->start);
            if (action->type == NoteOutAction::kStart) {
                if (action->sendOnlyCC || action->rest || !action->sendNoteOn) continue;
                const int velocity = std::clamp(action->velocity, 1, 127);
                block.push_back({offset, true, action->key, velocity, action->channel});
            } else {
                block.push_back({offset, false, action->key, 127, action->channel});
            }
        }
    }
    void prosessorStarted(bool) override {}

    std::vector<Message> block; // the messages of the current host block
};

// The key area as the controller sets it up at start-up, with a pattern that shows a few lanes
// at work: 16 steps climbing the chord over two octaves, an accent on every fourth step (the
// beats at 1/16; velocity mode "Note", so the played velocity shows through), a rest on the
// eighth step and the fifteenth step divided in two. Each lane loops over its own 32 steps
// unless told to start again with the pattern, as here, so that every bar plays the same 16.
constexpr int kPatternSteps = 16;
constexpr int kOctaves = 2;
constexpr double kBeatAccent = 20.0; // percent of 127
constexpr int kRestStep = 7;
constexpr int kDividedStep = 14;
constexpr int kOffMode = 1; // "Step note list": "Off"

void setUpKeyArea(EngineInstance& instance, const Options& options) {
    PatternEngine* keyArea = instance.setUpKeyArea(0, kChannel, kLowestKey, kHighestKey);
    keyArea->getVelocityManager()->mode = VelocityManager::kNote;

    const int pattern = 0;
    PatternStepper* stepper = keyArea->getStepper();
    stepper->setPatternLength(pattern, kPatternSteps);
    stepper->setResolution(pattern, PatternStepper::rateResolution(options.rate));
    keyArea->setOctaves(pattern, kOctaves);
    for (int step = 0; step < PatternStepper::kSteps; step += 4)
        stepper->setStepAccent(pattern, step, kBeatAccent);
    stepper->setStepMode(pattern, kRestStep, kOffMode);
    stepper->setStepDiv(pattern, kDividedStep, 2.0);
    for (int lane = 0; lane < PatternStepper::kLanes; ++lane)
        stepper->setResetOnPatternReset(pattern, lane, true);
}

class Table {
public:
    explicit Table(double samplesPerBeat) : samplesPerBeat(samplesPerBeat) {}

    void print(double blockStart, std::vector<Message>& messages) {
        // The plug-in's output queue keeps the messages of a block in offset order.
        std::stable_sort(messages.begin(), messages.end(),
                         [](const Message& a, const Message& b) { return a.offset < b.offset; });
        for (const Message& m : messages) {
            if (count++ == 0) keynames::printMidiTableHeader();
            keynames::printMidiTableRow(blockStart + m.offset, samplesPerBeat, m.on, m.key, m.velocity,
                                        m.channel);
            if (m.on) ++notes;
        }
        messages.clear();
    }
    int messages() const { return count; }
    int noteOns() const { return notes; }

private:
    double samplesPerBeat;
    int count = 0;
    int notes = 0;
};

int run(const Options& options) {
    const double samplesPerBeat = options.sampleRate * 60.0 / options.tempo;
    const double length = std::round(options.bars * kBeatsPerBar * samplesPerBeat);

    MidiRecorder recorder;
    EngineInstance instance(&recorder, options.sampleRate, samplesPerBeat);
    instance.util.transportRunning = options.running;
    setUpKeyArea(instance, options);

    char version[16];
    versionText(kQuiloVersion, version, sizeof version);
    std::string chordText;
    for (int key : options.chord)
        chordText += (chordText.empty() ? "" : " ") + noteName(key);
    std::printf("%s %s without a host: %g BPM, %g Hz, %d-frame blocks, transport %s\n", kQuiloName, version,
                options.tempo, options.sampleRate, options.blockSize,
                options.running ? "running" : "stopped");
    std::printf("Holding %s (velocity %d, channel %d) for %d bar%s, %s%s\n", chordText.c_str(),
                kInputVelocity, kChannel, options.bars, options.bars == 1 ? "" : "s", kRatePrefix,
                PatternStepper::rateText(options.rate) + std::strlen(kRatePrefix));
    std::printf(
        "Pattern: %d steps up over %d octaves, accents every 4 steps, step %d a rest, step %d in two\n\n",
        kPatternSteps, kOctaves, kRestStep + 1, kDividedStep + 1);

    Table table(samplesPerBeat);
    // The chord goes down at sample 0 and up after the last bar; one block more lets the
    // engine's release reach the output.
    const double end = length + options.blockSize;
    for (double position = 0.0; position < end; position += options.blockSize) {
        const int frames = options.blockSize;
        if (position == 0.0) {
            for (int key : options.chord)
                instance.noteOn(kChannel, key, kInputVelocity, 0);
        }
        if (length >= position && length < position + frames) {
            for (int key : options.chord)
                instance.noteOff(kChannel, key, static_cast<int>(length - position));
        }
        instance.runBlock(instance.blockAt(position, frames));
        table.print(position, recorder.block);
    }
    if (table.messages() == 0)
        std::printf("No MIDI.\n");
    else
        std::printf("\n%d notes.\n", table.noteOns());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parseOptions(argc, argv, &options, &help)) return 2;
    if (help) {
        printUsage(stdout);
        return 0;
    }
    return run(options);
}
