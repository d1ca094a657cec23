// A small plug-in over IPlugVST3 for the binding's tests: three parameters of the three kinds
// the program uses, a state chunk of 1000 known bytes, a record of what the binding calls, the
// base's MIDI echo, and on request an editor surface of its own.
#pragma once

#include "IGraphicsLinux.h"
#include "IPlugVST3.h"

#include <string>
#include <vector>

class VST3TestPlug : public IPlugVST3 {
public:
    static constexpr int kUniqueId = 0x74737431; // 'tst1'
    static constexpr int kMakerId = 0x484C564F;  // 'HLVO'
    enum { kIntParam, kDoubleParam, kEnumParam, kNumParams };
    // The state chunk: byte i is i & 0xFF.
    static constexpr int kChunkSize = 1000;
    // A note-on of this key sets kIntParam to velocity / 127 as the editor would, from the
    // audio thread; it is not echoed.
    static constexpr int kSetParamKey = 1;
    static constexpr int kEditorWidth = 320;
    static constexpr int kEditorHeight = 200;

    explicit VST3TestPlug(int nPresets = 0, bool isInstrument = true, const char* channelIO = "0-2",
                          bool withEditor = false)
        : IPlugVST3(IPlugInstanceInfo(), kNumParams, kNumParams, channelIO, nPresets, "Quilo Test", "",
                    "Halvo", 0x10204, kUniqueId, kMakerId, 0, true, true, isInstrument) {
        initialize(IPlugInstanceInfo(), kNumParams, channelIO, nPresets, "Quilo Test", "", "Halvo", 0x10204,
                   kUniqueId, kMakerId, 0, true, true, isInstrument);
        GetParam(kIntParam)->InitInt("p0", 0, 0, 10);
        GetParam(kDoubleParam)->InitDouble("p1", 0.5, 0.0, 1.0, 0.01);
        GetParam(kEnumParam)->InitEnum("p2", 0, 4);
        if (withEditor) AttachGraphics(new IGraphicsLinux(this, kEditorWidth, kEditorHeight, 10));
    }

    // What the binding called, in order: "change 1", "reset", "activate 1", "process 64",
    // "identified", "restore", "open", "close", "window resized".
    std::vector<std::string> calls;
    // What the last UnserializeState received.
    std::vector<unsigned char> restored;
    int restoredFrom = -1;
    bool restoredSkipping = true;

    void OnParamChange(int paramIdx) override { calls.push_back("change " + std::to_string(paramIdx)); }
    void Reset() override { calls.push_back("reset"); }
    void OnActivate(bool active) override {
        calls.push_back(std::string("activate ") + (active ? "1" : "0"));
    }
    void OnHostIdentified() override { calls.push_back("identified"); }
    void OnGUIOpen() override { calls.push_back("open"); }
    void OnGUIClose() override { calls.push_back("close"); }
    void OnWindowResize() override { calls.push_back("window resized"); }
    // Every output sample s of channel c becomes 1000 c + s + 1, never 0, so silence is told apart.
    void ProcessDoubleReplacing(double**, double** outputs, int nFrames) override {
        ++processed;
        for (int c = 0; c < NOutChannels(); ++c)
            for (int s = 0; s < nFrames; ++s)
                outputs[c][s] = 1000.0 * c + s + 1;
    }
    void ProcessMidiMsg(IMidiMsg* msg) override {
        if (msg->StatusMsg() == IMidiMsg::kNoteOn && msg->mData1 == kSetParamKey) {
            SetParameterFromGUI(kIntParam, msg->mData2 / 127.0);
            return;
        }
        IPlugVST3::ProcessMidiMsg(msg);
    }
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }

    bool SerializeState(ByteChunk* chunk) override {
        for (int i = 0; i < kChunkSize; ++i) {
            const unsigned char byte = static_cast<unsigned char>(i & 0xFF);
            if (chunk->Put(&byte) < 0) return false;
        }
        return true;
    }
    // Records what it got and, as a real restore does, sets a parameter as the editor would.
    int UnserializeState(ByteChunk* chunk, int startPos, bool skipFlagged) override {
        calls.push_back("restore");
        restored.assign(chunk->Data(), chunk->Data() + chunk->Size());
        restoredFrom = startPos;
        restoredSkipping = skipFlagged;
        SetParameterFromGUI(kIntParam, 0.3);
        return startPos + chunk->Size();
    }
    int StateChunkLength(const unsigned char* data, int size) override {
        return size >= kChunkSize ? kChunkSize : IPlugVST3::StateChunkLength(data, size);
    }

    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    int processed = 0;
};
