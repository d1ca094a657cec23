// The two text resources the editor is built from: the skin (one rectangle per line, or a row of
// them) and the chord table (a name and keys per line). Both split their text into lines at "\n"
// (runs give no empty lines) and skip a line holding "/" anywhere and a line of one character.
#pragma once

#include "IPlugStructs.h"

#include <string>
#include <vector>

struct ChordMemoryChord;

namespace SkinFile {

// The editor reads rectangles 0 to 168; a row never gives more than that.
constexpr int kRectangles = 169;

// Appends the text's rectangles. A line's words (split at spaces, runs give no empty words) go
// through atoi: fewer than 2 give nothing; 2 or 3 give (x, y, 0, 0); 4, or 6 and more, the first
// four; exactly 5 (l, t, r, b, n) give n rectangles, the i-th shifted right by i x (r - l), with n
// limited to 169.
void readRectangles(const char* text, std::vector<IRECT>* rectangles);

// The text's preset chords in file order: a line split at "," with 2 or more words is a chord
// named by its first word (kept with its spaces) with atoi of every further word. Keys outside
// the chord keyboard's 0 to 35 are dropped.
std::vector<ChordMemoryChord> readChords(const char* text);

} // namespace SkinFile
