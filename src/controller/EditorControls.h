// The editor's controls that the plug-in object reaches itself. The editor's assembly fills them
// before it attaches the surface; every one may stay null (no editor yet, or a test that builds
// only part of one), and every use checks.
#pragma once

class IControl;
class IKeyboardControl;
class ITextControl;
class ILoopSelectionControl;
class PatternView;
class SceneView;

// What the preset information panel offers the plug-in object: its texts, and a fresh
// measurement of its height at the next draw.
class PresetInfoView {
public:
    virtual void setData(char* name, char* author, char* description, char* usage) = 0;
    virtual void resetMeasuredHeight() = 0;

protected:
    ~PresetInfoView() = default;
};

struct EditorControls {
    // The compact editor height that "Resize" switches to.
    static constexpr int kCompactHeight = 432;

    PatternView* patternView = nullptr;
    SceneView* sceneView = nullptr;
    IKeyboardControl* keyboard = nullptr;
    ILoopSelectionControl* loopSelection = nullptr;
    // The chord-memory slot selector (17080), whose value the keyboard shows.
    IControl* chordSlotSelector = nullptr;
    // "Pattern Step mode" (30469), nine positions.
    IControl* stepModeGroup = nullptr;
    ITextControl* statusBar = nullptr;
    IControl* aboutBox = nullptr;
    ITextControl* aboutText = nullptr;
    // The "Sending only CC" and "Trigger CM" indicators.
    ITextControl* sendOnlyCCText = nullptr;
    ITextControl* triggerCMText = nullptr;
    // The preset information panel as a control, and its texts (usually the same object).
    IControl* presetInfoPanel = nullptr;
    PresetInfoView* presetInfo = nullptr;
    IControl* settingsPanel = nullptr;
    // The preset's author, and the texts of the preset box and the chord-memory preset box.
    ITextControl* authorText = nullptr;
    ITextControl* presetBox = nullptr;
    ITextControl* chordMemoryPresetBox = nullptr;
    // The skin's full height; 0 until the skin is read.
    int fullHeight = 0;
    int compactHeight = kCompactHeight;
};
