// The layout of the controller block that opens every state chunk and preset (version 5), the
// check a chunk passes before anything is restored from it, and a reader over a chunk that stops
// at the first field that does not fit. Integers are int32 and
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

#include <cstdint>
#include <cstring>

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
// Where the four preset texts start in a chunk with a version word.
constexpr int kTextsOffset = kVersionWordSize + kCompactFlagSize;
// The editor's compact height, of the two heights that "Resize" toggles.
constexpr int kCompactEditorHeight = 432;
// The chord memory's slots and the keys one chord holds: a block claiming more is refused. A
// version-5 block always holds all 16 slots.
constexpr int kMaxChords = 16;
constexpr int kMaxChordKeys = 8;
constexpr int kCCNumbers = 32;
constexpr int kLooperRecordSize = 4 + 4 + 1;
// 4 key areas x 12 patterns x 17 loopers.
constexpr int kLooperRecords = 816;
constexpr int kSettingDoubles = 3;
// Versions 1 and 2 stored the first two settings only; versions 3 and 4 the third when it lies in
// 0..1 (an older writer of theirs went on with the parameter values there). Version 5 always
// holds all three, the third in 0..1: anything else there is damage, not an older layout.
constexpr int kSettingDoublesBeforeVersion3 = 2;
constexpr int kFirstVersionWithThirdSetting = 3;
constexpr int kValueSize = 8;

// From the compact-editor flag up to and including the chord count: a block shorter than this
// holds nothing worth restoring.
constexpr int kFixedHead = kCompactFlagSize + kNameSize + kAuthorSize + kDescriptionSize + kUsageSize +
                           kChordMemoryPresetNameSize + kChordCountSize;
static_assert(kFixedHead == 631, "the fixed head of a block without version word");

// Where the fields of a block lie, from the block's start (behind its version word).
struct Layout {
    int ccTable = -1;
    int loopers = -1;
    int settings = -1;
    // Where the parameter values start, found as the reader finds it; the block needs none of
    // them (versions 0 to 4), or all paramCount of them (version 5, always written whole).
    int params = -1;
};

// Checks a block against its own layout in one walk, without copying it: the fixed head; a chord
// count of 0 to 16 (16 in version 5), each key count 0 to 8 with its keys present; the CC table,
// every looper record and the setting doubles; for version 5 a third setting in 0..1 and every
// parameter value too. False for a block that does not hold its layout, which must then change
// nothing. pos is where the block starts.
inline bool checkBlock(const unsigned char* data, int size, int pos, int version, int paramCount,
                       Layout* layout = nullptr) {
    if (!data || pos < 0 || pos > size || version < 1 || version > kVersion || paramCount < 0) return false;
    const std::int64_t end = size;
    std::int64_t at = pos + static_cast<std::int64_t>(kFixedHead) - kChordCountSize;
    auto readInt = [&](std::int64_t from, int* value) {
        if (from + 4 > end) return false;
        std::memcpy(value, data + from, sizeof *value);
        return true;
    };
    int chords = 0;
    if (!readInt(at, &chords) || chords < 0 || chords > kMaxChords) return false;
    // A version-5 block holds every slot of the chord memory: another count is damage, which read
    // as a count would move every field behind the chords.
    if (version == kVersion && chords != kMaxChords) return false;
    at += kChordCountSize;
    for (int i = 0; i < chords; ++i) {
        int keys = 0;
        // The base key, then the key count and the keys.
        if (!readInt(at + 4, &keys) || keys < 0 || keys > kMaxChordKeys) return false;
        at += 8 + 4 * static_cast<std::int64_t>(keys);
    }
    Layout found;
    found.ccTable = static_cast<int>(at - pos);
    at += 4 * kCCNumbers;
    found.loopers = static_cast<int>(at - pos);
    at += static_cast<std::int64_t>(kLooperRecords) * kLooperRecordSize;
    found.settings = static_cast<int>(at - pos);
    at += kSettingDoublesBeforeVersion3 * kValueSize;
    if (at > end) return false;
    // The third setting as a version-3 or -4 reader takes it: present and in 0..1 (NaN is not).
    auto thirdSettingAt = [&](std::int64_t from) {
        if (from + kValueSize > end) return false;
        double third = -1.0;
        std::memcpy(&third, data + from, sizeof third);
        return third >= 0.0 && third <= 1.0;
    };
    if (version == kVersion) {
        if (!thirdSettingAt(at)) return false;
        at += kValueSize;
    } else if (version >= kFirstVersionWithThirdSetting && thirdSettingAt(at)) {
        at += kValueSize;
    }
    found.params = static_cast<int>(at - pos);
    if (version == kVersion && at + static_cast<std::int64_t>(kValueSize) * paramCount > end) return false;
    if (layout) *layout = found;
    return true;
}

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
