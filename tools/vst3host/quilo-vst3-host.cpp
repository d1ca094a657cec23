// The command quilo-vst3-host: loads a VST3 bundle as a host does, holds a chord through it
// block by block with a running transport and prints the MIDI that comes back, in the
// host-free driver's table format. It can first restore a state a host saved, and save the state
// again.
#include "KeyNames.h"
#include "StateFile.h"
#include "VST3Host.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vst3host;

namespace {

// Bars are 4/4 throughout: this sets the held length, the bar position and the time-signature
// numerator.
constexpr int kBeatsPerBar = 4;

// Defaults match the usage text. channel is 1-based as typed and becomes 0-based for events;
// velocity 1 to 127 is scaled to 0..1.
struct Options {
    std::string bundle;
    double tempo = 120.0;
    double sampleRate = 48000.0;
    int blockSize = 64;
    int bars = 2;
    // Keys are MIDI note numbers.
    std::vector<int> chord = {48, 52, 55}; // C3 E3 G3
    int channel = 1;
    int velocity = 100;
    bool running = true;
    // An empty path means no restore, and likewise no save for stateOut.
    std::string stateIn;
    std::string stateOut;
};

using keynames::noteName;
using keynames::parseKey;

// Splits at every comma, and the loop runs while from <= size, so a trailing comma gives a final
// empty piece that parseKey must judge: "C3," yields "C3" and "". chord is left untouched on any
// failure.
bool parseChord(const std::string& text, std::vector<int>* chord) {
    std::vector<int> keys;
    for (size_t from = 0; from <= text.size();) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        int key;
        if (!parseKey(text.substr(from, comma - from), &key)) return false;
        keys.push_back(key);
        from = comma + 1;
    }
    // More than 16 keys is refused.
    if (keys.empty() || keys.size() > 16) return false;
    *chord = keys;
    return true;
}

bool parseNumber(const std::string& text, double low, double high, double* value) {
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "120x" leaves end on 'x' and fails, "" leaves end at the
    // start. NaN and infinities are refused and the bounds are inclusive; value is unchanged on
    // failure.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(number) || number < low || number > high)
        return false;
    *value = number;
    return true;
}

bool parseWhole(const std::string& text, int low, int high, int* value) {
    double number;
    // The range is checked in double first, then wholeness, so "64.0" and "1e2" give 64 and 100.
    if (!parseNumber(text, low, high, &number) || number != std::floor(number)) return false;
    *value = static_cast<int>(number);
    return true;
}

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: quilo-vst3-host [options] [BUNDLE]\n"
                 "Loads a VST3 bundle (Quilo.vst3 beside this program unless given) as a host does,\n"
                 "holds a chord through it and prints the MIDI it sends.\n"
                 "\n"
                 "  --tempo BPM          tempo, 20 to 999 (120)\n"
                 "  --sample-rate HZ     sample rate, 8000 to 384000 (48000)\n"
                 "  --block FRAMES       frames per block, 1 to 8192 (64)\n"
                 "  --bars N             bars of 4/4 the chord is held, 1 to 64 (2)\n"
                 "  --chord KEYS         held keys, names or numbers, comma-separated (C3,E3,G3)\n"
                 "  --channel N          MIDI channel of the held keys, 1 to 16 (1)\n"
                 "  --velocity N         velocity of the held keys, 1 to 127 (100)\n"
                 "  --stopped            host transport stopped\n"
                 "  --state FILE         restore FILE first: a VST3 preset file (as hosts such as Ardour\n"
                 "                       keep a plug-in's state) or the controller's state alone; then\n"
                 "                       tell how the state saved right after compares with it\n"
                 "  --save-state FILE    save the state (after --state) to FILE as a VST3 preset file\n"
                 "  --help               this text\n");
}

// The folder of this program, for the default bundle beside it.
std::string programFolder() {
    char path[4096];
    // readlink adds no terminator, hence the size - 1 limit and the explicit '\0'. On failure the
    // folder is ".", making the default bundle "./Quilo.vst3".
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string text = path;
    return text.substr(0, text.find_last_of('/'));
}

bool parseOptions(int argc, char** argv, Options* options, bool* help) {
    // Accepts "--name value" and "--name=value". --help ends parsing at once, so later arguments
    // go unchecked and no default bundle is filled in.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Anything that starts with "-" is an option, never a bundle.
        if (name.compare(0, 1, "-") != 0) {
            if (!options->bundle.empty()) {
                std::fprintf(stderr, "quilo-vst3-host: one bundle at a time, not %s and %s\n",
                             options->bundle.c_str(), name.c_str());
                return false;
            }
            options->bundle = name;
            continue;
        }
        std::string value;
        // Split at the first '=', so the value itself may contain '='.
        const size_t equals = name.find('=');
        const bool hasValue = equals != std::string::npos;
        if (hasValue) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        // "-h=x" and "--stopped=1" are refused like "--help=x".
        if (name == "--help" || name == "-h" || name == "--stopped") {
            if (hasValue) {
                std::fprintf(stderr, "quilo-vst3-host: %s takes no value (see --help)\n", name.c_str());
                return false;
            }
            if (name == "--stopped") {
                options->running = false;
                continue;
            }
            *help = true;
            return true;
        }
        static const char* const kValueOptions[] = {"--tempo",    "--sample-rate", "--block",
                                                    "--bars",     "--chord",       "--channel",
                                                    "--velocity", "--state",       "--save-state"};
        if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) == std::end(kValueOptions)) {
            std::fprintf(stderr, "quilo-vst3-host: unknown option %s (see --help)\n", name.c_str());
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quilo-vst3-host: %s needs a value\n", name.c_str());
                return false;
            }
            // The next argument is taken whatever it is, so "--state --bars" reads "--bars" as the
            // file name.
            value = argv[++i];
        }
        bool ok;
        if (name == "--tempo")
            ok = parseNumber(value, 20.0, 999.0, &options->tempo);
        else if (name == "--sample-rate")
            ok = parseNumber(value, 8000.0, 384000.0, &options->sampleRate);
        else if (name == "--block")
            ok = parseWhole(value, 1, 8192, &options->blockSize);
        else if (name == "--bars")
            ok = parseWhole(value, 1, 64, &options->bars);
        else if (name == "--chord")
            ok = parseChord(value, &options->chord);
        else if (name == "--channel")
            ok = parseWhole(value, 1, 16, &options->channel);
        else if (name == "--velocity")
            ok = parseWhole(value, 1, 127, &options->velocity);
        else if (name == "--state")
            ok = !(options->stateIn = value).empty();
        else
            ok = !(options->stateOut = value).empty();
        if (!ok) {
            std::fprintf(stderr, "quilo-vst3-host: %s: value \"%s\" not accepted (see --help)\n",
                         name.c_str(), value.c_str());
            return false;
        }
    }
    if (options->bundle.empty()) options->bundle = programFolder() + "/Quilo.vst3";
    return true;
}

bool readFile(const std::string& path, std::vector<char>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reading to the end sets eof and fail, so only bad() counts as an error; an empty file reads
    // as zero bytes.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// --state: the state a host saved goes into the fresh instance, which saves it again at once;
// a restore limits values to their ranges, anything else should come back as it went in.
// --save-state: what the instance saves now.
bool restoreAndSave(const Options& options, Plugin& plugin, const ClassInfo& audioClass) {
    // In the same 32-digit text a preset file holds, so the two can be compared directly.
    const std::string classId = classIdText(audioClass.cid);
    if (!options.stateIn.empty()) {
        const char* path = options.stateIn.c_str();
        std::vector<char> file;
        if (!readFile(options.stateIn, &file)) {
            std::fprintf(stderr, "quilo-vst3-host: cannot read %s\n", path);
            return false;
        }
        PluginState state;
        std::string error;
        // Only the first four bytes decide. Any other file, an empty one included, is taken as the
        // controller's state alone, with empty component state and class id and no class check.
        const bool presetFile = file.size() >= 4 && std::memcmp(file.data(), "VST3", 4) == 0;
        if (!presetFile) {
            state.controller = file;
        } else if (!readPresetFile(file, &state, &error)) {
            std::fprintf(stderr, "quilo-vst3-host: %s: %s\n", path, error.c_str());
            return false;
        } else if (state.classId != classId) {
            std::fprintf(stderr, "quilo-vst3-host: %s holds a state of class %s, not of %s (%s)\n", path,
                         state.classId.c_str(), audioClass.name.c_str(), classId.c_str());
            return false;
        }
        PluginState again;
        // Restore then save at once; only the controller states are compared.
        if (loadState(plugin, state) != kResultOk || !saveState(plugin, &again)) {
            std::fprintf(stderr, "quilo-vst3-host: %s refused the state in %s, or saved none after it\n",
                         audioClass.name.c_str(), path);
            return false;
        }
        std::printf(
            "State: %s restored (%zu bytes), saved again: %s\n", path, state.controller.size(),
            describe(compareSavedAgain(plugin.controller(), state.controller, again.controller)).c_str());
    }
    if (!options.stateOut.empty()) {
        PluginState state;
        state.classId = classId;
        // An empty result counts as failure, the same as a failed write.
        const std::vector<char> file =
            saveState(plugin, &state) ? writePresetFile(state) : std::vector<char>();
        std::ofstream out(options.stateOut, std::ios::binary);
        if (file.empty() || !out.write(file.data(), static_cast<std::streamsize>(file.size()))) {
            std::fprintf(stderr, "quilo-vst3-host: the state was not saved to %s\n",
                         options.stateOut.c_str());
            return false;
        }
        // The size printed is the controller state's, not the file's.
        std::printf("State: saved to %s (%zu bytes)\n", options.stateOut.c_str(), state.controller.size());
    }
    return true;
}

// Returns 1 for any failure after parsing and 0 after the run.
int run(const Options& options) {
    Module module;
    std::string error;
    if (!module.load(options.bundle, &error)) {
        std::fprintf(stderr, "quilo-vst3-host: %s\n", error.c_str());
        return 1;
    }
    const ClassInfo* audioClass = nullptr;
    for (const ClassInfo& info : module.classes)
        if (info.category == kVstAudioEffectClass && !audioClass) audioClass = &info;
    if (!audioClass) {
        std::fprintf(stderr, "quilo-vst3-host: %s has no audio module class\n", options.bundle.c_str());
        return 1;
    }

    HostApplication host("quilo-vst3-host");
    Plugin plugin;
    // The host application is the initialize context; processing is always 32-bit float.
    if (!plugin.create(module, audioClass->cid, host.unknown(), &error) ||
        !plugin.start(options.sampleRate, options.blockSize, kSample32, &error)) {
        std::fprintf(stderr, "quilo-vst3-host: %s\n", error.c_str());
        return 1;
    }

    std::string chordText;
    for (int key : options.chord)
        chordText += (chordText.empty() ? "" : " ") + noteName(key);
    std::printf("%s %s (%s), VST3 in quilo-vst3-host: %g BPM, %g Hz, %d-frame blocks, transport %s\n",
                audioClass->name.c_str(), audioClass->version.c_str(), audioClass->vendor.c_str(),
                options.tempo, options.sampleRate, options.blockSize,
                options.running ? "running" : "stopped");
    // The state is restored and saved after processing has started and before the first block.
    if (!restoreAndSave(options, plugin, *audioClass)) return 1;
    std::printf("Holding %s (velocity %d, channel %d) for %d bar%s\n\n", chordText.c_str(), options.velocity,
                options.channel, options.bars, options.bars == 1 ? "" : "s");

    // At 48000 Hz and 120 BPM a beat is 24000 samples, so 2 bars give a length of round(2 * 4 *
    // 24000) = 192000.
    const double samplesPerBeat = options.sampleRate * 60.0 / options.tempo;
    const double length = std::round(options.bars * kBeatsPerBar * samplesPerBeat);
    const int16 channel = static_cast<int16>(options.channel - 1);
    const float velocity = static_cast<float>(options.velocity) / 127.0f;

    EventList in, out;
    ProcessContext context{};
    int messages = 0, notes = 0;
    // One block more than the chord is held lets the release reach the output.
    for (double position = 0.0; position < length + options.blockSize; position += options.blockSize) {
        in.events.clear();
        out.events.clear();
        // Note-ons go out only at offset 0 of the first block.
        if (position == 0.0)
            for (int key : options.chord)
                in.events.push_back(noteOn(0, channel, static_cast<int16>(key), velocity));
        // Exactly one block contains length, and its note-offs sit at length - position: length
        // 1000 with 64-frame blocks gives the block at 960 and offset 40.
        if (length >= position && length < position + options.blockSize)
            for (int key : options.chord)
                in.events.push_back(
                    noteOff(static_cast<int32>(length - position), channel, static_cast<int16>(key)));

        // With the transport stopped, beats and project time stay 0 and kPlaying is clear, yet
        // tempo and time signature are still marked valid.
        const double beats = options.running ? position / samplesPerBeat : 0.0;
        context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                        ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid |
                        (options.running ? uint32(ProcessContext::kPlaying) : 0u);
        context.sampleRate = options.sampleRate;
        context.projectTimeSamples = options.running ? static_cast<TSamples>(position) : 0;
        context.projectTimeMusic = beats;
        // The start of the current bar in beats: 9.5 beats gives 8.
        context.barPositionMusic = std::floor(beats / kBeatsPerBar) * kBeatsPerBar;
        context.tempo = options.tempo;
        context.timeSigNumerator = kBeatsPerBar;
        context.timeSigDenominator = 4;
        if (plugin.process(options.blockSize, &in, &out, nullptr, &context) != kResultOk) {
            std::fprintf(stderr, "quilo-vst3-host: process failed at sample %.0f\n", position);
            return 1;
        }

        // out is cleared each block, so these are this block's events; only note-ons and note-offs
        // are printed.
        for (const Event& e : out.events) {
            if (e.type != Event::kNoteOnEvent && e.type != Event::kNoteOffEvent) continue;
            const bool on = e.type == Event::kNoteOnEvent;
            const int key = on ? e.noteOn.pitch : e.noteOff.pitch;
            const int outChannel = (on ? e.noteOn.channel : e.noteOff.channel) + 1;
            const float outVelocity = on ? e.noteOn.velocity : e.noteOff.velocity;
            if (messages++ == 0) keynames::printMidiTableHeader();
            // Absolute sample is block start plus event offset; velocity returns to 0..127 by
            // rounding, 0.7874 giving 100.
            keynames::printMidiTableRow(position + e.sampleOffset, samplesPerBeat, on, key,
                                        std::lround(outVelocity * 127.0f), outChannel);
            // Only note-ons are counted as notes.
            notes += on;
        }
    }
    if (messages == 0)
        std::printf("No MIDI.\n");
    else
        std::printf("\n%d notes.\n", notes);
    // Explicit here; on the early returns the destructors do it, plugin before module because it
    // was declared later, so the instance ends before the library closes.
    plugin.shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    // Exit code 2 for rejected options, 0 after help, otherwise run's code.
    if (!parseOptions(argc, argv, &options, &help)) return 2;
    if (help) {
        printUsage(stdout);
        return 0;
    }
    return run(options);
}
