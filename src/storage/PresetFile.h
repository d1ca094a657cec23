// The two preset formats, byte by byte, apart from the files that hold them.
//
// Main preset (".k2z"): a gzip stream of a 606-byte header and the state chunk:
//   0    format version 1, int32 big-endian
//   4    parameter count at save time, int32 big-endian
//   8    name 33, 41 author 51, 92 description 255, 347 usage 255: zero-terminated, zero-padded
//   602  state length, int32 big-endian
//   606  the state as SerializeState writes it
// Chord-memory preset (".cmb", not compressed), int32 little-endian: the slot count, then per
// slot its base key, its key count n and its n keys in rising order.
//
// Every reader here takes bytes from outside: it is bounded by the bytes it is given and never
// trusts a count or length inside them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ByteChunk;
class ChordMemory;

namespace PresetFile {

constexpr int kVersion = 1;
constexpr int kNameOffset = 8;
constexpr int kAuthorOffset = 41;
constexpr int kDescriptionOffset = 92;
constexpr int kUsageOffset = 347;
constexpr int kStateLengthOffset = 602;
constexpr int kHeaderSize = 606;
constexpr int kNameSize = kAuthorOffset - kNameOffset;
constexpr int kAuthorSize = kDescriptionOffset - kAuthorOffset;
constexpr int kDescriptionSize = kUsageOffset - kDescriptionOffset;
constexpr int kUsageSize = kStateLengthOffset - kUsageOffset;
// The state's version word and its fixed head: a file shorter than header + this holds no state
// worth trying.
constexpr int kMinStateSize = 4 + 631;
// A real chord-memory file is at most 4 + 16 x (8 + 4 x 8) = 644 bytes.
constexpr std::size_t kMaxChordFileSize = 64 * 1024;

// Copies text into a zero-filled field of size bytes: at most size - 1 bytes, always terminated.
void fillField(char* field, int size, const std::string& text);

// The header and the state behind it. False when the chunk could not grow.
bool buildMainPreset(ByteChunk* out, int paramCount, const char* name, const char* author,
                     const char* description, const char* usage, const ByteChunk& state);

// What a decompressed main preset of n bytes holds, by how far it reaches: name from 41 bytes on,
// author from 92, description from 347, usage from 602; the state at 606 from 606 bytes on, else
// -1. Each text is read up to the first zero inside its field. Version, count and length are
// ignored: everything from 606 to the end is the state.
struct Header {
    std::string name;
    std::string author;
    std::string description;
    std::string usage;
    int statePosition = -1;
};
Header parseHeader(const unsigned char* data, std::size_t n);
// Whether the content carries a state that may be applied.
bool holdsState(std::size_t n);

// Gzip-compresses in memory at zlib's default level: the same bytes as gzopen(path, "wb") and one
// gzwrite. False when zlib fails.
bool gzipCompress(const void* data, std::size_t n, std::vector<unsigned char>* out);

// One chord-memory preset, parsed before anything is applied.
struct ChordPreset {
    struct Slot {
        int baseKey = 12;
        std::vector<int> keys;
    };
    // At most 16, with at most 8 keys each.
    std::vector<Slot> slots;
};
std::vector<unsigned char> writeChordPreset(const ChordMemory& memory);
// Reads a whole file into out. False, leaving out as it was, for a file that does not hold its
// layout: the count missing or outside 0..16 (the chord memory's slots), a key count outside 0..8
// (the keys a chord holds), or a value missing; such a file must change nothing. Bytes after the
// last slot are ignored.
bool parseChordPreset(const unsigned char* data, std::size_t n, ChordPreset* out);
// Resets the chord memory and fills it; keys and base keys outside 0..127 are refused by the
// chord memory itself.
void applyChordPreset(const ChordPreset& preset, ChordMemory& memory);

} // namespace PresetFile
