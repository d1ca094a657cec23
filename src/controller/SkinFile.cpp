#include "SkinFile.h"

#include "ChordMemoryChord.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLastChordKey = 35;

// The text's lines that the readers take: runs of "\n" give no empty lines; a line holding "/"
// (a comment) or of exactly one character is skipped.
std::vector<std::string> usedLines(const char* text) {
    std::vector<std::string> lines;
    if (!text) return lines;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string line(p, length);
        if (!line.empty() && line.find('/') == std::string::npos && line.size() != 1) lines.push_back(line);
        if (!end) break;
        p = end + 1;
    }
    return lines;
}

// Runs of the separator give no empty words.
std::vector<std::string> words(const std::string& line, char separator) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        size_t end = line.find(separator, i);
        if (end == std::string::npos) end = line.size();
        if (end > i) out.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

} // namespace

namespace SkinFile {

void readRectangles(const char* text, std::vector<IRECT>* rectangles) {
    for (const std::string& line : usedLines(text)) {
        const std::vector<std::string> w = words(line, ' ');
        std::vector<int> v;
        for (const std::string& word : w)
            v.push_back(std::atoi(word.c_str()));
        if (v.size() < 2) continue;
        if (v.size() < 4) {
            rectangles->push_back(IRECT(v[0], v[1], 0, 0));
        } else if (v.size() != 5) {
            rectangles->push_back(IRECT(v[0], v[1], v[2], v[3]));
        } else {
            const int n = std::min(v[4], kRectangles);
            // In a wider type: atoi of a long word may be any int, and a row must not wrap.
            const long long width = static_cast<long long>(v[2]) - v[0];
            for (int i = 0; i < n; ++i) {
                const long long l = v[0] + width * i, r = v[2] + width * i;
                if (l < INT_MIN || l > INT_MAX || r < INT_MIN || r > INT_MAX) break;
                rectangles->push_back(IRECT(static_cast<int>(l), v[1], static_cast<int>(r), v[3]));
            }
        }
    }
}

std::vector<ChordMemoryChord> readChords(const char* text) {
    std::vector<ChordMemoryChord> chords;
    for (const std::string& line : usedLines(text)) {
        const std::vector<std::string> w = words(line, ',');
        if (w.size() < 2) continue;
        ChordMemoryChord chord;
        chord.name = w[0];
        for (size_t i = 1; i < w.size(); ++i) {
            const int key = std::atoi(w[i].c_str());
            if (key >= 0 && key <= kLastChordKey) chord.keys.push_back(key);
        }
        chords.push_back(std::move(chord));
    }
    return chords;
}

} // namespace SkinFile
