// Every test of this program runs against a support folder of its own: a fresh temporary
// folder chosen through QUILO_SUPPORT_DIR before any test runs, emptied before each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// The root with its trailing separator; it does not exist when a test starts.
const std::string& root();

// Writes the bytes to root + relative, creating the folders on the way.
void writeFile(const std::string& relative, const std::string& content);
// The file's bytes; "<missing>" when it cannot be read.
std::string readFile(const std::string& relative);
// Writes content as a gzip file at an absolute path.
void writeGzip(const std::string& path, const std::string& content);

} // namespace testsupport

// Base of every fixture that touches the support folder.
class SupportFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
