// The pool: worker threads, their turns and the program's waits for them.
#include "platform/pipeline/pool.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pipeline/worker_thread.h"

namespace dos::detail {

bool Pool::haveThreads(int wanted) {
    // One pool for all the program's work beside it: the files read ahead and the stretches of
    // the scan's windows (side jobs) share every thread the program may start.
    wanted = std::min(wanted, workerThreadsAllowed());
    while (workers_ < wanted && !threadsExhausted_) {
        if (startWorkerThread(serve, this)) {
            ++workers_;
        } else {
            threadsExhausted_ = true;
        }
    }
    return workers_ > 0;
}

bool Pool::post(void (*job)(), int copies) {
    if (!haveThreads(copies) || !workersLeft()) return false;
    copies = std::min(copies, workers_);
    {
        std::lock_guard<Lock> guard(lock);
        if (stopped_) return false;
        sideJob_ = job;
        sideCopies_ = copies;
        window_.nudge();
    }
    wake(static_cast<std::size_t>(copies));
    return true;
}

void Pool::wake(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) work_.notifyOne();
}

void Pool::stop() {
    std::unique_lock<Lock> guard(lock);
    stopped_ = true;
    // A worker held up by the host (a file on a mount that does not answer) must not keep the
    // program from ending: it is inside a system call, touching nothing that goes.
    done_.waitAtMost(guard, std::chrono::milliseconds(500), [&] { return working_ == 0; });
}

void Pool::resume() {
    std::lock_guard<Lock> guard(lock);
    stopped_ = false;
    sideJob_ = nullptr;
    sideCopies_ = 0;
}

std::uint64_t Pool::install(std::shared_ptr<const FileLook> look) {
    std::lock_guard<Lock> guard(lock);
    look_ = {std::move(look), ++looksInstalled_};
    return look_.number;
}

void Pool::setPolicy(ReadAheadPolicy& policy) {
    std::lock_guard<Lock> guard(lock);
    policy_ = &policy;
}

// Only where no processor is to spare for a look before sleeping. There (two processors: one
// worker) the workers list and read more than the program's thread takes, which would otherwise
// sleep through most of a tree; on more, it is the busier one, and its waits are short.
bool Pool::programHelps() const {
    return !spinningPays() && policy_->programTakesOver() && workersLeft();
}

// A worker's work on a group it has taken up: its directory listed, its files opened and read.
// Called and left with the lock not held (an exception may leave it held).
void Pool::workOn(const GroupPointer& group, std::unique_lock<Lock>& guard,
                  const InstalledLook& look, ReadAheadPolicy& policy) {
    policy.takingUp();
    if (!group->names.empty()) joinNames(*group);
    if (group->lists()) {
        std::vector<GroupPointer> more;
        std::vector<File> files = listDirectory(*group, more);
        guard.lock();
        // The program looks for its files among them from now on.
        if (group->kind == Group::Kind::Listing) group->files = std::move(files);
        group->listed = true;
        const std::size_t wakes = window_.insertBehind(group, more, idle_);
        // The program may be waiting to read the directory itself.
        const bool waiting = programWaits_ > 0;
        guard.unlock();
        if (waiting) done_.notifyAll();
        wake(wakes);
    }
    openFiles(*group, look, window_.bytesHeld());
}

// Works on a group taken up, as a worker does (the program's thread too, while it waits); the
// lock is held on entry and on return. False when the work failed: short of memory, most likely.
// What the group holds then goes back, and the program does its files and its directory itself,
// as for any a worker could not do.
bool Pool::runGroup(const GroupPointer& group, std::unique_lock<Lock>& guard) {
    group->stage = Group::Stage::Working;
    ++group->workersOn;
    ++working_;
    const InstalledLook look = look_;
    ReadAheadPolicy& policy = *policy_;
    // More queued behind it and nobody awake to take it up: the next worker is woken here.
    const bool wakeNext = idle_ > 0 && nextGroup() != nullptr;
    guard.unlock();
    if (wakeNext) work_.notifyOne();
    bool failed = false;
    try {
        workOn(group, guard, look, policy);
    } catch (...) {
        failed = true;
    }
    if (!guard.owns_lock()) guard.lock();
    if (failed) group->passWork();
    if (--group->workersOn == 0) group->stage = Group::Stage::Done;
    --working_;
    return !failed;
}

bool Pool::helpGroup(const GroupPointer& group, std::unique_lock<Lock>& guard) {
    ++group->workersOn;
    ++working_;
    const InstalledLook look = look_;
    guard.unlock();
    Reservation reserved(window_.bytesHeld());
    bool failed = false;
    try {
        helpOpenFiles(*group, look, reserved);
    } catch (...) {
        failed = true;
    }
    guard.lock();
    try {
        group->helped.push_back(std::move(reserved));
    } catch (...) {
        // No room to keep the share in: it is given back now, the bytes still held.
    }
    if (failed) group->passWork();
    if (--group->workersOn == 0) group->stage = Group::Stage::Done;
    --working_;
    return !failed;
}

void Pool::serve(void* pool) {
    Pool& p = *static_cast<Pool*>(pool);
    std::unique_lock<Lock> guard(p.lock);
    Recycler::Hands hands;
    for (;;) {
        if (p.recycler_.released()) p.recycler_.remake(guard, hands);
        if (p.sideJob_ != nullptr && !p.stopped_) {
            // The program's thread may be about to wait for it: before any group.
            void (*job)() = p.sideJob_;
            if (--p.sideCopies_ <= 0) p.sideJob_ = nullptr;
            ++p.working_;
            guard.unlock();
            job();
            guard.lock();
            --p.working_;
            if (p.stopped_) {
                guard.unlock();
                p.done_.notifyAll();
                guard.lock();
            }
            continue;
        }
        GroupPointer group = p.nextGroup();
        if (!group && !p.stopped_ && p.mayHelp()) {
            // Nothing to take up: the files of a group another worker is on, which the program's
            // thread would otherwise come to first and open itself.
            if (const GroupPointer busy = p.window_.toHelp()) {
                const bool failed = !p.helpGroup(busy, guard);
                if (failed) ++p.lost_;
                if (p.programWaits_ > 0 || p.stopped_ || failed) {
                    guard.unlock();
                    p.done_.notifyAll();
                    if (failed) return;
                    guard.lock();
                }
                continue;
            }
        }
        if (!group) {
            // Until more is offered, which is often within microseconds.
            const unsigned seen = p.window_.offers();
            awaitReady(guard, p.work_, &p.idle_, [&] { return p.window_.offers() != seen; });
            continue;
        }
        const bool failed = !p.runGroup(group, guard);
        if (failed) ++p.lost_;
        if (p.programWaits_ > 0 || p.stopped_ || failed) {
            guard.unlock();
            p.done_.notifyAll();
            if (failed) return;  // this worker takes no more
            guard.lock();
        }
    }
}

}  // namespace dos::detail
