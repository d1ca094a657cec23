// The block driver: advances musical time through one host block, cut into pieces at every
// queued input note, and hands the output of each piece to its listener.
#pragma once

class Engine;
class ProcessorListener;
struct Util;

class Processor {
public:
    Processor(ProcessorListener* listener, Engine* engine);
    virtual ~Processor() = default;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Audio thread: runs one host block. loopEnabled and loopStart are not used; loopEnd is
    // handed to the note engine, which ignores it.
    void processDoubleReplacing(double samplePosition, double blockOffset, double samplesPerBeat,
                                bool transportRunning, bool loopEnabled, double loopStart, double loopEnd,
                                int frames, bool hostIsCubase);

    // Audio thread: the key areas' work for one piece of a block.
    virtual void doProcess(double position, double frames, double samplesPerBeat, bool restart,
                           int blockOffset) = 0;

    ProcessorListener* listener; // not owned, may be null
    double position = 0.0;       // own running sample position; -1.0 means unset
    bool lastTransportRunning = false;
    Engine* engine;
    Util* util = nullptr;

private:
    double usableSamplesPerBeat(double samplesPerBeat) const;
    void runStopSequence(double remaining, double resetPosition, int pieceOffset);
};
