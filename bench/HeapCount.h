// The benchmark program's heap: how many allocations it has made so far, counted by the replaced
// global operator new in HeapCount.cpp, and how many bytes it holds.
#pragma once

#include <cstddef>

long heapAllocationCount();
// The same for the calling thread alone: what one thread allocates while others run.
long threadHeapAllocationCount();
// The C heap's calls (malloc, calloc, realloc, free and the aligned allocations) the calling
// thread has made, the libraries' and the loader's own included: a thread's first use of a loaded
// library's thread-local storage costs one. Counted by the replacements in HeapCount.cpp.
long threadHeapCallCount();
// Both the heap's chunks in use and the blocks the allocator maps on their own (large ones, until
// its threshold rises after the first frees).
std::size_t heapInUse();
