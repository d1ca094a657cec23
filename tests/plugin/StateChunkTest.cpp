// The state chunk: what a save writes byte for byte, what a restore gives back, how blocks of
// versions 0 to 4 convert, the CC lanes' switches of the earlier layout, and chunks from a host
// that are cut or changed.
#include "ChordMemory.h"
#include "HalvoHarness.h"
#include "ParamMap.h"
#include "StateChunk.h"
#include "SupportFolder.h"
#include "UIEventHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

using harness::Plug;
using namespace ParamMap;

namespace {

using Bytes = std::vector<unsigned char>;

// Where the fields of a saved version-5 block lie, found from its chord records.
struct Layout {
    int ccTable;
    int loopers;
    int settings;
    int params;
};

int intAt(const Bytes& b, int at) {
    int v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

double doubleAt(const Bytes& b, int at) {
    double v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

void putInt(Bytes& b, int at, int v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

void putDouble(Bytes& b, int at, double v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

Layout layoutOf(const Bytes& b) {
    int pos = 635;
    for (int i = 0; i < intAt(b, 631); ++i)
        pos += 8 + 4 * intAt(b, pos + 4);
    return {pos, pos + 128, pos + 128 + 7344, pos + 128 + 7344 + 24};
}

Bytes save(Halvo& plug) {
    ByteChunk chunk;
    EXPECT_TRUE(plug.SerializeState(&chunk));
    return Bytes(chunk.Data(), chunk.Data() + chunk.Size());
}

int restore(Halvo& plug, const Bytes& b, bool skipFlagged = false) {
    ByteChunk chunk;
    chunk.PutBytes(b.data(), static_cast<int>(b.size()));
    return plug.UnserializeState(&chunk, 0, skipFlagged);
}

// A block of an older version made from a saved one: versions 1 and 2 have two setting doubles,
// version 0 (read as 1) no version word either.
Bytes asVersion(Bytes b, int version) {
    const Layout at = layoutOf(b);
    if (version <= 2) b.erase(b.begin() + at.settings + 16, b.begin() + at.settings + 24);
    if (version == 0) {
        b.erase(b.begin(), b.begin() + 4);
    } else {
        b[3] = static_cast<unsigned char>(version);
    }
    return b;
}

void hostSets(Halvo& plug, int index, double value) {
    IParam* p = plug.GetParam(index);
    p->SetNormalized(p->GetNormalized(value));
    plug.OnParamChange(index);
}

double value(Halvo& plug, int index) {
    return plug.GetParam(index)->Value();
}

PatternStepper* stepper(Halvo& plug, int t) {
    return plug.keyArea(t)->getStepper();
}

// Checks what a restore of anything must leave: every value the engine reads within its range.
void expectValidState(Halvo& plug) {
    for (int i = 0; i < plug.NParams(); ++i) {
        const IParam* p = plug.GetParam(i);
        ASSERT_TRUE(p->Value() >= p->GetMin() && p->Value() <= p->GetMax()) << "parameter " << i;
    }
    for (const auto& row : plug.ccNumbers)
        for (const auto& cc : row)
            ASSERT_TRUE(cc >= -1 && cc <= 127);
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < kPatterns; ++p)
            for (int l = 0; l < kLanes; ++l) {
                const ControlLooper* looper = stepper(plug, t)->getControlLooper(p, l);
                ASSERT_TRUE(looper->getStart() >= 0 && looper->getStart() < looper->getEnd() &&
                            looper->getEnd() <= 32 && looper->getCurrent() >= 0 && looper->getCurrent() < 32);
            }
    for (int n = 0; n < ChordMemory::kSlots; ++n)
        for (const Note* note : plug.getEngine().chordMemory->getChord(n)->getSortedNotes())
            ASSERT_TRUE(note->key >= 0 && note->key <= 127);
}

// Plays held notes over 100 blocks, then an all-notes-off: every message is MIDI, and no note
// is left sounding.
void expectCleanBlocks(Plug& plug) {
    plug.halvo->transport.mTransportIsRunning = true;
    std::map<int, int> sounding;
    auto count = [&sounding](const std::vector<IMidiMsg>& sent) {
        for (const IMidiMsg& m : sent) {
            ASSERT_GE(m.mStatus, 0x80);
            ASSERT_LT(m.mData1, 0x80);
            ASSERT_LT(m.mData2, 0x80);
            const int kind = m.mStatus & 0xF0;
            const int note = (m.mStatus & 15) << 8 | m.mData1;
            if (kind == 0x90 && m.mData2 > 0) ++sounding[note];
            if (kind == 0x80 || (kind == 0x90 && m.mData2 == 0)) sounding[note] = 0;
        }
    };
    for (int b = 0; b < 100; ++b) {
        if (b % 10 == 0) plug.in(0, 0x90, 36 + b / 10, 100);
        if (b % 10 == 5) plug.in(0, 0x80, 36 + b / 10, 0);
        plug.block(256);
        count(plug.take());
    }
    plug.in(0, 0xB0, 123, 0);
    plug.block(256);
    count(plug.take());
    for (const auto& [note, n] : sounding)
        EXPECT_EQ(n, 0) << "note " << (note & 127) << " on channel " << (note >> 8) + 1 << " left sounding";
    plug.halvo->transport.mTransportIsRunning = false;
}

// Instance A of the round trip: defaults with a few changes of each kind.
void setUpA(Halvo& a) {
    hostSets(a, pattern(kGate, 0, 0), 40.0);
    ChordMemory* chords = a.getEngine().chordMemory;
    chords->setChordBaseKey(3, 14);
    for (int key : {0, 4, 7})
        chords->enableKeyInChord(3, key, true);
    hostSets(a, kPatternCCSelection, 2);
    hostSets(a, kCCTeachSelection, 75);
    stepper(a, 0)->getControlLooper(0, 3)->setRange(4, 12);
    hostSets(a, keyArea(kKeyAreaPatterns, 1), 5);
}

using StateChunkTest = SupportFolderTest;

TEST_F(StateChunkTest, SaveWritesTheBlockThenTheParameters) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes bytes = save(*a.halvo);
    ASSERT_EQ(bytes.size(), 462175u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 0, 0, 5}));
    EXPECT_EQ(Bytes(bytes.begin() + 599, bytes.begin() + 631), Bytes(32, 0));
    EXPECT_EQ(intAt(bytes, 631), 16);
    EXPECT_EQ(intAt(bytes, 659), 14);
    EXPECT_EQ(intAt(bytes, 663), 3);
    EXPECT_EQ((std::vector<int>{intAt(bytes, 667), intAt(bytes, 671), intAt(bytes, 675)}),
              (std::vector<int>{0, 4, 7}));
    for (int at = 679; at < 775; at += 8)
        EXPECT_EQ((std::vector<int>{intAt(bytes, at), intAt(bytes, at + 4)}), (std::vector<int>{12, 0}))
            << at;
    for (int entry = 0; entry < 32; ++entry)
        EXPECT_EQ(intAt(bytes, 775 + 4 * entry), entry == 2 ? 74 : -1) << entry;
    EXPECT_EQ(Bytes(bytes.begin() + 930, bytes.begin() + 939), (Bytes{4, 0, 0, 0, 12, 0, 0, 0, 1}));
    EXPECT_EQ(doubleAt(bytes, 8247), 0.0);
    EXPECT_EQ(Bytes(bytes.begin() + 8503, bytes.begin() + 8511), (Bytes{0, 0, 0, 0, 0, 0, 0x44, 0x40}));
    EXPECT_EQ(doubleAt(bytes, 8271 + 8 * 17105), 5.0);
    EXPECT_EQ(8271 + 8 * 17105, 145111);
}

TEST_F(StateChunkTest, RestoreGivesBackTheState) {
    Plug a, b;
    setUpA(*a.halvo);
    stepper(*a.halvo, 0)->enableControlLooper(0, 5, false);
    const Bytes bytesA = save(*a.halvo);
    EXPECT_EQ(bytesA[956], 0);

    ASSERT_EQ(restore(*b.halvo, bytesA), 1);
    EXPECT_EQ(static_cast<double>(stepper(*b.halvo, 0)->getPatternParameters(0)->gate), 0.2);
    const ChordMemoryNoteList* chord = b.halvo->getEngine().chordMemory->getChord(3);
    EXPECT_EQ(chord->getBaseKey(), 14);
    std::vector<int> keys;
    for (const Note* n : chord->getSortedNotes())
        keys.push_back(n->key);
    EXPECT_EQ(keys, (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(b.halvo->ccNumbers[0][2], 74);
    const ControlLooper* looper = stepper(*b.halvo, 0)->getControlLooper(0, 3);
    EXPECT_EQ(
        (std::vector<int>{looper->getStart(), looper->getCurrent(), looper->getEnd(), looper->getSteps()}),
        (std::vector<int>{4, 4, 12, 8}));
    EXPECT_TRUE(looper->enabled);
    EXPECT_FALSE(stepper(*b.halvo, 0)->isControlLooperEnabled(0, 5));
    EXPECT_EQ(b.halvo->getStatusText(), "-- WELCOME --");
    EXPECT_FALSE(b.halvo->isRestoring());

    // What a restore sets on purpose: the pattern shown, the CC teach selection and the
    // context menus (stored below their ranges before any restore).
    const Bytes bytesB = save(*b.halvo);
    ASSERT_EQ(bytesB.size(), bytesA.size());
    const std::map<int, double> differs = {{keyArea(kKeyAreaPatterns, 1), 0.0},
                                           {kCCTeachSelection, 0.0},
                                           {kMidiLearnMenu, 0.0},
                                           {kPatternCopyMenu, 0.0},
                                           {kKeyAreaCopyMenu, 0.0}};
    const int params = layoutOf(bytesA).params;
    for (size_t i = 0; i < bytesA.size(); ++i) {
        const int index = i >= static_cast<size_t>(params) ? (static_cast<int>(i) - params) / 8 : -1;
        if (differs.count(index)) continue;
        ASSERT_EQ(bytesA[i], bytesB[i]) << "byte " << i << " (parameter " << index << ")";
    }
    for (const auto& [index, v] : differs)
        EXPECT_EQ(doubleAt(bytesB, params + 8 * index), v) << index;

    // Stored as 0 now, the CC teach selection still leaves the table as it was.
    ASSERT_EQ(restore(*b.halvo, bytesB), 1);
    EXPECT_EQ(b.halvo->ccNumbers[0][2], 74);
    EXPECT_EQ(save(*b.halvo), bytesB);
}

TEST_F(StateChunkTest, VersionWords) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes saved = save(*a.halvo);
    struct Case {
        const char* name;
        Bytes word;
        int result;
    };
    const Case cases[] = {
        {"big-endian 5", {0, 0, 0, 5}, 1},         {"little-endian 5", {5, 0, 0, 0}, 1},
        {"big-endian 6", {0, 0, 0, 6}, 0},         {"little-endian 6", {6, 0, 0, 0}, 0},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, 0}, {"above 5 after the swap", {0, 0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plug b;
        hostSets(*b.halvo, pattern(kGate, 0, 0), -50.0);
        b.block();
        const Bytes before = save(*b.halvo);
        Bytes chunk = saved;
        std::copy(c.word.begin(), c.word.end(), chunk.begin());
        EXPECT_EQ(restore(*b.halvo, chunk), c.result);
        EXPECT_EQ(b.halvo->getStatusText(), "-- WELCOME --");
        EXPECT_TRUE(b.halvo->getRouter()->showInfo);
        if (c.result) {
            EXPECT_EQ(value(*b.halvo, pattern(kGate, 0, 0)), 40.0);
            EXPECT_EQ(b.halvo->ccNumbers[0][2], 74);
        } else {
            EXPECT_EQ(save(*b.halvo), before);
        }
    }
}

TEST_F(StateChunkTest, OlderVersionsConvert) {
    Plug a;
    hostSets(*a.halvo, keyArea(kKeyAreaStartNote, 0), 0);
    hostSets(*a.halvo, keyArea(kKeyAreaEndNote, 0), 22);
    hostSets(*a.halvo, keyArea(kKeyAreaBaseNote, 0), 0);
    hostSets(*a.halvo, keyArea(kKeyAreaEndNote, 1), 110);
    hostSets(*a.halvo, step(kStepOnOff, 1, 2, 3), 0);
    hostSets(*a.halvo, keyArea(kSceneEnd, 2), 4);
    const Bytes saved = save(*a.halvo);

    for (int version : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(version);
        Plug b;
        ASSERT_EQ(restore(*b.halvo, asVersion(saved, version)), 1);
        Halvo& h = *b.halvo;
        const bool shifted = version <= 4;
        EXPECT_EQ(value(h, keyArea(kKeyAreaStartNote, 0)), shifted ? 24 : 0);
        EXPECT_EQ(value(h, keyArea(kKeyAreaEndNote, 0)), shifted ? 46 : 22);
        EXPECT_EQ(value(h, keyArea(kKeyAreaBaseNote, 0)), shifted ? 24 : 0);
        EXPECT_EQ(value(h, keyArea(kKeyAreaEndNote, 1)), shifted ? 119 : 110);
        // The engine got the shifted notes: low key = start + 12.
        EXPECT_EQ(static_cast<int>(h.keyArea(0)->lowKey), shifted ? 36 : 12);
        const bool version1 = version <= 1;
        for (int t = 0; t < kKeyAreas; ++t) {
            EXPECT_EQ(value(h, keyArea(kSceneEnd, t)), version1 ? 16 : (t == 2 ? 4 : 15));
            EXPECT_EQ(static_cast<int>(h.keyArea(t)->lastSceneStep), version1 ? 15 : (t == 2 ? 4 : 15));
        }
        // Versions 1 and 2 knew no lane switches: lane 0 follows the step's on/off, the others
        // are on, CC lanes included.
        const bool rebuilt = version <= 2;
        EXPECT_EQ(value(h, laneSwitch(1, 2, 0, 3)), rebuilt ? 0.0 : 1.0);
        EXPECT_EQ(stepper(h, 1)->getPatternStep(2, 3)->lanePlay[0], !rebuilt);
        for (int k : {1, 8, 9, 16})
            EXPECT_EQ(value(h, laneSwitch(1, 2, k, 3)), 1.0) << k;
        // Whatever the block held: key area 1, pattern 1, ORDER mode, the Draw tool.
        EXPECT_EQ(value(h, kKeyAreaSelection), 0);
        EXPECT_EQ(value(h, kPatternStepMode), 0);
        EXPECT_EQ(value(h, kDrawTool), 1);
        EXPECT_EQ(value(h, kSelectionTool), 0);
    }
}

// Versions 3 and 4 have a third setting double only when it lies within 0 to 1; otherwise the
// parameters start there.
TEST_F(StateChunkTest, ThirdSettingOutsideItsRangeStartsTheParameters) {
    Plug a;
    const Bytes saved = save(*a.halvo);
    const Layout at = layoutOf(saved);
    for (int version : {3, 4}) {
        Bytes chunk = asVersion(saved, version);
        putDouble(chunk, at.settings + 16, 5.0);
        Plug b;
        ASSERT_EQ(restore(*b.halvo, chunk), 1);
        EXPECT_EQ(value(*b.halvo, kGlobalVolume), 5.0) << version;
        // Every parameter one place on: the stored volume (64) is now parameter 1's, limited.
        EXPECT_EQ(value(*b.halvo, kNoteRelease), doubleAt(saved, at.params + 8 * (kNoteRelease - 1)));
    }
}

TEST_F(StateChunkTest, CCLaneSwitchesOfTheEarlierLayoutMigrate) {
    Plug a;
    const Bytes saved = save(*a.halvo);
    const int params = layoutOf(saved).params;

    // Version 4: 30901 is the old place of (0, 0, 9, 0), 44437 that of (3, 11, 9, 0).
    Bytes v4 = asVersion(saved, 4);
    putDouble(v4, params + 8 * 30901, 0.0);
    putDouble(v4, params + 8 * 44437, 0.0);
    // An old version-5 block: key area 4, pattern 12's switches at 44437..44692 mostly on, the
    // indices never defined then all zero.
    Bytes v5 = saved;
    for (int i = 44437; i <= 44692; ++i)
        putDouble(v5, params + 8 * i, i == 44437 || i == 44500 ? 0.0 : 1.0);
    for (int i = 44693; i <= 56724; ++i)
        putDouble(v5, params + 8 * i, 0.0);
    // The same with one switch of the new layout on: read as new.
    Bytes v5new = v5;
    putDouble(v5new, params + 8 * 56724, 1.0);

    auto offSwitches = [](Halvo& h) {
        std::vector<int> off;
        for (int t = 0; t < kKeyAreas; ++t)
            for (int p = 0; p < kPatterns; ++p)
                for (int k = kFirstCCLane; k < kLanes; ++k)
                    for (int s = 0; s < kSteps; ++s)
                        if (value(h, laneSwitch(t, p, k, s)) != 1.0) off.push_back(laneSwitch(t, p, k, s));
        return off;
    };
    Plug b;
    ASSERT_EQ(restore(*b.halvo, v4), 1);
    EXPECT_EQ(offSwitches(*b.halvo), (std::vector<int>{44437, 56469}));
    EXPECT_EQ(value(*b.halvo, 30901), 0.0);

    ASSERT_EQ(restore(*b.halvo, v5), 1);
    // 44500 is the old place of (3, 11, 10, 31): 30613 + 288 x 47 + 32 x 10 + 31.
    EXPECT_EQ(offSwitches(*b.halvo), (std::vector<int>{56469, 56532}));

    ASSERT_EQ(restore(*b.halvo, v5new), 1);
    EXPECT_EQ(offSwitches(*b.halvo).size(), 2u + (56723u - 44693u + 1u));

    // Cut inside the old places: the switches past the end stay on.
    Bytes cut = asVersion(saved, 4);
    for (int i = 30901; i < 32000; ++i)
        putDouble(cut, params + 8 * i, 0.0);
    cut.resize(params + 8 * 31000);
    ASSERT_EQ(restore(*b.halvo, cut), 1);
    const std::vector<int> off = offSwitches(*b.halvo);
    // The old places 30901..30999 that the chunk still holds: lanes 9 and 10, and steps 0-2 of
    // lane 11, of key area 1, pattern 1.
    EXPECT_EQ(off.size(), 99u);
    EXPECT_EQ(off.front(), laneSwitch(0, 0, 9, 0));
}

TEST_F(StateChunkTest, OldLayoutRule) {
    std::vector<double> values(kCount, 0.0);
    for (int i = 44437; i <= 44692; ++i)
        values[i] = 1.0;
    auto raw = [&values] { return reinterpret_cast<const unsigned char*>(values.data()); };
    struct Case {
        const char* name;
        int version;
        int stored;
        int oneAt;
        bool old;
    };
    const Case cases[] = {
        {"version 5, never-defined run all zero", 5, kCount, -1, true},
        {"version 5, one switch on", 5, kCount, 44693, false},
        {"version 5, the last switch on", 5, kCount, 56724, false},
        {"version 5 cut inside the run", 5, 56724, -1, false},
        {"version 5 holding the run exactly", 5, 56725, -1, true},
        {"version 4 whatever it holds", 4, 0, 50000, true},
        {"version 3", 3, kCount, 50000, true},
        {"version 1", 1, kCount, -1, true},
    };
    for (const Case& c : cases) {
        if (c.oneAt >= 0) values[c.oneAt] = 1.0;
        EXPECT_EQ(usesOldLaneSwitchLayout(c.version, raw(), c.stored), c.old) << c.name;
        if (c.oneAt >= 0) values[c.oneAt] = 0.0;
    }
}

// Values a block may hold out of their ranges are limited; the chunk is taken.
TEST_F(StateChunkTest, OutOfRangeValuesAreLimited) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes saved = save(*a.halvo);
    const Layout at = layoutOf(saved);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*change)(Bytes&, const Layout&, double);
    };
    const Case cases[] = {
        {"key -5", [](Bytes& b, const Layout&, double) { putInt(b, 667, -5); }},
        {"base -1000", [](Bytes& b, const Layout&, double) { putInt(b, 659, -1000); }},
        {"CC 200", [](Bytes& b, const Layout& at, double) { putInt(b, at.ccTable, 200); }},
        {"looper end 40", [](Bytes& b, const Layout& at, double) { putInt(b, at.loopers + 4, 40); }},
        {"looper end 0", [](Bytes& b, const Layout& at, double) { putInt(b, at.loopers + 4, 0); }},
        {"NaN at 1 and 3253",
         [](Bytes& b, const Layout& at, double nan) {
             putDouble(b, at.params + 8, nan);
             putDouble(b, at.params + 8 * 3253, nan);
         }},
        {"NaN settings", [](Bytes& b, const Layout& at, double nan) { putDouble(b, at.settings, nan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chunk = saved;
        c.change(chunk, at, nan);
        Plug b;
        ASSERT_EQ(restore(*b.halvo, chunk), 1);
        expectValidState(*b.halvo);
        expectCleanBlocks(b);
    }
    {
        Bytes chunk = saved;
        putInt(chunk, at.loopers + 9 * 3 + 4, 40);
        Plug b;
        ASSERT_EQ(restore(*b.halvo, chunk), 1);
        const ControlLooper* looper = stepper(*b.halvo, 0)->getControlLooper(0, 3);
        EXPECT_EQ((std::vector<int>{looper->getStart(), looper->getEnd()}), (std::vector<int>{0, 32}));
    }
}

// A chunk that does not hold its own layout is refused before anything changes: the answer is 0
// and the user's state stays byte for byte what it was.
TEST_F(StateChunkTest, DamagedChunksChangeNothing) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes saved = save(*a.halvo);
    const Layout at = layoutOf(saved);
    // Chord 3 holds three keys: its key count lies at 663.
    ASSERT_EQ(intAt(saved, 663), 3);
    auto changed = [&saved](int offset, int v) {
        Bytes b = saved;
        putInt(b, offset, v);
        return b;
    };
    // A version-5 block always holds its third setting, in 0..1: any other value there is damage.
    auto thirdSetting = [&saved, &at](double v) {
        Bytes b = saved;
        putDouble(b, at.settings + 16, v);
        return b;
    };
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
    Bytes seventeen = changed(631, 17);
    const Bytes extra = {3, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0};
    seventeen.insert(seventeen.begin() + at.ccTable, extra.begin(), extra.end());
    const Bytes v4 = asVersion(saved, 4);
    const Bytes v1 = asVersion(saved, 1);
    struct Case {
        const char* name;
        Bytes chunk;
    };
    const Case cases[] = {
        {"chord count 0x7FFFFFFF", changed(631, 0x7FFFFFFF)},
        {"chord count -1", changed(631, -1)},
        {"chord count 17", changed(631, 17)},
        {"17 whole chord records", seventeen},
        {"chord count 15", changed(631, 15)},
        {"chord count 0", changed(631, 0)},
        {"key count 0x7FFFFFFF", changed(663, 0x7FFFFFFF)},
        {"key count -5", changed(663, -5)},
        {"key count 9", changed(663, 9)},
        {"cut to 1,000 bytes", cut(saved, 1000)},
        {"cut to half", cut(saved, saved.size() / 2)},
        {"cut to 100 bytes", cut(saved, 100)},
        {"one parameter value short", cut(saved, saved.size() - 8)},
        {"one byte short", cut(saved, saved.size() - 1)},
        {"third setting 2.0", thirdSetting(2.0)},
        {"third setting -0.5", thirdSetting(-0.5)},
        {"third setting NaN", thirdSetting(std::numeric_limits<double>::quiet_NaN())},
        {"third setting infinite", thirdSetting(std::numeric_limits<double>::infinity())},
        {"version 4 cut in the looper records", cut(v4, static_cast<size_t>(at.loopers) + 100)},
        {"version 4 cut in the second setting", cut(v4, static_cast<size_t>(at.settings) + 12)},
        {"version 1 cut in the CC table", cut(v1, static_cast<size_t>(at.ccTable) + 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plug b;
        hostSets(*b.halvo, pattern(kGate, 0, 0), -50.0);
        hostSets(*b.halvo, keyArea(kKeyAreaEndNote, 1), 90);
        b.halvo->getEngine().chordMemory->enableKeyInChord(2, 5, true);
        b.block();
        const Bytes before = save(*b.halvo);
        EXPECT_EQ(restore(*b.halvo, c.chunk), 0);
        EXPECT_EQ(save(*b.halvo), before);
        EXPECT_EQ(b.halvo->getStatusText(), "-- WELCOME --");
        EXPECT_FALSE(b.halvo->isRestoring());
        EXPECT_TRUE(b.halvo->getRouter()->showInfo);
        // The engine plays what it played: the gate of key area 1, pattern 1 as set.
        EXPECT_EQ(static_cast<double>(stepper(*b.halvo, 0)->getPatternParameters(0)->gate), -0.5);
    }
}

// Blocks of versions 0 to 4 may hold fewer chords than the chord memory has; a version-5 block
// always holds all 16, and one that claims fewer, even with their records whole, is refused.
TEST_F(StateChunkTest, OnlyOlderBlocksHoldFewerChords) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes saved = save(*a.halvo);
    // Chords 4 to 15 hold no keys: their records are the 12 x 8 bytes behind chord 3's.
    const size_t fifthChord = 635 + 3 * 8 + 8 + 3 * 4;
    ASSERT_EQ(layoutOf(saved).ccTable, static_cast<int>(fifthChord + 12 * 8));
    auto fourChords = [fifthChord](Bytes b) {
        b.erase(b.begin() + static_cast<long>(fifthChord),
                b.begin() + static_cast<long>(fifthChord + 12 * 8));
        putInt(b, 631, 4);
        return b;
    };
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        Plug b;
        const Bytes before = save(*b.halvo);
        ASSERT_EQ(restore(*b.halvo, fourChords(asVersion(saved, version))), version == 4 ? 1 : 0);
        if (version == 5) {
            EXPECT_EQ(save(*b.halvo), before);
            continue;
        }
        EXPECT_TRUE(b.halvo->getEngine().chordMemory->isChordKeyEnabled(3, 4));
        EXPECT_EQ(b.halvo->ccNumbers[0][2], 74);
        EXPECT_EQ(value(*b.halvo, pattern(kGate, 0, 0)), 40.0);
    }
}

// A stored 1 of a command runs nothing; a MIDI-learn slot keeps what it names.
TEST_F(StateChunkTest, StoredCommandsAndLearnSlots) {
    Plug a;
    const Bytes saved = save(*a.halvo);
    const int params = layoutOf(saved).params;
    Bytes chunk = saved;
    putDouble(chunk, params + 8 * kBoxLeft, 1.0);
    putDouble(chunk, params + 8 * kPanicTool, 1.0);
    putDouble(chunk, params + 8 * midiLearnSlot(7), 60000.0);
    Plug b;
    b.in(0, 0x90, 40, 100);
    b.block();
    b.take();
    ASSERT_EQ(restore(*b.halvo, chunk), 1);
    EXPECT_EQ(value(*b.halvo, kBoxLeft), 0.0);
    EXPECT_EQ(value(*b.halvo, kPanicTool), 0.0);
    EXPECT_EQ(value(*b.halvo, midiLearnSlot(7)), 60000.0);
    // No panic was asked for: the next block sends no controller 123.
    b.block();
    for (const IMidiMsg& m : b.take())
        EXPECT_FALSE((m.mStatus & 0xF0) == 0xB0 && m.mData1 == 123);
    // The slot names no control: the controller passes through.
    b.in(0, 0xB0, 7, 16);
    b.block();
    EXPECT_EQ(harness::texts(b.take()), (std::vector<std::string>{"B0 07 10 @0"}));
}

// A version-5 chunk holds all its parameter values; an older one may end anywhere in them (an
// older writer stored fewer), and the parameters past the cut keep their reset values.
TEST_F(StateChunkTest, CutChunks) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes saved = save(*a.halvo);
    const Bytes v4 = asVersion(saved, 4);
    const size_t params = static_cast<size_t>(layoutOf(v4).params);
    struct Case {
        const Bytes* chunk;
        size_t size;
        int result;
    };
    for (const Case c :
         {Case{&saved, 0, 0}, Case{&saved, 3, 0}, Case{&saved, 634, 0}, Case{&saved, 900, 0},
          Case{&saved, 200000, 0}, Case{&v4, params, 1}, Case{&v4, params + 3, 1}, Case{&v4, 200000, 1}}) {
        SCOPED_TRACE(c.size);
        Plug b;
        hostSets(*b.halvo, pattern(kGate, 0, 0), -50.0);
        const Bytes before = save(*b.halvo);
        EXPECT_EQ(restore(*b.halvo, Bytes(c.chunk->begin(), c.chunk->begin() + static_cast<long>(c.size))),
                  c.result);
        if (!c.result) {
            EXPECT_EQ(save(*b.halvo), before);
            continue;
        }
        expectValidState(*b.halvo);
        // Parameters past the cut keep their reset values.
        EXPECT_EQ(value(*b.halvo, kSceneEnd), 15);
        EXPECT_EQ(b.halvo->ccNumbers[0][2], 74);
        expectCleanBlocks(b);
    }
}

// The locks keep their 48 parameters on a preset load (skip-flagged) and on "Init"; a host
// restore overwrites them.
TEST_F(StateChunkTest, LocksKeepTheirParameters) {
    Plug a;
    hostSets(*a.halvo, pattern(kGate, 2, 5), 30.0);
    const Bytes saved = save(*a.halvo);
    for (bool skipFlagged : {true, false}) {
        Plug b;
        hostSets(*b.halvo, kLockGate, 1);
        hostSets(*b.halvo, pattern(kGate, 2, 5), -70.0);
        ASSERT_EQ(restore(*b.halvo, saved, skipFlagged), 1);
        EXPECT_EQ(value(*b.halvo, pattern(kGate, 2, 5)), skipFlagged ? -70.0 : 30.0) << skipFlagged;
    }
    Plug b;
    hostSets(*b.halvo, kLockGate, 1);
    hostSets(*b.halvo, pattern(kGate, 2, 5), -70.0);
    hostSets(*b.halvo, pattern(kSwing, 2, 5), 0.5);
    b.halvo->resetAllControls();
    EXPECT_EQ(value(*b.halvo, pattern(kGate, 2, 5)), -70.0);
    EXPECT_EQ(value(*b.halvo, pattern(kSwing, 2, 5)), 0.0);
    EXPECT_EQ(value(*b.halvo, kLockGate), 1.0);
}

// Texts are read within their fields: a name of 33 bytes without terminator comes back cut to
// 32; the chord-memory name keeps at most 32 bytes and is written zero-padded.
TEST_F(StateChunkTest, TextFields) {
    Plug a;
    Bytes chunk = save(*a.halvo);
    std::memset(chunk.data() + 5, 'n', 33);
    std::memset(chunk.data() + 599, 'c', 32);
    Plug b;
    std::strcpy(b.halvo->chordMemoryPresetName, "old");
    ASSERT_EQ(restore(*b.halvo, chunk), 1);
    EXPECT_EQ(std::string(b.halvo->presetName), std::string(32, 'n'));
    EXPECT_EQ(std::string(b.halvo->chordMemoryPresetName), std::string(32, 'c'));
    std::strcpy(b.halvo->chordMemoryPresetName, "Short");
    b.halvo->chordMemoryPresetName[10] = 'x';
    const Bytes again = save(*b.halvo);
    EXPECT_EQ(Bytes(again.begin() + 599, again.begin() + 631),
              Bytes({'S', 'h', 'o', 'r', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A host restores on its own thread while the audio thread runs blocks: each restore lands
// between two blocks, whole.
TEST_F(StateChunkTest, RestoresLandBetweenBlocks) {
    Plug a;
    setUpA(*a.halvo);
    const Bytes bytes = save(*a.halvo);
    Plug b;
    b.halvo->transport.mTransportIsRunning = true;
    std::atomic<bool> done{false};
    std::thread audio([&b, &done] {
        while (!done)
            b.halvo->runBlock(128);
    });
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(restore(*b.halvo, bytes), 1);
    done = true;
    audio.join();
    expectValidState(*b.halvo);
    EXPECT_EQ(b.halvo->ccNumbers[0][2], 74);
    const ControlLooper* looper = stepper(*b.halvo, 0)->getControlLooper(0, 3);
    EXPECT_EQ((std::vector<int>{looper->getStart(), looper->getEnd()}), (std::vector<int>{4, 12}));
}

} // namespace

namespace {

// A host stream holds the chunk and then more bytes (the VST3 bypass flag): the chunk's length
// comes from its chord records, whatever the chord memory holds.
TEST_F(StateChunkTest, ChunkLengthIsFoundFromTheChordRecords) {
    Plug fresh, a;
    setUpA(*a.halvo);
    const Bytes plain = save(*fresh.halvo);
    const Bytes chords = save(*a.halvo);
    ASSERT_EQ(chords.size(), plain.size() + 12);
    auto withTail = [](Bytes b, int n) {
        b.insert(b.end(), static_cast<size_t>(n), 1);
        return b;
    };
    auto changed = [](Bytes b, int at, int v) {
        putInt(b, at, v);
        return b;
    };
    // The base's answer: everything but the last 4 bytes.
    auto allButFour = [](const Bytes& b) { return static_cast<int>(b.size()) - 4; };
    struct Case {
        const char* name;
        Bytes stream;
        int length;
    };
    const Case cases[] = {
        {"fresh", withTail(plain, 4), static_cast<int>(plain.size())},
        {"three keys in a chord", withTail(chords, 4), static_cast<int>(chords.size())},
        {"more after the flag", withTail(chords, 40), static_cast<int>(chords.size())},
        {"no flag", chords, static_cast<int>(chords.size())},
        {"cut", Bytes(chords.begin(), chords.end() - 9), static_cast<int>(chords.size()) - 13},
        {"version 4", changed(withTail(plain, 4), 0, 0x04000000), allButFour(withTail(plain, 4))},
        {"version word in the machine's order", changed(withTail(plain, 4), 0, 5),
         static_cast<int>(plain.size())},
        {"negative key count", changed(withTail(plain, 4), 639, -1), allButFour(withTail(plain, 4))},
        {"huge chord count", changed(withTail(plain, 4), 631, 1 << 30), allButFour(withTail(plain, 4))},
        {"huge key count", changed(withTail(plain, 4), 639, 1 << 30), allButFour(withTail(plain, 4))},
        {"head only", Bytes(plain.begin(), plain.begin() + 600), 596},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fresh.halvo->StateChunkLength(c.stream.data(), static_cast<int>(c.stream.size())), c.length)
            << c.name;
}

} // namespace
