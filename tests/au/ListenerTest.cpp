// Property listeners and render notifications: who is called, with what, and when.
#include "AUFixture.h"

#include <vector>

namespace {

// One listener call as it was seen: its arguments plus the global sample rate read inside the
// call, which shows whether the listener ran before or after the new value took effect.
struct Heard {
    void* userData;
    AudioUnit unit;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    Float64 rateSeen;
};
// File-wide so the plain function Listener can append to it; SetUp empties it before each test.
std::vector<Heard> heard;

void Listener(void* userData, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
              AudioUnitElement element) {
    // Stays -1 if the read inside the listener fails, so a failed read cannot pass for a rate.
    Float64 rate = -1;
    UInt32 size = sizeof rate;
    AudioUnitGetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, &size);
    heard.push_back(Heard{userData, unit, id, scope, element, rate});
}

// Records nothing; it shares the id and user data with Listener, so removal has to tell listeners
// apart by procedure too.
void OtherListener(void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {}

class Listeners : public AUFixture {
protected:
    void SetUp() override {
        AUFixture::SetUp();
        heard.clear();
    }
    // Only their addresses are used, as two distinct user-data values; the ints themselves are
    // never read.
    int A = 0, B = 0;
};

// Both adds succeed, yet one set produces one call, and it carries A. A set on output element 3 is
// reported as element 0. The rate read inside the call is still 44100 while 96000 holds
// afterwards, so listeners run before the change.
TEST_F(Listeners, AListenerRunsOnceBeforeTheChangeWithElementZero) {
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_SampleRate, Listener, &A));
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_SampleRate, Listener, &B));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 3, 96000.0));
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(&A, heard[0].userData);
    EXPECT_EQ(unit, heard[0].unit);
    EXPECT_EQ(static_cast<AudioUnitPropertyID>(kAudioUnitProperty_SampleRate), heard[0].id);
    EXPECT_EQ(static_cast<AudioUnitScope>(kAudioUnitScope_Output), heard[0].scope);
    EXPECT_EQ(0u, heard[0].element);
    EXPECT_EQ(44100.0, heard[0].rateSeen);
    EXPECT_EQ(96000.0, plug->GetSampleRate());
}

// A mono output format is well formed but refused, and its listener has still run once.
TEST_F(Listeners, AListenerRunsEvenWhenTheWellFormedSetIsRefused) {
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_StreamFormat, Listener, &A));
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, Format(1)));
    EXPECT_EQ(1u, heard.size());
}

TEST_F(Listeners, RemovalMatchesIdAndProcedureAndWithUserDataAlsoTheUserData) {
    const AudioUnitPropertyID rate = kAudioUnitProperty_SampleRate;
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, rate, Listener, &A));
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, rate, OtherListener, &A));
    ASSERT_EQ(noErr,
              AudioUnitAddPropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, Listener, &A));

    // OtherListener on the rate records nothing, so every heard entry comes from Listener.
    // Removing with user data B leaves the A listener in place, and it hears this set.
    EXPECT_EQ(noErr, AudioUnitRemovePropertyListenerWithUserData(unit, rate, Listener, &B));
    ASSERT_EQ(noErr, set(rate, kAudioUnitScope_Global, 0, 48000.0));
    EXPECT_EQ(1u, heard.size()) << "user data B matches nothing";

    // With A the user data matches, so Listener is removed and heard stays at 1.
    EXPECT_EQ(noErr, AudioUnitRemovePropertyListenerWithUserData(unit, rate, Listener, &A));
    ASSERT_EQ(noErr, set(rate, kAudioUnitScope_Global, 0, 44100.0));
    EXPECT_EQ(1u, heard.size());

    ASSERT_EQ(noErr, set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(256)));
    EXPECT_EQ(2u, heard.size());
    // Removal without user data drops Listener on this id whatever user data it was added with.
    EXPECT_EQ(noErr,
              AudioUnitRemovePropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, Listener));
    ASSERT_EQ(noErr, set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(128)));
    EXPECT_EQ(2u, heard.size());
    // Removing what is not there answers 0.
    EXPECT_EQ(noErr, AudioUnitRemovePropertyListener(unit, 9999, Listener));
}

TEST_F(Listeners, ProgramChangesAndLatencyTellTheirListeners) {
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_PresentPreset, Listener, &A));
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit, kAudioUnitProperty_Latency, Listener, &B));
    plug->InformHostOfProgramChange();
    plug->SetLatency(441);
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ(static_cast<AudioUnitPropertyID>(kAudioUnitProperty_PresentPreset), heard[0].id);
    // A program change is reported in the global scope.
    EXPECT_EQ(static_cast<AudioUnitScope>(kAudioUnitScope_Global), heard[0].scope);
    EXPECT_EQ(&B, heard[1].userData);
    Float64 seconds = 0;
    ASSERT_EQ(noErr, get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds));
    EXPECT_DOUBLE_EQ(0.01, seconds);
    ASSERT_EQ(noErr, get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &seconds));
    EXPECT_DOUBLE_EQ(0.01, seconds);
}

} // namespace
