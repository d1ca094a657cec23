/*
 * Tests the file helpers of the support folder: tokenizing, splitting a path into stem and
 * extension, listing a folder, searching user presets, reading gzip or plain files, reading
 * bounded text lines, writing files atomically and choosing the support root. Most tests use the
 * SupportFolderTest fixture, write their files under root() with writeFile, and only then build a
 * FileResource to query them. The gzip tests fill each chunk with "abc" before a read that should
 * be refused, so any partial append would show. The permission test forks an unprivileged child
 * when run as the superuser. The support-root tests change environment variables only inside a
 * ScopedEnvironment, which puts them back.
 */
#include "FileResource.h"
#include "IPlugStructs.h"
#include "SupportFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::root;
using testsupport::writeFile;

namespace {

// Keeps only the last component of each listed path, in list order, so expectations need not spell
// out the temporary root.
std::vector<std::string> names(const std::vector<File>& files) {
    std::vector<std::string> out;
    for (const File& f : files)
        out.push_back(f.getPath().filename().string());
    return out;
}

std::string chunkText(const ByteChunk& chunk) {
    // Builds the string from Data() and Size() rather than as a C string, so embedded zero bytes
    // and an empty chunk compare exactly.
    return std::string(reinterpret_cast<const char*>(chunk.Data()), static_cast<size_t>(chunk.Size()));
}

// Bytes that do not repeat, so a chunk put together in the wrong order would show.
std::string pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
}

TEST(Tokenize, AppendsRunsBetweenDelimitersWithoutEmptyTokens) {
    struct Case {
        std::string text, delimiters;
        std::vector<std::string> expected;
    };
    // Every run starts from {"x"}, so the expectations show that Tokenize appends to the vector;
    // empty text and text made only of delimiters add nothing, and ";;" between two tokens yields
    // no empty token.
    const Case cases[] = {
        {"  a b  c ", " ", {"x", "a", "b", "c"}},
        {"", " ", {"x"}},
        {"   ", " ", {"x"}},
        {"one", " ", {"x", "one"}},
        {"1 bass,2 lead;;3", ",;", {"x", "1 bass", "2 lead", "3"}},
        {"\tkey=12\n", "\t\n=", {"x", "key", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> tokens = {"x"};
        Tokenize(c.text, tokens, c.delimiters);
        EXPECT_EQ(tokens, c.expected);
    }
}

TEST(File, NameIsTheStemOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* stem;
        const char* extension;
    };
    // The stem comes from the last component and the extension from its last dot, so the dot in
    // the folder "Arp.x" does not count; a name that is only a leading dot plus text has no
    // extension, yet "..k2z" splits into "." and ".k2z".
    const Case cases[] = {
        {"/x/presets/User/2 lead/Bass 1.k2z", "Bass 1", ".k2z"},
        {".hidden", ".hidden", ""},
        {"/x/.hidden", ".hidden", ""},
        {"a.b.c", "a.b", ".c"},
        {"noext", "noext", ""},
        {"..k2z", ".", ".k2z"},
        {"/x/Arp.x/Chord.cmb", "Chord", ".cmb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File(c.path).getFileName(), c.stem);
        EXPECT_EQ(File(c.path).getExtension(), c.extension);
    }
}

using FileList = SupportFolderTest;

TEST_F(FileList, ListsFilesAndFoldersSortedByBytes) {
    // writeFile creates "2 lead" as a folder, so the listing holds folders too. In byte order '.'
    // comes before the digits, the digits before the capitals and the capitals before the small
    // letters, and the two-byte UTF-8 letter sorts after all of them.
    for (const char* name :
         {"b.k2z", "B.k2z", "a", ".hidden", "2 lead/x.k2z", "Zz.cmb", "\xc3\xa9t\xc3\xa9.k2z"})
        writeFile(std::string("folder/") + name, "x");
    File folder(root() + "folder");
    EXPECT_EQ(names(folder.list()), (std::vector<std::string>{".hidden", "2 lead", "B.k2z", "Zz.cmb", "a",
                                                              "b.k2z", "\xc3\xa9t\xc3\xa9.k2z"}));
    // Full paths, so a menu item can carry its file.
    EXPECT_EQ(folder.list()[1].getFullPath(), root() + "folder/2 lead");
}

TEST_F(FileList, PathsThatAreNoReadableFolderListNothing) {
    writeFile("plain.txt", "x");
    // A relative link named "loop" that points at itself: it cannot be resolved, so it is neither
    // a folder nor a file.
    fs::create_symlink("loop", root() + "loop");
    for (const std::string& path : {root() + "missing", root() + "plain.txt", root() + "loop"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(File(path).list().empty());
    }
}

enum class PrivilegeCheck { kPassed, kFailed, kCannotDropPrivileges };

// Runs check as a user whom folder permissions bind: the superuser (as CI runs) is not bound by
// them, so it hands the check to a child process that gives up its rights first. A machine that
// lets even the superuser not change its user cannot run the check.
PrivilegeCheck checkedWithoutPrivileges(bool (*check)()) {
    // An ordinary user is already bound by folder permissions, so no fork is needed.
    if (geteuid() != 0) return check() ? PrivilegeCheck::kPassed : PrivilegeCheck::kFailed;
    // Exit code 2 is kept apart from the check's own 0 and 1, so "could not drop rights" is not
    // read as a failed check.
    constexpr int kNoPrivilegeDrop = 2;
    pid_t child = fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        // The group is set first because, once setuid leaves the superuser, setgid would no longer
        // be permitted.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(kNoPrivilegeDrop);
        // _exit skips the atexit handlers and the stdio flush that the child inherits from the
        // test process.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait or a child killed by a signal all count as a failed check
    // rather than a skip.
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return PrivilegeCheck::kFailed;
    if (WEXITSTATUS(status) == kNoPrivilegeDrop) return PrivilegeCheck::kCannotDropPrivileges;
    return WEXITSTATUS(status) == 0 ? PrivilegeCheck::kPassed : PrivilegeCheck::kFailed;
}

TEST_F(FileList, UnreadableFolderListsNothing) {
    writeFile("locked/Arp.k2z", "x");
    writeFile("open/Arp.k2z", "x");
    // Every folder down to the support root may be passed through by anyone.
    const fs::path top = fs::temp_directory_path();
    // Adds search permission for group and others on every ancestor of root(), stopping at the
    // temporary directory or the filesystem root, so the unprivileged child can reach both
    // folders.
    for (fs::path folder = fs::path(root()).parent_path(); folder != top && folder.has_relative_path();
         folder = folder.parent_path())
        fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    fs::permissions(root() + "open", fs::perms::all);
    fs::permissions(root() + "open/Arp.k2z", fs::perms::all);
    // With no permissions at all, the locked folder can be neither listed nor entered, even though
    // it holds a file.
    fs::permissions(root() + "locked", fs::perms::none);
    // The lambda captures nothing, so it converts to the plain function pointer that
    // checkedWithoutPrivileges takes.
    const PrivilegeCheck result = checkedWithoutPrivileges([] {
        FileResource files;
        File locked(root() + "locked");
        File open(root() + "open");
        // The readable twin shows that the locked folder's emptiness comes from its permissions.
        return locked.list().empty() && !files.findFile("Arp", locked) && open.list().size() == 1 &&
               files.findFile("Arp", open);
    });
    if (result == PrivilegeCheck::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(result, PrivilegeCheck::kPassed);
}

using PresetExists = SupportFolderTest;

TEST_F(PresetExists, FindsTheTypedNameInAnyTypeFolderAndExtension) {
    writeFile("presets/User/2 lead/Arp.k2z", "x");
    writeFile("presets/User/1 bass/Deep Bass.k2", "x");
    writeFile("presets/Factory/1 bass/Factory One.k2z", "x");
    writeFile("presets/chordmemory/User/Minor 7.cmb", "x");
    struct Case {
        const char* name;
        bool user;
        bool chordMemory;
    };
    // Matching is exact and case-sensitive on the stem: an extension, a prefix or a trailing blank
    // misses. A folder's own name matches, factory presets never count, and chord-memory presets
    // count only for userCMPresetExists.
    const Case cases[] = {
        {"Arp", true, false},          {"arp", false, false},
        {"Arp.k2z", false, false},     {"Ar", false, false},
        {"Arp ", false, false},        {"Deep Bass", true, false},
        {"2 lead", true, false},       {"", false, false},
        {"Factory One", false, false}, {"Minor 7", false, true},
        {"chordmemory", false, false},
    };
    FileResource files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.userPresetExists(c.name), c.user);
        EXPECT_EQ(files.userCMPresetExists(c.name), c.chordMemory);
    }
}

TEST_F(PresetExists, FolderOfThatNameCountsEvenWhenEmpty) {
    fs::create_directories(root() + "presets/User/Arp");
    // The folder "Lush.x" matches "Lush", so a folder's name is compared by its stem as well.
    fs::create_directories(root() + "presets/User/3 pad/Lush.x");
    FileResource files;
    EXPECT_TRUE(files.userPresetExists("Arp"));
    EXPECT_TRUE(files.userPresetExists("Lush"));
}

TEST_F(PresetExists, MissingRootIsFalseAndCreatesNothing) {
    FileResource files;
    EXPECT_FALSE(files.userPresetExists("Arp"));
    EXPECT_FALSE(files.userCMPresetExists("Arp"));
    // Both lookups on a missing support root must leave the filesystem as it was.
    EXPECT_FALSE(fs::exists(root()));
}

TEST_F(PresetExists, LinkedFoldersAreNotEnteredButTheirNamesCount) {
    writeFile("presets/User/2 lead/Arp.k2z", "x");
    writeFile("elsewhere/Hidden.k2z", "x");
    // A loop back up the tree, a link out of it and a link to itself.
    fs::create_directory_symlink("..", root() + "presets/User/2 lead/up");
    fs::create_directory_symlink(root() + "elsewhere", root() + "presets/User/Linked");
    fs::create_symlink("self", root() + "presets/User/self");
    FileResource files;
    EXPECT_FALSE(files.userPresetExists("Nowhere"));
    // "Hidden" exists only behind the link, so the search must not follow links into folders.
    EXPECT_FALSE(files.userPresetExists("Hidden"));
    EXPECT_TRUE(files.userPresetExists("Linked"));
    EXPECT_TRUE(files.userPresetExists("up"));
    EXPECT_TRUE(files.userPresetExists("Arp"));
}

TEST_F(PresetExists, SearchStopsEightFoldersDown) {
    std::string deep = "presets/User";
    // Builds d1 through d10 nested under User, with At<n>.k2z inside folder dn, so the depth at
    // which the search stops can be read off.
    for (int depth = 1; depth <= 10; ++depth) {
        deep += "/d" + std::to_string(depth);
        writeFile(deep + "/At" + std::to_string(depth) + ".k2z", "x");
    }
    FileResource files;
    EXPECT_TRUE(files.userPresetExists("At1"));
    EXPECT_TRUE(files.userPresetExists("At8"));
    EXPECT_TRUE(files.userPresetExists("d9")); // the folder's own name is still seen
    // At9 lies inside d9, which is listed as an entry of d8 but is not entered itself.
    EXPECT_FALSE(files.userPresetExists("At9"));
    EXPECT_FALSE(files.userPresetExists("At10"));
}

TEST_F(PresetExists, UnlistableUserFolderIsFalse) {
    fs::create_directories(root() + "presets");
    // presets/User is a plain file here, so no lookup can list it, not even one for its own name.
    writeFile("presets/User", "not a folder");
    FileResource files;
    EXPECT_FALSE(files.userPresetExists("User"));
    fs::remove(root() + "presets/User");
    fs::create_symlink("User", root() + "presets/User"); // a link to itself: its status cannot be read
    EXPECT_FALSE(files.userPresetExists("User"));
}

using GzipRead = SupportFolderTest;

TEST_F(GzipRead, ReadsWholeContentsAcrossReadBoundaries) {
    fs::create_directories(root());
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{1022}, size_t{1023}, size_t{1024}, size_t{2046}, size_t{100000}}) {
        SCOPED_TRACE(size);
        std::string path = root() + "p.k2z";
        testsupport::writeGzip(path, pattern(size));
        ByteChunk chunk;
        EXPECT_TRUE(FileResource().decompress_one_file(&path, 0, &chunk));
        EXPECT_EQ(chunk.Size(), static_cast<int>(size));
        EXPECT_EQ(chunkText(chunk), pattern(size));
    }
}

TEST_F(GzipRead, AppendsToWhatTheChunkHolds) {
    fs::create_directories(root());
    std::string path = root() + "p.k2z";
    testsupport::writeGzip(path, "state");
    ByteChunk chunk;
    // Bytes already in the chunk must stay in front of the decompressed data.
    chunk.PutBytes("abc", 3);
    EXPECT_TRUE(FileResource().decompress_one_file(&path, 0, &chunk));
    EXPECT_EQ(chunkText(chunk), "abcstate");
}

TEST_F(GzipRead, PlainFileIsReadUnchanged) {
    // A file without gzip framing comes back byte for byte.
    writeFile("plain.k2z", "0123456789");
    std::string path = root() + "plain.k2z";
    ByteChunk chunk;
    EXPECT_TRUE(FileResource().decompress_one_file(&path, 0, &chunk));
    EXPECT_EQ(chunkText(chunk), "0123456789");
}

TEST_F(GzipRead, ContentUpToTheCapIsRead) {
    fs::create_directories(root());
    std::string path = root() + "big.k2z";
    // A payload of exactly kMaxDecompressedSize is still accepted; the refusal test below adds one
    // byte.
    testsupport::writeGzip(path, std::string(FileResource::kMaxDecompressedSize, '\0'));
    ByteChunk chunk;
    EXPECT_TRUE(FileResource().decompress_one_file(&path, 0, &chunk));
    EXPECT_EQ(chunk.Size(), FileResource::kMaxDecompressedSize);
}

// Every refused file reports false and leaves the chunk exactly as it was.
TEST_F(GzipRead, RefusesHostileFilesLeavingTheChunkAlone) {
    fs::create_directories(root());
    const std::string good = pattern(5000);

    std::string bomb = root() + "bomb.k2z";
    testsupport::writeGzip(bomb, std::string(FileResource::kMaxDecompressedSize + 1, '\0'));
    // A run of zeros compresses to a few bytes, so this checks that the cap applies to the
    // inflated size and not to the file size.
    EXPECT_LT(fs::file_size(bomb), 64u * 1024u); // a small file that would inflate past the cap

    std::string plainHuge = root() + "huge.k2z";
    writeFile("huge.k2z", "");
    // A plain file one byte over the cap is refused by its size alone.
    fs::resize_file(plainHuge, FileResource::kMaxDecompressedSize + 1u);

    std::string whole = root() + "whole.k2z";
    testsupport::writeGzip(whole, good);
    std::string gz = testsupport::readFile("whole.k2z");

    // Four variants of one valid file: cut in half, missing its last four bytes, one CRC byte
    // flipped (the gzip trailer ends with the CRC and then the length, four bytes each), and bytes
    // 20 to 59 overwritten.
    writeFile("truncated.k2z", gz.substr(0, gz.size() / 2));
    writeFile("no-trailer.k2z", gz.substr(0, gz.size() - 4));
    std::string badCrc = gz;
    badCrc[badCrc.size() - 8] ^= 0x55;
    writeFile("bad-crc.k2z", badCrc);
    std::string damaged = gz;
    for (size_t i = 20; i < 60; ++i)
        damaged[i] = static_cast<char>(0xff);
    writeFile("damaged.k2z", damaged);

    // A FIFO, a folder, a dangling link, a missing path and two character devices are all not
    // regular files.
    ASSERT_EQ(mkfifo((root() + "fifo.k2z").c_str(), 0600), 0);
    fs::create_directories(root() + "folder.k2z");
    fs::create_symlink("nowhere", root() + "dangling.k2z");

    const std::string refused[] = {
        bomb,
        plainHuge,
        root() + "truncated.k2z",
        root() + "no-trailer.k2z",
        root() + "bad-crc.k2z",
        root() + "damaged.k2z",
        root() + "fifo.k2z",
        root() + "folder.k2z",
        root() + "dangling.k2z",
        root() + "missing.k2z",
        "/dev/zero",
        "/dev/null",
    };
    for (std::string path : refused) {
        SCOPED_TRACE(path);
        ByteChunk chunk;
        chunk.PutBytes("abc", 3);
        EXPECT_FALSE(FileResource().decompress_one_file(&path, 0, &chunk));
        EXPECT_EQ(chunkText(chunk), "abc");
    }
    ByteChunk chunk;
    // A null path and a null chunk are both refused rather than dereferenced.
    EXPECT_FALSE(FileResource().decompress_one_file(nullptr, 0, &chunk));
    EXPECT_FALSE(FileResource().decompress_one_file(&whole, 0, nullptr));
}

// zlib's gzread reports no error for some of these cuts: its output buffer fills just as the
// input runs out, and the next read finds the end of the file. A long run of zeros inflates
// from a few bytes, so most cuts land there.
TEST_F(GzipRead, RefusesAFileCutAnywhereInsideItsMember) {
    fs::create_directories(root());
    std::string whole = root() + "zeros.k2z";
    testsupport::writeGzip(whole, std::string(200000, '\0'));
    const std::string gz = testsupport::readFile("zeros.k2z");
    std::string path = root() + "cut.k2z";
    // Every cut length from 10 bytes up to one short of the whole file is tried.
    for (size_t cut = 10; cut < gz.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeFile("cut.k2z", gz.substr(0, cut));
        ByteChunk chunk;
        chunk.PutBytes("abc", 3);
        EXPECT_FALSE(FileResource().decompress_one_file(&path, 0, &chunk));
        EXPECT_EQ(chunkText(chunk), "abc");
    }
}

// Members larger than the reader's buffers, one after the other, and bytes after the last one
// that start no member: the check of the members follows the file across its buffers.
TEST_F(GzipRead, TakesWholeMembersAcrossBuffersAndNothingCutShort) {
    fs::create_directories(root());
    std::string noise(40000, '\0');
    uint32_t seed = 1;
    for (char& c : noise) {
        // A linear congruential step whose top byte fills each char gives data that barely
        // compresses, so the first member stays over 32768 bytes, as the assertion checks.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    testsupport::writeGzip(root() + "a.gz", noise);
    testsupport::writeGzip(root() + "b.gz", "second");
    const std::string a = testsupport::readFile("a.gz"), b = testsupport::readFile("b.gz");
    ASSERT_GT(a.size(), 32768u) << "noise does not compress";
    // The trailing single byte begins no complete member, so a reader that skips trailing garbage
    // must ignore it.
    const std::string file = a + b + "\x1f";

    struct Case {
        const char* what;
        size_t size;
        bool taken;
        std::string content;
    };
    // A cut inside any member gives false and an empty chunk; a file ending exactly after a
    // member, or after it plus a lone byte, keeps what was whole; a cut five bytes into the second
    // header is refused.
    const Case cases[] = {
        {"both members and a lone trailing byte", file.size(), true, noise + "second"},
        {"cut past the first buffer", 20000, false, ""},
        {"cut before the first member ends", a.size() - 1, false, ""},
        {"the first member alone", a.size(), true, noise},
        {"a lone byte after the first member", a.size() + 1, true, noise},
        {"cut in the second member's header", a.size() + 5, false, ""},
    };
    std::string path = root() + "p.k2z";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("p.k2z", file.substr(0, c.size));
        ByteChunk chunk;
        EXPECT_EQ(FileResource().decompress_one_file(&path, 0, &chunk), c.taken);
        EXPECT_TRUE(chunkText(chunk) == c.content) << chunk.Size() << " bytes";
    }
}

using TextLines = SupportFolderTest;

TEST_F(TextLines, ReadsBoundedTrimmedLines) {
    struct Case {
        const char* name;
        std::string content;
        int maxLines;
        std::vector<std::string> expected;
    };
    const std::string longLine(5000, 'y');
    // Trailing blanks and the carriage return of CRLF are trimmed while leading blanks stay; empty
    // lines are kept; maxLines caps the count; a long line is cut to kMaxLineLength and reading
    // goes on with the next line; zero bytes survive.
    const Case cases[] = {
        {"plain", "a\nb\n", 7, {"a", "b"}},
        {"no final line feed", "a\nb", 7, {"a", "b"}},
        {"crlf", "true\r\nfalse\r\n", 7, {"true", "false"}},
        {"trailing blanks", "hold  \t\r\n", 7, {"hold"}},
        {"leading blanks stay", "  hold\n", 7, {"  hold"}},
        {"empty lines", "\n\nx\n", 7, {"", "", "x"}},
        {"line count bound", "1\n2\n3\n4\n", 2, {"1", "2"}},
        {"long line cut",
         longLine + "\nnext\n",
         7,
         {longLine.substr(0, FileResource::kMaxLineLength), "next"}},
        {"empty file", "", 7, {}},
        {"zero bytes kept", std::string("tr\0ue\n", 6), 7, {std::string("tr\0ue", 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("t.txt", c.content);
        std::vector<std::string> lines;
        EXPECT_TRUE(FileResource::readLines(root() + "t.txt", c.maxLines, lines));
        EXPECT_EQ(lines, c.expected);
    }
}

TEST_F(TextLines, StopsAtTheSizeBound) {
    // One enormous line and more after it: reading ends at the bound, inside the first line.
    writeFile("t.txt", std::string(FileResource::kMaxTextFileSize * 4, 'z') + "\nsecond\n");
    std::vector<std::string> lines;
    EXPECT_TRUE(FileResource::readLines(root() + "t.txt", 7, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(FileResource::kMaxLineLength, 'z')}));
}

TEST_F(TextLines, RefusesWhatIsNoRegularFile) {
    fs::create_directories(root() + "folder");
    ASSERT_EQ(mkfifo((root() + "fifo").c_str(), 0600), 0);
    for (const std::string& path :
         {root() + "folder", root() + "fifo", root() + "missing", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // The vector starts with "kept" to show that a refused file leaves it unchanged.
        std::vector<std::string> lines = {"kept"};
        EXPECT_FALSE(FileResource::readLines(path, 7, lines));
        EXPECT_EQ(lines, std::vector<std::string>{"kept"});
    }
}

using AtomicWrite = SupportFolderTest;

TEST_F(AtomicWrite, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    // The old content is longer than the new, so an in-place write that left its tail behind would
    // fail the comparison.
    writeFile("data/f.txt", "old content that is longer");
    EXPECT_TRUE(FileResource::writeFileAtomically(root() + "data/f.txt", "new", 3));
    EXPECT_EQ(testsupport::readFile("data/f.txt"), "new");
    // Only f.txt remains in the folder, so no temporary file was left after the rename.
    EXPECT_EQ(names(File(root() + "data").list()), std::vector<std::string>{"f.txt"});
}

TEST_F(AtomicWrite, PlantedLinkIsReplacedNotFollowed) {
    writeFile("elsewhere/target", "precious");
    fs::create_directories(root() + "data");
    // The target path is a link to a file elsewhere: the write must replace the link itself and
    // leave the linked file untouched.
    fs::create_symlink(root() + "elsewhere/target", root() + "data/f.txt");
    EXPECT_TRUE(FileResource::writeFileAtomically(root() + "data/f.txt", "new", 3));
    EXPECT_FALSE(fs::is_symlink(root() + "data/f.txt"));
    EXPECT_EQ(testsupport::readFile("data/f.txt"), "new");
    EXPECT_EQ(testsupport::readFile("elsewhere/target"), "precious");
}

TEST_F(AtomicWrite, FailureLeavesTheOldStateAndNoTemporary) {
    // A non-empty folder in the way cannot be replaced; a missing folder cannot take the file.
    writeFile("data/f.txt/inside", "x");
    EXPECT_FALSE(FileResource::writeFileAtomically(root() + "data/f.txt", "new", 3));
    EXPECT_EQ(testsupport::readFile("data/f.txt/inside"), "x");
    EXPECT_EQ(names(File(root() + "data").list()), std::vector<std::string>{"f.txt"});
    EXPECT_FALSE(FileResource::writeFileAtomically(root() + "missing/f.txt", "new", 3));
    // The write must not create the missing parent folder.
    EXPECT_FALSE(fs::exists(root() + "missing"));
}

} // namespace

namespace {

// Sets or clears environment variables for one scope and puts them back afterwards.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        // Records whether the variable existed and its old value before changing it; a null value
        // unsets the variable instead of setting it.
        const char* old = std::getenv(name);
        saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        // Restoring in reverse order means that a name set twice ends with the value it had before
        // the first set.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->wasSet)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool wasSet;
    };
    std::vector<Saved> saved;
};

TEST(SupportRoot, FollowsTheOverrideThenXdgThenHome) {
    struct Case {
        const char *override, *dataHome, *home;
        std::string expected;
    };
    // The override is used with a '/' added when it lacks one, and an empty override falls
    // through; a relative XDG_DATA_HOME is ignored for HOME/.local/share; trailing slashes in the
    // inputs are never doubled.
    const Case cases[] = {
        {"/tmp/q", "/data", "/home/u", "/tmp/q/"},
        {"/tmp/q/", nullptr, nullptr, "/tmp/q/"},
        {"", "/data", "/home/u", "/data/Halvo/Quilo/"},
        {nullptr, "/data/", "/home/u", "/data/Halvo/Quilo/"},
        {nullptr, "relative/data", "/home/u", "/home/u/.local/share/Halvo/Quilo/"},
        {nullptr, "", "/home/u/", "/home/u/.local/share/Halvo/Quilo/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnvironment environment;
        environment.set("QUILO_SUPPORT_DIR", c.override);
        environment.set("XDG_DATA_HOME", c.dataHome);
        environment.set("HOME", c.home);
        EXPECT_EQ(FileResource::findSupportRoot(), c.expected);
    }
}

TEST(SupportRoot, IsChosenOnceAndKeepsItsSeparator) {
    // The first call fixes the root, so the override set below must not change what a later call
    // returns.
    const std::string root = FileResource::supportRoot();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.back(), '/');
    ScopedEnvironment environment;
    environment.set("QUILO_SUPPORT_DIR", "/somewhere/else");
    EXPECT_EQ(FileResource::supportRoot(), root);
}

} // namespace
