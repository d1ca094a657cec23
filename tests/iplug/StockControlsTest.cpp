/*
 * Drives the stock controls through their mouse handlers and text setters inside an editor that
 * records drawing calls. Each test checks values, pushes to the plug, and the frames or rectangles
 * drawn. Editor builds a plug with eight parameters from 0 to 1 and graphics with a draw recorder;
 * tests attach controls first and call attachGraphics after. drawn clears the record and draws one
 * control, so each list holds only that control's calls. Pushes are counted as the plug's "change
 * N" entries.
 */
#include "DrawFixture.h"
#include "EditorFixture.h"
#include "IParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Frames are 1-based: value × (frames - 1) is rounded to the nearest whole number and 1 is added.
// So 0.74 of 3 gives 1.48, frame 2, and 0.75 gives 1.5, frame 3. Finite values outside 0 to 1 go
// to the nearest end, NaN and infinity give frame 1, and 0 or 1 frames give frame 1.
TEST(StockControls, ValuesChooseFramesToTheNearestStep) {
    struct Case {
        double value;
        int frames;
        int frame;
    };
    const Case cases[] = {
        {0.0, 3, 1},  {0.5, 3, 2}, {1.0, 3, 3},  {0.74, 3, 2},     {0.75, 3, 3},
        {-0.2, 5, 1}, {1.7, 5, 5}, {kNaN, 5, 1}, {INFINITY, 5, 1}, {0.5, 127, 64},
        {0.9, 1, 1},  {0.9, 0, 1}, {1.0, 2, 2},  {0.49, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameOfValue(c.value, c.frames), c.frame) << c.value << " of " << c.frames;
}

// An editor with one control under test and every drawing call recorded.
struct Editor {
    Editor() {
        for (int i = 0; i < 8; ++i)
            plug.GetParam(i)->InitDouble("p", 0.0, 0.0, 1.0, 0.0001);
        g = new IGraphicsLinux(&plug, 400, 300, 30);
        // Records every drawing call the controls make through g.
        g->SetDrawRecorder(&draws);
    }
    template <class C> C* attach(C* c) {
        g->AttachControl(c);
        return c;
    }
    void attachGraphics() { plug.AttachGraphics(g); }
    std::vector<RecordedCall> drawn(IControl* c) {
        draws.calls.clear();
        c->Draw(g);
        return draws.calls;
    }

    EditorPlug plug;
    IGraphicsLinux* g;
    DrawLog draws;
    IMouseMod left{true, false}, right{false, true}, shift{true, false, true},
        control{true, false, false, true};
};

// Each click adds 1 / (frames - 1) and wraps past 1 to 0. From 0, the three-frame switch goes 0.5,
// 1, 0, 0.5 with frames 2, 3, 1, 2, and the parameter follows.
TEST(StockControls, SwitchStepsThroughItsFramesAndWraps) {
    Editor e;
    LICE_MemBitmap pixels(10, 30);
    // Both bitmaps share one pixel buffer and differ only in size and frame count.
    IBitmap three(&pixels, 10, 30, 3), one(&pixels, 10, 10, 1);
    auto* sw = e.attach(new ISwitchControl(&e.plug, IRECT(0, 0, 10, 10), 1, &three));
    auto* toggle = e.attach(new ISwitchControl(&e.plug, IRECT(20, 0, 30, 10), 2, &one));
    e.attachGraphics();

    const double steps[] = {0.5, 1.0, 0.0, 0.5};
    const int frames[] = {2, 3, 1, 2};
    for (int i = 0; i < 4; ++i) {
        if (i == 3)
            sw->OnMouseDblClick(5, 5, &e.left); // a double click is a click
        else
            sw->OnMouseDown(5, 5, &e.left);
        EXPECT_DOUBLE_EQ(sw->value, steps[i]);
        EXPECT_DOUBLE_EQ(e.plug.GetParam(1)->Value(), steps[i]);
        auto calls = e.drawn(sw);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].call.frame, frames[i]);
    }
    // One push per click, the double click included.
    EXPECT_EQ(e.plug.count("change 1"), 4);

    for (double expected : {1.0, 0.0, 1.0}) {
        // A one-frame switch flips between 1 and 0.
        toggle->OnMouseDown(25, 5, &e.left);
        EXPECT_DOUBLE_EQ(toggle->value, expected);
    }

    // A right click with prompting disabled changes nothing but still pushes the value once.
    sw->promptDisabled = true;
    int pushes = e.plug.count("change 1");
    // The value stays 0.5, yet one more change is counted.
    sw->OnMouseDown(5, 5, &e.right);
    EXPECT_DOUBLE_EQ(sw->value, 0.5);
    EXPECT_EQ(e.plug.count("change 1"), pushes + 1);
}

// Observers hear of a contact only after its value reached the plug-in.
class ValueAtNotice : public IObserverInterface {
public:
    explicit ValueAtNotice(IParam* p) : param(p) {}
    void controlDirty(IControl*) override {}
    void mouseEvent(IControl*, int, int, MouseEvent kind, IMouseMod*) override {
        seen.push_back(std::to_string(kind) + "@" + std::to_string(param->Value()).substr(0, 3));
    }
    IParam* param;
    std::vector<std::string> seen;
};

TEST(StockControls, ContactPushesBeforeTellingTheObservers) {
    Editor e;
    LICE_MemBitmap pixels(10, 20);
    IBitmap two(&pixels, 10, 20, 2);
    auto* contact = e.attach(new IContactControl(&e.plug, IRECT(0, 0, 10, 10), 3, &two));
    ValueAtNotice observer(e.plug.GetParam(3));
    contact->RegisterObserver(&observer);
    e.attachGraphics();
    // Down gives value 1 and frame 2, up gives 0 and frame 1, and a double click acts as a down.
    contact->OnMouseDown(2, 2, &e.left);
    EXPECT_EQ(e.drawn(contact)[0].call.frame, 2);
    contact->OnMouseUp(2, 2, &e.left);
    EXPECT_EQ(e.drawn(contact)[0].call.frame, 1);
    contact->OnMouseDblClick(2, 2, &e.left);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"0@1.0", "1@0.0", "0@1.0"}));
}

TEST(StockControls, InvisibleSwitchTogglesAtHalfAndDrawsNothing) {
    Editor e;
    auto* sw = e.attach(new IInvisibleSwitchControl(&e.plug, IRECT(0, 0, 10, 10), 4));
    e.attachGraphics();
    // Both are set by the constructor: no prompt, and clobber blending.
    EXPECT_TRUE(sw->promptDisabled);
    EXPECT_EQ(sw->blend.mMethod, IChannelBlend::kBlendClobber);
    struct Case {
        double before, after;
    };
    // Any click, right included, toggles: a value below 0.5 goes to 1, and 0.5 or above goes to 0.
    for (Case c : {Case{0.4, 1.0}, Case{0.5, 0.0}, Case{0.0, 1.0}, Case{1.0, 0.0}}) {
        sw->value = c.before;
        sw->OnMouseDown(1, 1, &e.right);
        EXPECT_DOUBLE_EQ(sw->value, c.after) << c.before;
        EXPECT_DOUBLE_EQ(e.plug.GetParam(4)->Value(), c.after);
    }
    EXPECT_TRUE(e.drawn(sw).empty());
}

TEST(StockControls, VerticalRadioGroupSpreadsItsButtonsOverTheRectangle) {
    Editor e;
    LICE_MemBitmap pixels(20, 32);
    IBitmap button(&pixels, 20, 32, 2);
    // Four buttons in a 20 by 100 rectangle, each 16 high, since the 32-pixel bitmap holds 2
    // frames.
    auto* radio = e.attach(new IRadioButtonsControl(&e.plug, IRECT(10, 100, 30, 200), 5, 4, &button));
    e.attachGraphics();
    ASSERT_EQ(radio->NButtons(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*radio->ButtonRect(i), IRECT(10, 100 + 28 * i, 30, 116 + 28 * i)) << i;
    // y 160 lies in button 2 (156 to 172), giving 2 / 3.
    radio->OnMouseDown(15, 160, &e.left);
    EXPECT_DOUBLE_EQ(radio->value, 2.0 / 3.0);
    auto calls = e.drawn(radio);
    ASSERT_EQ(calls.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // One draw per button, each in its own rectangle: frame 2 for the chosen one and frame 1
        // for the rest.
        EXPECT_EQ(calls[i].call.frame, i == 2 ? 2 : 1);
        EXPECT_EQ(calls[i].call.rect, *radio->ButtonRect(i));
    }
}

TEST(StockControls, HorizontalRadioGroupClicksBetweenButtonsPushTheCurrentValue) {
    Editor e;
    LICE_MemBitmap pixels(27, 46);
    IBitmap button(&pixels, 27, 46, 2);
    auto* radio =
        e.attach(new IRadioButtonsControl(&e.plug, IRECT(100, 50, 250, 73), 6, 4, &button, kHorizontal));
    auto* tight =
        e.attach(new IRadioButtonsControl(&e.plug, IRECT(0, 0, 60, 23), 7, 3, &button, kHorizontal));
    auto* single =
        e.attach(new IRadioButtonsControl(&e.plug, IRECT(0, 30, 60, 53), 2, 1, &button, kHorizontal));
    e.attachGraphics();
    // The gap is (150 - 4 × 27) / 3 = 14, so lefts step by 41.
    const int lefts[] = {100, 141, 182, 223};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*radio->ButtonRect(i), IRECT(lefts[i], 50, lefts[i] + 27, 73));
    // Overlapping buttons: the gap (60 - 81) / 2 truncates to -10.
    EXPECT_EQ(tight->ButtonRect(1)->L, 17);
    // With a gap of -10 the lefts are 0, 17 and 34.
    EXPECT_EQ(tight->ButtonRect(2)->L, 34);

    struct Case {
        int x;
        IMouseMod* mod;
        double value;
        int pushes;
    };
    // x 150 hits button 1. x 135 falls between buttons 0 and 1, keeps 1/3 and still pushes it. x
    // 230 hits button 3. A right click at 105 neither changes nor pushes.
    const Case cases[] = {
        {150, &e.left, 1.0 / 3.0, 1},
        {135, &e.left, 1.0 / 3.0, 1},
        {230, &e.left, 1.0, 1},
        {105, &e.right, 1.0, 0}, // a right click only prompts
    };
    for (const Case& c : cases) {
        int before = e.plug.count("change 6");
        radio->OnMouseDown(c.x, 60, c.mod);
        EXPECT_DOUBLE_EQ(radio->value, c.value) << c.x;
        EXPECT_EQ(e.plug.count("change 6") - before, c.pushes) << c.x;
    }
    single->value = 0.7;
    // With a single button there is no step, so a click sets 0.
    single->OnMouseDown(10, 40, &e.left);
    EXPECT_DOUBLE_EQ(single->value, 0.0) << "one button stands for 0";
    radio->value = kNaN;
    EXPECT_EQ(e.drawn(radio)[0].call.frame, 2) << "a value that is not a number shows the first button";
}

TEST(StockControls, KnobsTurnByTheirGearing) {
    Editor e;
    LICE_MemBitmap pixels(40, 127 * 40);
    IBitmap strip(&pixels, 40, 127 * 40, 127);
    // Gearing 5: a drag across the control's full length moves the value by 1 / 5.
    auto* vertical = e.attach(new IKnobMultiControl(&e.plug, IRECT(0, 0, 40, 40), 1, &strip, kVertical, 5.0));
    auto* horizontal =
        e.attach(new IKnobMultiControl(&e.plug, IRECT(0, 50, 100, 90), 2, &strip, kHorizontal, 5.0));
    auto* flat = e.attach(new IKnobMultiControl(&e.plug, IRECT(0, 100, 40, 100), 3, &strip, kVertical, 5.0));
    e.attachGraphics();
    struct Case {
        IKnobMultiControl* knob;
        int dX, dY;
        IMouseMod* mod;
        double added;
    };
    // Vertically, 20 pixels up on a 40-pixel knob give 20 / 40 / 5 = 0.1; shift or control gives a
    // tenth of that, and dX is ignored. Horizontally, 10 / 100 / 5 = 0.02, and dY is ignored. A
    // knob 0 high does not move.
    const Case cases[] = {
        {vertical, 0, -20, &e.left, 0.1},     {vertical, 0, -20, &e.shift, 0.01},
        {vertical, 0, -20, &e.control, 0.01}, {vertical, 7, 20, &e.left, -0.1},
        {horizontal, 10, 0, &e.left, 0.02},   {horizontal, 0, -30, &e.left, 0.0},
        {flat, 0, -20, &e.left, 0.0},
    };
    for (const Case& c : cases) {
        c.knob->value = 0.5;
        c.knob->OnMouseDrag(0, 0, c.dX, c.dY, c.mod);
        EXPECT_NEAR(c.knob->value, 0.5 + c.added, 1e-12) << c.dX << " " << c.dY;
    }
    EXPECT_EQ(e.plug.count("change 3"), 0) << "a knob with no height ignores the drag";
    vertical->value = 0.5;
    auto calls = e.drawn(vertical);
    ASSERT_EQ(calls.size(), 1u);
    // 0.5 of 127 frames is frame 64, whose source starts (64 - 1) × 40 = 2520 down the strip.
    EXPECT_EQ(calls[0].call.frame, 64);
    EXPECT_EQ(calls[0].call.srcY, 2520);
}

TEST(StockControls, TextControlRedrawsOnlyForANewText) {
    Editor e;
    auto* label = e.attach(new ITextControl(&e.plug, IRECT(0, 0, 100, 20), ""));
    IText style(14, COLOR_RED, "Verdana", IText::kStyleBold, IText::kAlignFar);
    auto* caption = e.attach(new ITextControl(&e.plug, IRECT(0, 30, 100, 50), &style, "caption"));
    e.attachGraphics();
    // A label built without a style has no parameter and text size 12.
    EXPECT_EQ(label->paramIdx, -1);
    EXPECT_EQ(label->text.mSize, 12);
    EXPECT_EQ(caption->text.mAlign, IText::kAlignFar);
    EXPECT_TRUE(e.drawn(label).empty()) << "an empty text draws nothing";

    label->SetClean();
    // A new text marks the label dirty and due for redraw.
    label->SetTextFromPlug("abc");
    EXPECT_TRUE(label->dirty);
    EXPECT_TRUE(label->redraw);
    label->SetClean();
    label->SetClean();
    // The same text again, on a clean label, marks nothing.
    label->SetTextFromPlug("abc");
    EXPECT_FALSE(label->dirty);
    EXPECT_FALSE(label->redraw);
    auto calls = e.drawn(label);
    ASSERT_EQ(calls.size(), 1u);
    // The text is drawn once, across the whole rectangle.
    EXPECT_EQ(calls[0].call.op, IDrawCall::kText);
    EXPECT_EQ(calls[0].text, "abc");
    EXPECT_EQ(calls[0].call.rect, IRECT(0, 0, 100, 20));

    std::string longText(400, 'q');
    label->SetTextFromPlug(longText.c_str());
    char shown[ITextControl::kMaxText + 10];
    label->GetText(shown, sizeof(shown));
    // A longer text is cut to kMaxText - 1 characters, leaving room for the terminator.
    EXPECT_EQ(std::string(shown), longText.substr(0, ITextControl::kMaxText - 1));
    // Null clears the text.
    label->SetTextFromPlug(nullptr);
    label->GetText(shown, sizeof(shown));
    EXPECT_STREQ(shown, "");
}

// Status texts arrive from the audio and loader threads while the editor draws: a reader always
// sees one whole text, never a mix of two.
TEST(StockControls, TextSetFromOtherThreadsIsNeverTorn) {
    Editor e;
    auto* label = e.attach(new ITextControl(&e.plug, IRECT(0, 0, 100, 20), "start"));
    e.attachGraphics();
    const std::string a(200, 'a'), b(120, 'b');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            label->SetTextFromPlug(i % 2 ? a.c_str() : b.c_str());
        done = true;
    });
    int torn = 0, reads = 0;
    char shown[ITextControl::kMaxText];
    // At least 10 reads happen, even if the writer finishes first.
    while (!done || reads < 10) {
        label->GetText(shown, sizeof(shown));
        std::string s(shown);
        // "start" counts as whole, since a read may come before the first write.
        torn += s != a && s != b && s != "start";
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
