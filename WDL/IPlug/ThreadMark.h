// Which thread is inside a span of work, and how deeply (the audio thread inside a block), kept in
// the object the work belongs to. Thread-local storage would be simpler, but a library loaded at
// run time (every plug-in) gets each thread's block of it from the heap, under the loader's lock,
// on that thread's first use, and hosts run plug-ins on pools of threads: a new audio thread
// would pay for it in its first block. Reading the calling thread's id allocates nothing.
#pragma once

#include <atomic>
#include <thread>

class ThreadMark {
public:
    // The calling thread enters (again); false, marking nothing, while another thread is inside.
    bool Enter() {
        const std::thread::id self = std::this_thread::get_id();
        if (mOwner.load(std::memory_order_relaxed) == self) {
            mDepth.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        std::thread::id none;
        if (!mOwner.compare_exchange_strong(none, self, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        mDepth.store(1, std::memory_order_relaxed);
        return true;
    }
    // Leaves once for each Enter that answered true, on the same thread.
    void Leave() {
        if (mDepth.fetch_sub(1, std::memory_order_relaxed) == 1)
            mOwner.store(std::thread::id(), std::memory_order_release);
    }
    // Whether the calling thread is inside. Another thread's mark never reads as the caller's.
    bool HeldHere() const { return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::atomic<std::thread::id> mOwner{};
    // Written only by the thread inside.
    std::atomic<int> mDepth{0};
};
