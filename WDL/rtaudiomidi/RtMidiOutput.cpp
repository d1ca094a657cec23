#include "RtMidiOutput.h"

#include "QuiloMidiOut.h"

#include <jack/jack.h>
// ALSA 1.2.8 declares snd_lib_error_set_local outside its C linkage block.
extern "C" {
#include <alsa/asoundlib.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// After set-up the library reports through this instead of throwing.
void printError(RtMidiError::Type, const std::string& text, void*) {
    std::fprintf(stderr, "\n%s\n\n", text.c_str());
}

// The MIDI library's output as RtMidiOutput drives it. The library prints an error itself
// before throwing it unless an error callback is set, so one is set at once: during set-up it
// keeps the error, which the call then throws for the binding to print once; warnings are
// printed as the library prints them.
class RtMidiPort : public MidiOutPort {
public:
    RtMidiPort(RtMidi::Api api, const std::string& clientName) : mOut(api, clientName) {
        mOut.setErrorCallback(keepError, this);
    }
    void openVirtualPort(const std::string& portName) override {
        mOut.openVirtualPort(portName);
        throwKeptError();
    }
    unsigned int getPortCount() override {
        const unsigned int n = mOut.getPortCount();
        throwKeptError();
        return n;
    }
    std::string getPortName(unsigned int portNumber) override {
        std::string name = mOut.getPortName(portNumber);
        throwKeptError();
        return name;
    }
    void openPort(unsigned int portNumber, const std::string& portName) override {
        mOut.openPort(portNumber, portName);
        throwKeptError();
    }
    void closePort() override {
        mOut.closePort();
        throwKeptError();
    }
    void printErrors() override { mOut.setErrorCallback(printError, nullptr); }
    void sendMessageWithTimeStamp(const std::vector<unsigned char>* message,
                                  unsigned long long timeStamp) override {
        mOut.sendMessageWithTimeStamp(message, timeStamp);
    }

private:
    static void keepError(RtMidiError::Type type, const std::string& text, void* self) {
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) {
            printError(type, text, nullptr);
            return;
        }
        RtMidiPort* port = static_cast<RtMidiPort*>(self);
        port->mError = text;
        port->mErrorType = type;
    }
    void throwKeptError() {
        if (mError.empty()) return;
        const std::string text = std::move(mError);
        mError.clear();
        throw RtMidiError(text, mErrorType);
    }

    QuiloMidiOut mOut;
    std::string mError;
    RtMidiError::Type mErrorType = RtMidiError::UNSPECIFIED;
};

void quietAlsa(const char*, int, const char*, int, const char*, va_list) {}
void quietJack(const char*) {}

// Whether the ALSA sequencer opens as the library opens it, with ALSA's own messages kept quiet
// on this thread; why not in reason.
bool AlsaSequencerOpens(std::string* reason) {
    const snd_local_error_handler_t previous = snd_lib_error_set_local(quietAlsa);
    snd_seq_t* seq = nullptr;
    const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    if (err >= 0) snd_seq_close(seq);
    snd_lib_error_set_local(previous);
    if (err < 0) *reason = snd_strerror(err);
    return err >= 0;
}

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
    // libjack prints every failed attempt to reach a server; a probe's failure is an answer.
    void (*const previousError)(const char*) = jack_error_callback;
    void (*const previousInfo)(const char*) = jack_info_callback;
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Quilo probe", JackNoStartServer, &status);
    if (client) jack_client_close(client);
    jack_set_error_function(previousError);
    jack_set_info_function(previousInfo);
    return client != nullptr;
}

std::unique_ptr<IMidiOutput> MakeRtMidiOutput(const std::string& clientName) {
    const char* forced = std::getenv("QUILO_MIDI_API");
    const std::string api = forced ? forced : "";
    auto make = [&clientName](RtMidi::Api which) {
        return std::make_unique<RtMidiOutput>(std::make_unique<RtMidiPort>(which, clientName));
    };
    // The back ends are tried quietly first: the library prints its own text for a failed client
    // before it throws, and the caller prints the error it gets.
    const std::string noOutput = "Quilo has no virtual MIDI output: ";
    std::string alsaReason;
    if (api == "jack") {
        if (!JackServerAnswers())
            throw RtMidiError(noOutput + "no JACK server answers", RtMidiError::DRIVER_ERROR);
        return make(RtMidi::UNIX_JACK);
    }
    if (api == "alsa") {
        if (!AlsaSequencerOpens(&alsaReason))
            throw RtMidiError(noOutput + "the ALSA sequencer does not open (" + alsaReason + ")",
                              RtMidiError::DRIVER_ERROR);
        return make(RtMidi::LINUX_ALSA);
    }
    if (AlsaSequencerOpens(&alsaReason)) return make(RtMidi::LINUX_ALSA);
    if (!JackServerAnswers())
        throw RtMidiError(noOutput + "the ALSA sequencer does not open (" + alsaReason +
                              ") and no JACK server answers",
                          RtMidiError::DRIVER_ERROR);
    return make(RtMidi::UNIX_JACK);
}
