// The Audio Unit's virtual MIDI output: the MIDI output object, its set-up and the sends.
#include "IPlugAU.h"

#include <cstdio>
#include <exception>

namespace {
std::atomic<IPlugAU::MakeVirtualOutputProc> gMakeVirtualOutput{nullptr};

// The MIDI library's client name for the output.
constexpr const char* kClientName = "RtMidi Output Client";
constexpr const char* kIACDriver = "IAC Driver";

// The library's error texts reach the user as its own printMessage writes them.
void PrintError(const char* text) {
    std::fprintf(stderr, "\n%s\n\n", text);
}
} // namespace

void IPlugAU::SetMakeVirtualOutput(MakeVirtualOutputProc makeOutput) {
    gMakeVirtualOutput.store(makeOutput);
}

bool IPlugAU::initializeVirtualOutput(std::string name) {
    if (mMidiOutput) return true;
    const MakeMidiOutputProc processMaker = AUGetMakeMidiOutput();
    const MakeVirtualOutputProc ownMaker = gMakeVirtualOutput.load();
    if (!processMaker && !ownMaker) return false;
    try {
        mMidiOutput = processMaker ? processMaker() : ownMaker(kClientName);
        if (!mMidiOutput) return false;
        mMidiOutput->openVirtualPort("From " + name);
    } catch (const std::exception& e) {
        PrintError(e.what());
        mMidiOutput.reset();
        return false;
    } catch (...) {
        mMidiOutput.reset();
        return false;
    }
    // A port of the platform's inter-application bus gets the same messages; when it cannot be
    // opened the virtual source still stands.
    try {
        const unsigned int n = mMidiOutput->getPortCount();
        for (unsigned int i = 0; i < n; ++i) {
            const std::string portName = mMidiOutput->getPortName(i);
            if (portName.find(kIACDriver) != std::string::npos) {
                mMidiOutput->openPort(i, portName);
                break;
            }
        }
    } catch (const std::exception& e) {
        PrintError(e.what());
    } catch (...) {
    }
    mMidiOutput->setUpDone();
    return true;
}

void IPlugAU::CloseMidiOutput() {
    if (!mMidiOutput) return;
    try {
        mMidiOutput->closePort();
    } catch (...) {
    }
    mMidiOutput.reset();
}

// Audio thread: at once, through the output object (which stamps it 0, "now").
bool IPlugAU::SendMidiMsg(IMidiMsg* msg) {
    if (msg && mMidiOutput && mExternalMIDIOut.load(std::memory_order_relaxed) == 1) mMidiOutput->Send(*msg);
    return false;
}

bool IPlugAU::SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) {
    if (!msgs) return true;
    for (int i = 0; i < msgs->GetSize(); ++i)
        SendMidiMsg(msgs->Get() + i);
    return true;
}
