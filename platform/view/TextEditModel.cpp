/*
 * Keeps the text, caret and selection of an editable field and turns keys, clicks, drags and
 * clipboard commands into edits that obey the field's Rules. Every change to the text goes through
 * replace or erase. Each of these rebuilds lines with layOut and then places the caret with
 * moveTo, which scrolls it into view. Positions are byte offsets into UTF-8 text, and lines holds
 * [begin, end) ranges: one for a single-line field, or paragraphs wrapped greedily to width.
 * Pixels come only from measure, so XOf, positionOnLine and LineX agree. goalX keeps the column
 * across vertical moves, and caretAtLineEnd picks which line a wrap boundary shows on.
 */
#include "TextEditModel.h"

#include "wdlstring.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The width of a character until the field says how it measures.
constexpr int kDefaultCharacterWidth = 8;

// Bytes of the form 10xxxxxx continue a UTF-8 character: 0xA9 is one, 'a' is not.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts characters, not bytes: "é1" is three bytes but two characters, so 16 pixels.
int defaultMeasure(const std::string& s) {
    int characters = 0;
    for (char c : s)
        characters += !isContinuation(c);
    return characters * kDefaultCharacterWidth;
}

// The character steps tolerate any bytes the program's own text may hold: a character is a byte
// and the continuation bytes after it.
std::size_t nextChar(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && isContinuation(s[i]))
        ++i;
    return i;
}

std::size_t prevChar(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && isContinuation(s[i]))
        --i;
    return i;
}

// ASCII letters and digits and every character beyond ASCII make words; the rest separates them.
bool isWordByte(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Skips separators first, then the word: in "ab, cd" a step from 2 lands at 6, after "cd".
std::size_t wordEndAfter(const std::string& s, std::size_t i) {
    while (i < s.size() && !isWordByte(s[i]))
        i = nextChar(s, i);
    while (i < s.size() && isWordByte(s[i]))
        i = nextChar(s, i);
    return i;
}

// Mirrors wordEndAfter by looking at the character before i: in "ab, cd" a step from 6 lands at 4,
// and from 4 at 0.
std::size_t wordStartBefore(const std::string& s, std::size_t i) {
    while (i > 0 && !isWordByte(s[prevChar(s, i)]))
        i = prevChar(s, i);
    while (i > 0 && isWordByte(s[prevChar(s, i)]))
        i = prevChar(s, i);
    return i;
}

// What a double click selects a run of. A line feed is a class of its own so that a run of
// blanks ends with its paragraph.
enum class CharClass { kSeparator, kWord, kLineFeed };

CharClass classAt(const std::string& s, std::size_t i) {
    if (s[i] == '\n') return CharClass::kLineFeed;
    return isWordByte(s[i]) ? CharClass::kWord : CharClass::kSeparator;
}

// The start and end of the run of one class that holds the character at i (i < s.size()).
std::size_t runStart(const std::string& s, std::size_t i) {
    const CharClass kind = classAt(s, i);
    // Compares the byte that starts each previous character, so multi-byte characters count as
    // word characters.
    while (i > 0 && classAt(s, prevChar(s, i)) == kind)
        i = prevChar(s, i);
    return i;
}

std::size_t runEnd(const std::string& s, std::size_t i) {
    const CharClass kind = classAt(s, i);
    while (i < s.size() && classAt(s, i) == kind)
        i = nextChar(s, i);
    return i;
}

std::size_t paragraphStart(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    // The search starts from i - 1, so a position right after a line feed starts the new
    // paragraph: in "ab\ncd", position 3 gives 3.
    const std::size_t feed = s.rfind('\n', i - 1);
    return feed == std::string::npos ? 0 : feed + 1;
}

std::size_t paragraphEnd(const std::string& s, std::size_t i) {
    const std::size_t feed = s.find('\n', i);
    return feed == std::string::npos ? s.size() : feed;
}

} // namespace

TextEditModel::TextEditModel() : TextEditModel(Rules{}) {}

// Laying out here means lines always holds at least one line, which CaretLine, XOf and
// positionOnLine index without checking.
TextEditModel::TextEditModel(Rules fieldRules) : rules(std::move(fieldRules)), measure(defaultMeasure) {
    layOut();
}

void TextEditModel::SetLayout(Measure newMeasure, int newWidth, int newLineHeight, int newVisibleLines,
                              Align newAlign) {
    // A null measure falls back to 8 pixels per character. Line height and visible lines are kept
    // at least 1, which lineAt's division and scrolling need.
    measure = newMeasure ? std::move(newMeasure) : Measure(defaultMeasure);
    width = std::max(newWidth, 0);
    lineHeight = std::max(newLineHeight, 1);
    visibleLines = std::max(newVisibleLines, 1);
    align = newAlign;
    layOut();
    scrollToCaret();
}

void TextEditModel::SetText(const std::string& newText) {
    text = newText;
    pressBegin = pressEnd = 0;
    dragByWords = dragByLines = false;
    layOut();
    moveTo(text.size(), false);
}

std::size_t TextEditModel::SelectionStart() const {
    return std::min(caret, anchor);
}

std::size_t TextEditModel::SelectionEnd() const {
    return std::max(caret, anchor);
}

std::string TextEditModel::SelectedText() const {
    return text.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TextEditModel::Select(std::size_t newAnchor, std::size_t newCaret) {
    anchor = utf8BoundaryBefore(text, newAnchor);
    moveTo(utf8BoundaryBefore(text, newCaret), true);
}

void TextEditModel::SelectAll() {
    anchor = 0;
    moveTo(text.size(), true);
}

bool TextEditModel::Press(Key key, unsigned modifiers) {
    const bool shift = (modifiers & kShift) != 0, control = (modifiers & kControl) != 0;
    // Any key other than up or down forgets the remembered column, so the next vertical move
    // measures from the caret's new place.
    if (key != Key::kUp && key != Key::kDown) goalX = -1;
    switch (key) {
    case Key::kLeft:
        // With a selection and no Shift, Left collapses the selection to its start instead of
        // moving on; Right below collapses it to its end.
        if (!shift && HasSelection())
            moveTo(SelectionStart(), false);
        else
            moveTo(control ? wordStartBefore(text, caret) : prevChar(text, caret), shift);
        return true;
    case Key::kRight:
        if (!shift && HasSelection())
            moveTo(SelectionEnd(), false);
        else
            moveTo(control ? wordEndAfter(text, caret) : nextChar(text, caret), shift);
        return true;
    case Key::kHome:
        // Home goes to the start of the caret's visual line, which after a wrap need not follow a
        // line feed.
        moveTo(control || !rules.multiLine ? 0 : lines[CaretLine()].begin, shift);
        return true;
    case Key::kEnd:
        if (control || !rules.multiLine) {
            moveTo(text.size(), shift);
        } else {
            const std::size_t line = CaretLine();
            // The end of a wrapped line has the same position as the next line's start; atLineEnd
            // keeps the caret shown on this line.
            moveTo(lines[line].end, shift, false, wrapsAfter(line));
        }
        return true;
    case Key::kUp:
    case Key::kDown: {
        if (!rules.multiLine) return false;
        const bool up = key == Key::kUp;
        const std::size_t line = CaretLine();
        // Only the first of a run of vertical moves sets goalX, so passing over a short line does
        // not lose the column.
        if (goalX < 0) goalX = CaretX();
        // Up on the first line goes to the very start of the text, and down on the last line to
        // the very end.
        if (up ? line == 0 : line + 1 == lines.size()) {
            moveTo(up ? 0 : text.size(), shift, true);
            return true;
        }
        const std::size_t target = up ? line - 1 : line + 1;
        const std::size_t position = positionOnLine(target, goalX);
        moveTo(position, shift, true, position == lines[target].end && wrapsAfter(target));
        return true;
    }
    case Key::kBackspace:
        if (HasSelection())
            erase(SelectionStart(), SelectionEnd());
        else
            erase(control ? wordStartBefore(text, caret) : prevChar(text, caret), caret);
        return true;
    case Key::kDelete:
        if (HasSelection())
            erase(SelectionStart(), SelectionEnd());
        else
            erase(caret, control ? wordEndAfter(text, caret) : nextChar(text, caret));
        return true;
    }
    return false;
}

bool TextEditModel::Type(const std::string& utf8) {
    return replace(SelectionStart(), SelectionEnd(), utf8, false);
}

bool TextEditModel::Paste(const std::string& utf8) {
    return replace(SelectionStart(), SelectionEnd(), utf8, true);
}

// When the rules refuse the removal nothing is cut, and nothing is given to copy.
std::string TextEditModel::Cut() {
    std::string selected = SelectedText();
    if (!erase(SelectionStart(), SelectionEnd())) return {};
    return selected;
}

bool TextEditModel::Perform(TextCommand command, TextClipboard* clipboard) {
    switch (command) {
    case TextCommand::kSelectAll:
        SelectAll();
        return true;
    case TextCommand::kCopy:
        if (!clipboard || !HasSelection()) return false;
        clipboard->Copy(SelectedText());
        return true;
    case TextCommand::kCut: {
        if (!clipboard || !HasSelection()) return false;
        const std::string cut = Cut();
        if (cut.empty()) return false;
        clipboard->Copy(cut);
        return true;
    }
    case TextCommand::kPaste:
        return clipboard && Paste(clipboard->Paste());
    }
    return false;
}

void TextEditModel::Click(int x, int y, int clickCount, unsigned modifiers) {
    goalX = -1;
    const std::size_t line = lineAt(y);
    const std::size_t position = positionOnLine(line, x);
    // A double click drags by runs of one class, and three or more clicks drag by paragraphs. The
    // press range is what a later drag grows from.
    dragByWords = clickCount == 2;
    dragByLines = clickCount >= 3;
    if (clickCount >= 3) {
        pressBegin = rules.multiLine ? paragraphStart(text, position) : 0;
        pressEnd = rules.multiLine ? paragraphEnd(text, position) : text.size();
    } else if (clickCount == 2) {
        // The character under the point: the one after the nearest boundary, or the one before
        // it when the point is left of that boundary or past the line's end.
        const Line& clicked = lines[line];
        std::size_t character = position;
        // For example, clicking the right half of the last character of "ab" gives position 2, the
        // line's end, so the character taken is 'b' at 1.
        if (character > clicked.begin && (character == clicked.end || x < XOf(line, character)))
            character = prevChar(text, character);
        const bool emptyLine = character == clicked.end;
        pressBegin = emptyLine ? character : runStart(text, character);
        pressEnd = emptyLine ? character : runEnd(text, character);
    } else {
        // Shift keeps the old anchor, so the click extends the selection from the anchor to the
        // point.
        pressBegin = pressEnd = (modifiers & kShift) != 0 ? anchor : position;
        anchor = pressBegin;
        moveTo(position, true, false, position == lines[line].end && wrapsAfter(line));
        return;
    }
    anchor = pressBegin;
    moveTo(pressEnd, true, false, pressEnd == lines[line].end && wrapsAfter(line));
}

void TextEditModel::Drag(int x, int y) {
    goalX = -1;
    const std::size_t line = lineAt(y);
    const std::size_t position = positionOnLine(line, x);
    // The text may have changed since the press.
    const std::size_t begin = utf8BoundaryBefore(text, pressBegin), end = utf8BoundaryBefore(text, pressEnd);
    std::size_t to = position;
    anchor = begin;
    if (dragByWords || dragByLines) {
        // Dragging before the press range anchors at its end, so the whole first run or paragraph
        // stays selected. After the range, the anchor is its start; inside it, the range stays as
        // pressed.
        if (position < begin) {
            anchor = end;
            to = dragByWords ? runStart(text, position) : paragraphStart(text, position);
        } else if (position > end) {
            // runEnd looks at the character before position, so a point right after a word stops
            // at that word's end instead of taking the next run.
            to = dragByWords ? runEnd(text, prevChar(text, position)) : paragraphEnd(text, position);
        } else {
            to = end;
        }
    }
    moveTo(to, true, false, to == lines[line].end && wrapsAfter(line));
}

// Like typing, a paste that takes nothing leaves the caret and the selection where they were.
bool TextEditModel::PasteAt(int x, int y, const std::string& utf8) {
    const std::size_t position = PositionAt(x, y);
    return replace(position, position, utf8, true);
}

std::size_t TextEditModel::PositionAt(int x, int y) const {
    return positionOnLine(lineAt(y), x);
}

// A single-line field's text that fits leaves the last pixel column for the caret after it, as a
// scrolled one does.
int TextEditModel::LineX(std::size_t) const {
    if (rules.multiLine) return 0;
    // room is the spare width: in a field 100 wide, text measuring 40 leaves 59, so centred text
    // starts at 29 and right-aligned text at 59.
    const int room = width - 1 - measure(text);
    if (room < 0) return -scrollX;
    switch (align) {
    case Align::kLeft:
        return 0;
    case Align::kCentre:
        return room / 2;
    case Align::kRight:
        return room;
    }
    return 0;
}

std::size_t TextEditModel::CaretLine() const {
    std::size_t line = lineOf(caret);
    // A caret on a wrap boundary lies on both lines; caretAtLineEnd puts it on the earlier one.
    if (caretAtLineEnd && line > 0 && lines[line].begin == caret && lines[line - 1].end == caret) --line;
    return line;
}

int TextEditModel::CaretX() const {
    return XOf(CaretLine(), caret);
}

int TextEditModel::CaretY() const {
    return (static_cast<int>(CaretLine()) - firstLine) * lineHeight;
}

int TextEditModel::XOf(std::size_t line, std::size_t position) const {
    line = std::min(line, lines.size() - 1);
    const Line& l = lines[line];
    position = std::clamp(position, l.begin, l.end);
    return LineX(line) + measure(text.substr(l.begin, position - l.begin));
}

std::size_t TextEditModel::lineOf(std::size_t position) const {
    // Binary search for the last line whose begin is not after position, so a wrap boundary
    // belongs to the later line.
    const auto after = std::upper_bound(lines.begin(), lines.end(), position,
                                        [](std::size_t p, const Line& l) { return p < l.begin; });
    return after == lines.begin() ? 0 : static_cast<std::size_t>(after - lines.begin()) - 1;
}

std::size_t TextEditModel::lineAt(int y) const {
    // Rows above the first visible line count down from -1.
    const long long row =
        y >= 0 ? y / lineHeight : -((-static_cast<long long>(y) + lineHeight - 1) / lineHeight);
    const long long line =
        std::clamp<long long>(firstLine + row, 0, static_cast<long long>(lines.size()) - 1);
    return static_cast<std::size_t>(line);
}

// Each boundary's x is XOf's, so a click at XOf lands on that very position.
std::size_t TextEditModel::positionOnLine(std::size_t line, int x) const {
    const Line& l = lines[line];
    const int lineX = LineX(line);
    long long left = XOf(line, l.begin);
    // Each right edge is measured from the line's start, as XOf does. With 8-pixel characters from
    // x 0, x 3 gives the first boundary (6 <= 0 + 8) and x 5 the second (10 <= 8 + 16).
    for (std::size_t p = l.begin; p < l.end;) {
        const std::size_t next = nextChar(text, p);
        const long long right = lineX + measure(text.substr(l.begin, next - l.begin));
        // A point past the middle of a character goes after it.
        if (2LL * x <= left + right) return p;
        left = right;
        p = next;
    }
    return l.end;
}

bool TextEditModel::wrapsAfter(std::size_t line) const {
    return line + 1 < lines.size() && lines[line + 1].begin == lines[line].end;
}

void TextEditModel::layOut() {
    lines.clear();
    if (!rules.multiLine) {
        lines.push_back({0, text.size()});
        return;
    }
    for (std::size_t begin = 0;;) {
        const std::size_t feed = text.find('\n', begin);
        const std::size_t end = feed == std::string::npos ? text.size() : feed;
        for (std::size_t lineBegin = begin;;) {
            if (measure(text.substr(lineBegin, end - lineBegin)) <= width) {
                lines.push_back({lineBegin, end});
                break;
            }
            // Greedy: after the last space that fits, else after the last character that fits,
            // and never less than one character.
            std::size_t fits = nextChar(text, lineBegin), afterSpace = lineBegin;
            for (std::size_t p = lineBegin; p < end;) {
                const std::size_t next = nextChar(text, p);
                if (measure(text.substr(lineBegin, next - lineBegin)) > width) break;
                fits = next;
                if (text[p] == ' ') afterSpace = next;
                p = next;
            }
            // For example, "ab cd" at 8 pixels per character in width 24: "ab " fits but "ab c"
            // does not, so the line ends after the space at 3 and "cd" starts the next line.
            const std::size_t lineEnd = afterSpace > lineBegin ? afterSpace : fits;
            lines.push_back({lineBegin, lineEnd});
            if (lineEnd >= end) break;
            lineBegin = lineEnd;
        }
        if (feed == std::string::npos) break;
        begin = feed + 1;
    }
}

void TextEditModel::scrollToCaret() {
    if (rules.multiLine) {
        scrollX = 0;
        const int line = static_cast<int>(CaretLine());
        // Scrolls only as far as needed to show the caret's line, then clamps so no blank rows
        // show past the last line when the text fills the view.
        if (line < firstLine) firstLine = line;
        if (line >= firstLine + visibleLines) firstLine = line - visibleLines + 1;
        firstLine = std::clamp(firstLine, 0, std::max(0, static_cast<int>(lines.size()) - visibleLines));
        return;
    }
    firstLine = 0;
    // The caret's pixel column must lie in [scrollX, scrollX + width - 1].
    const int x = measure(text.substr(0, caret));
    if (x < scrollX) scrollX = x;
    if (x > scrollX + width - 1) scrollX = x - width + 1;
    // For example, with width 100 and text 300 wide, scrollX stays within 0 to 201, and a caret at
    // 250 moves it from 0 to 151.
    scrollX = std::clamp(scrollX, 0, std::max(0, measure(text) - width + 1));
}

// Characters the rules refuse are dropped before the limit is looked at, so a refused character
// never ends the text.
bool TextEditModel::replace(std::size_t from, std::size_t to, const std::string& s, bool pasted) {
    goalX = -1;
    // head and tail stay fixed, and each character is checked against the whole text it would
    // produce.
    const std::string head = text.substr(0, from), tail = text.substr(to);
    std::string taken;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = utf8SequenceLength(s, i);
        if (length == 0) {
            ++i;
            continue;
        }
        std::string character = s.substr(i, length);
        i += length;
        const unsigned char first = static_cast<unsigned char>(character[0]);
        if (first == '\n') {
            if (!rules.multiLine) {
                // A typed line feed is ignored in a single-line field; a pasted one becomes a
                // space, so pasted lines stay apart.
                if (!pasted) continue;
                character = " ";
            }
        } else if (first < 0x20 || first == 0x7f) {
            // Also the carriage return of a CRLF, whose line feed stands for both.
            continue;
        }
        if (rules.accepts && !rules.accepts(head + taken + character + tail)) continue;
        // maxBytes 0 means no limit. The first character over the limit stops the rest, so the
        // text is cut at a character boundary.
        if (rules.maxBytes != 0 &&
            head.size() + taken.size() + character.size() + tail.size() > rules.maxBytes)
            break;
        taken += character;
    }
    if (taken.empty()) return false;
    text = head + taken + tail;
    layOut();
    moveTo(from + taken.size(), false);
    return true;
}

bool TextEditModel::erase(std::size_t from, std::size_t to) {
    goalX = -1;
    // An empty range, such as Backspace at the start of the text, changes nothing and reports
    // false.
    if (from >= to) return false;
    std::string rest = text.substr(0, from) + text.substr(to);
    // The rules see the text as it would be; a refusal keeps both the text and the selection.
    if (rules.accepts && !rules.accepts(rest)) return false;
    text = std::move(rest);
    layOut();
    moveTo(from, false);
    return true;
}

void TextEditModel::moveTo(std::size_t position, bool extend, bool keepGoalX, bool atLineEnd) {
    caret = position;
    if (!extend) anchor = caret;
    if (!keepGoalX) goalX = -1;
    // Every move resets caretAtLineEnd unless told otherwise, and every move scrolls the caret
    // into view.
    caretAtLineEnd = atLineEnd;
    scrollToCaret();
}

void SelectionOffer::Update(const TextEditModel& edited, TextClipboard* clipboard) {
    if (!edited.HasSelection()) {
        field = nullptr;
        return;
    }
    // The clipboard is told only when the field or the selected range changes, not on every
    // update.
    if (field == &edited && start == edited.SelectionStart() && end == edited.SelectionEnd()) return;
    field = &edited;
    start = edited.SelectionStart();
    end = edited.SelectionEnd();
    if (clipboard) clipboard->Selected(edited.SelectedText());
}

int ClickCounter::Press(unsigned long timeMs, int x, int y) {
    // Unsigned subtraction keeps the interval right across the clock's wraparound.
    const bool near = std::abs(static_cast<long long>(x) - lastX) <= kDoubleClickDistance &&
                      std::abs(static_cast<long long>(y) - lastY) <= kDoubleClickDistance;
    // A press counts up only if it comes within kDoubleClickMs of the last and within
    // kDoubleClickDistance on both axes; otherwise the count restarts at 1.
    count = count > 0 && timeMs - last < kDoubleClickMs && near ? count + 1 : 1;
    last = timeMs;
    lastX = x;
    lastY = y;
    return count;
}
