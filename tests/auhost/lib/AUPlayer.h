// Plays an open Audio Unit as a host's render loop does: block size (14), a stereo float output
// format (8), the host's transport callbacks (27) and Initialize, then one render per block
// through the fast-dispatch render procedure at sample time k x block size with the valid flag.
// Renders alternate two output buffers without data and two host buffers filled with 1.0f.
// MIDI, parameters and the class info go through the entry, between renders or from another
// thread.
#pragma once

#include "AudioUnit.h"
#include "IMidiOutput.h"
#include "support/StereoBufferList.h"

#include <atomic>
#include <vector>

class AUPlayer {
public:
    // The host's transport, as its callbacks report it at the start of each block.
    struct Transport {
        double tempo = 120.0;
        bool playing = false;
        bool cycling = false;
        double cycleStart = 0.0; // beats
        double cycleEnd = 0.0;
        int numerator = 4;
        int denominator = 4;
    };

    explicit AUPlayer(AudioUnit unit) : mUnit(unit) {}
    AUPlayer(const AUPlayer&) = delete;
    AUPlayer& operator=(const AUPlayer&) = delete;

    // The set-up and Initialize; the first failing answer, or 0. withCallbacks false gives the
    // unit no transport callbacks at all.
    OSStatus prepare(Float64 sampleRate, UInt32 blockSize, bool withCallbacks = true);
    void setTransport(const Transport& transport) { mTransport = transport; }
    // Renders the next block of the given frames (the block size when 0) and moves on.
    OSStatus renderNext(UInt32 frames = 0);
    // Host-visible position of the block about to render.
    Float64 sampleTime() const { return static_cast<Float64>(mRenders) * mBlockSize; }
    long renders() const { return mRenders; }
    // True when every sample of the last rendered block is 0.0f and no buffer was left null.
    bool lastBlockSilent() const { return mLastBlockSilent; }
    // Whether renders read what they rendered (on by default). The buffers the unit lends for
    // the null ones are its own: another thread that sets a new block size replaces them.
    void setReadsOutput(bool on) { mReadsOutput = on; }

    OSStatus midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset = 0);
    OSStatus startNote(int key, int velocity, UInt32 offset = 0);
    OSStatus stopNote(int key, UInt32 offset = 0);
    OSStatus setParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    // One immediate event through ScheduleParameters.
    OSStatus scheduleParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    // Gives the unit the host's MIDI output callback (property 48), which keeps every message of
    // the packet lists it receives, with the packet's time stamp as its offset; the unit's answer.
    OSStatus listenToMidiOutput();
    // How often the unit called it.
    int midiOutputCalls() const { return mMidiOutputCalls; }
    // What it received since the last take, in arrival order.
    std::vector<IMidiMsg> takeMidiOutput();

    // The class info; the caller releases what save hands out.
    OSStatus save(CFPropertyListRef* state);
    OSStatus restore(CFPropertyListRef state);

private:
    static OSStatus BeatAndTempo(void* player, Float64* beat, Float64* tempo);
    static OSStatus MusicalTimeLocation(void* player, UInt32* deltaSampleOffsetToNextBeat,
                                        Float32* timeSigNumerator, UInt32* timeSigDenominator,
                                        Float64* currentMeasureDownBeat);
    static OSStatus TransportState(void* player, Boolean* isPlaying, Boolean* transportStateChanged,
                                   Float64* currentSampleInTimeLine, Boolean* isCycling,
                                   Float64* cycleStartBeat, Float64* cycleEndBeat);
    static OSStatus MidiOutput(void* player, const AudioTimeStamp* timeStamp, UInt32 midiOutNum,
                               const MIDIPacketList* list);
    double beat() const;

    AudioUnit mUnit;
    void* mStorage = nullptr;
    AudioUnitRenderProc mRender = nullptr;
    UInt32 mBlockSize = 0;
    Float64 mSampleRate = 44100.0;
    Transport mTransport;
    long mRenders = 0;
    bool mLastBlockSilent = false;
    bool mReadsOutput = true;
    std::vector<float> mHostData[2];
    StereoBufferList mList;
    int mMidiOutputCalls = 0;
    std::vector<IMidiMsg> mMidiOutput;
};
