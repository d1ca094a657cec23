/*
 * Drives the Linux editor surface through its public mouse, key, drawing, timer, menu and
 * host-value entry points. Each test checks a shared log that recording controls, observers and
 * the plug-in all append to, so the order of entries shows which control each event reached and in
 * what sequence. Controls are attached before the surface is handed to the plug-in with
 * AttachGraphics. Most tests then open a headless view, so that menus, text entry, message boxes
 * and presented screen areas can be scripted and read back. Mouse capture and mouse-over are read
 * back as control indices, with -1 meaning none.
 */
#include "EditorFixture.h"
#include "IParam.h"
#include "lice/lice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A surface that lets a test put a control first and set a key catcher.
class OpenGraphics : public IGraphicsLinux {
public:
    using IGraphicsLinux::IGraphicsLinux;
    using IGraphicsLinux::InsertControl;
    // Setting the catcher directly lets the key test route keys to it; the destructor test shows
    // the surface deletes whatever is stored here.
    void SetKeyCatcher(IControl* c) { keyCatcher = c; }
};

// Background (0, 0, 400, 300); A at index 1, (10, 10, 50, 50), on parameter 12; B at index 2,
// (30, 30, 70, 70), without parameter.
struct SurfaceFixture : ::testing::Test {
    // All three controls are attached before AttachGraphics, which the death test shows is
    // required, and the view is opened last so drawing and menus have a window.
    SurfaceFixture() {
        // Parameter 12 gets a real 0 to 1 range so A's gestures and text prompt have something to
        // act on; its step of 0.01 is why the prompt test expects "0.50".
        plug.GetParam(12)->InitDouble("a", 0.5, 0.0, 1.0, 0.01);
        g = new OpenGraphics(&plug, 400, 300, 30);
        bg = new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300));
        a = new RecordingControl(&plug, "A", IRECT(10, 10, 50, 50), 12);
        b = new RecordingControl(&plug, "B", IRECT(30, 30, 70, 70));
        g->AttachControl(bg);
        g->AttachControl(a);
        g->AttachControl(b);
        plug.AttachGraphics(g);
        view = openHeadless(g);
    }

    EditorPlug plug;
    OpenGraphics* g;
    RecordingControl *bg, *a, *b;
    HeadlessView* view;
    IMouseMod mod{true, false};
};

TEST_F(SurfaceFixture, MouseGesturesReachTheTopControlAndFrameTheHostGesture) {
    struct Step {
        const char* what;
        int x, y;
        Log expected;
        int capture;
    };
    // Each step gives the expected log and the capture index afterwards. The click at (40, 40)
    // lies in both A and B, and B wins because it is attached later. A drag to the point already
    // reached logs nothing. Drag deltas are measured from the previous drag: from (15, 15) to (20,
    // 18) gives 5, 3, and from there to (18, 18) gives -2, 0. The up at (100, 100) is outside A,
    // yet it still reaches the captured A and ends gesture 12. A drag with nothing captured logs
    // nothing.
    const Step steps[] = {
        {"down", 40, 40, {"B down 40 40"}, 2},
        {"up", 40, 40, {"B up 40 40"}, -1},
        {"down", 15, 15, {"A down 15 15", "begin 12"}, 1},
        {"drag", 15, 15, {}, 1},
        {"drag", 20, 18, {"A drag 20 18 5 3"}, 1},
        {"drag", 18, 18, {"A drag 18 18 -2 0"}, 1},
        {"up", 100, 100, {"A up 100 100", "end 12"}, -1},
        {"drag", 20, 20, {}, -1},
        {"down", 200, 200, {"bg down 200 200"}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.what) + " " + str(s.x) + " " + str(s.y));
        // The log is cleared per step so each expectation covers only that step's events.
        plug.log.clear();
        if (!strcmp(s.what, "down")) g->OnMouseDown(s.x, s.y, &mod);
        if (!strcmp(s.what, "up")) g->OnMouseUp(s.x, s.y, &mod);
        if (!strcmp(s.what, "drag")) g->OnMouseDrag(s.x, s.y, &mod);
        EXPECT_EQ(plug.log, s.expected);
        EXPECT_EQ(g->GetMouseCapture(), s.capture);
    }
}

TEST_F(SurfaceFixture, HiddenAndGrayedControlsAreNotHit) {
    // Pass 0 hides B; pass 1 shows B again but grays it out. In both passes the click at (40, 40)
    // must fall through to A underneath.
    for (int pass = 0; pass < 2; ++pass) {
        plug.log.clear();
        if (pass == 0) b->Hide(true);
        if (pass == 1) {
            b->Hide(false);
            b->GrayOut(true);
        }
        g->OnMouseDown(40, 40, &mod);
        EXPECT_EQ(plug.log, (Log{"A down 40 40", "begin 12"})) << pass;
    }
}

// When the mouse-down opens a menu, the host gesture is begun and ended within the same call, and
// no capture remains for a later mouse-up.
TEST_F(SurfaceFixture, AMouseDownThatShowedAMenuEndsTheHostGestureAtOnce) {
    a->showsMenu = true;
    view->chooser = PickItem{0};
    g->OnMouseDown(15, 15, &mod);
    EXPECT_EQ(plug.log, (Log{"A down 15 15", "begin 12", "end 12"}));
    EXPECT_EQ(g->GetMouseCapture(), -1);
}

TEST_F(SurfaceFixture, AModalControlTakesEveryMouseDownAndLeavesTheCaptureAlone) {
    // With control 2 modal, a mouse-down far outside B still goes to B, but it sets no capture;
    // the following drag therefore reaches nobody.
    plug.modal = 2;
    g->OnMouseDown(200, 200, &mod);
    EXPECT_EQ(plug.log, (Log{"B down 200 200"}));
    EXPECT_EQ(g->GetMouseCapture(), -1);
    plug.log.clear();
    g->OnMouseDrag(210, 210, &mod);
    EXPECT_TRUE(plug.log.empty());
    // Nothing is captured here, so the up at (15, 15) goes to A by hit testing and still logs the
    // end of gesture 12.
    g->OnMouseUp(15, 15, &mod);
    EXPECT_EQ(plug.log, (Log{"A up 15 15", "end 12"}));

    // An index the list does not have counts as none.
    for (int modal : {3, 1000}) {
        plug.log.clear();
        plug.modal = modal;
        g->OnMouseDown(15, 15, &mod);
        EXPECT_EQ(plug.log, (Log{"A down 15 15", "begin 12"}));
        EXPECT_EQ(g->GetMouseCapture(), 1);
    }
}

TEST_F(SurfaceFixture, DoubleClicksAndWheel) {
    plug.log.clear();
    // A does not treat a double click as a mouse-down: the call returns false and captures
    // nothing.
    EXPECT_FALSE(g->OnMouseDblClick(15, 15, &mod));
    EXPECT_EQ(plug.log, (Log{"A dbl 15 15"}));
    EXPECT_EQ(g->GetMouseCapture(), -1);
    b->dblAsMouseDown = true;
    plug.log.clear();
    // With dblAsMouseDown set, B's double click acts as a mouse-down: the call returns true and B
    // at index 2 is captured.
    EXPECT_TRUE(g->OnMouseDblClick(40, 40, &mod));
    EXPECT_EQ(plug.log, (Log{"B down 40 40"}));
    EXPECT_EQ(g->GetMouseCapture(), 2);
    // The wheel goes to the captured control wherever the mouse is, else to the hit one.
    plug.log.clear();
    // B is captured, so this wheel event at A's position reaches B. The up then releases the
    // capture, and the next wheel goes to A by hit testing.
    g->OnMouseWheel(15, 15, &mod, 2);
    g->OnMouseUp(15, 15, &mod);
    g->OnMouseWheel(15, 15, &mod, -1);
    EXPECT_EQ(plug.log, (Log{"B wheel 15 15 2", "B up 15 15", "A wheel 15 15 -1"}));
}

TEST_F(SurfaceFixture, MouseOverTellsTheNewControlBeforeTheOldOne) {
    // Mouse-over events are ignored until HandleMouseOver(true): the call returns false and
    // nothing is logged.
    EXPECT_FALSE(g->OnMouseOver(15, 15, &mod));
    EXPECT_TRUE(plug.log.empty());
    g->HandleMouseOver(true);
    EXPECT_TRUE(g->OnMouseOver(15, 15, &mod));
    EXPECT_TRUE(g->OnMouseOver(40, 40, &mod));
    b->GrayOut(true);
    // With B grayed, (41, 41) hits A, so A's over is logged before B's out. Setting hitWhenGrayed
    // makes B hittable again at (42, 42).
    EXPECT_TRUE(g->OnMouseOver(41, 41, &mod));
    b->hitWhenGrayed = true;
    EXPECT_TRUE(g->OnMouseOver(42, 42, &mod));
    // (500, 500) is off the surface and logs nothing; the mouse-over index stays at B (2) rather
    // than returning to -1.
    EXPECT_TRUE(g->OnMouseOver(500, 500, &mod));
    EXPECT_EQ(plug.log, (Log{"A over 15 15", "B over 40 40", "A out", "A over 41 41", "B out", "B over 42 42",
                             "A out"}));
    EXPECT_EQ(g->GetMouseOver(), 2);
}

TEST_F(SurfaceFixture, ThePlugInSeesEveryKeyFirstAndTheBackgroundNone) {
    struct Case {
        const char* name;
        bool plugAnswer, controlAnswer;
        int x, y;
        bool result;
        Log expected;
    };
    // The plug-in is asked first for every key, and the control under the mouse is still asked
    // even when the plug-in took the key. The result is true when either of them answers true. At
    // (200, 200) only the background is under the mouse, and it is never asked even though it
    // would answer true, so only the plug-in's answer counts.
    const Case cases[] = {
        {"plug-in takes it, A still gets it", true, false, 15, 15, true, {"plug key 15", "A key 15 15 15"}},
        {"A takes it", false, true, 15, 15, true, {"plug key 15", "A key 15 15 15"}},
        {"nobody takes it", false, false, 15, 15, false, {"plug key 15", "A key 15 15 15"}},
        {"over the background", false, true, 200, 200, false, {"plug key 15"}},
        {"plug-in over the background", true, true, 200, 200, true, {"plug key 15"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        plug.log.clear();
        plug.keyAnswer = k.plugAnswer;
        a->keyAnswer = k.controlAnswer;
        bg->keyAnswer = true;
        EXPECT_EQ(g->OnKeyDown(k.x, k.y, 15), k.result);
        EXPECT_EQ(plug.log, k.expected);
    }
    // With a key catcher set, a key over the background goes to the catcher after the plug-in,
    // using the mouse position.
    auto* catcher = new RecordingControl(&plug, "catcher", IRECT());
    catcher->keyAnswer = true;
    g->SetKeyCatcher(catcher);
    plug.log.clear();
    EXPECT_TRUE(g->OnKeyDown(200, 200, 16));
    EXPECT_EQ(plug.log, (Log{"plug key 16", "catcher key 200 200 16"}));
}

// Every control clean, then the log cleared.
void settle(IGraphics* g, EditorPlug& plug) {
    // Clears the dirty and changed flags of every control so that a later IsDirty reflects only
    // what the test itself changes.
    for (int i = 0; i < g->GetNControls(); ++i) {
        g->GetControl(i)->SetClean();
        g->GetControl(i)->SetClean();
        g->GetControl(i)->changed = false;
    }
    plug.log.clear();
}

TEST(Surface, TheDirtyWalkUnitesDirtyRectanglesAndTellsObserversOnce) {
    EditorPlug plug;
    IGraphicsLinux* g = makeEditor(plug);
    auto* bg = new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300));
    auto* first = new RecordingControl(&plug, "1", IRECT(10, 10, 20, 20));
    auto* second = new RecordingControl(&plug, "2", IRECT(100, 50, 120, 60));
    for (IControl* c :
         {static_cast<IControl*>(bg), static_cast<IControl*>(first), static_cast<IControl*>(second)})
        g->AttachControl(c);
    plug.AttachGraphics(g);
    RecordingObserver o1(&plug.log, "o1"), o2(&plug.log, "o2");
    second->RegisterObserver(&o1);
    second->RegisterObserver(&o2);

    settle(g, plug);
    IRECT r;
    EXPECT_FALSE(g->IsDirty(&r));
    // A dirty background alone does not make the surface dirty, and the rectangle passed in is
    // left as it was.
    bg->SetDirty(false);
    EXPECT_FALSE(g->IsDirty(&r));
    EXPECT_EQ(r, IRECT());

    first->SetDirty(false);
    // First is dirty but marked unchanged, so it widens the rectangle but tells no observer;
    // second is dirty and changed, so its two observers are told.
    first->changed = false;
    second->SetDirty(false);
    // The union of (10, 10, 20, 20) and (100, 50, 120, 60) is (10, 10, 120, 60). The log is not
    // cleared between the two walks, so the observers are told only on the first walk, while the
    // rectangle is reported both times.
    for (int walk = 0; walk < 2; ++walk) {
        r = IRECT();
        EXPECT_TRUE(g->IsDirty(&r));
        EXPECT_EQ(r, IRECT(10, 10, 120, 60));
        EXPECT_EQ(plug.log, (Log{"o1 dirty 2", "o2 dirty 2"})) << walk;
    }
}

TEST(Surface, TheUnionTakesInTheLearnSlotsNegativeRectangle) {
    EditorPlug plug;
    IGraphicsLinux* g = makeEditor(plug);
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    g->AttachControl(new RecordingControl(&plug, "learn", IRECT(-1, -1, -1, -1)));
    g->AttachControl(new RecordingControl(&plug, "2", IRECT(100, 50, 120, 60)));
    g->AttachControl(new RecordingControl(&plug, "empty", IRECT()));
    plug.AttachGraphics(g);
    IRECT r;
    // Freshly attached controls count as dirty. The union excludes the background, yet it includes
    // the learn slot's negative corner, giving (-1, -1) to (120, 60).
    EXPECT_TRUE(g->IsDirty(&r));
    EXPECT_EQ(r, IRECT(-1, -1, 120, 60));
}

TEST(Surface, AnEditorWithOnlyTheBackgroundIsNeverDirty) {
    EditorPlug plug;
    IGraphicsLinux* g = makeEditor(plug);
    IRECT r;
    // With no controls attached, the surface is not dirty, yet Draw still returns true.
    EXPECT_FALSE(g->IsDirty(&r));
    EXPECT_TRUE(g->Draw(&r));
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    plug.AttachGraphics(g);
    EXPECT_FALSE(g->IsDirty(&r));
}

TEST(Surface, StrictDrawingDrawsWhatMeetsTheRectangleAndCleansEverything) {
    EditorPlug plug;
    IGraphicsLinux* g = makeEditor(plug);
    struct Case {
        const char* name;
        IRECT rect;
        bool drawn;
    };
    // Drawing is clipped to (0, 0, 50, 50). A control whose left or top edge lies on 50 still
    // counts as meeting it. A control whose bottom edge lies on 0 does not, and neither does one
    // starting at 60. Hidden and empty controls are never drawn.
    const Case cases[] = {
        {"touching the right edge", IRECT(50, 10, 60, 20), true},
        {"touching the bottom edge", IRECT(10, 50, 20, 60), true},
        {"across the left edge, touching the bottom", IRECT(-10, 50, 10, 60), true},
        {"past the right edge", IRECT(60, 10, 70, 20), false},
        {"touching the top edge from above", IRECT(10, -10, 20, 0), false},
        {"inside but hidden", IRECT(10, 10, 20, 20), false},
        {"empty", IRECT(), false},
    };
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    for (const Case& k : cases) {
        auto* c = new RecordingControl(&plug, k.name, k.rect);
        if (!strcmp(k.name, "inside but hidden")) c->hidden = true;
        g->AttachControl(c);
    }
    plug.AttachGraphics(g);
    HeadlessView* view = openHeadless(g);
    IRECT r(0, 0, 50, 50);
    EXPECT_TRUE(g->Draw(&r));
    Log expected{"bg draw"};
    for (const Case& k : cases)
        if (k.drawn) expected.push_back(std::string(k.name) + " draw");
    EXPECT_EQ(plug.log, expected);
    // Every control after the background must end clean and without a pending redraw, whether or
    // not it was drawn.
    for (int i = 1; i < g->GetNControls(); ++i) {
        EXPECT_FALSE(g->GetControl(i)->dirty) << i;
        EXPECT_FALSE(g->GetControl(i)->redraw) << i;
    }
    // The background is drawn every time but never cleaned.
    EXPECT_TRUE(g->GetControl(0)->dirty);
    EXPECT_EQ(g->GetDrawRect(), r);
    ASSERT_EQ(view->presented.size(), 1u);
    // FromView converts the presented area back, using the 300-pixel height to flip the
    // bottom-left origin; the result must equal the drawn rectangle exactly.
    EXPECT_EQ(IGraphicsLinux::FromView(view->presented[0], 300), r) << "exactly the pixels drawn";
}

TEST(Surface, ATickPresentsTheChangedControlTwiceThenNothing) {
    EditorPlug plug;
    plug.GetParam(3)->InitDouble("p", 0.5, 0.0, 1.0, 0.01);
    IGraphicsLinux* g = makeEditor(plug, 400, 300);
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    g->AttachControl(new RecordingControl(&plug, "1", IRECT(10, 10, 20, 20), 1));
    g->AttachControl(new RecordingControl(&plug, "2", IRECT(100, 50, 120, 60), 3));
    plug.AttachGraphics(g);
    // This sets the control on parameter 3 to the value it already holds, before the view exists.
    g->SetParameterFromPlug(3, 0.5, true);
    // Closed, the editor draws nothing.
    g->OnTimer();
    EXPECT_EQ(plug.log, Log{});
    HeadlessView* view = openHeadless(g);
    // The two ticks after opening flush whatever is pending. settle and clearing the presented
    // list then start the counted part of the test from nothing.
    g->OnTimer();
    g->OnTimer();
    settle(g, plug);
    view->presented.clear();

    // A changed value must be presented on exactly two of the three ticks. The area is x 100,
    // width 20, height 10, and y 300 - 60 = 240 because the view counts rows from the bottom. The
    // background is drawn again before the control on each present.
    g->SetParameterFromPlug(3, 0.7, true);
    for (int tick = 0; tick < 3; ++tick)
        g->OnTimer();
    // The control's own pixels, not one column or row beyond (view origin bottom-left).
    ASSERT_EQ(view->presented.size(), 2u);
    for (const ViewArea& v : view->presented) {
        EXPECT_EQ(v.x, 100);
        EXPECT_EQ(v.y, 300 - 60);
        EXPECT_EQ(v.w, 20);
        EXPECT_EQ(v.h, 10);
    }
    EXPECT_EQ(g->GetDrawRect(), IRECT(100, 50, 120, 60));
    EXPECT_EQ(plug.log, (Log{"bg draw", "2 draw", "bg draw", "2 draw"}));
}

TEST(Surface, HostValuesAreCheckedAndLimitedBeforeAnyControlSeesThem) {
    // Parameter 8 is the index the "outside" control uses; no case below ever updates that
    // control.
    EditorPlug plug(8);
    plug.GetParam(2)->InitInt("int", 5, 0, 10);
    IGraphicsLinux* g = makeEditor(plug);
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    auto* first = new RecordingControl(&plug, "first", IRECT(0, 0, 10, 10), 2);
    auto* other = new RecordingControl(&plug, "other", IRECT(0, 0, 10, 10), 1);
    auto* second = new RecordingControl(&plug, "second", IRECT(0, 0, 10, 10), 2);
    auto* outside = new RecordingControl(&plug, "outside", IRECT(0, 0, 10, 10), 8);
    for (IControl* c : {static_cast<IControl*>(first), static_cast<IControl*>(other),
                        static_cast<IControl*>(second), static_cast<IControl*>(outside)})
        g->AttachControl(c);
    plug.AttachGraphics(g);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int paramIdx;
        double value;
        bool normalized;
        double shown;
    };
    // Values go to both controls on parameter 2 only. Normalized values are limited to 0 to 1, and
    // NaN or infinity become 0. Plain values are normalized over the int range 0 to 10 first, so 7
    // becomes 0.7 and 40 becomes 1. Indices 8, -1 and 100000 reach no control.
    const Case cases[] = {
        {2, 0.25, true, 0.25}, {2, 1.5, true, 1.0},  {2, -0.5, true, 0.0},     {2, nan, true, 0.0},
        {2, inf, true, 0.0},   {2, 7.0, false, 0.7}, {2, 40.0, false, 1.0},    {2, nan, false, 0.0},
        {8, 0.9, true, 0.0},   {-1, 0.9, true, 0.0}, {100000, 0.9, true, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(str(k.paramIdx) + " " + std::to_string(k.value));
        first->value = second->value = other->value = outside->value = 0.333;
        g->SetParameterFromPlug(k.paramIdx, k.value, k.normalized);
        const double expected = k.paramIdx == 2 ? k.shown : 0.333;
        EXPECT_DOUBLE_EQ(first->value, expected);
        EXPECT_DOUBLE_EQ(second->value, expected);
        EXPECT_DOUBLE_EQ(other->value, 0.333);
        EXPECT_DOUBLE_EQ(outside->value, 0.333);
    }
    // Host values only move the controls; the parameter keeps its default of 5.
    EXPECT_EQ(plug.GetParam(2)->Value(), 5.0);

    plug.GetParam(2)->SetNormalized(0.3);
    plug.GetParam(1)->SetNormalized(1.0);
    // updateAfterSerialize pushes each parameter's normalized value to every control bound to it,
    // and leaves the control on parameter 8 untouched.
    g->updateAfterSerialize();
    EXPECT_DOUBLE_EQ(first->value, 0.3);
    EXPECT_DOUBLE_EQ(second->value, 0.3);
    EXPECT_DOUBLE_EQ(other->value, 1.0);
    EXPECT_DOUBLE_EQ(outside->value, 0.333);
}

TEST(Surface, PuttingAControlFirstRenumbersTheOthersAndTheirParameters) {
    EditorPlug plug;
    auto* g = new OpenGraphics(&plug, 400, 300, 30);
    auto* first = new RecordingControl(&plug, "first", IRECT(0, 0, 10, 10), 4);
    auto* second = new RecordingControl(&plug, "second", IRECT(20, 20, 30, 30), 4);
    g->AttachControl(first);
    g->AttachControl(second);
    auto* bg = new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300));
    // Inserting at index 0 shifts the two attached controls to indices 1 and 2, and their
    // parameter bindings follow them.
    g->InsertControl(0, bg);
    plug.AttachGraphics(g);
    EXPECT_EQ(bg->controlIdx, 0);
    EXPECT_EQ(first->controlIdx, 1);
    EXPECT_EQ(second->controlIdx, 2);
    EXPECT_EQ(g->GetControl(2), second);
    EXPECT_EQ(g->GetControl(3), nullptr);
    EXPECT_EQ(g->GetControl(-1), nullptr);
    EXPECT_EQ(g->GetNControls(), 3);
    settle(g, plug);
    // Both controls on parameter 4 become dirty, and their union is (0, 0, 10, 10) with (20, 20,
    // 30, 30), giving (0, 0, 30, 30).
    g->SetParameterFromPlug(4, 0.9, true);
    IRECT r;
    EXPECT_TRUE(g->IsDirty(&r));
    EXPECT_EQ(r, IRECT(0, 0, 30, 30));
    plug.log.clear();
    // A null modifiers pointer is accepted, and the hit at (25, 25) reaches second at its new
    // index 2.
    g->OnMouseDown(25, 25, nullptr);
    EXPECT_EQ(plug.log, (Log{"second down 25 25", "begin 4"}));
    EXPECT_EQ(g->GetMouseCapture(), 2);
}

using PromptFixture = SurfaceFixture;

TEST_F(PromptFixture, AMenuOfDisplayTextsChecksTheCurrentOneAndSetsTheChosenValue) {
    IParam* p = plug.GetParam(20);
    // An enum with 4 values and a default of 1, so the menu marks B as current and the normalized
    // range spans 0 to 3.
    p->InitEnum("letters", 1, 4);
    for (int i = 0; i < 4; ++i)
        p->SetDisplayText(i, std::string(1, static_cast<char>('A' + i)).c_str());
    std::vector<std::string> shown;
    view->chooser = PickItem{2, &shown};
    a->paramIdx = 20;
    IRECT r(10, 10, 50, 50);
    // The menu lists each text with its 1-based position, and marks the current value with "*".
    // Choosing item 2 sets the parameter to 2 and the control to 2/3.
    g->PromptUserInput(a, p, &r);
    EXPECT_EQ(shown, (std::vector<std::string>{"A 1", "B * 2", "C 3", "D 4"}));
    EXPECT_DOUBLE_EQ(a->value, 2.0 / 3.0);
    EXPECT_EQ(p->Value(), 2.0);

    // Nothing chosen: nothing changes.
    view->chooser = PickItem{-1};
    g->PromptUserInput(a, p, &r);
    EXPECT_EQ(p->Value(), 2.0);
}

TEST_F(PromptFixture, AControlsOwnMenuGoesWholeToAPurePopupControlEvenWithoutParameter) {
    auto* menu = new IPopupMenu;
    menu->AddItem("one");
    // The submenu is built with 2000, and the chosen item 0 in it is reported as 2001 on both
    // menus and to the control.
    auto* sub = new IPopupMenu(2000);
    menu->AddItem("more")->setSubMenu(sub);
    sub->AddItem("deep");
    b->menu = menu;
    IRECT r(30, 30, 70, 70);
    view->chooser = [&](IPopupMenu*, MenuChoice* choice) {
        *choice = MenuChoice{sub, 0};
        return true;
    };
    // B has no parameter, so without purePopup nothing happens; with purePopup, the chosen index
    // goes to B and B keeps its own menu object.
    g->PromptUserInput(b, nullptr, &r);
    EXPECT_EQ(plug.log, Log{}) << "without purePopup a null parameter does nothing";
    b->purePopup = true;
    g->PromptUserInput(b, nullptr, &r);
    EXPECT_EQ(plug.log, (Log{"B pure 2001"}));
    EXPECT_EQ(menu->GetChosenItemIdx(), 2001);
    EXPECT_EQ(sub->GetChosenItemIdx(), 2001);
    EXPECT_EQ(b->menu, menu);
}

TEST_F(PromptFixture, TypedTextBecomesAValue) {
    IParam* dbl = plug.GetParam(30);
    dbl->InitDouble("double", 50.0, 0.0, 100.0, 0.1);
    dbl->mNegateDisplay = true;
    IParam* positive = plug.GetParam(31);
    positive->InitDouble("positive", 50.0, 0.0, 100.0, 0.1);
    IParam* en = plug.GetParam(32);
    en->InitEnum("enum", 0, 8);
    en->SetDisplayText(1, "Hi-Lo");
    IParam* flag = plug.GetParam(33);
    flag->InitBool("bool", false);
    struct Case {
        IParam* p;
        const char* typed;
        double expected;
    };
    // The typed text is read as the displayed value. With mNegateDisplay set, "12.5" becomes
    // -12.5, which is limited to 0, while "-12.5" becomes 12.5, or 0.125 of the range. Enum text
    // is matched against display texts: "Hi-Lo" is value 1 of 0 to 7, so 1/7. Text that cannot be
    // read gives 0.
    const Case cases[] = {
        {dbl, "12.5", 0.0},     {dbl, "-12.5", 0.125}, {positive, "25", 0.25}, {positive, "junk", 0.0},
        {en, "Hi-Lo", 1.0 / 7}, {en, "Nowhere", 0.0},  {flag, "on", 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        b->value = 0.77;
        g->SetFromStringAfterPrompt(b, k.p, k.typed);
        EXPECT_NEAR(b->value, k.expected, 1e-12);
    }
    // A thousand sevens is a number far above the maximum, so the value is limited and the control
    // shows 1.
    std::string longText(1000, '7');
    g->SetFromStringAfterPrompt(b, positive, longText.c_str());
    EXPECT_DOUBLE_EQ(b->value, 1.0);
    b->value = 0.5;
    // With no parameter, the typed text is ignored and the control keeps 0.5.
    g->SetFromStringAfterPrompt(b, nullptr, "12");
    EXPECT_DOUBLE_EQ(b->value, 0.5);
}

TEST_F(PromptFixture, ATextPromptShowsThePlainValueAndAppliesWhatIsTyped) {
    IParam* p = plug.GetParam(12);
    a->textPrompt = true;
    a->PromptUserInput();
    ASSERT_TRUE(view->TextEntryIsOpen());
    // The prompt shows the plain value formatted with two decimals from the 0.01 step.
    EXPECT_EQ(view->LastTextEntry().shown, "0.50");
    EXPECT_TRUE(view->CommitTextEntry("0.25"));
    // Once the first commit has applied its value and closed the entry, a second commit fails and
    // changes nothing.
    EXPECT_FALSE(view->CommitTextEntry("0.75"));
    EXPECT_DOUBLE_EQ(p->Value(), 0.25);
    a->PromptUserInput();
    // Forcing the edit to end closes the open entry without applying any text.
    g->ForceEndUserEdit();
    EXPECT_FALSE(view->TextEntryIsOpen());
    EXPECT_DOUBLE_EQ(p->Value(), 0.25);
}

TEST_F(SurfaceFixture, MenusWithoutAViewChooseNothingAndReleaseTheCapture) {
    // A captures the mouse first, so that creating the menu can be seen to release the capture.
    g->OnMouseDown(15, 15, &mod);
    IPopupMenu menu;
    menu.AddItem("x");
    IRECT r(0, 0, 10, 10);
    view->chooser = PickItem{0};
    EXPECT_EQ(g->CreateIPopupMenu(&menu, &r), &menu);
    EXPECT_EQ(g->GetMouseCapture(), -1);
    g->CloseWindow();
    EXPECT_FALSE(g->WindowIsOpen());
    g->OnMouseDown(15, 15, &mod);
    // With the window closed, a menu returns null, drawing the screen fails and a message box
    // returns 0.
    EXPECT_EQ(g->CreateIPopupMenu(&menu, &r), nullptr);
    EXPECT_EQ(g->GetMouseCapture(), -1);
    EXPECT_FALSE(g->DrawScreen(&r));
    EXPECT_EQ(g->ShowMessageBox("text", "caption", 1), 0);
}

TEST_F(SurfaceFixture, MessageBoxesAnswerByButton) {
    struct Case {
        int type;
        const char* pressed;
        int result;
    };
    const Case cases[] = {
        {1, "OK", 1},     {1, "Cancel", 7}, {2, "OK", 1},     {2, "Cancel", 0}, {3, "Yes", 1}, {3, "No", 7},
        {3, "Cancel", 2}, {4, "No", 7},     {4, "Cancel", 0}, {9, "OK", 1},     {9, "", 0},
    };
    for (const Case& k : cases) {
        // Each case queues the button to press before asking; with the queue empty, the call
        // returns 0. The view records the alert as caption, newline, text.
        view->alertAnswers.push_back(k.pressed);
        EXPECT_EQ(g->ShowMessageBox("Overwrite?", "Save", k.type), k.result) << k.type << " " << k.pressed;
    }
    EXPECT_EQ(g->ShowMessageBox("none queued", "Save", 1), 0);
    EXPECT_EQ(view->alerts.front(), "Save\nOverwrite?");
    EXPECT_TRUE(g->OpenURL("https://example.org/"));
    EXPECT_EQ(view->urls, std::vector<std::string>{"https://example.org/"});
}

TEST_F(SurfaceFixture, ResizingReleasesTheCaptureAndMakesNewSurfaces) {
    ASSERT_NE(g->GetDrawBitmap(), nullptr);
    EXPECT_EQ(g->GetDrawBitmap()->getWidth(), 400);
    EXPECT_EQ(g->GetDrawBitmap()->getHeight(), 300);
    // The temporary bitmap starts with zero width; the draw bitmap matches the 400 by 300 editor.
    EXPECT_EQ(g->GetTmpBitmap()->getWidth(), 0);
    g->OnMouseDown(15, 15, &mod);
    // A is captured before the resize, and resizing must release that capture and rebuild the draw
    // bitmap at the new size.
    g->Resize(500, 200);
    EXPECT_EQ(g->GetMouseCapture(), -1);
    EXPECT_EQ(g->GetDrawBitmap()->getWidth(), 500);
    EXPECT_EQ(g->GetDrawBitmap()->getHeight(), 200);
    EXPECT_EQ(view->Width(), 500);
    EXPECT_EQ(g->Height(), 200);
}

// Logs its own destruction.
class MortalControl : public RecordingControl {
public:
    using RecordingControl::RecordingControl;
    ~MortalControl() override { record("deleted"); }
};

TEST(Surface, TheDestructorDeletesTheKeyCatcherThenTheControlsFromTheLast) {
    EditorPlug plug;
    {
        OpenGraphics g(&plug, 100, 100, 0);
        // An FPS of 0 is replaced by the default rate.
        EXPECT_EQ(g.FPS(), IGraphics::kDefaultFPS);
        g.AttachControl(new MortalControl(&plug, "0", IRECT()));
        g.AttachControl(new MortalControl(&plug, "1", IRECT()));
        g.SetKeyCatcher(new MortalControl(&plug, "catcher", IRECT()));
        // Opening a second time with a parent replaces the first view, and the new view records
        // that parent.
        g.OpenWindow(nullptr);
        g.OpenWindow(reinterpret_cast<void*>(0x1));
        EXPECT_EQ(static_cast<HeadlessView*>(static_cast<ViewBackend*>(g.GetWindow()))->Parent(),
                  reinterpret_cast<void*>(0x1));
    }
    // The key catcher is deleted first, then the controls in reverse order of attachment.
    EXPECT_EQ(plug.log, (Log{"catcher deleted", "1 deleted", "0 deleted"}));
}

} // namespace

namespace {

TEST(SurfaceDeathTest, NoControlIsAttachedOnceThePlugInHasTheSurface) {
    EditorPlug plug;
    IGraphicsLinux* g = makeEditor(plug);
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    plug.AttachGraphics(g);
    // Once the plug-in holds the surface, attaching another control fails a debug-only check.
    EXPECT_DEBUG_DEATH(g->AttachControl(new RecordingControl(&plug, "late", IRECT())), "");
}

TEST(SurfaceDeathTest, AControlKeepsTheParameterItWasAttachedWith) {
    EditorPlug plug;
    IGraphicsLinux* g = makeEditor(plug);
    g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
    auto* c = new RecordingControl(&plug, "c", IRECT(0, 0, 10, 10), 3);
    g->AttachControl(c);
    plug.AttachGraphics(g);
    // Rebinding a control after attaching it fails a debug check, both in updateAfterSerialize and
    // when its original parameter 3 is set from the host.
    c->paramIdx = 4;
    EXPECT_DEBUG_DEATH(g->updateAfterSerialize(), "");
    c->paramIdx = -1;
    EXPECT_DEBUG_DEATH(g->SetParameterFromPlug(3, 0.5, true), "");
}

} // namespace
