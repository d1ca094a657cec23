/*
 * Tests a settings manager that reads seven on/off switches from data/settings.crm in the test's
 * support folder when constructed, and writes them back with saveSettings. Each test sets up the
 * file, or something else at its path, with writeFile. It then builds a SettingsManager and
 * compares the flags gathered by flagsOf, and the file text read back with readFile, against what
 * it expects. The cases fix the format, which is one line per flag in index order. They also cover
 * how odd text is read, and when construction and saving touch the path at all.
 */
#include "FileResource.h"
#include "SettingsManager.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::root;
using testsupport::writeFile;

namespace {

using Flags = std::array<bool, SettingsManager::kNumSettings>;

// Copies the manager's settings into a std::array so that one EXPECT_EQ compares and prints all
// flags at once.
Flags flagsOf(const SettingsManager& manager) {
    Flags flags;
    for (int i = 0; i < SettingsManager::kNumSettings; ++i)
        flags[i] = manager.settings[i];
    return flags;
}

std::string repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// Seven lines of six bytes each, 42 bytes in all, as the first-start test checks.
const std::string kAllFalse = repeat("false\n", 7);
// Value-initialised, so every flag is false.
const Flags kNone = {};

using Settings = SupportFolderTest;

// With no file present, construction creates the data folder and writes every flag as false.
TEST_F(Settings, FirstStartCreatesTheDataFolderAndSevenFalseLines) {
    SettingsManager manager;
    EXPECT_EQ(flagsOf(manager), kNone);
    EXPECT_EQ(readFile("data/settings.crm"), kAllFalse);
    EXPECT_EQ(readFile("data/settings.crm").size(), 42u);
}

// Lines the file lacks read as false, and loading never pads the file; only saveSettings writes
// all seven lines.
TEST_F(Settings, ShortFileSetsWhatItHoldsAndStaysUntilSaved) {
    writeFile("data/settings.crm", "true\ntrue\nfalse\n");
    SettingsManager manager;
    EXPECT_EQ(flagsOf(manager), (Flags{true, true, false, false, false, false, false}));
    EXPECT_EQ(readFile("data/settings.crm"), "true\ntrue\nfalse\n");
    EXPECT_TRUE(manager.saveSettings());
    EXPECT_EQ(readFile("data/settings.crm"), "true\ntrue\n" + repeat("false\n", 5));
}

// Each pass saves with one flag on and reads it back in a fresh manager, so a line that lands on
// the wrong flag fails here. The file left at the end is from the last pass, flag 6.
TEST_F(Settings, EverySwitchRoundTripsThroughTheFile) {
    for (int flag = 0; flag < SettingsManager::kNumSettings; ++flag) {
        SCOPED_TRACE(flag);
        SettingsManager writer;
        for (bool& setting : writer.settings)
            setting = false;
        writer.settings[flag] = true;
        ASSERT_TRUE(writer.saveSettings());
        Flags expected = {};
        expected[flag] = true;
        EXPECT_EQ(flagsOf(SettingsManager()), expected);
    }
    // The file's line i holds flag i.
    EXPECT_EQ(readFile("data/settings.crm"), repeat("false\n", 6) + "true\n");
}

// Only an exact lowercase "true" followed by nothing but spaces, tabs or a carriage return reads
// true. Case, leading blanks and any other character all read false. Each case repeats its line
// for all seven flags.
TEST_F(Settings, OnlyTrueWithTrailingBlanksReadsTrue) {
    struct Case {
        const char* line;
        bool value;
    };
    const Case cases[] = {
        {"true", true},  {"true\r", true}, {"true ", true},  {"true \t\r", true},
        {"TRUE", false}, {"True", false},  {" true", false}, {"truex", false},
        {"1", false},    {"", false},      {"false", false}, {"tr ue", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile("data/settings.crm", repeat(std::string(c.line) + "\n", 7));
        Flags expected;
        expected.fill(c.value);
        EXPECT_EQ(flagsOf(SettingsManager()), expected);
    }
}

// Lines past the seventh are ignored, so the eighth and ninth "true" lines change nothing.
TEST_F(Settings, ReadsOnlyTheFirstSevenLines) {
    writeFile("data/settings.crm", repeat("false\n", 6) + "true\ntrue\ntrue\n");
    EXPECT_EQ(flagsOf(SettingsManager()), (Flags{false, false, false, false, false, false, true}));
    // A last line without its line feed still counts.
    writeFile("data/settings.crm", repeat("false\n", 6) + "true");
    EXPECT_EQ(flagsOf(SettingsManager()), (Flags{false, false, false, false, false, false, true}));
}

// An empty file is kept as it is and is not refilled with seven false lines.
TEST_F(Settings, EmptyFileIsLeftAlone) {
    writeFile("data/settings.crm", "");
    EXPECT_EQ(flagsOf(SettingsManager()), kNone);
    EXPECT_EQ(readFile("data/settings.crm"), "");
}

// After a 1 MiB first line, no flag reads true, not even the "true" on the next line, and the file
// keeps its content.
TEST_F(Settings, HugeLineReadsFalseWithoutRewritingTheFile) {
    const std::string content = std::string(1 << 20, 't') + "\ntrue\n";
    writeFile("data/settings.crm", content);
    EXPECT_EQ(flagsOf(SettingsManager()), kNone);
    EXPECT_EQ(readFile("data/settings.crm"), content);
}

TEST_F(Settings, SomethingElseInPlaceOfTheFileIsNeitherReadNorReplaced) {
    fs::create_directories(root() + "data");
    const std::string path = root() + "data/settings.crm";

    // Puts a named pipe at the settings path; construction must leave it in place as a pipe.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(flagsOf(SettingsManager()), kNone);
    EXPECT_TRUE(fs::is_fifo(path));
    fs::remove(path);

    // A dangling link is not followed to create a file elsewhere.
    fs::create_symlink(root() + "elsewhere/settings", path);
    EXPECT_EQ(flagsOf(SettingsManager()), kNone);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(root() + "elsewhere"));
    fs::remove(path);

    // A directory at the path makes saveSettings return false. The flag set in memory survives,
    // and the directory's contents stay.
    fs::create_directories(path + "/inside");
    SettingsManager manager;
    EXPECT_EQ(flagsOf(manager), kNone);
    manager.settings[0] = true;
    EXPECT_FALSE(manager.saveSettings());
    EXPECT_TRUE(manager.settings[0]);
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
}

// A link to a real file is followed when reading. Saving puts a regular file in place of the link
// and leaves the linked file's text unchanged.
TEST_F(Settings, LinkedFileIsReadButSavingReplacesTheLink) {
    writeFile("elsewhere/settings", "true\n");
    fs::create_directories(root() + "data");
    fs::create_symlink(root() + "elsewhere/settings", root() + "data/settings.crm");
    SettingsManager manager;
    EXPECT_TRUE(manager.settings[0]);
    EXPECT_TRUE(manager.saveSettings());
    EXPECT_FALSE(fs::is_symlink(root() + "data/settings.crm"));
    EXPECT_EQ(readFile("data/settings.crm"), "true\n" + repeat("false\n", 6));
    EXPECT_EQ(readFile("elsewhere/settings"), "true\n");
}

// A regular file named data blocks the folder. Construction gives all false without throwing,
// saving fails, and the file is left untouched.
TEST_F(Settings, UnusableDataFolderGivesFalseFlagsAndNoThrow) {
    writeFile("data", "a file where the folder belongs");
    SettingsManager manager;
    EXPECT_EQ(flagsOf(manager), kNone);
    EXPECT_FALSE(manager.saveSettings());
    EXPECT_EQ(readFile("data"), "a file where the folder belongs");
}

// Saving remakes the data folder removed after construction. kGateLengthInSteps is written as the
// seventh line.
TEST_F(Settings, SavingCreatesTheDataFolderWhenMissing) {
    SettingsManager manager;
    fs::remove_all(root() + "data");
    manager.settings[SettingsManager::kGateLengthInSteps] = true;
    EXPECT_TRUE(manager.saveSettings());
    EXPECT_EQ(readFile("data/settings.crm"), repeat("false\n", 6) + "true\n");
}

} // namespace
