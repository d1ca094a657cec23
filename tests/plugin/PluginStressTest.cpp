// Seeded randomised host scenarios through the whole plug-in (see PluginStressDriver.h): no
// message outside MIDI, and no note left sounding once every key is up and the transport stops.
// A failing seed's bytes can be replayed with build/fuzz_plugin once written to a file.
#include "PluginStressDriver.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using PluginStress = SupportFolderTest;

TEST_F(PluginStress, HundredThousandInputEventsLeaveNoNoteHanging) {
    constexpr int kScenarios = 40;
    constexpr std::size_t kBytes = 24000;
    long events = 0, noteOns = 0;
    for (int seed = 1; seed <= kScenarios; ++seed) {
        std::mt19937 generator(static_cast<std::uint32_t>(seed));
        std::vector<std::uint8_t> bytes(kBytes);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(generator());
        const pluginstress::Report report = pluginstress::play(bytes.data(), bytes.size());
        for (const std::string& fault : report.faults)
            ADD_FAILURE() << "seed " << seed << ", " << fault;
        events += report.inputEvents;
        noteOns += report.noteOns;
    }
    EXPECT_GE(events, 100000);
    EXPECT_GT(noteOns, events / 10) << "the scenarios make the key areas play";
}

} // namespace
