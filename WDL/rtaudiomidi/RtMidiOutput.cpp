#include "RtMidiOutput.h"

#include "QuiloMidiOut.h"

#include <jack/jack.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// After set-up the library reports through this instead of throwing.
void printError(RtMidiError::Type, const std::string& text, void*) {
    std::fprintf(stderr, "\n%s\n\n", text.c_str());
}

// The MIDI library's output as RtMidiOutput drives it.
class RtMidiPort : public MidiOutPort {
public:
    RtMidiPort(RtMidi::Api api, const std::string& clientName) : mOut(api, clientName) {}
    void openVirtualPort(const std::string& portName) override { mOut.openVirtualPort(portName); }
    unsigned int getPortCount() override { return mOut.getPortCount(); }
    std::string getPortName(unsigned int portNumber) override { return mOut.getPortName(portNumber); }
    void openPort(unsigned int portNumber, const std::string& portName) override {
        mOut.openPort(portNumber, portName);
    }
    void closePort() override { mOut.closePort(); }
    void printErrors() override { mOut.setErrorCallback(printError, nullptr); }
    void sendMessageWithTimeStamp(const std::vector<unsigned char>* message,
                                  unsigned long long timeStamp) override {
        mOut.sendMessageWithTimeStamp(message, timeStamp);
    }

private:
    QuiloMidiOut mOut;
};

} // namespace

RtMidiOutput::RtMidiOutput(std::unique_ptr<MidiOutPort> port) : mPort(std::move(port)) {
    sem_init(&mWake, 0, 0);
    mSendBuffer.reserve(3);
}

RtMidiOutput::~RtMidiOutput() {
    StopSender();
    sem_destroy(&mWake);
}

void RtMidiOutput::setUpDone() {
    mPort->printErrors();
    if (!mSender.joinable() && !mClosed) mSender = std::thread(&RtMidiOutput::SenderLoop, this);
}

void RtMidiOutput::closePort() {
    StopSender();
    mClosed = true;
    try {
        mPort->closePort();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\n%s\n\n", e.what());
    }
}

bool RtMidiOutput::Send(const IMidiMsg& msg) {
    const int size = MidiMessageSize(msg.mStatus);
    if (size == 0) return false;
    const unsigned tail = mTail.load(std::memory_order_relaxed);
    if (tail - mHead.load(std::memory_order_acquire) >= static_cast<unsigned>(kQueueSize)) {
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Entry& e = mQueue[tail % kQueueSize];
    e.bytes[0] = msg.mStatus;
    e.bytes[1] = msg.mData1;
    e.bytes[2] = msg.mData2;
    e.size = static_cast<unsigned char>(size);
    mTail.store(tail + 1, std::memory_order_release);
    sem_post(&mWake);
    return true;
}

void RtMidiOutput::SenderLoop() {
    while (!mStop.load(std::memory_order_acquire)) {
        while (sem_wait(&mWake) != 0) {
        }
        SendQueued();
    }
    SendQueued();
}

void RtMidiOutput::SendQueued() {
    unsigned head = mHead.load(std::memory_order_relaxed);
    while (head != mTail.load(std::memory_order_acquire)) {
        const Entry& e = mQueue[head % kQueueSize];
        mSendBuffer.assign(e.bytes, e.bytes + e.size);
        mHead.store(++head, std::memory_order_release);
        try {
            // The library has no timed send: every message goes at once.
            mPort->sendMessageWithTimeStamp(&mSendBuffer, 0);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "\n%s\n\n", ex.what());
        }
    }
}

void RtMidiOutput::StopSender() {
    if (!mSender.joinable()) return;
    mStop.store(true, std::memory_order_release);
    sem_post(&mWake);
    mSender.join();
}

bool JackServerAnswers() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Quilo probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

std::unique_ptr<IMidiOutput> MakeRtMidiOutput(const std::string& clientName) {
    const char* forced = std::getenv("QUILO_MIDI_API");
    const std::string api = forced ? forced : "";
    auto make = [&clientName](RtMidi::Api which) {
        return std::make_unique<RtMidiOutput>(std::make_unique<RtMidiPort>(which, clientName));
    };
    if (api == "jack") {
        if (!JackServerAnswers())
            throw RtMidiError("MidiOutJack::initialize: JACK server not running?", RtMidiError::DRIVER_ERROR);
        return make(RtMidi::UNIX_JACK);
    }
    if (api == "alsa") return make(RtMidi::LINUX_ALSA);
    try {
        return make(RtMidi::LINUX_ALSA);
    } catch (const RtMidiError&) {
        // The library does not go on to JACK by itself once ALSA has failed.
        if (!JackServerAnswers()) throw;
    }
    return make(RtMidi::UNIX_JACK);
}
