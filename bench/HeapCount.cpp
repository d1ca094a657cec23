// The benchmark programs' count of heap allocations: every operator new of the program goes
// through these.
#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> heapAllocations{0};
thread_local long threadAllocations = 0;

void* allocate(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (size == 0) size = 1;
    return std::malloc(size);
}

} // namespace

// Every allocation of the program goes through these, so the benchmark sees the engine's.
// GCC takes the free() in a replaced operator delete for a mismatch once it inlines both.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

long heapAllocationCount() {
    return heapAllocations.load(std::memory_order_relaxed);
}

long threadHeapAllocationCount() {
    return threadAllocations;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
