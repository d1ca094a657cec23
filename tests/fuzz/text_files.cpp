// Fuzz target: the settings file, the control-zone file and the line reader beneath them, over
// arbitrary file bytes (or a folder, or nothing, where the file should be). Checked against a
// plain reading of the format: lines split at line feeds from the first 64 KiB, each cut to 256
// bytes and trimmed of trailing carriage returns, blanks and tabs; a flag is set by "true" only;
// a zone key gets the id of its exact keyword, else 0. A file that is there is never rewritten
// by reading it, a missing settings file is made as seven "false" lines, and the settings write
// back what was set.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchSupport.h"

#include "ControlZone.h"
#include "ControlZoneEditor.h"
#include "FileResource.h"
#include "SettingsManager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "<missing>";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the file's place holds for this run: the bytes, a folder, or nothing.
enum class Place { kFile, kFolder, kMissing };

void place(const std::string& path, Place what, const std::string& bytes) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (what == Place::kFolder) fs::create_directory(path, ec);
    if (what != Place::kFile) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "cannot write %s", path.c_str());
}

std::vector<std::string> expectedLines(const std::string& bytes, int maxLines) {
    const std::string text = bytes.substr(0, FileResource::kMaxTextFileSize);
    std::vector<std::string> lines;
    size_t start = 0;
    while (static_cast<int>(lines.size()) < maxLines && start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
        line.resize(std::min(line.size(), static_cast<size_t>(FileResource::kMaxLineLength)));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

int expectedId(const std::string& word) {
    static const std::map<std::string, int> ids = [] {
        std::map<std::string, int> m = {
            {"n/a", 0},         {"order", 1},     {"chordmemory", 2}, {"length", 3}, {"gate", 4},
            {"accent", 5},      {"transpose", 6}, {"div", 7},         {"seq", 9},    {"previouspreset", 10},
            {"nextpreset", 11}, {"hold", 12},     {"holdbypass", 13}, {"panic", 14}};
        for (int i = 1; i <= 16; ++i)
            m["pattern" + std::to_string(i)] = 14 + i;
        return m;
    }();
    auto found = ids.find(word);
    return found == ids.end() ? 0 : found->second;
}

void settings(FuzzInput& in, Place what, const std::string& bytes) {
    const std::string path = useScratchSupportFolder() + "data/settings.crm";
    place(path, what, bytes);
    SettingsManager manager;
    const std::vector<std::string> lines = expectedLines(bytes, SettingsManager::kNumSettings);
    for (int i = 0; i < SettingsManager::kNumSettings; ++i) {
        const bool expected =
            what == Place::kFile && static_cast<size_t>(i) < lines.size() && lines[i] == "true";
        FUZZ_CHECK(manager.settings[i] == expected, "flag %d reads %d", i, manager.settings[i]);
    }
    const std::string now = readAll(path);
    if (what == Place::kFile) FUZZ_CHECK(now == bytes, "reading rewrote the settings file");
    if (what == Place::kMissing)
        FUZZ_CHECK(now == "false\nfalse\nfalse\nfalse\nfalse\nfalse\nfalse\n", "made");
    if (what == Place::kFolder) {
        FUZZ_CHECK(fs::is_directory(path), "the folder in the file's place was replaced");
        return;
    }

    // A switch changes: the whole file is written, and read back the same.
    std::string written;
    for (bool& flag : manager.settings) {
        if (in.flag()) flag = !flag;
        written += flag ? "true\n" : "false\n";
    }
    FUZZ_CHECK(manager.saveSettings(), "settings not saved");
    FUZZ_CHECK(readAll(path) == written, "settings file holds other lines");
    SettingsManager again;
    for (int i = 0; i < SettingsManager::kNumSettings; ++i)
        FUZZ_CHECK(again.settings[i] == manager.settings[i], "flag %d not read back", i);
}

void controlZone(Place what, const std::string& bytes) {
    const std::string path = useScratchSupportFolder() + "data/controlzone.crm";
    place(path, what, bytes);
    ControlZone zone(nullptr);
    ControlZoneEditor editor;
    editor.initialize(&zone);
    const std::vector<std::string> lines =
        what == Place::kFile ? expectedLines(bytes, ControlZone::kKeys) : std::vector<std::string>();
    FUZZ_CHECK(editor.getIds().size() == static_cast<size_t>(ControlZone::kKeys), "%zu ids",
               editor.getIds().size());
    FUZZ_CHECK(zone.keyIds == editor.getIds(), "the zone holds other ids");
    for (int i = 0; i < ControlZone::kKeys; ++i) {
        const int expected = static_cast<size_t>(i) < lines.size() ? expectedId(lines[i]) : 0;
        FUZZ_CHECK(editor.getIds()[i] == expected, "key %d has id %d, expected %d", i, editor.getIds()[i],
                   expected);
    }
    if (what == Place::kFile) FUZZ_CHECK(readAll(path) == bytes, "reading rewrote the control-zone file");
    if (what == Place::kMissing) FUZZ_CHECK(!fs::exists(path), "a control-zone file was made");
}

void lines(FuzzInput& in, const std::string& bytes) {
    const std::string path = useScratchSupportFolder() + "lines.txt";
    place(path, Place::kFile, bytes);
    const int maxLines = static_cast<int>(in.below(40)) - 1;
    std::vector<std::string> read = {"kept"};
    FUZZ_CHECK(FileResource::readLines(path, maxLines, read), "a regular file was not read");
    std::vector<std::string> expected = expectedLines(bytes, maxLines);
    expected.insert(expected.begin(), "kept");
    FUZZ_CHECK(read == expected, "%zu lines read, expected %zu", read.size(), expected.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    useScratchSupportFolder();
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const Place what = mode & 0x40 ? Place::kMissing : (mode & 0x80 ? Place::kFolder : Place::kFile);
    const size_t length = in.u32(3);
    const std::string bytes = in.bytes(length);
    switch (mode % 3) {
    case 0:
        settings(in, what, bytes);
        break;
    case 1:
        controlZone(what, bytes);
        break;
    default:
        lines(in, bytes);
        break;
    }
    return 0;
}
