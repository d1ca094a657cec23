// A Halvo on the headless binding with its key areas set up as the parameter defaults would set
// them, and the MIDI it sends written as hex text ("91 30 64 @10"), for tests that play it the
// way a host does.
#pragma once

#include "ControlManager.h"
#include "EngineInstance.h"
#include "Halvo.h"
#include "MIDITranspose.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "VelocityManager.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace harness {

inline std::string text(const IMidiMsg& m) {
    char out[32];
    std::snprintf(out, sizeof out, "%02X %02X %02X @%d", m.mStatus, m.mData1, m.mData2, m.mOffset);
    return out;
}

inline std::vector<std::string> texts(const std::vector<IMidiMsg>& messages) {
    std::vector<std::string> out;
    for (const IMidiMsg& m : messages)
        out.push_back(text(m));
    return out;
}

// Key area k as the controller's defaults would leave it once the engine has them: the engine's
// own set-up (on, on its input channel and key range, the engine's keys being the parameter's
// + 12 and + 13; sixteenths at gate -10 that play the held notes from the lowest), with its
// output channel, each note's own velocity and 16-step patterns.
inline void setUpKeyArea(Halvo& plug, int k, int inputChannel, int outputChannel, int lowKey, int highKey) {
    PatternEngine* area = EngineInstance::setUpKeyArea(plug.keyArea(k), inputChannel, lowKey, highKey);
    area->outputChannel = outputChannel;
    area->getVelocityManager()->mode = VelocityManager::kNote;
    for (int p = 0; p < PatternStepper::kPatterns; ++p)
        area->getStepper()->setPatternLength(p, 16);
    plug.getEngine().patternManager->applyRequests();
}

struct Plug {
    explicit Plug(const HalvoIdentity& identity = kQuiloVST3Identity)
        : halvo(std::make_unique<Halvo>(IPlugInstanceInfo(), identity)) {
        halvo->globalVolume = 64.0;
        halvo->transport.mTempo = 120.0;
        halvo->transport.mSamplePos = 0.0;
        halvo->transport.mPPQPos = 0.0;
        // Key area 1 on channel 1 over 36-59 (parameters 24 and 46), out on channel 2.
        setUpKeyArea(*halvo, 0, 1, 2, 36, 59);
    }

    void in(int offset, int status, int data1, int data2) {
        IMidiMsg msg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                     static_cast<uint8_t>(data2));
        halvo->ProcessMidiMsg(&msg);
    }
    void block(int frames = 512) { halvo->runBlock(frames); }
    // What was sent since the last call.
    std::vector<IMidiMsg> take() {
        std::vector<IMidiMsg> taken;
        taken.swap(halvo->sent);
        halvo->sent.reserve(IPlugHeadless::kReservedMessages);
        return taken;
    }
    std::vector<std::string> takeTexts() { return texts(take()); }
    void setParam(int index, double value) {
        IParam* p = halvo->GetParam(index);
        p->SetNormalized(p->GetNormalized(value));
    }
    double param(int index) const { return halvo->GetParam(index)->Value(); }
    PatternEngine* area(int k) { return halvo->keyArea(k); }

    std::unique_ptr<Halvo> halvo;
};

} // namespace harness
