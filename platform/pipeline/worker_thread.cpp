// Worker threads for work on bytes in memory: how many, and how each is started. Their number is
// SIFTER_THREADS when set, by default one for each processor the affinity mask allows besides the
// program's own, at most kDefaultThreads (workerThreadsFor); the pool starts them when first
// needed (pool.h). The program's signal handlers expect the thread that waits for keys: Ctrl+C,
// Ctrl+Z and a resize must interrupt its poll(2), and their handlers give the terminal back as
// that thread's. So a worker blocks them all; faults stay its own, since a blocked fault kills the
// program (the mapped windows' guard must see the worker's SIGBUS).
#include "platform/pipeline/worker_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/dos.h"

namespace dos {

namespace {

// ThreadSanitizer follows descriptors by their numbers across the whole process: in tables of
// their own, two threads' unrelated descriptors of one number would look like one shared without
// care.
#if defined(__SANITIZE_THREAD__)
constexpr bool kOwnDescriptorTable = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kOwnDescriptorTable = false;
#else
constexpr bool kOwnDescriptorTable = true;
#endif
#else
constexpr bool kOwnDescriptorTable = true;
#endif

// A worker takes a table of descriptors of its own: the kernel guards a table with one lock,
// which threads that open and close small files one after another keep each other (and the
// program's thread) waiting on (four threads opening, reading and closing the 60,000 files of the
// big tree: 83 ms in one table, 60-75 ms in their own; fourteen threads: 63 ms against 29 ms).
// Nothing a worker opens leaves it (it hands on bytes, never a
// descriptor), so the program's thread never needs one of its numbers. The copy of the table the
// thread began with is closed at once but for the standard streams. Where the host refuses (a
// sandbox that forbids unshare), the worker shares the table, under the same rule.
void takeOwnDescriptorTable() {
    if (kOwnDescriptorTable && unshare(CLONE_FILES) == 0) close_range(3, ~0U, 0);
}

// A worker never takes the processor from another thread when it wakes (SCHED_BATCH): the
// program's thread, which orders and shows everything, is the one the user waits for, and a
// worker woken onto its processor kept it for the whole group it took up, and the program stood
// still meanwhile (a dozen to ninety times a run when started from a shell that waits for it).
// Where the host refuses, the worker is scheduled as any thread.
void leaveTheProcessorToTheProgram() {
    const sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

}  // namespace

namespace detail {

int processorsAllowed() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(1, CPU_COUNT(&mask));
    // A mask wider than cpu_set_t holds (over 1024 processors): the machine's count will do.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int workerThreadsFor(const char* setting, int processors) {
    if (setting != nullptr && *setting != '\0') {
        char* end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (*end == '\0' && n >= 0) return static_cast<int>(std::min(n, 64L));
    }
    return std::clamp(processors - 1, 0, kDefaultThreads);
}

int workerThreadsAllowed() {
    static const int allowed = workerThreadsFor(std::getenv("SIFTER_THREADS"), processorsAllowed());
    return allowed;
}

bool startWorkerThread(void (*body)(void* context), void* context) {
    static int running = 0;
    if (running >= workerThreadsAllowed()) return false;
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
        std::thread([body, context] {
            takeOwnDescriptorTable();
            leaveTheProcessorToTheProgram();
            try {
                body(context);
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

}  // namespace detail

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
