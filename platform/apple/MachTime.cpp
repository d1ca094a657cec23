/*
 * Gives host-clock ticks in nanoseconds from the system's monotonic clock, unless
 * QuiloSetHostClock has installed a procedure, which then supplies every tick.
 */
#include "MachTime.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<QuiloHostClockProc> gClock{nullptr};
} // namespace

UInt64 mach_absolute_time(void) {
    if (const QuiloHostClockProc clock = gClock.load(std::memory_order_acquire)) return clock();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 2 s and 500 ns give 2000000500 ticks.
    return static_cast<UInt64>(now.tv_sec) * 1000000000ull + static_cast<UInt64>(now.tv_nsec);
}

kern_return_t mach_timebase_info(mach_timebase_info_t info) {
    if (!info) return KERN_INVALID_ARGUMENT;
    // Ticks are nanoseconds.
    info->numer = 1;
    info->denom = 1;
    return KERN_SUCCESS;
}

void QuiloSetHostClock(QuiloHostClockProc clock) {
    gClock.store(clock, std::memory_order_release);
}
