// The engine as one object, for the host-free driver, the tests and the benchmarks: it owns the
// timing record, the engine's parts and the application object, built in the order they need,
// sets key areas up as the controller does at start-up, queues input notes and runs one host
// block from a transport record. The plug-in object builds the same parts itself; beneath this
// object every part is called as the plug-in calls it.
#pragma once

#include "Engine.h"
#include "HalvoApp.h"
#include "Util.h"

#include <functional>
#include <memory>

class NoteEngine;
class PatternEngine;
class PatternStepper;
class ProcessorListener;

// One host block as the controller fills the timing record for it.
struct HostBlock {
    int frames = 512;
    double samplePosition = 0.0; // of the block start
    double beatPosition = 0.0;
    double sampleRate = 48000.0;
    double samplesPerBeat = 24000.0;
    bool running = true;
    bool loopEnabled = false;
    double loopStart = 0.0;
    double loopEnd = -1.0; // -1.0: no cycle
    bool loopWrapped = false;
    bool hostIsCubase = false;
};

class EngineInstance {
public:
    // Makes the application object; the default one is a HalvoApp reporting to the listener.
    using AppMaker = std::function<std::unique_ptr<HalvoApp>(Util*, Engine*)>;

    explicit EngineInstance(ProcessorListener* listener, double sampleRate = 48000.0,
                            double samplesPerBeat = 24000.0);
    EngineInstance(const AppMaker& makeApp, double sampleRate, double samplesPerBeat);
    EngineInstance(const EngineInstance&) = delete;
    EngineInstance& operator=(const EngineInstance&) = delete;

    // Null outside 0..3.
    PatternEngine* keyArea(int t) const;
    PatternStepper* stepper(int t) const;
    NoteEngine* notes() const { return engine.noteEngine; }

    // Key area t switched on and set much as the controller pushes it at start-up: its channel in
    // and out, its key range with the output base key on the low key (keys play as pressed), hold
    // sync "Next", scale off, every pattern 32 steps of "1/16" with gate -10, "Lo-Hi", one octave
    // and undivided steps; but velocity "Max" (the controller's default is "Note"), so that
    // tests see fixed velocities. Null outside 0..3.
    PatternEngine* setUpKeyArea(int t, int channel, int lowKey, int highKey);
    // The same for a key area of an engine this object does not hold (the plug-in's, in its
    // tests). Null for a null key area.
    static PatternEngine* setUpKeyArea(PatternEngine* area, int channel, int lowKey, int highKey);

    // MIDI input for the next block, as the controller hands it on (see NoteEngine).
    int noteOn(int channel, int key, int velocity, int offset, int* hits = nullptr);
    bool noteOff(int channel, int key, int offset);

    // A block at `samplePosition` of `frames` frames with the tempo, sample rate, transport and
    // cycle the timing record holds now, and the beat position that follows from them.
    HostBlock blockAt(double samplePosition, int frames) const;
    // Fills the timing record and runs the block through the processor. Audio thread.
    void runBlock(const HostBlock& block);

    // Declared in the order they are built (and destroyed in reverse).
    Util util;
    Engine engine;
    std::unique_ptr<HalvoApp> app;
};
