// Stand-in for the AudioToolbox event notification: a bounded lock-free log the host drains.
#include "AudioUnit.h"

#include <atomic>

namespace {

// A bounded queue of many producers and one consumer: each slot's sequence tells whose turn it is.
struct Slot {
    // Equals pos while the slot is free for the producer at pos, pos + 1 once that producer's
    // event is written, and pos + 4096 once drained, freeing it for the next lap.
    std::atomic<UInt32> sequence{0};
    AudioUnitEvent event{};
};

struct EventLog {
    // Slot i starts at sequence i, so producers on the first lap find their slots free.
    EventLog() {
        for (UInt32 i = 0; i < kAUEventLogCapacity; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }
    Slot slots[kAUEventLogCapacity];
    // tail is the next position a producer claims, and head is the next position the drain reads.
    // Both only grow, wrapping as 32-bit numbers.
    std::atomic<UInt32> head{0};
    std::atomic<UInt32> tail{0};
    std::atomic<UInt32> dropped{0};
    std::atomic<AUEventLogListener> listener{nullptr};
    std::atomic<void*> listenerData{nullptr};
};

EventLog& Log() {
    static EventLog log;
    return log;
}

bool Push(EventLog& log, const AudioUnitEvent& event) {
    UInt32 pos = log.tail.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = log.slots[pos % kAUEventLogCapacity];
        const UInt32 seq = slot.sequence.load(std::memory_order_acquire);
        // The signed difference survives the wrap: seq 0 against pos 4294967295 gives 1, not a
        // huge unsigned number.
        const int32_t diff = static_cast<int32_t>(seq - pos);
        if (diff == 0) {
            // On success this producer owns pos. On failure the exchange reloads pos with the
            // current tail, and the loop tries again.
            if (log.tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.event = event;
                // The release store publishes the event to the drain's acquire load before the
                // slot counts as ready.
                slot.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;
        } else {
            pos = log.tail.load(std::memory_order_relaxed);
        }
    }
}

} // namespace

OSStatus AUEventListenerNotify(AUEventListenerRef, void*, const AudioUnitEvent* event) {
    if (!event) return kAudio_ParamError;
    EventLog& log = Log();
    // A dropped event is only counted, and the listener below still sees it.
    if (!Push(log, *event)) log.dropped.fetch_add(1, std::memory_order_relaxed);
    if (AUEventLogListener listener = log.listener.load(std::memory_order_acquire))
        listener(log.listenerData.load(std::memory_order_acquire), event);
    return noErr;
}

void AUEventLogSetListener(AUEventLogListener listener, void* userData) {
    EventLog& log = Log();
    // The listener is cleared before the data changes and set after it, so a notify whose acquire
    // load sees the new listener also sees the new data.
    log.listener.store(nullptr, std::memory_order_release);
    log.listenerData.store(userData, std::memory_order_release);
    log.listener.store(listener, std::memory_order_release);
}

UInt32 AUEventLogDrain(AudioUnitEvent* out, UInt32 maxEvents) {
    EventLog& log = Log();
    UInt32 n = 0;
    UInt32 pos = log.head.load(std::memory_order_relaxed);
    while (n < maxEvents) {
        Slot& slot = log.slots[pos % kAUEventLogCapacity];
        // The slot is ready only when its sequence is pos + 1. Otherwise nothing has been written
        // there yet, or the producer is still writing, and draining stops.
        if (slot.sequence.load(std::memory_order_acquire) != pos + 1) break;
        if (out) out[n] = slot.event;
        ++n;
        // Marks the slot free for the producer that will claim pos + 4096.
        slot.sequence.store(pos + kAUEventLogCapacity, std::memory_order_release);
        log.head.store(++pos, std::memory_order_relaxed);
    }
    return n;
}

UInt32 AUEventLogDropped(void) {
    return Log().dropped.load(std::memory_order_relaxed);
}
