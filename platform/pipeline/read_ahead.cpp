// Reading ahead: the next files the program expects to open, opened and read on worker threads.
// The program's thread decides everything it shows: a file is taken only by an open of the same
// host path; whatever a worker met besides an ordinary file read whole is left to the open
// itself, which then meets it as it would have without reading ahead. A pattern expected is
// listed by a worker too, so the files of the next directories are ready before the program has
// searched them.
//
// This is the façade: one ReadAhead, made at the program's start and never destroyed (workers wait
// on it until the end), owns the stages and hands each the others it meets by reference:
//
//   hints ──▶ Planner ──▶ Window ──▶ Pool: work.h on each group ──▶ Takes ──▶ files/
//            (program's    (lock)     (workers; the program's        (program's
//             thread)                  thread where none is spare)     thread)
//
// with Freshness (what may still be taken), the Recycler (groups let go of), the OpenFilesBudget
// and the ReadAheadPolicy (what a test wants otherwise) beside them. The files reach it only
// through files/handed_ahead.h, which it installs; dos.h's read-ahead functions and those of
// read_ahead.h are the rest of its face.
//
// What is dropped, and when: the groups of an earlier epoch at the next take, or at once at a
// key wait or a shortage of memory (restartReadAhead: the program may wait long, or need the
// memory); the groups expected before the one taken (takes.h), and those no longer expected in
// the same order (expect); a companion run in-process reads ahead for itself and leaves the
// caller's as it was (ReadAheadAside), valid unless the epoch moved meanwhile; at the end the
// workers are stopped (stopReadAhead).
#include "platform/pipeline/read_ahead.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/files/directory_cache.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/streams.h"
#include "platform/pipeline/budget.h"
#include "platform/pipeline/freshness.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/planner.h"
#include "platform/pipeline/policy.h"
#include "platform/pipeline/pool.h"
#include "platform/pipeline/recycler.h"
#include "platform/pipeline/takes.h"
#include "platform/pipeline/window.h"

namespace dos::detail {

namespace {

class ReadAhead final : public HandedAhead, public Refill {
  public:
    ReadAhead()
        : pool(window, recycler, programs), takes(pool, window, recycler, freshness, *this) {}

    // What the files take (files/handed_ahead.h).
    std::uint64_t installedLook() override { return pool.installedLook(); }
    std::optional<OpenedAhead> takeOpened(const std::string& hostPath) override {
        return takes.takeOpened(hostPath);
    }
    std::optional<struct stat> statOpened(const std::string& hostPath) override {
        return takes.statOpened(hostPath);
    }
    std::optional<struct stat> statListed(const std::string& directory) override {
        return takes.statListed(directory);
    }
    std::string expectedHost(const Bytes& path) override { return takes.expectedHost(path); }
    std::optional<ListedAhead> takeListed(const std::string& directory) override {
        return takes.takeListed(directory, planner.tree());
    }
    void passedBy() override { takes.notePassedBy(); }
    void writtenFile(const struct stat& info) override {
        // What was done ahead before goes at the next take.
        freshness.noteWritten(info);
    }

    // Hands out expected entries while the workers' reach has room; the lock is not held.
    void topUp() override;
    // Lets go of everything handed out and expected; the bytes the streams hold from it go too.
    void forget();
    void expect(std::vector<Bytes> paths, bool listOnly);
    void expectTree(const Bytes& pattern);

    Window window;
    Recycler recycler;
    Freshness freshness;
    Planner planner;
    OpenFilesBudget budget;
    ReadAheadPolicy programs;  // the programs' own policy
    Pool pool;
    Takes takes;

  private:
    bool haveWorkers();
};

ReadAhead& readAhead() {
    static ReadAhead* r = new ReadAhead;  // never destroyed: workers wait on it until the end
    return *r;
}

bool ReadAhead::haveWorkers() {
    // All the threads the program may start once it reads ahead: one for side jobs alone, since
    // idle threads that look for work cost the busy ones.
    return budget.enough() && pool.haveThreads(workerThreadsAllowed());
}

void ReadAhead::topUp() {
    if (!planner.pending()) return;
    std::unique_lock<Lock> guard(pool.lock);
    if (!window.roomAhead()) return;
    // Every worker failed: the program does all itself, as without workers.
    if (pool.workers() > 0 && !pool.workersLeft()) return;
    const std::size_t room = window.room();
    recycler.takeReusable(room);
    guard.unlock();
    if (!haveWorkers()) return;
    const std::vector<GroupPointer> fresh = planner.plan(room, recycler);
    if (fresh.empty()) return;
    for (const GroupPointer& group : fresh) {
        group->epoch = freshness.epoch();
        group->spare = pool.workers() > 1;
    }
    guard.lock();
    const std::size_t wakes = window.append(fresh, pool.idle());
    guard.unlock();
    pool.wake(wakes);
}

void ReadAhead::forget() {
    dropBytesAhead();
    planner.clear();
    takes.forget();
    recycler.forgetRetiring();
    std::vector<GroupPointer> released;
    {
        std::lock_guard<Lock> guard(pool.lock);
        window.clear();
        released = recycler.takeReleased();
    }
}

void ReadAhead::expect(std::vector<Bytes> paths, bool listOnly) {
    if (planner.listOnly() != listOnly || planner.tree()) {
        forget();
        planner.setMode(listOnly, false);
    }
    // Entries still expected in the same order keep what is done for them: the rest of the run
    // being taken from, then the groups handed out.
    takes.dropStale();
    std::size_t kept = takes.keptOfRun(paths);
    {
        std::lock_guard<Lock> guard(pool.lock);
        window.dropStale(freshness, recycler, pool.workersLeft());
        std::size_t at = 0;
        for (; at < window.size(); ++at) {
            const Group& group = *window.groups()[at];
            if (group.kind == Group::Kind::Later) continue;
            if (kept + group.paths.size() > paths.size() ||
                !std::equal(group.paths.begin(), group.paths.end(), paths.begin() + kept)) {
                break;
            }
            kept += group.paths.size();
        }
        window.keepFirst(at);
    }
    paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(kept));
    planner.expect(std::move(paths));
    topUp();
}

void ReadAhead::expectTree(const Bytes& pattern) {
    forget();
    planner.setMode(true, true);
    std::string host;
    Bytes folded;
    // Its first directory kept from before would be taken as kept, and its worker's read, which
    // queues the rest, never taken: it is read once more.
    if (resolve(pattern, &host, &folded) && !folded.empty()) forgetDirectory(host);
    planner.expect({pattern});
    topUp();
}

}  // namespace

void installReadAhead() {
    installHandedAhead(&readAhead());
}

void restartReadAhead() {
    ReadAhead& r = readAhead();
    r.freshness.moveOn();
    // At once: the program may wait long for a key, or be short of memory.
    r.forget();
}

void stopReadAhead() {
    restartReadAhead();
    readAhead().pool.stop();
}

void resetReadAhead() {
    restartReadAhead();
    ReadAhead& r = readAhead();
    r.freshness.forgetWritten();
    r.takes.resetCounts();
    r.pool.setPolicy(r.programs);
    // The limit on open files is looked at again.
    r.budget.lookAgain();
    r.pool.resume();
}

void giveBackOpenFilesLimit() {
    OpenFilesBudget::giveBack();
}

void installReadAheadPolicy(ReadAheadPolicy* policy) {
    ReadAhead& r = readAhead();
    r.pool.setPolicy(policy != nullptr ? *policy : r.programs);
}

const ReadAheadPolicy& readAheadPolicy() {
    return readAhead().pool.policy();
}

struct ReadAheadAside::Kept {
    Planner::Hints hints;
    Takes::Kept takes;
    std::deque<GroupPointer> window;
};

ReadAheadAside::ReadAheadAside() : kept(std::make_unique<Kept>()) {
    ReadAhead& r = readAhead();
    kept->hints = r.planner.setAside();
    kept->takes = r.takes.setAside();
    std::lock_guard<Lock> guard(r.pool.lock);
    kept->window = r.window.takeAll();
}

ReadAheadAside::~ReadAheadAside() {
    ReadAhead& r = readAhead();
    r.forget();
    r.planner.putBack(std::move(kept->hints));
    r.takes.putBack(std::move(kept->takes));
    {
        std::lock_guard<Lock> guard(r.pool.lock);
        r.window.putBack(std::move(kept->window));
        r.window.dropStale(r.freshness, r.recycler, r.pool.workersLeft());
        // Groups queued before may be taken up again.
        r.pool.nudge();
    }
    r.topUp();
}

}  // namespace dos::detail

namespace dos {

std::uint64_t installFileLook(std::shared_ptr<const FileLook> look) {
    return detail::readAhead().pool.install(std::move(look));
}

bool postWork(void (*job)()) {
    return detail::readAhead().pool.post(job);
}

void expectReads(std::vector<Bytes> paths) {
    detail::readAhead().expect(std::move(paths), false);
}

void expectSearches(std::vector<Bytes> patterns) {
    detail::readAhead().expect(std::move(patterns), true);
}

void expectTreeSearches(const Bytes& pattern) {
    detail::readAhead().expectTree(pattern);
}

testing::TakenAhead testing::takenAhead() {
    return detail::readAhead().takes.taken();
}

}  // namespace dos
