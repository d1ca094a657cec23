// A Halvo with a headless editor shaped like the real one where the commands reach it: the
// registry filled with stub controls as the editor's assembly files its own, the step editor,
// the loop bar, the step-mode group, the status bar, the indicators, the panels and the about
// box. Menus are answered by a scripted choice; one block has run, so status texts show.
#pragma once

#include "support/EditorShapedRegistry.h"
#include "HalvoHarness.h"
#include "HeadlessView.h"
#include "IGraphicsLinux.h"
#include "IKeyboardControl.h"
#include "ILoopSelectionControl.h"
#include "IPopupMenu.h"
#include "ParamMap.h"
#include "PatternView.h"
#include "SceneView.h"
#include "UIEventHandler.h"

#include <string>

namespace editor_harness {

// A plain control; with a second parameter, a right click opens its context menu.
class StubControl : public IControl {
public:
    StubControl(IPlugBase* plug, IRECT r, int paramIdx, int secondParam = -1) : IControl(plug, r, paramIdx) {
        secondParamIdx = secondParam;
    }
    void OnMouseDown(int x, int y, IMouseMod* mod) override {
        NotifyMouseEvent(this, x, y, kMouseDown, mod);
        if (mod && mod->R && secondParamIdx >= 0) PromptSecondaryUserInput(x, y);
    }
    bool Draw(IGraphics*) override { return true; }
};

// The step editor's place in the skin.
const IRECT kStepEditorRect(10, 292, 778, 403);

struct Editor {
    Editor() : halvo(*plug.halvo), shape(&halvo) {
        shape.registerAll(*halvo.getControlManager());
        g = new IGraphicsLinux(&halvo, 800, 600, 30);
        // The editor owns its controls; the registry's stubs join them.
        for (auto& c : shape.controls)
            g->AttachControl(c.release());
        view = attach(new PatternView(&halvo, kStepEditorRect, ParamMap::kStepEditor, &halvo.getEngine(),
                                      nullptr, nullptr, 30, IChannelBlend::kBlendNone));
        view->controller = &halvo;
        sceneView = attach(new SceneView(&halvo, IRECT(10, 405, 300, 418), ParamMap::kSceneStrip, nullptr,
                                         halvo.getEngine().patternManager, IChannelBlend::kBlendNone));
        loop = attach(new ILoopSelectionControl(&halvo, IRECT(10, 270, 778, 285), nullptr, nullptr, -1,
                                                IChannelBlend()));
        stepMode = attach(new StubControl(&halvo, IRECT(10, 420, 200, 440), ParamMap::kPatternStepMode));
        statusBar = attach(new ITextControl(&halvo, IRECT(10, 450, 300, 465)));
        sendOnlyCC = attach(new ITextControl(&halvo, IRECT(310, 450, 390, 465)));
        triggerCM = attach(new ITextControl(&halvo, IRECT(390, 450, 470, 465)));
        // The context menus of a gate knob: key-area and pattern copy, MIDI learn.
        keyAreaMenu =
            attach(new StubControl(&halvo, IRECT(10, 10, 40, 40), ParamMap::pattern(ParamMap::kGate, 0, 0),
                                   ParamMap::kKeyAreaCopyMenu));
        patternMenu =
            attach(new StubControl(&halvo, IRECT(50, 10, 80, 40), ParamMap::pattern(ParamMap::kSwing, 0, 0),
                                   ParamMap::kPatternCopyMenu));
        learnMenu = attach(new StubControl(&halvo, IRECT(90, 10, 120, 40), ParamMap::kGlobalVolume,
                                           ParamMap::kMidiLearnMenu));
        infoPanel = attach(new StubControl(&halvo, IRECT(200, 100, 500, 300), -1));
        settingsPanel = attach(new StubControl(&halvo, IRECT(200, 100, 500, 300), -1));
        aboutBox = attach(new StubControl(&halvo, IRECT(0, 0, 800, 600), -1));
        aboutText = attach(new ITextControl(&halvo, IRECT(300, 500, 500, 515), "v1.2.4"));
        keyboard = attach(new IKeyboardControl(&halvo.getEngine(), &halvo, IRECT(10, 500, 586, 540), nullptr,
                                               -1, IChannelBlend()));
        slotSelector =
            attach(new StubControl(&halvo, IRECT(600, 500, 640, 520), ParamMap::kChordMemorySelection));
        // The router's hot spots: about box, web link, and a key area's switch that solos with Control.
        aboutSpot = attach(new StubControl(&halvo, IRECT(700, 10, 760, 30), -1));
        linkSpot = attach(new StubControl(&halvo, IRECT(700, 40, 760, 60), -1));
        soloSpot = attach(
            new StubControl(&halvo, IRECT(700, 70, 760, 90), ParamMap::keyArea(ParamMap::kKeyAreaOnOff, 2)));
        aboutSpot->kind = 5;
        linkSpot->kind = 11;
        soloSpot->kind = 12;
        soloSpot->tag = 2;
        for (IControl* c : {aboutSpot, linkSpot, soloSpot})
            c->RegisterObserver(halvo.getRouter());
        randomizeButton = attach(new StubControl(&halvo, IRECT(700, 100, 720, 120), ParamMap::kRandomize));
        for (int i = 0; i < SettingsManager::kNumSettings; ++i) {
            settingsSwitches[i] = attach(new StubControl(&halvo, IRECT(600, 100 + 20 * i, 620, 115 + 20 * i),
                                                         Halvo::kSettingParams[i]));
            settingsSwitches[i]->RegisterObserver(&halvo);
        }
        for (IControl* c : {static_cast<IControl*>(infoPanel), static_cast<IControl*>(settingsPanel),
                            static_cast<IControl*>(aboutBox), static_cast<IControl*>(aboutText)})
            c->Hide(true);

        EditorControls& e = halvo.editor;
        e.patternView = view;
        e.loopSelection = loop;
        e.sceneView = sceneView;
        e.stepModeGroup = stepMode;
        e.statusBar = statusBar;
        e.sendOnlyCCText = sendOnlyCC;
        e.triggerCMText = triggerCM;
        e.presetInfoPanel = infoPanel;
        e.settingsPanel = settingsPanel;
        e.aboutBox = aboutBox;
        e.aboutText = aboutText;
        e.keyboard = keyboard;
        e.chordSlotSelector = slotSelector;
        e.fullHeight = 600;
        halvo.AttachGraphics(g);
        headless = static_cast<HeadlessView*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
        chooseNothing();
        halvo.seedRandom(1234);
        plug.block();
        plug.take();
    }

    template <class C> C* attach(C* c) {
        g->AttachControl(c);
        return c;
    }
    // The next menus are answered with the entry at position (-1: none).
    void choose(int position) {
        headless->chooser = [position](IPopupMenu* menu, MenuChoice* choice) {
            if (position < 0 || position >= menu->GetNItems()) return false;
            choice->menu = menu;
            choice->position = position;
            return true;
        };
    }
    void chooseNothing() { choose(-1); }
    // A right click on the control, answering its menu with the entry at position.
    void menu(IControl* c, int position, int x = -1, int y = -1) {
        choose(position);
        IMouseMod right(false, true);
        const IRECT* r = c->GetRECT();
        g->OnMouseDown(x < 0 ? r->L + 1 : x, y < 0 ? r->T + 1 : y, &right);
        g->OnMouseUp(x < 0 ? r->L + 1 : x, y < 0 ? r->T + 1 : y, &right);
        chooseNothing();
    }
    void key(int code) { g->OnKeyDown(0, 0, code); }

    // The control of a parameter that the registry files.
    IControl* stepEntry(int k, int p, int lane, int s) const {
        return halvo.getControlManager()->getKeyAreaPatternStepDataControl(k, p, lane, s);
    }
    double param(int idx) const { return halvo.GetParam(idx)->Value(); }
    // The parameter changed as by one of its controls: every control shows it.
    void setParam(int idx, double value) {
        const double normalized = halvo.GetParam(idx)->GetNormalized(value);
        g->SetParameterFromPlug(idx, normalized, true);
        halvo.SetParameterFromGUI(idx, normalized);
    }
    std::string statusText() const {
        char text[ITextControl::kMaxText];
        statusBar->GetText(text, sizeof text);
        return text;
    }

    harness::Plug plug;
    Halvo& halvo;
    registry_shape::EditorShapedRegistry shape;
    IGraphicsLinux* g = nullptr; // owned by halvo
    HeadlessView* headless = nullptr;
    PatternView* view = nullptr;
    SceneView* sceneView = nullptr;
    ILoopSelectionControl* loop = nullptr;
    StubControl* stepMode = nullptr;
    ITextControl* statusBar = nullptr;
    ITextControl* sendOnlyCC = nullptr;
    ITextControl* triggerCM = nullptr;
    StubControl* keyAreaMenu = nullptr;
    StubControl* patternMenu = nullptr;
    StubControl* learnMenu = nullptr;
    StubControl* infoPanel = nullptr;
    StubControl* settingsPanel = nullptr;
    StubControl* aboutBox = nullptr;
    ITextControl* aboutText = nullptr;
    IKeyboardControl* keyboard = nullptr;
    StubControl* slotSelector = nullptr;
    StubControl* aboutSpot = nullptr;
    StubControl* linkSpot = nullptr;
    StubControl* soloSpot = nullptr;
    StubControl* randomizeButton = nullptr;
    StubControl* settingsSwitches[SettingsManager::kNumSettings] = {};
};

} // namespace editor_harness
