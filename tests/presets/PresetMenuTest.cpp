/*
 * Checks how PresetUtil builds its menus from the preset folders, cleans and saves names, routes a
 * chosen item to its listener, and steps through files. A RecordingListener stands in for the
 * plugin and logs each call as text. The main box uses "presets" with the ".k2" and ".k2z"
 * extensions. The chord box uses "presets/chordmemory" with ".cmb" and no compressed extension.
 * Each test builds boxes after writing files into the fixture's root. What a box lists is fixed
 * when it is built, so later changes to the folder show only through reads that fail.
 */
#include "FileResource.h"
#include "IPopupMenu.h"
#include "PresetUtil.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Records every call of a PresetUtil, in order, as text; writes whatever bytes it is told to.
class RecordingListener : public IndexChangedListener {
public:
    // The listener calls in the order they arrived, with paths relative to the test root.
    std::vector<std::string> calls;
    // The bytes that savePreset hands back for a plain write.
    std::string plainBytes = "PLAIN";
    // When false, saveGZPreset reports failure without writing anything.
    bool gzipWrites = true;

    void indexChanged(const char* name) override { calls.push_back(std::string("index ") + name); }
    bool savePreset(std::vector<unsigned char>* out, void*) override {
        calls.push_back("save");
        out->assign(plainBytes.begin(), plainBytes.end());
        return true;
    }
    void loadPreset(const std::vector<unsigned char>& bytes, std::string name) override {
        calls.push_back("load " + name + " " + std::string(bytes.begin(), bytes.end()));
    }
    bool saveGZPreset(std::string* path, void*) override {
        calls.push_back("saveGZ " + relative(*path));
        // Writes the two bytes "GZ", so the tests can tell a compressed-path write by the file's
        // content.
        return gzipWrites && FileResource::writeFileAtomically(*path, "GZ", 2);
    }
    void loadGZPreset(int size, std::string* path, std::string name) override {
        calls.push_back("loadGZ " + std::to_string(size) + " " + relative(*path) + " " + name);
    }
    // Strips the root prefix. The path must start with the test root.
    static std::string relative(const std::string& path) { return path.substr(testsupport::root().size()); }
};

std::vector<std::string> texts(const IPopupMenu* menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu->GetNItems(); ++i)
        out.push_back(menu->GetItem(i)->GetText());
    return out;
}

std::vector<int> ids(const IPopupMenu* menu) {
    std::vector<int> out;
    for (int i = 0; i < menu->GetNItems(); ++i)
        out.push_back(menu->GetItem(i)->GetId());
    return out;
}

// Returns the submenu of the item at that position.
IPopupMenu* sub(IPopupMenu* menu, int position) {
    return menu->GetItem(position)->GetSubmenu();
}

const std::string kMain = "presets/";
const std::string kChord = "presets/chordmemory/";

} // namespace

class PresetMenus : public SupportFolderTest {
protected:
    RecordingListener listener;
    // Both boxes share one listener, so its call log mixes their calls.
    std::unique_ptr<PresetUtil> mainBox() {
        return std::make_unique<PresetUtil>("presets", &listener, ".k2", ".k2z", true);
    }
    std::unique_ptr<PresetUtil> chordBox() {
        return std::make_unique<PresetUtil>("presets/chordmemory", &listener, ".cmb", "", false);
    }
};

TEST_F(PresetMenus, FirstStartCreatesEveryFolderAndEmptyMenusWithTheirIds) {
    auto main = mainBox();
    auto chord = chordBox();
    for (const char* side : {"Factory", "User"}) {
        for (const char* type : PresetUtil::userPresetTypes)
            EXPECT_TRUE(fs::is_directory(testsupport::root() + kMain + side + "/" + type)) << side << type;
        EXPECT_TRUE(fs::is_directory(testsupport::root() + kChord + side)) << side;
    }
    // In the main menu, "Init", the separator, Factory and User take ids 1 to 4. Factory types are
    // 1001 to 1004 and User types 2001 to 2004. Each type submenu numbers its files from its base
    // plus one: Factory from 3000 + 1000t, User from 7000 + 1000t. So the first file in User "1
    // bass" is 7001, and in Factory "3 rhythm" it is 5001.
    EXPECT_EQ(texts(main->getMainMenu()), (std::vector<std::string>{"Init", "", "Factory", "User"}));
    EXPECT_EQ(ids(main->getMainMenu()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(main->getMainMenu()->GetItem(1)->GetIsSeparator());
    EXPECT_EQ(texts(main->getUserMenu()),
              (std::vector<std::string>{"1 bass", "2 lead", "3 rhythm", "4 misc"}));
    EXPECT_EQ(ids(main->getFactoryMenu()), (std::vector<int>{1001, 1002, 1003, 1004}));
    EXPECT_EQ(ids(main->getUserMenu()), (std::vector<int>{2001, 2002, 2003, 2004}));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(sub(main->getFactoryMenu(), t)->GetIdBase(), 3000 + 1000 * t);
        EXPECT_EQ(sub(main->getUserMenu(), t)->GetIdBase(), 7000 + 1000 * t);
        EXPECT_EQ(sub(main->getUserMenu(), t)->GetNItems(), 0);
    }
    // The chord box has no types and no "Init", so its main menu is only the separator, Factory
    // and User.
    EXPECT_EQ(texts(chord->getMainMenu()), (std::vector<std::string>{"", "Factory", "User"}));
    EXPECT_EQ(ids(chord->getMainMenu()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(chord->getUserMenu()->GetNItems(), 0);
    EXPECT_TRUE(main->getMainMenu()->GetDataItems().empty());
}

TEST_F(PresetMenus, ListsPresetFilesOfTypeFoldersOnlyInByteOrder) {
    testsupport::writeFile(kMain + "Factory/1 bass/b.k2z", "");
    testsupport::writeFile(kMain + "Factory/1 bass/A.k2z", "");
    testsupport::writeFile(kMain + "Factory/1 bass/plain.k2", "");
    testsupport::writeFile(kMain + "Factory/1 bass/notes.txt", "");
    testsupport::writeFile(kMain + "Factory/1 bass/deeper/x.k2z", "");
    testsupport::writeFile(kMain + "Factory/direct.k2z", "");
    testsupport::writeFile(kMain + "User/4 misc/Mine.k2z", "");
    testsupport::writeFile("elsewhere/Linked.k2z", "");
    const std::string typeFolder = testsupport::root() + kMain + "User/4 misc/";
    fs::create_symlink(testsupport::root() + "elsewhere/Linked.k2z", typeFolder + "Linked.k2z");
    fs::create_symlink(typeFolder + "gone", typeFolder + "Dangling.k2z");
    // A directory named ".k2z", a dangling link and a FIFO all sit in the type folder. None of
    // them is listed, while a link to a real file is.
    ASSERT_EQ(mkfifo((typeFolder + "Fifo.k2z").c_str(), 0600), 0);
    fs::create_directories(typeFolder + "Folder.k2z");

    auto main = mainBox();
    // Files are sorted by bytes, so "A" comes before "b". Extensions are dropped from the text.
    // ".txt" files, subfolders and files directly under "Factory" are skipped.
    EXPECT_EQ(texts(sub(main->getFactoryMenu(), 0)), (std::vector<std::string>{"A", "b", "plain"}));
    EXPECT_EQ(ids(sub(main->getFactoryMenu(), 0)), (std::vector<int>{3001, 3002, 3003}));
    EXPECT_EQ(texts(sub(main->getUserMenu(), 3)), (std::vector<std::string>{"Linked", "Mine"}));
    // An item's data is the full path inside the type folder, even for the linked file.
    EXPECT_EQ(sub(main->getUserMenu(), 3)->GetItem(1)->GetData(), typeFolder + "Mine.k2z");
    // Stepping order: Factory type by type, then User.
    std::vector<std::string> order;
    for (const IPopupMenuItem* item : main->getMainMenu()->GetDataItems())
        order.push_back(item->GetText());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "b", "plain", "Linked", "Mine"}));
}

// "Triads.cmb" and "noext" are listed, but "main.k2z" is not. ".hidden" is listed under its whole
// name.
TEST_F(PresetMenus, ChordBoxListsFilesWithoutExtension) {
    testsupport::writeFile(kChord + "Factory/Triads.cmb", "");
    testsupport::writeFile(kChord + "Factory/noext", "");
    testsupport::writeFile(kChord + "User/.hidden", "");
    testsupport::writeFile(kChord + "User/main.k2z", "");
    auto chord = chordBox();
    EXPECT_EQ(texts(chord->getFactoryMenu()), (std::vector<std::string>{"Triads", "noext"}));
    EXPECT_EQ(texts(chord->getUserMenu()), (std::vector<std::string>{".hidden"}));
}

TEST_F(PresetMenus, ASubMenuHoldsAtMost999Items) {
    const std::string folder = kMain + "User/2 lead/";
    for (int i = 0; i < 1200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%04d.k2z", i);
        testsupport::writeFile(folder + name, "");
    }
    auto main = mainBox();
    IPopupMenu* lead = sub(main->getUserMenu(), 1);
    // The list stops at 999 items. Item 998 is "p0998", with id 8000 + 999 = 8999. An item 1000
    // would take 9000, which is the base of the next type's submenu.
    ASSERT_EQ(lead->GetNItems(), 999);
    EXPECT_STREQ(lead->GetItem(998)->GetText(), "p0998");
    EXPECT_EQ(lead->GetItem(998)->GetId(), 8999);
    // Saved past the last id: written, but no item.
    EXPECT_TRUE(main->savePreset("late", 1, nullptr));
    // The save writes the file, since savePreset returns true and the file holds "GZ", but the
    // full submenu gets no item.
    EXPECT_EQ(testsupport::readFile(folder + "late.k2z"), "GZ");
    EXPECT_EQ(lead->GetNItems(), 999);
}

TEST_F(PresetMenus, SavedNamesAreCleaned) {
    auto main = mainBox();
    struct Case {
        std::string typed;
        std::string cleaned;
    };
    const Case cases[] = {
        {"Bass: Deep", "Bass Deep"},
        {"<>?", "Preset 1"},
        {"a\\b", "ab"},
        {"(x)!*'~;,|\"/", "x"},
        {"a.b c", "a.b c"},
        {"/../", ".."},
        {"& #", "& #"},
        {"", "Preset 1"},
        {std::string("a\0b", 3), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(main->convertSavedFileName(c.typed), c.cleaned) << c.typed;
    // Cut at a character boundary so that name, extension and the atomic write's suffix fit.
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9"; // two bytes each
    const std::string cut = main->convertSavedFileName(longName);
    // 200 two-byte characters make 400 bytes. The name is cut to 244 bytes, which is 122 whole
    // characters, so that 244 plus the 4-byte extension plus a 7-byte suffix fits in 255.
    EXPECT_EQ(cut.size(), 244u);
    EXPECT_EQ(cut, longName.substr(0, 244));
    auto chord = chordBox();
    // The chord box uses the same limit: 255 minus 7 minus 4 for ".cmb" gives 244.
    EXPECT_EQ(chord->convertSavedFileName(std::string(300, 'c')).size(), 255u - 7 - 4);
}

TEST_F(PresetMenus, SavingWritesTheUserFolderOfTheTypeAndAppendsTheItem) {
    auto main = mainBox();
    IPopupMenu* bass = sub(main->getUserMenu(), 0);
    EXPECT_TRUE(main->savePreset("Bass: Deep", 0, nullptr));
    EXPECT_TRUE(main->savePreset("Bass: Deep", 0, nullptr));
    EXPECT_TRUE(main->savePreset("<>?", 0, nullptr));
    // Saving the same name twice overwrites one file but appends a second item with the same path.
    // The three saves therefore take ids 7001 to 7003.
    EXPECT_EQ(texts(bass), (std::vector<std::string>{"Bass Deep", "Bass Deep", "Preset 1"}));
    EXPECT_STREQ(bass->GetItem(0)->GetData(), bass->GetItem(1)->GetData());
    EXPECT_EQ(ids(bass), (std::vector<int>{7001, 7002, 7003}));
    EXPECT_EQ(testsupport::readFile(kMain + "User/1 bass/Bass Deep.k2z"), "GZ");
    EXPECT_EQ(testsupport::readFile(kMain + "User/1 bass/Preset 1.k2z"), "GZ");
    EXPECT_EQ(main->getMainMenu()->GetDataItems().size(), 3u);

    // Refused types write nothing; a failed write adds no item.
    listener.calls.clear();
    // Types 4 and -2 lie outside the four type folders and are refused before the listener is
    // asked for anything.
    EXPECT_FALSE(main->savePreset("x", 4, nullptr));
    EXPECT_FALSE(main->savePreset("x", -2, nullptr));
    EXPECT_TRUE(listener.calls.empty());
    listener.gzipWrites = false;
    EXPECT_FALSE(main->savePreset("y", 0, nullptr));
    EXPECT_EQ(bass->GetNItems(), 3);

    // The chord box writes the listener's bytes whole, untyped, into the User menu.
    auto chord = chordBox();
    // The chord box takes -1 as its type and writes the plain bytes that savePreset hands over.
    EXPECT_TRUE(chord->savePreset("Jazz: 7ths", -1, nullptr));
    EXPECT_EQ(testsupport::readFile(kChord + "User/Jazz 7ths.cmb"), "PLAIN");
    EXPECT_EQ(texts(chord->getUserMenu()), (std::vector<std::string>{"Jazz 7ths"}));
    // A folder gone since the menu was built: the write fails and is reported.
    fs::remove_all(testsupport::root() + kChord + "User");
    EXPECT_FALSE(chord->savePreset("again", -1, nullptr));
    EXPECT_EQ(chord->getUserMenu()->GetNItems(), 1);
}

TEST_F(PresetMenus, ChoosingRoutesByExtension) {
    testsupport::writeFile(kMain + "Factory/3 rhythm/Groove.k2z", "123456");
    testsupport::writeFile(kMain + "Factory/3 rhythm/Old.k2", "12");
    testsupport::writeFile(kMain + "Factory/3 rhythm/Gone.k2z", "");
    testsupport::writeFile(kChord + "Factory/Triads.cmb", "CHORDS");
    testsupport::writeFile(kChord + "Factory/noext", "X");
    auto main = mainBox();
    auto chord = chordBox();
    fs::remove(testsupport::root() + kMain + "Factory/3 rhythm/Gone.k2z");
    fs::remove(testsupport::root() + kMain + "Factory/3 rhythm/Old.k2");
    ASSERT_EQ(mkfifo((testsupport::root() + kMain + "Factory/3 rhythm/Old.k2").c_str(), 0600), 0);

    struct Case {
        PresetUtil* util;
        int chosenId;
        bool load;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {main.get(), 5002, true, {"index Groove", "loadGZ 6 presets/Factory/3 rhythm/Groove.k2z Groove"}},
        {main.get(), 5002, false, {"index Groove"}},
        // Vanished since the scan, and a FIFO in place of a file: the name changes, nothing loads.
        {main.get(), 5001, true, {"index Gone"}},
        {main.get(), 5003, true, {"index Old"}},
        // Items without a file: the type item shows its text.
        {main.get(), 1003, true, {"index 3 rhythm"}},
        {main.get(), 9999, true, {}},
        {chord.get(), 1001, true, {"index Triads", "load Triads CHORDS"}},
        // The chord box has no compressed extension: a file without one goes nowhere.
        {chord.get(), 1002, true, {"index noext"}},
    };
    for (const Case& c : cases) {
        listener.calls.clear();
        IPopupMenu* root = c.util->getMainMenu();
        root->SetChosenItemIdx(c.chosenId);
        c.util->setCurrentIndex(root, c.load);
        EXPECT_EQ(listener.calls, c.calls) << c.chosenId;
    }
    // The last main case matched nothing, so the current name is still the one set by id 1003.
    EXPECT_EQ(main->getCurrentName(), "3 rhythm");
}

TEST_F(PresetMenus, StepsWrapThroughTheFilesInMenuOrder) {
    testsupport::writeFile(kMain + "Factory/1 bass/F.k2", "f");
    testsupport::writeFile(kMain + "User/2 lead/U.k2z", "uu");
    auto main = mainBox();
    listener.calls.clear();
    std::vector<std::string> shown;
    for (bool next : {true, true, true, false}) {
        // Steps run through Factory and then User in menu order and wrap at both ends. From no
        // choice, forward gives F, then U, then F again, and back gives U.
        ASSERT_TRUE(main->step(next));
        shown.push_back(main->getCurrentName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"F", "U", "F", "U"}));
    // A file with the plain extension that is reached by a step still goes to loadGZPreset, here
    // with its size of 1 byte.
    EXPECT_EQ(listener.calls[1], "loadGZ 1 presets/Factory/1 bass/F.k2 F");

    fs::remove_all(testsupport::root() + "presets");
    auto empty = mainBox();
    // With no folders left there are no files to step to, so the step reports false.
    EXPECT_FALSE(empty->step(true));
}

TEST_F(PresetMenus, UnusableSupportFolderGivesEmptyMenus) {
    fs::create_directories(testsupport::root());
    // "presets" is a plain file, so no type folder can exist. The menus come up empty and a save
    // fails.
    testsupport::writeFile("presets", "a file where the folder should be");
    auto main = mainBox();
    EXPECT_EQ(sub(main->getFactoryMenu(), 0)->GetNItems(), 0);
    EXPECT_FALSE(main->savePreset("x", 0, nullptr));
    EXPECT_EQ(sub(main->getUserMenu(), 0)->GetNItems(), 0);
}
