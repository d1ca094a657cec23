/*
 * Checks a message before the library's send: a null or empty message, or one longer than three
 * bytes that is not system exclusive, is refused with a warning, and the time stamp is ignored.
 */
#include "QuiloMidiOut.h"

#include <cstdio>

namespace {
// The library's message format: a newline, the text, two newlines.
void printWarning(const char* text) {
    std::fprintf(stderr, "\n%s\n\n", text);
}
} // namespace

void QuiloMidiOut::sendMessageWithTimeStamp(const std::vector<unsigned char>* message, unsigned long long) {
    if (!message || message->empty()) {
        printWarning("RtMidiOut::sendMessage: no data in message argument!");
        return;
    }
    constexpr unsigned char kSysExStart = 0xF0;
    // Channel and system common messages are at most three bytes; only system exclusive may be
    // longer.
    if (message->size() > 3 && (*message)[0] != kSysExStart) {
        printWarning("RtMidiOut::sendMessage: message format problem ... not sysex but > 3 bytes?");
        return;
    }
    sendMessage(message->data(), message->size());
}
