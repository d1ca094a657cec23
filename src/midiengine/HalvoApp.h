// The application object: routes due input notes to the key areas whose channel and key range
// match, and runs the key areas for each piece of a block.
#pragma once

#include "Application.h"

class Engine;
class ProcessorListener;
struct Util;

class HalvoApp : public Application {
public:
    // Registers itself as the note engine's listener and as the engine's application object.
    HalvoApp(Util* util, ProcessorListener* listener, Engine* engine);

    bool addNote(double samplePosition, double offset, int key, int velocity, int channel,
                 int* hits) override;
    bool addNote(double samplePosition, double offset, int key, int velocity, int channel,
                 int keyArea) override;
    bool removeNote(double samplePosition, double offset, int key, int velocity, int channel,
                    int* hits) override;
    bool isKeyAreaInHoldState(int channel, int key) override;
    void noteEngineStopped() override;
    void lastNoteRemoved() override;
    void doProcess(double position, double frames, double samplesPerBeat, bool restart,
                   int blockOffset) override;
};
