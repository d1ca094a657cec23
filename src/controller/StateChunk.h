// The layout of the controller block that opens every state chunk and preset (version 5), and a
// reader over a chunk that stops at the first field that does not fit. Integers are int32 and
// doubles IEEE, both little-endian (the machine's order), except the version word, which is
// stored big-endian; texts are fixed-size byte fields padded with zero bytes.
//
// offset (from the block start)   field
//   0        version word 00 00 00 05
//   4        compact-editor flag (1 byte, written, never read)
//   5        preset name 33, author 51, description 255, usage 255
//   599      chord-memory preset name, 32 bytes
//   631      chord count N (16), then per chord: base key, key count K, K keys
//   C        CC numbers: 32 int32 (key area 0 lanes 0-7, then key areas 1, 2, 3)
//   C + 128  816 looper records (key area, pattern, looper 0-16 innermost): start, end, enabled byte
//   C + 7472 the settings 30606, 30607, 56725 as doubles
//   C + 7496 one double per parameter in index order
// where C = 763 + 4 x (sum of K).
#pragma once

#include "IPlugStructs.h"

namespace StateChunk {

constexpr int kVersion = 5;
// Version words of this size or more were stored big-endian and are read byte-swapped.
constexpr int kSwappedVersionWord = 101;
constexpr int kVersionWordSize = 4;
constexpr int kCompactFlagSize = 1;
constexpr int kNameSize = 33;
constexpr int kAuthorSize = 51;
constexpr int kDescriptionSize = 255;
constexpr int kUsageSize = 255;
constexpr int kChordMemoryPresetNameSize = 32;
constexpr int kChordCountSize = 4;
// The editor's compact height, of the two heights that "Resize" toggles.
constexpr int kCompactEditorHeight = 432;
// The slots the chunk may fill; records past them are read and skipped.
constexpr int kMaxChords = 16;
constexpr int kCCNumbers = 32;
constexpr int kLooperRecordSize = 4 + 4 + 1;
constexpr int kSettingDoubles = 3;

// From the compact-editor flag up to and including the chord count: a block shorter than this
// holds nothing worth restoring.
constexpr int kFixedHead = kCompactFlagSize + kNameSize + kAuthorSize + kDescriptionSize + kUsageSize +
                           kChordMemoryPresetNameSize + kChordCountSize;
static_assert(kFixedHead == 631, "the fixed head of a block without version word");

// Reads fields one after the other; once a field does not fit, this and every later read fails
// and leaves its target as it was.
class Reader {
public:
    Reader(const ByteChunk* chunk, int pos) : chunk(chunk), pos(chunk ? pos : -1) {}

    template <class T> bool get(T* value) {
        if (pos < 0) return false;
        pos = chunk->Get(value, pos);
        return pos >= 0;
    }
    bool bytes(void* out, int n) {
        if (pos < 0) return false;
        pos = chunk->GetBytes(out, n, pos);
        return pos >= 0;
    }
    // Moves past n bytes; fails like a read when they are not all there.
    bool skip(int n) {
        if (pos < 0 || n < 0 || n > remaining()) {
            pos = -1;
            return false;
        }
        pos += n;
        return true;
    }
    bool stopped() const { return pos < 0; }
    // The position of the next field, -1 once reading stopped.
    int position() const { return pos; }
    int remaining() const { return pos < 0 ? 0 : chunk->Size() - pos; }

private:
    const ByteChunk* chunk;
    int pos;
};

} // namespace StateChunk
