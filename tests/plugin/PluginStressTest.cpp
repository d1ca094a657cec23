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

// One seed's scenario, with every fault it found reported.
pluginstress::Report playSeed(std::uint32_t seed) {
    constexpr std::size_t kBytes = 24000;
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(generator());
    const pluginstress::Report report = pluginstress::play(bytes.data(), bytes.size());
    for (const std::string& fault : report.faults)
        ADD_FAILURE() << "seed " << seed << ", " << fault;
    return report;
}

TEST_F(PluginStress, HundredThousandInputEventsLeaveNoNoteHanging) {
    constexpr std::uint32_t kScenarios = 40;
    long events = 0, noteOns = 0;
    for (std::uint32_t seed = 1; seed <= kScenarios; ++seed) {
        const pluginstress::Report report = playSeed(seed);
        events += report.inputEvents;
        noteOns += report.noteOns;
    }
    EXPECT_GE(events, 100000);
    EXPECT_GT(noteOns, events / 10) << "the scenarios make the key areas play";
}

// Seeds that once found a fault: a key area's input channel moved while it held a key, and the
// key came again on the new channel; its count on the old channel stayed after both note-offs.
TEST_F(PluginStress, FoundSeedsLeaveNoNoteHanging) {
    for (std::uint32_t seed : {101694u, 102079u, 102086u, 102201u, 114519u})
        playSeed(seed);
}

} // namespace
