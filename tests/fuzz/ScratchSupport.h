// The support folder of a fuzz run: the plug-in's settings and presets go to the run's own
// scratch folder, never to the user's.
#pragma once

#include "fuzz/FuzzInput.h"

#include "FileResource.h"

#include <cstdlib>
#include <string>

// Points the support root into the run's scratch folder, once, before anything asks for it;
// returns the root.
inline const std::string& useScratchSupportFolder() {
    static const std::string root = [] {
        const std::string wanted = fuzzScratchFolder() + "/Halvo/Quilo/";
        setenv("QUILO_SUPPORT_DIR", wanted.c_str(), 1);
        FUZZ_CHECK(FileResource::supportRoot() == wanted, "support root %s",
                   FileResource::supportRoot().c_str());
        return wanted;
    }();
    return root;
}
