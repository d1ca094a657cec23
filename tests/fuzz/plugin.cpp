// Fuzz target for the plug-in's MIDI front and back end: the bytes are a host scenario for the
// plug-in stress driver (MIDI of every kind and offset before each block, blocks of every size,
// transport moves, settings, switches, MIDI learn and CC teach; see
// tests/plugin/PluginStressDriver.h). A message outside MIDI, an offset outside the block or a
// note left sounding at the end aborts, so that the fuzzer keeps the input.
#include "fuzz/ScratchSupport.h"
#include "plugin/PluginStressDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    useScratchSupportFolder();
    const pluginstress::Report report = pluginstress::play(data, size);
    for (const std::string& fault : report.faults)
        std::fprintf(stderr, "plug-in fault: %s\n", fault.c_str());
    FUZZ_CHECK(report.faults.empty(), "%zu faults", report.faults.size());
    return 0;
}
