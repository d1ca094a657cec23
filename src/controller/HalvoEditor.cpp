// The editor's construction: the surface, the skin and the chord table, the five bitmap fonts,
// the background and every control in its fixed order, which is also the drawing order and the
// order of the control indices that MIDI-learn slots store. Runs once, inside the constructor, on
// the thread that creates the instance.
#include "Halvo.h"

#include "ChordMemory.h"
#include "ChordMemoryChord.h"
#include "ControlManager.h"
#include "DoubleRadioButtonsListener.h"
#include "ICustomInvisibleSwitchControl.h"
#include "ICustomKnobMultiControl.h"
#include "ICustomRadioButtonsControl.h"
#include "ICustomSwitchControl.h"
#include "ICustomTextControl.h"
#include "IGraphicsLinux.h"
#include "IKeyboardControl.h"
#include "InfoControl.h"
#include "ILoopSelectionControl.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "PatternView.h"
#include "PresetHandler.h"
#include "SceneView.h"
#include "SettingsControl.h"
#include "SkinFile.h"
#include "UIEventHandler.h"
#include "ViewManager.h"

#if defined(QUILO_VST3)
#include "IPlugVST3Entry.h"
#elif defined(QUILO_AU) || defined(QUILO_MIDIFX)
#include "IPlugAU_ViewFactory.h"
#endif

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace ParamMap;

constexpr int kSkinId = 100;
constexpr const char* kSkinFile = "resources/skin/Quilo.skin";
constexpr int kChordTableId = 145;
constexpr const char* kChordTableFile = "resources/misc/chordmemory.res";
constexpr int kBackgroundId = 101;
constexpr const char* kBackgroundFile = "resources/images/background.png";
// Index of the skin rectangle that gives the editor's full width and height; buildEditor resizes
// the surface to it and keeps its height as the full height that OnIdle switches back to.
constexpr int kEditorSize = 168;
// The drag gearing passed to every ICustomKnobMultiControl made here, the incoming-note lamps
// included.
constexpr double kKnobGearing = 5.0;
// The incoming-note lamps fade out over their 30 frames.
constexpr int kFlashFrames = 30;

// One bitmap font: a descriptor text read through LoadFile and an atlas loaded as a one-frame
// bitmap; a missing descriptor makes loadFonts fail and with it the whole editor.
struct FontFile {
    int descriptorId;
    const char* descriptor;
    int atlasId;
    const char* atlas;
};
// In the order of Halvo::EditorFont.
constexpr FontFile kFontFiles[Halvo::kEditorFonts] = {
    {114, "resources/fonts/Calibri_12px.fnt", 113, "resources/fonts/Calibri_12px.png"},
    {140, "resources/fonts/Calibri_10px.fnt", 139, "resources/fonts/Calibri_10px.png"},
    {120, "resources/fonts/Calibri_12px_white.fnt", 119, "resources/fonts/Calibri_12px_white.png"},
    {116, "resources/fonts/Calibri_14px.fnt", 115, "resources/fonts/Calibri_14px.png"},
    {150, "resources/fonts/Calibri_12px_black.fnt", 149, "resources/fonts/Calibri_12px_black.png"},
};

// A bitmap resource; frames is handed to LoadIBitmap, and skinPoint divides the bitmap's height by
// it to size one frame.
struct Image {
    int id;
    const char* file;
    int frames;
};
namespace images {
// 30 frames, the same count as kFlashFrames, which the step editor receives together with these
// lamps.
constexpr Image kIncomingNote{112, "resources/images/incomingnote_27x9_30frames.png", 30};
constexpr Image kNoteStrip{103, "resources/images/noteliststrip_21x8_30frames.png", 30};
constexpr Image kTeachButton{127, "resources/images/buttonTeach_27x23.png", 2};
constexpr Image kButton{111, "resources/images/button_27x23.png", 2};
constexpr Image kStepModeButton{104, "resources/images/ptnview_63x15.png", 2};
constexpr Image kCCButton{143, "resources/images/ptnviewCC_19x15.png", 2};
// Used by the global volume knob and by each pattern's free-rate, gate and swing knobs.
constexpr Image kKnob127{109, "resources/images/unipolar_knob_with_ring_127frames.png", 127};
constexpr Image kKnob23{148, "resources/images/unipolar_knob_with_ring_23frames.png", 23};
constexpr Image kKnob5{146, "resources/images/unipolar_knob_with_ring_5frames.png", 5};
constexpr Image kBipolarKnob25{147, "resources/images/bipolar_knob_with_ring_25frames.png", 25};
constexpr Image kBipolarKnob127{108, "resources/images/bipolar_knob_with_ring_127frames.png", 127};
constexpr Image kRandomize{132, "resources/images/editRand_33x27.png", 2};
constexpr Image kSelect{133, "resources/images/editSelect_33x27.png", 2};
constexpr Image kDraw{130, "resources/images/editDraw_33x27.png", 2};
// The copy, paste and clear images each serve two contacts: the pattern tool and the chord-memory
// tool.
constexpr Image kCopy{129, "resources/images/editCopy_33x27.png", 2};
constexpr Image kPaste{131, "resources/images/editPaste_33x27.png", 2};
constexpr Image kClear{128, "resources/images/editClear_33x27.png", 2};
constexpr Image kPanic{135, "resources/images/panicbutton_29x19.png", 2};
constexpr Image kBoxInfo{126, "resources/images/boxbuttonInfo_30x14.png", 2};
constexpr Image kBoxSettings{151, "resources/images/boxbuttonSettings_48x14.png", 2};
// The left and right box images serve both the preset box and the chord-memory box.
constexpr Image kBoxLeft{122, "resources/images/boxbuttonLeft_27x14.png", 2};
constexpr Image kBoxRight{125, "resources/images/boxbuttonRight_27x14.png", 2};
constexpr Image kBoxOK{124, "resources/images/boxbuttonOK_27x14.png", 2};
constexpr Image kResize{123, "resources/images/resizebutton_15x11.png", 2};
constexpr Image kLock{134, "resources/images/lockbutton_21x21.png", 2};
constexpr Image kSmallLeft{136, "resources/images/SbuttonLeft_23x21.png", 2};
constexpr Image kSmallRight{137, "resources/images/SbuttonRight_23x21.png", 2};
constexpr Image kSmallButton{138, "resources/images/Sbutton_23x21.png", 2};
constexpr Image kFree{106, "resources/images/freebutton_38x19.png", 2};
constexpr Image kStepSwitch{102, "resources/images/ptnviewStepOnoff_23x13.png", 2};
constexpr Image kOnOff{107, "resources/images/buttonOnOff_27x23.png", 2};
constexpr Image kAbout{105, "resources/images/About.png", 1};
constexpr Image kLoopStart{141, "resources/images/ptnviewloopstart_24x15.png", 1};
constexpr Image kLoopEnd{142, "resources/images/ptnviewloopend_24x15.png", 1};
constexpr Image kBaseNote{144, "resources/images/basenoteled_16x8.png", 2};
} // namespace images

// Loads an Image with its id, file and frame count, so a call site cannot pair a file with the
// wrong frame count.
IBitmap load(IGraphics* g, const Image& image) {
    return g->LoadIBitmap(image.id, image.file, image.frames);
}

// radioGroup reads one label per button, so the step-mode group's kStepDataLanes buttons read this
// array from its first entry onward; the letter keys in HalvoCommands choose these same positions.
constexpr const char* kStepModeLabels[] = {"ORDER",  "CHRDMEM", "LENGTH", "GATE", "ACCENT",
                                           "TRANSP", "DIV",     "SHIFT",  "SEQ"};
// The settings switches' texts, in settings-file order (Halvo::kSettingParams).
constexpr const char* kSettingTexts[] = {"Enable MIDI note names",     "Start notes immediately",
                                         "Use only ORDER on/off",      "Transpose as semitones",
                                         "Transpose all output notes", "Disable Control Zone",
                                         "Gate length in steps"};
// Keeps the texts in step with the settings, so the loop that builds the settings panel reads a
// text for each setting index.
static_assert(sizeof kSettingTexts / sizeof kSettingTexts[0] == SettingsManager::kNumSettings,
              "one text a setting");

// The "Trigger CM" indicator sits this far right of the "Sending only CC" one.
constexpr int kTriggerIndicatorShift = 80;

} // namespace

// Passes the preset's four texts straight to the info panel; showPresetInfo calls this before
// toggling the panel.
void Halvo::InfoPanelTexts::setData(char* name, char* author, char* description, char* usage) {
    panel->setData(name, author, description, usage);
}

// Sets measuredHeight to -1; showPresetInfo calls this right after setData, each time new texts
// arrive.
void Halvo::InfoPanelTexts::resetMeasuredHeight() {
    panel->measuredHeight = -1;
}

// A function-local static, so every instance in the process shares one folder; builds without a
// binding-specific resource lookup hand it to the surface. If nothing sets it, buildEditor stops
// at its first check when GetResourceDir() is empty.
std::string& Halvo::editorResourceFolder() {
    static std::string folder;
    return folder;
}

// Any index outside the loaded rectangles gives a default IRECT instead of reading past the
// vector; buildEditor checks the count before it places anything.
IRECT Halvo::skinRect(int n) const {
    return n >= 0 && n < static_cast<int>(skin.size()) ? skin[static_cast<size_t>(n)] : IRECT();
}

// Keeps only the rectangle's top-left corner and takes the size from the bitmap, one frame high: a
// 46-pixel-high bitmap of 2 frames gives a 23-pixel-high rectangle. With N of 0 the whole height
// is used.
IRECT Halvo::skinPoint(int n, const IBitmap& bitmap) const {
    const IRECT r = skinRect(n);
    const int frameHeight = bitmap.N > 0 ? bitmap.H / bitmap.N : bitmap.H;
    return IRECT(r.L, r.T, r.L + bitmap.W, r.T + frameHeight);
}

// The loaded text is owned by a unique_ptr<char[]> and released with delete[] once the rectangles
// are read into skin.
void Halvo::loadSkinFile(IGraphics* g) {
    std::unique_ptr<char[]> text(g->LoadFile(kSkinId, kSkinFile));
    SkinFile::readRectangles(text.get(), &skin);
}

// Without the chord table, chord memory gets no pre-chords and the editor is still built;
// otherwise each parsed chord is moved into a new heap object handed to addPreChord.
void Halvo::loadChordMemoryChord(IGraphics* g) {
    std::unique_ptr<char[]> text(g->LoadFile(kChordTableId, kChordTableFile));
    if (!text) return;
    for (ChordMemoryChord& chord : SkinFile::readChords(text.get()))
        engine.chordMemory->addPreChord(new ChordMemoryChord(std::move(chord)));
}

// Fonts load in EditorFont order; the atlas is kept in the member array fontAtlases, and each
// BitmapText gets that member's address. The first missing descriptor stops the loop and returns
// false, leaving the earlier fonts loaded.
bool Halvo::loadFonts(IGraphics* g) {
    for (int i = 0; i < kEditorFonts; ++i) {
        const FontFile& f = kFontFiles[i];
        std::unique_ptr<char[]> descriptor(g->LoadFile(f.descriptorId, f.descriptor));
        if (!descriptor) return false;
        fontAtlases[i] = g->LoadIBitmap(f.atlasId, f.atlas, 1);
        fonts[i] = std::make_unique<BitmapText>(&fontAtlases[i]);
        fonts[i]->loadDescriptor(descriptor.get());
    }
    return true;
}

// The binding chooses where resources come from: the Audio Unit builds make the surface through
// the view factory with the bundle identifier, VST3 uses its bundle's resource folder, and the
// headless build uses editorResourceFolder(). The skin and chord table are read here, before
// buildEditor checks them.
IGraphicsLinux* Halvo::makeEditorSurface() {
#if defined(QUILO_AU) || defined(QUILO_MIDIFX)
    // The resources of the bundle the library registered under the instance's bundle identifier.
    IGraphicsLinux* g = IPlugAUMakeGraphics(this, GetBundleID(), 0, 0, 0);
#else
    auto* g = new IGraphicsLinux(this, 0, 0, 0);
#if defined(QUILO_VST3)
    g->SetResourceDir(VST3ResourceFolder().c_str());
#else
    g->SetResourceDir(editorResourceFolder().c_str());
#endif
#endif
    g->HandleMouseOver(true);
    loadSkinFile(g);
    loadChordMemoryChord(g);
    return g;
}

// Makes a bitmap-drawn switch without attaching or registering it; each caller does both, in the
// order that fixes its control index.
ICustomSwitchControl* Halvo::bitmapSwitch(IRECT r, int paramIdx, const IBitmap& bitmap) {
    auto* c = new ICustomSwitchControl(this, r, paramIdx, &bitmap);
    c->bitmapMode = true;
    c->drawn = true;
    return c;
}

// A text showing a parameter's value; with menu set a click prompts for a value, without it clicks
// are ignored. It is not attached.
ICustomSwitchControl* Halvo::valueText(IRECT r, int paramIdx, EditorFont font, bool menu) {
    auto* c = new ICustomSwitchControl(this, r, paramIdx, nullptr);
    c->font = fonts[font].get();
    c->drawn = true;
    if (menu)
        c->promptOnClick = true;
    else
        c->ignoreClick = true;
    return c;
}

// Unlike the other helpers, this one attaches its knob. The knob is sized from its bitmap, and
// kMidiLearnMenu routes its context menu to the MIDI-learn entries of the context-menu handler.
ICustomKnobMultiControl* Halvo::knob(IGraphics* g, const IBitmap& bitmap, int paramIdx, int point) {
    auto* c = new ICustomKnobMultiControl(this, skinPoint(point, bitmap), paramIdx, &bitmap, kVertical,
                                          kKnobGearing);
    c->secondParamIdx = kMidiLearnMenu;
    c->drag = true;
    c->contextMenu = true;
    g->AttachControl(c);
    return c;
}

// Without labels the buttons are numbered from 1: for 4 buttons, the labels are "1" to "4". The
// group is not attached.
ICustomRadioButtonsControl* Halvo::radioGroup(IRECT r, int paramIdx, int buttons, const IBitmap& bitmap,
                                              EditorFont font, const char* const* labels) {
    auto* c = new ICustomRadioButtonsControl(this, r, paramIdx, buttons, &bitmap, kHorizontal);
    c->font = fonts[font].get();
    char number[16];
    for (int i = 0; i < buttons; ++i) {
        std::snprintf(number, sizeof number, "%d", i + 1);
        c->SetLabel(i, labels ? labels[i] : number);
    }
    return c;
}

// The knob's parameter is paramBase + offset, and the control manager registers it under paramBase
// alone. A pattern of -1 registers it as a key-area control with the flag true; any other pattern
// registers it as that pattern's control.
ICustomKnobMultiControl* Halvo::prepareKnob(IGraphics* g, int bitmapId, const char* file, int frames,
                                            int paramBase, int offset, int keyArea, int point, int pattern) {
    const IBitmap bitmap = g->LoadIBitmap(bitmapId, file, frames);
    ICustomKnobMultiControl* c = knob(g, bitmap, paramBase + offset, point);
    if (pattern == -1)
        controlManager->addKeyAreaGlobalControl(keyArea, c, paramBase, true);
    else
        controlManager->addKeyAreaPatternControl(keyArea, pattern, c, paramBase);
    return c;
}

// Controls are attached in a fixed order, and every AttachControl call takes the next index;
// MIDI-learn slots store those indices. Inserting, dropping or reordering an attached control
// shifts every later index. It returns false, with nothing attached, when the resource folder is
// empty or the skin or fonts are missing.
bool Halvo::buildEditor(IGraphicsLinux* g) {
    if (g->GetResourceDir().empty()) return false;
    if (static_cast<int>(skin.size()) < SkinFile::kRectangles || !loadFonts(g)) {
        // The static flag is shared by every instance, and exchange lets only the first failing
        // editor print the message, even when several instances fail on different threads.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            std::fprintf(
                stderr, "Quilo: the editor's skin or fonts are missing in %s; Quilo runs without an editor\n",
                g->GetResourceDir().c_str());
        return false;
    }

    // The editor's size.
    const IRECT size = skinRect(kEditorSize);
    // The compact height is a fixed constant and the full height comes from the skin; OnIdle
    // resizes between the two and does nothing while fullHeight is not positive.
    editor.compactHeight = EditorControls::kCompactHeight;
    editor.fullHeight = size.H();
    g->Resize(size.W(), size.H());

    // Attached before any control, so everything draws above it.
    g->AttachBackground(kBackgroundId, kBackgroundFile);
    // Null until the router exists; every RegisterObserver call that passes it comes after the
    // router is made.
    IObserverInterface* routerObserver = nullptr;

    // Row 1: the incoming-note lamps, which the step editor flashes.
    const IBitmap incoming = load(g, images::kIncomingNote);
    // One lamp per key area, at rectangles 27 onward. The lamps have no parameter (-1), and the
    // step editor gets the incomingNotes array to flash them.
    for (int t = 0; t < kKeyAreas; ++t) {
        auto* lamp = new ICustomKnobMultiControl(this, skinPoint(27 + t, incoming), -1, &incoming, kVertical,
                                                 kKnobGearing);
        incomingNotes[t] = lamp;
        g->AttachControl(lamp);
    }
    // Rows 2 and 3: the step editor (attached last but four) and the scene strip.
    IBitmap noteStrip = load(g, images::kNoteStrip);
    // Made here because the router and the view manager need it, but attached near the end so it
    // draws above the rows attached in between.
    editor.patternView = new PatternView(this, skinRect(36), kStepEditor, &engine, &noteStrip, incomingNotes,
                                         kFlashFrames, IChannelBlend::kBlendNone);
    // Routes the step editor's context menu to the step commands: lane toggle, learn, unlearn,
    // copy to all, reset.
    editor.patternView->secondParamIdx = kResetStepsMenu;
    IBitmap empty;
    editor.sceneView = new SceneView(this, skinRect(118), kSceneStrip, &empty, engine.patternManager,
                                     IChannelBlend::kBlendNone);
    editor.patternView->controller = this;
    // The router gets both views, the pattern manager and the note engine; it is also the observer
    // for the key-area switches and the about and link spots below.
    engine.viewManager->setViews(this, editor.patternView);
    router = new UIEventHandler(app, editor.patternView, editor.sceneView, engine.patternManager,
                                engine.noteEngine, this);
    routerObserver = router;
    g->AttachControl(editor.sceneView);

    // Row 4: the MIDI-learn slots, never hit.
    for (int m = 0; m < kMidiLearnSlots; ++m) {
        // An all-negative rectangle keeps these slots off the surface; each one holds a MIDI-learn
        // slot parameter, and they are registered in slot order m.
        auto* slot = new ICustomInvisibleSwitchControl(this, IRECT(-1, -1, -1, -1), midiLearnSlot(m));
        controlManager->addMIDILearnControl(slot);
        g->AttachControl(slot);
    }

    // Rows 5 to 22: the controls every key area shares.
    const IBitmap teach = load(g, images::kTeachButton);
    // The CC-teach button and, beside it, its selection text, which takes no clicks.
    auto* ccTeach = bitmapSwitch(skinRect(26), kCCTeach, teach);
    controlManager->addGlobalControl(ccTeach);
    g->AttachControl(ccTeach);
    ICustomSwitchControl* ccTeachSelection = valueText(skinRect(25), kCCTeachSelection, kF14, false);
    controlManager->addGlobalControl(ccTeachSelection);
    g->AttachControl(ccTeachSelection);

    // Static, so the style outlives this call; both indicator texts use it.
    static IText indicatorStyle(11, IColor(255, 255, 150, 40), IText::kDefaultFont, IText::kStyleBold,
                                IText::kAlignNear);
    IRECT indicator = skinRect(166);
    editor.sendOnlyCCText = new ITextControl(this, indicator, &indicatorStyle, "");
    g->AttachControl(editor.sendOnlyCCText);
    // The chord-memory trigger indicator is the send-only-CC rectangle moved
    // kTriggerIndicatorShift pixels to the right, with the same top and bottom.
    editor.triggerCMText = new ITextControl(this,
                                            IRECT(indicator.L + kTriggerIndicatorShift, indicator.T,
                                                  indicator.R + kTriggerIndicatorShift, indicator.B),
                                            &indicatorStyle, "");
    g->AttachControl(editor.triggerCMText);

    const IBitmap button = load(g, images::kButton);
    // One numbered button per key area. Its context menu, kKeyAreaCopyMenu, reaches
    // keyAreaCommand, and it is not registered with the control manager.
    ICustomRadioButtonsControl* keyAreaSelector =
        radioGroup(skinRect(17), kKeyAreaSelection, kKeyAreas, button, kF12W, nullptr);
    keyAreaSelector->secondParamIdx = kKeyAreaCopyMenu;
    keyAreaSelector->contextMenu = true;
    g->AttachControl(keyAreaSelector);

    // Scale, key and mode texts at rectangles 33, 34 and 35, each prompting for a value on click.
    const int scales[] = {kScale, kScaleKey, kScaleMode};
    for (int i = 0; i < 3; ++i)
        g->AttachControl(valueText(skinRect(33 + i), scales[i], kF12, true));

    // OnIdle writes the audio thread's status text here, and the welcome text is set once the rows
    // are built.
    auto* statusBar = new ICustomTextControl(this, skinRect(22), "");
    statusBar->font = fonts[kF14].get();
    editor.statusBar = statusBar;
    g->AttachControl(statusBar);

    const IBitmap stepModeButton = load(g, images::kStepModeButton);
    // Labelled with kStepModeLabels; the editor keeps the group so the letter keys can set the
    // step mode through it.
    auto* stepModeSelector =
        radioGroup(skinRect(69), kPatternStepMode, kStepDataLanes, stepModeButton, kF10, kStepModeLabels);
    controlManager->addGlobalControl(stepModeSelector);
    editor.stepModeGroup = stepModeSelector;
    g->AttachControl(stepModeSelector);
    const IBitmap ccButton = load(g, images::kCCButton);
    auto* ccLaneSelector = radioGroup(skinRect(154), kPatternCCSelection, kCCLanes, ccButton, kF12W, nullptr);
    controlManager->addGlobalControl(ccLaneSelector);
    g->AttachControl(ccLaneSelector);
    stepModeListener = new DoubleRadioButtonsListener(stepModeSelector, ccLaneSelector);

    const IBitmap knob127 = load(g, images::kKnob127);
    // The global volume knob at rectangle 8; its parameter sets globalVolume in ParamChanged.
    knob(g, knob127, kGlobalVolume, 8);

    // A momentary contact placed from its bitmap, registered as a global control and attached. Its
    // pressed value reaches runCommand through ParamChanged.
    auto contact = [&](const Image& image, int paramIdx, int point) {
        const IBitmap bitmap = load(g, image);
        auto* c = new IContactControl(this, skinPoint(point, bitmap), paramIdx, &bitmap);
        controlManager->addGlobalControl(c);
        g->AttachControl(c);
    };
    contact(images::kRandomize, kRandomize, 131);
    // Select goes at rectangle 130 and draw at 129 (130 - i); both lock while on.
    const int tools[] = {kSelectionTool, kDrawTool};
    const Image toolImages[] = {images::kSelect, images::kDraw};
    for (int i = 0; i < 2; ++i) {
        const IBitmap bitmap = load(g, toolImages[i]);
        ICustomSwitchControl* tool = bitmapSwitch(skinRect(130 - i), tools[i], bitmap);
        tool->lockWhenOn = true;
        controlManager->addGlobalControl(tool);
        g->AttachControl(tool);
    }
    contact(images::kCopy, kCopyTool, 132);
    contact(images::kPaste, kPasteTool, 133);
    contact(images::kClear, kClearTool, 134);
    contact(images::kPanic, kPanicTool, 135);
    contact(images::kBoxInfo, ParamMap::kBoxInfo, 140);
    contact(images::kBoxSettings, ParamMap::kBoxSettings, 141);
    contact(images::kBoxLeft, ParamMap::kBoxLeft, 136);
    contact(images::kBoxRight, ParamMap::kBoxRight, 137);

    // The resize switch is neither registered nor observed; ParamChanged turns its value into a
    // compact or full resize request.
    const IBitmap resize = load(g, images::kResize);
    g->AttachControl(new ISwitchControl(this, skinPoint(156, resize), ParamMap::kResize, &resize));
    const IBitmap lock = load(g, images::kLock);
    // Lock switches at rectangles 158 to 162, in the order of the kLocks table that ParamChanged
    // uses to lock each block.
    const int locks[] = {kLockGate, kLockSwing, kLockOctaves, kLockTranspose, kLockRate};
    for (int i = 0; i < 5; ++i)
        g->AttachControl(new ISwitchControl(this, skinPoint(158 + i, lock), locks[i], &lock));

    // kCMApply reads this chord selection when it applies a pre-chord to the current slot.
    ICustomSwitchControl* applyChord = valueText(skinRect(144), kApplyChordSelection, kF12, true);
    controlManager->addGlobalControl(applyChord);
    g->AttachControl(applyChord);
    contact(images::kBoxLeft, kCMBoxLeft, 146);
    contact(images::kBoxRight, kCMBoxRight, 147);
    contact(images::kCopy, kCMCopyTool, 148);
    contact(images::kPaste, kCMPasteTool, 149);
    contact(images::kClear, kCMClearTool, 150);
    contact(images::kBoxOK, kCMApply, 151);
    contact(images::kSmallLeft, kCMInvLeft, 153);
    contact(images::kSmallRight, kCMInvRight, 152);
    // ParamChanged turns this value into the control zone's sync: 0 means next, n above 0 means
    // 2^(n+1) steps.
    g->AttachControl(valueText(skinRect(155), kControlZoneSync, kF12, true));

    // Rows 23 to 42: every pattern's controls, then the key area's own, for each key area.
    const IBitmap free = load(g, images::kFree);
    const IBitmap stepSwitch = load(g, images::kStepSwitch);
    const IBitmap onOff = load(g, images::kOnOff);
    for (int t = 0; t < kKeyAreas; ++t) {
        for (int p = 0; p < kPatterns; ++p) {
            // Each pattern's knob parameters are its block's base plus this offset: key area 1,
            // pattern 2 gives base + kPatterns + 2.
            const int offset = kPatterns * t + p;
            // Captures t, p and offset by reference, so each call registers the knob for the
            // current pattern.
            auto patternKnob = [&](const Image& image, int base, int point) {
                prepareKnob(g, image.id, image.file, image.frames, base, offset, t, point, p);
            };
            patternKnob(images::kKnob23, kRate, 1);
            patternKnob(images::kKnob127, kRateFreeMode, 2);
            ICustomSwitchControl* freeToggle =
                bitmapSwitch(skinRect(3), pattern(kRateFreeToggle, t, p), free);
            controlManager->addKeyAreaPatternControl(t, p, freeToggle, kRateFreeToggle);
            g->AttachControl(freeToggle);
            // One on/off switch per step at rectangles 37 onward; each starts on (1), and kind
            // with tag s marks it as the step switch for step s.
            for (int s = 0; s < kSteps; ++s) {
                ICustomSwitchControl* on =
                    bitmapSwitch(skinRect(37 + s), step(kStepOnOff, t, p, s), stepSwitch);
                on->SetValueFromUserInput(1.0);
                on->SetDirty(false);
                controlManager->addKeyAreaPatternControl(t, p, on, kStepOnOff);
                on->kind = kStepSwitchKind;
                on->tag = s;
                g->AttachControl(on);
            }
            // Every pattern's controls share the same rectangles; only the shown key area and
            // pattern stay visible once the others are hidden below.
            ICustomSwitchControl* sort = valueText(skinRect(19), pattern(kSortOrder, t, p), kF12, true);
            controlManager->addKeyAreaPatternControl(t, p, sort, kSortOrder);
            g->AttachControl(sort);
            ICustomSwitchControl* reset = bitmapSwitch(skinRect(14), pattern(kResetOnNewNote, t, p), onOff);
            controlManager->addKeyAreaPatternControl(t, p, reset, kResetOnNewNote);
            g->AttachControl(reset);
            ICustomSwitchControl* steps = valueText(skinRect(128), pattern(kPatternSteps, t, p), kF12, false);
            controlManager->addKeyAreaPatternControl(t, p, steps, kPatternSteps);
            g->AttachControl(steps);
            patternKnob(images::kBipolarKnob25, kTranspose, 6);
            patternKnob(images::kKnob5, kOctaves, 5);
            patternKnob(images::kKnob127, kGate, 0);
            patternKnob(images::kKnob127, kSwing, 4);
        }

        // The key area's on/off switch carries its key area as tag, and the router observes it.
        ICustomSwitchControl* on = bitmapSwitch(skinRect(9), ParamMap::keyArea(kKeyAreaOnOff, t), onOff);
        controlManager->addKeyAreaGlobalControl(t, on, kKeyAreaOnOff, false);
        on->kind = UIEventHandler::kKindKeyAreaSwitch;
        on->tag = t;
        on->RegisterObserver(routerObserver);
        g->AttachControl(on);
        // Pairs of parameter base and skin rectangle; these texts take no clicks but offer the
        // MIDI-learn menu.
        const int texts[][2] = {{kArpOnNoteCount, 18}, {kHoldSync, 31}};
        for (const auto& text : texts) {
            ICustomSwitchControl* c =
                valueText(skinRect(text[1]), ParamMap::keyArea(text[0], t), kF12, false);
            c->secondParamIdx = kMidiLearnMenu;
            controlManager->addKeyAreaGlobalControl(t, c, text[0], true);
            g->AttachControl(c);
        }
        // Five bitmap switches per key area, each registered with the flag true.
        const int switches[][2] = {
            {kHold, 10}, {kHoldTranspose, 11}, {kHoldBypass, 12}, {kSceneOnOff, 13}, {kNoteRelease, 125}};
        for (const auto& sw : switches) {
            ICustomSwitchControl* c = bitmapSwitch(skinRect(sw[1]), ParamMap::keyArea(sw[0], t), onOff);
            controlManager->addKeyAreaGlobalControl(t, c, sw[0], true);
            g->AttachControl(c);
        }
        ICustomSwitchControl* velocity =
            valueText(skinRect(32), ParamMap::keyArea(kVelocityMode, t), kF12, true);
        controlManager->addKeyAreaGlobalControl(t, velocity, kVelocityMode, true);
        g->AttachControl(velocity);
        // The start, end and base-note texts, registered with the flag false.
        const int range[][2] = {{kKeyAreaStartNote, 120}, {kKeyAreaEndNote, 121}, {kKeyAreaBaseNote, 122}};
        for (const auto& r : range) {
            ICustomSwitchControl* c = valueText(skinRect(r[1]), ParamMap::keyArea(r[0], t), kF12W, true);
            controlManager->addKeyAreaGlobalControl(t, c, r[0], false);
            g->AttachControl(c);
        }
        // Key-area volume: an offset of t and a pattern of -1 register it as a key-area control.
        prepareKnob(g, images::kBipolarKnob127.id, images::kBipolarKnob127.file,
                    images::kBipolarKnob127.frames, kKeyAreaVolume, t, t, 7, -1);
        const int channels[][2] = {{kMidiInChannel, 23}, {kMidiOutChannel, 24}};
        for (const auto& ch : channels) {
            ICustomSwitchControl* c = valueText(skinRect(ch[1]), ParamMap::keyArea(ch[0], t), kF12, true);
            controlManager->addKeyAreaGlobalControl(t, c, ch[0], false);
            g->AttachControl(c);
        }
        // The pattern selector, whose context menu kPatternCopyMenu reaches the pattern copy and
        // paste entries; the digit keys 1 to 4 set it through userEdit.
        ICustomRadioButtonsControl* patterns = radioGroup(
            skinRect(123), ParamMap::keyArea(kKeyAreaPatterns, t), kPatterns, button, kF12W, nullptr);
        patterns->secondParamIdx = kPatternCopyMenu;
        patterns->contextMenu = true;
        controlManager->addKeyAreaGlobalControl(t, patterns, kKeyAreaPatterns, false);
        g->AttachControl(patterns);
    }

    // Lanes, then scenes, both after every key area's own controls; their place in the attach
    // order fixes their indices.
    initPatternView(g);
    initSceneView(g);
    // QuiloAU makes its "MIDI output" switch here, at rectangle 119, and keeps it unattached.

    // Rows 43 to 55.
    const IBitmap about = load(g, images::kAbout);
    // The about box has no parameter; the router observes it, and it is hidden and attached last
    // so it draws above everything.
    auto* aboutBox = new IBitmapControl(this, skinPoint(167, about), -1, &about);
    aboutBox->kind = UIEventHandler::kKindAboutBox;
    aboutBox->RegisterObserver(routerObserver);
    auto* aboutText = new ICustomTextControl(this, skinRect(21), "");
    aboutText->font = fonts[kF12B].get();
    // The version text from GetEffectVersionStr, in a zeroed 64-character buffer.
    char version[64] = {};
    GetEffectVersionStr(version);
    aboutText->SetTextFromPlug(version);

    // Two invisible spots that notify the router: one opens the about box, the other is the web
    // link.
    auto* aboutSpot = new ICustomInvisibleSwitchControl(this, skinRect(20), -1);
    aboutSpot->kind = UIEventHandler::kKindAboutBox;
    aboutSpot->RegisterObserver(routerObserver);
    g->AttachControl(aboutSpot);
    auto* linkSpot = new ICustomInvisibleSwitchControl(this, skinRect(165), -1);
    linkSpot->kind = UIEventHandler::kKindWebLink;
    linkSpot->RegisterObserver(routerObserver);
    g->AttachControl(linkSpot);
    statusBar->SetTextFromPlug(kWelcomeText);

    // The loop-marker and base-note bitmaps are kept in members, which the loop selection and the
    // keyboard receive by address.
    loopStartBitmap = load(g, images::kLoopStart);
    loopEndBitmap = load(g, images::kLoopEnd);
    editor.loopSelection =
        new ILoopSelectionControl(this, skinRect(124), &loopStartBitmap, &loopEndBitmap, -1, IChannelBlend());
    g->AttachControl(editor.loopSelection);
    baseNoteBitmap = load(g, images::kBaseNote);
    editor.keyboard =
        new IKeyboardControl(&engine, this, skinRect(127), &baseNoteBitmap, -1, IChannelBlend());
    g->AttachControl(editor.keyboard);
    const IBitmap smallButton = load(g, images::kSmallButton);
    // One button per chord-memory slot; the keyboard observes it, and the chord commands mark the
    // keyboard dirty through it.
    auto* chordSlotSelector =
        radioGroup(skinRect(126), kChordMemorySelection, ChordMemory::kSlots, smallButton, kF12W, nullptr);
    chordSlotSelector->kind = IKeyboardControl::kSlotSelectorKind;
    chordSlotSelector->RegisterObserver(editor.keyboard);
    editor.chordSlotSelector = chordSlotSelector;
    g->AttachControl(chordSlotSelector);
    auto* authorText = new ICustomTextControl(this, skinRect(139), "");
    authorText->font = fonts[kF12].get();
    editor.authorText = authorText;
    g->AttachControl(authorText);
    // The preset box is started only after every control exists.
    auto* presetBox = new PresetHandler(this, &engine, skinRect(138), fonts[kF12].get(), "");
    editor.presetBox = presetBox;
    g->AttachControl(presetBox);
    auto* chordMemoryBox = new ChordMemoryPresetHandler(this, &engine, skinRect(145), fonts[kF12].get(), "");
    editor.chordMemoryPresetBox = chordMemoryBox;
    g->AttachControl(chordMemoryBox);

    // The panels are made here and attached above everything else below.
    auto* infoPanel = new InfoControl(this, skinRect(157), fonts[kF12].get());
    infoPanel->Hide(true);
    editor.presetInfoPanel = infoPanel;
    infoTexts = std::make_unique<InfoPanelTexts>(infoPanel);
    editor.presetInfo = infoTexts.get();
    // The settings panel starts hidden; each switch in it follows kSettingParams order, which is
    // also the index mouseEvent writes into settings.settings.
    auto* settingsPanel = new SettingsControl(this, skinRect(163), fonts[kF12].get());
    settingsPanel->Hide(true);
    editor.settingsPanel = settingsPanel;
    for (int i = 0; i < SettingsManager::kNumSettings; ++i) {
        // All setting switches are built on rectangle 26 and handed to the panel with their texts;
        // the plug-in observes each one, so every mouse notification saves and applies that
        // setting.
        ICustomSwitchControl* sw = bitmapSwitch(skinRect(26), kSettingParams[i], button);
        controlManager->addGlobalControl(sw);
        sw->RegisterObserver(this);
        settingSwitches[i] = sw;
        settingsPanel->addControl(sw, kSettingTexts[i]);
        g->AttachControl(sw);
    }

    // The first key area and its first pattern are shown.
    for (int t = 0; t < kKeyAreas; ++t)
        controlManager->hideKeyAreaControls(t);
    // Every key area's controls are hidden, then key area 0 with pattern 0 is shown, and each
    // step's values are refreshed with 0 as the first argument.
    showKeyareaPattern(0, 0, true, -1);
    for (int s = 0; s < kSteps; ++s)
        patternDataValuesUpdated(0, s);

    // The last five attachments: step editor, info panel, settings panel, about box and about
    // text, so the panels draw above every row. HostRequestingAboutBox checks that an overlay's
    // stored index still names that overlay.
    g->AttachControl(editor.patternView);
    g->AttachControl(infoPanel);
    g->AttachControl(settingsPanel);
    presetBox->start();
    aboutBox->Hide(true);
    aboutText->Hide(true);
    editor.aboutBox = aboutBox;
    editor.aboutText = aboutText;
    g->AttachControl(aboutBox);
    g->AttachControl(aboutText);
    return true;
}

// For each key area, pattern and lane: the reset switch, the direction text, kSteps value holders
// and kSteps lane switches. That is 2 + 2 * kSteps controls per lane, all in this order.
void Halvo::initPatternView(IGraphics* g) {
    const IBitmap onOff = load(g, images::kOnOff);
    const IBitmap stepSwitch = load(g, images::kStepSwitch);
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < kPatterns; ++p)
            for (int k = 0; k < kLanes; ++k) {
                ICustomSwitchControl* reset =
                    bitmapSwitch(skinRect(16), lane(kResetOnPatternReset, t, p, k), onOff);
                controlManager->addKeyAreaPatternDataControl(t, p, reset, k, kResetOnPatternReset);
                g->AttachControl(reset);
                ICustomSwitchControl* direction =
                    valueText(skinRect(15), lane(kDirection, t, p, k), kF12, true);
                controlManager->addKeyAreaPatternDataControl(t, p, direction, k, kDirection);
                g->AttachControl(direction);
                // The step-data lanes use their own base, and the lanes beyond them all use
                // kStepCC.
                const int base = k < kStepDataLanes ? stepDataLaneBase(k) : kStepCC;
                for (int s = 0; s < kSteps; ++s) {
                    // Zero-sized and never drawn in place; the holder only carries a step's lane
                    // value under a distinct kind.
                    ICustomSwitchControl* holder =
                        valueText(IRECT(0, 0, 0, 0), laneValue(t, p, k, s), kF12, true);
                    holder->kind = kValueHolderKind;
                    controlManager->addKeyAreaPatternDataStepControl(t, p, holder, k, base);
                    g->AttachControl(holder);
                }
                for (int s = 0; s < kSteps; ++s) {
                    // These lane switches reuse the step switches' rectangles 37 onward and also
                    // start on.
                    ICustomSwitchControl* on =
                        bitmapSwitch(skinRect(37 + s), laneSwitch(t, p, k, s), stepSwitch);
                    on->SetValueFromUserInput(1.0);
                    on->SetDirty(false);
                    controlManager->addKeyAreaPatternDataControl(t, p, on, k, kLaneSwitch);
                    g->AttachControl(on);
                }
            }
}

// For each key area, three rows of kSceneColumns value texts; each row starts at its own rectangle
// index, and column c adds c to it.
void Halvo::initSceneView(IGraphics* g) {
    // Row 0 (length) lies in the second row of rectangles, row 1 (pattern) in the first.
    const int rows[][2] = {{kSceneStepLength, 86}, {kSceneStepPattern, 70}, {kSceneStepRepeat, 102}};
    for (int t = 0; t < kKeyAreas; ++t)
        for (const auto& row : rows)
            for (int c = 0; c < kSceneColumns; ++c) {
                ICustomSwitchControl* text =
                    valueText(skinRect(row[1] + c), scene(row[0], t, c), kF12W, true);
                controlManager->addSceneControl(t, text, row[0]);
                g->AttachControl(text);
            }
}
