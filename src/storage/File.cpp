/*
 * Wraps a std::filesystem path, and each listing or status query passes an error code, so failures
 * show as empty or false results instead of exceptions.
 */
#include "File.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

File::File(std::string path) : path(std::move(path)) {}

std::vector<File> File::list() const {
    std::vector<File> entries;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.emplace_back(it->path().string());
    std::sort(entries.begin(), entries.end(), [](const File& a, const File& b) {
        // native() compares the raw name strings, so "Zed" sorts before "alpha".
        return a.path.filename().native() < b.path.filename().native();
    });
    return entries;
}

std::string File::getFileName() const {
    return path.stem().string();
}

std::string File::getExtension() const {
    return path.extension().string();
}

bool File::exists() const {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool File::isDirectory() const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}
