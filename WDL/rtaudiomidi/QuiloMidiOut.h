// The program's own send operation beside the MIDI library's output class (RtMidi).
#pragma once

#include <RtMidi.h>

#include <string>
#include <vector>

class QuiloMidiOut : public RtMidiOut {
public:
    QuiloMidiOut(RtMidi::Api api, const std::string& clientName) : RtMidiOut(api, clientName) {}

    // One message to the virtual source and the opened port, timeStamp in host time (0 = at
    // once; the library has no timed send). An empty message and one of more than three bytes that
    // is not system exclusive are refused with the library's warning on standard error.
    void sendMessageWithTimeStamp(const std::vector<unsigned char>* message, unsigned long long timeStamp);
};
