// The Quilo.vst3 bundle the benchmarks drive, loaded once and kept for the whole run, as a host
// keeps a module: every benchmark's instances come from its one factory.
#pragma once

#include "VST3Host.h"

#include <cstdlib>
#include <string>

inline vst3host::Module& quiloVST3Module() {
    static vst3host::Module* loaded = [] {
        auto* m = new vst3host::Module;
        std::string error;
        if (!m->load(QUILO_VST3_BUNDLE, &error)) std::abort();
        return m;
    }();
    return *loaded;
}
