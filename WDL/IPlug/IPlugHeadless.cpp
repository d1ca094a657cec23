/*
 * Runs a plug-in with no host. The constructor reserves the three recordings, and initialize hands
 * the stored counts to IPlugBase and connects every channel. runBlock plays one block into two
 * output vectors owned by this object. The host callbacks record what the plug-in sends and read
 * from the scripted transport, which runBlock moves on after each block.
 */
#include "IPlugHeadless.h"

#include <limits>

IPlugHeadless::IPlugHeadless(IPlugInstanceInfo, int nHostParams, int nParams, const char* channelIOStr,
                             int nPresets, const char* effectName, const char* productName,
                             const char* makerName, int version, int uniqueId, int makerId, int latency,
                             bool doesMidi, bool doesChunks, bool isInstrument, int)
    : IPlugBase(nHostParams, nParams, channelIOStr, nPresets, effectName, productName, makerName, version,
                uniqueId, makerId, latency, doesMidi, doesChunks, isInstrument, kAPISA) {
    sent.reserve(kReservedMessages);
    informs.reserve(kReservedMessages);
    midiIn.reserve(kReservedMessages);
}

void IPlugHeadless::initialize(IPlugInstanceInfo, int, const char* channelIOStr, int nPresets,
                               const char* effectName, const char* productName, const char* makerName,
                               int version, int uniqueId, int makerId, int latency, bool doesMidi,
                               bool doesChunks, bool isInstrument) {
    IPlugBase::initialize(mNHostParams, mNParams, channelIOStr, nPresets, effectName, productName, makerName,
                          version, uniqueId, makerId, latency, doesMidi, doesChunks, isInstrument);
    SetInputChannelConnections(0, NInChannels(), true);
    SetOutputChannelConnections(0, NOutChannels(), true);
}

void IPlugHeadless::runBlock(int nFrames) {
    // The lock covers MIDI delivery as well as the block, so no other locked call runs between
    // them.
    IMutexLock lock(this);
    for (IMidiMsg& msg : midiIn)
        ProcessMidiMsg(&msg);
    midiIn.clear();

    // A negative nFrames becomes an empty block: the outputs are sized to 0.
    const int frames = nFrames > 0 ? nFrames : 0;
    double* buffers[2] = {};
    for (int c = 0; c < 2; ++c) {
        // Not silent, so that a plug-in that leaves its outputs alone is seen.
        outputs[c].assign(static_cast<size_t>(frames), 1.0);
        buffers[c] = outputs[c].data();
    }
    AttachInputBuffers(0, NInChannels(), static_cast<double**>(nullptr), nFrames);
    // With no frames the output pointers are null rather than pointing into empty vectors.
    AttachOutputBuffers(0, NOutChannels(), frames > 0 ? buffers : nullptr);
    ProcessBuffers(0.0, nFrames);

    if (advanceTransport && transport.mTransportIsRunning && nFrames > 0) {
        const double samplesPerBeat = GetSamplesPerBeat();
        transport.mSamplePos += nFrames;
        // Example: at 24000 samples per beat, a 512-frame block moves mPPQPos on by about 0.0213.
        // With no positive beat length, only the sample position moves.
        if (samplesPerBeat > 0.0) transport.mPPQPos += nFrames / samplesPerBeat;
    }
}

void IPlugHeadless::InformHostOfParamChange(int paramIdx, double normalized) {
    // runBlock never clears this, so informs from every block build up until the caller empties
    // the vector.
    informs.push_back({paramIdx, normalized});
}

int IPlugHeadless::GetSamplePos() {
    const double pos = transport.mSamplePos;
    // The test is negated so that NaN, which fails both comparisons, also gives 0.
    if (!(pos > std::numeric_limits<int>::min() && pos < std::numeric_limits<int>::max())) return 0;
    return static_cast<int>(pos);
}

void IPlugHeadless::GetTimeSig(int* numerator, int* denominator) {
    if (numerator) *numerator = transport.mNumerator;
    if (denominator) *denominator = transport.mDenominator;
}

bool IPlugHeadless::SendMidiMsg(IMidiMsg* msg) {
    // A null message is not recorded but still reports true.
    if (msg) sent.push_back(*msg);
    return true;
}
