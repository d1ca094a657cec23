// MIDI that arrived while another thread held the plug-in's mutex, kept in arrival order for the
// next block that gets the mutex. Any thread adds to it without a lock or an allocation; one
// thread at a time (the mutex's holder) takes out. The last quarter of its room takes only
// messages that end notes (note-offs, all-notes-off), so a full queue keeps note-offs before
// note-ons: a key held before the mutex was taken is still let go. What does not fit is dropped
// and counted.
#pragma once

#include "IPlugStructs.h"

#include <atomic>
#include <cstdint>

class HeldMidiQueue {
public:
    static constexpr int kCapacity = 1024; // a power of two; far more than a host sends in a block
    static constexpr int kEndingReserve = kCapacity / 4;

    HeldMidiQueue() {
        for (int i = 0; i < kCapacity; ++i)
            mCells[i].sequence.store(static_cast<uint64_t>(i), std::memory_order_relaxed);
    }
    HeldMidiQueue(const HeldMidiQueue&) = delete;
    HeldMidiQueue& operator=(const HeldMidiQueue&) = delete;

    // A note-off (or a note-on of velocity 0) or controller 123.
    static bool EndsNotes(const IMidiMsg& msg) {
        const int kind = msg.StatusMsg();
        return kind == IMidiMsg::kNoteOff || (kind == IMidiMsg::kNoteOn && msg.mData2 == 0) ||
               (kind == IMidiMsg::kControlChange && msg.mData1 == IMidiMsg::kAllNotesOff);
    }

    // Any thread: false, and counted, when the message found no room.
    bool Push(const IMidiMsg& msg) {
        const uint64_t room = EndsNotes(msg) ? kCapacity : kCapacity - kEndingReserve;
        uint64_t pos = mWrite.load(std::memory_order_relaxed);
        for (;;) {
            const uint64_t read = mRead.load(std::memory_order_acquire);
            if (pos < read) {
                pos = mWrite.load(std::memory_order_relaxed);
                continue;
            }
            if (pos - read >= room) break;
            Cell& cell = mCells[pos & kMask];
            const uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
            if (sequence == pos) {
                if (mWrite.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.msg = msg;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (sequence < pos) {
                // The cell's previous message is still being taken out: no room yet.
                break;
            } else {
                pos = mWrite.load(std::memory_order_relaxed);
            }
        }
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    // The taking thread: take(msg) for every message in the order they came. A message still
    // being added waits for the next call.
    template <class Take> int Drain(Take&& take) {
        int n = 0;
        uint64_t pos = mRead.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = mCells[pos & kMask];
            if (cell.sequence.load(std::memory_order_acquire) != pos + 1) break;
            const IMidiMsg msg = cell.msg;
            cell.sequence.store(pos + kCapacity, std::memory_order_release);
            mRead.store(++pos, std::memory_order_release);
            take(msg);
            ++n;
        }
        return n;
    }

    bool Empty() const {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }
    unsigned Dropped() const { return mDropped.load(std::memory_order_relaxed); }

private:
    static constexpr uint64_t kMask = kCapacity - 1;
    static_assert((kCapacity & (kCapacity - 1)) == 0, "the capacity is a power of two");

    struct Cell {
        std::atomic<uint64_t> sequence{0};
        IMidiMsg msg;
    };
    Cell mCells[kCapacity];
    std::atomic<uint64_t> mWrite{0};
    std::atomic<uint64_t> mRead{0};
    std::atomic<unsigned> mDropped{0};
};
