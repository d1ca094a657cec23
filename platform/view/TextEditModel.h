// What a desktop text field does with its text, as GTK's and Windows' fields do, away from any
// window: the caret and the selection, typing and pasting under the field's rules, moves by
// character, word and line, and the layout that wraps a multi-line field at its width and scrolls
// either kind to keep the caret in view. The save dialogs' edits and the editor's text entry both
// hold one; their windows turn keys and clicks into its calls and draw what its layout says.
//
// Positions are byte offsets into the UTF-8 text, always at the first byte of a character (or at
// the end). Pixels are the field's text area: (0, 0) is the top-left corner of its first visible
// line, whatever the scrolling.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TextClipboard;

// What Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V do in a field.
enum class TextCommand { kSelectAll, kCopy, kCut, kPaste };

class TextEditModel {
public:
    // What the field takes.
    struct Rules {
        // At most this many bytes of text; 0: no limit.
        std::size_t maxBytes = 0;
        // Whether the field takes line feeds; such a field also wraps long lines at its width and
        // moves between lines with Up and Down.
        bool multiLine = false;
        // When set, a change whose whole text it refuses is not made (a parameter's characters).
        std::function<bool(const std::string&)> accepts;
    };

    // The width in pixels of UTF-8 text on one line, as the field draws it.
    using Measure = std::function<int(const std::string&)>;

    enum class Key { kLeft, kRight, kUp, kDown, kHome, kEnd, kBackspace, kDelete };
    // Modifiers of a key or a click.
    enum : unsigned { kShift = 1, kControl = 2 };
    // Where a single line's text sits when it is narrower than the field (wider text scrolls).
    enum class Align { kLeft, kCentre, kRight };

    // One line as laid out: the bytes [begin, end) of the text. end excludes the line feed that
    // ends a paragraph; a line wrapped at the width ends where the next one begins.
    struct Line {
        std::size_t begin = 0, end = 0;
    };

    // An empty field, laid out one character per 8 pixels on one line of 100 pixels until
    // SetLayout says otherwise.
    TextEditModel();
    explicit TextEditModel(Rules rules);

    // How the field measures and how much it shows: its text area's width in pixels, the height
    // of a line and the lines that fit (1 for a single-line field). Lays the text out again and
    // scrolls the caret into view.
    void SetLayout(Measure measure, int width, int lineHeight, int visibleLines, Align align = Align::kLeft);

    const Rules& GetRules() const { return rules; }
    const std::string& Text() const { return text; }
    // The program's own text, taken as it is (not cut to the rules): the caret at its end, no
    // selection, scrolled to show the caret.
    void SetText(const std::string& text);

    std::size_t Caret() const { return caret; }
    // The selection's other end; equal to Caret() when nothing is selected.
    std::size_t Anchor() const { return anchor; }
    bool HasSelection() const { return caret != anchor; }
    // The selection's ends, first the lower.
    std::size_t SelectionStart() const;
    std::size_t SelectionEnd() const;
    std::string SelectedText() const;
    // Selects [anchor, caret), both brought to a character's start within the text.
    void Select(std::size_t anchor, std::size_t caret);
    void SelectAll();

    // A key with its modifiers: whether the field used it (and so it goes no further).
    //  - Left and Right move by one character, with Control by one word (to the start of the word
    //    before, to the end of the word after); without Shift, a selection collapses to its start
    //    (Left) or end (Right) instead.
    //  - Home and End go to the start and end of the caret's line; with Control, or in a
    //    single-line field, of the text.
    //  - Up and Down move between the lines of a multi-line field, keeping the caret's x across
    //    successive moves; on the first (last) line they go to the start (end) of the text. A
    //    single-line field does not use them.
    //  - Shift with any move extends the selection from its anchor.
    //  - Backspace and Delete remove the selection, or else the character (with Control, the
    //    word) before or after the caret.
    bool Press(Key key, unsigned modifiers = 0);

    // Typed text, replacing the selection; false when nothing changed. Characters are taken one
    // by one: control characters are dropped, and line feeds too where the field takes none; a
    // character the rules' accepts refuses is dropped; the first that would pass the byte limit
    // ends the text there (a character is never split). When no character is taken the text and
    // the selection stay as they were.
    bool Type(const std::string& utf8);
    // Pasted text: as typed, but a single-line field gets a space for each line feed, and a
    // carriage return before a line feed is dropped with it. Invalid UTF-8 bytes are dropped.
    bool Paste(const std::string& utf8);
    // Removes the selection and gives what it held (empty when there was none).
    std::string Cut();
    // A command, with the clipboard (none: copying and pasting do nothing): select all, copy or
    // cut a selection to the clipboard, paste its text as Paste does. Whether the command did
    // anything.
    bool Perform(TextCommand command, TextClipboard* clipboard);

    // A press of the main button at (x, y) of the text area, the clickCount-th in a row at that
    // place (the windows count them): 1 puts the caret at the character clicked (with kShift it
    // extends the selection to there), 2 selects the word there, 3 or more the line (in a
    // multi-line field the paragraph between line feeds, wrapped or not). A drag from it follows
    // with Drag.
    void Click(int x, int y, int clickCount = 1, unsigned modifiers = 0);
    // The pointer moved to (x, y) with the button held since Click: the selection runs from the
    // press to there (by words after a double click, by lines after a triple).
    void Drag(int x, int y);
    // A middle click: the caret goes to (x, y), the selection is dropped, and text is pasted
    // there; false when nothing changed.
    bool PasteAt(int x, int y, const std::string& utf8);

    // The character position nearest to (x, y) of the text area.
    std::size_t PositionAt(int x, int y) const;

    // The layout: every line of the text (at least one), the first one shown, the horizontal
    // scroll, and where a position lies in the text area's pixels.
    const std::vector<Line>& Lines() const { return lines; }
    int FirstVisibleLine() const { return firstLine; }
    int VisibleLines() const { return visibleLines; }
    int LineHeight() const { return lineHeight; }
    // The x of a line's first character in the text area: the alignment and the scrolling
    // applied; negative when scrolled.
    int LineX(std::size_t line) const;
    // The line the caret is drawn on: at a wrap, the end of the line it was put at the end of
    // (End, or a click past that line's end), else the line that begins there.
    std::size_t CaretLine() const;
    // The caret's left edge and top in the text area.
    int CaretX() const;
    int CaretY() const;
    // The x of a position on a line, in the text area.
    int XOf(std::size_t line, std::size_t position) const;

private:
    std::size_t lineOf(std::size_t position) const;
    // The line shown at y of the text area, the nearest one above or below the text.
    std::size_t lineAt(int y) const;
    // The character boundary on a line nearest to x of the text area.
    std::size_t positionOnLine(std::size_t line, int x) const;
    // Whether the line is wrapped at the width, so that its end is the next one's start.
    bool wrapsAfter(std::size_t line) const;
    void layOut();
    void scrollToCaret();
    // Replaces [from, to) with the characters of s that the rules take; false when none is.
    bool replace(std::size_t from, std::size_t to, const std::string& s, bool pasted);
    // The text with [from, to) removed, if the rules accept it.
    bool erase(std::size_t from, std::size_t to);
    void moveTo(std::size_t position, bool extend, bool keepGoalX = false, bool atLineEnd = false);

    Rules rules;
    std::string text;
    std::size_t caret = 0, anchor = 0;
    // The caret sits at the end of the line before a wrap, not at the start of the next.
    bool caretAtLineEnd = false;
    // The x that Up and Down keep across successive moves; -1 when none is kept.
    int goalX = -1;
    // What the last Click selected, for Drag: its start and end, and whether by words.
    std::size_t pressBegin = 0, pressEnd = 0;
    bool dragByWords = false, dragByLines = false;

    Measure measure;
    int width = 100, lineHeight = 16, visibleLines = 1;
    Align align = Align::kLeft;
    std::vector<Line> lines;
    int firstLine = 0;
    int scrollX = 0;
};

// Where a field's copied and selected text go, and where pasted text comes from: a desktop's
// CLIPBOARD and PRIMARY selections on X11, a plain store in tests.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // Ctrl+C and Ctrl+X.
    virtual void Copy(const std::string& utf8) = 0;
    // Ctrl+V: the clipboard's text, empty when there is none.
    virtual std::string Paste() = 0;
    // A field's selection, whenever it changes and is not empty.
    virtual void Selected(const std::string& utf8) = 0;
    // A middle click: the selection's text, empty when there is none.
    virtual std::string PasteSelected() = 0;
};

// Offers a field's selection to a clipboard's Selected once each time it changes, as desktop
// fields offer theirs; a window with several fields keeps one for all of them.
class SelectionOffer {
public:
    // After a change to field: its selection, when it has a new one.
    void Update(const TextEditModel& field, TextClipboard* clipboard);

private:
    // The selection offered last: its field and ends (no field: none).
    const TextEditModel* field = nullptr;
    std::size_t start = 0, end = 0;
};

// A TextClipboard that keeps both texts in memory.
class MemoryClipboard : public TextClipboard {
public:
    void Copy(const std::string& utf8) override { clipboard = utf8; }
    std::string Paste() override { return clipboard; }
    void Selected(const std::string& utf8) override { primary = utf8; }
    std::string PasteSelected() override { return primary; }

    std::string clipboard, primary;
};

// Counts the presses of a button that follow one another closely enough, in time and place, to
// make a double or a triple click, as desktops count them.
class ClickCounter {
public:
    static constexpr unsigned long kDoubleClickMs = 400;
    static constexpr int kDoubleClickDistance = 4;
    // A press at time (ms) and place: 1 for a single click, 2 for a double, 3 for a triple, and
    // so on.
    int Press(unsigned long timeMs, int x, int y);

private:
    int count = 0;
    unsigned long last = 0;
    int lastX = 0, lastY = 0;
};
