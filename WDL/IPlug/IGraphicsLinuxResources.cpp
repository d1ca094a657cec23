// The Linux surface's resources: data files and PNG images from the bundle's resource folder.
#include "IGraphicsLinux.h"

#include "lice/lice.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace {

// The name's last path component: "resources/skin/Quilo.skin" is looked up as "Quilo.skin".
std::string lastComponent(const char* name) {
    std::string s = name ? name : "";
    size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The folder of path, or "" at the top.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string IGraphicsLinux::DefaultResourceDir() {
    if (const char* dir = std::getenv("QUILO_RESOURCE_DIR"); dir && *dir) return dir;
    // A bundle: <bundle>/Contents/<arch>-linux/<name>.so, the resources in <bundle>/Contents/Resources.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&IGraphicsLinux::DefaultResourceDir), &info) && info.dli_fname) {
        const std::string library = info.dli_fname;
        const std::string arch = parentOf(library), contents = parentOf(arch);
        if (endsWith(library, ".so") && endsWith(leafOf(arch), "-linux") && leafOf(contents) == "Contents") {
            char resolved[PATH_MAX];
            if (realpath(parentOf(contents).c_str(), resolved))
                return std::string(resolved) + "/Contents/Resources";
        }
    }
#ifdef QUILO_BUILD_RESOURCE_DIR
    return QUILO_BUILD_RESOURCE_DIR;
#else
    return std::string();
#endif
}

char* IGraphicsLinux::OSLoadFile(int /*id*/, const char* name) {
    std::string leaf = lastComponent(name);
    if (resourceDir.empty() || leaf.empty()) return nullptr;
    std::string path = resourceDir + "/" + leaf;
    if (!isRegularFile(path)) return nullptr;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::printf("failed to open file\n");
        return nullptr;
    }
    // One byte more than is ever read: the last byte stays zero and ends any text.
    char* data = new (std::nothrow) char[kMaxResourceFile + 1]();
    if (data) std::fread(data, 1, kMaxResourceFile, f);
    std::fclose(f);
    return data;
}

LICE_IBitmap* IGraphicsLinux::OSLoadBitmap(int /*id*/, const char* name) {
    std::string leaf = lastComponent(name);
    size_t dot = leaf.find_last_of('.');
    if (resourceDir.empty() || dot == std::string::npos) return nullptr;
    std::string type = leaf.substr(dot + 1);
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type != "png") return nullptr;
    // Bundles find resources whatever the letter case of the type; files here are case-sensitive.
    for (const std::string& candidate : {leaf.substr(0, dot) + ".png", leaf}) {
        std::string path = resourceDir + "/" + candidate;
        if (!isRegularFile(path)) continue;
        if (LICE_IBitmap* bitmap = LICE_LoadPNG(path.c_str())) return bitmap;
    }
    return nullptr;
}
