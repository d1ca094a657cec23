/*
 * Tests how an IControl holds its value: the default it takes from its parameter, the dirty,
 * changed and redraw flags, wheel steps and clamping, and what each change sends to the plug-in
 * through EditorPlug's log and calls. The later tests attach controls to a headless editor whose
 * chooser answers menus, to check when a right press opens a prompt, where the prompt is placed,
 * and what a second-parameter choice sends.
 */
#include "EditorFixture.h"
#include "IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Parameter 5: an int 0 to 10 at 3; parameter 6: a double 0 to 1 in steps of 0.001.
struct ControlFixture : ::testing::Test {
    // Parameter 5 at 3 out of 0 to 10 is 0.3 normalised; parameter 6 starts at 0.5.
    ControlFixture() {
        plug.GetParam(5)->InitInt("int", 3, 0, 10);
        plug.GetParam(6)->InitDouble("double", 0.5, 0.0, 1.0, 0.001);
    }
    EditorPlug plug;
};

TEST_F(ControlFixture, StartsWithItsParametersValueAsDefaultAndRestoresItOnDoubleClick) {
    RecordingControl c(&plug, "c", IRECT(10, 10, 20, 20), 5);
    // The control starts at its parameter's normalised value, 3 / 10 = 0.3, which is also its
    // default; it starts dirty but not changed.
    EXPECT_DOUBLE_EQ(c.value, 0.3);
    EXPECT_DOUBLE_EQ(c.defaultValue, 0.3);
    EXPECT_TRUE(c.dirty);
    EXPECT_FALSE(c.changed);

    c.SetClean();
    c.SetValueFromPlug(0.7);
    EXPECT_TRUE(c.dirty);
    EXPECT_TRUE(c.changed);
    EXPECT_TRUE(c.redraw);
    // After a change, clearing takes two SetClean calls: the first clears redraw, and only the
    // second clears dirty.
    c.SetClean();
    EXPECT_TRUE(c.dirty);
    EXPECT_FALSE(c.redraw);
    c.SetClean();
    EXPECT_FALSE(c.dirty);

    RecordingObserver first(&plug.log, "o1"), second(&plug.log, "o2");
    c.RegisterObserver(&first);
    c.RegisterObserver(&second);
    // Registering the same observer twice, or nullptr, adds nothing, so each observer hears the
    // double click once. Kind 2 is the double click, and index -1 is what the log shows for a
    // control not attached to an editor.
    c.RegisterObserver(&first);
    c.RegisterObserver(nullptr);
    plug.calls.clear();
    IMouseMod mod;
    c.OnMouseDblClick(12, 12, &mod);
    EXPECT_EQ(plug.log, (Log{"c dbl 12 12", "o1 mouse -1 12 12 2", "o2 mouse -1 12 12 2"}));
    EXPECT_DOUBLE_EQ(c.value, 0.3);
    // The double click restores the default 0.3, which puts parameter 5 back at 3 with exactly one
    // change.
    EXPECT_EQ(plug.GetParam(5)->Value(), 3.0);
    EXPECT_EQ(plug.count("change 5"), 1);
}

TEST_F(ControlFixture, AControlWithoutParameterTakesItsFirstValueAsDefaultWithoutARedraw) {
    RecordingControl c(&plug, "c", IRECT(0, 0, 5, 5));
    // With no parameter the default is -1 until the first SetValueFromPlug, which becomes the
    // default without dirtying the control; only a different later value dirties it, and the
    // default stays 0.4.
    EXPECT_DOUBLE_EQ(c.defaultValue, -1.0);
    c.SetClean();
    c.SetValueFromPlug(0.4);
    EXPECT_DOUBLE_EQ(c.value, 0.4);
    EXPECT_DOUBLE_EQ(c.defaultValue, 0.4);
    EXPECT_FALSE(c.dirty);
    EXPECT_FALSE(c.changed);
    c.SetValueFromPlug(0.4);
    EXPECT_FALSE(c.dirty);
    c.SetValueFromPlug(0.6);
    EXPECT_TRUE(c.dirty);
    EXPECT_TRUE(c.redraw);
    EXPECT_DOUBLE_EQ(c.defaultValue, 0.4);
    // Nothing reaches the plug-in from the plug-in's own values.
    EXPECT_TRUE(plug.calls.empty());
}

TEST_F(ControlFixture, TheWheelStepsAndTheClampLimitWhatReachesThePlugIn) {
    struct Case {
        const char* name;
        int paramIdx;
        double start, lo, hi;
        int d;
        IMouseMod mod;
        double pushed;
        double paramValue;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Coarse steps are 0.01, so on the int parameter 0.5 becomes 0.53, or 5.3, and the parameter
    // holds 5. Shift or control give fine steps of 0.001, so 0.503. 0.99 + 0.03 stops at 1, the
    // clamp holds 0.25 - 0.1 at 0.2, and a NaN start lands on the clamp's floor.
    const Case cases[] = {
        {"coarse on an int", 5, 0.5, 0, 1, 3, IMouseMod(), 0.53, 5.0},
        {"shift is fine", 6, 0.5, 0, 1, 3, IMouseMod(false, false, true), 0.503, 0.503},
        {"control is fine", 6, 0.5, 0, 1, 3, IMouseMod(false, false, false, true), 0.503, 0.503},
        {"the top is 1", 6, 0.99, 0, 1, 3, IMouseMod(), 1.0, 1.0},
        {"the clamp's floor", 6, 0.25, 0.2, 0.8, -10, IMouseMod(), 0.2, 0.2},
        {"the clamp's ceiling", 6, 0.75, 0.2, 0.8, 10, IMouseMod(), 0.8, 0.8},
        {"not a number is the floor", 6, nan, 0.2, 0.8, 0, IMouseMod(), 0.2, 0.2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingControl c(&plug, "c", IRECT(0, 0, 10, 10), k.paramIdx);
        c.value = k.start;
        c.clampLo = k.lo;
        c.clampHi = k.hi;
        IMouseMod mod = k.mod;
        // The base OnMouseWheel is called directly, because RecordingControl's override only logs.
        c.IControl::OnMouseWheel(0, 0, &mod, k.d);
        EXPECT_NEAR(c.value, k.pushed, 1e-12);
        EXPECT_NEAR(plug.GetParam(k.paramIdx)->Value(), k.paramValue, 1e-12);
    }
}

TEST_F(ControlFixture, UserInputWithTheShownValueDoesNothing) {
    RecordingControl c(&plug, "c", IRECT(0, 0, 10, 10), 6);
    c.SetClean();
    // Input equal to the value shown changes no flags and sends nothing; a new value is informed
    // to the host before the plug-in's change.
    c.SetValueFromUserInput(0.5);
    EXPECT_FALSE(c.dirty);
    EXPECT_FALSE(c.redraw);
    EXPECT_TRUE(plug.calls.empty());
    c.SetValueFromUserInput(0.25);
    EXPECT_TRUE(c.dirty);
    EXPECT_TRUE(c.redraw);
    EXPECT_EQ(plug.calls, (std::vector<std::string>{"inform 6 0.25", "change 6"}));
}

TEST_F(ControlFixture, IsHitUsesTheHitRectangleWithRightAndBottomOutside) {
    RecordingControl c(&plug, "c", IRECT(100, 100, 200, 200));
    // IsHit tests targetRect, not the drawing rectangle, half-open on the right and bottom; an
    // empty targetRect hits nothing.
    c.targetRect = IRECT(10, 10, 20, 20);
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case& k : {Case{10, 10, true}, Case{19, 19, true}, Case{20, 15, false}, Case{15, 20, false},
                          Case{9, 15, false}, Case{150, 150, false}}) {
        EXPECT_EQ(c.IsHit(k.x, k.y), k.hit) << k.x << ", " << k.y;
    }
    c.targetRect = IRECT();
    EXPECT_FALSE(c.IsHit(0, 0));
}

TEST_F(ControlFixture, HidingAndGrayingMarkTheControlDirtyWithoutPushing) {
    RecordingControl c(&plug, "c", IRECT(0, 0, 10, 10), 6);
    // Graying sets the blend weight to 0.25, and ungraying sets it to 1.0, not back to the earlier
    // 0.6.
    c.blend.mWeight = 0.6f;
    for (bool gray : {true, false}) {
        c.SetClean();
        c.GrayOut(gray);
        EXPECT_EQ(c.grayed, gray);
        EXPECT_FLOAT_EQ(c.blend.mWeight, gray ? 0.25f : 1.0f);
        EXPECT_TRUE(c.dirty);
    }
    // Two SetClean calls clear both flags, so the flags seen after Hide come from Hide alone.
    c.SetClean();
    c.SetClean();
    c.Hide(true);
    EXPECT_TRUE(c.hidden);
    EXPECT_TRUE(c.dirty);
    EXPECT_TRUE(c.redraw);
    EXPECT_TRUE(plug.calls.empty());
}

TEST_F(ControlFixture, ARightPressPromptsUnlessThePromptIsDisabled) {
    IGraphicsLinux* g = makeEditor(plug);
    auto* c = new RecordingControl(&plug, "c", IRECT(10, 10, 20, 20), 6);
    g->AttachControl(c);
    plug.AttachGraphics(g);
    HeadlessView* view = openHeadless(g);
    RecordingObserver observer(&plug.log, "o");
    c->RegisterObserver(&observer);
    int asked = 0;
    view->chooser = [&](IPopupMenu*, MenuChoice*) {
        plug.log.push_back("menu");
        return ++asked, false;
    };

    // The double parameter has no display texts: its prompt is an empty menu.
    IMouseMod right(false, true);
    // A disabled prompt opens no menu and asks for no redraw; once enabled, a right press opens
    // the menu and a left press does not. The observer hears all three presses (kind 0, control
    // 0), each before any menu opens.
    c->promptDisabled = true;
    c->SetClean();
    c->IControl::OnMouseDown(12, 12, &right);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(c->redraw);
    c->promptDisabled = false;
    c->IControl::OnMouseDown(12, 12, &right);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(c->redraw);
    IMouseMod left(true, false);
    c->IControl::OnMouseDown(12, 12, &left);
    EXPECT_EQ(asked, 1);
    // The observers hear of the press before the prompt opens.
    EXPECT_EQ(plug.log, (Log{"o mouse 0 12 12 0", "o mouse 0 12 12 0", "menu", "o mouse 0 12 12 0"}));
}

TEST_F(ControlFixture, PromptRectangles) {
    IGraphicsLinux* g = makeEditor(plug, 400, 300);
    auto* c = new RecordingControl(&plug, "c", IRECT(100, 50, 141, 71), 6);
    g->AttachControl(c);
    plug.AttachGraphics(g);
    HeadlessView* view = openHeadless(g);
    view->chooser = PickItem{-1};
    // Turns the view's last menu rectangle back into editor coordinates for the 300-high editor.
    auto shownAt = [&] { return IGraphicsLinux::FromView(view->menuRects.back(), 300); };

    // Without display texts and without a position: the 36 x 16 box truncated around the
    // centre (120.5, 60.5). The view's rectangle covers one more pixel each way.
    c->PromptUserInput();
    // The control is 41 x 21 with its centre at (120.5, 60.5). The 36 x 16 box runs from 102.5 to
    // 138.5 and from 52.5 to 68.5, truncated to (102, 52, 138, 68); the view adds one pixel on the
    // right and bottom.
    EXPECT_EQ(shownAt(), IRECT(102, 52, 139, 69));
    struct Case {
        const char* name;
        bool atX, atY;
        IRECT expected;
    };
    // promptAtMouseX moves the left edge to the mouse's x, 115, and promptAtMouseY moves the
    // bottom edge to its y, 60.
    for (const Case& k : {Case{"as the control", false, false, IRECT(100, 50, 141, 71)},
                          Case{"left at the mouse", true, false, IRECT(115, 50, 141, 71)},
                          Case{"bottom at the mouse", false, true, IRECT(100, 50, 141, 60)}}) {
        SCOPED_TRACE(k.name);
        c->promptAtMouseX = k.atX;
        c->promptAtMouseY = k.atY;
        c->PromptUserInput(115, 60);
        EXPECT_EQ(shownAt(), IRECT(k.expected.L, k.expected.T, k.expected.R + 1, k.expected.B + 1));
    }
    // One menu rectangle is kept for each of the four prompts.
    EXPECT_EQ(view->menuRects.size(), 4u);
}

TEST_F(ControlFixture, ASecondParameterChoiceGoesToThePlugInWithThePromptCorner) {
    // The plug-in has 30474 parameters, but the host sees only the first 17080, so parameter 30473
    // is beyond them.
    EditorPlug big(30474, 17080);
    big.GetParam(125)->InitInt("bound", 0, 0, 10);
    IParam* second = big.GetParam(30473);
    second->InitEnum("learn", -1, 2);
    second->SetDisplayText(0, "MIDI learn");
    second->SetDisplayText(1, "MIDI unlearn");
    IGraphicsLinux* g = makeEditor(big, 400, 300);
    // 42 fillers give c control index 42, the first number in the logged change.
    for (int i = 0; i < 42; ++i)
        g->AttachControl(new RecordingControl(&big, "filler", IRECT()));
    auto* c = new RecordingControl(&big, "c", IRECT(200, 100, 240, 140), 125);
    c->secondParamIdx = 30473;
    g->AttachControl(c);
    big.AttachGraphics(g);
    HeadlessView* view = openHeadless(g);
    std::vector<std::string> shown;
    view->chooser = PickItem{1, &shown};

    c->PromptSecondaryUserInput(215, 120);
    // Item ids count from 1, and picking position 1 sets the second parameter to 1.
    EXPECT_EQ(shown, (std::vector<std::string>{"MIDI learn 1", "MIDI unlearn 2"}));
    EXPECT_EQ(second->Value(), 1.0);
    // No inform: the second parameter is not one the host sees.
    EXPECT_EQ(big.calls, (std::vector<std::string>{"change2 42 125 30473 200 140"}));
    // The control's own value stays at parameter 125's 0.
    EXPECT_DOUBLE_EQ(c->value, 0.0);
}

} // namespace
