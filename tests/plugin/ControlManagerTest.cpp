/*
 * Tests `ControlManager`, the registry of editor controls arranged as 4 key areas, each with 12
 * patterns of 17 lanes, and with steps numbered 0 to 31. The fixture fills it through
 * `EditorShapedRegistry` and keeps a map from parameter to controls, so `setParam` moves a
 * parameter and its controls together. Clipboards are `ByteChunk`s of normalized doubles in
 * registry order; pastes send only the values that change, which `RecordingHalvo` records through
 * `OnParamChange`. Further cases cover lookups by key and index, showing and hiding by level, step
 * ranges, and locks that mark parameters `mSkipOnRestore`.
 */
#include "ControlManager.h"
#include "CopyPasteManager.h"
#include "Halvo.h"
#include "IParam.h"
#include "ParamMap.h"
#include "support/EditorShapedRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace registry_shape;

namespace {

// Records every parameter that reaches the plug-in.
class RecordingHalvo : public Halvo {
public:
    // A plug-in built with a default instance info and the VST3 identity.
    RecordingHalvo() : Halvo(IPlugInstanceInfo(), kQuiloVST3Identity) {}
    void OnParamChange(int paramIdx) override {
        // Records the index before handing it on, so the list keeps every change in the order it
        // was sent.
        changes.push_back(paramIdx);
        Halvo::OnParamChange(paramIdx);
    }
    std::vector<int> changes;
};

// The parameters of a pattern's flagged entries in clipboard order, written out from the
// parameter map: pattern entries, then per lane its lane entries and step entries.
std::vector<int> patternParams(int t, int p) {
    // Each pattern has 3 + 32 + 7 = 42 pattern entries and 17 lanes of 2 + 32 + 32 = 66, so 42 +
    // 17 × 66 = 1164 parameters.
    std::vector<int> out;
    for (int base : {125, 173, 77})
        out.push_back(ParamMap::pattern(base, t, p));
    for (int s = 0; s < 32; ++s)
        out.push_back(ParamMap::step(1281, t, p, s));
    for (int base : {221, 417, 2817, 365, 317, 29, 269})
        out.push_back(ParamMap::pattern(base, t, p));
    for (int k = 0; k < 17; ++k) {
        out.push_back(ParamMap::lane(465, t, p, k));
        out.push_back(ParamMap::lane(17317, t, p, k));
        for (int s = 0; s < 32; ++s)
            out.push_back(ParamMap::laneSwitch(t, p, k, s));
        for (int s = 0; s < 32; ++s)
            out.push_back(ParamMap::laneValue(t, p, k, s));
    }
    return out;
}

// 12 patterns of 1164, then 9 key-area entries: 12 × 1164 + 9 = 13977, the count the clipboard
// test asserts.
std::vector<int> keyAreaParams(int t) {
    std::vector<int> out;
    for (int p = 0; p < 12; ++p)
        for (int idx : patternParams(t, p))
            out.push_back(idx);
    for (int base : {25, 18141, 17, 9, 13, 21, 5, 413, 17121})
        out.push_back(ParamMap::keyArea(base, t));
    return out;
}

std::vector<double> doubles(const ByteChunk& chunk) {
    // Reads as many whole doubles as fit; trailing bytes short of a double are ignored.
    std::vector<double> out(static_cast<std::size_t>(chunk.Size()) / sizeof(double));
    for (std::size_t i = 0; i < out.size(); ++i)
        chunk.Get(&out[i], static_cast<int>(i * sizeof(double)));
    return out;
}

// The inverse of `doubles`: each value is appended in order as one double.
ByteChunk chunkOf(const std::vector<double>& values) {
    ByteChunk chunk;
    for (double v : values)
        chunk.Put(&v);
    return chunk;
}

class ControlManagerTest : public ::testing::Test {
protected:
    // The constructor body runs after every member, `registry` included, is constructed, so
    // `registerAll` can fill it.
    ControlManagerTest() : shape(&plug) { shape.registerAll(registry); }

    double norm(int idx) const { return plug.GetParam(idx)->GetNormalized(); }
    // Sets a parameter as the plug-in would, its controls following.
    void setParam(int idx, double normalized) {
        plug.GetParam(idx)->SetNormalized(normalized);
        for (IControl* c : controlsOf(idx))
            c->SetValueFromPlug(norm(idx));
    }
    std::vector<IControl*> controlsOf(int idx) {
        std::vector<IControl*> out;
        auto range = byParam.equal_range(idx);
        for (auto it = range.first; it != range.second; ++it)
            out.push_back(it->second);
        return out;
    }
    // Scatters the values of the given parameters.
    void scatter(const std::vector<int>& params, unsigned seed) {
        // A fixed seed makes the scattered values the same on every run, so counts derived from
        // them are stable.
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        for (int idx : params)
            setParam(idx, value(random));
    }
    // Plain values of all parameters in index order, used to prove that nothing outside a target
    // changed.
    std::vector<double> snapshot() const {
        std::vector<double> out;
        for (int i = 0; i < plug.NParams(); ++i)
            out.push_back(plug.GetParam(i)->Value());
        return out;
    }
    // Counts entries that match `where` and whose control is hidden; `count` below counts matches
    // regardless of visibility.
    int hiddenCount(const std::function<bool(const Entry&)>& where) const {
        int n = 0;
        for (const Entry& e : shape.entries)
            if (where(e) && e.control->hidden) ++n;
        return n;
    }
    int count(const std::function<bool(const Entry&)>& where) const {
        int n = 0;
        for (const Entry& e : shape.entries)
            if (where(e)) ++n;
        return n;
    }

    RecordingHalvo plug;
    EditorShapedRegistry shape;
    ControlManager registry{&plug};
    // Built from `shape.entries` when the fixture is constructed; a parameter with several
    // controls has several entries.
    std::multimap<int, IControl*> byParam = [this] {
        std::multimap<int, IControl*> m;
        for (const Entry& e : shape.entries)
            m.emplace(e.control->ParamIdx(), e.control);
        return m;
    }();
};

// A registry with nothing registered still holds all 4 × 12 × 17 stores, each lane knowing its own
// number, all entry lists empty. Lookups outside the tree return null.
TEST(ControlManagerTreeTest, IsBuiltWholeAndEmpty) {
    ControlManager registry;
    for (int t = 0; t < 4; ++t) {
        KeyAreaControlStore* store = registry.getKeyAreaControlStore(t);
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(store->patterns.size(), 12u);
        EXPECT_TRUE(store->keyAreaEntries.empty());
        for (const PatternControl& p : store->patterns) {
            ASSERT_EQ(p.lanes.size(), 17u);
            EXPECT_TRUE(p.patternEntries.empty());
            for (int k = 0; k < 17; ++k) {
                EXPECT_EQ(p.lanes[static_cast<std::size_t>(k)].lane, k);
                EXPECT_TRUE(p.lanes[static_cast<std::size_t>(k)].laneEntries.empty());
            }
        }
    }
    // Key areas 4 and -1 are outside 0 to 3.
    EXPECT_EQ(registry.getKeyAreaControlStore(4), nullptr);
    EXPECT_EQ(registry.getKeyAreaControlStore(-1), nullptr);
    EXPECT_EQ(registry.getMIDILearnControl(0), nullptr);
    EXPECT_EQ(registry.getGlobalControl(0), nullptr);

    // A fresh clipboard manager marks its lane and step range as unset with -1, and the last
    // pattern looper's end starts at 0.
    CopyPasteManager clipboards(&registry);
    EXPECT_EQ(clipboards.laneOfLaneClipboard, -1);
    EXPECT_EQ(clipboards.firstStep, -1);
    EXPECT_EQ(clipboards.lastStep, -1);
    EXPECT_EQ(clipboards.patternLoopers[11][8].loopEnd, 0);
}

// Each case looks up a control; a `param` of -1 means the lookup must return null, otherwise the
// control found must be bound to that parameter.
TEST_F(ControlManagerTest, FindsEveryLevelByKeyAndRefusesIndicesOutOfRange) {
    ASSERT_EQ(shape.entries.size(), static_cast<std::size_t>(kEntries));
    struct Case {
        const char* what;
        IControl* found;
        int param; // -1: none
    };
    // The cases also cover out-of-range indices at every level, a second index for the single gate
    // entry, and a step key passed to the lane lookup; each of these must find nothing.
    const Case cases[] = {
        {"lane 3 switch 5", registry.getKeyAreaPatternDataControlByIndex(1, 1, 3, 30613, 5), 34458},
        {"CC lane 12 switch 5", registry.getKeyAreaPatternDataControlByIndex(1, 1, 12, 30613, 5), 47866},
        {"direction", registry.getKeyAreaPatternDataControl(1, 2, 4, 17317), ParamMap::lane(17317, 1, 2, 4)},
        {"CC step", registry.getKeyAreaPatternStepDataControl(0, 0, 12, 4), ParamMap::ccStep(0, 0, 3, 4)},
        {"gate step", registry.getKeyAreaPatternStepDataControl(3, 11, 3, 31),
         ParamMap::step(4792, 3, 11, 31)},
        {"gate", registry.getControlFromKeyArea(2, 5, 29), ParamMap::pattern(29, 2, 5)},
        {"swing", registry.getKeyAreaPatternControl(2, 5, 269), ParamMap::pattern(269, 2, 5)},
        {"step switch 7", registry.getKeyAreaPatternControl(2, 5, 1281, 7), ParamMap::step(1281, 2, 5, 7)},
        {"MIDI in channel", registry.getKeyAreaGlobalControl(3, 17096), 17099},
        {"scene step pattern", registry.getSceneControl(2, 17189, 3), 17189 + 32 + 3},
        {"learn slot 0", registry.getMIDILearnControl(0), 30478},
        {"learn slot 127", registry.getMIDILearnControl(127), 30478 + 127},
        {"global by parameter", registry.getGlobalControl(ParamMap::kScale), ParamMap::kScale},
        {"learn slot 128", registry.getMIDILearnControl(128), -1},
        {"learn slot -1", registry.getMIDILearnControl(-1), -1},
        {"no such global", registry.getGlobalControl(29), -1},
        {"switch 32", registry.getKeyAreaPatternDataControlByIndex(1, 1, 3, 30613, 32), -1},
        {"n -1", registry.getKeyAreaPatternDataControlByIndex(1, 1, 3, 30613, -1), -1},
        {"lane 17", registry.getKeyAreaPatternDataControlByIndex(1, 1, 17, 30613, 0), -1},
        {"lane -1", registry.getKeyAreaPatternDataControl(1, 1, -1, 465), -1},
        {"pattern 12", registry.getKeyAreaPatternControl(1, 12, 29), -1},
        {"pattern -1", registry.getControlFromKeyArea(1, -1, 29), -1},
        {"key area 4", registry.getKeyAreaPatternControl(4, 0, 29, 0), -1},
        {"key area -1", registry.getKeyAreaGlobalControl(-1, 17096), -1},
        {"step 32", registry.getKeyAreaPatternStepDataControl(0, 0, 3, 32), -1},
        {"step -1", registry.getKeyAreaPatternStepDataControl(0, 0, 3, -1), -1},
        {"scene n 16", registry.getSceneControl(0, 17189, 16), -1},
        {"scene key area 4", registry.getSceneControl(4, 17189, 0), -1},
        {"gate n 1", registry.getKeyAreaPatternControl(0, 0, 29, 1), -1},
        {"step key is no lane key", registry.getKeyAreaPatternDataControl(0, 0, 3, 4792), -1},
    };
    // `ASSERT_NE` stops the test before a null control could be dereferenced.
    for (const Case& c : cases) {
        if (c.param < 0) {
            EXPECT_EQ(c.found, nullptr) << c.what;
        } else {
            ASSERT_NE(c.found, nullptr) << c.what;
            EXPECT_EQ(c.found->ParamIdx(), c.param) << c.what;
        }
    }
}

// Copies lane 12, pattern 1 and the whole of key area 1 after scattering its values. It checks the
// sizes and that each copy is the matching slice of the key-area copy, in registry order.
TEST_F(ControlManagerTest, ClipboardsHoldTheFlaggedValuesInRegistryOrder) {
    const std::vector<int> expected = keyAreaParams(1);
    ASSERT_EQ(expected.size(), 13977u);
    scatter(expected, 7);

    ByteChunk lane, pattern, keyArea;
    registry.copyPatternStepData(1, 1, 12, &lane);
    registry.copyPattern(1, 1, &pattern);
    registry.copyKeyArea(1, &keyArea);
    // 66 × 8 = 528 bytes for a lane, 1164 × 8 = 9312 for a pattern, and 13977 × 8 = 111816 for a
    // key area.
    EXPECT_EQ(lane.Size(), 528);
    EXPECT_EQ(pattern.Size(), 9312);
    EXPECT_EQ(keyArea.Size(), 111816);

    const std::vector<double> values = doubles(keyArea);
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], norm(expected[i])) << "value " << i << ", parameter " << expected[i];
    const std::vector<double> patternValues = doubles(pattern);
    // Pattern 1 is the second block of 1164 values in the key-area copy, from index 1164 to 2328.
    EXPECT_EQ(patternValues, std::vector<double>(values.begin() + 1164, values.begin() + 2328));
    // Lane 12 sits after the pattern entries and lanes 0 to 11 of pattern 1.
    EXPECT_EQ(doubles(lane), std::vector<double>(values.begin() + 1164 + 42 + 12 * 66,
                                                 values.begin() + 1164 + 42 + 13 * 66));

    // Copies append.
    registry.copyPatternStepData(1, 1, 12, &lane);
    // The second copy appends to the lane chunk, doubling it from 528 to 1056 bytes.
    EXPECT_EQ(lane.Size(), 1056);
}

// Pastes pattern 1 of key area 1 over pattern 5 of key area 2. Every target value must then equal
// its source, each differing value must be sent exactly once, and no other parameter may change.
TEST_F(ControlManagerTest, PastingAPatternSendsEachChangedValueOnceAndTouchesOnlyTheTarget) {
    const std::vector<int> source = patternParams(1, 1);
    const std::vector<int> target = patternParams(2, 5);
    scatter(source, 1);
    scatter(target, 2);
    // Every third target value already equals the source's: it must not be sent.
    for (std::size_t i = 0; i < target.size(); i += 3)
        setParam(target[i], norm(source[i]));

    // The copy is taken after the equal values are set, so it reflects the final source.
    ByteChunk clipboard;
    registry.copyPattern(1, 1, &clipboard);
    // The expected changes are exactly the target parameters whose normalized values differ from
    // the source's.
    std::multiset<int> expectedChanges;
    for (std::size_t i = 0; i < target.size(); ++i)
        if (norm(target[i]) != norm(source[i])) expectedChanges.insert(target[i]);
    // Checks that the scatter produced a useful mix: over 400 changes, and fewer than 776 (two
    // thirds of 1164), since every third value already matches.
    ASSERT_GT(expectedChanges.size(), 400u);
    ASSERT_LT(expectedChanges.size(), target.size() * 2 / 3);

    const std::vector<double> before = snapshot();
    plug.changes.clear();
    // The snapshot and the cleared change list are taken just before the paste, so both measure
    // only the paste.
    registry.pastePattern(2, 5, &clipboard);

    for (std::size_t i = 0; i < target.size(); ++i)
        ASSERT_EQ(norm(target[i]), norm(source[i])) << "parameter " << target[i];
    EXPECT_EQ(std::multiset<int>(plug.changes.begin(), plug.changes.end()), expectedChanges);
    const std::set<int> inTarget(target.begin(), target.end());
    const std::vector<double> after = snapshot();
    // Every parameter outside the target must hold exactly its earlier value.
    for (int i = 0; i < plug.NParams(); ++i) {
        if (inTarget.count(i)) continue;
        ASSERT_EQ(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)])
            << "parameter " << i;
    }
}

// Copies key area 0 onto key area 3 after setting differing MIDI input channels and on/off
// switches. Those two are not flagged, so key area 3 keeps its own while every flagged value
// follows the source.
TEST_F(ControlManagerTest, PastingAKeyAreaSkipsItsUnflaggedEntries) {
    scatter(keyAreaParams(0), 3);
    scatter(keyAreaParams(3), 4);
    // The channels and switches differ between the two key areas, so a copied value would show.
    setParam(ParamMap::keyArea(ParamMap::kMidiInChannel, 0), 0.2);
    setParam(ParamMap::keyArea(ParamMap::kMidiInChannel, 3), 0.8);
    setParam(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, 0), 0.0);
    setParam(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, 3), 1.0);
    const double channel = norm(ParamMap::keyArea(ParamMap::kMidiInChannel, 3));

    ByteChunk clipboard;
    registry.copyKeyArea(0, &clipboard);
    registry.pasteKeyArea(3, &clipboard);

    const std::vector<int> from = keyAreaParams(0), to = keyAreaParams(3);
    for (std::size_t i = 0; i < to.size(); ++i)
        ASSERT_EQ(norm(to[i]), norm(from[i])) << "parameter " << to[i];
    // `keyAreaParams` leaves out these two entries, so the loop above does not check them; these
    // lines do.
    EXPECT_EQ(norm(ParamMap::keyArea(ParamMap::kMidiInChannel, 3)), channel);
    EXPECT_EQ(norm(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, 3)), 1.0);
}

// Hides key area 1, then shows one of its patterns at lane or pattern level. Hidden counts checked
// after each call show which entries each call reaches; out-of-range calls must change nothing.
TEST_F(ControlManagerTest, ShowsAndHidesByLevel) {
    auto inPattern = [](int t, int p) {
        return [t, p](const Entry& e) { return e.keyArea == t && e.pattern == p; };
    };
    auto ofKeyArea = [](int t) {
        return [t](const Entry& e) {
            return e.keyArea == t && (e.level == Level::kKeyArea || e.level == Level::kScene);
        };
    };
    auto lane = [](int t, int p, int k) {
        return [t, p, k](const Entry& e) { return e.keyArea == t && e.pattern == p && e.lane == k; };
    };
    auto patternEntries = [](int t, int p) {
        return
            [t, p](const Entry& e) { return e.level == Level::kPattern && e.keyArea == t && e.pattern == p; };
    };
    auto all = [](const Entry&) { return true; };

    // 14032 entries belong to key area 1, and hiding it hides all of them and nothing else.
    registry.hideKeyAreaControls(1);
    EXPECT_EQ(hiddenCount(all), 14032);
    EXPECT_EQ(hiddenCount([](const Entry& e) { return e.keyArea == 1; }), 14032);
    // Key areas 4 and -1 are outside 0 to 3, so these calls leave the count unchanged.
    registry.hideKeyAreaControls(4);
    registry.hideKeyAreaControls(-1);
    EXPECT_EQ(hiddenCount(all), 14032);

    // Shows pattern 2 with lane 4: its pattern entries, the key area's key-area and scene entries,
    // and lane 4 become visible, while the other 16 lanes of 66 stay hidden.
    registry.showKeyAreaPatternControls(1, 2, true, 4);
    EXPECT_EQ(hiddenCount(patternEntries(1, 2)), 0);
    EXPECT_EQ(hiddenCount(ofKeyArea(1)), 0);
    EXPECT_EQ(hiddenCount(lane(1, 2, 4)), 0);
    EXPECT_EQ(hiddenCount(inPattern(1, 2)), 16 * 66);
    // Pattern 3 was not shown, so all of its 1164 entries stay hidden.
    EXPECT_EQ(hiddenCount(inPattern(1, 3)), 1164);

    // With lane -1, no lane is shown, so all 17 × 66 = 1122 lane entries of the pattern are
    // hidden, while its pattern entries stay shown.
    registry.showKeyAreaPatternControls(1, 2, true, -1);
    EXPECT_EQ(hiddenCount(inPattern(1, 2)), 17 * 66);
    EXPECT_EQ(hiddenCount(patternEntries(1, 2)), 0);

    // Afterwards 34 of lane 4's 66 entries are hidden, and the 32 with key 30613 are the shown
    // ones.
    registry.hideKeyAreaPatternDataControlByParamIdx(1, 2, 4, false, 30613);
    EXPECT_EQ(hiddenCount(lane(1, 2, 4)), 34);
    EXPECT_EQ(count([](const Entry& e) {
                  return e.keyArea == 1 && e.pattern == 2 && e.lane == 4 && e.key == 30613 &&
                         !e.control->hidden;
              }),
              32);
    // Afterwards all 66 entries of lane 4 are shown again.
    registry.hideKeyAreaPatternDataControls(1, 2, 4, false);
    EXPECT_EQ(hiddenCount(lane(1, 2, 4)), 0);

    // With `false` the whole pattern, 1164 entries, ends hidden, and 64 of the key area's key-area
    // and scene entries are hidden too.
    registry.showKeyAreaPatternControls(1, 2, false, 4);
    EXPECT_EQ(hiddenCount(inPattern(1, 2)), 1164);
    EXPECT_EQ(hiddenCount(ofKeyArea(1)), 64);

    // The count before out-of-range pattern, key-area, lane and pattern indices, which must leave
    // it unchanged.
    const int hidden = hiddenCount(all);
    registry.showKeyAreaPatternControls(1, 12, true, 0);
    registry.showKeyAreaPatternControls(-1, 0, true, 0);
    registry.hideKeyAreaPatternDataControls(1, 2, 17, false);
    registry.hideKeyAreaPatternDataControlByParamIdx(1, -1, 4, false, 30613);
    EXPECT_EQ(hiddenCount(all), hidden);
}

// Locks the gates so that a restore flagged to skip keeps their current values, while other
// parameters such as swing are still restored. A restore not flagged to skip brings the stored
// gates back, and unlocking or locking a single pattern clears or sets exactly the flags expected.
TEST_F(ControlManagerTest, LockedGatesKeepTheirValuesOnlyThroughASkippingRestore) {
    auto gates = [] {
        std::vector<int> out;
        for (int t = 0; t < 4; ++t)
            for (int p = 0; p < 12; ++p)
                out.push_back(ParamMap::pattern(ParamMap::kGate, t, p));
        return out;
    }();
    const int swing = ParamMap::pattern(ParamMap::kSwing, 2, 7);
    // All 48 gates and one swing are set to 0.25 before serializing, then to 0.75, so stored and
    // current values differ.
    for (int idx : gates)
        plug.GetParam(idx)->SetNormalized(0.25);
    plug.GetParam(swing)->SetNormalized(0.25);
    const double gateStored = norm(gates[0]), swingStored = norm(swing);
    ByteChunk chunk;
    ASSERT_TRUE(plug.SerializeState(&chunk));
    for (int idx : gates)
        plug.GetParam(idx)->SetNormalized(0.75);
    plug.GetParam(swing)->SetNormalized(0.75);
    const double gateNow = norm(gates[0]);
    ASSERT_NE(gateNow, gateStored);
    ASSERT_NE(norm(swing), swingStored);

    // The lock's switch is on as well: a restore pushes every parameter, the switches included,
    // and so applies the locks again from them.
    plug.GetParam(ParamMap::kLockGate)->SetNormalized(1.0);
    // Parameters 29 to 76 are the 48 gate parameters; the other five flagged indices must be set
    // as well, and no others.
    registry.lockAllControls(ParamMap::kGate, true);
    for (int i = 0; i < plug.NParams(); ++i)
        ASSERT_EQ(plug.GetParam(i)->mSkipOnRestore, (i >= 29 && i <= 76) || (i >= 18168 && i <= 18172))
            << "parameter " << i;

    // The third argument `true` makes the restore honour `mSkipOnRestore`: the gates keep 0.75 and
    // the swing returns to its stored value.
    EXPECT_GT(plug.UnserializeState(&chunk, 0, true), 0);
    for (int idx : gates)
        EXPECT_EQ(norm(idx), gateNow) << "parameter " << idx;
    EXPECT_EQ(norm(swing), swingStored);

    // With `false` the flags are ignored and the gates return to their stored value.
    EXPECT_GT(plug.UnserializeState(&chunk, 0, false), 0);
    for (int idx : gates)
        EXPECT_EQ(norm(idx), gateStored) << "parameter " << idx;

    registry.lockAllControls(ParamMap::kGate, false);
    for (int idx : gates)
        EXPECT_FALSE(plug.GetParam(idx)->mSkipOnRestore);

    // Only key area 2, pattern 7 gets flagged, and all other swings stay clear.
    registry.lockControl(2, 7, ParamMap::kSwing, true);
    for (int t = 0; t < 4; ++t)
        for (int p = 0; p < 12; ++p)
            EXPECT_EQ(plug.GetParam(ParamMap::pattern(ParamMap::kSwing, t, p))->mSkipOnRestore,
                      t == 2 && p == 7);
    // Unlocking with key area 4 or pattern 12 is out of range, so swing (2, 7) stays locked.
    registry.lockControl(4, 7, ParamMap::kSwing, false);
    registry.lockControl(2, 12, ParamMap::kSwing, false);
    EXPECT_TRUE(plug.GetParam(swing)->mSkipOnRestore);
}

// With no controls registered, locking still reaches the parameters of five bases through
// `ParamMap::pattern` in all 48 patterns; bases 1281 and 221 reach none.
TEST(ControlManagerLockTest, WithoutAnEditorTheFiveLockBasesReachTheirParameters) {
    RecordingHalvo plug;
    ControlManager registry(&plug);
    struct Case {
        int key;
        bool reaches;
    };
    for (const Case& c : {Case{29, true}, Case{269, true}, Case{317, true}, Case{365, true}, Case{125, true},
                          Case{1281, false}, Case{221, false}}) {
        // Each base is locked, checked in every pattern, then unlocked, so one case's flags never
        // leak into the next.
        registry.lockAllControls(c.key, true);
        for (int t = 0; t < 4; ++t)
            for (int p = 0; p < 12; ++p)
                EXPECT_EQ(plug.GetParam(ParamMap::pattern(c.key, t, p))->mSkipOnRestore, c.reaches) << c.key;
        registry.lockAllControls(c.key, false);
        // Unlocking clears the flags again, checked at the last key area and pattern.
        EXPECT_FALSE(plug.GetParam(ParamMap::pattern(c.key, 3, 11))->mSkipOnRestore) << c.key;
    }
}

// Copies and pastes step ranges within lane 3 of pattern 4. Out-of-range bounds are clamped to
// steps 0 to 31, reversed or empty ranges do nothing, and the next lane must stay untouched.
TEST_F(ControlManagerTest, StepRangesAreLimitedToTheLane) {
    const int t = 0, p = 4, k = 3;
    std::vector<int> steps;
    for (int s = 0; s < 32; ++s)
        steps.push_back(ParamMap::laneValue(t, p, k, s));
    // s / 40 gives each of the 32 steps a distinct value below 1.
    for (int s = 0; s < 32; ++s)
        setParam(steps[static_cast<std::size_t>(s)], s / 40.0);
    auto values = [&] {
        std::vector<double> out;
        for (int idx : steps)
            out.push_back(norm(idx));
        return out;
    };
    const std::vector<double> original = values();
    ASSERT_NE(original[3], original[4]);
    // Step 5 of the next lane, read before the edits, to prove none of them spill over.
    const int neighbour = ParamMap::laneValue(t, p, k + 1, 5);
    const double neighbourValue = norm(neighbour);

    struct CopyCase {
        int first, last;
        std::size_t count;
        int firstStep;
    };
    // Each case gives first, last, the expected count and the step the copied values start at.
    // 3..5 copies 3 values; a reversed range copies none; -4..40 is clamped to all 32; and 40..50
    // is clamped to step 31 alone.
    for (const CopyCase& c : {CopyCase{3, 5, 3, 3}, CopyCase{5, 3, 0, 0}, CopyCase{-4, 40, 32, 0},
                              CopyCase{31, 31, 1, 31}, CopyCase{40, 50, 1, 31}}) {
        ByteChunk chunk;
        registry.copyPatternStepDataArea(t, p, k, &chunk, c.first, c.last);
        const std::vector<double> got = doubles(chunk);
        ASSERT_EQ(got.size(), c.count) << c.first << ".." << c.last;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], original[static_cast<std::size_t>(c.firstStep) + i]);
    }

    // First 30, count 8: steps 30 and 31 from the clipboard's first two doubles.
    ByteChunk clipboard;
    // The clipboard holds the 8 values of steps 2 to 9.
    registry.copyPatternStepDataArea(t, p, k, &clipboard, 2, 9);
    // Arguments are count 8, then first step 30; only steps 30 and 31 exist from there, so they
    // take the clipboard's first two values.
    registry.pastePatternStepDataArea(t, p, k, &clipboard, 8, 30);
    std::vector<double> want = original;
    want[30] = original[2];
    want[31] = original[3];
    EXPECT_EQ(values(), want);

    // Nothing for a count of 0, a negative count or first out of range.
    registry.pastePatternStepDataArea(t, p, k, &clipboard, 0, 0);
    // A negative count, first step -1 and first step 32 are each refused, like the count of 0
    // above.
    registry.pastePatternStepDataArea(t, p, k, &clipboard, -3, 0);
    registry.pastePatternStepDataArea(t, p, k, &clipboard, 8, -1);
    registry.pastePatternStepDataArea(t, p, k, &clipboard, 8, 32);
    EXPECT_EQ(values(), want);
    // A count beyond the clipboard stops where it runs out.
    registry.pastePatternStepDataArea(t, p, k, &clipboard, 20, 10);
    // Count 20 from step 10 runs out after the clipboard's 8 values, so steps 10 to 17 take the
    // values of steps 2 to 9.
    for (int s = 10; s < 18; ++s)
        want[static_cast<std::size_t>(s)] = original[static_cast<std::size_t>(s - 8)];
    EXPECT_EQ(values(), want);

    // Step 3 into 5..8; 4 and 9 keep their own.
    setParam(steps[3], 0.9);
    const double three = norm(steps[3]);
    // Copies step 3 into steps 5 to 8; the end bound 9 is excluded.
    registry.copyPatternStepToArea(t, p, k, 3, 5, 9);
    for (int s = 5; s < 9; ++s)
        want[static_cast<std::size_t>(s)] = three;
    want[3] = three;
    EXPECT_EQ(values(), want);
    // Reversed, empty and out-of-range areas change nothing; limits hold at 0 and 32.
    registry.copyPatternStepToArea(t, p, k, 3, 9, 5);
    // A reversed area, an empty one, and source steps -1 and 32 leave every value as it was.
    registry.copyPatternStepToArea(t, p, k, 3, 6, 6);
    registry.copyPatternStepToArea(t, p, k, -1, 0, 32);
    registry.copyPatternStepToArea(t, p, k, 32, 0, 32);
    EXPECT_EQ(values(), want);
    // The end bound 99 is clamped, so steps 28 to 31 take step 3's value.
    registry.copyPatternStepToArea(t, p, k, 3, 28, 99);
    for (int s = 28; s < 32; ++s)
        want[static_cast<std::size_t>(s)] = three;
    EXPECT_EQ(values(), want);

    // Copies step 0 into every step of the lane.
    registry.copyPatternStepToAll(t, p, k, 0);
    EXPECT_EQ(values(), std::vector<double>(32, original[0]));
    // The neighbouring lane is untouched.
    EXPECT_EQ(norm(neighbour), neighbourValue);
}

// Pastes from an empty clipboard, and copies and pastes with out-of-range indices, must change no
// parameter and append nothing. A short clipboard fills only as many flagged entries as it holds
// whole doubles for.
TEST_F(ControlManagerTest, PastesStopAtTheEndOfTheClipboardAndRefuseBadIndices) {
    const std::vector<int> target = patternParams(0, 2);
    scatter(target, 5);
    const std::vector<double> before = snapshot();
    auto unchanged = [&] { return snapshot() == before; };

    // An empty chunk gives no values, so none of the three pastes writes anything.
    ByteChunk empty;
    registry.pastePattern(0, 2, &empty);
    registry.pasteKeyArea(0, &empty);
    registry.pastePatternStepData(0, 2, 0, &empty);
    EXPECT_TRUE(unchanged());

    // A full pattern's worth of 0.5 values, which would show at once if any refused call wrote
    // them.
    const ByteChunk whole = chunkOf(std::vector<double>(1164, 0.5));
    registry.pastePattern(-1, 2, &whole);
    registry.pastePattern(4, 2, &whole);
    registry.pastePattern(0, 12, &whole);
    registry.pasteKeyArea(-1, &whole);
    registry.pastePatternStepData(0, 2, 17, &whole);
    registry.pastePatternStepData(0, 2, -1, &whole);
    registry.pastePatternStepDataArea(0, -1, 0, &whole, 4, 0);
    registry.copyPatternStepToAll(0, 2, -1, 0);
    registry.copyPatternStepToAll(0, 2, 0, 32);
    EXPECT_TRUE(unchanged());
    // Each copy below has an out-of-range index, so the chunk must stay at zero bytes.
    ByteChunk copied;
    registry.copyPattern(-1, 0, &copied);
    registry.copyKeyArea(4, &copied);
    registry.copyPatternStepData(0, 12, 0, &copied);
    registry.copyPatternStepDataArea(0, 0, -1, &copied, 0, 31);
    EXPECT_EQ(copied.Size(), 0);

    // Five values: the first five flagged entries take them, the rest keep their own; a torn
    // last value is not read.
    ByteChunk five = chunkOf({0.0, 1.0, 0.0, 1.0, 0.0});
    // Three stray bytes after the five doubles make an incomplete sixth value, which must not be
    // read.
    const unsigned char torn[3] = {1, 2, 3};
    five.PutBytes(torn, 3);
    registry.pastePattern(0, 2, &five);
    for (std::size_t i = 0; i < target.size(); ++i) {
        const int idx = target[i];
        // A tolerance is used because a value goes through its parameter and comes back
        // normalized.
        if (i < 5)
            EXPECT_NEAR(norm(idx), i % 2 ? 1.0 : 0.0, 1e-9) << "parameter " << idx;
        else
            ASSERT_EQ(plug.GetParam(idx)->Value(), before[static_cast<std::size_t>(idx)])
                << "parameter " << idx;
    }
}

// `pastePatternToAll` copies the clipboard pattern into every pattern of a key area, except the
// source pattern when pasting into the source's own key area.
TEST_F(ControlManagerTest, PastingAPatternToAllSkipsOnlyItsSource) {
    CopyPasteManager clipboards(&registry);
    // Nothing has been copied yet, so this must change nothing.
    clipboards.pastePatternToAll(1); // empty: nothing
    scatter(patternParams(1, 3), 6);
    // The copy and its source pattern and key area are set by hand, as the manager's own copy step
    // would.
    registry.copyPattern(1, 3, &clipboards.patternClipboard);
    clipboards.patternSource = 3;
    clipboards.patternSourceKeyArea = 1;
    // All other gates in key areas 1 and 2 are moved to the far side of 0.5 from the source's
    // gate, so each paste must send them.
    const double gate = norm(ParamMap::pattern(ParamMap::kGate, 1, 3));
    for (int t : {1, 2})
        for (int p = 0; p < 12; ++p)
            if (!(t == 1 && p == 3))
                setParam(ParamMap::pattern(ParamMap::kGate, t, p), gate > 0.5 ? 0.0 : 1.0);

    struct Case {
        int keyArea;
        int changes;
    };
    // Key area 1 sends 11 gate changes because pattern 3 is its source; key area 2 sends all 12;
    // key areas 4 and -1 are refused and send none.
    for (const Case& c : {Case{1, 11}, Case{2, 12}, Case{4, 0}, Case{-1, 0}}) {
        plug.changes.clear();
        clipboards.pastePatternToAll(c.keyArea);
        int gatesSent = 0;
        // Gate parameters occupy `kGate` to `kGate` + 47, one for each of the 48 patterns.
        for (int idx : plug.changes)
            if (idx >= ParamMap::kGate && idx < ParamMap::kGate + 48) ++gatesSent;
        EXPECT_EQ(gatesSent, c.changes) << "key area " << c.keyArea;
        // After a paste into a valid key area, every gate in it equals the source's.
        if (c.keyArea < 0 || c.keyArea > 3) continue;
        for (int p = 0; p < 12; ++p)
            EXPECT_EQ(norm(ParamMap::pattern(ParamMap::kGate, c.keyArea, p)), gate) << p;
    }
}

} // namespace
