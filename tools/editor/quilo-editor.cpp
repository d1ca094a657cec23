// The editor in a window: a Halvo on the headless binding plays on an audio thread of its own in
// real time, and its editor opens in a top-level X11 window (or renders headless to a PNG). A
// script of driver commands can play the user. Until the plug-in builds its own editor, a panel
// of stock controls over real parameters stands in for it.
#include "DemoPanel.h"
#include "EditorDriver.h"
#include "Halvo.h"
#include "IGraphicsLinux.h"
#include "PresetHandler.h"
#include "KeyNames.h"
#include "X11View.h"
#include "lice/lice.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kBlock = 64;
constexpr double kSampleRate = 48000.0;
constexpr double kTempo = 120.0;
constexpr int kFps = 30;
// C3 E3 G3, the chord the plug-in's first key area takes as it comes.
constexpr int kChord[] = {48, 52, 55};
constexpr int kVelocity = 100;

void usage() {
    std::fprintf(stderr,
                 "usage: quilo-editor [--snapshot FILE.png] [--script FILE] [--save-dialog]\n"
                 "  --snapshot FILE.png  render the editor headless to a PNG and exit\n"
                 "  --script FILE        replay editor commands (in the window, or headless\n"
                 "                       with --snapshot, which is taken after the script)\n"
                 "  --save-dialog        open the \"Save preset\" dialog over the window as it starts\n");
}

// The audio thread: 64-frame blocks at 48 kHz, paced in real time, with the chord held from the
// start and the transport running from position 0; each note the plug-in sends is printed.
void play(Halvo* plug, std::atomic<bool>* running) {
    const double samplesPerBeat = kSampleRate * 60.0 / kTempo;
    plug->SetSampleRate(kSampleRate);
    plug->transport.mTempo = kTempo;
    plug->transport.mSamplePos = 0.0;
    plug->transport.mPPQPos = 0.0;
    plug->transport.mTransportIsRunning = true;
    for (int key : kChord)
        plug->midiIn.push_back(IMidiMsg(0, 0x90, uint8_t(key), kVelocity));
    std::printf("Holding C3 E3 G3 (velocity %d, channel 1): %g BPM, %g Hz, %d-frame blocks\n\n", kVelocity,
                kTempo, kSampleRate, kBlock);
    keynames::printMidiTableHeader();
    std::fflush(stdout);
    const auto period = std::chrono::microseconds(int(kBlock * 1e6 / kSampleRate));
    auto next = std::chrono::steady_clock::now();
    long long samples = 0;
    while (running->load()) {
        plug->runBlock(kBlock);
        for (const IMidiMsg& m : plug->sent) {
            const int kind = m.mStatus & 0xf0;
            if (kind != 0x90 && kind != 0x80) continue;
            const bool on = kind == 0x90 && m.mData2 > 0;
            keynames::printMidiTableRow(double(samples + m.mOffset), samplesPerBeat, on, m.mData1, m.mData2,
                                        (m.mStatus & 0x0f) + 1);
        }
        std::fflush(stdout);
        plug->sent.clear();
        samples += kBlock;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

bool writeSnapshot(IGraphicsLinux* g, const char* path) {
    IRECT all(0, 0, g->Width(), g->Height());
    g->Draw(&all);
    if (LICE_WritePNG(path, g->GetDrawBitmap(), false)) return true;
    std::fprintf(stderr, "quilo-editor: could not write %s\n", path);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const char* snapshot = nullptr;
    const char* scriptPath = nullptr;
    bool saveDialog = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--snapshot") && i + 1 < argc) {
            snapshot = argv[++i];
        } else if (!std::strcmp(argv[i], "--script") && i + 1 < argc) {
            scriptPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--save-dialog")) {
            saveDialog = true;
        } else {
            usage();
            return 1;
        }
    }
    const char* display = std::getenv("DISPLAY");
    if (!snapshot && (!display || !*display)) {
        std::fprintf(stderr, "quilo-editor: no X display (DISPLAY is not set); use --snapshot FILE.png\n");
        return 2;
    }
    std::ifstream script;
    if (scriptPath) {
        script.open(scriptPath);
        if (!script) {
            std::fprintf(stderr, "quilo-editor: cannot read %s\n", scriptPath);
            return 1;
        }
    }

    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    auto* g = new IGraphicsLinux(plug.get(), DemoPanel::kWidth, DemoPanel::kHeight, kFps);
    DemoPanel::Build(plug.get(), g);
    plug->AttachGraphics(g);

    if (snapshot) {
        g->OpenWindow(nullptr);
        if (scriptPath) {
            EditorDriver driver(g);
            if (!driver.RunScript(script, std::cerr)) return 1;
        }
        return writeSnapshot(g, snapshot) ? 0 : 1;
    }

    g->SetViewFactory([](IGraphicsLinux* graphics, void* parent) -> std::unique_ptr<ViewBackend> {
        return X11View::Open(graphics, parent);
    });
    auto* view = static_cast<X11View*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
    if (!view) return 2;
    std::atomic<bool> running{true};
    std::thread audio(play, plug.get(), &running);
    // As "Save preset..." in the preset box's menu does.
    if (saveDialog) plug->showSavePresetDialog();
    int status = 0;
    if (scriptPath) {
        EditorDriver driver(g);
        status = driver.RunScript(script, std::cerr) ? 0 : 1;
    } else {
        view->Run();
    }
    running = false;
    audio.join();
    g->CloseWindow();
    return status;
}
