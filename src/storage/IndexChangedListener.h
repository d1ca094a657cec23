// What a preset box does for its PresetUtil: show a name, write and read a plain preset, write
// and load a compressed one. Plain presets travel as bytes: the writer fills a buffer that the
// caller writes whole, and the reader gets the file's bytes, read bounded.
#pragma once

#include <string>
#include <vector>

class IndexChangedListener {
public:
    virtual ~IndexChangedListener() = default;
    // The current preset name changed.
    virtual void indexChanged(const char* name) = 0;
    // Fills out with a plain preset's bytes; false when there is nothing to write.
    virtual bool savePreset(std::vector<unsigned char>* out, void* data) = 0;
    // Reads a plain preset's bytes.
    virtual void loadPreset(const std::vector<unsigned char>& bytes, std::string name) = 0;
    // Writes data as a gzip file at the path; false when it could not be written whole.
    virtual bool saveGZPreset(std::string* path, void* data) = 0;
    // Loads the gzip file at the path, of the given size in bytes.
    virtual void loadGZPreset(int size, std::string* path, std::string name) = 0;
    // The file of a preset chosen to be loaded could not be read: the listener says so and shows
    // again the name of what is loaded.
    virtual void loadFailed() {}
};
