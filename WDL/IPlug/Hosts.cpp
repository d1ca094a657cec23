#include "Hosts.h"

#include <cctype>
#include <cstring>

namespace {

struct HostWord {
    const char* word;
    EHost host;
};

// Tested in this order; the first word found wins, so the order is part of the answer
// (any name containing "live" is Live unless an earlier word matched).
constexpr HostWord kHostWords[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostSonar},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFL},
    {"live", kHostAbletonLive},
    {"melodyne", kHostMelodyneStudio},
    {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAULab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"protools", kHostProTools},
    {"ardour", kHostArdour},
    {"standalone", kHostStandalone},
};

// Only this much of a host name is looked at.
constexpr int kMaxHostNameLength = 255;

} // namespace

EHost LookUpHost(const char* hostName) {
    if (!hostName) return kHostUnknown;
    char lower[kMaxHostNameLength + 1];
    int n = 0;
    for (; n < kMaxHostNameLength && hostName[n]; ++n)
        lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(hostName[n])));
    lower[n] = '\0';
    for (const HostWord& entry : kHostWords)
        if (std::strstr(lower, entry.word)) return entry.host;
    return kHostUnknown;
}
