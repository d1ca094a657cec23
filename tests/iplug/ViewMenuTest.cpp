// What the views show of a menu and a text field, and how a choice and typed text come back,
// without a screen.
#include "EditorFixture.h"
#include "MenuModel.h"
#include "TextEntryFilter.h"

#include <gtest/gtest.h>

namespace {

// The rendered titles of a model level, with flags: "[x]" checked, "[-]" disabled, "  " indented,
// "---" a separator and "> " before an item that opens a sub-menu.
std::vector<std::string> titles(const MenuModel& m) {
    std::vector<std::string> out;
    for (const MenuModel::Item& i : m.items) {
        if (i.separator) {
            out.push_back("---");
            continue;
        }
        // Marks are joined in a fixed order: sub-menu mark, indent, title, check mark, disabled
        // mark. So "  05: Heading [x]" is an indented, checked item with no sub-menu, and a
        // separator yields only "---" whatever its other flags.
        out.push_back(std::string(i.submenu ? "> " : "") + (i.indented ? "  " : "") + i.title +
                      (i.checked ? " [x]" : "") + (i.disabled ? " [-]" : ""));
    }
    return out;
}

// Builds a fresh editor for each test, in this order: the recording control is attached, the
// graphics go to the plug, and the headless view opens last. root is the menu every test chooses
// from, and sub is the sub-menu hung on its "Factory" item.
struct MenuFixture : ::testing::Test {
    MenuFixture() {
        g = makeEditor(plug, 400, 300);
        control = new RecordingControl(&plug, "menu", IRECT(10, 10, 110, 60));
        g->AttachControl(control);
        plug.AttachGraphics(g);
        view = openHeadless(g);
        // The tree of the unit check: prefix 2, "Init", a separator, "Factory" with "a" below.
        root.SetPrefix(2);
        root.AddItem("Init");
        root.AddSeparator();
        // The sub-menu comes from new and is handed to setSubMenu; the fixture keeps a raw pointer
        // only to compare with the menu a choice returns.
        sub = new IPopupMenu(1000);
        root.AddItem("Factory")->setSubMenu(sub);
        sub->AddItem("a");
    }
    // Installs the chooser that the headless view consults, then opens root over the control's own
    // rectangle. The result is the menu holding the chosen item, root or sub, or nullptr when
    // nothing was chosen.
    IPopupMenu* choose(HeadlessView::Chooser chooser) {
        view->chooser = std::move(chooser);
        IRECT r(10, 10, 110, 60);
        return g->CreateIPopupMenu(&root, &r);
    }

    EditorPlug plug;
    IGraphicsLinux* g;
    RecordingControl* control;
    HeadlessView* view;
    IPopupMenu root;
    IPopupMenu* sub;
};

TEST_F(MenuFixture, TheModelNumbersEveryPositionAndChoosingInASubMenuSetsBothIds) {
    MenuModel m = MenuModel::Build(&root);
    EXPECT_EQ(titles(m), (std::vector<std::string>{"01: Init", "---", "> 03: Factory"}));
    ASSERT_TRUE(m.items[2].submenu);
    EXPECT_EQ(titles(*m.items[2].submenu), (std::vector<std::string>{"a"}));

    // A path names one title per level, split on '/', and may use the numbered title as rendered.
    // Choosing "a" returns sub, and the same chosen id is expected on root as well.
    EXPECT_EQ(choose(HeadlessView::ChoosePath("03: Factory/a")), sub);
    EXPECT_EQ(sub->GetChosenItemIdx(), 1001);
    EXPECT_EQ(root.GetChosenItemIdx(), 1001);
    // The view keeps one model per menu it showed, and that model must match MenuModel::Build on
    // the same tree.
    ASSERT_EQ(view->menus.size(), 1u);
    EXPECT_EQ(titles(view->menus[0]), titles(m));

    EXPECT_EQ(choose(HeadlessView::ChoosePath("Init")), &root) << "a path may use the plain text";
    EXPECT_EQ(root.GetChosenItemIdx(), 1);
    // No chooser means no choice, and a path whose last step names no existing item also gives
    // nullptr.
    EXPECT_EQ(choose(nullptr), nullptr);
    EXPECT_EQ(choose(HeadlessView::ChoosePath("Factory/b")), nullptr);
}

TEST_F(MenuFixture, OnlyEnabledPlainItemsCanBeChosen) {
    root.AddItem("Off", -1, IPopupMenuItem::kDisabled);
    root.AddItem("Heading", -1, IPopupMenuItem::kTitle | IPopupMenuItem::kChecked);
    // After the two AddItem calls the positions are: 0 Init, 1 separator, 2 Factory with its
    // sub-menu, 3 Off (disabled), 4 Heading; 5 and -1 lie outside the list. Only 0 and 4 may be
    // chosen, so a separator, an entry with a sub-menu and a disabled item are refused, while the
    // kTitle item is accepted.
    struct Case {
        int position;
        bool chosen;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {5, false}, {-1, false}};
    for (const Case& k : cases) {
        EXPECT_EQ(choose(HeadlessView::ChoosePosition(k.position)) != nullptr, k.chosen) << k.position;
        // A chooser that insists on an item no user could pick gets nothing either.
        EXPECT_EQ(choose([&](IPopupMenu* m, MenuChoice* c) {
                      *c = MenuChoice{m, k.position};
                      // The lambda reports success with a forged choice, so the null results for
                      // the refused positions come from the view checking the choice itself.
                      return true;
                  }) != nullptr,
                  k.chosen)
            << k.position;
    }
    // Numbering counts the separator, so Off at index 3 is "04". Heading, flagged kTitle and
    // kChecked, is expected indented and marked "[x]".
    EXPECT_EQ(titles(MenuModel::Build(&root))[3], "04: Off [-]");
    EXPECT_EQ(titles(MenuModel::Build(&root))[4], "  05: Heading [x]");
}

TEST(MenuModel, PrefixesAndBrokenTextsAreRenderedAsShown) {
    struct Case {
        int prefix;
        const char* text;
        const char* title;
    } cases[] = {
        {0, "Plain", "Plain"},       {1, "One", "1: One"},
        {3, "Three", "001: Three"},  {0, "caf\xc3\xa9", "caf\xc3\xa9"},
        {0, "bad\xff\xfe", "bad??"}, {0, "cut\xe2\x82", "cut??"},
        {0, "\xc0\xaf", "??"},      // an overlong '/'
        {0, "\xed\xa0\x80", "???"}, // a surrogate
    };
    // The prefix is a digit count padded with zeros: prefix 3 gives "001: ", prefix 1 gives "1: "
    // and prefix 0 adds no number. Text that is not well-formed UTF-8 is expected with one '?' per
    // rejected byte, as the two-, three- and two-byte broken cases show.
    for (const Case& k : cases) {
        IPopupMenu m;
        m.SetPrefix(k.prefix);
        m.AddItem(k.text);
        EXPECT_EQ(MenuModel::Build(&m).items[0].title, k.title) << k.text;
    }
}

TEST_F(MenuFixture, TheReleaseOfThePressThatOpenedAMenuNeverReachesTheEditor) {
    // While the control reports that it shows a menu, the view keeps the release of each press for
    // itself, so two press-release pairs log only the two downs.
    control->showsMenu = true;
    // With no chooser the opened menu gets no choice, so only the handling of presses and releases
    // is under test.
    view->chooser = nullptr;
    ViewInput& input = view->Input();
    input.Press(3, 0, 1000, 20, 20);
    input.Release(3, 0, 20, 20);
    input.Press(1, 0, 5000, 20, 20);
    input.Release(1, 0, 20, 20);
    EXPECT_EQ(plug.log, (Log{"menu down 20 20", "menu down 20 20"}));
    control->showsMenu = false;
    input.Press(1, 0, 9000, 20, 20);
    input.Release(1, 0, 20, 20);
    // Once showsMenu is false, the next release reaches the control and is logged as "menu up".
    EXPECT_EQ(plug.log.back(), "menu up 20 20");
}

TEST(TextEntryFilter, ParametersLimitWhatCanBeTyped) {
    TestPlug plug(8, 8);
    plug.GetParam(0)->InitInt("int", 0, -100, 100);
    plug.GetParam(1)->InitDouble("double", 0.0, -10.0, 10.0, 0.1);
    plug.GetParam(2)->InitEnum("enum", 0, 4);
    IParam* none = plug.GetParam(3);
    // The length limit counts characters: with 7, "1234567" passes and "12345678" is refused,
    // while a length of 0 lifts the limit. Parameter 3, never given an Init call, accepts empty
    // text but refuses "1". A null parameter accepts any text, even beyond its limit of 3.
    struct Case {
        const IParam* p;
        int length;
        const char* text;
        bool accepted;
    } cases[] = {
        {plug.GetParam(0), 7, "C#3", true},
        {plug.GetParam(0), 7, "", true},
        {plug.GetParam(0), 7, "12x", false},
        {plug.GetParam(0), 7, "12345678", false},
        {plug.GetParam(0), 7, "1234567", true},
        {plug.GetParam(0), 0, "123456789012", true},
        {plug.GetParam(1), 7, "-1.5", true},
        {plug.GetParam(1), 7, "1e5", false},
        {plug.GetParam(2), 7, "Ab-", true},
        {plug.GetParam(2), 7, "h", false},
        {none, 7, "", true},
        {none, 7, "1", false},
        {nullptr, 3, "anything at all", true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TextEntryFilter::For(k.p, k.length).Accepts(k.text), k.accepted) << k.text;
}

TEST_F(MenuFixture, AHeadlessCommitTypesThroughTheFilter) {
    IParam* p = plug.GetParam(5);
    p->InitInt("int", 0, -1000, 1000);
    control->paramIdx = 5;
    // The control's textEntryLength of 3 is the room the typed text must fit into when it is
    // committed below.
    control->textEntryLength = 3;
    IRECT r = control->rect;
    g->CreateTextEntry(control, &control->text, &r, "", p);
    ASSERT_TRUE(view->CommitTextEntry("12x45"));
    EXPECT_EQ(p->Value(), 124.0) << "x is dropped and the fourth digit finds no room";
    // With no parameter the text passes as typed and goes to the control, which logs it.
    g->CreateTextEntry(control, &control->text, &r, "", nullptr);
    ASSERT_TRUE(view->CommitTextEntry("free text"));
    EXPECT_EQ(plug.log.back(), "menu text free text");
}

} // namespace
