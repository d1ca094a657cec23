#include "mutex.h"

WDL_Mutex::WDL_Mutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // The audio thread waits on this mutex: priority inheritance lifts the holder while it does.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

WDL_Mutex::~WDL_Mutex() {
    pthread_mutex_destroy(&mutex);
}

void WDL_Mutex::Enter() {
    pthread_mutex_lock(&mutex);
}

void WDL_Mutex::Leave() {
    pthread_mutex_unlock(&mutex);
}

bool WDL_Mutex::TryEnter() {
    return pthread_mutex_trylock(&mutex) == 0;
}
