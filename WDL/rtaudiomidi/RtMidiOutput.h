// The Audio Unit's MIDI output object over the MIDI library (RtMidi): a QuiloMidiOut on the ALSA
// sequencer or, where there is none, on a running JACK server. Each message takes its own length
// from its status and is handed from the audio thread to a sender thread of the output's own
// through a fixed lock-free queue, since the library's send may block (the ALSA sequencer's output)
// and prints its warnings.
#pragma once

#include "IMidiOutput.h"

#include <atomic>
#include <memory>
#include <semaphore.h>
#include <string>
#include <thread>
#include <vector>

// What RtMidiOutput drives: the MIDI library's output, or a test's stand-in.
class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    virtual void openVirtualPort(const std::string& portName) = 0;
    virtual unsigned int getPortCount() = 0;
    virtual std::string getPortName(unsigned int portNumber) = 0;
    virtual void openPort(unsigned int portNumber, const std::string& portName) = 0;
    virtual void closePort() = 0;
    // From here on errors are printed, not thrown.
    virtual void printErrors() {}
    // Sender thread.
    virtual void sendMessageWithTimeStamp(const std::vector<unsigned char>* message,
                                          unsigned long long timeStamp) = 0;
};

class RtMidiOutput : public IMidiOutput {
public:
    // Messages waiting for the sender; more are dropped until it catches up.
    static constexpr int kQueueSize = 4096;

    explicit RtMidiOutput(std::unique_ptr<MidiOutPort> port);
    ~RtMidiOutput() override;
    RtMidiOutput(const RtMidiOutput&) = delete;
    RtMidiOutput& operator=(const RtMidiOutput&) = delete;

    // Audio thread, one sender at a time (the plug-in's mutex orders them): the message's bytes,
    // stamped 0 (at once). False when it has no bytes of its own (system exclusive, a data byte) or
    // the queue is full.
    bool Send(const IMidiMsg& msg) override;
    void openVirtualPort(const std::string& portName) override { mPort->openVirtualPort(portName); }
    unsigned int getPortCount() override { return mPort->getPortCount(); }
    std::string getPortName(unsigned int portNumber) override { return mPort->getPortName(portNumber); }
    void openPort(unsigned int portNumber, const std::string& portName) override {
        mPort->openPort(portNumber, portName);
    }
    // From here on the library's errors are printed, and the sender runs.
    void setUpDone() override;
    // What is queued is sent first.
    void closePort() override;

    // Messages refused because the queue was full.
    int Dropped() const { return mDropped.load(std::memory_order_relaxed); }

private:
    struct Entry {
        unsigned char bytes[3];
        unsigned char size;
    };

    void SenderLoop();
    void SendQueued();
    void StopSender();

    std::unique_ptr<MidiOutPort> mPort;
    Entry mQueue[kQueueSize];
    std::atomic<unsigned> mHead{0}; // written by the sender
    std::atomic<unsigned> mTail{0}; // written by the audio thread
    std::atomic<int> mDropped{0};
    std::atomic<bool> mStop{false};
    sem_t mWake;
    std::thread mSender;
    std::vector<unsigned char> mSendBuffer;
    bool mClosed = false;
};

// Makes the output with the library's client name: QUILO_MIDI_API=alsa or jack forces a back end;
// otherwise ALSA, then JACK when a server answers. Throws the library's error type, with one line
// that says why, when neither can be made; nothing is printed.
std::unique_ptr<IMidiOutput> MakeRtMidiOutput(const std::string& clientName);

// True when a JACK server answers without being started; libjack's messages are kept quiet.
bool JackServerAnswers();
