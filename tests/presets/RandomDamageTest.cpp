// Preset files damaged at random, one damage a copy, chosen from the preset boxes' menus while a
// user's state is in effect: a main preset compressed (".k2z") and plain (".k2"), and a
// chord-memory preset (".cmb"). Every answer tells the truth: a refused file ("Preset could not
// be loaded") changes nothing (the state saved next is the user's, byte for byte, and both boxes
// and the preset texts stay); an applied one leaves every parameter a finite value within its
// range, its own save restores to itself, a held chord plays and ends, and the user's state then
// comes back whole.
//
// CI runs kCopies copies from kSeed; QUILO_DAMAGE_COPIES and QUILO_DAMAGE_SEED set a long run.
#include "ChordMemory.h"
#include "FileResource.h"
#include "Halvo.h"
#include "IPopupMenu.h"
#include "ParamMap.h"
#include "PresetBoxes.h"
#include "PresetFile.h"
#include "PresetLoader.h"
#include "PresetUtil.h"
#include "QuiloIdentity.h"
#include "SupportFolder.h"
#include "support/RandomDamage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using damage::Bytes;

constexpr long kCopies = 240;
constexpr std::uint64_t kSeed = 5203;
// The version of the state chunk Quilo writes.
constexpr int kStateVersion = 5;
constexpr const char* kNotLoaded = "Preset could not be loaded";

const std::string kSourcePreset = "presets/User/2 lead/Source.k2z";
const std::string kPlainPreset = "presets/User/2 lead/Source plain.k2";
const std::string kChordPreset = "presets/chordmemory/User/Source chords.cmb";

Bytes asBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string asString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

Bytes serialized(Halvo& plug) {
    ByteChunk chunk;
    EXPECT_TRUE(plug.SerializeState(&chunk));
    return Bytes(chunk.Data(), chunk.Data() + chunk.Size());
}

bool restore(Halvo& plug, const Bytes& state) {
    ByteChunk chunk;
    chunk.PutBytes(state.data(), static_cast<int>(state.size()));
    return plug.UnserializeState(&chunk, 0, false) > 0;
}

void hostSets(Halvo& plug, int index, double value) {
    IParam* p = plug.GetParam(index);
    p->SetNormalized(p->GetNormalized(value));
    plug.OnParamChange(index);
}

// The menu item whose file is root + relative.
IPopupMenuItem* itemOf(PresetUtil* util, const std::string& relative) {
    for (IPopupMenuItem* item : util->getMainMenu()->GetDataItems())
        if (item->GetData() && item->GetData() == testsupport::root() + relative) return item;
    return nullptr;
}

// C3 E3 G3 on channel 1 held for a bar at 120 BPM and let go for a bar, then the transport
// stops: the note-ons heard and the notes still sounding.
std::pair<int, int> holdAChord(Halvo& plug) {
    plug.sent.clear();
    plug.transport.mTempo = 120.0;
    plug.transport.mTransportIsRunning = true;
    auto blocks = [&plug](int n) {
        for (int i = 0; i < n; ++i)
            plug.runBlock(512);
    };
    for (int key : {48, 52, 55})
        plug.midiIn.push_back(IMidiMsg(0, 0x90, static_cast<uint8_t>(key), 100));
    blocks(188);
    for (int key : {48, 52, 55})
        plug.midiIn.push_back(IMidiMsg(0, 0x80, static_cast<uint8_t>(key), 0));
    blocks(188);
    plug.transport.mTransportIsRunning = false;
    blocks(8);
    int noteOns = 0;
    std::map<int, int> sounding;
    for (const IMidiMsg& m : plug.sent) {
        const int kind = m.mStatus & 0xF0, note = (m.mStatus & 0x0F) << 8 | m.mData1;
        if (kind == 0x90 && m.mData2 > 0) {
            ++noteOns;
            ++sounding[note];
        } else if (kind == 0x80 || kind == 0x90) {
            sounding[note] = 0;
        }
    }
    int still = 0;
    for (const auto& entry : sounding)
        still += entry.second;
    plug.sent.clear();
    return {noteOns, still};
}

class PresetRandomDamage : public SupportFolderTest {};

TEST_F(PresetRandomDamage, EveryAnswerTellsTheTruth) {
    // The presets, saved earlier by another instance: chords with keys, a louder volume, texts.
    {
        Halvo author(IPlugInstanceInfo(), kQuiloVST3Identity);
        ChordMemory& chords = *author.getEngine().chordMemory;
        chords.setChordBaseKey(0, 48);
        for (int key : {0, 4, 7})
            chords.enableKeyInChord(0, key, true);
        for (int key : {2, 5})
            chords.enableKeyInChord(3, key, true);
        hostSets(author, ParamMap::kGlobalVolume, 100.0);
        // Values a fresh instance holds below their range are limited by one restore, as the
        // preset's load will limit them.
        ASSERT_TRUE(restore(author, serialized(author)));
        ASSERT_TRUE(author.savePreset("Source", "source author", "source words", "source use", 1));
        ASSERT_TRUE(author.saveCMPreset("Source chords"));
    }
    std::string content;
    {
        std::string path = testsupport::root() + kSourcePreset;
        ByteChunk chunk;
        ASSERT_TRUE(FileResource().decompress_one_file(&path, 0, &chunk));
        content.assign(reinterpret_cast<const char*>(chunk.Data()), static_cast<size_t>(chunk.Size()));
    }
    testsupport::writeFile(kPlainPreset, content);
    const Bytes source = asBytes(content);
    const Bytes chordSource = asBytes(testsupport::readFile(kChordPreset));

    // The user's instance, which lists them, with a state, preset texts and names of its own, and
    // boxes that show other names than the state holds: the main box a saved name as cleaned
    // (the preset text keeps it as typed), the chord-memory box the last preset chosen, since
    // the state restored afterwards names none.
    Halvo plug(IPlugInstanceInfo(), kQuiloVST3Identity);
    hostSets(plug, ParamMap::kGlobalVolume, 31.75);
    hostSets(plug, ParamMap::kGate, 60.0);
    const Bytes withoutChordName = serialized(plug);
    ASSERT_TRUE(plug.saveCMPreset("User's chords"));
    ASSERT_TRUE(restore(plug, withoutChordName));
    ASSERT_TRUE(plug.savePreset("User's preset: take 2", "user", "user words", "user use", 0));
    const Bytes user = serialized(plug);
    MainPresetBox* mainBox = plug.getMainPresetBox();
    ChordMemoryPresetBox* chordBox = plug.getChordMemoryPresetBox();
    ASSERT_EQ(mainBox->getShownName(), "Users preset take 2");
    ASSERT_STREQ(plug.presetName, "User's preset: take 2");
    ASSERT_EQ(chordBox->getShownName(), "User's chords");
    ASSERT_STREQ(plug.chordMemoryPresetName, "");

    struct File {
        const char* name;
        std::string relative;
        const Bytes& bytes;
        damage::Target target;
        PresetUtil* util;
        bool compressed;
    };
    const size_t kParams = static_cast<size_t>(plug.NParams());
    const File files[] = {
        {".k2z", kSourcePreset, source, damage::stateTarget(source, PresetFile::kHeaderSize, kParams),
         mainBox->getUtil(), true},
        {".k2", kPlainPreset, source, damage::stateTarget(source, PresetFile::kHeaderSize, kParams),
         mainBox->getUtil(), false},
        {".cmb", kChordPreset, chordSource, damage::chordPresetTarget(chordSource), chordBox->getUtil(),
         false},
    };
    for (const File& f : files)
        ASSERT_NE(nullptr, itemOf(f.util, f.relative)) << f.name;
    ASSERT_EQ(files[0].target.valuesEnd, source.size());

    const long copies = damage::copies(kCopies);
    const std::uint64_t seed = damage::seed(kSeed);
    damage::Tally tally;
    for (long copy = 0; copy < copies && tally.faults < damage::kFaultsShown; ++copy) {
        // Every kind of damage meets every kind of file.
        const File& f = files[(copy / damage::kKinds) % 3];
        damage::Generator generator(seed, static_cast<std::uint64_t>(copy));
        Bytes damaged = f.bytes;
        const damage::Damage d = damage::damageOnce(damaged, f.target, damage::kindOf(copy), generator);
        const std::string what = std::string(f.name) + " " + damage::describe(copy, d);
        if (f.compressed)
            testsupport::writeGzip(testsupport::root() + f.relative, asString(damaged));
        else
            testsupport::writeFile(f.relative, asString(damaged));
        // What the boxes show before the choice: a restore of the user's state leaves the
        // chord-memory box as it was.
        const std::string shownMain = mainBox->getShownName(), shownChords = chordBox->getShownName();
        plug.setStausbarText(Halvo::kWelcomeText);
        f.util->setCurrentIndex(itemOf(f.util, f.relative), true);
        plug.getPresetLoader()->waitUntilIdle();

        const Bytes after = serialized(plug);
        if (plug.getStatusText() == kNotLoaded) {
            ++tally.refused;
            if (after != user) tally.fault(what + ": refused, but the state changed");
            if (mainBox->getShownName() != shownMain || chordBox->getShownName() != shownChords)
                tally.fault(what + ": refused, but a box shows " + mainBox->getShownName() + " / " +
                            chordBox->getShownName());
            continue;
        }
        ++tally.applied;
        for (int i = 0; i < plug.NParams(); ++i) {
            const IParam* p = plug.GetParam(i);
            if (!std::isfinite(p->Value()) || p->Value() < p->GetMin() || p->Value() > p->GetMax()) {
                tally.fault(what + ": parameter " + std::to_string(i) + " holds " + damage::text(p->Value()));
                break;
            }
        }
        const size_t valuesAt = after.size() - 8 * kParams;
        // A main preset holds a state; a chord preset has no parameter values.
        if (f.util == mainBox->getUtil())
            damage::checkReadAsSaved(tally, what, after, valuesAt, source, kParams, d, f.target);
        if (!restore(plug, after)) {
            tally.fault(what + ": its own save is refused");
        } else if (ParamMap::usesOldLaneSwitchLayout(kStateVersion, after.data() + valuesAt,
                                                     static_cast<int>(kParams))) {
            // Read as the earlier layout, it takes the CC lanes' switches from their old places
            // and nothing else.
            ++tally.earlierLayout;
            const Bytes again = serialized(plug);
            if (!damage::sameValuesOutside(again, again.size() - 8 * kParams, after, valuesAt, kParams,
                                           ParamMap::kCCLaneSwitch,
                                           ParamMap::kCCLaneSwitch + ParamMap::kCCLaneSwitchBlock))
                tally.fault(what + ": read as the earlier layout, it changed more than the CC lane switches");
        } else if (serialized(plug) != after) {
            tally.fault(what + ": its own save does not restore to itself");
        }
        const std::pair<int, int> played = holdAChord(plug);
        const bool shifted = damage::readShifted(d, f.target);
        tally.shifted += shifted;
        if ((played.first == 0 && !shifted) || played.second != 0)
            tally.fault(what + ": " + std::to_string(played.first) + " notes played, " +
                        std::to_string(played.second) + " still sounding");
        if (!restore(plug, user) || serialized(plug) != user)
            tally.fault(what + ": the user's state does not come back");
    }
    std::cout << "presets: " << tally.summary(copies, seed) << "\n";
    for (const std::string& f : tally.faultsSeen)
        ADD_FAILURE() << f;
    EXPECT_EQ(tally.faults, 0);
}

} // namespace
