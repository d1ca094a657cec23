// Checks the chord-table source and writes the chord table the plug-in reads: "name,key,key..."
// a line. The plug-in's reader skips a line holding "/" or of one character, and its chord
// selection shows names of up to 31 characters; the chord keyboard has keys 0 to 35. A line that
// breaks one of these, or a table of fewer than 2 chords, fails with its line number.
//
//   make_chords <chordmemory.txt> <chordmemory.res>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxNameLength = 31;
constexpr int kMaxKeys = 8;
constexpr int kLastKey = 35;
constexpr int kMinChords = 2;

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> tokens;
    std::stringstream in(line);
    std::string token;
    while (std::getline(in, token, ','))
        tokens.push_back(token);
    return tokens;
}

// A key as written: digits only, 0 to 35.
bool key(const std::string& token, int* value) {
    if (token.empty() || token.size() > 2 || token.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::atoi(token.c_str());
    return *value <= kLastKey;
}

std::string check(const std::string& line) {
    if (line.find('/') != std::string::npos) return "holds \"/\", which makes the reader skip the line";
    std::vector<std::string> tokens = split(line);
    if (tokens.size() < 2) return "needs a name and at least one key, separated by commas";
    const std::string& name = tokens[0];
    if (name.empty() || name.find_first_not_of(' ') == std::string::npos) return "has no name";
    if (name.size() > kMaxNameLength) return "name \"" + name + "\" is longer than 31 characters";
    if (static_cast<int>(tokens.size()) - 1 > kMaxKeys) return "has more than 8 keys";
    std::set<int> keys;
    for (size_t i = 1; i < tokens.size(); ++i) {
        int k = 0;
        if (!key(tokens[i], &k)) return "key \"" + tokens[i] + "\" is not a key from 0 to 35";
        if (!keys.insert(k).second) return "names key " + tokens[i] + " twice";
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_chords <chordmemory.txt> <chordmemory.res>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "make_chords: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream out;
    std::string line;
    int lineNumber = 0;
    int chords = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string fault = check(line);
        if (!fault.empty()) {
            std::fprintf(stderr, "make_chords: %s:%d: %s\n", argv[1], lineNumber, fault.c_str());
            ok = false;
            continue;
        }
        out << line << "\n";
        ++chords;
    }
    if (ok && chords < kMinChords) {
        std::fprintf(stderr, "make_chords: %s holds %d chords; the table needs at least %d\n", argv[1],
                     chords, kMinChords);
        ok = false;
    }
    if (!ok) return 1;
    errno = 0;
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "make_chords: cannot write %s: %s\n", argv[2],
                     std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}
