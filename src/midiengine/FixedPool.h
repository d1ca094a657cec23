// A fixed number of records made at construction, handed out and taken back on the audio thread
// without allocating.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Exhaustion: when every record is out, take() answers null and the caller goes without what it
// would have made (a step is not scheduled, a note does not start, an input event is not
// queued); the pool never falls back to the heap. Each pool is sized far beyond what its owner
// holds at once, and what goes without is counted by nothing else, so no count is left behind.
// A record is handed back with give() once its owner is done with it; take() does not clear it.
template <typename T> class FixedPool {
public:
    explicit FixedPool(int capacity)
        : store(std::make_unique<T[]>(static_cast<std::size_t>(capacity))), size(capacity) {
        free.reserve(static_cast<std::size_t>(capacity));
        // Handed out from the front of the store first.
        for (int i = capacity - 1; i >= 0; --i)
            free.push_back(&store[static_cast<std::size_t>(i)]);
    }
    FixedPool(const FixedPool&) = delete;
    FixedPool& operator=(const FixedPool&) = delete;

    // A free record, or null when all are out.
    T* take() {
        if (free.empty()) return nullptr;
        T* item = free.back();
        free.pop_back();
        return item;
    }
    // Takes a record of this pool back; false (and nothing done) for any other pointer.
    bool give(T* item) {
        if (!owns(item)) return false;
        free.push_back(item);
        return true;
    }
    bool owns(const T* item) const {
        const std::less<const T*> before;
        return item != nullptr && !before(item, &store[0]) && before(item, &store[0] + size);
    }
    int capacity() const { return size; }
    int inUse() const { return size - static_cast<int>(free.size()); }

private:
    std::unique_ptr<T[]> store;
    int size;
    std::vector<T*> free;
};
