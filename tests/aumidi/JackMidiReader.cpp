/*
 * Collects MIDI arriving at one JACK input port into a fixed array. The process callback runs on
 * JACK's thread, appends up to three bytes of each event and publishes the new count with a
 * release store, while the test thread polls the count, waits and copies the events out. If the
 * client does not open or the port set-up fails, the reader has no port, and portName and
 * connectFrom answer empty or false. connectFrom returns only once the connection shows and a
 * couple of process cycles have run with it.
 */
#include "JackMidiReader.h"

#include <jack/midiport.h>

#include <chrono>
#include <thread>

JackMidiReader::JackMidiReader(const std::string& clientName) {
    jack_status_t status{};
    mClient = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!mClient) return;
    mPort = jack_port_register(mClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // The process callback must be set before activation. Any failure here nulls the port, while
    // the open client is still closed by the destructor.
    if (!mPort || jack_set_process_callback(mClient, Process, this) != 0 || jack_activate(mClient) != 0)
        mPort = nullptr;
}

JackMidiReader::~JackMidiReader() {
    if (mClient) jack_client_close(mClient);
}

std::string JackMidiReader::portName() const {
    return mPort ? jack_port_name(mPort) : "";
}

bool JackMidiReader::connectFrom(const std::string& sourcePort) {
    if (!mPort || jack_connect(mClient, sourcePort.c_str(), jack_port_name(mPort)) != 0) return false;
    // The connection counts once the server's graph has it and a cycle or two ran with it.
    for (int i = 0; i < 500 && jack_port_connected(mPort) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int cycles = mCycles.load(std::memory_order_acquire);
    // Then waits for two more process cycles, capped at another 5 s; the result depends only on
    // the connection.
    for (int i = 0; i < 500 && mCycles.load(std::memory_order_acquire) < cycles + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return jack_port_connected(mPort) > 0;
}

std::vector<std::string> JackMidiReader::outputPorts(const std::string& pattern) const {
    std::vector<std::string> names;
    if (!mClient) return names;
    // The pattern is matched as a regular expression by jack_get_ports, and only MIDI output ports
    // are listed.
    const char** ports = jack_get_ports(mClient, pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    for (int i = 0; ports && ports[i]; ++i)
        names.push_back(ports[i]);
    if (ports) jack_free(ports);
    return names;
}

int JackMidiReader::Process(jack_nframes_t nFrames, void* arg) {
    JackMidiReader* self = static_cast<JackMidiReader*>(arg);
    void* buffer = jack_port_get_buffer(self->mPort, nFrames);
    const jack_nframes_t n = jack_midi_get_event_count(buffer);
    int count = self->mCount.load(std::memory_order_relaxed);
    // Once kCapacity is reached, the rest of this cycle's events and all later ones are dropped.
    // Events that fail to read are skipped.
    for (jack_nframes_t i = 0; i < n && count < kCapacity; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        Event& e = self->mEvents[count];
        e.size = static_cast<int>(event.size);
        for (size_t b = 0; b < 3; ++b)
            e.bytes[b] = b < event.size ? event.buffer[b] : 0;
        ++count;
    }
    // The release store follows the writes, so a reader that loads the count with acquire sees
    // their bytes.
    self->mCount.store(count, std::memory_order_release);
    self->mCycles.fetch_add(1, std::memory_order_release);
    return 0;
}

std::vector<std::vector<int>> JackMidiReader::events() const {
    std::vector<std::vector<int>> out;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const Event& e = mEvents[i];
        out.emplace_back(e.bytes, e.bytes + (e.size < 3 ? e.size : 3));
        // Longer events are padded with zeros: a 6-byte event comes out as its first three bytes
        // and three zeros.
        if (e.size > 3) out.back().resize(static_cast<size_t>(e.size));
    }
    return out;
}

bool JackMidiReader::waitFor(int n, int steps) const {
    // Waits at most steps × 10 ms: 100 steps is about a second.
    for (int i = 0; i < steps && count() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return count() >= n;
}
