// The shared timing record of one plug-in instance.
#pragma once

// Filled by the controller before every block; the processor overwrites the two positions while
// the host transport is stopped, so that held notes keep playing on the engine's own clock.
struct Util {
    bool transportRunning = false;
    bool loopEnabled = false;
    double loopStart = 0.0; // cycle start in samples, whole, at least 0
    double loopEnd = -1.0;  // cycle end in samples, whole, or -1.0 when the cycle is off
    double sampleRate = 44100.0;
    double samplesPerBeat = 22050.0; // 120 BPM at 44.1 kHz until the controller sets the tempo
    double beatPosition = 0.0;       // of the block start
    double samplePosition = 0.0;     // of the block start
    bool loopWrapped = false;        // the host jumped back inside its cycle in this block
};
