// A user's class info damaged at random, one damage to its data a copy, handed back to QuiloAU and
// to QuiloMIDIFX through the component entry as a host restores it. Every answer tells the truth:
// a refused copy (-10851) changes nothing (the data saved next is the user's, byte for byte); an
// applied one leaves every value finite and every parameter the host sees within its range, its
// own class info restores to itself, a held chord plays and ends, and the user's class info then
// comes back whole.
//
// CI runs kCopies copies from kSeed for each library; QUILO_DAMAGE_COPIES and QUILO_DAMAGE_SEED
// set a long run.
#include "AUHost.h"
#include "AUMidiOutput.h"
#include "AUPlayer.h"
#include "IMidiOutput.h"
#include "ParamMap.h"
#include "RestoreDuringRenders.h"
#include "support/RandomDamage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using damage::Bytes;

constexpr long kCopies = 200;
constexpr std::uint64_t kSeed = 5202;
constexpr UInt32 kBlock = 512;
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
// The version of the state chunk Quilo writes.
constexpr int kStateVersion = 5;

RecordingMidiOutput* gRecorder = nullptr;
std::unique_ptr<IMidiOutput> makeRecorder() {
    auto recorder = std::make_unique<RecordingMidiOutput>(1 << 16);
    gRecorder = recorder.get();
    return recorder;
}

struct Library {
    const char* name;
    const char* path;
    ComponentDescription description;
    // QuiloMIDIFX hands its MIDI to the host's callback, QuiloAU to its MIDI output.
    bool midiEffect;
};

void PrintTo(const Library& library, std::ostream* out) {
    *out << library.name;
}

const Library kLibraries[] = {
    {"QuiloAU", QUILO_AU_LIBRARY, AUHost::QuiloDescription(), false},
    {"QuiloMIDIFX", QUILO_MIDIFX_LIBRARY,
     ComponentDescription{0x61756D69 /* 'aumi' */, 0x61727078 /* 'arpx' */, 0x484C564F /* 'HLVO' */, 0, 0},
     true},
};

class AURandomDamage : public ::testing::TestWithParam<Library> {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(GetParam().path)) << host.error();
        gRecorder = nullptr;
        if (!GetParam().midiEffect) AUSetMakeMidiOutput(makeRecorder);
        const OSStatus opened = host.open(GetParam().description, "com.example.damagehost");
        AUSetMakeMidiOutput(nullptr);
        ASSERT_EQ(noErr, opened);
        recorder = gRecorder;
        player = std::make_unique<AUPlayer>(host.unit());
        if (GetParam().midiEffect) {
            ASSERT_EQ(noErr, player->listenToMidiOutput());
        } else {
            ASSERT_NE(nullptr, recorder);
        }
        ASSERT_EQ(noErr, player->prepare(48000.0, kBlock));
    }
    void TearDown() override {
        player.reset();
        EXPECT_EQ(noErr, host.close());
    }

    CFDictionaryRef saveInfo() {
        CFPropertyListRef state = nullptr;
        EXPECT_EQ(noErr, player->save(&state));
        return static_cast<CFDictionaryRef>(state);
    }
    static Bytes dataOf(CFDictionaryRef info) {
        CFDataRef data = static_cast<CFDataRef>(CFDictionaryGetValue(info, CFSTR("data")));
        if (!data) return {};
        const UInt8* p = CFDataGetBytePtr(data);
        return Bytes(p, p + CFDataGetLength(data));
    }
    Bytes saveData() {
        CFDictionaryRef info = saveInfo();
        Bytes bytes = dataOf(info);
        CFRelease(info);
        return bytes;
    }
    // The class info with its data replaced.
    OSStatus restoreData(CFDictionaryRef info, const Bytes& data) {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
        for (const char* key : {"version", "type", "subtype", "manufacturer", "name"}) {
            CFStringRef cfKey = __CFStringMakeConstantString(key);
            CFDictionarySetValue(copy, cfKey, CFDictionaryGetValue(info, cfKey));
        }
        CFDataRef bytes = CFDataCreate(nullptr, data.data(), static_cast<CFIndex>(data.size()));
        CFDictionarySetValue(copy, CFSTR("data"), bytes);
        CFRelease(bytes);
        const OSStatus status = player->restore(copy);
        CFRelease(copy);
        return status;
    }

    // The MIDI sent since the last call: from the recorder or through the host's callback.
    std::vector<IMidiMsg> takeSent() {
        if (GetParam().midiEffect) return player->takeMidiOutput();
        std::vector<IMidiMsg> sent;
        for (int i = 0; i < recorder->Count(); ++i)
            sent.push_back(recorder->Get(i));
        recorder->Clear();
        return sent;
    }

    // C3 E3 G3 held for a bar at 120 BPM and let go for a bar, then the transport stops: the
    // note-ons heard and the notes still sounding.
    std::pair<int, int> holdAChord() {
        takeSent();
        AUPlayer::Transport transport;
        transport.playing = true;
        player->setTransport(transport);
        for (int key : {48, 52, 55})
            EXPECT_EQ(noErr, player->startNote(key, 100));
        for (int i = 0; i < 188; ++i)
            EXPECT_EQ(noErr, player->renderNext());
        for (int key : {48, 52, 55})
            EXPECT_EQ(noErr, player->stopNote(key));
        for (int i = 0; i < 188; ++i)
            EXPECT_EQ(noErr, player->renderNext());
        transport.playing = false;
        player->setTransport(transport);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(noErr, player->renderNext());
        std::vector<std::vector<int>> messages;
        for (const IMidiMsg& m : takeSent())
            messages.push_back({m.mStatus, m.mData1, m.mData2});
        return {NoteOns(messages), NotesStillSounding(messages)};
    }

    AUHost host;
    std::unique_ptr<AUPlayer> player;
    RecordingMidiOutput* recorder = nullptr;
};

TEST_P(AURandomDamage, EveryAnswerTellsTheTruth) {
    AudioUnit unit = host.unit();
    ASSERT_EQ(noErr, player->setParameter(ParamMap::kGlobalVolume, 31.75f));
    ASSERT_EQ(noErr, player->setParameter(ParamMap::kGate, 60.0f));
    {
        CFDictionaryRef first = saveInfo();
        ASSERT_EQ(noErr, player->restore(first));
        CFRelease(first);
    }
    CFDictionaryRef userInfo = saveInfo();
    const Bytes user = dataOf(userInfo);
    ASSERT_EQ(noErr, player->restore(userInfo));
    ASSERT_EQ(saveData(), user) << "the user's class info restores to itself";

    constexpr size_t kParams = ParamMap::kCount;
    const damage::Target target = damage::stateTarget(user, 0, kParams);
    ASSERT_EQ(target.valuesEnd, user.size());
    // The ranges of the parameters the host sees.
    std::vector<std::pair<float, float>> range;
    for (AudioUnitParameterID id = 0; id < static_cast<AudioUnitParameterID>(ParamMap::kHostVisibleAU);
         ++id) {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof info;
        ASSERT_EQ(noErr,
                  AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kGlobal, id, &info, &size));
        if (info.cfNameString) CFRelease(info.cfNameString);
        range.push_back({info.minValue, info.maxValue});
    }

    const long copies = damage::copies(kCopies);
    const std::uint64_t seed = damage::seed(kSeed);
    damage::Tally tally;
    for (long copy = 0; copy < copies && tally.faults < damage::kFaultsShown; ++copy) {
        damage::Generator generator(seed, static_cast<std::uint64_t>(copy));
        Bytes damaged = user;
        const damage::Damage d = damage::damageOnce(damaged, target, damage::kindOf(copy), generator);
        const std::string what = damage::describe(copy, d);
        const OSStatus answer = restoreData(userInfo, damaged);
        const Bytes after = saveData();
        if (answer != noErr) {
            ++tally.refused;
            if (answer != kAudioUnitErr_InvalidPropertyValue)
                tally.fault(what + ": refused with " + std::to_string(answer));
            if (after != user) tally.fault(what + ": refused, but the state changed");
            continue;
        }
        ++tally.applied;
        const size_t valuesAt = after.size() - 8 * kParams;
        for (size_t i = 0; i < kParams; ++i) {
            double v;
            std::memcpy(&v, after.data() + valuesAt + 8 * i, sizeof v);
            const bool inRange = i >= range.size() || (static_cast<float>(v) >= range[i].first &&
                                                       static_cast<float>(v) <= range[i].second);
            if (!std::isfinite(v) || !inRange) {
                tally.fault(what + ": parameter " + std::to_string(i) + " holds " + damage::text(v));
                break;
            }
        }
        damage::checkReadAsSaved(tally, what, after, valuesAt, user, kParams, d, target);
        // A restore limits every value to its parameter's range: a save that restores to itself
        // held them all within.
        if (restoreData(userInfo, after) != noErr) {
            tally.fault(what + ": its own class info is refused");
        } else if (ParamMap::usesOldLaneSwitchLayout(kStateVersion, after.data() + valuesAt,
                                                     static_cast<int>(kParams))) {
            // Read as the earlier layout, it takes the CC lanes' switches from their old places
            // and nothing else.
            ++tally.earlierLayout;
            const Bytes again = saveData();
            if (!damage::sameValuesOutside(again, again.size() - 8 * kParams, after, valuesAt, kParams,
                                           ParamMap::kCCLaneSwitch,
                                           ParamMap::kCCLaneSwitch + ParamMap::kCCLaneSwitchBlock))
                tally.fault(what + ": read as the earlier layout, it changed more than the CC lane switches");
        } else if (saveData() != after) {
            tally.fault(what + ": its own class info does not restore to itself");
        }
        const std::pair<int, int> played = holdAChord();
        const bool shifted = damage::readShifted(d, target);
        tally.shifted += shifted;
        if ((played.first == 0 && !shifted) || played.second != 0)
            tally.fault(what + ": " + std::to_string(played.first) + " notes played, " +
                        std::to_string(played.second) + " still sounding");
        if (player->restore(userInfo) != noErr || saveData() != user)
            tally.fault(what + ": the user's class info does not come back");
    }
    CFRelease(userInfo);
    std::cout << GetParam().name << ": " << tally.summary(copies, seed) << "\n";
    for (const std::string& f : tally.faultsSeen)
        ADD_FAILURE() << f;
    EXPECT_EQ(tally.faults, 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, AURandomDamage, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
