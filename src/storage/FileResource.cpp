#include "FileResource.h"

#include "IPlugStructs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// The gzip reader takes 1023 bytes at a time into a 1024-byte buffer and stops at the first
// shorter read.
constexpr int kGzipReadSize = 1023;

#ifndef __APPLE__
std::string withSeparator(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}
#endif

} // namespace

std::string FileResource::findSupportRoot() {
#ifdef __APPLE__
    return "/Library/Application Support/Halvo/Quilo/";
#else
    const char* chosen = std::getenv("QUILO_SUPPORT_DIR");
    if (chosen && *chosen) return withSeparator(chosen);
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return withSeparator(dataHome) + "Halvo/Quilo/";
    std::string home = homeFolder();
    if (!home.empty()) return withSeparator(home) + ".local/share/Halvo/Quilo/";
    // No home at all (a bare service account): the temporary folder still gives a working root.
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    return withSeparator(ec ? std::string("/tmp") : temp.string()) + "Halvo/Quilo/";
#endif
}

namespace {

// Opens a path for reading only when it names a regular file (through links): a FIFO would
// block the open or the read forever and a device could stream without end. The status is
// tested before the open and again on the open descriptor, in case the path changed between.
int openRegularFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void trimLineEnd(std::string& line) {
    size_t end = line.find_last_not_of(" \t\r");
    line.erase(end == std::string::npos ? 0 : end + 1);
}

void createDataFolder() {
    std::error_code ec;
    fs::create_directories(FileResource::supportRoot() + "data", ec);
}

std::string settingsPath() {
    return FileResource::supportRoot() + "data" + "/settings.crm";
}
std::string controlZonePath() {
    return FileResource::supportRoot() + "data" + "/controlzone.crm";
}

// pread that retries when a signal interrupts it; the bytes read, or -1.
ssize_t readAt(int fd, unsigned char* buf, size_t n, off_t pos) {
    for (;;) {
        ssize_t got = ::pread(fd, buf, n, pos);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Whether the gzip file open at fd consists of whole members that inflate to exactly
// inflatedSize bytes, taking the members as gzread does: one after the other, and bytes after a
// member that do not start with the two magic bytes ignored. gzread misses a member cut short
// when its output buffer fills just as the file ends (a plain short read, no error), so the file
// is inflated a second time here. Reads with pread, so the descriptor's offset stays.
bool gzipMembersAreWhole(int fd, size_t inflatedSize) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return false; // + 16: gzip wrapper only
    unsigned char in[16384], out[16384];
    off_t pos = 0; // the first byte inflate has not taken
    size_t inflated = 0;
    bool inMember = false, whole = true;
    while (whole) {
        if (!inMember) {
            unsigned char magic[2];
            if (readAt(fd, magic, 2, pos) < 2 || magic[0] != 0x1f || magic[1] != 0x8b) break;
            inflateReset(&stream);
            inMember = true;
        }
        ssize_t n = readAt(fd, in, sizeof in, pos);
        if (n <= 0) {
            whole = false; // a read error, or the file ends inside the member
            break;
        }
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(n);
        int ret;
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            ret = inflate(&stream, Z_NO_FLUSH);
            inflated += sizeof out - stream.avail_out;
        } while (ret == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0) && inflated <= inflatedSize);
        pos += n - static_cast<ssize_t>(stream.avail_in);
        if (ret == Z_STREAM_END)
            inMember = false;
        else if (ret != Z_OK && ret != Z_BUF_ERROR)
            whole = false;
        if (inflated > inflatedSize) whole = false;
    }
    inflateEnd(&stream);
    return whole && inflated == inflatedSize;
}

bool findBelow(const std::string& name, const File& folder, int depth) {
    for (const File& entry : folder.list()) {
        // A linked folder is not entered: a link back up the tree would recurse without end.
        std::error_code ec;
        fs::file_status status = fs::symlink_status(entry.getPath(), ec);
        if (!ec && fs::is_directory(status) && depth < FileResource::kMaxSearchDepth &&
            findBelow(name, entry, depth + 1))
            return true;
        if (entry.getFileName() == name) return true;
    }
    return false;
}

} // namespace

const std::string& FileResource::supportRoot() {
    static const std::string root = findSupportRoot();
    return root;
}

bool FileResource::userPresetExists(std::string name) {
    File folder(supportRoot() + "presets" + "/User/");
    return findFile(std::move(name), folder);
}

bool FileResource::userCMPresetExists(std::string name) {
    File folder(supportRoot() + "presets" + "/chordmemory/User/");
    return findFile(std::move(name), folder);
}

bool FileResource::findFile(std::string name, File& folder) {
    std::error_code ec;
    fs::file_status status = fs::status(folder.getPath(), ec);
    if (ec || !fs::exists(status)) return false;
    return findBelow(name, folder, 0);
}

bool FileResource::decompress_one_file(std::string* path, int /*size*/, ByteChunk* out) {
    if (!path || !out) return false;
    int fd = openRegularFile(*path);
    if (fd < 0) return false;
    // A second descriptor of the same open file, for the check of the members below.
    const int checkFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    gzFile file = checkFd < 0 ? nullptr : gzdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        if (checkFd >= 0) ::close(checkFd);
        return false;
    }
    gzrewind(file);

    // Collected apart and appended once complete, so a refused file leaves the chunk as it was.
    std::string content;
    char buf[kGzipReadSize + 1];
    bool ok = true;
    for (;;) {
        int n = gzread(file, buf, kGzipReadSize);
        if (n < 0 || static_cast<size_t>(n) > static_cast<size_t>(kMaxDecompressedSize) - content.size()) {
            ok = false;
            break;
        }
        content.append(buf, static_cast<size_t>(n));
        if (n < kGzipReadSize) break;
    }
    // A stream that ends inside a gzip member leaves Z_BUF_ERROR behind a plain short read.
    int error = Z_OK;
    gzerror(file, &error);
    if (error != Z_OK) ok = false;
    if (ok && !gzdirect(file) && !gzipMembersAreWhole(checkFd, content.size())) ok = false;
    if (gzclose(file) != Z_OK) ok = false;
    ::close(checkFd);
    if (!ok) return false;
    if (content.empty()) return true;
    return out->PutBytes(content.data(), static_cast<int>(content.size())) >= 0;
}

void FileResource::getSettings(std::string* lines) {
    if (!lines) return;
    createDataFolder();
    const std::string path = settingsPath();
    std::vector<std::string> read;
    bool ok = readLines(path, kSettingsLines, read);
    for (size_t i = 0; i < read.size(); ++i)
        lines[i] = read[i];
    if (ok) return;

    // Only a missing file is recreated; one that is there but cannot be read (a folder, a FIFO,
    // a dangling link, no permission) is left alone and its flags read false.
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) return;
    std::string defaults[kSettingsLines];
    for (std::string& line : defaults)
        line = "false";
    saveSettings(defaults, kSettingsLines);
    for (int i = 0; i < kSettingsLines; ++i)
        lines[i] = "false";
}

bool FileResource::saveSettings(const std::string* lines, int count) {
    if (count > 0 && !lines) return false;
    createDataFolder();
    std::string content;
    for (int i = 0; i < count; ++i) {
        content += lines[i];
        content += '\n';
    }
    return writeFileAtomically(settingsPath(), content.data(), content.size());
}

std::vector<std::string> FileResource::getControlZoneSettings() {
    createDataFolder();
    std::vector<std::string> lines;
    readLines(controlZonePath(), kControlZoneLines, lines);
    return lines;
}

bool FileResource::readBytes(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>* out) {
    if (!out) return false;
    out->clear();
    int fd = openRegularFile(path);
    if (fd < 0) return false;
    bool ok = true;
    unsigned char buf[4096];
    while (out->size() < maxBytes) {
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, maxBytes - out->size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out->insert(out->end(), buf, buf + n);
    }
    ::close(fd);
    return ok;
}

bool FileResource::regularFileSize(const std::string& path, std::size_t* size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<std::size_t>(st.st_size);
    return true;
}

bool FileResource::readLines(const std::string& path, int maxLines, std::vector<std::string>& lines) {
    int fd = openRegularFile(path);
    if (fd < 0) return false;
    std::string line;
    bool lineStarted = false;
    bool ok = true;
    int count = 0;
    size_t total = 0;
    char buf[4096];
    while (count < maxLines && total < kMaxTextFileSize) {
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, kMaxTextFileSize - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
        for (ssize_t i = 0; i < n && count < maxLines; ++i) {
            if (buf[i] == '\n') {
                trimLineEnd(line);
                lines.push_back(std::move(line));
                line.clear();
                lineStarted = false;
                ++count;
            } else {
                lineStarted = true;
                if (line.size() < static_cast<size_t>(kMaxLineLength)) line += buf[i];
            }
        }
    }
    if (ok && lineStarted && count < maxLines) {
        trimLineEnd(line);
        lines.push_back(std::move(line));
    }
    ::close(fd);
    return ok;
}

bool FileResource::writeFileAtomically(const std::string& path, const void* data, std::size_t size) {
    if (size > 0 && !data) return false;
    // mkstemp creates the file exclusively, so nothing planted at the temporary name is followed.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (ok && written < size) {
        ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // On disk before the rename, so a crash leaves the old file or the whole new one.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters) {
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
}
