// The benchmark programs' count of heap allocations: every operator new of the program goes
// through these, and every call of the C heap through the replacements of its functions, which
// hand each call on to the C library's own allocator.
#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// The C library's allocator under its own names (glibc exports them beside malloc and free).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<long> heapAllocations{0};
// The program's own thread-local storage lies beside each thread's stack from its start: using
// it allocates nothing, so the C heap's replacements may count here.
thread_local long threadAllocations = 0;
thread_local long threadHeapCalls = 0;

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

// The C heap, for every library of the program and for the loader, which allocates a thread's
// block of a loaded library's thread-local storage through malloc.
extern "C" {
void* malloc(std::size_t size) noexcept {
    ++threadHeapCalls;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ++threadHeapCalls;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    ++threadHeapCalls;
    return __libc_realloc(p, size);
}
void free(void* p) noexcept {
    if (!p) return;
    ++threadHeapCalls;
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    ++threadHeapCalls;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    ++threadHeapCalls;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // A power of two and a multiple of the size of a pointer, as the function requires.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++threadHeapCalls;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

long heapAllocationCount() {
    return heapAllocations.load(std::memory_order_relaxed);
}

long threadHeapAllocationCount() {
    return threadAllocations;
}

long threadHeapCallCount() {
    return threadHeapCalls;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
