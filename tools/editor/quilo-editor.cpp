// The editor in a window: a Halvo on the headless binding plays on an audio thread of its own in
// real time, and its editor opens in a top-level X11 window (or renders headless to a PNG).
// Until the plug-in builds its own editor, a panel of stock controls over real parameters
// stands in for it.
#include "BitmapText.h"
#include "Halvo.h"
#include "IControl.h"
#include "IGraphicsLinux.h"
#include "PresetHandler.h"
#include "X11View.h"
#include "lice/lice.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1000, kHeight = 680;
constexpr int kBlock = 64;
constexpr double kSampleRate = 48000.0;
constexpr int kFps = 30;

// The parameters the panel shows.
constexpr int kGlobalVolume = 0;
constexpr int kKeyAreaSelect = 1;
constexpr int kGateT1P1 = 29;
constexpr int kFirstStepSwitch = 1281; // the first 16 steps of key area 1, pattern 1
constexpr int kSteps = 16;
constexpr int kScaleKey = 3254;
constexpr int kKeyArea1On = 2865;

void usage() {
    std::fprintf(stderr, "usage: quilo-editor [--snapshot FILE.png | --save-dialog]\n");
}

std::string resourceDir() {
    if (const char* dir = std::getenv("QUILO_RESOURCE_DIR")) return dir;
    return QUILO_RESOURCE_DIR;
}

// The image cache knows bitmaps by id.
enum ImageId {
    kBackgroundId = 1,
    kKnobId,
    kBipolarKnobId,
    kSmallKnobId,
    kStepSwitchId,
    kAreaButtonId,
    kFontId
};
constexpr int kFontDescriptorId = 1000;

// The stand-in panel: the product's background, knobs, step switches and a status line.
void buildPanel(Halvo* plug, IGraphicsLinux* g) {
    IBitmap background = g->LoadIBitmap(kBackgroundId, "background.png");
    g->AttachControl(new IBitmapControl(plug, IRECT(0, 0, kWidth, kHeight), -1, &background));
    IBitmap knob = g->LoadIBitmap(kKnobId, "unipolar_knob_with_ring_127frames.png", 127);
    IBitmap bipolar = g->LoadIBitmap(kBipolarKnobId, "bipolar_knob_with_ring_127frames.png", 127);
    IBitmap smallKnob = g->LoadIBitmap(kSmallKnobId, "unipolar_knob_with_ring_23frames.png", 23);
    IBitmap stepSwitch = g->LoadIBitmap(kStepSwitchId, "ptnviewStepOnoff_23x13.png", 2);
    IBitmap areaButton = g->LoadIBitmap(kAreaButtonId, "button_27x23.png", 2);

    static IText label(12, IColor(255, 170, 170, 180), "Arial", IText::kStyleNormal, IText::kAlignCenter);
    static IText status(14, IColor(255, 230, 230, 230), "Arial", IText::kStyleNormal, IText::kAlignNear);
    struct Knob {
        int x, param;
        IBitmap* bitmap;
        const char* name;
    } knobs[] = {{30, kGlobalVolume, &knob, "Volume"},
                 {100, kGateT1P1, &bipolar, "Gate"},
                 {170, kScaleKey, &smallKnob, "Scale key"}};
    for (const Knob& k : knobs) {
        g->AttachControl(
            new IKnobMultiControl(plug, IRECT(k.x, 95, k.x + 36, 131), k.param, k.bitmap, kVertical, 4.0));
        g->AttachControl(new ITextControl(plug, IRECT(k.x - 12, 134, k.x + 48, 148), &label, k.name));
    }
    IParam* areas = plug->GetParam(kKeyAreaSelect);
    const int nAreas = areas ? int(areas->GetMax() - areas->GetMin()) + 1 : 1;
    g->AttachControl(new IRadioButtonsControl(plug, IRECT(30, 170, 30 + 27 * nAreas, 193), kKeyAreaSelect,
                                              nAreas, &areaButton, kHorizontal));
    g->AttachControl(new ITextControl(plug, IRECT(30, 196, 30 + 27 * nAreas, 210), &label, "Key area"));
    for (int s = 0; s < kSteps; ++s) {
        const int x = 270 + s * 27;
        g->AttachControl(
            new ISwitchControl(plug, IRECT(x, 100, x + 23, 113), kFirstStepSwitch + s, &stepSwitch));
    }
    g->AttachControl(
        new ITextControl(plug, IRECT(270, 130, 960, 148), &status,
                         "Click a step to change what plays; right-click the scale key for its notes"));

    // The preset boxes, whose menus end with "Save preset...". Fonts outlive every editor.
    static IBitmap atlas = g->LoadIBitmap(kFontId, "Calibri_12px_white.png");
    static BitmapText font(&atlas);
    if (!font.LineHeight()) {
        std::unique_ptr<char[]> xml(g->LoadFile(kFontDescriptorId, "Calibri_12px_white.fnt"));
        font.loadDescriptor(xml.get());
    }
    auto* presets = new PresetHandler(plug, &plug->getEngine(), IRECT(30, 450, 330, 470), &font, "");
    presets->start();
    g->AttachControl(presets);
    g->AttachControl(
        new ChordMemoryPresetHandler(plug, &plug->getEngine(), IRECT(530, 450, 830, 470), &font, ""));
    g->AttachControl(new ITextControl(plug, IRECT(30, 472, 330, 486), &label, "Preset"));
    g->AttachControl(new ITextControl(plug, IRECT(530, 472, 830, 486), &label, "Chord memory preset"));
}

// The audio thread: 64-frame blocks at 48 kHz, paced in real time, with C major held from the
// start; each MIDI message the plug-in sends is printed.
void play(Halvo* plug, std::atomic<bool>* running) {
    plug->transport.mTempo = 120.0;
    plug->transport.mTransportIsRunning = true;
    const uint8_t chord[] = {60, 64, 67};
    for (uint8_t key : chord)
        plug->midiIn.push_back(IMidiMsg(0, 0x90, key, 100));
    const auto period = std::chrono::microseconds(int(kBlock * 1e6 / kSampleRate));
    auto next = std::chrono::steady_clock::now();
    long long samples = 0;
    while (running->load()) {
        plug->runBlock(kBlock);
        for (const IMidiMsg& m : plug->sent)
            std::printf("%10.3f  %02X %02X %02X\n", double(samples + m.mOffset) / kSampleRate, m.mStatus,
                        m.mData1, m.mData2);
        std::fflush(stdout);
        plug->sent.clear();
        samples += kBlock;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* snapshot = nullptr;
    bool saveDialog = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--snapshot") && i + 1 < argc) {
            snapshot = argv[++i];
        } else if (!std::strcmp(argv[i], "--save-dialog")) {
            saveDialog = true;
        } else {
            usage();
            return 1;
        }
    }
    if (!snapshot && !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "quilo-editor: no X display (DISPLAY is not set); use --snapshot FILE.png\n");
        return 2;
    }

    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    auto* g = new IGraphicsLinux(plug.get(), kWidth, kHeight, kFps);
    g->SetResourceDir(resourceDir().c_str());
    buildPanel(plug.get(), g);
    plug->AttachGraphics(g);
    // Key area 1 on and the volume up, as a musician would start, through the editor's own path.
    plug->SetParameterFromGUI(kKeyArea1On, 1.0);
    plug->SetParameterFromGUI(kGlobalVolume, 0.8);

    if (snapshot) {
        g->OpenWindow(nullptr);
        IRECT all(0, 0, kWidth, kHeight);
        g->Draw(&all);
        if (!LICE_WritePNG(snapshot, g->GetDrawBitmap(), false)) {
            std::fprintf(stderr, "quilo-editor: could not write %s\n", snapshot);
            return 1;
        }
        return 0;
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
    view->Run();
    running = false;
    audio.join();
    g->CloseWindow();
    return 0;
}
