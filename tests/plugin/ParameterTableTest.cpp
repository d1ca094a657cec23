/*
 * Builds the whole parameter table into a test plug-in and checks what ParameterTable::defineAll
 * leaves on each index: name, type, default, range, step and display texts. It also checks which
 * indices stay undefined, which are hidden from the host, and which are skipped on restore. Most
 * tests share one suite-wide plug-in built with three chords. Tests that vary the host, the
 * visible count, the chord list or the output choices build their own plug-in through makeTable.
 * Indices are taken from ParamMap, so the tests also check that the table and the map agree.
 */
#include "ParamMap.h"
#include "ParameterTable.h"

#include "iplug/TestPlug.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ParamMap;

namespace {

// A plug-in with the whole table, as a build with the given host and visible count makes it.
std::unique_ptr<TestPlug> makeTable(EHost host = kHostUnknown, int hostVisible = kHostVisibleVST3,
                                    const std::vector<std::string>& chords = {}, int midiOutputChoices = 0) {
    // TestPlug gets the host-visible count and the full kCount. defineAll fills the indices,
    // taking the chord names for Apply chord selection and the choice count for MIDI output.
    auto plug = std::make_unique<TestPlug>(hostVisible, kCount);
    // The ParameterTable is a temporary, and everything it defines lives on in the plug-in that is
    // returned.
    ParameterTable(*plug, host).defineAll(chords, midiOutputChoices);
    return plug;
}

// Past the end of a parameter's text list this gives "", as the display-text tests rely on.
std::string text(const IParam* p, int value) {
    return p->GetDisplayText(value);
}

// The indices that nothing defines when the table is built: undefined ones and the seven
// settings switches, which only their controls define.
const std::vector<std::pair<int, int>> kUndefinedRuns = {
    {2, 4},         {2869, 3252},   {17081, 17095}, {17108, 17108}, {18133, 18140},
    {18155, 18155}, {18157, 18157}, {18160, 18160}, {30464, 30464}, {30467, 30468},
    {30470, 30472}, {30606, 30607}, {56725, 56726}, {56731, 56731}, {56736, 56737}};

// Runs are inclusive at both ends, and their lengths add up to the 427 that
// UndefinedIndicesKeepThePlainParameter counts.
bool isUndefined(int index) {
    for (const auto& run : kUndefinedRuns)
        if (index >= run.first && index <= run.second) return true;
    return false;
}

class ParameterTableTest : public ::testing::Test {
protected:
    // Built once for the whole suite. release() passes ownership to the static raw pointer, and
    // TearDownTestSuite deletes it. Any test that edits this plug-in changes it for the tests that
    // run after it.
    static void SetUpTestSuite() {
        plug = makeTable(kHostUnknown, kHostVisibleVST3, {"Maj", "Min", "Sus4"}).release();
    }
    static void TearDownTestSuite() {
        delete plug;
        plug = nullptr;
    }
    // Returns a const pointer, so only a test that goes through plug->GetParam directly can change
    // the shared table.
    static const IParam* param(int index) { return plug->GetParam(index); }

    static TestPlug* plug;
};

TestPlug* ParameterTableTest::plug = nullptr;

// Each field is compared with the matching IParam getter. nTexts of 0 on an enum such as Key Area
// selection shows that an enum can have no display texts.
struct Definition {
    int index;
    const char* name;
    IParam::EParamType type;
    double defaultValue, minValue, maxValue, step;
    int nTexts;
};

// One row per block: its first and its last index, and single parameters.
TEST_F(ParameterTableTest, DefinitionsAcrossEveryBlock) {
    using P = IParam;
    // Step-data indices are base + key area×384 + pattern×32 + step, so Step accent 1/2/5 is
    // 6328+384+64+5. CC steps instead use key area×3072 + pattern×256 + lane×32 + step from 18173.
    // Rows hold each block's first and last index, so any shift in a block shows as a wrong name
    // or range.
    const Definition rows[] = {
        {0, "Global volume", P::kTypeDouble, 64, 0, 127, 1, 0},
        {1, "Key Area selection", P::kTypeEnum, 0, 0, 3, 1, 0},
        {5, "Note release T1", P::kTypeInt, 0, 0, 1, 1, 0},
        {12, "Hold transpose T4", P::kTypeInt, 0, 0, 1, 1, 0},
        {13, "Hold bypass T1", P::kTypeInt, 0, 0, 1, 1, 0},
        {20, "Hold T4", P::kTypeInt, 0, 0, 1, 1, 0},
        {21, "Scene on/off T1", P::kTypeInt, 0, 0, 1, 1, 0},
        {28, "Arp on note count T4", P::kTypeEnum, 0, 0, 3, 1, 4},
        {29, "Gate T1 P1", P::kTypeDouble, -10, -100, 100, 1, 0},
        {76, "Gate T4 P12", P::kTypeDouble, -10, -100, 100, 1, 0},
        {77, "Rate free toggle T1 P1", P::kTypeInt, 0, 0, 1, 1, 0},
        {140, "Rate T2 P4", P::kTypeDouble, 12, 0, 22, 1, 0},
        {173, "Rate Free mode T1 P1", P::kTypeDouble, 1, 1, 20, 0.1, 0},
        {224, "Sort order T1 P4", P::kTypeEnum, 0, 0, 7, 1, 8},
        {316, "Swing T4 P12", P::kTypeDouble, 0, 0, 1, 0.01, 0},
        {317, "Octaves T1 P1", P::kTypeDouble, 1, 1, 5, 1, 0},
        {412, "Transpose T4 P12", P::kTypeDouble, 0, -12, 12, 1, 0},
        {413, "Velocity mode T1", P::kTypeEnum, 1, 0, 4, 1, 5},
        {417, "Reset on new note T1 P1", P::kTypeInt, 0, 0, 1, 1, 0},
        {464, "Reset on new note T4 P12", P::kTypeInt, 0, 0, 1, 1, 0},
        {465, "Reset nl on pattern reset", P::kTypeInt, 0, 0, 1, 1, 0},
        {1280, "Reset nl on pattern reset", P::kTypeInt, 0, 0, 1, 1, 0},
        {1281, "Step on/off 1", P::kTypeInt, 1, 0, 1, 1, 0},
        {2816, "Step on/off 32", P::kTypeInt, 1, 0, 1, 1, 0},
        {2817, "Pattern steps", P::kTypeEnum, 31, 0, 31, 1, 32},
        {2864, "Pattern steps", P::kTypeEnum, 31, 0, 31, 1, 32},
        {2865, "Keyarea on/off T1", P::kTypeInt, 1, 0, 1, 1, 0},
        {2868, "Keyarea on/off T4", P::kTypeInt, 0, 0, 1, 1, 0},
        {3253, "Scale", P::kTypeEnum, 0, 0, 40, 1, 41},
        {3254, "Scale key ", P::kTypeEnum, 0, 0, 11, 1, 12},
        {3255, "Scale mode", P::kTypeEnum, 0, 0, 11, 1, 12},
        {3256, "Step length 0/0/0", P::kTypeInt, 1, 1, 8, 1, 0},
        {4791, "Step length 3/11/31", P::kTypeInt, 1, 1, 8, 1, 0},
        {4792, "Step gate 0/0/0", P::kTypeDouble, 0, -100, 100, 1, 0},
        {6328 + 384 + 32 * 2 + 5, "Step accent 1/2/5", P::kTypeDouble, 0, -100, 100, 1, 0},
        {9399, "Step transpose 3/11/31", P::kTypeInt, 0, -24, 24, 1, 0},
        {9400, "Step div 0/0/0", P::kTypeInt, 0, 0, 7, 1, 0},
        {10936, "Step shift 0/0/0", P::kTypeDouble, 0, -50, 50, 0.1, 0},
        {12472, "Step note list 0/0/0", P::kTypeEnum, 0, 0, 7, 1, 8},
        {14007, "Step note list 3/11/31", P::kTypeEnum, 0, 0, 7, 1, 8},
        {14008, "Step chord 0/0/0", P::kTypeInt, 0, 0, 255, 1, 0},
        {15544, "Step source 0/0/0", P::kTypeEnum, 0, 0, 15, 1, 16},
        {17079, "Step source 3/11/31", P::kTypeEnum, 0, 0, 15, 1, 16},
        {17080, "Chord memory selection", P::kTypeEnum, 0, 0, 15, 1, 0},
        {17096, "MIDI in channel T1", P::kTypeEnum, 0, 0, 15, 1, 16},
        {17103, "MIDI out channel T4", P::kTypeEnum, 0, 0, 15, 1, 16},
        {17104, "Key Area Patterns T1", P::kTypeEnum, 0, 0, 11, 1, 0},
        {17109, "Key area start note T1", P::kTypeEnum, 24, 0, 119, 1, 120},
        {17116, "Key area end note T4", P::kTypeEnum, 94, 0, 119, 1, 120},
        {17120, "Key area base note T4", P::kTypeEnum, 72, 0, 119, 1, 120},
        {17121, "Volume T1", P::kTypeDouble, 0, -1, 1, 0, 0},
        {17125, "Scene step length", P::kTypeEnum, 31, 0, 31, 1, 32},
        {17188, "Scene step length", P::kTypeEnum, 31, 0, 31, 1, 32},
        {17189, "Scene step pattern", P::kTypeEnum, 0, 0, 11, 1, 12},
        {17316, "Scene step repeat", P::kTypeEnum, 0, 0, 31, 1, 32},
        {17317, "Direction", P::kTypeEnum, 0, 0, 3, 1, 4},
        {18132, "Direction", P::kTypeEnum, 0, 0, 3, 1, 4},
        {18141, "Hold sync T1", P::kTypeEnum, 0, 0, 31, 1, 32},
        {18145, "Draw tool", P::kTypeInt, 1, 0, 1, 1, 0},
        {18146, "Selection tool", P::kTypeInt, 0, 0, 1, 1, 0},
        {18151, "Panic tool", P::kTypeInt, 0, 0, 1, 1, 0},
        {18154, "Box browser", P::kTypeInt, 0, 0, 1, 1, 0},
        {18156, "Box info", P::kTypeInt, 0, 0, 1, 1, 0},
        {18159, "CM Box right", P::kTypeInt, 0, 0, 1, 1, 0},
        {18161, "Chord memory apply chord select", P::kTypeEnum, 0, 0, 2, 1, 3},
        {18166, "CM inv right", P::kTypeInt, 0, 0, 1, 1, 0},
        {18167, "CM inv left", P::kTypeInt, 0, 0, 1, 1, 0},
        {18168, "Lock gate", P::kTypeInt, 0, 0, 1, 1, 0},
        {18172, "Lock rate", P::kTypeInt, 0, 0, 1, 1, 0},
        {18173, "Step CC  0/0/0", P::kTypeInt, 0, 0, 127, 1, 0},
        {18173 + 3072 + 256 * 2 + 32 * 7 + 4, "Step CC  1/2/4", P::kTypeInt, 0, 0, 127, 1, 0},
        {30460, "Step CC  3/11/31", P::kTypeInt, 0, 0, 127, 1, 0},
        {30461, "Pattern CC selection", P::kTypeEnum, 0, 0, 7, 1, 8},
        {30462, "CC teach selection", P::kTypeEnum, 0, 0, 128, 1, 129},
        {30463, "CC Teach", P::kTypeInt, 0, 0, 1, 1, 0},
        {30465, "Control Zone sync", P::kTypeEnum, 0, 0, 3, 1, 4},
        {30466, "Resize", P::kTypeInt, 0, 0, 1, 1, 0},
        {30469, "Pattern Step mode", P::kTypeEnum, 0, 0, 8, 1, 0},
        {30473, "MIDI learn", P::kTypeEnum, -1, 0, 1, 1, 2},
        {30474, "Copy", P::kTypeEnum, -1, 0, 2, 1, 3},
        {30475, "Copy", P::kTypeEnum, -1, 0, 4, 1, 5},
        {30476, "Reset steps", P::kTypeEnum, 0, 0, 4, 1, 5},
        {30477, "MIDI output", P::kTypeEnum, 0, 0, 1, 1, 0},
        {30478, "", P::kTypeInt, -1, -1, 100000, 1, 0},
        {30605, "", P::kTypeInt, -1, -1, 100000, 1, 0},
        {30608, "Box settings", P::kTypeInt, 0, 0, 1, 1, 0},
        {30609, "Scene end T1", P::kTypeInt, 15, 0, 16, 1, 0},
        {30613, "Step on/off 1", P::kTypeInt, 1, 0, 1, 1, 0},
        {44436, "Step on/off 32", P::kTypeInt, 1, 0, 1, 1, 0},
        {44437, "Step on/off 1", P::kTypeInt, 1, 0, 1, 1, 0},
        {56724, "Step on/off 32", P::kTypeInt, 1, 0, 1, 1, 0},
        {56727, "Send CC T1", P::kTypeInt, 0, 0, 1, 1, 0},
        {56735, "CM Trigger T4", P::kTypeInt, 0, 0, 1, 1, 0},
    };
    // Value() is compared with the default as well, so each definition must also set the current
    // value. Label, group, shape and mNegateDisplay are the same for every row.
    for (const Definition& d : rows) {
        const IParam* p = param(d.index);
        ASSERT_NE(p, nullptr) << d.index;
        EXPECT_STREQ(p->GetNameForHost(), d.name) << d.index;
        EXPECT_EQ(p->Type(), d.type) << d.index;
        EXPECT_EQ(p->GetDefault(), d.defaultValue) << d.index;
        EXPECT_EQ(p->Value(), d.defaultValue) << d.index;
        EXPECT_EQ(p->GetMin(), d.minValue) << d.index;
        EXPECT_EQ(p->GetMax(), d.maxValue) << d.index;
        EXPECT_EQ(p->GetStep(), d.step) << d.index;
        EXPECT_EQ(p->GetNDisplayTexts(), d.nTexts) << d.index;
        EXPECT_STREQ(p->GetLabelForHost(), "") << d.index;
        EXPECT_STREQ(p->GetParamGroupForHost(), "") << d.index;
        EXPECT_EQ(p->GetShape(), 1.0) << d.index;
        EXPECT_FALSE(p->mNegateDisplay) << d.index;
    }
}

TEST_F(ParameterTableTest, DisplayTexts) {
    struct Case {
        int index, value;
        const char* shown;
    };
    // Value 0 of CC teach selection reads "-----", and each later value n reads n-1, giving 129
    // texts for the values 0 to 127.
    const Case cases[] = {
        {2817, 31, "32"},
        {2864, 0, "1"},
        {25, 0, "1"},
        {28, 3, "4"},
        {221, 6, "As played alt"},
        {413, 1, "Note"},
        {416, 4, "Average"},
        {3253, 0, "Off"},
        {3253, 15, "Spanish Gypsy "},
        {3253, 23, "Neoploitan Major"},
        {3253, 40, "Dominant 7th"},
        {3254, 1, "C#"},
        {3254, 11, "B"},
        {3255, 0, "0"},
        {3255, 11, "11"},
        {12472, 0, "Play"},
        {14007, 7, "Random"},
        {15544, 0, "Chord memory 0"},
        {17079, 15, "Chord memory 15"},
        {17096, 0, "1"},
        {17103, 15, "16"},
        {17125, 31, "32"},
        {17189, 11, "12"},
        {17253, 0, "1"},
        {17317, 3, "Down Alt"},
        {18141, 0, "Next"},
        {18141, 1, "2"},
        {18144, 31, "32"},
        {18161, 0, "Maj"},
        {18161, 2, "Sus4"},
        {30461, 0, "1"},
        {30461, 7, "8"},
        {30462, 0, "-----"},
        {30462, 1, "0"},
        {30462, 128, "127"},
        {30465, 0, "Next"},
        {30465, 3, "16"},
        {30473, 1, "MIDI unlearn"},
        {30474, 2, "Paste to all"},
        {30475, 3, "Toggle send only CC"},
        {30475, 4, "Toggle trigger CM"},
        {30476, 0, "Toggle On/Off"},
        {30476, 4, "Reset steps"},
    };
    // Display texts are looked up by the integer value, not by the normalized value.
    for (const Case& c : cases)
        EXPECT_EQ(text(param(c.index), c.value), c.shown) << c.index << " " << c.value;
    // Texts end where their lists end.
    EXPECT_EQ(text(param(30474), 3), "");
    // Both indices are one past their last text: Pattern CC selection has 8 texts and index 25 has
    // 4.
    EXPECT_EQ(text(param(30461), 8), "");
    EXPECT_EQ(text(param(25), 4), "");
}

TEST_F(ParameterTableTest, ContextMenusStartBelowTheirRange) {
    // Value() itself reads -1, which is below GetMin() of 0, so no menu entry is chosen when the
    // plug-in starts.
    for (int index : {kMidiLearnMenu, kPatternCopyMenu, kKeyAreaCopyMenu}) {
        EXPECT_EQ(param(index)->Value(), -1.0) << index;
        EXPECT_EQ(param(index)->GetMin(), 0.0) << index;
    }
}

TEST_F(ParameterTableTest, OnlyTheFiveLocksAreSkippedOnRestore) {
    // kLockGate to kLockRate cover 18168 to 18172, which is five indices. Every other index, the
    // undefined ones included, must have mSkipOnRestore false.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(param(i)->mSkipOnRestore, i >= kLockGate && i <= kLockRate) << i;
}

// Every index but the undefined ones is defined: two definitions landing on one index would
// leave another index undefined.
TEST_F(ParameterTableTest, UndefinedIndicesKeepThePlainParameter) {
    // A defined index must not be kTypeNone. An undefined one must keep the plain parameter: value
    // 0, range 0 to 1, step 1, no name and no texts.
    ASSERT_EQ(plug->NParams(), kCount);
    int undefined = 0;
    for (int i = 0; i < kCount; ++i) {
        const IParam* p = param(i);
        if (!isUndefined(i)) {
            EXPECT_NE(p->Type(), IParam::kTypeNone) << i;
            continue;
        }
        ++undefined;
        EXPECT_EQ(p->Type(), IParam::kTypeNone) << i;
        EXPECT_EQ(p->Value(), 0.0) << i;
        EXPECT_EQ(p->GetMin(), 0.0) << i;
        EXPECT_EQ(p->GetMax(), 1.0) << i;
        EXPECT_EQ(p->GetStep(), 1.0) << i;
        EXPECT_STREQ(p->GetNameForHost(), "") << i;
        EXPECT_EQ(p->GetNDisplayTexts(), 0) << i;
    }
    EXPECT_EQ(undefined, 427);
}

TEST_F(ParameterTableTest, KeyAreaRangesOfANewInstance) {
    // A new instance's base note starts equal to its start note, only the first key area is
    // switched on, and every scene ends at 15.
    const int start[] = {24, 48, 60, 72};
    const int end[] = {46, 58, 70, 94};
    for (int t = 0; t < kKeyAreas; ++t) {
        EXPECT_EQ(param(keyArea(kKeyAreaStartNote, t))->Value(), start[t]) << t;
        EXPECT_EQ(param(keyArea(kKeyAreaEndNote, t))->Value(), end[t]) << t;
        EXPECT_EQ(param(keyArea(kKeyAreaBaseNote, t))->Value(), start[t]) << t;
        EXPECT_EQ(param(keyArea(kKeyAreaOnOff, t))->Value(), t == 0 ? 1.0 : 0.0) << t;
        EXPECT_EQ(param(keyArea(kSceneEnd, t))->Value(), 15.0) << t;
    }
}

// Every lane's step values and switches, through the map the editor and the router use.
TEST_F(ParameterTableTest, EveryLaneHasItsValuesAndSwitches) {
    // Walks all 4×12×17×32 coordinates through laneValue and laneSwitch, the same functions the
    // rest of the plug-in uses for lanes.
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < kPatterns; ++p)
            for (int k = 0; k < kLanes; ++k)
                for (int s = 0; s < kSteps; ++s) {
                    const IParam* value = param(laneValue(t, p, k, s));
                    const IParam* on = param(laneSwitch(t, p, k, s));
                    std::string name = value->GetNameForHost();
                    // Names end in " t/p/s" without a lane number, which fits both "Step length
                    // 0/0/0" and the double-spaced "Step CC  0/0/0".
                    std::string where =
                        " " + std::to_string(t) + "/" + std::to_string(p) + "/" + std::to_string(s);
                    // The ASSERT stops before substr could be given a start past the end of a name
                    // that is too short.
                    ASSERT_GT(name.size(), where.size()) << k;
                    EXPECT_EQ(name.substr(name.size() - where.size()), where) << k;
                    if (k >= kFirstCCLane) {
                        EXPECT_EQ(value->GetMax(), 127.0);
                    }
                    EXPECT_EQ(std::string(on->GetNameForHost()), "Step on/off " + std::to_string(s + 1));
                    EXPECT_EQ(on->Value(), 1.0);
                }
}

TEST_F(ParameterTableTest, SharedTextsStayApartWhenOneParameterGetsMore) {
    // This edits the shared suite plug-in. Adding text 4 gives this Direction parameter five
    // texts, while its neighbour keeps four and shows "" at 4, so texts defined alike are still
    // stored per parameter.
    IParam* direction = plug->GetParam(lane(kDirection, 0, 0, 0));
    direction->SetDisplayText(4, "Random");
    EXPECT_EQ(text(direction, 4), "Random");
    EXPECT_EQ(text(param(lane(kDirection, 0, 0, 1)), 4), "");
    EXPECT_EQ(param(lane(kDirection, 0, 0, 1))->GetNDisplayTexts(), 4);
}

TEST(ParameterTable, HostVisibilityEndsAtTheBuildsCount) {
    struct Case {
        int visible;
        int lastVisible;
    };
    // VST3 builds show parameters up to 17079, the last step source, and AU builds up to 416, the
    // last velocity mode. Every index after that, up to kCount-1, has mHostExcluded set.
    for (const Case& c : {Case{kHostVisibleVST3, 17079}, Case{kHostVisibleAU, 416}}) {
        auto plug = makeTable(kHostUnknown, c.visible);
        EXPECT_EQ(plug->GetParam(c.lastVisible)->mHostExcluded, 0) << c.visible;
        EXPECT_NE(plug->GetParam(c.lastVisible + 1)->mHostExcluded, 0) << c.visible;
        EXPECT_NE(plug->GetParam(kCount - 1)->mHostExcluded, 0) << c.visible;
        EXPECT_EQ(plug->GetParam(0)->mHostExcluded, 0) << c.visible;
    }
}

// Cubase, Live and Logic count octaves from -1, every other host from 0.
TEST(ParameterTable, NoteTextsFollowTheHostAtConstruction) {
    struct Case {
        EHost host;
        const char *c0, *c60, *b119;
    };
    // The octave is value/12 - 1 for the three listed hosts and value/12 for all others: 60 gives
    // "C 4" or "C 5", and 119 gives "B 8" or "B 9". kHostUninit is treated like an unknown host.
    const Case cases[] = {
        {kHostCubase, "C -1", "C 4", "B 8"}, {kHostAbletonLive, "C -1", "C 4", "B 8"},
        {kHostLogic, "C -1", "C 4", "B 8"},  {kHostUnknown, "C 0", "C 5", "B 9"},
        {kHostReaper, "C 0", "C 5", "B 9"},  {kHostUninit, "C 0", "C 5", "B 9"},
    };
    for (const Case& c : cases) {
        auto plug = makeTable(c.host);
        for (int t = 0; t < kKeyAreas; ++t)
            for (int base : {kKeyAreaStartNote, kKeyAreaEndNote, kKeyAreaBaseNote}) {
                const IParam* p = plug->GetParam(keyArea(base, t));
                EXPECT_EQ(text(p, 0), c.c0) << c.host << " " << base + t;
                EXPECT_EQ(text(p, 60), c.c60) << c.host << " " << base + t;
                EXPECT_EQ(text(p, 119), c.b119) << c.host << " " << base + t;
            }
        // Checks a sharp name as well, so the whole C to B name list follows the same octave rule.
        EXPECT_EQ(text(plug->GetParam(kKeyAreaStartNote), 61),
                  c.host == kHostCubase || c.host == kHostAbletonLive || c.host == kHostLogic ? "C# 4"
                                                                                              : "C# 5");
    }
    // Identified later, the host changes nothing: the texts are made once.
    auto plug = makeTable(kHostUnknown);
    // SetHost runs after defineAll has already built the texts, so 60 still reads "C 5".
    plug->SetHost("Cubase", 0);
    EXPECT_EQ(text(plug->GetParam(kKeyAreaStartNote), 60), "C 5");
}

// P preset chords give the range 0 to max(1, P - 1) and P texts, names cut to 31 characters.
TEST(ParameterTable, ChordSelectionFollowsTheChordTable) {
    struct Case {
        std::vector<std::string> chords;
        double maxValue;
    };
    // Zero, one or two chords all give max 1, and five chords give max 4. The text count always
    // equals the chord count, even when it is zero. substr(0,31) leaves short names whole and cuts
    // only the long fifth name.
    const Case cases[] = {{{}, 1.0},
                          {{"Maj"}, 1.0},
                          {{"Maj", "Min"}, 1.0},
                          {{"Maj", "Min", "Dim", "Aug", "Maj7 with an added ninth and eleventh"}, 4.0}};
    for (const Case& c : cases) {
        auto plug = makeTable(kHostUnknown, kHostVisibleVST3, c.chords);
        const IParam* p = plug->GetParam(kApplyChordSelection);
        EXPECT_EQ(p->Type(), IParam::kTypeEnum);
        EXPECT_EQ(p->GetMax(), c.maxValue) << c.chords.size();
        ASSERT_EQ(p->GetNDisplayTexts(), static_cast<int>(c.chords.size()));
        for (size_t i = 0; i < c.chords.size(); ++i)
            EXPECT_EQ(text(p, static_cast<int>(i)), c.chords[i].substr(0, 31));
    }
}

// "MIDI output": no choice in the VST3 and MIDI-effect builds; "Host", and "Virtual output"
// once the virtual output exists.
TEST(ParameterTable, MidiOutputChoices) {
    struct Case {
        int choices;
        double maxValue;
        const char* first;
        const char* second;
    };
    // The maximum stays 1 whatever the choice count. Only the number of texts changes, and a
    // missing second text reads "".
    const Case cases[] = {{0, 1.0, "", ""}, {1, 1.0, "Host", ""}, {2, 1.0, "Host", "Virtual output"}};
    for (const Case& c : cases) {
        auto plug = makeTable(kHostUnknown, kHostVisibleAU, {}, c.choices);
        const IParam* p = plug->GetParam(kMidiOutput);
        EXPECT_EQ(p->Type(), IParam::kTypeEnum);
        EXPECT_EQ(p->GetMax(), c.maxValue);
        EXPECT_EQ(p->GetNDisplayTexts(), c.choices);
        EXPECT_EQ(text(p, 0), c.first);
        EXPECT_EQ(text(p, 1), c.second);
    }
}

// The stored state has one value for every index, the undefined ones included, and a restore
// that skips flagged parameters leaves the locks as they are.
TEST(ParameterTable, EveryIndexIsStoredAndRestored) {
    auto plug = makeTable();
    // The changes reach a settings switch, the very last lane switch and a lock, so the round trip
    // covers a control-defined index, the end of the table and a skipped parameter.
    plug->GetParam(kSettingNoteNames)->SetNormalized(1.0);
    plug->GetParam(laneSwitch(3, 11, 16, 31))->SetNormalized(0.0);
    plug->GetParam(kLockGate)->SetNormalized(1.0);
    ByteChunk chunk;
    ASSERT_TRUE(plug->SerializeParams(&chunk));
    // Each parameter takes 8 bytes, so a chunk of 8×kCount proves that undefined indices are
    // stored too.
    EXPECT_EQ(chunk.Size(), 8 * kCount);

    auto restored = makeTable();
    // The returned position equals the chunk size, which shows the whole chunk was read.
    EXPECT_EQ(restored->UnserializeParams(&chunk, 0, true), 8 * kCount);
    EXPECT_EQ(restored->GetParam(kSettingNoteNames)->Value(), 1.0);
    EXPECT_EQ(restored->GetParam(laneSwitch(3, 11, 16, 31))->Value(), 0.0);
    // The switch just before the changed one keeps its default of 1, so values did not shift to
    // other indices on the way back.
    EXPECT_EQ(restored->GetParam(laneSwitch(3, 11, 15, 31))->Value(), 1.0);
    // kLockGate was stored as 1 but is skipped on restore, so the new plug-in keeps its default of
    // 0.
    EXPECT_EQ(restored->GetParam(kLockGate)->Value(), 0.0);
}

// A shorter parameter list (a plug-in built with fewer parameters) is defined as far as it goes.
TEST(ParameterTable, ShortListIsDefinedAsFarAsItGoes) {
    // 1000 is far below kCount. The list keeps exactly 1000 entries, and index 999, which lies
    // inside the lane-reset block of 465 to 1280, still gets its definition.
    TestPlug plug(kHostVisibleAU, 1000);
    ParameterTable(plug, kHostUnknown).defineAll({"Maj"}, 2);
    EXPECT_EQ(plug.NParams(), 1000);
    EXPECT_STREQ(plug.GetParam(140)->GetNameForHost(), "Rate T2 P4");
    EXPECT_STREQ(plug.GetParam(999)->GetNameForHost(), "Reset nl on pattern reset");
}

} // namespace
