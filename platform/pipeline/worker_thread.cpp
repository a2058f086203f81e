// Worker threads for work on bytes in memory. The program's signal handlers expect the thread that
// waits for keys: Ctrl+C, Ctrl+Z and a resize must interrupt its poll(2), and their handlers give
// the terminal back as that thread's. So a worker blocks them all; faults stay its own, since a
// blocked fault kills the program (the mapped windows' guard must see the worker's SIGBUS).
#include <pthread.h>
#include <signal.h>

#include <thread>

#include "platform/dos.h"
#include "platform/pipeline/read_ahead.h"

namespace dos {

bool startWorkerThread(void (*body)()) {
    static int running = 0;
    if (running >= detail::workerThreadsAllowed()) return false;
    sigset_t blocked;
    sigset_t before;
    sigfillset(&blocked);
    for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
        sigdelset(&blocked, fault);
    // The new thread inherits the mask of the thread that makes it; a signal that comes meanwhile
    // waits until the mask is put back.
    if (pthread_sigmask(SIG_BLOCK, &blocked, &before) != 0) return false;
    bool started = true;
    try {
        // Detached: it waits for work until the program ends, on state that is never destroyed.
        // A body hands its own work back when it fails; nothing it throws ends the program.
        std::thread([body] {
            try {
                body();
            } catch (...) {
            }
        }).detach();
        ++running;
    } catch (...) {
        // No thread (std::system_error), or no memory for one (std::bad_alloc).
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

bool lookBeforeSleeping(bool (*ready)(const void* context), const void* context) {
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    do {
        for (int i = 0; i < 64; ++i) {
            if (ready(context)) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
    } while (std::chrono::steady_clock::now() < until);
    return ready(context);
}

bool spinningPays() {
    static const bool pays = detail::processorsAllowed() > detail::workerThreadsAllowed() + 1;
    return pays;
}

}  // namespace dos
