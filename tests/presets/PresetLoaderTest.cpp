/*
 * Checks how a Halvo instance saves and loads presets in a support folder that each test gets
 * fresh: the byte layout of a saved file, restoring through the loader, the menu and the
 * audio-thread steps, refusing damaged files and failed saves without side effects, and the loader
 * worker's order and lifetime. Each test starts from the fixture's instance, which has already run
 * one block. Loads go to the PresetLoader, and the test then waits until it is idle.
 * `decompressed` and `serialized` read back the file and the whole state, so checks can compare
 * them byte for byte.
 */
#include "ChordMemory.h"
#include "FileResource.h"
#include "Halvo.h"
#include "IPopupMenu.h"
#include "ParamMap.h"
#include "PresetBoxes.h"
#include "PresetFile.h"
#include "PresetLoader.h"
#include "PresetUtil.h"
#include "QuiloIdentity.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kUser = "presets/User/";
const std::string kMarkerPath = "presets/User/1 bass/";

// Reads a preset file under the test root through the same decompressor the plugin uses. On
// failure it returns a short marker text, so the size checks that follow fail instead of matching.
std::string decompressed(const std::string& relative) {
    std::string path = testsupport::root() + relative;
    ByteChunk chunk;
    if (!FileResource().decompress_one_file(&path, 0, &chunk)) return "<unreadable>";
    return std::string(reinterpret_cast<const char*>(chunk.Data()), static_cast<std::size_t>(chunk.Size()));
}

// A damaged copy of a file's content.
struct Damaged {
    const char* what;
    std::string bytes;
};

// The bytes with a little-endian int32 written at the offset.
std::string withInt32(std::string bytes, std::size_t at, std::int32_t v) {
    // Copies the value's bytes in the host's own order. The offset plus four must lie inside the
    // bytes, because nothing here checks the bound.
    std::memcpy(&bytes[at], &v, sizeof v);
    return bytes;
}

// Wraps SerializeState in an expectation so that a failed serialization is reported in the test
// that called it. It returns the raw state, which the tests compare whole to prove nothing moved.
std::string serialized(Halvo& plug) {
    ByteChunk state;
    EXPECT_TRUE(plug.SerializeState(&state));
    return std::string(reinterpret_cast<const char*>(state.Data()), static_cast<std::size_t>(state.Size()));
}

} // namespace

// Gives each test a new instance on top of the folder set up by SupportFolderTest. TearDown
// destroys the instance before the base teardown runs, while its folder still exists.
class PresetLoading : public SupportFolderTest {
protected:
    void SetUp() override {
        SupportFolderTest::SetUp();
        plug = std::make_unique<Halvo>(IPlugInstanceInfo(), kQuiloVST3Identity);
        plug->runBlock(64);
    }
    void TearDown() override {
        plug.reset();
        SupportFolderTest::TearDown();
    }

    double volume() const { return plug->GetParam(ParamMap::kGlobalVolume)->Value(); }
    // SetLimited alone only changes the stored value. OnParamChange is needed so the instance
    // reacts as it would to a user's change.
    void setVolume(double v) {
        plug->GetParam(ParamMap::kGlobalVolume)->SetLimited(v);
        plug->OnParamChange(ParamMap::kGlobalVolume);
    }
    // Saves a preset of the given volume as "<name>" of type 0.
    void savePresetWithVolume(const std::string& name, double v) {
        setVolume(v);
        // Type 0 is written under "User/1 bass/", as kMarkerPath shows, and it becomes the box's
        // current preset.
        ASSERT_TRUE(plug->savePreset(name, "author of " + name, "desc", "use", 0));
    }
    // Hands the loader an absolute path, then blocks until the worker is idle, so the checks after
    // it see the finished load.
    void load(const std::string& relative, const std::string& name) {
        plug->getPresetLoader()->requestFile(testsupport::root() + relative, name);
        plug->getPresetLoader()->waitUntilIdle();
        EXPECT_FALSE(plug->isLoadingPreset());
    }
    std::string shown() const { return plug->getMainPresetBox()->getShownName(); }

    std::unique_ptr<Halvo> plug;
};

TEST_F(PresetLoading, SavedPresetHoldsHeaderAndStateByteForByte) {
    ASSERT_TRUE(plug->savePreset("Arp", "ab", "", "", 0));
    const std::string content = decompressed(kMarkerPath + "Arp.k2z");
    const std::string state = serialized(*plug);
    // The file is a fixed 606-byte header followed by the state. Offsets 0 to 3 hold a big-endian
    // 1, and 4 to 7 hold the parameter count. The name field runs from 8 to 40 (33 bytes) and the
    // author from 41 to 91 (51). The description takes 92 to 346 and the usage 347 to 601, 255
    // bytes each. The state length sits at 602 to 605, and the state begins at 606.
    ASSERT_EQ(content.size(), 606 + state.size());
    EXPECT_EQ(content.substr(0, 4), std::string("\0\0\0\1", 4));
    const int count = plug->NParams();
    EXPECT_EQ(content.substr(4, 4),
              (std::string{static_cast<char>(count >> 24), static_cast<char>(count >> 16),
                           static_cast<char>(count >> 8), static_cast<char>(count)}));
    EXPECT_EQ(content.substr(8, 4), std::string("Arp\0", 4));
    EXPECT_EQ(content.substr(41, 3), std::string("ab\0", 3));
    const std::size_t L = state.size();
    EXPECT_EQ(content.substr(602, 4), (std::string{static_cast<char>(L >> 24), static_cast<char>(L >> 16),
                                                   static_cast<char>(L >> 8), static_cast<char>(L)}));
    EXPECT_EQ(content.substr(606), state);
    EXPECT_STREQ(plug->presetName, "Arp");
    EXPECT_STREQ(plug->presetAuthor, "ab");
    EXPECT_EQ(shown(), "Arp");
    // Item 0 of the User menu is the "1 bass" type. Its only entry carries the full file path as
    // its data.
    IPopupMenu* bass = plug->getMainPresetBox()->getUtil()->getUserMenu()->GetItem(0)->GetSubmenu();
    ASSERT_EQ(bass->GetNItems(), 1);
    EXPECT_EQ(bass->GetItem(0)->GetData(), testsupport::root() + kMarkerPath + "Arp.k2z");
}

// The typed name is 40 Ns plus a colon, saved as type 3, so the file lands in "4 misc" under the
// cleaned 40-N name. The header keeps only 32 Ns, 50 author bytes and 254 bytes each of
// description and usage, each followed by a NUL. The box shows the cleaned name, while presetName
// holds the cut one.
TEST_F(PresetLoading, LongTextsAreCutAndCleanedNamesShown) {
    const std::string name(40, 'N');
    ASSERT_TRUE(
        plug->savePreset(name + ":", std::string(60, 'a'), std::string(300, 'd'), std::string(300, 'u'), 3));
    const std::string content = decompressed("presets/User/4 misc/" + name + ".k2z");
    ASSERT_GT(content.size(), 606u);
    EXPECT_EQ(content.substr(8, 33), std::string(32, 'N') + '\0');
    EXPECT_EQ(content.substr(41, 51), std::string(50, 'a') + '\0');
    EXPECT_EQ(content.substr(92, 255), std::string(254, 'd') + '\0');
    EXPECT_EQ(content.substr(347, 255), std::string(254, 'u') + '\0');
    EXPECT_EQ(plug->presetName, std::string(32, 'N'));
    EXPECT_EQ(shown(), name);
}

TEST_F(PresetLoading, ChoosingASavedPresetRestoresItsStateAndTexts) {
    savePresetWithVolume("Loud", 100.0);
    savePresetWithVolume("Soft", 20.0);
    EXPECT_STREQ(plug->presetName, "Soft");
    load(kMarkerPath + "Loud.k2z", "Loud");
    EXPECT_EQ(volume(), 100.0);
    EXPECT_STREQ(plug->presetName, "Loud");
    EXPECT_STREQ(plug->presetAuthor, "author of Loud");
    EXPECT_STREQ(plug->presetDescription, "desc");
    EXPECT_STREQ(plug->presetUsage, "use");

    // The same through the menu and through the audio thread's step.
    PresetUtil* util = plug->getMainPresetBox()->getUtil();
    // The User "1 bass" submenu numbers its items from 7001 in the order they were saved. So 7002
    // is "Soft", and passing true loads it as well as choosing it.
    util->getMainMenu()->SetChosenItemIdx(7002);
    util->setCurrentIndex(util->getMainMenu(), true);
    plug->getPresetLoader()->waitUntilIdle();
    EXPECT_EQ(volume(), 20.0);
    // With two files, a step forward from "Soft" wraps to "Loud", and a step back returns to
    // "Soft".
    plug->nextPreset();
    plug->getPresetLoader()->waitUntilIdle();
    EXPECT_EQ(volume(), 100.0);
    EXPECT_EQ(shown(), "Loud");
    plug->previousPreset();
    plug->getPresetLoader()->waitUntilIdle();
    EXPECT_EQ(volume(), 20.0);
    EXPECT_STREQ(plug->presetName, "Soft");
}

TEST_F(PresetLoading, AStateLessOrDamagedFileChangesNothingButTheStatus) {
    savePresetWithVolume("Good", 77.0);
    const std::string good = testsupport::readFile(kMarkerPath + "Good.k2z");
    const std::string goodContent = decompressed(kMarkerPath + "Good.k2z");
    // A fixed seed makes the random megabyte the same on every run.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // Random bytes behind a gzip member's magic: the reader refuses the stream.
    noise[0] = '\x1f';
    noise[1] = '\x8b';
    noise[2] = '\x08';
    // Compressing kMaxDecompressedSize plus 4096 zero bytes gives a small file that expands 4096
    // bytes past the reader's limit.
    std::string bomb;
    {
        std::vector<unsigned char> zeros;
        const std::string big(FileResource::kMaxDecompressedSize + 4096, '\0');
        ASSERT_TRUE(PresetFile::gzipCompress(big.data(), big.size(), &zeros));
        bomb.assign(zeros.begin(), zeros.end());
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"gzip bomb", bomb},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"1 MB of random bytes", noise},
        {"empty", ""},
        // Plain content is taken as it is: the header alone, or header and a cut state head.
        {"605 plain bytes", goodContent.substr(0, 605)},
        {"header and a state too short", goodContent.substr(0, 606 + 100)},
    };
    for (const Case& c : cases) {
        // Volume is reset to 33 before each case, so any partial apply of the file would show as a
        // different value.
        setVolume(33.0);
        testsupport::writeFile(kMarkerPath + "Bad.k2z", c.bytes);
        plug->runBlock(64);
        load(kMarkerPath + "Bad.k2z", "Bad");
        EXPECT_EQ(volume(), 33.0) << c.what;
        EXPECT_STREQ(plug->presetName, "Good") << c.what;
        EXPECT_STREQ(plug->presetAuthor, "author of Good") << c.what;
        EXPECT_EQ(shown(), "Good") << c.what;
        // A refused file leaves the name, the author and the shown name at the last good preset,
        // and only the status text changes.
        EXPECT_EQ(plug->getStatusText(), "Preset could not be loaded") << c.what;
    }
    // A ".k2" file of plain content loads through the same reader.
    testsupport::writeFile(kMarkerPath + "Plain.k2", goodContent);
    load(kMarkerPath + "Plain.k2", "Plain");
    EXPECT_EQ(volume(), 77.0);
}

// A preset whose state does not hold its layout is refused whole: the user's state, the texts
// and the box's name stay, and the status says so.
TEST_F(PresetLoading, APresetWithADamagedStateChangesNothing) {
    savePresetWithVolume("Good", 77.0);
    const std::string goodContent = decompressed(kMarkerPath + "Good.k2z");
    const std::string header = goodContent.substr(0, PresetFile::kHeaderSize);
    const std::string state = goodContent.substr(PresetFile::kHeaderSize);
    // The chord count lies at 631 of the state, the first chord's key count at 639.
    auto withInt = [&state](std::size_t at, std::int32_t v) { return withInt32(state, at, v); };
    // 17 is one more than the 16 slots that a written chord preset holds (see the size check in
    // the chord-memory save test). The cut cases end the state at various points inside its
    // layout.
    const Damaged cases[] = {
        {"chord count 0x7FFFFFFF", withInt(631, 0x7FFFFFFF)},
        {"chord count -1", withInt(631, -1)},
        {"chord count 17", withInt(631, 17)},
        {"key count 0x7FFFFFFF", withInt(639, 0x7FFFFFFF)},
        {"key count -1", withInt(639, -1)},
        {"cut to 1,000 bytes", state.substr(0, 1000)},
        {"cut to half", state.substr(0, state.size() / 2)},
        {"cut to 100 bytes", state.substr(0, 100)},
    };
    // The user's own state, away from the preset's.
    setVolume(33.0);
    // Gate, volume and chord key 4 of slot 0 are set so that the user's state differs from the
    // preset's on several parts, not on volume alone.
    plug->GetParam(ParamMap::pattern(ParamMap::kGate, 0, 0))->SetLimited(55.0);
    plug->OnParamChange(ParamMap::pattern(ParamMap::kGate, 0, 0));
    plug->getEngine().chordMemory->enableKeyInChord(0, 4, true);
    const std::string before = serialized(*plug);
    for (const Damaged& c : cases) {
        const std::string path = testsupport::root() + kMarkerPath + "Bad.k2z";
        testsupport::writeGzip(path, header + c.bytes);
        // The status is reset on each round so that a message left over from the case before
        // cannot satisfy the check.
        plug->setStausbarText("-- WELCOME --");
        // As the menu hands a chosen file to the box.
        std::string chosen = path;
        // Goes through the box the way a menu choice does, rather than straight to the loader.
        // That way the box's shown name is also under test.
        plug->getMainPresetBox()->loadGZPreset(0, &chosen, "Bad");
        plug->getPresetLoader()->waitUntilIdle();
        EXPECT_EQ(plug->getStatusText(), "Preset could not be loaded") << c.what;
        EXPECT_EQ(shown(), "Good") << c.what;
        EXPECT_STREQ(plug->presetName, "Good") << c.what;
        EXPECT_EQ(serialized(*plug), before) << c.what;
        EXPECT_EQ(plug->GetParam(ParamMap::pattern(ParamMap::kGate, 0, 0))->Value(), 55.0) << c.what;
    }
}

// The same for chord-memory presets chosen from their box's menu.
TEST_F(PresetLoading, ADamagedChordMemoryPresetChangesNothing) {
    // "Bad chords" is written from the untouched memory and "Good chords" after slot 2 gets base
    // key 40 and key 3. The current state is therefore Good's.
    ChordMemory& memory = *plug->getEngine().chordMemory;
    ASSERT_TRUE(plug->saveCMPreset("Bad chords"));
    memory.setChordBaseKey(2, 40);
    memory.enableKeyInChord(2, 3, true);
    ASSERT_TRUE(plug->saveCMPreset("Good chords"));
    const std::string good = testsupport::readFile("presets/chordmemory/User/Good chords.cmb");
    // The offsets are into the whole chord file, which has no header.
    auto withInt = [&good](std::size_t at, std::int32_t v) { return withInt32(good, at, v); };
    // The count at 0, slot 0's key count at 8.
    const Damaged cases[] = {
        {"count 0x7FFFFFFF", withInt(0, 0x7FFFFFFF)},
        {"count -1", withInt(0, -1)},
        {"count 17", withInt(0, 17)},
        {"key count 0x7FFFFFFF", withInt(8, 0x7FFFFFFF)},
        {"key count -1", withInt(8, -1)},
        {"key count 9", withInt(8, 9)},
        {"cut to half", good.substr(0, good.size() / 2)},
        {"empty", ""},
    };
    const std::string before = serialized(*plug);
    PresetUtil* util = plug->getChordMemoryPresetBox()->getUtil();
    for (const Damaged& c : cases) {
        testsupport::writeFile("presets/chordmemory/User/Bad chords.cmb", c.bytes);
        plug->setStausbarText("-- WELCOME --");
        // 2001 is the first User item. "Bad chords" sorts before "Good chords" in byte order, so
        // it gets that id.
        util->getMainMenu()->SetChosenItemIdx(2001);
        util->setCurrentIndex(util->getMainMenu(), true);
        EXPECT_EQ(plug->getStatusText(), "Preset could not be loaded") << c.what;
        EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "Good chords") << c.what;
        EXPECT_EQ(serialized(*plug), before) << c.what;
        EXPECT_TRUE(memory.isChordKeyEnabled(2, 3)) << c.what;
    }
    // A file gone since the menu was built says so the same way.
    fs::remove(testsupport::root() + "presets/chordmemory/User/Bad chords.cmb");
    // The menu still holds the removed file's item, so choosing it reaches a read that fails.
    util->getMainMenu()->SetChosenItemIdx(2001);
    util->setCurrentIndex(util->getMainMenu(), true);
    EXPECT_EQ(plug->getStatusText(), "Preset could not be loaded");
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "Good chords");
}

// A refused preset leaves what each box shows, even where that differs from the texts the state
// carries: the main box shows a saved name as cleaned while the preset text holds it as typed,
// cut to 32 bytes; a restored state without a chord-memory preset name leaves its box showing the
// last one. Neither box's name, nor the state, may move on a refusal.
TEST_F(PresetLoading, ARefusedPresetLeavesTheStateAndBothBoxesAsTheyWere) {
    ASSERT_TRUE(plug->saveCMPreset("Bad chords"));
    ASSERT_TRUE(plug->saveCMPreset("Shown chords"));
    std::string withoutChordName = serialized(*plug);
    // Zeroes the 32 bytes at 599 to 630 of the state, which hold the chord-memory preset name. The
    // state is just before the chord count at 631.
    std::fill(withoutChordName.begin() + 599, withoutChordName.begin() + 631, '\0');
    ByteChunk restored;
    restored.PutBytes(withoutChordName.data(), static_cast<int>(withoutChordName.size()));
    // After this restore the state names no chord preset, yet the chord box still shows "Shown
    // chords". The refusals below must keep that difference as it is.
    ASSERT_EQ(plug->UnserializeState(&restored, 0, false), 1);
    ASSERT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "Shown chords");
    ASSERT_STREQ(plug->chordMemoryPresetName, "");
    const std::string longName(40, 'N');
    ASSERT_TRUE(plug->savePreset(longName + ":", "author", "words", "use", 0));
    ASSERT_EQ(shown(), longName);
    ASSERT_EQ(plug->presetName, std::string(32, 'N'));
    const std::string before = serialized(*plug);

    const std::string content = decompressed(kMarkerPath + longName + ".k2z");
    const std::string path = testsupport::root() + kMarkerPath + "Bad.k2z";
    // The long-named preset's own content, with its chord count set to 17, written compressed
    // under another name.
    testsupport::writeGzip(path, withInt32(content, PresetFile::kHeaderSize + 631, 17));
    std::string chosen = path;
    plug->getMainPresetBox()->loadGZPreset(0, &chosen, "Bad");
    plug->getPresetLoader()->waitUntilIdle();
    EXPECT_EQ(plug->getStatusText(), "Preset could not be loaded");
    EXPECT_EQ(shown(), longName);
    EXPECT_EQ(serialized(*plug), before) << "main preset";

    // An 8-byte chord file whose count field reads 17.
    testsupport::writeFile("presets/chordmemory/User/Bad chords.cmb", withInt32(std::string(8, '\0'), 0, 17));
    PresetUtil* util = plug->getChordMemoryPresetBox()->getUtil();
    util->getMainMenu()->SetChosenItemIdx(2001);
    util->setCurrentIndex(util->getMainMenu(), true);
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "Shown chords");
    EXPECT_EQ(serialized(*plug), before) << "chord-memory preset";
}

TEST_F(PresetLoading, AHostRestoreDuringTheReadWins) {
    savePresetWithVolume("Preset", 90.0);
    setVolume(10.0);
    const std::string state = serialized(*plug);
    // The loader is given a host-restore count. A read that started under an older count than the
    // current one must not apply.
    const unsigned before = plug->hostRestoreCount();
    ByteChunk chunk;
    chunk.PutBytes(state.data(), static_cast<int>(state.size()));
    plug->UnserializeState(&chunk, 0, false);
    EXPECT_EQ(plug->hostRestoreCount(), before + 1);
    // The count passed is the one from before the host restore, so the read is dropped and volume
    // stays at the host's 10.
    EXPECT_FALSE(
        FileLoaderRunnable::run(testsupport::root() + kMarkerPath + "Preset.k2z", plug.get(), 0, before));
    EXPECT_EQ(volume(), 10.0);
    // Preset loads are not host restores.
    EXPECT_TRUE(
        FileLoaderRunnable::run(testsupport::root() + kMarkerPath + "Preset.k2z", plug.get(), 0, before + 1));
    EXPECT_EQ(volume(), 90.0);
    EXPECT_EQ(plug->hostRestoreCount(), before + 1);
}

// A save that cannot be written (its folder replaced by a file, which stops root too) is
// reported and changes no name, no text and no state: of either box, main or chord memory.
TEST_F(PresetLoading, AFailedSaveChangesNothingButTheStatus) {
    ASSERT_TRUE(plug->savePreset("First", "first author", "first words", "first use", 0));
    ASSERT_TRUE(plug->saveCMPreset("First chords"));
    plug->getEngine().chordMemory->enableKeyInChord(1, 7, true);
    // Each User folder is replaced by a plain file of the same name, so neither the folder nor
    // anything under it can be created.
    for (const std::string& folder : {kMarkerPath, std::string("presets/chordmemory/User/")}) {
        fs::remove_all(testsupport::root() + folder);
        testsupport::writeFile(folder.substr(0, folder.size() - 1), "a file where the folder was");
    }
    const std::string state = serialized(*plug);
    struct Case {
        const char* what;
        std::function<bool()> save;
    };
    const Case cases[] = {
        {"main preset", [this] { return plug->savePreset("Second", "other author", "other", "other", 0); }},
        {"main preset of a type out of range",
         [this] { return plug->savePreset("Typed", "a", "d", "u", 4); }},
        {"chord-memory preset", [this] { return plug->saveCMPreset("Other chords"); }},
    };
    for (const Case& c : cases) {
        plug->setStausbarText("-- WELCOME --");
        EXPECT_FALSE(c.save()) << c.what;
        EXPECT_EQ(plug->getStatusText(), "Preset could not be saved") << c.what;
        EXPECT_EQ(shown(), "First") << c.what;
        EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "First chords") << c.what;
        EXPECT_STREQ(plug->presetName, "First") << c.what;
        EXPECT_STREQ(plug->presetAuthor, "first author") << c.what;
        EXPECT_STREQ(plug->presetDescription, "first words") << c.what;
        EXPECT_STREQ(plug->presetUsage, "first use") << c.what;
        EXPECT_EQ(serialized(*plug), state) << c.what;
    }
    // Each box still lists only its first save, so a failed save added no menu item.
    EXPECT_EQ(plug->getMainPresetBox()->getUtil()->getMainMenu()->GetDataItems().size(), 1u);
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getUtil()->getMainMenu()->GetDataItems().size(), 1u);
}

TEST_F(PresetLoading, ChordMemoryPresetsSaveAndLoadEverySlot) {
    ChordMemory& memory = *plug->getEngine().chordMemory;
    // This save of "abc" fails and leaves no file.
    EXPECT_FALSE(plug->saveCMPreset("abc"));
    EXPECT_FALSE(fs::exists(testsupport::root() + "presets/chordmemory/User/abc.cmb"));
    memory.setChordBaseKey(0, 48);
    memory.enableKeyInChord(0, 52, true);
    memory.enableKeyInChord(0, 55, true);
    memory.enableKeyInChord(9, 100, true);
    // The expected bytes come from the serializer on the same memory before the save. The file
    // must hold exactly those bytes.
    const std::vector<unsigned char> expected = PresetFile::writeChordPreset(memory);
    ASSERT_TRUE(plug->saveCMPreset("abcd"));
    const std::string file = testsupport::readFile("presets/chordmemory/User/abcd.cmb");
    EXPECT_EQ(file, std::string(expected.begin(), expected.end()));
    // A 4-byte count, 16 slots of 8 bytes, then 4 bytes for each of the three enabled keys (52, 55
    // and 100), which comes to 144 bytes.
    EXPECT_EQ(file.size(), 4u + 16 * 8 + 3 * 4);
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "abcd");

    memory.resetAll();
    memory.enableKeyInChord(3, 60, true);
    PresetUtil* util = plug->getChordMemoryPresetBox()->getUtil();
    // "abcd" is the only User chord preset, at id 2001.
    util->getMainMenu()->SetChosenItemIdx(2001);
    util->setCurrentIndex(util->getMainMenu(), true);
    EXPECT_EQ(PresetFile::writeChordPreset(memory), expected);
    // The load replaces every slot, so key 60 of slot 3, set after the save, is gone.
    EXPECT_FALSE(memory.isChordKeyEnabled(3, 60));
}

TEST_F(PresetLoading, TheLatestChoiceIsLoadedAndTheWorkerEndsWithTheInstance) {
    for (int i = 0; i < 4; ++i)
        savePresetWithVolume("P" + std::to_string(i), 10.0 + i);
    // All four requests are queued without waiting. The final state must be the last request's,
    // whatever happens to the ones before it.
    for (int i = 0; i < 4; ++i)
        plug->getPresetLoader()->requestFile(
            testsupport::root() + kMarkerPath + "P" + std::to_string(i) + ".k2z", "P" + std::to_string(i));
    EXPECT_TRUE(plug->isLoadingPreset());
    plug->getPresetLoader()->waitUntilIdle();
    EXPECT_EQ(volume(), 13.0);
    EXPECT_STREQ(plug->presetName, "P3");

    // Destroyed during a load: the worker stops before the instance goes.
    plug->getPresetLoader()->requestFile(testsupport::root() + kMarkerPath + "P0.k2z", "P0");
    // The instance is destroyed while a load may still be running. Its teardown must stop the
    // worker first, and a fresh instance starts idle.
    plug.reset();
    plug = std::make_unique<Halvo>(IPlugInstanceInfo(), kQuiloVST3Identity);
    EXPECT_FALSE(plug->isLoadingPreset());
}

// Editor, audio and host threads at once; the sanitizer build sees every hand-over.
TEST_F(PresetLoading, EditorAudioAndHostThreadsRunBesideTheWorker) {
    const int kPresets = 3;
    for (int i = 0; i < kPresets; ++i)
        savePresetWithVolume("P" + std::to_string(i), 40.0 + i);
    std::atomic<bool> done{false};
    // The audio thread processes blocks of 128 and steps forward on every seventh block (0, 7, 14,
    // and so on) until told to stop.
    std::thread audio([&] {
        for (int b = 0; !done.load(); ++b) {
            plug->runBlock(128);
            if (b % 7 == 0) plug->nextPreset();
        }
    });
    // The host thread does four serialize-and-restore rounds, each of which raises the
    // host-restore count.
    std::thread host([&] {
        for (int i = 0; i < 4; ++i) {
            ByteChunk state;
            plug->SerializeState(&state);
            plug->UnserializeState(&state, 0, false);
        }
    });
    PresetUtil* util = plug->getMainPresetBox()->getUtil();
    // The editor thread cycles through ids 7001 to 7003. On every fourth choice it also steps:
    // forward when i is 0 or 8, back when it is 4.
    for (int i = 0; i < 12; ++i) {
        util->getMainMenu()->SetChosenItemIdx(7001 + i % kPresets);
        util->setCurrentIndex(util->getMainMenu(), true);
        if (i % 4 == 0) plug->getMainPresetBox()->step(i % 8 == 0);
        EXPECT_FALSE(plug->getMainPresetBox()->getShownName().empty());
    }
    host.join();
    // The host thread is joined first. The audio thread keeps running until then, so its steps
    // overlap the whole host and editor work.
    done = true;
    audio.join();
    // Steps still waiting resolve to a file of their own; the final choice comes after them.
    plug->getPresetLoader()->waitUntilIdle();
    // Made after the idle wait, this choice is the last request, so its preset (P1, volume 41)
    // must be what remains.
    util->getMainMenu()->SetChosenItemIdx(7002);
    util->setCurrentIndex(util->getMainMenu(), true);
    plug->getPresetLoader()->waitUntilIdle();
    EXPECT_EQ(volume(), 41.0);
    EXPECT_STREQ(plug->presetName, "P1");
    EXPECT_EQ(shown(), "P1");

    // Destroyed while the audio thread's steps keep the worker busy.
    for (int i = 0; i < 8; ++i)
        plug->nextPreset();
    plug.reset();
}
