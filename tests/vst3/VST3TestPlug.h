// A small plug-in over IPlugVST3 for the binding's tests: three parameters of the three kinds
// the program uses, a record of what the binding calls, and the base's MIDI echo.
#pragma once

#include "IPlugVST3.h"

#include <string>
#include <vector>

class VST3TestPlug : public IPlugVST3 {
public:
    static constexpr int kUniqueId = 0x74737431; // 'tst1'
    static constexpr int kMakerId = 0x484C564F;  // 'HLVO'
    enum { kIntParam, kDoubleParam, kEnumParam, kNumParams };

    explicit VST3TestPlug(int nPresets = 0, bool isInstrument = true, const char* channelIO = "0-2")
        : IPlugVST3(IPlugInstanceInfo(), kNumParams, kNumParams, channelIO, nPresets, "Quilo Test", "",
                    "Halvo", 0x10204, kUniqueId, kMakerId, 0, true, true, isInstrument) {
        initialize(IPlugInstanceInfo(), kNumParams, channelIO, nPresets, "Quilo Test", "", "Halvo", 0x10204,
                   kUniqueId, kMakerId, 0, true, true, isInstrument);
        GetParam(kIntParam)->InitInt("p0", 0, 0, 10);
        GetParam(kDoubleParam)->InitDouble("p1", 0.5, 0.0, 1.0, 0.01);
        GetParam(kEnumParam)->InitEnum("p2", 0, 4);
    }

    // What the binding called, in order: "change 1", "reset", "activate 1", "process 64",
    // "identified".
    std::vector<std::string> calls;

    void OnParamChange(int paramIdx) override { calls.push_back("change " + std::to_string(paramIdx)); }
    void Reset() override { calls.push_back("reset"); }
    void OnActivate(bool active) override {
        calls.push_back(std::string("activate ") + (active ? "1" : "0"));
    }
    void OnHostIdentified() override { calls.push_back("identified"); }
    // Every output sample s of channel c becomes 1000 c + s + 1, never 0, so silence is told apart.
    void ProcessDoubleReplacing(double**, double** outputs, int nFrames) override {
        ++processed;
        for (int c = 0; c < NOutChannels(); ++c)
            for (int s = 0; s < nFrames; ++s)
                outputs[c][s] = 1000.0 * c + s + 1;
    }
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }

    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    int processed = 0;
};
