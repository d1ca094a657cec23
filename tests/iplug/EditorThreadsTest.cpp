// Host automation, MIDI learn and view events change controls on the audio thread while the
// editor thread ticks and draws: no change may be lost, and ThreadSanitizer must find no race.
#include "EditorFixture.h"
#include "IParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Remembers the value it showed when it was last drawn (editor thread only).
class ShowingControl : public IControl {
public:
    ShowingControl(IPlugBase* plug, IRECT r, int paramIdx) : IControl(plug, r, paramIdx) {}
    bool Draw(IGraphics*) override {
        shown = value;
        return true;
    }
    double shown = -1.0;
};

// Counts pushes without keeping anything, so the audio thread's calls stay its own.
class CountingPlug : public EditorPlug {
public:
    explicit CountingPlug(int nParams) : EditorPlug(nParams) {}
    void OnParamChange(int) override { pushes.fetch_add(1, std::memory_order_relaxed); }
    void InformHostOfParamChange(int, double) override {}
    std::atomic<int> pushes{0};
};

TEST(EditorThreads, ChangesFromTheAudioThreadAreAllDrawnWhileTheEditorTicks) {
    constexpr int kParams = 64;
    constexpr int kControls = 300;
    constexpr int kRounds = 3000;
    CountingPlug plug(kParams);
    for (int i = 0; i < kParams; ++i)
        plug.GetParam(i)->InitDouble("p", 0.0, 0.0, 1.0, 0.001);
    IGraphicsLinux* g = makeEditor(plug, 400, 300);
    g->AttachControl(new ShowingControl(&plug, IRECT(0, 0, 400, 300), -1));
    for (int i = 1; i < kControls; ++i) {
        const int x = (i * 37) % 380, y = (i * 53) % 280;
        g->AttachControl(new ShowingControl(&plug, IRECT(x, y, x + 20, y + 20), i % kParams));
    }
    plug.AttachGraphics(g);
    HeadlessView* view = openHeadless(g);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int round = 0; round < kRounds; ++round) {
            const int p = round % kParams;
            g->SetParameterFromPlug(p, (round % 997) / 996.0, true);
            IControl* c = g->GetControl(1 + (round * 7) % (kControls - 1));
            c->Hide(round % 3 == 0);
            c->SetValueFromUserInput((round % 101) / 100.0);
        }
        // Everything visible again, each control with a last value of its own.
        for (int i = 1; i < kControls; ++i) {
            g->GetControl(i)->Hide(false);
            g->GetControl(i)->SetValueFromPlug((i % 89) / 88.0);
        }
        done = true;
    });
    // At least one tick, however soon the other thread is through.
    int ticks = 0;
    do {
        g->OnTimer();
        ++ticks;
    } while (!done);
    audio.join();
    for (int tick = 0; tick < 3; ++tick)
        g->OnTimer();

    EXPECT_GT(ticks, 0);
    EXPECT_GT(plug.pushes.load(), 0);
    EXPECT_FALSE(view->presented.empty());
    for (int i = 1; i < kControls; ++i) {
        auto* c = static_cast<ShowingControl*>(g->GetControl(i));
        EXPECT_DOUBLE_EQ(c->shown, c->value) << i;
        EXPECT_FALSE(c->dirty) << i;
    }
    IRECT r;
    EXPECT_FALSE(g->IsDirty(&r));
}

} // namespace
