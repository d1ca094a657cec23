// Seeded randomised host scenarios through the whole plug-in (see PluginStressDriver.h): no
// message outside MIDI, and no note left sounding once every key is up and the transport stops.
// A failing seed's bytes can be replayed with build/fuzz_plugin once written to a file.
//
// Soaking beyond these seeds: QUILO_PLUGIN_SEEDS=FIRST-LAST runs every seed of that range
// (PluginStress.SeedRange; skipped when unset), for example
//   QUILO_PLUGIN_SEEDS=100000-299999 build/test_plugin --gtest_filter='PluginStress.SeedRange'
// QUILO_STRESS_DUMP=<folder> writes each failing seed's bytes there.
#include "PluginStressDriver.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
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
    const char* folder = std::getenv("QUILO_STRESS_DUMP");
    if (folder && !report.faults.empty()) {
        std::ofstream out(std::string(folder) + "/plugin-seed-" + std::to_string(seed), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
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

// The range QUILO_PLUGIN_SEEDS names ("FIRST-LAST").
TEST_F(PluginStress, SeedRange) {
    const char* range = std::getenv("QUILO_PLUGIN_SEEDS");
    if (!range) GTEST_SKIP() << "QUILO_PLUGIN_SEEDS=FIRST-LAST names the seeds";
    unsigned long first = 0, last = 0;
    ASSERT_EQ(std::sscanf(range, "%lu-%lu", &first, &last), 2) << "QUILO_PLUGIN_SEEDS=FIRST-LAST";
    long failed = 0, events = 0;
    for (unsigned long seed = first; seed <= last; ++seed) {
        const pluginstress::Report report = playSeed(static_cast<std::uint32_t>(seed));
        if (!report.faults.empty()) ++failed;
        events += report.inputEvents;
    }
    std::printf("plug-in stress: seeds %lu-%lu, %lu run, %ld input events, %ld failed\n", first, last,
                last - first + 1, events, failed);
}

// Seeds that once found a fault: a key area's input channel moved while it held a key, and the
// key came again on the new channel; its count on the old channel stayed after both note-offs.
TEST_F(PluginStress, FoundSeedsLeaveNoNoteHanging) {
    for (std::uint32_t seed : {101694u, 102079u, 102086u, 102201u, 114519u})
        playSeed(seed);
}

} // namespace
