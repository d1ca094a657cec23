// quilo-auhost: loads an Audio Unit library (by default the one in the QuiloAU bundle beside this program)
// and runs it through a host's order of requests, or lists what a host would show (--describe).
#include "AUHost.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string besideProgram(const char* argv0, const char* name) {
    std::string path(argv0);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quilo-auhost [--describe] [LIBRARY]\n"
                 "  Runs an Audio Unit library (default: %s beside quilo-auhost)\n"
                 "  through a host's order of requests and prints each with its status; --describe prints\n"
                 "  what a host would list: version, channel configurations, elements and parameters.\n",
                 QUILO_AU_BUNDLE_LIBRARY);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool describe = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--describe") == 0)
            describe = true;
        else if (argv[i][0] == '-' || !library.empty())
            return usage();
        else
            library = argv[i];
    }
    if (library.empty()) library = besideProgram(argv[0], QUILO_AU_BUNDLE_LIBRARY);

    AUHost host;
    if (!host.load(library)) {
        std::fprintf(stderr, "quilo-auhost: %s\n", host.error().c_str());
        return 1;
    }
    const long liveBefore = CFGetLiveObjectCount();
    if (describe) {
        OSStatus status = host.open(AUHost::QuiloDescription());
        if (status != noErr) {
            std::fprintf(stderr, "quilo-auhost: open answered %d\n", static_cast<int>(status));
            return 1;
        }
        std::fputs(host.describe().c_str(), stdout);
        host.close();
    } else {
        bool ok = true;
        for (const AUHost::Step& step : host.runHostOrder(AUHost::QuiloDescription())) {
            std::printf("%-28s %d%s\n", step.what.c_str(), static_cast<int>(step.status),
                        step.status != noErr && step.required ? "  FAILED" : "");
            ok = ok && (step.status == noErr || !step.required);
        }
        std::printf("property listener calls: %d\n", host.listenerCalls());
        if (!ok) return 1;
    }
    const long leaked = CFGetLiveObjectCount() - liveBefore;
    if (leaked != 0) {
        std::fprintf(stderr, "quilo-auhost: %ld CF objects left alive after close\n", leaked);
        return 1;
    }
    return 0;
}
