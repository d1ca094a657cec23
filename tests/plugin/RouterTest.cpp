// The router: every parameter block reaches its engine field (checked after the next block, when
// the audio thread has taken what was handed over), values are limited before use, the commands
// run only when pressed, and the information texts read as the musician sees them.
#include "ChordMemory.h"
#include "ControlLooper.h"
#include "ControlZone.h"
#include "HalvoHarness.h"
#include "NoteEngine.h"
#include "ParamMap.h"
#include "PatternParameters.h"
#include "PatternStep.h"
#include "StatusText.h"
#include "SupportFolder.h"
#include "UIEventHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using harness::Plug;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

using namespace ParamMap;

// Fed both as a normalized value and as a plain value; the limiting test expects it to come out as
// the parameter's minimum.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Key area t is zero-based here, so t = 3 is the fourth and last key area.
PatternStepper* stepper(Plug& plug, int t) {
    return plug.area(t)->getStepper();
}
// Returns a reference to pattern p of key area t, so the checks read the engine's live fields
// rather than a snapshot.
PatternParameters& patternOf(Plug& plug, int t, int p) {
    return *stepper(plug, t)->getPatternParameters(p);
}
// Step s of pattern p of key area t; the rows use steps up to 31, patterns up to 11 and key areas
// up to 3.
PatternStep& stepOf(Plug& plug, int t, int p, int s) {
    return *stepper(plug, t)->getPatternStep(p, s);
}

// A value as a host stores it (limited and rounded by the parameter), then the framework's call.
void hostSets(Plug& plug, int index, double value) {
    // GetNormalized maps the plain value into the parameter's 0..1 range before SetNormalized
    // stores it, so the stored value is the limited and rounded one; plug.param can then read it
    // back. ParamChanged, used elsewhere, hands the router a raw value instead.
    IParam* p = plug.halvo->GetParam(index);
    p->SetNormalized(p->GetNormalized(value));
    // Routing comes after storing, as a restore does: the router reads the stored value, not the
    // one passed in.
    plug.halvo->OnParamChange(index);
}

// One routing case: the value given to ParamChanged, the parameter index it goes to, and a check
// run against a fresh plug-in.
struct Row {
    const char* name;
    int index;
    double value;
    // Reads the engine after one block, through the helpers above, and makes its own EXPECTs.
    std::function<void(Plug&)> check;
};

// Combines the support-folder fixture with a Row parameter so each table entry runs as its own
// test.
class RouterRows : public SupportFolderTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RouterRows, ReachesTheEngineFieldByTheNextBlock) {
    const Row& row = GetParam();
    // A new plug-in per row, so no row's change can leak into another's check.
    Plug plug;
    plug.halvo->ParamChanged(row.index, row.value);
    plug.block();
    row.check(plug);
}

// Each name says how the plain value becomes the field, for example ArpOnNoteCount 2 gives 3, Gate
// 100 gives 0.5, Rate 12 gives 0.25 and Rate 0 gives 4.0, StartNote 36 gives 48, and SceneEnd 16
// is capped at 15 while 6 stays 6.
const Row kRows[] = {
    {"GlobalVolume", kGlobalVolume, 100, [](Plug& p) { EXPECT_EQ(p.halvo->globalVolume.load(), 100.0); }},
    {"KeyAreaSelection", kKeyAreaSelection, 2,
     [](Plug& p) { EXPECT_EQ(p.halvo->getEngine().patternManager->currentKeyArea, 2); }},
    {"NoteRelease", keyArea(kNoteRelease, 2), 1, [](Plug& p) { EXPECT_TRUE(p.area(2)->noteRelease); }},
    {"HoldTranspose", keyArea(kHoldTranspose, 1), 1, [](Plug& p) { EXPECT_TRUE(p.area(1)->holdTranspose); }},
    {"HoldBypass", keyArea(kHoldBypass, 3), 1, [](Plug& p) { EXPECT_TRUE(p.area(3)->holdBypass); }},
    {"Hold", keyArea(kHold, 0), 1, [](Plug& p) { EXPECT_TRUE(p.area(0)->holdOn); }},
    {"SceneOnOff", keyArea(kSceneOnOff, 1), 1, [](Plug& p) { EXPECT_TRUE(p.area(1)->sceneMode); }},
    {"ArpOnNoteCountPlusOne", keyArea(kArpOnNoteCount, 0), 2,
     [](Plug& p) { EXPECT_EQ(p.area(0)->arpOnNoteCount, 3); }},
    {"GateHalvedWhenPositive", pattern(kGate, 1, 4), 100,
     [](Plug& p) { EXPECT_DOUBLE_EQ(patternOf(p, 1, 4).gate, 0.5); }},
    {"RateFreeToggle", pattern(kRateFreeToggle, 2, 3), 1,
     [](Plug& p) { EXPECT_TRUE(patternOf(p, 2, 3).rateFreeMode); }},
    {"RateSixteenth", pattern(kRate, 0, 5), 12,
     [](Plug& p) { EXPECT_DOUBLE_EQ(patternOf(p, 0, 5).resolution, 0.25); }},
    {"RateWhole", pattern(kRate, 3, 0), 0,
     [](Plug& p) { EXPECT_DOUBLE_EQ(patternOf(p, 3, 0).resolution, 4.0); }},
    {"RateFreeValue", pattern(kRateFreeMode, 1, 11), 5.5,
     [](Plug& p) { EXPECT_DOUBLE_EQ(patternOf(p, 1, 11).rateFreeValue, 5.5); }},
    {"SortOrderHiLo", pattern(kSortOrder, 2, 7), 1,
     [](Plug& p) {
         // A single sort-order value sets two fields: sortOrder and direction both become 1.
         EXPECT_EQ(patternOf(p, 2, 7).sortOrder, 1);
         EXPECT_EQ(patternOf(p, 2, 7).direction, 1);
     }},
    {"Swing", pattern(kSwing, 0, 1), 0.25, [](Plug& p) { EXPECT_DOUBLE_EQ(patternOf(p, 0, 1).swing, 0.25); }},
    {"OctavesRounded", pattern(kOctaves, 3, 6), 2.6,
     [](Plug& p) { EXPECT_EQ(patternOf(p, 3, 6).octaves, 3); }},
    {"TransposeDownRoundedAway", pattern(kTranspose, 1, 2), -2.5,
     [](Plug& p) { EXPECT_EQ(patternOf(p, 1, 2).transpose, -3); }},
    {"TransposeUpRoundedAway", pattern(kTranspose, 1, 2), 2.5,
     [](Plug& p) { EXPECT_EQ(patternOf(p, 1, 2).transpose, 3); }},
    {"VelocityMode", keyArea(kVelocityMode, 1), 3,
     [](Plug& p) { EXPECT_EQ(p.area(1)->getVelocityManager()->mode, 3); }},
    {"ResetOnNewNote", pattern(kResetOnNewNote, 0, 9), 1,
     [](Plug& p) { EXPECT_EQ(patternOf(p, 0, 9).resetOnNewNote, 1); }},
    // 725 = 465 + 204 + 17 x 3 + 5.
    {"ResetOnPatternReset", 725, 1,
     [](Plug& p) { EXPECT_TRUE(stepper(p, 1)->getControlLooper(3, 5)->resetOnPatternReset); }},
    {"PatternStepsPlusOne", pattern(kPatternSteps, 3, 2), 15,
     [](Plug& p) { EXPECT_EQ(patternOf(p, 3, 2).length, 16); }},
    {"KeyAreaOff", keyArea(kKeyAreaOnOff, 0), 0, [](Plug& p) { EXPECT_FALSE(p.area(0)->active); }},
    {"ScaleOneLower", kScale, 3,
     [](Plug& p) {
         // One global scale parameter reaches every key area's transposer, and value 3 lands as
         // scale 2.
         for (int t = 0; t < kKeyAreas; ++t)
             EXPECT_EQ(p.area(t)->getTransposer()->getScale(), 2);
     }},
    {"ScaleKey", kScaleKey, 5,
     [](Plug& p) {
         // The scale key is global too: every key area gets 5 unchanged.
         for (int t = 0; t < kKeyAreas; ++t)
             EXPECT_EQ(p.area(t)->getTransposer()->getKey(), 5);
     }},
    {"ScaleMode", kScaleMode, 2,
     [](Plug& p) {
         // Like the key, the mode is copied unchanged into every key area.
         for (int t = 0; t < kKeyAreas; ++t)
             EXPECT_EQ(p.area(t)->getTransposer()->getMode(), 2);
     }},
    {"StepNoteList", step(kStepNoteList, 0, 3, 9), 5, [](Plug& p) { EXPECT_EQ(stepOf(p, 0, 3, 9).mode, 5); }},
    {"StepSource", step(kStepSource, 1, 0, 0), 4,
     [](Plug& p) { EXPECT_EQ(stepOf(p, 1, 0, 0).chordMemory, 4); }},
    {"StepLength", step(kStepLength, 2, 11, 31), 3,
     [](Plug& p) { EXPECT_DOUBLE_EQ(stepOf(p, 2, 11, 31).length, 3.0); }},
    // 5727 = 4792 + 384 x 2 + 32 x 5 + 7.
    {"StepGate", 5727, 40, [](Plug& p) { EXPECT_DOUBLE_EQ(stepOf(p, 2, 5, 7).gate, 0.2); }},
    {"StepAccent", step(kStepAccent, 3, 1, 2), -30,
     [](Plug& p) { EXPECT_DOUBLE_EQ(stepOf(p, 3, 1, 2).accent, -30.0); }},
    {"StepTranspose", step(kStepTranspose, 0, 0, 1), -7,
     [](Plug& p) { EXPECT_EQ(stepOf(p, 0, 0, 1).transpose, -7); }},
    {"StepDivPlusOne", step(kStepDiv, 1, 6, 4), 2,
     [](Plug& p) { EXPECT_DOUBLE_EQ(stepOf(p, 1, 6, 4).div, 3.0); }},
    {"StepShift", step(kStepShift, 2, 2, 2), -12.5,
     [](Plug& p) { EXPECT_DOUBLE_EQ(stepOf(p, 2, 2, 2).sampleShift, -12.5); }},
    {"StepChord", step(kStepChord, 3, 10, 30), 129,
     [](Plug& p) { EXPECT_EQ(stepOf(p, 3, 10, 30).chordNotes, 129); }},
    {"MidiInChannelPlusOne", keyArea(kMidiInChannel, 1), 4,
     [](Plug& p) { EXPECT_EQ(p.area(1)->inputChannel, 5); }},
    {"MidiOutChannelPlusOne", keyArea(kMidiOutChannel, 2), 15,
     [](Plug& p) { EXPECT_EQ(p.area(2)->outputChannel, 16); }},
    {"KeyAreaPatterns", keyArea(kKeyAreaPatterns, 1), 7,
     [](Plug& p) { EXPECT_EQ(p.area(1)->getCurrentKeyAreaPattern(), 7); }},
    {"StartNotePlusTwelve", keyArea(kKeyAreaStartNote, 2), 36,
     [](Plug& p) { EXPECT_EQ(p.area(2)->lowKey, 48); }},
    {"EndNotePlusThirteen", keyArea(kKeyAreaEndNote, 2), 48,
     [](Plug& p) { EXPECT_EQ(p.area(2)->highKey, 61); }},
    {"BaseNotePlusTwelve", keyArea(kKeyAreaBaseNote, 3), 36,
     [](Plug& p) { EXPECT_EQ(p.area(3)->outputBaseKey, 48); }},
    {"KeyAreaVolume", keyArea(kKeyAreaVolume, 0), -0.5,
     [](Plug& p) { EXPECT_DOUBLE_EQ(p.area(0)->volume, -0.5); }},
    // 17188 = 17125 + 16 x 3 + 15.
    {"SceneStepLengthPlusOne", 17188, 7, [](Plug& p) { EXPECT_EQ(p.area(3)->sceneSteps[15].length, 8); }},
    {"SceneStepPattern", scene(kSceneStepPattern, 1, 2), 9,
     [](Plug& p) { EXPECT_EQ(p.area(1)->sceneSteps[2].pattern, 9); }},
    {"SceneStepRepeat", scene(kSceneStepRepeat, 0, 0), 3,
     [](Plug& p) { EXPECT_EQ(p.area(0)->sceneSteps[0].repeats, 3); }},
    // 17928 = 17317 + 204 x 2 + 17 x 11 + 16.
    {"LoopDirection", 17928, 2,
     [](Plug& p) { EXPECT_EQ(stepper(p, 2)->getControlLooper(11, 16)->getDirection(), 2); }},
    {"HoldSyncPlusOne", keyArea(kHoldSync, 2), 3, [](Plug& p) { EXPECT_EQ(p.area(2)->holdSync, 4); }},
    // 30460 = the last CC step: key area 4, pattern 12, CC lane 8, step 32.
    {"StepCC", 30460, 99, [](Plug& p) { EXPECT_EQ(stepOf(p, 3, 11, 31).cc[7], 99); }},
    {"SceneEndCapped", keyArea(kSceneEnd, 1), 16, [](Plug& p) { EXPECT_EQ(p.area(1)->lastSceneStep, 15); }},
    {"SceneEnd", keyArea(kSceneEnd, 1), 6, [](Plug& p) { EXPECT_EQ(p.area(1)->lastSceneStep, 6); }},
    // 34904 = 30613 + 3456 + 288 x 2 + 32 x 8 + 3; 30901 = 30613 + 288.
    {"LaneSwitchChordLane", 34904, 0, [](Plug& p) { EXPECT_FALSE(stepOf(p, 1, 2, 3).lanePlay[8]); }},
    {"LaneSwitchOrderLane", 30901, 0, [](Plug& p) { EXPECT_FALSE(stepOf(p, 0, 1, 0).lanePlay[0]); }},
    {"SendOnlyCC", keyArea(kSendCC, 2), 1, [](Plug& p) { EXPECT_TRUE(p.area(2)->sendOnlyCC); }},
    {"ChordMemoryTrigger", keyArea(kCMTrigger, 3), 1,
     [](Plug& p) { EXPECT_TRUE(p.area(3)->chordMemoryTrigger); }},
    {"ControlZoneSync", kControlZoneSync, 2,
     [](Plug& p) { EXPECT_EQ(p.halvo->getEngine().controlZone->sync, 8); }},
    {"ControlZoneSyncNext", kControlZoneSync, 0,
     [](Plug& p) { EXPECT_EQ(p.halvo->getEngine().controlZone->sync, 0); }},
};

// The name generator uses each row's name, so every name in kRows must be unique and made only of
// letters, digits and underscores for the suite to register.
INSTANTIATE_TEST_SUITE_P(Blocks, RouterRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The CC lanes' switches have a block of their own that no stepper setter follows; under the old
// layout they fell on lanes 0-7 of the next pattern. No lane switch of any pattern moves.
TEST_F(SupportFolderTest, CCLaneSwitchesReachNoStepper) {
    Plug plug;
    // Flattens every lanePlay switch of every key area, pattern, step and step-data lane into one
    // vector, so a single comparison shows whether anything moved anywhere.
    auto switches = [&plug] {
        std::vector<bool> all;
        for (int t = 0; t < kKeyAreas; ++t)
            for (int p = 0; p < kPatterns; ++p)
                for (int s = 0; s < kSteps; ++s)
                    for (int k = 0; k < kStepDataLanes; ++k)
                        all.push_back(stepOf(plug, t, p, s).lanePlay[k]);
        return all;
    };
    // Taken before any change, as the reference the final comparison needs.
    const std::vector<bool> before = switches();
    // Key area 1 pattern 1 lane 9 step 0; key area 2 pattern 3 lane 11 step 3 (the old layout's
    // pattern 4 lane 2); the last.
    for (const int index : {44437, 48088, 56724}) {
        Address a;
        // The index must decode as a lane switch, and its lane must lie in the CC lanes' range, or
        // the test would not be exercising that block.
        ASSERT_TRUE(fromLaneSwitch(index, a));
        EXPECT_GE(a.lane, kFirstCCLane);
        // Zero is the value the LaneSwitch rows use, where it leaves lanePlay false.
        plug.halvo->ParamChanged(index, 0.0);
    }
    // One block, so any handed-over change would have reached the steppers before the second
    // snapshot.
    plug.block();
    EXPECT_EQ(switches(), before);
}

// "Pattern CC selection" picks the shown key area's CC lane: "CC teach selection" shows its
// controller + 1, or 0 for a lane without one, and teaching then sets that lane.
TEST_F(SupportFolderTest, PatternCCSelectionShowsTheLaneController) {
    Plug plug;
    // Gives key area 0's CC lane 2 the controller 20.
    plug.halvo->ccNumbers[0][2] = 20;
    // Selecting lane 2 makes the teach selection show 20 + 1 = 21.
    hostSets(plug, kPatternCCSelection, 2);
    EXPECT_EQ(plug.param(kCCTeachSelection), 21);
    // Lane 5 was never given a controller, so the teach selection shows 0.
    hostSets(plug, kPatternCCSelection, 5);
    EXPECT_EQ(plug.param(kCCTeachSelection), 0);
    // With lane 5 selected, teaching 75 stores 75 - 1 = 74 in that lane only; lane 2 keeps its 20.
    hostSets(plug, kCCTeachSelection, 75);
    EXPECT_EQ(plug.halvo->ccNumbers[0][5], 74);
    EXPECT_EQ(plug.halvo->ccNumbers[0][2], 20);
}

TEST(Router, GateTransform) {
    const struct {
        double value, gate;
    } cases[] = {{100, 0.5}, {-100, -0.9}, {40, 0.2}, {-40, -0.4}, {-10, -0.1}, {0, 0.0}, {-99.99, -0.9999}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(UIEventHandler::gateOf(c.value), c.gate) << c.value;
}

// Values are limited to the parameter before any cast or index: not a number is the minimum.
TEST_F(SupportFolderTest, ValuesAreLimitedBeforeUse) {
    Plug plug;
    IParam* channel = plug.halvo->GetParam(keyArea(kMidiInChannel, 0));
    // Stored directly as the normalized value, skipping GetNormalized, then routed; channel 1 is
    // the lowest input channel after the plus-one.
    channel->SetNormalized(kNaN);
    plug.halvo->OnParamChange(keyArea(kMidiInChannel, 0));
    // Below the minimum: the start note goes to the minimum, 0, and then plus 12, giving lowKey
    // 12.
    plug.halvo->ParamChanged(keyArea(kKeyAreaStartNote, 1), -5.0);
    // Octaves are capped at 5.
    plug.halvo->ParamChanged(pattern(kOctaves, 2, 0), 99.0);
    // A NaN rate becomes rate 0, the whole note, so the resolution is 4.0.
    plug.halvo->ParamChanged(pattern(kRate, 2, 1), kNaN);
    // The chord value is capped at 255.
    plug.halvo->ParamChanged(step(kStepChord, 3, 0, 0), 1e12);
    plug.halvo->ParamChanged(keyArea(kSceneEnd, 0), -3.0);
    // A huge key-area selection is held to the last key area, index 3.
    plug.halvo->ParamChanged(kKeyAreaSelection, 1e9);
    plug.halvo->ParamChanged(kControlZoneSync, kNaN);
    // All the changes are handed over together and taken in this one block.
    plug.block();
    EXPECT_EQ(plug.area(0)->inputChannel, 1);
    EXPECT_EQ(plug.area(1)->lowKey, 12);
    EXPECT_EQ(patternOf(plug, 2, 0).octaves, 5);
    EXPECT_DOUBLE_EQ(patternOf(plug, 2, 1).resolution, 4.0);
    EXPECT_EQ(stepOf(plug, 3, 0, 0).chordNotes, 255);
    EXPECT_EQ(plug.area(0)->lastSceneStep, 0);
    EXPECT_EQ(plug.halvo->getEngine().patternManager->currentKeyArea, 3);
    EXPECT_EQ(plug.halvo->getEngine().controlZone->sync, 0);
}

// What the status bar shows after one block with show-info on.
TEST_F(SupportFolderTest, InformationTextsMatchTheirFormats) {
    // Texts mostly show a chosen index plus one (15 shows as 16, 4 as 5, 2 as 3), volumes show as
    // a 0..100 figure (64 shows as 50, 0.5 as 50), and the sync text for 0 keeps its double space.
    const struct {
        int index;
        double value;
        const char* text;
    } cases[] = {
        {kGlobalVolume, 64, "Global Volume: 50"},
        {269, 0.25, "Swing: 25.0"},
        {kCCTeachSelection, 75, "Teach CC : 74"},
        {kCCTeachSelection, 0, "Teach CC : disabled"},
        {2817, 15, "Pattern length: 16"},
        {17121, 0.5, "Key area Volume: 50"},
        {12472, 5, "Order: High"},
        {kChordMemorySelection, 4, "Chord memory slot : 5"},
        {kControlZoneSync, 0, "Control zone sync :  Next"},
        {kControlZoneSync, 1, "Control zone sync : 4 Steps"},
        {kControlZoneSync, 2, "Control zone sync : 8 Steps"},
        {kControlZoneSync, 3, "Control zone sync : 16 Steps"},
        {pattern(kRate, 1, 0), 12, "Rate: 1/16"},
        {pattern(kRate, 1, 0), 0, "Rate: 1/1"},
        {pattern(kOctaves, 0, 0), 2.6, "Octaves: 3"},
        {pattern(kTranspose, 0, 0), -2.5, "Transpose: -3"},
        {pattern(kGate, 0, 0), -12, "Gate: -12.0"},
        {pattern(kRateFreeMode, 0, 0), 2.5, "Rate: 2.50 Hz"},
        {keyArea(kHold, 0), 1, "Hold: On"},
        {keyArea(kNoteRelease, 3), 0, "Note release: Off"},
        {keyArea(kArpOnNoteCount, 1), 2, "Arp on note count: 3"},
        {keyArea(kKeyAreaOnOff, 1), 0, "Track: Off"},
        {kKeyAreaSelection, 2, "Track: 3"},
        {step(kStepOnOff, 0, 0, 0), 1, "Pattern step: On"},
        {step(kStepLength, 0, 0, 0), 3, "Length: 3"},
        {step(kStepGate, 0, 0, 0), -40, "Gate: -40"},
        {step(kStepDiv, 0, 0, 0), 2, "Div: 2"},
        {keyArea(kMidiInChannel, 0), 3, "MIDI in: 4"},
        {keyArea(kKeyAreaPatterns, 2), 5, "Pattern: 6"},
        {scene(kSceneStepRepeat, 0, 0), 2, "Repeat: 3 times"},
        {kPatternCCSelection, 2, "CC edit: 3"},
        {kCCTeach, 1, "CC teach: On"},
        {kPatternStepMode, 6, "Mode: Divide notes"},
    };
    // A fresh plug-in per case, with one block first, since no text is written before the first
    // block; the text is then read straight after ParamChanged with no further block.
    for (const auto& c : cases) {
        Plug plug;
        plug.block();
        plug.halvo->ParamChanged(c.index, c.value);
        EXPECT_EQ(plug.halvo->getStatusText(), c.text) << c.index << " = " << c.value;
    }
}

// The status text is read whole while other threads write it: one text or the other, never a
// mix, and a text longer than the buffer is cut.
TEST(StatusTextTest, IsReadWholeWhileWritten) {
    StatusText status;
    // The longest text the buffer keeps whole: the cut case below shows anything past kSize - 1
    // characters is dropped.
    const std::string a(StatusText::kSize - 1, 'a');
    const std::string b = "b";
    std::atomic<bool> done{false};
    // Alternates a full-length text with a one-character one, so a torn read would show as a mix
    // of 'a' and 'b' or a stray tail.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            status.set(i % 2 ? a.c_str() : b.c_str());
        done = true;
    });
    int reads = 0;
    // Keeps reading until the writer finishes, and for at least 100 reads, so there are reads even
    // if the writer ends first.
    while (!done || reads < 100) {
        const std::string text = status.get();
        // An empty text is also accepted, for reads that come before the writer's first set.
        ASSERT_TRUE(text == a || text == b || text.empty()) << text;
        ++reads;
    }
    writer.join();
    // Three characters past the limit; only the first kSize - 1, which equal a, are kept.
    status.set((a + "cut").c_str());
    EXPECT_EQ(status.get(), a);
}

TEST_F(SupportFolderTest, GateInStepsText) {
    Plug plug;
    plug.block();
    // Switches positive step gates to being shown in steps.
    plug.halvo->getRouter()->gateLengthInSteps = true;
    // 40 / 100 x 31 + 1 = 13.4.
    plug.halvo->ParamChanged(kStepGate, 40);
    // 13.4 is shown as 13 steps.
    EXPECT_EQ(plug.halvo->getStatusText(), "Gate: 13 steps");
    plug.halvo->ParamChanged(kStepGate, -40);
    // A negative gate still shows its plain value even with steps on.
    EXPECT_EQ(plug.halvo->getStatusText(), "Gate: -40");
}

// Before the first block nothing is written; with show-info off only the rates are.
TEST_F(SupportFolderTest, TextsWaitForTheFirstBlockAndShowInfo) {
    Plug plug;
    // Before the first block, neither the volume nor the rate overwrites the welcome text.
    plug.halvo->ParamChanged(kGlobalVolume, 64);
    plug.halvo->ParamChanged(pattern(kRate, 0, 0), 12);
    EXPECT_EQ(plug.halvo->getStatusText(), Halvo::kWelcomeText);

    plug.block();
    // Set directly on the router, so show-info is off from the next change on.
    plug.halvo->getRouter()->showInfo = false;
    plug.halvo->ParamChanged(kGlobalVolume, 64);
    plug.halvo->ParamChanged(kControlZoneSync, 2);
    // With show-info off, the control zone sync still writes its text.
    EXPECT_EQ(plug.halvo->getStatusText(), "Control zone sync : 8 Steps");
    plug.halvo->ParamChanged(269, 0.25);
    // The swing at index 269 writes nothing, so the previous text stays.
    EXPECT_EQ(plug.halvo->getStatusText(), "Control zone sync : 8 Steps");
    plug.halvo->ParamChanged(pattern(kRate, 0, 0), 12);
    // The rate writes its text even with show-info off.
    EXPECT_EQ(plug.halvo->getStatusText(), "Rate: 1/16");
}

// The all-notes-off leaves as controller 123 on every channel.
bool sentAllNotesOff(const std::vector<IMidiMsg>& sent) {
    // Any controller 123 on any channel counts; one message is enough.
    for (const IMidiMsg& m : sent)
        if ((m.mStatus & 0xF0) == 0xB0 && m.mData1 == 123) return true;
    return false;
}

// Slot 1, the current one, holds keys 12 and 19.
void chordInSlot(ChordMemory& chords) {
    chords.setCurrentSlot(0);
    // Clears the slot, so it holds exactly the two keys set next, whatever it held before.
    chords.resetSlot(0);
    chords.enableKeyInChord(0, 12, true);
    chords.enableKeyInChord(0, 19, true);
}

std::vector<int> slotKeys(const ChordMemory& chords) {
    std::vector<int> keys;
    // Walks the keys in ascending order up to the highest inverted key, so ElementsAre also checks
    // the order.
    for (int key = 0; key <= ChordMemory::kHighestInvertedKey; ++key)
        if (chords.isChordKeyEnabled(0, key)) keys.push_back(key);
    return keys;
}

// Pressed (1), a command runs; released (0) it only passes the router.
TEST_F(SupportFolderTest, CommandsRunOnlyWhenPressed) {
    const struct {
        int index;
        std::vector<int> keysAfter;
        bool allNotesOff;
    } commands[] = {
        {kCMClearTool, {}, false},
        {kCMInvRight, {19, 24}, false},
        {kCMInvLeft, {7, 12}, false},
        {kPanicTool, {12, 19}, true},
    };
    for (const auto& c : commands) {
        Plug plug;
        ChordMemory& chords = *plug.halvo->getEngine().chordMemory;
        chordInSlot(chords);
        // The release comes first: after it, the chord and the output must both be unchanged.
        plug.halvo->ParamChanged(c.index, 0.0);
        plug.block();
        EXPECT_THAT(slotKeys(chords), ElementsAre(12, 19)) << c.index;
        EXPECT_FALSE(sentAllNotesOff(plug.take())) << c.index;

        // The press, checked after the same one block, must do exactly what the table row says.
        plug.halvo->ParamChanged(c.index, 1.0);
        plug.block();
        EXPECT_EQ(slotKeys(chords), c.keysAfter) << c.index;
        EXPECT_EQ(sentAllNotesOff(plug.take()), c.allNotesOff) << c.index;
    }
}

// Copy, clear and paste: the pasted chord is the copied one.
TEST_F(SupportFolderTest, ChordMemoryCopyAndPaste) {
    Plug plug;
    ChordMemory& chords = *plug.halvo->getEngine().chordMemory;
    chordInSlot(chords);
    // No block between the commands: each one acts on the chord memory during ParamChanged itself,
    // so the checks can follow at once.
    plug.halvo->ParamChanged(kCMCopyTool, 1.0);
    plug.halvo->ParamChanged(kCMClearTool, 1.0);
    EXPECT_TRUE(slotKeys(chords).empty());
    plug.halvo->ParamChanged(kCMPasteTool, 1.0);
    EXPECT_THAT(slotKeys(chords), ElementsAre(12, 19));
}

// OnParamReset pushes every parameter: with every command at 0 no command runs, and the context
// menus' parameters (which only the editor's menus act on) run nothing at 0 or 1.
TEST_F(SupportFolderTest, ParamResetRunsNoCommand) {
    // Runs twice, so the menus are tried once at 0 and once at 1.
    for (const double menuValue : {0.0, 1.0}) {
        Plug plug;
        ChordMemory& chords = *plug.halvo->getEngine().chordMemory;
        chordInSlot(chords);
        const int learned = midiLearnSlot(7);
        // A learned MIDI-learn slot holding 3 must keep its value through the reset.
        plug.setParam(learned, 3);
        plug.area(2)->sendOnlyCC = true;
        for (const int menu : {kMidiLearnMenu, kPatternCopyMenu, kKeyAreaCopyMenu, kResetStepsMenu})
            plug.setParam(menu, menuValue);
        plug.block();
        // Clears what is already queued, so the later check sees only what the reset causes.
        plug.take();

        // Pushes every parameter, including the commands at their default of 0.
        plug.halvo->OnParamReset();
        plug.block();
        EXPECT_THAT(slotKeys(chords), ElementsAre(12, 19));
        EXPECT_FALSE(sentAllNotesOff(plug.take()));
        EXPECT_EQ(plug.param(learned), 3);
        // After the reset, no MIDI-learn control is left pending.
        EXPECT_EQ(plug.halvo->getPendingMidiLearnControl(), -1);
        EXPECT_EQ(plug.param(kMidiLearnMenu), menuValue);
    }
}

TEST_F(SupportFolderTest, LocksMarkTheirBlockForRestores) {
    const struct {
        int lock, base;
    } locks[] = {{kLockGate, kGate},
                 {kLockSwing, kSwing},
                 {kLockOctaves, kOctaves},
                 {kLockTranspose, kTranspose},
                 {kLockRate, kRate}};
    Plug plug;
    for (const auto& l : locks) {
        // Turning a lock on marks all kPatternBlock parameters from the base index to be skipped
        // on restore.
        hostSets(plug, l.lock, 1.0);
        for (int i = 0; i < kPatternBlock; ++i)
            EXPECT_TRUE(plug.halvo->GetParam(l.base + i)->mSkipOnRestore) << l.base + i;
        // The first index past the block stays unmarked, so the marking stops exactly at the
        // block's end.
        EXPECT_FALSE(plug.halvo->GetParam(l.base + kPatternBlock)->mSkipOnRestore);
        // Turning the lock off clears the marks again across the whole block.
        hostSets(plug, l.lock, 0.0);
        for (int i = 0; i < kPatternBlock; ++i)
            EXPECT_FALSE(plug.halvo->GetParam(l.base + i)->mSkipOnRestore) << l.base + i;
    }
}

// Key area 1 plays keys 40 and 50 on channel 1 with the transport running; its start note and
// then its channel change. Without hold the keys end; with hold they are latched.
TEST_F(SupportFolderTest, ChannelAndRangeChangesReleaseTheKeysNoLongerAdmitted) {
    for (const bool hold : {false, true}) {
        Plug plug;
        // A running transport lets the key area play its keys out.
        plug.halvo->transport.mTransportIsRunning = true;
        if (hold) plug.halvo->ParamChanged(keyArea(kHold, 0), 1.0);
        // Note-ons on channel 1 (status 0x90) at offset 0, which key area 1 admits by default.
        plug.in(0, 0x90, 40, 100);
        plug.in(0, 0x90, 50, 100);
        for (int i = 0; i < 20; ++i)
            plug.block();
        NoteEngine* notes = plug.halvo->getEngine().noteEngine;
        // Both keys must be counted before the routing changes, or the later checks would prove
        // nothing.
        ASSERT_EQ(plug.area(0)->getNoteCount(), 2);

        // 30 + 12 = 42: key 40 is no longer admitted.
        plug.halvo->ParamChanged(keyArea(kKeyAreaStartNote, 0), 30);
        plug.block();
        // Without hold, key 40 is let go; with hold it stays latched. Key 50 is still in range
        // either way.
        EXPECT_EQ(plug.area(0)->hasNote(40), hold) << hold;
        EXPECT_TRUE(plug.area(0)->hasNote(50));
        // The engine's held count for channel 1, key 40 follows the same rule.
        EXPECT_EQ(notes->held[1][40], hold ? 1 : 0);

        // Input-channel value 1.0 means channel 2 after the plus-one, so no key held on channel 1
        // is admitted any longer.
        plug.halvo->ParamChanged(keyArea(kMidiInChannel, 0), 1.0);
        plug.block();
        EXPECT_EQ(plug.area(0)->getNoteCount(), hold ? 2 : 0);
        EXPECT_EQ(notes->heldTotal, hold ? 2 : 0);
        // The engine goes idle only when nothing is latched.
        EXPECT_EQ(notes->idle, !hold);
        // Drops the output so far, so the following check only sees the next 20 blocks.
        plug.take();
        for (int i = 0; i < 20; ++i)
            plug.block();
        bool played = false;
        for (const IMidiMsg& m : plug.take())
            played = played || ((m.mStatus & 0xF0) == 0x90 && m.mData2 > 0);
        EXPECT_EQ(played, hold);

        // The real note-offs reach no key area: they pass through as they came.
        plug.in(0, 0x80, 40, 0);
        plug.in(0, 0x80, 50, 0);
        plug.block();
        const std::vector<std::string> sent = harness::texts(plug.take());
        // The texts are hex: 0x28 is key 40 and 0x32 is key 50, at offset 0, unchanged from how
        // they came in.
        EXPECT_THAT(sent, Contains("80 28 00 @0"));
        EXPECT_THAT(sent, Contains("80 32 00 @0"));
    }
}

// One thread changes parameters of every kind as a restore does (the value, then the router),
// while another runs blocks with notes coming in. Under ThreadSanitizer this reports any field not handed
// over; in every build the engine ends with nothing left held or sounding.
TEST_F(SupportFolderTest, ParametersChangeWhileBlocksRun) {
    Plug plug;
    plug.halvo->transport.mTransportIsRunning = true;
    const int indices[] = {kGlobalVolume,
                           kKeyAreaSelection,
                           keyArea(kNoteRelease, 0),
                           keyArea(kHoldTranspose, 0),
                           keyArea(kHoldBypass, 0),
                           keyArea(kHold, 0),
                           keyArea(kSceneOnOff, 0),
                           keyArea(kArpOnNoteCount, 0),
                           pattern(kGate, 0, 0),
                           pattern(kRateFreeToggle, 0, 0),
                           pattern(kRate, 0, 0),
                           pattern(kRateFreeMode, 0, 0),
                           pattern(kSortOrder, 0, 0),
                           pattern(kSwing, 0, 0),
                           pattern(kOctaves, 0, 0),
                           pattern(kTranspose, 0, 0),
                           keyArea(kVelocityMode, 0),
                           pattern(kResetOnNewNote, 0, 0),
                           lane(kResetOnPatternReset, 0, 0, 3),
                           pattern(kPatternSteps, 0, 0),
                           keyArea(kKeyAreaOnOff, 1),
                           kScale,
                           kScaleKey,
                           kScaleMode,
                           step(kStepNoteList, 0, 0, 1),
                           step(kStepSource, 0, 0, 2),
                           step(kStepLength, 0, 0, 3),
                           step(kStepGate, 0, 0, 4),
                           step(kStepAccent, 0, 0, 5),
                           step(kStepTranspose, 0, 0, 6),
                           step(kStepDiv, 0, 0, 7),
                           step(kStepShift, 0, 0, 8),
                           step(kStepChord, 0, 0, 9),
                           keyArea(kMidiInChannel, 0),
                           keyArea(kMidiOutChannel, 0),
                           keyArea(kKeyAreaPatterns, 0),
                           keyArea(kKeyAreaStartNote, 0),
                           keyArea(kKeyAreaEndNote, 0),
                           keyArea(kKeyAreaBaseNote, 0),
                           keyArea(kKeyAreaVolume, 0),
                           scene(kSceneStepLength, 0, 0),
                           scene(kSceneStepPattern, 0, 1),
                           scene(kSceneStepRepeat, 0, 2),
                           lane(kDirection, 0, 0, 4),
                           keyArea(kHoldSync, 0),
                           ccStep(0, 0, 1, 0),
                           kPatternCCSelection,
                           kCCTeachSelection,
                           kCCTeach,
                           kPatternStepMode,
                           keyArea(kSceneEnd, 0),
                           laneSwitch(0, 0, 0, 1),
                           laneSwitch(0, 0, 10, 1),
                           keyArea(kSendCC, 0),
                           keyArea(kCMTrigger, 0),
                           kChordMemorySelection,
                           kPanicTool,
                           kApplyChordSelection,
                           kCMCopyTool,
                           kCMPasteTool,
                           kCMClearTool,
                           kCMApply,
                           kCMInvRight,
                           kCMInvLeft,
                           kLockGate,
                           kControlZoneSync};

    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int round = 0; round < 40; ++round)
            for (const int index : indices) {
                IParam* p = plug.halvo->GetParam(index);
                // Each round and index gets a different tenth between 0.0 and 1.0, for example
                // round 0, index 5 gives 5 % 11 / 10 = 0.5.
                p->SetNormalized(((round * 7 + index) % 11) / 10.0);
                plug.halvo->OnParamChange(index);
            }
        done = true;
    });
    int blocks = 0;
    int key = 40;
    // Runs blocks for as long as the editor works, and at least 10 of them.
    while (!done || blocks < 10) {
        // Each block plays a key at offset 0 and lets go of the previous one at offset 100,
        // cycling through keys 40 to 59 (key 40's previous key wraps to 59), so each key is held
        // for one block.
        plug.in(0, 0x90, key, 100);
        plug.in(100, 0x80, key == 40 ? 59 : key - 1, 0);
        key = key == 59 ? 40 : key + 1;
        plug.block(256);
        // The output here goes unchecked; only the end state counts.
        plug.take();
        ++blocks;
    }
    editor.join();

    // Every key up, hold off, on channel 1 over every key; then the transport stops.
    for (int t = 0; t < kKeyAreas; ++t) {
        // Hold value 0 turns hold off, and input-channel value 0 means channel 1, so every key
        // area admits the note-offs that follow.
        plug.halvo->ParamChanged(keyArea(kHold, t), 0.0);
        plug.halvo->ParamChanged(keyArea(kMidiInChannel, t), 0.0);
    }
    // A note-off for each of the 128 keys on channel 1 covers every key the editor's routing could
    // have left held.
    for (int k = 0; k < 128; ++k)
        plug.in(0, 0x80, k, 0);
    // 50 blocks with the transport running let the engine release everything, then 4 more after
    // the stop.
    for (int i = 0; i < 50; ++i)
        plug.block();
    plug.halvo->transport.mTransportIsRunning = false;
    for (int i = 0; i < 4; ++i)
        plug.block();
    NoteEngine* notes = plug.halvo->getEngine().noteEngine;
    EXPECT_EQ(notes->heldTotal, 0);
    EXPECT_EQ(notes->actionsInUse(), 0);
    EXPECT_EQ(notes->eventsInUse(), 0);
    EXPECT_GE(blocks, 10);
}

} // namespace
