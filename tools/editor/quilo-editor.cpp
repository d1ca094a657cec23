// The editor in a window: a Halvo on the headless binding plays on an audio thread of its own in
// real time, and its editor opens in a top-level X11 window (or renders headless to a PNG). A
// script of driver commands can play the user.
#include "ControlManager.h"
#include "EditorDriver.h"
#include "Halvo.h"
#include "IGraphicsLinux.h"
#include "KeyNames.h"
#include "PresetBoxes.h"
#include "X11View.h"
#include "lice/lice.h"

#include <atomic>
#include <cerrno>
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
// C3 E3 G3, the chord the plug-in's first key area takes as it comes.
constexpr int kChord[] = {48, 52, 55};
constexpr int kVelocity = 100;
// The box buttons that open the information and the settings panel.
constexpr int kBoxInfo = 18156;
constexpr int kBoxSettings = 30608;

void usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: quilo-editor [--snapshot FILE.png [--open info|settings]] [--script FILE] [--save-dialog]\n"
        "  --snapshot FILE.png  render the editor headless to a PNG and exit\n"
        "  --open info|settings open a panel before the snapshot\n"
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

std::string resourceDir() {
    if (const char* dir = std::getenv("QUILO_RESOURCE_DIR")) return dir;
    return QUILO_RESOURCE_DIR;
}

// A preset with all four texts, shown in the preset box, then a click on the panel's box button; the panel is
// drawn twice, as the editor's timer would, so that it shows what it measured.
void openPanel(Halvo* plug, IGraphicsLinux* g, const char* panel) {
    std::snprintf(plug->presetName, sizeof plug->presetName, "%s", "Glass Stairs");
    std::snprintf(plug->presetAuthor, sizeof plug->presetAuthor, "%s", "Halvo");
    std::snprintf(plug->presetDescription, sizeof plug->presetDescription, "%s",
                  "Rising sixteenths over two octaves with an accent on every beat.");
    std::snprintf(plug->presetUsage, sizeof plug->presetUsage, "%s",
                  "Hold a triad in key area 1; the mod wheel opens the gate.");
    if (MainPresetBox* box = plug->getMainPresetBox()) box->setCurrentPresetName(plug->presetName);
    const int button = !std::strcmp(panel, "info") ? kBoxInfo : kBoxSettings;
    if (IControl* c = plug->getControlManager()->getGlobalControl(button)) {
        IMouseMod left(true, false);
        const IRECT r = *c->GetRECT();
        g->OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, &left);
        g->OnMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2, &left);
    }
    IRECT all(0, 0, g->Width(), g->Height());
    g->Draw(&all);
}

bool writeSnapshot(IGraphicsLinux* g, const char* path) {
    IRECT all(0, 0, g->Width(), g->Height());
    g->Draw(&all);
    if (LICE_WritePNG(path, g->GetDrawBitmap(), false)) return true;
    std::fprintf(stderr, "quilo-editor: could not write %s: %s\n", path, std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const char* snapshot = nullptr;
    const char* scriptPath = nullptr;
    const char* panel = nullptr;
    bool saveDialog = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--snapshot" || arg == "--script" || arg == "--open";
        if (takesValue && i + 1 >= argc) {
            std::fprintf(stderr, "quilo-editor: %s needs a value (see --help)\n", arg.c_str());
            return 2;
        }
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--snapshot") {
            snapshot = argv[++i];
        } else if (arg == "--script") {
            scriptPath = argv[++i];
        } else if (arg == "--open") {
            panel = argv[++i];
            if (std::strcmp(panel, "info") != 0 && std::strcmp(panel, "settings") != 0) {
                std::fprintf(stderr, "quilo-editor: --open takes info or settings, not %s\n", panel);
                return 2;
            }
        } else if (arg == "--save-dialog") {
            saveDialog = true;
        } else {
            std::fprintf(stderr, "quilo-editor: unknown %s %s (see --help)\n",
                         arg.compare(0, 1, "-") == 0 ? "option" : "argument", arg.c_str());
            return 2;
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

    Halvo::setEditorResourceFolder(resourceDir());
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    auto* g = static_cast<IGraphicsLinux*>(plug->GetGUI());
    if (!g) {
        std::fprintf(stderr, "quilo-editor: no editor: its resources are missing in %s\n",
                     resourceDir().c_str());
        return 1;
    }

    if (snapshot) {
        g->OpenWindow(nullptr);
        if (scriptPath) {
            EditorDriver driver(g);
            if (!driver.RunScript(script, std::cerr)) return 1;
        }
        if (panel) openPanel(plug.get(), g, panel);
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
