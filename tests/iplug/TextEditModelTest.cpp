/*
 * Tests the text-edit model, its line layout and the click counter through tables of cases. An
 * editing case builds a model from Rules, lays it out with a width function, sets text and
 * selection, replays its Steps through run with a clipboard, and checks text, caret and anchor as
 * byte offsets into UTF-8. Layout tests read back Lines, LineX, FirstVisibleLine and caret
 * coordinates after each action. They also check that PositionAt and Click land where XOf places
 * positions.
 */
#include "TextEditModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Key = TextEditModel::Key;
using Align = TextEditModel::Align;
constexpr unsigned kShift = TextEditModel::kShift, kCtrl = TextEditModel::kControl;

// Counts code points by skipping continuation bytes (10xxxxxx), so "aä€" is 6 bytes but 3
// characters.
int characters(const std::string& s) {
    int n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Gives every character 10 pixels whatever its byte length, so "aä€" measures 30.
int tenPixelsPerCharacter(const std::string& s) {
    return 10 * characters(s);
}

// Narrow ASCII and wide other characters, so that no boundary sits on a round number.
int proportional(const std::string& s) {
    // Widths step by at least 7, so "a€" measures 18, and a point 1 pixel off a boundary is still
    // nearest to that boundary.
    int width = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            width += static_cast<unsigned char>(c) < 0x80 ? 7 : 11;
    return width;
}

// An optional minus and digits, without a leading zero.
bool isInteger(const std::string& s) {
    // Strips one leading minus; for "" and "-" the digits are empty, so both pass.
    const std::string digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    // Only two or more digits can be refused for a leading zero: "0" passes, "05" does not.
    return digits.size() < 2 || digits[0] != '0';
}

// One user action for run to replay. Each kind reads only its own fields, such as text for kType,
// kPaste and kPasteAt, or x and y for clicks and drags.
struct Step {
    enum class Kind { kPress, kType, kPaste, kClick, kDrag, kPasteAt, kCut, kPasteCut };
    explicit Step(Kind stepKind) : kind(stepKind) {}

    Kind kind;
    Key key = Key::kLeft;
    unsigned modifiers = 0;
    std::string text;
    int x = 0, y = 0, clicks = 1;
    // What Press answers.
    bool used = true;
};

Step press(Key key, unsigned modifiers = 0) {
    Step s(Step::Kind::kPress);
    s.key = key;
    s.modifiers = modifiers;
    return s;
}
Step ignored(Key key) {
    Step s = press(key);
    s.used = false;
    return s;
}
Step withText(Step::Kind kind, std::string text) {
    Step s(kind);
    s.text = std::move(text);
    return s;
}
Step type(std::string text) {
    return withText(Step::Kind::kType, std::move(text));
}
Step paste(std::string text) {
    return withText(Step::Kind::kPaste, std::move(text));
}
Step click(int x, int y, int clicks = 1, unsigned modifiers = 0) {
    Step s(Step::Kind::kClick);
    s.x = x;
    s.y = y;
    s.clicks = clicks;
    s.modifiers = modifiers;
    return s;
}
Step drag(int x, int y) {
    Step s(Step::Kind::kDrag);
    s.x = x;
    s.y = y;
    return s;
}
Step pasteAt(int x, int y, std::string text) {
    Step s = withText(Step::Kind::kPasteAt, std::move(text));
    s.x = x;
    s.y = y;
    return s;
}
Step cut() {
    return Step(Step::Kind::kCut);
}
Step pasteCut() {
    return Step(Step::Kind::kPasteCut);
}

// Replays one step. Only Press has its answer checked, against used. kCut hands what Cut returns
// to the clipboard and kPasteCut pastes what the clipboard gives back, so a cut followed by a
// paste moves text.
void run(TextEditModel& model, TextClipboard& clipboard, const Step& s) {
    switch (s.kind) {
    case Step::Kind::kPress:
        EXPECT_EQ(model.Press(s.key, s.modifiers), s.used);
        break;
    case Step::Kind::kType:
        model.Type(s.text);
        break;
    case Step::Kind::kPaste:
        model.Paste(s.text);
        break;
    case Step::Kind::kClick:
        model.Click(s.x, s.y, s.clicks, s.modifiers);
        break;
    case Step::Kind::kDrag:
        model.Drag(s.x, s.y);
        break;
    case Step::Kind::kPasteAt:
        model.PasteAt(s.x, s.y, s.text);
        break;
    case Step::Kind::kCut:
        clipboard.Copy(model.Cut());
        break;
    case Step::Kind::kPasteCut:
        model.Paste(clipboard.Paste());
        break;
    }
}

// Every case lays its field out at 10 pixels a character and 10 a line: a single-line field 200
// wide, a multi-line one 60 wide (six characters a line) showing three lines.
TEST(TextEditModel, EditsAsADesktopFieldDoes) {
    // Anchor and caret are byte offsets. As the cases without them show, maxBytes 0 leaves the
    // byte limit off and an empty accepts allows all text.
    struct Field {
        std::string text;
        std::size_t anchor, caret;
        std::size_t maxBytes = 0;
        bool multiLine = false;
        std::function<bool(const std::string&)> accepts = {};
    };
    // Listed caret first, unlike Field: {"aä€", 0, 6} means caret 0, anchor 6.
    struct Result {
        std::string text;
        std::size_t caret, anchor;
    };
    struct Case {
        const char* behaviour;
        Field field;
        std::vector<Step> steps;
        Result expected;
    };
    constexpr bool kMultiLine = true;
    const std::string wrapped = "hällo wörld €gain";     // lines [0, 7) [7, 14) [14, 21)
    // Caret 7 sits after four characters, at x 40. Down reaches 14, the end of the two-character
    // "€b", and Down again finds x 40 after "abc€", at 21. A Left from 14 to 13 resets the goal to
    // x 10, so Down then lands on 16.
    const std::string paragraphs = "aä€def\n€b\nabc€ef"; // lines [0, 9) [10, 14) [15, 23)
    // x 48 falls in the fifth character, ä, so a double click there selects "cä€d" [3, 10), and x
    // 75 falls on the first blank, selecting [10, 12). A word drag to 103 lands in "ef" and
    // extends to 14. Dragging back to 5 lands in "ab", so the caret goes to 0 and the anchor to
    // 10, the first word's far end.
    const std::string runs = "ab cä€d  ef";              // a0 b1 _2 c3 ä4 €6 d9 _10 _11 e12 f13
    // A stray byte, a truncated sequence, a lead without its continuation, an overlong form and
    // a surrogate.
    const std::string invalid =
        std::string("a\xff") + "b\xc3" + "c\xe2\x82" + "d\xc0\xaf" + "e\xed\xa0\x80" + "f€";
    // With a 6-byte limit, "abcd" refuses € (7 bytes) but takes ä (6), and pasting "cä€d" onto
    // "ab" stops at €, dropping d though it would fit. Under isInteger, typing "1a-2" keeps only 1
    // and 2, because "1a" and "1-" are refused. In "105", Backspace (to "05") is refused while
    // Delete (to "15") is made. Select clamps 99 to the end, 4, and moves 2 back to ä's start, 1.
    const Case cases[] = {
        {"Right and Left step over whole characters",
         {"aä€b", 0, 0},
         {press(Key::kRight), press(Key::kRight), press(Key::kRight), press(Key::kLeft)},
         {"aä€b", 3, 3}},
        {"Left collapses a selection to its start", {"aä€b", 1, 6}, {press(Key::kLeft)}, {"aä€b", 1, 1}},
        {"Control+Right collapses a selection to its end",
         {"aä€b", 6, 1},
         {press(Key::kRight, kCtrl)},
         {"aä€b", 6, 6}},
        {"Shift moves the caret and keeps the anchor",
         {"aä€b", 7, 7},
         {press(Key::kLeft, kShift), press(Key::kLeft, kShift), press(Key::kRight, kShift)},
         {"aä€b", 6, 7}},
        {"Backspace deletes a whole three-byte character",
         {"a€b", 4, 4},
         {press(Key::kBackspace)},
         {"ab", 1, 1}},
        {"Delete deletes a whole two-byte character", {"aäb", 1, 1}, {press(Key::kDelete)}, {"ab", 1, 1}},
        {"Backspace and Delete do nothing at the text's ends",
         {"ä", 0, 0},
         {press(Key::kBackspace), press(Key::kEnd), press(Key::kDelete)},
         {"ä", 2, 2}},
        {"Backspace removes the selection only", {"aä€b", 1, 6}, {press(Key::kBackspace)}, {"ab", 1, 1}},
        {"Control+Right goes to the end of the next word, non-ASCII making words",
         {"ab, cäd €x", 0, 0},
         {press(Key::kRight, kCtrl), press(Key::kRight, kCtrl), press(Key::kRight, kCtrl)},
         {"ab, cäd €x", 13, 13}},
        {"Control+Left goes to the start of the previous word",
         {"ab, cäd €x", 13, 13},
         {press(Key::kLeft, kCtrl), press(Key::kLeft, kCtrl)},
         {"ab, cäd €x", 4, 4}},
        {"Shift+Control+Left selects the word before",
         {"ab cäd", 7, 7},
         {press(Key::kLeft, kShift | kCtrl)},
         {"ab cäd", 3, 7}},
        {"Control+Backspace deletes to the start of the word, then of the one before",
         {"ab cäd", 6, 6},
         {press(Key::kBackspace, kCtrl), press(Key::kBackspace, kCtrl)},
         {"d", 0, 0}},
        {"Control+Delete deletes to the end of the next word",
         {"ab cäd ef", 2, 2},
         {press(Key::kDelete, kCtrl)},
         {"ab ef", 2, 2}},
        {"Home and End go to the text's ends in a single-line field",
         {"aä€", 1, 1},
         {press(Key::kEnd), press(Key::kHome, kShift)},
         {"aä€", 0, 6}},
        {"End on a wrapped line stays on it, so Home goes to that line's start",
         {wrapped, 10, 10, 0, kMultiLine},
         {press(Key::kEnd), press(Key::kHome)},
         {wrapped, 7, 7}},
        {"Control+End and Control+Home go to the ends of a multi-line text",
         {wrapped, 10, 10, 0, kMultiLine},
         {press(Key::kEnd, kCtrl), press(Key::kHome, kShift | kCtrl)},
         {wrapped, 0, 21}},
        {"Down keeps the goal x across a shorter line",
         {paragraphs, 7, 7, 0, kMultiLine},
         {press(Key::kDown), press(Key::kDown)},
         {paragraphs, 21, 21}},
        {"Up comes back to the goal x and stops at the text's start",
         {paragraphs, 21, 21, 0, kMultiLine},
         {press(Key::kUp), press(Key::kUp), press(Key::kUp)},
         {paragraphs, 0, 0}},
        {"Down on the last line goes to the text's end",
         {paragraphs, 18, 18, 0, kMultiLine},
         {press(Key::kDown)},
         {paragraphs, 23, 23}},
        {"Another key forgets the goal x",
         {paragraphs, 7, 7, 0, kMultiLine},
         {press(Key::kDown), press(Key::kLeft), press(Key::kDown)},
         {paragraphs, 16, 16}},
        {"Shift+Down selects to the nearest position a line below",
         {paragraphs, 1, 1, 0, kMultiLine},
         {press(Key::kDown, kShift)},
         {paragraphs, 13, 1}},
        {"Up onto a wrapped line's end keeps the caret on that line",
         {"hällo wörld €bcdef", 22, 22, 0, kMultiLine},
         {press(Key::kUp), press(Key::kHome)},
         {"hällo wörld €bcdef", 7, 7}},
        {"A single-line field does not use Up and Down",
         {"abc", 1, 1},
         {ignored(Key::kUp), ignored(Key::kDown)},
         {"abc", 1, 1}},
        {"Typing replaces the selection", {"hello", 1, 4}, {type("ä€")}, {"hä€o", 6, 6}},
        {"A character past the byte limit is not typed, a shorter one is",
         {"abcd", 4, 4, 6},
         {type("€"), type("ä")},
         {"abcdä", 6, 6}},
        {"Typing that takes nothing keeps the selection", {"abcd", 1, 2, 4}, {type("€")}, {"abcd", 2, 1}},
        {"A paste ends at the first character past the limit",
         {"ab", 2, 2, 6},
         {paste("cä€d")},
         {"abcä", 5, 5}},
        {"Control characters are dropped", {"", 0, 0}, {type("a\tb\x7f"), paste("\001c\033")}, {"abc", 3, 3}},
        {"A typed line feed is dropped by a single-line field", {"", 0, 0}, {type("a\nb")}, {"ab", 2, 2}},
        {"A single-line field pastes a space for a line feed, one for a CRLF",
         {"", 0, 0},
         {paste("a\r\nb\nc\rd")},
         {"a b cd", 6, 6}},
        {"A multi-line field takes line feeds, one for a CRLF",
         {"", 0, 0, 0, kMultiLine},
         {type("a\n"), paste("b\r\nc")},
         {"a\nb\nc", 5, 5}},
        {"Invalid UTF-8 is dropped from a paste", {"", 0, 0}, {paste(invalid)}, {"abcdef€", 9, 9}},
        {"Refused characters are dropped one by one, judged where they land",
         {"", 0, 0, 0, false, isInteger},
         {type("1a-2"), press(Key::kHome), type("-")},
         {"-12", 1, 1}},
        {"A deletion the rules refuse is not made",
         {"105", 1, 1, 0, false, isInteger},
         {press(Key::kBackspace), press(Key::kDelete)},
         {"15", 1, 1}},
        {"Cut and paste move the selection",
         {"abä€", 2, 7},
         {cut(), press(Key::kHome), pasteCut()},
         {"ä€ab", 5, 5}},
        {"A click lands on the nearest boundary and Shift+click extends",
         {"aä€b", 0, 0},
         {click(16, 5), click(34, 5, 1, kShift)},
         {"aä€b", 6, 3}},
        {"A double click selects the word under the point", {runs, 0, 0}, {click(48, 5, 2)}, {runs, 10, 3}},
        {"A double click between words selects the blanks", {runs, 0, 0}, {click(75, 5, 2)}, {runs, 12, 10}},
        {"A double click past the end selects the last word",
         {runs, 0, 0},
         {click(500, 5, 2)},
         {runs, 14, 12}},
        {"A drag after a double click extends by words forward",
         {runs, 0, 0},
         {click(45, 5, 2), drag(103, 5)},
         {runs, 14, 3}},
        {"A drag after a double click extends by words backward",
         {runs, 0, 0},
         {click(45, 5, 2), drag(103, 5), drag(5, 5)},
         {runs, 0, 10}},
        {"A plain drag selects from the press",
         {"aä€def", 0, 0},
         {click(10, 5), drag(41, 5)},
         {"aä€def", 7, 1}},
        {"A triple click selects the paragraph, wrapped or not",
         {"hello world\nnext", 0, 0, 0, kMultiLine},
         {click(15, 15, 3)},
         {"hello world\nnext", 11, 0}},
        {"A drag after a triple click extends by paragraphs",
         {"ab\ncä\nef", 0, 0, 0, kMultiLine},
         {click(5, 15, 3), drag(5, 25)},
         {"ab\ncä\nef", 9, 3}},
        {"A triple click selects all of a single-line field",
         {"ab cd", 5, 5},
         {click(15, 5, 3)},
         {"ab cd", 5, 0}},
        {"A click past a wrapped line's end keeps the caret on that line",
         {wrapped, 0, 0, 0, kMultiLine},
         {click(200, 5), press(Key::kHome)},
         {wrapped, 0, 0}},
        {"A middle click pastes at the point and drops the selection",
         {"abcd", 0, 2},
         {pasteAt(30, 5, "ä")},
         {"abcäd", 5, 5}},
        {"A middle click that pastes nothing changes nothing",
         {"abcd", 0, 2},
         {pasteAt(30, 5, "\x01")},
         {"abcd", 2, 0}},
        {"Select brings its ends to a character's start", {"aäb", 2, 99}, {}, {"aäb", 4, 1}},
    };
    // A fresh model and clipboard for each case, so no selection, goal x or cut text carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TextEditModel::Rules rules;
        rules.maxBytes = c.field.maxBytes;
        rules.multiLine = c.field.multiLine;
        rules.accepts = c.field.accepts;
        TextEditModel model(rules);
        model.SetLayout(tenPixelsPerCharacter, rules.multiLine ? 60 : 200, 10, rules.multiLine ? 3 : 1);
        model.SetText(c.field.text);
        model.Select(c.field.anchor, c.field.caret);
        MemoryClipboard clipboard;
        for (const Step& s : c.steps)
            run(model, clipboard, s);
        EXPECT_EQ(model.Text(), c.expected.text);
        EXPECT_EQ(model.Caret(), c.expected.caret);
        EXPECT_EQ(model.Anchor(), c.expected.anchor);
    }
}

TEST(TextEditLayout, WrapsParagraphsAtTheWidth) {
    using Lines = std::vector<std::pair<std::size_t, std::size_t>>;
    // Lines are [begin, end) byte ranges, and no line includes a newline: "ab\n" ends with an
    // empty [3, 3), and empty text still has one line. A word wider than six characters is cut at
    // the width, as "abcdefghij" is into [13, 19) and [19, 23), and in "a bcdefghij" the "a "
    // breaks off first. A single-line field keeps one line over all its text.
    const struct {
        std::string text;
        bool multiLine;
        Lines lines;
    } cases[] = {
        {"", true, {{0, 0}}},
        {"hello world\n\nabcdefghij", true, {{0, 6}, {6, 11}, {12, 12}, {13, 19}, {19, 23}}},
        {"ab\n", true, {{0, 2}, {3, 3}}},
        {"ääääääää", true, {{0, 12}, {12, 16}}},
        {"a bcdefghij", true, {{0, 2}, {2, 8}, {8, 11}}},
        {"hello world\nab", false, {{0, 14}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextEditModel::Rules rules;
        rules.multiLine = c.multiLine;
        TextEditModel model(rules);
        model.SetLayout(tenPixelsPerCharacter, 60, 10, 3);
        model.SetText(c.text);
        Lines lines;
        for (const TextEditModel::Line& l : model.Lines())
            lines.emplace_back(l.begin, l.end);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextEditLayout, SingleLineScrollsTheCaretIntoViewAndAlignsTextThatFits) {
    TextEditModel model;
    // Until SetLayout: 8 pixels a character, 100 wide, lines 16 high, one shown.
    model.SetText("abcdefghijklm");
    // Before SetLayout, 13 characters at 8 pixels make 104, and scrolling by 5 brings the text's
    // end onto pixel 99, the last of 100.
    EXPECT_EQ(model.LineX(0), -5);
    EXPECT_EQ(model.LineHeight(), 16);
    EXPECT_EQ(model.VisibleLines(), 1);

    model.SetLayout(tenPixelsPerCharacter, 60, 10, 1);
    // LineX(0) is the text's left edge and CaretX is the caret's pixel. "abcdefghij" is 100 pixels
    // in 60, so showing its end scrolls by 41 to pixel 59. Six Rights reach 60 and scroll by only
    // 1, and Left to 50 needs no scroll. After three Deletes, 70 pixels fit in 80, so alignment
    // sets the offset: 9 right, 4 centred, 0 left.
    const struct Step {
        std::function<void()> action;
        int lineX, caretX;
    } steps[] = {
        {[&] { model.SetText("abcdefghij"); }, -41, 59},
        {[&] { model.Press(Key::kHome); }, 0, 0},
        {[&] {
             for (int i = 0; i < 6; ++i)
                 model.Press(Key::kRight);
         },
         -1, 59},
        {[&] { model.Press(Key::kLeft); }, -1, 49},
        {[&] { model.Press(Key::kEnd); }, -41, 59},
        {[&] { model.SetLayout(tenPixelsPerCharacter, 80, 10, 1, Align::kRight); }, -21, 79},
        {[&] { model.Press(Key::kHome); }, 0, 0},
        {[&] {
             for (int i = 0; i < 3; ++i)
                 model.Press(Key::kDelete);
         },
         9, 9},
        {[&] { model.SetLayout(tenPixelsPerCharacter, 80, 10, 1, Align::kCentre); }, 4, 4},
        {[&] { model.SetLayout(tenPixelsPerCharacter, 80, 10, 1, Align::kLeft); }, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].action();
        EXPECT_EQ(model.LineX(0), steps[i].lineX);
        EXPECT_EQ(model.CaretX(), steps[i].caretX);
    }
}

TEST(TextEditLayout, MultiLineScrollsToTheCaretsLine) {
    TextEditModel::Rules rules;
    rules.multiLine = true;
    TextEditModel model(rules);
    model.SetLayout(tenPixelsPerCharacter, 60, 10, 2);
    const struct Step {
        std::function<void()> action;
        int firstLine;
        std::size_t caret, caretLine;
        int caretX, caretY;
    } steps[] = {
        {[&] { model.SetText("a\nb\nc\nd\nhello world"); }, 4, 19, 5, 50, 10},
        {[&] { model.Press(Key::kHome); }, 4, 14, 5, 0, 10},
        {[&] { model.Press(Key::kUp); }, 4, 8, 4, 0, 0},
        {[&] { model.Press(Key::kEnd); }, 4, 14, 4, 60, 0},
        {[&] { model.Press(Key::kHome, kCtrl); }, 0, 0, 0, 0, 0},
        {[&] {
             model.Press(Key::kDown);
             model.Press(Key::kDown);
         },
         1, 4, 2, 0, 10},
        {[&] { model.Click(5, 0); }, 1, 2, 1, 0, 0},
        {[&] { model.Click(5, -5); }, 0, 0, 0, 0, 0},
        {[&] { model.Click(500, 500); }, 4, 19, 5, 50, 10},
        {[&] {
             model.SelectAll();
             model.Press(Key::kDelete);
         },
         0, 0, 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].action();
        EXPECT_EQ(model.FirstVisibleLine(), steps[i].firstLine);
        EXPECT_EQ(model.Caret(), steps[i].caret);
        EXPECT_EQ(model.CaretLine(), steps[i].caretLine);
        EXPECT_EQ(model.CaretX(), steps[i].caretX);
        EXPECT_EQ(model.CaretY(), steps[i].caretY);
    }
}

TEST(TextEditLayout, ClicksLandWhereXOfPlacesPositions) {
    const struct {
        const char* field;
        bool multiLine;
        Align align;
        std::string text;
    } fields[] = {
        {"scrolled", false, Align::kLeft, "aä€ bcdefghij klmn"},
        {"centred", false, Align::kCentre, "a€ä"},
        {"wrapped", true, Align::kLeft, "aä€ bcdefg hij\n€ klmnopqrst"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        TextEditModel::Rules rules;
        rules.multiLine = f.multiLine;
        TextEditModel model(rules);
        // For each line, XOf places every position that starts a character, up to and including
        // the line's end. Points 1 pixel either side must map back to that position, and a click
        // must put the caret there on the same line, even where a wrapped line's end is the next
        // line's start.
        model.SetLayout(proportional, 60, 12, 8, f.align);
        model.SetText(f.text);
        for (std::size_t line = 0; line < model.Lines().size(); ++line) {
            // The middle of the line, with 12-pixel lines starting at y 0.
            const int y = static_cast<int>(line) * 12 + 6;
            const TextEditModel::Line l = model.Lines()[line];
            for (std::size_t p = l.begin;; ++p) {
                // The p < l.end test keeps l.end itself, which can equal the text's size, from
                // being read.
                if (p < l.end && (static_cast<unsigned char>(f.text[p]) & 0xC0) == 0x80) continue;
                SCOPED_TRACE(p);
                const int x = model.XOf(line, p);
                EXPECT_EQ(model.PositionAt(x - 1, y), p);
                EXPECT_EQ(model.PositionAt(x + 1, y), p);
                model.Click(x, y);
                EXPECT_EQ(model.Caret(), p);
                EXPECT_EQ(model.CaretLine(), line);
                if (p == l.end) break;
            }
        }
    }
}

// A press less than 400 ms and at most 4 pixels each way from the one before counts on; the
// clock's wraparound between two presses does not break a double click.
TEST(ClickCounter, CountsPressesCloseInTimeAndPlace) {
    // Each press is compared with the one before. 1899 is 399 ms after 1500 and counts on to 4;
    // 2299, 400 ms later, restarts; 2300 is 5 pixels over and restarts; 2400 is 4 back each way
    // and counts. From ULONG_MAX - 99 to 50 the unsigned difference is 150 ms, so that pair is a
    // double click.
    const struct {
        unsigned long timeMs;
        int x, y;
        int count;
    } presses[] = {
        {5, 0, 0, 1},     {1000, 10, 10, 1},          {1200, 12, 8, 2}, {1500, 14, 6, 3},
        {1899, 14, 6, 4}, {2299, 14, 6, 1},           {2300, 19, 6, 1}, {2400, 15, 2, 2},
        {2500, 15, 7, 1}, {ULONG_MAX - 99, 15, 7, 1}, {50, 15, 7, 2},
    };
    ClickCounter counter;
    for (const auto& p : presses)
        EXPECT_EQ(counter.Press(p.timeMs, p.x, p.y), p.count) << p.timeMs;
}

} // namespace
