/*
 * Exercises the plug-in base class through TestPlug: identity and defaults, channel-string parsing
 * and IO legality, tempo maths, bus labels, parameter change reporting, buffer attachment and
 * processing, locking, and editor ownership. TestPlug logs its host-facing callbacks as strings in
 * its calls vector, and the parameter tests compare against that log. Going by the expectations,
 * processing writes channel c, frame i as c*1000 + i + 1, so channel 1, frame 15 holds 1016.
 * Buffer tests set the block size and channel connections, then attach buffers, then process. The
 * ProgramSizedPlug fixture shares one large plug-in across its tests and clears its log before
 * each one.
 */
#include "IGraphicsLinux.h"
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The program's counts: 56738 parameters, of which the first 17080 are host-visible (VST3).
constexpr int kAllParams = 56738;
// Indices below kHostParams are host-visible, so index 17080 is the first excluded one; the
// editor-change test checks both sides of that boundary.
constexpr int kHostParams = 17080;

// TestPlug(2, 3) means 2 host-visible parameters out of 3, so index 2 is the only excluded one and
// index 3 is out of range.
TEST(IPlugBase, ConstructionStoresIdentityAndDefaults) {
    TestPlug plug(2, 3);
    EXPECT_EQ(plug.NParams(), 3);
    EXPECT_EQ(plug.NHostParams(), 2);
    EXPECT_STREQ(plug.GetEffectName(), "Quilo");
    EXPECT_STREQ(plug.GetMfrName(), "Halvo");
    EXPECT_STREQ(plug.GetProductName(), "");
    EXPECT_EQ(plug.GetUniqueID(), TestPlug::kUniqueId);
    EXPECT_EQ(plug.GetMfrID(), TestPlug::kMakerId);
    EXPECT_EQ(plug.GetAPI(), kAPIVST3);
    EXPECT_EQ(plug.GetHost(), kHostUninit);
    EXPECT_EQ(plug.GetSampleRate(), 44100.0);
    EXPECT_EQ(plug.GetBlockSize(), 0);
    EXPECT_EQ(plug.GetTailSize(), 0);
    EXPECT_FALSE(plug.GetIsBypassed());
    EXPECT_TRUE(plug.DoesMIDI());
    EXPECT_TRUE(plug.DoesStateChunks());
    EXPECT_TRUE(plug.IsInst());
    EXPECT_EQ(plug.GetParam(3), nullptr);
    EXPECT_EQ(plug.GetParam(-1), nullptr);
    EXPECT_EQ(plug.GetParam(1)->mHostExcluded, 0);
    EXPECT_EQ(plug.GetParam(2)->mHostExcluded, 1);

    // The packed version 0x10204 gives 10204 when the decimal form is requested with true, and
    // "v1.2.4" as text.
    EXPECT_EQ(plug.GetEffectVersion(false), 0x10204);
    EXPECT_EQ(plug.GetEffectVersion(true), 10204);
    char version[IPlugBase::kVersionTextSize];
    plug.GetEffectVersionStr(version);
    EXPECT_STREQ(version, "v1.2.4");

    // The host name string selects the host enum, and the version word is kept as given.
    plug.SetHost("Cubase 10.5", 0x000A0500);
    EXPECT_EQ(plug.GetHost(), kHostCubase);
    EXPECT_EQ(plug.GetHostVersionWord(), 0x000A0500);
}

// Each channel-IO string is split into in-out pairs, and the input and output counts are the
// largest seen on each side, so "1-2 4-1" gives 4 inputs and 2 outputs.
TEST(IPlugBase, ChannelStringGivesPairsAndTheLargestCountPerSide) {
    struct Case {
        const char* channelIO;
        int pairs, nIn, nOut;
    };
    // A null string yields no pairs; the remaining rows pin how incomplete strings and strings
    // with a trailing space are counted.
    const Case cases[] = {
        {"0-2", 1, 0, 2}, {"1-1 2-2", 2, 2, 2}, {"1-2 4-1", 2, 4, 2}, {nullptr, 0, 0, 0},
        {"2-", 1, 2, 0},  {"x-2", 1, 0, 0},     {"0-2 ", 2, 0, 2},
    };
    for (const Case& c : cases) {
        TestPlug plug(0, 0, c.channelIO);
        const char* what = c.channelIO ? c.channelIO : "null";
        EXPECT_EQ(plug.NChannelIO(), c.pairs) << what;
        EXPECT_EQ(plug.NInChannels(), c.nIn) << what;
        EXPECT_EQ(plug.NOutChannels(), c.nOut) << what;
    }
}

// A negative count passed to LegalIO matches any count on that side, so "0-2" accepts -1,2 and
// -1,-1 but rejects 1,2; with no pairs declared nothing is legal, not even -1,-1.
TEST(IPlugBase, LegalIOMatchesDeclaredPairsWithNegativeAsAny) {
    struct Case {
        const char* channelIO;
        int nIn, nOut;
        bool legal;
    };
    const Case cases[] = {
        {"0-2", 0, 2, true},      {"0-2", -1, 2, true},     {"0-2", 1, 2, false},    {"0-2", 0, -1, true},
        {"0-2", -1, -1, true},    {"0-2", 2, 0, false},     {"1-1 2-2", 2, 2, true}, {"1-1 2-2", 1, 2, false},
        {"1-1 2-2", -1, 1, true}, {nullptr, -1, -1, false}, {nullptr, 0, 0, false},
    };
    for (const Case& c : cases) {
        TestPlug plug(0, 0, c.channelIO);
        EXPECT_EQ(plug.LegalIO(c.nIn, c.nOut), c.legal)
            << (c.channelIO ? c.channelIO : "null") << " " << c.nIn << "-" << c.nOut;
    }
}

TEST(IPlugBase, SamplesPerBeatFollowsTheHostTempo) {
    TestPlug plug(0, 0);
    struct Case {
        double sampleRate, tempo, samplesPerBeat;
    };
    // Samples per beat is sampleRate * 60 / tempo, so 44100*60/120 = 22050 and 48000*60/90 =
    // 32000; a zero or negative tempo gives 0 instead of a quotient.
    const Case cases[] = {{44100, 120, 22050}, {48000, 90, 32000}, {44100, 0, 0}, {44100, -60, 0}};
    for (const Case& c : cases) {
        plug.SetSampleRate(c.sampleRate);
        plug.tempo = c.tempo;
        EXPECT_DOUBLE_EQ(plug.GetSamplesPerBeat(), c.samplesPerBeat) << c.tempo;
    }
}

// Labels are set by bus index: an existing index has its text replaced, the next free index
// appends, and an index past the end or below zero is dropped.
TEST(IPlugBase, BusLabelsAreReplacedInPlace) {
    TestPlug plug(0, 0);
    plug.SetInputBusLabel(0, "Main Input");
    plug.SetInputBusLabel(1, "Aux Input");
    // Only two labels exist at this point, so index 2 is past the end and is ignored, which the
    // null from GetInputBusLabel(2) confirms.
    plug.SetInputBusLabel(2, "ignored");
    plug.SetInputBusLabel(-1, "ignored");
    plug.SetInputBusLabel(0, "Input");
    ASSERT_NE(plug.GetInputBusLabel(0), nullptr);
    EXPECT_STREQ(plug.GetInputBusLabel(0)->Get(), "Input");
    EXPECT_STREQ(plug.GetInputBusLabel(1)->Get(), "Aux Input");
    EXPECT_EQ(plug.GetInputBusLabel(2), nullptr);

    plug.SetOutputBusLabel(0, "Output 1");
    plug.SetOutputBusLabel(1, "Output 2");
    plug.SetOutputBusLabel(0, "Output");
    plug.SetOutputBusLabel(-3, "ignored");
    EXPECT_STREQ(plug.GetOutputBusLabel(0)->Get(), "Output");
    EXPECT_STREQ(plug.GetOutputBusLabel(1)->Get(), "Output 2");
}

// A plug-in with the full parameter counts is built once per suite rather than once per test, and
// every parameter becomes an integer from 0 to 127 so that normalized values map onto steps.
class ProgramSizedPlug : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plug = new TestPlug(kHostParams, kAllParams);
        for (int i = 0; i < kAllParams; ++i)
            plug->GetParam(i)->InitInt("Step", 0, 0, 127, "");
    }
    static void TearDownTestSuite() {
        delete plug;
        plug = nullptr;
    }
    // The tests share one plug-in, so clearing the log before each keeps their expectations
    // independent of test order.
    void SetUp() override { plug->calls.clear(); }
    static TestPlug* plug;
};
TestPlug* ProgramSizedPlug::plug = nullptr;

// A host-visible parameter sends an inform to the host before the change callback, while an
// excluded one produces only the change.
TEST_F(ProgramSizedPlug, EditorChangesReachTheHostOnlyForHostVisibleParameters) {
    EXPECT_EQ(plug->GetParam(kHostParams - 1)->mHostExcluded, 0);
    EXPECT_EQ(plug->GetParam(kHostParams)->mHostExcluded, 1);

    // A normalized 0.5 on the 0..127 range is 63.5, which the expectations show rounding to 64;
    // the log prints the normalized value with two decimals.
    plug->SetParameterFromGUI(kHostParams - 1, 0.5);
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"inform 17079 0.50", "change 17079"}));
    EXPECT_EQ(plug->GetParam(kHostParams - 1)->Value(), 64.0);

    plug->calls.clear();
    plug->SetParameterFromGUI(kHostParams, 1.0);
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"change 17080"}));
    EXPECT_EQ(plug->GetParam(kHostParams)->Value(), 127.0);

    plug->calls.clear();
    // An index equal to the parameter count, or a negative index, is ignored without any callback.
    plug->SetParameterFromGUI(kAllParams, 0.5);
    plug->SetParameterFromGUI(-1, 0.5);
    EXPECT_TRUE(plug->calls.empty());
}

// The five-integer form passes 7, 30, the parameter index and the trailing 12 and 34 through to
// change2. Parameter 100 is host-visible, so it also gets an inform, and its value becomes
// 0.25*127 = 31.75, rounded to 32.
TEST_F(ProgramSizedPlug, SecondParameterChangesGoToTheFiveIntegerForm) {
    plug->SetParameterFromGUI(7, 30, 100, 0.25, 12, 34);
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"inform 100 0.25", "change2 7 30 100 12 34"}));
    EXPECT_EQ(plug->GetParam(100)->Value(), 32.0);

    plug->calls.clear();
    // Index 30000 is past the host-visible count, so only change2 is logged.
    plug->SetParameterFromGUI(7, 30, 30000, 0.25, 0, 0);
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"change2 7 30 30000 0 0"}));
}

// OnParamReset calls the change callback once per parameter in index order and then the reset
// hook, giving kAllParams + 1 log entries.
TEST_F(ProgramSizedPlug, ParamResetPushesEveryParameterInOrderThenResets) {
    plug->OnParamReset();
    ASSERT_EQ(plug->calls.size(), static_cast<size_t>(kAllParams + 1));
    for (int i = 0; i < kAllParams; ++i)
        ASSERT_EQ(plug->calls[static_cast<size_t>(i)], "change " + std::to_string(i));
    EXPECT_EQ(plug->calls.back(), "reset");
}

// Checks what the base class does when TestPlug leaves these operations unoverridden.
TEST(IPlugBase, BaseDefaultsOfTheVirtualOperations) {
    TestPlug plug(0, 0);
    IMidiMsg msg;
    msg.MakeNoteOnMsg(60, 100, 0, 0);
    // The note-on is forwarded as it is; 144 is the note-on status byte for channel 0.
    plug.ProcessMidiMsg(&msg);
    EXPECT_EQ(plug.calls, (std::vector<std::string>{"send 144"}));
    char name[32] = "x";
    // The base returns false and clears the buffer, which started as "x".
    EXPECT_FALSE(plug.MidiNoteName(60, name));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(plug.HostRequestingAboutBox(), -1);
    EXPECT_FALSE(plug.keyDown(32));
    EXPECT_FALSE(plug.CompareState(nullptr, 0));
    plug.SetLatency(64);
    EXPECT_EQ(plug.GetLatency(), 64);
}

// Float and double buffers of a block, laid out per channel.
template <class T> struct HostBuffers {
    // Each channel gets its own vector filled with the fill value, and pointers holds their data
    // pointers in channel order, the layout the attach calls take; those pointers stay valid only
    // while data is not resized.
    HostBuffers(int channels, int frames, T fill)
        : data(static_cast<size_t>(channels), std::vector<T>(static_cast<size_t>(frames), fill)) {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<T>> data;
    std::vector<T*> pointers;
};

// Double host buffers are used directly: the output slot is the host pointer, and processing
// writes straight into it.
TEST(IPlugBase, DoubleBuffersAreUsedInPlace) {
    TestPlug plug(0, 0, "0-2");
    plug.SetBlockSize(16);
    plug.SetOutputChannelConnections(0, 2, true);
    HostBuffers<double> out(2, 16, 0.0);
    plug.AttachOutputBuffers(0, 2, out.pointers.data());
    EXPECT_EQ(plug.outputSlot(0), out.pointers[0]);
    plug.ProcessBuffers(0.0, 16);
    EXPECT_EQ(out.data[0][0], 1.0);
    EXPECT_EQ(out.data[1][15], 1016.0);
}

// Float inputs are converted into double scratch buffers when attached, and the outputs are
// converted back after processing. This is why the input slots hold the float values and the
// output slots are scratch pointers.
TEST(IPlugBase, FloatBuffersAreConvertedThroughScratchBuffers) {
    TestPlug plug(0, 0, "2-2");
    plug.SetBlockSize(8);
    plug.SetInputChannelConnections(0, 2, true);
    plug.SetOutputChannelConnections(0, 2, true);
    HostBuffers<float> in(2, 8, 0.5f);
    in.data[1][3] = -0.25f;
    HostBuffers<float> out(2, 8, 9.0f);
    plug.AttachInputBuffers(0, 2, in.pointers.data(), 8);
    plug.AttachOutputBuffers(0, 2, out.pointers.data());
    EXPECT_EQ(plug.inputSlot(1)[3], -0.25);
    EXPECT_EQ(plug.inputSlot(0)[7], 0.5);
    EXPECT_NE(plug.outputSlot(0), nullptr);

    plug.ProcessBuffers(0.0f, 8);
    EXPECT_EQ(out.data[0][0], 1.0f);
    EXPECT_EQ(out.data[1][7], 1008.0f);

    // A disconnected output writes its scratch buffer; the host buffer is left alone.
    plug.SetOutputChannelConnections(1, 1, false);
    // Host channel 1 is refilled with 9 so that any write reaching it would show; it stays 9 while
    // channel 0 still receives 8 at frame 7.
    out.data[1].assign(8, 9.0f);
    plug.ProcessBuffers(0.0f, 8);
    EXPECT_EQ(out.data[1][0], 9.0f);
    EXPECT_EQ(out.data[0][7], 8.0f);
}

// Attaching inputs with zero frames falls back to the scratch buffer, which reads 0 instead of the
// host's 1.0.
TEST(IPlugBase, InputsWithoutFramesReadTheirScratchBuffers) {
    TestPlug plug(0, 0, "2-2");
    plug.SetBlockSize(4);
    plug.SetInputChannelConnections(0, 2, true);
    HostBuffers<double> in(2, 4, 1.0);
    plug.AttachInputBuffers(0, 2, in.pointers.data(), 4);
    EXPECT_EQ(plug.inputSlot(0), in.pointers[0]);
    plug.AttachInputBuffers(0, 2, in.pointers.data(), 0);
    EXPECT_NE(plug.inputSlot(0), in.pointers[0]);
    EXPECT_EQ(plug.inputSlot(0)[3], 0.0);
}

// A block longer than the announced size, or one arriving before any size is set, must not be
// truncated: the scratch buffers grow so that every frame is processed.
TEST(IPlugBase, BlocksLargerThanAnnouncedAreProcessedWhole) {
    struct Case {
        const char* what;
        int announced, frames;
        bool floats;
    };
    const Case cases[] = {
        {"float block above the block size", 64, 1024, true},
        {"double block above the block size", 64, 1024, false},
        {"float block before any block size", 0, 300, true},
        {"block size shrunk, then a large block", 4096, 5000, true},
    };
    for (const Case& c : cases) {
        TestPlug plug(0, 0, "2-2");
        plug.SetBlockSize(c.announced);
        // The 4096 case announces a large size and then shrinks it to 16, so the buffers have to
        // grow again for the 5000-frame block.
        if (c.announced == 4096) plug.SetBlockSize(16);
        plug.SetInputChannelConnections(0, 2, true);
        plug.SetOutputChannelConnections(0, 2, true);
        HostBuffers<float> inF(2, c.frames, 0.5f), outF(2, c.frames, 0.0f);
        HostBuffers<double> inD(2, c.frames, 0.5), outD(2, c.frames, 0.0);
        if (c.floats) {
            plug.AttachInputBuffers(0, 2, inF.pointers.data(), c.frames);
            plug.AttachOutputBuffers(0, 2, outF.pointers.data());
            plug.ProcessBuffers(0.0f, c.frames);
            EXPECT_EQ(outF.data[1][static_cast<size_t>(c.frames - 1)], 1000.0f + c.frames) << c.what;
            // Float inputs are converted for every frame, including the last one, which lies
            // beyond the announced size.
            EXPECT_EQ(plug.inputSlot(0)[c.frames - 1], 0.5) << c.what;
        } else {
            plug.AttachInputBuffers(0, 2, inD.pointers.data(), c.frames);
            plug.AttachOutputBuffers(0, 2, outD.pointers.data());
            plug.ProcessBuffers(0.0, c.frames);
            EXPECT_EQ(outD.data[1][static_cast<size_t>(c.frames - 1)], 1000.0 + c.frames) << c.what;
        }
        EXPECT_EQ(plug.lastFrames, c.frames) << c.what;
        // A disconnected channel's scratch buffer has grown with the block too.
        plug.SetOutputChannelConnections(1, 1, false);
        // Channel 1 now writes into its scratch buffer, which must already be as long as the block
        // for frame frames-1 to hold 1000 + frames.
        plug.ProcessBuffers(0.0, c.frames);
        EXPECT_EQ(plug.outputSlot(1)[c.frames - 1], 1000.0 + c.frames) << c.what;
    }
}

// With no buffers attached, outputs go to scratch buffers sized to the 256-frame block, so channel
// 1, frame 255 holds 1000 + 256.
TEST(IPlugBase, ProcessingBeforeAnyBuffersAreAttachedWritesScratchBuffers) {
    TestPlug plug(0, 0, "0-2");
    plug.ProcessBuffers(0.0, 256);
    EXPECT_EQ(plug.lastFrames, 256);
    EXPECT_EQ(plug.outputSlot(1)[255], 1256.0);
}

// Both the bypass path and base processing copy input o to output o when o is below the input
// count and zero the other outputs; extra inputs, as in "4-2", are dropped.
TEST(IPlugBase, PassThroughCopiesOnlyChannelsPresentOnBothSides) {
    struct Case {
        const char* channelIO;
        int nIn, nOut;
    };
    const Case cases[] = {{"4-2", 4, 2}, {"1-2", 1, 2}, {"2-2", 2, 2}, {"0-2", 0, 2}};
    for (const Case& c : cases) {
        for (bool bypassed : {true, false}) {
            TestPlug plug(0, 0, c.channelIO);
            // This makes the processed branch expect the same result as the bypassed one.
            plug.ramp = false; // the base ProcessDoubleReplacing
            plug.SetBlockSize(8);
            plug.SetInputChannelConnections(0, c.nIn, true);
            plug.SetOutputChannelConnections(0, c.nOut, true);
            HostBuffers<double> in(c.nIn, 8, 0.0), out(c.nOut, 8, 7.0);
            for (int i = 0; i < c.nIn; ++i)
                in.data[static_cast<size_t>(i)].assign(8, i + 1.0);
            plug.AttachInputBuffers(0, c.nIn, in.pointers.data(), 8);
            plug.AttachOutputBuffers(0, c.nOut, out.pointers.data());
            if (bypassed)
                plug.PassThroughBuffers(0.0, 8);
            else
                plug.ProcessBuffers(0.0, 8);
            // Input i was filled with i+1, so output o expects o+1 when input o exists and 0
            // otherwise, replacing the starting 7.
            for (int o = 0; o < c.nOut; ++o)
                EXPECT_EQ(out.data[static_cast<size_t>(o)][7], o < c.nIn ? o + 1.0 : 0.0)
                    << c.channelIO << " output " << o << (bypassed ? " bypassed" : " processed");
        }
    }
}

// Bypass with float buffers writes the converted inputs back into the float host outputs.
TEST(IPlugBase, FloatPassThroughConvertsIntoTheHostBuffers) {
    TestPlug plug(0, 0, "2-2");
    plug.SetBlockSize(4);
    plug.SetInputChannelConnections(0, 2, true);
    plug.SetOutputChannelConnections(0, 2, true);
    HostBuffers<float> in(2, 4, 0.75f), out(2, 4, 0.0f);
    plug.AttachInputBuffers(0, 2, in.pointers.data(), 4);
    plug.AttachOutputBuffers(0, 2, out.pointers.data());
    plug.PassThroughBuffers(0.0f, 4);
    EXPECT_EQ(out.data[1][3], 0.75f);
}

// ZeroScratchBuffers clears what a block wrote (32 at frame 31), and a later SetBlockSize gives
// zero-filled buffers again.
TEST(IPlugBase, BlockSizeAndZeroingResetTheScratchBuffers) {
    TestPlug plug(0, 0, "0-2");
    plug.SetBlockSize(32);
    plug.ProcessBuffers(0.0, 32);
    EXPECT_EQ(plug.outputSlot(0)[31], 32.0);
    plug.ZeroScratchBuffers();
    EXPECT_EQ(plug.outputSlot(0)[31], 0.0);
    plug.ProcessBuffers(0.0, 32);
    plug.SetBlockSize(16);
    EXPECT_EQ(plug.GetBlockSize(), 16);
    EXPECT_EQ(plug.outputSlot(0)[15], 0.0) << "resized buffers are zero-filled";
}

// The owner can lock again and stays the holder through nested locks, while another thread's
// TryEnter fails until every nested lock has been left.
TEST(IPlugBase, MutexIsRecursiveForItsOwnerOnly) {
    TestPlug plug(0, 0);
    // The probe runs on a fresh thread each time, because TryEnter on the owning thread would
    // succeed by re-entry.
    auto otherThreadCanEnter = [&] {
        bool entered = false;
        std::thread other([&] {
            entered = plug.mutex().TryEnter();
            if (entered) plug.mutex().Leave();
        });
        other.join();
        return entered;
    };
    {
        IPlugBase::IMutexLock outer(&plug);
        {
            IPlugBase::IMutexLock inner(&plug);
            EXPECT_FALSE(otherThreadCanEnter());
        }
        EXPECT_FALSE(otherThreadCanEnter()) << "still held after the first leave";
    }
    EXPECT_TRUE(otherThreadCanEnter());
    // A lock given a null plug-in must construct and destroy without error.
    IPlugBase::IMutexLock none(nullptr);
}

// While a second thread is blocked on the lock, the owner can still call SerializeState and Reset,
// which take the same mutex again, without deadlocking.
TEST(IPlugBase, ASecondThreadWaitsWhileTheOwnerReenters) {
    TestPlug plug(0, 0, "0-2", 2);
    std::atomic<bool> waiterEntered{false};
    std::atomic<bool> waiterStarted{false};
    std::thread waiter;
    {
        IPlugBase::IMutexLock lock(&plug);
        waiter = std::thread([&] {
            waiterStarted = true;
            IPlugBase::IMutexLock blocked(&plug);
            waiterEntered = true;
        });
        // The flag shows the waiter thread is running, and the 20 ms sleep below gives it time to
        // reach its lock, so waiterEntered staying false shows it is blocked.
        while (!waiterStarted)
            std::this_thread::yield();
        // The owner re-enters through the base's locking operations while the other waits.
        ByteChunk chunk;
        EXPECT_TRUE(plug.SerializeState(&chunk));
        plug.Reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(waiterEntered);
    }
    waiter.join();
    EXPECT_TRUE(waiterEntered);
}

// The mark of a block is the plug-in's: the thread holding it is inside a block of that plug-in
// only, through nested locks until the outermost one goes, and never seen so from another thread;
// a lock that finds the mutex held marks nothing.
TEST(IPlugBase, ABlockLockMarksItsThreadInsideABlockOfItsOwnPlugIn) {
    // The second plug-in shows that the mark belongs to one plug-in and not to the thread alone.
    TestPlug plug(0, 0), other(0, 0);
    auto insideOnAnotherThread = [&] {
        bool inside = true;
        // inside starts as true, so the check fails unless the other thread actually reports
        // false.
        std::thread([&] { inside = plug.InsideBlock(); }).join();
        return inside;
    };
    EXPECT_FALSE(plug.InsideBlock());
    {
        IPlugBase::IBlockLock outer(&plug);
        ASSERT_TRUE(outer.Taken());
        {
            IPlugBase::IBlockLock inner(&plug);
            EXPECT_TRUE(inner.Taken());
            EXPECT_TRUE(plug.InsideBlock());
        }
        EXPECT_TRUE(plug.InsideBlock()) << "until the outermost lock goes";
        EXPECT_FALSE(other.InsideBlock());
        EXPECT_FALSE(insideOnAnotherThread());
    }
    EXPECT_FALSE(plug.InsideBlock());

    // With the mutex held on this thread, a block lock from another thread is refused instead of
    // waiting, and it leaves no mark.
    IPlugBase::IMutexLock held(&plug);
    bool taken = true, inside = true;
    std::thread([&] {
        IPlugBase::IBlockLock refused(&plug);
        taken = refused.Taken();
        inside = plug.InsideBlock();
    }).join();
    EXPECT_FALSE(taken);
    EXPECT_FALSE(inside);
}

// Counts its destructions through an outside pointer, because the count is read after the object
// is gone.
class CountedGraphics : public IGraphicsLinux {
public:
    CountedGraphics(IPlugBase* plug, int* deaths) : IGraphicsLinux(plug, 0, 0, 0), deaths(deaths) {}
    ~CountedGraphics() override { ++*deaths; }
    int* deaths;
};

// The plug-in deletes a replaced editor at once and deletes the current one when the plug-in
// itself is destroyed; attaching null leaves no editor.
TEST(IPlugBase, TheAttachedEditorIsOwnedByThePlugIn) {
    int deaths = 0;
    {
        TestPlug plug(0, 0);
        plug.AttachGraphics(nullptr);
        EXPECT_EQ(plug.GetGUI(), nullptr);
        auto* first = new CountedGraphics(&plug, &deaths);
        plug.AttachGraphics(first);
        EXPECT_EQ(plug.GetGUI(), first);
        EXPECT_EQ(first->FPS(), 10);
        // Attaching a second editor deletes the first, so the count is 1 while the plug-in is
        // still alive.
        plug.AttachGraphics(new CountedGraphics(&plug, &deaths));
        EXPECT_EQ(deaths, 1);
        plug.RedrawParamControls();
    }
    // The plug-in's destructor deleted the second editor.
    EXPECT_EQ(deaths, 2);
}

} // namespace
