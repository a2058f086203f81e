// The pool: the worker threads, the one lock every meeting of the threads takes, what the workers
// do in turn (side jobs, groups let go of, groups of the window), and the program's waits for them.
//
// One pool for all the program's work beside it: as many threads as the program may start
// (worker_thread.h: SIFTER_THREADS, by default from the processors its affinity mask allows),
// started when first needed (one for a side job, all of them once anything is read ahead: idle
// threads that look for work cost the busy ones). A worker makes the groups let go of as new
// first (recycler.h), then takes a side job (dos::postWork, dos::postWorkToAll: the stretches of a
// large window, engine/stretch_search.cpp, which every worker shares), then the first group of the
// window no worker has begun (Window::next), which it works on without the lock (work.h), and
// with none left helps with a group another worker is on (Window::toHelp): a group of large
// files held its one worker long after the program's thread came to it, which then opened and
// scanned the rest itself. On two
// processors the one thread does both. The workers run under SCHED_BATCH (worker_thread.cpp): one
// that wakes never takes the processor from the thread running on it.
//
// The waits: a thread waits for another with dos::awaitReady, which looks a moment before it
// sleeps only where a processor is to spare (dos::spinningPays), under dos::Lock (lock.cpp).
// Where none is (two processors, or as many threads as processors), the program's thread, about
// to wait for a worker, takes up the first group no worker has begun and works on it as a worker
// would (runGroup) until what it waits for is ready: on two processors the one worker lists and
// reads more than the program's thread takes, and it slept through two thirds of a tree before.
// A worker that fails (short of memory) gives its group back (Group::passWork) and stops; the
// program does what that group held itself, and the other workers go on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/dos.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/policy.h"
#include "platform/pipeline/recycler.h"
#include "platform/pipeline/window.h"
#include "platform/pipeline/work.h"

namespace dos::detail {

class Pool {
  public:
    Pool(Window& window, Recycler& recycler, ReadAheadPolicy& policy)
        : window_(window), recycler_(recycler), policy_(&policy) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Every meeting of the threads: the window, the recycler's hand-overs, the counts below.
    Lock lock;

    // The program's thread, the lock not held.
    // At least `wanted` worker threads, as far as the program may start them; whether there is one.
    bool haveThreads(int wanted);
    int workers() const { return workers_; }
    // Has job run on up to `copies` workers, each once, before any group (dos::postWork,
    // dos::postWorkToAll); as many are started as may be.
    bool post(void (*job)(), int copies);
    // Wakes so many idle workers, once the lock is let go.
    void wake(std::size_t workers);
    // No group is begun any more; waits until no worker works (half a second at most).
    void stop();
    // Takes work again after a stop, with no side job posted (for tests).
    void resume();
    // The look for the files read from now on, and its number.
    std::uint64_t install(std::shared_ptr<const FileLook> look);
    std::uint64_t installedLook() const { return look_.number; }
    const ReadAheadPolicy& policy() const { return *policy_; }
    void setPolicy(ReadAheadPolicy& policy);

    // The lock held.
    // Whether a worker may still take up the groups queued: not every one has failed.
    bool workersLeft() const { return lost_.load() < workers_; }
    int idle() const { return idle_; }
    // Wakes every idle worker to look for groups again.
    void nudge() {
        window_.nudge();
        work_.notifyAll();
    }
    // Waits until ready() holds, which a worker makes so. A worker on a group is usually done
    // within microseconds; where no processor is to spare, the program's thread works on queued
    // groups itself meanwhile.
    template <typename Ready>
    void await(std::unique_lock<Lock>& guard, Ready ready) {
        while (!ready() && programHelps()) {
            const GroupPointer group = nextGroup();
            if (!group || !runGroup(group, guard)) break;
        }
        awaitReady(guard, done_, &programWaits_, ready);
    }

  private:
    static void serve(void* pool);  // a worker's life
    // The first group within the workers' reach that none has begun, unless the program ends.
    GroupPointer nextGroup() const { return stopped_ ? nullptr : window_.next(); }
    bool programHelps() const;
    bool runGroup(const GroupPointer& group, std::unique_lock<Lock>& guard);
    // Whether a worker may help another with its group: not where archives are searched inside,
    // whose walks (libarchive's) set the time zone each time, which glibc guards with a lock of its
    // own that the race detector cannot see: two walks of one group's archives at once looked like
    // a race.
    bool mayHelp() const { return !look_.look || !look_.look->asksForArchives(); }
    // Helps a worker with a group it is on (Window::toHelp), as runGroup does.
    bool helpGroup(const GroupPointer& group, std::unique_lock<Lock>& guard);
    void workOn(const GroupPointer& group, std::unique_lock<Lock>& guard, const InstalledLook& look,
                ReadAheadPolicy& policy);

    Window& window_;
    Recycler& recycler_;
    Change work_;  // a worker waits on it for groups or a side job
    Change done_;  // the program's thread waits on it for a worker
    // The lock held.
    int programWaits_ = 0;         // the program's thread asleep on done (0 or 1)
    int idle_ = 0;                 // workers waiting for a group
    int working_ = 0;              // workers on a group or a side job
    void (*sideJob_)() = nullptr;  // posted, not yet begun by as many as it was posted to
    int sideCopies_ = 0;           // the workers that may still begin it
    bool stopped_ = false;         // the program ends: no group is begun any more
    InstalledLook look_;           // for the files read from now on
    ReadAheadPolicy* policy_;
    // The program's thread only.
    std::uint64_t looksInstalled_ = 0;
    int workers_ = 0;
    bool threadsExhausted_ = false;  // no more threads can be started
    // Workers that failed (short of memory) and stopped; changed under the lock, looked at without
    // it too, by a program about to wait.
    std::atomic<int> lost_ = 0;
};

}  // namespace dos::detail
