// Quilo on the Audio Unit binding, opened through the component entry as a host does and played
// by a small render loop: 48 kHz, 512-frame blocks, a transport running at 120 BPM.
#pragma once

#include "Halvo.h"

#include <vector>

class Session {
public:
    static constexpr double kRate = 48000.0;
    static constexpr UInt32 kBlock = 512;

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Halvo* plug() const { return mPlug; }
    AudioUnit unit() const { return mUnit; }
    OSStatus renderBlocks(int n);
    // Holds C3 E3 G3 for two bars, then lets them go and renders one more bar.
    void playChord();

private:
    static OSStatus BeatAndTempo(void* self, Float64* beat, Float64* tempo);
    static OSStatus TransportState(void* self, Boolean* playing, Boolean* changed, Float64* sample,
                                   Boolean* cycling, Float64* cycleStart, Float64* cycleEnd);

    AudioUnit mUnit = nullptr;
    Halvo* mPlug = nullptr;
    double mSample = 0.0;
    std::vector<float> mLeft = std::vector<float>(kBlock), mRight = std::vector<float>(kBlock);
};
