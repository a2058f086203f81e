// What a stat says of a directory that changes when an entry is made, removed or renamed in it:
// the stamp a kept directory is read under and checked against. Nothing outside platform/
// includes this header.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace dos::detail::directories {

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

inline Stamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

inline bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

inline bool sameStamp(const Stamp& a, const Stamp& b) {
    return a.device == b.device && a.inode == b.inode && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}

// A host stamps a change with a clock that may only move every few milliseconds: a directory
// that changed this shortly before it was read could change again without a new stamp.
inline bool tooRecent(const Stamp& stamp) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr long long kMarginNs = 100'000'000;
    auto ns = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    const long long newest = std::max(ns(stamp.modified), ns(stamp.changed));
    return newest > ns(now) - kMarginNs;
}

}  // namespace dos::detail::directories
