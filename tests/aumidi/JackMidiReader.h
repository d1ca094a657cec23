// A small JACK client of our own with one MIDI input port, for tests of what reaches JACK: its
// process callback copies each event into a buffer made beforehand.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

class JackMidiReader {
public:
    static constexpr int kCapacity = 8192;

    // Opens the client (never starts a server) and registers its input "in"; ok() tells.
    explicit JackMidiReader(const std::string& clientName);
    ~JackMidiReader();
    JackMidiReader(const JackMidiReader&) = delete;
    JackMidiReader& operator=(const JackMidiReader&) = delete;

    bool ok() const { return mPort != nullptr; }
    // The full name of the input port ("client:in").
    std::string portName() const;
    // Connects the source to the input and waits until cycles run with the connection.
    bool connectFrom(const std::string& sourcePort);
    // The server's MIDI output ports whose names match the pattern.
    std::vector<std::string> outputPorts(const std::string& pattern) const;
    // The events received so far, each as its bytes.
    std::vector<std::vector<int>> events() const;
    int count() const { return mCount.load(std::memory_order_acquire); }
    // Waits (in steps of 10 ms, at most the given number of steps) until n events have arrived.
    bool waitFor(int n, int steps = 500) const;

private:
    static int Process(jack_nframes_t nFrames, void* self);

    struct Event {
        unsigned char bytes[3];
        int size;
    };
    jack_client_t* mClient = nullptr;
    jack_port_t* mPort = nullptr;
    std::vector<Event> mEvents = std::vector<Event>(kCapacity);
    std::atomic<int> mCount{0};
    std::atomic<int> mCycles{0};
};
