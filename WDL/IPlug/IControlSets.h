// The editor's small sets of controls, so that a redraw tick and a mouse move visit the few
// controls that matter instead of all of them: the controls that may be visible, those that may
// have a redraw pending, those parked while hidden with one pending, and those whose dirtiness
// is their own. Each set is a bitmap indexed by control position.
//
// Every set but the last is a superset: a bit may stay set after the reason is gone (the editor
// thread prunes it), but a control that needs visiting always has its bit. Other threads only
// ever set bits, right after storing the flag that needs it, with release order; the editor
// clears a bit with acquire-release order and then reads the flags again, setting the bit back
// when they still need it. So a flag stored at the same time is never lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class IControlSets {
public:
    enum ESet { kVisible = 0, kPending, kParked, kOwnDirtiness, kNSets };

    IControlSets() = default;
    IControlSets(const IControlSets&) = delete;
    IControlSets& operator=(const IControlSets&) = delete;

    // Editor thread, before other threads see the controls: room for n controls, all bits kept.
    void Reserve(int n);
    // Editor thread, before other threads see the controls: every bit cleared.
    void Clear();
    int Capacity() const { return mWords * kBitsPerWord; }
    // The memory of all the sets (for measuring the walk with cold caches).
    const void* Data() const { return mBits.get(); }
    size_t DataBytes() const { return sizeof(std::atomic<uint64_t>) * static_cast<size_t>(kNSets * mWords); }

    // Any thread; no lock, no allocation.
    void Mark(ESet set, int idx) {
        if (idx < 0 || idx >= Capacity()) return;
        word(set, idx).fetch_or(bit(idx), std::memory_order_release);
    }
    void Unmark(ESet set, int idx) {
        if (idx < 0 || idx >= Capacity()) return;
        word(set, idx).fetch_and(~bit(idx), std::memory_order_acq_rel);
    }
    bool Has(ESet set, int idx) const {
        if (idx < 0 || idx >= Capacity()) return false;
        return (mBits[static_cast<size_t>(set * mWords + idx / kBitsPerWord)].load(
                    std::memory_order_acquire) &
                bit(idx)) != 0;
    }

    // Calls f(idx) for every index from first on that is in at least one set of the mask
    // (bit s of the mask chooses set s), in ascending order. The sets are read word by word as
    // the walk goes, so bits set behind the walk wait for the next one.
    template <class F> void ForEachAscending(unsigned mask, int first, F&& f) const {
        if (first < 0) first = 0;
        for (int w = first / kBitsPerWord; w < mWords; ++w) {
            uint64_t bits = words(mask, w);
            if (w == first / kBitsPerWord) bits &= ~uint64_t{0} << (first % kBitsPerWord);
            while (bits) {
                const int b = __builtin_ctzll(bits);
                bits &= bits - 1;
                f(w * kBitsPerWord + b);
            }
        }
    }
    // The same from the last index down; f returns true to stop the walk.
    template <class F> void ForEachDescending(unsigned mask, F&& f) const {
        for (int w = mWords - 1; w >= 0; --w) {
            uint64_t bits = words(mask, w);
            while (bits) {
                const int b = 63 - __builtin_clzll(bits);
                bits &= ~(uint64_t{1} << b);
                if (f(w * kBitsPerWord + b)) return;
            }
        }
    }

    static constexpr unsigned Of(ESet set) { return 1u << set; }

private:
    static constexpr int kBitsPerWord = 64;

    static uint64_t bit(int idx) { return uint64_t{1} << (idx % kBitsPerWord); }
    std::atomic<uint64_t>& word(ESet set, int idx) const {
        return mBits[static_cast<size_t>(set * mWords + idx / kBitsPerWord)];
    }
    uint64_t words(unsigned mask, int w) const {
        uint64_t bits = 0;
        for (int s = 0; s < kNSets; ++s)
            if (mask & (1u << s))
                bits |= mBits[static_cast<size_t>(s * mWords + w)].load(std::memory_order_acquire);
        return bits;
    }

    // kNSets bitmaps of mWords words each, one after the other.
    std::unique_ptr<std::atomic<uint64_t>[]> mBits;
    int mWords = 0;
};
