// Drives the engine as a host would: a Util per block, input notes queued with sample offsets,
// processDoubleReplacing per block; records what reaches the listener, the key areas and the views.
#pragma once

#include "ControlZone.h"
#include "ControllerListener.h"
#include "Engine.h"
#include "EngineInstance.h"
#include "HalvoApp.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "ProcessorListener.h"
#include "StepEditorListener.h"
#include "Util.h"
#include "ViewManager.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

inline std::string format(const char* pattern, double a = 0, double b = 0, double c = 0, double d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// One output action as the controller would have seen it.
struct Sent {
    int type;
    int key;
    int velocity;
    double start;
    int channel;
    int keyArea;
    int step;
    bool rest;
};

// Records what leaves the engine. It marks nothing as sent, to show that the engine does.
class RecordingListener : public ProcessorListener {
public:
    explicit RecordingListener(Log* log) : log(log) {}
    void processNotes(std::vector<NoteOutAction*>* actions, int frames) override {
        log->push_back(format("notes %g", frames));
        for (const NoteOutAction* a : *actions)
            sent.push_back(
                {a->type, a->key, a->velocity, a->start, a->channel, a->keyArea, a->step, a->rest});
    }
    void prosessorStarted(bool started) override { log->push_back(started ? "started" : "stopped"); }

    Log* log;
    std::vector<Sent> sent;
};

// The application object with every input call and every piece written to the log.
class RecordingApp : public HalvoApp {
public:
    RecordingApp(Util* util, ProcessorListener* listener, Engine* engine, Log* log)
        : HalvoApp(util, listener, engine), log(log) {}

    bool addNote(double samplePosition, double offset, int key, int velocity, int channel,
                 int* hits) override {
        log->push_back(format("on %g at %g vel %g ch %g", key, samplePosition, velocity, channel));
        return HalvoApp::addNote(samplePosition, offset, key, velocity, channel, hits);
    }
    bool addNote(double samplePosition, double offset, int key, int velocity, int channel,
                 int keyArea) override {
        log->push_back(format("gate %g offset %g area %g", key, offset, keyArea));
        return HalvoApp::addNote(samplePosition, offset, key, velocity, channel, keyArea);
    }
    bool removeNote(double samplePosition, double offset, int key, int velocity, int channel,
                    int* hits) override {
        log->push_back(format("off %g at %g offset %g", key, samplePosition, offset));
        return HalvoApp::removeNote(samplePosition, offset, key, velocity, channel, hits);
    }
    void doProcess(double position, double frames, double samplesPerBeat, bool restart,
                   int blockOffset) override {
        log->push_back(format("piece %g %g %g", position, frames, blockOffset));
        lastSamplesPerBeat = samplesPerBeat;
        HalvoApp::doProcess(position, frames, samplesPerBeat, restart, blockOffset);
        if (keyAreaScript) keyAreaScript(position, frames, blockOffset);
    }

    Log* log;
    double lastSamplesPerBeat = 0.0;
    // Stands in for the key areas' output: called for every piece in which they run.
    std::function<void(double position, double frames, int blockOffset)> keyAreaScript;
};

class RecordingStepEditor : public StepEditorListener {
public:
    explicit RecordingStepEditor(Log* log) : log(log) {}
    void addNote(NoteOutAction* a) override { log->push_back(format("show %g step %g", a->key, a->step)); }
    void removeNote(NoteOutAction* a) override { log->push_back(format("hide %g step %g", a->key, a->step)); }
    void emptyPlayingNotes() override { log->push_back("empty"); }
    Log* log;
};

class RecordingController : public ControllerListener {
public:
    explicit RecordingController(Log* log) : log(log) {}
    void changeCurrentKeyareaPatternControl(int p) override {
        log->push_back(format("current pattern %g", p));
    }
    void CMPresetLoaded() override { log->push_back("chord preset loaded"); }
    void nextPreset() override { log->push_back("next preset"); }
    void previousPreset() override { log->push_back("previous preset"); }
    void toggleStepControlOnOff(int lane) override { log->push_back(format("toggle lane %g", lane)); }
    void toggleHoldOnOff() override { log->push_back("toggle hold"); }
    void toggleHoldBypassOnOff() override { log->push_back("toggle hold bypass"); }
    void allNotesOff() override { log->push_back("all notes off"); }
    void changeKeyareaPatternControl(int k, int p) override {
        log->push_back(format("key area %g pattern %g", k, p));
    }
    Log* log;
};

// One engine with key area 0 on channel 1 over keys 48..72, 48 kHz at 120 BPM, transport running.
struct EngineHarness {
    EngineHarness() { keyArea(0, 1, 48, 72); }

    // The key area runs, but every step of its patterns is a rest, so it sends nothing: these
    // tests script the key areas' output themselves (keyAreaScript).
    PatternEngine* keyArea(int index, int channel, int low, int high) {
        PatternEngine* area = engine.patternManager->getPattern(index);
        area->active = true;
        area->inputChannel = channel;
        area->lowKey = low;
        area->highKey = high;
        for (int pattern = 0; pattern < PatternStepper::kPatterns; ++pattern)
            for (int step = 0; step < PatternStepper::kSteps; ++step)
                area->getStepper()->setPlayStep(pattern, PatternStepper::kOrderLane, step, false);
        return area;
    }
    NoteEngine& notes() { return *engine.noteEngine; }

    int noteOn(int key, int offset, int channel = 1, int velocity = 100) {
        int hits[4] = {-1, -1, -1, -1};
        int result = door.noteOn(channel, key, velocity, offset, hits);
        lastHits.assign(hits, hits + 4);
        return result;
    }
    bool noteOff(int key, int offset, int channel = 1) { return door.noteOff(channel, key, offset); }

    // One host block at the host's position; the host advances only while its transport runs.
    void block(int frames) {
        util.transportRunning = running;
        HostBlock host = door.blockAt(hostPosition, frames);
        host.hostIsCubase = cubase;
        door.runBlock(host);
        if (running) hostPosition += frames;
    }
    // Takes what the log holds so far and empties it.
    Log take() {
        Log taken;
        taken.swap(log);
        return taken;
    }

    Log log;
    RecordingListener listener{&log};
    RecordingApp* app = nullptr; // owned by the engine instance
    EngineInstance door{[this](Util* timing, Engine* parts) {
                            auto recording = std::make_unique<RecordingApp>(timing, &listener, parts, &log);
                            app = recording.get();
                            return std::unique_ptr<HalvoApp>(std::move(recording));
                        },
                        48000.0, 24000.0};
    Util& util = door.util;
    Engine& engine = door.engine;
    bool running = true;
    bool cubase = false;
    double hostPosition = 0.0;
    std::vector<int> lastHits;
};
