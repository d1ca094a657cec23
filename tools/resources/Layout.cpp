/*
 * Reads a line-based layout file into a Layout, appending sections, text labels and numbered
 * entries (points, rectangles, rows of equal rectangles, or unused numbers), where an entry may
 * end with look words. Each line is split into words by splitWords, and its numbers are read by
 * number and numbers. The first bad line stops reading with a "path:line: message" error.
 * Afterwards, entryOf finds the entry that covers a number, and rectangle derives that number's
 * coordinates from it.
 */
#include "Layout.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Splits a line into words; a word in double quotes keeps its spaces. A "#" outside quotes ends
// the line.
bool splitWords(const std::string& line, std::vector<std::string>* words) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // A quote with no closing quote fails the whole line; an empty pair "" gives an empty
            // word.
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            words->push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // An unquoted word runs to the next blank, so a '#' or '"' inside it stays part of the
            // word.
            size_t end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos) end = line.size();
            words->push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool number(const std::string& word, int* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // The whole word must be a base-10 integer within ±100000: "12x" and "1.5" fail, while "-40"
    // gives -40.
    if (*end != '\0' || v < -100000 || v > 100000) return false;
    *value = static_cast<int>(v);
    return true;
}

bool numbers(const std::vector<std::string>& words, size_t from, int count, int* out) {
    // Too few words fails before anything is read; otherwise values are written in order up to the
    // first word that is not a number.
    if (words.size() < from + static_cast<size_t>(count)) return false;
    for (int i = 0; i < count; ++i)
        if (!number(words[from + static_cast<size_t>(i)], out + i)) return false;
    return true;
}

bool looks(const std::vector<std::string>& words, size_t from, std::vector<LayoutLook>* out) {
    for (size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "screen") {
            out->push_back({LayoutLook::kScreen, ""});
        } else if (w == "keys") {
            out->push_back({LayoutLook::kKeys, ""});
        } else if ((w == "above" || w == "below" || w == "left") && i + 1 < words.size()) {
            LayoutLook::Kind kind = w == "above"   ? LayoutLook::kAbove
                                    : w == "below" ? LayoutLook::kBelow
                                                   : LayoutLook::kLeft;
            out->push_back({kind, words[++i]});
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool readLayout(const std::string& path, Layout* layout, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string line;
    int lineNumber = 0;
    // Lines are numbered from 1, and returning false lets each check end readLayout in one
    // statement.
    auto fail = [&](const std::string& what) {
        std::ostringstream s;
        s << path << ":" << lineNumber << ": " << what;
        *error = s.str();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> words;
        if (!splitWords(line, &words)) return fail("a quoted text is not closed");
        if (words.empty()) continue;
        if (words[0] == "section") {
            int v[4];
            // Exactly six words are needed, so a title with spaces must be quoted.
            if (words.size() != 6 || !numbers(words, 1, 4, v)) return fail("section needs l t r b \"TITLE\"");
            layout->sections.push_back({v[0], v[1], v[2], v[3], words[5]});
            continue;
        }
        if (words[0] == "text") {
            int v[3];
            if (words.size() != 6 || !numbers(words, 1, 3, v))
                return fail("text needs x baseline size align \"TEXT\"");
            // 2 marks an align word that is none of the three.
            int align = words[4] == "left" ? -1 : words[4] == "right" ? 1 : words[4] == "centre" ? 0 : 2;
            if (align == 2) return fail("text align is left, centre or right");
            layout->texts.push_back({v[0], v[1], v[2], align, words[5]});
            continue;
        }
        LayoutEntry e;
        e.line = lineNumber;
        if (words.size() < 3 || !number(words[0], &e.number))
            return fail("an entry starts with its number and name");
        e.name = words[1];
        const std::string& kind = words[2];
        // This is the index of the first look word: for a rect, the number, name, kind and four
        // coordinates come first, so looks start at 7.
        size_t looksFrom = 0;
        if (kind == "point") {
            int v[2];
            if (!numbers(words, 3, 2, v)) return fail("point needs x y");
            e.kind = LayoutEntry::kPoint;
            e.l = v[0];
            e.t = v[1];
            looksFrom = 5;
        } else if (kind == "rect") {
            int v[4];
            if (!numbers(words, 3, 4, v)) return fail("rect needs l t r b");
            e.kind = LayoutEntry::kRect;
            e.l = v[0], e.t = v[1], e.r = v[2], e.b = v[3];
            looksFrom = 7;
        } else if (kind == "row") {
            int v[5];
            if (!numbers(words, 3, 5, v)) return fail("row needs l t r b count");
            if (v[4] < 2) return fail("a row gives at least 2 rectangles");
            e.kind = LayoutEntry::kRow;
            e.l = v[0], e.t = v[1], e.r = v[2], e.b = v[3];
            e.count = v[4];
            looksFrom = 8;
        } else if (kind == "unused") {
            e.kind = LayoutEntry::kUnused;
            looksFrom = 3;
        } else {
            return fail("kind is point, rect, row or unused");
        }
        if (!looks(words, looksFrom, &e.looks)) return fail("unknown look");
        // Items are appended to what the layout already holds, and a failing line keeps everything
        // read before it.
        layout->entries.push_back(e);
    }
    return true;
}

const LayoutEntry* Layout::entryOf(int n) const {
    for (const LayoutEntry& e : entries)
        if (n >= e.number && n < e.number + e.count) return &e;
    return nullptr;
}

bool Layout::rectangle(int n, int* l, int* t, int* r, int* b) const {
    const LayoutEntry* e = entryOf(n);
    if (!e) return false;
    // A row's rectangles sit side by side, each as wide as the entry: for a row at number 5 with l
    // 10 and r 30, n 7 shifts by 2 × 20 = 40, giving l 50 and r 70.
    const int shift = (n - e->number) * (e->r - e->l);
    *l = e->l + shift;
    *t = e->t;
    *r = e->kind == LayoutEntry::kPoint ? 0 : e->r + shift;
    *b = e->kind == LayoutEntry::kPoint ? 0 : e->b;
    return true;
}

int Layout::rectangleCount() const {
    int n = 0;
    // Every entry's count is added, unused entries included.
    for (const LayoutEntry& e : entries)
        n += e.count;
    return n;
}
