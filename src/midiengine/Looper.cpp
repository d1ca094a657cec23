/*
 * Walks a step index through the range [start, end) in four direction modes. reset and
 * setDirection put current on the first step of the mode. nextStep and getFutureStep both run
 * calculateNextStep on copies of current and moveDirection: the first writes the copies back, the
 * second only keeps the result. Every stepping call reads the range through checkedRange, and the
 * setters keep the stored bounds in order.
 */
#include "Looper.h"

#include <algorithm>

namespace {

bool isPingPong(int mode) {
    return mode == Looper::kUpAlt || mode == Looper::kDownAlt;
}
bool startsDownwards(int mode) {
    return mode == Looper::kDown || mode == Looper::kDownAlt;
}

} // namespace

Looper::Looper(int length)
    : end(std::clamp(length, 1, kMaxSteps)), capacity(std::clamp(length, 1, kMaxSteps)) {}

// end is clamped first so that start can then be clamped below it: a stored end of 0 with start 5
// is read as [0, 1).
void Looper::checkedRange(int* lo, int* hi) const {
    int e = std::clamp(end.load(), 1, capacity);
    int s = std::clamp(start.load(), 0, e - 1);
    *lo = s;
    *hi = e;
}

void Looper::reset() {
    int lo, hi;
    checkedRange(&lo, &hi);
    // started 0 and futureStep -1 mark a walk that has neither moved nor looked ahead since the
    // reset.
    started = 0;
    if (startsDownwards(direction)) {
        moveDirection = kMoveDown;
        current = hi - 1;
    } else {
        moveDirection = kMoveUp;
        current = lo;
    }
    futureStep = -1;
}

void Looper::stop() {
    reset();
}

void Looper::setDirection(int mode) {
    if (mode < kUp || mode > kDownAlt) return;
    direction = mode;
    reset();
}

// Over [0, 4), moving up from 3 by 1: in Up the step reaches 4 and wraps to 0; in Up Alt it turns
// down and becomes 2.
void Looper::calculateNextStep(bool* wrapped, int* step, int* dir, int amount) {
    int lo, hi;
    checkedRange(&lo, &hi);
    started = 1;

    if (*dir == kMoveDown)
        *step -= amount;
    else if (*dir == kMoveUp)
        *step += amount;
    int s = *step;
    bool crossed = s < 0 || s < lo;

    if (s >= hi) {
        if (isPingPong(direction)) {
            // Turn on the step before the last one played, so the turning step is not repeated.
            *dir = kMoveDown;
            s = *step - 2;
        } else if (direction == kDown) {
            s = hi - 1;
        } else {
            s = lo + (s - hi);
        }
        *step = s;
        crossed = true;
    }
    // This check runs after the upper one because a ping-pong turn from the top can land below lo:
    // in [0, 1), 1 turns to -1 and then back to 1.
    if (s < 0 || s < lo) {
        if (isPingPong(direction)) {
            *dir = kMoveUp;
            s = *step + 2;
        } else if (direction == kDown) {
            s = hi - 1;
        } else {
            s = lo;
        }
        *step = s;
        if (s < 0) *step = lo;
    }
    if (*step >= hi) *step = hi - 1;
    // A ping-pong turn in a one-step range or a large amount can still leave the range below.
    if (*step < lo) *step = lo;

    *wrapped = crossed;
}

bool Looper::nextStep() {
    bool wrapped = false;
    int step = current;
    int dir = moveDirection;
    calculateNextStep(&wrapped, &step, &dir, 1);
    current = step;
    moveDirection = dir;
    return wrapped;
}

// Looking ahead works on copies, so the walk does not move, but calculateNextStep still sets
// started to 1.
int Looper::getFutureStep(int lookAhead) {
    if (lookAhead == 0) {
        futureStep = current;
        return futureStep;
    }
    bool wrapped = false;
    int step = current;
    int dir = moveDirection;
    calculateNextStep(&wrapped, &step, &dir, 1);
    futureStep = step;
    return futureStep;
}

// With capacity 32 and end 4, setStart(10) pushes end to 11, which gives [10, 11) and steps 1.
void Looper::setStart(int value) {
    int s = std::clamp(value, 0, capacity - 1);
    if (end <= s) end = s + 1;
    start = s;
    steps = end - start;
}

void Looper::setEnd(int value) {
    int e = std::clamp(value, 1, capacity);
    if (start >= e) start = e - 1;
    end = e;
    steps = end - start;
}

void Looper::setRange(int startValue, int endValue) {
    int s = std::clamp(startValue, 0, capacity - 1);
    int e = std::clamp(endValue, 1, capacity);
    if (e <= s) e = s + 1;
    // Store in the order that keeps every intermediate range valid for a reader on the
    // audio thread: moving up, the end goes first; moving down, the start.
    if (s < end) {
        start = s;
        end = e;
    } else {
        end = e;
        start = s;
    }
    steps = end - start;
}

void Looper::setCurrent(int value) {
    current = std::clamp(value, 0, capacity - 1);
}
