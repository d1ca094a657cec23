// quilo-auhost: loads an Audio Unit library (by default the one in the QuiloAU bundle beside this program)
// and runs it through a host's order of requests, lists what a host would show (--describe), or
// holds a chord through it and prints the MIDI it sends (--play).
#include "AUHost.h"
#include "AUMidiOutput.h"
#include "AUPlayer.h"
#include "IMidiOutput.h"
#include "MachTime.h"
#include "KeyNames.h"
#include "RtMidiOutput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// What --play holds: C3 E3 G3 on channel 1, inside key area 1's default range, for two bars of
// 4/4 at 120 BPM and 48 kHz, with the transport running.
constexpr int kChord[] = {48, 52, 55};
constexpr int kVelocity = 100;
constexpr int kBars = 2;
constexpr int kBeatsPerBar = 4;
constexpr double kTempo = 120.0;
constexpr double kSampleRate = 48000.0;
constexpr UInt32 kBlockSize = 512;
// Far more than two bars of arpeggio.
constexpr int kRecorderCapacity = 65536;

RecordingMidiOutput* gRecorder = nullptr;

// What --play gives the unit as its MIDI output: the recording it prints, and the virtual MIDI
// port of RtMidi (ALSA sequencer, else a JACK server) when one can be made, which gets the same
// messages and the unit's set-up ("From Quilo 0").
class PlayOutput : public IMidiOutput {
public:
    PlayOutput() {
        try {
            mPort = MakeRtMidiOutput("RtMidi Output Client");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quilo-auhost: %s; the MIDI is only printed\n", e.what());
        }
    }
    bool Send(const IMidiMsg& msg) override {
        if (mPort) mPort->Send(msg);
        return mRecorder.Send(msg);
    }
    void openVirtualPort(const std::string& name) override {
        if (mPort) mPort->openVirtualPort(name);
    }
    unsigned int getPortCount() override { return mPort ? mPort->getPortCount() : 0; }
    std::string getPortName(unsigned int i) override { return mPort ? mPort->getPortName(i) : ""; }
    void openPort(unsigned int i, const std::string& name) override {
        if (mPort) mPort->openPort(i, name);
    }
    void setUpDone() override {
        if (mPort) mPort->setUpDone();
    }
    void closePort() override {
        if (mPort) mPort->closePort();
    }
    RecordingMidiOutput* recorder() { return &mRecorder; }

private:
    RecordingMidiOutput mRecorder{kRecorderCapacity};
    std::unique_ptr<IMidiOutput> mPort;
};

std::unique_ptr<IMidiOutput> makeRecorder() {
    auto output = std::make_unique<PlayOutput>();
    gRecorder = output->recorder();
    return output;
}

// What the modes that play nothing give a unit: no virtual MIDI output, so no MIDI back end is
// tried and nothing is printed about one.
std::unique_ptr<IMidiOutput> makeNoOutput() {
    return nullptr;
}

// --play renders as fast as it can; the host clock a unit reads follows the rendered samples, as
// it would in real time, so that the MIDI effect's sample-rate estimate finds the real rate.
std::atomic<UInt64> gPlayedNanoseconds{0};
UInt64 playedTime() {
    return gPlayedNanoseconds.load(std::memory_order_relaxed);
}

// Holds the chord through the unit and prints what leaves through its virtual MIDI output or,
// for a unit without one (the MIDI effect), through the host's MIDI output callback.
int play(AUHost& host, const std::string& library, const ComponentDescription& description) {
    AUSetMakeMidiOutput(makeRecorder);
    OSStatus status = host.open(description);
    AUSetMakeMidiOutput(nullptr);
    if (status != noErr) {
        std::fprintf(stderr, "quilo-auhost: open answered %d\n", static_cast<int>(status));
        return 1;
    }
    const bool virtualOutput = gRecorder != nullptr;
    AUPlayer player(host.unit());
    const bool callback = !virtualOutput && player.listenToMidiOutput() == noErr;
    QuiloSetHostClock(playedTime);
    int result = 0;
    std::string table;
    int notes = 0;
    if ((status = player.prepare(kSampleRate, kBlockSize)) != noErr) {
        std::fprintf(stderr, "quilo-auhost: set-up answered %d\n", static_cast<int>(status));
        result = 1;
    }
    AUPlayer::Transport transport;
    transport.tempo = kTempo;
    transport.playing = true;
    player.setTransport(transport);

    const double samplesPerBeat = kSampleRate * 60.0 / kTempo;
    const double length = std::round(kBars * kBeatsPerBar * samplesPerBeat);
    std::vector<IMidiMsg> block;
    // One block more than the chord is held lets the release reach the output.
    while (result == 0 && player.sampleTime() < length + kBlockSize) {
        const double position = player.sampleTime();
        gPlayedNanoseconds.store(static_cast<UInt64>(position / kSampleRate * 1e9),
                                 std::memory_order_relaxed);
        if (position == 0.0)
            for (int key : kChord)
                player.startNote(key, kVelocity, 0);
        if (length >= position && length < position + kBlockSize)
            for (int key : kChord)
                player.stopNote(key, static_cast<UInt32>(length - position));
        if ((status = player.renderNext()) != noErr) {
            std::fprintf(stderr, "quilo-auhost: render answered %d at sample %.0f\n",
                         static_cast<int>(status), position);
            result = 1;
            break;
        }
        block = player.takeMidiOutput();
        if (gRecorder) {
            for (int i = 0; i < gRecorder->Count(); ++i)
                block.push_back(gRecorder->Get(i));
            gRecorder->Clear();
        }
        std::stable_sort(block.begin(), block.end(),
                         [](const IMidiMsg& a, const IMidiMsg& b) { return a.mOffset < b.mOffset; });
        for (const IMidiMsg& msg : block) {
            const int kind = msg.mStatus >> 4;
            if (kind != 8 && kind != 9) continue;
            const bool on = kind == 9 && msg.mData2 > 0;
            table += keynames::midiTableRow(position + msg.mOffset, samplesPerBeat, on, msg.mData1,
                                            msg.mData2, (msg.mStatus & 0x0F) + 1);
            notes += on;
        }
    }
    QuiloSetHostClock(nullptr);
    if (result == 0 && !virtualOutput && player.midiOutputCalls() == 0) {
        std::fprintf(stderr, "quilo-auhost: %s makes no MIDI output: it opened no virtual MIDI port and %s\n",
                     library.c_str(),
                     callback ? "never called the host's MIDI output callback"
                              : "refused a MIDI output callback");
        result = 1;
    }
    if (result == 0) {
        std::printf("Quilo %s (Halvo), Audio Unit in quilo-auhost: %g BPM, %g Hz, %u-frame blocks, transport "
                    "running\n",
                    VersionText(CallComponentVersion(host.unit())).c_str(), kTempo, kSampleRate, kBlockSize);
        std::printf("Holding C3 E3 G3 (velocity %d, channel 1) for %d bars; MIDI from %s\n\n", kVelocity,
                    kBars, virtualOutput ? "its virtual MIDI output" : "the host's MIDI output callback");
        if (table.empty()) {
            std::printf("No MIDI.\n");
        } else {
            keynames::printMidiTableHeader();
            std::fputs(table.c_str(), stdout);
            std::printf("\n%d notes.\n", notes);
        }
    }
    AudioUnitUninitialize(host.unit());
    host.close();
    return result;
}

std::string besideProgram(const char* argv0, const char* name) {
    std::string path(argv0);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

void usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: quilo-auhost [--describe | --play] [LIBRARY]\n"
        "  Runs an Audio Unit library (default: %s beside quilo-auhost)\n"
        "  through a host's order of requests and prints each with its status, opening the\n"
        "  component its bundle's Contents/Info.plist names (a library outside a bundle as QuiloAU,\n"
        "  'aumu' 'arpg' 'HLVO'); --describe prints what a host would list: the component's codes,\n"
        "  version, channel configurations, elements and parameters;\n"
        "  --play holds C3 E3 G3 for two bars at 120 BPM and prints the MIDI the unit sends: what\n"
        "  QuiloAU sends also leaves through a virtual MIDI port (client \"RtMidi Output Client\",\n"
        "  port \"From Quilo 0\") on the ALSA sequencer or a running JACK server, for as long as the\n"
        "  rendering takes; a MIDI effect's MIDI comes through the host's MIDI output callback.\n",
        QUILO_AU_BUNDLE_LIBRARY);
}

} // namespace

int main(int argc, char** argv) {
    bool describe = false, playChord = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--describe") {
            describe = true;
        } else if (arg == "--play") {
            playChord = true;
        } else if (arg.compare(0, 1, "-") == 0) {
            std::fprintf(stderr, "quilo-auhost: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        } else if (!library.empty()) {
            std::fprintf(stderr, "quilo-auhost: one library at a time, not %s and %s\n", library.c_str(),
                         arg.c_str());
            return 2;
        } else {
            library = arg;
        }
    }
    if (describe && playChord) {
        std::fprintf(stderr, "quilo-auhost: --describe or --play, not both\n");
        return 2;
    }
    if (library.empty()) library = besideProgram(argv[0], QUILO_AU_BUNDLE_LIBRARY);

    AUHost host;
    if (!host.load(library)) {
        std::fprintf(stderr, "quilo-auhost: %s\n", host.error().c_str());
        return 1;
    }
    // The component the library's bundle names; a library outside a bundle is taken for QuiloAU.
    ComponentDescription description = AUHost::QuiloDescription();
    std::string unreadable;
    if (std::filesystem::exists(AUHost::InfoPlistOf(library)) &&
        !AUHost::DescriptionOf(library, &description, &unreadable)) {
        std::fprintf(stderr, "quilo-auhost: %s\n", unreadable.c_str());
        return 1;
    }
    const long liveBefore = CFGetLiveObjectCount();
    if (playChord) {
        if (play(host, library, description) != 0) return 1;
    } else if (describe) {
        AUSetMakeMidiOutput(makeNoOutput);
        OSStatus status = host.open(description);
        AUSetMakeMidiOutput(nullptr);
        if (status != noErr) {
            std::fprintf(stderr, "quilo-auhost: open answered %d\n", static_cast<int>(status));
            return 1;
        }
        std::fputs(host.describe().c_str(), stdout);
        host.close();
    } else {
        bool ok = true;
        AUSetMakeMidiOutput(makeNoOutput);
        const std::vector<AUHost::Step> steps = host.runHostOrder(description);
        AUSetMakeMidiOutput(nullptr);
        for (const AUHost::Step& step : steps) {
            std::printf("%-28s %d%s\n", step.what.c_str(), static_cast<int>(step.status),
                        step.status != noErr && step.required ? "  FAILED" : "");
            ok = ok && (step.status == noErr || !step.required);
        }
        std::printf("property listener calls: %d\n", host.listenerCalls());
        if (!ok) return 1;
    }
    const long leaked = CFGetLiveObjectCount() - liveBefore;
    if (leaked != 0) {
        std::fprintf(stderr, "quilo-auhost: %ld CF objects left alive after close\n", leaked);
        return 1;
    }
    return 0;
}
