// The worker threads themselves: how many the program may start, and how one is started (its
// signals, its own table of descriptors, its scheduling: worker_thread.cpp).
#pragma once

namespace dos::detail {

// The processors this program may run on: those of its affinity mask (taskset, a container's
// cpuset), which may be far fewer than the machine has.
int processorsAllowed();

// How many worker threads the program may start in all: SIFTER_THREADS when set (a whole number,
// at most 64); by default one per processor allowed besides the program's own, at most
// kDefaultThreads.
constexpr int kDefaultThreads = 6;
int workerThreadsFor(const char* setting, int processors);
int workerThreadsAllowed();

// Runs body(context) on a thread of its own, one of the program's worker threads: it takes none
// of the signals the program handles, which stay with the thread that reads keys and draws the
// screen. False when no thread can be made or the program has started as many as it may. A body
// that returns ends its thread.
bool startWorkerThread(void (*body)(void* context), void* context);

}  // namespace dos::detail
