#include "engine/half_search.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "platform/dos.h"

namespace sifter {

namespace {

enum class Phase {
    Idle,     // no window handed over; everything below is the scan's
    Pending,  // a window handed over, not yet taken up
    Running,  // the worker searches it: data, matcher and matches are the worker's
    Done,     // searched (or stopped): the worker reads nothing more, matches are the scan's
};

// What the scan's thread and the worker share. Every hand-over is a change of phase, made under
// the mutex with release and seen with acquire: what the scan wrote (the window, the matcher)
// happens before the worker sees Pending, and the worker's matches and all its reads of the window
// happen before the scan sees Done. A waiter waits with dos::awaitReady, which looks at the phase
// for a moment before it sleeps (waking from a sleep costs a good part of a half window's search);
// changed under the mutex, no change is missed by one that sleeps. Never destroyed: a worker may
// still be on a job while the program ends.
struct Shared {
    dos::Lock lock;
    dos::Change searched;  // to Done: wakes the scan
    std::atomic<Phase> phase{Phase::Idle};
    BlockMatcher matcher;  // a copy: the scan may prepare its own for the next file meanwhile
    const char* data = nullptr;
    std::size_t size = 0;
    std::vector<BlockMatch> matches;  // offsets from data
    // Asks the worker to give up a window that is about to go. Read between steps without the
    // lock, so that the worker need not take it; relaxed, as it only cuts the work short and the
    // mutex orders everything else.
    std::atomic<bool> stop{false};
};

Shared& shared = *new Shared;

// The scan's thread only: no worker is to be had for the rest of the run.
bool noWorker = false;

// The worker looks at a stop this often: whole blocks, about 256 KiB.
constexpr std::size_t kPiece = 3745 * kBlockSize;

void searchHalf(Shared& s) {
    s.matches.clear();
    for (std::size_t piece = 0; piece < s.size; piece += kPiece) {
        // Blocks lie wholly inside a piece, so each block is searched as in the whole window.
        const std::size_t end = std::min(s.size, piece + kPiece);
        for (std::size_t from = piece; from < end;) {
            if (s.stop.load(std::memory_order_relaxed)) return;
            const BlockMatch match = nextMatch(s.matcher, s.data, end, from);
            if (match.block >= end) break;
            s.matches.push_back(match);  // never allocates: reserved for every block of the half
            from = match.block + kBlockSize;
        }
    }
}

// Until the phase is `wanted`.
void waitFor(Phase wanted, dos::Change& change) {
    Shared& s = shared;
    std::unique_lock<dos::Lock> hold(s.lock);
    dos::awaitReady(hold, change, nullptr,
                    [&] { return s.phase.load(std::memory_order_acquire) == wanted; });
}

void setPhase(Phase phase, dos::Change& change) {
    {
        std::lock_guard<dos::Lock> hold(shared.lock);
        shared.phase.store(phase, std::memory_order_release);
    }
    change.notifyOne();
}

// One window's second half, on a worker thread of the program's pool: taken up only while it
// is still handed over (the scan may have taken it back, see waitForWorker; a job posted for an
// earlier window may begin while a later one is handed over, and then searches that one).
void work() {
    Shared& s = shared;
    {
        // Nobody waits for Running: the lock only keeps the change from a sleeper's look.
        std::lock_guard<dos::Lock> hold(s.lock);
        if (s.phase.load(std::memory_order_relaxed) != Phase::Pending) return;
        s.phase.store(Phase::Running, std::memory_order_relaxed);
    }
    searchHalf(s);
    setPhase(Phase::Done, s.searched);
}

// Until the worker is done with the window; then the matches are the scan's. A half the worker
// has not taken up yet (on a busy machine it may not get a core) the scan searches itself rather
// than wait for it.
void waitForWorker() {
    Shared& s = shared;
    bool takenBack = false;
    {
        std::lock_guard<dos::Lock> hold(s.lock);
        if (s.phase.load(std::memory_order_relaxed) == Phase::Pending) {
            s.phase.store(Phase::Running, std::memory_order_relaxed);
            takenBack = true;
        }
    }
    if (takenBack) {
        searchHalf(s);
        // Only the scan waits for Done, and the worker now waits for Pending alone.
        s.phase.store(Phase::Done, std::memory_order_relaxed);
        return;
    }
    waitFor(Phase::Done, s.searched);
}

}  // namespace

HalfSearch::HalfSearch(const BlockMatcher& matcher, const char* data, std::size_t size)
    : halfStart(size), windowSize(size) {
    if (data == nullptr || size < kSplitAtLeast || noWorker || matcher.impossible) return;
    Shared& s = shared;
    const std::size_t half = size / 2 / kBlockSize * kBlockSize;
    // The worker is idle (Idle or Done): what it reads next is written here.
    try {
        s.matches.reserve((size - half) / kBlockSize + 1);
        s.matcher = matcher;
    } catch (const std::bad_alloc&) {
        return;
    }
    s.data = data + half;
    s.size = size - half;
    s.stop.store(false, std::memory_order_relaxed);
    {
        std::lock_guard<dos::Lock> hold(s.lock);
        s.phase.store(Phase::Pending, std::memory_order_relaxed);
    }
    if (!dos::postWork(work)) {
        s.phase.store(Phase::Idle, std::memory_order_relaxed);
        noWorker = true;
        return;
    }
    handedOver = true;
    halfStart = half;
}

BlockMatch HalfSearch::match(std::size_t from) {
    const BlockMatch none{windowSize, 0, 0};
    if (!handedOver) return none;
    Shared& s = shared;
    if (!matchesTaken) {
        waitForWorker();
        matchesTaken = true;
    }
    const std::size_t at = from > halfStart ? from - halfStart : 0;
    // The scan asks in the order of the blocks: the cursor mostly moves on by one.
    const std::vector<BlockMatch>& matches = s.matches;
    if (cursor > 0 && matches[cursor - 1].block >= at) cursor = 0;
    while (cursor < matches.size() && matches[cursor].block < at) ++cursor;
    if (cursor == matches.size()) return none;
    BlockMatch found = matches[cursor];
    found.block += halfStart;
    return found;
}

HalfSearch::~HalfSearch() {
    if (!handedOver) return;
    Shared& s = shared;
    s.stop.store(true, std::memory_order_relaxed);
    waitForWorker();
    // A job begun late finds nothing pending: no one to wake.
    s.phase.store(Phase::Idle, std::memory_order_relaxed);
}

}  // namespace sifter
