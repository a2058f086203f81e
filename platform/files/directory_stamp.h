// What a stat says of a directory that changes when an entry is made, removed or renamed in it:
// the stamp a kept directory is read under and checked against. Nothing outside platform/
// includes this header.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace dos::detail::directories {

// The times in nanoseconds: a tree's thousands of directories keep one each.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    long long modified = 0;
    long long changed = 0;
};

inline long long nanoseconds(const timespec& t) {
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

inline Stamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

inline bool sameStamp(const Stamp& a, const Stamp& b) {
    return a.device == b.device && a.inode == b.inode && a.modified == b.modified &&
           a.changed == b.changed;
}

// A host stamps a change with a clock that may only move every few milliseconds: a directory
// that changed this shortly before it was read could change again without a new stamp.
inline bool tooRecent(const Stamp& stamp) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr long long kMarginNs = 100'000'000;
    return std::max(stamp.modified, stamp.changed) > nanoseconds(now) - kMarginNs;
}

}  // namespace dos::detail::directories
