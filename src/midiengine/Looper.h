#pragma once

#include "Dimensions.h"

#include "Relaxed.h"

// The step counter of the pattern engine: walks a step index through the loop range
// [start, end) in one of four direction modes, reports when the walk wraps and can look one
// step ahead without moving. The step clock is a Looper, and every pattern owns one
// ControlLooper per step-data lane.
//
// A lane looper's range is written from the user-interface and preset-loader threads (loop
// selection, state restore) while the audio thread steps, without a lock; only the audio thread
// moves the step and changes the direction (the pattern stepper hands direction and pattern
// length over to it). Every field is therefore Relaxed, every writer goes through the setters,
// which keep 0 <= start < end <= capacity and 0 <= current < capacity, and the stepping works on
// a checked copy of the range, so a half-written range never makes an index outside the steps.
class Looper {
public:
    // The longest loop: the 32 steps of a pattern.
    static constexpr int kMaxSteps = Dimensions::kSteps;

    enum Direction { kUp = 0, kDown = 1, kUpAlt = 2, kDownAlt = 3 };
    enum MoveDirection { kMoveUp = 0, kMoveDown = 1 };

    // A looper over [0, length); length is brought into 1..kMaxSteps and is also the
    // looper's capacity, the number of step indices it may ever produce.
    explicit Looper(int length);
    virtual ~Looper() = default;

    // Back to the first step of the direction mode: `start` going up, end - 1 going down.
    void reset();
    virtual void stop();
    // Sets the direction mode (0 "Up", 1 "Down", 2 "Up Alt", 3 "Down Alt") and resets.
    // Another value is ignored.
    void setDirection(int mode);

    // Moves *step by amount in direction *dir (0 up, 1 down) inside this looper's range and
    // mode; in ping-pong *dir turns at the edges. *wrapped tells whether an edge was crossed.
    // Audio thread.
    void calculateNextStep(bool* wrapped, int* step, int* dir, int amount);
    // Moves `current` one step; returns whether the walk wrapped. Audio thread.
    bool nextStep();
    // lookAhead 0: `current`; otherwise the step nextStep() would move to, without moving.
    // The result is kept as the last future step. Audio thread.
    int getFutureStep(int lookAhead);

    int getStart() const { return start; }
    int getEnd() const { return end; }
    int getCurrent() const { return current; }
    int getSteps() const { return steps; }
    int getDirection() const { return direction; }
    int getMoveDirection() const { return moveDirection; }
    int getLastFutureStep() const { return futureStep; }
    int getStarted() const { return started; }
    int getCapacity() const { return capacity; }

    // Range writers. A value outside 0..capacity is clamped; when the new start is not below
    // the end (or the new end not above the start) the other bound is pushed along, so that
    // writing start and end one after the other gives the wanted range in either order.
    // They set `steps` to end - start and do not reset the looper: a step left outside the
    // range is brought back by the next move.
    void setStart(int value);
    void setEnd(int value);
    void setRange(int startValue, int endValue);
    // Informative step count (the stepping never reads it).
    void setSteps(int value) { steps = value; }
    // Clamped to 0..capacity - 1.
    void setCurrent(int value);
    void setStarted(int value) { started = value != 0 ? 1 : 0; }

private:
    Relaxed<int> moveDirection = kMoveUp;
    Relaxed<int> futureStep = -1;
    Relaxed<int> start = 0;
    Relaxed<int> end;
    Relaxed<int> direction = kUp;
    Relaxed<int> current = 0;
    Relaxed<int> started = 0;
    Relaxed<int> steps = kMaxSteps;
    const int capacity;

    // The range as the stepping may use it, whatever was written meanwhile.
    void checkedRange(int* lo, int* hi) const;
};
