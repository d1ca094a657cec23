// Waiting, in tests, for what another thread or process brings: ready() asked every 10 ms.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Asks ready() until it is true or timeoutMs have passed: whether it came true.
inline bool waitFor(const std::function<bool()>& ready, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
