#include "engine/stretch_search.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/dos.h"

namespace sifter {

namespace {

// A stretch's way from its making to its marks.
enum class Step : unsigned char {
    Pending,  // nobody has begun it
    Working,  // a worker (or the scan) is on it: its marks are that thread's
    Marked,   // searched: its marks are the scan's
    Left,     // to the scan, which searches it itself (many matching blocks, or no memory)
};

// A stretch with more matching blocks than this is left to the scan: it reports every one of them
// anyway, and the marks would cost memory for nothing.
constexpr std::size_t kMarksAtMost = 1024;

struct Stretch {
    std::atomic<Step> step{Step::Pending};
    std::vector<BlockMatch> marks;  // offsets from the window's start
};

// What the scan's thread and the workers share. The window, the matcher and the count are the
// scan's while `open` is false; it sets them, then opens the window under the lock, so a worker
// that sees it open (under the lock) sees them. A stretch is claimed by a change from Pending (so
// one thread alone searches it) and handed to the scan by a change to Marked or Left under the
// lock, which the scan waits for with dos::awaitReady; the worker's reads of the window happen
// before it leaves (`inside` counts the workers in the window, under the lock), and the end of the
// window waits for none to be inside. Never destroyed: a worker may still be on a job while the
// program ends.
struct Shared {
    dos::Lock lock;
    dos::Change marked;  // a stretch marked, or a worker out of the window: wakes the scan
    int sleepers = 0;    // the scan asleep on `marked` (0 or 1), under the lock
    bool open = false;   // under the lock
    // Workers in the window: changed under the lock, looked at without it by the end's wait.
    std::atomic<int> inside{0};
    BlockMatcher matcher;  // a copy: the scan may prepare its own for the next file meanwhile
    const char* data = nullptr;
    std::size_t size = 0;
    const dos::FileView* view = nullptr;      // the scan's, whose window data is
    std::optional<dos::ViewReads> scanReads;  // the scan's thread's reads of it
    std::size_t count = 0;                    // stretches
    std::atomic<std::size_t> next{0};         // the first stretch no worker has asked for
    // Asks the workers to give up a window that is about to go. Read between matches without the
    // lock; relaxed, as it only cuts the work short and the lock orders everything else.
    std::atomic<bool> stop{false};
    Stretch stretches[kStretchesAtMost];
};

Shared& shared = *new Shared;

// The scan's thread only: no worker is to be had for the rest of the run.
bool noWorker = false;

std::atomic<void (*)()> afterStretch{nullptr};

// The room a thread reads a stretch into, kept for the thread's life; null when there is no memory
// for it.
char* stretchRoom() {
    thread_local const std::unique_ptr<char[]> room(new (std::nothrow) char[kStretch]);
    return room.get();
}

// The marks of stretch i, on whichever thread claimed it: Marked, or Left when there are too many
// or no memory for them. A stop leaves it Left as well: nobody takes it any more. The stretch is
// read into the thread's room where it can be (reads: no page of the window is touched); a read
// that comes short (the file was cut) leaves the window's own bytes to look at, with their guard.
Step markStretch(Shared& s, std::size_t i, const dos::ViewReads* reads) {
    Stretch& stretch = s.stretches[i];
    stretch.marks.clear();
    const std::size_t begin = i * kStretch;
    const std::size_t end = std::min(s.size, begin + kStretch);
    const char* bytes = s.data;
    std::size_t base = 0;  // the window's offset of bytes[0]
    if (char* room = reads != nullptr ? stretchRoom() : nullptr) {
        if (reads->read(begin, room, end - begin) == end - begin) {
            bytes = room;
            base = begin;
        }
    }
    try {
        for (std::size_t from = begin; from < end;) {
            if (s.stop.load(std::memory_order_relaxed)) return Step::Left;
            BlockMatch match = nextMatch(s.matcher, bytes, end - base, from - base);
            match.block += base;
            if (match.block >= end) break;
            if (stretch.marks.size() == kMarksAtMost) return Step::Left;
            stretch.marks.push_back(match);
            from = match.block + kBlockSize;
        }
    } catch (const std::bad_alloc&) {
        return Step::Left;
    }
    return Step::Marked;
}

// Hands a stretch's marks on; wakes the scan should it be asleep.
void handOn(Shared& s, Stretch& stretch, Step step) {
    bool waiting = false;
    {
        std::lock_guard<dos::Lock> hold(s.lock);
        stretch.step.store(step, std::memory_order_release);
        waiting = s.sleepers > 0;
    }
    if (waiting) s.marked.notifyAll();
}

// One worker's share of the window open now: the next stretch nobody has begun, until none is
// left. A job posted for an earlier window that begins late searches the one open then, or none.
void work() {
    Shared& s = shared;
    {
        std::lock_guard<dos::Lock> hold(s.lock);
        if (!s.open) return;
        s.inside.fetch_add(1, std::memory_order_relaxed);
    }
    std::optional<dos::ViewReads> reads;
    for (;;) {
        const std::size_t i = s.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= s.count || s.stop.load(std::memory_order_relaxed)) break;
        Stretch& stretch = s.stretches[i];
        Step pending = Step::Pending;
        if (!stretch.step.compare_exchange_strong(pending, Step::Working,
                                                  std::memory_order_acq_rel)) {
            continue;  // the scan came to it first
        }
        if (!reads) reads.emplace(*s.view);
        handOn(s, stretch, markStretch(s, i, &*reads));
        if (void (*action)() = afterStretch.load(std::memory_order_acquire)) action();
    }
    // Its copy of the file's descriptor goes before the window may.
    reads.reset();
    bool waiting = false;
    {
        std::lock_guard<dos::Lock> hold(s.lock);
        s.inside.fetch_sub(1, std::memory_order_release);
        waiting = s.sleepers > 0;
    }
    if (waiting) s.marked.notifyAll();
}

// The scan marks stretch i itself when nobody has begun it: whether it did.
bool markOnScan(Shared& s, std::size_t i) {
    Stretch& stretch = s.stretches[i];
    Step pending = Step::Pending;
    if (!stretch.step.compare_exchange_strong(pending, Step::Working, std::memory_order_acq_rel)) {
        return false;
    }
    // Only the scan waits for a stretch, and the workers now pass it by.
    stretch.step.store(markStretch(s, i, s.scanReads ? &*s.scanReads : nullptr),
                       std::memory_order_relaxed);
    return true;
}

// Stretch i as the scan takes it: Marked or Left. One nobody has begun the scan searches itself;
// while a worker is on it, the scan marks the next ones nobody has begun, as a worker would,
// rather than sleep (on two processors the one worker and the scan would otherwise take turns).
Step takeStretch(std::size_t i) {
    Shared& s = shared;
    Stretch& stretch = s.stretches[i];
    markOnScan(s, i);
    for (;;) {
        const Step step = stretch.step.load(std::memory_order_acquire);
        if (step == Step::Marked || step == Step::Left) return step;
        const std::size_t next = s.next.fetch_add(1, std::memory_order_relaxed);
        if (next >= s.count) break;
        markOnScan(s, next);
    }
    Step step = Step::Working;
    std::unique_lock<dos::Lock> hold(s.lock);
    dos::awaitReady(hold, s.marked, &s.sleepers, [&] {
        step = stretch.step.load(std::memory_order_acquire);
        return step == Step::Marked || step == Step::Left;
    });
    return step;
}

}  // namespace

StretchSearch::StretchSearch(const BlockMatcher& matcher, const dos::FileView& view,
                             const char* data, std::size_t size)
    : windowSize(size) {
    if (data == nullptr || matcher.impossible) return;
    // A window too small to spread, or with no worker to be had, is searched by the scan alone:
    // still in stretches read, where it is mapped, so that none of its pages is touched.
    const bool spread = size >= kSplitAtLeast && !noWorker;
    if (!spread && view.mapping < 0) return;
    const std::size_t count = (size + kStretch - 1) / kStretch;
    if (count > kStretchesAtMost) return;
    Shared& s = shared;
    // The window is closed: no worker reads what is written here.
    try {
        s.matcher = matcher;
    } catch (const std::bad_alloc&) {
        return;
    }
    s.data = data;
    s.size = size;
    s.view = &view;
    s.scanReads.emplace(view);
    s.count = count;
    for (std::size_t i = 0; i < count; ++i)
        s.stretches[i].step.store(Step::Pending, std::memory_order_relaxed);
    s.next.store(0, std::memory_order_relaxed);
    s.stop.store(false, std::memory_order_relaxed);
    inStretches = true;
    if (!spread) return;
    {
        std::lock_guard<dos::Lock> hold(s.lock);
        s.open = true;
    }
    if (!dos::postWorkToAll(work)) {
        std::lock_guard<dos::Lock> hold(s.lock);
        s.open = false;
        noWorker = true;
    }
}

BlockMatch StretchSearch::match(std::size_t from) {
    const BlockMatch none{windowSize, 0, 0};
    if (!inStretches) return none;
    Shared& s = shared;
    for (std::size_t i = from / kStretch; i < s.count; ++i) {
        const std::size_t start = std::max(from, i * kStretch);
        if (takeStretch(i) == Step::Left) {
            const std::size_t end = std::min(s.size, (i + 1) * kStretch);
            const BlockMatch match = nextMatch(s.matcher, s.data, end, start);
            if (match.block < end) return match;
            continue;
        }
        const std::vector<BlockMatch>& marks = s.stretches[i].marks;
        const auto at = std::lower_bound(
            marks.begin(), marks.end(), start,
            [](const BlockMatch& mark, std::size_t offset) { return mark.block < offset; });
        if (at != marks.end()) return *at;
    }
    return none;
}

StretchSearch::~StretchSearch() {
    if (!inStretches) return;
    Shared& s = shared;
    s.stop.store(true, std::memory_order_relaxed);
    std::unique_lock<dos::Lock> hold(s.lock);
    s.open = false;
    // A job begun late finds the window closed; one inside leaves it at its next match.
    dos::awaitReady(hold, s.marked, &s.sleepers,
                    [&] { return s.inside.load(std::memory_order_acquire) == 0; });
    s.scanReads.reset();
}

namespace testing {

void afterWorkerStretch(void (*action)()) {
    afterStretch.store(action, std::memory_order_release);
}

}  // namespace testing

}  // namespace sifter
