// Quilo.vst3's editor in a window of an X server of the test's own follows the key area and
// pattern the host chooses in its blocks (on the audio thread, which leaves the editor's views to
// its next tick). Every pattern of every key area has its gate knob in the same place, so the
// knob's pixels there tell which pattern is shown: two patterns whose gates are the same look the
// same, and two whose gates differ do not.
#include "BundleEditor.h"
#include "../x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vst3host;

constexpr ParamID kKeyAreaSelection = 1;
constexpr ParamID kKeyAreaPatterns = 17104;
// "Gate" of key area t, pattern p: 29 + 12 t + p, from -100 to 100.
constexpr ParamID gate(int t, int p) {
    return static_cast<ParamID>(29 + 12 * t + p);
}
// The gate knob is skin point 0, (356, 72), 36 pixels square: its inside.
constexpr int kKnobLeft = 358, kKnobTop = 74, kKnobInside = 32;

class EditorOfTheBundle : public BundleEditor {
public:
    std::vector<unsigned long> gateKnob() const {
        return window.childPixels(kKnobLeft, kKnobTop, kKnobInside, kKnobInside);
    }
};

TEST(QuiloView, TheEditorShowsTheKeyAreaAndPatternTheHostChoseAfterItsNextTick) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "Xvfb could not start";
    EditorOfTheBundle editor;
    ASSERT_TRUE(editor.open);
    constexpr double kLow = -90.0, kHigh = 80.0;
    editor.block({{gate(0, 0), kLow}, {gate(2, 5), kHigh}, {kKeyAreaPatterns + 2, 5}});
    editor.tick();
    const std::vector<unsigned long> lowGate = editor.gateKnob();
    ASSERT_EQ(lowGate.size(), static_cast<size_t>(kKnobInside * kKnobInside));

    // Key area 3, whose pattern is 6.
    editor.block({{kKeyAreaSelection, 2}});
    editor.tick();
    const std::vector<unsigned long> highGate = editor.gateKnob();
    EXPECT_NE(highGate, lowGate) << "key area 3's pattern 6, with its own gate, is shown";

    // Back to key area 1, whose first pattern now has that gate too: it looks the same.
    editor.block({{gate(0, 0), kHigh}, {kKeyAreaSelection, 0}});
    editor.tick();
    EXPECT_EQ(editor.gateKnob(), highGate);

    // Pattern 8 of key area 1, whose gate is the low one.
    editor.block({{gate(0, 7), kLow}, {kKeyAreaPatterns, 7}});
    editor.tick();
    EXPECT_EQ(editor.gateKnob(), lowGate);
}

} // namespace
