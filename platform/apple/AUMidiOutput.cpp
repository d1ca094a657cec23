// Stands in for the system's MIDI routing: the process-wide maker of Audio Unit MIDI outputs.
#include "AUMidiOutput.h"

#include <atomic>

namespace {
std::atomic<AUMakeMidiOutputProc> gMakeMidiOutput{nullptr};
} // namespace

void AUSetMakeMidiOutput(AUMakeMidiOutputProc makeOutput) {
    gMakeMidiOutput.store(makeOutput);
}

AUMakeMidiOutputProc AUGetMakeMidiOutput() {
    return gMakeMidiOutput.load();
}
