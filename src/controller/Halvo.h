// The plug-in object: the one class every binding creates for an instance. It carries the
// instance's identity, owns the engine, the application object, the control registry and the
// clipboards, and receives the host's calls (parameters, MIDI, blocks, state).
//
// Threads: built and destroyed on the host's thread that creates and releases the instance
// (MakePlug builds one at a time). The engine's view events (ControllerListener) arrive on the
// audio thread.
#pragma once

#include "BitmapText.h"
#include "ControllerListener.h"
#include "CopyPasteManager.h"
#include "EditorControls.h"
#include "Engine.h"
#include "HalvoBinding.h"
#include "IControl.h"
#include "PatternViewController.h"
#include "ProcessorListener.h"
#include "SettingsManager.h"
#include "StatusText.h"
#include "ThreadMark.h"
#include "Util.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

class ChordMemoryPresetBox;
class ControlManager;
class DoubleRadioButtonsListener;
class ICustomKnobMultiControl;
class ICustomRadioButtonsControl;
class ICustomSwitchControl;
class IGraphics;
class IGraphicsLinux;
class InfoControl;
class CopyPasteManager;
class HalvoApp;
class MainPresetBox;
class NoteOutAction;
class PatternEngine;
class PresetLoader;
namespace PresetFile {
struct Header;
}
struct HWND__;
class UIEventHandler;

class Halvo : public HalvoBinding,
              public ProcessorListener,
              public ControllerListener,
              public PatternViewController,
              public IObserverInterface {
public:
    static constexpr int kKeyAreas = ParamMap::kKeyAreas;
    static constexpr int kCCLanes = ParamMap::kCCLanes;
    // The preset texts travel as zero-terminated arrays of these sizes.
    static constexpr int kPresetNameSize = 33;
    static constexpr int kPresetAuthorSize = 51;
    static constexpr int kPresetDescriptionSize = 255;
    static constexpr int kPresetUsageSize = 255;
    static constexpr int kChordMemoryPresetNameSize = 32;
    // Room for the longest host note name ("T1 C#18;T2 C#18;T3 C#18;T4 C#18").
    static constexpr int kNoteNameSize = 64;
    static constexpr const char* kWelcomeText = "-- WELCOME --";

    // The instance of this build's deliverable.
    explicit Halvo(IPlugInstanceInfo info);
    // An instance with another deliverable's identity on this build's binding: host-free tests
    // of what differs between the deliverables.
    Halvo(IPlugInstanceInfo info, const HalvoIdentity& identity);
    ~Halvo() override;
    Halvo(const Halvo&) = delete;
    Halvo& operator=(const Halvo&) = delete;

    // Nothing to reset: the engine keeps its state across the host's resets.
    void Reset() override {}
    // Audio thread, inside the host's process call (takes the plug-in's mutex itself): routes
    // one incoming message. Notes go to the key areas, or wait for the end of the block when no
    // key area takes them; controller 123 asks for an all-notes-off at the next block;
    // controllers 1-119 and pitch bend go through MIDI learn; program changes select key area
    // and pattern; aftertouch, unlearned controllers and system messages leave at once. Channel
    // messages with a data byte of 128 or more, and data bytes without a status, are dropped.
    void ProcessMidiMsg(IMidiMsg* msg) override;
    // Audio thread, once per block: silence, the CC-teach ramp, a pending all-notes-off, the
    // transport, the engine, and the notes no key area took.
    void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
    // The host's name for a MIDI key: the key-area notes it plays ("T1 E2;T2 C3"), "Pattern n"
    // for the pattern keys 24-35, or false (the host's own name) while note names are off.
    bool MidiNoteName(int key, char* out) override;
    // Every message leaves through SendMidiMsg: nothing to send here.
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }

    // ProcessorListener, audio thread: the engine's note actions become note-ons (velocity moved
    // by the global volume), their CC lanes and note-offs.
    void processNotes(std::vector<NoteOutAction*>* actions, int frames) override;
    void prosessorStarted(bool) override {}

    // ControllerListener: the engine's view events, audio thread. "Shown" is the engine's current
    // key area and that key area's "Key Area Patterns" value.
    void changeCurrentKeyareaPatternControl(int pattern) override;
    // A chord-memory preset was loaded: the chord-memory slot selection goes back to slot 1.
    void CMPresetLoaded() override;
    // Audio thread: asks the preset worker to step, without allocation or lock.
    void nextPreset() override;
    void previousPreset() override;
    void toggleStepControlOnOff(int lane) override;
    void toggleHoldOnOff() override;
    void toggleHoldBypassOnOff() override;
    // Asks for the all-notes-off at the start of the next block.
    void allNotesOff() override;
    void changeKeyareaPatternControl(int keyArea, int pattern) override;

    // Audio thread: a note-off for every note the engine sounds, controller 123 on the 16
    // channels, then the note engine forgets what it played.
    void setAllNotesOff();
    // MIDI learn of controller cc (1-119; pitch bend is 119), then the learned control follows
    // the value. True when the message was taken.
    bool processCCMessage(int cc, int value);
    // "CC teach selection": the shown key area's selected CC lane sends controller v - 1
    // (0 = none).
    void setCCControlValue(int v);
    // "CC Teach": while on, the selected CC lane's controller climbs through its values so that
    // a receiving device can learn it.
    void enableCCTeachMode(bool on);
    // Fills the timing record once from a default transport (120 BPM, stopped).
    void initTimeInfo();
    // "MIDI output" (0 "Host", 1 "Virtual output") switches QuiloAU's virtual MIDI output; the
    // other deliverables have nothing to switch. User-interface thread.
    void setEXTMDIOut(int value);
    // QuiloAU: whether the virtual MIDI output was made.
    bool hasVirtualOutput() const { return virtualOutput; }
    // "MIDI learn" of a control: the next controller learned belongs to control index (-1: none).
    void setPendingMidiLearnControl(int controlIndex) { pendingMidiLearnControl = controlIndex; }
    int getPendingMidiLearnControl() const { return pendingMidiLearnControl; }

    // Presets (HalvoPresets.cpp). Editor thread: a main preset of the current state with the
    // texts (cut to their fields, and kept as the preset texts), written in the user folder of
    // type 0..3. False, with "Preset could not be saved" in the status bar, when nothing was
    // written.
    bool savePreset(std::string name, std::string author, std::string description, std::string usage,
                    int type);
    // Editor thread: the chord memory as a chord-memory preset; a name of fewer than 4
    // characters writes nothing. False when nothing was written.
    bool saveCMPreset(std::string name);
    // Editor thread: the modal save dialogs, over the editor's window. The dialog's result (1
    // saved, 2 cancelled), or -1 when no dialog could be shown.
    int showSavePresetDialog();
    int showSaveCMPresetDialog();
    int showDialog(void* parent, int dialogId, int (*proc)(HWND__*, unsigned, unsigned long, long),
                   Halvo* plug);
    // Set from the moment a main preset load is asked for until no load is left to do.
    bool isLoadingPreset() const;
    PresetLoader* getPresetLoader() const { return presetLoader.get(); }
    MainPresetBox* getMainPresetBox() const { return mainPresetBox.get(); }
    ChordMemoryPresetBox* getChordMemoryPresetBox() const { return chordMemoryPresetBox.get(); }
    // How many states a host has restored: a preset read while one came in is not applied.
    unsigned hostRestoreCount() const { return hostRestores.load(); }
    // Preset worker: under the plug-in's mutex, applies the state at the header's position and
    // then its texts, unless a host restored a state since restoresAtRequest. True when applied;
    // a refused state changes nothing but the status text.
    bool applyPreset(ByteChunk* content, const PresetFile::Header& header, unsigned restoresAtRequest);
    // Preset worker: "Preset could not be loaded", and the main box shows the preset in effect.
    void presetNotLoaded();
    // A chord-memory preset that could not be loaded: "Preset could not be loaded".
    void chordMemoryPresetNotLoaded();

    // The global volume (parameter 0) moves every velocity by volume - 64.
    std::atomic<double> globalVolume{0.0};

    // Commands (HalvoCommands.cpp). Framework, after every parameter change, on the thread that
    // made it (user interface, audio thread for automation and MIDI learn, restore):
    // ParamChanged with the parameter's value.
    void OnParamChange(int paramIdx) override;
    // The plug-in's own commands (pressed means value 1; none while a state is restored), then
    // the router for every value. A command runs under the plug-in's mutex; on the audio thread
    // it is handed to the preset worker instead (Panic only raises its flag).
    void ParamChanged(int paramIdx, double value);
    // Editor thread: the picked entry of a control's context menu (MIDI learn, pattern and
    // key-area copy and paste, the step commands), under the plug-in's mutex.
    void OnParamChange(int controlIdx, int paramIdx, int secondParamIdx, int x, int y) override;
    // Editor thread, before any control: the step-mode letters, the pattern digits 1-4 and the
    // tool digits. False for any other key.
    bool keyDown(int key) override;
    // Editor thread, on every mouse-down: the first shown overlay (information panel, settings
    // panel, about box), which then takes the mouse alone; -1 when none is shown.
    int HostRequestingAboutBox() override;
    // Editor thread, on every redraw tick: what the audio thread left for the editor (the views
    // of a switched key area, pattern or lane, the bars of changed steps, the tool, the scene
    // strip, the indicators and status text), the panel toggles and the "Resize" asked for since
    // the last tick. Takes no plug-in mutex for the views, so blocks run on meanwhile.
    void OnIdle() override;
    void OnGUIOpen() override {}
    // IObserverInterface of the settings switches: every mouse notification stores the switch's
    // setting, saves the settings file and applies it.
    void controlDirty(IControl*) override {}
    void mouseEvent(IControl* control, int x, int y, MouseEvent event, IMouseMod* mod) override;
    // The preset information panel shows the preset texts, or hides.
    void showPresetInfo();
    // Preset worker: the commands the audio thread handed over, under the plug-in's mutex.
    void runPostedCommands();
    // A momentary command parameter (tools, preset and chord-memory buttons, panels).
    static bool isCommand(int paramIdx);
    // Marks the audio thread of this instance for as long as it runs a block or its MIDI input
    // (the bindings' block lock marks the whole of a host's real-time call as well). The mark is
    // the instance's own, not the thread's: it allocates nothing on a host's new thread.
    class AudioThreadScope {
    public:
        explicit AudioThreadScope(Halvo* plug);
        ~AudioThreadScope();
        AudioThreadScope(const AudioThreadScope&) = delete;
        AudioThreadScope& operator=(const AudioThreadScope&) = delete;

    private:
        // Null when another thread held the mark (never while the plug-in's mutex is held).
        Halvo* plug;
    };
    // Inside an AudioThreadScope or a block lock of this instance: commands are handed to the
    // preset worker and controls are left to the editor's next tick.
    bool onAudioThread() const;
    // The settings switches' parameters in settings-file order.
    static constexpr int kSettingParams[SettingsManager::kNumSettings] = {
        ParamMap::kSettingNoteNames,          ParamMap::kSettingStartNotesImmediately,
        ParamMap::kSettingOrderOnly,          ParamMap::kSettingTransposeAsSemitones,
        ParamMap::kSettingTransposeAllOutput, ParamMap::kSettingDisableControlZone,
        ParamMap::kSettingGateLengthInSteps};
    // Any thread: the status bar shows the text, once the first block has run.
    void setStausbarText(const char* text);

    // The editor's controls this object reaches; the editor's assembly fills them.
    EditorControls editor;

    // Key-area and pattern editing (KeyAreaEditing.cpp). Current means the model's: key area K
    // (the engine's), its pattern P (K's "Key Area Patterns" value) and lane M (the step
    // editor's, without one "Pattern Step mode"). Any thread changes K and P at once; the views
    // (the controls shown, the step editor's bars, the scene strip, the loop bar) follow them: at
    // once off the audio thread, at the editor's next tick on it, which touches nothing of the
    // editor. Indices outside key area 0-3, pattern 0-11 and lane 0-16 are ignored.
    int currentKeyArea() const;
    int currentPattern() const;
    int currentMode() const;
    // K := k; the views show key area k with the pattern its "Key Area Patterns" value holds.
    void selectKeyarea(int k);
    // K's pattern is now p (callers set its "Key Area Patterns" value first): the views show it,
    // afresh when it was shown already, with the bars and lane controls of p.
    void currentKeyareaPatternChanged(int p);
    // Off the audio thread, the views' side: the registry's show or hide of (k, p) with lane
    // `lane`; for the pattern the views show, "Rate" or "Rate Free mode" as its free toggle says.
    void showKeyareaPattern(int k, int p, bool show, int lane);
    // "Rate" and "Rate Free mode" of (k, p) as its free toggle says, when the views show it.
    void enableFreeMode(int k, int p, bool on);
    // The scene strip shows scene mode on or off.
    void activatePatternSequencer(bool on);
    // The step editor shows lane `mode`: its controls shown, every other lane's hidden (with
    // "Use only ORDER on/off", the value lanes 1-8 keep lane 0's step switches). A CC lane of K
    // becomes the one CC teach works on, and "CC teach selection" shows its controller number
    // + 1 (0: none), without being sent on.
    void patternDataChanged(int mode);
    // Bar `step` of lane `lane` of the pattern the views show takes its parameter; the loop bar
    // takes the lane's looper with every other lane's looper of the pattern linked.
    void patternDataValuesUpdated(int lane, int step);
    // The key area and pattern the views show (the step editor's, the controls shown).
    int editorKeyArea() const { return viewsKeyArea; }
    int editorPattern() const { return viewsPattern; }
    // PatternViewController: the step editor's edits, and whether patterns and lanes of K hold
    // values other than their defaults.
    void updatePatternDataValues(int lane, int step, double normalized) override;
    bool hasPatternValues(int p) override;
    bool hasPatternDataValues(int lane) override;
    // Commands (under the plug-in's mutex). Copy: the selected steps of lane M in selection
    // mode, else the whole lane. Paste: into the lane it was copied from, from the selection's
    // first step in selection mode, else from step 0, never past step 31.
    void copyPatternDataAreaSteps(bool wholeLane);
    void pastePatternDataAreaSteps(bool);
    // Every step of lane M (only the selected ones in selection mode) takes a random whole value
    // of its range, drawn from the instance's generator.
    void randomizePatternData();
    // "Keyarea on/off" of the other three key areas := off when on, on when off.
    void trackExclusiveSolo(int k, bool on);
    // "Draw" and "Selection" show the tool; the step editor takes its mode.
    void patternToolChanged(int mode);
    // When k is the shown key area: "Send CC" and "CM Trigger" of k take the key area's flags,
    // without being sent on, and their indicators show "Sending only CC" and "Trigger CM".
    void updateSendOnlyCCText(int k);
    void updateChordMemoryTrigger(int k);
    // The about box and the about text are shown or hidden together.
    void toggleAboutBox();
    // Editor thread: the editor opens the maker's web page.
    void OpenFinlandLink();
    static const char* finlandLink();
    UIEventHandler* getRouter() const { return router; }

    // The editor's construction (HalvoEditor.cpp), in the constructor. Without a skin of every
    // rectangle or without its fonts the instance has no editor.
    // The bitmap fonts: Calibri 12 px, 10 px, 12 px white, 14 px and 12 px black.
    enum EditorFont { kF12, kF10, kF12W, kF14, kF12B, kEditorFonts };
    // The kinds that mark the step switches and the value holders. Nothing observes them: the
    // router has nothing to do for their clicks, and each observer list costs a heap block.
    static constexpr int kStepSwitchKind = 0;
    static constexpr int kValueHolderKind = 1;
    // Where an instance of the binding without a bundle (tests, tools) finds the editor's
    // resources; empty (the default) builds no editor. Set before the instance is made. The
    // VST3 and Audio Unit builds read their bundle's Contents/Resources.
    static void setEditorResourceFolder(const std::string& folder) { editorResourceFolder() = folder; }
    // The skin's rectangles, in file order.
    const std::vector<IRECT>& skinRectangles() const { return skin; }
    // Rectangle n of the skin, or an empty one.
    IRECT skinRect(int n) const;
    // Point n of the skin with the size of one frame of the bitmap.
    IRECT skinPoint(int n, const IBitmap& bitmap) const;
    BitmapText* editorFont(EditorFont f) const { return fonts[f].get(); }
    // Appends the skin file's rectangles.
    void loadSkinFile(IGraphics* g);
    // Hands the chord table's preset chords to the chord memory.
    void loadChordMemoryChord(IGraphics* g);
    // A knob on paramBase + offset at point `point`, filed under paramBase for the key area
    // (pattern -1) or its pattern, with the MIDI-learn menu; attached.
    ICustomKnobMultiControl* prepareKnob(IGraphics* g, int bitmapId, const char* file, int frames,
                                         int paramBase, int offset, int keyArea, int point, int pattern);
    // The controls of every lane of every pattern, and of the scene strip's steps; attached.
    void initPatternView(IGraphics* g);
    void initSceneView(IGraphics* g);
    // The incoming-note lamps the step editor flashes, per key area.
    ICustomKnobMultiControl* incomingNotes[kKeyAreas] = {};
    // The seven settings switches, in the settings file's order.
    ICustomSwitchControl* settingSwitches[SettingsManager::kNumSettings] = {};

    // The state chunk: the controller block (StateChunk.h, version 5), then one double per
    // parameter. Any thread; holds the plug-in's mutex, so it lands between two blocks, and
    // first applies what other threads asked of the engine, so the chunk holds the engine's
    // state as the next block would see it. True, or false when the chunk cannot grow.
    bool SerializeState(ByteChunk* chunk) override;
    // Appends the block and the parameter values.
    bool savePresetVersion1(ByteChunk* chunk);
    // Any thread (host restore, preset loader); holds the plug-in's mutex for its whole run.
    // Reads the block of version 1 to 5 at startPos (a version-0 block has no version word),
    // converts older versions and restores the whole state through the normal routing, the
    // information texts off meanwhile. The whole chunk is checked first (StateChunk::checkBlock):
    // 1 when the state was read; 0, changing nothing but the status text, for an unknown version
    // or a chunk that does not hold its layout (cut, counts out of range, a version-5 chunk
    // without all its parameter values). skipFlagged keeps the locked parameters (a preset load);
    // a host passes false.
    int UnserializeState(ByteChunk* chunk, int startPos, bool skipFlagged) override;
    // The length of a version-5 chunk at the start of data: the fixed head, the chord records
    // with their key counts, the fixed tables and one double per parameter. For another
    // version, or a chunk that does not hold its layout in size bytes, the base's answer.
    int StateChunkLength(const unsigned char* data, int size) override;
    // "MIDI learn m" for the slot of controller m, else the base's title.
    void UnnamedParamTitle(int paramIdx, char* title, int size) override;
    // Reads a checked block from its compact-editor flag at pos on, as version 1 to 5. True.
    bool loadPresetVersion1(const ByteChunk* chunk, int pos, int version, bool skipFlagged);
    // Every parameter but the locked ones back to its default, pushed to the engine, and every
    // looper back to the whole pattern.
    void resetAllControls();
    // The preset loader, while a preset loads: grays out (or restores) the preset boxes' previous
    // and next buttons and every key area's note range and MIDI channel controls.
    void disableControlsWhenTransportRunning(bool gray);
    bool CompareState(const unsigned char*, int) override { return true; }
    // The step editor calls it every frame; nothing is loaded from there.
    void triggerPresetLoadFromUIThread() override {}
    // True while UnserializeState runs.
    bool isRestoring() const { return restoring; }

    const HalvoIdentity& identity() const { return mIdentity; }
    Engine& getEngine() { return engine; }
    HalvoApp* getApp() const { return app; }
    ControlManager* getControlManager() const { return controlManager; }
    CopyPasteManager* getCopyPasteManager() const { return copyPasteManager; }
    const SettingsManager& getSettings() const { return settings; }
    PatternEngine* keyArea(int k) const;
    // The key area and pattern the user works on.
    int shownKeyArea() const;
    int shownPattern() const;

    // User-interface thread.
    std::string getStatusText() const { return statusText.get(); }
    const Util& getUtil() const { return util; }
    // The start and length the engine was given for the last block while the transport ran
    // (-1.0 and 0 while it is stopped).
    double getPreviousBlockStart() const { return previousBlockStart; }
    int getPreviousBlockFrames() const { return previousBlockFrames; }

    // The instance's own random generator (the randomize command draws from it), seeded when
    // the instance is built; tests seed it themselves.
    void seedRandom(std::uint32_t seed) { random.seed(seed); }
    std::mt19937& getRandom() { return random; }

    // The CC number of each key area's 8 CC lanes (-1 = none), row = key area; written on the
    // user-interface thread, read on the audio thread.
    std::atomic<int> ccNumbers[kKeyAreas][kCCLanes];
    char presetName[kPresetNameSize];
    char presetAuthor[kPresetAuthorSize];
    char presetDescription[kPresetDescriptionSize];
    char presetUsage[kPresetUsageSize];
    // The text of the chord-memory preset box (at most 32 bytes), until the box exists.
    char chordMemoryPresetName[kChordMemoryPresetNameSize + 1] = {};

    // The settings as applied; read on the audio thread while the settings panel changes them.
    std::atomic<bool> noteNames{false};
    std::atomic<bool> orderOnly{false};
    std::atomic<bool> transposeAllOutput{false};
    std::atomic<bool> transposeAsSemitones{false};

private:
    static std::string& editorResourceFolder();
    // The surface, with the skin and the chord table read through it.
    IGraphicsLinux* makeEditorSurface();
    // The fonts, the background and every control in order; false, with nothing attached, when
    // the skin or a font is missing.
    bool buildEditor(IGraphicsLinux* g);
    bool loadFonts(IGraphics* g);
    ICustomSwitchControl* bitmapSwitch(IRECT r, int paramIdx, const IBitmap& bitmap);
    // The parameter's display text in a font; with a menu, a click opens the parameter's values,
    // else a click does nothing.
    ICustomSwitchControl* valueText(IRECT r, int paramIdx, EditorFont font, bool menu);
    ICustomKnobMultiControl* knob(IGraphics* g, const IBitmap& bitmap, int paramIdx, int point);
    // Labels "1" to n when labels is null.
    ICustomRadioButtonsControl* radioGroup(IRECT r, int paramIdx, int buttons, const IBitmap& bitmap,
                                           EditorFont font, const char* const* labels);

    // A note no key area took when it came in; it leaves at the end of the block unless a key
    // area claims it by then.
    struct PassThrough {
        IMidiMsg msg;
        // A note-off whose note-on was passed through: it always leaves, so that note ends.
        bool endsPassedNote;
    };
    // More than a host sends in one block; the queue grows only past it.
    static constexpr int kPassThroughReserve = 1024;
    static constexpr int kChannelRows = 17; // MIDI channels 1-16; row 0 unused
    static constexpr int kKeys = 128;

    // The settings applied to the engine, the router and the step editor.
    void applySettings();
    // A user edit of the parameter through its control, so that the control shows it; straight
    // to the parameter without one.
    void userEdit(IControl* control, int paramIdx, double value);
    // The parameter and its control show the value; nothing is sent on.
    void showValue(IControl* control, int paramIdx, double value);
    // CC lane `lane` of key area k becomes the one CC teach works on.
    void showCCTeachLane(int k, int lane);
    // The indicators show "Send CC" and "CM Trigger" of key area k as its parameters hold them.
    void showKeyAreaFlags(int k);
    // The views' side of key areas, patterns and lanes. Each runs under viewsLock (never on the
    // audio thread) and works on what the views show (viewsKeyArea, viewsPattern, lane M).
    // The views take K and P, showing the pattern afresh when reshowPattern is set.
    void followModel(bool reshowPattern);
    // On the audio thread the views are left to the editor's next tick; else they follow at once.
    void viewsFollow(bool reshowPattern);
    void showKeyArea(int k, int p, int lane);
    void changeCurrentKeyareaPattern(int p, int lane);
    void showPatternControls(int k, int p, bool show, int lane);
    void showFreeMode(int k, int p, bool on);
    void showLane(int lane);
    void showStepValue(int lane, int step);
    // Editor thread: what the audio thread left for the views since the last tick.
    void showEditorWork();
    // The step editor's selection (first <= last) in selection mode; false without one.
    bool stepSelection(int* first, int* last) const;
    bool inSelectionMode() const;
    // A pressed command: at once, under the plug-in's mutex, or handed over from the audio thread.
    void runCommand(int paramIdx);
    void postCommand(int paramIdx);
    void performCommand(int paramIdx);
    // "Resize" 1 switches to the other height, 0 back to the full one, at the editor's next tick.
    void requestResize(bool toggle);
    // Loop ranges of loopers 0-8 of pattern p of key area k, to and from one clipboard row.
    void storeLoopers(CopyPasteManager::LoopRange* row, int k, int p);
    void restoreLoopers(const CopyPasteManager::LoopRange* row, int k, int p);
    void keyAreaCommand(int choice, int k);
    // No step under (x, y), or none the registry knows, does nothing.
    void stepCommand(int choice, int k, int p, int x, int y);
    // Every MIDI-learn slot that learned the control (all of them for -1) forgets it.
    void forgetLearnedControls(int controlIdx);
    // A parameter changed as an edit of its control would change it: the value, the host told
    // (host-visible ones), then the plug-in's own handling.
    void setParameterFromUserInput(int paramIdx, double value);
    double paramValue(int paramIdx) const;
    // The value as a whole number, safe for any value a restore or a host may have stored.
    int paramInt(int paramIdx) const;
    // Audio thread: the transport into the timing record; the block's start and length after
    // the check against the previous block.
    void readTransport(int nFrames, double* blockStart, int* blockFrames);
    void fillTimeInfo(const ITimeInfo& info, double samplesPerBeat, double blockStart);
    // The host's samples per beat, or 120 BPM at the sample rate when its tempo is unusable.
    double usableSamplesPerBeat();
    double usableSamplesPerBeatAt(double tempo) const;
    void sendCCTeachRamp();
    void flushPassThrough(int nFrames);
    // Whether a key area that plays the message's key on its channel holds it back.
    bool claimedByKeyArea(int channel, int key) const;
    int transposeAllOutputKey(int key);
    void send(int offset, int status, int data1, int data2);
    // QuiloAU: the virtual MIDI source "From Quilo n" and the values of "MIDI output" by whether
    // it could be made.
    void makeVirtualOutput();
    // With the virtual output, "MIDI output" back to "Virtual output" from user input.
    void restoreVirtualOutputSwitch();

    const HalvoIdentity mIdentity;
    Util util;
    // Beats counted while the host transport is stopped.
    double ownBeatCounter = 0.0;
    HalvoApp* app = nullptr; // owned
    // The previous block's start (-1.0: none since the transport started) and length.
    double previousBlockStart = -1.0;
    int previousBlockFrames = 0;
    SettingsManager settings;
    Engine engine;
    ControlManager* controlManager = nullptr;     // owned
    CopyPasteManager* copyPasteManager = nullptr; // owned
    UIEventHandler* router = nullptr;             // owned
    StatusText statusText;
    std::mt19937 random;

    std::vector<PassThrough> passThroughQueue;
    // The key each passed-through note-on left with, per channel and input key (-1: none
    // sounding), so that its note-off leaves with the same key whatever the scale does meanwhile.
    int passedNoteOutKey[kChannelRows][kKeys];
    std::atomic<bool> allNotesOffRequested{false};
    std::atomic<bool> processingStarted{false};
    std::atomic<bool> ccTeachOn{false};
    // The CC number entry taught (key area x 8 + CC lane), -1 while teach is off.
    std::atomic<int> ccTeachEntry{-1};
    std::atomic<int> ccTeachChannel{1};
    double ccTeachRamp = 0.0;
    std::atomic<int> pendingMidiLearnControl{-1};
    std::atomic<bool> restoring{false};
    // The thread inside an AudioThreadScope.
    ThreadMark audioThread;
    // Commands the audio thread handed to the preset worker, one bit each.
    std::atomic<unsigned> postedCommands{0};
    // The editor height "Resize" asked for, applied at the editor's next tick.
    std::atomic<bool> wantCompact{false};
    std::atomic<bool> resizeRequested{false};
    // The panel toggles the audio thread asked for, applied at the editor's next tick.
    static constexpr unsigned kInfoPanelToggle = 1, kSettingsPanelToggle = 2;
    std::atomic<unsigned> panelToggles{0};
    // The status text and a key area's indicators the audio thread changed, shown at the
    // editor's next tick (-1: none).
    std::atomic<bool> statusTextToShow{false};
    std::atomic<int> keyAreaFlagsToShow{-1};
    // What the views show: written under viewsLock, which the audio thread never takes; read on
    // any thread. The step editor's lane is its own (currentMode).
    std::mutex viewsLock;
    std::atomic<int> viewsKeyArea{0};
    std::atomic<int> viewsPattern{0};
    // The views' work the audio thread left for the editor's next tick, one bit a kind, with
    // the newest value of each kind that carries one.
    static constexpr unsigned kFollowModel = 1, kShowLane = 2, kShowFreeMode = 4, kShowSteps = 8,
                              kShowDrawMode = 16, kShowSequencer = 32;
    std::atomic<unsigned> editorWork{0};
    std::atomic<int> laneToShow{0};
    std::atomic<int> drawModeToShow{0};
    std::atomic<bool> sequencerToShow{false};
    // The steps of each lane whose bars wait for the tick, and the lane named last, whose looper
    // the loop bar then takes.
    std::atomic<std::uint32_t> stepsToShow[ParamMap::kLanes] = {};
    std::atomic<int> lastLaneToShow{-1};

    // The switches of the CC lanes after the parameter values of a block of this version were
    // read from paramPos on (-1: none were).
    void migrateCCLaneSwitches(const ByteChunk* chunk, int paramPos, int version);
    // Versions 1 and 2: the switches of lanes 0-8 rebuilt from the steps' on/off.
    void rebuildLaneSwitches();

    std::unique_ptr<MainPresetBox> mainPresetBox;
    std::unique_ptr<ChordMemoryPresetBox> chordMemoryPresetBox;
    std::atomic<unsigned> hostRestores{0};
    // Under the plug-in's mutex: the state being restored is a preset's.
    bool applyingPreset = false;
    bool virtualOutput = false;
    // Last member: its worker is stopped before anything it uses goes.
    std::unique_ptr<PresetLoader> presetLoader;

    std::vector<IRECT> skin;
    // The fonts' atlases and the bitmaps the loop bar and the keyboard keep pointers to.
    IBitmap fontAtlases[kEditorFonts];
    std::unique_ptr<BitmapText> fonts[kEditorFonts];
    IBitmap loopStartBitmap;
    IBitmap loopEndBitmap;
    IBitmap baseNoteBitmap;
    DoubleRadioButtonsListener* stepModeListener = nullptr; // owned
    // The information panel's texts, as the plug-in object hands them over.
    class InfoPanelTexts final : public PresetInfoView {
    public:
        explicit InfoPanelTexts(InfoControl* panel) : panel(panel) {}
        void setData(char* name, char* author, char* description, char* usage) override;
        void resetMeasuredHeight() override;

    private:
        InfoControl* panel; // the editor owns it
    };
    std::unique_ptr<InfoPanelTexts> infoTexts;
};

// Builds one instance with the instance record of its bundle (empty for VST3); instances are built one
// at a time, whatever thread asks. Null when the instance could not be built. Called by the bindings'
// factories.
Halvo* MakePlug();
