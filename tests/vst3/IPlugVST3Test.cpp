/*
 * Drives a VST3TestPlug through the VST3 interfaces the way a host would: initialisation and
 * termination, bus and parameter queries, processing set-up, activation and process() blocks. Most
 * tests call start() first, then fill the fixture's in events and changes queues, run process(n),
 * and read back out.events, the float32Out or float64Out channels and the plug's calls log of
 * entries such as "change 1" or "activate 0". Table cases run in sequence on one plug, so whatever
 * a case leaves behind, such as a parameter value, is where the next case starts. The mutex tests
 * hold the plug's lock on a second thread to check what a block does when it cannot take it.
 */
#include "IGraphicsLinux.h"
#include "VST3Fixture.h"

#include <climits>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::noteOff;
using vst3host::noteOn;

// Quiet NaN, used to check that set-up refuses a NaN sample rate and that parameter changes ignore
// a NaN point.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wraps a null-terminated UTF-16 string from an SDK struct so that EXPECT_EQ compares the text
// rather than the pointers.
std::u16string text16(const char16* s) {
    return std::u16string(s);
}

// Each case builds a fresh plug, because the fixture's plug is already initialised and a second
// initialize returns false. Only a context that offers the application interface names the host: a
// known name maps to its host value and an empty name gives kHostUnknown. A context without that
// interface leaves the host uninitialised, yet initialize still succeeds.
TEST_F(VST3Fixture, InitializeNamesTheHostFromItsApplicationInterfaceOnly) {
    struct Case {
        const char* name;
        bool offersApplication;
        EHost host;
    };
    const Case cases[] = {
        {"REAPER", true, kHostReaper},
        {"Ardour 7.3", true, kHostArdour},
        {"", true, kHostUnknown},
        {"REAPER", false, kHostUninit},
    };
    for (const Case& c : cases) {
        VST3TestPlug* other = new VST3TestPlug;
        vst3host::HostApplication app(c.name);
        vst3host::RunLoop noApplication;
        // The RunLoop's unknown serves as a context that lacks the application interface.
        FUnknown* context = c.offersApplication ? app.unknown() : noApplication.unknown();
        EXPECT_EQ(other->initialize(context), kResultOk) << c.name;
        EXPECT_EQ(other->GetHost(), c.host) << c.name;
        // Each initialize must log exactly one "identified" call, whether or not a host was found.
        EXPECT_EQ(other->count("identified"), 1) << c.name;
        other->terminate();
        // After terminate the plug must hold no reference to either context object, so the two
        // counts sum to zero.
        EXPECT_EQ(app.references() + noApplication.references(), 0u) << "context still held: " << c.name;
        other->release();
    }
}

// The instrument has no audio input, one stereo main output and one 16-channel event bus in each
// direction.
TEST_F(VST3Fixture, BusesAreOneStereoOutputAndSixteenChannelMidiBuses) {
    start();
    EXPECT_EQ(plug->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(plug->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(plug->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(plug->getBusCount(kEvent, kOutput), 1);

    struct Case {
        MediaType type;
        BusDirection dir;
        int32 channels;
        const char16* name;
    };
    const Case cases[] = {
        {kAudio, kOutput, 2, u"Output 1"},
        {kEvent, kInput, 16, u"MIDI Input"},
        {kEvent, kOutput, 16, u"MIDI Output"},
    };
    for (const Case& c : cases) {
        BusInfo info{};
        ASSERT_EQ(plug->getBusInfo(c.type, c.dir, 0, info), kResultTrue);
        EXPECT_EQ(info.mediaType, c.type);
        EXPECT_EQ(info.direction, c.dir);
        EXPECT_EQ(info.channelCount, c.channels);
        EXPECT_EQ(text16(info.name), c.name);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        BusInfo missing{};
        // Only index 0 exists on each bus list, so 1 and -1 must both give kInvalidArgument rather
        // than false.
        EXPECT_EQ(plug->getBusInfo(c.type, c.dir, 1, missing), kInvalidArgument);
        EXPECT_EQ(plug->getBusInfo(c.type, c.dir, -1, missing), kInvalidArgument);
    }
    SpeakerArrangement arr = 0;
    EXPECT_EQ(plug->getBusArrangement(kOutput, 0, arr), kResultTrue);
    EXPECT_EQ(arr, SpeakerArr::kStereo);
}

// Calling initialize on an initialised plug is refused and keeps its three parameters. Each
// terminate empties the parameters and buses, and the next initialize builds them exactly once, so
// after three rounds the counts are still 3 and 1 rather than growing.
TEST_F(VST3Fixture, TerminateAndInitializeRebuildBusesAndParametersWithoutDuplicates) {
    start();
    ASSERT_EQ(plug->getParameterCount(), 3);
    EXPECT_EQ(plug->initialize(host.unknown()), kResultFalse) << "already initialised";
    EXPECT_EQ(plug->getParameterCount(), 3);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(plug->terminate(), kResultOk);
        EXPECT_EQ(plug->getParameterCount(), 0);
        EXPECT_EQ(plug->getBusCount(kAudio, kOutput), 0);
        EXPECT_EQ(plug->initialize(host.unknown()), kResultOk);
        EXPECT_EQ(plug->getParameterCount(), 3);
        EXPECT_EQ(plug->getBusCount(kAudio, kOutput), 1);
        EXPECT_EQ(plug->getBusCount(kEvent, kInput), 1);
    }
}

// Each parameter's info follows its kind: index 0 has 10 steps, index 1 is continuous with a
// default of 0.5, and index 2 has 3 steps. All three sit in the root unit and can be automated.
// Parameter index 3 and unit index 1 are past the end and answer false.
TEST_F(VST3Fixture, ParameterInfoFollowsEachParameterKind) {
    start();
    struct Case {
        int32 index;
        const char16* title;
        int32 stepCount;
        double defaultNormalized;
    };
    const Case cases[] = {
        {0, u"p0", 10, 0.0},
        {1, u"p1", 0, 0.5},
        {2, u"p2", 3, 0.0},
    };
    for (const Case& c : cases) {
        ParameterInfo info{};
        ASSERT_EQ(plug->getParameterInfo(c.index, info), kResultTrue);
        // Parameter ids equal their indices here.
        EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
        EXPECT_EQ(text16(info.title), c.title);
        EXPECT_EQ(info.stepCount, c.stepCount) << c.index;
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultNormalized) << c.index;
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    }
    ParameterInfo info{};
    EXPECT_EQ(plug->getParameterInfo(3, info), kResultFalse);
    EXPECT_EQ(plug->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(plug->getUnitInfo(0, unit), kResultTrue);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(text16(unit.name), u"Root Unit");
    EXPECT_EQ(unit.programListId, kNoProgramListId);
    EXPECT_EQ(plug->getUnitInfo(1, unit), kResultFalse);
}

TEST(IPlugVST3, PresetsAndEffectsGetTheirHostParameters) {
    // Builds its own plug as an effect with a "2-2" channel string, which gives it a bypass
    // parameter ahead of its three parameters.
    VST3TestPlug* effect = new VST3TestPlug(2, false, "2-2");
    vst3host::HostApplication app;
    ASSERT_EQ(effect->initialize(app.unknown()), kResultOk);
    // The bypass and the three parameters; presets get no program-change parameter ('prst'),
    // which would restore a preset on the audio thread.
    ASSERT_EQ(effect->getParameterCount(), 4);
    for (int32 i = 0; i < effect->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(effect->getParameterInfo(i, info), kResultOk);
        // No parameter may use the 'prst' id or carry the program-change flag.
        EXPECT_NE(info.id, 0x70727374u);
        EXPECT_EQ(info.flags & ParameterInfo::kIsProgramChange, 0);
    }
    ParameterInfo bypass{};
    // The bypass is expected at index 0.
    effect->getParameterInfo(0, bypass);
    EXPECT_EQ(bypass.id, 0x62706173u);
    EXPECT_EQ(bypass.flags, 0x10009);
    EXPECT_EQ(bypass.stepCount, 1);
    String128 text{};
    // A normalized value of 1.0 on the bypass must display as "on".
    ASSERT_EQ(effect->getParamStringByValue(bypass.id, 1.0, text), kResultTrue);
    EXPECT_EQ(text16(text), u"on");
    // An effect's main buses take the channel string's counts.
    BusInfo info{};
    ASSERT_EQ(effect->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
    EXPECT_EQ(text16(info.name), u"Main Input");
    EXPECT_EQ(info.channelCount, 2);
    ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(text16(info.name), u"Output");
    effect->terminate();
    effect->release();
}

// Every requested arrangement is refused, including a request for only the current stereo output,
// and the output reads back as stereo after each one.
TEST_F(VST3Fixture, BusArrangementsWithoutInputsAnswerFalseAndKeepTheStereoOutput) {
    start();
    struct Case {
        int32 numIns;
        SpeakerArrangement in;
        int32 numOuts;
        SpeakerArrangement out;
    };
    const Case cases[] = {
        {0, 0, 1, SpeakerArr::kStereo},
        {0, 0, 0, SpeakerArr::kStereo},
        {1, SpeakerArr::kMono, 1, SpeakerArr::kStereo},
        {0, 0, 1, SpeakerArr::k51},
    };
    for (const Case& c : cases) {
        SpeakerArrangement in = c.in, out = c.out;
        // A null pointer is passed wherever a case asks for zero buses.
        EXPECT_EQ(plug->setBusArrangements(c.numIns ? &in : nullptr, c.numIns, c.numOuts ? &out : nullptr,
                                           c.numOuts),
                  kResultFalse);
        SpeakerArrangement arr = 0;
        EXPECT_EQ(plug->getBusArrangement(kOutput, 0, arr), kResultTrue);
        EXPECT_EQ(arr, SpeakerArr::kStereo);
    }
    // The channels were disconnected; a block connects them again.
    ASSERT_EQ(process(64), kResultOk);
    // 1064 is the ramp's value for channel 1 at sample 63 (it starts at 1001 at sample 0), which
    // shows the second channel is written again.
    EXPECT_EQ(float32Out[1][63], 1064.0f);
}

// The refused cases cover unknown sample sizes, a block that is zero, negative or one past
// kMaxBlockSize, and a rate that is NaN, zero, negative or infinite. Each refusal must leave the
// 44100 Hz rate and 64-sample block that start() set.
TEST_F(VST3Fixture, SetupProcessingRefusesWhatItCannotRunAndChangesNothing) {
    start();
    struct Case {
        int32 sampleSize;
        int32 maxBlock;
        double rate;
        tresult result;
    };
    const Case cases[] = {
        {2, 64, 48000.0, kResultFalse},
        {-1, 64, 48000.0, kResultFalse},
        {kSample32, 0, 48000.0, kResultFalse},
        {kSample32, -64, 48000.0, kResultFalse},
        {kSample32, IPlugVST3::kMaxBlockSize + 1, 48000.0, kResultFalse},
        {kSample32, 64, kNaN, kResultFalse},
        {kSample32, 64, 0.0, kResultFalse},
        {kSample32, 64, -44100.0, kResultFalse},
        {kSample32, 64, std::numeric_limits<double>::infinity(), kResultFalse},
    };
    // Set-up is attempted while the plug is inactive.
    plug->setActive(false);
    for (const Case& c : cases) {
        ProcessSetup setup{kRealtime, c.sampleSize, c.maxBlock, c.rate};
        EXPECT_EQ(plug->setupProcessing(setup), c.result)
            << c.sampleSize << " " << c.maxBlock << " " << c.rate;
        EXPECT_EQ(plug->GetSampleRate(), 44100.0);
        EXPECT_EQ(plug->GetBlockSize(), 64);
    }
    // Activating after the refusals must still work, which shows that no refused call left a
    // half-applied state.
    EXPECT_EQ(plug->setActive(true), kResultOk) << "still usable after a refused set-up";
    // The largest block, together with an unusual offline 64-bit rate, must be accepted and stored
    // exactly as given.
    ProcessSetup largest{kOffline, kSample64, IPlugVST3::kMaxBlockSize, 1234567.8};
    plug->setActive(false);
    EXPECT_EQ(plug->setupProcessing(largest), kResultOk);
    EXPECT_EQ(plug->GetBlockSize(), IPlugVST3::kMaxBlockSize);
    EXPECT_EQ(plug->GetSampleRate(), 1234567.8);

    for (int32 size : {kSample32, kSample64})
        EXPECT_EQ(plug->canProcessSampleSize(size), kResultTrue);
    for (int32 size : {2, -1})
        EXPECT_EQ(plug->canProcessSampleSize(size), kResultFalse);
}

// A bypass turned on by a parameter point must be cleared by a later set-up, and that set-up makes
// exactly one call into the plug, "reset".
TEST_F(VST3Fixture, SetupProcessingClearsBypassAndResets) {
    start();
    changes.add(IPlugVST3::kBypassParamId, {{0, 1.0}});
    ASSERT_EQ(process(64), kResultOk);
    ASSERT_TRUE(plug->GetIsBypassed());
    plug->setActive(false);
    // Cleared so that only the calls made by setupProcessing are compared.
    plug->calls.clear();
    ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
    ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
    EXPECT_FALSE(plug->GetIsBypassed());
    EXPECT_EQ(plug->calls, std::vector<std::string>{"reset"});
}

// Four host events go in. The poly-pressure event is dropped, and the three notes come back in
// offset order: first the note-off at offset 0, then both note-ons at offset 10 in the order they
// arrived. The 0.5 velocity comes back as 63/127 and the note-off's 0.3 comes back as 0.0, with no
// note id and with zero tuning and length.
TEST_F(VST3Fixture, NotesInBecomeMessagesAndQueuedMessagesLeaveSortedByOffset) {
    start();
    in.events = {noteOn(10, 2, 60, 0.5f), {}, noteOff(0, 2, 60, 0.3f), noteOn(10, 0, 64, 100 / 127.f)};
    // The second event is otherwise zeroed; these lines only make it a poly-pressure event at
    // offset 5.
    in.events[1].sampleOffset = 5;
    in.events[1].type = Event::kPolyPressureEvent;
    ASSERT_EQ(process(64), kResultOk);

    ASSERT_EQ(out.events.size(), 3u);
    struct Expected {
        uint16 type;
        int32 offset;
        int16 channel, pitch;
        float velocity;
    };
    const Expected expected[] = {
        {Event::kNoteOffEvent, 0, 2, 60, 0.0f},
        {Event::kNoteOnEvent, 10, 2, 60, 63 / 127.f},
        {Event::kNoteOnEvent, 10, 0, 64, 100 / 127.f},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Event& e = out.events[i];
        const Expected& x = expected[i];
        EXPECT_EQ(e.type, x.type) << i;
        EXPECT_EQ(e.busIndex, 0);
        EXPECT_EQ(e.sampleOffset, x.offset) << i;
        EXPECT_EQ(e.flags, 0);
        EXPECT_EQ(e.ppqPosition, 0.0);
        if (x.type == Event::kNoteOnEvent) {
            EXPECT_EQ(e.noteOn.channel, x.channel) << i;
            EXPECT_EQ(e.noteOn.pitch, x.pitch) << i;
            EXPECT_FLOAT_EQ(e.noteOn.velocity, x.velocity) << i;
            EXPECT_EQ(e.noteOn.noteId, -1);
            EXPECT_EQ(e.noteOn.tuning, 0.0f);
            EXPECT_EQ(e.noteOn.length, 0);
        } else {
            EXPECT_EQ(e.noteOff.channel, x.channel) << i;
            EXPECT_EQ(e.noteOff.pitch, x.pitch) << i;
            EXPECT_EQ(e.noteOff.velocity, x.velocity) << i;
            EXPECT_EQ(e.noteOff.noteId, -1);
        }
    }
    // The plug-in makes no sound: its channels carry what it wrote, here the test ramp.
    EXPECT_EQ(float32Out[0][0], 1.0f);

    // out.events holds only the current block's output, so it must be empty after a block with no
    // input.
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_TRUE(out.events.empty()) << "a block without input sends nothing";
}

// For every v from 0 to 127, a velocity of v/127 must survive the round trip through a MIDI
// message bit for bit, and 1.0 must come back as 1.0.
TEST_F(VST3Fixture, EveryHostVelocityOfOneStepIn127ComesBackAsItself) {
    start();
    for (int v = 0; v <= 127; ++v) {
        in.events = {noteOn(0, 0, 60, static_cast<float>(v) / 127.f)};
        ASSERT_EQ(process(64), kResultOk);
        ASSERT_EQ(out.events.size(), 1u);
        EXPECT_EQ(out.events[0].noteOn.velocity, static_cast<float>(v) / 127.f) << v;
    }
    in.events = {noteOn(0, 0, 60, 1.0f)};
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_EQ(out.events[0].noteOn.velocity, 1.0f);
}

// Notes are dropped when the pitch is outside 0..127, the channel is outside 0..15, or a note-on
// velocity is NaN or outside 0..1. Kept notes have their offsets clamped into the block: with 64
// samples, offsets 64 and 100000 become 63 and -5 becomes 0. In an empty block a note lands at 0.
TEST_F(VST3Fixture, HostNotesOutsideTheMidiRangesAreDroppedAndOffsetsKeptInTheBlock) {
    start();
    struct Case {
        const char* what;
        Event event;
        int32 numSamples;
        int expectedOffset; // -1: dropped
    };
    const Case cases[] = {
        {"pitch 200", noteOn(0, 0, 200, 0.5f), 64, -1},
        {"pitch -1", noteOn(0, 0, -1, 0.5f), 64, -1},
        {"channel 16", noteOn(0, 16, 60, 0.5f), 64, -1},
        {"channel 17", noteOff(0, 17, 60), 64, -1},
        {"channel -1", noteOff(0, -1, 60), 64, -1},
        {"velocity NaN", noteOn(0, 0, 60, std::numeric_limits<float>::quiet_NaN()), 64, -1},
        {"velocity 1.5", noteOn(0, 0, 60, 1.5f), 64, -1},
        {"velocity -0.1", noteOn(0, 0, 60, -0.1f), 64, -1},
        {"note-off velocity NaN is unused", noteOff(3, 0, 60, std::numeric_limits<float>::quiet_NaN()), 64,
         3},
        {"note-off at the block's length", noteOff(64, 0, 60), 64, 63},
        {"note-on far past the block", noteOn(100000, 0, 60, 0.5f), 64, 63},
        {"negative offset", noteOn(-5, 0, 60, 0.5f), 64, 0},
        {"empty block", noteOff(7, 0, 60), 0, 0},
    };
    for (const Case& c : cases) {
        // One event is sent per block, and out.events is read after each.
        in.events = {c.event};
        ASSERT_EQ(process(c.numSamples), kResultOk) << c.what;
        if (c.expectedOffset < 0) {
            EXPECT_TRUE(out.events.empty()) << c.what;
        } else {
            ASSERT_EQ(out.events.size(), 1u) << c.what;
            EXPECT_EQ(out.events[0].sampleOffset, c.expectedOffset) << c.what;
        }
    }
}

// Of the five queued messages, only the note-on and the control change reach the host; the program
// change, pitch bend and 0xF8 message are consumed. Output is in offset order, so the note-on at 0
// comes before the controller at 10.
TEST_F(VST3Fixture, ControllersLeaveAsLegacyControllerEventsAndOtherKindsAreConsumed) {
    start();
    IMidiMsg cc;
    // Controller 74 on channel 2 with a normalized value just above 90/127, which must come back
    // as the integer value 90.
    cc.MakeControlChangeMsg(74, 90 / 127.0 + 1e-9, 2);
    cc.mOffset = 10;
    IMidiMsg program(5, 0xC3, 7, 0);
    IMidiMsg bend(6, 0xE0, 0, 64);
    IMidiMsg sysex(7, 0xF8, 0, 0);
    IMidiMsg on(0, 0x91, 60, 100);
    for (IMidiMsg* msg : {&cc, &program, &bend, &sysex, &on})
        plug->SendMidiMsg(msg);
    ASSERT_EQ(process(64), kResultOk);
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0].type, Event::kNoteOnEvent);
    const Event& e = out.events[1];
    EXPECT_EQ(e.type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(e.sampleOffset, 10);
    EXPECT_EQ(e.midiCCOut.controlNumber, 74);
    EXPECT_EQ(e.midiCCOut.channel, 2);
    EXPECT_EQ(e.midiCCOut.value, 90);
    EXPECT_EQ(e.midiCCOut.value2, 0);
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_TRUE(out.events.empty()) << "consumed kinds stay consumed";
}

// The first block has outputs but no output event list, so the queued note-on cannot be sent. The
// next block does have a list and must find the note-on gone.
TEST_F(VST3Fixture, QueuedOutputWithoutAnOutputListIsDroppedAtTheBlockEnd) {
    start();
    IMidiMsg on(5, 0x90, 60, 100);
    plug->SendMidiMsg(&on);
    AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = channels32.data();
    // Built by hand because process(n) would supply an output event list.
    ProcessData data{};
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &outputs;
    ASSERT_EQ(plug->process(data), kResultOk);
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_TRUE(out.events.empty());
}

// 3000 note-ons are queued with offsets running down from 2999 to 0, so the output order has to
// come from sorting, not from the input order. All 3000 must leave in a single block of 128
// samples, with offsets that never decrease.
TEST_F(VST3Fixture, ThousandsOfMessagesInOneBlockAllLeaveInOrder) {
    start();
    constexpr int kMessages = 3000;
    for (int i = 0; i < kMessages; ++i) {
        IMidiMsg on(kMessages - 1 - i, 0x90, i % 128, 100);
        plug->SendMidiMsg(&on);
    }
    ASSERT_EQ(process(kMessages > 128 ? 128 : kMessages), kResultOk);
    ASSERT_EQ(out.events.size(), static_cast<size_t>(kMessages));
    for (size_t i = 1; i < out.events.size(); ++i)
        ASSERT_LE(out.events[i - 1].sampleOffset, out.events[i].sampleOffset) << i;
}

// A queue sets its parameter once, from its last point. Because the cases share one plug, a case
// that changes nothing is checked against what the previous case left: "enum" sets param 2 to 2.0,
// and the unknown-id and kNoParamId cases must leave it there. The test expects 0.35 on the int
// parameter to give 4.0, and an empty or rejected queue to leave param 1 at its default of 0.5.
TEST_F(VST3Fixture, ParameterChangesApplyTheLastPointOfEachQueueOnce) {
    start();
    struct Case {
        const char* what;
        ParamID id;
        std::vector<std::pair<int32, ParamValue>> points;
        int param;
        double value; // the plain value after the block
        int changes;  // OnParamChange calls for param
    };
    const Case cases[] = {
        {"int: last of two points", 0, {{0, 0.2}, {100, 0.35}}, 0, 4.0, 1},
        {"double: queue without points", 1, {}, 1, 0.5, 0},
        {"double: NaN is ignored", 1, {{0, kNaN}}, 1, 0.5, 0},
        {"double: infinity is ignored", 1, {{0, std::numeric_limits<double>::infinity()}}, 1, 0.5, 0},
        {"double: below 0 is limited", 1, {{0, -0.5}}, 1, 0.0, 1},
        {"double: above 1 is limited", 1, {{0, 7.0}}, 1, 1.0, 1},
        {"enum", 2, {{5, 0.5}}, 2, 2.0, 1},
        {"id past the parameters", 3, {{0, 0.5}}, 2, 2.0, 0},
        {"no parameter id", kNoParamId, {}, 2, 2.0, 0},
    };
    for (const Case& c : cases) {
        plug->calls.clear();
        changes.add(c.id, c.points);
        ASSERT_EQ(process(64), kResultOk) << c.what;
        EXPECT_EQ(plug->GetParam(c.param)->Value(), c.value) << c.what;
        EXPECT_EQ(plug->count("change " + std::to_string(c.param)), c.changes) << c.what;
        // A call count equal to the expected changes shows that the block made no other call.
        EXPECT_EQ(static_cast<int>(plug->calls.size()), c.changes) << c.what;
    }
}

// A control that shows its value and draws nothing.
class ShowingControl : public IControl {
public:
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
};

// A control bound to kDoubleParam must pick up a host change, while a control bound to kIntParam
// stays at 0.0.
TEST_F(VST3Fixture, ParameterChangesReachTheEditorsControlsOfThatParameter) {
    start();
    auto* graphics = new IGraphicsLinux(plug, 100, 100, 30);
    auto* bound = new ShowingControl(plug, IRECT(0, 0, 10, 10), VST3TestPlug::kDoubleParam);
    auto* other = new ShowingControl(plug, IRECT(10, 0, 20, 10), VST3TestPlug::kIntParam);
    graphics->AttachControl(bound);
    graphics->AttachControl(other);
    plug->AttachGraphics(graphics);
    bound->SetClean();
    bound->SetClean();

    plug->calls.clear();
    // The value before the block, used to show that the audio thread left the control untouched.
    const double shown = bound->value;
    changes.add(VST3TestPlug::kDoubleParam, {{0, 0.2}, {10, 0.8}});
    ASSERT_EQ(process(64), kResultOk);
    // The audio thread leaves the editor alone; its next tick shows the value.
    EXPECT_EQ(bound->value, shown);
    EXPECT_FALSE(bound->dirty);
    plug->OnIdle();
    // The control shows the last point, 0.8, not the first.
    EXPECT_DOUBLE_EQ(bound->value, 0.8);
    EXPECT_TRUE(bound->dirty);
    EXPECT_TRUE(bound->redraw);
    EXPECT_DOUBLE_EQ(other->value, 0.0);
    // The control shows the host's value; it does not send it back.
    EXPECT_EQ(plug->calls, std::vector<std::string>{"change 1"});
}

// Holds the plug-in's mutex on a thread of its own, as a restore or a save does, until it goes.
class OtherThreadHolds {
public:
    // The thread takes the lock and then signals held. The constructor waits on that signal, so
    // the lock is certainly taken by the time construction returns; the thread then waits for
    // released.
    explicit OtherThreadHolds(IPlugBase* plug)
        : holder([this, plug] {
              IPlugBase::IMutexLock lock(plug);
              held.set_value();
              released.get_future().wait();
          }) {
        held.get_future().wait();
    }
    // Signals the thread, which drops the lock as its scope ends, then joins it, so the lock is
    // free once the object is gone.
    ~OtherThreadHolds() {
        released.set_value();
        holder.join();
    }

private:
    // Declared before holder, so both promises exist before the thread starts and uses them.
    std::promise<void> held, released;
    std::thread holder;
};

// Blocks that find the mutex held return at once, silent and without MIDI; the next block that
// gets it hears their parameter changes first (each once, with its newest value, in the order they
// came), then their notes in order at offset 0, then its own input.
TEST_F(VST3Fixture, ABlockThatFindsTheMutexHeldReturnsAndTheNextBlockTakesItsInput) {
    start();
    plug->calls.clear();
    {
        OtherThreadHolds restore(plug);
        in.events = {noteOn(10, 0, 60, 0.5f), noteOff(20, 0, 60)};
        changes.add(VST3TestPlug::kDoubleParam, {{0, 0.2}, {5, 0.8}});
        changes.add(VST3TestPlug::kIntParam, {{0, 0.3}});
        ASSERT_EQ(process(64), kResultOk);
        // No notes leave while the lock is held.
        EXPECT_TRUE(out.events.empty());
        in.events = {noteOn(3, 1, 62, 1.0f)};
        changes.add(VST3TestPlug::kDoubleParam, {{0, 0.4}});
        ASSERT_EQ(process(64), kResultOk);
        EXPECT_TRUE(out.events.empty());
        for (const std::vector<float>& channel : float32Out)
            for (int s = 0; s < 64; ++s)
                ASSERT_EQ(channel[static_cast<size_t>(s)], 0.0f) << s;
        // The plug's processed count stays at 0 while the lock is held.
        EXPECT_EQ(plug->processed, 0);
        EXPECT_TRUE(plug->calls.empty()) << "the plug-in hears nothing while another thread holds it";
        EXPECT_DOUBLE_EQ(plug->GetParam(VST3TestPlug::kDoubleParam)->GetNormalized(), 0.5);
    }
    in.events = {noteOn(7, 2, 64, 1.0f)};
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_EQ(plug->processed, 1);
    // kDoubleParam was queued first, so "change 1" comes before "change 0". Its held values 0.8
    // and then 0.4 make a single change, ending at 0.4.
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"change 1", "change 0"}));
    EXPECT_DOUBLE_EQ(plug->GetParam(VST3TestPlug::kDoubleParam)->GetNormalized(), 0.4);
    struct Out {
        Event::EventTypes type;
        int32 offset;
        int16 pitch;
    };
    // The three held notes arrive at offset 0 in their order, and the new block's own note keeps
    // its offset of 7.
    const std::vector<Out> expected = {{Event::kNoteOnEvent, 0, 60},
                                       {Event::kNoteOffEvent, 0, 60},
                                       {Event::kNoteOnEvent, 0, 62},
                                       {Event::kNoteOnEvent, 7, 64}};
    ASSERT_EQ(out.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Event& e = out.events[i];
        EXPECT_EQ(e.type, expected[i].type) << i;
        EXPECT_EQ(e.sampleOffset, expected[i].offset) << i;
        EXPECT_EQ(e.type == Event::kNoteOnEvent ? e.noteOn.pitch : e.noteOff.pitch, expected[i].pitch) << i;
    }
    // Nothing overflowed, so the dropped count stays zero.
    EXPECT_EQ(plug->HeldMidiDropped(), 0u);
}

// Too much input for the held queue: the note-ons fill only its first three quarters, so the
// note-offs that follow still fit and every note held ends; what did not fit is counted.
TEST_F(VST3Fixture, AFullHeldQueueKeepsNoteOffsBeforeNoteOns) {
    // The note-ons use channel i/100%16 and pitch 20+i%100, which gives 1000 distinct channel and
    // pitch pairs on channels 0 to 9, and the 300 note-offs end the first 300 of them. The
    // expected output is kNoteOnRoom note-ons plus kEndingReserve note-offs, with 1300 minus
    // kCapacity counted as dropped.
    start(64);
    constexpr int kNoteOns = 1000, kNoteOffs = 300;
    constexpr int kRoom = HeldMidiQueue::kCapacity, kNoteOnRoom = kRoom - HeldMidiQueue::kEndingReserve;
    {
        OtherThreadHolds restore(plug);
        for (int i = 0; i < kNoteOns; ++i)
            in.events.push_back(
                noteOn(0, static_cast<int16>(i / 100 % 16), static_cast<int16>(20 + i % 100), 0.5f));
        ASSERT_EQ(process(64), kResultOk);
        for (int i = 0; i < kNoteOffs; ++i)
            in.events.push_back(
                noteOff(0, static_cast<int16>(i / 100 % 16), static_cast<int16>(20 + i % 100)));
        ASSERT_EQ(process(64), kResultOk);
    }
    // The first block after the lock is freed delivers what was held.
    ASSERT_EQ(process(64), kResultOk);
    int ons = 0, offs = 0;
    for (const Event& e : out.events) {
        ons += e.type == Event::kNoteOnEvent;
        offs += e.type == Event::kNoteOffEvent;
    }
    EXPECT_EQ(ons, kNoteOnRoom);
    EXPECT_EQ(offs, kRoom - kNoteOnRoom);
    EXPECT_EQ(plug->HeldMidiDropped(), static_cast<unsigned>(kNoteOns + kNoteOffs - kRoom));
}

TEST_F(VST3Fixture, BypassPassesTheBlockThroughUntilItDropsToHalf) {
    start();
    changes.add(IPlugVST3::kBypassParamId, {{0, 0.6}});
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_EQ(plug->processed, 0);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(float32Out[c][s], 0.0f) << c << " " << s;

    changes.add(IPlugVST3::kBypassParamId, {{0, 0.5}});
    ASSERT_EQ(process(64), kResultOk);
    EXPECT_EQ(plug->processed, 1);
    // Processing resumes, and channel 1 starts the ramp again at 1001.
    EXPECT_EQ(float32Out[1][0], 1001.0f);
}

// 'prst' is never registered: a host's point for it restores nothing on the audio thread.
TEST_F(VST3Fixture, PresetParameterPointsAreIgnored) {
    // Built without start() and run with a ProcessData that carries only the parameter changes,
    // with no samples and no buffers.
    VST3TestPlug* withPresets = new VST3TestPlug(4);
    vst3host::ParameterChanges presetChange;
    presetChange.add(IPlugVST3::kPresetParamId, {{0, 0.5}});
    ProcessData data{};
    data.inputParameterChanges = &presetChange;
    ASSERT_EQ(withPresets->initialize(host.unknown()), kResultOk);
    withPresets->calls.clear();
    ASSERT_EQ(withPresets->process(data), kResultOk);
    // The preset index stays at 0 and the plug hears no call.
    EXPECT_EQ(withPresets->GetCurrentPresetIdx(), 0);
    EXPECT_TRUE(withPresets->calls.empty());
    withPresets->terminate();
    withPresets->release();
}

// Before any context arrives, the transport reads 120 BPM, 4/4, stopped, at position 0. A block's
// ProcessContext then replaces those values as a whole, and a block without a context keeps the
// last one.
TEST_F(VST3Fixture, TransportComesFromTheLastContextWhole) {
    start(64, kSample32, 48000.0);
    ITimeInfo before;
    plug->GetTime(&before);
    EXPECT_EQ(before.mTempo, 120.0);
    EXPECT_EQ(before.mNumerator, 4);
    EXPECT_EQ(before.mDenominator, 4);
    EXPECT_FALSE(before.mTransportIsRunning);
    EXPECT_EQ(plug->GetSamplePos(), 0);

    ProcessContext context{};
    // State 6 must read as both running and cycle active, as the checks below show.
    context.state = 6;
    context.sampleRate = 48000.0;
    context.projectTimeSamples = 96000;
    context.projectTimeMusic = 4.0;
    context.barPositionMusic = 4.0;
    context.cycleStartMusic = 0.0;
    context.cycleEndMusic = 8.0;
    context.tempo = 140.0;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    ASSERT_EQ(process(64, &context), kResultOk);
    ITimeInfo info;
    plug->GetTime(&info);
    EXPECT_TRUE(info.mTransportIsRunning);
    EXPECT_TRUE(info.mTransportLoopEnabled);
    EXPECT_EQ(info.mSamplePos, 96000.0);
    EXPECT_EQ(info.mPPQPos, 4.0);
    EXPECT_EQ(info.mLastBar, 4.0);
    EXPECT_EQ(info.mCycleStart, 0.0);
    EXPECT_EQ(info.mCycleEnd, 8.0);
    EXPECT_EQ(info.mTempo, 140.0);
    EXPECT_EQ(info.mNumerator, 3);
    EXPECT_EQ(plug->GetSamplePos(), 96000);
    // At 48000 Hz and 140 BPM this comes to about 20571.43 samples per beat.
    EXPECT_NEAR(plug->GetSamplesPerBeat(), 48000.0 * 60.0 / 140.0, 1e-9);
    int num = 0, den = 0;
    plug->GetTimeSig(&num, &den);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 4);

    struct Case {
        uint32 state;
        TSamples samples;
        bool running, loop;
        int samplePos;
    };
    // Each case sets one flag or none. GetSamplePos clamps 2^31 samples to INT_MAX and -2^40 to
    // INT_MIN, while a small position such as 5 passes through unchanged.
    const Case cases[] = {
        {0, 5, false, false, 5},
        {ProcessContext::kPlaying, 1ll << 31, true, false, INT_MAX},
        {ProcessContext::kCycleActive, -(1ll << 40), false, true, INT_MIN},
    };
    for (const Case& c : cases) {
        context.state = c.state;
        context.projectTimeSamples = c.samples;
        ASSERT_EQ(process(64, &context), kResultOk);
        plug->GetTime(&info);
        EXPECT_EQ(info.mTransportIsRunning, c.running) << c.state;
        EXPECT_EQ(info.mTransportLoopEnabled, c.loop) << c.state;
        EXPECT_EQ(plug->GetSamplePos(), c.samplePos) << c.state;
    }
    // A block without a context keeps the last one.
    ASSERT_EQ(process(64), kResultOk);
    // INT_MIN is left over from the last case.
    EXPECT_EQ(plug->GetSamplePos(), INT_MIN);
}

// Odd block sizes and host buffer layouts must all return kResultOk: blocks larger than announced
// or empty, more or fewer channels than the plug has, null channel arrays, extra host buses, and
// no outputs at all.
TEST_F(VST3Fixture, BlocksOfEverySizeAndBufferShapeSucceed) {
    start();
    // Larger than announced: the scratch buffers grow.
    ASSERT_EQ(process(128), kResultOk);
    EXPECT_EQ(float32Out[1][127], 1128.0f);
    ASSERT_EQ(process(0), kResultOk);

    struct Case {
        const char* what;
        int32 numOutputs;
        int32 numChannels;
        bool buffers;
    };
    const Case cases[] = {
        {"more host channels than the plug-in has", 1, 8, true},
        {"negative channel count", 1, -3, true},
        {"null channel array", 1, 2, false},
        {"a host bus beyond the plug-in's", 2, 2, true},
        {"no outputs", 0, 0, false},
    };
    std::vector<std::vector<float>> wide(8, std::vector<float>(64, -1.0f));
    std::vector<float*> wideChannels;
    for (auto& channel : wide)
        wideChannels.push_back(channel.data());
    for (const Case& c : cases) {
        // Both host buses share the same wide channels, which start filled with -1 so that any
        // write shows.
        AudioBusBuffers outputs[2] = {};
        for (AudioBusBuffers& bus : outputs) {
            bus.numChannels = c.numChannels;
            bus.channelBuffers32 = c.buffers ? wideChannels.data() : nullptr;
        }
        ProcessData data{};
        data.numSamples = 64;
        data.numOutputs = c.numOutputs;
        data.outputs = c.numOutputs ? outputs : nullptr;
        ASSERT_EQ(plug->process(data), kResultOk) << c.what;
    }
    // The plug-in's two channels were written, the host's others left alone.
    EXPECT_EQ(wide[0][63], 64.0f);
    EXPECT_EQ(wide[1][63], 1064.0f);
    EXPECT_EQ(wide[2][0], -1.0f);
}

TEST_F(VST3Fixture, SixtyFourBitBlocksWriteDoubleBuffers) {
    // With a 64-bit set-up and block, the same ramp lands in float64Out: 64 at sample 63 of
    // channel 0 and 1001 at sample 0 of channel 1.
    start(64, kSample64);
    ASSERT_EQ(process(64, nullptr, kSample64), kResultOk);
    EXPECT_EQ(float64Out[0][63], 64.0);
    EXPECT_EQ(float64Out[1][0], 1001.0);
}

TEST_F(VST3Fixture, LatencyChangeAsksTheHostToRestart) {
    start();
    // Before a component handler is set, the new latency is only stored.
    plug->SetLatency(32);
    EXPECT_EQ(plug->getLatencySamples(), 32u);
    vst3host::ComponentHandler handler;
    ASSERT_EQ(plug->setComponentHandler(&handler), kResultTrue);
    plug->SetLatency(64);
    // Once a handler is set, a latency change sends exactly one restart request to it.
    EXPECT_EQ(handler.calls, std::vector<std::string>{"restart 8"});
    EXPECT_EQ(plug->getLatencySamples(), 64u);
    EXPECT_EQ(plug->getTailSamples(), 0u);
    plug->terminate();
    EXPECT_EQ(handler.references(), 0u) << "terminate drops the handler";
    // Initialised again, so the plug is left as start() left it.
    plug->initialize(host.unknown());
}

TEST_F(VST3Fixture, OneObjectAnswersEveryInterfaceButTheConnectionPoint) {
    // The plug object answers every listed interface except the connection point, the factory and
    // the process-context requirements. Unsupported component and processor calls return
    // kNotImplemented.
    start();
    struct Case {
        const InterfaceID& iid;
        bool answered;
    };
    const Case cases[] = {
        {FUnknown::iid, true},
        {IPluginBase::iid, true},
        {IComponent::iid, true},
        {IAudioProcessor::iid, true},
        {IEditController::iid, true},
        {IEditController2::iid, true},
        {IUnitInfo::iid, true},
        {IDependent::iid, true},
        {IConnectionPoint::iid, false},
        {IPluginFactory::iid, false},
        {IProcessContextRequirements::iid, false},
    };
    for (const Case& c : cases) {
        // obj starts out non-null, so a refused query is shown to write nullptr.
        void* obj = reinterpret_cast<void*>(1);
        tresult result = plug->queryInterface(c.iid.bytes, &obj);
        if (c.answered) {
            EXPECT_EQ(result, kResultOk);
            ASSERT_NE(obj, nullptr);
            // Each answered query added a reference. Releasing it here keeps refCount at 1 at the
            // end.
            static_cast<FUnknown*>(obj)->release();
        } else {
            EXPECT_EQ(result, kNoInterface);
            EXPECT_EQ(obj, nullptr);
        }
    }
    TUID cid;
    RoutingInfo a{}, b{};
    EXPECT_EQ(plug->getControllerClassId(cid), kNotImplemented);
    EXPECT_EQ(plug->setIoMode(kSimple), kNotImplemented);
    EXPECT_EQ(plug->getRoutingInfo(a, b), kNotImplemented);
    EXPECT_EQ(plug->setProcessing(true), kNotImplemented);
    // The cast selects the component's getState, which must return kResultOk even with a null
    // stream.
    EXPECT_EQ(static_cast<IComponent*>(plug)->getState(nullptr), kResultOk);
    EXPECT_EQ(plug->refCount(), 1u);

    EXPECT_STREQ(plug->isA(), "IPlugVST3");
    // With the base-class search on, every class up the chain matches.
    for (const char* base :
         {"IPlugVST3", "SingleComponentEffect", "EditController", "ComponentBase", "FObject"})
        EXPECT_TRUE(plug->isTypeOf(base, true)) << base;
    // With the search off, only the class's own name matches, so "FObject" fails.
    EXPECT_FALSE(plug->isTypeOf("FObject", false));
    EXPECT_FALSE(plug->isTypeOf("Parameter", true));
}

TEST_F(VST3Fixture, ActivationReachesThePlugIn) {
    // setActive(false) and then setActive(true) reach the plug as "activate 0" and then "activate
    // 1", with no other calls.
    start();
    plug->calls.clear();
    EXPECT_EQ(plug->setActive(false), kResultOk);
    EXPECT_EQ(plug->setActive(true), kResultOk);
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"activate 0", "activate 1"}));
}

} // namespace
