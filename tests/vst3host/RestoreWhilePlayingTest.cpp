// Quilo.vst3 playing on the host's audio thread while the host restores its state on another
// thread, as undo or a snapshot switch does: no block waits for the restore. A block that finds
// it under way returns at once, silent and without new notes, and hands its input to the next
// block that plays, so keys released during the restore still end their notes.
#include "VST3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef QUILO_VST3_BUNDLE

namespace {

using namespace vst3host;

constexpr int32 kBlock = 64;
constexpr double kRate = 48000.0;
constexpr double kTempo = 120.0;
// C3 E3 G3 on channel 1, which key area 1 takes.
constexpr int16 kChord[] = {48, 52, 55};
// A key no key area takes: it passes through at its own offset in a block that plays, and at
// offset 0 of the next block that plays when its own block found the restore under way.
constexpr int16 kMarkerChannel = 15;
constexpr int16 kMarkerKey = 100;
constexpr int32 kMarkerOffset = 5;
// A sixteenth at 120 BPM is 6000 frames: this many blocks span several steps.
constexpr int kBlocksOfSeveralSteps = 400;

// The host's audio thread: blocks of the running transport, and what came out of them.
class Player {
public:
    explicit Player(Plugin& plugin) : plugin(plugin) {}

    // One block with the given events and the marker; true when the block played (its own
    // marker came out at its offset). Every block leaves the audio silent.
    bool block(std::vector<Event> events, bool playing = true) {
        events.push_back(noteOn(kMarkerOffset, kMarkerChannel, kMarkerKey, 0.5f));
        events.push_back(noteOff(kMarkerOffset + 1, kMarkerChannel, kMarkerKey));
        in.events = events;
        out.events.clear();
        for (std::vector<float>& channel : plugin.floatOut)
            std::fill(channel.begin(), channel.end(), -1.0f);
        const double beats = playing ? position / (kRate * 60.0 / kTempo) : 0.0;
        context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                        ProcessContext::kProjectTimeMusicValid |
                        (playing ? uint32(ProcessContext::kPlaying) : 0u);
        context.sampleRate = kRate;
        context.projectTimeSamples = playing ? static_cast<TSamples>(position) : 0;
        context.projectTimeMusic = beats;
        context.tempo = kTempo;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        EXPECT_EQ(plugin.process(kBlock, &in, &out, nullptr, &context), kResultOk);
        position += kBlock;
        for (const std::vector<float>& channel : plugin.floatOut)
            for (int32 s = 0; s < kBlock; ++s)
                EXPECT_EQ(channel[static_cast<size_t>(s)], 0.0f);

        bool played = false;
        for (const Event& e : out.events) {
            if (e.type != Event::kNoteOnEvent && e.type != Event::kNoteOffEvent) continue;
            const bool on = e.type == Event::kNoteOnEvent && e.noteOn.velocity > 0.0f;
            const int16 channel = e.type == Event::kNoteOnEvent ? e.noteOn.channel : e.noteOff.channel;
            const int16 key = e.type == Event::kNoteOnEvent ? e.noteOn.pitch : e.noteOff.pitch;
            if (channel == kMarkerChannel && key == kMarkerKey) {
                if (on && e.sampleOffset == kMarkerOffset) played = true;
                markersOut += on;
                continue;
            }
            int& sounding = open[{channel, key}];
            if (on) {
                ++sounding;
                ++noteOns;
            } else if (sounding > 0) {
                --sounding;
            }
        }
        ++markersIn;
        return played;
    }

    // Notes of the arpeggio that sound (a note-on without its note-off yet).
    int sounding() const {
        int n = 0;
        for (const auto& entry : open)
            n += entry.second;
        return n;
    }

    int noteOns = 0;
    int markersIn = 0;
    int markersOut = 0;

private:
    Plugin& plugin;
    EventList in, out;
    ProcessContext context{};
    double position = 0.0;
    std::map<std::pair<int16, int16>, int> open;
};

std::vector<Event> chord(bool down) {
    std::vector<Event> events;
    for (int16 key : kChord)
        events.push_back(down ? noteOn(0, 0, key, 100 / 127.0f) : noteOff(0, 0, key));
    return events;
}

TEST(QuiloRestoreWhilePlaying, BlocksReturnDuringARestoreAndKeysReleasedThereEndTheirNotes) {
    Module module;
    std::string error;
    ASSERT_TRUE(module.load(QUILO_VST3_BUNDLE, &error)) << error;
    HostApplication host;
    Plugin plugin;
    ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    ASSERT_TRUE(plugin.start(kRate, kBlock, kSample32, &error)) << error;
    MemoryStream saved;
    ASSERT_EQ(plugin.controller()->getState(&saved), kResultOk);

    // The keys are held and the arpeggio plays before any restore.
    Player player(plugin);
    EXPECT_TRUE(player.block(chord(true)));
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(player.block({}));
    ASSERT_GT(player.noteOns, 0);

    std::atomic<bool> stop{false};
    std::atomic<int> restores{0};
    std::thread hostThread([&] {
        MemoryStream stream;
        stream.data = saved.data;
        while (!stop) {
            stream.position = 0;
            EXPECT_EQ(plugin.controller()->setState(&stream), kResultOk);
            restores.fetch_add(1);
        }
    });
    // Blocks go on while the host restores. The keys are let go in a block; when that block
    // played, they are struck again and let go later, until a block that found a restore under
    // way let them go.
    int skipped = 0;
    bool releasedDuringRestore = false;
    bool down = true;
    for (int i = 0; i < 1000000 && !releasedDuringRestore; ++i) {
        const bool release = down && skipped > 0;
        const bool played =
            player.block(release ? chord(false) : (down ? std::vector<Event>{} : chord(true)));
        if (!played) ++skipped;
        if (release) {
            releasedDuringRestore = !played;
            down = false;
        } else if (!down) {
            down = true;
        }
    }
    stop = true;
    hostThread.join();
    EXPECT_GT(restores.load(), 0);
    EXPECT_GT(skipped, 0) << "a block came while a restore held the plug-in and returned";
    ASSERT_TRUE(releasedDuringRestore);

    // The next block plays what was held; the keys are up from then on: no new note, and every
    // note ends.
    EXPECT_TRUE(player.block({}));
    const int noteOnsAfterRelease = player.noteOns;
    for (int i = 0; i < kBlocksOfSeveralSteps; ++i)
        EXPECT_TRUE(player.block({}));
    EXPECT_EQ(player.noteOns, noteOnsAfterRelease) << "the keys released during the restore are up";
    EXPECT_TRUE(player.block({}, false));
    EXPECT_EQ(player.sounding(), 0) << "every note that played has ended";
    // No marker was lost: each came out in its own block or in the next one that played.
    EXPECT_EQ(player.markersOut, player.markersIn);
    plugin.shutdown();
}

} // namespace

#endif
