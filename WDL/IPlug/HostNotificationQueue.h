// Parameter changes, restart requests and an editor size waiting for the host's user-interface
// thread. Any thread adds to it without a lock or an allocation; one thread at a time takes out.
// The parameter changes wait in a ParamChangeQueue: the newest value of each, in the order they
// came.
#pragma once

#include "ParamChangeQueue.h"

#include <atomic>
#include <cstdint>

class HostNotificationQueue {
public:
    HostNotificationQueue() = default;
    HostNotificationQueue(const HostNotificationQueue&) = delete;
    HostNotificationQueue& operator=(const HostNotificationQueue&) = delete;

    // Slots for parameters 0 to n - 1, all empty. Only while no other thread uses the queue.
    void Resize(int n) {
        mValues.Resize(n);
        mRestartFlags.store(0);
        mResize.store(kNoResize);
    }
    int Size() const { return mValues.Size(); }

    // Any thread: false for an index without a slot.
    bool Push(int idx, double value) { return mValues.Push(idx, value); }

    // The taking thread: deliver(idx, value) for every waiting parameter in the order they
    // came, with the newest value of each. An entry still being added waits for the next call.
    template <class Deliver> int Drain(Deliver&& deliver) { return mValues.Drain(deliver); }

    void RequestRestart(int flags) { mRestartFlags.fetch_or(flags); }
    int TakeRestartFlags() { return mRestartFlags.exchange(0); }

    // The newest editor size asked for; Take answers false when none waits.
    void RequestResize(int w, int h) {
        mResize.store(static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32 | static_cast<uint32_t>(h));
    }
    bool TakeResize(int* w, int* h) {
        const uint64_t packed = mResize.exchange(kNoResize);
        if (packed == kNoResize) return false;
        *w = static_cast<int>(static_cast<uint32_t>(packed >> 32));
        *h = static_cast<int>(static_cast<uint32_t>(packed));
        return true;
    }

    bool Empty() const { return mValues.Empty() && mRestartFlags.load() == 0 && mResize.load() == kNoResize; }

private:
    static constexpr uint64_t kNoResize = ~uint64_t{0};

    ParamChangeQueue mValues;
    std::atomic<int> mRestartFlags{0};
    std::atomic<uint64_t> mResize{kNoResize};
};
