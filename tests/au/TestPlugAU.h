// A small Audio Unit plug-in for the binding's tests: a stereo effect ("2-2") with inputs, no
// editor and no MIDI, a labelled double, an enumeration with texts, a parameter shown negated,
// two hidden parameters and two presets. It records what the binding calls.
#pragma once

#include "IPlugAU.h"

#include <mutex>
#include <string>
#include <vector>

// Serves as the plug-in behind the binding in the tests: it fixes the parameters and presets the
// tests expect and logs each callback as a line of text.
class TestPlugAU : public IPlugAU {
public:
    static constexpr int kUniqueId = 0x61727067; // 'arpg'
    static constexpr int kMakerId = 0x484C564F;  // 'HLVO'
    static constexpr int kParams = 6;
    // The host is told of the first four parameters only; indices 4 and 5, kHiddenA and kHiddenB,
    // stay inside the plug-in, which is why a host lists four and changes to them send no host
    // event.
    static constexpr int kHostParams = 4;
    static constexpr int kPresets = 2;
    enum { kGain = 0, kMode, kActive, kOffset, kHiddenA, kHiddenB };

    static IPlugInstanceInfo Info() {
        IPlugInstanceInfo info;
        info.mBundleID.Set("com.Halvo.audiounit.Quilo");
        info.mCocoaViewFactoryClassName.Set("Quilo_View_64_au");
        return info;
    }

    // The same layout goes both to the base constructor and to initialize; a host reads the
    // version 0x10204 back as 1.2.4.
    explicit TestPlugAU(IPlugInstanceInfo info = Info())
        : IPlugAU(info, kHostParams, kParams, "2-2", kPresets, "Quilo", "Quilo", "Halvo", 0x10204, kUniqueId,
                  kMakerId, 0, false, false, false, 0) {
        initialize(info, kParams, "2-2", kPresets, "Quilo", "Quilo", "Halvo", 0x10204, kUniqueId, kMakerId, 0,
                   false, false, false, 0);
        GetHost();
        // Gain runs from -70 to 12 dB in steps of 0.1 and starts at 0; the presets below store -6
        // and 6 for it.
        GetParam(kGain)->InitDouble("Gain", 0.0, -70.0, 12.0, 0.1, "dB");
        // Three values starting at index 1, Down; each gets a text so a host can list Up, Down,
        // Random.
        GetParam(kMode)->InitEnum("Mode", 1, 3);
        GetParam(kMode)->SetDisplayText(0, "Up");
        GetParam(kMode)->SetDisplayText(1, "Down");
        GetParam(kMode)->SetDisplayText(2, "Random");
        GetParam(kActive)->InitBool("Active", true);
        GetParam(kOffset)->InitInt("Offset", 3, -12, 12);
        // Offset holds 3 but is marked to be shown negated.
        GetParam(kOffset)->mNegateDisplay = true;
        GetParam(kHiddenA)->InitDouble("Hidden A", 0.5, 0.0, 1.0, 0.01);
        GetParam(kHiddenB)->InitInt("Hidden B", 0, 0, 7);
        // Each preset sets the gain, serializes every parameter and puts the gain back, so the
        // plug-in still starts at 0 dB.
        makePreset(0, "Clean", -6.0);
        makePreset(1, "Loud", 6.0);
    }

    // What the binding called on the plug-in side, in order ("reset", "activate 1", "change 3",
    // "midi 144 60 100 @5").
    std::vector<std::string> calls;
    // Every output sample is input + 1000 c + s + 1 (c channel, s sample) while processing.
    int processed = 0;

    void Reset() override { record("reset"); }
    void OnActivate(bool active) override { record(std::string("activate ") + (active ? "1" : "0")); }
    void OnParamChange(int paramIdx) override { record("change " + std::to_string(paramIdx)); }
    void ProcessMidiMsg(IMidiMsg* msg) override {
        record("midi " + std::to_string(msg->mStatus) + " " + std::to_string(msg->mData1) + " " +
               std::to_string(msg->mData2) + " @" + std::to_string(msg->mOffset));
    }
    void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override {
        ++processed;
        for (int c = 0; c < NOutChannels(); ++c)
            for (int s = 0; s < nFrames; ++s)
                outputs[c][s] = inputs[c][s] + 1000.0 * c + s + 1;
    }

    // Counts recorded calls whose text starts with prefix, so "change" counts every "change N"
    // whatever N is, and an empty prefix counts all.
    int count(const std::string& prefix) const {
        std::lock_guard<std::mutex> hold(callsLock);
        int n = 0;
        for (const std::string& c : calls)
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    using IPlugAU::CheckLegalIO;
    using IPlugAU::GetBus;
    using IPlugAU::NHostChannelsConnected;
    // Read-only views of the base class's buses, connections and host callbacks, for the tests to
    // inspect.
    const WDL_PtrList<BusChannels>& inBuses() const { return mInBuses; }
    const WDL_PtrList<BusChannels>& outBuses() const { return mOutBuses; }
    int inputType(int bus) const { return mInBusConnections.Get(bus)->mInputType; }
    const HostCallbackInfo& hostCallbacks() const { return mHostCallbacks; }

private:
    void record(std::string call) {
        std::lock_guard<std::mutex> hold(callsLock);
        calls.push_back(std::move(call));
    }
    // snprintf cuts a name longer than the preset's buffer and still terminates it; the chunk
    // holds all six parameters as they stand at that moment.
    void makePreset(int idx, const char* name, double gain) {
        const double current = GetParam(kGain)->Value();
        GetParam(kGain)->SetLimited(gain);
        IPreset* preset = mPresets.Get(idx);
        preset->mInitialized = true;
        std::snprintf(preset->mName, sizeof preset->mName, "%s", name);
        SerializeParams(&preset->mChunk);
        GetParam(kGain)->SetLimited(current);
    }

    // Mutable so that the const count can still lock it; record takes the same lock.
    mutable std::mutex callsLock;
};
