// The number of heap allocations the whole benchmark program has made so far, counted by the
// replaced global operator new in HeapCount.cpp.
#pragma once

long heapAllocationCount();
