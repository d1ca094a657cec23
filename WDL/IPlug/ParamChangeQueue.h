// The newest value of each parameter that changed, waiting for another thread. Any thread adds
// to it without a lock or an allocation; one thread at a time takes out. Each parameter has one
// pending slot (the newest value wins) and waits at most once in a ring of indices, so the ring
// never holds more entries than there are parameters, and taking out costs only what waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class ParamChangeQueue {
public:
    ParamChangeQueue() = default;
    ParamChangeQueue(const ParamChangeQueue&) = delete;
    ParamChangeQueue& operator=(const ParamChangeQueue&) = delete;

    // Slots for parameters 0 to n - 1, all empty. Only while no other thread uses the queue.
    // The arrays start as zeros, which is their empty state, so making them costs no pass.
    void Resize(int n) {
        mSize = n > 0 ? n : 0;
        mValues = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(mSize));
        mPending = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(mSize));
        mRing = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(mSize));
        mWrite.store(0);
        mRead.store(0);
    }
    int Size() const { return mSize; }

    // Any thread: false for an index without a slot.
    bool Push(int idx, double value) {
        if (idx < 0 || idx >= mSize) return false;
        mValues[idx].store(value);
        if (mPending[idx].exchange(true)) return true;
        const uint64_t slot = mWrite.fetch_add(1);
        mRing[slot % static_cast<uint64_t>(mSize)].store(idx + 1);
        return true;
    }

    // The taking thread: deliver(idx, value) for every waiting parameter in the order they
    // came, with the newest value of each. An entry still being added waits for the next call.
    template <class Deliver> int Drain(Deliver&& deliver) {
        int n = 0;
        uint64_t read = mRead.load();
        while (read != mWrite.load()) {
            const int entry = mRing[read % static_cast<uint64_t>(mSize)].exchange(kEmpty);
            if (entry == kEmpty) break;
            const int idx = entry - 1;
            mRead.store(++read);
            // Cleared before the value is read: a newer value then waits again instead of being lost.
            mPending[idx].store(false);
            deliver(idx, mValues[idx].load());
            ++n;
        }
        return n;
    }

    bool Empty() const { return mRead.load() == mWrite.load(); }

private:
    // A ring entry holds its index + 1.
    static constexpr int kEmpty = 0;

    int mSize = 0;
    std::unique_ptr<std::atomic<double>[]> mValues;
    std::unique_ptr<std::atomic<bool>[]> mPending;
    std::unique_ptr<std::atomic<int>[]> mRing;
    std::atomic<uint64_t> mWrite{0};
    std::atomic<uint64_t> mRead{0};
};
