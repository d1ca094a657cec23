// Fuzz target: the user-preset search (findFile) over a folder tree built from the input:
// folders nested deeper than the search goes, files, links to folders above them (loops), to
// themselves, to files and to nowhere, and names of any bytes but the separator. Checked against
// the rule as the storage layer states it: every entry's stem is compared, real folders are
// entered at most eight levels down, links are compared but never entered.
#include "fuzz/FuzzInput.h"

#include "File.h"
#include "FileResource.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Node {
    int parent; // -1 for the searched folder itself
    bool folder;
    bool link;
    std::string name;
    fs::path path;
};

std::string name(FuzzInput& in) {
    std::string out;
    const size_t length = 1 + in.below(12);
    for (size_t i = 0; i < length && !in.empty(); ++i) {
        char c = static_cast<char>(in.byte());
        if (c == '/' || c == '\0') c = '.';
        out += c;
    }
    return out == "." || out == ".." || out.empty() ? std::string("x") : out;
}

int depth(const std::vector<Node>& nodes, int i) {
    int d = 0;
    for (; nodes[static_cast<size_t>(i)].parent >= 0; i = nodes[static_cast<size_t>(i)].parent)
        ++d;
    return d;
}

// The rule: entries of a real folder are compared by stem; a real folder below the searched one
// is entered while it lies at most kMaxSearchDepth levels down.
bool expectedFound(const std::vector<Node>& nodes, const std::string& wanted) {
    for (size_t i = 1; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        // Reached when every folder on the way is real and within the depth.
        bool reached = true;
        for (int up = n.parent; up > 0; up = nodes[static_cast<size_t>(up)].parent)
            if (nodes[static_cast<size_t>(up)].link || depth(nodes, up) > FileResource::kMaxSearchDepth)
                reached = false;
        if (reached && fs::path(n.name).stem().string() == wanted) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const fs::path root = fs::path(fuzzScratchFolder()) / "User";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directory(root, ec);
    FUZZ_CHECK(!ec, "cannot make %s", root.c_str());

    std::vector<Node> nodes = {{-1, true, false, "User", root}};
    std::string wanted = name(in);
    while (!in.empty() && nodes.size() < 64) {
        const uint8_t op = in.byte();
        // Folders hang mostly below the newest folder, so trees grow deep.
        std::vector<int> folders;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].folder && !nodes[i].link) folders.push_back(static_cast<int>(i));
        const int parent =
            op & 0x80 ? folders.back() : folders[in.below(static_cast<uint32_t>(folders.size()))];
        Node n{parent, false, false, name(in), nodes[static_cast<size_t>(parent)].path};
        n.path /= n.name;
        switch (op % 5) {
        case 0:
            n.folder = fs::create_directory(n.path, ec) && !ec;
            if (!n.folder) continue;
            break;
        case 1: {
            if (fs::exists(fs::symlink_status(n.path, ec))) continue;
            std::ofstream(n.path).put('x');
            break;
        }
        default: {
            // A link to an entry made before (a folder above it makes a loop), or to nowhere.
            const Node& target = nodes[in.below(static_cast<uint32_t>(nodes.size()))];
            fs::path to = op % 5 == 4 ? fs::path("nowhere") : target.path;
            fs::create_symlink(to, n.path, ec);
            if (ec) continue;
            n.link = true;
            n.folder = op % 5 != 4 && target.folder;
            break;
        }
        }
        nodes.push_back(n);
    }

    File folder(root.string());
    const bool found = FileResource().findFile(wanted, folder);
    FUZZ_CHECK(found == expectedFound(nodes, wanted), "search for \"%s\" among %zu entries answered %d",
               wanted.c_str(), nodes.size() - 1, found);
    return 0;
}
