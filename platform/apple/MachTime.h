// Stand-in for the Mach clock (mach/mach_time.h) beneath CoreAudio's host time: a monotonic clock
// in nanoseconds that a test may replace for the whole process.
#pragma once

#include "MacTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int kern_return_t;
enum { KERN_SUCCESS = 0, KERN_INVALID_ARGUMENT = 4 };

typedef struct mach_timebase_info {
    UInt32 numer;
    UInt32 denom;
} mach_timebase_info_data_t, *mach_timebase_info_t;

// Ticks of the host clock; mach_timebase_info turns them into nanoseconds (numer / denom).
UInt64 mach_absolute_time(void);
kern_return_t mach_timebase_info(mach_timebase_info_t info);

// Tests: the clock's ticks come from clock instead (null: the system's monotonic clock again).
typedef UInt64 (*QuiloHostClockProc)(void);
void QuiloSetHostClock(QuiloHostClockProc clock);

#ifdef __cplusplus
}
#endif
