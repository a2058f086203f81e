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

// Hands the second half of the window (size bytes at data) to the worker and gives where it
// begins, a block boundary; size when the whole window stays with the caller (a small window, or
// no thread to be had). The bytes must stay readable until endSplit.
std::size_t splitWindow(const BlockMatcher& matcher, const char* data, std::size_t size);

// The first matching block of the second half at or after the block at `from` (offsets from
// data), as nextMatch over the whole window gives it; the window's size when there is none.
// Waits for the worker's search of the half the first time.
BlockMatch secondHalfMatch(std::size_t from);

// Stops the worker's search of the window, if it is still going, and waits until the worker reads
// none of its bytes: the window may then be released. Nothing when no window is handed over.
void endSplit();

}  // namespace sifter
