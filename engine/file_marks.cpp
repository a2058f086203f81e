/*
 * Remembers search results for the whole run in one list, searched linearly by stamp and look
 * number together, with a running total of blocks that bounds its size.
 */
#include "engine/file_marks.h"

#include <new>
#include <utility>

namespace sifter {

namespace {

struct Kept {
    dos::FileStamp stamp;
    std::uint64_t look = 0;
    std::vector<BlockMatch> marks;
};

// Few files are large: a list looked through does.
std::vector<Kept> kept;
std::size_t keptInAll = 0;

}  // namespace

// The pointer goes into the list itself, so it holds only until keepMarks adds an entry or
// forgetKeptMarks clears them.
const std::vector<BlockMatch>* keptMarks(const dos::FileStamp& stamp, std::uint64_t look) {
    for (const Kept& k : kept) {
        if (k.look == look && k.stamp == stamp) return &k.marks;
    }
    return nullptr;
}

void keepMarks(const dos::FileStamp& stamp, std::uint64_t look, std::vector<BlockMatch> marks) {
    // With 65000 blocks kept, a file of 536 still fits and one of 537 is refused.
    if (marks.size() > kKeptMarksOfAFile || keptInAll + marks.size() > kKeptMarksAtMost ||
        keptMarks(stamp, look) != nullptr) {
        return;
    }
    // Taken before the move empties marks; the total grows only once push_back has succeeded.
    const std::size_t count = marks.size();
    try {
        kept.push_back({stamp, look, std::move(marks)});
        keptInAll += count;
    } catch (const std::bad_alloc&) {
        // Kept only where there is room.
    }
}

void forgetKeptMarks() {
    kept.clear();
    keptInAll = 0;
}

}  // namespace sifter
