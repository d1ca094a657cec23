// A binding without a host: it records what the plug-in sends (MIDI, parameter changes the host
// would hear of), reports a transport that the caller scripts, and runs blocks on the caller's
// thread the way a host's process call does. Tests, benchmarks and host-free tools build the
// plug-in on it; the deliverables use their own bindings instead.
#pragma once

#include "IPlugBase.h"

#include <vector>

class IPlugHeadless : public IPlugBase {
public:
    // What the host would have been told of a parameter change.
    struct Inform {
        int paramIdx;
        double normalized;
    };

    // The recordings reserve this much, so that a test's blocks do not allocate on the way.
    static constexpr int kReservedMessages = 4096;

    // The identity as the plug-in passes it to every binding; side-chain channels are not used.
    IPlugHeadless(IPlugInstanceInfo info, int nHostParams, int nParams, const char* channelIOStr,
                  int nPresets, const char* effectName, const char* productName, const char* makerName,
                  int version, int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
                  bool isInstrument, int nSideChainChannels);

    // The binding's initialisation, called by the plug-in constructor once it has made its
    // settings and engine: IPlugBase::initialize with the two stored counts (the count argument
    // is not used), then every channel connected.
    void initialize(IPlugInstanceInfo info, int nParams, const char* channelIOStr, int nPresets,
                    const char* effectName, const char* productName, const char* makerName, int version,
                    int uniqueId, int makerId, int latency, bool doesMidi, bool doesChunks,
                    bool isInstrument);

    // One host block of nFrames on the calling thread, under the plug-in's mutex as a host's
    // process call runs it: every message in midiIn goes to ProcessMidiMsg (then midiIn is
    // emptied), and ProcessDoubleReplacing runs on two output channels. While the scripted
    // transport runs and advanceTransport is set, its sample and quarter-note positions then
    // move on by the block.
    void runBlock(int nFrames);

    void BeginInformHostOfParamChange(int) override {}
    void InformHostOfParamChange(int paramIdx, double normalized) override;
    void EndInformHostOfParamChange(int) override {}
    void InformHostOfProgramChange() override {}
    // From the scripted transport: the sample position truncated toward zero (0 for a position
    // outside the int range or not a number), its tempo and time signature.
    int GetSamplePos() override;
    double GetTempo() override { return transport.mTempo; }
    void GetTimeSig(int* numerator, int* denominator) override;
    void GetTime(ITimeInfo* timeInfo) override { *timeInfo = transport; }
    void ResizeGraphics(int, int) override {}
    // Records the message; true.
    bool SendMidiMsg(IMidiMsg* msg) override;

    // The transport GetTime reports; a test changes it between blocks.
    ITimeInfo transport;
    bool advanceTransport = true;
    // Delivered to the plug-in at the start of the next runBlock.
    std::vector<IMidiMsg> midiIn;
    // Every message the plug-in sent and every parameter change the host heard of, in order.
    std::vector<IMidiMsg> sent;
    std::vector<Inform> informs;
    // The two output channels of the last block.
    std::vector<double> outputs[2];
};
