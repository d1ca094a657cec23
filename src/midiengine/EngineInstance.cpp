/*
 * Wraps the timing record, the engine's parts and the application object into one unit that a
 * driver can run. The constructors fill the timing record first, then build the parts, then the
 * application object, which gets both. setUpKeyArea applies start-up settings to a key area,
 * noteOn and noteOff queue input in the note engine, and runBlock copies a HostBlock into the
 * timing record before the processor runs.
 */
#include "EngineInstance.h"

#include "MIDITranspose.h"
#include "NoteEngine.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "VelocityManager.h"

namespace {

// What the controller pushes for every pattern at start-up.
constexpr int kDefaultLength = 32;
constexpr double kDefaultResolution = 0.25; // "1/16"
constexpr double kDefaultGate = -0.1;       // "Gate" -10, as the router maps it
constexpr int kDefaultSortOrder = 0;        // "Lo-Hi"
constexpr int kDefaultOctaves = 1;
constexpr double kUndivided = 1.0; // "Step div" 0, plus one

} // namespace

// The default maker captures the listener and builds a HalvoApp over the timing record and the
// parts.
EngineInstance::EngineInstance(ProcessorListener* listener, double sampleRate, double samplesPerBeat)
    : EngineInstance(
          [listener](Util* timing, Engine* parts) {
              return std::make_unique<HalvoApp>(timing, listener, parts);
          },
          sampleRate, samplesPerBeat) {}

// The timing record is filled before init, which hands it to the pattern manager, and the
// application object is made last, once every part exists.
EngineInstance::EngineInstance(const AppMaker& makeApp, double sampleRate, double samplesPerBeat) {
    util.sampleRate = sampleRate;
    util.samplesPerBeat = samplesPerBeat;
    util.transportRunning = true;
    // init builds nothing when the parts already exist.
    engine.init(&util);
    app = makeApp(&util, &engine);
}

PatternEngine* EngineInstance::keyArea(int t) const {
    return engine.patternManager->getPattern(t);
}

PatternStepper* EngineInstance::stepper(int t) const {
    PatternEngine* area = keyArea(t);
    return area ? area->getStepper() : nullptr;
}

PatternEngine* EngineInstance::setUpKeyArea(int t, int channel, int lowKey, int highKey) {
    return setUpKeyArea(keyArea(t), channel, lowKey, highKey);
}

PatternEngine* EngineInstance::setUpKeyArea(PatternEngine* area, int channel, int lowKey, int highKey) {
    if (!area) return nullptr;
    area->activate(true);
    area->inputChannel = channel;
    area->outputChannel = channel;
    area->lowKey = lowKey;
    area->highKey = highKey;
    area->outputBaseKey = lowKey;
    area->holdSync = 1;
    area->getTransposer()->setScale(MIDITranspose::kScaleOff);
    area->getVelocityManager()->mode = VelocityManager::kMax;
    PatternStepper* s = area->getStepper();
    // Every pattern of the key area gets the same settings, including every step's division, not
    // only the selected pattern.
    for (int p = 0; p < PatternStepper::kPatterns; ++p) {
        s->setPatternLength(p, kDefaultLength);
        s->setResolution(p, kDefaultResolution);
        s->setGate(p, kDefaultGate);
        area->setSortOrder(p, kDefaultSortOrder);
        area->setOctaves(p, kDefaultOctaves);
        for (int step = 0; step < PatternStepper::kSteps; ++step)
            s->setStepDiv(p, step, kUndivided);
    }
    return area;
}

int EngineInstance::noteOn(int channel, int key, int velocity, int offset, int* hits) {
    return notes()->addNote(channel, key, velocity, offset, hits, false);
}

bool EngineInstance::noteOff(int channel, int key, int offset) {
    return notes()->removeNote(channel, key, offset, false);
}

HostBlock EngineInstance::blockAt(double samplePosition, int frames) const {
    HostBlock block;
    block.frames = frames;
    block.samplePosition = samplePosition;
    block.sampleRate = util.sampleRate;
    block.samplesPerBeat = util.samplesPerBeat;
    // Without a tempo the beat stays where it was; the processor falls back to a tempo of its own.
    block.beatPosition = util.samplesPerBeat > 0.0 ? samplePosition / util.samplesPerBeat : util.beatPosition;
    block.running = util.transportRunning;
    block.loopEnabled = util.loopEnabled;
    block.loopStart = util.loopStart;
    block.loopEnd = util.loopEnd;
    block.loopWrapped = util.loopWrapped;
    return block;
}

void EngineInstance::runBlock(const HostBlock& block) {
    // The record is updated before the processor runs, so whatever reads it during the block sees
    // this block's transport and cycle. hostIsCubase has no place in the record and goes only to
    // the call.
    util.transportRunning = block.running;
    util.loopEnabled = block.loopEnabled;
    util.loopStart = block.loopStart;
    util.loopEnd = block.loopEnd;
    util.sampleRate = block.sampleRate;
    util.samplesPerBeat = block.samplesPerBeat;
    util.beatPosition = block.beatPosition;
    util.samplePosition = block.samplePosition;
    util.loopWrapped = block.loopWrapped;
    app->processDoubleReplacing(block.samplePosition, 0.0, block.samplesPerBeat, block.running,
                                block.loopEnabled, block.loopStart, block.loopEnd, block.frames,
                                block.hostIsCubase);
}
