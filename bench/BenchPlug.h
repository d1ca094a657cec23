// A plug-in with Quilo's identity and parameter counts whose host side does nothing, so that a
// benchmark measures only the framework's and the program's own work.
#pragma once

#include "IPlugBase.h"

class BenchPlug : public IPlugBase {
public:
    static constexpr int kAllParams = 56738;
    static constexpr int kHostParams = 17080;

    BenchPlug()
        : IPlugBase(kHostParams, kAllParams, "0-2", 0, "Quilo", "", "Halvo", 0x10204, 0, 0, 0, true, true,
                    true, kAPIVST3) {
        initialize(kHostParams, kAllParams, "0-2", 0, "Quilo", "", "Halvo", 0x10204, 0, 0, 0, true, true,
                   true);
    }
    void OnParamChange(int) override { ++changes; }
    void BeginInformHostOfParamChange(int) override {}
    void InformHostOfParamChange(int, double) override {}
    void EndInformHostOfParamChange(int) override {}
    void InformHostOfProgramChange() override {}
    int GetSamplePos() override { return 0; }
    double GetTempo() override { return 120.0; }
    void GetTimeSig(int*, int*) override {}
    void GetTime(ITimeInfo*) override {}
    void ResizeGraphics(int, int) override {}
    bool SendMidiMsg(IMidiMsg*) override { return true; }
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }

    long changes = 0;
};
