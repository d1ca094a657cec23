/*
 * Checks WDL's pointer list, heap buffers, string and mutex at their edges: indexes out of range,
 * deletion of owned items only when asked, capacity growth and shrinking, length-bounded string
 * copies, and a recursive lock held across threads. Counted counts destructions through a shared
 * int, so a test can tell exactly which items a list deleted.
 */
#include "heapbuf.h"
#include "mutex.h"
#include "ptrlist.h"
#include "wdlstring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each destruction increments *deaths; the pointer must outlive the object.
struct Counted {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};

TEST(PtrList, KeepsOrderAndAnswersNullOutsideTheList) {
    WDL_PtrList<int> list;
    int a = 1, b = 2, c = 3;
    list.Add(&a);
    list.Add(&c);
    list.Insert(1, &b);
    // An index past the end appends, so the list becomes a, b, c, a.
    list.Insert(99, &a);
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list.Get(0), &a);
    EXPECT_EQ(list.Get(1), &b);
    EXPECT_EQ(list.Get(2), &c);
    EXPECT_EQ(list.GetLast(), &a);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Find(&c), 2);
    list.Delete(0);
    EXPECT_EQ(list.Find(&c), 1);
    // Set outside the list returns false and changes nothing; Delete(42) below is also ignored, so
    // the size stays 3.
    EXPECT_FALSE(list.Set(7, &a));
    list.Delete(42);
    EXPECT_EQ(list.GetSize(), 3);
}

TEST(PtrList, DeletesItemsOnlyWhenAsked) {
    int deaths = 0;
    {
        WDL_PtrList<Counted> list;
        Counted kept(&deaths);
        list.Add(&kept);
        // kept lives on the stack and must never be deleted by the list; Delete(1, true) destroys
        // the first heap item.
        list.Add(new Counted(&deaths));
        list.Add(new Counted(&deaths));
        list.Delete(1, true);
        EXPECT_EQ(deaths, 1);
        // After that deletion, index 1 holds the second heap item.
        EXPECT_TRUE(list.DeletePtr(list.Get(1), true));
        EXPECT_EQ(deaths, 2);
        // Without true, Empty only drops the pointers, so deaths stays 2.
        list.Empty();
        EXPECT_EQ(list.GetSize(), 0);
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 3); // only the stack item, at its own end of scope

    deaths = 0;
    WDL_PtrList<Counted> owned;
    for (int i = 0; i < 5; ++i)
        owned.Add(new Counted(&deaths));
    owned.Empty(true);
    EXPECT_EQ(deaths, 5);
}

TEST(HeapBuf, ResizeKeepsContentsAndMemoryWhenNotShrunk) {
    // Capacity grows in steps of 16 here: 10 bytes give 16, then 40 give 48. Nothing is allocated
    // before the first Resize.
    WDL_HeapBuf buf(16);
    EXPECT_EQ(buf.Get(), nullptr);
    char* bytes = static_cast<char*>(buf.Resize(10));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 10; ++i)
        bytes[i] = static_cast<char>(i);
    EXPECT_EQ(buf.GetCapacity(), 16);
    bytes = static_cast<char*>(buf.Resize(40));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(buf.GetCapacity(), 48);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], i);
    // Shrinking with false keeps the memory, so the capacity stays 48.
    buf.Resize(1, false);
    EXPECT_EQ(buf.GetSize(), 1);
    EXPECT_EQ(buf.GetCapacity(), 48);
    // A negative size yields null and leaves the size at 0.
    EXPECT_EQ(buf.Resize(-5), nullptr);
    EXPECT_EQ(buf.GetSize(), 0);

    WDL_HeapBuf copy(buf);
    EXPECT_EQ(copy.GetSize(), 0);
}

TEST(TypedBuf, AddResizeAndDelete) {
    WDL_TypedBuf<int> buf;
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(buf.Add(i), nullptr);
    ASSERT_EQ(buf.GetSize(), 1000);
    EXPECT_EQ(buf.Get()[999], 999);
    buf.Delete(0);
    buf.Delete(-1);
    buf.Delete(5000);
    ASSERT_EQ(buf.GetSize(), 999);
    EXPECT_EQ(buf.Get()[0], 1);
    EXPECT_EQ(buf.Get()[998], 999);
    buf.Resize(2);
    EXPECT_EQ(buf.GetSize(), 2);
    EXPECT_EQ(buf.Get()[1], 2);
    // A request for 0x7fffffff ints fails with null and leaves the size at 2.
    EXPECT_EQ(buf.Resize(0x7fffffff), nullptr);
    EXPECT_EQ(buf.GetSize(), 2);
}

TEST(WDLString, SetAppendFormatAndBounds) {
    WDL_String s;
    EXPECT_STREQ(s.Get(), "");
    s.Set(nullptr);
    EXPECT_STREQ(s.Get(), "");
    // The limit of 31 keeps only the first 31 characters.
    s.Set("Chord memory apply chord selection", 31);
    EXPECT_STREQ(s.Get(), "Chord memory apply chord select");
    s.Set("Rate");
    s.AppendFormatted(32, " T%d P%d", 2, 4);
    EXPECT_STREQ(s.Get(), "Rate T2 P4");
    s.SetFormatted(3, "%s", "abcdef");
    EXPECT_STREQ(s.Get(), "abc");
    s.Insert("X", 1);
    EXPECT_STREQ(s.Get(), "aXbc");
    s.DeleteSub(1, 2);
    EXPECT_STREQ(s.Get(), "ac");
    // A start past the length (10 in "ac") deletes nothing.
    s.DeleteSub(10, 2);
    // Growing with SetLen pads with spaces.
    s.SetLen(4);
    EXPECT_STREQ(s.Get(), "ac  ");
    s.SetLen(1);
    EXPECT_STREQ(s.Get(), "a");
    s.Append("bcd", 2);
    EXPECT_EQ(s.GetLength(), 3);
}

TEST(WDLString, BoundedSetReadsNoFurtherThanItsLimit) {
    // Exactly four bytes and no terminator: AddressSanitizer reports any read past them.
    auto* raw = new char[4]{'a', 'b', 'c', 'd'};
    WDL_String s;
    s.Set(raw, 4);
    EXPECT_STREQ(s.Get(), "abcd");
    s.Set(raw, 2);
    EXPECT_STREQ(s.Get(), "ab");
    s.Append(raw, 4);
    EXPECT_STREQ(s.Get(), "ababcd");
    raw[1] = '\0';
    // The NUL at raw[1] ends the copy before the limit of 4, leaving "a".
    s.Set(raw, 4);
    EXPECT_STREQ(s.Get(), "a");
    delete[] raw;
}

TEST(Mutex, OwnerReentersAndOthersWaitUntilTheLastLeave) {
    WDL_Mutex mutex;
    mutex.Enter();
    // The owning thread enters again without blocking; each Enter needs its own Leave.
    mutex.Enter();
    auto otherThreadCanEnter = [&] {
        bool entered = false;
        std::thread other([&] {
            // If another thread does get in, it leaves at once so that the mutex's count is not
            // disturbed.
            entered = mutex.TryEnter();
            if (entered) mutex.Leave();
        });
        other.join();
        return entered;
    };
    EXPECT_FALSE(otherThreadCanEnter());
    mutex.Leave();
    // One Leave out of two still holds the mutex.
    EXPECT_FALSE(otherThreadCanEnter());
    mutex.Leave();
    EXPECT_TRUE(otherThreadCanEnter());
}

TEST(Mutex, ScopedLockSerialisesThreads) {
    WDL_Mutex mutex;
    int counter = 0;
    std::atomic<bool> go{false};
    auto work = [&] {
        // Both threads spin until go, so their loops start together and contend for the mutex.
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 10000; ++i) {
            WDL_MutexLock outer(&mutex);
            // The nested lock re-enters through the scoped class. counter is a plain int, so it
            // reaches 20000 only if no two increments overlap.
            WDL_MutexLock inner(&mutex);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
    // A lock on a null mutex must do nothing when it is built and when it goes out of scope.
    WDL_MutexLock none(nullptr);
}

} // namespace
