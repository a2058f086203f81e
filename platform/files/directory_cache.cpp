// The directories read, kept while they stay as they were: their entries, stamps and descriptors
// under the bounds. What a pattern matches in them (directory_match) and the look-up of typed names
// (name_lookup) have files of their own.
#include "platform/files/directory_cache.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/inside_drive.h"
#include "platform/files/kept_directory.h"
#include "platform/files/listing_ahead.h"

namespace dos::detail {

namespace directories {
namespace {

// The descriptors kept are a quarter of the limit on open files, at most kMostDescriptors and
// one at the least: the streams, the shell and the lister's files keep the rest under a low
// limit.
std::size_t mostDescriptors() {
    static const std::size_t most = [] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
            return kMostDescriptors;
        }
        return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1,
                                       kMostDescriptors);
    }();
    return most;
}

void append(Order& order, OrderLink KeptDirectory::*link, KeptDirectory& kept) {
    OrderLink& at = kept.*link;
    at.older = order.newest;
    at.newer = nullptr;
    if (order.newest != nullptr) (order.newest->*link).newer = &kept;
    order.newest = &kept;
    if (order.oldest == nullptr) order.oldest = &kept;
}

void unlink(Order& order, OrderLink KeptDirectory::*link, KeptDirectory& kept) {
    OrderLink& at = kept.*link;
    if (at.older == nullptr && at.newer == nullptr && order.oldest != &kept) return;
    (at.older != nullptr ? (at.older->*link).newer : order.oldest) = at.newer;
    (at.newer != nullptr ? (at.newer->*link).older : order.newest) = at.older;
    at = OrderLink{};
}

// Makes room: the directories read longest ago go first, then their descriptors. The one read last
// (`spared`) stays, even when it alone is over the bound: a directory is never kept in part.
void trim(DirectoryCache& c, const KeptDirectory* spared) {
    while (c.entryCount > kMostEntries && c.readOrder.oldest != nullptr &&
           c.readOrder.oldest != spared) {
        drop(c, c.kept.find(*c.readOrder.oldest->key));
    }
    while (c.opened.size() > mostDescriptors()) closeKept(c, *c.opened.front());
}

}  // namespace

void closeKept(DirectoryCache& c, KeptDirectory& kept) {
    if (kept.fd < 0) return;
    ::close(kept.fd);
    kept.fd = -1;
    std::erase(c.opened, &kept);
}

void drop(DirectoryCache& c, KeptDirectories::iterator at) {
    closeKept(c, at->second);
    unlink(c.readOrder, &KeptDirectory::read, at->second);
    c.entryCount -= at->second.entries.size();
    c.kept.erase(at);
}

const HostEntries& readKept(const std::string& root, const std::string& directory, int* error,
                            const struct stat* fresh, KeptDirectory** placed) {
    *error = 0;
    *placed = nullptr;
    DirectoryCache& c = cache();
    const std::string_view key = cacheKey(directory);
    auto at = c.kept.find(key);
    if (at != c.kept.end() && at->second.checkedIn == c.stretch) {
        *placed = &at->second;
        return at->second.entries;
    }
    // The directory as a path of its own, for the host calls and the keys.
    std::string keyPath;
    const std::string& path = key.size() == directory.size() ? directory : keyPath.assign(key);
    struct stat looked;
    if (at != c.kept.end()) {
        if (fresh == nullptr) {
            if (!statKept(path, &looked)) {
                *error = errno;
                drop(c, at);
                return kNoEntries;
            }
            fresh = &looked;
        }
        if (at->second.trusted && sameStamp(at->second.stamp, stampOf(*fresh))) {
            at->second.checkedIn = c.stretch;
            *placed = &at->second;
            return at->second.entries;
        }
        drop(c, at);
    }
    if (fresh == nullptr) {
        auto noted = c.statsThisStretch.find(key);
        if (noted != c.statsThisStretch.end()) fresh = &noted->second;
    }

    KeptDirectory kept;
    int fd = -1;
    const bool adopted = adoptListedAhead(path, fresh, &looked, kept.entries);
    if (adopted) fresh = &looked;
    // A listing read ahead comes without a descriptor (its worker closed its own): kept without.
    constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (fd < 0 && !adopted) fd = openInsideDrive(root, path, kDirectoryFlags);
    if (fd < 0 && !adopted && shortOfDescriptors(errno) && giveBackDescriptors()) {
        fd = openInsideDrive(root, path, kDirectoryFlags);
    }
    if (fd < 0 && !adopted) {
        *error = errno;
        return kNoEntries;
    }
    // A stat taken before the open is as good a stamp as one after it: a change in between only
    // makes the next look read the directory again.
    if (fresh == nullptr) {
        if (fstat(fd, &looked) != 0) {
            *error = errno;
            ::close(fd);
            return kNoEntries;
        }
        fresh = &looked;
    }
    kept.stamp = stampOf(*fresh);
    kept.trusted = !tooRecent(kept.stamp);
    if (!adopted && !readEntries(fd, path, kept.entries)) {
        *error = errno;
        ::close(fd);
        return kNoEntries;
    }
    kept.fd = fd;
    kept.checkedIn = c.stretch;
    kept.readIn = c.stretch;
    c.entryCount += kept.entries.size();
    const auto inserted = c.kept.insert_or_assign(path, std::move(kept)).first;
    KeptDirectory& now = inserted->second;
    now.key = &inserted->first;
    append(c.readOrder, &KeptDirectory::read, now);
    if (fd >= 0) {
        c.opened.push_back(&now);
    }
    // Room is made from the directories read longest ago, never from this one, however large: the
    // read-ahead hands its listing over once, and the next look must find it here (a map's
    // elements stay where they are as it grows).
    trim(c, &now);
    *placed = &now;
    return now.entries;
}

}  // namespace directories

using namespace directories;

const HostEntries& readHostDirectory(const std::string& root, const std::string& directory,
                                     int* error, const struct stat* fresh) {
    KeptDirectory* kept = nullptr;
    return readKept(root, directory, error, fresh, &kept);
}

const HostEntries* keptEntries(const std::string& directory) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    return at == c.kept.end() ? nullptr : &at->second.entries;
}

int directoryDescriptor(const std::string& directory) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    return at == c.kept.end() ? -1 : at->second.fd;
}

void forgetDirectory(const std::string& directory) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    if (at != c.kept.end()) drop(c, at);
    noteActivity();
}

bool giveBackDescriptors() {
    DirectoryCache& c = cache();
    const bool drives = closeDriveDirectories();
    if (c.opened.empty()) return drives;
    while (!c.opened.empty()) closeKept(c, *c.opened.back());
    return true;
}

void noteActivity() {
    DirectoryCache& c = cache();
    ++c.stretch;
    if (!c.statsThisStretch.empty()) c.statsThisStretch.clear();
}

void noteDirectoryStat(const std::string& directory, const struct stat& info) {
    DirectoryCache& c = cache();
    if (c.statsThisStretch.size() > 1024) c.statsThisStretch.clear();
    c.statsThisStretch.insert_or_assign(std::string(cacheKey(directory)), info);
}

void clearNameCache() {
    DirectoryCache& c = cache();
    while (!c.opened.empty()) closeKept(c, *c.opened.back());
    c = DirectoryCache{};
}

}  // namespace dos::detail
