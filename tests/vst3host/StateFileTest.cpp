// Quilo's state as hosts keep it: in a VST3 preset file (Ardour's form inside its sessions),
// restored into a fresh instance, and what a restore may change in it.
#include "StateFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vst3host;

TEST(PresetFile, ADamagedOneIsRefused) {
    PluginState state;
    state.classId = "F2AEE70D00DE4F4E484C564F32363479";
    state.controller = {1, 2, 3, 4, 5};
    const std::vector<char> good = writePresetFile(state);
    const size_t list = good.size() - 8 - 2 * 20;
    auto with = [&](size_t pos, int64 value) {
        std::vector<char> file = good;
        std::memcpy(file.data() + pos, &value, sizeof value);
        return file;
    };
    std::vector<char> otherMagic = good, manyEntries = good;
    otherMagic[0] = 'X';
    const int32 count = 1 << 30;
    std::memcpy(manyEntries.data() + list + 4, &count, sizeof count);
    const std::vector<std::vector<char>> damaged = {
        {},
        std::vector<char>(good.begin(), good.begin() + 47),
        otherMagic,
        with(40, static_cast<int64>(good.size()) + 1),
        with(40, 8),
        manyEntries,
        with(list + 8 + 20 + 4, static_cast<int64>(good.size())),  // controller chunk offset
        with(list + 8 + 20 + 12, static_cast<int64>(good.size())), // controller chunk size
        with(list + 8 + 20 + 12, -1),
        std::vector<char>(good.begin(), good.end() - 1),
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        PluginState read;
        read.controller = {9};
        std::string error;
        EXPECT_FALSE(readPresetFile(damaged[i], &read, &error)) << i;
        EXPECT_FALSE(error.empty()) << i;
        EXPECT_EQ(read.controller, std::vector<char>{9}) << "left as it was: " << i;
    }

    // A chunk of another kind is passed over.
    std::vector<char> info = good;
    std::memcpy(info.data() + list + 8, "Info", 4);
    PluginState read;
    std::string error;
    ASSERT_TRUE(readPresetFile(info, &read, &error)) << error;
    EXPECT_TRUE(read.component.empty());
    EXPECT_EQ(read.controller, state.controller);
}

#ifdef QUILO_VST3_BUNDLE

// Gate T1 P1: -100 to 100; Octaves T1 P1: 1 to 5; "MIDI learn", whose default -1 lies below
// its range 0 to 1.
constexpr int kGate = 29;
constexpr int kOctaves = 317;
constexpr int kMidiLearnMenu = 30473;
constexpr int kParams = 56738;

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.load(QUILO_VST3_BUNDLE, &error)) << error;
        for (Plugin* p : {&first, &fresh})
            ASSERT_TRUE(p->create(module, module.classes[0].cid, host.unknown(), &error)) << error;
    }
    void TearDown() override {
        first.shutdown();
        fresh.shutdown();
    }

    // Where parameter index's value lies in a controller state: the values end it, before the
    // 4-byte bypass flag.
    static size_t valueAt(const std::vector<char>& state, int index) {
        return state.size() - 4 - 8 * static_cast<size_t>(kParams - index);
    }
    static void setValue(std::vector<char>* state, int index, double value) {
        std::memcpy(state->data() + valueAt(*state, index), &value, sizeof value);
    }

    Module module;
    HostApplication host;
    Plugin first, fresh;
};

TEST_F(StateFileTest, APresetFileCarriesTheStateIntoAFreshInstance) {
    PluginState saved;
    ASSERT_EQ(first.controller()->setParamNormalized(221, 1.0 / 7.0), kResultOk) << "Sort order T1 P1: Hi-Lo";
    ASSERT_TRUE(saveState(first, &saved));
    saved.classId = classIdText(module.classes[0].cid);
    EXPECT_EQ(saved.classId, "F2AEE70D00DE4F4E484C564F32363479");

    const std::vector<char> file = writePresetFile(saved);
    ASSERT_EQ(file.size(), 48 + saved.controller.size() + 8 + 2 * 20);
    EXPECT_EQ(std::string(file.data(), 4), "VST3");
    PluginState read;
    std::string error;
    ASSERT_TRUE(readPresetFile(file, &read, &error)) << error;
    EXPECT_EQ(read.classId, saved.classId);
    EXPECT_EQ(read.component, saved.component);
    EXPECT_EQ(read.controller, saved.controller);

    ASSERT_EQ(loadState(fresh, read), kResultOk);
    EXPECT_DOUBLE_EQ(fresh.controller()->getParamNormalized(221), 1.0 / 7.0);
    PluginState again;
    ASSERT_TRUE(saveState(fresh, &again));
    // A fresh instance's own defaults below their range come back limited, nothing else.
    const StateChange change = compareSavedAgain(fresh.controller(), read.controller, again.controller);
    EXPECT_EQ(change.limited, (std::vector<int>{30473, 30474, 30475}));
    EXPECT_EQ(change.other, -1);
    EXPECT_EQ(describe(change), "3 values limited to their range (parameters 30473 30474 30475)");
}

TEST_F(StateFileTest, ASavedAgainStateTellsWhatTheRestoreChanged) {
    PluginState state;
    ASSERT_TRUE(saveState(first, &state));
    ASSERT_EQ(loadState(first, state), kResultOk);
    ASSERT_TRUE(saveState(first, &state));
    const std::vector<char> base = state.controller;

    // Through a real restore: out-of-range values come back limited, nothing else changes.
    PluginState outside = state;
    setValue(&outside.controller, kGate, 500.0);
    setValue(&outside.controller, kOctaves, -1e300);
    setValue(&outside.controller, kMidiLearnMenu, -7.0);
    ASSERT_EQ(loadState(fresh, outside), kResultOk);
    PluginState again;
    ASSERT_TRUE(saveState(fresh, &again));
    const StateChange limited = compareSavedAgain(fresh.controller(), outside.controller, again.controller);
    EXPECT_FALSE(limited.identical);
    EXPECT_EQ(limited.limited, (std::vector<int>{kGate, kOctaves, kMidiLearnMenu}));
    EXPECT_EQ(limited.other, -1);

    // Changes no restore makes, against what the instance saved: the first such byte.
    std::vector<char> inRange = base, block = base;
    setValue(&inRange, kGate, 50.0);
    block[600] ^= 1;
    struct Case {
        const char* name;
        std::vector<char> restored;
        long other;
    };
    const Case cases[] = {
        {"unchanged", base, -1},
        // -10 saved for 50: their bytes differ from the seventh on.
        {"an in-range value not kept", inRange, static_cast<long>(valueAt(base, kGate)) + 6},
        {"the controller block", block, 600},
        {"a shorter state", std::vector<char>(base.begin(), base.end() - 8),
         static_cast<long>(base.size()) - 8},
    };
    for (const Case& c : cases) {
        const StateChange change = compareSavedAgain(first.controller(), c.restored, base);
        EXPECT_EQ(change.identical, c.other < 0) << c.name;
        EXPECT_TRUE(change.limited.empty()) << c.name;
        EXPECT_EQ(change.other, c.other) << c.name;
    }
}

#endif
} // namespace
