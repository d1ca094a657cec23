// What every fuzz target shares: a reader that takes typed values off the input bytes (zeros once
// the input runs out, so every input is a complete run), and a check that stops the run with a
// message, which the replay program and libFuzzer both report as a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #condition);               \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fputc('\n', stderr);                                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// Take one value per statement: C++ leaves the order of the reads in one call's arguments (or
// one operator's operands) to the compiler, and an input must mean the same scenario in every
// build that replays it.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool empty() const { return pos >= size; }
    size_t remaining() const { return size - pos; }

    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    bool flag() { return byte() & 1; }

    // Little-endian, whatever the machine: corpus files read the same everywhere.
    uint32_t u32(int bytes = 4) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64() {
        uint64_t low = u32();
        return low | static_cast<uint64_t>(u32()) << 32;
    }
    double f64() {
        uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A value from 0 to count - 1 (count > 0).
    uint32_t below(uint32_t count, int bytes = 1) { return u32(bytes) % count; }

    // Up to n bytes, fewer when the input ends.
    std::string bytes(size_t n) {
        n = n < remaining() ? n : remaining();
        std::string out(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return out;
    }
    std::string rest() { return bytes(remaining()); }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// A temporary folder of the run's own, made on first use and removed when the program ends.
inline const std::string& fuzzScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilo-fuzz-XXXXXX").string();
        if (!mkdtemp(&pattern[0])) std::abort();
        // Made before the handler is registered, so it outlives the handler at exit.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern;
    }();
    return folder;
}
