// Fuzz target: the byte chunk's typed writes and bounded reads, driven by a program taken from
// the input and checked against a plain byte vector. Reads come at any position (negative, past
// the end, near the int limit) and string lengths are whatever the bytes say, as in a chunk a
// host or a preset file hands over.
#include "fuzz/FuzzInput.h"

#include "IPlugStructs.h"

#include <climits>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Chunks here stay well below this, so every op stays quick.
constexpr int kMaxModelSize = 1 << 16;

// After every operation, the chunk must have the same size and the same bytes as the plain vector
// model.
void checkSame(const ByteChunk& chunk, const Bytes& model) {
    FUZZ_CHECK(chunk.Size() == static_cast<int>(model.size()), "size %d, expected %zu", chunk.Size(),
               model.size());
    FUZZ_CHECK(model.empty() || std::memcmp(chunk.Data(), model.data(), model.size()) == 0,
               "contents differ");
}

void append(Bytes& model, const void* data, size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    model.insert(model.end(), bytes, bytes + n);
}

// Where a read starts: mostly near the data, sometimes at the edges of int.
int position(FuzzInput& in, const Bytes& model) {
    // The low three bits choose the kind of position, and cases 3 and above lean toward valid
    // reads.
    switch (in.byte() % 8) {
    case 0:
        // Values from -1 to -8.
        return -1 - static_cast<int>(in.below(8));
    case 1:
        // Positions from INT_MAX - 15 to INT_MAX, where pos + size would overflow an int.
        return INT_MAX - static_cast<int>(in.below(16));
    case 2:
        return INT_MIN + static_cast<int>(in.below(16));
    case 3:
        // Positions from 15 before the end up to the end. On a short model this can be negative.
        return static_cast<int>(model.size()) - static_cast<int>(in.below(16));
    default:
        // Two input bytes spread the position up to 15 bytes past the end, so reads that straddle
        // the end are common.
        return static_cast<int>(in.below(static_cast<uint32_t>(model.size()) + 16, 2));
    }
}

// The sum is taken in long long, so a pos near INT_MAX cannot wrap around and pass the bounds
// test.
bool readable(const Bytes& model, int pos, long long n) {
    return pos >= 0 && n >= 0 && pos + n <= static_cast<long long>(model.size());
}

// untouched is a value the read must leave alone when it is refused, so any write to the target
// shows up.
template <class T> void checkGet(const ByteChunk& chunk, const Bytes& model, int pos, T untouched) {
    T value = untouched;
    int next = chunk.Get(&value, pos);
    if (readable(model, pos, sizeof(T))) {
        FUZZ_CHECK(next == pos + static_cast<int>(sizeof(T)), "Get at %d gave %d", pos, next);
        if (std::is_same<T, bool>::value)
            // Any byte other than 0 reads as true: a bool holds nothing else.
            FUZZ_CHECK(static_cast<int>(value) == (model[static_cast<size_t>(pos)] != 0), "Get<bool> of %d",
                       model[static_cast<size_t>(pos)]);
        else
            FUZZ_CHECK(!std::memcmp(&value, model.data() + pos, sizeof(T)), "Get at %d read other bytes",
                       pos);
    } else {
        // A refused read must return -1 and leave the target exactly as it was.
        FUZZ_CHECK(next == -1, "Get of %zu bytes at %d of %zu gave %d", sizeof(T), pos, model.size(), next);
        FUZZ_CHECK(!std::memcmp(&value, &untouched, sizeof(T)), "a refused Get changed its target");
    }
}

// The "untouched" text detects a refused read that still wrote into the string.
void checkGetString(const ByteChunk& chunk, const Bytes& model, int pos) {
    WDL_String out("untouched");
    int next = chunk.GetString(&out, pos);
    int32_t length = 0;
    // With fewer than four bytes left at pos, there is no length to read.
    if (!readable(model, pos, 4)) {
        FUZZ_CHECK(next == -1, "GetString without a length at %d gave %d", pos, next);
        FUZZ_CHECK(!std::strcmp(out.Get(), "untouched"), "a refused GetString changed its target");
        return;
    }
    // The length is read as the raw four bytes, matching the way PutString's length is appended to
    // the model in case 4.
    std::memcpy(&length, model.data() + pos, 4);
    // A negative length, or one that runs past the end, must be refused.
    if (length < 0 || !readable(model, pos + 4, length)) {
        FUZZ_CHECK(next == -1, "GetString of length %d at %d of %zu gave %d", length, pos, model.size(),
                   next);
        FUZZ_CHECK(!std::strcmp(out.Get(), "untouched"), "a refused GetString changed its target");
        return;
    }
    // Even when a zero byte stops the characters early, the returned position skips the whole
    // declared length. For example, length 5 over "ab\0cd" reads 2 characters and returns pos + 9.
    FUZZ_CHECK(next == pos + 4 + length, "GetString of length %d at %d gave %d", length, pos, next);
    // The characters up to the declared length, stopping early at a zero byte.
    const char* chars = reinterpret_cast<const char*>(model.data() + pos + 4);
    size_t expected = 0;
    while (expected < static_cast<size_t>(length) && chars[expected])
        ++expected;
    FUZZ_CHECK(out.GetLength() == static_cast<int>(expected) && !std::memcmp(out.Get(), chars, expected),
               "GetString at %d read %d characters, expected %zu", pos, out.GetLength(), expected);
}

} // namespace

// Two chunks let AppendChunk take a different chunk as well as itself. Each operation picks one of
// the chunks by the low bit of an input byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    ByteChunk chunks[2];
    Bytes models[2];

    while (!in.empty()) {
        const int which = in.byte() & 1;
        ByteChunk& chunk = chunks[which];
        Bytes& model = models[which];
        const int before = chunk.Size();
        // Fourteen operations: writes, reads, appends, resizes, and case 13 clears.
        switch (in.byte() % 14) {
        case 0: {
            int32_t v = in.i32();
            FUZZ_CHECK(chunk.Put(&v) == before + 4, "Put int32");
            append(model, &v, sizeof v);
            break;
        }
        case 1: {
            double v = in.f64();
            FUZZ_CHECK(chunk.Put(&v) == before + 8, "Put double");
            append(model, &v, sizeof v);
            break;
        }
        case 2: {
            // flag gives only 0 or 1, so the bool written is always a valid bool.
            bool v = in.flag();
            FUZZ_CHECK(chunk.Put(&v) == before + 1, "Put bool");
            append(model, &v, sizeof v);
            break;
        }
        case 3: {
            // One input byte sets a length of up to 255 bytes.
            std::string bytes = in.bytes(in.byte());
            int n = static_cast<int>(bytes.size());
            FUZZ_CHECK(chunk.PutBytes(bytes.data(), n) == before + n, "PutBytes of %d", n);
            append(model, bytes.data(), bytes.size());
            // Nothing to append: the size, and no change.
            FUZZ_CHECK(chunk.PutBytes(nullptr, 0) == chunk.Size(), "PutBytes of nothing");
            // Counts from 0 to -3 must leave the chunk unchanged and return its size.
            FUZZ_CHECK(chunk.PutBytes(bytes.data(), -static_cast<int>(in.below(4))) == chunk.Size(),
                       "PutBytes of a negative count");
            FUZZ_CHECK(chunk.PutBytes(nullptr, 1) == -1, "PutBytes from null");
            break;
        }
        case 4: {
            std::string text = in.bytes(in.byte());
            text = text.c_str(); // up to its first zero byte, as a C string
            int32_t n = static_cast<int32_t>(text.size());
            // The string is stored as a four-byte length followed by its characters, with no
            // terminating zero, as the model shows.
            FUZZ_CHECK(chunk.PutString(text.c_str()) == before + 4 + n, "PutString of %d", n);
            append(model, &n, sizeof n);
            append(model, text.data(), text.size());
            break;
        }
        case 5:
            checkGet<int32_t>(chunk, model, position(in, model), 0x5A5A5A5A);
            break;
        case 6:
            checkGet<double>(chunk, model, position(in, model), -12.5);
            break;
        case 7: {
            const bool flag = in.flag();
            // The untouched value comes from the input, so a refused read may meet either bool
            // value in its target.
            checkGet<bool>(chunk, model, position(in, model), flag);
            break;
        }
        case 8:
            checkGet<float>(chunk, model, position(in, model), 0.75f);
            break;
        case 9: {
            int pos = position(in, model);
            // n runs from -4 to 59, which always fits in out. A negative n is never readable and
            // must give -1.
            int n = static_cast<int>(in.below(64)) - 4;
            char out[64];
            std::memset(out, 0x5A, sizeof out);
            int next = chunk.GetBytes(out, n, pos);
            if (readable(model, pos, n)) {
                FUZZ_CHECK(next == pos + n, "GetBytes of %d at %d gave %d", n, pos, next);
                FUZZ_CHECK(n == 0 || !std::memcmp(out, model.data() + pos, static_cast<size_t>(n)),
                           "GetBytes read other bytes");
            } else {
                FUZZ_CHECK(next == -1, "GetBytes of %d at %d of %zu gave %d", n, pos, model.size(), next);
            }
            FUZZ_CHECK(chunk.GetBytes(nullptr, 1, 0) == -1, "GetBytes into null");
            break;
        }
        case 10:
            checkGetString(chunk, model, position(in, model));
            // A length planted at the position, then read back: lengths from the input reach
            // every bound (negative, past the end, near the int limit).
            if (in.flag() && model.size() >= 4) {
                // at runs from 0 to size - 4, so the planted length stays inside the chunk.
                int at = static_cast<int>(in.below(static_cast<uint32_t>(model.size()) - 3, 2));
                int32_t length = in.i32();
                // The same bytes are written straight into both the chunk and the model, so the
                // two stay equal.
                std::memcpy(chunk.Data() + at, &length, 4);
                std::memcpy(model.data() + at, &length, 4);
                checkGetString(chunk, model, at);
            }
            break;
        case 11: {
            const ByteChunk* other = nullptr;
            const Bytes* otherModel = nullptr;
            // The source is the other chunk, the chunk itself, or null.
            switch (in.byte() % 3) {
            case 0:
                other = &chunks[1 - which];
                otherModel = &models[1 - which];
                break;
            case 1:
                other = &chunk;
                otherModel = &model;
                break;
            default:
                break;
            }
            // An append that would pass the size limit is skipped. A null source adds nothing, so
            // it is never skipped.
            if (otherModel && model.size() + otherModel->size() > kMaxModelSize) break;
            int expected = before + (other ? other->Size() : 0);
            FUZZ_CHECK(chunk.AppendChunk(other) == expected, "AppendChunk");
            if (otherModel) {
                // The copy is taken first, because inserting a vector's own range into that same
                // vector is not allowed by the standard.
                Bytes copy = *otherModel;
                append(model, copy.data(), copy.size());
            }
            break;
        }
        case 12: {
            // n runs from -8 to 8183, and a negative size clamps to 0. Because the model grows
            // with zeros, checkSame also requires the chunk's new bytes to read as zero.
            int n = static_cast<int>(in.below(kMaxModelSize / 8, 2)) - 8;
            FUZZ_CHECK(chunk.Resize(n) == (n < 0 ? 0 : n), "Resize to %d", n);
            model.resize(n < 0 ? 0 : static_cast<size_t>(n), 0);
            break;
        }
        default:
            chunk.Clear();
            model.clear();
            break;
        }
        checkSame(chunk, model);
        // Clearing both the chunk and the model past 64 KiB keeps every later operation quick.
        if (model.size() > kMaxModelSize) {
            chunk.Clear();
            model.clear();
        }
    }
    // Copies are whole and independent.
    ByteChunk copy = chunks[0];
    checkSame(copy, models[0]);
    return 0;
}
