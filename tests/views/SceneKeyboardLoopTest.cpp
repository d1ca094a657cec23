// The scene strip, the chord keyboard and the loop bar over a real engine: clicks and drags
// change the engine's fields, drawing follows them, and the keyboard and loop bar stay race-free
// while another thread plays the chords or rebinds the bar.
#include "ViewsFixture.h"

#include "ChordMemory.h"
#include "EngineInstance.h"
#include "IKeyboardControl.h"
#include "ILoopSelectionControl.h"
#include "Looper.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "ProcessorListener.h"
#include "SceneView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Discards every note batch and start notice, so an engine can be built with no output behind it.
struct SilentListener : ProcessorListener {
    void processNotes(std::vector<NoteOutAction*>*, int) override {}
    void prosessorStarted(bool) override {}
};

// Owns a listener and an engine instance built over it. The listener is declared first, so it
// exists before the instance that takes its address and outlives it. The helpers reach key area 0
// and the chord memory that most tests read back.
struct Rig {
    SilentListener listener;
    EngineInstance instance{&listener};
    Engine& engine() { return instance.engine; }
    PatternEngine* area() { return instance.keyArea(0); }
    ChordMemory* chords() { return instance.engine.chordMemory; }
};

// Keeps only the recorded calls of one operation, in drawing order, so tests can index fills or
// outlines by the order the view drew them.
std::vector<RecordedCall> ofOp(const std::vector<RecordedCall>& calls, IDrawCall::EOp op) {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.call.op == op) out.push_back(c);
    return out;
}

// Compares all four edges exactly, so expected rectangles must match to the pixel.
bool sameRect(const IRECT& a, const IRECT& b) {
    return a.L == b.L && a.T == b.T && a.R == b.R && a.B == b.B;
}

// Exactly one button is pressed: the left one when left is true, otherwise the right. Option and
// control default to off.
IMouseMod mods(bool left, bool option = false, bool control = false) {
    IMouseMod m;
    m.L = left;
    m.R = !left;
    m.A = option;
    m.C = control;
    return m;
}

} // namespace

// Cases run in order on one view, so a click that misses keeps the size left by the previous case.
// The expected values put the active band at x 85 to 389: 84 keeps the 0 set by 85, and 390 keeps
// the 15 set by 389.
TEST(SceneView, ClickSetsTheSceneSizeInsideTheStripOnly) {
    Rig rig;
    ViewEditor e;
    SceneView view(&e.plug, IRECT(100, 10, 400, 40), 30471, nullptr, rig.engine().patternManager,
                   IChannelBlend::kBlendNone);
    const struct {
        int x, size;
    } cases[] = {{120, 1}, {85, 0}, {84, 0}, {372, 15}, {389, 15}, {390, 15}, {101, 0}, {138, 2}};
    // 84 and 390 change nothing: each case starts from the previous result.
    rig.area()->lastSceneStep = 7;
    for (const auto& c : cases) {
        view.OnMouseDown(c.x, 20, &e.left);
        EXPECT_EQ(rig.area()->lastSceneStep, c.size) << "x " << c.x;
    }
    // Starting from 9 shows that the two edge misses write nothing at all, rather than rewriting
    // the value already there.
    rig.area()->lastSceneStep = 9;
    view.OnMouseDown(84, 20, &e.left);
    view.OnMouseDown(390, 20, &e.left);
    EXPECT_EQ(rig.area()->lastSceneStep, 9);
    // With scene 1 shown, the same click at 120 goes to key area 1 and leaves area 0 at 9.
    view.setCurrentScene(1);
    view.OnMouseDown(120, 20, &e.left);
    EXPECT_EQ(rig.area()->lastSceneStep, 9) << "another key area shown";
    EXPECT_EQ(rig.instance.keyArea(1)->lastSceneStep, 1);
}

// In scene mode with playback stopped, the current-step highlight blinks with a 14-frame period.
// The strip and its end line are drawn on every frame. The 28 frames cover two full periods.
TEST(SceneView, HighlightBlinksWhileStoppedAndStripSpansTheSceneSize) {
    Rig rig;
    ViewEditor e;
    SceneView view(&e.plug, IRECT(100, 10, 400, 40), 30471, nullptr, rig.engine().patternManager,
                   IChannelBlend::kBlendNone);
    rig.area()->lastSceneStep = 5;
    rig.area()->currentSceneStep = 3;
    rig.area()->sceneMode = true;
    for (int frame = 0; frame < 28; ++frame) {
        const auto calls = e.drawn(&view);
        const auto fills = ofOp(calls, IDrawCall::kFillRect);
        // Frames 0–6 and 14–20 are lit, and frames 7–13 and 21–27 are dark.
        const bool lit = frame % 14 < 7;
        ASSERT_EQ(fills.size(), lit ? 2u : 1u) << frame;
        if (lit) {
            // The expected rectangles fit 18-pixel cells starting at x 102, so step 3 begins at
            // 102 + 3 × 18 = 156.
            EXPECT_TRUE(sameRect(fills[0].call.rect, IRECT(156, 12, 173, 25))) << frame;
        }
        // Size 5 spans six cells: 102 + 6 × 18 − 1 = 209.
        EXPECT_TRUE(sameRect(fills.back().call.rect, IRECT(102, 30, 209, 32))) << frame;
        const auto lines = ofOp(calls, IDrawCall::kVerticalLine);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(sameRect(lines[0].call.rect, IRECT(207, 30, 207, 31)));
    }
    // While playing, the highlight stays lit for a whole 14-frame period, so the blinking seen
    // above happens only while stopped.
    rig.area()->playing = true;
    for (int frame = 0; frame < 14; ++frame)
        EXPECT_EQ(ofOp(e.drawn(&view), IDrawCall::kFillRect).size(), 2u) << "running, frame " << frame;
    rig.area()->sceneMode = false;
    EXPECT_EQ(ofOp(e.drawn(&view), IDrawCall::kFillRect).size(), 1u);
    // Out-of-range engine values are limited before drawing.
    rig.area()->lastSceneStep = 40;
    EXPECT_TRUE(sameRect(ofOp(e.drawn(&view), IDrawCall::kFillRect)[0].call.rect, IRECT(102, 30, 389, 32)));
    // An active sequencer makes the view report dirty even after its dirty flag has been cleared.
    view.dirty = false;
    EXPECT_FALSE(view.IsDirty());
    view.sequencerActive = true;
    EXPECT_TRUE(view.IsDirty());
}

TEST(IKeyboardControl, KeysSwitchOnClicksAndTheBaseKeyFollowsTheStrip) {
    Rig rig;
    ViewEditor e;
    IKeyboardControl keys(&rig.engine(), &e.plug, IRECT(0, 0, 576, 40), nullptr, -1, IChannelBlend());
    ChordMemory* memory = rig.chords();
    memory->resetAll();
    // Keys are 16 pixels wide, so x 69 falls on key 4. y 10 is in the key band above the base-key
    // row.
    keys.OnMouseDown(69, 10, &e.left);
    EXPECT_TRUE(memory->isChordKeyEnabled(0, 4));
    keys.OnMouseDblClick(69, 10, &e.left);
    EXPECT_FALSE(memory->isChordKeyEnabled(0, 4));
    // y 35 is in the base-key row, and 195 / 16 gives base key 12.
    keys.OnMouseDown(195, 35, &e.left);
    EXPECT_EQ(memory->getChord(0)->getBaseKey(), 12);
    // Dragging along that row moves the base key with the pointer: 210 / 16 = 13.
    keys.OnMouseDrag(210, 35, 15, 0, &e.left);
    EXPECT_EQ(memory->getChord(0)->getBaseKey(), 13);
    // A drag back into the key band over key 4 neither toggles it nor moves the base key.
    keys.OnMouseDrag(70, 10, 0, 0, &e.left);
    EXPECT_FALSE(memory->isChordKeyEnabled(0, 4)) << "a drag switches no key";
    EXPECT_EQ(memory->getChord(0)->getBaseKey(), 13);
    // A ninth key is refused.
    for (int k = 0; k < 9; ++k)
        keys.OnMouseDown(16 * k + 3, 5, &e.left);
    // Key 4 was off before this loop, so the clicks at x 3, 19, …, 131 turn on keys 0 to 8 in
    // turn. Eight are accepted and key 8 is refused.
    EXPECT_TRUE(memory->isChordKeyEnabled(0, 7));
    EXPECT_FALSE(memory->isChordKeyEnabled(0, 8));
}

TEST(IKeyboardControl, SlotSelectorPicksTheShownSlot) {
    Rig rig;
    ViewEditor e;
    IKeyboardControl keys(&rig.engine(), &e.plug, IRECT(0, 0, 576, 40), nullptr, -1, IChannelBlend());
    // Wider than the selector's 0..15, to send the slots that do not exist.
    e.plug.GetParam(3)->InitInt("slot", 0, -1, 16);
    // Only a sender with the slot-selector kind is acted on, and the keyboard reads the slot from
    // that sender's parameter.
    ProbeControl selector(&e.plug, IRECT(0, 0, 10, 10), [](IGraphics*) {});
    selector.param = e.plug.GetParam(3);
    selector.kind = IKeyboardControl::kSlotSelectorKind;
    // The mouse path and the controlDirty path give the same result. A value outside 0..15 is
    // still shown, but the memory's current slot keeps the last valid value, 15.
    const struct {
        double value;
        int shown, current;
        bool viaMouse;
    } cases[] = {
        {5, 5, 5, false}, {9, 9, 9, true}, {15, 15, 15, false}, {-1, -1, 15, false}, {16, 16, 15, true}};
    for (const auto& c : cases) {
        selector.param->SetLimited(c.value);
        if (c.viaMouse)
            keys.mouseEvent(&selector, 0, 0, kMouseDown, &e.left);
        else
            keys.controlDirty(&selector);
        EXPECT_EQ(keys.shownSlot, c.shown) << c.value;
        EXPECT_EQ(rig.chords()->getCurrentSlot(), c.current) << c.value;
    }
    // A slot that does not exist shows nothing and takes no clicks.
    keys.OnMouseDown(69, 10, &e.left);
    for (int s = 0; s < 16; ++s)
        EXPECT_FALSE(rig.chords()->isChordKeyEnabled(s, 4));
    EXPECT_TRUE(e.drawn(&keys).empty());
    // Kind 3 with value 2 must leave the shown slot at 16.
    selector.kind = 3;
    selector.param->SetLimited(2);
    keys.mouseEvent(&selector, 0, 0, kMouseDown, &e.left);
    EXPECT_EQ(keys.shownSlot, 16) << "another sender's kind changes no slot";
}

TEST(IKeyboardControl, DrawsTheChordAndTheBaseKeyMarker) {
    Rig rig;
    ViewEditor e;
    e.g->SetResourceDir(QUILO_CODED_RESOURCE_DIR);
    // The marker bitmap is loaded with two frames, and the draw below uses frame 2.
    IBitmap marker = e.g->LoadIBitmap(144, "basenoteled_16x8.png", 2);
    IKeyboardControl keys(&rig.engine(), &e.plug, IRECT(0, 0, 576, 40), &marker, -1, IChannelBlend());
    ChordMemory* memory = rig.chords();
    memory->resetSlot(0);
    for (int k : {0, 4, 7})
        memory->enableKeyInChord(0, k, true);
    memory->setChordBaseKey(0, 12);
    const auto calls = e.drawn(&keys);
    const auto frames = ofOp(calls, IDrawCall::kBitmapFrame);
    ASSERT_EQ(frames.size(), 1u);
    // Base key 12 puts the marker at x 12 × 16 = 192, in the row below the keys.
    EXPECT_TRUE(sameRect(frames[0].call.rect, IRECT(192, 32, 208, 38)));
    EXPECT_EQ(frames[0].call.frame, 2);
    const auto fills = ofOp(calls, IDrawCall::kFillRect);
    const auto outlines = ofOp(calls, IDrawCall::kRect);
    ASSERT_EQ(fills.size(), 3u);
    ASSERT_EQ(outlines.size(), 3u);
    // These are keys 0, 4 and 7 times 16 pixels. Each key is filled translucently and outlined
    // with the same rectangle.
    const int lefts[] = {0, 64, 112};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameRect(fills[i].call.rect, IRECT(lefts[i], 0, lefts[i] + 16, 31))) << i;
        EXPECT_TRUE(sameRect(outlines[i].call.rect, fills[i].call.rect)) << i;
        EXPECT_EQ(fills[i].call.color.A, 215);
        EXPECT_EQ(outlines[i].call.color.R, 0);
    }
    // Keys and base keys beyond the keyboard show nothing.
    memory->resetSlot(0);
    memory->enableKeyInChord(0, 40, true);
    memory->setChordBaseKey(0, 60);
    EXPECT_TRUE(e.drawn(&keys).empty());
}

namespace {

// The constructor body runs after every member exists, so bound and linked can be bound even
// though they are declared after bar. e must stay declared before bar, because bar's initializer
// takes e.plug. On the 768-pixel bar each of the 32 steps is 24 pixels wide.
struct LoopRig {
    LoopRig() : bar(&e.plug, IRECT(0, 0, 768, 15), nullptr, nullptr, -1, IChannelBlend()) {
        bound.setRange(4, 8);
        bar.setLooper(&bound);
        // The list is cleared first, so the bar holds exactly the two linked loopers, each
        // spanning all 32 steps.
        bar.resetOtherPatternLoopers();
        for (Looper& l : linked) {
            l.setRange(0, 32);
            bar.addOtherPatternLooper(&l);
        }
    }
    ViewEditor e;
    ILoopSelectionControl bar;
    Looper bound{32};
    Looper linked[2] = {Looper(32), Looper(32)};
};

void expectLooper(const Looper& l, int start, int current, int end, int steps, const char* what) {
    EXPECT_EQ(l.getStart(), start) << what;
    EXPECT_EQ(l.getCurrent(), current) << what;
    EXPECT_EQ(l.getEnd(), end) << what;
    EXPECT_EQ(l.getSteps(), steps) << what;
}

} // namespace

TEST(ILoopSelectionControl, BindingGivesTheSelectionAndBoxes) {
    LoopRig r;
    const auto b = r.bar.binding();
    EXPECT_EQ(b.selectionStart, 4);
    // The looper's end is one past the last step, so range 4 to 8 reports selection end 7.
    EXPECT_EQ(b.selectionEnd, 7);
    // At 24 pixels per step, the start box sits at 4 × 24 = 96 and the end box covers step 7, from
    // 168 to 192.
    EXPECT_TRUE(sameRect(r.bar.getStartBox(), IRECT(96, 0, 119, 15)));
    EXPECT_TRUE(sameRect(r.bar.getEndBox(), IRECT(168, 0, 192, 15)));
    // Adding past the limit is dropped, so 32 adds still give the maximum count.
    for (int i = 0; i < 30; ++i)
        r.bar.addOtherPatternLooper(&r.bound);
    EXPECT_EQ(r.bar.binding().otherCount, ILoopSelectionControl::kMaxOtherLoopers);
}

TEST(ILoopSelectionControl, DragsMoveTheLoopAsThePointerSays) {
    // Each case: press (x, button, option), then drags to the given x; the bound looper after.
    const struct {
        const char* what;
        int press;
        bool left, option;
        std::vector<int> drags;
        // In these cases current follows start when the start moves, and otherwise stays 0.
        int start, current, end, steps;
    } cases[] = {
        {"option +2", 100, true, true, {150}, 6, 6, 10, 4},
        {"option +4 is refused", 100, true, true, {200}, 4, 0, 8, 4},
        {"option past the left edge", 100, true, true, {-30}, 4, 0, 8, 4},
        {"end past 31", 170, true, false, {800}, 4, 0, 32, 28},
        {"end below the start grabs the start", 170, true, false, {40, 40}, 1, 1, 8, 7},
        {"start onto the end and beyond", 100, true, false, {230, 230}, 4, 0, 10, 6},
        {"start onto the end's step", 100, true, false, {170}, 7, 7, 8, 1},
        {"start left of the bar", 100, true, false, {-30}, 0, 0, 8, 8},
        {"left click between", 130, true, false, {}, 5, 5, 8, 3},
        {"right click between", 130, false, false, {}, 4, 0, 6, 2},
        {"click left of the start", 10, true, false, {}, 0, 0, 8, 8},
        {"click right of the end", 300, true, false, {}, 4, 0, 13, 9},
    };
    // Each case builds a fresh rig, so no case depends on another. Pointer x maps to step x / 24:
    // 130 is step 5, so a left click sets start 5, while a right click sets end 6. 300 is step 12,
    // giving end 13.
    for (const auto& c : cases) {
        LoopRig r;
        IMouseMod m = mods(c.left, c.option);
        r.bar.OnMouseDown(c.press, 5, &m);
        for (int x : c.drags)
            r.bar.OnMouseDrag(x, 5, 0, 0, &m);
        // Mouse-up must clear the grab whatever was pressed.
        r.bar.OnMouseUp(0, 5, &m);
        expectLooper(r.bound, c.start, c.current, c.end, c.steps, c.what);
        const auto b = r.bar.binding();
        EXPECT_EQ(b.selectionStart, c.start) << c.what;
        // The binding reports the last included step, which is one below the looper's end.
        EXPECT_EQ(b.selectionEnd, c.end - 1) << c.what;
        // Without control held, the linked loopers keep their full range.
        expectLooper(r.linked[0], 0, 0, 32, 32, c.what);
        EXPECT_EQ(r.bar.grabbed, ILoopSelectionControl::kGrabNone);
    }
}

// With control held, every change to the bound looper is copied to both linked loopers. Adding
// option partway through the same drag leaves all three at start 7, end 9.
TEST(ILoopSelectionControl, ControlWritesTheLinkedLoopers) {
    LoopRig r;
    IMouseMod m = mods(true, false, true);
    r.bar.OnMouseDown(100, 5, &m);
    r.bar.OnMouseDrag(150, 5, 0, 0, &m);
    IMouseMod both = mods(true, true, true);
    r.bar.OnMouseDrag(170, 5, 0, 0, &both);
    for (const Looper* l : {&r.bound, &r.linked[0], &r.linked[1]})
        expectLooper(*l, 7, 7, 9, 2, "control, then control and option");
}

TEST(ILoopSelectionControl, UnboundBarIgnoresTheMouseAndStillDraws) {
    ViewEditor e;
    ILoopSelectionControl bar(&e.plug, IRECT(0, 0, 792, 15), nullptr, nullptr, -1, IChannelBlend());
    // With no looper bound, the press takes no grab.
    bar.OnMouseDown(100, 5, &e.left);
    EXPECT_EQ(bar.grabbed, ILoopSelectionControl::kGrabNone);
    const auto fills = ofOp(e.drawn(&bar), IDrawCall::kFillRect);
    ASSERT_EQ(fills.size(), 2u);
    // The two box fills sit at the left edge and at the right end of the bar.
    EXPECT_TRUE(sameRect(fills[0].call.rect, IRECT(0, 0, 23, 15)));
    EXPECT_TRUE(sameRect(fills[1].call.rect, IRECT(768, 0, 792, 15)));
}

TEST(ILoopSelectionControl, RebindingWhileTheUserDragsKeepsEveryRangeValid) {
    ViewEditor e;
    ILoopSelectionControl bar(&e.plug, IRECT(0, 0, 768, 15), nullptr, nullptr, -1, IChannelBlend());
    std::vector<Looper> loopers(17, Looper(32));
    std::atomic<bool> done{false};
    std::atomic<bool> broken{false};
    // A range counts as valid only if it is non-empty and lies within the 32 steps.
    auto valid = [](const Looper& l) {
        const int s = l.getStart(), en = l.getEnd();
        return 0 <= s && s < en && en <= 32;
    };
    // Each pass binds a different looper and links the other 16. Over time every looper is bound
    // and also linked while the drags below write through the bar.
    std::thread rebinder([&] {
        for (int i = 0; !done.load(); ++i) {
            bar.resetOtherPatternLoopers();
            bar.setLooper(&loopers[static_cast<size_t>(i % 17)]);
            bar.resetOtherPatternLoopers();
            for (int k = 1; k < 17; ++k)
                bar.addOtherPatternLooper(&loopers[static_cast<size_t>((i + k) % 17)]);
            for (const Looper& l : loopers)
                if (!valid(l)) broken = true;
        }
    });
    // Control makes each drag write the linked loopers as well as the bound one.
    IMouseMod m = mods(true, false, true);
    for (int round = 0; round < 300; ++round) {
        // Odd rounds press at 700 and sweep leftward, and even rounds press at 10 and sweep
        // rightward, in 37-pixel steps.
        bar.OnMouseDown(round % 2 ? 700 : 10, 5, &m);
        for (int x = 0; x < 768; x += 37)
            bar.OnMouseDrag(round % 2 ? 767 - x : x, 5, 0, 0, &m);
        bar.OnMouseUp(0, 5, &m);
        e.drawn(&bar);
    }
    // The flag is raised only after all rounds finish, and the join comes before broken is read.
    done = true;
    rebinder.join();
    EXPECT_FALSE(broken.load());
    for (const Looper& l : loopers)
        EXPECT_TRUE(valid(l));
}

TEST(IKeyboardControl, ClicksWhileTheAudioThreadSpreadsTheSameChord) {
    Rig rig;
    ViewEditor e;
    IKeyboardControl keys(&rig.engine(), &e.plug, IRECT(0, 0, 576, 40), nullptr, -1, IChannelBlend());
    ChordMemory* memory = rig.chords();
    std::atomic<bool> done{false};
    std::atomic<int> overfull{0};
    std::thread audio([&] {
        while (!done.load()) {
            // The result may be null; only a non-null spread is counted. More than eight notes
            // would break the eight-key limit.
            NoteList* spread = memory->expandChord(0, 60, 100);
            if (spread && spread->getCount() > 8) ++overfull;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        // Clicks toggle keys 0 to 11 of the slot being spread.
        keys.OnMouseDown(16 * (round % 12) + 3, 5, &e.left);
        // These drags move the base key and sometimes pass the keyboard's right edge: 16 × 35 +
        // 400 = 960.
        keys.OnMouseDrag(16 * (round % 36) + 200 * (round % 3), 35, 0, 0, &e.left);
        e.drawn(&keys);
    }
    done = true;
    audio.join();
    EXPECT_EQ(overfull.load(), 0);
}

// A restore replaces every chord as the state chunk does (reset all, then base key and keys one
// by one) while the editor draws the keyboard: each frame shows a chord on its way to one of the
// two restored chords, never keys of both.
TEST(IKeyboardControl, DrawsWhileAnotherThreadRestoresTheChords) {
    Rig rig;
    ViewEditor e;
    e.g->SetResourceDir(QUILO_CODED_RESOURCE_DIR);
    IBitmap marker = e.g->LoadIBitmap(144, "basenoteled_16x8.png", 2);
    IKeyboardControl keys(&rig.engine(), &e.plug, IRECT(0, 0, 576, 40), &marker, -1, IChannelBlend());
    ChordMemory* memory = rig.chords();
    // The second chord fills the eight-key limit. Key 1 is in neither chord, so it must never read
    // as enabled.
    const std::vector<int> chords[2] = {{0, 4, 7}, {2, 5, 9, 11, 14, 17, 21, 23}};
    std::atomic<bool> done{false};
    std::thread restorer([&] {
        for (int round = 0; !done.load(); ++round) {
            memory->resetAll();
            // The base key alternates between 12 and 13 together with the chord.
            memory->setChordBaseKey(0, 12 + round % 2);
            for (int key : chords[round % 2])
                memory->enableKeyInChord(0, key, true);
        }
    });
    // Counts frames whose filled keys fit neither chord. An empty frame fits both. The base marker
    // is a bitmap frame, not a fill, so it never enters the check.
    int mixed = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        bool inChord[2] = {true, true};
        for (const RecordedCall& fill : ofOp(e.drawn(&keys), IDrawCall::kFillRect)) {
            // A fill's left edge divided by 16 gives its key.
            const int key = fill.call.rect.L / 16;
            for (int c = 0; c < 2; ++c)
                inChord[c] &= std::find(chords[c].begin(), chords[c].end(), key) != chords[c].end();
        }
        if (!inChord[0] && !inChord[1]) ++mixed;
        EXPECT_FALSE(memory->isChordKeyEnabled(0, 1));
    }
    done = true;
    restorer.join();
    EXPECT_EQ(mixed, 0);
}

TEST(SceneKeyboardLoop, PictureOnTheProductBackground) {
    // kProductIds is added to each resource number loaded below.
    constexpr int kProductIds = 3000;
    constexpr int kWidth = 820, kHeight = 190;
    Rig rig;
    ViewEditor e(kWidth, kHeight);
    e.g->SetResourceDir(QUILO_RESOURCE_DIR);
    e.g->AttachBackground(kProductIds + 101, "background.png");
    IBitmap marker = e.g->LoadIBitmap(kProductIds + 144, "basenoteled_16x8.png", 2);
    IBitmap loopStart = e.g->LoadIBitmap(kProductIds + 141, "ptnviewloopstart_24x15.png", 1);
    IBitmap loopEnd = e.g->LoadIBitmap(kProductIds + 142, "ptnviewloopend_24x15.png", 1);
    auto* bar = e.attach(new ILoopSelectionControl(&e.plug, IRECT(262, 60, 1030, 75), &loopStart, &loopEnd,
                                                   -1, IChannelBlend()));
    auto* scenes = e.attach(new SceneView(&e.plug, IRECT(262, 80, 562, 110), 30471, nullptr,
                                          rig.engine().patternManager, IChannelBlend::kBlendNone));
    auto* keys = e.attach(
        new IKeyboardControl(&rig.engine(), &e.plug, IRECT(20, 130, 596, 170), &marker, -1, IChannelBlend()));
    Looper looper(32);
    looper.setRange(4, 8);
    bar->setLooper(&looper);
    rig.area()->lastSceneStep = 5;
    rig.area()->currentSceneStep = 3;
    rig.area()->sceneMode = true;
    ChordMemory* memory = rig.chords();
    memory->resetSlot(0);
    for (int k : {0, 4, 7})
        memory->enableKeyInChord(0, k, true);
    memory->setChordBaseKey(0, 12);
    e.attachGraphics();
    IRECT all(0, 0, kWidth, kHeight);
    // The calls are cleared so that only this full draw is counted.
    e.draws.calls.clear();
    e.g->Draw(&all);
    // Three outlines, the same count the keyboard drew alone for keys 0, 4 and 7, so the bar and
    // the scene strip add no outlines here.
    EXPECT_EQ(ofOp(e.draws.calls, IDrawCall::kRect).size(), 3u);
    EXPECT_FALSE(ofOp(e.draws.calls, IDrawCall::kVerticalLine).empty());
    // After this one full draw, the scene view's blink counter reads 1.
    EXPECT_EQ(scenes->blinkCounter, 1);
    (void)keys;
    // The test fails if the rendered picture cannot be written as a PNG.
    ASSERT_TRUE(LICE_WritePNG("scene-keyboard-loop.png", e.g->GetDrawBitmap(), false));
}
