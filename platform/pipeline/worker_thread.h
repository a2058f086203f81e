// The worker threads themselves: how many the program may start, and how one is started (its
// signals, its own table of descriptors, its scheduling: worker_thread.cpp).
#pragma once

#include <optional>

namespace dos::detail {

// The processors this program may run on: those of its affinity mask (taskset, a container's
// cpuset), which may be far fewer than the machine has.
int processorsAllowed();

// How many worker threads the program may start in all: SIFTER_THREADS when set (a whole number
// from 0 to kThreadsAtMost); by default one per processor allowed besides the program's own, at
// most kDefaultThreads. More do not pay on a machine of 15 processors: with 8, 10 or 14 the
// shared-libraries tree, a 1 GiB file and the C headers were searched no faster (14 slower on the
// trees), within what other work on the machine moves the times, and took more processor time.
constexpr int kDefaultThreads = 6;
constexpr int kThreadsAtMost = 64;
// A SIFTER_THREADS value read: the number it gives, kThreadsByDefault when it is unset or empty
// (as for the other settings), nothing when it is no whole number from 0 to kThreadsAtMost (the
// program refuses it before it searches; workerThreadsFor then gives the default).
constexpr int kThreadsByDefault = -1;
std::optional<int> readThreadsSetting(const char* setting);
int workerThreadsFor(const char* setting, int processors);
int workerThreadsAllowed();

// Runs body(context) on a thread of its own, one of the program's worker threads: it takes none
// of the signals the program handles, which stay with the thread that reads keys and draws the
// screen. False when no thread can be made or the program has started as many as it may. A body
// that returns ends its thread.
bool startWorkerThread(void (*body)(void* context), void* context);

}  // namespace dos::detail
