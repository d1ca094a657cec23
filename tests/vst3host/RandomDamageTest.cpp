// A user's state damaged at random, one damage a copy, handed to Quilo.vst3's setState as a host
// hands it. Every answer tells the truth: a refused copy changes nothing (the state saved next is
// the user's, byte for byte); an applied one leaves every parameter a finite value within its
// range, its own save restores to itself, a held chord plays and ends, and the user's state then
// comes back whole.
//
// CI runs kCopies copies from kSeed; QUILO_DAMAGE_COPIES and QUILO_DAMAGE_SEED set a long run.
#include "ParamMap.h"
#include "VST3Host.h"
#include "support/RandomDamage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#ifdef QUILO_VST3_BUNDLE

namespace {

using namespace vst3host;
using damage::Bytes;

constexpr long kCopies = 320;
constexpr std::uint64_t kSeed = 5201;
constexpr int32 kBlock = 512;
constexpr double kRate = 48000.0;
constexpr size_t kFlagSize = 4;
// The version of the state chunk Quilo writes.
constexpr int kStateVersion = 5;

// The host's process calls with the transport playing at 120 BPM, and the notes that come out.
class Player {
public:
    explicit Player(Plugin& plugin) : plugin(plugin) {}

    void blocks(int n, std::vector<Event> events, bool playing) {
        for (int i = 0; i < n; ++i) {
            in.events = i == 0 ? events : std::vector<Event>{};
            out.events.clear();
            ProcessContext context{};
            context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                            ProcessContext::kProjectTimeMusicValid |
                            (playing ? uint32(ProcessContext::kPlaying) : 0u);
            context.sampleRate = kRate;
            context.projectTimeSamples = static_cast<TSamples>(position);
            context.projectTimeMusic = position / (kRate / 2.0);
            context.tempo = 120.0;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;
            ASSERT_EQ(plugin.process(kBlock, &in, &out, nullptr, &context), kResultOk);
            if (playing) position += kBlock;
            for (const Event& e : out.events) {
                if (e.type != Event::kNoteOnEvent && e.type != Event::kNoteOffEvent) continue;
                const bool on = e.type == Event::kNoteOnEvent && e.noteOn.velocity > 0.0f;
                const int16 channel = e.type == Event::kNoteOnEvent ? e.noteOn.channel : e.noteOff.channel;
                const int16 key = e.type == Event::kNoteOnEvent ? e.noteOn.pitch : e.noteOff.pitch;
                int& open = sounding[{channel, key}];
                if (on) {
                    ++open;
                    ++noteOns;
                } else {
                    open = 0;
                }
            }
        }
    }
    int stillSounding() const {
        int n = 0;
        for (const auto& entry : sounding)
            n += entry.second;
        return n;
    }

    int noteOns = 0;

private:
    Plugin& plugin;
    EventList in, out;
    double position = 0.0;
    std::map<std::pair<int16, int16>, int> sounding;
};

// C3 E3 G3 on channel 1 held for a bar and let go: what the player heard.
struct Played {
    int noteOns;
    int stillSounding;
};
Played holdAChord(Plugin& plugin) {
    Player player(plugin);
    std::vector<Event> down, up;
    for (int16 key : {48, 52, 55}) {
        down.push_back(noteOn(0, 0, key, 100 / 127.0f));
        up.push_back(noteOff(0, 0, key));
    }
    // A bar at 120 BPM is 96,000 frames; then a bar with the keys up, and the transport stops.
    player.blocks(188, down, true);
    player.blocks(188, up, true);
    player.blocks(8, {}, false);
    return {player.noteOns, player.stillSounding()};
}

class QuiloRandomDamage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.load(QUILO_VST3_BUNDLE, &error)) << error;
        ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
        ASSERT_TRUE(plugin.start(kRate, kBlock, kSample32, &error)) << error;
    }
    void TearDown() override { plugin.shutdown(); }

    Bytes save() {
        MemoryStream component, controller;
        EXPECT_EQ(plugin.component()->getState(&component), kResultOk);
        EXPECT_EQ(plugin.controller()->getState(&controller), kResultOk);
        return Bytes(controller.data.begin(), controller.data.end());
    }
    tresult load(const Bytes& state) {
        MemoryStream component;
        EXPECT_EQ(plugin.component()->setState(&component), kResultOk);
        component.position = 0;
        EXPECT_EQ(plugin.controller()->setComponentState(&component), kResultOk);
        MemoryStream controller;
        controller.data.assign(state.begin(), state.end());
        return plugin.controller()->setState(&controller);
    }

    Module module;
    HostApplication host;
    Plugin plugin;
};

TEST_F(QuiloRandomDamage, EveryAnswerTellsTheTruth) {
    IEditController* controller = plugin.controller();
    ASSERT_EQ(controller->setParamNormalized(ParamMap::kGlobalVolume, 0.25), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(ParamMap::kGate, 0.8), kResultOk);
    ASSERT_EQ(load(save()), kResultOk);
    const Bytes user = save();
    ASSERT_EQ(load(user), kResultOk);
    ASSERT_EQ(save(), user) << "the user's state restores to itself";

    constexpr size_t kParams = ParamMap::kCount;
    ASSERT_EQ(controller->getParameterCount(), static_cast<int32>(kParams));
    std::vector<std::pair<double, double>> range(kParams);
    for (size_t i = 0; i < kParams; ++i)
        range[i] = {controller->normalizedParamToPlain(static_cast<ParamID>(i), 0.0),
                    controller->normalizedParamToPlain(static_cast<ParamID>(i), 1.0)};
    const damage::Target target = damage::stateTarget(user, 0, kParams);
    ASSERT_EQ(target.valuesEnd + kFlagSize, user.size());

    const long copies = damage::copies(kCopies);
    const std::uint64_t seed = damage::seed(kSeed);
    damage::Tally tally;
    for (long copy = 0; copy < copies && tally.faults < damage::kFaultsShown; ++copy) {
        damage::Generator generator(seed, static_cast<std::uint64_t>(copy));
        Bytes damaged = user;
        const damage::Damage d = damage::damageOnce(damaged, target, damage::kindOf(copy), generator);
        const std::string what = damage::describe(copy, d);
        const bool ok = load(damaged) == kResultOk;
        const Bytes after = save();
        if (!ok) {
            ++tally.refused;
            if (after != user) tally.fault(what + ": refused, but the state changed");
            continue;
        }
        ++tally.applied;
        const size_t valuesAt = after.size() - kFlagSize - 8 * kParams;
        for (size_t i = 0; i < kParams; ++i) {
            double v;
            std::memcpy(&v, after.data() + valuesAt + 8 * i, sizeof v);
            if (!std::isfinite(v) || v < range[i].first || v > range[i].second) {
                tally.fault(what + ": parameter " + std::to_string(i) + " holds " + damage::text(v));
                break;
            }
        }
        damage::checkReadAsSaved(tally, what, after, valuesAt, user, kParams, d, target);
        if (load(after) != kResultOk) {
            tally.fault(what + ": its own save is refused");
        } else if (ParamMap::usesOldLaneSwitchLayout(kStateVersion, after.data() + valuesAt,
                                                     static_cast<int>(kParams))) {
            // Read as the earlier layout, it takes the CC lanes' switches from their old places
            // and nothing else.
            ++tally.earlierLayout;
            const Bytes again = save();
            if (!damage::sameValuesOutside(again, again.size() - kFlagSize - 8 * kParams, after, valuesAt,
                                           kParams, ParamMap::kCCLaneSwitch,
                                           ParamMap::kCCLaneSwitch + ParamMap::kCCLaneSwitchBlock))
                tally.fault(what + ": read as the earlier layout, it changed more than the CC lane switches");
        } else if (save() != after) {
            tally.fault(what + ": its own save does not restore to itself");
        }
        const Played played = holdAChord(plugin);
        const bool shifted = damage::readShifted(d, target);
        tally.shifted += shifted;
        if ((played.noteOns == 0 && !shifted) || played.stillSounding != 0)
            tally.fault(what + ": " + std::to_string(played.noteOns) + " notes played, " +
                        std::to_string(played.stillSounding) + " still sounding");
        if (load(user) != kResultOk || save() != user)
            tally.fault(what + ": the user's state does not come back");
    }
    std::cout << "Quilo.vst3: " << tally.summary(copies, seed) << "\n";
    for (const std::string& f : tally.faultsSeen)
        ADD_FAILURE() << f;
    EXPECT_EQ(tally.faults, 0);
}

} // namespace

#endif
