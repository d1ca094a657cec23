#pragma once

#include <atomic>
#include <cstdint>

// A value that the controller asks a key area to take, handed from any thread to the audio
// thread without a lock. post() records the value; a later post replaces one that has not been
// taken yet (the newest request wins). take(), on the audio thread, answers each posted value
// at most once.
class ControlRequest {
public:
    // Any thread.
    void post(int value) {
        std::uint64_t old = word.load(std::memory_order_relaxed);
        std::uint64_t next;
        do {
            const std::uint64_t generation = ((old >> 32) + 1) & 0xffffffffu;
            next = (generation << 32) | static_cast<std::uint32_t>(value);
        } while (
            !word.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_relaxed));
    }

    // Audio thread: true, with the value, when a request was posted since the last take.
    bool take(int* value) {
        const std::uint64_t now = word.load(std::memory_order_acquire);
        const auto generation = static_cast<std::uint32_t>(now >> 32);
        if (generation == takenGeneration) return false;
        takenGeneration = generation;
        *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(now & 0xffffffffu));
        return true;
    }

private:
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the request word must be lock-free");

    // Generation in the high half, value in the low half, so one load sees both together.
    std::atomic<std::uint64_t> word{0};
    std::uint32_t takenGeneration = 0; // audio thread only
};
