// Fuzz target for the engine: the bytes are a host scenario for the stress driver (blocks of
// every size, notes at any offset, transport moves, tempos, parameter changes; see
// tests/engine/EngineStressDriver.h). Any fault the driver finds (a MIDI value or offset a host
// would refuse, a note-off without a note, a note left sounding, an action or event not given
// back, unbounded output) aborts, so that the fuzzer keeps the input.
#include "engine/EngineStressDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const stress::Report report = stress::play(data, size);
    if (report.faults.empty()) return 0;
    for (const std::string& fault : report.faults)
        std::fprintf(stderr, "engine fault: %s\n", fault.c_str());
    std::abort();
}
