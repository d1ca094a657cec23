// The MIDI output of an Audio Unit instance, and a recording one for tests and test hosts.
#pragma once

#include "IPlugStructs.h"

#include <atomic>
#include <string>
#include <vector>

// The bytes a message of this status has on the wire: 3 for notes, aftertouch, controllers, pitch
// bend and song position, 2 for program changes, channel pressure, time code and song select, 1
// for the other system messages; 0 for system exclusive and for a data byte.
inline int MidiMessageSize(int status) {
    if (status < 0x80 || status > 0xFF) return 0;
    if (status < 0xF0) {
        const int kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF0:
    case 0xF7:
        return 0;
    default:
        return 1;
    }
}

// Where the messages an Audio Unit sends leave it. Send runs on the thread that sends, the audio
// thread among them: it must neither block nor allocate.
//
// The rest are the calls IPlugAU makes of its virtual MIDI source, named as the MIDI library's
// output class names them: set-up on the thread that makes the instance (a library's output may
// throw its error there), closePort when the instance goes. An output without ports opens nothing.
class IMidiOutput {
public:
    virtual ~IMidiOutput() = default;
    virtual bool Send(const IMidiMsg& msg) = 0;
    virtual void openVirtualPort(const std::string&) {}
    virtual unsigned int getPortCount() { return 0; }
    virtual std::string getPortName(unsigned int) { return {}; }
    virtual void openPort(unsigned int, const std::string&) {}
    // Set-up is over: errors from here on are printed, never thrown.
    virtual void setUpDone() {}
    virtual void closePort() {}
};

// Keeps the first messages sent, up to its capacity, for a test to read after the sends.
class RecordingMidiOutput : public IMidiOutput {
public:
    explicit RecordingMidiOutput(int capacity = 65536) : mMsgs(capacity > 0 ? capacity : 0) {}
    bool Send(const IMidiMsg& msg) override {
        const int n = mCount.load(std::memory_order_relaxed);
        if (n >= static_cast<int>(mMsgs.size())) return false;
        mMsgs[n] = msg;
        mCount.store(n + 1, std::memory_order_release);
        return true;
    }
    int Count() const { return mCount.load(std::memory_order_acquire); }
    const IMidiMsg& Get(int i) const { return mMsgs[i]; }
    // Only while nothing sends.
    void Clear() { mCount.store(0, std::memory_order_release); }

private:
    std::vector<IMidiMsg> mMsgs;
    std::atomic<int> mCount{0};
};
