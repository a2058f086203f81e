// The second half of a large window, searched for its matching blocks on a worker thread while the
// scan goes through the first half: one thread reading a window is bound by memory speed, and two
// each keep that speed. The half is a job for the program's worker threads (dos::postWork), taken
// back by the scan should none begin it in time; small windows stay on the scan's thread. The
// worker only reads the window's bytes and its own copy of the matcher.
#pragma once

#include <cstddef>

#include "engine/block_matcher.h"

namespace sifter {

// Windows smaller than this are searched on the scan's thread alone: the hand-over would cost
// more than it saves.
constexpr std::size_t kSplitAtLeast = 1024 * 1024;

// One large window searched in halves, from its split to its end: the second half is handed to
// the workers when it is made, and its end (the destructor) stops the worker's search and waits
// until the worker reads none of the window's bytes, so the window may be released afterwards.
// One at a time: the scan's window.
class HalfSearch {
  public:
    // Hands over the second half of the window (size bytes at data), unless the window is small
    // or no worker is to be had; then the caller searches all of it. A window without bytes
    // (data null: a file read ahead whose look's marks say all) has nothing to hand over.
    HalfSearch(const BlockMatcher& matcher, const char* data, std::size_t size);
    ~HalfSearch();
    HalfSearch(const HalfSearch&) = delete;
    HalfSearch& operator=(const HalfSearch&) = delete;

    // Whether the worker searches the second half of a window of this size: it was handed over,
    // and the window still has the size it was split at (it was not cut since).
    bool covers(std::size_t size) const { return handedOver && size == windowSize; }
    // Where the worker's half begins, a block boundary.
    std::size_t secondHalf() const { return halfStart; }
    // The first matching block of the second half at or after the block at `from` (offsets from
    // data), as nextMatch over the whole window gives it; the window's size when there is none.
    // Waits for the worker's search of the half the first time.
    BlockMatch match(std::size_t from);

  private:
    bool handedOver = false;
    bool matchesTaken = false;
    std::size_t cursor = 0;  // the first of the matches that may lie at or after the last `from`
    std::size_t halfStart = 0;
    std::size_t windowSize = 0;
};

}  // namespace sifter
