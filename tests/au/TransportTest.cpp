// The host's transport as the plug-in reads it, and the parameter events the unit sends the host.
#include "AUFixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// What the host's transport callbacks answer; each callback fails when its status says so.
struct Transport {
    // Values chosen so each lands in a different field of the time info; 140 bpm replaces the
    // plug-in's fallback of 120.
    Float64 beat = 4.5, tempo = 140.0;
    Boolean playing = true, cycling = true;
    // 100000.4 shows both the rounding to 100000 for the integer position and the exact value in
    // the time info.
    Float64 sample = 100000.4, cycleStart = 4.0, cycleEnd = 8.0;
    Float32 numerator = 3.0f;
    UInt32 denominator = 4;
    Float64 downBeat = 3.0;
    // Setting a status to a failure makes the matching callback report it, though it still writes
    // its outputs.
    OSStatus beatStatus = noErr, locationStatus = noErr, stateStatus = noErr;
    // Calls to each transport-state procedure; a call through State2 leaves firstCalls as it was,
    // so the two counts tell the procedures apart.
    int firstCalls = 0, secondCalls = 0;
};

// Writes beat and tempo before returning the status, so a failure arrives with values the plug-in
// must ignore.
OSStatus BeatAndTempo(void* data, Float64* beat, Float64* tempo) {
    const Transport& t = *static_cast<Transport*>(data);
    *beat = t.beat;
    *tempo = t.tempo;
    return t.beatStatus;
}

// Beats to the next beat is always 0; the tests read only the signature and the downbeat.
OSStatus Location(void* data, UInt32* toNextBeat, Float32* numerator, UInt32* denominator,
                  Float64* downBeat) {
    const Transport& t = *static_cast<Transport*>(data);
    *toNextBeat = 0;
    *numerator = t.numerator;
    *denominator = t.denominator;
    *downBeat = t.downBeat;
    return t.locationStatus;
}

OSStatus State(void* data, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
               Float64* cycleStart, Float64* cycleEnd) {
    Transport& t = *static_cast<Transport*>(data);
    ++t.firstCalls;
    *playing = t.playing;
    *changed = false;
    *sample = t.sample;
    *cycling = t.cycling;
    *cycleStart = t.cycleStart;
    *cycleEnd = t.cycleEnd;
    return t.stateStatus;
}

OSStatus State2(void* data, Boolean* playing, Boolean* recording, Boolean* changed, Float64* sample,
                Boolean* cycling, Float64* cycleStart, Float64* cycleEnd) {
    Transport& t = *static_cast<Transport*>(data);
    ++t.secondCalls;
    *recording = false;
    // State, called below, adds one to firstCalls; taking one off first keeps a call through
    // State2 from counting as a call of the first procedure.
    --t.firstCalls;
    return State(data, playing, changed, sample, cycling, cycleStart, cycleEnd);
}

// Hands the unit this test's transport callbacks; the Transport lives in the fixture, so the
// pointer given as user data stays valid for the whole test.
class HostTransport : public AUFixture {
protected:
    // first and second choose which transport-state procedures the host offers; beat, tempo and
    // location are always offered, and each install replaces the earlier set.
    void install(bool first = true, bool second = false) {
        HostCallbackInfo info{&transport, BeatAndTempo, Location, first ? State : nullptr,
                              second ? State2 : nullptr};
        ASSERT_EQ(noErr, set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, info));
    }
    // Asks the plug-in for a whole time info, built from what the callbacks answer at this moment.
    ITimeInfo time() {
        ITimeInfo info;
        plug->GetTime(&info);
        return info;
    }
    Transport transport;
};

TEST_F(HostTransport, TheHostsValuesReachThePlugIn) {
    // With no callbacks installed the plug-in falls back to 120 bpm and sample 0.
    EXPECT_EQ(120.0, plug->GetTempo());
    EXPECT_EQ(0, plug->GetSamplePos());
    install();
    EXPECT_EQ(140.0, plug->GetTempo());
    plug->SetSampleRate(44100.0);
    // 44100 samples a second at 140 beats a minute gives 44100 × 60 / 140 = 18900 samples per
    // beat.
    EXPECT_EQ(18900.0, plug->GetSamplesPerBeat());
    EXPECT_EQ(100000, plug->GetSamplePos());
    int num = 0, den = 0;
    plug->GetTimeSig(&num, &den);
    EXPECT_EQ(3, num);
    EXPECT_EQ(4, den);
    const ITimeInfo info = time();
    EXPECT_EQ(140.0, info.mTempo);
    EXPECT_EQ(100000.4, info.mSamplePos);
    EXPECT_EQ(4.5, info.mPPQPos);
    // The last bar comes from the host's downbeat, 3.0.
    EXPECT_EQ(3.0, info.mLastBar);
    EXPECT_EQ(4.0, info.mCycleStart);
    EXPECT_EQ(8.0, info.mCycleEnd);
    EXPECT_EQ(3, info.mNumerator);
    EXPECT_EQ(4, info.mDenominator);
    EXPECT_TRUE(info.mTransportIsRunning);
    EXPECT_TRUE(info.mTransportLoopEnabled);
    // A tempo of 0 is no tempo: the last one stays.
    transport.tempo = 0.0;
    EXPECT_EQ(140.0, plug->GetTempo());
    // GetTime does not reuse the 140 that GetTempo keeps; its tempo field reads 120.
    EXPECT_EQ(120.0, time().mTempo);
}

TEST_F(HostTransport, SamplePositionsRoundHalfUpAndStayInRange) {
    install();
    struct Case {
        Float64 sample;
        int pos;
    };
    // The expectations match adding one half and cutting the fraction toward zero: 99.5 gives 100,
    // 99.4 gives 99.9 and so 99, and -99.8 gives -99.3 and so -99, not -100; NaN and infinities
    // give 0, and values past the int range clamp to its ends.
    const Case cases[] = {
        {99.5, 100},
        {99.4, 99},
        {-99.8, -99},
        {0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        transport.sample = c.sample;
        EXPECT_EQ(c.pos, plug->GetSamplePos()) << c.sample;
    }
}

TEST_F(HostTransport, LoopsAreTakenFromBeatZeroAndOnlyWhenTheyHaveLength) {
    install();
    struct Case {
        Float64 start, end, wantStart, wantEnd;
    };
    // A loop counts only if it starts at beat zero or later and ends after it starts; a
    // zero-length, reversed or negative-start loop reports -1 for both ends.
    for (const Case& c : {Case{0.0, 8.0, 0.0, 8.0}, Case{4.0, 4.0, -1.0, -1.0}, Case{8.0, 4.0, -1.0, -1.0},
                          Case{-4.0, 4.0, -1.0, -1.0}, Case{0.0, 0.0, -1.0, -1.0}}) {
        transport.cycleStart = c.start;
        transport.cycleEnd = c.end;
        const ITimeInfo info = time();
        EXPECT_EQ(c.wantStart, info.mCycleStart) << c.start << " to " << c.end;
        EXPECT_EQ(c.wantEnd, info.mCycleEnd) << c.start << " to " << c.end;
    }
}

TEST_F(HostTransport, FailedCallbacksAndEmptySignaturesLeaveTheValuesAsTheyWere) {
    install();
    ASSERT_EQ(140.0, plug->GetTempo());
    // All three callbacks now fail, and the tempo of 90 they still write must not be used.
    transport.beatStatus = transport.locationStatus = transport.stateStatus = -1;
    transport.tempo = 90.0;
    EXPECT_EQ(140.0, plug->GetTempo());
    // With the state callback failing, the position reads 0.
    EXPECT_EQ(0, plug->GetSamplePos());
    // 7 and 8 are planted so a pair left untouched can be told from one the plug-in wrote.
    int num = 7, den = 8;
    plug->GetTimeSig(&num, &den);
    EXPECT_EQ(7, num);
    EXPECT_EQ(8, den);
    const ITimeInfo failed = time();
    // A default time info is the reference: each field checked must keep its default after the
    // failures.
    const ITimeInfo fresh;
    EXPECT_EQ(fresh.mTempo, failed.mTempo);
    EXPECT_EQ(fresh.mSamplePos, failed.mSamplePos);
    EXPECT_EQ(fresh.mPPQPos, failed.mPPQPos);
    EXPECT_EQ(fresh.mLastBar, failed.mLastBar);
    EXPECT_EQ(fresh.mNumerator, failed.mNumerator);
    EXPECT_FALSE(failed.mTransportIsRunning);

    transport.beatStatus = transport.locationStatus = transport.stateStatus = noErr;
    struct Case {
        Float32 numerator;
        UInt32 denominator;
    };
    for (const Case& c :
         {Case{0.0f, 4}, Case{-3.0f, 4}, Case{3.0f, 0}, Case{std::nanf(""), 4}, Case{3.0f, 0x80000000u}}) {
        transport.numerator = c.numerator;
        transport.denominator = c.denominator;
        num = 7;
        den = 8;
        plug->GetTimeSig(&num, &den);
        EXPECT_EQ(7, num) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(8, den) << c.numerator << "/" << c.denominator;
    }
}

TEST_F(HostTransport, TheSecondTransportProcedureServesOnlyAHostWithoutTheFirst) {
    // With both procedures offered only the first is called: one call to it, none to the second.
    install(true, true);
    EXPECT_EQ(100000, plug->GetSamplePos());
    EXPECT_EQ(1, transport.firstCalls);
    EXPECT_EQ(0, transport.secondCalls);
    // Offering only the second makes it serve both reads below, so secondCalls reaches 2 while
    // firstCalls keeps the 1 from before.
    install(false, true);
    transport.sample = 512.0;
    EXPECT_EQ(512, plug->GetSamplePos());
    // The loop still shows as enabled, so the cycle values also arrive through the second
    // procedure.
    EXPECT_TRUE(time().mTransportLoopEnabled);
    EXPECT_EQ(2, transport.secondCalls);
    EXPECT_EQ(1, transport.firstCalls);
}

// Fills a buffer of the log's whole capacity, then shrinks it to the count the drain returns;
// draining leaves the log empty.
std::vector<AudioUnitEvent> Drain() {
    std::vector<AudioUnitEvent> events(kAUEventLogCapacity);
    events.resize(AUEventLogDrain(events.data(), kAUEventLogCapacity));
    return events;
}

class HostEvents : public AUFixture {
protected:
    // Drains what setup logged so each test sees only its own events.
    void SetUp() override {
        AUFixture::SetUp();
        Drain();
    }
};

TEST_F(HostEvents, GesturesAndValueChangesNameTheUnitAndParameter) {
    plug->BeginInformHostOfParamChange(TestPlugAU::kGain);
    plug->SetParameterFromGUI(TestPlugAU::kGain, 0.25);
    plug->EndInformHostOfParamChange(TestPlugAU::kGain);
    // Not seen by the host: beyond its parameters.
    plug->SetParameterFromGUI(TestPlugAU::kHiddenA, 0.25);
    const std::vector<AudioUnitEvent> events = Drain();
    // Begin, change and end for the gain, in the order the plug-in sent them, and nothing for the
    // hidden parameter.
    ASSERT_EQ(3u, events.size());
    const AudioUnitEventType types[] = {kAudioUnitEvent_BeginParameterChangeGesture,
                                        kAudioUnitEvent_ParameterValueChange,
                                        kAudioUnitEvent_EndParameterChangeGesture};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(types[i], events[i].mEventType);
        const AudioUnitParameter& p = events[i].mArgument.mParameter;
        EXPECT_EQ(unit, p.mAudioUnit);
        EXPECT_EQ(static_cast<AudioUnitParameterID>(TestPlugAU::kGain), p.mParameterID);
        EXPECT_EQ(static_cast<AudioUnitScope>(kAudioUnitScope_Global), p.mScope);
        EXPECT_EQ(0u, p.mElement);
    }
}

// Shared with the listener by pointer and cleared at the start of the test that uses it.
std::vector<AudioUnitParameterID> heard;
// Appends each event's parameter ID to the vector passed as the listener's data.
void Hear(void* data, const AudioUnitEvent* event) {
    static_cast<std::vector<AudioUnitParameterID>*>(data)->push_back(
        event->mArgument.mParameter.mParameterID);
}

TEST_F(HostEvents, AFullLogDropsTheNewestAndTheListenerStillHearsThem) {
    heard.clear();
    AUEventLogSetListener(Hear, &heard);
    // The dropped count carries over from earlier tests, so only its growth is checked.
    const UInt32 droppedBefore = AUEventLogDropped();
    // With six parameters the IDs cycle 0 to 5, so each event's ID shows its place in the
    // sequence.
    for (UInt32 i = 0; i < kAUEventLogCapacity + 3; ++i)
        plug->InformHostOfParamChange(static_cast<int>(i % TestPlugAU::kParams), 0.0);
    AUEventLogSetListener(nullptr, nullptr);
    // The listener hears all capacity + 3 events, including the three the full log drops.
    EXPECT_EQ(kAUEventLogCapacity + 3, heard.size());
    EXPECT_EQ(droppedBefore + 3, AUEventLogDropped());
    const std::vector<AudioUnitEvent> events = Drain();
    ASSERT_EQ(static_cast<size_t>(kAUEventLogCapacity), events.size());
    // IDs still run in order from 0, so the log kept the first events and dropped the last three.
    for (size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ(i % TestPlugAU::kParams, events[i].mArgument.mParameter.mParameterID) << i;
    // Room again once drained.
    plug->InformHostOfParamChange(TestPlugAU::kMode, 0.0);
    EXPECT_EQ(1u, Drain().size());
    // Draining the now empty log returns 0, even with no buffer to fill.
    EXPECT_EQ(0u, AUEventLogDrain(nullptr, 10));
}

TEST_F(HostEvents, ParametersOutsideTheListOrValuesThatAreNoNumberAreRefused) {
    AudioUnitParameterValue value = 0;
    // IDs run 0 to 5, so 6 is the first one outside the list.
    const AudioUnitParameterID outside = TestPlugAU::kParams;
    EXPECT_EQ(kAudioUnitErr_InvalidParameter,
              AudioUnitGetParameter(unit, outside, kAudioUnitScope_Global, 0, &value));
    EXPECT_EQ(kAudioUnitErr_InvalidParameter,
              AudioUnitSetParameter(unit, outside, kAudioUnitScope_Global, 0, 1.0f, 0));
    EXPECT_EQ(kAudioUnitErr_InvalidParameter,
              AudioUnitSetParameter(unit, 0xFFFFFFFFu, kAudioUnitScope_Global, 0, 1.0f, 0));
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, -3.0f, 0));
    // Counted once gain is -3, so the comparison below shows the refused values caused no change
    // callback.
    const int changes = plug->count("change");
    for (float bad :
         {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(kAudio_ParamError,
                  AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, bad, 0))
            << bad;
    }
    ASSERT_EQ(noErr, AudioUnitGetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, &value));
    // After NaN and both infinities are refused, the gain still reads -3.
    EXPECT_EQ(-3.0f, value);
    EXPECT_EQ(changes, plug->count("change"));
    // A scheduled immediate event for the same outside ID is refused like a direct set.
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = outside;
    event.eventType = kParameterEvent_Immediate;
    EXPECT_EQ(kAudioUnitErr_InvalidParameter, AudioUnitScheduleParameters(unit, &event, 1));
}

} // namespace
