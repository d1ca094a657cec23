// Seeded randomised scenarios through the whole engine: random bytes decoded into a host's
// blocks, notes, transport moves, tempo changes and the controller's parameter changes (see
// EngineStressDriver.h). Every seed is reproducible. For finding out what a failing seed did:
// QUILO_STRESS_TRACE=1 prints its operations and the MIDI they made (QUILO_STRESS_ACTIONS=1 adds
// the key areas' state after every block), QUILO_STRESS_MINIMIZE=1 first takes out every
// operation the failure does not need, and QUILO_STRESS_DUMP=<folder> writes the scenario's
// bytes there (to replay with build/fuzz_engine or keep in the corpus, tests/fuzz/engine/).
//
// Soaking beyond the seeds below: QUILO_ENGINE_SEEDS=FIRST-LAST runs every seed of that range
// (EngineStressSoak.SeedRange; skipped when unset), for example
//   QUILO_ENGINE_SEEDS=100000-299999 build/test_engine --gtest_filter='EngineStressSoak.*'
// and the variables above apply to the failing seeds it finds.
#include "EngineStressDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes scenarioBytes(std::uint32_t seed, std::size_t records) {
    std::mt19937 generator(seed);
    Bytes bytes(stress::Driver::kSeedBytes + records * stress::Driver::kRecordBytes);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(generator() & 0xff);
    return bytes;
}

// What went wrong first, without the numbers, so that a smaller scenario can be told to fail
// the same way; empty when nothing did.
std::string failureKind(const stress::Report& report) {
    if (report.faults.empty()) return "";
    const std::string& fault = report.faults.front();
    const size_t from = fault.find(": ") + 2;
    return fault.substr(from, fault.find(" [") - from);
}

// Takes out runs of operations, then single ones, as long as the scenario fails the same way.
Bytes minimize(Bytes bytes, const std::string& kind, bool changeRanges) {
    const size_t head = stress::Driver::kSeedBytes;
    const size_t record = stress::Driver::kRecordBytes;
    for (size_t chunk = (bytes.size() - head) / record / 2; chunk >= 1; chunk /= 2) {
        bool removed = true;
        while (removed) {
            removed = false;
            for (size_t at = head; at + chunk * record <= bytes.size(); at += chunk * record) {
                Bytes fewer(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
                fewer.insert(fewer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + chunk * record),
                             bytes.end());
                if (failureKind(stress::play(fewer.data(), fewer.size(), changeRanges)) == kind) {
                    bytes.swap(fewer);
                    removed = true;
                }
            }
        }
    }
    return bytes;
}

void dump(const std::string& name, const Bytes& bytes) {
    const char* folder = std::getenv("QUILO_STRESS_DUMP");
    if (!folder) return;
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void printTrace(const Bytes& bytes, bool changeRanges) {
    std::vector<std::string> trace;
    auto driver = std::make_unique<stress::Driver>();
    driver->changeRanges = changeRanges;
    driver->trace = &trace;
    const stress::Report report = driver->run(bytes.data(), bytes.size());
    for (const std::string& line : trace)
        std::fprintf(stderr, "%s\n", line.c_str());
    for (const std::string& fault : report.faults)
        std::fprintf(stderr, "fault: %s\n", fault.c_str());
}

// What one seed showed.
struct SeedOutcome {
    bool held = false;        // every check held
    bool keptKeys = false;    // its key areas played for stress::kStepsThatPlayMusic steps
    bool playedMusic = false; // it played more than 50 notes
};

// Odd seeds also change key areas' input channels and key ranges while keys are held; even
// seeds keep them, so that every key released must end every arpeggio.
SeedOutcome checkSeed(std::uint32_t seed) {
    const bool changeRanges = seed % 2 == 1;
    const Bytes bytes = scenarioBytes(seed, 700);
    dump("seed-" + std::to_string(seed), bytes);
    const stress::Report report = stress::play(bytes.data(), bytes.size(), changeRanges);
    for (const std::string& fault : report.faults)
        ADD_FAILURE() << "seed " << seed << ": " << fault;
    EXPECT_GT(report.blocks, 150) << "seed " << seed;
    SeedOutcome outcome;
    outcome.held = report.faults.empty() && report.blocks > 150;
    outcome.keptKeys = report.stepsWithKeys >= stress::kStepsThatPlayMusic;
    outcome.playedMusic = report.noteOns > 50;

    const std::string kind = failureKind(report);
    if (kind.empty()) return outcome;
    Bytes shown = bytes;
    if (std::getenv("QUILO_STRESS_MINIMIZE")) {
        shown = minimize(bytes, kind, changeRanges);
        dump("minimized-" + std::to_string(seed), shown);
    }
    if (std::getenv("QUILO_STRESS_TRACE") || std::getenv("QUILO_STRESS_MINIMIZE"))
        printTrace(shown, changeRanges);
    return outcome;
}

class EngineStress : public ::testing::TestWithParam<std::uint32_t> {};

// Each of these scenarios that kept its key areas playing played music, so the checks had
// something to check.
TEST_P(EngineStress, NothingHangsOrLeavesMIDIAndEverythingIsGivenBack) {
    const SeedOutcome outcome = checkSeed(GetParam());
    if (outcome.keptKeys) {
        EXPECT_TRUE(outcome.playedMusic) << "seed " << GetParam() << " played 50 notes or fewer";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EngineStress, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));
// Seeds that once found a fault: a key collected while hold latched it too, released before the
// swap, let go of the latched key's count (3083, 5812); a key area whose channel changed while a
// block ran lost the count of a latched key to its note-off (3705); a key passed through while
// its key area was off, struck again with its note-off handed over first, stayed held for good
// (107375, 122384); a low key waiting at a note-count gate when the control zone came on went
// into its key area uncounted, and the zone swallowed its note-off (226769); a note-on placed
// beyond a one-sample block, handed over before a note-off of its key at 0, counted as struck
// after it (237662); the note-off of a low key waiting at a gate, handed over after the zone
// came on, was taken for the zone's and the key stayed in its key area (242479); a key held back
// at a gate when the key range left it out, released meanwhile, came in when the range took it
// back and the gate opened (286051).
INSTANTIATE_TEST_SUITE_P(FoundSeeds, EngineStress,
                         ::testing::Values(3083u, 3705u, 5812u, 107375u, 122384u, 226769u, 237662u, 242479u,
                                           286051u));

// The range QUILO_ENGINE_SEEDS names ("FIRST-LAST"), every seed checked as above.
TEST(EngineStressSoak, SeedRange) {
    const char* range = std::getenv("QUILO_ENGINE_SEEDS");
    if (!range) GTEST_SKIP() << "QUILO_ENGINE_SEEDS=FIRST-LAST names the seeds";
    unsigned long first = 0, last = 0;
    ASSERT_EQ(std::sscanf(range, "%lu-%lu", &first, &last), 2) << "QUILO_ENGINE_SEEDS=FIRST-LAST";
    long failed = 0, keptKeys = 0, quiet = 0;
    for (unsigned long seed = first; seed <= last; ++seed) {
        const SeedOutcome outcome = checkSeed(static_cast<std::uint32_t>(seed));
        if (!outcome.held) ++failed;
        if (!outcome.keptKeys) continue;
        ++keptKeys;
        if (outcome.playedMusic) continue;
        ++quiet;
        std::printf("seed %lu kept its key areas playing and played 50 notes or fewer\n", seed);
    }
    std::printf("engine stress: seeds %lu-%lu, %lu run, %ld failed, %ld kept keys, %ld of them quiet\n",
                first, last, last - first + 1, failed, keptKeys, quiet);
    // The scenarios play music: of a hundred or more that kept their key areas playing, at most one
    // in a hundred played 50 notes or fewer (a single seed cannot say whether the driver plays music).
    if (keptKeys >= 100) {
        EXPECT_LE(quiet * 100, keptKeys)
            << "more than 1 in 100 scenarios that kept keys played 50 notes or fewer";
    }
}

} // namespace
