// Stand-in for the WDL kit's mutex: a recursive mutex (owner thread plus count) and its scoped lock.
#pragma once

#include <pthread.h>

#include <atomic>

class WDL_Mutex {
public:
    WDL_Mutex();
    ~WDL_Mutex();
    WDL_Mutex(const WDL_Mutex&) = delete;
    WDL_Mutex& operator=(const WDL_Mutex&) = delete;

    // The owning thread may enter again; every Enter needs its Leave.
    void Enter();
    void Leave();
    // Enters when no other thread owns the mutex; false otherwise.
    bool TryEnter();
    // Enters when no other thread owns the mutex or waits in Enter for it; false otherwise. A
    // thread that only ever tries (the audio thread) thus never keeps a waiting thread out,
    // however closely its tries follow one another.
    bool TryEnterUnlessAwaited();

private:
    pthread_mutex_t mutex;
    // Threads blocked in Enter.
    std::atomic<int> waiting{0};
};

// Holds a mutex for its own lifetime; a null mutex does nothing.
class WDL_MutexLock {
public:
    explicit WDL_MutexLock(WDL_Mutex* m) : mutex(m) {
        if (mutex) mutex->Enter();
    }
    ~WDL_MutexLock() {
        if (mutex) mutex->Leave();
    }
    WDL_MutexLock(const WDL_MutexLock&) = delete;
    WDL_MutexLock& operator=(const WDL_MutexLock&) = delete;

private:
    WDL_Mutex* mutex;
};
