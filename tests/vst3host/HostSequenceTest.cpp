// One instance of each bundle through the checks a host and a validator make, in their order,
// so state carries over from one to the next as it does there.
#include "BundleUnderTest.h"
#include "VST3Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

namespace {

using namespace vst3host;

// A fixture made afresh for every test and bundle: the module is loaded and one instance is
// created, and TearDown shuts that instance down, so each test starts from a newly created
// plug-in.
class HostSequenceTest : public ::testing::TestWithParam<BundleUnderTest> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.load(GetParam().path, &error)) << error;
        // The instance comes from the first class the factory reported and gets the host's context
        // object; if the load above failed, the test has already stopped before this runs.
        ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    }
    void TearDown() override { plugin.shutdown(); }

    // A block with no buffers and no counts: the host's parameter flush.
    tresult flush(IParameterChanges* changes, bool emptyArrays) {
        AudioBusBuffers none[1] = {};
        // Value-initialisation leaves numSamples, numInputs and numOutputs at zero and every other
        // pointer null, so only the sample size and the parameter changes carry anything.
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        // With emptyArrays the pointers are non-null but the bus counts stay zero; without it they
        // are null. A plug-in has to accept both forms of a flush.
        data.inputs = emptyArrays ? none : nullptr;
        data.outputs = emptyArrays ? none : nullptr;
        data.inputParameterChanges = changes;
        // Goes straight to the processor rather than through Plugin::process, so none of the
        // buffers Plugin owns take part.
        return plugin.processor()->process(data);
    }

    // Members are destroyed in reverse order, so plugin goes first, then host, and the module is
    // unloaded only after the instance is gone.
    Module module;
    HostApplication host;
    Plugin plugin;
};

TEST_P(HostSequenceTest, BusesAnswerAlikeEveryTimeAndActivate) {
    IComponent* component = plugin.component();
    int buses = 0;
    for (MediaType type : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            // buses grows by one for each bus visited across all four type and direction pairs,
            // and is checked against the expected total after the loops.
            for (int32 i = 0; i < component->getBusCount(type, dir); ++i, ++buses) {
                BusInfo first, second;
                std::memset(&first, 0, sizeof(first));
                // The two structs are pre-filled with 0x00 and 0xFF. Any byte that getBusInfo
                // leaves unwritten, padding included, differs between them and makes the memcmp
                // below fail.
                std::memset(&second, 0xFF, sizeof(second));
                ASSERT_EQ(component->getBusInfo(type, dir, i, first), kResultTrue);
                ASSERT_EQ(component->getBusInfo(type, dir, i, second), kResultTrue);
                EXPECT_EQ(std::memcmp(&first, &second, sizeof(BusInfo)), 0) << type << dir << i;
                EXPECT_NE(first.name[0], 0) << "every bus has a name";
                if (type == kAudio) {
                    SpeakerArrangement arr = 0;
                    ASSERT_EQ(plugin.processor()->getBusArrangement(dir, i, arr), kResultTrue);
                    // The arrangement must agree with the bus's reported channel count; a stereo
                    // arrangement, for example, must report 2.
                    EXPECT_EQ(SpeakerArr::getChannelCount(arr), first.channelCount);
                }
                EXPECT_EQ(component->activateBus(type, dir, i, true), kResultOk);
                EXPECT_EQ(component->activateBus(type, dir, i, false), kResultOk);
            }
        }
    }
    // One audio output plus one event input plus one event output makes 3. There is no audio
    // input.
    EXPECT_EQ(buses, 3) << "stereo output, MIDI input and MIDI output";
    BusInfo info{};
    // An index equal to the count is one past the last bus and must be rejected.
    EXPECT_EQ(component->getBusInfo(kEvent, kInput, component->getBusCount(kEvent, kInput), info),
              kInvalidArgument);
}

TEST_P(HostSequenceTest, TerminateAndInitializeRepeatWithTheSameParameters) {
    const int32 count = plugin.controller()->getParameterCount();
    ASSERT_GT(count, 0);
    for (int round = 0; round < 4; ++round) {
        // round % 2 alternates the sample size: rounds 0 and 2 use 32-bit samples and rounds 1 and
        // 3 use 64-bit samples, all at 44.1 kHz with up to 1024 samples per block.
        ProcessSetup setup{kRealtime, round % 2 ? kSample64 : kSample32, 1024, 44100.0};
        EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
        EXPECT_EQ(plugin.component()->setActive(true), kResultOk);
        EXPECT_EQ(plugin.component()->setActive(false), kResultOk);
        EXPECT_EQ(plugin.component()->terminate(), kResultOk);
        EXPECT_EQ(plugin.component()->initialize(host.unknown()), kResultOk);
        EXPECT_EQ(plugin.controller()->getParameterCount(), count);
        EXPECT_EQ(plugin.component()->getBusCount(kAudio, kOutput), 1);
    }
    // Four initialize calls followed by four terminates must leave the context held exactly once;
    // a terminate that kept its reference would leave the count above 1.
    EXPECT_EQ(host.references(), 1u) << "the context is held once, by the initialised object";
}

TEST_P(HostSequenceTest, ProcessAcceptsWhatAValidatorSends) {
    std::string error;
    // The maximum block size of 8192 covers the random sizes drawn below.
    ASSERT_TRUE(plugin.start(44100.0, 8192, kSample32, &error)) << error;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plugin.process(64, nullptr, nullptr, nullptr, nullptr), kResultOk);

    ParameterChanges changes;
    // One queue for parameter 0 with a point, and one queue with no parameter id and no points.
    changes.add(0, {{0, 0.5}});
    changes.add(kNoParamId, {});
    EXPECT_EQ(flush(&changes, false), kResultOk);
    EXPECT_EQ(flush(&changes, true), kResultOk);
    EXPECT_EQ(plugin.process(0, nullptr, nullptr, &changes, nullptr), kResultOk);

    // The fixed seed 7 gives the same 200 block sizes on every run; the drawn sizes, from 0 to
    // 8191, include empty blocks and stay below the 8192 maximum.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32> size(0, 8191);
    EventList out;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(plugin.process(size(random), nullptr, &out, nullptr, nullptr), kResultOk);

    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 1234.5678, 12345.678,
                        123456.78, 1234567.8}) {
        ProcessSetup setup{kRealtime, kSample32, 8192, rate};
        // Processing is stopped and the component deactivated before setupProcessing, since a host
        // changes the setup only while the component is inactive; after that the plug-in is
        // reactivated and must process a block at the new rate.
        plugin.processor()->setProcessing(false);
        EXPECT_EQ(plugin.component()->setActive(false), kResultOk);
        EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultOk) << rate;
        EXPECT_EQ(plugin.component()->setActive(true), kResultOk) << rate;
        EXPECT_EQ(plugin.process(64, nullptr, &out, nullptr, nullptr), kResultOk) << rate;
    }
}

TEST_P(HostSequenceTest, ProcessRunsOnAnotherThread) {
    std::string error;
    ASSERT_TRUE(plugin.start(44100.0, 64, kSample32, &error)) << error;
    // The audio thread is the only one that touches failures until join, so the read after join
    // sees the final count.
    int failures = 0;
    std::thread audio([&] {
        plugin.processor()->setProcessing(true);
        for (int i = 0; i < 9999; ++i)
            failures += plugin.process(64, nullptr, nullptr, nullptr, nullptr) != kResultOk;
        plugin.processor()->setProcessing(false);
    });
    audio.join();
    EXPECT_EQ(failures, 0);
}

TEST_P(HostSequenceTest, SixtyFourBitBlocksLeaveTheOutputSilent) {
    std::string error;
    ASSERT_TRUE(plugin.start(48000.0, 256, kSample64, &error)) << error;
    ASSERT_EQ(plugin.process(256, nullptr, nullptr, nullptr, nullptr), kResultOk);
    if (GetParam().name == "Quilo Test") return; // the test plug-in writes a ramp
    // Each sample of each 64-bit output channel must be exactly zero.
    for (const auto& channel : plugin.doubleOut)
        for (double sample : channel)
            ASSERT_EQ(sample, 0.0);
}

// Runs every test once for each bundle that bundlesUnderTest returns, with the test name built by
// bundleTestName.
INSTANTIATE_TEST_SUITE_P(Bundles, HostSequenceTest, ::testing::ValuesIn(bundlesUnderTest()),
                         [](const auto& info) { return bundleTestName(info.param); });

// The test plug-in echoes its MIDI: what goes in through the module's interfaces comes back.
TEST(TestPlugModule, NotesMakeTheRoundTripThroughTheModule) {
    Module module;
    std::string error;
    ASSERT_TRUE(module.load(QUILO_TEST_BUNDLE, &error)) << error;
    HostApplication host("Ardour");
    Plugin plugin;
    ASSERT_TRUE(plugin.create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    ASSERT_TRUE(plugin.start(48000.0, 64, kSample32, &error)) << error;
    EventList in, out;
    // Events go in out of offset order. The note-off at offset 0 comes back first, so the output
    // is ordered by offset.
    in.events = {noteOn(10, 2, 60, 0.5f), noteOff(0, 2, 60, 0.3f), noteOn(10, 0, 64, 100 / 127.f)};
    ASSERT_EQ(plugin.process(64, &in, &out, nullptr, nullptr), kResultOk);
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[0].type, Event::kNoteOffEvent);
    EXPECT_EQ(out.events[0].sampleOffset, 0);
    // The velocity 0.5 comes back as 63/127, which is 0.5 × 127 = 63.5 cut down to a 7-bit value,
    // while 100/127 comes back unchanged.
    EXPECT_EQ(out.events[1].noteOn.velocity, 63 / 127.f);
    EXPECT_EQ(out.events[2].noteOn.pitch, 64);
    EXPECT_EQ(out.events[2].noteOn.velocity, 100 / 127.f);
    // Index 63 is the last sample of the 64-sample block on output channel 1.
    EXPECT_EQ(plugin.floatOut[1][63], 1064.0f);
}

} // namespace
