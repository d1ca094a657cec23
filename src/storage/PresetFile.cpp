/*
 * Builds and parses the main preset's header and the chord-memory format, and gzip-compresses in
 * memory with zlib. A main preset is written big-endian as version, parameter count, four
 * zero-padded text fields, then the state's length and bytes; parseHeader reads back only the text
 * fields that the given size wholly reaches. Chord presets are little-endian int32 words:
 * writeChordPreset emits them from each slot's published chord, and parseChordPreset checks every
 * count into a ChordPreset before applyChordPreset resets and fills the memory, so a bad file
 * never leaves the memory half changed.
 */
#include "PresetFile.h"

#include "ChordMemory.h"
#include "ChordMemoryNoteList.h"
#include "IPlugStructs.h"
#include "Note.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace PresetFile {

namespace {

// zlib's window bits plus 16 ask deflate for a gzip wrapper, as gzopen does; memory level 8 is
// gzopen's too.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kDeflateMemLevel = 8;

// Most significant byte first: 606 becomes 00 00 02 5E. False when PutBytes reports a negative
// result.
bool putBigEndian(ByteChunk* out, std::int32_t value) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                                    static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
    return out->PutBytes(bytes, 4) >= 0;
}

// Takes the bytes up to the first zero within the field; without a zero it takes size - 1 bytes,
// matching fillField's limit, so a full 33-byte name field gives 32 characters. The caller keeps
// offset + size inside the buffer.
std::string readField(const unsigned char* data, int offset, int size) {
    const char* begin = reinterpret_cast<const char*>(data + offset);
    const void* zero = std::memchr(begin, 0, static_cast<std::size_t>(size));
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin)
                                    : static_cast<std::size_t>(size - 1);
    return std::string(begin, length);
}

// Least significant byte first: 12 becomes 0C 00 00 00.
void putLittleEndian(std::vector<unsigned char>& out, std::int32_t value) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(u >> shift));
}

// Reads int32 little-endian values one after the other until the bytes run out.
class ChordReader {
public:
    // Null data counts as zero bytes, so the first get fails.
    ChordReader(const unsigned char* data, std::size_t n) : data(data), n(data ? n : 0) {}
    bool get(int* value) {
        // pos only advances after this check, so it never exceeds n and the subtraction cannot
        // wrap; with n = 6, the second get sees 2 bytes left and fails.
        if (n - pos < 4) return false;
        std::uint32_t u = 0;
        // Built from byte 3 down, so byte 0 ends up lowest.
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | data[pos + static_cast<std::size_t>(i)];
        *value = static_cast<std::int32_t>(u);
        pos += 4;
        return true;
    }

private:
    const unsigned char* data;
    std::size_t n;
    std::size_t pos = 0;
};

} // namespace

void fillField(char* field, int size, const std::string& text) {
    if (!field || size <= 0) return;
    std::memset(field, 0, static_cast<std::size_t>(size));
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(field, text.data(), length);
}

bool buildMainPreset(ByteChunk* out, int paramCount, const char* name, const char* author,
                     const char* description, const char* usage, const ByteChunk& state) {
    // Bytes 8 to 601 of the header: 33 + 51 + 255 + 255 = 594, each field placed at its offset
    // minus kNameOffset.
    char fields[kHeaderSize - kNameOffset - 4];
    fillField(fields, kNameSize, name ? name : "");
    fillField(fields + kAuthorOffset - kNameOffset, kAuthorSize, author ? author : "");
    fillField(fields + kDescriptionOffset - kNameOffset, kDescriptionSize, description ? description : "");
    fillField(fields + kUsageOffset - kNameOffset, kUsageSize, usage ? usage : "");
    // Version, count, text fields, state length, state; an empty state skips the last PutBytes.
    return putBigEndian(out, kVersion) && putBigEndian(out, paramCount) &&
           out->PutBytes(fields, static_cast<int>(sizeof fields)) >= 0 && putBigEndian(out, state.Size()) &&
           (state.Size() == 0 || out->PutBytes(state.Data(), state.Size()) >= 0);
}

Header parseHeader(const unsigned char* data, std::size_t n) {
    Header header;
    if (!data) return header;
    // Each field is read only when n reaches the next field's offset, so it lies wholly inside the
    // data: n = 100 gives name and author, not description.
    if (n >= static_cast<std::size_t>(kAuthorOffset)) header.name = readField(data, kNameOffset, kNameSize);
    if (n >= static_cast<std::size_t>(kDescriptionOffset))
        header.author = readField(data, kAuthorOffset, kAuthorSize);
    if (n >= static_cast<std::size_t>(kUsageOffset))
        header.description = readField(data, kDescriptionOffset, kDescriptionSize);
    if (n >= static_cast<std::size_t>(kStateLengthOffset))
        header.usage = readField(data, kUsageOffset, kUsageSize);
    if (n >= static_cast<std::size_t>(kHeaderSize)) header.statePosition = kHeaderSize;
    return header;
}

bool holdsState(std::size_t n) {
    // 606 + 635 = 1241 bytes at least.
    return n >= static_cast<std::size_t>(kHeaderSize + kMinStateSize);
}

bool gzipCompress(const void* data, std::size_t n, std::vector<unsigned char>* out) {
    // Larger inputs are refused because zlib's avail_in is an unsigned int.
    if (!out || n > UINT_MAX) return false;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kDeflateMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound is the most deflate can produce, so one Z_FINISH call is expected to end the
    // stream; any other result clears out.
    out->resize(deflateBound(&stream, static_cast<uLong>(n)));
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = static_cast<uInt>(n);
    stream.next_out = out->data();
    stream.avail_out = static_cast<uInt>(out->size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        out->clear();
        return false;
    }
    out->resize(written);
    return true;
}

std::vector<unsigned char> writeChordPreset(const ChordMemory& memory) {
    std::vector<unsigned char> out;
    const int count = memory.getSlotCount();
    putLittleEndian(out, count);
    for (int i = 0; i < count; ++i) {
        const ChordMemoryNoteList* slot = memory.getChord(i);
        // A missing slot is written as the default base key with no keys, so the slot count
        // written first still matches the records.
        if (!slot) {
            putLittleEndian(out, ChordMemoryNoteList::kDefaultBaseKey);
            putLittleEndian(out, 0);
            continue;
        }
        // The published chord: the editor may be editing the slot on its own thread.
        const ChordMemoryNoteList::Keys chord = slot->published();
        putLittleEndian(out, chord.baseKey);
        putLittleEndian(out, static_cast<std::int32_t>(chord.count));
        for (int k = 0; k < chord.count; ++k)
            putLittleEndian(out, chord.key[k]);
    }
    return out;
}

bool parseChordPreset(const unsigned char* data, std::size_t n, ChordPreset* out) {
    ChordReader reader(data, n);
    int count = 0;
    // The count is bounded before reserve, so a crafted count cannot force a large allocation.
    if (!reader.get(&count) || count < 0 || count > ChordMemory::kSlots) return false;
    ChordPreset preset;
    preset.slots.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ChordPreset::Slot slot;
        int keyCount = 0;
        if (!reader.get(&slot.baseKey) || !reader.get(&keyCount) || keyCount < 0 ||
            keyCount > ChordMemoryNoteList::kChordCapacity)
            return false;
        for (int k = 0; k < keyCount; ++k) {
            int key = 0;
            if (!reader.get(&key)) return false;
            slot.keys.push_back(key);
        }
        preset.slots.push_back(std::move(slot));
    }
    // out is assigned only after the whole layout was read; a null out just validates.
    if (out) *out = std::move(preset);
    return true;
}

void applyChordPreset(const ChordPreset& preset, ChordMemory& memory) {
    // Reset first, so slots past the preset's count end up cleared.
    memory.resetAll();
    for (std::size_t i = 0; i < preset.slots.size(); ++i) {
        const int slot = static_cast<int>(i);
        memory.setChordBaseKey(slot, preset.slots[i].baseKey);
        for (int key : preset.slots[i].keys)
            memory.enableKeyInChord(slot, key, true);
    }
}

} // namespace PresetFile
