// The file layer of the support folder: its root, the user-preset existence tests, the gzip
// reader, and the settings and control-zone files of its "data" folder.
//
// Every file here can be edited or planted by anyone, so reads are bounded (regular files only,
// a cap on size, line length and line count) and writes go through a temporary file that is
// renamed into place. Nothing here runs on the audio thread: the user-interface thread, the
// constructor of the plug-in and the preset loader thread call it.
#pragma once

#include "File.h"

#include <cstddef>
#include <string>
#include <vector>

class ByteChunk;

class FileResource {
public:
    // A gzip preset is well under 1 MB; this bounds what a crafted file can make us allocate.
    static constexpr int kMaxDecompressedSize = 16 * 1024 * 1024;
    // findFile enters folders at most this deep below the folder it was given.
    static constexpr int kMaxSearchDepth = 8;
    // Text files: longer lines are cut to this many bytes, and no more than this is read.
    static constexpr int kMaxLineLength = 256;
    static constexpr std::size_t kMaxTextFileSize = 64 * 1024;
    static constexpr int kSettingsLines = 7;
    static constexpr int kControlZoneLines = 24;

    // The support root, with its trailing separator, chosen once per process. On macOS
    // "/Library/Application Support/Halvo/Quilo/"; elsewhere $QUILO_SUPPORT_DIR when set, else
    // $XDG_DATA_HOME/Halvo/Quilo/ (an absolute XDG_DATA_HOME only), else ~/.local/share/Halvo/Quilo/.
    static const std::string& supportRoot();
    // The root as the environment gives it now; supportRoot keeps the first answer.
    static std::string findSupportRoot();

    // Whether a preset of that stem exists anywhere below the user preset folder (main or
    // chord-memory). Compares the name as typed, case-sensitive; creates nothing.
    bool userPresetExists(std::string name);
    bool userCMPresetExists(std::string name);
    // Searches the folder and its sub-folders for an entry whose stem equals the name; a
    // sub-folder of that stem counts. Links are not entered, and the search stops
    // kMaxSearchDepth folders down.
    bool findFile(std::string name, File& folder);

    // Appends the whole decompressed content of the file (a file that is not gzip-compressed
    // is taken as it is). Returns false, with the chunk as it was, when the path is no regular
    // file, cannot be opened, is truncated or damaged, or decompresses to more than
    // kMaxDecompressedSize bytes. The size argument is not used.
    bool decompress_one_file(std::string* path, int size, ByteChunk* out);

    // Reads the first seven lines of "settings.crm" into lines[0..6] (trailing carriage returns
    // and blanks removed); lines not in the file keep their value. Creates the "data" folder when
    // missing, and a missing file as seven "false" lines.
    void getSettings(std::string* lines);
    // Replaces "settings.crm" with the lines, each ended by a line feed. False when it could
    // not be written; the old file is then left whole.
    bool saveSettings(const std::string* lines, int count);
    // The first 24 lines of "controlzone.crm" (trimmed as above); empty when it cannot be read.
    // Creates the "data" folder when missing, never the file.
    std::vector<std::string> getControlZoneSettings();

    // Reads at most maxLines lines of a regular file, each cut to kMaxLineLength bytes and
    // without trailing carriage returns, blanks and tabs, from at most kMaxTextFileSize bytes.
    // A last line without a line feed counts. False when the file cannot be opened as a
    // regular file or a read fails; lines then holds what was read before.
    static bool readLines(const std::string& path, int maxLines, std::vector<std::string>& lines);
    // Reads at most maxBytes bytes of a regular file into out (replacing its content). False when
    // the path is no regular file once links are followed, cannot be opened, or a read fails.
    static bool readBytes(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>* out);
    // Whether the path is a regular file once links are followed (no FIFO, device, socket or
    // dangling link), and its size then.
    static bool regularFileSize(const std::string& path, std::size_t* size);
    // Writes the bytes to a new temporary file in the same folder and renames it over the path,
    // so the path holds either its old content or the whole new one, and a link planted at the
    // path is replaced, not followed. False when anything failed; the temporary file is removed.
    static bool writeFileAtomically(const std::string& path, const void* data, std::size_t size);
};

// Appends to tokens every maximal run of characters of text that holds none of the delimiter
// characters, in order; no empty tokens. The vector is not cleared first.
void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);
