// A large window searched by every worker at once: it is cut into stretches of whole blocks, the
// program's worker threads (dos::postWorkToAll) each take the next stretch nobody has begun and
// leave the marks of its matching blocks, in any order, and the scan takes the stretches in order,
// reporting from the marks and reading only the blocks it reports. One thread going through a
// window is bound by the speed one core reads memory at; several each keep that speed, up to what
// the machine reads at once. A stretch the scan comes to before any worker began it the scan
// searches itself rather than wait, and while a worker is on it the scan searches the next ones
// nobody has begun; one that holds many matching blocks (a text found in most) is left to the
// scan too, which reports each of them anyway. A stretch keeps no bytes, only its marks; each
// thread reads the stretch it takes from the file into room of its own (dos::ViewReads) rather
// than through the mapped window: threads that fault in pages of one window take turns at the
// kernel's lock of its page tables (a quarter of the run's time on the shared-libraries tree), and
// pages touched count as the program's memory (36 MiB then, 7 MiB now). The window's own bytes
// are looked at only where the read comes short (a cut) or there is no room. Small windows stay
// on the scan's thread, which still reads a mapped one in stretches: a page touched is one more
// for the window's unmapping to take out of every worker's view (the processors' shootdown).
#pragma once

#include <cstddef>

#include "engine/block_matcher.h"
#include "platform/dos.h"

namespace sifter {

// What one worker takes at a time: whole blocks, about 256 KiB (small enough that the workers
// share a window evenly and the scan seldom waits long for the one it comes to).
constexpr std::size_t kStretch = 3745 * kBlockSize;
// The most stretches of one window; a window larger than that many stays on the scan's thread.
constexpr std::size_t kStretchesAtMost = 128;
// Windows smaller than this are searched on the scan's thread alone: the hand-over would cost
// more than it saves.
constexpr std::size_t kSplitAtLeast = 1024 * 1024;

// One large window searched in stretches, from its making to its end: handed to the workers when
// it is made; its end (the destructor) stops the workers' search and waits until no worker reads
// any of the window's bytes, so that the window may be released afterwards. One at a time: the
// scan's window.
class StretchSearch {
  public:
    // Hands the window (size bytes at data, the view's: data may be its mapped bytes) to the
    // workers, unless it is small or no worker is to be had: a mapped one the scan then searches
    // in stretches alone, read rather than looked at in place (dos::ViewReads), and any other the
    // caller searches itself. A window without bytes (data null: a file read ahead whose look's
    // marks say all) has nothing to search.
    StretchSearch(const BlockMatcher& matcher, const dos::FileView& view, const char* data,
                  std::size_t size);
    // The workers read through the view until the end: a temporary one would be gone first.
    StretchSearch(const BlockMatcher&, const dos::FileView&&, const char*, std::size_t) = delete;
    ~StretchSearch();
    StretchSearch(const StretchSearch&) = delete;
    StretchSearch& operator=(const StretchSearch&) = delete;

    // Whether the stretches cover a window of this size: it is searched in stretches, and the
    // window still has the size it was cut at (it was not cut short since).
    bool covers(std::size_t size) const { return inStretches && size == windowSize; }
    // The first matching block at or after the block at `from` (offsets from data), as nextMatch
    // over the whole window gives it; the window's size when there is none. Waits for the stretch
    // a worker is on; searches one nobody has begun.
    BlockMatch match(std::size_t from);

  private:
    bool inStretches = false;
    std::size_t windowSize = 0;
};

namespace testing {
// Runs after each stretch a worker searched, on that worker (nullptr: nothing).
void afterWorkerStretch(void (*action)());
}  // namespace testing

}  // namespace sifter
