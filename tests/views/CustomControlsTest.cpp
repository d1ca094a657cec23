/*
 * Unit tests for the custom switch, invisible switch, text, radio-group and knob controls, and for
 * the listener that couples two radio groups. Each test drives a control's mouse handlers directly
 * on a ViewEditor fixture. Drawing is checked through recorded calls: framesOf reads bitmap-frame
 * numbers and blend weights, and glyphCalls counts source blits, one per drawn character with the
 * fonts used here. The setup structs define the parameter texts, attach the control on a two-frame
 * image, attach graphics and only then register a RecordingObserver, whose entries land in the
 * plug's log. Table-driven tests build a fresh setup per case, so flags, logs and menus never
 * carry over from one case to the next.
 */
#include "ViewsFixture.h"

#include "DoubleRadioButtonsListener.h"
#include "ICustomInvisibleSwitchControl.h"
#include "ICustomKnobMultiControl.h"
#include "ICustomRadioButtonsControl.h"
#include "ICustomSwitchControl.h"
#include "ICustomTextControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Frames of a two-frame image 20 x 10 each, so the recorded frame tells what a button shows.
struct TwoFrames {
    // Declared before image, so the buffer exists when image is built on it.
    LICE_MemBitmap pixels{20, 20};
    IBitmap image{&pixels, 20, 20, 2};
};

// Collects the frame of each bitmap-frame call in order. When weights is non-null, it also gets
// each call's blend weight, so both vectors line up index by index.
std::vector<int> framesOf(const std::vector<RecordedCall>& calls, std::vector<float>* weights = nullptr) {
    std::vector<int> frames;
    for (const RecordedCall& c : calls)
        if (c.call.op == IDrawCall::kBitmapFrame) {
            frames.push_back(c.call.frame);
            if (weights) weights->push_back(c.call.blendWeight);
        }
    return frames;
}

// Counts source blits, which the text-drawing tests read as one per character.
int glyphCalls(const std::vector<RecordedCall>& calls) {
    int n = 0;
    for (const RecordedCall& c : calls)
        n += c.call.op == IDrawCall::kBitmapSource;
    return n;
}

// The switch's parameter 1 shows "Off"/"On"; its second parameter 2 shows "learn"/"unlearn".
struct SwitchSetup {
    // Defines both parameters before attaching the switch, because its display texts come from
    // them. A right click's context menu shows "learn", the first text of the second parameter, as
    // the cases below expect.
    SwitchSetup() {
        e.textParam(1, {"Off", "On"});
        e.textParam(2, {"learn", "unlearn"});
        sw = e.attach(new ICustomSwitchControl(&e.plug, IRECT(0, 0, 20, 20), 1, &frames.image));
        sw->secondParamIdx = 2;
        e.attachGraphics();
        sw->RegisterObserver(&observer);
    }
    ViewEditor e;
    TwoFrames frames;
    ICustomSwitchControl* sw;
    RecordingObserver observer{&e.plug.log, "o"};
};

// Each case sets one combination of flags, then presses once. textPrompt suppresses everything,
// even with promptOnClick set. promptOnClick opens the value menu even though ignoreClick is set.
// ignoreClick alone does nothing. lockWhenOn blocks the step only while the value is 1. A right
// click reaches the context menu in every case, including the locked one. Only a step pushes
// "change 1" and tells the observer.
TEST(CustomSwitch, MouseDownFollowsItsFlagsInOrder) {
    struct Case {
        const char* name;
        bool textPrompt, promptOnClick, ignoreClick, lockWhenOn;
        double paramValue;
        bool rightButton;
        double value;
        int pushes;
        Log observed;
        std::vector<std::string> menus;
    };
    const Case cases[] = {
        {"a click steps and tells the observers",
         false,
         false,
         false,
         false,
         0,
         false,
         1.0,
         1,
         {"o mouse 0 5 5 0"},
         {}},
        {"nothing while a text prompt is set", true, true, false, false, 0, false, 0.0, 0, {}, {}},
        {"prompt on click opens the menu", false, true, true, false, 0, false, 0.0, 0, {}, {"Off"}},
        {"ignored clicks", false, false, true, false, 0, false, 0.0, 0, {}, {}},
        {"locked once on", false, false, false, true, 1, false, 1.0, 0, {}, {}},
        {"lock-when-on while off still switches",
         false,
         false,
         false,
         true,
         0,
         false,
         1.0,
         1,
         {"o mouse 0 5 5 0"},
         {}},
        {"a right click opens the context menu", false, false, false, false, 0, true, 0.0, 0, {}, {"learn"}},
        {"also when locked", false, false, false, true, 1, true, 1.0, 0, {}, {"learn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchSetup s;
        // Sets the parameter and the control together, so both agree before the press.
        s.e.plug.GetParam(1)->SetNormalized(c.paramValue);
        s.sw->value = c.paramValue;
        s.sw->textPrompt = c.textPrompt;
        s.sw->promptOnClick = c.promptOnClick;
        s.sw->ignoreClick = c.ignoreClick;
        s.sw->lockWhenOn = c.lockWhenOn;
        s.sw->OnMouseDown(5, 5, c.rightButton ? &s.e.right : &s.e.left);
        EXPECT_DOUBLE_EQ(s.sw->value, c.value);
        EXPECT_EQ(s.e.plug.count("change 1"), c.pushes);
        EXPECT_EQ(s.e.plug.log, c.observed);
        EXPECT_EQ(s.e.menus, c.menus);
    }
}

// A 20 px switch dragged 10 px up moves from 0.5 to 0.6, that is 0.01 per pixel, or one unit per
// five heights. Shift makes it ten times finer (0.51). Down 40 gives 0.1, and down 200 would give
// −1.5, which is clamped to 0. promptOnClick blocks the drag unless textPrompt is also set.
TEST(CustomSwitch, DragsByFiveHeightsPerUnitAndNeverResetsOnDoubleClick) {
    struct Case {
        const char* name;
        int dY;
        bool fine; // shift (or control) held
        bool promptOnClick, textPrompt;
        double value;
    };
    const Case cases[] = {
        {"up 10", -10, false, false, false, 0.6},
        {"up 10 with shift", -10, true, false, false, 0.51},
        {"down 40", 40, false, false, false, 0.1},
        {"down 200 is clamped", 200, false, false, false, 0.0},
        {"prompt on click does not drag", -10, false, true, false, 0.5},
        {"unless its prompt is text", -10, false, true, true, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchSetup s;
        s.sw->value = 0.5;
        s.sw->promptOnClick = c.promptOnClick;
        s.sw->textPrompt = c.textPrompt;
        s.sw->OnMouseDrag(5, 5, 0, c.dY, c.fine ? &s.e.shift : &s.e.left);
        EXPECT_NEAR(s.sw->value, c.value, 1e-12);
        // An unchanged value pushes nothing, and any move pushes exactly once.
        EXPECT_EQ(s.e.plug.count("change 1"), c.value == 0.5 ? 0 : 1);
    }
    SwitchSetup s;
    s.sw->value = 0.5;
    // The fourth flag of the fixture's control modifier gives the same fine step as shift.
    s.sw->OnMouseDrag(5, 5, 0, -10, &s.e.control);
    EXPECT_NEAR(s.sw->value, 0.51, 1e-12) << "control drags finely too";

    // The double click leaves 0.51 in place, so the count stays at the single push from the
    // control drag. The log stays empty through both the drag and the double click.
    s.sw->OnMouseDblClick(5, 5, &s.e.left);
    EXPECT_NEAR(s.sw->value, 0.51, 1e-12) << "no reset to the default";
    EXPECT_EQ(s.e.plug.count("change 1"), 1);
    EXPECT_TRUE(s.e.plug.log.empty()) << "observers hear nothing of it";
    EXPECT_FALSE(s.e.view->TextEntryIsOpen());
    // Only with textPrompt set does a double click open text entry.
    s.sw->textPrompt = true;
    s.sw->OnMouseDblClick(5, 5, &s.e.left);
    EXPECT_TRUE(s.e.view->TextEntryIsOpen());
}

// Parameter 1 starts at index 2, "AAA". The checks go in order: without drawn there is nothing to
// draw, and with drawn but no font and no bitmapMode there is still nothing. With the font, the
// glyph count follows the text length. At normalized 0.5 of the range 0..2 the index is 1 ("AA").
// After InitInt the parameter has no display texts, so it draws an empty string. In bitmapMode,
// value 1.0 picks frame 2 of the two frames.
TEST(CustomSwitch, DrawsItsFrameOrItsDisplayTextOrNothing) {
    SyntheticFont f;
    ViewEditor e;
    e.textParam(1, {"A", "AA", "AAA"}, 2);
    TwoFrames frames;
    auto* sw = e.attach(new ICustomSwitchControl(&e.plug, IRECT(0, 0, 60, 20), 1, &frames.image));
    e.attachGraphics();

    EXPECT_TRUE(e.drawn(sw).empty()) << "not drawn without its flag";
    sw->drawn = true;
    EXPECT_TRUE(e.drawn(sw).empty()) << "no font, no bitmap mode";
    sw->font = &f.font;
    EXPECT_EQ(glyphCalls(e.drawn(sw)), 3) << "the text of value 2";
    e.plug.GetParam(1)->SetNormalized(0.5);
    EXPECT_EQ(glyphCalls(e.drawn(sw)), 2);
    e.plug.GetParam(1)->InitInt("no texts", 7, 0, 9);
    EXPECT_EQ(glyphCalls(e.drawn(sw)), 0) << "a value without text draws the empty string";
    sw->bitmapMode = true;
    sw->value = 1.0;
    EXPECT_EQ(framesOf(e.drawn(sw)), std::vector<int>{2});
}

// Matching ignores case but needs the whole text. "lo-hi alt" finds index 4 rather than the prefix
// "Lo-Hi", while a missing or trailing space or an empty string finds nothing.
TEST(CustomSwitch, TypedTextMapsToADisplayTextInAnyCapitals) {
    ViewEditor e;
    e.textParam(1, {"Lo-Hi", "Hi-Lo", "As played", "Reversed", "Lo-Hi alt"});
    TwoFrames frames;
    auto* sw = e.attach(new ICustomSwitchControl(&e.plug, IRECT(0, 0, 20, 20), 1, &frames.image));
    struct Case {
        const char* typed;
        int value;
    };
    const Case cases[] = {{"LO-HI", 0},   {"lo-hi alt", 4}, {"As Played", 2}, {"Asplayed", -1},
                          {"Lo-Hi ", -1}, {"", -1},         {"reversed", 3}};
    for (const Case& c : cases) {
        // Starts at −1, so −1 after the call means no display text matched.
        int value = -1;
        std::string typed = c.typed;
        // Passes a writable copy of the typed text.
        sw->mapDisplayTexts(typed.data(), &value);
        EXPECT_EQ(value, c.value) << c.typed;
    }
}

// A right click on the invisible switch still sets it from 0.4 to 1.0 and opens no menu, and it
// never draws. The text control draws nothing until it has a font; after that, every character,
// the period included, costs one glyph ("AAA." is 4).
TEST(CustomControls, InvisibleSwitchAndTextControlKeepTheStockBehaviour) {
    SyntheticFont f;
    ViewEditor e;
    auto* area = e.attach(new ICustomInvisibleSwitchControl(&e.plug, IRECT(0, 0, 20, 20), 3));
    auto* text = e.attach(new ICustomTextControl(&e.plug, IRECT(0, 30, 100, 50), "AA"));
    e.attachGraphics();
    area->value = 0.4;
    area->OnMouseDown(5, 5, &e.right);
    EXPECT_DOUBLE_EQ(area->value, 1.0);
    EXPECT_TRUE(e.menus.empty());
    EXPECT_TRUE(e.drawn(area).empty());

    EXPECT_TRUE(e.drawn(text).empty()) << "nothing without a font";
    text->font = &f.font;
    EXPECT_EQ(glyphCalls(e.drawn(text)), 2);
    text->SetTextFromPlug("AAA.");
    EXPECT_EQ(glyphCalls(e.drawn(text)), 4);
}

// A writer thread keeps swapping a 2- and a 30-character text while this thread draws 2000 times.
// Any count other than 2 or 30 means a draw saw a half-written text. done is atomic so the writer
// sees the stop, and the join comes before the check.
TEST(CustomControls, TextControlDrawsWholeTextsWhileAnotherThreadSetsThem) {
    SyntheticFont f;
    ViewEditor e;
    auto* status = e.attach(new ICustomTextControl(&e.plug, IRECT(0, 0, 400, 20), "AA"));
    status->font = &f.font;
    e.attachGraphics();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done; ++i)
            status->SetTextFromPlug(i % 2 ? "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" : "AA");
    });
    int torn = 0;
    for (int i = 0; i < 2000; ++i) {
        int n = glyphCalls(e.drawn(status));
        torn += n != 2 && n != 30;
    }
    done = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

// A group of five buttons 20 x 10 in a row 20 apart (gap 5... laid out by the stock group).
struct RadioSetup {
    // The group uses parameter 4 with five buttons in a 120 × 10 row. Its second parameter 2
    // supplies the "learn" context menu.
    RadioSetup() {
        radio = e.attach(
            new ICustomRadioButtonsControl(&e.plug, IRECT(0, 0, 120, 10), 4, 5, &frames.image, kHorizontal));
        radio->secondParamIdx = 2;
        e.textParam(2, {"learn", "unlearn"});
        e.attachGraphics();
        radio->RegisterObserver(&observer);
    }
    // Centre of a 20 px wide button.
    int centreX(int i) const { return radio->ButtonRect(i)->L + 10; }
    ViewEditor e;
    TwoFrames frames;
    ICustomRadioButtonsControl* radio;
    RecordingObserver observer{&e.plug.log, "o"};
};

// The first case name's 2.9 is 0.6 × 4 + 0.5, so 0.6 lands on button 2. 1.2 and −0.3 fall to the
// last and first button, and enabled count −1 leaves every button usable. Unusable buttons always
// draw frame 2 at kFadedWeight. An inactive group shows no selected frame but still fades. Enabled
// count 0 leaves only button 0 at full weight.
TEST(CustomRadio, DrawsUsableButtonsAndFadesTheRest) {
    SyntheticFont f;
    struct Case {
        const char* name;
        double value;
        int enabledCount;
        bool active;
        std::vector<int> frames;
        std::vector<float> weights;
    };
    const float w = ICustomRadioButtonsControl::kFadedWeight;
    const Case cases[] = {
        {"enabled count 2", 0.25, 2, true, {1, 2, 1, 2, 2}, {1, 1, 1, w, w}},
        {"inactive", 0.25, 2, false, {1, 1, 1, 2, 2}, {1, 1, 1, w, w}},
        {"0.6 selects truncate(2.9)", 0.6, -1, true, {1, 1, 2, 1, 1}, {1, 1, 1, 1, 1}},
        {"1.2 selects the last", 1.2, -1, true, {1, 1, 1, 1, 2}, {1, 1, 1, 1, 1}},
        {"below 0 selects the first", -0.3, -1, true, {2, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"enabled count 0", 0.0, 0, true, {2, 2, 2, 2, 2}, {1, w, w, w, w}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadioSetup s;
        s.radio->value = c.value;
        s.radio->enabledCount = c.enabledCount;
        s.radio->active = c.active;
        // Greys the group out before drawing; the weights stay as each case expects regardless.
        s.radio->GrayOut(true); // drawing overrides a gray-out
        std::vector<float> weights;
        EXPECT_EQ(framesOf(s.e.drawn(s.radio), &weights), c.frames);
        EXPECT_EQ(weights, c.weights);
    }
    // Labels: the one at index 7 lies outside the five buttons and is dropped. That leaves 5
    // frames, then 1 glyph for "A" and 3 for "AAA", which makes the 9 calls.
    RadioSetup s;
    s.radio->font = &f.font;
    s.radio->SetLabel(0, "A");
    s.radio->SetLabel(3, "AAA");
    s.radio->SetLabel(7, "AAAA"); // outside the group
    auto calls = s.e.drawn(s.radio);
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[5].call.op, IDrawCall::kBitmapSource) << "labels come after every button";
    EXPECT_EQ(calls[5].call.rect.L, s.radio->ButtonRect(0)->L + 8) << "centred";
    EXPECT_EQ(calls[6].call.rect.L, s.radio->ButtonRect(3)->L + 1);

    // A label keeps at most its first 31 characters, and an unset label reads as an empty string.
    s.radio->SetLabel(1, "0123456789012345678901234567890123456789");
    EXPECT_STREQ(s.radio->Label(1), "0123456789012345678901234567890");
    EXPECT_STREQ(s.radio->Label(2), "");
}

// With enabled count 2, button 1 gives 0.25 and button 2 gives 0.5, while button 3 and the gap
// between buttons leave the value at 0. Every left press pushes "change 4" twice and logs the
// observer. A right press without contextMenu pushes once and changes nothing. With contextMenu,
// it is first handled as a left click and then opens the "learn" menu.
TEST(CustomRadio, ClicksSelectOnlyUsableButtonsAndAlwaysPushAndTell) {
    struct Case {
        const char* name;
        int button; // -1: between buttons
        bool rightButton;
        bool contextMenu;
        double value;
        int pushes;
        std::vector<std::string> menus;
    };
    const Case cases[] = {
        {"a usable button", 1, false, false, 0.25, 2, {}},
        {"the last usable one", 2, false, false, 0.5, 2, {}},
        {"an unusable one selects nothing", 3, false, false, 0.0, 2, {}},
        {"between buttons", -1, false, false, 0.0, 2, {}},
        {"right without the menu flag", 1, true, false, 0.0, 1, {}},
        {"right with it: a left click, then the menu", 1, true, true, 0.25, 2, {"learn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadioSetup s;
        s.radio->enabledCount = 2;
        s.radio->contextMenu = c.contextMenu;
        // A copy, because the control may rewrite the record it is given, as the contextMenu check
        // below reads.
        IMouseMod mod = c.rightButton ? s.e.right : s.e.left;
        // One pixel right of button 0's right edge lies between buttons.
        const int x = c.button < 0 ? s.radio->ButtonRect(0)->R + 1 : s.centreX(c.button);
        s.radio->OnMouseDown(x, 5, &mod);
        EXPECT_DOUBLE_EQ(s.radio->value, c.value);
        EXPECT_EQ(s.e.plug.count("change 4"), c.pushes);
        EXPECT_EQ(s.e.plug.log, (Log{"o mouse 0 " + str(x) + " 5 1"}));
        EXPECT_EQ(s.e.menus, c.menus);
        if (c.contextMenu) {
            EXPECT_TRUE(mod.L && !mod.R) << "the caller's record became a left click";
        }
    }
    // A double click keeps the value and tells no observer. The custom press opens one menu and
    // pushes nothing.
    RadioSetup s;
    s.radio->value = 0.5;
    s.radio->OnMouseDblClick(s.centreX(0), 5, &s.e.left);
    EXPECT_DOUBLE_EQ(s.radio->value, 0.5);
    EXPECT_TRUE(s.e.plug.log.empty());
    s.radio->OnMouseDownCustom(s.centreX(0), 5, &s.e.right);
    EXPECT_EQ(s.e.menus.size(), 1u) << "the custom press prompts for the parameter itself";
    EXPECT_EQ(s.e.plug.count("change 4"), 0);

    // A group of a single button: any click sets it to 0.
    ViewEditor one;
    TwoFrames frames;
    auto* single =
        one.attach(new ICustomRadioButtonsControl(&one.plug, IRECT(0, 0, 20, 10), 4, 1, &frames.image));
    one.attachGraphics();
    single->value = 0.7;
    single->OnMouseDown(5, 5, &one.left);
    EXPECT_DOUBLE_EQ(single->value, 0.0) << "one button stands for 0";
}

// Over and out without a hover control are harmless. With one, they pass through with their
// coordinates, leave the group dirty and change no parameter. The hover control is never attached,
// so the test deletes it.
TEST(CustomRadio, PassesMouseOverAndOutToItsHoverControl) {
    RadioSetup s;
    s.radio->OnMouseOver(3, 4, &s.e.left);
    s.radio->OnMouseOut();
    auto* hover = new RecordingControl(&s.e.plug, "hover", IRECT(200, 0, 220, 20));
    s.radio->hoverControl = hover;
    s.radio->SetClean();
    s.radio->OnMouseOver(3, 4, &s.e.left);
    s.radio->OnMouseOut();
    EXPECT_TRUE(s.radio->IsDirty()) << "redrawn on the way out";
    EXPECT_EQ(s.e.plug.log, (Log{"hover over 3 4", "hover out"}));
    EXPECT_EQ(s.e.plug.count("change 4"), 0);
    delete hover;
}

TEST(CustomKnob, DragsOnlyWhenAllowedAndSendsItsValueOnEveryClick) {
    ViewEditor e;
    e.textParam(2, {"learn", "unlearn"});
    // 127 frames of 40 × 40 stacked vertically.
    LICE_MemBitmap pixels(40, 127 * 40);
    IBitmap strip(&pixels, 40, 127 * 40, 127);
    auto* knob =
        e.attach(new ICustomKnobMultiControl(&e.plug, IRECT(0, 0, 40, 40), 1, &strip, kVertical, 5.0));
    knob->secondParamIdx = 2;
    e.attachGraphics();
    RecordingObserver observer(&e.plug.log, "o");
    knob->RegisterObserver(&observer);
    knob->value = 0.5;

    // Dragging does nothing until drag is set.
    knob->OnMouseDrag(5, 5, 0, -20, &e.left);
    EXPECT_DOUBLE_EQ(knob->value, 0.5);
    EXPECT_EQ(e.plug.count("change 1"), 0);
    // A left press pushes the current value once without changing it, and tells the observer.
    knob->OnMouseDown(5, 5, &e.left);
    EXPECT_EQ(e.plug.count("change 1"), 1);
    EXPECT_DOUBLE_EQ(e.plug.GetParam(1)->Value(), 0.5);
    EXPECT_EQ(e.plug.log, (Log{"o mouse 0 5 5 0"}));
    // A right press without contextMenu opens nothing but still pushes, so the count reaches 2.
    knob->OnMouseDown(5, 5, &e.right);
    EXPECT_TRUE(e.menus.empty()) << "no context menu without its flag";
    EXPECT_EQ(e.plug.count("change 1"), 2);

    knob->contextMenu = true;
    knob->OnMouseDown(5, 5, &e.right);
    EXPECT_EQ(e.menus, std::vector<std::string>{"learn"});
    knob->drag = true;
    // 20 px up on a 40 px knob with 5.0 adds 0.1. Together with the menu press, the count climbs
    // from 2 to 5.
    knob->OnMouseDrag(5, 5, 0, -20, &e.left);
    EXPECT_DOUBLE_EQ(knob->value, 0.6);
    EXPECT_EQ(e.plug.count("change 1"), 5) << "pushed before and after the stock drag";
    EXPECT_EQ(e.plug.log.size(), 1u) << "observers hear only of left presses";
}

// A full-size probe stands behind both groups. The listener makes the first group active and the
// second inactive. The second listener, given the same group twice, adds only one observer to it,
// so first holds 2 observers and second 1. Each step clicks one group, then redraws just the dirty
// area.
TEST(DoubleRadioButtons, OnlyTheGroupClickedLastShowsItsSelection) {
    ViewEditor e;
    TwoFrames frames;
    e.attach(new ProbeControl(&e.plug, IRECT(0, 0, 400, 300))); // the background
    auto* first = e.attach(
        new ICustomRadioButtonsControl(&e.plug, IRECT(0, 0, 120, 10), 4, 5, &frames.image, kHorizontal));
    auto* second = e.attach(
        new ICustomRadioButtonsControl(&e.plug, IRECT(0, 20, 120, 30), 5, 5, &frames.image, kHorizontal));
    first->value = 0.5;
    second->value = 0.25;
    DoubleRadioButtonsListener listener(first, second);
    DoubleRadioButtonsListener again(first, first); // registering twice with one group is once
    EXPECT_TRUE(first->active);
    EXPECT_FALSE(second->active);
    EXPECT_EQ(second->observers->GetSize(), 1);
    EXPECT_EQ(first->observers->GetSize(), 2);
    e.attachGraphics();
    IRECT all(0, 0, 400, 300);
    e.g->Draw(&all);

    struct Step {
        ICustomRadioButtonsControl* clicked;
        int button;
        std::vector<int> firstFrames, secondFrames;
    };
    // In the third step the second group had already lost its selection, so it is not redrawn and
    // gives no frames.
    const Step steps[] = {
        {second, 3, {1, 1, 1, 1, 1}, {1, 1, 1, 2, 1}},
        {first, 4, {1, 1, 1, 1, 2}, {1, 1, 1, 1, 1}},
        {first, 0, {2, 1, 1, 1, 1}, {}}, // the second was inactive already: not redrawn
    };
    for (const Step& s : steps) {
        const double otherValue = (s.clicked == first ? second : first)->value;
        IMouseMod left(true, false);
        e.g->OnMouseDown(s.clicked->ButtonRect(s.button)->L + 3, s.clicked->rect.T + 3, &left);
        // The next tick redraws both groups: the one that lost its selection stops showing it.
        IRECT dirty;
        // Dirty must be set after the press, and dirty receives the area to redraw.
        ASSERT_TRUE(e.g->IsDirty(&dirty));
        e.draws.calls.clear();
        e.g->Draw(&dirty);
        std::vector<int> drawnFirst, drawnSecond;
        for (const RecordedCall& c : e.draws.calls)
            if (c.call.op == IDrawCall::kBitmapFrame && c.call.rect.H() == 10)
                (c.call.rect.T == 0 ? drawnFirst : drawnSecond).push_back(c.call.frame);
        EXPECT_EQ(drawnFirst, s.firstFrames);
        EXPECT_EQ(drawnSecond, s.secondFrames);
        EXPECT_DOUBLE_EQ((s.clicked == first ? second : first)->value, otherValue)
            << "the other keeps its value";
    }
}

} // namespace
