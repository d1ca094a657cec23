#include "NoteEventQueue.h"

namespace {
size_t powerOfTwoAtLeast(size_t n) {
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

NoteEventQueue::NoteEventQueue(size_t capacity)
    : mask(powerOfTwoAtLeast(capacity < 2 ? 2 : capacity) - 1), slots(new Slot[mask + 1]) {
    for (size_t i = 0; i <= mask; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

// Each slot's sequence says whose turn it is: equal to a producer's ticket, the slot is free for
// it; one more, the event in it is ready for the consumer.
bool NoteEventQueue::push(const Event& event) {
    size_t pos = tail.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[pos & mask];
        size_t sequence = slot.sequence.load(std::memory_order_acquire);
        auto diff = static_cast<std::ptrdiff_t>(sequence - pos);
        if (diff == 0) {
            if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.event = event;
                slot.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;
        } else {
            pos = tail.load(std::memory_order_relaxed);
        }
    }
}

bool NoteEventQueue::pop(Event* event) {
    Slot& slot = slots[head & mask];
    if (slot.sequence.load(std::memory_order_acquire) != head + 1) return false;
    *event = slot.event;
    slot.sequence.store(head + mask + 1, std::memory_order_release);
    ++head;
    return true;
}
