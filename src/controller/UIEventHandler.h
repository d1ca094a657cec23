// The router: turns a parameter change into the engine setting its index encodes (key area,
// pattern, lane, step), tells the plug-in object about changed step data, and writes the
// parameter's information text to the status bar.
//
// Threads: OnParamChange runs on whichever thread changed the parameter: the user-interface
// thread (edits), the audio thread (automation, MIDI learn, control-zone commands) and the
// preset loader (restores). It takes no lock and allocates nothing. It follows the engine's
// threading rule (PatternEngine.h): structural switches go through the key areas' request
// setters, scalar fields are relaxed atomics, and state the audio thread also writes goes
// through the engine's setters, which hand it over at the next block start. It never calls the
// audio-thread-only operations (setPendingPatternChange, changePattern, stop, reset).
#pragma once

#include "IControl.h"

#include <atomic>

class Halvo;
class HalvoApp;
class IParam;
class NoteEngine;
class PatternEngine;
class PatternManager;
class PatternView;
class SceneView;

class UIEventHandler : public IObserverInterface {
public:
    // Strides of processPatternParamChange: per-pattern blocks, 17-lane blocks, step blocks
    // (384 a key area) and the CC step block (3072 a key area).
    static constexpr int kPatternStride = 12;
    static constexpr int kLaneStride = 204;
    static constexpr int kStepStride = -1;
    static constexpr int kCCStepStride = -999;
    // Room for the longest information text.
    static constexpr int kTextSize = 128;

    // The kind ids of the controls the router observes.
    static constexpr int kKindShowsInfo = 4;
    static constexpr int kKindAboutBox = 5;
    static constexpr int kKindWebLink = 11;
    static constexpr int kKindKeyAreaSwitch = 12;

    // The step editor and the scene strip may be null (no editor).
    UIEventHandler(HalvoApp* app, PatternView* patternView, SceneView* sceneView,
                   PatternManager* patternManager, NoteEngine* noteEngine, Halvo* plug);
    UIEventHandler(const UIEventHandler&) = delete;
    UIEventHandler& operator=(const UIEventHandler&) = delete;

    // Any thread: the engine field of the parameter takes the value, then (with the show-info
    // flag set) the parameter's information text is shown. An index outside the table, or one
    // without an engine field, changes nothing.
    void OnParamChange(int index, double value);
    // The pattern-level part of OnParamChange for one block (see the strides above).
    void processPatternParamChange(int base, int index, double value, int stride, bool perLane);
    // Editor thread: clicks on the observed controls. Right-click (or Command) on kind 4 shows its
    // parameter's text; mouse-up on kind 5 toggles the about box, on kind 11 opens the maker's
    // page, and with Control on kind 12 (a key area's switch, its key area in the control's tag)
    // solos that key area.
    void controlDirty(IControl*) override {}
    void mouseEvent(IControl* control, int x, int y, MouseEvent event, IMouseMod* mod) override;
    // The information text of a parameter for a value; the bool has no effect.
    void showInfoString(int index, double value, bool);

    void showPlainInfoString(const char* text);
    void showPlainInfoString(const char* text, const char* text2);
    void showIntInfoString(const char* label, int value);
    void showDoubleInfoString(const char* label, double value);

    // The value as the parameter can hold it: not a number becomes the minimum, then it is
    // limited to the range. Every value is read through this before it is used.
    static double limited(const IParam* param, double value);
    // The gate of a pattern or step from its parameter value (-100..100).
    static double gateOf(double value);

    // "Gate length in steps" (the gate texts), set by the settings switch.
    std::atomic<bool> gateLengthInSteps{false};
    // Off while a state is restored: no information text is written then, except the rates.
    std::atomic<bool> showInfo{true};

private:
    PatternEngine* keyArea(int t) const;
    // OnParamChange for the pattern, lane, step and CC-step blocks; false for any other index.
    bool patternDataChange(int index, double value);
    // The display text of a parameter for a value (its number when it has none).
    void displayText(int index, double value, char* out) const;

    PatternManager* patternManager;
    Halvo* plug;
};
