/*
 * Plays MIDI into a Halvo the way a host does and checks, as hex text, what it sends back block by
 * block. The tests cover which notes a key area takes, which pass at once and which wait for the
 * end of a block, arpeggio timing, the claim, transpose and program-change rules, MIDI learn and
 * CC lanes, velocity scaling, and how host positions, loops and bad tempos are read. Each test
 * builds its own Plug, and most take() after every block so that each expectation sees only that
 * block's output.
 */
#include "ControlZone.h"
#include "HalvoHarness.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "ParamMap.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using harness::Plug;
using harness::text;
using Texts = std::vector<std::string>;

namespace {

using HalvoMidi = SupportFolderTest;

// Channel is 1-based while the status nibble is 0-based: 0x91 & 15 is 1, so it counts as channel
// 2.
bool onChannel(const IMidiMsg& m, int channel) {
    return (m.mStatus & 15) == channel - 1;
}

// Messages the key areas do not take are held back and sent after the block's own output, while
// aftertouch, unlearned controllers and system messages leave during ProcessMidiMsg, before any
// block runs.
TEST_F(HalvoMidi, NotesGoToTheKeyAreasOrPassAtTheEndOfTheBlock) {
    Plug plug;
    plug.in(0, 0x90, 0x3C, 0x64);  // key 60, above key area 1: queued
    plug.in(5, 0x92, 0x30, 0x5A);  // channel 3: queued
    plug.in(7, 0x90, 0x1E, 0x50);  // key 30: the control zone's
    plug.in(9, 0x80, 0x1E, 0x00);  // its note-off: queued
    plug.in(10, 0x90, 0x30, 0x64); // key area 1 takes it
    plug.in(12, 0x90, 0x3B, 0x46); // 59 = end 46 + 13: taken
    plug.in(15, 0xA0, 0x30, 0x14); // aftertouch: at once
    plug.in(0, 0xB0, 0x00, 0x05);  // controller 0: dropped
    plug.in(0, 0xB0, 0x79, 0x00);  // controller 121: dropped
    plug.in(3, 0xB0, 0x07, 0x40);  // unlearned: at once
    plug.in(0, 0x90, 0x80, 0x40);  // data bytes of 128 and more: dropped
    plug.in(0, 0xB0, 0x90, 0x10);
    plug.in(0, 0xA0, 0x30, 0x80); // nor any other channel message
    plug.in(0, 0x3C, 0x40, 0x00); // a data byte is no message
    plug.in(6, 0xF8, 0x00, 0x00); // a system message leaves at once
    // Only the three immediate messages are out before block(); the dropped ones never appear at
    // all.
    EXPECT_EQ(plug.takeTexts(), (Texts{"A0 30 14 @15", "B0 07 40 @3", "F8 00 00 @6"}));

    plug.block();
    std::vector<IMidiMsg> sent = plug.take();
    ASSERT_GE(sent.size(), 4u);
    // The queued notes come last, after the arpeggio, in the order they arrived and with their
    // offsets, so the final three are split off before the arpeggio is checked.
    const Texts flushed = harness::texts(std::vector<IMidiMsg>(sent.end() - 3, sent.end()));
    EXPECT_EQ(flushed, (Texts{"90 3C 64 @0", "92 30 5A @5", "80 1E 00 @9"}));
    sent.resize(sent.size() - 3);
    // The arpeggio starts with the lowest key, with its own velocity, on key area 1's output.
    EXPECT_EQ(text(sent.front()), "91 30 64 @10");
    for (const IMidiMsg& m : sent)
        EXPECT_TRUE(onChannel(m, 2)) << text(m);

    // Key area 1 now covers key 60 while it plays; the note-off of the passed note still passes.
    plug.area(0)->highKey = 63;
    plug.in(4, 0x80, 0x3C, 0x00);
    plug.block();
    sent = plug.take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(text(sent.back()), "80 3C 00 @4");
    for (const IMidiMsg& m : sent)
        EXPECT_FALSE(onChannel(m, 1) && (m.mData1 == 0x30 || m.mData1 == 0x3B)) << text(m);
}

// At 120 BPM a beat is 22050 samples (44100 Hz), so 86 blocks of 512 are 44032 samples, just short
// of two beats, or eight sixteenths.
TEST_F(HalvoMidi, AChordArpeggiatesOnTheKeyAreasOutputChannel) {
    Plug plug;
    plug.halvo->transport.mTransportIsRunning = true;
    plug.in(0, 0x90, 48, 100);
    plug.in(0, 0x90, 52, 80);
    plug.in(0, 0x90, 55, 60);
    std::vector<IMidiMsg> sent;
    long blockStart = 0;
    for (int i = 0; i < 86; ++i) { // just under two beats at 120 BPM
        plug.block(512);
        for (IMidiMsg m : plug.take()) {
            // Offsets are made absolute so that step spacing can be measured across blocks.
            m.mOffset += static_cast<int>(blockStart);
            sent.push_back(m);
        }
        blockStart += 512;
    }
    // Sixteenths from the lowest key up, each with its own velocity, every note ended before the
    // next starts, all on channel 2.
    Texts ons, offs;
    // The count of sounding notes must stay within 0..1, which proves every note-off comes before
    // the next note-on.
    int sounding = 0;
    for (const IMidiMsg& m : sent) {
        ASSERT_TRUE(onChannel(m, 2)) << text(m);
        const bool on = (m.mStatus & 0xF0) == 0x90;
        sounding += on ? 1 : -1;
        ASSERT_GE(sounding, 0);
        ASSERT_LE(sounding, 1);
        (on ? ons : offs).push_back(text(IMidiMsg(0, m.mStatus, m.mData1, m.mData2)));
    }
    const Texts chord = {"91 30 64 @0", "91 34 50 @0", "91 37 3C @0"};
    // Eight sixteenths cycle through the three keys: 48, 52, 55, 48 and so on, with velocities
    // 100, 80 and 60 (0x64, 0x50, 0x3C).
    ASSERT_EQ(ons.size(), 8u);
    for (size_t i = 0; i < ons.size(); ++i)
        EXPECT_EQ(ons[i], chord[i % 3]) << i;
    for (const std::string& off : offs)
        EXPECT_EQ(off.substr(6, 2), "7F") << off;
    EXPECT_EQ(sent[0].mOffset, 0);
    // One sixteenth is 22050 / 4 = 5512.5 samples; sent[1] is the first note-off, so sent[2] is
    // the second note-on.
    EXPECT_NEAR(sent[2].mOffset, 5512.5, 1.0) << "the second step starts a sixteenth later";
}

TEST_F(HalvoMidi, TheClaimRuleHoldsBackNotesOfAPlayingKeyAreaUnlessHoldBypassIsOn) {
    Plug plug;
    // Key 40 makes key area 1 start playing, which the claim rule needs; take() discards that
    // output.
    plug.in(0, 0x90, 40, 100); // key area 1 plays
    plug.block();
    plug.take();
    const struct {
        const char* name;
        bool hold;
        bool bypass;
        bool active;
        int channel;
        // passes means the note-on at offset 3 is sent out unchanged after the block.
        bool passes;
    } cases[] = {
        {"claimed", false, false, true, 1, false},      {"hold without bypass", true, false, true, 1, false},
        {"hold bypass", true, true, true, 1, true},     {"other channel", false, false, true, 2, true},
        {"key area off", false, false, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatternEngine* area = plug.area(0);
        area->holdOn = c.hold;
        area->holdBypass = c.bypass;
        area->active = c.active;
        ASSERT_TRUE(area->playing);
        // Queued as nobody's, then claimed at the flush: key area 1's range grows meanwhile.
        area->highKey = 59;
        plug.in(3, 0x90 | (c.channel - 1), 62, 90);
        area->highKey = 70;
        plug.block();
        bool passed = false;
        for (const IMidiMsg& m : plug.take())
            passed = passed || text(m) == harness::text(IMidiMsg(3, 0x90 | (c.channel - 1), 62, 90));
        EXPECT_EQ(passed, c.passes);
        // Each case restores the key area's flags so that the next one starts from the same state.
        area->active = true;
        area->holdOn = false;
        area->holdBypass = false;
    }
}

// Once a passed note-on has been transposed, its note-off must be sent with the transposed key
// even after transposing is turned off; otherwise the downstream note would never end.
TEST_F(HalvoMidi, PassedNotesEndWithTheKeyTheirNoteOnLeftWith) {
    Plug plug;
    MIDITranspose* transposer = plug.area(0)->getTransposer();
    transposer->setScale(0); // Major, on C
    plug.halvo->transposeAllOutput = true;
    plug.in(0, 0x90, 61, 100); // C# goes up to D
    plug.in(1, 0x90, 66, 100); // F# goes up to G
    plug.in(2, 0x90, 64, 100); // E stays
    plug.block();
    // 61 becomes 62 (3E) and 66 becomes 67 (43), while 64 is already in the scale.
    EXPECT_EQ(plug.takeTexts(), (Texts{"90 3E 64 @0", "90 43 64 @1", "90 40 64 @2"}));
    transposer->setScale(MIDITranspose::kScaleOff);
    plug.halvo->transposeAllOutput = false;
    plug.in(0, 0x80, 61, 0);
    plug.in(1, 0x90, 66, 0); // a note-on of velocity 0 is a note-off
    plug.in(2, 0x80, 64, 0);
    // Key 65 had no note-on, so no mapping exists and it leaves as 41, unchanged.
    plug.in(3, 0x80, 65, 0); // no note-on went out: as it came
    plug.block();
    EXPECT_EQ(plug.takeTexts(), (Texts{"80 3E 00 @0", "90 43 00 @1", "80 40 00 @2", "80 41 00 @3"}));

    // Transposing by semitones snaps up into the scale too.
    transposer->setScale(0);
    plug.halvo->transposeAllOutput = true;
    plug.halvo->transposeAsSemitones = true;
    // Key 70 snaps up to 71 (47), and velocity 50 is 0x32.
    plug.in(0, 0x92, 70, 50);
    plug.block();
    EXPECT_EQ(plug.takeTexts(), (Texts{"92 47 32 @0"}));
}

TEST_F(HalvoMidi, ProgramChangesSelectKeyAreaAndPatternAndSendNothing) {
    // OnParamChange is overridden only to record which parameters the plugin was asked to react
    // to.
    struct Recording : Halvo {
        using Halvo::Halvo;
        void OnParamChange(int paramIdx) override { changes.push_back(paramIdx); }
        std::vector<int> changes;
    };
    auto recording = std::make_unique<Recording>(IPlugInstanceInfo(), kQuiloVST3Identity);
    Recording& halvo = *recording;
    const auto programChange = [&](int program) {
        IMidiMsg msg(0, 0xC0, static_cast<uint8_t>(program), 0);
        halvo.ProcessMidiMsg(&msg);
    };
    programChange(0x0D);
    // Each program number moves only its own parameter: 0x0D sets 17105 to 1 and 0x05 sets 17104
    // to 5.
    EXPECT_EQ(halvo.GetParam(17105)->Value(), 1.0);
    programChange(0x05);
    EXPECT_EQ(halvo.GetParam(17104)->Value(), 5.0);
    // Programs 0x30 and 0x7F change none of the three parameters checked below.
    programChange(0x30);
    programChange(0x7F);
    EXPECT_EQ(halvo.GetParam(17104)->Value(), 5.0);
    EXPECT_EQ(halvo.GetParam(17105)->Value(), 1.0);
    EXPECT_EQ(halvo.GetParam(17106)->Value(), 0.0);
    halvo.runBlock(512);
    // Program changes are consumed, so a block afterwards sends nothing.
    EXPECT_TRUE(halvo.sent.empty());
    // The engine chose the pattern: it is not asked to select it again.
    EXPECT_TRUE(halvo.changes.empty());
}

// A zone key that names a pattern selects it as a click on the key area's pattern would: the
// selector shows it and the key area plays it from a following step (pattern 4 is transposed an
// octave up here).
TEST_F(HalvoMidi, AZoneKeySelectsThePatternItNames) {
    // Written before the Plug is built, so the control zone reads this file when the plugin is
    // constructed.
    testsupport::writeFile("data/controlzone.crm", "pattern4\n");
    Plug plug;
    // Index 3 of the stepper is the pattern the file names as pattern4, shifted 12 semitones.
    plug.area(0)->getStepper()->setTranspose(3, 12);
    plug.halvo->transport.mTransportIsRunning = true;
    plug.in(0, 0x90, 48, 100);
    plug.block(512);
    plug.in(0, 0x90, 12, 100);
    plug.in(0, 0x80, 12, 0);
    std::vector<int> played;
    // 43 blocks of 512 are 22016 samples, just under one 22050-sample beat, which gives four
    // steps.
    for (int i = 0; i < 43; ++i) { // one beat: four steps
        plug.block(512);
        for (const IMidiMsg& m : plug.take())
            if (m.mStatus == 0x91) played.push_back(m.mData1);
    }
    // The selector parameter is 0-based, so pattern4 shows as 3.
    EXPECT_EQ(plug.param(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, 0)), 3);
    ASSERT_FALSE(played.empty());
    // Key 48 + 12 = 60 proves the last step played came from the selected pattern.
    EXPECT_EQ(played.back(), 60);
}

TEST_F(HalvoMidi, AProgramChangeWhileAKeyAreaPlaysWaitsForItsSync) {
    const struct {
        int sync;
        int switchStep;
    } cases[] = {{8, 8}, {0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sync);
        Plug plug;
        // A second key area on 60..71 sends on channel 3, so key 64 reaches it and not key area 1.
        harness::setUpKeyArea(*plug.halvo, 1, 1, 3, 60, 71);
        plug.halvo->transport.mTransportIsRunning = true;
        plug.halvo->getEngine().controlZone->sync = c.sync;
        plug.in(0, 0x90, 64, 100);
        plug.block(256);
        PatternEngine* area = plug.area(1);
        ASSERT_TRUE(area->playing);
        plug.in(0, 0xC0, 0x0D, 0);
        int switchedAt = -1;
        // The 800-block cap keeps a switch that never happens from looping forever; switchedAt
        // then stays at -1 and fails the check.
        for (int i = 0; i < 800 && switchedAt < 0; ++i) {
            // The step counter is read before the block, because the switch can happen anywhere
            // inside it; hence the one-step tolerance below.
            const int stepBefore = area->stepCounter;
            plug.block(256);
            if (area->getCurrentKeyAreaPattern() == 1) switchedAt = stepBefore;
        }
        // Switched at the step that follows the wait, not at the next step.
        EXPECT_GE(switchedAt, c.switchStep - 1);
        EXPECT_LE(switchedAt, c.switchStep);
    }
}

// Controller 123 is not sent straight away: at the next block it becomes one all-notes-off per
// channel, sixteen in all, and it is sent only once.
TEST_F(HalvoMidi, Controller123EndsEveryNoteAtTheNextBlock) {
    Texts burst;
    for (int channel = 0; channel < 16; ++channel)
        burst.push_back(text(IMidiMsg(0, static_cast<uint8_t>(0xB0 | channel), 0x7B, 0)));

    Plug quiet;
    quiet.in(0, 0xB2, 0x7B, 0x00);
    // Nothing leaves during ProcessMidiMsg, and the incoming message on channel 3 is not echoed.
    EXPECT_TRUE(quiet.take().empty());
    quiet.block();
    EXPECT_EQ(quiet.takeTexts(), burst);
    quiet.block();
    EXPECT_TRUE(quiet.take().empty());

    Plug playing;
    playing.in(0, 0x90, 40, 100);
    playing.block();
    std::vector<IMidiMsg> first = playing.take();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(text(first[0]), "91 28 64 @0");
    // The note-off for the arpeggio note comes first, at offset 0 rather than the request's 100,
    // and the burst follows it.
    playing.in(100, 0xB0, 0x7B, 0x00);
    playing.block();
    Texts expected = {"81 28 7F @0"};
    expected.insert(expected.end(), burst.begin(), burst.end());
    const Texts sent = playing.takeTexts();
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(Texts(sent.begin(), sent.begin() + static_cast<long>(expected.size())), expected);
    // The note engine drops every held note, so nothing plays on after the burst.
    EXPECT_EQ(playing.halvo->getEngine().noteEngine->heldTotal, 0) << "the note engine was reset";

    // The engine's own request (a zone key, the panic tool) waits for the next block the same way.
    Plug engineAsks;
    engineAsks.halvo->allNotesOff();
    EXPECT_TRUE(engineAsks.take().empty());
    engineAsks.block();
    EXPECT_EQ(engineAsks.takeTexts(), burst);
}

TEST_F(HalvoMidi, MidiLearnMapsAControllerToTheControlsParameter) {
    Plug plug;
    ControlManager* controls = plug.halvo->getControlManager();
    controls->setControlParamIdx(5, ParamMap::kGate); // Gate T1 P1, -100..100
    controls->setControlParamIdx(6, -1);              // a control without a parameter

    plug.halvo->setPendingMidiLearnControl(5);
    // Value 127 moves the gate straight to its top, and the learn slot keeps control 5.
    plug.in(0, 0xB4, 0x07, 0x7F); // learned whatever its channel, and followed at once
    EXPECT_EQ(plug.param(30485), 5.0);
    EXPECT_EQ(plug.halvo->getPendingMidiLearnControl(), -1);
    EXPECT_EQ(plug.param(29), 100.0);
    const struct {
        int value;
        double gate;
    } values[] = {{0, -100.0}, {64, -100.0 + 200.0 * 64 / 127}, {127, 100.0}};
    for (const auto& v : values) {
        plug.in(0, 0xB0, 0x07, v.value);
        EXPECT_NEAR(plug.param(29), v.gate, 1e-9) << v.value;
    }
    plug.in(0, 0xB0, 0x08, 0x0A); // not learned
    // A slot that names a missing control, or a control with no parameter, lets the controller
    // pass out unchanged instead of being consumed.
    plug.setParam(30485, 99999);  // no such control
    plug.in(0, 0xB0, 0x07, 0x10);
    plug.setParam(30485, 6);
    plug.in(0, 0xB0, 0x07, 0x11);
    // Unmapped controllers are sent during ProcessMidiMsg, so take() sees them without a block.
    EXPECT_EQ(plug.takeTexts(), (Texts{"B0 08 0A @0", "B0 07 10 @0", "B0 07 11 @0"}));
    EXPECT_NEAR(plug.param(29), 100.0, 1e-9);

    // Pitch bend is learned as controller 119, from its second data byte.
    plug.halvo->setPendingMidiLearnControl(5);
    // Pitch bend with a second data byte of 0 drives the gate to -100 and is consumed, not sent.
    plug.in(0, 0xE3, 0x00, 0x00);
    EXPECT_EQ(plug.param(ParamMap::midiLearnSlot(119)), 5.0);
    EXPECT_EQ(plug.param(29), -100.0);
    EXPECT_TRUE(plug.take().empty());

    // Every control index survives its trip through the slot's normalised value.
    for (int index : {0, 1, 2, 999, 12345, 56737, 99999, 100000}) {
        controls->setControlParamIdx(index, ParamMap::kGate);
        plug.halvo->setPendingMidiLearnControl(index);
        plug.in(0, 0xB0, 0x01, 0x00);
        EXPECT_EQ(plug.param(ParamMap::midiLearnSlot(1)), index);
    }
}

// Builds a note-start action; channel is 1-based, so 3 goes out as status 0x92.
NoteOutAction start(int key, int velocity, double offset, int channel, int keyArea, int step) {
    NoteOutAction a;
    a.type = NoteOutAction::kStart;
    a.key = key;
    a.velocity = velocity;
    a.start = offset;
    a.channel = channel;
    a.keyArea = keyArea;
    a.step = step;
    return a;
}

// The list points into this function's copy of the actions so that the sent flags can be checked
// after processNotes returns.
Texts process(Plug& plug, std::vector<NoteOutAction> actions) {
    std::vector<NoteOutAction*> list;
    for (NoteOutAction& a : actions)
        list.push_back(&a);
    plug.halvo->processNotes(&list, 0);
    for (const NoteOutAction& a : actions)
        EXPECT_TRUE(a.type == NoteOutAction::kStart ? a.sentStart : a.sentStop);
    return plug.takeTexts();
}

TEST_F(HalvoMidi, ActionsBecomeNotesAndTheirCCLanes) {
    Plug plug;
    plug.setParam(ParamMap::kPatternCCSelection, 2);
    plug.halvo->setCCControlValue(75); // key area 1, CC lane 3 sends controller 74
    EXPECT_EQ(plug.halvo->ccNumbers[0][2], 74);

    NoteOutAction a = start(60, 100, 37.9, 3, 0, 4);
    a.ccValues[2] = 90;
    // The start offset 37.9 is sent as 37; velocity 100 is 64 and CC value 90 is 5A on controller
    // 74 (4A).
    EXPECT_EQ(process(plug, {a}), (Texts{"92 3C 64 @37", "B2 4A 5A @37"}));
    ASSERT_EQ(ParamMap::laneSwitch(0, 0, 11, 4), 44505);
    // Turning this lane switch off drops the CC while the note still goes out.
    plug.setParam(44505, 0);
    EXPECT_EQ(process(plug, {a}), (Texts{"92 3C 64 @37"}));
    plug.setParam(44505, 1);

    NoteOutAction stop = a;
    stop.type = NoteOutAction::kStop;
    NoteOutAction ccOnly = a;
    ccOnly.sendOnlyCC = true;
    NoteOutAction rest = a;
    rest.rest = true;
    NoteOutAction noStep = a;
    noStep.step = -1;
    // A stop sends a 7F note-off with no CC, ccOnly and rest send the CC alone, and an action with
    // step -1 sends the note without its CC.
    EXPECT_EQ(process(plug, {stop, ccOnly, rest, noStep}),
              (Texts{"82 3C 7F @37", "B2 4A 5A @37", "B2 4A 5A @37", "92 3C 64 @37"}));
}

TEST_F(HalvoMidi, CCLanesAreGatedByThePatternTheKeyAreaPlays) {
    Plug plug;
    plug.halvo->ccNumbers[1][0] = 20;
    plug.area(1)->setKeyAreaPattern(5);
    plug.halvo->getEngine().patternManager->applyRequests();
    ASSERT_EQ(plug.area(1)->getCurrentKeyAreaPattern(), 5);
    ASSERT_EQ(ParamMap::laneSwitch(1, 5, 9, 4), 48793);
    ASSERT_EQ(ParamMap::oldLaneSwitch(1, 5, 9, 4), 35801);

    // Key area 1 sends lane 0 as controller 20 (14) on channel 4 (status 93).
    NoteOutAction a = start(50, 80, 0, 4, 1, 4);
    a.ccValues[0] = 7;
    plug.setParam(35801, 0); // where the earlier layout kept it: lane 0 of pattern 7
    EXPECT_EQ(process(plug, {a}), (Texts{"93 32 50 @0", "B3 14 07 @0"}));
    // Only the slot laneSwitch gives silences the lane; the oldLaneSwitch slot set above left it
    // sending.
    plug.setParam(48793, 0);
    EXPECT_EQ(process(plug, {a}), (Texts{"93 32 50 @0"}));
}

TEST_F(HalvoMidi, GlobalVolumeMovesVelocitiesWithin1To127) {
    Plug plug;
    const struct {
        double volume;
        int velocity;
        int expected;
    } cases[] = {{0, 100, 36},   {127, 100, 127}, {64, 1, 1}, {64, 0, 1}, {63.5, 100, 99},
                 {64, 127, 127}, {64, 100, 100},  {0, 65, 1}, {0, 66, 2}, {127, 64, 127}};
    for (const auto& c : cases) {
        plug.halvo->globalVolume = c.volume;
        const Texts sent = process(plug, {start(60, c.velocity, 0, 1, 0, 0)});
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], text(IMidiMsg(0, 0x90, 60, static_cast<uint8_t>(c.expected))))
            << c.volume << " " << c.velocity;
    }
}

struct BlockCase {
    double host;
    double start;
    int frames;
};

TEST_F(HalvoMidi, TheBlockCheckPlaysRepeatsOnceAndSkipsAsReported) {
    Plug plug;
    plug.halvo->transport.mTransportIsRunning = true;
    // With advanceTransport off, each block is placed where the host reports it.
    plug.halvo->advanceTransport = false;
    // A block that overlaps the last one is trimmed to start at its end: 1000 after 512..1024
    // starts at 1024 with 488 frames. A jump forward starts where reported, and an exact repeat of
    // 5000 is played again.
    const BlockCase cases[] = {{0, 0, 512},       {512, 512, 512},   {1000, 1024, 488},
                               {1512, 1512, 512}, {2124, 2124, 512}, {2636, 2636, 512},
                               {5000, 5000, 512}, {5000, 5000, 512}, {5511, 5511, 512}};
    for (const BlockCase& c : cases) {
        plug.halvo->transport.mSamplePos = c.host;
        plug.halvo->transport.mPPQPos = c.host / 22050.0;
        plug.block(512);
        EXPECT_EQ(plug.halvo->getUtil().samplePosition, c.start) << c.host;
        EXPECT_EQ(plug.halvo->getPreviousBlockFrames(), c.frames) << c.host;
        // The beat stays the host's.
        EXPECT_EQ(plug.halvo->getUtil().beatPosition, c.host / 22050.0) << c.host;
        EXPECT_FALSE(plug.halvo->getUtil().loopWrapped);
    }
    plug.halvo->transport.mTransportIsRunning = false;
    plug.block(512);
    // When the transport stops, the previous-block record is cleared to -1 and 0.
    EXPECT_EQ(plug.halvo->getPreviousBlockStart(), -1.0);
    EXPECT_EQ(plug.halvo->getPreviousBlockFrames(), 0);
}

TEST_F(HalvoMidi, AJumpBackInsideTheLoopIsMarkedForThatBlockOnly) {
    Plug plug;
    ITimeInfo& transport = plug.halvo->transport;
    transport.mTransportIsRunning = true;
    transport.mTransportLoopEnabled = true;
    transport.mCycleStart = 0.0;
    transport.mCycleEnd = 4.0;
    plug.halvo->advanceTransport = false;
    const struct {
        double host;
        bool wrapped;
    } blocks[] = {{87040, false}, {87552, false}, {0, true}, {512, false}, {512, false}};
    for (const auto& b : blocks) {
        transport.mSamplePos = b.host;
        plug.block(512);
        EXPECT_EQ(plug.halvo->getUtil().loopWrapped, b.wrapped) << b.host;
        EXPECT_EQ(plug.halvo->getUtil().loopStart, 0.0);
        EXPECT_EQ(plug.halvo->getUtil().loopEnd, 88200.0);
    }

    // No usable tempo: 120 BPM at the sample rate, and the stopped clock's beats stay finite.
    for (double tempo : {0.0, -5.0, std::nan("")}) {
        transport.mTempo = tempo;
        transport.mTransportIsRunning = true;
        plug.block(512);
        EXPECT_EQ(plug.halvo->getUtil().loopEnd, 88200.0) << tempo;
        EXPECT_EQ(plug.halvo->getUtil().samplesPerBeat, 22050.0) << tempo;
        transport.mTransportIsRunning = false;
        // The held note runs the stopped clock for several blocks, which must not produce
        // non-finite beats from the bad tempo.
        plug.in(0, 0x90, 40, 100);
        for (int i = 0; i < 4; ++i)
            plug.block(512);
        plug.in(0, 0x80, 40, 0);
        plug.block(512);
        EXPECT_TRUE(std::isfinite(plug.halvo->getUtil().beatPosition)) << tempo;
    }

    // Positions outside every range.
    transport.mTempo = 120.0;
    transport.mTransportIsRunning = true;
    // The huge cycle is clamped to 0..2147483647 samples, and the negative sample and beat
    // positions are clamped to 0.
    transport.mCycleStart = -1e300;
    transport.mCycleEnd = 1e300;
    transport.mSamplePos = -700.0;
    transport.mPPQPos = -3.0;
    plug.block(512);
    EXPECT_EQ(plug.halvo->getUtil().loopStart, 0.0);
    EXPECT_EQ(plug.halvo->getUtil().loopEnd, 2147483647.0);
    EXPECT_EQ(plug.halvo->getUtil().samplePosition, 0.0);
    EXPECT_EQ(plug.halvo->getUtil().beatPosition, 0.0);
}

TEST_F(HalvoMidi, CCTeachRampsTheSelectedControllerOnTheKeyAreasChannel) {
    Plug plug;
    plug.area(0)->outputChannel = 1;
    plug.setParam(ParamMap::kPatternCCSelection, 0);
    plug.halvo->setCCControlValue(75);
    plug.halvo->enableCCTeachMode(true);
    // The test expects one controller-74 message per block on channel 1 (B0), with value 0 for ten
    // blocks, 1 for the next nine, then 2.
    for (int block = 1; block <= 25; ++block) {
        plug.block();
        const std::vector<IMidiMsg> sent = plug.take();
        ASSERT_EQ(sent.size(), 1u) << block;
        const int expected = block <= 10 ? 0 : block <= 19 ? 1 : 2;
        EXPECT_EQ(text(sent[0]), text(IMidiMsg(0, 0xB0, 0x4A, static_cast<uint8_t>(expected)))) << block;
    }
    // 127 is never reached: the ramp starts again after 126.99...
    int last = -1;
    for (int block = 26; block <= 1271; ++block) {
        plug.block();
        const std::vector<IMidiMsg> sent = plug.take();
        ASSERT_EQ(sent.size(), 1u);
        // Block 1270 sends 126 and block 1271 wraps to 0, which the final check confirms.
        if (block == 1270) {
            EXPECT_EQ(sent[0].mData2, 126);
        }
        last = sent[0].mData2;
    }
    EXPECT_EQ(last, 0);
    // Turning teach mode off stops the ramp from the next block on.
    plug.halvo->enableCCTeachMode(false);
    plug.block();
    EXPECT_TRUE(plug.take().empty());
}

TEST_F(HalvoMidi, PassedNotesStayInsideTheBlock) {
    Plug plug;
    plug.in(600, 0x92, 70, 64);
    plug.in(-30, 0x92, 71, 64);
    plug.in(511, 0x92, 72, 64);
    plug.block(512);
    // Offsets are clamped into the block, 600 to 511 and -30 to 0, and arrival order is kept.
    EXPECT_EQ(plug.takeTexts(), (Texts{"92 46 40 @511", "92 47 40 @0", "92 48 40 @511"}));
}

TEST_F(HalvoMidi, AnEmptyBlockOnlyFlushes) {
    Plug plug;
    plug.in(0, 0xB0, 0x7B, 0);
    plug.in(2, 0x90, 70, 64);
    // A 0-frame block still flushes the queued note, while a negative count sends nothing, and the
    // all-notes-off waits in both cases.
    for (int frames : {0, -5}) {
        plug.block(frames);
        EXPECT_EQ(plug.takeTexts(), frames == 0 ? Texts{"90 46 40 @0"} : Texts{});
    }
    plug.block(64);
    EXPECT_EQ(plug.take().size(), 16u) << "the all-notes-off waited for a block that runs";
}

} // namespace
