// Stand-in for the WDL kit's heap buffers: a raw growable byte buffer and a typed array over it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

class WDL_HeapBuf {
public:
    // Capacity grows in steps of granularity bytes.
    explicit WDL_HeapBuf(int granularity = 4096) : granularity(granularity > 0 ? granularity : 1) {}
    WDL_HeapBuf(const WDL_HeapBuf& other) : granularity(other.granularity) { CopyFrom(other); }
    WDL_HeapBuf& operator=(const WDL_HeapBuf& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~WDL_HeapBuf() { std::free(buf); }

    void* Get() const { return size > 0 ? buf : nullptr; }
    int GetSize() const { return size; }
    int GetCapacity() const { return capacity; }

    // Sets the size in bytes, keeping the contents up to the smaller size. With resizeDown
    // false the memory is kept when shrinking (no allocation later when it grows back).
    // Returns the buffer, or null when memory ran out (the buffer is then unchanged).
    void* Resize(int newSize, bool resizeDown = true) {
        if (newSize < 0) newSize = 0;
        if (newSize > capacity || (resizeDown && newSize < capacity / 2)) {
            long long wanted =
                (static_cast<long long>(newSize) + granularity - 1) / granularity * granularity;
            if (wanted > 0x7fffffff) return nullptr;
            int newCapacity = static_cast<int>(wanted);
            if (newCapacity == 0) {
                std::free(buf);
                buf = nullptr;
            } else {
                void* grown = std::realloc(buf, static_cast<size_t>(newCapacity));
                if (!grown) return nullptr;
                buf = grown;
            }
            capacity = newCapacity;
        }
        size = newSize;
        return Get();
    }

private:
    void CopyFrom(const WDL_HeapBuf& other) {
        if (!Resize(other.size)) return;
        if (other.size > 0) std::memcpy(buf, other.buf, static_cast<size_t>(other.size));
    }

    void* buf = nullptr;
    int size = 0;
    int capacity = 0;
    int granularity;
};

template <class T> class WDL_TypedBuf {
    static_assert(std::is_trivially_copyable<T>::value, "WDL_TypedBuf holds plain values");

public:
    explicit WDL_TypedBuf(int granularityBytes = 4096) : heap(granularityBytes) {}

    T* Get() const { return static_cast<T*>(heap.Get()); }
    int GetSize() const { return heap.GetSize() / static_cast<int>(sizeof(T)); }

    // Sets the number of items; new items are not initialised. Null when memory ran out.
    T* Resize(int count, bool resizeDown = true) {
        if (count < 0) count = 0;
        if (static_cast<long long>(count) * sizeof(T) > 0x7fffffff) return nullptr;
        return static_cast<T*>(heap.Resize(count * static_cast<int>(sizeof(T)), resizeDown));
    }

    // Appends one item; null when memory ran out.
    T* Add(const T& item) {
        int count = GetSize();
        if (!Resize(count + 1, false)) return nullptr;
        T* slot = Get() + count;
        *slot = item;
        return slot;
    }

    // Removes the item at index, moving the later ones down.
    void Delete(int index) {
        int count = GetSize();
        if (index < 0 || index >= count) return;
        T* items = Get();
        std::memmove(items + index, items + index + 1, sizeof(T) * static_cast<size_t>(count - index - 1));
        Resize(count - 1, false);
    }

private:
    WDL_HeapBuf heap;
};
