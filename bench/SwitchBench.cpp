// What the audio thread pays for the changes that switch the key area or pattern the editor
// shows, through the built bundles as a host drives them: 64-frame blocks at 48 kHz (a block lasts
// 1333 us), one change every 50 blocks, the time of the block that takes the change (median, 90th
// percentile and longest, beside a quiet block's median), with no editor open and with the editor
// open in a window of an X server of the bench's own, ticked by a thread of its own every 10 ms as
// a host's user-interface thread ticks it. And the heap calls of the first block a new thread
// runs: hosts run plug-ins on pools of threads.
#include "HeapCount.h"
#include "AUHost.h"
#include "AUMidiOutput.h"
#include "AUPlayer.h"
#include "IMidiOutput.h"
#include "QuiloVST3Module.h"
#include "VST3Host.h"
#include "x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <stdlib.h>
#include <utility>
#include <vector>

namespace {

using namespace vst3host;
using Clock = std::chrono::steady_clock;

constexpr int kBlock = 64;
constexpr double kSampleRate = 48000.0;
// One change every this many blocks.
constexpr int kBlocksPerChange = 50;
constexpr int kChanges = 200;
// The editor's tick in the bench: ten times a host's, so that the editor works as often as it can
// while the audio thread plays.
constexpr auto kTickInterval = std::chrono::milliseconds(10);

// Parameters (the bundle registers every parameter with its index as id).
constexpr ParamID kKeyAreaSelection = 1;
constexpr ParamID kSceneOnOff = 21;
constexpr ParamID kKeyAreaOnOff = 2865;
constexpr ParamID kKeyAreaPatterns = 17104;
constexpr ParamID kSceneStepLength = 17125;
constexpr ParamID kSceneStepPattern = 17189;
constexpr ParamID kSceneStepRepeat = 17253;
constexpr ParamID kSceneEnd = 30609;
constexpr int kPatterns = 12;
constexpr int kKeyAreas = 4;
// The control zone's keys 24 to 35, which the bench's control-zone file assigns to patterns 1-12.
constexpr int16 kFirstPatternKey = 24;
// A key of key area 1's range (C2 to B3) on its input channel.
constexpr int16 kHeldKey = 48;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The median, the 90th percentile and the longest of a set of block times.
struct Spread {
    double median = 0.0, p90 = 0.0, longest = 0.0;
};
Spread spreadOf(std::vector<double> us) {
    Spread s;
    if (us.empty()) return s;
    std::sort(us.begin(), us.end());
    s.median = us[us.size() / 2];
    s.p90 = us[std::min(us.size() - 1, us.size() * 9 / 10)];
    s.longest = us.back();
    return s;
}

void report(benchmark::State& state, const std::vector<double>& changeUs,
            const std::vector<double>& quietUs) {
    const Spread change = spreadOf(changeUs);
    state.counters["change_median_us"] = change.median;
    state.counters["change_p90_us"] = change.p90;
    state.counters["change_max_us"] = change.longest;
    state.counters["quiet_block_median_us"] = spreadOf(quietUs).median;
    state.counters["changes"] = static_cast<double>(changeUs.size());
}

// The instances read the support folder that QUILO_SUPPORT_DIR names when the bundle makes its
// first one (a bundle finds its support folder once); without one set, a temporary folder of the
// bench's own, never the user's.
const bool kSupportFolderChosen = [] {
    if (std::getenv("QUILO_SUPPORT_DIR")) return true;
    std::string pattern = (std::filesystem::temp_directory_path() / "quilo-switch-bench-XXXXXX").string();
    return mkdtemp(&pattern[0]) && setenv("QUILO_SUPPORT_DIR", pattern.c_str(), 1) == 0;
}();

// While it lives, the support folder's control-zone file assigns the zone's keys 12-23 and 24-35
// to patterns 1-12 each, for the instances made meanwhile; a file that was there comes back.
class ControlZoneFile {
public:
    ControlZoneFile() {
        const char* root = std::getenv("QUILO_SUPPORT_DIR");
        if (!kSupportFolderChosen || !root) return;
        path = std::filesystem::path(root) / "data" / "controlzone.crm";
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (std::ifstream before{path}) {
            hadFile = true;
            previous.assign(std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>());
        }
        std::ofstream file(path);
        for (int half = 0; half < 2; ++half)
            for (int p = 1; p <= kPatterns; ++p)
                file << "pattern" << p << "\n";
    }
    ~ControlZoneFile() {
        if (path.empty()) return;
        std::error_code ec;
        if (hadFile)
            std::ofstream(path) << previous;
        else
            std::filesystem::remove(path, ec);
    }
    ControlZoneFile(const ControlZoneFile&) = delete;
    ControlZoneFile& operator=(const ControlZoneFile&) = delete;

private:
    std::filesystem::path path;
    bool hadFile = false;
    std::string previous;
};

// The editor of an instance open in a window of its own X server, on a thread of its own that
// attaches the view and runs the host's timers, as a host's user-interface thread does.
class OpenEditor {
public:
    explicit OpenEditor(IEditController* controller) {
        if (!server.Running()) return;
        std::atomic<int> opened{0};
        ui = std::thread([this, controller, &opened] {
            Display* display = XOpenDisplay(nullptr);
            IPlugView* view = controller->createView("editor");
            PlugFrame frame;
            Window window = 0;
            bool attached = false;
            if (display && view) {
                window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1000, 700, 0, 0, 0);
                XMapWindow(display, window);
                XSync(display, False);
                view->setFrame(&frame);
                attached = view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)),
                                          kPlatformTypeX11EmbedWindowID) == kResultOk;
            }
            opened = attached ? 1 : -1;
            while (attached && running) {
                frame.runLoop.runTimers();
                std::this_thread::sleep_for(kTickInterval);
            }
            if (view) {
                if (attached) view->removed();
                view->setFrame(nullptr);
                view->release();
            }
            if (display) {
                if (window) XDestroyWindow(display, window);
                XCloseDisplay(display);
            }
        });
        while (opened == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        open = opened == 1;
    }
    ~OpenEditor() {
        running = false;
        if (ui.joinable()) ui.join();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    bool isOpen() const { return open; }

private:
    XvfbServer server;
    std::atomic<bool> running{true};
    std::thread ui;
    bool open = false;
};

// An instance of Quilo.vst3 playing 64-frame blocks with the transport running; the blocks run on
// the calling thread, which stands for the host's audio thread.
class Instance {
public:
    explicit Instance(double tempo) : tempo(tempo) {
        std::string error;
        if (!plugin.create(quiloVST3Module(), quiloVST3Module().classes[0].cid, host.unknown(), &error) ||
            !plugin.start(kSampleRate, kBlock, kSample32, &error))
            std::abort();
        changes.queues.reserve(64);
    }
    ~Instance() {
        editor.reset();
        plugin.shutdown();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool openEditor() {
        editor = std::make_unique<OpenEditor>(plugin.controller());
        return editor->isOpen();
    }

    // The normalised value the host sends for a plain one.
    ParamValue normalized(ParamID id, double plain) const {
        return plugin.controller()->plainParamToNormalized(id, plain);
    }
    double plain(ParamID id) const {
        return plugin.controller()->normalizedParamToPlain(id, plugin.controller()->getParamNormalized(id));
    }
    // A change the next block carries (prepared outside the block's time).
    void change(ParamID id, double plainValue) { changes.add(id, {{0, normalized(id, plainValue)}}); }
    void note(bool on, int16 key, int16 channel = 0) {
        in.events.push_back(on ? noteOn(0, channel, key, 0.8f) : noteOff(0, channel, key));
    }
    // Whether the last block sent a note-on of the key.
    bool sentNoteOn(int16 key) const {
        return std::any_of(out.events.begin(), out.events.end(), [key](const Event& e) {
            return e.type == Event::kNoteOnEvent && e.noteOn.pitch == key;
        });
    }

    // One block with what was prepared for it; its time in microseconds.
    double block() {
        const double beats = position / (kSampleRate * 60.0 / tempo);
        context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                        ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid |
                        ProcessContext::kPlaying;
        context.sampleRate = kSampleRate;
        context.projectTimeSamples = static_cast<TSamples>(position);
        context.projectTimeMusic = beats;
        context.barPositionMusic = std::floor(beats / 4.0) * 4.0;
        context.tempo = tempo;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        out.events.clear();
        const auto start = Clock::now();
        plugin.process(kBlock, &in, &out, &changes, &context);
        const double us = microseconds(Clock::now() - start);
        position += kBlock;
        in.events.clear();
        changes.clear();
        return us;
    }
    void blocks(int n, std::vector<double>* quiet = nullptr) {
        for (int i = 0; i < n; ++i) {
            const double us = block();
            if (quiet) quiet->push_back(us);
        }
    }

private:
    double tempo;
    HostApplication host;
    Plugin plugin;
    EventList in, out;
    ParameterChanges changes;
    ProcessContext context{};
    double position = 0.0;
    std::unique_ptr<OpenEditor> editor;
};

enum class Opened { kNoEditor, kEditor };

// Sets up an instance (and the editor when asked); false, with the reason given to the
// benchmark, when no editor could open.
bool prepare(benchmark::State& state, Instance& instance, Opened opened) {
    if (opened == Opened::kEditor && !instance.openEditor()) {
        state.SkipWithError("no X server for the editor (Xvfb)");
        return false;
    }
    // Warm up: the first blocks start the clock; the editor draws its first frames.
    instance.blocks(200);
    return true;
}

// One change every 50 blocks, made by `makeChange(i)` before the block that takes it.
template <class MakeChange>
void measureChanges(benchmark::State& state, Instance& instance, MakeChange makeChange) {
    std::vector<double> changeUs, quietUs;
    changeUs.reserve(kChanges);
    quietUs.reserve(static_cast<size_t>(kChanges) * kBlocksPerChange);
    int i = 0;
    for (auto _ : state) {
        instance.blocks(kBlocksPerChange - 1, &quietUs);
        makeChange(i++);
        const double us = instance.block();
        changeUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, changeUs, quietUs);
}

// The host automates "Key Area selection": the next key area each time.
void BM_VST3KeyAreaSelection(benchmark::State& state, Opened opened) {
    Instance instance(120.0);
    if (!prepare(state, instance, opened)) return;
    measureChanges(state, instance, [&](int i) { instance.change(kKeyAreaSelection, (i + 1) % kKeyAreas); });
}

// The host automates a key area's "Key Area Patterns" while key area 1 is shown: the next pattern
// each time.
void BM_VST3KeyAreaPatterns(benchmark::State& state, Opened opened) {
    const ParamID id = kKeyAreaPatterns + static_cast<ParamID>(state.range(0));
    Instance instance(120.0);
    if (!prepare(state, instance, opened)) return;
    measureChanges(state, instance, [&](int i) { instance.change(id, (i + 1) % kPatterns); });
}

// A control-zone key selects the next pattern of the shown key area (only notes reach a VST3
// plug-in: the zone's keys are notes); its note-off follows in the next block.
void BM_VST3ControlZonePatternKey(benchmark::State& state, Opened opened) {
    ControlZoneFile zoneKeys;
    Instance instance(120.0);
    if (!prepare(state, instance, opened)) return;
    int16 lastKey = -1;
    measureChanges(state, instance, [&](int i) {
        if (lastKey >= 0) instance.note(false, lastKey);
        lastKey = static_cast<int16>(kFirstPatternKey + (i + 1) % kPatterns);
        instance.note(true, lastKey);
    });
    const double pattern = instance.plain(kKeyAreaPatterns);
    state.counters["last_pattern_selected"] = pattern == (kChanges % kPatterns) ? 1.0 : 0.0;
}

// Key area 1 plays a scene of 12 steps of one step each, patterns 1 to 12, with a key held: each
// scene step moves it to its next pattern. The blocks in which the pattern changed are measured.
void BM_VST3SceneStepPattern(benchmark::State& state, Opened opened) {
    // One step (a sixteenth) lasts 3000 samples: a scene step every 47 blocks.
    Instance instance(240.0);
    instance.change(kKeyAreaOnOff, 1);
    for (int c = 0; c < kPatterns; ++c) {
        instance.change(kSceneStepLength + static_cast<ParamID>(c), 0);
        instance.change(kSceneStepPattern + static_cast<ParamID>(c), c);
        instance.change(kSceneStepRepeat + static_cast<ParamID>(c), 0);
    }
    instance.change(kSceneEnd, kPatterns - 1);
    instance.change(kSceneOnOff, 1);
    instance.note(true, kHeldKey);
    if (!prepare(state, instance, opened)) return;
    std::vector<double> changeUs, quietUs;
    changeUs.reserve(kChanges);
    quietUs.reserve(static_cast<size_t>(kChanges) * kBlocksPerChange * 2);
    double pattern = instance.plain(kKeyAreaPatterns);
    long blocks = 0;
    for (auto _ : state) {
        double us = 0.0;
        // Ends at a change, or after far more blocks than a scene step lasts.
        for (int n = 0; n < kBlocksPerChange * 20; ++n) {
            us = instance.block();
            ++blocks;
            const double now = instance.plain(kKeyAreaPatterns);
            if (now != pattern) {
                pattern = now;
                break;
            }
            quietUs.push_back(us);
            us = -1.0;
        }
        if (us < 0.0) {
            state.SkipWithError("the scene did not change the pattern");
            return;
        }
        changeUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, changeUs, quietUs);
    state.counters["blocks_per_change"] = static_cast<double>(blocks) / static_cast<double>(changeUs.size());
}

BENCHMARK_CAPTURE(BM_VST3KeyAreaSelection, no_editor, Opened::kNoEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3KeyAreaSelection, editor_open, Opened::kEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3KeyAreaPatterns, no_editor, Opened::kNoEditor)
    ->DenseRange(0, kKeyAreas - 1)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3KeyAreaPatterns, editor_open, Opened::kEditor)
    ->DenseRange(0, kKeyAreas - 1)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3ControlZonePatternKey, no_editor, Opened::kNoEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3ControlZonePatternKey, editor_open, Opened::kEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3SceneStepPattern, no_editor, Opened::kNoEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VST3SceneStepPattern, editor_open, Opened::kEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// With the editor open, the host switches key area and a key area's pattern every 50 blocks
// while the blocks come at a tenth of their real pace, so that the editor's ticks, which switch
// the views, overlap blocks. A block that found the plug-in's mutex held would play nothing: a
// note no key area takes, which a playing block passes through at once, tells them apart.
void BM_VST3BlocksWhileTheEditorFollows(benchmark::State& state) {
    constexpr int16 kMarkerKey = 100, kMarkerChannel = 15;
    Instance instance(120.0);
    if (!prepare(state, instance, Opened::kEditor)) return;
    long blocks = 0, skipped = 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        instance.change(kKeyAreaSelection, i % kKeyAreas);
        instance.change(kKeyAreaPatterns + static_cast<ParamID>(i % kKeyAreas), i % kPatterns);
        for (int n = 0; n < kBlocksPerChange; ++n) {
            instance.note(true, kMarkerKey, kMarkerChannel);
            instance.note(false, kMarkerKey, kMarkerChannel);
            instance.block();
            ++blocks;
            if (!instance.sentNoteOn(kMarkerKey)) ++skipped;
            std::this_thread::sleep_for(std::chrono::microseconds(133));
        }
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["blocks_skipped"] = static_cast<double>(skipped);
}
BENCHMARK(BM_VST3BlocksWhileTheEditorFollows)->Iterations(kChanges)->Unit(benchmark::kMillisecond);

// The first block of an instance on each of a row of new threads, after blocks on another: its
// heap calls (the most any of them made) and its time.
void BM_VST3FirstBlockOnANewThread(benchmark::State& state) {
    Instance instance(120.0);
    instance.blocks(100);
    long mostCalls = 0;
    std::vector<double> firstUs;
    for (auto _ : state) {
        long calls = 0;
        double us = 0.0;
        std::thread audio([&] {
            const long before = threadHeapCallCount();
            us = instance.block();
            calls = threadHeapCallCount() - before;
        });
        audio.join();
        mostCalls = std::max(mostCalls, calls);
        firstUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["heap_calls_most"] = static_cast<double>(mostCalls);
    state.counters["first_block_median_us"] = spreadOf(firstUs).median;
}
BENCHMARK(BM_VST3FirstBlockOnANewThread)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// QuiloAU through its entry, as a host loads it; its MIDI goes to a counter instead of a port.
AUHost& auHost() {
    static AUHost* loaded = [] {
        auto* h = new AUHost;
        if (!h->load(QUILO_AU_LIBRARY)) std::abort();
        return h;
    }();
    return *loaded;
}

class DiscardingMidiOutput : public IMidiOutput {
public:
    bool Send(const IMidiMsg&) override { return true; }
};
std::unique_ptr<IMidiOutput> makeDiscardingOutput() {
    return std::make_unique<DiscardingMidiOutput>();
}

// An open, initialised QuiloAU unit playing 64-frame blocks with the transport running,
// optionally with the editor's view made, as a host shows it.
class AUInstance {
public:
    AUInstance() {
        AUSetMakeMidiOutput(makeDiscardingOutput);
        auHost().open(AUHost::QuiloDescription());
        AUSetMakeMidiOutput(nullptr);
        player = std::make_unique<AUPlayer>(auHost().unit());
        if (player->prepare(kSampleRate, kBlock) != noErr) std::abort();
        AUPlayer::Transport transport;
        transport.playing = true;
        player->setTransport(transport);
    }
    ~AUInstance() {
        if (viewClass && factory) viewClass->release(factory);
        AudioUnitUninitialize(auHost().unit());
        player.reset();
        auHost().close();
    }
    AUInstance(const AUInstance&) = delete;
    AUInstance& operator=(const AUInstance&) = delete;

    bool openEditor() {
        viewClass = auHost().getClass()("Quilo_View_64_au");
        if (!viewClass) return false;
        factory = viewClass->init();
        return viewClass->uiViewForAudioUnit(factory, auHost().unit(), NSSize{0, 0}) != nullptr;
    }

    std::unique_ptr<AUPlayer> player;

private:
    const AUCocoaUIBaseClass* viewClass = nullptr;
    void* factory = nullptr;
};

// A program change, through the MIDI selector on the render thread, selects the next pattern of
// key area 1 (programs 0-11), which is shown; measured with the render of its block.
void BM_AUProgramChange(benchmark::State& state, Opened opened) {
    AUInstance instance;
    if (opened == Opened::kEditor && !instance.openEditor()) {
        state.SkipWithError("QuiloAU made no editor view");
        return;
    }
    AUPlayer& player = *instance.player;
    for (int i = 0; i < 200; ++i)
        player.renderNext();
    std::vector<double> changeUs, quietUs;
    changeUs.reserve(kChanges);
    quietUs.reserve(static_cast<size_t>(kChanges) * kBlocksPerChange);
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < kBlocksPerChange - 1; ++n) {
            const auto start = Clock::now();
            player.renderNext();
            quietUs.push_back(microseconds(Clock::now() - start));
        }
        const auto start = Clock::now();
        player.midi(0xC0, static_cast<UInt32>(++i % kPatterns), 0);
        player.renderNext();
        const double us = microseconds(Clock::now() - start);
        changeUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, changeUs, quietUs);
}
BENCHMARK_CAPTURE(BM_AUProgramChange, no_editor, Opened::kNoEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AUProgramChange, editor_view_made, Opened::kEditor)
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The first render of a unit on each of a row of new threads, after renders on another.
void BM_AUFirstRenderOnANewThread(benchmark::State& state) {
    AUInstance instance;
    for (int i = 0; i < 100; ++i)
        instance.player->renderNext();
    long mostCalls = 0;
    std::vector<double> firstUs;
    for (auto _ : state) {
        long calls = 0;
        double us = 0.0;
        std::thread audio([&] {
            const long before = threadHeapCallCount();
            const auto start = Clock::now();
            instance.player->renderNext();
            us = microseconds(Clock::now() - start);
            calls = threadHeapCallCount() - before;
        });
        audio.join();
        mostCalls = std::max(mostCalls, calls);
        firstUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["heap_calls_most"] = static_cast<double>(mostCalls);
    state.counters["first_render_median_us"] = spreadOf(firstUs).median;
}
BENCHMARK(BM_AUFirstRenderOnANewThread)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
