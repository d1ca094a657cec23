// The status bar's text: written on any thread (the router runs on the user-interface, audio and
// restore threads), read whole by the user-interface thread. A sequence lock over a fixed buffer
// of atomic words: a writer never allocates and never waits for a reader, and a reader retries
// while a write is under way, so it never sees half of one text and half of another. Every
// access is sequentially consistent, which keeps the lock plainly correct; the text is short.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

class StatusText {
public:
    // The longest text kept, terminator included; longer texts are cut.
    static constexpr int kSize = 128;

    StatusText() {
        for (std::atomic<std::uint64_t>& word : words)
            word.store(0, std::memory_order_relaxed);
    }

    // Any thread. Writers take turns: a writer waits only for another writer's copy of 128 bytes.
    void set(const char* text) {
        char buffer[kSize] = {};
        if (text) std::strncpy(buffer, text, kSize - 1);
        std::uint32_t s = sequence.load();
        for (;;) {
            if (s & 1u) {
                s = sequence.load();
                continue;
            }
            if (sequence.compare_exchange_weak(s, s + 1)) break;
        }
        for (int i = 0; i < kWords; ++i) {
            std::uint64_t word;
            std::memcpy(&word, buffer + i * sizeof word, sizeof word);
            words[i].store(word);
        }
        sequence.store(s + 2);
    }

    // Any thread; allocates the copy, so not on the audio thread.
    std::string get() const {
        char buffer[kSize];
        for (;;) {
            const std::uint32_t before = sequence.load();
            if (before & 1u) continue;
            for (int i = 0; i < kWords; ++i) {
                const std::uint64_t word = words[i].load();
                std::memcpy(buffer + i * sizeof word, &word, sizeof word);
            }
            if (sequence.load() == before) break;
        }
        buffer[kSize - 1] = '\0';
        return buffer;
    }

private:
    static constexpr int kWords = kSize / static_cast<int>(sizeof(std::uint64_t));
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the text words must be lock-free");

    std::atomic<std::uint64_t> words[kWords];
    // Odd while a writer copies its text in.
    std::atomic<std::uint32_t> sequence{0};
};
