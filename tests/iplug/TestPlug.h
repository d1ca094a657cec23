// A small plug-in over IPlugBase for the framework tests: it records what the base calls and,
// while processing, writes a ramp into every output so tests can see where samples land.
#pragma once

#include "IPlugBase.h"

#include <string>
#include <vector>

class TestPlug : public IPlugBase {
public:
    static constexpr int kUniqueId = 0x32363479; // '264y'
    static constexpr int kMakerId = 0x484C564F;  // 'HLVO'

    // The identity the program passes, with the counts and channels of the test.
    TestPlug(int nHostParams, int nParams, const char* channelIO = "0-2", int nPresets = 0)
        : IPlugBase(nHostParams, nParams, channelIO, nPresets, "Quilo", "", "Halvo", 0x10204, kUniqueId,
                    kMakerId, 0, true, true, true, kAPIVST3) {
        initialize(nHostParams, nParams, channelIO, nPresets, "Quilo", "", "Halvo", 0x10204, kUniqueId,
                   kMakerId, 0, true, true, true);
    }

    // Every call the base makes into the plug-in or the host, in order ("change 3", "reset",
    // "inform 3 0.5", "change2 1 2 3 4 5", "send 144", "presets changed").
    std::vector<std::string> calls;
    bool ramp = true;
    double tempo = 120.0;
    int lastFrames = -1;

    void Reset() override {
        IPlugBase::Reset();
        calls.push_back("reset");
    }
    void OnParamChange(int paramIdx) override { calls.push_back("change " + std::to_string(paramIdx)); }
    void OnParamChange(int controlIdx, int paramIdx, int secondParamIdx, int x, int y) override {
        calls.push_back("change2 " + std::to_string(controlIdx) + " " + std::to_string(paramIdx) + " " +
                        std::to_string(secondParamIdx) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    // Output channel c, sample s gets 1000 c + s + 1 (never 0, so silence is told apart).
    void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override {
        lastFrames = nFrames;
        if (!ramp) return IPlugBase::ProcessDoubleReplacing(inputs, outputs, nFrames);
        for (int c = 0; c < NOutChannels(); ++c)
            for (int s = 0; s < nFrames; ++s)
                outputs[c][s] = 1000.0 * c + s + 1;
    }
    void PresetsChangedByHost() override { calls.push_back("presets changed"); }

    void BeginInformHostOfParamChange(int) override {}
    void InformHostOfParamChange(int paramIdx, double normalized) override {
        calls.push_back("inform " + std::to_string(paramIdx) + " " + std::to_string(normalized).substr(0, 4));
    }
    void EndInformHostOfParamChange(int) override {}
    void InformHostOfProgramChange() override {}
    int GetSamplePos() override { return 0; }
    double GetTempo() override { return tempo; }
    void GetTimeSig(int* num, int* den) override {
        *num = 4;
        *den = 4;
    }
    void GetTime(ITimeInfo* info) override { *info = ITimeInfo(); }
    void ResizeGraphics(int, int) override {}
    bool SendMidiMsg(IMidiMsg* msg) override {
        calls.push_back("send " + std::to_string(msg->mStatus));
        return true;
    }
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }

    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    WDL_Mutex& mutex() { return mMutex; }
    IPreset* preset(int idx) { return mPresets.Get(idx); }
    double* inputSlot(int c) { return mInData.Get()[c]; }
    double* outputSlot(int c) { return mOutData.Get()[c]; }
};
