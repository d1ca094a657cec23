/*
 * Tests ByteChunk as a growable byte buffer. Put appends a value's native bytes and returns the
 * new size. Get reads at a position and returns the position after the value, or -1 with the
 * target left as it was. Strings are stored as a four-byte length followed by their characters.
 * The cases cover bounds, how bools are read back, hostile lengths, a chunk appended to itself,
 * resizing, and growth over many writes.
 */
#include "IPlugStructs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Copies the chunk's contents so they can be compared with a literal byte list.
std::vector<unsigned char> bytesOf(const ByteChunk& c) {
    return {c.Data(), c.Data() + c.Size()};
}

TEST(ByteChunk, PutAppendsNativeValuesAndReturnsTheNewSize) {
    ByteChunk c;
    EXPECT_EQ(c.Size(), 0);
    int32_t i = 0x01020304;
    double d = 0.25;
    bool b = true;
    float f = -1.5f;
    // The sizes add up: 4 for the int, then 8 more gives 12, 1 for the bool gives 13, and 4 for
    // the float gives 17.
    EXPECT_EQ(c.Put(&i), 4);
    EXPECT_EQ(c.Put(&d), 12);
    EXPECT_EQ(c.Put(&b), 13);
    EXPECT_EQ(c.Put(&f), 17);
    // 0x01020304 stored little-endian puts its lowest byte, 0x04, first.
    EXPECT_EQ(c.Data()[0], 0x04) << "little-endian on the target";

    int32_t i2 = 0;
    double d2 = 0;
    bool b2 = false;
    float f2 = 0;
    // Each Get returns where the next value starts, so the reads chain back through all 17 bytes.
    int pos = c.Get(&i2, 0);
    pos = c.Get(&d2, pos);
    pos = c.Get(&b2, pos);
    pos = c.Get(&f2, pos);
    EXPECT_EQ(pos, 17);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(f2, f);
}

TEST(ByteChunk, BoolReadFromAnyByteHoldsTrueOrFalse) {
    // Bytes 2, 0x80 and 0xFF are neither 0 nor 1, yet each must come back as a valid bool.
    const unsigned char bytes[] = {0, 1, 2, 0x80, 0xFF};
    ByteChunk c;
    c.PutBytes(bytes, sizeof bytes);
    for (int pos = 0; pos < c.Size(); ++pos) {
        bool b = false;
        EXPECT_EQ(c.Get(&b, pos), pos + 1);
        // The stored byte itself, read without using the bool: only 0 or 1 is a bool.
        unsigned char stored;
        // memcpy reads the bool's byte without loading it as a bool, which would be undefined for
        // any byte but 0 or 1.
        std::memcpy(&stored, &b, 1);
        EXPECT_EQ(stored, bytes[pos] != 0 ? 1 : 0) << "byte " << int(bytes[pos]);
    }
    bool untouched = true;
    // A read at Size() has no byte left, so it returns -1 and leaves the target alone; a null
    // target also gives -1.
    EXPECT_EQ(c.Get(&untouched, c.Size()), -1);
    EXPECT_TRUE(untouched);
    EXPECT_EQ(c.Get(static_cast<bool*>(nullptr), 0), -1);
}

TEST(ByteChunk, ReadsOutsideTheDataFailAndLeaveTheTarget) {
    ByteChunk c;
    for (int32_t v = 1; v <= 3; ++v)
        c.Put(&v);
    const int size = c.Size();
    struct Case {
        const char* what;
        int pos, result;
    };
    // With three ints, size is 12: position 9 leaves 3 bytes and fails, and position 8 reads
    // exactly the last int and returns 12. INT_MAX - 2 plus the 4 bytes of the read passes
    // INT_MAX, yet it must still fail.
    const Case cases[] = {
        {"three bytes left", size - 3, -1},
        {"exactly four left", size - 4, size},
        {"at the end", size, -1},
        {"negative", -1, -1},
        {"far past the end", INT_MAX - 2, -1},
    };
    for (const Case& k : cases) {
        int32_t target = 77;
        int result = c.Get(&target, k.pos);
        EXPECT_EQ(result, k.result) << k.what;
        if (result < 0) {
            EXPECT_EQ(target, 77) << k.what;
        }
    }
    unsigned char out[4] = {9, 9, 9, 9};
    // GetBytes fails on a negative count, reads 0 bytes at the end and returns size, and fails
    // when 4 bytes are asked at size - 2, leaving out as it was.
    EXPECT_EQ(c.GetBytes(out, -1, 0), -1);
    EXPECT_EQ(c.GetBytes(out, 0, size), size);
    EXPECT_EQ(c.GetBytes(out, 4, size - 2), -1);
    EXPECT_EQ(out[0], 9);
}

TEST(ByteChunk, PutStringWritesLengthThenCharacters) {
    ByteChunk c;
    // "abc" takes a length of 3 in four bytes plus three characters, 7 in all; an empty string and
    // nullptr each add just a zero length, giving 11 and then 15.
    EXPECT_EQ(c.PutString("abc"), 7);
    EXPECT_EQ(bytesOf(c), (std::vector<unsigned char>{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(c.PutString(""), 11);
    EXPECT_EQ(c.PutString(nullptr), 15);

    WDL_String s("unchanged");
    EXPECT_EQ(c.GetString(&s, 0), 7);
    EXPECT_STREQ(s.Get(), "abc");
    EXPECT_EQ(c.GetString(&s, 7), 11);
    EXPECT_STREQ(s.Get(), "");
}

TEST(ByteChunk, GetStringRefusesHostileLengths) {
    struct Case {
        const char* what;
        int32_t length;
        int charactersPresent;
    };
    // Each case must fail: a length of 4 with 3 characters, a negative length, INT_MAX, and a
    // chunk of only 2 bytes, too short for the length itself. Each must return -1 and keep the
    // string's old text.
    const Case cases[] = {
        {"one character short", 4, 3},
        {"negative length", -1, 3},
        {"huge length", INT_MAX, 3},
        {"length cut off", 0, -1},
    };
    for (const Case& k : cases) {
        ByteChunk c;
        if (k.charactersPresent < 0) {
            unsigned char partial[2] = {1, 0};
            c.PutBytes(partial, 2);
        } else {
            c.Put(&k.length);
            c.PutBytes("xyz", k.charactersPresent);
        }
        WDL_String s("unchanged");
        EXPECT_EQ(c.GetString(&s, 0), -1) << k.what;
        EXPECT_STREQ(s.Get(), "unchanged") << k.what;
    }
}

TEST(ByteChunk, GetStringStopsAtAZeroByteButSkipsTheDeclaredLength) {
    ByteChunk c;
    int32_t length = 5;
    c.Put(&length);
    // The declared length of 5 has a zero at index 2, so the string reads "ab", but the position
    // skips all 5 bytes: 4 + 5 = 9. The int after it is read at 9 and ends at 13.
    c.PutBytes("ab\0cd", 5);
    int32_t after = 42;
    c.Put(&after);
    WDL_String s;
    int pos = c.GetString(&s, 0);
    EXPECT_EQ(pos, 9);
    EXPECT_STREQ(s.Get(), "ab");
    int32_t read = 0;
    EXPECT_EQ(c.Get(&read, pos), 13);
    EXPECT_EQ(read, 42);
}

TEST(ByteChunk, AppendResizeAndClear) {
    ByteChunk a, b;
    a.PutString("ab");
    b.PutBytes("xyz", 3);
    // a holds 4 + 2 = 6 bytes, and b's 3 make 9; appending a to itself gives 18, with the second
    // half a copy of the first. Appending nullptr changes nothing.
    EXPECT_EQ(a.AppendChunk(&b), 9);
    EXPECT_EQ(a.AppendChunk(&a), 18) << "a chunk appended to itself";
    EXPECT_EQ(std::memcmp(a.Data(), a.Data() + 9, 9), 0);
    EXPECT_EQ(a.AppendChunk(nullptr), 18);

    // Growing zero-fills the new bytes, shrinking cuts from the end, and a negative size leaves
    // the chunk empty.
    EXPECT_EQ(b.Resize(6), 6);
    EXPECT_EQ(bytesOf(b), (std::vector<unsigned char>{'x', 'y', 'z', 0, 0, 0}));
    EXPECT_EQ(b.Resize(2), 2);
    EXPECT_EQ(bytesOf(b), (std::vector<unsigned char>{'x', 'y'}));
    EXPECT_EQ(b.Resize(-4), 0);
    b.PutBytes("q", 1);
    b.Clear();
    EXPECT_EQ(b.Size(), 0);
    // A null source with a count of 3 fails with -1; a count of 0 adds nothing and returns the
    // size, 0.
    EXPECT_EQ(b.PutBytes(nullptr, 3), -1);
    EXPECT_EQ(b.PutBytes("q", 0), 0);
}

TEST(ByteChunk, LargeBlocksGrowAcrossManyAllocationSteps) {
    ByteChunk c;
    // 56738 doubles make 453904 bytes, so the buffer must be enlarged many times; each Put's
    // return is checked along the way.
    const int count = 56738;
    for (int i = 0; i < count; ++i) {
        double v = i * 0.5;
        ASSERT_EQ(c.Put(&v), 8 * (i + 1));
    }
    double v = 0;
    EXPECT_EQ(c.Get(&v, 8 * (count - 1)), 8 * count);
    EXPECT_EQ(v, (count - 1) * 0.5);
}

TEST(IPreset, StartsEmptyAndUninitialised) {
    IPreset p;
    EXPECT_FALSE(p.mInitialized);
    EXPECT_STREQ(p.mName, "empty");
    EXPECT_EQ(p.mChunk.Size(), 0);
}

} // namespace
