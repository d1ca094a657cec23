/*
 * Builds the demo editor by loading each image into the graphics' cache under a fixed id and
 * attaching stock controls bound to the parameter indices and positions declared in the header.
 * The three knobs each get a name label beneath them, the key-area buttons size themselves from
 * that parameter's range, and sixteen step switches follow the header's step layout. The preset
 * boxes share a static bitmap font whose descriptor is read only on the first Build that finds it
 * without a line height.
 */
#include "DemoPanel.h"

#include "BitmapText.h"
#include "Halvo.h"
#include "IControl.h"
#include "IGraphicsLinux.h"
#include "PresetHandler.h"

#include <memory>

namespace DemoPanel {

namespace {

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
// A file id kept apart from the bitmap ids above; it is passed to LoadFile, not LoadIBitmap.
constexpr int kFontDescriptorId = 1000;

} // namespace

void Build(Halvo* plug, IGraphicsLinux* g) {
    IBitmap background = g->LoadIBitmap(kBackgroundId, "background.png");
    g->AttachControl(new IBitmapControl(plug, IRECT(0, 0, kWidth, kHeight), -1, &background));
    // The last argument is the number of frames in the strip: 127 or 23 knob positions, and two
    // states for the step switch and the area button.
    IBitmap knob = g->LoadIBitmap(kKnobId, "unipolar_knob_with_ring_127frames.png", 127);
    IBitmap bipolar = g->LoadIBitmap(kBipolarKnobId, "bipolar_knob_with_ring_127frames.png", 127);
    IBitmap smallKnob = g->LoadIBitmap(kSmallKnobId, "unipolar_knob_with_ring_23frames.png", 23);
    IBitmap stepSwitch = g->LoadIBitmap(kStepSwitchId, "ptnviewStepOnoff_23x13.png", 2);
    IBitmap areaButton = g->LoadIBitmap(kAreaButtonId, "button_27x23.png", 2);

    // Static, so the addresses handed to each text control stay valid after Build returns.
    static IText label(12, IColor(255, 170, 170, 180), "Arial", IText::kStyleNormal, IText::kAlignCenter);
    static IText status(14, IColor(255, 230, 230, 230), "Arial", IText::kStyleNormal, IText::kAlignNear);
    struct Knob {
        int x, param;
        IBitmap* bitmap;
        const char* name;
    } knobs[] = {{30, kGlobalVolume, &knob, "Volume"},
                 {100, kGateT1P1, &bipolar, "Gate"},
                 {kScaleKeyX, kScaleKey, &smallKnob, "Scale key"}};
    // The label runs from x-12 to x+48, so its centre x+18 matches the centre of a 36-pixel knob
    // at x.
    for (const Knob& k : knobs) {
        g->AttachControl(new IKnobMultiControl(plug, IRECT(k.x, kKnobY, k.x + kKnobSize, kKnobY + kKnobSize),
                                               k.param, k.bitmap, kVertical, 4.0));
        g->AttachControl(new ITextControl(plug, IRECT(k.x - 12, 134, k.x + 48, 148), &label, k.name));
    }
    IParam* areas = plug->GetParam(kKeyAreaSelect);
    // One button per value of the parameter: a range of 0 to 3 gives 4 buttons, 108 pixels wide;
    // without the parameter there is one.
    const int nAreas = areas ? int(areas->GetMax() - areas->GetMin()) + 1 : 1;
    g->AttachControl(new IRadioButtonsControl(plug, IRECT(30, 170, 30 + 27 * nAreas, 193), kKeyAreaSelect,
                                              nAreas, &areaButton, kHorizontal));
    g->AttachControl(new ITextControl(plug, IRECT(30, 196, 30 + 27 * nAreas, 210), &label, "Key area"));
    // Step s sits kStepPitch apart: step 15 starts at 270 + 15 * 27 = 675, and the 23-pixel switch
    // leaves a 4-pixel gap; its parameter is 1281 + s.
    for (int s = 0; s < kSteps; ++s) {
        const int x = kStepX0 + s * kStepPitch;
        g->AttachControl(new ISwitchControl(plug, IRECT(x, kStepY, x + kStepW, kStepY + kStepH),
                                            kFirstStepSwitch + s, &stepSwitch));
    }
    g->AttachControl(
        new ITextControl(plug, IRECT(270, 130, 960, 148), &status,
                         "Click a step to change what plays; right-click the scale key for its notes"));

    // The preset boxes, whose menus end with "Save preset...". Fonts outlive every editor.
    static IBitmap atlas = g->LoadIBitmap(kFontId, "Calibri_12px_white.png");
    static BitmapText font(&atlas);
    // A zero line height means no descriptor has been read; since the font is static, later Builds
    // skip the load.
    if (!font.LineHeight()) {
        // The buffer from LoadFile is released with delete[] when this block ends, after
        // loadDescriptor has read it.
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

} // namespace DemoPanel
