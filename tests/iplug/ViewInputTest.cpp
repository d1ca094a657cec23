/*
 * Tests how ViewInput maps view, X11 and VST3 input onto the editor's key codes, points, modifiers
 * and control events. The mappings are checked as tables. The fixture tests attach a recording
 * control over the whole editor, drive a ViewInput with presses, moves, releases and keys, and
 * compare the plug-in's log.
 */
#include "EditorFixture.h"
#include "ViewInput.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewInput, KeysMapToTheEditorsCodes) {
    struct Case {
        unsigned ch;
        int code;
    } cases[] = {{' ', 0},  {'0', 5},  {'9', 14}, {'a', 15}, {'z', 40}, {'A', 15}, {'Z', 40}, {'!', -1},
                 {'/', -1}, {':', -1}, {'@', -1}, {'[', -1}, {'`', -1}, {'{', -1}, {0, -1},   {0xe9, -1}};
    // Space is 0, digits 5 to 14 and letters 15 to 40 in either case. The characters just outside
    // these ranges, 0 and 0xe9 all give -1.
    for (const Case& c : cases)
        EXPECT_EQ(ViewKey::FromChar(c.ch), c.code) << c.ch;
}

TEST(ViewInput, Vst3KeysUseVirtualCodesThenTheCharacter) {
    struct Case {
        char16_t key;
        short keyCode;
        int code;
    } cases[] = {
        {0, 12, ViewKey::kUp},
        {0, 14, ViewKey::kDown},
        {0, 11, ViewKey::kLeft},
        {0, 13, ViewKey::kRight},
        {0, 7, ViewKey::kSpace},
        {u'q', 0, 15 + 16},
        {u'Q', 0, 15 + 16},
        {u'7', 0, 12},
        {0, 128, ViewKey::kDigit0},
        {0, 137, 14},
        {0, 138, -1},
        {0, 127, -1},
        {u'#', 0, -1},
        {u'b', 12, ViewKey::kUp},
    };
    // A nonzero keyCode wins over the character, so 'b' with 12 is kUp. Codes 128 to 137 run
    // through the digit codes, and 127 and 138 give -1. With code 0 the character maps as in
    // FromChar, so 'q' gives 31.
    for (const Case& c : cases)
        EXPECT_EQ(ViewKey::FromVST3(c.key, c.keyCode), c.code) << c.keyCode;
}

TEST(ViewInput, ViewAndX11PointsReachTheEditorShiftedAsOnTheMac) {
    int x = 0, y = 0;
    // y is flipped to count from the top: (10.7, 290.2) in a 300-high view gives (8, 7).
    ViewInput::ViewToEditor(10.7, 290.2, 300, &x, &y);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 7);
    // An X11 pixel (xx, yy) is the view point (xx, H - yy).
    for (int yy : {0, 5, 299}) {
        int vx = 0, vy = 0;
        ViewInput::ViewToEditor(40, 300 - yy, 300, &vx, &vy);
        ViewInput::X11ToEditor(40, yy, &x, &y);
        EXPECT_EQ(x, vx);
        EXPECT_EQ(y, vy);
    }
}

TEST(ViewInput, ModifiersFollowTheButtonAndState) {
    using namespace ViewMod;
    struct Case {
        int button;
        unsigned state;
        bool L, R, S, C, A;
    } cases[] = {
        {1, 0, true, false, false, false, false},
        {1, kSuper, true, true, false, false, false},
        {3, 0, false, true, false, false, false},
        {3, kShift | kControl, false, true, true, true, false},
        {1, kAlt, true, false, false, false, true},
        {0, 0, true, false, false, false, false},
        {0, kSuper | kAlt, true, true, false, false, true},
        {0, kShift, true, false, true, false, false},
    };
    // Button 1, or 0, gives L and button 3 gives R; kSuper adds R.
    for (const Case& c : cases) {
        IMouseMod m = ViewInput::Mod(c.button, c.state);
        EXPECT_EQ(m.L, c.L) << c.button << " " << c.state;
        EXPECT_EQ(m.R, c.R) << c.button << " " << c.state;
        EXPECT_EQ(m.S, c.S);
        EXPECT_EQ(m.C, c.C);
        EXPECT_EQ(m.A, c.A);
    }
}

struct InputFixture : ::testing::Test {
    InputFixture() {
        g = makeEditor(plug);
        // Position 0 is the background, which gets no events.
        g->AttachControl(new RecordingControl(&plug, "bg", IRECT(0, 0, 400, 300)));
        // It covers the whole 400 by 300 editor, so every point used below reaches it.
        target = new RecordingControl(&plug, "c", IRECT(0, 0, 400, 300));
        g->AttachControl(target);
        g->HandleMouseOver(true);
        plug.AttachGraphics(g);
        openHeadless(g);
        plug.log.clear();
    }
    EditorPlug plug;
    IGraphicsLinux* g;
    RecordingControl* target;
};

TEST_F(InputFixture, PressesCountByButtonTimeAndDistance) {
    ViewInput in(g);
    struct Step {
        int button;
        unsigned long time;
        int x, y;
        int clicks;
        const char* logged;
    } steps[] = {
        {1, 1000, 50, 50, 1, "c down 50 50"}, {1, 1400, 54, 46, 2, "c dbl 54 46"},
        {1, 1500, 54, 46, 3, "c dbl 54 46"},  {1, 1901, 54, 46, 1, "c down 54 46"},
        {1, 1950, 59, 46, 1, "c down 59 46"}, {3, 1960, 59, 46, 1, "c down 59 46"},
        {3, 1970, 59, 46, 2, "c down 59 46"}, {1, 1980, 59, 46, 1, "c down 59 46"},
    };
    // Presses count on from the one before. 1400 is 400 ms and 4 pixels each way from 1000 and
    // counts; 1901 is 401 ms on and 1950 is 5 pixels over, and both restart. A change of button
    // restarts at 1, and a right press counted as 2 still logs a plain down.
    for (const Step& s : steps) {
        plug.log.clear();
        EXPECT_EQ(in.Press(s.button, 0, s.time, s.x, s.y), s.clicks) << s.time;
        ASSERT_FALSE(plug.log.empty());
        EXPECT_EQ(plug.log.front(), s.logged) << s.time;
    }
}

TEST_F(InputFixture, MovesDragOnlyWithAButtonAndNotWhileTextIsOpen) {
    ViewInput in(g);
    bool open = false;
    in.textEntryOpen = [&] { return open; };
    in.Press(1, 0, 10, 20, 20);
    plug.log.clear();
    // The drag logs the delta from the press, (5, 2). The move while text entry is open logs
    // nothing, and a move with no button is an over.
    in.Move(ViewMod::kButton1, 25, 22);
    open = true;
    in.Move(ViewMod::kButton1, 30, 22);
    open = false;
    in.Release(1, ViewMod::kButton1, 30, 22);
    in.Move(0, 31, 23);
    EXPECT_EQ(plug.log, (Log{"c drag 25 22 5 2", "c up 30 22", "c over 31 23"}));
}

TEST_F(InputFixture, TheReleaseOfAMenuPressIsTheMenusAndWheelEndsTextFirst) {
    ViewInput in(g);
    Log order;
    in.endTextEntry = [&] { order.push_back("end"); };
    in.Press(3, 0, 10, 20, 20);
    // The swallowed release of the right press is not logged. Wheel buttons 4 and 5 log steps of 1
    // and -1, and endTextEntry runs twice in all.
    in.SwallowNextRelease();
    in.Release(3, 0, 20, 20);
    in.Press(1, 0, 900, 20, 20);
    in.Release(1, 0, 20, 20);
    in.Press(4, 0, 2000, 11, 12);
    in.Press(5, 0, 2001, 11, 12);
    EXPECT_EQ(order, (Log{"end", "end"}));
    EXPECT_EQ(plug.log,
              (Log{"c down 20 20", "c down 20 20", "c up 20 20", "c wheel 11 12 1", "c wheel 11 12 -1"}));
}

TEST_F(InputFixture, KeysGoToTheLastMousePoint) {
    ViewInput in(g);
    in.Move(0, 70, 80);
    plug.log.clear();
    // The plug-in gets the key before the control, which gets it at the last moved-to point; kNone
    // reaches neither and returns false.
    target->keyAnswer = true;
    EXPECT_TRUE(in.Key(ViewKey::kUp));
    EXPECT_FALSE(in.Key(ViewKey::kNone));
    EXPECT_EQ(plug.log, (Log{"plug key 1", "c key 70 80 1"}));
}

} // namespace
