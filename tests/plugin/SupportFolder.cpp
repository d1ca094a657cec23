/*
 * Gives the test program a private support folder. A global gtest environment creates a temporary
 * folder once, points QUILO_SUPPORT_DIR at Halvo/Quilo/ inside it, and checks that
 * FileResource::supportRoot() reports that path. SupportFolderTest deletes that root before and
 * after each test, so every test starts without it. The testsupport helpers read and write files
 * under it.
 */
#include "SupportFolder.h"

#include "FileResource.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string temporaryFolder;

class SupportFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilo-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string's own buffer, so afterwards pattern holds
        // the created folder's path.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        temporaryFolder = pattern;
        setenv("QUILO_SUPPORT_DIR", (temporaryFolder + "/Halvo/Quilo/").c_str(), 1);
        ASSERT_EQ(FileResource::supportRoot(), temporaryFolder + "/Halvo/Quilo/");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(temporaryFolder, ec);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new SupportFolderEnvironment);

// remove_all reports no error for a root that does not exist, so this also passes when a test
// never created the root.
void removeRoot() {
    std::error_code ec;
    fs::remove_all(testsupport::root(), ec);
    ASSERT_FALSE(ec) << ec.message();
}

} // namespace

namespace testsupport {

const std::string& root() {
    return FileResource::supportRoot();
}

void writeFile(const std::string& relative, const std::string& content) {
    fs::path path = root() + relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& relative) {
    std::ifstream in(root() + relative, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeGzip(const std::string& path, const std::string& content) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!content.empty()) {
        EXPECT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())),
                  static_cast<int>(content.size()));
    }
    EXPECT_EQ(gzclose(file), Z_OK);
}

} // namespace testsupport

void SupportFolderTest::SetUp() {
    ASSERT_FALSE(temporaryFolder.empty());
    removeRoot();
}

void SupportFolderTest::TearDown() {
    // Tests leave files unreadable or unlisted on purpose; make them removable again.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(testsupport::root(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Owner permissions are added before increment descends into a directory, so one left
        // unreadable can still be entered and later removed. Symlinks are skipped so the change
        // never reaches a link's target.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    removeRoot();
}
