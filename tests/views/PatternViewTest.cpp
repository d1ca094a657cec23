// The step editor: edits through an echoing controller, the exact drawing, the playing-note
// display fed by a real engine, and a sheet of its states over the product background.
#include "ViewsFixture.h"

#include "ControlLooper.h"
#include "EngineInstance.h"
#include "ICustomKnobMultiControl.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternStepper.h"
#include "PatternView.h"
#include "ProcessorListener.h"
#include "ViewManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// Bars are 24 px apart from x 11, and the lane area is 111 px high (T to B).
constexpr int L = 10, T = 292, R = 778, B = 403;
const IRECT kViewRect(L, T, R, B);
const IColor kBarColor(215, 132, 174, 225);
const IColor kBarColor2(215, 106, 166, 236);
const IColor kChordFill(235, 132, 174, 225);
// The shading colour over steps outside the looper's range; several counts exclude it by colour.
const IColor kLoopColor(100, 132, 174, 225);

// The bounds of the step parameter per lane, and its step for rounding.
struct LaneBounds {
    // Lane bounds used in two places: to echo an edit, and to fill a lane through updateBarValue.
    double min, max, step;
};
// Indexed by edit-bar mode: 0 is the order lane, 2 length, 3 gate, 8 the chord-note bits, 9 a
// 0..127 lane.
constexpr LaneBounds kLanes[17] = {{0, 7, 1},    {0, 15, 1},  {1, 8, 1},      {-100, 100, 1}, {-100, 100, 1},
                                   {-24, 24, 1}, {0, 7, 1},   {-50, 50, 0.1}, {0, 255, 1},    {0, 127, 1},
                                   {0, 127, 1},  {0, 127, 1}, {0, 127, 1},    {0, 127, 1},    {0, 127, 1},
                                   {0, 127, 1},  {0, 127, 1}};

// Records each edit and echoes it back as the step parameter would: clamped and rounded.
struct EchoController : PatternViewController {
    struct Edit {
        int mode, step;
        double normalized;
    };
    // Clamps to [0, 1], scales to the lane and rounds to its step. For example, gate with
    // 0.743243243 gives −100 + round(148.65) = 49. The result is sent back to the view as the
    // bar's new value.
    void updatePatternDataValues(int mode, int step, double normalized) override {
        edits.push_back({mode, step, normalized});
        const LaneBounds& b = kLanes[mode];
        double n = std::min(std::max(normalized, 0.0), 1.0);
        double v = b.min + std::round(n * (b.max - b.min) / b.step) * b.step;
        view->updateBarValue(mode, step, b.min, b.max, v);
    }
    // Bit p of patterns and bit lane of lanes answer these queries.
    bool hasPatternValues(int p) override { return patterns >> p & 1; }
    bool hasPatternDataValues(int lane) override { return lanes >> lane & 1; }
    void triggerPresetLoadFromUIThread() override {}

    PatternView* view = nullptr;
    std::vector<Edit> edits;
    int patterns = 0;
    int lanes = 0;
};

// Discards the engine's output, so the engine runs without a host.
struct SilentListener : ProcessorListener {
    void processNotes(std::vector<NoteOutAction*>*, int) override {}
    void prosessorStarted(bool) override {}
};

// A step editor on a real engine, its lanes filled from the controller double.
struct StepEditor {
    // Uses its own ViewEditor unless one is passed. It sets up four key areas on the engine,
    // builds the view on it, and links view and controller both ways before show. Without that
    // link, edits would not be echoed into the bars.
    explicit StepEditor(int mode = 3, IBitmap* strip = nullptr, ICustomKnobMultiControl** knobs = nullptr,
                        ViewEditor* editor = nullptr)
        : e(editor ? editor : &own) {
        for (int t = 0; t < 4; ++t)
            door.setUpKeyArea(t, t + 1, 0, 127);
        view = e->attach(new PatternView(&e->plug, kViewRect, -1, &door.engine, strip, knobs, 30,
                                         IChannelBlend::kBlendNone));
        controller.view = view;
        view->controller = &controller;
        show(mode);
    }
    // Shows a lane with every step at `value`.
    void show(int mode, double value = 0) {
        view->setEditBarMode(mode);
        for (int s = 0; s < 32; ++s)
            set(s, value);
    }
    void set(int step, double value) {
        // Takes the bounds of the lane currently shown; updateBarValue ignores writes meant for
        // any other lane.
        const LaneBounds& b = kLanes[static_cast<int>(view->editBarMode)];
        view->updateBarValue(view->editBarMode, step, b.min, b.max, value);
    }
    double value(int step) const { return view->bars[step].value; }
    std::vector<RecordedCall> draw() { return e->drawn(view); }
    // Sets only the key area, step and key that the view matches notes by.
    NoteOutAction action(int keyArea, int step, int key) {
        NoteOutAction a;
        a.keyArea = keyArea;
        a.step = step;
        a.key = key;
        return a;
    }

    ViewEditor own{1000, 680};
    ViewEditor* e;
    SilentListener listener;
    EngineInstance door{&listener};
    EchoController controller;
    PatternView* view;
    IMouseMod left{true, false}, control{true, false, false, true};
};

// The normalized values of all edits, in order.
std::vector<double> sent(const EchoController& c) {
    std::vector<double> v;
    for (const auto& edit : c.edits)
        v.push_back(edit.normalized);
    return v;
}

// Needs an exact match of both rectangle and colour.
bool hasFill(const std::vector<RecordedCall>& calls, IRECT r, IColor c) {
    for (const RecordedCall& call : calls)
        if (call.call.op == IDrawCall::kFillRect && call.call.rect == r && call.call.color == c) return true;
    return false;
}

int count(const std::vector<RecordedCall>& calls, IDrawCall::EOp op) {
    int n = 0;
    for (const RecordedCall& call : calls)
        n += call.call.op == op;
    return n;
}

// Rectangles of the note-strip frames, with their frame numbers when frames is given.
std::vector<IRECT> strips(const std::vector<RecordedCall>& calls, std::vector<int>* frames = nullptr) {
    std::vector<IRECT> r;
    for (const RecordedCall& call : calls)
        if (call.call.op == IDrawCall::kBitmapFrame) {
            r.push_back(call.call.rect);
            if (frames) frames->push_back(call.call.frame);
        }
    return r;
}

// findBar and getStep differ at the edges: x 10 and 34 already count as bars 0 and 1, while
// getStep answers −1 and 0 there. Bars also take hits up to 21 px above T and down to T + 120,
// below B.
TEST(PatternView, HitTestsFindBarsAndSteps) {
    StepEditor s;
    struct Case {
        int x, y, bar, step;
    };
    const Case cases[] = {
        {10, T, 0, -1},       {11, T, 0, 0},       {33, T, 0, 0},         {34, T, 1, 0},  {35, T, 1, 1},
        {777, T, 31, 31},     {778, T, -1, 31},    {779, T, -1, -1},      {9, T, -1, -1}, {11, T - 21, 0, -1},
        {11, T - 22, -1, -1}, {11, T + 120, 0, 0}, {11, T + 121, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.view->findBar(c.x, c.y), c.bar) << c.x << "," << c.y;
        EXPECT_EQ(s.view->getStep(c.x, c.y), c.step) << c.x << "," << c.y;
    }
    // The control's rectangle reaches 50 px above the bars, while its target is exactly kViewRect.
    // A freshly built view starts dirty.
    EXPECT_EQ(*s.view->GetRECT(), IRECT(L, T - 50, R, B));
    EXPECT_EQ(s.view->GetTargetRECT(), kViewRect);
    EXPECT_TRUE(s.view->IsDirty());
}

// A click sends the pointer's height in the lane, clamped to [0, 1] at and beyond the edges. The
// gate values are multiples of 1/222 (165/222, 111/222, 221/222), and those of lane 9 multiples of
// 1/111 (55/111).
TEST(PatternView, VerticalLanesSendThePointersHeight) {
    struct Case {
        int mode, x, y;
        double normalized;
    };
    const Case cases[] = {
        {3, 136, 320, 0.743243243}, {3, 136, T + 55, 0.5}, {3, 136, T, 0.995495495},
        {3, 136, T + 111, 0.0},     {3, 136, T - 20, 1.0}, {9, 136, 348, 0.495495495},
        {9, 136, T + 111, 0.0},     {2, 20, T, 1.0},
    };
    for (const Case& c : cases) {
        StepEditor s(c.mode);
        s.view->OnMouseDown(c.x, c.y, &s.left);
        ASSERT_EQ(s.controller.edits.size(), 1u) << c.mode << " " << c.y;
        EXPECT_EQ(s.controller.edits[0].mode, c.mode);
        EXPECT_EQ(s.controller.edits[0].step, s.view->findBar(c.x, c.y));
        EXPECT_NEAR(s.controller.edits[0].normalized, c.normalized, 1e-6) << c.mode << " " << c.y;
    }
    StepEditor s;
    // Clicks above the bars' reach or right of R edit nothing.
    s.view->OnMouseDown(136, T - 22, &s.left);
    s.view->OnMouseDown(R + 1, T, &s.left);
    EXPECT_TRUE(s.controller.edits.empty());
}

// Clicking cell i sends (i + 1)/7, which the echo turns into value i + 1. Each check clicks both
// the top and the bottom row of the cell.
TEST(PatternView, CellLanesPickEachCellOncePerGesture) {
    StepEditor s(0);
    // Cell i of the order lane spans [top, bottom) from the bottom up.
    const int cells[][2] = {{388, 403}, {372, 388}, {356, 372}, {340, 356},
                            {324, 340}, {308, 324}, {292, 308}};
    for (int i = 0; i < 7; ++i)
        for (int y : {cells[i][0], cells[i][1] - 1}) {
            s.controller.edits.clear();
            s.view->OnMouseDown(11, y, &s.left);
            s.view->OnMouseUp(11, y, &s.left);
            // A click on the lit cell would clear it, so step 0 is reset before the next cell is
            // tried.
            s.set(0, 0);
            ASSERT_EQ(s.controller.edits.size(), 1u) << y;
            EXPECT_NEAR(s.controller.edits[0].normalized, (i + 1) / 7.0, 1e-12) << y;
        }
    s.controller.edits.clear();
    s.view->OnMouseDown(11, T - 1, &s.left);
    s.view->OnMouseDown(11, B, &s.left);
    EXPECT_TRUE(s.controller.edits.empty());

    // One gesture: the press on cell 1 lights value 2. After a release, pressing the lit cell
    // again clears it to 0. A drag within the same cell sends nothing, and moving into cell 2
    // (356..372) sends 3/7 once.
    StepEditor o(0);
    o.view->OnMouseDown(11, 383, &o.left);
    EXPECT_EQ(o.value(0), 2);
    o.view->OnMouseUp(11, 383, &o.left);
    o.view->OnMouseDown(11, 383, &o.left);
    o.view->OnMouseDrag(12, 383, 1, 0, &o.left);
    o.view->OnMouseDrag(12, 370, 0, -13, &o.left);
    o.view->OnMouseDrag(12, 360, 0, -10, &o.left);
    o.view->OnMouseDown(130, 383, &o.left);
    EXPECT_EQ(sent(o.controller), (std::vector<double>{2 / 7.0, 0.0, 3 / 7.0}))
        << "the lit cell clears once, the next cell counts once, x 130 lies in a gap";
}

// Each chord cell toggles one bit of the step's value. The press at T + 20 sets 2, and the drag
// into the cell at T + 30 adds 4 to make 6. The second press at T + 20 removes 2, leaving 4. The
// double click at T + 5 adds 1, giving 5.
TEST(PatternView, ChordNotesToggleOneCellOncePerGesture) {
    StepEditor s(8);
    s.view->OnMouseDown(11, T + 20, &s.left);
    s.view->OnMouseDrag(12, T + 22, 1, 2, &s.left);
    s.view->OnMouseDrag(12, T + 30, 0, 8, &s.left);
    s.view->OnMouseUp(12, T + 30, &s.left);
    s.view->OnMouseDown(11, T + 20, &s.left);
    s.view->OnMouseUp(11, T + 20, &s.left);
    s.view->OnMouseDblClick(11, T + 5, &s.left);
    EXPECT_EQ(sent(s.controller), (std::vector<double>{2 / 255.0, 6 / 255.0, 4 / 255.0, 5 / 255.0}));
    s.view->OnMouseWheel(11, T + 5, &s.control, 1);
    EXPECT_EQ(s.controller.edits.size(), 4u) << "no wheel on chord notes";
}

// With control, the wheel moves gate by 10 (10 → 20, (20 + 100)/200 = 0.6) and length by 1 (3 → 4
// → 3/7, 3 → 2 → 1/7). Without it, the gate moves by 1 (10 → 9 → 109/200). Above the bars, the
// wheel does nothing.
TEST(PatternView, WheelDoubleClickAndCopyDrag) {
    struct Case {
        const char* name;
        int mode;
        double value;
        int y, d;
        bool withControl;
        std::vector<double> normalized;
    };
    const Case cases[] = {
        {"gate, coarse", 3, 10, T + 5, 1, true, {0.6}},
        {"gate, fine", 3, 10, T + 5, -1, false, {109 / 200.0}},
        {"length, coarse up", 2, 3, T + 5, 1, true, {3 / 7.0}},
        {"length, coarse down", 2, 3, T + 5, -1, true, {1 / 7.0}},
        {"above the bars", 3, 10, T - 22, 1, true, {}},
    };
    for (const Case& c : cases) {
        StepEditor s(c.mode, nullptr);
        s.set(0, c.value);
        IMouseMod mod(false, false, false, c.withControl);
        s.view->OnMouseWheel(11, c.y, &mod, c.d);
        EXPECT_EQ(sent(s.controller).size(), c.normalized.size()) << c.name;
        for (size_t i = 0; i < c.normalized.size() && i < sent(s.controller).size(); ++i)
            EXPECT_NEAR(sent(s.controller)[i], c.normalized[i], 1e-9) << c.name;
    }

    struct Dbl {
        int mode, y;
        double normalized;
    };
    // A double click on bar 1 resets it: gate to 0 (0.5), lane 9 to 0, length to its minimum 1
    // (0.0). The one above the bars is ignored.
    for (const Dbl& c : {Dbl{3, T + 5, 0.5}, Dbl{9, T + 5, 0.0}, Dbl{2, T + 5, 0.0}}) {
        StepEditor s(c.mode);
        s.view->OnMouseDblClick(40, c.y, &s.left);
        s.view->OnMouseDblClick(40, T - 1, &s.left);
        ASSERT_EQ(s.controller.edits.size(), 1u) << c.mode;
        EXPECT_EQ(s.controller.edits[0].step, 1);
        EXPECT_EQ(s.controller.edits[0].normalized, c.normalized) << c.mode;
    }

    // A control drag copies bar 0's value 4 onto bar 1 as 3/7. Staying on bar 0, going above the
    // bars, and dragging after the release add nothing.
    StepEditor s(2, nullptr);
    s.set(0, 4);
    s.view->OnMouseDown(11, T + 5, &s.control);
    s.view->OnMouseDrag(20, T + 5, 9, 0, &s.control);
    s.view->OnMouseDrag(40, T + 5, 20, 0, &s.control);
    s.view->OnMouseDrag(40, T - 30, 0, -35, &s.control);
    s.view->OnMouseUp(40, T + 5, &s.control);
    s.view->OnMouseDrag(70, T + 5, 30, 0, &s.control);
    ASSERT_EQ(s.controller.edits.size(), 1u) << "onto bar 1 only, and nothing after the release";
    EXPECT_EQ(s.controller.edits[0].step, 1);
    EXPECT_NEAR(s.controller.edits[0].normalized, 3 / 7.0, 1e-12);
    EXPECT_EQ(s.value(1), 4);
}

// at(bar) points 5 px into a bar. A selection starts at the pressed bar and follows the pointer
// rightwards only: moving back to bar 2 keeps {4, 5}. Selecting sends nothing.
TEST(PatternView, SelectionGrowsRightwardsAndLimitsTheReset) {
    StepEditor s(3, nullptr);
    s.view->setDrawMode(kDrawModeSelect);
    auto at = [&](int bar) { return L + 5 + 24 * bar; };
    std::vector<std::pair<int, int>> seen;
    s.view->OnMouseDown(at(4), T + 5, &s.left);
    seen.emplace_back(s.view->selectionStart, s.view->selectionEnd);
    const int drags[][2] = {{7, 1}, {5, -1}, {2, -1}};
    for (const auto& d : drags) {
        s.view->OnMouseDrag(at(d[0]), T + 5, d[1], 0, &s.left);
        seen.emplace_back(s.view->selectionStart, s.view->selectionEnd);
    }
    s.view->OnMouseUp(at(2), T + 5, &s.left);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 4}, {4, 7}, {4, 5}, {4, 5}}));
    EXPECT_TRUE(s.controller.edits.empty()) << "selecting edits nothing";

    // With every gate step at 40, the reset touches only the selected steps 4 and 5, sending 0.5,
    // which is value 0.
    s.show(3, 40);
    s.view->resetCurrentSteps();
    ASSERT_EQ(s.controller.edits.size(), 2u);
    EXPECT_EQ(s.controller.edits[0].step, 4);
    EXPECT_EQ(s.controller.edits[1].step, 5);
    EXPECT_EQ(sent(s.controller), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(s.value(3), 40);
    EXPECT_EQ(s.value(4), 0);

    s.controller.edits.clear();
    // Leaving select mode clears the selection, and the next reset then covers all 32 steps.
    s.view->setDrawMode(kDrawModeDraw);
    EXPECT_EQ(s.view->selectionStart, -1);
    s.view->resetCurrentSteps();
    EXPECT_EQ(s.controller.edits.size(), 32u);

    StepEditor off(3);
    off.view->setDrawMode(kDrawModeSelect);
    // A press above the bars in select mode starts no selection and draws no outline.
    off.view->OnMouseDown(L + 5, T - 30, &off.left);
    EXPECT_EQ(off.view->selectionStart, -1);
    EXPECT_EQ(count(off.draw(), IDrawCall::kRect), 0) << "a selection begun off the bars is none";
}

TEST(PatternView, UpdateBarValueKeepsOnlyTheShownLane) {
    StepEditor s(3);
    s.view->gateInSteps = true;
    struct Case {
        double value, steps;
    };
    // With gateInSteps, the steps values are 50 → 16, 100 → 32, 0 → 1, and −10 stays −10.
    for (const Case& c : {Case{50, 16}, Case{100, 32}, Case{0, 1}, Case{-10, -10}}) {
        s.view->updateBarValue(3, 7, -100, 100, c.value);
        EXPECT_EQ(s.view->bars[7].stepsValue, c.steps) << c.value;
    }
    // Writes to another lane, to step 32 and to step −1 are all ignored, so bar 7 keeps −10.
    s.view->updateBarValue(4, 7, -100, 100, 77);
    s.view->updateBarValue(3, 32, -100, 100, 77);
    s.view->updateBarValue(3, -1, -100, 100, 77);
    EXPECT_EQ(s.value(7), -10);
}

TEST(PatternView, BadBarsAreNeitherDrawnNorEdited) {
    StepEditor s(3);
    // A bar with equal bounds and a bar with a NaN value are both skipped by every edit below.
    s.view->updateBarValue(3, 0, 5, 5, 5);
    s.view->updateBarValue(3, 1, 0, 100, std::nan(""));
    s.view->OnMouseDown(11, T + 5, &s.left);
    s.view->OnMouseDown(40, T + 5, &s.left);
    s.view->OnMouseWheel(11, T + 5, &s.left, 1);
    s.view->OnMouseDblClick(40, T + 5, &s.left);
    EXPECT_TRUE(s.controller.edits.empty());
    s.set(2, 50);
    auto calls = s.draw();
    int fills = 0;
    for (const RecordedCall& c : calls)
        fills += c.call.op == IDrawCall::kFillRect && c.call.color != kLoopColor;
    // Fills other than loop shading: bar 2 and the length line only, so neither bad bar is drawn.
    EXPECT_EQ(fills, 1 + 1) << "bar 2 and the length line";
}

TEST(PatternView, BarsAndCellsDrawAtTheirPlaces) {
    StepEditor s(3);
    s.set(4, 50);
    s.set(5, -50);
    auto calls = s.draw();
    // Gate bars grow from y 348 (28 px for ±50), and bar 4 starts at 11 + 24 × 4 = 107 and is 21
    // px wide.
    EXPECT_TRUE(hasFill(calls, IRECT(107, 320, 128, 348), kBarColor2));
    EXPECT_TRUE(hasFill(calls, IRECT(131, 348, 152, 376), kBarColor2));
    int bars = 0;
    for (const RecordedCall& c : calls)
        bars += c.call.op == IDrawCall::kFillRect && c.call.rect.T >= T && c.call.color != kLoopColor;
    EXPECT_EQ(bars, 2) << "bars of 0 draw nothing";
    int numbers = 0;
    // Step numbers " 4" to " 32" sit under every fourth bar (3, 7, …), starting 2 px left of it.
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kText && c.call.rect.T == B + 5) {
            EXPECT_EQ(c.text, " " + std::to_string(4 * (numbers + 1)));
            EXPECT_EQ(c.call.rect,
                      IRECT(11 + 24 * (4 * numbers + 3) - 2, B + 5, 11 + 24 * (4 * numbers + 3) + 21, B));
            ++numbers;
        }
    EXPECT_EQ(numbers, 8);

    // With gateInSteps and the pointer over the view, labels at T show the steps value ("16" for
    // 50) and −50 as it stands.
    s.view->gateInSteps = true;
    s.set(4, 50);
    s.set(5, -50);
    s.view->OnMouseOver(100, 300, &s.left);
    calls = s.draw();
    std::vector<std::string> labels;
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kText && c.call.rect.T == T) {
            labels.push_back(c.text);
            EXPECT_EQ(c.call.color, IColor(240, 255, 255, 255));
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"16", "-50"}));

    StepEditor len(2, nullptr);
    len.show(2, 1);
    len.set(3, 8);
    calls = len.draw();
    // Bar 3 at the maximum 8 starts at T − 1, above the lane.
    EXPECT_TRUE(hasFill(calls, IRECT(83, T - 1, 104, B), kBarColor)) << "a length bar of 8 reaches above T";
    EXPECT_EQ(count(calls, IDrawCall::kFillRect), 3) << "minimum bars draw nothing; bar 3, loop, length line";

    // The order lane outlines 7 cells per bar. Value 3 fills cell 2 (356..372) and names it "1st"
    // once.
    StepEditor order(0);
    order.set(0, 3);
    calls = order.draw();
    std::vector<IRECT> outlines;
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kRect && c.call.rect.L == 11) outlines.push_back(c.call.rect);
    ASSERT_EQ(outlines.size(), 7u);
    EXPECT_EQ(outlines[0], IRECT(11, 387, 31, 402));
    EXPECT_EQ(outlines[6], IRECT(11, 292, 31, 308));
    EXPECT_TRUE(hasFill(calls, IRECT(13, 357, 30, 370), kChordFill));
    int names = 0;
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kText && c.call.rect == IRECT(13, 356, 29, 370)) names += c.text == "1st";
    EXPECT_EQ(names, 1);
    EXPECT_EQ(count(calls, IDrawCall::kRect), 7 * 32);

    StepEditor chord(8);
    // 0x81 sets the top and bottom bits, so the top and bottom cells are filled and numbered " 8"
    // and " 1"; each bar has 8 outlines.
    chord.set(4, 0x81);
    calls = chord.draw();
    EXPECT_EQ(count(calls, IDrawCall::kRect), 8 * 32);
    EXPECT_TRUE(hasFill(calls, IRECT(109, T + 2, 127, T + 12), IColor(180, 106, 166, 236)));
    EXPECT_TRUE(hasFill(calls, IRECT(109, T + 13 + 14 * 6 + 2, 127, T + 110), IColor(180, 106, 166, 236)));
    std::vector<std::string> numbersInCells;
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kText && c.call.rect.L == 107) numbersInCells.push_back(c.text);
    EXPECT_EQ(numbersInCells, (std::vector<std::string>{" 8", " 1"}));
}

TEST(PatternView, EngineStateShadesLoopsAndMarksLanes) {
    StepEditor s(3);
    PatternStepper* stepper = s.door.stepper(0);
    // The range 2..30 on lane 3 shades bars 0 and 1 (up to 58) and bars 30 and 31 (from 730),
    // while 16 steps draw the length line from x 10 to 11 + 24 × 16 − 3 = 392, with a tick at each
    // end.
    stepper->getControlLooper(0, 3)->setRange(2, 30);
    stepper->setSteps(16);
    for (int lane = 0; lane < 17; ++lane)
        stepper->enableControlLooper(0, lane, lane == 3);
    // Bits 0, 2 and 11 set: these patterns get dots 32 px apart, and pattern 1 none.
    s.controller.patterns = 0b100000000101;
    s.controller.lanes = 1 << 3 | 1 << 10;
    s.view->OnMouseOver(100, 300, &s.left);
    auto calls = s.draw();
    EXPECT_TRUE(hasFill(calls, IRECT(L, T, 11 + 48 - 1, B), kLoopColor));
    EXPECT_TRUE(hasFill(calls, IRECT(11 + 720 - 1, T, R, B), kLoopColor));
    EXPECT_TRUE(hasFill(calls, IRECT(10, T - 3, 11 + 24 * 16 - 3, T - 1), kBarColor));
    int lines = 0;
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kVerticalLine) {
            EXPECT_TRUE(c.call.rect == IRECT(10, T - 3, 10, T - 2) ||
                        c.call.rect == IRECT(392, T - 3, 392, T - 2));
            ++lines;
        }
    EXPECT_EQ(lines, 2);
    const IColor dot(115, 255, 255, 255);
    for (int p : {0, 2, 11})
        EXPECT_TRUE(hasFill(calls, IRECT(87 + 32 * p, T - 54, 90 + 32 * p, T - 51), dot)) << p;
    EXPECT_FALSE(hasFill(calls, IRECT(87 + 32, T - 54, 90 + 32, T - 51), dot));
    EXPECT_TRUE(hasFill(calls, IRECT(12 + 192, T - 33, 15 + 192, T - 30), IColor(125, 0, 200, 0)));
    EXPECT_TRUE(hasFill(calls, IRECT(12, T - 33, 15, T - 30), IColor(225, 200, 34, 34)));
    EXPECT_TRUE(hasFill(calls, IRECT(12 + 192 + 57, T - 33, 15 + 192 + 57, T - 30), COLOR_WHITE));
    EXPECT_TRUE(hasFill(calls, IRECT(648 + 20, 256, 651 + 20, 259), IColor(225, 200, 34, 34)));
    EXPECT_TRUE(hasFill(calls, IRECT(648 + 34, 256, 651 + 34, 259), COLOR_WHITE));
    EXPECT_FALSE(hasFill(calls, IRECT(11 + 48, T, 11 + 48 + 21, T + 4), kBarColor2)) << "nothing plays";
    // Every shape, text aside, must fall inside the dirty rectangle, so nothing is drawn where no
    // redraw is requested.
    IRECT dirty = *s.view->GetDirtyRECT();
    for (const RecordedCall& c : calls) {
        if (c.call.op == IDrawCall::kText) continue;
        EXPECT_TRUE(c.call.rect.L >= dirty.L && c.call.rect.T >= dirty.T && c.call.rect.R <= dirty.R &&
                    c.call.rect.B <= dirty.B)
            << c.call.rect.L << "," << c.call.rect.T << "," << c.call.rect.R << "," << c.call.rect.B;
    }

    // The pointer leaves, then a selection of bars 2 and 3 is drawn as a faint fill with one white
    // outline from 59 to 104. Only the 8 step numbers remain as text.
    s.view->OnMouseOut();
    s.view->setDrawMode(kDrawModeSelect);
    s.view->OnMouseDown(L + 5 + 48, T + 5, &s.left);
    s.view->OnMouseDrag(L + 5 + 72, T + 5, 1, 0, &s.left);
    calls = s.draw();
    EXPECT_TRUE(hasFill(calls, IRECT(59, T, 11 + 72 + 21, T + 111), IColor(10, 255, 255, 255)));
    int outlines = 0;
    for (const RecordedCall& c : calls)
        outlines += c.call.op == IDrawCall::kRect && c.call.rect == IRECT(59, T, 104, T + 111) &&
                    c.call.color == COLOR_WHITE;
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(count(calls, IDrawCall::kText), 8) << "no labels and markers once the pointer left";
}

TEST(PatternView, SelectionPulseBreathes) {
    StepEditor s;
    std::vector<double> turns;
    bool rising = true;
    // Records each frame at which pulseRising flips. The first flip comes at frame 67 and the next
    // 61 frames later, so rising and falling take different frame counts.
    for (int frame = 1; frame <= 200; ++frame) {
        s.draw();
        if (s.view->pulseRising != rising) {
            rising = s.view->pulseRising;
            turns.push_back(frame);
        }
    }
    ASSERT_GE(turns.size(), 2u);
    EXPECT_EQ(turns[0], 67);
    EXPECT_EQ(turns[1], 67 + 61);
}

TEST(PatternView, PlayingNotesShowFadeAndLeave) {
    StepEditor s;
    NoteOutAction a = s.action(0, 3, 60);
    s.view->addNote(&a);
    auto calls = s.draw();
    std::vector<int> frames;
    // A note at step 3 draws strip frame 0 at bar 3, and the play marker stands at bar 0.
    EXPECT_EQ(strips(calls, &frames), (std::vector<IRECT>{IRECT(83, 348, 104, 356)}));
    EXPECT_EQ(frames, (std::vector<int>{0}));
    EXPECT_TRUE(hasFill(calls, IRECT(11, T, 32, T + 4), kBarColor2))
        << "the play marker at the looper's step";

    struct Height {
        int key, h;
    };
    // Strip height grows with the key: key 0 gives 4, key 1 gives 5, key 127 gives 111, placing
    // the strip's top at T + 111 − h.
    for (const Height& c : {Height{0, 4}, Height{127, 111}, Height{1, 5}}) {
        NoteOutAction k = s.action(0, 0, c.key);
        s.view->addNote(&k);
        bool found = false;
        for (const IRECT& r : strips(s.draw()))
            found |= r == IRECT(11, T + 111 - c.h, 32, T + 119 - c.h);
        EXPECT_TRUE(found) << c.key;
    }

    // Removes a and adds it twice, then draws 63 frames until a's cell reads released with fade
    // 126. The 64th draw returns it to idle and lists only the three held keys at step 0.
    s.view->removeNote(&a);
    s.view->addNote(&a);
    s.view->addNote(&a);
    frames.clear();
    for (int f = 0; f < 63; ++f)
        s.draw();
    EXPECT_EQ(s.view->cell(0, 3, 60).state, PatternNote::kReleased);
    EXPECT_EQ(s.view->cell(0, 3, 60).fade, 126);
    EXPECT_EQ(s.view->playingCount, 4);
    s.draw();
    EXPECT_EQ(s.view->cell(0, 3, 60).state, PatternNote::kIdle);
    EXPECT_EQ(s.view->playingCount, 3);
    EXPECT_EQ(s.view->listed().size(), 3u);

    // Emptying clears every note: the next draw has no strips and no play marker.
    s.view->emptyPlayingNotes();
    calls = s.draw();
    EXPECT_EQ(s.view->playingCount, 0);
    EXPECT_TRUE(strips(calls).empty());
    EXPECT_FALSE(hasFill(calls, IRECT(11, T, 32, T + 4), kBarColor2));
}

TEST(PatternView, NoteEventsFollowTheirRules) {
    StepEditor s;
    // Five notes differing in key area, step or key. The release uses a fresh action and affects
    // only the cell with the same key area, step and key. Adding held[0] ten more times still
    // lists its cell once.
    NoteOutAction held[] = {s.action(1, 2, 40), s.action(1, 5, 40), s.action(1, 6, 40), s.action(1, 5, 41),
                            s.action(0, 5, 40)};
    for (NoteOutAction& a : held)
        s.view->addNote(&a);
    NoteOutAction release = s.action(1, 5, 40);
    s.view->removeNote(&release);
    for (int i = 0; i < 10; ++i)
        s.view->addNote(&held[0]);
    s.draw();
    struct Case {
        int keyArea, step, key, state;
    };
    for (const Case& c :
         {Case{1, 2, 40, 2}, Case{1, 5, 40, 2}, Case{1, 6, 40, 1}, Case{1, 5, 41, 1}, Case{0, 5, 40, 1}})
        EXPECT_EQ(s.view->cell(c.keyArea, c.step, c.key).state, c.state)
            << c.keyArea << " " << c.step << " " << c.key;
    EXPECT_EQ(s.view->playingCount, 5) << "a cell is listed once";
    // Key area 0 is shown, so only its one note draws a strip.
    EXPECT_EQ(strips(s.draw()).size(), 1u) << "only the shown key area";

    // Key area 4 or −1, step 32 or −1, key 128 or −1, and a null note are all ignored, so the
    // count stays 5.
    NoteOutAction bad[] = {s.action(4, 0, 60),  s.action(-1, 0, 60), s.action(0, 32, 60),
                           s.action(0, -1, 60), s.action(0, 0, 128), s.action(0, 0, -1)};
    for (NoteOutAction& a : bad) {
        s.view->addNote(&a);
        s.view->removeNote(&a);
    }
    s.view->addNote(nullptr);
    s.draw();
    EXPECT_EQ(s.view->playingCount, 5);

    // Selecting pattern 1 empties the notes before taking the next one. Its note at step 6 then
    // draws at x 11 + 24 × 6 = 155.
    s.view->selectPattern(1);
    s.view->addNote(&held[2]);
    auto calls = s.draw();
    EXPECT_EQ(s.view->playingCount, 1) << "emptied first, then the note after it";
    EXPECT_EQ(strips(calls), (std::vector<IRECT>{IRECT(11 + 144, T + 111 - 38, 11 + 165, T + 119 - 38)}));

    s.view->selectPattern(-1);
    // With no pattern selected, Draw returns false.
    EXPECT_FALSE(s.view->Draw(s.e->g));
}

TEST(PatternView, AFullQueueEmptiesTheDisplayAtTheNextFrame) {
    StepEditor s;
    NoteOutAction a = s.action(0, 0, 10);
    // Filling the queue to capacity makes the release that follows get dropped. The next frame
    // then empties the display, so no note stays stuck, and a new add works again.
    for (int i = 0; i < PatternView::kQueueCapacity; ++i)
        s.view->addNote(&a);
    s.view->removeNote(&a);
    s.draw();
    EXPECT_EQ(s.view->playingCount, 0) << "the dropped release leaves nothing stuck";
    EXPECT_EQ(s.view->cell(0, 0, 10).state, PatternNote::kIdle);
    s.view->addNote(&a);
    s.draw();
    EXPECT_EQ(s.view->playingCount, 1);
}

TEST(PatternView, IndicatorsFlashAndRest) {
    ViewEditor e(1000, 680);
    LICE_MemBitmap pixels(27, 9 * 30);
    IBitmap strip(&pixels, 27, 9 * 30, 30);
    ICustomKnobMultiControl* knobs[4];
    for (int k = 0; k < 4; ++k)
        knobs[k] = e.attach(new ICustomKnobMultiControl(&e.plug, IRECT(10 + 30 * k, 10, 37 + 30 * k, 19), -1,
                                                        &strip, kVertical, 1.0));
    StepEditor s(3, nullptr, knobs, &e);
    s.view->incomingNote(2);
    s.view->incomingNote(7);
    std::vector<double> shown;
    // The knob for note 2 counts down from 29 by one per frame and rests at 1 (values × 30), while
    // knob 0 rests at 1/30 throughout.
    for (int f = 0; f < 30; ++f) {
        s.draw();
        shown.push_back(knobs[2]->value * 30);
        EXPECT_NEAR(knobs[0]->value, 1 / 30.0, 1e-12);
    }
    for (int f = 0; f < 30; ++f)
        EXPECT_NEAR(shown[f], std::max(29 - f, 1), 1e-9) << f;
}

// Coded images: red = id - 100, green = the frame number from 1, over a black surface.
TEST(PatternView, CodedStripFramesFollowTheFadeAndIndicatorsStepDown) {
    ViewEditor e(1000, 680);
    e.g->SetResourceDir(QUILO_CODED_RESOURCE_DIR);
    e.attach(new ProbeControl(&e.plug, IRECT(0, 0, 1000, 680), [](IGraphics* g) {
        IRECT all(0, 0, 1000, 680);
        g->FillIRect(&COLOR_BLACK, &all);
    }));
    IBitmap strip = e.g->LoadIBitmap(103, "noteliststrip_21x8_30frames.png", 30);
    IBitmap lamp = e.g->LoadIBitmap(112, "incomingnote_27x9_30frames.png", 30);
    ICustomKnobMultiControl* knobs[4];
    for (int k = 0; k < 4; ++k)
        knobs[k] = e.attach(new ICustomKnobMultiControl(&e.plug, IRECT(100 + 40 * k, 100, 127 + 40 * k, 109),
                                                        -1, &lamp, kVertical, 1.0));
    // Strip id 103 gives red 3 and lamp id 112 red 12. Pixel (90, 352) lies in the strip of step
    // 3, key 60. x 150 lies in lamp 1, which the incoming note lights, and x 110 and 190 lie in
    // idle lamps.
    StepEditor s(3, &strip, knobs, &e);
    e.attachGraphics();
    NoteOutAction a = s.action(0, 3, 60);
    s.view->addNote(&a);
    s.view->incomingNote(1);
    IRECT all(0, 0, 1000, 680);
    std::vector<int> stripGreen, lampGreen;
    for (int f = 0; f < 20; ++f) {
        // Releases after the first frame, so frame 1 is played and the fade follows.
        if (f == 1) s.view->removeNote(&a);
        e.g->Draw(&all);
        LICE_pixel p = LICE_GetPixel(e.g->GetDrawBitmap(), 90, 352);
        // A pixel that does not carry the strip's red is recorded as 0, meaning no strip drawn
        // there.
        stripGreen.push_back(LICE_GETR(p) == 3 ? static_cast<int>(LICE_GETG(p)) : 0);
        LICE_pixel lit = LICE_GetPixel(e.g->GetDrawBitmap(), 150, 104);
        lampGreen.push_back(LICE_GETR(lit) == 12 ? static_cast<int>(LICE_GETG(lit)) : 0);
        LICE_pixel idle = LICE_GetPixel(e.g->GetDrawBitmap(), 110, 104);
        EXPECT_EQ(LICE_GETR(idle), 12u);
        EXPECT_EQ(LICE_GETG(idle), LICE_GETG(LICE_GetPixel(e.g->GetDrawBitmap(), 190, 104)))
            << "idle lamps rest alike";
    }
    EXPECT_EQ(stripGreen,
              (std::vector<int>{1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 0, 0, 0, 0}))
        << "played, then released: frames 2 to 30 are the fade, then nothing";
    // The knobs draw before the view sets them, so the lamp follows one tick later; its frame is
    // the nearest of 30 to the falling value.
    EXPECT_EQ(lampGreen[1], 29);
    // The lamp falls by at most one frame per tick and is below 15 after 20 ticks.
    for (int f = 2; f < 20; ++f) {
        EXPECT_LE(lampGreen[f], lampGreen[f - 1]) << f;
        EXPECT_GE(lampGreen[f], lampGreen[f - 1] - 1) << f;
    }
    EXPECT_LT(lampGreen[19], 15);
}

// The engine plays four key areas on an audio thread, with transport stops, note changes and
// key-area switches, while the user-interface thread draws without pause.
TEST(PatternView, ShowsTheEnginesNotesWhileItPlaysOnAnotherThread) {
    StepEditor s;
    // Links the engine's view manager to this view, so played notes reach it from the audio
    // thread.
    s.door.engine.viewManager->setViews(nullptr, s.view);
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread audio([&] {
        double pos = 0;
        for (int block = 0; block < 6000; ++block) {
            // Once notes sound, the editor draws twice before the engine goes on, so the display
            // is seen while it plays however the threads are scheduled.
            if (block == 10)
                for (const int seen = frames.load(); frames.load() < seen + 2;)
                    std::this_thread::yield();
            // Every 40 blocks each key area starts a note rotating through keys 48..83, and 20
            // blocks later it stops it. Every 500 blocks the shown pattern changes. The transport
            // runs 650 of every 700 blocks, and the position restarts at 0 while stopped.
            if (block % 40 == 0)
                for (int t = 0; t < 4; ++t)
                    s.door.noteOn(t + 1, 48 + (block / 40 + 7 * t) % 36, 100, 0);
            if (block % 40 == 20)
                for (int t = 0; t < 4; ++t)
                    s.door.noteOff(t + 1, 48 + (block / 40 + 7 * t) % 36, 0);
            if (block % 500 == 0) s.view->selectPattern(block / 500 % 4);
            HostBlock b = s.door.blockAt(pos, 128);
            b.samplesPerBeat = 2000;
            b.running = block % 700 < 650;
            s.door.runBlock(b);
            pos = b.running ? pos + 128 : 0;
        }
        // Releases every key in every area and runs two stopped blocks, so nothing still sounds
        // when done is set.
        for (int t = 0; t < 4; ++t)
            for (int key = 0; key < 128; ++key)
                s.door.noteOff(t + 1, key, 0);
        HostBlock b = s.door.blockAt(pos, 128);
        b.running = false;
        s.door.runBlock(b);
        s.door.runBlock(b);
        done = true;
    });
    size_t most = 0;
    while (!done) {
        s.view->Draw(s.e->g);
        most = std::max(most, s.view->listed().size());
        ++frames;
    }
    audio.join();
    EXPECT_GT(frames, 0);
    EXPECT_GT(most, 0u) << "the engine showed notes";
    EXPECT_LE(most, static_cast<size_t>(PatternView::kMaxListed));
    // 64 draws, like the fade in PlayingNotesShowFadeAndLeave, let every released note return to
    // idle before the empty checks.
    for (int f = 0; f < 64; ++f)
        s.view->Draw(s.e->g);
    EXPECT_EQ(s.view->playingCount, 0);
    EXPECT_TRUE(s.view->listed().empty());
}

// A sheet of the editor's states over the product background, to look at.
TEST(PatternView, SheetOfStatesOnTheProductBackground) {
    constexpr int kProductIds = 4000;
    constexpr int kTop = 226, kHeight = 200, kWidth = 820;
    // Five rows of 820 × 200, one per state, each cut from rows 226..426 of a 1000 × 680 surface.
    LICE_MemBitmap sheet(kWidth, kHeight * 5);
    struct State {
        const char* name;
        std::function<void(StepEditor&)> set;
    };
    const State states[] = {
        {"gate lane with labels",
         [](StepEditor& s) {
             s.view->OnMouseOver(100, 300, &s.left);
             for (int k = 0; k < 32; ++k)
                 s.set(k, std::round(100 * std::sin(k * 0.4)));
             // A zero step draws no bar, leaving one gap in the sine.
             s.set(6, 0);
         }},
        {"order lane",
         [](StepEditor& s) {
             s.show(0);
             for (int k = 0; k < 32; ++k)
                 s.set(k, k % 8);
         }},
        {"chord notes",
         [](StepEditor& s) {
             s.show(8);
             for (int k = 0; k < 32; ++k)
                 s.set(k, (k * 37 + 5) & 0xff);
         }},
        {"selection with loop shading",
         [](StepEditor& s) {
             s.door.stepper(0)->getControlLooper(0, 9)->setRange(4, 28);
             s.show(9);
             for (int k = 0; k < 32; ++k)
                 s.set(k, (k * 13) % 128);
             s.view->setDrawMode(kDrawModeSelect);
             s.view->OnMouseDown(L + 5 + 24 * 8, T + 5, &s.left);
             s.view->OnMouseDrag(L + 5 + 24 * 13, T + 5, 1, 0, &s.left);
             // Forty draws move the selection pulse on before the sheet's draw.
             for (int f = 0; f < 40; ++f)
                 s.draw();
         }},
        {"notes playing and fading",
         [](StepEditor& s) {
             s.show(2, 1);
             // Draws after each note, so earlier notes have faded further. Every note but the last
             // is released, and the last keeps playing.
             for (int k = 0; k < 16; ++k) {
                 NoteOutAction a = s.action(0, k, 48 + (k * 5) % 24);
                 s.view->addNote(&a);
                 s.draw();
                 if (k < 15) s.view->removeNote(&a);
             }
         }},
    };
    int row = 0;
    for (const State& state : states) {
        ViewEditor e(1000, 680);
        e.g->SetResourceDir(QUILO_RESOURCE_DIR);
        e.g->AttachBackground(kProductIds + 101, "background.png");
        IBitmap strip = e.g->LoadIBitmap(kProductIds + 103, "noteliststrip_21x8_30frames.png", 30);
        StepEditor s(3, &strip, nullptr, &e);
        // Bits 0, 1 and 4 set, so those patterns show dots.
        s.controller.patterns = 0b10011;
        e.attachGraphics();
        state.set(s);
        IRECT all(0, 0, 1000, 680);
        e.draws.calls.clear();
        e.g->Draw(&all);
        EXPECT_GT(count(e.draws.calls, IDrawCall::kFillRect) + count(e.draws.calls, IDrawCall::kRect), 0)
            << state.name;
        LICE_Blit(&sheet, e.g->GetDrawBitmap(), 0, kHeight * row++, 0, kTop, kWidth, kHeight, 1.0f,
                  LICE_BLIT_MODE_COPY);
    }
    ASSERT_TRUE(LICE_WritePNG("step-editor.png", &sheet, false));
}

} // namespace
