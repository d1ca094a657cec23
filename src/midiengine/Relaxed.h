// A value written on one thread and read on another, one whole value at a time.
#pragma once

#include <atomic>

// Reads and writes are relaxed atomics: a reader sees the old or the new value, never a torn one,
// and on x86-64 each is a plain load or store. Nothing is ordered around them, so a change that
// spans several values is handed over whole instead (see ControlRequest). A read-modify-write is
// two steps: only the one thread that owns the value may use it.
template <typename T> class Relaxed {
public:
    static_assert(std::atomic<T>::is_always_lock_free, "a relaxed value must be lock-free");

    constexpr Relaxed(T initial = T()) noexcept : value(initial) {}
    Relaxed(const Relaxed& other) noexcept : value(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T next) noexcept {
        store(next);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load(std::memory_order_relaxed); }
    void store(T next) noexcept { value.store(next, std::memory_order_relaxed); }

    // Owner thread only.
    Relaxed& operator+=(T d) noexcept { return *this = load() + d; }
    Relaxed& operator-=(T d) noexcept { return *this = load() - d; }
    Relaxed& operator++() noexcept { return *this += T(1); }
    Relaxed& operator--() noexcept { return *this -= T(1); }
    T operator++(int) noexcept {
        T old = load();
        store(old + T(1));
        return old;
    }
    T operator--(int) noexcept {
        T old = load();
        store(old - T(1));
        return old;
    }

private:
    std::atomic<T> value;
};
