// A fixed-capacity queue of small note events from any number of producing threads to one
// consumer: the producers never wait and never allocate; a full queue refuses the event.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class NoteEventQueue {
public:
    struct Event {
        int8_t kind = 0;
        int8_t keyArea = 0;
        int8_t step = 0;
        uint8_t key = 0;
    };

    // capacity is rounded up to a power of two.
    explicit NoteEventQueue(size_t capacity);
    NoteEventQueue(const NoteEventQueue&) = delete;
    NoteEventQueue& operator=(const NoteEventQueue&) = delete;

    // Any thread. False when the queue is full.
    bool push(const Event& event);
    // The one consuming thread. False when nothing is ready.
    bool pop(Event* event);

    size_t capacity() const { return mask + 1; }

private:
    struct Slot {
        std::atomic<size_t> sequence{0};
        Event event;
    };

    size_t mask;
    std::unique_ptr<Slot[]> slots;
    alignas(64) std::atomic<size_t> tail{0};
    alignas(64) size_t head = 0;
};
