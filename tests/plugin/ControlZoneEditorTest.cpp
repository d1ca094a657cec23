/*
 * These tests check how ControlZoneEditor::initialize fills a ControlZone's 24 key ids from
 * data/controlzone.crm in the support folder. Each line gives one id, in file order, and unknown,
 * blank or extra lines give 0. load() builds a fresh zone and editor, checks that the editor's
 * list matches the zone's, and returns the ids. RecordingController collects, as text, what the
 * engine asks of the controller, so the last test can follow a file line through to a controller
 * call.
 */
#include "ControlZone.h"
#include "ControlZoneEditor.h"
#include "ControllerListener.h"
#include "Engine.h"
#include "SupportFolder.h"
#include "Util.h"
#include "ViewManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::root;
using testsupport::writeFile;

namespace {

// What the controller is asked to do by a zone key.
class RecordingController : public ControllerListener {
public:
    // Each override appends a fixed text, so a test can compare the whole call sequence, in order,
    // as a list of strings.
    void changeCurrentKeyareaPatternControl(int pattern) override {
        add("pattern " + std::to_string(pattern));
    }
    void CMPresetLoaded() override { add("chord memory preset loaded"); }
    void nextPreset() override { add("next preset"); }
    void previousPreset() override { add("previous preset"); }
    void toggleStepControlOnOff(int lane) override { add("toggle lane " + std::to_string(lane)); }
    void toggleHoldOnOff() override { add("toggle hold"); }
    void toggleHoldBypassOnOff() override { add("toggle hold bypass"); }
    void allNotesOff() override { add("all notes off"); }
    void changeKeyareaPatternControl(int keyArea, int pattern) override {
        add("key area " + std::to_string(keyArea) + " pattern " + std::to_string(pattern));
    }
    std::vector<std::string> commands;

private:
    void add(const std::string& command) { commands.push_back(command); }
};

// Ends every word with a newline: {"a", "b"} gives "a\nb\n", and an empty list gives "".
std::string lines(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += word + "\n";
    return text;
}

class ControlZoneFile : public SupportFolderTest {
protected:
    // A new zone and editor on every call, so ids from an earlier load cannot carry over into the
    // result.
    std::vector<int> load() {
        ControlZone zone(nullptr);
        ControlZoneEditor editor;
        editor.initialize(&zone);
        EXPECT_EQ(editor.getIds(), zone.keyIds);
        return zone.keyIds;
    }
    // The expected ids when the file is absent, unreadable or names nothing.
    const std::vector<int> zeros = std::vector<int>(24, 0);
};

TEST_F(ControlZoneFile, MissingFileClearsEveryKeyAndCreatesOnlyTheDataFolder) {
    ControlZone zone(nullptr);
    // The zone starts with non-zero ids, so zeros after initialize prove the editor overwrote
    // them.
    ASSERT_NE(zone.keyIds, zeros); // the zone's own defaults
    ControlZoneEditor().initialize(&zone);
    EXPECT_EQ(zone.keyIds, zeros);
    EXPECT_TRUE(fs::is_directory(root() + "data"));
    EXPECT_FALSE(fs::exists(root() + "data/controlzone.crm"));
    EXPECT_FALSE(fs::exists(root() + "data/settings.crm"));
}

TEST_F(ControlZoneFile, LinesMapToTheirKeysInOrder) {
    writeFile("data/controlzone.crm", "pattern12\norder\nOrder\n\nnextpreset\nshift\n");
    // Traced: "pattern12" is 26 (pattern1 is 15, plus 11), "order" is 1, "Order" is 0 because case
    // counts, the blank line is 0, "nextpreset" is 11, "shift" is 0, and keys 6 to 23 stay 0.
    std::vector<int> expected = {26, 1, 0, 0, 11, 0};
    expected.resize(24, 0);
    EXPECT_EQ(load(), expected);
    // The file is only read.
    EXPECT_EQ(testsupport::readFile("data/controlzone.crm"),
              "pattern12\norder\nOrder\n\nnextpreset\nshift\n");
}

TEST_F(ControlZoneFile, OnlyTheFirst24LinesCount) {
    // 30 lines of "hold": only the first 24 are used, so every key is 12 and the list never grows
    // past 24.
    writeFile("data/controlzone.crm", lines(std::vector<std::string>(30, "hold")));
    EXPECT_EQ(load(), std::vector<int>(24, 12));
}

TEST_F(ControlZoneFile, EveryKeywordHasItsId) {
    struct Case {
        const char* word;
        int id;
    };
    const Case cases[] = {
        {"n/a", 0},
        {"order", 1},
        {"chordmemory", 2},
        {"length", 3},
        {"gate", 4},
        {"accent", 5},
        {"transpose", 6},
        {"div", 7},
        {"seq", 9},
        {"previouspreset", 10},
        {"nextpreset", 11},
        {"hold", 12},
        {"holdbypass", 13},
        {"panic", 14},
        {"pattern1", 15},
        {"pattern9", 23},
        {"pattern10", 24},
        {"pattern16", 30},
        // Words the file does not know.
        {"shift", 0},
        {"pattern0", 0},
        {"pattern17", 0},
        {"pattern01", 0},
        {"Hold", 0},
        {"HOLD", 0},
        {" hold", 0},
        {"hold x", 0},
        {"", 0},
        // Line ends written by other editors do not change the word.
        {"hold\r", 12},
        {"hold \t ", 12},
        {"panic\r", 14},
    };
    // Only key 0 varies: each case rewrites the file with one line, and SCOPED_TRACE names the
    // word on failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        writeFile("data/controlzone.crm", std::string(c.word) + "\n");
        std::vector<int> expected(24, 0);
        expected[0] = c.id;
        EXPECT_EQ(load(), expected);
    }
}

TEST_F(ControlZoneFile, WholeCrlfFileKeepsItsWords) {
    // The last line has no line end and still counts.
    writeFile("data/controlzone.crm", "order\r\nhold\r\npattern16\r\npanic");
    std::vector<int> expected = {1, 12, 30, 14};
    expected.resize(24, 0);
    EXPECT_EQ(load(), expected);
}

TEST_F(ControlZoneFile, CalledTwiceGivesTheSame24Ids) {
    writeFile("data/controlzone.crm", "hold\npanic\n");
    ControlZone zone(nullptr);
    ControlZoneEditor editor;
    editor.initialize(&zone);
    // A second call must replace the ids, not append to them, so both lists still hold exactly 24.
    editor.initialize(&zone);
    std::vector<int> expected = {12, 14};
    expected.resize(24, 0);
    EXPECT_EQ(zone.keyIds, expected);
    EXPECT_EQ(editor.getIds(), expected);
}

TEST_F(ControlZoneFile, HostileFilesGiveNoCommands) {
    const std::string path = root() + "data/controlzone.crm";
    fs::create_directories(root() + "data");

    // A FIFO with no writer: load must return zeros instead of waiting for data.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(load(), zeros);
    fs::remove(path);

    // A directory at the file's path must also give zeros.
    fs::create_directories(path);
    EXPECT_EQ(load(), zeros);
    fs::remove(path);

    // An endless first line: reading stops inside it, and the line names no command.
    writeFile("data/controlzone.crm", std::string(1 << 20, 'h') + "\nhold\n");
    EXPECT_EQ(load(), zeros);

    ControlZoneEditor().initialize(nullptr); // no zone: nothing to fill, nothing to crash
}

// With the real engine, a key of the zone triggers what its line names.
TEST_F(ControlZoneFile, ZoneKeysTriggerTheCommandsOfTheFile) {
    // Line 2 is misspelt and names nothing.
    writeFile("data/controlzone.crm", "panic\nn/a\nprevioustpreset\npreviouspreset\npattern16\nseq\n");
    Util util;
    Engine engine;
    engine.init(&util);
    RecordingController controller;
    // Sends the engine's controller calls to the recorder; it follows engine.init, which sets up
    // viewManager.
    engine.viewManager->setViews(&controller, nullptr);
    ControlZoneEditor().initialize(engine.controlZone);

    // Keys 12 to 35 are the zone's 24 keys, and every one is taken. Traced: key 12 sends "all
    // notes off", keys 13 and 14 send nothing, key 15 sends "previous preset", key 16 sends
    // pattern16 as "pattern 15", key 17 sends seq as "toggle lane 8", and the zero keys send
    // nothing.
    for (int key = 12; key <= 35; ++key)
        EXPECT_EQ(engine.controlZone->incomingNote(key, 100), 1) << key;
    EXPECT_EQ(controller.commands,
              (std::vector<std::string>{"all notes off", "previous preset", "pattern 15", "toggle lane 8"}));
}

} // namespace
