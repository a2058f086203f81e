// The program's own mutex and condition: glibc's adaptive mutex, looked at a while before a
// thread sleeps on it, and a condition whose timed waits count on the monotonic clock. Every
// hand-over between the program's threads takes it. With seven threads taking one lock for holds
// of a few hundred nanoseconds, a plain mutex made most unlocks a system call to wake a sleeper;
// where a processor is to spare, a thread that finds it held looks at it for the moment a wait
// looks before it sleeps (dos::lookBeforeSleeping), since glibc's own spin is shorter than a hold
// and the program's thread still slept on it, or woke a sleeper, hundreds of times in a tree.
#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <new>

#include "platform/dos.h"

namespace dos {

namespace {

pthread_mutex_t* mutexIn(unsigned char* held) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(held));
}

pthread_cond_t* conditionIn(unsigned char* waiting) {
    return std::launder(reinterpret_cast<pthread_cond_t*>(waiting));
}

}  // namespace

Lock::Lock() {
    static_assert(sizeof(held_) >= sizeof(pthread_mutex_t) && alignof(pthread_mutex_t) <= 16);
    pthread_mutexattr_t kind;
    pthread_mutexattr_init(&kind);
    pthread_mutexattr_settype(&kind, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(new (held_) pthread_mutex_t, &kind);
    pthread_mutexattr_destroy(&kind);
}

Lock::~Lock() {
    pthread_mutex_destroy(mutexIn(held_));
}

void Lock::lock() {
    pthread_mutex_t* mutex = mutexIn(held_);
    if (pthread_mutex_trylock(mutex) == 0) return;
    // The holder lets go within a microsecond or so; a thread that slept meanwhile costs it a
    // system call to wake (glibc's own spin is far shorter). Only where a processor is to spare,
    // and for the moment a wait looks before it sleeps; each look that finds it free takes it.
    auto take = [](const void* held) {
        return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(const_cast<void*>(held))) == 0;
    };
    if (spinningPays() && lookBeforeSleeping(take, mutex)) return;
    pthread_mutex_lock(mutex);
}

bool Lock::try_lock() {
    return pthread_mutex_trylock(mutexIn(held_)) == 0;
}

void Lock::unlock() {
    pthread_mutex_unlock(mutexIn(held_));
}

Change::Change() {
    static_assert(sizeof(waiting_) >= sizeof(pthread_cond_t) && alignof(pthread_cond_t) <= 16);
    pthread_condattr_t kind;
    pthread_condattr_init(&kind);
    pthread_condattr_setclock(&kind, CLOCK_MONOTONIC);
    pthread_cond_init(new (waiting_) pthread_cond_t, &kind);
    pthread_condattr_destroy(&kind);
}

Change::~Change() {
    pthread_cond_destroy(conditionIn(waiting_));
}

void Change::wait(std::unique_lock<Lock>& guard) {
    pthread_cond_wait(conditionIn(waiting_), mutexIn(guard.mutex()->held_));
}

bool Change::waitAtMost(std::unique_lock<Lock>& guard, std::chrono::nanoseconds most) {
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(most);
    until.tv_sec += static_cast<time_t>(seconds.count());
    until.tv_nsec += static_cast<long>((most - seconds).count());
    if (until.tv_nsec >= 1'000'000'000L) {
        ++until.tv_sec;
        until.tv_nsec -= 1'000'000'000L;
    }
    return pthread_cond_timedwait(conditionIn(waiting_), mutexIn(guard.mutex()->held_), &until) !=
           ETIMEDOUT;
}

void Change::notifyOne() {
    pthread_cond_signal(conditionIn(waiting_));
}

void Change::notifyAll() {
    pthread_cond_broadcast(conditionIn(waiting_));
}

}  // namespace dos
