/*
 * Tests PresetFile's main-preset header parsing and building, its gzip compression and its chord
 * preset format. The header cases build content of a chosen length and check which text fields and
 * which state position parseHeader takes from it. The build test checks buildMainPreset's
 * big-endian layout byte by byte. The gzip test compares gzipCompress with a file written through
 * zlib's gz functions. The chord tests write a ChordMemory as 32-bit values, read them back
 * through parseChordPreset and applyChordPreset, and check which malformed files the reader
 * refuses.
 */
#include "ChordMemory.h"
#include "ChordMemoryNoteList.h"
#include "Engine.h"
#include "IPlugStructs.h"
#include "PresetFile.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A content of n bytes whose every text field holds a recognisable text.
std::vector<unsigned char> headerOfSize(std::size_t n) {
    // Starts from at least kHeaderSize bytes so every field can be written at its offset. It then
    // cuts the content to n, which drops the fields that no longer fit.
    std::vector<unsigned char> content(std::max<std::size_t>(n, PresetFile::kHeaderSize), 0);
    auto put = [&](int offset, const std::string& text) {
        std::copy(text.begin(), text.end(), content.begin() + offset);
    };
    put(PresetFile::kNameOffset, "Name");
    put(PresetFile::kAuthorOffset, "Author");
    put(PresetFile::kDescriptionOffset, "Description");
    put(PresetFile::kUsageOffset, "Usage");
    content.resize(n);
    return content;
}

// Little-endian: the lowest byte comes first. For example, ints({16}) gives 16, 0, 0, 0, and
// ints({-1}) gives four 0xFF bytes.
std::vector<unsigned char> ints(std::initializer_list<std::int32_t> values) {
    std::vector<unsigned char> out;
    for (std::int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> shift));
    return out;
}

} // namespace

TEST(PresetHeader, TextsAreTakenByHowFarTheContentReaches) {
    struct Case {
        std::size_t n;
        const char* name;
        const char* author;
        const char* description;
        const char* usage;
        int statePosition;
    };
    // A text is taken only when its whole field fits. The name field spans bytes 8 to 40, so 40
    // bytes give no name and 41 do. The usage field ends at 601 and the four-byte state size at
    // 605, so state position 606 appears only from 606 bytes on.
    const Case cases[] = {
        {0, "", "", "", "", -1},
        {40, "", "", "", "", -1},
        {41, "Name", "", "", "", -1},
        {91, "Name", "", "", "", -1},
        {92, "Name", "Author", "", "", -1},
        {500, "Name", "Author", "Description", "", -1},
        {601, "Name", "Author", "Description", "", -1},
        {602, "Name", "Author", "Description", "Usage", -1},
        {605, "Name", "Author", "Description", "Usage", -1},
        {606, "Name", "Author", "Description", "Usage", 606},
        {4000, "Name", "Author", "Description", "Usage", 606},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> content = headerOfSize(c.n);
        const PresetFile::Header h = PresetFile::parseHeader(content.data(), content.size());
        EXPECT_EQ(h.name, c.name) << c.n;
        EXPECT_EQ(h.author, c.author) << c.n;
        EXPECT_EQ(h.description, c.description) << c.n;
        EXPECT_EQ(h.usage, c.usage) << c.n;
        EXPECT_EQ(h.statePosition, c.statePosition) << c.n;
    }
}

TEST(PresetHeader, FieldsWithoutZeroAreReadBoundedAndTerminated) {
    std::vector<unsigned char> content(PresetFile::kHeaderSize, 'x');
    const PresetFile::Header h = PresetFile::parseHeader(content.data(), content.size());
    // A text is at most its field's size less one, so a field without a zero still yields a
    // terminated text: 32 of the name's 33 bytes.
    EXPECT_EQ(h.name, std::string(32, 'x'));
    EXPECT_EQ(h.author, std::string(50, 'x'));
    EXPECT_EQ(h.description, std::string(254, 'x'));
    EXPECT_EQ(h.usage, std::string(254, 'x'));
    // A zero inside a field ends its text there.
    content[PresetFile::kNameOffset + 3] = 0;
    EXPECT_EQ(PresetFile::parseHeader(content.data(), content.size()).name, "xxx");
    EXPECT_EQ(PresetFile::parseHeader(nullptr, 1000).statePosition, -1);
}

TEST(PresetHeader, BuildWritesBigEndianIntegersAndCutTexts) {
    ByteChunk state;
    const std::string stateBytes = "STATE-BYTES";
    state.PutBytes(stateBytes.data(), static_cast<int>(stateBytes.size()));
    char name[33], author[51], description[255], usage[255];
    PresetFile::fillField(name, sizeof name, std::string(40, 'n'));
    PresetFile::fillField(author, sizeof author, "ab");
    PresetFile::fillField(description, sizeof description, "");
    PresetFile::fillField(usage, sizeof usage, std::string(300, 'u'));
    ByteChunk out;
    // The first big-endian integer is 1. The second, 56738, is 0xDDA2, hence the bytes 0, 0, 0xDD,
    // 0xA2.
    ASSERT_TRUE(PresetFile::buildMainPreset(&out, 56738, name, author, description, usage, state));
    ASSERT_EQ(out.Size(), 606 + static_cast<int>(stateBytes.size()));
    const unsigned char* d = out.Data();
    EXPECT_EQ(std::vector<unsigned char>(d, d + 8),
              (std::vector<unsigned char>{0, 0, 0, 1, 0, 0, 0xDD, 0xA2}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 8), 32), std::string(32, 'n'));
    // The 40-character name was cut to 32 with the field's last byte kept zero. The 300-character
    // usage likewise ends in 254 'u' and a zero at 601.
    EXPECT_EQ(d[40], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 41), 3), std::string("ab\0", 3));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 347), 254), std::string(254, 'u'));
    EXPECT_EQ(d[601], 0);
    // The state's length, 11, is written big-endian just before the state, giving 617 bytes in
    // all.
    EXPECT_EQ(std::vector<unsigned char>(d + 602, d + 606), (std::vector<unsigned char>{0, 0, 0, 11}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 606), stateBytes.size()), stateBytes);
}

class PresetGzip : public SupportFolderTest {};

TEST_F(PresetGzip, CompressedBytesEqualThoseOfTheGzipFileWriter) {
    std::string content;
    // Mixes runs of three letters with scattered bytes of other values, some of them zero, so the
    // compressor meets both long matches and breaks in them.
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>((i * 7919) % 13 == 0 ? i % 251 : 'a' + i % 3);
    for (const std::string& c : {std::string(), std::string("x"), content}) {
        std::vector<unsigned char> ours;
        ASSERT_TRUE(PresetFile::gzipCompress(c.data(), c.size(), &ours));
        // Writing an empty file first creates the root folder, which does not exist when the test
        // starts and which gzopen would not create.
        testsupport::writeFile("ref.gz", "");
        testsupport::writeGzip(testsupport::root() + "ref.gz", c);
        EXPECT_EQ(std::string(ours.begin(), ours.end()), testsupport::readFile("ref.gz")) << c.size();
    }
}

// The engine owns the chord memory it is given.
class ChordPresetFile : public ::testing::Test {
protected:
    Engine engine;
    // engine is declared before memory, so it already exists when the memory is built with its
    // address.
    ChordMemory& memory = *new ChordMemory(&engine);
};

TEST_F(ChordPresetFile, WritesCountThenBaseKeyCountAndRisingKeysPerSlot) {
    memory.setChordBaseKey(1, 60);
    memory.enableKeyInChord(1, 67, true);
    memory.enableKeyInChord(1, 60, true);
    memory.enableKeyInChord(15, 0, true);
    const std::vector<unsigned char> out = PresetFile::writeChordPreset(memory);
    // The 144 bytes are the slot count, then a base key and a key count for each of 16 slots, then
    // the three enabled keys.
    ASSERT_EQ(out.size(), 4u + 16 * 8 + 3 * 4);
    // Slot 0 keeps the reset base key 12 with no keys. Slot 1 lists 60 before 67 although 67 was
    // enabled first, since keys are written rising.
    std::vector<std::int32_t> expected = {16, 12, 0, 60, 2, 60, 67};
    for (int s = 2; s < 15; ++s) {
        expected.push_back(12);
        expected.push_back(0);
    }
    for (std::int32_t v : {12, 1, 0})
        expected.push_back(v);
    std::vector<unsigned char> expectedBytes;
    for (std::int32_t v : expected) {
        const std::vector<unsigned char> b = ints({v});
        expectedBytes.insert(expectedBytes.end(), b.begin(), b.end());
    }
    EXPECT_EQ(out, expectedBytes);

    // Read back into a fresh memory: the same bytes again.
    Engine other;
    ChordMemory& copy = *new ChordMemory(&other);
    PresetFile::ChordPreset preset;
    ASSERT_TRUE(PresetFile::parseChordPreset(out.data(), out.size(), &preset));
    // Writing the copy again compares the whole state, so anything lost by parse or apply shows as
    // a byte difference.
    PresetFile::applyChordPreset(preset, copy);
    EXPECT_EQ(PresetFile::writeChordPreset(copy), out);
}

// A file is taken whole or not at all: one that does not hold its layout changes nothing.
TEST_F(ChordPresetFile, ReaderTakesAWholeFileOrNothing) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool taken;
        // Per slot 0..2: base key and keys expected; other slots stay reset.
        std::vector<std::vector<int>> slots;
    };
    auto join = [](std::initializer_list<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Seventeen well-formed slots, one more than the 16 the writer emits.
    std::vector<unsigned char> seventeen = ints({17});
    for (int s = 0; s < 17; ++s) {
        const auto slot = ints({12, 1, 40});
        seventeen.insert(seventeen.end(), slot.begin(), slot.end());
    }
    // Taken files may carry bytes after their last slot. In the range case the file itself is
    // taken, and the chord then ignores base key 200 and keys -1 and 128, leaving slot 0 at base
    // 12 with only 64. Refused files include counts that run past the data, a key count of 9 even
    // with nine keys present, and a value cut after its first byte.
    const Case cases[] = {
        {"count zero", ints({0, 50, 1, 60}), true, {}},
        {"two slots, then more bytes",
         join({ints({2, 50, 1, 60, 51, 2, 61, 65}), {0x41}}),
         true,
         {{50, 60}, {51, 61, 65}}},
        {"keys and base keys out of range refused by the chords",
         ints({2, 200, 3, -1, 128, 64, 7, 0}),
         true,
         {{12, 64}, {7}}},
        {"empty file", {}, false, {}},
        {"negative count", ints({-5, 50, 1, 60}), false, {}},
        {"count 0x7FFFFFFF, three slots",
         join({ints({0x7FFFFFFF}), ints({50, 1, 60}), ints({51, 2, 61, 65}), ints({52, 0})}),
         false,
         {}},
        {"seventeen slots", seventeen, false, {}},
        {"key count -1", ints({1, 50, -1}), false, {}},
        {"key count 9", join({ints({1, 50, 9}), ints({60, 61, 62, 63, 64, 65, 66, 67, 68})}), false, {}},
        {"key count 0x7FFFFFFF", ints({1, 50, 0x7FFFFFFF, 60}), false, {}},
        {"cut inside the second slot's keys",
         join({ints({2, 50, 1, 60, 51, 3, 61}), {0x41, 0x00}}),
         false,
         {}},
        {"cut inside a value", join({ints({16, 50}), {0x01}}), false, {}},
    };
    for (const Case& c : cases) {
        memory.resetAll();
        // Slot 5 is marked before each case so that a taken file is seen to reset the slots it
        // does not list.
        memory.setChordBaseKey(5, 90);
        memory.enableKeyInChord(5, 90, true);
        PresetFile::ChordPreset preset;
        ASSERT_EQ(PresetFile::parseChordPreset(c.bytes.data(), c.bytes.size(), &preset), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_TRUE(preset.slots.empty()) << c.what;
            continue;
        }
        PresetFile::applyChordPreset(preset, memory);
        // Every slot is compared. Slots past those the case lists must be back at base key 12 with
        // no notes, which also shows slot 5's mark was cleared.
        for (int s = 0; s < ChordMemory::kSlots; ++s) {
            std::vector<int> got = {memory.getChord(s)->getBaseKey()};
            for (const Note* n : memory.getChord(s)->getSortedNotes())
                got.push_back(n->key);
            const std::vector<int> want =
                s < static_cast<int>(c.slots.size()) ? c.slots[s] : std::vector<int>{12};
            EXPECT_EQ(got, want) << c.what << ", slot " << s;
        }
    }
}
