#pragma once

#include "Looper.h"

// The looper of one step-data lane of a pattern: chooses which step's value of that lane
// applies, over its own range and direction, independently of the pattern's main step.
class ControlLooper : public Looper {
public:
    explicit ControlLooper(int length);

    // The lane is switched on: its step values apply (otherwise the lane's defaults hold).
    Relaxed<bool> enabled = true;
    // The looper is reset whenever the pattern's main step wraps.
    Relaxed<bool> resetOnPatternReset = false;
};
