#pragma once

#include <cstdio>

// The program's identity as every deliverable reports it.
constexpr const char* kQuiloName = "Quilo";
constexpr const char* kQuiloMaker = "Halvo";
// Major in the high 16 bits, minor in bits 8-15, revision in bits 0-7.
constexpr int kQuiloVersion = 0x10204;

constexpr int versionMajor(int version) {
    return (version >> 16) & 0xffff;
}
constexpr int versionMinor(int version) {
    return (version >> 8) & 0xff;
}
constexpr int versionRevision(int version) {
    return version & 0xff;
}
constexpr int versionDecimal(int version) {
    return versionMajor(version) * 10000 + versionMinor(version) * 100 + versionRevision(version);
}

// Writes "v1.2.4" for 0x10204; buf holds at least 16 characters.
inline void versionText(int version, char* buf, size_t size) {
    std::snprintf(buf, size, "v%d.%d.%d", versionMajor(version), versionMinor(version),
                  versionRevision(version));
}
