/*
 * Checks FixedPool's contract for capacities 1, 3 and 64: every record is handed out once and
 * owned by the pool, take gives null once all are out, foreign or null pointers are refused, and a
 * record given back comes out next with its contents unchanged.
 */
#include "FixedPool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Record {
    int value = 0;
};

TEST(FixedPool, HandsOutEveryRecordOnceThenNullAndTakesBackOnlyItsOwn) {
    for (int capacity : {1, 3, 64}) {
        SCOPED_TRACE(capacity);
        FixedPool<Record> pool(capacity);
        std::set<Record*> out;
        for (int i = 0; i < capacity; ++i) {
            Record* r = pool.take();
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(pool.owns(r));
            out.insert(r);
        }
        EXPECT_EQ(out.size(), static_cast<size_t>(capacity));
        EXPECT_EQ(pool.take(), nullptr);
        EXPECT_EQ(pool.inUse(), capacity);

        // A record on the stack and a null pointer are both refused, and inUse stays at capacity.
        Record outside;
        EXPECT_FALSE(pool.give(&outside));
        EXPECT_FALSE(pool.give(nullptr));
        EXPECT_FALSE(pool.owns(&outside));
        EXPECT_EQ(pool.inUse(), capacity);

        // A record given back is the next one out, as it was left (take does not clear it).
        Record* back = *out.begin();
        back->value = 7;
        EXPECT_TRUE(pool.give(back));
        EXPECT_EQ(pool.inUse(), capacity - 1);
        Record* again = pool.take();
        EXPECT_EQ(again, back);
        EXPECT_EQ(again->value, 7);
    }
}

} // namespace
