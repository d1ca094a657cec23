// Checks that a bundle's Contents/Resources carries every resource the build generated, each as
// large as the generated file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

inline void ExpectBundleCarriesEveryResource(const std::filesystem::path& bundle,
                                             const std::filesystem::path& generated) {
    namespace fs = std::filesystem;
    const fs::path bundled = bundle / "Contents" / "Resources";
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(generated)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path copy = bundled / entry.path().filename();
        ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(entry.file_size(), fs::file_size(copy)) << copy;
    }
    EXPECT_GT(files, 0);
}
