/*
 * Wraps a pthread mutex made recursive and priority-inheriting, and counts the threads that
 * actually block in Enter. TryEnterUnlessAwaited reads that count, so a thread that only tries
 * steps aside whenever another thread is blocked waiting.
 */
#include "mutex.h"

WDL_Mutex::WDL_Mutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Priority inheritance lifts a holder while a thread of higher priority waits for it.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

WDL_Mutex::~WDL_Mutex() {
    pthread_mutex_destroy(&mutex);
}

void WDL_Mutex::Enter() {
    // Re-entry by the owner succeeds here at once, so only a real block is counted in waiting.
    if (pthread_mutex_trylock(&mutex) == 0) return;
    waiting.fetch_add(1);
    pthread_mutex_lock(&mutex);
    waiting.fetch_sub(1);
}

void WDL_Mutex::Leave() {
    pthread_mutex_unlock(&mutex);
}

bool WDL_Mutex::TryEnter() {
    return pthread_mutex_trylock(&mutex) == 0;
}

bool WDL_Mutex::TryEnterUnlessAwaited() {
    if (waiting.load() > 0) return false;
    return pthread_mutex_trylock(&mutex) == 0;
}
