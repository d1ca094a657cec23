// The Audio Unit MIDI-effect binding: IPlugAU with the MIDI that the plug-in sends handed to the
// host's MIDI output callback as packet lists, the sample rate estimated from the host clock, and
// the properties in which a MIDI effect differs.
#pragma once

#include "IPlugAU.h"

#include "CoreMIDI.h"
#include "MachTime.h"

#include <atomic>

class IPlugAUMIDIFX : public IPlugAU {
public:
    // Estimates from fewer seconds only add up frames.
    static constexpr double kMinEstimateSeconds = 0.05;
    // More frames a second than any host renders: a host that rendered one block twice.
    static constexpr double kMaxEstimatedRate = 250000.0;
    // Differing estimates of one rate in a row before the rate is taken.
    static constexpr int kEstimatesBeforeChange = 5;

    IPlugAUMIDIFX(IPlugInstanceInfo info, int nHostParams, int nParams, const char* channelIOStr,
                  int nPresets, const char* effectName, const char* productName, const char* mfrName,
                  int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                  bool plugDoesChunks, bool plugIsInst, int plugScChans);
    IPlugAUMIDIFX(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                  const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                  int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
                  bool plugIsInst, int plugScChans);

    // IPlugAU's, then the bus labels.
    void initialize(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                    const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                    int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
                    bool plugIsInst, int plugScChans = 0);

    // Audio thread: queued for the host's callback at the end of the render; false, and dropped,
    // while the host has set none.
    bool SendMidiMsg(IMidiMsg* msg) override;
    bool SendSysEx(ISysEx*) { return false; }
    // The number of layout tags of the scope's bus (1, or 0 without one); tags gets the tag.
    int GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayoutTag* tags);
    static AudioChannelLayoutTag GetTagForNumChannels(int nChannels);
    bool IsRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }
    void HostSpecificInit() override;
    void ResizeGraphics(int w, int h) override;
    // IPlugAU's, and the outgoing queue holds a block's messages.
    void SetBlockSize(int blockSize) override;

    // Audio thread, every render call: the host's rendering speed against the host clock; a
    // rate that differs from the plug-in's, estimated kEstimatesBeforeChange + 1 times in a
    // row, becomes its sample rate.
    void calculateSampleRate(int nFrames);
    // The nearest of the rates hosts run at (44100 and its multiples first, then 48000 and its),
    // or 0 for a rate above kMaxEstimatedRate.
    static double SnapSampleRate(double rate);

protected:
    OSStatus GetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                         UInt32* dataSize, Boolean* writable, void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element,
                         UInt32 dataSize, const void* data) override;
    OSStatus DispatchOther(ComponentParameters* params) override;
    void RenderStarting(UInt32 nFrames) override { calculateSampleRate(static_cast<int>(nFrames)); }
    bool BypassSkipsRender() const override { return false; }
    bool ProcessesBlockForBus(int bus) override;
    void RenderFinished(const AudioTimeStamp* timeStamp, UInt32 nFrames) override;
    void RenderSkipped(UInt32 nFrames) override { mSkippedFrames.fetch_add(static_cast<int>(nFrames)); }
    bool StateIsChunk() const override { return true; }

private:
    void ResetEstimate();
    double HostNanoseconds() const;

    AUMIDIOutputCallbackStruct mMidiCallback = {nullptr, nullptr};
    IMidiQueue mMidiQueue;
    std::atomic<bool> mRenderingOffline{false};
    mach_timebase_info_data_t mTimebase = {1, 1};
    double mLastEstimateTime = -1.0;
    int mFramesSinceEstimate = 0;
    // Frames of renders that found the mutex held, for the next estimate.
    std::atomic<int> mSkippedFrames{0};
    int mDifferingEstimates = 0;
    double mDifferingRate = 0.0;
};
