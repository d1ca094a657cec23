// Input connections and rendering: render callbacks, a connection from another unit, the
// render notifications and the checks of a render call.
#include "AUFixture.h"
#include "support/StereoBufferList.h"

#include <atomic>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Exercises a test plug-in unit's render path through the public Audio Unit calls: input from a
// host render callback, from another unit's connection, or from nothing, plus render
// notifications, bypass and the refusal of bad render calls. The Rendering fixture fixes 64 frames
// per slice and a stereo output format before each test, and its render helper hands the unit a
// StereoBuffers block with a valid sample time. Free callbacks record pulls and notification flags
// in globals that SetUp resets. The last test drives the fast-dispatch render procedure from a
// second thread while the main thread changes notifications and parameters.
constexpr UInt32 kFrames = 64;

// Two non-interleaved channels of the block, as a host hands them.
struct StereoBuffers {
    explicit StereoBuffers(bool withData = true) {
        buffers.set(withData ? data[0] : nullptr, withData ? data[1] : nullptr, kFrames);
    }
    // Reads through the list's mData rather than through data, so it also sees a buffer the unit
    // put in place of a null one.
    float sample(int c, int s) const { return static_cast<const float*>(list.mBuffers[c].mData)[s]; }
    StereoBufferList buffers;
    // Bound after buffers is built, which holds only because buffers is declared before this
    // member.
    AudioBufferList& list = *buffers.list();
    float data[2][kFrames] = {};
};

AudioTimeStamp At(Float64 sampleTime) {
    AudioTimeStamp ts{};
    ts.mSampleTime = sampleTime;
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    return ts;
}

// The host's input: sample s of channel c is 0.5 c.
int pulls = 0;
// Counts each pull and fills every buffer of the list for the requested frames, so channel 0 reads
// 0 and channel 1 reads 0.5.
OSStatus HostInput(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus, UInt32 frames,
                   AudioBufferList* data) {
    ++pulls;
    EXPECT_EQ(0u, bus);
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c)
        for (UInt32 s = 0; s < frames; ++s)
            static_cast<float*>(data->mBuffers[c].mData)[s] = 0.5f * c;
    return noErr;
}

// Keeps the flags of every notification in order; a global because the callbacks are plain
// functions registered with a null refCon.
std::vector<AudioUnitRenderActionFlags> notified;
OSStatus Notify(void*, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                AudioBufferList*) {
    notified.push_back(*flags);
    return noErr;
}

class Rendering : public AUFixture {
protected:
    void SetUp() override {
        AUFixture::SetUp();
        pulls = 0;
        notified.clear();
        // Renders of kFrames stay within this limit; a test asks for kFrames + 1 to go past it.
        ASSERT_EQ(noErr, set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, kFrames));
        // Output channels take part only once the host has set the output format.
        ASSERT_EQ(noErr, set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, Format(2)));
    }
    // Builds fresh flags and a timestamp whose sample time is valid on every call, so each render
    // counts as well formed unless a test bends one argument.
    OSStatus render(StereoBuffers& out, Float64 sampleTime, UInt32 frames = kFrames, UInt32 bus = 0) {
        AudioUnitRenderActionFlags flags = 0;
        AudioTimeStamp ts = At(sampleTime);
        return AudioUnitRender(unit, &flags, &ts, bus, frames, &out.list);
    }
};

TEST_F(Rendering, ARenderCallbackFeedsTheInputsOncePerSampleTime) {
    const AURenderCallbackStruct callback{HostInput, nullptr};
    ASSERT_EQ(noErr, set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback));
    EXPECT_EQ(3, plug->inputType(0));
    ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, Notify, nullptr));
    StereoBuffers out;
    ASSERT_EQ(noErr, render(out, 0));
    // A second render at the same sample time reuses the input already pulled, yet the plug still
    // processes twice.
    ASSERT_EQ(noErr, render(out, 0));
    EXPECT_EQ(1, pulls);
    EXPECT_EQ(2, plug->processed);
    // The expectations read the output as input plus a ramp: 0 + 1.0 at channel 0 sample 0, and
    // 0.5 + 1000 + 64 at channel 1 sample 63.
    EXPECT_EQ(1.0f, out.sample(0, 0));
    EXPECT_EQ(0.5f + 1000.0f + 64.0f, out.sample(1, 63));
    // 4 and 8 are the pre-render and post-render action flags, one pair for each of the two
    // renders.
    EXPECT_EQ((std::vector<AudioUnitRenderActionFlags>{4, 8, 4, 8}), notified);
    // A new sample time makes the unit pull its input again.
    ASSERT_EQ(noErr, render(out, kFrames));
    EXPECT_EQ(2, pulls);
    // Removed by its procedure alone.
    ASSERT_EQ(noErr, AudioUnitRemoveRenderNotify(unit, Notify, &notified));
    ASSERT_EQ(noErr, render(out, 2 * kFrames));
    // The two pairs from the first renders plus the pair from the render at kFrames; the render
    // after removal adds none.
    EXPECT_EQ(6u, notified.size());
    // A callback record without a procedure disconnects the bus.
    ASSERT_EQ(noErr,
              set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, AURenderCallbackStruct{}));
    EXPECT_EQ(0, plug->inputType(0));
    EXPECT_FALSE(plug->inBuses().Get(0)->mConnected);
}

TEST_F(Rendering, OutputBuffersWithoutDataAreTheUnitsOwn) {
    // Both channels start with null mData, so the unit must supply its own storage and write the
    // pointer back into the list.
    StereoBuffers out(false);
    ASSERT_EQ(noErr, render(out, 0));
    ASSERT_NE(nullptr, out.list.mBuffers[1].mData);
    EXPECT_EQ(1000.0f + 1.0f, out.sample(1, 0));
}

TEST_F(Rendering, BadCallsAreRefusedBeforeAnyNotification) {
    ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, Notify, nullptr));
    StereoBuffers out;
    // One frame past the maximum per slice.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, render(out, 0, kFrames + 1));
    // Bus 1 is refused where bus 0 is accepted.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, render(out, 0, kFrames, 1));
    AudioUnitRenderActionFlags flags = 0;
    // All-zero timestamp: its flags do not mark the sample time valid.
    AudioTimeStamp noSampleTime{};
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitRender(unit, &flags, &noSampleTime, 0, kFrames, &out.list));
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue,
              AudioUnitRender(unit, &flags, nullptr, 0, kFrames, &out.list));
    // Each refusal came before the pre-render notification and before the plug processed anything.
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(0, plug->processed);
    // While bypassed a bad call just answers 0.
    ASSERT_EQ(noErr, set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(1)));
    // Once bypassed, the oversized frame count, the invalid timestamp and even a null buffer list
    // all answer noErr without notifying.
    EXPECT_EQ(noErr, render(out, 0, kFrames + 1));
    EXPECT_EQ(noErr, AudioUnitRender(unit, &flags, &noSampleTime, 0, kFrames, &out.list));
    EXPECT_EQ(noErr, AudioUnitRender(unit, &flags, &noSampleTime, 0, kFrames, nullptr));
    EXPECT_TRUE(notified.empty());
}

TEST_F(Rendering, BuffersTheBusCannotFillAreRefused) {
    ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, Notify, nullptr));
    struct Case {
        const char* what;
        UInt32 nBuffers;
        UInt32 bytes;
    };
    // Three mismatches with the stereo output: an extra buffer, buffers 4 bytes short of 64
    // floats, and a size that fits only 2 bytes per sample.
    for (const Case& c :
         {Case{"more buffers than channels", 3, kFrames * 4},
          Case{"a buffer a sample short", 2, kFrames * 4 - 4}, Case{"16-bit samples", 2, kFrames * 2}}) {
        StereoBuffers out;
        out.list.mNumberBuffers = c.nBuffers;
        for (int b = 0; b < 2; ++b)
            out.list.mBuffers[b].mDataByteSize = c.bytes;
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, render(out, 0)) << c.what;
        // The data started zeroed, so a 0 here shows the unit wrote nothing before refusing.
        EXPECT_EQ(0.0f, out.sample(0, 0)) << c.what;
    }
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts = At(0);
    // A null buffer list is refused when not bypassed.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, AudioUnitRender(unit, &flags, &ts, 0, kFrames, nullptr));
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(0, plug->processed);
    // Fewer buffers than channels is a host's choice.
    StereoBuffers mono;
    // With one buffer only channel 0 is handed back, and it still carries the plug's output.
    mono.list.mNumberBuffers = 1;
    EXPECT_EQ(noErr, render(mono, 0));
    EXPECT_EQ(1.0f, mono.sample(0, 0));
}

TEST_F(Rendering, BypassSilencesTheHostsBuffersAndLendsItsOwnForNullOnes) {
    ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, Notify, nullptr));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(1)));
    StereoBuffers out;
    // Channel 0 is filled with 1.0 so that the zeros checked below prove bypass overwrote it.
    for (float& f : out.data[0])
        f = 1.0f;
    // The null channel gets a buffer from the unit, which is silenced too.
    out.list.mBuffers[1].mData = nullptr;
    ASSERT_EQ(noErr, render(out, 0));
    ASSERT_NE(nullptr, out.list.mBuffers[1].mData);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < static_cast<int>(kFrames); ++s)
            ASSERT_EQ(0.0f, out.sample(c, s)) << c << " " << s;
    EXPECT_EQ(0, plug->processed);
    EXPECT_TRUE(notified.empty());
}

// Opens its own unit without the fixture, so no output stream format is ever set on it.
TEST(RenderingWithoutFormat, AnOutputBusTheHostNeverSetUsesItsPlugChannels) {
    const ComponentDescription cd{0x61756678, TestPlugAU::kUniqueId, TestPlugAU::kMakerId, 0, 0};
    AudioUnit unit = nullptr;
    ASSERT_EQ(noErr, OpenComponentWithEntry(&cd, IPlugAU::IPlugAUEntry, &unit));
    ASSERT_EQ(noErr, AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                          kAudioUnitScope_Global, 0, &kFrames, sizeof kFrames));
    StereoBuffers out;
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts = At(0);
    ASSERT_EQ(noErr, AudioUnitRender(unit, &flags, &ts, 0, kFrames, &out.list));
    EXPECT_EQ(1.0f, out.sample(0, 0));
    // No input is connected, so the last sample of channel 1 holds only the ramp, 1000 + 64.
    EXPECT_EQ(1000.0f + kFrames, out.sample(1, kFrames - 1));
    EXPECT_EQ(noErr, CloseComponent(unit));
}

TEST_F(Rendering, AConnectionFromAnotherUnitTakesItsFormatAndRendersThroughIt) {
    const ComponentDescription cd = Description();
    AudioUnit source = nullptr;
    ASSERT_EQ(noErr, OpenComponentWithEntry(&cd, IPlugAU::IPlugAUEntry, &source));
    // The instance storage is the plug object itself, which lets the test read its processed
    // count.
    auto* upstream = static_cast<TestPlugAU*>(GetComponentInstanceStorage(source));
    ASSERT_EQ(noErr, AudioUnitSetProperty(source, kAudioUnitProperty_MaximumFramesPerSlice,
                                          kAudioUnitScope_Global, 0, &kFrames, sizeof kFrames));
    // The source's format carries 88200 Hz so the test can see that format taken over by this
    // unit.
    const AudioStreamBasicDescription sourceFormat = Format(2, 88200.0);
    ASSERT_EQ(noErr, AudioUnitSetProperty(source, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                          &sourceFormat, sizeof sourceFormat));

    // Refused: destination input 1, where this unit only accepts input 0.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                                 AudioUnitConnection{source, 0, 1}));
    // Refused: a connection made in the output scope.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Output, 0,
                                                 AudioUnitConnection{source, 0, 0}));
    // Refused: the unit as its own source.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                                 AudioUnitConnection{unit, 0, 0}));
    // The destination is the record's input number, whatever element the call names.
    ASSERT_EQ(noErr, set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 5,
                         AudioUnitConnection{source, 0, 0}));
    EXPECT_EQ(1, plug->inputType(0));
    // The connection copies the source's two channels and its sample rate into this unit's input
    // bus.
    EXPECT_EQ(2, plug->inBuses().Get(0)->mNHostChannels);
    EXPECT_EQ(88200.0, plug->GetSampleRate());

    StereoBuffers out;
    ASSERT_EQ(noErr, render(out, 0));
    EXPECT_EQ(1, upstream->processed);
    // The upstream unit adds its ramp to silence, this unit adds it again.
    EXPECT_EQ(2.0f * (1000.0f + 10.0f), out.sample(1, 9));

    // A null source unit in the record removes the connection.
    ASSERT_EQ(noErr, set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Global, 0,
                         AudioUnitConnection{nullptr, 0, 0}));
    EXPECT_EQ(0, plug->inputType(0));
    EXPECT_EQ(noErr, CloseComponent(source));
}

// The upstream fails its first pull and serves the next.
int failuresLeft = 0;
// Forwards to HostInput once failuresLeft is spent, so a failed pull adds to pulls the same way a
// served one does.
OSStatus FailsFirst(void* ref, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus,
                    UInt32 frames, AudioBufferList* data) {
    if (failuresLeft > 0) {
        --failuresLeft;
        ++pulls;
        return -1234;
    }
    return HostInput(ref, flags, ts, bus, frames, data);
}

TEST_F(Rendering, AFailedPullIsTheRendersAnswerAndIsRetriedAtTheNextRender) {
    ASSERT_EQ(noErr, set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                         AURenderCallbackStruct{FailsFirst, nullptr}));
    ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, Notify, nullptr));
    failuresLeft = 1;
    StereoBuffers out;
    // The callback's error comes back as the render's result, and the plug is never called.
    EXPECT_EQ(-1234, render(out, 0));
    EXPECT_EQ(0, plug->processed);
    // The pre-render notification went out; the post-render one did not.
    EXPECT_EQ((std::vector<AudioUnitRenderActionFlags>{4}), notified);
    // The failed sample time is not taken as pulled: the same time pulls again, then only once.
    ASSERT_EQ(noErr, render(out, 0));
    ASSERT_EQ(noErr, render(out, 0));
    // One failed pull plus one served pull; the third render at the same sample time pulls
    // nothing.
    EXPECT_EQ(2, pulls);
    EXPECT_EQ(2, plug->processed);
    // Input 0.5 plus the ramp 1000 + 1 at channel 1 sample 0.
    EXPECT_EQ(0.5f + 1000.0f + 1.0f, out.sample(1, 0));
}

TEST_F(Rendering, AnUpstreamThatLeavesABufferNullIsRefused) {
    // Returns success but leaves channel 1 without data, which the unit must catch before
    // processing.
    auto leavesNull = [](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                         AudioBufferList* data) -> OSStatus {
        data->mBuffers[1].mData = nullptr;
        return noErr;
    };
    ASSERT_EQ(noErr, set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                         AURenderCallbackStruct{leavesNull, nullptr}));
    StereoBuffers out;
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, render(out, 0));
    EXPECT_EQ(0, plug->processed);
}

// Atomic because the render thread fires the notifications while the main thread adds and removes
// them.
std::atomic<int> notifications{0};
OSStatus CountNotify(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                     AudioBufferList*) {
    notifications.fetch_add(1, std::memory_order_relaxed);
    return noErr;
}

// The render thread calls the fast-dispatch procedure while the host's main thread changes the
// notifications and sets parameters. A render never waits: one that finds the main thread
// holding the mutex answers at once with silence, and the parameter set meanwhile reaches the
// plug-in with the next render that gets the mutex.
TEST_F(Rendering, NotificationsAndParametersChangeWhileTheRenderThreadRuns) {
    AudioUnitRenderProc renderProc = nullptr;
    // The procedure is called directly with the plug as its first argument, bypassing
    // AudioUnitRender.
    ASSERT_EQ(noErr, get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, kAudioUnitRenderSelect,
                         &renderProc));
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0}, silent{0}, noisySkips{0};
    StereoBuffers out;
    Float64 sampleTime = 0;
    // Fills the block with 5.0 before each call, so a render the plug did not process can be
    // checked for silence; sampleTime advances by kFrames each call and is touched only by
    // whichever thread is running this lambda.
    auto render = [&] {
        for (float* channel : out.data)
            std::fill(channel, channel + kFrames, 5.0f);
        const int before = plug->processed;
        AudioUnitRenderActionFlags flags = 0;
        const AudioTimeStamp ts = At(sampleTime);
        EXPECT_EQ(noErr, renderProc(plug, &flags, &ts, 0, kFrames, &out.list));
        sampleTime += kFrames;
        renders.fetch_add(1);
        // A render the plug processed is not checked further; any other is counted as silent and
        // each non-zero sample in it as a noisy skip.
        if (plug->processed != before) return;
        silent.fetch_add(1);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < static_cast<int>(kFrames); ++f)
                if (out.sample(c, f) != 0.0f) noisySkips.fetch_add(1);
    };
    std::thread audio([&] {
        while (!stop.load())
            render();
    });
    // At least 300 rounds, and more until the render thread has run 50 times, so both threads are
    // sure to overlap; gains cycle from 0 down to -69.
    for (int i = 0; i < 300 || renders.load() < 50; ++i) {
        ASSERT_EQ(noErr, AudioUnitAddRenderNotify(unit, CountNotify, nullptr));
        ASSERT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0,
                                               -1.0f * (i % 70), 0));
        ASSERT_EQ(noErr, AudioUnitRemoveRenderNotify(unit, CountNotify, nullptr));
    }
    // A final value the plug must have seen once the render thread is stopped.
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, -33.0f, 0));
    stop.store(true);
    audio.join();
    // Every render was either processed by the plug or answered with silence, none both or
    // neither.
    EXPECT_EQ(renders.load(), plug->processed + silent.load());
    EXPECT_EQ(0, noisySkips.load()) << "a render that found the mutex held is silent";

    // With the mutex free the next render plays, and the plug-in has heard the last value.
    const int before = plug->processed;
    // Runs on the main thread after the join, so no other caller can hold the mutex.
    render();
    EXPECT_EQ(before + 1, plug->processed);
    EXPECT_DOUBLE_EQ(-33.0, plug->GetParam(TestPlugAU::kGain)->Value());
    ASSERT_FALSE(plug->calls.empty());
    // The plug's last recorded call must be the one this expectation names, made by the render
    // that delivered the pending parameter.
    EXPECT_EQ("change 0", plug->calls.back());
}

} // namespace
