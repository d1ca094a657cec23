/*
 * Checks how parameters are written to byte chunks and read back, and how presets are stored,
 * restored, named and pruned. ThreeParams gives three parameters from 0.5 to 10 holding 1, 2 and
 * 3. doubles builds chunks of raw doubles by hand. The calls list kept by TestPlug shows which
 * notices a restore sends, and tests compare it against kPushAllThenReset.
 */
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Three double parameters 0.5 to 10 holding 1, 2 and 3.
struct ThreeParams : TestPlug {
    ThreeParams(int nPresets = 0) : TestPlug(3, 3, "0-2", nPresets) {
        for (int i = 0; i < 3; ++i) {
            // Default 0.5, range 0.5 to 10, step 0.01, so limiting pulls anything outside into
            // that range.
            GetParam(i)->InitDouble("Value", 0.5, 0.5, 10.0, 0.01, "");
            GetParam(i)->SetLimited(i + 1.0);
        }
    }
    std::vector<double> values() const {
        std::vector<double> v;
        for (int i = 0; i < NParams(); ++i)
            v.push_back(GetParam(i)->Value());
        return v;
    }
    void set(std::vector<double> v) {
        for (size_t i = 0; i < v.size(); ++i)
            GetParam(static_cast<int>(i))->SetLimited(v[i]);
    }
};

// Eight native bytes per value, back to back, as SerializeParams writes them.
ByteChunk doubles(std::vector<double> values) {
    ByteChunk c;
    for (double v : values)
        c.Put(&v);
    return c;
}

// A restore pushes each parameter in index order and then sends one reset, whether or not the
// reading succeeded.
const std::vector<std::string> kPushAllThenReset = {"change 0", "change 1", "change 2", "reset"};

TEST(SerializeParams, WritesOneNativeDoublePerParameterInIndexOrder) {
    ThreeParams plug;
    ByteChunk chunk;
    int32_t prefix = 5;
    // The 4-byte prefix shows that serializing appends to what the chunk already holds.
    chunk.Put(&prefix);
    EXPECT_TRUE(plug.SerializeParams(&chunk));
    // 4 bytes of prefix plus 3 × 8.
    ASSERT_EQ(chunk.Size(), 4 + 24);
    double expected[3] = {1, 2, 3};
    EXPECT_EQ(std::memcmp(chunk.Data() + 4, expected, sizeof expected), 0);
    EXPECT_FALSE(plug.SerializeParams(nullptr));

    plug.set({7, 8, 9});
    plug.calls.clear();
    // Reading starts after the prefix and returns the position after the last value, 4 + 24 = 28.
    EXPECT_EQ(plug.UnserializeParams(&chunk, 4, false), 28);
    EXPECT_EQ(plug.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(plug.calls, kPushAllThenReset);
}

TEST(UnserializeParams, ShortDataSetsTheFirstMissingValueToZeroLimitedAndStops) {
    struct Case {
        const char* what;
        int bytes;
        std::vector<double> after;
    };
    // With 16 bytes, parameters 0 and 1 are read, and parameter 2 gets 0 limited to 0.5. With 15
    // bytes, parameter 1 has only 7 bytes, so it gets 0.5 and parameter 2 keeps 9. With no bytes,
    // only parameter 0 changes.
    const Case cases[] = {
        {"16 of 24 bytes", 16, {1, 2, 0.5}},
        {"15 of 24 bytes", 15, {1, 0.5, 9}},
        {"nothing", 0, {0.5, 8, 9}},
    };
    for (const Case& c : cases) {
        ThreeParams plug;
        ByteChunk full = doubles({1, 2, 3});
        full.Resize(c.bytes);
        plug.set({7, 8, 9});
        plug.calls.clear();
        // Any short read returns -1.
        EXPECT_EQ(plug.UnserializeParams(&full, 0, false), -1) << c.what;
        EXPECT_EQ(plug.values(), c.after) << c.what;
        EXPECT_EQ(plug.calls, kPushAllThenReset) << c.what;
    }
}

TEST(UnserializeParams, ANegativePositionReadsNothingButStillPushesEveryParameter) {
    ThreeParams plug;
    ByteChunk chunk = doubles({4, 5, 6});
    plug.calls.clear();
    // No value is read and none is set to the minimum, unlike with a short chunk.
    EXPECT_EQ(plug.UnserializeParams(&chunk, -1, false), -1);
    EXPECT_EQ(plug.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(plug.calls, kPushAllThenReset);
}

// With the skip flag honoured, parameter 1 keeps 9, but its 8 bytes are still passed over.
// Parameter 2 therefore reads 3, and both runs end at 24.
TEST(UnserializeParams, SkippedParametersKeepTheirValueAndStillConsumeTheirBytes) {
    struct Case {
        bool skipFlagged;
        std::vector<double> after;
    };
    const Case cases[] = {{true, {1, 9, 3}}, {false, {1, 2, 3}}};
    for (const Case& c : cases) {
        ThreeParams plug;
        plug.set({0.5, 9, 0.5});
        plug.GetParam(1)->mSkipOnRestore = true;
        ByteChunk chunk = doubles({1, 2, 3});
        EXPECT_EQ(plug.UnserializeParams(&chunk, 0, c.skipFlagged), 24);
        EXPECT_EQ(plug.values(), c.after) << "skip " << c.skipFlagged;
    }
}

TEST(UnserializeParams, OutsideValuesAreLimitedAndNonFiniteOnesCountAsTheMinimum) {
    ThreeParams plug;
    ByteChunk chunk =
        doubles({std::numeric_limits<double>::quiet_NaN(), 1e9, -std::numeric_limits<double>::infinity()});
    EXPECT_EQ(plug.UnserializeParams(&chunk, 0, false), 24);
    // NaN is taken as the minimum 0.5, 1e9 is limited to 10, and minus infinity gives 0.5.
    EXPECT_EQ(plug.values(), (std::vector<double>{0.5, 10, 0.5}));
    // A null chunk gives -1.
    EXPECT_EQ(plug.UnserializeParams(nullptr, 0, false), -1);
}

TEST(SerializeState, DefaultsAreTheParameterValues) {
    ThreeParams plug;
    ByteChunk state;
    EXPECT_TRUE(plug.SerializeState(&state));
    // The state is the three parameter doubles, 24 bytes.
    EXPECT_EQ(state.Size(), 24);
    plug.set({5, 5, 5});
    EXPECT_EQ(plug.UnserializeState(&state, 0, false), 24);
    EXPECT_EQ(plug.values(), (std::vector<double>{1, 2, 3}));
}

TEST(SerializeParams, TheProgramSizedValueBlockRoundTrips) {
    // 56738 parameters × 8 bytes = 453904; every value i % 1000 lies inside -64 to 64000.
    constexpr int kAllParams = 56738;
    TestPlug plug(17080, kAllParams);
    for (int i = 0; i < kAllParams; ++i) {
        plug.GetParam(i)->InitInt("Step", 0, -64, 64000, "");
        plug.GetParam(i)->SetLimited(i % 1000);
    }
    ByteChunk chunk;
    ASSERT_TRUE(plug.SerializeParams(&chunk));
    ASSERT_EQ(chunk.Size(), 453904);
    double last = 0;
    // Reads the last double at 453904 - 8 = 453896.
    chunk.Get(&last, 453904 - 8);
    EXPECT_EQ(last, (kAllParams - 1) % 1000);

    for (int i = 0; i < kAllParams; ++i)
        plug.GetParam(i)->SetLimited(-1);
    plug.calls.clear();
    EXPECT_EQ(plug.UnserializeParams(&chunk, 0, false), 453904);
    for (int i = 0; i < kAllParams; ++i)
        ASSERT_EQ(plug.GetParam(i)->Value(), i % 1000) << i;
    // One change per parameter plus the final reset makes 56739 calls.
    EXPECT_EQ(plug.calls.size(), static_cast<size_t>(kAllParams + 1));
    EXPECT_EQ(plug.calls.back(), "reset");
}

// Restoring an uninitialised slot stores the current values in it under the next user preset
// number, counting across slots. It sends only "presets changed" and pushes no parameters.
TEST(Presets, UninitialisedSlotsTakeTheCurrentValuesUnderTheNextUserName) {
    ThreeParams plug(4);
    EXPECT_EQ(plug.NPresets(), 4);
    // Slots never filled read as "empty".
    EXPECT_STREQ(plug.GetPresetName(3), "empty");
    EXPECT_TRUE(plug.RestorePreset(0));
    plug.set({4, 4, 4});
    EXPECT_TRUE(plug.RestorePreset(1));
    EXPECT_STREQ(plug.GetPresetName(0), "user preset 1");
    EXPECT_STREQ(plug.GetPresetName(1), "user preset 2");

    plug.calls.clear();
    EXPECT_TRUE(plug.RestorePreset(3));
    EXPECT_STREQ(plug.GetPresetName(3), "user preset 3");
    EXPECT_EQ(plug.GetCurrentPresetIdx(), 3);
    EXPECT_EQ(plug.calls, (std::vector<std::string>{"presets changed"}));
    // The stored chunk is the three parameter doubles.
    EXPECT_EQ(plug.preset(3)->mChunk.Size(), 24);
}

TEST(Presets, InitialisedSlotsAreReadBackByIndexAndByName) {
    ThreeParams plug(3);
    ASSERT_TRUE(plug.RestorePreset(0)); // 1, 2, 3
    plug.set({6, 6, 6});
    ASSERT_TRUE(plug.RestorePreset(1)); // 6, 6, 6
    plug.set({9, 9, 9});

    plug.calls.clear();
    // Restoring a filled slot pushes every parameter, resets, and then reports that the presets
    // changed.
    EXPECT_TRUE(plug.RestorePreset(0));
    EXPECT_EQ(plug.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
    std::vector<std::string> expected = kPushAllThenReset;
    expected.push_back("presets changed");
    EXPECT_EQ(plug.calls, expected);

    EXPECT_TRUE(plug.RestorePreset("user preset 2"));
    EXPECT_EQ(plug.values(), (std::vector<double>{6, 6, 6}));
    EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
    // An unknown, empty or null name fails and leaves the current preset as it was.
    EXPECT_FALSE(plug.RestorePreset("user preset 9"));
    EXPECT_FALSE(plug.RestorePreset(""));
    EXPECT_FALSE(plug.RestorePreset(static_cast<const char*>(nullptr)));
    EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
}

TEST(Presets, OutOfRangeIndicesAndUnreadableSlotsChangeNothing) {
    ThreeParams plug(2);
    plug.calls.clear();
    // Indices outside 0 to 1 fail without any notice.
    EXPECT_FALSE(plug.RestorePreset(-1));
    EXPECT_FALSE(plug.RestorePreset(2));
    EXPECT_TRUE(plug.calls.empty());
    EXPECT_STREQ(plug.GetPresetName(0), "empty");
    // Names out of range read as empty strings, not "empty".
    EXPECT_STREQ(plug.GetPresetName(2), "");
    EXPECT_STREQ(plug.GetPresetName(-1), "");

    // An initialised slot whose data is gone fails and does not become current.
    ASSERT_TRUE(plug.RestorePreset(1));
    plug.preset(1)->mChunk.Clear();
    // The failed restore leaves slot 1, made current by the restore above, as current.
    EXPECT_FALSE(plug.RestorePreset(1));
    EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
    ThreeParams other(2);
    // A slot marked initialised with no data fails too, and the current index stays 0.
    other.preset(0)->mInitialized = true;
    EXPECT_FALSE(other.RestorePreset(0));
    EXPECT_EQ(other.GetCurrentPresetIdx(), 0);
}

TEST(Presets, PruningKeepsOnlyInitialisedSlotsInOrder) {
    ThreeParams plug(5);
    plug.RestorePreset(1);
    plug.RestorePreset(3);
    // Slots 1 and 3 were filled, as user presets 1 and 2; pruning returns the 2 kept, in their
    // order.
    EXPECT_EQ(plug.PruneUninitializedPresets(), 2);
    EXPECT_STREQ(plug.GetPresetName(0), "user preset 1");
    EXPECT_STREQ(plug.GetPresetName(1), "user preset 2");

    TestPlug none(0, 0, "0-2", 0);
    // With no presets, pruning keeps 0 and any restore fails.
    EXPECT_EQ(none.PruneUninitializedPresets(), 0);
    EXPECT_FALSE(none.RestorePreset(0));
}

} // namespace
