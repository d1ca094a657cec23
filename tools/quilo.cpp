// The host-free driver: runs Quilo without a host and prints what it does.
#include "QuiloIdentity.h"

#include <cstdio>

int main() {
    char version[16];
    versionText(kQuiloVersion, version, sizeof version);
    std::printf("%s %s\n", kQuiloName, version);
    return 0;
}
