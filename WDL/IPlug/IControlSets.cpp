/*
 * Grows and clears the block of kNSets bitmaps laid end to end: Reserve rounds n up to whole words
 * and doubles the count until it fits, so n = 130 from one word gives 4.
 */
#include "IControlSets.h"

void IControlSets::Reserve(int n) {
    const int words = (n + kBitsPerWord - 1) / kBitsPerWord;
    if (words <= mWords) return;
    // Doubling keeps a long run of attachments linear.
    int newWords = mWords > 0 ? mWords : 1;
    while (newWords < words)
        newWords *= 2;
    std::unique_ptr<std::atomic<uint64_t>[]> bits(
        new std::atomic<uint64_t>[static_cast<size_t>(kNSets * newWords)]);
    // Each set moves to offset s * newWords; added words start at zero.
    for (int s = 0; s < kNSets; ++s)
        for (int w = 0; w < newWords; ++w)
            bits[static_cast<size_t>(s * newWords + w)].store(
                w < mWords ? mBits[static_cast<size_t>(s * mWords + w)].load(std::memory_order_relaxed) : 0,
                std::memory_order_relaxed);
    mBits = std::move(bits);
    mWords = newWords;
}

void IControlSets::Clear() {
    for (int i = 0; i < kNSets * mWords; ++i)
        mBits[static_cast<size_t>(i)].store(0, std::memory_order_relaxed);
}
