// The plug-in object: the one class every binding creates for an instance. It carries the
// instance's identity, owns the engine, the application object, the control registry and the
// clipboards, and receives the host's calls (parameters, MIDI, blocks, state).
//
// Threads: built and destroyed on the host's thread that creates and releases the instance
// (MakePlug builds one at a time). The engine's view events (ControllerListener) arrive on the
// audio thread.
#pragma once

#include "ControllerListener.h"
#include "Engine.h"
#include "HalvoBinding.h"
#include "ProcessorListener.h"
#include "SettingsManager.h"
#include "Util.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

class ControlManager;
class CopyPasteManager;
class HalvoApp;
class NoteOutAction;
class PatternEngine;

class Halvo : public HalvoBinding, public ProcessorListener, public ControllerListener {
public:
    static constexpr int kKeyAreas = ParamMap::kKeyAreas;
    static constexpr int kCCLanes = ParamMap::kCCLanes;
    // The preset texts travel as zero-terminated arrays of these sizes.
    static constexpr int kPresetNameSize = 33;
    static constexpr int kPresetAuthorSize = 51;
    static constexpr int kPresetDescriptionSize = 255;
    static constexpr int kPresetUsageSize = 255;
    // Room for the longest status text and host note name ("T1 C#18;T2 C#18;T3 C#18;T4 C#18").
    static constexpr int kStatusTextSize = 128;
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
    // The host's name for a MIDI key: the key-area notes it plays ("T1 E2;T2 C3"), "Pattern n"
    // for the pattern keys 24-35, or false (the host's own name) while note names are off.
    bool MidiNoteName(int key, char* out) override;
    // Every message leaves through SendMidiMsg: nothing to send here.
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }

    // ProcessorListener, audio thread.
    void processNotes(std::vector<NoteOutAction*>* actions, int frames) override;
    void prosessorStarted(bool) override {}

    // ControllerListener: the engine's view events, audio thread. "Shown" is the engine's current
    // key area and that key area's "Key Area Patterns" value.
    void changeCurrentKeyareaPatternControl(int pattern) override;
    void CMPresetLoaded() override {}
    void nextPreset() override {}
    void previousPreset() override {}
    void toggleStepControlOnOff(int lane) override;
    void toggleHoldOnOff() override;
    void toggleHoldBypassOnOff() override;
    void allNotesOff() override;
    void changeKeyareaPatternControl(int keyArea, int pattern) override;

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

    const char* getStatusText() const { return statusText; }

    // The instance's own random generator (the randomize command draws from it), seeded when
    // the instance is built; tests seed it themselves.
    void seedRandom(std::uint32_t seed) { random.seed(seed); }
    std::mt19937& getRandom() { return random; }

    // The CC number of each key area's 8 CC lanes (-1 = none), row = key area.
    int ccNumbers[kKeyAreas][kCCLanes];
    char presetName[kPresetNameSize];
    char presetAuthor[kPresetAuthorSize];
    char presetDescription[kPresetDescriptionSize];
    char presetUsage[kPresetUsageSize];

    // The settings as applied; read on the audio thread while the settings panel changes them.
    std::atomic<bool> noteNames{false};
    std::atomic<bool> orderOnly{false};
    std::atomic<bool> transposeAllOutput{false};

private:
    // The settings switches, set from the settings file and applied to the engine.
    void applySettings();
    // A parameter changed as an edit of its control would change it: the value, the host told
    // (host-visible ones), then the plug-in's own handling.
    void setParameterFromUserInput(int paramIdx, double value);
    double paramValue(int paramIdx) const;

    const HalvoIdentity mIdentity;
    Util util;
    // Beats counted while the host transport is stopped.
    double ownBeatCounter = 0.0;
    HalvoApp* app = nullptr; // owned
    // The previous block's start and length (-1.0: no previous block).
    double previousBlockStart = -1.0;
    double previousBlockFrames = -1.0;
    SettingsManager settings;
    Engine engine;
    ControlManager* controlManager = nullptr;     // owned
    CopyPasteManager* copyPasteManager = nullptr; // owned
    char statusText[kStatusTextSize] = {};
    std::mt19937 random;
};

// Builds one instance with an empty instance record; instances are built one at a time, whatever
// thread asks. Called by the bindings' factories.
Halvo* MakePlug();
