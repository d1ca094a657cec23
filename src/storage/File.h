// A path in the support folder: folder listing and file-name stem. Not for the audio thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class File {
public:
    explicit File(std::string path);

    // One File per entry of the folder (files, sub-folders and links, without "." and ".."),
    // sorted by the bytes of their names so that menus built from it read the same on every
    // file system. A folder that cannot be listed, or a path that is no folder, yields nothing;
    // an error part-way keeps the entries read before it.
    std::vector<File> list() const;

    // The last path component without its last extension; a leading dot does not start an
    // extension: "Bass 1.k2z" -> "Bass 1", ".hidden" -> ".hidden", "a.b.c" -> "a.b".
    std::string getFileName() const;
    // The text from the last dot of the last component on ("" for "noext" and ".hidden").
    std::string getExtension() const;
    std::string getFullPath() const { return path.string(); }
    const std::filesystem::path& getPath() const { return path; }

    // Both follow a link; false when the status cannot be read.
    bool exists() const;
    bool isDirectory() const;

private:
    std::filesystem::path path;
};
