// A MIDI output object for tests: records what is sent (RecordingMidiOutput), offers scripted port
// names, fails where a test says, and logs every set-up call to a log that outlives it.
#pragma once

#include "IMidiOutput.h"
#include "IPlugAU.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class FakeMidiOutput : public RecordingMidiOutput {
public:
    struct Script {
        std::vector<std::string> ports;
        bool failMaking = false;
        bool failVirtualPort = false;
        bool failOpenPort = false;
    };

    // What the next made output does, and where all of them log.
    static Script& NextScript() {
        static Script script;
        return script;
    }
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    static FakeMidiOutput*& Last() {
        static FakeMidiOutput* last = nullptr;
        return last;
    }
    static std::unique_ptr<IMidiOutput> Make(const std::string& clientName) {
        Log().push_back("make " + clientName);
        if (NextScript().failMaking) throw std::runtime_error("MidiOutAlsa::initialize: no client");
        auto made = std::make_unique<FakeMidiOutput>(NextScript());
        Last() = made.get();
        return made;
    }
    static void Reset() {
        NextScript() = Script{};
        Log().clear();
        Last() = nullptr;
    }

    explicit FakeMidiOutput(Script script) : mScript(std::move(script)) {}
    ~FakeMidiOutput() override {
        Log().push_back("delete");
        if (Last() == this) Last() = nullptr;
    }

    void openVirtualPort(const std::string& name) override {
        Log().push_back("openVirtualPort " + name);
        if (mScript.failVirtualPort) throw std::runtime_error("virtual port refused");
    }
    unsigned int getPortCount() override { return static_cast<unsigned int>(mScript.ports.size()); }
    std::string getPortName(unsigned int i) override {
        return i < mScript.ports.size() ? mScript.ports[i] : "";
    }
    void openPort(unsigned int i, const std::string& name) override {
        Log().push_back("openPort " + std::to_string(i) + " " + name);
        if (mScript.failOpenPort) throw std::runtime_error("port refused");
    }
    void setUpDone() override { Log().push_back("setUpDone"); }
    void closePort() override { Log().push_back("closePort"); }

    // The recorded message i as its bytes on the wire.
    std::vector<int> Bytes(int i) const {
        const IMidiMsg& m = Get(i);
        const int bytes[3] = {m.mStatus, m.mData1, m.mData2};
        return std::vector<int>(bytes, bytes + MidiMessageSize(m.mStatus));
    }

private:
    Script mScript;
};
